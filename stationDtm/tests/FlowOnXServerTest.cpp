// StationDtm as a person at a real keyboard uses it: the program itself, started as a user starts
// it (full access by the machine-wide setting, a station file named on the command line), on an
// X server of the test's own (Xvfb, no window manager), keys typed through the server by xdotool
// with real timing. The test sees what the user sees: the windows on screen by their titles, and
// the files on the disk.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// Shell functions for the key scripts, besides the waits of kWindowWaits (`shown`, `gone`,
// `active`, `count`, `window`), kFileWaits (`written`, `removed`) and kStationWindows (`main`,
// `ids`, `others`, `title`, `titled`, `focus`, `closed`):
// - `point TITLE`: puts the pointer on the window, so that the keys go there once the box over it
//   has ended, as they would with a window manager.
// The scripts wait for what they need (a window shown and given the keyboard, a menu open, a box
// gone, a title, a file written or removed); a `sleep` left in them is a person's: the reaction
// time counted from a window taking the keyboard, a pause between typing and Enter, or the time
// in which a window that must not come would have come.
const std::string kPrelude = "point() { local v; v=$(window \"$1\") || exit 3; xdotool mousemove --window $v 30 30; }\n";

// The names of the files in the folder.
std::set<std::string> Files(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

struct Typed {
    int exitCode = -1;
    std::string said;  // what the script wrote (its checks' findings), with xdotool's errors
};

// StationDtm on the server, for the whole suite: a folder of its own with the registry layers, the
// settings and the files the rows write.
class Program : public qz::testing::StationDtmOnX {
public:
    Program() : StationDtmOnX("/tmp/qz-x11-flow-XXXXXX", kPrelude) {}

    // Runs a script of xdotool commands, the prelude's functions at hand.
    Typed Type(const std::string& script) const {
        const qz::testing::CommandOutput out = Run(script);
        return {out.exitCode, out.text};
    }

    // An empty folder of that name for a row's files.
    fs::path Folder(const std::string& name) const {
        const fs::path dir = Dir() / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }

    // The program's trace file (the files it loaded, what it told), for a failed row to show.
    std::string Trace() const {
        std::string text;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Dir() / "state" / "qelzun", error)) text += WholeFile(entry.path());
        return text;
    }
};

class StationDtmOnXServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!qz::testing::HaveXServerTools()) return;
        program_ = new Program;
        // A station of every module family's first kind; Runswap is on, so opening it asks nothing.
        const fs::path station = program_->Dir() / "plant.rsx";
        fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-1001.rsx"), station);
        startError_ = new std::string(program_->Start(station));
        if (startError_->empty()) {
            // The module-data window, whose "&File" menu has the station commands.
            const Typed switched = program_->Type("focus\nxdotool key alt+m\nmenu\nxdotool key e\nnomenu\n");
            if (switched.exitCode != 0) *startError_ = "the module-data window: " + switched.said;
        }
    }
    static void TearDownTestSuite() {
        delete program_;
        program_ = nullptr;
        delete startError_;
        startError_ = nullptr;
    }
    void SetUp() override {
        if (!qz::testing::HaveXServerTools()) {
            GTEST_SKIP() << "no X server to type on";
        }
        ASSERT_NE(program_, nullptr);
        ASSERT_TRUE(startError_->empty()) << *startError_;
        ASSERT_TRUE(program_->Running()) << program_->Log();
        ASSERT_EQ(program_->Tidy(), "");
    }
    void TearDown() override {
        if (program_ != nullptr) {
            EXPECT_TRUE(program_->Running()) << "the program ended: " << program_->Log();
        }
    }

    static Program* program_;
    static std::string* startError_;
};

Program* StationDtmOnXServer::program_ = nullptr;
std::string* StationDtmOnXServer::startError_ = nullptr;

// ---- names typed into the file dialogs ----


