// StationDtm on an X server of the test's own (Xvfb, no window manager), keys typed through the
// server by xdotool with real timing, as a fast typist types ahead: the command's key, then at
// once what goes into the window it opens, before that window is on screen.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "stationDtm/tests/FlowOnXServerSupport.h"
#include "testing/platform/SourceDir.h"

namespace {

namespace fs = std::filesystem;

using qz::testing::ShellQuoted;
using qz::testing::WholeFile;

// The scripts' functions besides the waits of kWindowWaits: `others`, the titles of the windows
// on screen but the main window; `title`, the main window's; $main is its title's pattern.
const std::string kTypedAheadFunctions =
    std::string(qz::testing::kWindowWaits) + "main='^MMI-Qel/Zun Remote I/O:'\n" +
    "title() { xdotool getwindowname $(xdotool search --onlyvisible --name \"$main\" | head -1); }\n"
    "others() { for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do n=$(xdotool getwindowname $w); "
    "case \"$n\" in MMI-Qel/Zun*) ;; *) echo \"$n\";; esac; done; }\n";

// The program with the station file, its own settings and registry, on a server of its own.
class TypedAheadProgram : public qz::testing::StationDtmOnX {
public:
    TypedAheadProgram() : StationDtmOnX("/tmp/qz-x11-typeahead-XXXXXX", kTypedAheadFunctions) {}

    // Empty once the main window is up, else what went wrong.
    std::string Start() {
        if (Dir().empty()) return "no folder";
        const fs::path station = Dir() / "plant.rsx";
        fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"), station);
        return StationDtmOnX::Start(station);
    }
    // Runs the xdotool script with the window waits at hand.
    qz::testing::CommandOutput Keys(const std::string& script) const { return Run(script); }

    fs::path EmptyFolder(const std::string& name) const {
        fs::remove_all(Dir() / name);
        fs::create_directories(Dir() / name);
        return Dir() / name;
    }
};

// Ctrl+S ("Save station in file") and at once the file's whole path and Enter, at 5, 10 and 100
// ms per key, while "Save As" takes its time to come up: every letter reaches the dialog's name
// box once it is on screen, and the station is written under exactly the name typed. An Enter
// typed before the user could have seen the dialog is withheld: he types it again when he sees the
// dialog still up.
TEST(StationDtmTypedAhead, TheNameTypedRightAfterCtrlSReachesSaveAs) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    for (const int msPerKey : {5, 10, 100}) {
        SCOPED_TRACE(std::to_string(msPerKey) + " ms per key");
        const fs::path folder = program.EmptyFolder("saved" + std::to_string(msPerKey));
        const fs::path file = folder / ("newplant" + std::to_string(msPerKey) + ".rsx");
        // Once he has typed, the user looks until the dialog has ended: when it is still up 0.8 s
        // after his Enter, he types Enter again.
        const qz::testing::CommandOutput typed = program.Keys(
            "xdotool windowfocus --sync $(xdotool search --onlyvisible --name \"$main\" | head -1)\nactive \"$main\"\n"
            "xdotool key ctrl+s\nxdotool type --delay " + std::to_string(msPerKey) + " \"$(printf '%s\\n' " +
            ShellQuoted(file.string()) + ")\n\"\n"
            "i=0; again=0\n"
            "while [ ! -e " + ShellQuoted(file.string()) + " ] || [ \"$(count '^Save As$')\" -gt 0 ]; do i=$((i+1)); "
            "[ $i -gt 1000 ] && vain the station written\n"
            "  if [ $again = 0 ] && [ $i -gt 40 ] && [ \"$(count '^Save As$')\" -gt 0 ]; then again=1; xdotool key Return; fi\n"
            "  sleep 0.02\ndone\n");
        EXPECT_EQ(typed.exitCode, 0) << typed.text;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{file.filename().string()});
        EXPECT_NE(WholeFile(file).find("[INFORMATION]"), std::string::npos);
        EXPECT_TRUE(program.Running());
    }
}

// The Open dialog in a folder of a1.rsx, b2.rsx and c3.rsx: b2.rsx typed into the name box, the
// list given the keyboard (a click beside the box closes its completion list, Shift+Tab), Delete
// from the list's context menu (the menu key, "d"); the question answered with `y` and Enter 300
// ms later, once the list has moved on to c3.rsx: b2.rsx is deleted, the Enter opens no file
// (c3.rsx was never chosen) and the Open dialog stays up.
TEST(StationDtmTypedAhead, EnterAfterYesToTheDeleteQuestionOpensNoOtherFile) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    const fs::path folder = program.EmptyFolder("delete");
    for (const char* name : {"a1.rsx", "b2.rsx", "c3.rsx"}) fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"), folder / name);
    const qz::testing::CommandOutput typed = program.Keys(
        "before=$(title)\n"
        "xdotool windowfocus --sync $(xdotool search --onlyvisible --name \"$main\" | head -1)\nactive \"$main\"\n"
        // The module-data window, whose "&File" menu has the station commands.
        "sleep 0.4\nxdotool key alt+m\nmenu\nxdotool key e\nnomenu\n"
        "xdotool key alt+f\nmenu\nxdotool key o\nready '^Open$'\n"
        "xdotool mousemove --window $(xdotool search --onlyvisible --name '^Open$' | tail -1) 30 30\nsleep 0.5\n"
        "xdotool type --delay 5 " + ShellQuoted(folder.string() + "/") + "\nsleep 0.3\nxdotool key Return\nsleep 0.6\n"
        "xdotool type --delay 5 b2.rsx\nsleep 0.4\nxdotool click 1\nnomenu\nxdotool key shift+Tab\n"
        "xdotool key Menu\nmenu\nxdotool key d\nready '^Delete$'\nsleep 0.8\n"
        "xdotool key y\nsleep 0.3\nxdotool key Return\ngone '^Delete$'\nsleep 0.8\nothers\n[ \"$(title)\" = \"$before\" ] && echo same title\n");
    EXPECT_EQ(typed.exitCode, 0) << typed.text;
    EXPECT_EQ(typed.text, "Open\nsame title\n");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a1.rsx", "c3.rsx"}));
    EXPECT_TRUE(program.Running());
}

}  // namespace
