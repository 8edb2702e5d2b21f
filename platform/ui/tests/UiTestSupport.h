#pragma once
// Shared by the window layer's tests: a QApplication for the whole run and a fixture that runs
// on a virtual clock and leaves no queued messages, timers or windows behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/Clock.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/TestDriver.h"
#include "testing/platform/ScriptedUi.h"
#include "testing/platform/VirtualClock.h"

namespace uitest {

class UiTest : public testing::Test {
protected:
    void SetUp() override { plat::ResetMessageQueue(); }
    void TearDown() override {
        plat::ResetMessageQueue();
        plat::FlushDestroyedWindows();
    }

    // Fails the test on any problem the scripted driver reports.
    static plat::ScriptedUi::FailFunction Fail() {
        return [](const std::string& problem) { ADD_FAILURE() << problem; };
    }

    plat::VirtualClock clock_{1000};
    plat::ScopedInstall<plat::IClock> useClock_{plat::g_clock, clock_};
};

// Output files go to the build folder so that a person can look at them.
std::filesystem::path OutputDir();

}  // namespace uitest
