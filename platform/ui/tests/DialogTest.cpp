// Dialogs from templates, data exchange, control notifications, the test driver and the
// screenshot of a dialog with every control kind.

#include <QImage>

#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// The three mode buttons have consecutive ids because they are addressed as a range: DDX_Radio
// gets the first id, CheckRadioButton and GetCheckedRadioButton the first and the last. A new id
// must not split the range.
enum : int {
    IDC_NAME = 1001,
    IDC_SLOT = 1002,
    IDC_COUNT = 1003,
    IDC_FACTOR = 1004,
    IDC_ACTIVE = 1005,
    IDC_MODE_A = 1006,
    IDC_MODE_B = 1007,
    IDC_MODE_C = 1008,
    IDC_KIND = 1009,
    IDC_UNIT = 1010,
    IDC_LIST = 1011,
    IDC_SPIN = 1012,
    IDC_SPIN_VALUE = 1013,
    IDC_PROGRESS = 1014,
    IDC_GROUP = 1015,
    IDC_APPLY = 1016,
};

// Rectangles are x, y, width and height in dialog units, not pixels. The order of the controls
// matters: the spin button has UDS_AUTOBUDDY and takes the control just before it, so
// IDC_SPIN_VALUE has to stay directly ahead of IDC_SPIN.
const plat::DialogTemplate kSampleTemplate = {
    4711,
    "Sample Parameters",
    {0, 0, 300, 190},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::GroupBox, IDC_GROUP, "Module", {5, 3, 145, 100}},
        {plat::Ctl::Static, IDC_STATIC, "&TAG:", {10, 16, 40, 8}},
        {plat::Ctl::Edit, IDC_NAME, "", {55, 14, 90, 12}},
        {plat::Ctl::Static, IDC_STATIC, "Slot:", {10, 32, 40, 8}},
        {plat::Ctl::Edit, IDC_SLOT, "", {55, 30, 40, 12}},
        {plat::Ctl::Static, IDC_STATIC, "Count:", {10, 48, 40, 8}},
        {plat::Ctl::Edit, IDC_COUNT, "", {55, 46, 40, 12}, ES_NUMBER},
        {plat::Ctl::Static, IDC_STATIC, "Factor:", {10, 64, 40, 8}},
        {plat::Ctl::Edit, IDC_FACTOR, "", {55, 62, 40, 12}},
        {plat::Ctl::CheckBox, IDC_ACTIVE, "&Active", {10, 80, 60, 10}},
        {plat::Ctl::RadioButton, IDC_MODE_A, "Mode A", {155, 10, 60, 10}},
        {plat::Ctl::RadioButton, IDC_MODE_B, "Mode B", {155, 22, 60, 10}},
        {plat::Ctl::RadioButton, IDC_MODE_C, "Mode C", {155, 34, 60, 10}},
        {plat::Ctl::Static, IDC_STATIC, "Kind:", {155, 50, 40, 8}},
        {plat::Ctl::ComboBox, IDC_KIND, "", {195, 48, 95, 60}},
        {plat::Ctl::Static, IDC_STATIC, "Unit:", {155, 66, 40, 8}},
        {plat::Ctl::ComboBox, IDC_UNIT, "", {195, 64, 95, 60}, CBS_DROPDOWN},
        {plat::Ctl::Edit, IDC_SPIN_VALUE, "", {155, 82, 50, 12}},
        {plat::Ctl::Spin, IDC_SPIN, "", {205, 82, 10, 12}, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT},
        {plat::Ctl::ListBox, IDC_LIST, "", {5, 108, 290, 40}, WS_VSCROLL},
        {plat::Ctl::Progress, IDC_PROGRESS, "", {5, 152, 290, 10}},
        {plat::Ctl::PushButton, IDC_APPLY, "A&pply", {130, 170, 50, 14}},
        {plat::Ctl::DefPushButton, IDOK, "OK", {185, 170, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {240, 170, 50, 14}},
    }};

// Makes the template known under its id, which is how SampleDlg and Create(4711) reach it. It must
// stay below kSampleTemplate, since objects at namespace scope are built in the order they are
// written.
const plat::DialogTemplateRegistration kRegisterSample(kSampleTemplate);

