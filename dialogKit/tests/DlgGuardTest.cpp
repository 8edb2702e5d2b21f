// The input guard and the shared dialog helpers: the flags, the cancel-pending rule as a person
// meets it (a range check that stays silent when Cancel is pressed), the wait cursor, centring,
// the status colours and the message boxes built from string ids.

#include <cmath>
#include <string>
#include <vector>

#include "dialogKit/DialogLogic.h"
#include "dialogKit/DlgGuard.h"
#include "dialogKit/TimedMsgDlg.h"
#include "platform/base/MessageBox.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/WaitCursor.h"
#include "testing/platform/DlgTestSupport.h"
#include "testing/platform/GermanNumbers.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/ScriptedUi.h"

namespace {

// No window exists here, so only the flag can make IsCancelPending answer TRUE. The last two calls
// take the same path, since nullptr is the default argument.
TEST(DlgGuardFlags, ChangedStartsSetAndCancelPendingAnswersFromTheFlagAlone) {
    CDlgGuard guard;
    EXPECT_TRUE(guard.IsChanged());
    EXPECT_EQ(guard.GetFlags(), 0);
    EXPECT_FALSE(guard.IsCancelPending());
    guard.ClearChanged();
    EXPECT_FALSE(guard.IsChanged());
    guard.SetChanged();
    EXPECT_TRUE(guard.IsChanged());
    guard.SetCancelPending();
    EXPECT_EQ(guard.GetFlags(), CDlgGuard::kCancelPending);
    EXPECT_TRUE(guard.IsCancelPending());
    EXPECT_TRUE(guard.IsCancelPending(nullptr));
}

// ---- a dialog with a slot field checked when it loses the focus ----

constexpr int IDC_SLOT = 1001;
constexpr int IDC_APPLY = 1002;

const plat::DialogTemplate kSlotTemplate = {
    4801,
    "Slot",
    {0, 0, 160, 50},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Edit, IDC_SLOT, "", {7, 7, 60, 12}},
        {plat::Ctl::PushButton, IDC_APPLY, "Apply", {7, 28, 45, 14}},
        {plat::Ctl::DefPushButton, IDOK, "OK", {103, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {103, 28, 50, 14}},
    }};

// A dialog that logs what its handlers do, in order, so that a test can tell a skipped check from
// one that ran and see whether it came before or after a button's own action.
class SlotDlg : public CDialog, public CDlgGuard {
public:
    SlotDlg() : CDialog(kSlotTemplate) {}

    std::vector<std::string> events;

protected:
    afx_msg void OnKillFocusSlot() {
        // The dialog is passed because the field loses the focus before the click reaches
        // OnCancel: at that moment the flag is still clear and only the focus on the Cancel button
        // gives the answer.
        if (IsCancelPending(this)) {
            events.push_back("check skipped");
            return;
        }
        BOOL ok = FALSE;
        const UINT slot = GetDlgItemInt(IDC_SLOT, &ok, FALSE);
        // ok is FALSE when the field holds no number, which is refused like a value out of range.
        // The limits themselves pass: 1 and 48 are accepted, 0 and 49 bring up the box.
        if (!ok || slot < 1 || slot > 48) {
            ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, 1, 48, this);
        }
        // Logged after the box has been answered, for accepted and refused values alike. The
        // handler does not take the focus back, so the click that moved it still goes through.
        events.push_back("checked");
    }
    afx_msg void OnApply() { events.push_back("apply"); }
    void OnCancel() override {
        // Set before the base class closes the dialog, so that a kill-focus during closing finds
        // the flag and stays silent.
        SetCancelPending();
        CDialog::OnCancel();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SlotDlg, CDialog)
ON_EN_KILLFOCUS(IDC_SLOT, OnKillFocusSlot)
ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()

class DlgGuardWindowTest : public testing::Test {
protected:
    // Declared before windowBoxes, so it is built first and destroyed last. Both are made anew for
    // each test.
    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
};

// The field holds 99, which the check would refuse. The single log entry shows that the kill-focus
// handler ran exactly once and took its early return, so no box was asked for.
TEST_F(DlgGuardWindowTest, PressingCancelNeverTriggersTheRangeMessageOfTheFieldLeft) {
    SlotDlg dlg;
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Focus(IDC_SLOT);
        d.SetText(IDC_SLOT, "99");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.events, std::vector<std::string>{"check skipped"});
}

