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
#include <vector>

#include "stationDtm/tests/FlowOnXServerSupport.h"
#include "testing/platform/SourceDir.h"

namespace {

namespace fs = std::filesystem;

using qz::testing::ShellQuoted;
using qz::testing::WholeFile;

// The scripts' functions besides those of kWindowWaits, kFileWaits and kStationWindows (`main`,
// the main window's id, `title`, its title): `others`, the titles of the windows on screen but the
// main window; $main is the main window's title's pattern.
const std::string kTypedAheadFunctions =
    std::string("main='^MMI-Qel/Zun Remote I/O:'\n") +
    "others() { for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do n=$(xdotool getwindowname $w 2>/dev/null) || continue; "
    "case \"$n\" in MMI-Qel/Zun*) ;; *) echo \"$n\";; esac; done; }\n";

// The program with the station file, its own settings and registry, on a server of its own
// that repeats a held key as `repeat` says.
class TypedAheadProgram : public qz::testing::StationDtmOnX {
public:
    explicit TypedAheadProgram(qz::testing::KeyRepeat repeat = qz::testing::kSlowKeyRepeat)
        : StationDtmOnX("/tmp/qz-x11-typeahead-XXXXXX", kTypedAheadFunctions, repeat) {}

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

// The station files in a folder, by name.
std::set<std::string> StationFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".rsx") names.insert(entry.path().filename().string());
    }
    return names;
}

// Gives the main window the keyboard, waits until it has it and a person's reaction time more
// (a key that acts, Ctrl+S, acts only that long after the window came up or got the keyboard back).
const char* const kMainFocused =
    "xdotool windowfocus --sync $(main)\nactive \"$main\"\nsleep 0.4\n";

// Ctrl+S ("Save station in file") let go, and the file's name typed 0, 1, 5 or 10 ms later at 5
// ms per key, a bare name (saved in the program's folder) or a whole path, while "Save As" takes
// its time to come up: every letter reaches the dialog's name box once it has the keyboard. The
// user presses Enter once he sees the dialog, and the station is written under exactly the name
// typed. In one burst also with Ctrl let go before `s` and a name that begins with `s`: the
// name's `s` comes right after the command's `s` let go, with the same stamp, and is not taken
// for the command key's repeat.
TEST(StationDtmTypedAhead, TheNameTypedRightAfterCtrlSReachesSaveAs) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    for (const bool wholePath : {false, true}) {
        // -1: the name in one burst with Ctrl+S, as auto-type sends it; -2: the same with Ctrl let
        // go before `s`, and a name beginning with `s`.
        for (const int gapMs : {-2, -1, 0, 1, 5, 10}) {
            if (gapMs == -2 && wholePath) continue;
            const std::string name = (gapMs == -2 ? "stt" : "tt") + (gapMs < 0 ? std::string("b") : std::to_string(gapMs)) + (wholePath ? "p" : "") + ".rsx";
            SCOPED_TRACE(name + (gapMs == -2 ? std::string(" typed in one burst with Ctrl+S, Ctrl let go first")
                                 : gapMs < 0 ? std::string(" typed in one burst with Ctrl+S")
                                             : " typed " + std::to_string(gapMs) + " ms after Ctrl+S"));
            const fs::path folder = wholePath ? program.EmptyFolder("saved" + std::to_string(gapMs)) : program.Dir();
            const std::string typed = wholePath ? (folder / name).string() : name;
            const std::string gap = gapMs > 0 ? " sleep 0.00" + std::to_string(gapMs) : "";
            const std::string ctrlS = gapMs == -2 ? "burst down:ctrl down:s up:ctrl up:s " + ShellQuoted("type:" + typed)
                                      : gapMs < 0 ? "burst ctrl+s " + ShellQuoted("type:" + typed)
                                                  : "xdotool keydown ctrl keydown s keyup s keyup ctrl" + gap + " type --delay 5 " + ShellQuoted(typed);
            // The row from its start (no such file, nothing over the main window), up to what it
            // left closed; the burst's premise.
            const auto row = [&] {
                const qz::testing::AtEnd tidy([&] { program.Tidy(); });
                fs::remove(folder / name);
                const std::set<std::string> before = StationFiles(folder);
                const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
                const qz::testing::CommandOutput keys = program.Keys(
                    std::string(kMainFocused) + ctrlS + "\nready '^Save As$'\nsleep 0.5\nxdotool key Return\ngone '^Save As$'\nwritten " +
                    ShellQuoted((folder / name).string()) + "\nothers\n");
                EXPECT_EQ(keys.exitCode, 0) << keys.text;
                EXPECT_EQ(keys.text, "") << "no window stays or comes up after Save As";
                std::set<std::string> after = before;
                after.insert(name);
                EXPECT_EQ(StationFiles(folder), after);
                EXPECT_NE(WholeFile(folder / name).find("[INFORMATION]"), std::string::npos);
                EXPECT_TRUE(program.Running());
                if (gapMs == -2)
                    return qz::testing::BurstCameAsOne(program.KeyTrace(), traced, program.Display(),
                                                       {"down:ctrl", "down:s", "up:ctrl", "up:s", "type:" + typed});
                return gapMs < 0 ? qz::testing::BurstCameAsOne(program.KeyTrace(), traced, program.Display(), {"ctrl+s", "type:" + typed})
                                 : std::string();
            };
            if (gapMs < 0) {
                qz::testing::UntilBurstCame(row);
            } else {
                row();
            }
        }
    }
}