// The dialog most tests here drive. Its public members travel to and from the controls through
// DoDataExchange, while the handlers append a line to events, so a test can check both the values
// and the order of the notifications.
class SampleDlg : public CDialog {
public:
    explicit SampleDlg(CWnd* parent = nullptr) : CDialog(4711, parent) {}

    // The starting values pass the checks in DoDataExchange, so a test that changes one field gets
    // a message about that field alone. Indexes count from zero: m_mode 1 is Mode B and m_kind 2
    // is "Ni100".
    CString m_name = "TI-101";
    int m_slot = 3;
    UINT m_count = 250;
    double m_factor = 1.5;
    int m_active = 1;
    int m_mode = 1;
    int m_kind = 2;
    CString m_unit = "mA";
    int m_entry = 0;
    // Read by OnSpin: when true, the handler answers 1 and the step is not taken.
    bool refuseSpin = false;

    // One entry per handled notification, oldest first. Tests compare the whole list, so an extra
    // or repeated notification fails them too.
    std::vector<std::string> events;

protected:
    // Runs in both directions: UpdateData(FALSE) fills the controls from the members,
    // UpdateData(TRUE) reads them back. A DDV check stands right after the DDX call of its field,
    // because a failed check puts the focus on the control exchanged last.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, IDC_NAME, m_name);
        // Works in both directions: on filling it limits what can be typed into the edit to 8
        // characters, on reading back it refuses a longer text.
        DDV_MaxChars(pDX, m_name, 8);
        DDX_Text(pDX, IDC_SLOT, m_slot);
        // Both ends belong to the range: 1 and 48 pass, 0 and 49 bring up the message.
        DDV_MinMaxInt(pDX, m_slot, 1, 48);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxUInt(pDX, m_count, 0, 60000);
        DDX_Text(pDX, IDC_FACTOR, m_factor);
        DDV_MinMaxDouble(pDX, m_factor, 0.0, 4.0);
        DDX_Check(pDX, IDC_ACTIVE, m_active);
        // Takes the first button of the group and exchanges a zero-based index counted from it, so
        // a checked Mode C gives 2.
        DDX_Radio(pDX, IDC_MODE_A, m_mode);
        DDX_CBIndex(pDX, IDC_KIND, m_kind);
        // Exchanges the text rather than an index, because this combo box has an edit field
        // (CBS_DROPDOWN) and may hold a unit that is not in its list, such as "kOhm".
        DDX_CBString(pDX, IDC_UNIT, m_unit);
        DDX_LBIndex(pDX, IDC_LIST, m_entry);
    }

    // Fills the lists before calling the base class, because CDialog::OnInitDialog moves the
    // members into the controls. Selecting m_kind 2 or m_entry 0 in a list that is still empty
    // would find no item.
    BOOL OnInitDialog() override {
        auto* kind = static_cast<CComboBox*>(GetDlgItem(IDC_KIND));
        for (const char* k : {"Pt100", "Pt1000", "Ni100", "Thermocouple"}) kind->AddString(k);
        auto* unit = static_cast<CComboBox*>(GetDlgItem(IDC_UNIT));
        for (const char* u : {"mA", "V", "Ohm"}) unit->AddString(u);
        auto* list = static_cast<CListBox*>(GetDlgItem(IDC_LIST));
        // One stop distance of 40 dialog units, repeated across the row. The leading tab of the
        // items below puts their number at the first stop and the description at the second.
        list->SetTabStops(40);
        for (const char* e : {"\t1101\tSwitch Amplifier, Ex, 2 Ch", "\t3101\tTransmitter Supply", "\t5101\tTemperature"}) {
            list->AddString(e);
        }
        auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_SPIN));
        // The range goes in before the position, which has to lie within it. UDS_SETBUDDYINT then
        // writes the 4 into the edit beside the spin button.
        spin->SetRange(0, 10);
        spin->SetPos(4);
        auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
        progress->SetRange(0, 100);
        progress->SetPos(60);
        return CDialog::OnInitDialog();
    }

    afx_msg void OnChangeName() { events.push_back("name changed"); }
    // By the time EN_KILLFOCUS arrives the focus has already moved, so GetFocus names the control
    // that received it. The entry says 0 when no window has the focus.
    afx_msg void OnKillFocusSlot() {
        CWnd* focus = GetFocus();
        events.push_back("slot lost focus to " + std::to_string(focus ? focus->GetDlgCtrlID() : 0));
    }
    afx_msg void OnActive() { events.push_back("active clicked"); }
    // The notification comes after the selection has changed, so GetCurSel gives the new index:
    // picking item 3 records "kind 3".
    afx_msg void OnKindChange() { events.push_back("kind " + std::to_string(static_cast<CComboBox*>(GetDlgItem(IDC_KIND))->GetCurSel())); }
    afx_msg void OnUnitEdit() { events.push_back("unit edited"); }
    afx_msg void OnListChange() { events.push_back("list " + std::to_string(static_cast<CListBox*>(GetDlgItem(IDC_LIST))->GetCurSel())); }
    afx_msg void OnListDouble() { events.push_back("list double click"); }
    afx_msg void OnApply() { events.push_back("apply"); }
    // iPos is the position before the step and iDelta the step asked for. Going from 4 to 6
    // therefore records "spin 4 up" and "spin 5 up", and one step back records "spin 6 down". A
    // nonzero result refuses the step.
    afx_msg void OnSpin(NMHDR* header, LRESULT* result) {
        // The cast holds because NMUPDOWN starts with the NMHDR that the notification points to.
        auto* nm = reinterpret_cast<NMUPDOWN*>(header);
        events.push_back("spin " + std::to_string(nm->iPos) + (nm->iDelta > 0 ? " up" : " down"));
        *result = refuseSpin ? 1 : 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The spin button needs ON_NOTIFY because UDN_DELTAPOS travels as WM_NOTIFY; the other entries are
// WM_COMMAND codes. Notifications without an entry, such as a change of IDC_COUNT, leave no trace
// in events.
BEGIN_MESSAGE_MAP(SampleDlg, CDialog)
ON_EN_CHANGE(IDC_NAME, OnChangeName)
ON_EN_KILLFOCUS(IDC_SLOT, OnKillFocusSlot)
ON_BN_CLICKED(IDC_ACTIVE, OnActive)
ON_CBN_SELCHANGE(IDC_KIND, OnKindChange)
ON_CBN_EDITCHANGE(IDC_UNIT, OnUnitEdit)
ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
ON_LBN_DBLCLK(IDC_LIST, OnListDouble)
ON_BN_CLICKED(IDC_APPLY, OnApply)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, OnSpin)
END_MESSAGE_MAP()