// The same 99 as in the Cancel test, but the focus goes to Apply, so the check runs. The order
// "checked", "apply" shows that the box is answered before the click is handled. Closing
// afterwards adds no entry, since the slot field no longer has the focus.
TEST_F(DlgGuardWindowTest, LeavingTheFieldForAnotherButtonShowsTheRangeMessage) {
    SlotDlg dlg;
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Focus(IDC_SLOT);
        d.SetText(IDC_SLOT, "99");
        d.Click(IDC_APPLY);
        d.Close();
    });
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter an integer between 1 and 48.");
        EXPECT_EQ(box.Caption(), "! Attention !");
        EXPECT_EQ(box.Request().type, MB_OK | MB_ICONERROR | MB_TASKMODAL);
        box.Press(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"checked", "apply"}));
}

// Focus moves the focus without pressing anything, so OnCancel never sets the flag. The answer
// therefore follows the focus: FALSE on the field, TRUE on Cancel, FALSE again on OK. Without the
// dialog there is no button to look at and the clear flag decides.
TEST_F(DlgGuardWindowTest, CancelButtonWithTheFocusCountsOnlyWhenTheDialogIsGiven) {
    SlotDlg dlg;
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Focus(IDC_SLOT);
        EXPECT_FALSE(dlg.IsCancelPending(&dlg));
        d.Focus(IDCANCEL);
        EXPECT_TRUE(dlg.IsCancelPending(&dlg));
        EXPECT_FALSE(dlg.IsCancelPending(nullptr));
        d.Focus(IDOK);
        EXPECT_FALSE(dlg.IsCancelPending(&dlg));
        d.Close();
    });
    dlg.DoModal();
}

// A field's number as the field checks read it: the whole text as the data exchange takes it, or
// none (NaN) for a text without a number, which every range check refuses. The point is the
// decimal separator also on a German desktop (the entry filters make a typed comma a point).
TEST_F(DlgGuardWindowTest, TheNumberInAFieldIsTheDataExchangesOrNone) {
    // The whole text has to be a number: "1.5x" gives none instead of 1.5, while blanks around "
    // 2.5 " are accepted. A comma is refused in both passes, whatever the desktop's separator.
    const struct {
        const char* text;
        double number;  // NaN: none
    } cases[] = {
        {"4", 4},
        {" 2.5 ", 2.5},
        {"+3", 3},
        {"-0.25", -0.25},
        {"1e3", 1000},
        {"", std::nan("")},
        {".", std::nan("")},
        {" ", std::nan("")},
        {"-", std::nan("")},
        {"1.5x", std::nan("")},
        {"1,5", std::nan("")},
    };
    SlotDlg dlg;
    // Created modeless, so that the field can be filled directly without a dialog script; the test
    // has to destroy the window itself at the end.
    ASSERT_TRUE(dlg.CreateIndirect(kSlotTemplate));
    auto check = [&] {
        for (const auto& c : cases) {
            dlg.SetDlgItemText(IDC_SLOT, c.text);
            const double number = app::NumberInField(dlg, IDC_SLOT);
            // NaN compares unequal even to itself, so an expected NaN cannot go through EXPECT_EQ.
            if (std::isnan(c.number)) {
                EXPECT_TRUE(std::isnan(number)) << '"' << c.text << "\" gives " << number;
            } else {
                EXPECT_EQ(number, c.number) << '"' << c.text << '"';
            }
        }
    };
    check();
    {
        // Labels failures of the second pass, which uses the same table and would otherwise read
        // like the first. The pass is left out when Active answers false.
        SCOPED_TRACE("German numbers");
        qz::testing::GermanNumbers german;
        if (german.Active()) check();
    }
    dlg.DestroyWindow();
}

