#pragma once
// The rules of the documentation dialog (IDD 152 "Documentation"), without windows: it edits
// what the wiring pages print, the station's project name and field cable type and, per
// module terminal, the cable-from text, cable name, wire number and description. The window
// half (ui/DocumentationDlg.h) shows this state and hands on what the person does.
//
// The module list has one row per slot of the station ("%2d:", and for a module "%2d:\tTAG\t
// device"); choosing a module row shows its terminals in five lists kept in step (connector,
// cable from, cable name, description, wire number) with one current row and one top row.
// Terminal texts go into a module when another module row is chosen and at "&Done"; Cancel
// keeps what was stored before. A text the station file cannot hold is refused as its row,
// its module or the dialog is left, and at "&Update Actual Row".

#include <algorithm>
#include <array>
#include <vector>

#include "users/PasswordInput.h"
#include "platform/base/CString.h"

class CModul;
class CModulList;

namespace ui {

constexpr UINT IDD_DOCUMENTATION = 152;
constexpr int IDC_DOC_PROJECT = 1580;
constexpr int IDC_DOC_CABLE_TYPE = 1721;
constexpr int IDC_DOC_MODULES = 1693;
constexpr int IDC_DOC_CAPTION_FIRST = 1387;  // 1387..1391: the five column captions
constexpr int IDC_DOC_CONNECTOR = 1690;
constexpr int IDC_DOC_CABLE_FROM = 1691;
constexpr int IDC_DOC_CABLE_NAME = 1006;
constexpr int IDC_DOC_DESCRIPTION = 1005;
constexpr int IDC_DOC_WIRE_NO = 1692;
constexpr int IDC_DOC_EDIT_CABLE_FROM = 1581;
constexpr int IDC_DOC_EDIT_CABLE_NAME = 1584;
constexpr int IDC_DOC_EDIT_WIRE_NO = 1583;
constexpr int IDC_DOC_EDIT_DESCRIPTION = 1582;
constexpr int IDC_DOC_SCROLL = 1878;
constexpr int IDC_DOC_UPDATE_ROW = 1501;
constexpr int IDC_DOC_LOGO_OPTION = 1722;
constexpr int IDC_DOC_LOGO_FILE = 1587;
constexpr int IDC_DOC_LOGO_SEARCH = 1503;
// The help context the parent is sent with "&Help" (the main window's command help).
constexpr WPARAM kDocumentationHelpContext = 32779;

// The settings of section "Documentation" that replace the column captions, in caption order.
extern const std::array<const char*, 5> kDocumentationCaptionKeys;
extern const std::array<const char*, 5> kDocumentationCaptionDefaults;

// The ten field cable types of the combo box.
extern const std::array<const char*, 10> kFieldCableTypes;

class CDocumentationDlgLogic : public app::CDialogLogic {
public:
    // The five terminal columns, in the order of the lists they fill.
    enum Column { kConnector,
                  kCableFrom,
                  kCableName,
                  kDescription,
                  kWireNo,
                  kColumnCount };
    static constexpr int kVisibleRows = 6;

    // captions: the five column captions (the settings, or the defaults where none is set).
    CDocumentationDlgLogic(CModulList& station, const std::array<CString, 5>& captions);

    void OnInitDialog();
    // A module row was chosen.
    void OnSelectModuleRow(int index);
    // A row of one of the five terminal lists was chosen; topRow is that list's top row.
    void OnSelectTerminalRow(int listId, int index, int topRow);
    // The scroll bar: code SB_LINEUP ... SB_ENDSCROLL, the thumb position for the thumb codes.
    void OnScroll(UINT code, int position);
    // An edit or the cable combo changed: the text as it stays (over-long input cut back with
    // the error beep).
    CString OnEditChange(int id, const CString& text);
    void OnEditKillFocus(int id);
    void OnUpdateActualRow();
    void OnOK();
    void OnCancel();

    // ---- what the window shows ----
    const std::vector<CString>& ModuleRows() const { return m_moduleRows; }
    int ModuleRowSelection() const { return m_moduleRow; }
    const std::vector<CString>& ColumnRows(int column) const { return m_columns[size_t(column)]; }
    static int ListIdOf(int column);
    int CurrentRow() const { return m_currentRow; }
    int TopRow() const { return m_topRow; }
    // The scroll range is 1 .. ScrollMax, the box at ScrollPos (only while the bar is shown).
    int ScrollMax() const { return std::max(1, RowCount() - kVisibleRows); }
    int ScrollPos() const { return m_topRow + 1; }
    CModul* CurrentModul() const { return m_pCurrent; }
    int LastEditedField() const { return m_lastEdited; }

private:
    int RowCount() const { return int(m_columns[kConnector].size()); }
    void ShowTerminals(CModul* modul);
    void ClearTerminals();
    void ShowRowInEdits();
    // The field's text refused with the message naming the character the station file cannot
    // hold, the focus put back into it; false when the file can hold the text.
    bool RefuseUnwritable(int id);
    // The row edits into the current row; false (nothing stored) when one is refused.
    bool StoreEditsIntoRow();
    void StoreListsIntoModul();
    void SetTerminalControlsEnabled(bool on);
    void SetScrollBar();
    CModul* ModulAtSlot(int slot) const;

    CModulList& m_station;
    std::array<CString, 5> m_captions;
    std::vector<CString> m_moduleRows;
    int m_moduleRow = -1;
    CModul* m_pCurrent = nullptr;
    std::array<std::vector<CString>, kColumnCount> m_columns;
    int m_currentRow = 0;
    int m_topRow = 0;
    int m_lastEdited = 0;
};

}  // namespace ui
