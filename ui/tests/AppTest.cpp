// The application object: what it installs while it lives, its start values, the settings it
// takes (defaults and clamps of "COM-Configuration", the view settings of "Application Mode"
// and "Special") and which layer may grant access without a login.

#include <string>

#include "model/Modul0.h"
#include "platform/base/MessageBox.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using shelltest::ShellTest;
using shelltest::TestApp;

// Adds nothing to ShellTest; it only gives these tests a suite name of their own.
class AppTest : public ShellTest {};

TEST_F(AppTest, TheApplicationIsTheModelsStateTheSessionAndTheProfileFileWhileItLives) {
    // The earlier targets are recorded instead of assumed, so the end of the test can show that
    // the application's destructor puts back exactly what was there.
    model::IAppState* stateBefore = &model::g_appState.Get();
    app::IUserSession* sessionBefore = &app::g_userSession.Get();
    CProfileFile* fileBefore = &model::g_profileFile.Get();
    {
        TestApp theApp;
        EXPECT_EQ(GetApp(), &theApp);
        // The cast is needed: with several base classes the address of the IAppState part can
        // differ from the address of the whole object.
        EXPECT_EQ(&model::g_appState.Get(), static_cast<model::IAppState*>(&theApp));
        EXPECT_EQ(&app::g_userSession.Get(), static_cast<app::IUserSession*>(&theApp));
        EXPECT_EQ(&model::g_profileFile.Get(), &theApp.GetProfileFile());
        EXPECT_EQ(CString(AfxGetAppName()), "StationDtm");

        // Start values.
        EXPECT_TRUE(theApp.IsStandalone());
        EXPECT_TRUE(theApp.IsStartPending());
        EXPECT_TRUE(theApp.IsRunswapEnabled());
        EXPECT_FALSE(theApp.IsInitialized());
        EXPECT_FALSE(theApp.IsExiting());
        EXPECT_FALSE(theApp.Dpv1Link().IsConnected());
        EXPECT_EQ(theApp.GetAccessLevel(), app::kLevelMonitor);
        EXPECT_EQ(theApp.GetUserName(), "");
        EXPECT_EQ(theApp.GetApplicationMode(), 0);
        EXPECT_EQ(theApp.GetFdtApplication(), 0);
        EXPECT_EQ(theApp.GetFdtContext(), nullptr);
        EXPECT_EQ(theApp.GetCurrentModulList(), nullptr) << "no main window";

        // The model and the login see the same session.
        app::g_userSession.Get().SetAccessLevel(2);
        app::g_userSession.Get().SetUserName("Anna");
        EXPECT_EQ(theApp.GetAccessLevel(), 2);
        EXPECT_EQ(theApp.GetUserName(), "Anna");
        // Checks the opposite direction: set on the application and read through the model, where
        // the lines above set through the session and read on the application.
        theApp.SetRunswapEnabled(FALSE);
        EXPECT_FALSE(model::g_appState.Get().IsRunswapEnabled());

        theApp.SetExiting();
        EXPECT_TRUE(theApp.IsExiting()) << "there is no way back";
        // Indexes outside the range have to read as 0 and must not fail.
        for (int index : {-1, 8, 100}) EXPECT_EQ(theApp.GetSpezValue(index), 0) << index;
    }
    // The block has ended and the application is destroyed, so each global access point must be
    // back at its earlier target.
    EXPECT_EQ(GetApp(), nullptr);
    EXPECT_EQ(&model::g_appState.Get(), stateBefore);
    EXPECT_EQ(&app::g_userSession.Get(), sessionBefore);
    EXPECT_EQ(&model::g_profileFile.Get(), fileBefore);
}

