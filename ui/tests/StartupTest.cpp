// Start-up and exit: the stand-alone start (maximised main window, start-up dialog when
// configured, the login once below level 4), the start by COM (no window, no login), the
// registration runs, the trace file, and the settings written back at exit only after a
// finished start.

#include <string>

#include "app/SplashDlg.h"
#include "platform/base/Trace.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/ScriptedUi.h"
#include "testing/platform/TempRegistry.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using shelltest::ShellTest;

// Runs the whole program through the fixture's Start and Exit and checks what each run leaves
// behind: window and document, counted logins and start dialogs, exit code, registry files.
// Settings and replacement shell services have to be in place before Start, because the start
// itself reads and calls them. The state of a running program is checked between Start and Exit,
// and what was written back is checked after Exit. Some tests start the program several times on
// one fixture; the app object can still be asked after Exit, but its main window is gone by then.
class StartupTest : public ShellTest {
protected:
    CMainFrame* Frame() const { return app->Frame(); }
};

TEST_F(StartupTest, StandAloneStartShowsTheMaximisedWindowAndLogsInOnce) {
    int initComm = 0;
    app::ShellServices services;
    // The lambda holds a reference to the counter, so the counter is declared before the installed
    // services and outlives them.
    services.initComm = [&] { ++initComm; };
    const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);

    ASSERT_TRUE(Start({}));
    ASSERT_NE(Frame(), nullptr);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_TRUE(Frame()->IsZoomed());
    EXPECT_EQ(Frame()->GetTitle(), "MMI-Qel/Zun Remote I/O:") << "no station yet";
    EXPECT_NE(Frame()->GetRightPane(), nullptr);
    EXPECT_NE(app->GetDocument(), nullptr);
    EXPECT_TRUE(app->IsStandalone());
    EXPECT_TRUE(app->IsInitialized());
    EXPECT_EQ(app->startDialogs, 1) << "\"Start Dialog\" is 1 by default";
    EXPECT_EQ(app->logins, 1);
    // The level the login found on entry: the start has already settled on Monitor before it asks
    // the user.
    EXPECT_EQ(app->levelAtLogin, app::kLevelMonitor);
    EXPECT_EQ(initComm, 1);
    EXPECT_TRUE(app->GetProgramDir().Right(1) == "/");
    EXPECT_EQ(Frame()->GetModeText(CMainFrame::kUserRightsBox), "MONITOR");
    EXPECT_EQ(Exit(), 0);
    // Window and document both go during Exit, while the app object itself stays for these checks.
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    EXPECT_EQ(app->GetDocument(), nullptr);
}

// The second argument of Start receives the app before the login runs, so the hook set there can
// play the user: it raises the level and names the user as a successful login would. The display
// must then show the level as it is after the login, not the Monitor level the start began with.
TEST_F(StartupTest, TheModeDisplayShowsTheLevelTheLoginGave) {
    ASSERT_TRUE(Start({}, [](shelltest::TestApp& a) {
        a.onLogin = [](shelltest::TestApp& login) {
            login.SetAccessLevel(app::kLevelSpecialist);
            login.SetUserName("Sepp");
        };
    }));
    EXPECT_EQ(app->logins, 1);
    EXPECT_EQ(Frame()->GetModeText(CMainFrame::kUserRightsBox), "SPECIALIST");
    // The text is also checked in the toolbar's own box, so a frame that knows the right level but
    // does not pass it to the toolbar would fail here.
    EXPECT_EQ(Frame()->m_wndToolBar.m_wndBox[CMainFrame::kUserRightsBox].m_strText, "SPECIALIST");
    Exit();
}

struct AccessStartCase {
    const char* machine;  // "Application Mode" lines of the machine-wide layer
    const char* user;     // and of the per-user layer
    // Logins expected in this one start. The count begins afresh with each Start: the second row
    // expects 0 although the first had 1.
    int logins;
    const char* rights;
};

