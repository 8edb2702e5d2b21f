#pragma once
// Shared by the tests of the shell's dialogs: a QApplication for the run (made only when none
// exists yet, so that other window tests of this executable can share it), a fixture on a
// virtual clock that leaves no queued messages, timers or windows behind, and the folder that
// screenshots go to.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/Clock.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/TestDriver.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScriptedUi.h"
#include "testing/platform/VirtualClock.h"

namespace dlgtest {

inline testing::Environment* const kQtEnvironment = testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

// Screenshots go below the build folder, where a person can look at them.
inline std::filesystem::path OutputDir() { return qz::testing::TestOutputDir("app"); }

inline plat::ScriptedUi::FailFunction Fail() {
    return [](const std::string& problem) { ADD_FAILURE() << problem; };
}

// A clean message queue and a virtual clock for each test.
class WindowScope {
public:
    WindowScope() { plat::ResetMessageQueue(); }
    ~WindowScope() {
        plat::ResetMessageQueue();
        plat::FlushDestroyedWindows();
    }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

    plat::VirtualClock clock{1000};

private:
    plat::ScopedInstall<plat::IClock> useClock_{plat::g_clock, clock};
};

// Message boxes shown as windows, so that the test driver answers them, for the lifetime of
// the object (over whatever service was installed).
class WindowMessageBoxes {
public:
    WindowMessageBoxes() = default;
    WindowMessageBoxes(const WindowMessageBoxes&) = delete;
    WindowMessageBoxes& operator=(const WindowMessageBoxes&) = delete;

private:
    plat::QtMessageBoxService boxes_;
    plat::ScopedInstall<plat::IMessageBoxService> install_{plat::g_messageBoxes, boxes_};
};

}  // namespace dlgtest