class DialogTest : public UiTest {
protected:
    // Its name is the caption that the validation message boxes are expected to carry.
    CWinApp app_{"Station Tool"};
};

// Follows the values through a whole modal run: members into controls, changes as a user would
// make them, OK, and back into the members. The script is handed over before DoModal, which does
// not return until the dialog has closed.
TEST_F(DialogTest, ModalDialogFilledFromMembersAndReadBackOnOk) {
    SampleDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&dlg](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Sample Parameters");
        EXPECT_EQ(dlg.GetLastActivePopup(), &dlg) << "the innermost popup while it is shown";
        EXPECT_EQ(d.Text(IDC_NAME), "TI-101");
        EXPECT_EQ(d.Text(IDC_SLOT), "3");
        EXPECT_EQ(d.Text(IDC_COUNT), "250");
        EXPECT_EQ(d.Text(IDC_FACTOR), "1.5");
        EXPECT_EQ(d.Checked(IDC_ACTIVE), int(BST_CHECKED));
        EXPECT_EQ(d.Checked(IDC_MODE_B), int(BST_CHECKED));
        EXPECT_EQ(d.Selection(IDC_KIND), 2);
        EXPECT_EQ(d.Text(IDC_KIND), "Ni100");
        EXPECT_EQ(d.Text(IDC_UNIT), "mA");
        EXPECT_EQ(d.Selection(IDC_LIST), 0);

        d.SetText(IDC_NAME, "TI-202");
        // Blanks around a number are accepted, so this reads back as 17.
        d.SetText(IDC_SLOT, " 17 ");
        // The highest value DDV_MinMaxUInt lets through.
        d.SetText(IDC_COUNT, "60000");
        d.SetText(IDC_FACTOR, "0.25");
        // The box starts checked from m_active 1, so one click clears it and 0 is read back.
        d.Click(IDC_ACTIVE);
        d.Click(IDC_MODE_C);
        d.Select(IDC_KIND, 0);
        d.SetText(IDC_UNIT, "kOhm");
        d.Select(IDC_LIST, 2);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_name, "TI-202");
    EXPECT_EQ(dlg.m_slot, 17);
    EXPECT_EQ(dlg.m_count, 60000u);
    EXPECT_DOUBLE_EQ(dlg.m_factor, 0.25);
    EXPECT_EQ(dlg.m_active, 0);
    EXPECT_EQ(dlg.m_mode, 2);
    EXPECT_EQ(dlg.m_kind, 0);
    EXPECT_EQ(dlg.m_unit, "kOhm");
    EXPECT_EQ(dlg.m_entry, 2);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the window is gone after DoModal";
}