// Save As up a while with the station's name selected in its name box; then in one burst (one
// write to the server, the click too) Ctrl+A, a name and a click on Save: the click
// comes after the keys, which the program holds behind the first while the name box takes it.
// Save takes exactly the name typed: no question of a file that exists (the old name's), no file
// but the one typed, and the station's own file as it was. (The name begins with a letter no
// file of the folder begins with: the name box's completion list, which takes a click while it
// is up, stays away.)
TEST(StationDtmTypedAhead, AClickOnSaveAfterANameTypedInOneBurstSavesUnderTheName) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    const std::string plant = WholeFile(program.Dir() / "plant.rsx");
    for (const std::string first : {"ctrl+a"}) {
        SCOPED_TRACE(first + ", a name and a click on Save in one burst");
        // A run the server did not stamp as one burst proves nothing and runs again.
        int run = 0;
        qz::testing::UntilBurstCame([&] {
            const qz::testing::AtEnd tidy([&] { program.Tidy(); });
            const fs::path folder = program.Dir();
            const std::set<std::string> before = StationFiles(folder);
            const std::string name = "z" + std::string(first == "ctrl+a" ? "a" : "b") + std::to_string(++run) + ".rsx";
            const std::string typed = name;
            // The pointer on Save, the upper of the two buttons at the dialog's lower right.
            const qz::testing::CommandOutput up = program.Keys(
                std::string(kMainFocused) + "xdotool key ctrl+s\nready '^Save As$'\nsleep 0.8\n"
                "d=$(window '^Save As$')\neval \"$(xdotool getwindowgeometry --shell $d)\"\n"
                "xdotool mousemove --window $d $((WIDTH-50)) $((HEIGHT-50))\nsleep 0.3\n");
            EXPECT_EQ(up.exitCode, 0) << up.text;
            if (up.exitCode != 0) return std::string();
            const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
            const qz::testing::CommandOutput keys = program.Keys("burst " + first + " " + ShellQuoted("type:" + typed) +
                                                                 " click:1\ngone '^Save As$'\nwritten " + ShellQuoted((folder / name).string()) +
                                                                 "\nsleep 0.8\nothers\n");
            EXPECT_EQ(keys.exitCode, 0) << keys.text;
            EXPECT_TRUE(program.Running());
            EXPECT_EQ(keys.text, "") << "no window stays or comes up after Save As";
            std::set<std::string> after = before;
            after.insert(name);
            EXPECT_EQ(StationFiles(folder), after);
            EXPECT_NE(WholeFile(folder / name).find("[INFORMATION]"), std::string::npos);
            EXPECT_EQ(WholeFile(program.Dir() / "plant.rsx"), plant);
            return qz::testing::BurstCameAsOne(program.KeyTrace(), traced, (first == "ctrl+a" ? 4 : 2) + 2 * typed.size() + 2, true);
        });
    }
}

// A module's row in the list, selected with a click: the list has the keyboard.
const char* const kModuleRowChosen =
    "xdotool mousemove --window $(main) 300 95 click 1\nsleep 0.3\n";

// A click on the box's No: the right one of its two buttons.
const char* const kClickNo =
    "b=$(window '^! Attention !$')\neval \"$(xdotool getwindowgeometry --shell $b)\"\n"
    "xdotool mousemove --window $b $((WIDTH-50)) $((HEIGHT-24)) click 1\n";

// The line of the modules' count in a station file, empty when it has none.
std::string ModulesLine(const std::string& station) {
    const size_t at = station.find("Number of Modules=");
    return at == std::string::npos ? std::string() : station.substr(at, station.find('\r', at) - at);
}