// The same value 8 is tried in each layer. In the machine-wide layer it gives SUPERVISOR and the
// login is skipped; in the per-user layer it has no effect, so the start stays at MONITOR and asks
// once. Users therefore cannot raise their own level through their own settings.
TEST_F(StartupTest, LoginRunsOnlyBelowLevelFourFromTheMachineWideLayer) {
    const AccessStartCase cases[] = {
        {"", "", 1, "MONITOR"},
        {"\"App.-Modes\"=dword:00000008\n", "", 0, "SUPERVISOR"},
        {"", "\"App.-Modes\"=dword:00000008\n", 1, "MONITOR"},
    };
    for (const AccessStartCase& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " / " + c.user);
        // Both layers are set anew in each round, so the 8 of one row cannot carry over into the
        // next.
        SetMachineSettings({{"Application Mode", c.machine}});
        SetUserSettings({{"Application Mode", c.user}});
        ASSERT_TRUE(Start({}));
        EXPECT_EQ(app->logins, c.logins);
        EXPECT_EQ(Frame()->GetModeText(CMainFrame::kUserRightsBox), c.rights);
        Exit();
    }
}

// The handlers are used in the order they are added: the start dialog comes first, then the login.
// The stored value 0x8001 has bit 0, which shows the dialog, and bit 15, which must survive the
// change.
TEST_F(StartupTest, TheRealDialogsAreAnsweredByTheDriverAndTheStartDialogCanBeSwitchedOff) {
    SetMachineSettings({{"Application Mode", "\"Start Dialog\"=dword:00008001\n"}});
    plat::ScriptedUi ui(dlgtest::Fail());
    ui.OnDialog([](plat::DialogDriver& d) {
        // The box is checked because bit 0 of 0x8001 is set. The click clears it and OK stores the
        // result, so 0x8001 becomes 0x8000.
        EXPECT_EQ(d.Checked(app::IDC_SPLASH_SHOW_AT_START), BST_CHECKED);
        d.Click(app::IDC_SPLASH_SHOW_AT_START);
        d.Click(IDOK);
    });
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Login");
        d.Click(IDCANCEL);
    });
    ASSERT_TRUE(Start({}, [](shelltest::TestApp& a) { a.realDialogs = true; }));
    // Without this check a start that skipped one of the two dialogs would pass unnoticed.
    EXPECT_EQ(ui.PendingHandlers(), 0u);
    EXPECT_EQ(app->GetAccessLevel(), app::kLevelMonitor) << "Cancel changes nothing";
    Exit();
    // The flag went to the per-user layer with bit 15 kept; the next start shows no dialog.
    EXPECT_EQ(CMachineProfile().GetProfileInt("Application Mode", "Start Dialog", 1), 0x8000);
    // The machine-wide layer read alone still has the old value. The read above it sees the
    // per-user value, which goes before the machine-wide one.
    EXPECT_EQ(CMachineProfile().GetMachineProfileInt("Application Mode", "Start Dialog", 1), 0x8001);
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(app->startDialogs, 0);
    Exit();
}

TEST_F(StartupTest, ComStartMakesNoWindowAndRunsNoLogin) {
    int registered = 0;
    int revoked = 0;
    app::ShellServices services;
    services.registerClassObjects = [&] {
        ++registered;
        return S_OK;
    };
    services.revokeClassObjects = [&] { ++revoked; };
    const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
    for (const char* flag : {"-Embedding", "/Automation"}) {
        SCOPED_TRACE(flag);
        // The counters live outside the loop, so they are cleared to count one run only.
        registered = revoked = 0;
        ASSERT_TRUE(Start({flag}));
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_EQ(app->GetDocument(), nullptr);
        EXPECT_EQ(app->logins, 0);
        EXPECT_EQ(app->startDialogs, 0);
        EXPECT_FALSE(app->IsStandalone());
        EXPECT_TRUE(app->IsInitialized());
        EXPECT_NE(app->GetFdtContext(), nullptr) << "an empty frame context until the frame hands its own";
        EXPECT_EQ(registered, 1);
        Exit();
        // The context made for the COM start is dropped by Exit as well, and the class objects are
        // revoked exactly once.
        EXPECT_EQ(app->GetFdtContext(), nullptr);
        EXPECT_EQ(revoked, 1);
    }
}

