// "Restart &primary Comm Unit" on an X server of the test's own (Xvfb, no window manager), the
// program started as a user starts it, its serial port on the station simulator's
// pseudo-terminal: a click the user makes with the pointer while the program waits for the
// restarted unit (the wait cursor shows, the program runs no event loop) acts nowhere once the
// program gets to it after the wait, and the same click made after the wait acts.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "stationDtm/tests/FlowOnXServerSupport.h"
#include "testing/platform/SourceDir.h"
#include "tools/stationSim/StationSim.h"

namespace {

namespace fs = std::filesystem;

constexpr uint16_t kRestart = 0x00F9;
// The restarted unit answers this many reads of its status out of data exchange: the program
// waits about as many seconds.
constexpr int kReadsAfterRestart = 4;

class RestartCaptureOnXServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to click on";
        // The demonstration plant's redundant pair, slow to come back after a restart.
        for (stationsim::StationSpec station : stationsim::Simulator::DemoPlant(1)) {
            station.restartReads = kReadsAfterRestart;
            ASSERT_TRUE(sim.AddStation(station));
        }
        ASSERT_TRUE(front.Start());
        std::ofstream(program.Dir() / "machine" / "HKLM.reg", std::ios::app)
            << "[software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration]\n\"Port Device\"=\""
            << front.LinkPath() << "\"\n";
        const fs::path station = program.Dir() / "plant.rsx";
        fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"), station);
        const std::string started = program.Start(station);
        ASSERT_EQ(started, "");
    }

    qz::testing::CommandOutput Type(const std::string& script) const { return program.Run(script); }

    // Link Instrument finds the pair; the module-data window shows it, beside the station of the
    // file: the last row of the tree (End, once a click beneath the rows has given the tree the
    // keyboard) makes it the active station.
    void LinkThePair() const {
        const qz::testing::CommandOutput linked = Type(
            "focus\nxdotool key alt+c\nmenu\nxdotool key l\nready '^Searching for Comm Units$'\nsleep 0.5\n"
            "xdotool key ctrl+a\nxdotool type 2\nxdotool key Tab ctrl+a\nxdotool type 2\nxdotool key Return\n"
            "ready '^Connection$'\nsleep 0.5\nxdotool key ctrl+a\nsleep 0.3\nxdotool key alt+o\ngone '^Connection$'\n"
            "focus\nxdotool key alt+m\nmenu\nxdotool key e\nnomenu\n"
            "xdotool mousemove --window $(main) 60 400 click 1\nsleep 0.3\nxdotool key End\ntitled ' SIM-2 '\n");
        ASSERT_EQ(linked.exitCode, 0) << linked.text;
    }

    // Waits (real time, at most two minutes) until `seen` holds.
    static bool Until(const std::function<bool()>& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            if (seen()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Waits (real time, at most two minutes) until the program's key trace holds the line since
    // `from` (the program's own sign of where its wait is).
    bool Traced(size_t from, const std::string& line) const {
        return Until([&] { return HasTraced(from, line); });
    }
    bool HasTraced(size_t from, const std::string& line) const {
        return qz::testing::ReadBytes(program.KeyTrace()).find(line, from) != std::string::npos;
    }
    // Whether the simulator has seen the restart command.
    bool RestartTaken() const {
        const std::vector<stationsim::Command> commands = sim.Commands();
        return std::any_of(commands.begin(), commands.end(), [](const stationsim::Command& c) { return c.word == kRestart; });
    }

    stationsim::Simulator sim;
    stationsim::PtyFront front{sim};
    // The scripts use the functions of kWindowWaits and kStationWindows (`main`, `titled`, `focus`).
    qz::testing::StationDtmOnX program{"/tmp/qz-x11-restart-XXXXXX", ""};
};

TEST_F(RestartCaptureOnXServer, AClickWhileTheRestartedUnitIsAwaitedActsNowhere) {
    LinkThePair();
    if (HasFatalFailure()) return;
    // A click on "File", the first menu of the menu bar.
    const std::string clickFile = "xdotool mousemove --window $(main) 15 10 click 1\n";

    // "Restart &primary Comm Unit" from the "&Online" menu (the third of the menu bar, opened with
    // Right from "File": each Right waited for until the next menu is open). The program's wait
    // for the unit is the pointer capture: the trace marks where it begins and ends.
    sim.ClearJournal();
    const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
    const qz::testing::CommandOutput restart = Type(
        "xdotool key alt+f\nmenu\nm=$(popups)\nxdotool key Right\nothermenu \"$m\"\nm=$(popups)\nxdotool key Right\n"
        "othermenu \"$m\"\nsleep 0.3\nxdotool key p\n");
    ASSERT_EQ(restart.exitCode, 0) << restart.text;
    ASSERT_TRUE(Traced(traced, "pointer capture began")) << "the program waits for the unit";
    // While the program waits for the unit the user clicks "File".
    const qz::testing::CommandOutput clicked = Type(clickFile);
    ASSERT_EQ(clicked.exitCode, 0) << clicked.text;
    EXPECT_FALSE(HasTraced(traced, "pointer capture ended")) << "the click came while the program waited";
    ASSERT_TRUE(Traced(traced, "pointer capture ended")) << "the program's wait ended";
    EXPECT_TRUE(RestartTaken()) << "the restart reached the unit";

    // After the wait he clicks "File" again: its menu opens. The program takes the clicks in turn:
    // had the click in the wait opened the menu, this one would close it.
    const qz::testing::CommandOutput again = Type(clickFile + "menu\npopups | wc -l\nxdotool key Escape\nnomenu\n");
    EXPECT_EQ(again.exitCode, 0) << again.text;
    EXPECT_EQ(again.text, "1\n");
}

// "Restart &primary Comm Unit" from the keyboard in one burst, the keys 1 ms apart as a fast
// tool types them: Alt+F, Right and Right (File, Device, then the "&Online" menu) and `p`. Each
// Right moves to the next menu before the key after it is taken: the restart runs, and nothing
// else (no command of another menu, no window, no menu left open). A busy server stamps keys sent
// 1 ms apart a few ms apart: a run where it took them more than kKeysWithinMs apart, no quicker
// than a fast typist, proves less and runs again (a few times).
constexpr unsigned long kKeysWithinMs = 8;

TEST_F(RestartCaptureOnXServer, AMenusLetterTypedAfterRightRightInOneBurstActsInTheMenuSteeredTo) {
    LinkThePair();
    if (HasFatalFailure()) return;
    std::string premise;
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt + 1));
        sim.ClearJournal();
        const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
        const qz::testing::CommandOutput typed = Type("burst --apart 1 alt+f Right Right p\n");
        ASSERT_EQ(typed.exitCode, 0) << typed.text;
        ASSERT_TRUE(Until([this] { return RestartTaken(); })) << "the restart reached the unit";
        premise = qz::testing::BurstCameAsOne(program.KeyTrace(), traced, 10, false, kKeysWithinMs);
        ASSERT_TRUE(Traced(traced, "pointer capture ended")) << "the program's wait for the unit ended";
        const qz::testing::CommandOutput after = Type(
            "sleep 0.5\nnomenu\nfor w in $(xdotool search --onlyvisible --name . 2>/dev/null); do n=$(xdotool getwindowname $w); "
            "case \"$n\" in MMI-Qel/Zun*) ;; *) echo \"$n\";; esac; done\n");
        EXPECT_EQ(after.exitCode, 0) << after.text;
        EXPECT_EQ(after.text, "") << "no window came up";
        for (const stationsim::Command& c : sim.Commands()) EXPECT_EQ(c.word, kRestart) << "another command reached the unit";
        if (premise.empty() || HasFailure()) break;
    }
    EXPECT_EQ(premise, "");
}

}  // namespace
