// The tab control with its pages, the IP address control, the spin button's signed step and the
// grid, as a dialog uses them by control id; and a screenshot of a dialog carrying all four.

#include <QImage>
#include <QTableView>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Internal.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// The three check boxes use IDC_FUNCTION_FIRST and the two ids after it, 1951 to 1953, and code
// reaches them as IDC_FUNCTION_FIRST + i. Up to seven boxes fit before IDC_IP_LABEL at 1958 would
// be hit.
enum : int {
    IDC_TAB = 1906,
    IDC_ANCHOR = 1899,
    IDC_ADDRESS_LABEL = 1332,
    IDC_ADDRESS = 1035,
    IDC_IP_LABEL = 1958,
    IDC_IP = 1959,
    IDC_TIMEOUT_LABEL = 1283,
    IDC_TIMEOUT = 1638,
    IDC_TIMEOUT_SPIN = 1836,
    IDC_GRID = 1944,
    IDC_FUNCTION_FIRST = 1951,
};
// Ties the row texts, the check boxes in the template and the grid's row count together. Raising
// it needs another entry in kFunctionRows and another hidden CheckBox in kStationTemplate, since
// FillGrid walks both up to this count.
constexpr int kFunctions = 3;

// Positions are in dialog units. For the page controls the place relative to the first control of
// the same page is what counts, as ShowPage moves the page as a whole. The hidden IDC_ANCHOR marks
// where that first control goes, and the check boxes have no useful place until FillGrid moves
// them.
const plat::DialogTemplate kStationTemplate = {
    4712,
    "Station Controls",
    {0, 0, 340, 200},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Tab, IDC_TAB, "", {5, 5, 170, 90}},
        {plat::Ctl::Static, IDC_ANCHOR, "Init", {12, 26, 20, 8}, plat::kHidden},
        {plat::Ctl::Grid, IDC_GRID, "", {180, 5, 155, 90}},
        {plat::Ctl::CheckBox, IDC_FUNCTION_FIRST, "", {0, 0, 10, 10}, plat::kHidden},
        {plat::Ctl::CheckBox, IDC_FUNCTION_FIRST + 1, "", {0, 0, 10, 10}, plat::kHidden},
        {plat::Ctl::CheckBox, IDC_FUNCTION_FIRST + 2, "", {0, 0, 10, 10}, plat::kHidden},
        {plat::Ctl::DefPushButton, IDOK, "&OK", {230, 100, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "C&ancel", {285, 100, 50, 14}},
        // The pages' controls lie below the dialog's visible part until a page shows them.
        {plat::Ctl::Static, IDC_ADDRESS_LABEL, "bus &address (1...119)", {10, 130, 80, 8}},
        {plat::Ctl::Edit, IDC_ADDRESS, "", {95, 128, 40, 12}, ES_NUMBER},
        {plat::Ctl::Static, IDC_IP_LABEL, "IP address:", {10, 150, 50, 8}},
        {plat::Ctl::IpAddress, IDC_IP, "", {65, 148, 90, 12}},
        {plat::Ctl::Static, IDC_TIMEOUT_LABEL, "Bus timeout (ms):", {10, 170, 60, 8}},
        {plat::Ctl::Edit, IDC_TIMEOUT, "", {75, 168, 40, 12}},
        {plat::Ctl::Spin, IDC_TIMEOUT_SPIN, "", {115, 168, 10, 12}},
    }};

// Runs during static initialisation, so the template is registered before a test calls
// Create(4712). It has to stand below kStationTemplate, because objects in one source file are
// initialised in order.
const plat::DialogTemplateRegistration kRegisterStation(kStationTemplate);

// The outer index is the tab index. The first id of a page is the control that lands on the
// anchor; the others keep their distance to it, so the label has to stay in front.
const std::vector<std::vector<int>> kPages = {
    {IDC_ADDRESS_LABEL, IDC_ADDRESS},
    {IDC_IP_LABEL, IDC_IP},
    {IDC_TIMEOUT_LABEL, IDC_TIMEOUT, IDC_TIMEOUT_SPIN},
};

// Entry i fills grid row i + 1: its first text goes to column 1, its second to column 2. Column 0
// stays without text for the check box.
const char* const kFunctionRows[kFunctions][2] = {
    {"Disable HART by module", "6.14"},
    {"Disable HART by channel", "6.15"},
    {"Additional 12 byte module related diagnosis", "6.19"},
};

// A dialog that uses the controls the way the station dialogs do.
class StationDlg : public CDialog {
public:
    // The number has to match the id in kStationTemplate and the one SetUp hands to Create.
    StationDlg() : CDialog(4712) {}