// The text 40 would pass the range check, so m_slot staying 3 shows that cancelling does not read
// the controls at all, rather than that the value was refused.
TEST_F(DialogTest, CancelLeavesTheMembersAndEscapeOrCloseBoxCancelToo) {
    for (const char* how : {"button", "close box"}) {
        SCOPED_TRACE(how);
        SampleDlg dlg;
        plat::ScriptedUi ui(Fail());
        ui.OnDialog([how](plat::DialogDriver& d) {
            d.SetText(IDC_SLOT, "40");
            if (std::string(how) == "button") {
                d.Click(IDCANCEL);
            } else {
                d.Close();
            }
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_slot, 3);
    }
}

// One wrong entry: the control, the text put into it, and the exact message and icon expected in
// return.
struct BadInput {
    int id;
    const char* text;
    const char* message;
    // Compared after masking with MB_ICONMASK. It is 0, no icon, for text that is not a number,
    // and MB_ICONEXCLAMATION for a number out of range.
    UINT icon;
};

// Joins the DialogTest fixture, and with it the application object, to the BadInput parameters.
class DialogValidationTest : public DialogTest, public testing::WithParamInterface<BadInput> {};

// The click on OK opens a message box from inside the dialog's script. The second handler answers
// it, and then the first goes on to check that the dialog is open with the faulty field focused
// and selected. The final Cancel lets DoModal return.
TEST_P(DialogValidationTest, InvalidFieldShowsTheMessageAndKeepsTheDialogOpen) {
    const BadInput& c = GetParam();
    SampleDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.SetText(c.id, c.text);
        d.Click(IDOK);
        EXPECT_TRUE(d.IsOpen()) << "the dialog stays open";
        CWnd* focus = CWnd::GetFocus();
        EXPECT_EQ(focus ? focus->GetDlgCtrlID() : 0, c.id) << "the field gets the focus";
        DWORD start = 0;
        DWORD end = 0;
        ::SendMessage(focus->m_hWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        EXPECT_EQ(start, 0u);
        // EM_GETSEL counts characters, not UTF-8 bytes, hence the conversion to QString. For the
        // empty text start and end are both 0.
        EXPECT_EQ(end, DWORD(QString::fromUtf8(c.text).size())) << "with its text selected";
        d.Click(IDCANCEL);
    });
    ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), c.message);
        EXPECT_EQ(box.Caption(), "Station Tool");
        // The type also carries the button flags, so the mask leaves just the icon to compare.
        EXPECT_EQ(box.Request().type & MB_ICONMASK, c.icon);
        box.Press(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// The eleven-digit slot is too large for a 32-bit int, so it fails as a non-number and not as out
// of range. A comma is not taken as the decimal point, and the limit 4.0 is printed as 4.
INSTANTIATE_TEST_SUITE_P(
    Fields, DialogValidationTest,
    testing::Values(BadInput{IDC_SLOT, "99", "Please enter an integer between 1 and 48.", MB_ICONEXCLAMATION},
                    BadInput{IDC_SLOT, "0", "Please enter an integer between 1 and 48.", MB_ICONEXCLAMATION},
                    BadInput{IDC_SLOT, "12a", "Please enter an integer.", 0},
                    BadInput{IDC_SLOT, "", "Please enter an integer.", 0},
                    BadInput{IDC_SLOT, "99999999999", "Please enter an integer.", 0},
                    BadInput{IDC_COUNT, "60001", "Please enter an integer between 0 and 60000.", MB_ICONEXCLAMATION},
                    BadInput{IDC_FACTOR, "1,5", "Please enter a number.", 0},
                    BadInput{IDC_FACTOR, "4.5", "Please enter a number between 0 and 4.", MB_ICONEXCLAMATION}));

// The limit is kept in two places: the edit cuts off typed text, while text set by the program
// gets past the edit and is stopped by DDV_MaxChars on reading back.
TEST_F(DialogTest, LengthLimitAppliesWhileTypingAndWhenReadBack) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(4711));
    plat::DialogDriver d(&dlg);
    // Filling the controls limits the edit to what DDV_MaxChars allows.
    d.SetText(IDC_NAME, "TOO-LONG-TAG");
    // The twelve characters are cut to the first 8.
    EXPECT_EQ(d.Text(IDC_NAME), "TOO-LONG");
    // A text set by the program past the limit is refused when read back.
    dlg.SetDlgItemText(IDC_NAME, "TOO-LONG-TAG");
    plat::ScriptedUi ui(Fail());
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter no more than 8 characters.");
        box.Press(IDOK);
    });
    // Reading back fails on the first field, so UpdateData answers FALSE after the message box is
    // closed.
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    dlg.DestroyWindow();
}

