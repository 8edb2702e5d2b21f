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

#include "testing/platform/CommandOutput.h"
#include "testing/platform/SourceDir.h"
#include "testing/platform/XServer.h"

namespace {

namespace fs = std::filesystem;

std::string InQuotes(const std::string& text) { return "'" + text + "'"; }

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program with the station file, its own settings and registry, on a server of its own.
class TypedAheadProgram {
public:
    TypedAheadProgram() {
        char tmpl[] = "/tmp/qz-x11-typeahead-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        root_ = tmpl;
        for (const char* sub : {"user", "machine", "state", "settings", "home"}) fs::create_directories(root_ / sub);
        // Full access without a login, no start-up dialog.
        std::ofstream(root_ / "machine" / "HKLM.reg") << "QZREG 1\n"
                                                        "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n"
                                                        "\"App.-Modes\"=dword:00000088\n"
                                                        "\"Start Dialog\"=dword:00000000\n";
    }
    ~TypedAheadProgram() {
        process_.Stop();
        if (!root_.empty() && ::testing::UnitTest::GetInstance()->failed_test_count() == 0) fs::remove_all(root_);
    }

    // Empty once the main window is up, else what went wrong.
    std::string Start() {
        const char* program = std::getenv("QZ_STATIONDTM");
        const char* regsvr = std::getenv("QZ_REGSVR");
        const char* model = std::getenv("QZ_FDTMODEL");
        if (root_.empty() || server_.Display().empty()) return "no folder or no Xvfb";
        if (program == nullptr || regsvr == nullptr || model == nullptr) return "QZ_STATIONDTM, QZ_REGSVR or QZ_FDTMODEL not set";
        const std::string env = "env QZ_REGISTRY_DIR=" + InQuotes((root_ / "user").string()) +
                                " QZ_REGISTRY_MACHINE_DIR=" + InQuotes((root_ / "machine").string()) +
                                " XDG_STATE_HOME=" + InQuotes((root_ / "state").string()) +
                                " XDG_RUNTIME_DIR=" + InQuotes((root_ / "state").string()) +
                                " QZ_SETTINGS_DIR=" + InQuotes((root_ / "settings").string()) + " HOME=" + InQuotes((root_ / "home").string()) +
                                " DISPLAY=" + server_.Display() + " QT_QPA_PLATFORM=xcb ";
        const qz::testing::CommandOutput reg = qz::testing::RunCommandLine(env + InQuotes(regsvr) + " " + InQuotes(model) + " 2>&1");
        if (reg.exitCode != 0) return "regsvr: " + reg.text;
        const fs::path station = root_ / "plant.rsx";
        fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"), station);
        if (!process_.StartShell("exec " + env + InQuotes(program) + " " + InQuotes(station.string()), (root_ / "program.log").string())) {
            return "the program did not start";
        }
        const qz::testing::CommandOutput up = Keys("ready \"$main\"\n");
        return up.exitCode == 0 ? std::string() : "no main window: " + up.text + FileText(root_ / "program.log");
    }

    // Runs the xdotool script with the window waits at hand; $main is the main window's title.
    qz::testing::CommandOutput Keys(const std::string& script) const {
        const fs::path file = root_ / "typed.sh";
        // `others`: the titles of the windows on screen but the main window; `title`: the main
        // window's.
        std::ofstream(file) << qz::testing::kWindowWaits << "main='^MMI-Qel/Zun Remote I/O:'\n"
                            << "title() { xdotool getwindowname $(xdotool search --onlyvisible --name \"$main\" | head -1); }\n"
                            << "others() { for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do n=$(xdotool getwindowname $w); "
                               "case \"$n\" in MMI-Qel/Zun*) ;; *) echo \"$n\";; esac; done; }\n"
                            << "set -e\n" << script;
        return qz::testing::RunCommandLine("DISPLAY=" + server_.Display() + " /bin/sh " + InQuotes(file.string()) + " 2>&1");
    }

    fs::path EmptyFolder(const std::string& name) const {
        fs::remove_all(root_ / name);
        fs::create_directories(root_ / name);
        return root_ / name;
    }
    bool Running() { return process_.Running(); }

private:
    qz::testing::XServer server_;
    fs::path root_;
    qz::testing::ChildProcess process_;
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
            InQuotes(file.string()) + ")\n\"\n"
            "i=0; again=0\n"
            "while [ ! -e " + InQuotes(file.string()) + " ] || [ \"$(count '^Save As$')\" -gt 0 ]; do i=$((i+1)); "
            "[ $i -gt 1000 ] && vain the station written\n"
            "  if [ $again = 0 ] && [ $i -gt 40 ] && [ \"$(count '^Save As$')\" -gt 0 ]; then again=1; xdotool key Return; fi\n"
            "  sleep 0.02\ndone\n");
        EXPECT_EQ(typed.exitCode, 0) << typed.text;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        EXPECT_EQ(names, std::set<std::string>{file.filename().string()});
        EXPECT_NE(FileText(file).find("[INFORMATION]"), std::string::npos);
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
        "xdotool type --delay 5 " + InQuotes(folder.string() + "/") + "\nsleep 0.3\nxdotool key Return\nsleep 0.6\n"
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