// Until the program serves its COM classes, a run asking for their registration or for the COM
// server says that this build cannot do it and ends with exit code 1, having written nothing.
TEST_F(StartupTest, RunsForWorkThisBuildLacksSaySoAndFail) {
    const struct {
        const char* flag;
        const char* text;
    } cases[] = {
        {"/Register", app::kRegistrationUnavailable},
        {"-Regserver", app::kRegistrationUnavailable},
        {"/Unregister", app::kRegistrationUnavailable},
        {"-unregserver", app::kRegistrationUnavailable},
        {"-Embedding", app::kComStartUnavailable},
        {"/Automation", app::kComStartUnavailable},
    };
    // The bytes of the per-user class registry, taken once before the loop. Each run is compared
    // with them, so a single key written by any of the flags would show.
    const std::string registryBefore = ReadBytes(fdt.Registry().UserDir() + "/HKCR.reg");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
        boxes.Answer(IDOK);
        EXPECT_FALSE(Start({c.flag}));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, c.text);
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_FALSE(app->IsInitialized());
        // Exit is called although Start returned false, since it delivers the exit code of the
        // failed run.
        EXPECT_EQ(Exit(), 1);
        EXPECT_EQ(ReadBytes(fdt.Registry().UserDir() + "/HKCR.reg"), registryBefore);
    }
}

// Started where FdtModel is not registered (a new user's registry, a build moved elsewhere),
// stand-alone or by COM, the program says which class it cannot create and how to register
// FdtModel, and ends with a failure code, without a window.
TEST_F(StartupTest, AStartWithoutFdtModelSaysWhatIsMissingAndFails) {
    // With this service the "-Embedding" run gets past the point where it would report that COM
    // starts are unavailable, and so reaches the missing FdtModel class like the stand-alone run.
    app::ShellServices services{.registerClassObjects = [] { return S_OK; }};
    const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"-Embedding"}}) {
        SCOPED_TRACE(args.empty() ? "stand-alone" : args[0]);
        // A registry of its own for each round, without the FdtModel classes. It has to exist
        // before Start, which looks the classes up.
        const qz::testing::TempRegistry unregistered;
        plat::ScriptedMessageBoxes boxes([](const std::string& m) { ADD_FAILURE() << m; });
        boxes.Answer(IDOK);
        EXPECT_FALSE(Start(args));
        ASSERT_EQ(boxes.Count(), 1u);
        const std::string text = boxes.Last().text.Str();
        // Searching backwards from position 0 can match only at the very beginning, so this is a
        // prefix test. The code 0x80040154 is the COM error "class not registered".
        EXPECT_EQ(text.rfind("The FDT value classes (FdtModel) are not registered: FdtParameter cannot be created (0x80040154", 0), 0u)
            << text;
        EXPECT_NE(text.find("Register FdtModel for this user with:\n  "), std::string::npos) << text;
        EXPECT_NE(text.find("libFdtModel.so"), std::string::npos) << text;
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_FALSE(app->IsInitialized());
        EXPECT_NE(Exit(), 0);
    }
}

struct RegistrationCase {
    const char* flag;
    BOOL unregister;
    // What the replaced registration service returns; the program has to turn it into the exit
    // code of the next field.
    HRESULT result;
    int exitCode;
};