    // The three control members are attached by DDX_Control in DoDataExchange, so they can be used
    // once CDialog::OnInitDialog has run the first exchange.
    CTabCtrl m_tab;
    CIPAddressCtrl m_ip;
    CMSFlexGrid m_grid;
    DWORD m_address = MAKEIPADDRESS(192, 168, 0, 10);
    UINT m_timeout = 1000;
    // The page on show, kept apart from the tab's own selection. When TCN_SELCHANGE arrives the
    // tab already reports the new index, so this is the one record of which page has to be hidden,
    // or which caption has to be selected again.
    int m_page = 0;
    // Set when the address fails its check, read and cleared by the next OnSelChange. It carries
    // the failure from the focus change to the page change that caused it.
    bool validationFailed = false;
    bool vetoChanging = false;
    // Picks how OnFieldChanged corrects the first field: true calls SetAddress from within the
    // notification, false writes the new value into the notification.
    bool clampBySetAddress = false;
    // Zero leaves the spin's step as it came; any other value is written into the notification in
    // its place.
    int deltaOverride = 0;
    // Handlers append here in the order they are called, so a test compares both which
    // notifications came and their sequence. Tests clear it right before the action they look at.
    std::vector<std::string> events;

protected:
    // Runs in both directions: UpdateData(TRUE) reads the controls into m_address and m_timeout,
    // UpdateData(FALSE) writes them back.
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, IDC_TAB, m_tab);
        DDX_Control(pDX, IDC_IP, m_ip);
        DDX_Control(pDX, IDC_GRID, m_grid);
        DDX_IPAddress(pDX, IDC_IP, m_address);
        DDX_Text(pDX, IDC_TIMEOUT, m_timeout);
        // The range check has to follow the DDX_Text of the same value, as it judges what that
        // line has just read. The bounds are those OnTimeoutDelta clamps to.
        DDV_MinMaxUInt(pDX, m_timeout, 0, 60000);
    }

    // The base class comes first because it attaches m_tab, m_ip and m_grid. The window is
    // shortened last, after the tab's place has been read.
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Inserting at the current item count appends, so the captions get the indexes 0, 1 and 2
        // that kPages uses.
        for (const char* caption : {"Service bus", "Profibus", "Extra"}) m_tab.InsertItem(m_tab.GetItemCount(), caption);
        for (size_t i = 0; i < kPages.size(); ++i) {
            m_tab.SetPageControls(int(i), kPages[i]);
            // Hides the pages one by one, so that after the ShowCurrentPage below just page 0 is
            // visible.
            m_tab.ShowPage(int(i), FALSE);
        }
        ShowCurrentPage(TRUE);
        FillGrid();
        // The part of the dialog below the tab control is cut off.
        CRect tab;
        m_tab.GetWindowRect(&tab);
        ScreenToClient(&tab);
        CRect self;
        GetWindowRect(&self);
        // SWP_NOMOVE makes the two zeros for the position meaningless; the width is kept and the
        // height becomes the tab's bottom edge plus 40 pixels. ScreenshotOfTheFourControls checks
        // the picture's height by the same sum, so both change together.
        SetWindowPos(nullptr, 0, 0, self.Width(), tab.bottom + 40, SWP_NOMOVE | SWP_NOZORDER);
        return TRUE;
    }

    // Shows or hides the page in m_page at the anchor. To switch pages a caller hides first, then
    // changes m_page, then shows; changing m_page earlier would leave the old page's controls on
    // screen.
    void ShowCurrentPage(BOOL show) {
        CRect anchor;
        GetDlgItem(IDC_ANCHOR)->GetWindowRect(&anchor);
        // GetWindowRect gives screen coordinates, while the page is placed in the dialog's client
        // coordinates.
        ScreenToClient(&anchor);
        const POINT at{anchor.left, anchor.top};
        m_tab.ShowPage(m_page, show, &at);
    }

    // Three columns, the descriptions and firmware texts, a check box over column 0 of each row.
    void FillGrid() {
        CRect client;
        m_grid.GetClientRect(&client);
        // The grid measures in twips, 15 to a pixel here. The columns take 1, 13 and 5 twentieths,
        // which leaves one twentieth free. With a client width of 300 pixels w is 4500, and the
        // columns get 225, 2925 and 1125 twips, that is 15, 195 and 75 pixels.
        const long w = 15 * client.Width();
        m_grid.SetCols(3);
        m_grid.SetColWidth(0, w / 20);
        m_grid.SetColWidth(1, 13 * w / 20);
        m_grid.SetColWidth(2, 5 * w / 20);
        m_grid.SetTextMatrix(0, 1, "Description of device function");
        m_grid.SetTextMatrix(0, 2, "Firmware");
        // One row more than there are functions, because row 0 is the heading. The rows have to
        // exist before the loop sets texts in them: a row out of range is ignored.
        m_grid.SetRows(kFunctions + 1);
        // GetCellLeft, GetCellTop and GetCellWidth answer for the current cell, so the column is
        // chosen here and the row at the start of each pass.
        m_grid.SetCol(0);
        for (int i = 0; i < kFunctions; ++i) {
            m_grid.SetRow(i + 1);
            // Twips over 15 are pixels, so the width over 30 is half the cell in pixels; taking
            // off 7 centres a box 13 pixels wide. With a cell at 0 that is 225 twips wide: 0 + 7 -
            // 7 = 0. The box starts 2 pixels above the cell's top.
            CPoint at(m_grid.GetCellLeft() / 15 + m_grid.GetCellWidth() / 30 - 7, m_grid.GetCellTop() / 15 - 2);
            // The position is relative to the grid, but the box is a child of the dialog. Going
            // through screen coordinates adds the grid's own place in the dialog.
            m_grid.ClientToScreen(&at);
            ScreenToClient(&at);
            CWnd* box = GetDlgItem(IDC_FUNCTION_FIRST + i);
            box->MoveWindow(at.x, at.y, 13, 13);
            box->ShowWindow(SW_SHOW);
            m_grid.SetTextMatrix(i + 1, 1, kFunctionRows[i][0]);
            m_grid.SetTextMatrix(i + 1, 2, kFunctionRows[i][1]);
        }
    }

    // Runs as the focus leaves the address field, so in a click on a tab it comes before both tab
    // notifications. 12 returns at once; 130 brings up the message, puts the focus back and leaves
    // validationFailed for OnSelChange to act on.
    afx_msg void OnKillFocusAddress() {
        events.push_back("address lost focus");
        if (GetDlgItemInt(IDC_ADDRESS) <= 119) return;
        AfxMessageBox("Please enter a number between 1 and 119.");
        GetDlgItem(IDC_ADDRESS)->SetFocus();
        validationFailed = true;
    }

    // The tab still reports the old page here. A non-zero result refuses the change, and no
    // TCN_SELCHANGE follows.
    afx_msg void OnSelChanging(NMHDR*, LRESULT* result) {
        events.push_back("changing from " + std::to_string(m_tab.GetCurSel()));
        *result = vetoChanging ? 1 : 0;
    }

    afx_msg void OnSelChange(NMHDR*, LRESULT* result) {
        events.push_back("changed to " + std::to_string(m_tab.GetCurSel()));
        if (validationFailed) {
            // Puts the caption back to the page that never left the screen, so no controls need to
            // be shown or hidden. SetCurSel sends no notification and so does not lead back into
            // this handler.
            m_tab.SetCurSel(m_page);
            validationFailed = false;
        } else {
            // Still hides the old page, as m_page has not been changed yet.
            ShowCurrentPage(FALSE);
            m_page = m_tab.GetCurSel();
            ShowCurrentPage(TRUE);
        }
        *result = 0;
    }

    // Addresses above 224.x.x.x get the first field 224.
    afx_msg void OnFieldChanged(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMIPADDRESS*>(header);
        events.push_back("field " + std::to_string(nm->iField) + " = " + std::to_string(nm->iValue));
        // iField counts from 0 at the left. A blank field arrives as -1 and so passes untouched;
        // 230 is corrected to 224.
        if (nm->iField == 0 && nm->iValue > 224) {
            if (clampBySetAddress) {
                BYTE a = 0, b = 0, c = 0, d = 0;
                // Reads the address so that the last three fields can be written back as they are;
                // the first one read is thrown away. SetAddress notifies nobody, so the handler is
                // not entered again.
                m_ip.GetAddress(a, b, c, d);
                m_ip.SetAddress(224, b, c, d);
            } else {
                // The control takes over the value left in the notification once the handler
                // returns.
                nm->iValue = 224;
            }
        }
        *result = 0;
    }

    afx_msg void OnIpChange() { events.push_back("ip edited"); }

    // The time-out spin: a negative step is up; the edit holds the value, not the spin.
    afx_msg void OnTimeoutDelta(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(header);
        events.push_back("delta " + std::to_string(nm->iDelta) + " at " + std::to_string(nm->iPos));
        // Fetches what is in the edit first, so a number typed by hand is the start of the step.
        // The spin's own position plays no part in the value.
        UpdateData(TRUE);
        const bool up = nm->iDelta < 0;
        // A signed type, so that a step below zero gives a negative number the clamp can catch
        // instead of wrapping round.
        long value = long(m_timeout);
        if (value <= 10 && !up) {
            value = 0;
        } else if (value % 10 != 0) {
            // An uneven value goes to the next multiple of ten in the direction of the arrow: 1005
            // becomes 1010 going up and 1000 going down.
            value = value / 10 * 10 + (up ? 10 : 0);
        } else {
            // Up is a negative step, hence the subtraction: with -1, 1000 becomes 1010.
            value -= 10 * nm->iDelta;
        }
        // Keeps the result within the range of the exchange. Two steps up from 59995 give 60000,
        // then 60010, which is cut to 60000.
        m_timeout = UINT(std::clamp(value, 0L, 60000L));
        UpdateData(FALSE);
        // The spin moves its own position by the step found here after the handler, whatever the
        // edit shows.
        if (deltaOverride != 0) nm->iDelta = deltaOverride;
        *result = 0;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(StationDlg, CDialog)
ON_EN_KILLFOCUS(IDC_ADDRESS, OnKillFocusAddress)
ON_NOTIFY(TCN_SELCHANGING, IDC_TAB, OnSelChanging)
ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnSelChange)
ON_NOTIFY(IPN_FIELDCHANGED, IDC_IP, OnFieldChanged)
ON_EN_CHANGE(IDC_IP, OnIpChange)
ON_NOTIFY(UDN_DELTAPOS, IDC_TIMEOUT_SPIN, OnTimeoutDelta)
END_MESSAGE_MAP()

