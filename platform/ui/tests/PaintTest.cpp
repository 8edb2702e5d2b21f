// Painting through the window layer (CPaintDC in WM_PAINT, GetDC at any time), and dialogs
// whose own messages and timers drive them: a timed message that closes itself, and a selection
// dialog whose lists enable OK and end it on a double click.

#include <QImage>

#include <string>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using uitest::UiTest;

// Checks what windows draw, by their pixels, and how dialogs run on their own messages. Drawing
// tests save a window to an image file and read it back through this helper, so they judge the
// saved picture; a failed save is reported but does not stop the test. Modal dialog tests queue a
// script with OnDialog before DoModal, and the script acts as the person while the dialog is open.
// What the dialog's handlers stored in its public fields is checked after DoModal returns.
QImage Grab(HWND hwnd, const char* name) {
    const std::string path = (uitest::OutputDir() / name).string();
    EXPECT_TRUE(plat::SaveWindowImage(hwnd, path));
    return QImage(QString::fromStdString(path));
}

// Paints its client area: a blue frame-filling rectangle with a red square.
class PaintedWnd : public CWnd {
public:
    // The number of paints is not fixed, so the test asks only for more than none.
    int paints = 0;
    CRect painted;

protected:
    afx_msg void OnPaint() {
        // Constructing CPaintDC begins the paint and marks the area as drawn; without it WM_PAINT
        // would keep coming. It also fills m_ps, which is read below.
        CPaintDC dc(this);
        ++paints;
        painted = dc.m_ps.rcPaint;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(0, 0, 255));
        // Drawn over the blue, this covers 10 to 29 in both directions, so the test finds red at
        // (15, 15) and blue at (5, 5).
        dc.FillSolidRect(10, 10, 20, 20, RGB(255, 0, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintedWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

class PaintTest : public UiTest {
protected:
    CWinApp app_{"Station Tool"};
};

TEST_F(PaintTest, PaintHandlerDrawsWithCPaintDC) {
    PaintedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "painted", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 60), nullptr, 0));
    const QImage image = Grab(wnd.m_hWnd, "painted-window.png");
    ASSERT_EQ(image.size(), QSize(80, 60));
    EXPECT_GT(wnd.paints, 0);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(255, 0, 0));
    EXPECT_EQ(wnd.painted.Width(), 80);
}

const plat::DialogTemplate kStatusTemplate = {
    4720,
    "Status",
    {0, 0, 120, 60},
    "MS Sans Serif",
    8,
    0,
    {{plat::Ctl::Static, 1187, "", {5, 5, 110, 12}}, {plat::Ctl::DefPushButton, IDOK, "OK", {35, 40, 50, 14}}}};

TEST_F(PaintTest, DrawingOnAControlsDeviceContextLastsUntilItIsInvalidated) {
    CDialog dlg(kStatusTemplate);
    // The dialog is modeless and has no loop of its own, so the test shows it and destroys it by
    // hand.
    ASSERT_TRUE(dlg.CreateIndirect(kStatusTemplate));
    dlg.ShowWindow(SW_SHOW);
    CWnd* status = dlg.GetDlgItem(1187);
    ASSERT_NE(status, nullptr);

    // As a status text is painted: fill the control, then the text in the control's font.
    CDC* dc = status->GetDC();
    ASSERT_NE(dc, nullptr);
    CRect r;
    status->GetClientRect(&r);
    dc->FillSolidRect(&r, RGB(192, 220, 192));
    // The previous font is kept and selected back before the device context is released, so the
    // control's font is not left selected in it.
    CFont* old = dc->SelectObject(status->GetFont());
    // With a transparent background the text leaves the fill visible between its strokes.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(92, 92, 92));
    dc->TextOut(3, 0, "Online");
    dc->SelectObject(old);
    status->ReleaseDC(dc);

    QImage image = Grab(status->m_hWnd, "status-text.png");
    // The bottom right corner lies away from the text at the top left, so it shows the plain fill.
    EXPECT_EQ(image.pixelColor(r.Width() - 2, r.Height() - 2), QColor(192, 220, 192));
    int textPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The text colour has a grey value of 92 and the fill one of 206, so the limit of 150
        // counts strokes and not background. Only the first 60 columns, where the text starts, are
        // searched.
        for (int x = 0; x < 60 && x < image.width(); ++x) textPixels += qGray(image.pixel(x, y)) < 150 ? 1 : 0;
    }
    EXPECT_GT(textPixels, 10) << "the text is drawn";

    // The drawing is not part of the control's content. Once invalidated, the control paints
    // itself anew for the next grab, and its own text is empty.
    status->Invalidate();
    image = Grab(status->m_hWnd, "status-text-cleared.png");
    EXPECT_NE(image.pixelColor(r.Width() - 2, r.Height() - 2), QColor(192, 220, 192));
    dlg.DestroyWindow();
}

