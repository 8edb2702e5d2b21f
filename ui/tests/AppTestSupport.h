#pragma once
// Shared by the tests of the application shell: an application object whose start-up dialogs
// the test replaces or lets run for the test driver, a fixture with a fresh private registry
// (FdtModel registered in it), a private trace directory and a clean message queue on a virtual clock,
// and the stand-in module family for the prototype catalogue.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/Document.h"
#include "app/Startup.h"
#include "testing/platform/DlgTestSupport.h"
#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "platform/base/FileIo.h"
#include "testing/FdtModelFixture.h"
#include "testing/FrameFixture.h"
#include "testing/StandInFamily.h"
#include "ui/LeftView.h"
#include "ui/ListView.h"
#include "ui/MainFrame.h"

namespace shelltest {

// The application object with the start-up dialogs counted; they run for real (answered by the
// test driver) only when the test says so.
class TestApp : public CQelRemoteDTMApp {
public:
    TestApp() { ui::RegisterMainWindow(); }
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }
    void RunLoginDialog() override {
        ++logins;
        levelAtLogin = GetAccessLevel();
        if (realDialogs) {
            CQelRemoteDTMApp::RunLoginDialog();
        } else if (onLogin) {
            onLogin(*this);
        }
    }
    void RunStartDialog(int* pShowAgain) override {
        ++startDialogs;
        if (realDialogs) CQelRemoteDTMApp::RunStartDialog(pShowAgain);
    }
    int ExitCode() const { return m_nExitCode; }

    bool realDialogs = false;
    std::function<void(TestApp&)> onLogin;
    int logins = 0;
    int startDialogs = 0;
    int levelAtLogin = -1;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) {
            setenv(name_, old_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

class ShellTest : public ::testing::Test {
protected:
    static constexpr const char* kKeyPrefix = "[software\\Mirex Configuration Tools\\StationDtm\\";

    ~ShellTest() override { app.reset(); }
    void SetUp() override { ASSERT_EQ(fdt.Result(), S_OK) << "FdtModel is not registered"; }

    std::string StateDir() const { return fdt.Registry().UserDir() + "/../state"; }
    std::string SettingsDir() const { return fdt.Registry().UserDir() + "/../settings"; }
    std::string MachineHklm() const { return fdt.Registry().MachineDir() + "/HKLM.reg"; }
    std::string UserHklm() const { return fdt.Registry().UserDir() + "/HKLM.reg"; }

    // The machine-wide layer: the application's sections with their value lines.
    void SetMachineSettings(std::initializer_list<std::pair<const char*, const char*>> sections) {
        WriteSettings(MachineHklm(), sections);
    }
    void SetUserSettings(std::initializer_list<std::pair<const char*, const char*>> sections) {
        WriteSettings(UserHklm(), sections);
    }
    static void WriteSettings(const std::string& file, std::initializer_list<std::pair<const char*, const char*>> sections) {
        std::string text = "QZREG 1\n\n";
        for (const auto& [section, lines] : sections) text += kKeyPrefix + std::string(section) + "]\n" + lines + "\n";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        plat::ResetRegistryCache();
    }
    static std::string ReadBytes(const std::string& path) {
        std::string bytes;
        return plat::ReadWholeFile(path, bytes) ? bytes : std::string();
    }

    // A new application object, prepared by the test, started with the arguments (after the
    // program's name).
    BOOL Start(std::vector<std::string> args, const std::function<void(TestApp&)>& prepare = {}) {
        app.reset();  // application objects replace each other last in, first out
        app = std::make_unique<TestApp>();
        if (prepare) prepare(*app);
        args_ = std::move(args);
        args_.insert(args_.begin(), "StationDtm");
        argv_.clear();
        for (std::string& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        app->SetCommandLine(int(args_.size()), argv_.data());
        return app->InitInstance();
    }
    // Starts the application as a frame starts the DTM object ("-Embedding", its class objects
    // registered) and creates its document and main window as the object does. The services stay
    // installed for the rest of the test.
    BOOL StartAsFrameObject(const std::function<void(TestApp&)>& prepare = {}) {
        if (!useFrameObjectServices_) useFrameObjectServices_.emplace(app::g_shellServices, frameObjectServices_);
        return Start({"-Embedding"}, prepare) && app->CreateDocumentAndFrame();
    }
    // Ends the application as the message loop would; answers the exit code.
    int Exit() {
        const int code = app->ExitInstance();
        plat::ResetMessageQueue();
        return code;
    }

    qz::testing::FdtModelRegistry fdt;                         // a fresh registry with FdtModel in it
    ScopedEnv traceDir_{"XDG_STATE_HOME", StateDir()};         // the trace files
    ScopedEnv settingsDir_{"QZ_SETTINGS_DIR", SettingsDir()};  // the password file
    // No station attached: the start-up's port check finds no device (never a real port).
    ScopedEnv serialDevice_{"QZ_SERIAL_DEVICE", StateDir() + "/no-serial-port"};
    dlgtest::WindowScope scope;
    std::unique_ptr<TestApp> app;

private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    app::ShellServices frameObjectServices_{.registerClassObjects = [] { return S_OK; }};
    std::optional<plat::ScopedInstall<app::ShellServices>> useFrameObjectServices_;
};

// A stand-alone program started for the test with its main frame at hand, ended after it.
class FrameShellTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Start({}));
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        if (app != nullptr) Exit();
    }
    CMainFrame* frame = nullptr;
};

// The stand-in module family (testing/StandInFamily.h).
using qz::testing::CStandInModul;

}  // namespace shelltest