// "&Save station in file" (Ctrl+S) or "&Open station file": the user waits until the dialog is
// up, types the whole path of a folder the dialog does not show yet at the row's speed, and Enter.
// The file written (opened) has exactly the name typed, with the name box's completion list
// opening and closing while he types or without one.
void TypeNames(Program& program, bool open) {
    int row = 0;
    for (const qz::testing::TypedFileName& c : qz::testing::kTypedFileNames) {
        if (c.open != open) continue;
        const std::string what = std::string(c.completionList ? "completion list, " : "") + std::to_string(c.msPerKey) +
                                 " ms per key, " + c.name;
        SCOPED_TRACE(what);
        const fs::path folder = program.Folder((open ? "open" : "save") + std::to_string(++row));
        std::set<std::string> before;
        if (c.completionList) {
            for (const char* sibling : {"stx1.rsx", "stx2.rsx"}) {
                std::ofstream(folder / sibling) << "station";
                before.insert(sibling);
            }
        }
        // The file to open holds a station of its own name, which the main window's title shows
        // once it is loaded and selected.
        const std::string tag = "Opened-" + std::to_string(row);
        if (open) {
            std::string station = WholeFile(program.Dir() / "plant.rsx");
            const std::string old = "TagNo=Qel-810X";
            station.replace(station.find(old), old.size(), "TagNo=" + tag);
            std::ofstream(folder / c.name) << station;
        }
        const std::string command = open ? "xdotool key alt+f\nmenu\nxdotool key o\nready '^Open$'\n"
                                         : "xdotool key ctrl+s\nready '^Save As$'\n";
        // Saved: the file written (the program writes it once Save As has gone), then the time in
        // which a window that must not come would have come.
        const std::string path = ShellQuoted((folder / c.name).string());
        const Typed typed = program.Type(command + "sleep 0.5\nxdotool type --delay " + std::to_string(c.msPerKey) + " " + path +
                                         "\nsleep 0.3\nxdotool key Return\n" + "gone " +
                                         (open ? "'^Open$'\ntitled ' " + tag + " '" : "'^Save As$'\nwritten " + path + "\nsleep 0.5") +
                                         "\nothers\ntitle\n");
        EXPECT_EQ(typed.exitCode, 0) << typed.said;
        std::set<std::string> after = before;
        after.insert(c.name);
        EXPECT_EQ(Files(folder), after);
        if (open) {
            EXPECT_EQ(typed.said, "MMI-Qel/Zun Remote I/O:  " + tag + " => Qel Comm. Module PROFIBUS\n")
                << "the program's trace:\n" << program.Trace();
        } else {
            EXPECT_EQ(typed.said.find('\n'), typed.said.size() - 1) << "a window came up: " << typed.said;
            EXPECT_NE(WholeFile(folder / c.name).find("[INFORMATION]"), std::string::npos);
        }
        EXPECT_EQ(program.Tidy(), "");
    }
}

TEST_F(StationDtmOnXServer, SaveStationInFileWritesExactlyTheNameTyped) { TypeNames(*program_, false); }

TEST_F(StationDtmOnXServer, OpenStationFileOpensExactlyTheNameTyped) { TypeNames(*program_, true); }

// ---- a box's letter, then Enter ----

// The gaps between a box's answer letter and the Enter after it.
const int kGaps[] = {5, 50, 150};

// The question's letter and Enter the gap after it.
std::string LetterThenEnter(char letter, int gapMs) {
    return "xdotool key --delay " + std::to_string(gapMs) + " " + std::string(1, letter) + " Return\n";
}

struct AnswerCase {
    const char* what;
    char letter;
    // The keys up to the question, then the gap's letter and Enter, and what the user sees once
    // he has looked: the titles of the windows on screen (but the main window's), then the main
    // window's title.
    std::string (*keys)(const fs::path& folder, const std::string& answer);
    const char* windowsAfter;
    std::set<std::string> filesAfter;  // in the row's folder
};

// The Open dialog in the row's folder, b2.rsx asked to be deleted (OpenDialogDeleteKeys).
std::string OpenDialogDelete(const fs::path& folder, const std::string& answer) {
    return "xdotool key alt+f\nmenu\nxdotool key o\nready '^Open$'\npoint '^Open$'\nsleep 0.5\n"
           + qz::testing::OpenDialogDeleteKeys(folder) + "sleep 0.8\n" + answer + "gone '^Delete$'\nsleep 0.6\nothers\ntitle\n";
}

// Save station in file over station.rsx of the row's folder (its path typed at an easy pace): Qt's
// question whether to replace it.
std::string SaveAsOverAFile(const fs::path& folder, const std::string& answer) {
    return "xdotool key ctrl+s\nready '^Save As$'\npoint '^Save As$'\nsleep 0.5\n"
           "xdotool type --delay 50 " + ShellQuoted((folder / "station.rsx").string()) + "\nsleep 0.3\nxdotool key Return\n"
           "ready '^Save As$' 2\nsleep 0.8\n" + answer + "sleep 0.6\nothers\ntitle\n";
}

// "&Import station..." of a station never saved: "save now?", then the separator dialog.
std::string ImportQuestion(const fs::path&, const std::string& answer) {
    return "xdotool key alt+f\nmenu\nxdotool key i\nready '^! Attention !$'\nsleep 0.8\n" + answer +
           "shown '^Export / Import$'\nsleep 0.6\nothers\ntitle\n";
}

