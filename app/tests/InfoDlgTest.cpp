// The small dialogs of the shell: the timed message (closing itself on the virtual clock, or
// staying while modeless), the start-up dialog (its layout in pixels and the flag written back)
// and the program-info box, with screenshots.

#include <string>
#include <vector>

#include "app/AboutDlg.h"
#include "app/SplashDlg.h"
#include "dialogKit/TimedMsgDlg.h"
#include "testing/platform/DlgTestSupport.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using dlgtest::OutputDir;

// The scope is made anew for each test, and its clock is the one the tests read to measure waits.
class InfoDlgTest : public testing::Test {
protected:
    dlgtest::WindowScope scope;
};

// A driver that only looks: no person presses anything.
class WatchingDriver : public plat::IUiDriver {
public:
    // What a dialog showed at the moment it opened, copied because the window is gone once DoModal
    // returns.
    struct Seen {
        std::string caption;
        std::string text;
        bool open = false;
        uint64_t tick = 0;
    };
    std::vector<Seen> seen;

    // Records and returns without pressing a button, so a modal dialog under this driver has to
    // end by itself.
    void DialogOpened(plat::DialogDriver& d) override {
        seen.push_back({d.Caption().Str(), d.Text(app::IDC_TIMED_TEXT).Str(), d.IsOpen(), plat::g_clock.Get().TickMs()});
    }
    // ADD_FAILURE marks the test as failed but lets it run on.
    void MessageBoxOpened(plat::MessageBoxDriver&) override { ADD_FAILURE() << "no message box expected"; }
    void FileDialogOpened(plat::FileDialogDriver&) override { ADD_FAILURE() << "no file dialog expected"; }

private:
    // Makes this object the driver for as long as it lives. Being the last member, it is destroyed
    // before the list that DialogOpened fills.
    plat::ScopedInstall<plat::IUiDriver> install_{plat::g_uiDriver, this};
};

// `text` is what the dialog is given and `shown` what it must display; they differ where an empty
// text makes it load the string of textId.
struct TimedCase {
    const char* what;
    int waitMs;
    UINT textId;
    UINT captionId;
    const char* text;
    const char* caption;
    const char* shown;
};