class TabIpGridTest : public UiTest {
protected:
    // The dialog is created and shown after the base fixture is ready. If Create fails, the
    // assertion ends the set-up, so ShowWindow is not called without a window.
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_TRUE(dlg_.Create(4712));
        dlg_.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        dlg_.DestroyWindow();
        UiTest::TearDown();
    }

    // Gives a control's rectangle in pixels of the dialog's client area, so that rectangles of
    // different controls can be compared with each other.
    QRect Geometry(int id) {
        CRect r;
        dlg_.GetDlgItem(id)->GetWindowRect(&r);
        dlg_.ScreenToClient(&r);
        return QRect(r.left, r.top, r.Width(), r.Height());
    }

    bool PageShown(size_t page) {
        for (int id : kPages[page]) {
            if (!d_.IsVisible(id)) return false;
        }
        return true;
    }

    // Not the opposite of PageShown: a page with some controls visible and some hidden fails both,
    // so a half switched page is noticed.
    bool PageHidden(size_t page) {
        for (int id : kPages[page]) {
            if (d_.IsVisible(id)) return false;
        }
        return true;
    }

    // Declaration order matters: the application object exists before the dialog, and the dialog
    // before the driver that keeps its address. They are destroyed in reverse.
    CWinApp app_{"Station Tool"};
    StationDlg dlg_;
    plat::DialogDriver d_{&dlg_};
};