// The station as the program holds it now, saved with Save As: the modules' count, for a test
// to compare with the file loaded at the start.
std::string ModulesNow(const TypedAheadProgram& program) {
    const fs::path saved = program.Dir() / "kept.rsx";
    fs::remove(saved);
    const qz::testing::CommandOutput save = program.Keys(std::string(kMainFocused) + "xdotool key ctrl+s\nready '^Save As$'\nsleep 0.3\n"
                                                         "xdotool type --delay 5 " + ShellQuoted(saved.string()) +
                                                         "\nsleep 0.3\nxdotool key Return\ngone '^Save As$'\nwritten " +
                                                         ShellQuoted(saved.string()) + "\n");
    EXPECT_EQ(save.exitCode, 0) << save.text;
    EXPECT_TRUE(fs::exists(saved)) << "saved as: " << ::testing::PrintToString(StationFiles(program.Dir()));
    return ModulesLine(WholeFile(saved));
}

// Delete held down on a module's row: its press asks "Are you sure you want to delete the
// module?" (Yes the default); the user answers No, by a click at once, by a click once the key has
// been repeating a while, or with the box's letter, and lets go of Delete 1.5 s later. The
// question comes once: none of the key's repeats, before or after the box has ended, acts in the
// box or in the main window again. On the server's own key repeat (660 ms, 25 a second) and a
// quicker one (250 ms, 50 a second); the scripts type no text there, which a busy machine could
// hold down past the repeat's delay.
TEST(StationDtmTypedAhead, AHeldDeleteAsksOnceWhateverTheKeyRepeat) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    struct Answer {
        const char* what;
        const char* keys;
    };
    const Answer answers[] = {
        {"No clicked at once", "sleep 0.3\n"},
        {"No clicked while the key repeats", "sleep 1.2\n"},
        {"the letter n", "sleep 0.3\nxdotool key n\n"},
    };
    for (const qz::testing::KeyRepeat repeat : {qz::testing::kServersKeyRepeat, qz::testing::kQuickKeyRepeat}) {
        SCOPED_TRACE("key repeat after " + std::to_string(repeat.delayMs) + " ms");
        TypedAheadProgram program(repeat);
        const std::string started = program.Start();
        ASSERT_EQ(started, "");
        for (const Answer& answer : answers) {
            SCOPED_TRACE(answer.what);
            const bool byLetter = std::string(answer.what) == "the letter n";
            const qz::testing::CommandOutput keys = program.Keys(
                std::string(kMainFocused) + kModuleRowChosen + "xdotool keydown Delete\nready '^! Attention !$'\n" + answer.keys +
                (byLetter ? "" : kClickNo) + "gone '^! Attention !$'\nsleep 1.5\nxdotool keyup Delete\nsleep 0.8\nothers\n");
            EXPECT_EQ(keys.exitCode, 0) << keys.text;
            EXPECT_EQ(keys.text, "") << "the question came again";
            EXPECT_TRUE(program.Running());
        }
    }
}

// Keys typed at once after the command that opens a box, before it is on screen: the box
// withholds them (Return, its answer letter y: the user could not have seen it yet). He then
// ends the box with a click on No: neither key acts later in any window, the question does not
// come again and the module is kept.
TEST(StationDtmTypedAhead, KeysABoxWithheldActInNoWindowAfterIt) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    for (const bool burst : {false, true}) {
        for (const std::string ahead : {"Return", "y", "y Return"}) {
            SCOPED_TRACE("Delete, then " + std::string(burst ? "in one burst " : "5 ms later ") + ahead);
            const auto row = [&] {
                const qz::testing::AtEnd tidy([&] { program.Tidy(); });
                const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
                const qz::testing::CommandOutput keys = program.Keys(
                    std::string(kMainFocused) + kModuleRowChosen + (burst ? "burst Delete " : "xdotool key --delay 5 Delete ") + ahead +
                    "\nready '^! Attention !$'\nsleep 0.8\nothers\n" + kClickNo + "gone '^! Attention !$'\nsleep 0.8\nothers\n");
                EXPECT_EQ(keys.exitCode, 0) << keys.text;
                EXPECT_EQ(keys.text, "! Attention !\n") << "the box stayed up for the user's own answer, and nothing came after it";
                std::vector<std::string> sent = {"Delete"};
                if (ahead != "Return") sent.push_back("y");
                if (ahead != "y") sent.push_back("Return");
                return burst ? qz::testing::BurstCameAsOne(program.KeyTrace(), traced, program.Display(), sent) : std::string();
            };
            if (burst) {
                qz::testing::UntilBurstCame(row);
            } else {
                row();
            }
        }
    }
    EXPECT_EQ(ModulesNow(program), ModulesLine(WholeFile(program.Dir() / "plant.rsx"))) << "every module is kept";
}