TEST_F(InfoDlgTest, ModalTimedMessageClosesItselfAfterItsWaitOnTheClock) {
    const TimedCase cases[] = {
        {"text given", 1000, 0, 62193, "The new password is stored.", "! Attention !", "The new password is stored."},
        {"empty text: the string of the text id", 5000, app::IDS_CALIBRATE_120MV, app::IDS_CAPTION_CALIBRATION, "",
         "Calibration", "Please switch to   120 mV   during the next 3 seconds."},
        {"the reconciliation text", 1000, app::IDS_COMM_UNITS_SYNCHRONIZING, 62193, "", "! Attention !",
         "Attention! The Comm Units are sychronizing their parameters. Please wait a few seconds."},
    };
    for (const TimedCase& c : cases) {
        // A new driver for each row, so that the count of one opened dialog below belongs to this
        // row alone.
        WatchingDriver driver;
        const uint64_t start = scope.clock.TickMs();
        CTimedMessageDlg dlg(nullptr, c.waitMs, c.textId, c.captionId, c.text);
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.what;
        // Exact equality is possible because the clock is virtual: a wait of 5000 ms moves it by
        // 5000, with no delay from the machine added.
        EXPECT_EQ(scope.clock.TickMs() - start, uint64_t(c.waitMs)) << c.what;
        ASSERT_EQ(driver.seen.size(), 1u) << c.what;
        EXPECT_EQ(driver.seen[0].caption, c.caption) << c.what;
        EXPECT_EQ(driver.seen[0].text, c.shown) << c.what;
        EXPECT_TRUE(driver.seen[0].open) << c.what << ": shown before the wait";
        EXPECT_EQ(driver.seen[0].tick, start) << c.what << ": shown before the wait";
        EXPECT_TRUE(dlg.IsAutoClose());
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

TEST_F(InfoDlgTest, ModelessTimedMessageStaysUntilItsOwnerDestroysIt) {
    // No text is passed, so the string of the text id must appear, as with the empty text in the
    // modal case.
    CTimedMessageDlg dlg(nullptr, 1000, app::IDS_COMM_UNITS_SYNCHRONIZING, 62193);
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.IsAutoClose());
    EXPECT_TRUE(dlg.IsWindowVisible());
    CString text;
    dlg.GetDlgItemText(app::IDC_TIMED_TEXT, text);
    EXPECT_EQ(text, "Attention! The Comm Units are sychronizing their parameters. Please wait a few seconds.");
    EXPECT_EQ(plat::PostedMessageCount(), 0u) << "no wait is started";
    // Pumps for ten times the 1000 ms given to the constructor; a wait running in spite of Create
    // would have closed the dialog by then.
    EXPECT_TRUE(plat::PumpMessages(10000));
    EXPECT_TRUE(dlg.IsWindowVisible()) << "still there after 10 s";
    dlg.DestroyWindow();
    EXPECT_FALSE(IsWindow(dlg.m_hWnd));
}

// The rectangle of a control in the dialog's client coordinates.
CRect ClientRectOf(CWnd* dialog, int id) {
    // GetWindowRect gives screen coordinates; converting them through the dialog puts all the
    // rectangles on one origin, so the edges of different controls can be compared. The control
    // must exist in the dialog.
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    dialog->ScreenToClient(&r);
    return r;
}

// The checks hang on each other: the picture has a fixed size, the check box hangs 15 pixels below
// it, and the client area is measured from the picture and the bitmap. Moving one control in the
// layout can therefore fail several lines.
TEST_F(InfoDlgTest, StartupDialogPlacesItsControlsBelowThePictureInPixels) {
    int showAtStart = 1;
    CSplashDlg dlg(nullptr, &showAtStart);
    plat::ScriptedUi ui(dlgtest::Fail());
    // The script is set before DoModal, which returns only when the dialog has closed; the checks
    // run inside that call, while the windows exist.
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Checked(app::IDC_SPLASH_SHOW_AT_START), int(BST_CHECKED));
        EXPECT_EQ(d.Text(app::IDC_SPLASH_VERSION), "Qel/Zun Remote I/O configuration service version 6.8.1");
        const CRect picture = ClientRectOf(&dlg, app::IDC_SPLASH_PICTURE);
        EXPECT_EQ(picture.Width(), 500);
        EXPECT_EQ(picture.Height(), 253);
        const CRect check = ClientRectOf(&dlg, app::IDC_SPLASH_SHOW_AT_START);
        EXPECT_EQ(check.top, picture.bottom + 15);
        // Every other control moved by the same distance: the OK button still starts level with
        // the check box, as in the template.
        EXPECT_EQ(ClientRectOf(&dlg, IDOK).top, check.top);
        EXPECT_LT(check.bottom, ClientRectOf(&dlg, app::IDC_SPLASH_VERSION).top);
        const CRect bitmap = ClientRectOf(&dlg, app::IDC_SPLASH_BITMAP);
        EXPECT_EQ(bitmap.right, picture.right);
        EXPECT_EQ(bitmap.Width(), 64);
        EXPECT_EQ(bitmap.Height(), 64);
        CRect client;
        dlg.GetClientRect(&client);
        // Equal margins left and right: with the picture at 10, for example, the client area would
        // be 520 wide.
        EXPECT_EQ(client.Width(), 500 + 2 * picture.left);
        EXPECT_EQ(client.Height(), bitmap.bottom + 20);
        EXPECT_TRUE(d.Screenshot((OutputDir() / "StartupDialog.png").string()));
        // Ends the modal loop; the box was left checked, so the caller's flag must still be 1.
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(showAtStart, 1);
}

TEST_F(InfoDlgTest, ClearingTheCheckBoxAndOkClearsTheCallersFlag) {
    int showAtStart = 1;
    CSplashDlg dlg(nullptr, &showAtStart);
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        // The box starts checked because the flag is 1, so one click clears it, and OK then writes
        // 0 back.
        d.Click(app::IDC_SPLASH_SHOW_AT_START);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(showAtStart, 0);

    // Closing it otherwise leaves the flag alone.
    int again = 1;
    CSplashDlg second(nullptr, &again);
    ui.OnDialog([](plat::DialogDriver& d) {
        // The same click as before, but the dialog is closed without OK. The flag staying 1 shows
        // that the write-back belongs to OK and not to the click.
        d.Click(app::IDC_SPLASH_SHOW_AT_START);
        d.Close();
    });
    second.DoModal();
    EXPECT_EQ(again, 1);
}

TEST_F(InfoDlgTest, ProgramInfoShowsTheVersionAndClosesWithOk) {
    CAboutDlg dlg;
    plat::ScriptedUi ui(dlgtest::Fail());
    // Both texts are read while the box is open, and the click on OK is what lets DoModal return
    // IDOK.
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Info über StationDtm");
        EXPECT_EQ(d.Text(app::IDC_ABOUT_VERSION), "StationDtm Version 6.8.1 (build 239)");
        EXPECT_TRUE(d.Screenshot((OutputDir() / "AboutDialog.png").string()));
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