// The flags are taken with "/" or "-" and in any mix of case. Comparing the whole vector of calls
// proves that the service ran once and in the right direction. A failing service (E_ACCESSDENIED)
// gives exit code 1, a successful one 0.
TEST_F(StartupTest, RegistrationRunsEndWithoutAWindowAndWriteNoSettings) {
    SetMachineSettings({{"COM-Configuration", "\"DPV1 Response Timeout\"=dword:00000005\n"}});
    const RegistrationCase cases[] = {
        {"/Register", FALSE, S_OK, 0},
        {"-REGSERVER", FALSE, S_OK, 0},
        {"/unregserver", TRUE, S_OK, 0},
        {"-Unregister", TRUE, S_OK, 0},
        {"/Register", FALSE, E_ACCESSDENIED, 1},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.flag);
        std::vector<BOOL> calls;
        app::ShellServices services;
        services.updateRegistration = [&](BOOL unregister) {
            calls.push_back(unregister);
            return c.result;
        };
        const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
        EXPECT_FALSE(Start({c.flag}));
        EXPECT_EQ(calls, std::vector<BOOL>{c.unregister});
        EXPECT_EQ(app->m_pMainWnd, nullptr);
        EXPECT_EQ(app->logins, 0);
        EXPECT_FALSE(app->IsInitialized());
        EXPECT_EQ(Exit(), c.exitCode);
        // The start was never finished, so Exit must not write the section back to the user's
        // layer.
        EXPECT_EQ(ReadBytes(UserHklm()).find("COM-Configuration"), std::string::npos);
    }
}

TEST_F(StartupTest, StandAloneStartRewritesTheRegistration) {
    std::vector<BOOL> calls;
    app::ShellServices services;
    services.updateRegistration = [&](BOOL unregister) {
        calls.push_back(unregister);
        return E_FAIL;  // a failure does not stop the program
    };
    const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
    ASSERT_TRUE(Start({}));
    // One call with FALSE: a plain start registers and does not unregister.
    EXPECT_EQ(calls, std::vector<BOOL>{FALSE});
    EXPECT_NE(app->m_pMainWnd, nullptr);
    Exit();
}

TEST_F(StartupTest, ExitWritesComConfigurationBackInTheUsersLayer) {
    const std::string machine =
        "\"DPV1 Response Timeout\"=dword:00000005\n\"Timer SA Status (ms)\"=dword:000009c4\n";
    SetMachineSettings({{"COM-Configuration", machine.c_str()}});
    // Taken after the settings were put in place and before the start, so that the comparison
    // covers the whole run.
    const std::string machineBytes = ReadBytes(MachineHklm());
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(app->GetDpv1ResponseTimeout(), 20000);
    EXPECT_EQ(app->GetTimerSaStatus(), 2500);
    // The only setting changed in this run, and so the only one of the three that may appear in
    // the user's file.
    app->SetShowAnalogValues(TRUE);
    Exit();

    EXPECT_EQ(ReadBytes(MachineHklm()), machineBytes) << "the machine-wide layer is never written";
    const CMachineProfile profile;
    EXPECT_EQ(profile.GetProfileInt("COM-Configuration", "Show Analog Values", -1), 1);
    // This 2500 (0x9c4) still comes from the machine-wide layer through the merged read; the check
    // on the user's file below shows that it was not copied.
    EXPECT_EQ(profile.GetProfileInt("COM-Configuration", "Timer SA Status (ms)", -1), 2500);
    const std::string user = ReadBytes(UserHklm());
    EXPECT_NE(user.find("\"Show Analog Values\"=dword:00000001"), std::string::npos) << user;
    // Values that read back the same are not written: 20000 ms is what 5 s gives.
    EXPECT_EQ(user.find("DPV1 Response Timeout"), std::string::npos) << user;
    EXPECT_EQ(user.find("Timer SA Status"), std::string::npos) << user;
}

TEST_F(StartupTest, TraceLinesReachTheTraceFileOnceTheViewSwitchedTracingOn) {
    ASSERT_TRUE(Start({}));
    const std::string file = app->GetTraceWriter().GetTraceFileName().Str();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file.rfind(StateDir(), 0), 0u) << file;
    // The first argument decides whether a line is written: the 5 here gets through, the 6 below
    // is dropped.
    TraceMessage(5, nullptr, 0, "started %d\r\n", 1);
    TraceMessage(6, nullptr, 0, "not at trace level 4\r\n");
    Exit();
    const std::string text = ReadBytes(file);
    // The writer puts its own text in front of the message, so only the end of the line is
    // compared.
    EXPECT_NE(text.find(": started 1\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not at trace level 4"), std::string::npos);
}

}  // namespace
