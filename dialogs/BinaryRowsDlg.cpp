/*
 * Builds the dialog template of the binary row dialogs from a layout and moves values between a
 * row's controls and its channel's working copy. CBinaryRowsDlgOf fills the lists first, then
 * shows the copies, reads them back through TakeChannelControls and opens the extended dialog on
 * one copy. The functions keep no state: the row's control ids say where to look, and an id of 0
 * stands for a control the row lacks. Label texts are pointers into the layout, which therefore
 * has to outlive the template.
 */
#include "dialogs/BinaryRowsDlg.h"

#include "dialogs/DigitalChannelDlg.h"
#include "platform/ui/Controls.h"

namespace dialogs {
namespace {

using plat::Ctl;

// An item's position is the value stored in the channel, in these three lists alike: "Simulation"
// is A-Mode 1, "last valid value" is F-Mode 2. Inserting or reordering items would change what
// stored values mean.
const char* const kOperatingModes[] = {"Normal", "Simulation"};
const char* const kErrorModes[] = {"current value", "substituted value", "last valid value"};
const char* const kContactModes[] = {"Initiator", "24 Volt", "5 Volt"};

// Gives nullptr for id 0, so filling, selecting and reading pass over a missing list without a
// check of their own.
CComboBox* BinaryRowsDlgCombo(CWnd& dialog, int id) { return id != 0 ? static_cast<CComboBox*>(dialog.GetDlgItem(id)) : nullptr; }

template <size_t N>
void Fill(CWnd& dialog, int id, const char* const (&items)[N]) {
    if (CComboBox* combo = BinaryRowsDlgCombo(dialog, id)) {
        for (const char* item : items) combo->AddString(item);
    }
}

// The list's item of the value, none for a value without an item.
void Select(CWnd& dialog, int id, int value, int items) {
    if (CComboBox* combo = BinaryRowsDlgCombo(dialog, id)) combo->SetCurSel(value >= 0 && value < items ? value : -1);
}

// The selected item, or the value as it was when nothing is selected.
int Selected(CWnd& dialog, int id, int value) {
    const CComboBox* combo = BinaryRowsDlgCombo(dialog, id);
    const int selection = combo != nullptr ? combo->GetCurSel() : -1;
    return selection >= 0 ? selection : value;
}

}  // namespace

// The two radios of a row have neighbouring ids, so their step is 2: row 1 has 1134 and 1135. The
// mode ids step by 1 from 1801 and 1810, so a row 9 would meet the error mode of row 0.
BinaryRow StandardRow(int i, bool contactMode) {
    return {IDC_BR_LABEL + i,
            IDC_MD_CHANNEL_TAG + i,
            IDC_BR_LOGIC_1 + 2 * i,
            IDC_BR_LOGIC_0 + 2 * i,
            IDC_BR_OPERATING_MODE + i,
            IDC_BR_ERROR_MODE + i,
            IDC_MD_LFD + i,
            IDC_MD_EXTENDED + i,
            contactMode ? IDC_BR_CONTACT_MODE + i : 0};
}

// Rows and labels are appended from 0 on, whatever group.firstRow says, so the group has to start
// at row 0 for the template to find them. With the noun "Output", row 0 is labelled "Output 1
// (K0):".
BinaryRowsLayout UniformRowsLayout(UINT idd, const char* caption, const BinaryRowsGroup& group, const char* noun,
                                   bool contactMode) {
    BinaryRowsLayout layout{idd, caption, {group}, {}, {}, contactMode};
    for (int i = 0; i < group.rowCount; ++i) {
        layout.rows.push_back(StandardRow(i, contactMode));
        layout.labels.push_back(std::string(noun) + " " + std::to_string(i + 1) + " (K" + std::to_string(i) + "):");
    }
    return layout;
}

plat::DialogTemplate BinaryRowsTemplate(const BinaryRowsLayout& layout) {
    plat::DialogTemplate t;
    t.id = layout.idd;
    t.caption = layout.caption;
    std::vector<plat::DialogControl>& c = t.controls;
    // The contact mode list stands between TAG and input logic and moves the columns after it;
    // a narrower TAG edit moves them back.
    const int narrower = 86 - layout.tagWidth;
    // dx shifts the columns from the input logic to the LFD box. With a contact mode list and the
    // usual TAG width of 86 it is 62 and the template 550 wide; without the list and with a TAG
    // width of 60 it is -26 and the template 462 wide.
    const int dx = (layout.contactMode ? 62 : 0) - narrower;
    const int width = layout.width > 0 ? layout.width : 488 + dx;
    // In a group box the header row moves in under the box's caption, the type line up.
    const bool grouped = layout.deviceGroup != nullptr;
    const int typeY = grouped ? 4 : 7;
    const int hx = grouped ? 6 : 0;
    const int hy = grouped ? 2 : 0;
    c = {
        {Ctl::Static, IDC_STATIC, "Module/Type:", {7, typeY + 1, 45, 8}},
        {Ctl::Static, IDC_MD_DEVICE, "", {55, typeY, 40, 10}},
        {Ctl::Static, IDC_MD_DESCRIPTION, "", {100, typeY, 280, 10}},
    };
    if (grouped) c.push_back({Ctl::GroupBox, IDC_STATIC, layout.deviceGroup, {7, 14, width - 14, 25}});
    c.insert(c.end(), {
                          {Ctl::CheckBox, IDC_MD_ACTIVE, "Acti&ve", {7 + hx, 24 + hy, 40, 10}},
                          {Ctl::Static, IDC_STATIC, "S&lot:", {55 + hx, 25 + hy, 20, 8}},
                          {Ctl::Edit, IDC_MD_SLOT, "", {78 + hx, 23 + hy, 22, 12}},
                          {Ctl::Static, IDC_STATIC, "TAG-&No.:", {110 + hx, 25 + hy, 35, 8}},
                          {Ctl::Edit, IDC_MD_TAG, "", {148 + hx, 23 + hy, 140, 12}, ES_AUTOHSCROLL},
                      });
    // Two units after the TAG edit, which starts at 64: 64 + 86 + 2 = 152, less whatever the edit
    // is narrower.
    const int contactX = 152 - narrower;
    // Measured from the right edge, so an explicit width moves this column and the frames but not
    // the columns placed by dx.
    const int extendedX = width - 54;
    const int rowStep = 16;
    int top = 40;
    for (const BinaryRowsGroup& group : layout.groups) {
        // A group of eight rows at top 40 has its rows from 68, ends at 198 and lets the next
        // begin at 202. As the last group, it puts the remarks at 206, the buttons at 242 and the
        // template's height at 263.
        const int rowsTop = top + 28;
        const int bottom = rowsTop + rowStep * group.rowCount + 2;
        c.push_back({Ctl::GroupBox, IDC_STATIC, group.title, {7, top, width - 14, bottom - top}});
        c.push_back({Ctl::Static, IDC_STATIC, group.tagHead, {64, top + 15, layout.tagWidth, 8}});
        if (layout.contactMode) c.push_back({Ctl::Static, IDC_STATIC, "contact mode:", {contactX, top + 15, 58, 8}});
        c.push_back({Ctl::Static, IDC_STATIC, group.logicHead, {150 + dx, top + 8, 60, 8}});
        c.push_back({Ctl::Static, IDC_STATIC, "1", {158 + dx, top + 17, 10, 8}});
        c.push_back({Ctl::Static, IDC_STATIC, " 0", {176 + dx, top + 17, 10, 8}});
        c.push_back({Ctl::Static, IDC_STATIC, "operating mode:", {198 + dx, top + 15, 58, 8}});
        c.push_back({Ctl::Static, IDC_STATIC, "error mode:", {260 + dx, top + 15, 70, 8}});
        if (layout.lfdHead != nullptr) c.push_back({Ctl::Static, IDC_STATIC, layout.lfdHead, {334 + dx, top + 15, 98, 8}});
        for (int k = 0; k < group.rowCount; ++k) {
            const int i = group.firstRow + k;
            const BinaryRow& row = layout.rows.at(size_t(i));
            const int y = rowsTop + rowStep * k;
            // The layout lives as long as the template: its texts stay where they are.
            c.push_back({Ctl::Static, row.label, layout.labels.at(size_t(i)).c_str(), {12, y + 2, 50, 8}});
            c.push_back({Ctl::Edit, row.tag, "", {64, y, layout.tagWidth, 12}, ES_AUTOHSCROLL});
            if (row.contactMode != 0) c.push_back({Ctl::ComboBox, row.contactMode, "", {contactX, y, 58, 60}, WS_VSCROLL});
            // WS_GROUP starts a new radio group in each row; without it, choosing a radio in one
            // row would clear those of the others.
            c.push_back({Ctl::RadioButton, row.logic1, "", {156 + dx, y + 1, 12, 10}, WS_GROUP});
            c.push_back({Ctl::RadioButton, row.logic0, "", {176 + dx, y + 1, 12, 10}});
            c.push_back({Ctl::ComboBox, row.aMode, "", {198 + dx, y, 58, 60}, WS_VSCROLL});
            c.push_back({Ctl::ComboBox, row.fMode, "", {260 + dx, y, 70, 60}, WS_VSCROLL});
            if (layout.lfdHead != nullptr) {
                // Under the middle of its heading.
                c.push_back({Ctl::CheckBox, row.lfd, "", {334 + dx + 43, y + 1, 12, 10}});
            } else {
                c.push_back({Ctl::CheckBox, row.lfd, "line fault detection (LFD)", {334 + dx, y + 1, 98, 10}});
            }
            c.push_back({Ctl::PushButton, row.extended, "Extended...", {extendedX, y - 1, 42, 14}});
        }
        top = bottom + 4;
    }
    const int remarks = top + 4;
    c.push_back({Ctl::Static, IDC_STATIC, "Remar&ks:", {7, remarks + 2, 40, 8}});
    c.push_back({Ctl::Edit, IDC_MD_REMARK, "", {50, remarks, 300, 28}, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL});
    const int buttons = remarks + 36;
    const struct {
        Ctl kind;
        int id;
        const char* text;
        int width;
    } kButtons[] = {{Ctl::DefPushButton, IDOK, "&OK", 50},           {Ctl::PushButton, IDCANCEL, "C&ancel", 50},
                    {Ctl::PushButton, IDC_MD_LOAD, "&Load", 50},     {Ctl::PushButton, IDC_MD_SAVE, "&Save", 50},
                    {Ctl::PushButton, IDC_MD_RESET, "Re&set", 50},   {Ctl::PushButton, IDC_MD_MODBUS, "MODBUS addr.", 55},
                    {Ctl::PushButton, IDC_MD_HELP, "&Help", 50},     {Ctl::PushButton, IDC_MD_REACTIVATE, "Reactivate", 55}};
    // The buttons run left to right with gaps of 4, the last from 390 to 445. An explicit
    // layout.width has to leave room for them.
    int x = 7;
    for (const auto& b : kButtons) {
        c.push_back({b.kind, b.id, b.text, {x, buttons, b.width, 14}});
        x += b.width + 4;
    }
    // The extra controls keep the coordinates the layout gives them; no shift by dx applies.
    c.insert(c.end(), layout.extra.begin(), layout.extra.end());
    t.rect = {0, 0, width, buttons + 21};
    return t;
}

// Has to run before ShowBinaryRow, since a selection needs its item, and once per dialog window,
// since AddString adds to what is there.
void FillRowLists(CWnd& dialog, const BinaryRow& row) {
    Fill(dialog, row.aMode, kOperatingModes);
    Fill(dialog, row.fMode, kErrorModes);
    Fill(dialog, row.contactMode, kContactModes);
}

void ShowBinaryRow(CWnd& dialog, const BinaryRow& row, const CBinChannel& copy) {
    const int logic = copy.GetInputLogic();
    dialog.CheckDlgButton(row.logic1, logic == 0 ? BST_CHECKED : BST_UNCHECKED);
    dialog.CheckDlgButton(row.logic0, logic == 1 ? BST_CHECKED : BST_UNCHECKED);
    Select(dialog, row.aMode, copy.GetAMode(), int(std::size(kOperatingModes)));
    Select(dialog, row.fMode, copy.GetFMode(), int(std::size(kErrorModes)));
    Select(dialog, row.contactMode, copy.GetContactMode(), int(std::size(kContactModes)));
}

void TakeBinaryRow(CWnd& dialog, const BinaryRow& row, CBinChannel& copy) {
    copy.SetAMode(Selected(dialog, row.aMode, copy.GetAMode()));
    copy.SetFMode(Selected(dialog, row.fMode, copy.GetFMode()));
    if (row.contactMode != 0) copy.SetContactMode(Selected(dialog, row.contactMode, copy.GetContactMode()));
    // With neither radio checked the copy keeps its input logic, so a value that ShowBinaryRow
    // could not show survives OK.
    if (dialog.IsDlgButtonChecked(row.logic1) == BST_CHECKED) {
        copy.SetInputLogic(0);
    } else if (dialog.IsDlgButtonChecked(row.logic0) == BST_CHECKED) {
        copy.SetInputLogic(1);
    }
}

void ShowWholeRow(CWnd& dialog, const BinaryRow& row, bool show) {
    for (int id : {row.label, row.tag, row.logic1, row.logic0, row.aMode, row.fMode, row.lfd, row.extended,
                   row.contactMode}) {
        if (CWnd* control = id != 0 ? dialog.GetDlgItem(id) : nullptr) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

// The dialog gets pointers to local values, which reach the copy after IDOK alone. For a channel
// with limits, OnExtended passes the same object twice, as copy and as limits.
void EditExtended(CWnd* parent, CBinChannel& copy, unsigned options, CAdvBinChannel* limits) {
    double simulationValue = copy.GetSimulationValue();
    double failSafeValue = copy.GetFailSafeValue();
    // A negative delay would turn into a huge unsigned number, -1 into 4294967295; it is raised to
    // 0, and that 0 goes back on OK unless the user changes it.
    unsigned delayOn = unsigned(std::max(0, copy.GetDelayOn()));
    unsigned delayOff = unsigned(std::max(0, copy.GetDelayOff()));
    int simulationStatus = copy.GetSimulationStatus();
    int failSafeStatus = copy.GetFailSafeStatus();
    double lineBreak = limits != nullptr ? limits->GetLineBreakLimit() : 0.0;
    double shortCircuit = limits != nullptr ? limits->GetShortCircuitLimit() : 0.0;
    INT_PTR result;
    if (limits != nullptr) {
        CDigitalChannelDlg dialog(parent, &simulationValue, &failSafeValue, &delayOn, &delayOff, &simulationStatus,
                                  &failSafeStatus, options, &lineBreak, &shortCircuit);
        result = dialog.DoModal();
    } else {
        CDigitalChannelDlg dialog(parent, &simulationValue, &failSafeValue, &delayOn, &delayOff, &simulationStatus,
                                  &failSafeStatus, options);
        result = dialog.DoModal();
    }
    if (result != IDOK) return;
    // The working copy only: OK or Save of the module data dialog takes it over.
    copy.SetSimulationValue(simulationValue);
    copy.SetFailSafeValue(failSafeValue);
    copy.SetDelayOff(int(delayOff));
    copy.SetDelayOn(int(delayOn));
    copy.SetSimulationStatus(simulationStatus);
    copy.SetFailSafeStatus(failSafeStatus);
    if (limits != nullptr) {
        limits->SetLineBreakLimit(lineBreak);
        limits->SetShortCircuitLimit(shortCircuit);
    }
}

}  // namespace dialogs