TEST_F(DlgGuardWindowTest, WaitCursorCapturesTheTargetUntilAnyOtherValueEndsIt) {
    SlotDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(kSlotTemplate));
    // The count is compared with its value on entry, so the test does not rely on it starting at
    // zero.
    const int before = plat::WaitCursorCount();
    dlg.ShowWaitCursor(&dlg, TRUE);
    EXPECT_EQ(plat::WaitCursorCount(), before + 1);
    EXPECT_EQ(GetCapture(), dlg.m_hWnd);
    dlg.ShowWaitCursor(&dlg, 2);  // not TRUE: ends it
    EXPECT_EQ(plat::WaitCursorCount(), before);
    EXPECT_EQ(GetCapture(), nullptr);
    dlg.DestroyWindow();
}

// ---- centring ----

struct CenterCase {
    const char* what;
    CRect dialog;
    CRect parent;
    CPoint expected;
};

// The origin is the parent's edge plus half the difference in size. In the first case x is 100 +
// (800 - 200) / 2 = 400 and y is 100 + (600 - 100) / 2 = 350. A dialog 800 wide over a parent 400
// wide at 0 would start at -200 and is moved to 10; equal widths give 0, which is not negative and
// stays.
TEST(CenterDialog, DialogCentredOverItsParentWithNegativeEdgesMovedTo10) {
    const CenterCase cases[] = {
        {"centred", {0, 0, 200, 100}, {100, 100, 900, 700}, {400, 350}},
        {"odd sizes: integer halves", {0, 0, 201, 101}, {0, 0, 501, 301}, {150, 100}},
        {"wider than the parent at the left edge", {0, 0, 800, 100}, {0, 200, 400, 600}, {10, 350}},
        {"taller than the parent at the top", {0, 0, 100, 700}, {300, 0, 700, 400}, {450, 10}},
        {"both edges", {0, 0, 900, 900}, {0, 0, 300, 300}, {10, 10}},
        {"left edge exactly 0 stays", {0, 0, 400, 100}, {0, 0, 400, 300}, {0, 100}},
    };
    for (const CenterCase& c : cases) {
        const CPoint p = app::CenteredDialogOrigin(c.dialog, c.parent);
        EXPECT_EQ(p.x, c.expected.x) << c.what;
        EXPECT_EQ(p.y, c.expected.y) << c.what;
    }
}

// ---- status text ----

struct StatusCase {
    const char* what;
    int bitsPerPixel;
    BOOL noBackground;
    BOOL disabled;
    COLORREF background;
    // The expected fills and texts in painting order; the fill has to come first or it would cover
    // the text.
    std::vector<std::string> drawn;
};

// Background 0 asks for the default, which depends on the colour count: 4 bits give 16 colours,
// below the limit of 17, hence yellow. The count -1 of true colour becomes a huge number when
// taken as unsigned, hence green.
TEST(DrawStatusText, BackgroundByColourCountAndGreyTextWhenDisabled) {
    const StatusCase cases[] = {
        {"16 colours: light yellow", 4, FALSE, FALSE, 0, {"fill #80FFFF", "text #000000"}},
        {"256 colours: light green", 8, FALSE, FALSE, 0, {"fill #C0DCC0", "text #000000"}},
        {"true colour (count -1): light green", 24, FALSE, FALSE, 0, {"fill #C0DCC0", "text #000000"}},
        {"colour given", 24, FALSE, FALSE, RGB(255, 0, 0), {"fill #0000FF", "text #000000"}},
        {"no background", 24, TRUE, FALSE, 0, {"text #000000"}},
        {"disabled", 24, FALSE, TRUE, 0, {"fill #C0DCC0", "text #5C5C5C"}},
    };
    for (const StatusCase& c : cases) {
        plat::DeviceCaps caps = plat::DeviceCaps::Screen(200, 50);
        caps.bitsPerPixel = c.bitsPerPixel;
        plat::RecordingBackend backend(caps);
        CDC dc(backend);
        // Gives the context a known colour: enabled text is drawn in it, and the check at the end
        // expects it back after the disabled case has drawn in grey.
        dc.SetTextColor(RGB(0, 0, 0));
        app::PaintStatusText(dc, CRect(0, 0, 120, 16), nullptr, "Online", c.noBackground, c.disabled, c.background);

        std::vector<std::string> drawn;
        // Exactly room for '#', six hex digits and the terminating zero. Red is the lowest byte,
        // so RGB(255, 0, 0) is written as #0000FF.
        char colour[8];
        // Other kinds of drawing operations are passed over; only fills and texts enter the
        // comparison.
        for (const plat::DrawOp& op : backend.Ops()) {
            if (op.kind == plat::DrawKind::FillRect) {
                EXPECT_EQ(op.rect.right, 120) << c.what;
                // COLORREF is 0x00BBGGRR; shown as the value.
                std::snprintf(colour, sizeof(colour), "#%06X", unsigned(op.brush.color));
                drawn.push_back(std::string("fill ") + colour);
            } else if (op.kind == plat::DrawKind::Text) {
                EXPECT_EQ(op.text, "Online") << c.what;
                EXPECT_EQ(op.ref.x, 3) << c.what;
                EXPECT_EQ(op.ref.y, 0) << c.what;
                EXPECT_EQ(op.bkMode, TRANSPARENT) << c.what;
                std::snprintf(colour, sizeof(colour), "#%06X", unsigned(op.textColor));
                drawn.push_back(std::string("text ") + colour);
            }
        }
        // Compares the complete list, so a fill in the no-background case fails the test just as a
        // missing one does elsewhere.
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0)) << c.what << ": the text colour is restored";
        EXPECT_EQ(dc.GetBkMode(), OPAQUE) << c.what << ": the background mode is restored";
    }
}