// While the application lives the stations reach it as their Runswap host: the firmware check
// switches the application's option off, completing the changes makes the station's marks final.
TEST_F(AppTest, TheApplicationIsTheStationsRunswapHostWhileItLives) {
    CModulList::IRunswapHost* hostBefore = model::g_runswapHost.Installed();
    {
        TestApp theApp;
        CModulList::IRunswapHost* host = model::g_runswapHost.Installed();
        ASSERT_EQ(host, static_cast<CModulList::IRunswapHost*>(&theApp));

        // Called through the interface, as a station would do it, and then checked on the
        // application and through the model's state.
        host->SwitchRunswapOff();
        EXPECT_FALSE(theApp.IsRunswapEnabled());
        EXPECT_FALSE(model::g_appState.Get().IsRunswapEnabled());

        CModulList station;
        POSITION pos = nullptr;
        ASSERT_NE(station.CreateModul(8105, pos, FALSE), nullptr);
        // Both marks are set at once, so one call has to clear the high and the low byte. A
        // deletion mark made final could cost the station a module, which is why the count is
        // checked as well.
        station.GetCommUnit()->SetRunswapStatus(0x0101);  // insertion and deletion marks
        EXPECT_EQ(host->CompleteAllRunswapChanges(station), S_OK);
        EXPECT_EQ(station.GetCount(), 1) << "the comm unit only loses its marks";
        EXPECT_EQ(station.GetCommUnit()->GetRunswapStatus(), 0);
        station.DeleteAll();
    }
    EXPECT_EQ(model::g_runswapHost.Installed(), hostBefore);
}

// One row: the settings text put in, followed by the values the application must report. The
// timeout is stored in seconds and expected in milliseconds.
struct ComSettingsCase {
    const char* lines;  // "COM-Configuration" of the machine-wide layer
    int dpv1TimeoutMs;
    const char* settingsText;
    int dpv1Retry;
    int timerSaStatus;
};

TEST_F(AppTest, ComSettingsWithTheirDefaultsAndClamps) {
    // The numbers in the settings are hexadecimal. Timeout 0x1e is 30 and gives 30000 ms, while 5
    // and 0 both end at 20000. Parity 1 gives E, 2 gives O, and the unknown 7 falls back to N.
    // Baud rate 0x4b00 is 19200, and timer 0x3e8 is 1000 ms. The first row has no settings and
    // shows the defaults.
    const ComSettingsCase cases[] = {
        {"", 20000, "9600,N,8,1", 2, 2000},
        {"\"DPV1 Response Timeout\"=dword:00000005\n", 20000, "9600,N,8,1", 2, 2000},
        {"\"DPV1 Response Timeout\"=dword:0000001e\n", 30000, "9600,N,8,1", 2, 2000},
        {"\"DPV1 Response Timeout\"=dword:00000000\n\"DPV1 Retry\"=dword:00000004\n", 20000, "9600,N,8,1", 4, 2000},
        {"\"Parity\"=dword:00000001\n", 20000, "9600,E,8,1", 2, 2000},
        {"\"Parity\"=dword:00000002\n\"Baud Rate\"=dword:00004b00\n", 20000, "19200,O,8,1", 2, 2000},
        {"\"Parity\"=dword:00000007\n\"Timer SA Status (ms)\"=dword:000003e8\n", 20000, "9600,N,8,1", 2, 1000},
    };
    for (const ComSettingsCase& c : cases) {
        SCOPED_TRACE(c.lines);
        SetMachineSettings({{"COM-Configuration", c.lines}});
        CComParamBlock handedOver;
        int responseTime = 0;
        app::ShellServices services;
        // The lambda writes to locals of this loop pass by reference. They are declared before the
        // installed services and the application, so they outlive both.
        services.setComParameters = [&](const CComParamBlock& block, int ms) {
            handedOver = block;
            responseTime = ms;
        };
        // Installed before ReadComSettings runs, since that call hands the block over, and taken
        // back at the end of each pass.
        const plat::ScopedInstall<app::ShellServices> useServices(app::g_shellServices, services);
        TestApp theApp;
        theApp.ReadComSettings();
        EXPECT_EQ(theApp.GetDpv1ResponseTimeout(), c.dpv1TimeoutMs);
        EXPECT_EQ(theApp.GetComParam()->m_strSettings, c.settingsText);
        EXPECT_EQ(theApp.GetComParam()->m_nComProtocol, 1);
        EXPECT_EQ(theApp.GetDpv1Retry(), c.dpv1Retry);
        EXPECT_EQ(theApp.GetTimerSaStatus(), c.timerSaStatus);
        // No row sets these values, so they must keep their defaults whatever else is configured.
        EXPECT_EQ(theApp.GetTimerSaId(), 3000);
        EXPECT_EQ(theApp.GetTimerDtmStatus(), 5000);
        EXPECT_EQ(theApp.GetTimerDtmId(), 10000);
        EXPECT_EQ(theApp.GetComResponseTime(), 130);
        EXPECT_FALSE(theApp.GetShowAnalogValues());
        EXPECT_EQ(handedOver, *theApp.GetComParam()) << "the serial transport takes the block";
        EXPECT_EQ(responseTime, 130);
    }
}