// The first OK fails on 49, one above the limit, and leaves the dialog open; the second passes
// with 48, the limit itself.
TEST_F(DialogTest, CorrectedFieldIsAcceptedAfterTheMessage) {
    SampleDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.SetText(IDC_SLOT, "49");
        d.Click(IDOK);
        d.SetText(IDC_SLOT, "48");
        d.Click(IDOK);
    });
    ui.AnswerMessageBox(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_slot, 48);
    // A single message box in the record shows that the second OK raised no further message.
    EXPECT_EQ(ui.Events(), (std::vector<std::string>{"dialog Sample Parameters",
                                                     "message box Please enter an integer between 1 and 48."}));
}

// Separates what a user does, which notifies the parent, from what the program does. The exception
// is SetDlgItemText on an edit, which notifies as typing does. events is cleared between the
// stages so that each list can be compared in full.
TEST_F(DialogTest, ChangeNotificationsReachTheHandlers) {
    SampleDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&dlg](plat::DialogDriver& d) {
        EXPECT_TRUE(dlg.events.empty()) << "filling the controls notifies nobody";
        dlg.m_name = "TI-303";
        dlg.UpdateData(FALSE);
        EXPECT_TRUE(dlg.events.empty()) << "nor does filling them again";
        dlg.SetDlgItemText(IDC_NAME, "TI-404");
        EXPECT_EQ(dlg.events, std::vector<std::string>{"name changed"}) << "setting an edit's text notifies";
        dlg.events.clear();

        d.SetText(IDC_NAME, "X");
        // Three keys, three changes: "XY", "XYZ", then the backspace gives "XY" again. With the
        // SetText before it that makes the four "name changed" entries expected below.
        d.Type(IDC_NAME, "YZ\b");
        EXPECT_EQ(d.Text(IDC_NAME), "XY");
        // Moving into the slot and out again is what triggers its EN_KILLFOCUS; the entry then
        // names IDC_NAME as the new holder of the focus.
        d.Focus(IDC_SLOT);
        d.Focus(IDC_NAME);
        d.Click(IDC_ACTIVE);
        d.Select(IDC_KIND, 3);
        d.SetText(IDC_UNIT, "uA");
        d.Select(IDC_LIST, 1);
        // Item 1 is selected at this point, so the double click first changes the selection ("list
        // 2") and then reports itself.
        d.DoubleClick(IDC_LIST, 2);
        d.Click(IDC_APPLY);
        EXPECT_EQ(dlg.events,
                  (std::vector<std::string>{"name changed", "name changed", "name changed", "name changed",
                                            "slot lost focus to " + std::to_string(IDC_NAME), "active clicked",
                                            "kind 3", "unit edited", "list 1", "list 2", "list double click",
                                            "apply"}));

        // Changes the program makes send no selection or click notifications.
        dlg.events.clear();
        static_cast<CComboBox*>(dlg.GetDlgItem(IDC_KIND))->SetCurSel(1);
        static_cast<CListBox*>(dlg.GetDlgItem(IDC_LIST))->SetCurSel(0);
        dlg.CheckDlgButton(IDC_ACTIVE, BST_CHECKED);
        dlg.CheckRadioButton(IDC_MODE_A, IDC_MODE_C, IDC_MODE_A);
        EXPECT_TRUE(dlg.events.empty());
        EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_MODE_A, IDC_MODE_C), IDC_MODE_A);

        // A disabled button cannot be pressed.
        dlg.GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
        d.Click(IDC_APPLY);
        EXPECT_TRUE(dlg.events.empty());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Mode B is checked at the start, so the click on Mode A already has to clear another button. The