// ---- tab control ----

TEST_F(TabIpGridTest, TabShowsOnePageAtATimeInsideItsArea) {
    EXPECT_EQ(d_.Items(IDC_TAB), (std::vector<CString>{"Service bus", "Profibus", "Extra"}));
    EXPECT_EQ(d_.Selection(IDC_TAB), 0);
    EXPECT_TRUE(PageShown(0));
    EXPECT_TRUE(PageHidden(1));
    EXPECT_TRUE(PageHidden(2));

    d_.Select(IDC_TAB, 2);
    EXPECT_EQ(dlg_.events, (std::vector<std::string>{"changing from 0", "changed to 2"}));
    EXPECT_EQ(d_.Selection(IDC_TAB), 2);
    EXPECT_TRUE(PageHidden(0));
    EXPECT_TRUE(PageShown(2));

    // The first control sits at the anchor, the others keep their arrangement, all inside the tab.
    const QRect anchor = Geometry(IDC_ANCHOR);
    const QRect label = Geometry(IDC_TIMEOUT_LABEL);
    const QRect edit = Geometry(IDC_TIMEOUT);
    EXPECT_EQ(label.topLeft(), anchor.topLeft());
    // The edit's offset from its label in the template: 65 units to the right and 2 up.
    // MapDialogRect turns it into pixels, with left and top just carrying the pair.
    CRect arranged(75 - 10, 168 - 170, 0, 0);
    dlg_.MapDialogRect(&arranged);
    EXPECT_EQ(edit.topLeft() - label.topLeft(), QPoint(arranged.left, arranged.top));
    const QRect tab = Geometry(IDC_TAB);
    for (int id : kPages[2]) EXPECT_TRUE(tab.contains(Geometry(id))) << id;
}

TEST_F(TabIpGridTest, TabPageChangeIsUndoneOrRefusedAsTheDialogDecides) {
    plat::ScriptedUi ui(Fail());
    // A field that fails its check when it loses the focus: the dialog puts its page back.
    d_.SetText(IDC_ADDRESS, "130");
    // The field needs the focus before the tab is picked, or there would be no loss of focus to
    // start the check.
    d_.Focus(IDC_ADDRESS);
    // The answer is set up in advance, because the message box comes up inside the Select call
    // below.
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter a number between 1 and 119.");
        box.Press(IDOK);
    });
    dlg_.events.clear();
    d_.Select(IDC_TAB, 1);
    EXPECT_EQ(dlg_.events, (std::vector<std::string>{"address lost focus", "changing from 0", "changed to 1"}));
    EXPECT_EQ(d_.Selection(IDC_TAB), 0);
    EXPECT_TRUE(PageShown(0));
    EXPECT_TRUE(PageHidden(1));
    EXPECT_EQ(CWnd::GetFocus(), dlg_.GetDlgItem(IDC_ADDRESS));

    // TCN_SELCHANGING answered non-zero keeps the page without TCN_SELCHANGE.
    d_.SetText(IDC_ADDRESS, "12");
    // 12 passes the check, so no box appears and the refusal comes from OnSelChanging alone. The
    // address has still lost the focus by then.
    dlg_.vetoChanging = true;
    dlg_.events.clear();
    d_.Select(IDC_TAB, 1);
    EXPECT_EQ(dlg_.events, (std::vector<std::string>{"address lost focus", "changing from 0"}));
    EXPECT_EQ(d_.Selection(IDC_TAB), 0);

    // The program's SetCurSel notifies nobody; the caption already selected changes nothing.
    dlg_.vetoChanging = false;
    dlg_.events.clear();
    // SetCurSel returns the index selected before, here 0. An index with no tab, such as 7, gives
    // -1 and leaves the selection at 1.
    EXPECT_EQ(dlg_.m_tab.SetCurSel(1), 0);
    EXPECT_EQ(dlg_.m_tab.SetCurSel(7), -1);
    d_.Select(IDC_TAB, 1);
    EXPECT_TRUE(dlg_.events.empty());
    EXPECT_EQ(dlg_.m_tab.GetCurSel(), 1);
}