// A message that closes itself once its wait has passed (posted to itself when it opens).
constexpr UINT WM_START_WAIT = WM_USER + 2;

const plat::DialogTemplate kTimedTemplate = {
    169, "Calibration", {0, 0, 186, 78}, "MS Sans Serif", 8, 0, {{plat::Ctl::Static, 1828, "", {5, 30, 176, 10}, SS_CENTER}}};

// A dialog that ends itself: OnInitDialog sets the text and posts WM_START_WAIT, whose handler
// waits, notes the time and closes with IDOK.
class TimedMessageDlg : public CDialog {
public:
    TimedMessageDlg(DWORD waitMs, const char* text) : CDialog(kTimedTemplate), m_wait(waitMs), m_text(text) {}
    DWORD closedAt = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(1828, m_text);
        // Posted rather than sent, so that OnInitDialog returns first; a sent message would spend
        // the whole wait before the dialog had opened.
        PostMessage(WM_START_WAIT);
        return TRUE;
    }
    afx_msg LRESULT OnStartWait(WPARAM, LPARAM) {
        Sleep(m_wait);
        // Read after the wait and before EndDialog, so the difference from the time of opening is
        // the wait itself.
        closedAt = GetTickCount();
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    DWORD m_wait;
    CString m_text;
};

BEGIN_MESSAGE_MAP(TimedMessageDlg, CDialog)
ON_MESSAGE(WM_START_WAIT, OnStartWait)
END_MESSAGE_MAP()