TEST_F(AppTest, ViewSettingsJoinTheApplication) {
    SetMachineSettings({{"Application Mode",
                         "\"Test\"=dword:00000033\n\"App.-Modes\"=dword:00000000\n\"Runswap Group Value\"=dword:00000003\n"
                         "\"EnableDump\"=dword:00000001\n\"DumpPrio\"=dword:00000002\n"},
                        {"Special", "\"Spez3\"=dword:00000007\n\"Dp-Cfg Impuls32\"=\"52\"\n"}});
    TestApp theApp;
    // Set beforehand to show that the settings are added to the mode and do not replace it.
    theApp.SetApplicationMode(kAppModeObservation);
    theApp.ApplyViewSettings();
    // 0x33 also contains bit 0x01, which must be left out: 0x33 & 0x32 = 0x32.
    EXPECT_EQ(theApp.GetApplicationMode(), kAppModeObservation | 0x32) << "bits 0x02, 0x10 and 0x20 of \"Test\"";
    EXPECT_FALSE(theApp.IsRunswapEnabled()) << "\"App.-Modes\" without bit 0x80";
    EXPECT_EQ(theApp.GetRunswapGroupValue(), 3);
    // The names count from 1 and the indexes from 0, so "Spez3" is read at index 2.
    EXPECT_EQ(theApp.GetSpezValue(2), 7);
    EXPECT_EQ(theApp.GetSpezValue(0), 0);
    // The setting is a text whose digits are read as hexadecimal: "52" gives 0x52, which is 82.
    EXPECT_EQ(theApp.GetDpCfgImpuls32(), 0x52);
    EXPECT_EQ(theApp.GetTraceWriter().GetEnableDump(), 1);
    EXPECT_EQ(theApp.GetTraceWriter().GetDumpPrio(), 2u);
    EXPECT_EQ(theApp.GetAccessLevel(), app::kLevelMonitor);
}

struct AccessCase {
    const char* machineAppModes;  // nullptr: not set
    const char* userAppModes;
    BOOL runswap;
    int level;
};

// Bit 0x80 of "App.-Modes" switches Runswap on and bit 0x08 grants full access, so 0x88 does both.
// In the last row the user's 0x08 replaces the machine's 0x80 as a whole: Runswap is off, and the
// access bit has no effect because it comes from the user's layer.
TEST_F(AppTest, OnlyTheMachineWideLayerGrantsFullAccessWithoutALogin) {
    const AccessCase cases[] = {
        {nullptr, nullptr, FALSE, app::kLevelMonitor},
        {"dword:00000088", nullptr, TRUE, app::kLevelFull},
        {"dword:00000008", nullptr, FALSE, app::kLevelFull},
        {nullptr, "dword:00000088", TRUE, app::kLevelMonitor},  // a user's own value: Runswap only
        {"dword:00000080", "dword:00000008", FALSE, app::kLevelMonitor},
    };
    for (const AccessCase& c : cases) {
        SCOPED_TRACE(std::string(c.machineAppModes ? c.machineAppModes : "-") + " / " +
                     (c.userAppModes ? c.userAppModes : "-"));
        // A nullptr leaves the value out of the section altogether, which is not the same as
        // setting it to 0.
        const std::string machine = c.machineAppModes ? std::string("\"App.-Modes\"=") + c.machineAppModes + "\n" : "";
        const std::string user = c.userAppModes ? std::string("\"App.-Modes\"=") + c.userAppModes + "\n" : "";
        SetMachineSettings({{"Application Mode", machine.c_str()}});
        // Both layers are written in every pass, even when empty, so that no value from the row
        // before remains.
        SetUserSettings({{"Application Mode", user.c_str()}});
        // A fresh application per row starts at monitor level, so a level reached in one row
        // cannot carry over to the next.
        TestApp theApp;
        theApp.ApplyViewSettings();
        EXPECT_EQ(theApp.IsRunswapEnabled(), c.runswap);
        EXPECT_EQ(theApp.GetAccessLevel(), c.level);
    }
}

}  // namespace