// ---- IP address control ----

TEST_F(TabIpGridTest, IpAddressAsNumberAndByFields) {
    EXPECT_EQ(d_.Text(IDC_IP), "192.168.0.10") << "filled by the data exchange";
    CIPAddressCtrl& ip = dlg_.m_ip;
    DWORD address = 0;
    // The return value counts the fields that are filled, not the bytes of the address.
    EXPECT_EQ(ip.GetAddress(address), 4);
    EXPECT_EQ(address, 0xC0A8000Au);

    ip.SetAddress(10, 1, 2, 254);
    BYTE f[4] = {};
    EXPECT_EQ(ip.GetAddress(f[0], f[1], f[2], f[3]), 4);
    EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{10, 1, 2, 254}));
    // Reads the control back into m_address, the other direction of the exchange that filled it at
    // the start.
    ASSERT_TRUE(dlg_.UpdateData(TRUE));
    EXPECT_EQ(dlg_.m_address, MAKEIPADDRESS(10, 1, 2, 254));

    ip.ClearAddress();
    EXPECT_TRUE(ip.IsBlank());
    EXPECT_EQ(d_.Text(IDC_IP), "...");
    EXPECT_EQ(ip.GetAddress(address), 0);
    EXPECT_EQ(address, 0u);

    dlg_.SetDlgItemText(IDC_IP, "172.16.300.1");
    EXPECT_EQ(d_.Text(IDC_IP), "172.16.255.1") << "a field holds at most 255";
    EXPECT_TRUE(dlg_.events.empty()) << "the program's changes notify nobody";

    // A field range clamps the value at once and what is typed later.
    ip.SetFieldRange(3, 1, 254);
    // With the last field limited to 1 to 254, its 0 becomes 1 at once. A typed 255 becomes 254,
    // and the notification already carries the corrected number.
    ip.SetAddress(MAKEIPADDRESS(10, 0, 0, 0));
    EXPECT_EQ(d_.Text(IDC_IP), "10.0.0.1");
    d_.SetText(IDC_IP, "10.0.0.255");
    EXPECT_EQ(d_.Text(IDC_IP), "10.0.0.254");
    EXPECT_EQ(dlg_.events.back(), "field 3 = 254");
}

TEST_F(TabIpGridTest, IpFieldChangeLetsTheDialogClampTheFirstField) {
    for (bool bySetAddress : {false, true}) {
        SCOPED_TRACE(bySetAddress ? "the handler sets the address" : "the handler changes iValue");
        dlg_.clampBySetAddress = bySetAddress;
        // Puts the same start value back, so that all four typed fields differ from it and are
        // reported in both rounds.
        dlg_.m_ip.SetAddress(MAKEIPADDRESS(192, 168, 0, 10));
        dlg_.events.clear();
        d_.SetText(IDC_IP, "230.1.2.3");
        EXPECT_EQ(d_.Text(IDC_IP), "224.1.2.3");
        EXPECT_EQ(dlg_.events, (std::vector<std::string>{"ip edited", "field 0 = 230", "ip edited", "field 1 = 1",
                                                         "ip edited", "field 2 = 2", "ip edited", "field 3 = 3"}));
    }
    // Letters are dropped, a blank field stays blank and counts as not filled.
    dlg_.events.clear();
    // Loses its letters and becomes 10..7.9: three fields are filled, the blank one counts as 0 in
    // the number and is reported as -1. Each field gives an edit event followed by a field event,
    // so the field events have the odd indexes.
    d_.SetText(IDC_IP, "1a0..7.x9");
    EXPECT_EQ(d_.Text(IDC_IP), "10..7.9");
    DWORD address = 0;
    EXPECT_EQ(dlg_.m_ip.GetAddress(address), 3);
    EXPECT_EQ(address, MAKEIPADDRESS(10, 0, 7, 9));
    EXPECT_EQ(dlg_.events[1], "field 0 = 10");
    EXPECT_EQ(dlg_.events[3], "field 1 = -1");
}

// ---- spin button with a signed step ----