// The main window given the keyboard, and from there the module-data window, whose "&File" menu
// has the station commands.
const char* const kModuleDataWindow =
    "xdotool windowfocus --sync $(main)\nactive \"$main\"\n"
    "sleep 0.4\nxdotool key alt+m\nmenu\nxdotool key e\nnomenu\n";

// In the module-data window, Alt+F, the File menu's `o` and a station file's whole path, or a
// name in the program's folder beginning with `o` (right after the menu's `o` let go, with the
// same stamp), all in one burst as auto-type sends them: the letters act as none of the menu's
// letters (no Save As, no other Open, no System Configuration), they reach the Open dialog's name
// box whole, and the user's Enter once he sees the dialog opens exactly that file.
TEST(StationDtmTypedAhead, AMenusLetterAndAPathTypedInOneBurstReachTheOpenDialog) {
    if (!qz::testing::HaveXServerTools()) GTEST_SKIP() << "no X server to type on";
    TypedAheadProgram program;
    const std::string started = program.Start();
    ASSERT_EQ(started, "");
    const fs::path folder = program.EmptyFolder("opened");
    const std::string original = WholeFile(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"));
    ASSERT_NE(original.find("TagNo=Qel-810X"), std::string::npos);
    // A whole path, and a bare name in the dialog's folder that begins with the menu's own letter.
    const struct {
        fs::path dir;
        const char* name;
        bool whole;
    } cases[] = {
        {folder, "burst", true},
        {program.Dir(), "oburst", false},
    };
    // The module-data window stays while the files are opened in it.
    const qz::testing::CommandOutput moduleData = program.Keys(std::string(kModuleDataWindow) + "sleep 0.4\n");
    ASSERT_EQ(moduleData.exitCode, 0) << moduleData.text;
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qz::testing::UntilBurstCame([&] {
            const qz::testing::AtEnd tidy([&] { program.Tidy(); });
            // A file of its own for each send: the station of the file opened shows its own tag in
            // the title.
            const std::string tag = "Qel-B" + std::to_string(++sent);
            const fs::path station = c.dir / (c.name + std::to_string(sent) + ".rsx");
            const std::string typed = c.whole ? station.string() : station.filename().string();
            std::string text = original;
            text.replace(text.find("TagNo=Qel-810X"), 14, "TagNo=" + tag);
            std::ofstream(station, std::ios::binary) << text;
            const size_t traced = qz::testing::KeyTraceFrom(program.KeyTrace());
            const qz::testing::CommandOutput typedKeys = program.Keys(
                "burst alt+f o " + ShellQuoted("type:" + typed) + "\nready '^Open$'\nsleep 0.8\nothers\n"
                "xdotool key Return\ngone '^Open$'\nsleep 0.8\nothers\ntitle\n");
            EXPECT_EQ(typedKeys.exitCode, 0) << typedKeys.text;
            EXPECT_EQ(typedKeys.text.substr(0, typedKeys.text.find("MMI-")), "Open\n") << typedKeys.text;
            EXPECT_NE(typedKeys.text.find(tag), std::string::npos) << "the file typed is open: " << typedKeys.text;
            EXPECT_TRUE(program.Running());
            return qz::testing::BurstCameAsOne(program.KeyTrace(), traced, program.Display(), {"alt+f", "o", "type:" + typed});
        });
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
        std::string("before=$(title)\n") + kModuleDataWindow +
        "xdotool key alt+f\nmenu\nxdotool key o\nready '^Open$'\n"
        "xdotool mousemove --window $(window '^Open$') 30 30\nsleep 0.5\n" +
        qz::testing::OpenDialogDeleteKeys(folder) + "sleep 0.8\n"
        "xdotool key y\nsleep 0.3\nxdotool key Return\ngone '^Delete$'\nremoved " + ShellQuoted((folder / "b2.rsx").string()) +
        "\nsleep 0.8\nothers\n[ \"$(title)\" = \"$before\" ] && echo same title\n");
    EXPECT_EQ(typed.exitCode, 0) << typed.text;
    EXPECT_EQ(typed.text, "Open\nsame title\n");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a1.rsx", "c3.rsx"}));
    EXPECT_TRUE(program.Running());
}

}  // namespace