// ---- message boxes ----

TEST(DlgGuardBoxes, NumbersFilledIntoTheTextsUnderTheCaption) {
    plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
    // One answer for each of the four calls below, in order. The last is IDNO, so that
    // MessageBoxIds is seen to hand back the button pressed and not a fixed IDOK.
    boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK).Answer(IDNO);

    EXPECT_EQ(CDlgGuard::ErrorBoxValue(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_STRING_SIZE, 8, nullptr), IDOK);
    // The largest UINT; formatted as a signed number it would appear as -1.
    EXPECT_EQ(CDlgGuard::ErrorBoxTwoValues(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_INT_RANGE, 0, 4294967295u, nullptr), IDOK);
    EXPECT_EQ(CDlgGuard::ErrorBoxTwoFloats(app::IDS_CAPTION_ATTENTION, AFX_IDP_PARSE_REAL_RANGE, -0.5, 1234567.0, nullptr), IDOK);
    EXPECT_EQ(CDlgGuard::MessageBoxIds(nullptr, app::IDS_CAPTION_ATTENTION, app::IDS_COMM_UNITS_SYNCHRONIZING, MB_YESNO, MB_ICONQUESTION), IDNO);

    const auto& r = boxes.Requests();
    // An assertion that stops the test, because the lines below index four requests.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].text, "Please enter no more than 8 characters.");
    EXPECT_EQ(r[1].text, "Please enter an integer between 0 and 4294967295.");
    EXPECT_EQ(r[2].text, "Please enter a number between -0.5 and 1.23457e+06.");
    EXPECT_EQ(r[3].text, "Attention! The Comm Units are sychronizing their parameters. Please wait a few seconds.");
    // The three error boxes share caption and type. The fourth is checked apart, as it carries the
    // buttons and icon it was given and also MB_SETFOREGROUND.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r[i].caption.value_or("(none)"), "! Attention !");
        EXPECT_EQ(r[i].type, MB_OK | MB_ICONERROR | MB_TASKMODAL) << i;
    }
    EXPECT_EQ(r[3].type, MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL | MB_SETFOREGROUND);
}

// Fixed form holds as long as six digits reach the units: 123456 stays as it is, while 1234567 is
// rounded to 1.23457e+06. Small numbers change form too, as 0.0000125 shows. The sum 0.1 + 0.2 is
// slightly above 0.3 in binary, and rounding to six digits removes the excess.
TEST(DlgGuardBoxes, RealNumbersWithSixSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {0.25, "0.25"},
        {1.0, "1"},
        {-273.15, "-273.15"},
        {1500.0, "1500"},
        {123456.0, "123456"},
        {1234567.0, "1.23457e+06"},
        {0.1 + 0.2, "0.3"},
        {0.0000125, "1.25e-05"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(app::FormatSignificant(value), text) << value;
    }
}

}  // namespace