TEST_F(TabIpGridTest, SpinStepIsNegativeUpwardsAndTheDialogKeepsTheValue) {
    // The time-out and its spin are on page 2, which is hidden when the dialog opens.
    d_.Select(IDC_TAB, 2);
    struct Case {
        const char* start;
        int arrows;  // positive: up
        const char* result;
    };
    // The spin keeps its default range (100 down to 0): up is a negative step, also at the end
    // of the range, where its own position cannot move.
    const Case cases[] = {
        {"1000", 1, "1010"},
        {"1000", -1, "990"},
        {"1005", 1, "1010"},
        {"1005", -1, "1000"},
        {"10", -1, "0"},
        {"0", 1, "10"},
        {"59995", 2, "60000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " by " + std::to_string(c.arrows));
        d_.SetText(IDC_TIMEOUT, c.start);
        dlg_.events.clear();
        d_.Spin(IDC_TIMEOUT_SPIN, c.arrows);
        EXPECT_EQ(d_.Text(IDC_TIMEOUT), c.result);
        // Each arrow click sends its own notification, so two clicks have to leave two events.
        ASSERT_EQ(dlg_.events.size(), size_t(std::abs(c.arrows)));
        // Eight characters reach as far as the sign and digit of "delta -1"; for a step down they
        // take in the blank after the 1, so a step of 10 would not match.
        EXPECT_EQ(dlg_.events.front().substr(0, 8), c.arrows > 0 ? "delta -1" : "delta 1 ");
    }

    // The spin's own position follows the step the handler leaves in the notification.
    auto* spin = static_cast<CSpinButtonCtrl*>(dlg_.GetDlgItem(IDC_TIMEOUT_SPIN));
    int lower = 0;
    int upper = 0;
    // The lower end is 100 and the upper end 0, which is why moving up counts downwards and the
    // step is negative.
    spin->GetRange32(lower, upper);
    EXPECT_EQ(lower, 100);
    EXPECT_EQ(upper, 0);
    spin->SetPos(50);
    // A click down would move the position from 50 to 51; the handler's 7 makes it 57. The -80
    // afterwards would lead to -23 and stops at 0.
    dlg_.deltaOverride = 7;
    d_.Spin(IDC_TIMEOUT_SPIN, -1);
    EXPECT_EQ(d_.Position(IDC_TIMEOUT_SPIN), 57);
    dlg_.deltaOverride = -80;
    d_.Spin(IDC_TIMEOUT_SPIN, 1);
    EXPECT_EQ(d_.Position(IDC_TIMEOUT_SPIN), 0) << "clamped to the range";
}

// ---- grid ----

TEST_F(TabIpGridTest, GridSizesAndTextsInTwips) {
    CMSFlexGrid& grid = dlg_.m_grid;
    EXPECT_EQ(grid.GetRows(), kFunctions + 1);
    EXPECT_EQ(grid.GetCols(), 3);
    EXPECT_EQ(d_.Cell(IDC_GRID, 0, 1), "Description of device function");
    EXPECT_EQ(d_.Cell(IDC_GRID, 2, 1), "Disable HART by channel");
    EXPECT_EQ(d_.Cell(IDC_GRID, 3, 2), "6.19");

    // 15 twips to the pixel on the test screen; widths come back as whole pixels in twips.
    auto* view = plat::WidgetAs<QTableView>(grid.m_hWnd);
    ASSERT_NE(view, nullptr);
    // At 96 pixels to the inch a pixel is 1440 / 96 = 15 twips, the factor used throughout these
    // tests. Another resolution would make the numbers below wrong, so the test stops here.
    ASSERT_EQ(view->logicalDpiX(), 96);
    grid.SetColWidth(2, 1500);
    EXPECT_EQ(view->columnWidth(2), 100);
    EXPECT_EQ(grid.GetColWidth(2), 1500);
    grid.SetCol(2);
    grid.SetRow(1);
    EXPECT_EQ(grid.GetCellWidth(), 1500);
    // 1000 twips are 66.7 pixels; the column becomes 67 pixels wide and reports 1005 twips.
    grid.SetColWidth(2, 1000);
    EXPECT_EQ(grid.GetColWidth(2), 67 * 15) << "rounded to the pixel";
    grid.SetColWidth(2, -1);
    EXPECT_EQ(grid.GetColWidth(2), 64 * 15) << "the default width";

    // Cells lie next to each other, the heading above row 1.
    grid.SetCol(1);
    const long left1 = grid.GetCellLeft();
    grid.SetCol(0);
    EXPECT_EQ(grid.GetCellLeft() + grid.GetCellWidth(), left1);
    const long top1 = grid.GetCellTop();
    grid.SetRow(0);
    EXPECT_EQ(grid.GetCellTop() + grid.GetCellHeight(), top1);
    grid.SetRow(2);
    // Row 2 begins where row 1 ends; top1 was read while row 1 was current.
    EXPECT_EQ(grid.GetCellTop(), top1 + grid.GetRowHeight(1));

    // Out of range: ignored.
    grid.SetTextMatrix(9, 1, "nowhere");
    grid.SetRow(9);
    grid.SetColWidth(5, 100);
    // Rows run from 0 to 3 and columns from 0 to 2 here, so 9 and 5 do not exist. The current row
    // stays at 2.
    EXPECT_EQ(grid.GetRow(), 2);
    EXPECT_EQ(grid.GetTextMatrix(9, 1), "");

    // Fewer rows drop their texts and pull the current row in.
    grid.SetRow(3);
    // Just the heading and row 1 remain, so the current row goes from 3 to 1. Growing to four rows
    // again brings back blank rows, not the old texts.
    grid.SetRows(2);
    EXPECT_EQ(grid.GetRow(), 1);
    grid.SetRows(4);
    EXPECT_EQ(grid.GetTextMatrix(3, 1), "");
    EXPECT_EQ(grid.GetTextMatrix(1, 1), "Disable HART by module");
}

TEST_F(TabIpGridTest, GridCheckBoxesSitInColumnZeroAndWork) {
    CMSFlexGrid& grid = dlg_.m_grid;
    grid.SetCol(0);
    for (int i = 0; i < kFunctions; ++i) {
        SCOPED_TRACE(i);
        grid.SetRow(i + 1);
        // The cell in dialog pixels.
        CPoint corner(grid.GetCellLeft() / 15, grid.GetCellTop() / 15);
        grid.ClientToScreen(&corner);
        dlg_.ScreenToClient(&corner);
        const QRect cell(corner.x, corner.y, grid.GetCellWidth() / 15, grid.GetCellHeight() / 15);
        const QRect box = Geometry(IDC_FUNCTION_FIRST + i);
        // Tests the centre rather than the whole box, as FillGrid places the box 2 pixels above
        // the cell's top.
        EXPECT_TRUE(cell.contains(box.center())) << "box centre in the cell";
        EXPECT_TRUE(d_.IsVisible(IDC_FUNCTION_FIRST + i));
        d_.Click(IDC_FUNCTION_FIRST + i);
        EXPECT_EQ(d_.Checked(IDC_FUNCTION_FIRST + i), int(BST_CHECKED));
    }
}

TEST_F(TabIpGridTest, GridSelectionRangesAndClip) {
    CMSFlexGrid& grid = dlg_.m_grid;
    grid.SetRows(8);
    grid.SetCols(4);
    for (int r = 0; r < 8; ++r) {
        // Each text names its own cell, so a clip shows directly which cells were read or
        // overwritten.
        for (int c = 0; c < 4; ++c) grid.SetTextMatrix(r, c, (std::to_string(r) + ":" + std::to_string(c)).c_str());
    }

    // Row and Col make the current cell the selection; RowSel and ColSel then widen it, also
    // upwards and to the left.
    grid.SetRow(5);
    grid.SetCol(3);
    EXPECT_EQ(grid.GetRowSel(), 5);
    EXPECT_EQ(grid.GetColSel(), 3);
    EXPECT_EQ(grid.GetClip(), "5:3");
    grid.SetRowSel(3);
    grid.SetColSel(2);
    // The current cell stays 5:3 while the selection grows to rows 3 to 5 and columns 2 to 3. The
    // clip runs from the top left whichever corner was the start: tabs between columns, a carriage
    // return between rows.
    EXPECT_EQ(grid.GetClip(), "3:2\t3:3\r4:2\t4:3\r5:2\t5:3");
    grid.SetRow(2);
    EXPECT_EQ(grid.GetRowSel(), 2);
    EXPECT_EQ(grid.GetColSel(), 3) << "setting Row resets the selection to the current cell";

    struct ClipCase {
        const char* text;
        std::vector<const char*> rows;  // the block rows 2..4, columns 1..2, afterwards
    };
    // Text is laid into the block from its top left cell. In the third case z lies beyond two
    // columns and is cut, c fills one cell and leaves 3:2 standing, and the rows after the third
    // are dropped. An empty text still counts as one blank cell, so just 2:1 is cleared.
    const ClipCase cases[] = {
        {"a\tb\rc\td\re\tf", {"a\tb", "c\td", "e\tf"}},
        {"a\tb\r\nc\td\r\n", {"a\tb", "c\td", "4:1\t4:2"}},         // CR LF rows, a closing row end
        {"a\tb\tz\rc\rd\te\rf\tg\rh", {"a\tb", "c\t3:2", "d\te"}},  // surplus cut, short rows keep
        {"", {"\t2:2", "3:1\t3:2", "4:1\t4:2"}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Fills the block again, because the case before has overwritten it.
        for (int r = 2; r <= 4; ++r) {
            for (int col = 1; col <= 2; ++col) grid.SetTextMatrix(r, col, (std::to_string(r) + ":" + std::to_string(col)).c_str());
        }
        grid.SetRow(4);  // anchor at the bottom right, selection up and left
        grid.SetCol(2);
        grid.SetRowSel(2);
        grid.SetColSel(1);
        grid.SetClip(c.text);
        EXPECT_EQ(grid.GetClip(), CString(c.rows[0]) + "\r" + c.rows[1] + "\r" + c.rows[2]);
        EXPECT_EQ(grid.GetTextMatrix(5, 1), "5:1") << "below the selection nothing changes";
        EXPECT_EQ(grid.GetTextMatrix(2, 3), "2:3") << "beside it neither";
    }
}

TEST_F(TabIpGridTest, GridMouseSelectionMouseRowAndTopRow) {
    CMSFlexGrid& grid = dlg_.m_grid;
    // Enough rows that not all are visible, which the scrolling part below needs.
    grid.SetRows(40);
    grid.SetCols(4);
    EXPECT_EQ(grid.GetMouseRow(), -1) << "no mouse yet";

    // The press at 2, 1 sets the current cell, the release at 4, 3 the far end of the selection.
    // The mouse cell is the one of the release.
    d_.SelectCells(IDC_GRID, 2, 1, 4, 3);
    EXPECT_EQ(grid.GetRow(), 2);
    EXPECT_EQ(grid.GetCol(), 1);
    EXPECT_EQ(grid.GetRowSel(), 4);
    EXPECT_EQ(grid.GetColSel(), 3);
    EXPECT_EQ(grid.GetMouseRow(), 4);
    EXPECT_EQ(grid.GetMouseCol(), 3);

    // Dragging upwards; the fixed row and column cannot be picked.
    d_.SelectCells(IDC_GRID, 3, 2, 1, 1);
    EXPECT_EQ(grid.GetRow(), 3);
    EXPECT_EQ(grid.GetRowSel(), 1);
    EXPECT_EQ(grid.GetColSel(), 1);
    d_.SelectCells(IDC_GRID, 0, 1, 2, 2);
    EXPECT_EQ(grid.GetRow(), 3) << "a press on the heading selects nothing";

    // Scrolling: TopRow is the first row below the heading; far rows come into view.
    EXPECT_EQ(grid.GetTopRow(), 1);
    // With row 10 on top the heading stays in place, so row 10 has to start exactly where row 0
    // ends.
    grid.SetTopRow(10);
    EXPECT_EQ(grid.GetTopRow(), 10);
    grid.SetRow(0);
    const long headingEnd = grid.GetCellTop() + grid.GetCellHeight();
    grid.SetRow(10);
    EXPECT_EQ(grid.GetCellTop(), headingEnd) << "row 10 right below the heading";
    d_.SelectCells(IDC_GRID, 39, 2, 39, 2);
    EXPECT_EQ(grid.GetRow(), 39);
    // Row 39 is the last one; picking it has to scroll beyond row 10.
    EXPECT_GT(grid.GetTopRow(), 10);
    EXPECT_EQ(grid.GetMouseRow(), 39);
    grid.SetTopRow(0);
    EXPECT_GT(grid.GetTopRow(), 10) << "row 0 is no scroll position";
    grid.SetTopRow(1);
    EXPECT_EQ(grid.GetTopRow(), 1);
}

// ---- all four for a person ----

TEST_F(TabIpGridTest, ScreenshotOfTheFourControls) {
    d_.SetText(IDC_ADDRESS, "17");
    d_.SetText(IDC_IP, "230.1.2.3");
    d_.SetText(IDC_TIMEOUT, "1000");
    d_.Click(IDC_FUNCTION_FIRST + 1);
    d_.SelectCells(IDC_GRID, 1, 1, 2, 2);
    QImage image;
    // Counts the dark pixels in a rectangle as a sign that something is drawn there. It refers to
    // image itself, so it looks at the page loaded last. QRect's right and bottom are still inside
    // the rectangle, hence the <= in both loops.
    auto inkIn = [&](const QRect& r) {
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
        }
        return dark;
    };
    CMSFlexGrid& grid = dlg_.m_grid;
    // Makes the heading cell over column 1 the current one, so that the cell functions below give
    // its place.
    grid.SetRow(0);
    grid.SetCol(1);
    const QRect gridRect = Geometry(IDC_GRID);
    const QRect heading(gridRect.left() + int(grid.GetCellLeft() / 15), gridRect.top() + int(grid.GetCellTop() / 15),
                        int(grid.GetCellWidth() / 15), int(grid.GetCellHeight() / 15));
    // One picture per page; the page's fields and the grid's heading are drawn.
    d_.Select(IDC_TAB, 1);
    const std::vector<std::string> paths =
        plat::ScreenshotPages(d_, IDC_TAB, (uitest::OutputDir() / "tab-ip-spin-grid").string());
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(d_.Selection(IDC_TAB), 1) << "the page shown before";
    // One field for each page, in tab order, as the loop uses the page number as index.
    const int fields[] = {IDC_ADDRESS, IDC_IP, IDC_TIMEOUT};
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(paths[size_t(page)], (uitest::OutputDir() / ("tab-ip-spin-grid-" + std::to_string(page) + ".png")).string());
        image = QImage(QString::fromStdString(paths[size_t(page)]));
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(inkIn(heading), 20);
        // Pages not on show are measured too: a hidden control keeps the place it had when its
        // page was last shown.
        EXPECT_GT(inkIn(Geometry(fields[page])), 10);
    }
    const QRect tab = Geometry(IDC_TAB);
    EXPECT_EQ(image.height(), tab.y() + tab.height() + 40) << "the pages' resource area is cut off";
}

}  // namespace