// A question answered with its letter and Enter the gap after it, as a quick typist does: the
// Enter acts in no window that comes up or comes back after the box. The user ends that window
// with Escape once he sees it.
void AnswerRows(Program& program, std::initializer_list<AnswerCase> cases) {
    int row = 0;
    const std::string titleBefore = program.Type("title\n").said;
    for (const AnswerCase& c : cases) {
        if (c.keys == &ImportQuestion) {
            // A new station of comm unit 8103 (whose stations import texts), never saved.
            const Typed created = program.Type(
                "xdotool key alt+f\nmenu\nxdotool key n\nready '^Create Comm Unit$'\nsleep 0.5\nxdotool key shift+Tab\n"
                "xdotool key Up\n"
                "xdotool key Return\nready '^Comm Unit Qel-8103'\nsleep 0.5\nxdotool key Return\ngone '^Comm Unit'\nfocus\n");
            ASSERT_EQ(created.exitCode, 0) << created.said;
        }
        const std::string titleNow = program.Type("title\n").said;
        for (const int gap : kGaps) {
            SCOPED_TRACE(std::string(c.what) + ", Enter " + std::to_string(gap) + " ms after the letter");
            const fs::path folder = program.Folder("answer-" + std::string(1, c.letter) + std::to_string(++row));
            if (c.keys == &OpenDialogDelete) {
                for (const char* name : {"a1.rsx", "b2.rsx", "c3.rsx"}) std::ofstream(folder / name) << WholeFile(program.Dir() / "plant.rsx");
            }
            if (c.keys == &SaveAsOverAFile) std::ofstream(folder / "station.rsx") << "old";
            // The files the answer removes or writes, waited for (the program's work after the box).
            std::string files;
            const std::set<std::string> present = Files(folder);
            for (const std::string& name : present) {
                if (c.filesAfter.count(name) == 0) files += "removed " + ShellQuoted((folder / name).string()) + "\n";
            }
            for (const std::string& name : c.filesAfter) {
                if (present.count(name) == 0) files += "written " + ShellQuoted((folder / name).string()) + "\n";
            }
            const Typed typed = program.Type(c.keys(folder, LetterThenEnter(c.letter, gap)) + files);
            EXPECT_EQ(typed.exitCode, 0) << typed.said;
            EXPECT_EQ(typed.said, c.windowsAfter + titleNow);
            EXPECT_EQ(Files(folder), c.filesAfter);
            if (c.keys == &SaveAsOverAFile) {
                EXPECT_EQ(WholeFile(folder / "station.rsx"), "old");
            }
            EXPECT_EQ(program.Tidy(), c.windowsAfter);
        }
        if (c.keys == &ImportQuestion) {
            // The first station again, which the other rows use (a click on its row in the tree).
            const Typed back = program.Type("xdotool mousemove --window $(main) 100 80 click 1\ntitled " +
                                            ShellQuoted(titleBefore.substr(0, titleBefore.find('\n'))) + "\n");
            EXPECT_EQ(back.exitCode, 0) << back.said;
        }
    }
}

// The Open dialog's Delete question: Yes deletes the file and opens none (not the next one of the
// list either); No keeps the file and opens none.
TEST_F(StationDtmOnXServer, AnEnterRightAfterTheDeleteQuestionsLetterOpensNoFile) {
    AnswerRows(*program_, {{"Yes", 'y', &OpenDialogDelete, "Open\n", {"a1.rsx", "c3.rsx"}},
                           {"No", 'n', &OpenDialogDelete, "Open\n", {"a1.rsx", "b2.rsx", "c3.rsx"}}});
}

// Save As over a file: No does not save, and the question does not come back; the import's "save
// now?": No, and the separator dialog stays up unconfirmed (no Open dialog follows).
TEST_F(StationDtmOnXServer, AnEnterRightAfterABoxsLetterActsInNoWindowAfterIt) {
    AnswerRows(*program_, {{"Save As over a file, No", 'n', &SaveAsOverAFile, "Save As\n", {"station.rsx"}},
                           {"the import's save now?, No", 'n', &ImportQuestion, "Export / Import\n", {}}});
}

// Save As over a file, Return held down at Qt's question (whose default answer is No) for a second
// past the server's repeat delay (3 s, XServer.h): the press answers No, and its auto-repeat does
// not press Save in the dialog that comes back (the question would come again and again). Escape
// ends the dialog.
TEST_F(StationDtmOnXServer, AKeyHeldDownAcrossABoxsEndActsInNoWindowAfterIt) {
    const fs::path folder = program_->Folder("held");
    std::ofstream(folder / "station.rsx") << "old";
    const std::string title = program_->Type("title\n").said;
    const Typed typed = program_->Type(SaveAsOverAFile(folder, "xdotool keydown Return\nsleep 4\nxdotool keyup Return\n"));
    EXPECT_EQ(typed.exitCode, 0) << typed.said;
    EXPECT_EQ(typed.said, "Save As\n" + title);
    EXPECT_EQ(WholeFile(folder / "station.rsx"), "old");
    EXPECT_EQ(program_->Tidy(), "Save As\n");
}