TEST_F(PaintTest, TimedMessageClosesItselfAfterItsWait) {
    TimedMessageDlg dlg(1000, "Please switch to 60 mV.");
    plat::ScriptedUi ui(Fail());
    DWORD shownAt = 0;
    ui.OnDialog([&](plat::DialogDriver& d) {
        shownAt = GetTickCount();
        EXPECT_EQ(d.Text(1828), "Please switch to 60 mV.");
        // This delivers WM_START_WAIT, so the wait and EndDialog both happen inside the script,
        // after shownAt was taken.
        EXPECT_TRUE(plat::PumpMessages(0));  // the dialog's own loop would do the same
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Exact equality holds because Sleep moves the virtual clock by just the wait; a real clock
    // would overshoot.
    EXPECT_EQ(dlg.closedAt - shownAt, 1000u);
}

// Two lists as in a module selection: picking a class fills the devices, picking a device
// enables OK, a double click on a device ends the dialog as OK.
enum : int { IDC_CLASSES = 1705,
             IDC_DEVICES = 1000,
             IDC_CHOSEN = 1601 };

// Cancel is the default button, not OK, which stays disabled until a device is selected.
const plat::DialogTemplate kSelectTemplate = {
    105,
    "List - Standard Modules",
    {0, 0, 280, 170},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Selected module:", {7, 7, 60, 8}},
        {plat::Ctl::Edit, IDC_CHOSEN, "", {70, 5, 200, 12}, ES_READONLY},
        {plat::Ctl::ListBox, IDC_CLASSES, "", {7, 30, 90, 110}, WS_VSCROLL},
        {plat::Ctl::ListBox, IDC_DEVICES, "", {105, 30, 165, 110}, WS_VSCROLL},
        {plat::Ctl::PushButton, IDOK, "&OK", {105, 148, 50, 14}},
        {plat::Ctl::DefPushButton, IDCANCEL, "Cancel", {160, 148, 50, 14}},
    }};

// Selections run down a chain: OnClassChange refills the devices and calls OnDeviceChange, which
// sets the state of OK and, for a selected row, stores chosenCode and shows the choice.
class SelectDlg : public CDialog {
public:
    SelectDlg() : CDialog(kSelectTemplate) {}
    int chosenCode = 0;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        auto* classes = static_cast<CListBox*>(GetDlgItem(IDC_CLASSES));
        classes->SetTabStops();
        classes->AddString("Binary Input");
        classes->AddString("Digital Output");
        classes->SetCurSel(0);
        // SetCurSel sends no selection notification, so the handler is called directly; otherwise
        // the device list would start empty.
        OnClassChange();
        return TRUE;
    }
    afx_msg void OnClassChange() {
        auto* devices = static_cast<CListBox*>(GetDlgItem(IDC_DEVICES));
        devices->SetTabStops(25);
        devices->ResetContent();
        const int cls = static_cast<CListBox*>(GetDlgItem(IDC_CLASSES))->GetCurSel();
        const char* const rows[2][2] = {{"\t1101\tSwitch Amplifier, Ex, 2 Ch", "\t1102\tSwitch Amplifier, Ex, 4 Ch"},
                                        {"\t6101\tRelay, 2 Ch", "\t6108\tRelay, 8 Ch"}};
        // Any selection other than 1, including -1 for none, takes the first group, so the index
        // stays inside the table.
        for (const char* row : rows[cls == 1 ? 1 : 0]) devices->AddString(row);
        // Refilling the list dropped its selection, again without a notification, so this call is
        // what disables OK after a change of class.
        OnDeviceChange();
    }
    afx_msg void OnDeviceChange() {
        auto* devices = static_cast<CListBox*>(GetDlgItem(IDC_DEVICES));
        const int i = devices->GetCurSel();
        // GetCurSel gives -1 when nothing is selected; the row is read only past the check below.
        GetDlgItem(IDOK)->EnableWindow(i >= 0);
        if (i < 0) return;
        CString row;
        devices->GetText(i, row);
        int pos = 0;
        // Tokenize skips the leading tab and moves pos on, so the second call continues after the
        // code: the row for 6108 gives "6108", then "Relay, 8 Ch", shown with two spaces between
        // them.
        const CString code = row.Tokenize("\t", pos);
        chosenCode = plat::ToInt(code);
        SetDlgItemText(IDC_CHOSEN, code + "  " + row.Tokenize("\t", pos));
    }
    // Nothing is read from the list here: chosenCode must already have been stored by
    // OnDeviceChange when the row was selected.
    afx_msg void OnDeviceDoubleClick() { OnOK(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelectDlg, CDialog)
ON_LBN_SELCHANGE(IDC_CLASSES, OnClassChange)
ON_LBN_SELCHANGE(IDC_DEVICES, OnDeviceChange)
ON_LBN_DBLCLK(IDC_DEVICES, OnDeviceDoubleClick)
END_MESSAGE_MAP()

TEST_F(PaintTest, ListSelectionsDriveTheSelectionDialog) {
    SelectDlg dlg;
    plat::ScriptedUi ui(Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_FALSE(d.IsEnabled(IDOK)) << "no device chosen yet";
        EXPECT_EQ(d.Items(IDC_DEVICES).front(), "\t1101\tSwitch Amplifier, Ex, 2 Ch");
        // Changing the class runs OnClassChange, so the checks below see the second group with
        // nothing selected; row 1 of it is 6108.
        d.Select(IDC_CLASSES, 1);
        EXPECT_EQ(d.Items(IDC_DEVICES).size(), 2u);
        EXPECT_EQ(d.Selection(IDC_DEVICES), -1);
        d.Select(IDC_DEVICES, 1);
        EXPECT_TRUE(d.IsEnabled(IDOK));
        EXPECT_EQ(d.Text(IDC_CHOSEN), "6108  Relay, 8 Ch");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.chosenCode, 6108);

    SelectDlg again;
    // No separate selection is made: the double click alone must both select row 0, giving 1101,
    // and end the dialog.
    ui.OnDialog([](plat::DialogDriver& d) { d.DoubleClick(IDC_DEVICES, 0); });
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.chosenCode, 1101);
}

}  // namespace
