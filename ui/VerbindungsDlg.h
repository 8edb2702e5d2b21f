#pragma once
// CVerbindungsDlg (IDD 104 "System Configuration"): the I/O modules of one station laid out slot
// by slot. One list line per slot ("%2d:" when empty, else the module's list line; the further
// slot of a two-slot module reads "reserved"); "&New" inserts a module into the selected empty
// slot, "&Copy" switches copy mode (each empty line then clicked, or chosen with Enter, receives
// one copy of the module that was selected; moving over lines with the keyboard never pastes),
// "D&elete" (also the Delete key while the button is enabled) deletes the selected module or,
// with Runswap, only marks it, and a double click opens a module's data dialog or inserts into an
// empty slot.
//
// The dialog works on the live station: every change takes effect at once and Cancel undoes
// nothing. Inside an FDT frame every change is also written into the frame's store at once
// (module parameters, deletion, Runswap parameter, configuration data), between SetBusy(TRUE)
// and SetBusy(FALSE). Every insertion keeps to the station's slot rule (CModulList::
// CanPlaceModul) and the station check: a module the check refuses never stays.

#include <vector>

#include "dialogKit/DlgGuard.h"
#include "platform/ui/Dialog.h"

class CModul;
class CModulList;
class CQelRemoteDTMDoc;

namespace ui {

constexpr UINT IDD_SYSTEM_CONFIGURATION = 104;
constexpr int IDC_VBIND_LIST = 1002;
constexpr int IDC_VBIND_NEW = 1010;
constexpr int IDC_VBIND_DELETE = 1011;
constexpr int IDC_VBIND_COPY = 1017;
constexpr int IDC_VBIND_MODUL = 1201;
constexpr int IDC_VBIND_SLOT = 1202;
constexpr int IDC_VBIND_TAG = 1203;
constexpr int IDC_VBIND_STATUS = 1204;
constexpr int IDC_VBIND_COPY_STATE = 1242;
// The help context the main window is given by "&Help".
constexpr WPARAM kVbindHelpContext = 32774;

}  // namespace ui

class CVerbindungsDlg : public CDialog, public CDlgGuard {
public:
    // The view that opens the dialog (parent of the module operations), the document (its module
    // catalogue) and the station.
    CVerbindungsDlg(CWnd* pView, CQelRemoteDTMDoc* pDoc, CModulList* pModulList);

    // A new object of the source's class (its copy constructor, chosen by the type code) with
    // the copy's data-locked bits cleared; nullptr for a comm unit and any code without a class.
    static CModul* CopyModul(const CModul* pSource);

    // TRUE: mouse captured and wait cursor; FALSE: both ended.
    void SetBusy(BOOL busy);
    CModul* GetSelectedModul() const { return m_pSelModul; }
    BOOL IsCopyMode() const { return m_bCopyMode; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnSelChangeVbindListe();
    afx_msg void OnDblclkVbindListe();
    afx_msg void OnVbindNeuKonfig();
    afx_msg void OnVbindKopieren();
    afx_msg void OnVbindLoeschen();
    afx_msg void OnVbindHilfe();
    afx_msg int OnVKeyToItem(UINT nKey, CWnd* pListBox, UINT nIndex);
    DECLARE_MESSAGE_MAP()

private:
    CListBox* List();
    void EnableButton(int id, BOOL enable);
    // The line of a slot: empty text, the module's list line, the "reserved" text.
    static CString EmptyLine(int slot);
    void ShowModulLines(const CModul& modul);
    void ClearModulLines(int slot, int width);
    // The selection change; byKeyboard: moved there with the keyboard (never pastes).
    void SelectionChanged(BOOL byKeyboard);
    // Pastes a copy of the copy source into the empty slot; TRUE when the copy stays.
    BOOL Paste(int line);
    // The module's picture rectangle: there is no station picture, so its line is repainted.
    void InvalidateModulRect(const CModul* pModul);
    // After the module's data dialog moved the module to another slot: its old lines become
    // empty and it is taken to its new slot (TRUE when it moved).
    BOOL FollowSlotChange(CModul& modul, int oldSlot);
    void WriteCfgData();
    void RefreshCommandStates();
    // The five status fields (module, slot, TAG, state, copy mode), painted as status texts.
    void UpdateStatusFields();
    // Copy mode ends when its source is deleted or marked for deletion.
    void EndCopyOf(const CModul* modul);
    BOOL LineIsEmpty(int line);
    BOOL InFrame() const;
    BOOL HasConfigurationBit() const;

    CModulList* m_pCatalog;
    CModulList* m_pModulList;
    CQelRemoteDTMDoc* m_pDoc;
    CModul* m_pSelModul = nullptr;
    BOOL m_bCopyMode = FALSE;
    CModul* m_pCopySource = nullptr;
    CWnd* m_pView;
};