// last step reads Mode C back as index 2.
TEST_F(DialogTest, RadioButtonsOfAGroupExcludeEachOther) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(4711));
    plat::DialogDriver d(&dlg);
    d.Click(IDC_MODE_A);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_MODE_A, IDC_MODE_C), IDC_MODE_A);
    d.Click(IDC_MODE_C);
    EXPECT_EQ(d.Checked(IDC_MODE_A), int(BST_UNCHECKED));
    EXPECT_EQ(d.Checked(IDC_MODE_C), int(BST_CHECKED));
    EXPECT_EQ(d.Checked(IDC_ACTIVE), int(BST_CHECKED)) << "the check box is not part of the group";
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_mode, 2);
    dlg.DestroyWindow();
}

// The position goes 4, 5, 6 and back to 5, with the parent asked before each single step. The
// refused step leaves 5 in place.
TEST_F(DialogTest, SpinButtonAsksItsParentAndUpdatesItsBuddy) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(4711));
    plat::DialogDriver d(&dlg);
    auto* spin = static_cast<CSpinButtonCtrl*>(dlg.GetDlgItem(IDC_SPIN));
    // No code sets the buddy: it follows from UDS_AUTOBUDDY and the order of the controls in the
    // template.
    EXPECT_EQ(spin->GetBuddy(), dlg.GetDlgItem(IDC_SPIN_VALUE));
    EXPECT_EQ(d.Text(IDC_SPIN_VALUE), "4");
    d.Spin(IDC_SPIN, 2);
    EXPECT_EQ(d.Position(IDC_SPIN), 6);
    EXPECT_EQ(d.Text(IDC_SPIN_VALUE), "6");
    d.Spin(IDC_SPIN, -1);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"spin 4 up", "spin 5 up", "spin 6 down"}));

    dlg.refuseSpin = true;
    d.Spin(IDC_SPIN, 1);
    EXPECT_EQ(d.Position(IDC_SPIN), 5) << "a refused step leaves the position";

    dlg.refuseSpin = false;
    d.SetText(IDC_SPIN_VALUE, "9");  // the buddy's number is the position
    // Counts from the 9 typed into the buddy, not from the earlier 5; five steps would reach 14,
    // so the upper end 10 holds it.
    d.Spin(IDC_SPIN, 5);
    EXPECT_EQ(d.Position(IDC_SPIN), 10) << "clamped to the range";
    dlg.DestroyWindow();
}