// ---- a refused value confirmed with Return ----

// A thermocouple converter's data dialog (5102, slot 2 of the station file): the LFD delay 10 -> 12,
// then "full scale" 70000 and Return at once. The one box says why; once the user has answered it,
// the dialog is still open with the keyboard in that field: 60000 typed there and Return store the
// module, and the station file saved then holds both values.
TEST_F(StationDtmOnXServer, ReturnOnARefusedScaleLimitKeepsTheModuleDialogOnItsField) {
    const fs::path folder = program_->Folder("refused");
    fs::copy_file(qz::testing::SourcePath("fuzz/seeds/station_file/family-5002.rsx"), folder / "tt.rsx");
    const std::string dialog = "Module Data: Thermocouple Transmitter Qel-5102";
    // The first station (a click on its row in the tree) takes the file; the list's row of slot 2
    // (a double click) opens the module's dialog.
    const Typed opened = program_->Type(
        "xdotool mousemove --window $(main) 100 80 click 1\nxdotool key alt+f\nmenu\nxdotool key o\nready '^Open$'\n"
        "sleep 0.5\nxdotool type --delay 5 " + ShellQuoted((folder / "tt.rsx").string()) + "\nsleep 0.3\nxdotool key Return\n"
        "gone '^Open$'\nfocus\ntryshown '^" + dialog + "$' dclick $(main) 300 95\nready '^" + dialog + "$'\n"
        "sleep 0.5\nd=$(window '^Module Data:')\n"
        "xdotool mousemove --window $d 351 204 click 1\nxdotool key ctrl+a\nxdotool type --delay 10 12\n"
        "xdotool mousemove --window $d 162 229 click 1\nxdotool key ctrl+a\nxdotool type --delay 10 70000\nxdotool key Return\n"
        "ready '^! Attention !$'\nsleep 0.6\nothers\nxdotool key Return\ngone '^! Attention !$'\nsleep 0.6\nothers\n");
    EXPECT_EQ(opened.exitCode, 0) << opened.said;
    EXPECT_EQ(opened.said, dialog + "\n! Attention !\n" + dialog + "\n") << "one box, and the dialog stays";
    const Typed corrected = program_->Type("xdotool key ctrl+a\nxdotool type --delay 10 60000\nsleep 0.3\nxdotool key Return\n"
                                           "gone '^Module Data:'\nsleep 0.4\nothers\nfocus\nxdotool key ctrl+s\nready '^Save As$'\nsleep 0.5\n"
                                           "xdotool type --delay 5 " + ShellQuoted((folder / "saved.rsx").string()) +
                                           "\nsleep 0.3\nxdotool key Return\ngone '^Save As$'\nwritten " +
                                           ShellQuoted((folder / "saved.rsx").string()) + "\nsleep 0.3\nothers\n");
    EXPECT_EQ(corrected.exitCode, 0) << corrected.said;
    EXPECT_EQ(corrected.said, "");
    const std::string saved = WholeFile(folder / "saved.rsx");
    const size_t slot2 = saved.find("[MODUL3]");
    ASSERT_NE(slot2, std::string::npos) << saved;
    EXPECT_NE(saved.find("Upper Scale Limit=60000", slot2), std::string::npos);
    EXPECT_NE(saved.find("LFD Delay=12", slot2), std::string::npos);
}

// ---- the context menu from the keyboard ----

// Shift+F10 and the menu key in the project tree open its context menu at the selected station:
// "&File" > "&Open station file" there opens the Open dialog. (The list has no context menu.)
TEST_F(StationDtmOnXServer, ShiftF10AndTheMenuKeyOpenTheTreesContextMenu) {
    for (const char* key : {"shift+F10", "Menu"}) {
        SCOPED_TRACE(key);
        // A click on the first station's row gives the tree the keyboard.
        const Typed typed = program_->Type(std::string("xdotool mousemove --window $(main) 100 80 click 1\nxdotool key ") + key +
                                           "\nmenu\nxdotool key f\nmenu 2\nxdotool key o\nshown '^Open$'\nothers\n");
        EXPECT_EQ(typed.exitCode, 0) << typed.said;
        EXPECT_EQ(typed.said, "Open\n");
        EXPECT_EQ(program_->Tidy(), "Open\n");
    }
}

}  // namespace
