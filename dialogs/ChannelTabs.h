#pragma once
// The tab control of the module data dialogs that show one analog channel at a time: a caption
// per channel ("Channel 1", "Channel 2" ...) over one set of channel controls, which always
// serve the shown channel. Leaving a tab stores the shown channel into its working copy; a
// refused store keeps the tab (SetCurSel sends nothing, so the shown caption comes back
// quietly and the field that refused keeps its error).

#include <functional>
#include <vector>

#include "dialogs/ModulDataDlg.h"
#include "platform/base/Types.h"
#include "platform/ui/Dialog.h"

class CAnalogChannel;
class CChannel;
class CModul;

namespace dialogs {

constexpr int IDC_CHANNEL_TABS = 1880;
constexpr UINT IDS_CHANNEL = 64120;  // "Channel"

class CChannelTabs {
public:
    // The tab of the channel the opener passed: its index in the module; 0 for none or for an
    // object that is none of the module's channels.
    static int InitialTab(CModul& modul, const CChannel* channel);

    // One caption per channel; the first one selected and shown.
    void Fill(CDialog& dialog, int count);
    int Shown() const { return m_nShown; }
    // Selects the tab without notifications; it is the shown one from now on.
    void Select(CDialog& dialog, int tab);
    // TCN_SELCHANGE: the focus goes to the tab control and the shown channel is stored (store
    // answers FALSE when a check refused it: the shown caption is selected again); otherwise the
    // selected tab becomes the shown one and load fills the controls from its copy.
    void OnSelChange(CDialog& dialog, const std::function<BOOL()>& store, const std::function<void()>& load);

private:
    int m_nShown = 0;
};

// The template of a tabbed module data dialog: the header of every module data dialog (type
// labels, Active, Slot, TAG), the tab control below it holding the channel controls (their
// rectangles relative to the tab's display area), Remarks below the tab and the button column
// at the right, where "Reactivate" and "MODBUS addr." share one place. The header's labels of
// Active and of the module's TAG differ from dialog to dialog.
struct ChannelTabsHeader {
    const char* active = "Module acti&ve";
    const char* tag = "Module - TAG-&No.:";
};
plat::DialogTemplate ChannelTabsTemplate(UINT idd, const char* caption, plat::DluRect area,
                                         std::vector<plat::DialogControl> channelControls,
                                         ChannelTabsHeader header = {});

}  // namespace dialogs

// The module data dialogs that show one analog channel at a time on the tabs (the analog HART
// modules, the counter, the temperature and voltage converters). The controls every one of them
// has at the same ids serve the shown channel's working copy: the channel TAG 1023 (typing marks
// the module modified, a fill does not), operating and error mode 1801 and 1810, line-fault
// detection 1048, "with status" 1758, the hidden "channel active" 1908 and the scaling combos 1751
// and 1752, whose limits go into the shown copy as they lose the focus.
//
// A field check that refuses a value (Refuse) sets the error flag: it keeps every store of the
// shown channel back (tab change, OK, Save) until a check accepts a value again. While the refused
// field still holds the text it refused, the user has been told: a tab change or OK is undone at
// once, without the check's message again. Reset and Load replace every value the controls hold,
// so no refusal is pending after them. A refused field that a switch hides or greys (line-fault
// detection off, another mode or wiring) can no longer be corrected: its refusal lapses, and the
// field keeps the value it was filled with, as every hidden field does.
class CChannelTabsDlg : public CModulDataDlg {
public:
    CChannelTabsDlg(UINT idd, CWnd* pParent, CWnd* pOpener, CModulList* pModulList, CModul* pModul, int focusId,
                    int rowCount);

    // Direction 1: the dialog's checks, then the controls into the shown channel's copy (FALSE,
    // nothing more stored, when a check refused a field); 0: the controls from the shown copy.
    BOOL ExchangeChannel(int direction);

protected:
    // ---- the dialog's part ----
    // The working copy the shown tab edits.
    virtual CAnalogChannel& ShownCopy() = 0;
    // The dialog's own values from the shown copy, after the shared ones.
    virtual void TakeOwnValues() {}
    // The data exchange of the dialog's own fields, after the shared ones.
    virtual void ExchangeOwnFields(CDataExchange* /*pDX*/) {}
    // Before the store's data exchange: FALSE refuses the store (the check said why).
    virtual BOOL CheckShownChannel() { return TRUE; }
    // After the shared values: the dialog's own into the shown copy; FALSE refuses the store.
    virtual BOOL StoreOwnValues(CAnalogChannel& /*copy*/) { return TRUE; }
    // Whether a refused scale limit keeps the stores back like a refused field (it shows the
    // copy's limit again either way, so by default it does not).
    virtual bool ScaleRefusalHolds() const { return false; }

    // The values of the controls bound to the shown copy, from it.
    void TakeShownValues();
    // The copies were taken from the module again (after Load): the shown values follow them.
    void OnCopiesTaken();
    // Reset has given the copies their defaults: no refused entry is pending.
    void OnCopiesReset() { m_bCheckFailed = 0; }
    // A refusal pending, of the text its field still holds.
    bool RefusalStands();

    // A refused field: the error flag set, the error beep, the message with the bounds, the focus
    // back on the field. FALSE.
    BOOL Refuse(int id, UINT textId, double low, double high, bool integers);
    // An accepted field: the error flag cleared. TRUE.
    BOOL Accept();

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL StoreShownChannel() override;
    BOOL LeaveFieldFor(int buttonId) override;

    afx_msg void OnSelChangeTab(NMHDR* header, LRESULT* result);
    afx_msg void OnChangeChannelTag();
    afx_msg void OnChangeScaleBegin();
    afx_msg void OnChangeScaleEnd();
    afx_msg void OnKillFocusScaleBegin();
    afx_msg void OnKillFocusScaleEnd();
    DECLARE_MESSAGE_MAP()

    dialogs::CChannelTabs m_tabs;
    CString m_strChannelTag;
    int m_bLfdOn = 1;
    int m_bWithStatus = 0;
    int m_bChannelActive = 1;
    // Set by a refused field check, cleared by an accepting one.
    int m_bCheckFailed = 0;
    // Texts a fill writes are no typing: neither filtered nor a change of the module.
    bool m_bFilling = false;

private:
    // The kill-focus check of a scale limit (`leave`), the refusal noted where it holds.
    void ScaleLeft(int id, BOOL (*leave)(CDialog&, CAnalogChannel&));
    // The field whose check refused, and the text it refused (the text it shows, or the one it
    // showed before the check put another back).
    void NoteRefusal(int id);
    void NoteRefusal(int id, const CString& refused);
    // A refusal of a field the user can no longer change (hidden or greyed) lapses.
    void DropRefusalOfHiddenField();

    int m_nRefusedField = 0;
    CString m_strRefusedText;
};