TEST_F(DialogTest, ListBoxTextsLineUpAtTheTabStops) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(4711));
    dlg.ShowWindow(SW_SHOW);
    auto* list = static_cast<CListBox*>(dlg.GetDlgItem(IDC_LIST));
    const plat::DialogBaseUnits units = plat::BaseUnitsOf(list->m_hWnd);
    // A horizontal dialog unit is a quarter of the base width. With a base width of 6 pixels, 40
    // units are 40 * 6 / 4 = 60 pixels. Multiplying first keeps integer division from losing the
    // fraction early.
    const int stop = 40 * units.cx / 4;

    // The leading tab puts the code at the first stop, the next tab the text at the second.
    std::vector<int> columns = plat::ListBoxTabColumns(list->m_hWnd, "\t1101\tSwitch Amplifier");
    // Two tabs make three columns; the first is empty and starts at 0.
    EXPECT_EQ(columns, (std::vector<int>{0, stop, 2 * stop}));
    CString text;
    list->GetText(0, text);
    EXPECT_EQ(text, "\t1101\tSwitch Amplifier, Ex, 2 Ch") << "the item keeps its tabs";

    // Explicit stops, a text running past a stop, and the default of 32 units.
    const int stops[] = {10, 20};
    ASSERT_TRUE(list->SetTabStops(2, stops));
    columns = plat::ListBoxTabColumns(list->m_hWnd, "a\tTextWiderThanTenUnits\tz");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[1], 10 * units.cx / 4);
    // The wide text has run over the stop at 20 units, so the third column must land at a later,
    // repeated one.
    EXPECT_GT(columns[2], 20 * units.cx / 4) << "past the last stop the stops repeat at its distance";
    list->SetTabStops();
    EXPECT_EQ(plat::ListBoxTabColumns(list->m_hWnd, "\tx"), (std::vector<int>{0, 32 * units.cx / 4}));

    // What a person sees: the first row's ink starts at the first stop.
    list->SetTabStops(40);
    // Filling the dialog selected row 0. Without this its highlight could count as ink and hide
    // where the text starts.
    list->SetCurSel(-1);
    const QImage image = [&] {
        const std::string path = (uitest::OutputDir() / "listbox-tabs.png").string();
        EXPECT_TRUE(plat::SaveWindowImage(list->m_hWnd, path));
        return QImage(QString::fromStdString(path));
    }();
    ASSERT_FALSE(image.isNull());
    int firstInk = -1;
    // Goes column by column from the left, so the first dark pixel found is the leftmost one. The
    // inner break leaves just the row loop; the test on firstInk ends the outer one.
    for (int x = 0; x < image.width() && firstInk < 0; ++x) {
        // The strip is one base character height tall, which keeps the search to the top row of
        // the list.
        for (int y = 3; y < 3 + units.cy; ++y) {
            if (qGray(image.pixel(x, y)) < 100) {
                firstInk = x;
                break;
            }
        }
    }
    EXPECT_GE(firstInk, stop);
    // The 8 pixels leave room for the blank space in front of the first glyph.
    EXPECT_LE(firstInk, stop + 8);
    dlg.DestroyWindow();
}

// The picture is taken while the dialog is shown, then read from the file after DoModal. The
// checks are loose, a minimum size and a count of dark pixels, so they do not depend on exact font
// rendering.
TEST_F(DialogTest, ScreenshotOfEveryControlKind) {
    SampleDlg dlg;
    const std::string path = (uitest::OutputDir() / "sample-dialog.png").string();
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Select(IDC_LIST, 1);
        EXPECT_TRUE(d.Screenshot(path));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 200);
    EXPECT_GT(image.height(), 150);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 500) << "texts and frames are drawn";
}

// The template's style is 0, without WS_VISIBLE, so Create leaves the window hidden. The driver
// may still be asked after DestroyWindow, because the dialog object outlives its window.
TEST_F(DialogTest, ModelessDialogLivesUntilDestroyed) {
    SampleDlg dlg;
    ASSERT_TRUE(dlg.Create(4711));
    EXPECT_FALSE(dlg.IsWindowVisible()) << "shown only on request";
    dlg.ShowWindow(SW_SHOW);
    plat::DialogDriver d(&dlg);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDC_APPLY);
    EXPECT_EQ(dlg.events, std::vector<std::string>{"apply"});
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(d.IsOpen());
}

// Both templates go straight to CreateIndirect and need no registration. WS_VISIBLE in the child's
// style shows it without a call to ShowWindow.
TEST_F(DialogTest, ChildTemplateLiesCaptionlessInItsParentsClientArea) {
    static const plat::DialogTemplate kParent = {4790, "Host", {0, 0, 200, 150}, "MS Sans Serif", 8, 0, {}};
    static const plat::DialogTemplate kChild = {
        4791, "Inner", {10, 20, 100, 50}, "MS Sans Serif", 8, WS_CHILD | WS_VISIBLE,
        {{plat::Ctl::PushButton, 1, "Go", {5, 5, 40, 14}}}};
    CDialog parent(kParent);
    ASSERT_TRUE(parent.CreateIndirect(kParent));
    parent.ShowWindow(SW_SHOW);
    CDialog child(kChild);
    ASSERT_TRUE(child.CreateIndirect(kChild, &parent));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_TRUE(child.GetStyle() & WS_CHILD);
    EXPECT_FALSE(child.GetStyle() & (WS_CAPTION | WS_POPUP));
    EXPECT_TRUE(child.IsWindowVisible());
    CRect inParent;
    child.GetWindowRect(&inParent);
    // GetWindowRect gives screen coordinates; they are brought into the parent's client area,
    // where the template's position is measured.
    parent.ScreenToClient(&inParent);
    // CRect takes edges rather than a size: x 10 plus width 100 gives 110, y 20 plus height 50
    // gives 70. MapDialogRect then turns the units into pixels.
    CRect expected(10, 20, 110, 70);
    child.MapDialogRect(&expected);
    EXPECT_EQ(inParent.TopLeft(), expected.TopLeft());
    EXPECT_EQ(inParent.Size(), expected.Size());
    ASSERT_NE(child.GetDlgItem(1), nullptr);
    child.DestroyWindow();
    parent.DestroyWindow();
}

TEST_F(DialogTest, PictureControlShowsItsPictureStretchedWithATooltip) {
    static const plat::DialogTemplate kTemplate = {
        4792, "Pictures", {0, 0, 100, 60}, "MS Sans Serif", 8, 0,
        {{plat::Ctl::Picture, 10, "", {10, 10, 32, 32}}}};
    CDialog dlg(kTemplate);
    ASSERT_TRUE(dlg.CreateIndirect(kTemplate));
    dlg.ShowWindow(SW_SHOW);
    // The dynamic_cast also checks that the Picture kind creates a CPictureCtrl and not some other
    // control class.
    auto* picture = dynamic_cast<CPictureCtrl*>(dlg.GetDlgItem(10));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->HasPicture());
    uint32_t pixels[CPictureCtrl::kSize * CPictureCtrl::kSize];
    for (uint32_t& p : pixels) p = 0xFFFF0000u;  // all red
    picture->SetPicture(pixels);
    picture->SetToolTip("IP not set");
    EXPECT_TRUE(picture->HasPicture());
    EXPECT_EQ(picture->GetToolTip().Str(), "IP not set");
    const std::string path = (uitest::OutputDir() / "picture-control.png").string();
    ASSERT_TRUE(plat::SaveWindowImage(picture->m_hWnd, path));
    const QImage image(QString::fromStdString(path));
    CRect r;
    picture->GetClientRect(&r);
    ASSERT_EQ(image.width(), r.Width()) << "the picture is stretched over the control";
    // The bottom right corner is the pixel a picture drawn unstretched from the top left would
    // miss if the control is larger than the picture.
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(255, 0, 0));
    dlg.DestroyWindow();
}

// Two ways to fail with -1: no template is registered under 9999, and a data exchange names a
// control the template lacks.
TEST_F(DialogTest, MissingTemplateOrControlFails) {
    CDialog missing(9999);
    EXPECT_EQ(missing.DoModal(), -1);

    // Uses the registered sample template, but its exchange asks for control 2222, which is not in
    // it.
    class WrongDlg : public CDialog {
    public:
        WrongDlg() : CDialog(4711) {}
        int value = 0;
        void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 2222, value); }
    };
    WrongDlg wrong;
    plat::ScriptedUi ui(Fail());
    // OnInitDialog cannot fill the controls: the dialog ends at once with -1.
    EXPECT_EQ(wrong.DoModal(), -1);
}

}  // namespace
