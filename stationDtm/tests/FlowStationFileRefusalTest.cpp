// Station, project, module and text files the program refuses, opened as a user does: two modules
// in one slot, a two-slot module over the next, a file cut short, a text whose record names slot
// 99 or carries a TAG of a megabyte, an empty text. Each is named once, with the file and the
// place in it, and the station and the views stay as they were.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commUnit/DataDestinationDlg.h"
#include "dialogs/ModulDataDlg.h"
#include "model/MirexFile.h"
#include "model/Modul0.h"
#include "model/StationFile.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "testing/Unprivileged.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

const std::string kRefusalErrorInFile = "Error detected in the file.\nLoading will be interrupted !\n";
constexpr const char* kFlowStationFileRefusalNotSaved = "The actual Comm Unit configuration has changed";

class StationFileRefusalFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // A station at address 1 of the comm unit 8107 with a module 1101 in slot 1, a four-channel
    // RTD converter (two slots wide) in slot 3 and a module 1102 in slot 5, saved as
    // "good.rsx": its sections MODUL1 to MODUL4 in slot order.
    CModulList* SavedStation() {
        EXPECT_TRUE(StartProgram());
        CModulList* station = AddStationWithOneModul();
        if (station == nullptr) return nullptr;
        POSITION pos = nullptr;
        CModul* wide = station->CreateModul(5104, pos, FALSE);
        CModul* last = station->CreateModul(1102, pos, FALSE);
        if (wide == nullptr || last == nullptr || wide->GetWidth() != 2) return nullptr;
        wide->SetSlot(3);
        last->SetSlot(5);
        station->SetServiceBusAddress(1);
        station->SortBySlot();
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Select(station->GetHead());
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("good.rsx").c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
        // Every later question whether to save the station first is answered No.
        ui.AnswerBox(kFlowStationFileRefusalNotSaved, IDNO, true);
        return station;
    }
    // "Open station file" of `path` with the station selected.
    void OpenStationFile(CModulList& station, const std::string& path) {
        Select(station.GetHead());
        ui.OnFile([path](plat::FileDialogDriver& f) { f.Answer(path.c_str()); });
        Command(ui::ID_FILE_OPEN_STATION);
    }
    // "Open station file" of `path` into `station`, refused: the one message names the file and
    // `place`, and the station and the views (`seen`) stay as they were.
    void ExpectOpenRefused(CModulList* station, const std::string& path, const std::string& place,
                           const std::vector<std::string>& seen) {
        const std::string message = kRefusalErrorInFile + path + ", " + place;
        ui.boxes.clear();
        ui.AnswerBox(message, IDOK);
        OpenStationFile(*station, path);
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        ASSERT_EQ(StationAt(1), station);
        EXPECT_EQ(Seen(*station), seen);
    }
    // A new station with a module of `typ` in slot 1, selected, its module data window open; the
    // module, or nullptr.
    CModul* NewStationsModul(int typ) {
        CModulList* station = AddStationWithOneModul(typ);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        List()->SendMessage(WM_COMMAND, ui::ID_EDIT_MODUL_DATA, 0);  // the module data window
        Pump();
        return station->GetAt(station->FindIndex(1));
    }
    // "Save" as default data in the data dialog of `modul` (caption `caption`), opened by a
    // double click on its row, then Cancel.
    void SaveAsDefaultData(const CModul* modul, const std::string& caption) {
        ui.OnDialog(caption, [this](plat::DialogDriver& d) {
            ui.OnDialog("Data Destination", [](plat::DialogDriver& dest) {
                dest.Click(commUnit::IDC_DEST_DEFAULT_DATA);
                dest.Click(IDOK);
            });
            d.Click(dialogs::IDC_MD_SAVE);
            d.Click(IDCANCEL);
        });
        DoubleClickRow(modul);
    }
    // The text of the file with `from` (after `after`) replaced by `to`.
    static std::string Replaced(std::string text, const std::string& after, const std::string& from,
                                const std::string& to) {
        const size_t at = text.find(from, text.find(after));
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    // The message boxes shown, without the questions whether to save.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const std::string& box : ui.boxes)
            if (box.rfind(kFlowStationFileRefusalNotSaved, 0) != 0) shown.push_back(box);
        return shown;
    }
    // What the user sees of the station: its modules, the tree and the list.
    std::vector<std::string> Seen(CModulList& station) {
        std::vector<std::string> seen = Layout(station);
        for (const std::string& item : TreeItems()) seen.push_back("tree " + item);
        for (const std::string& item : ListItems()) seen.push_back("list " + item);
        return seen;
    }
    static int LineOf(const std::string& text, size_t at) {
        return int(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n')) + 1;
    }
    // The module 1101 in slot 1 of `station` with the TAG "FILE-TAG", saved by "Save module in
    // file" as "whole.m11"; then it holds the TAG "KEPT" and counts as unchanged. The file's
    // bytes, or empty when the module is not there.
    std::string SavedModulFile(CModulList& station, CModul*& modul) {
        modul = station.GetAt(station.FindIndex(1));
        if (modul == nullptr || modul->GetTyp() != 1101) return {};
        modul->SetTagNo("FILE-TAG");
        Select(modul);
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("whole.m11").c_str()); });
        Command(ui::ID_FILE_SAVE_MODUL);
        modul->SetTagNo("KEPT");
        modul->ClearModified();
        return qz::testing::ReadBytes(Path("whole.m11"));
    }
    // Every value the module writes into a module file, as the file's text.
    static std::string ModulValues(CModul& modul) {
        model::ScopedProfileFile scratch{CString()};
        modul.SaveCommonToStationFile("K");
        return scratch.File().GetMirexFile().GetText().Str();
    }
};

// "File" > "Open station file" with a file of two modules in one slot, of a two-slot module over
// the next, cut short, or whose data would go without a word (a NUL byte in a value or a section
// header, a section twice, a module section behind the count): one message names the file and
// the place, the station keeps its modules and the views show them as before; the good file
// then loads.
TEST_F(StationFileRefusalFlow, AStationFileWithTwoModulesInASlotCutShortOrDamagedIsRefused) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    ASSERT_NE(good.find("[MODUL4]\r\nDevice=1102"), std::string::npos) << good;
    const size_t third = good.find("[MODUL3]");
    const size_t fourth = good.find("[MODUL4]");
    const size_t midLine = good.find("\r\n", third + 40) - 2;
    const size_t tag = good.find("\r\nTagNo=", fourth) + 8;
    const std::string second = good.substr(good.find("[MODUL2]"), third - good.find("[MODUL2]"));
    const struct {
        const char* file;
        std::string text;
        std::string place;
    } refused[] = {
        {"twice.rsx", Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=1\r\n"),
         "slot 1 (section MODUL4): module 1102 in slot 1 fills slot 1, which the module at position 2 fills"},
        {"overlap.rsx", Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=4\r\n"),
         "slot 4 (section MODUL4): module 1102 in slot 4 fills slot 4, which the module at position 3 fills"},
        {"cut.rsx", good.substr(0, midLine), "cut short in section MODUL3: section MODUL4 is missing"},
        {"short.rsx", good.substr(0, fourth), "cut short: section MODUL4 is missing"},
        {"nulvalue.rsx", good.substr(0, tag) + "AB" + std::string(1, '\0') + "CD" + good.substr(tag),
         "line " + std::to_string(LineOf(good, tag)) + " (section MODUL4) holds a NUL byte"},
        {"nulheader.rsx", Replaced(good, "[MODUL3]", "[MODUL3]", "[MOD" + std::string(1, '\0') + "UL3]"),
         "line " + std::to_string(LineOf(good, third)) + " (a section's header) holds a NUL byte"},
        {"sectiontwice.rsx", good + second,
         "section MODUL2 comes twice, in line " + std::to_string(LineOf(good, good.find("[MODUL2]"))) + " and line " +
             std::to_string(LineOf(good, good.size()))},
        {"beyond.rsx", good + "[MODUL5]\r\nDevice=1101\r\nSlot=7\r\n",
         "section MODUL5, beyond the 4 modules of \"Number of Modules\""},
    };
    const std::vector<std::string> seen = Seen(*station);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        qz::testing::WriteBytes(Path(r.file), r.text);
        ExpectOpenRefused(station, Path(r.file), r.place, seen);
    }

    ui.boxes.clear();
    OpenStationFile(*station, Path("good.rsx"));
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(ui.boxes);
    ASSERT_NE(StationAt(1), nullptr);
    EXPECT_EQ(Layout(*StationAt(1)), (std::vector<std::string>{"0:8107", "1:1101", "3:5104", "5:1102"}));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Load project" with a station file of two modules in one slot and one cut short: each is named
// once with its place, those stations stay out of the project, the good one is in the tree.
TEST_F(StationFileRefusalFlow, AProjectLeavesOutTheStationFilesItCannotTakeWhole) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModulList* second = AddStationWithOneModul();
    ASSERT_NE(second, nullptr);
    second->SetServiceBusAddress(2);
    CModulList* third = AddStationWithOneModul();
    ASSERT_NE(third, nullptr);
    third->SetServiceBusAddress(3);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string one = qz::testing::ReadBytes(Path("PlantSlave1.rsx"));
    ASSERT_NE(one.find("[MODUL4]"), std::string::npos) << one;
    qz::testing::WriteBytes(Path("PlantSlave1.rsx"), Replaced(one, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=3\r\n"));
    const std::string two = qz::testing::ReadBytes(Path("PlantSlave2.rsx"));
    ASSERT_FALSE(two.empty());
    ASSERT_NE(two.rfind("[MODUL2]"), std::string::npos) << two;
    qz::testing::WriteBytes(Path("PlantSlave2.rsx"), two.substr(0, two.size() - 3));

    ui.boxes.clear();
    ui.AnswerBox(kRefusalErrorInFile, IDOK, true);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    std::vector<std::string> shown = Shown();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         kRefusalErrorInFile + Path("PlantSlave1.rsx") +
                             ", slot 3 (section MODUL4): module 1102 in slot 3 fills slot 3, which the module at "
                             "position 3 fills",
                         kRefusalErrorInFile + Path("PlantSlave2.rsx") + ", cut short in section MODUL2",
                     }));
    ASSERT_EQ(Project().GetCount(), 1);
    CModulList* left = static_cast<CStation*>(Project().GetHead())->GetModulList();
    EXPECT_EQ(left->GetFileName(), "PlantSlave3");
    EXPECT_EQ(Layout(*left), (std::vector<std::string>{"0:8107", "1:1101"}));
    const std::vector<std::string> tree = TreeItems();
    EXPECT_EQ(std::count_if(tree.begin(), tree.end(),
                            [](const std::string& item) { return item.rfind("    ", 0) != 0 && item.rfind("  ", 0) == 0; }),
              1)
        << ::testing::PrintToString(tree);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Load project" of a project file with a NUL byte in a station's name is refused naming the
// file and the line; no station is taken from it.
TEST_F(StationFileRefusalFlow, AProjectFileWithANulByteIsRefusedNamingTheLine) {
    ASSERT_NE(SavedStation(), nullptr);
    qz::testing::WriteBytes(Path("nul.prj"), "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=go" +
                                                 std::string(1, '\0') + "od\r\n");
    const std::string message = kRefusalErrorInFile + Path("nul.prj") + ", line 3 (section INFORMATION) holds a NUL byte";
    ui.boxes.clear();
    ui.AnswerBox(message, IDOK);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("nul.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    EXPECT_EQ(Shown(), std::vector<std::string>{message});
    EXPECT_EQ(Project().GetCount(), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "File" > "Import station" of a text whose record names slot 99, one with a TAG of a megabyte,
// one with a TAG holding a NUL byte and an empty one: each message names the file (and the record's
// line and why), the station and the views stay as they were.
TEST_F(StationFileRefusalFlow, TheTextImportNamesTheLineOrTheEmptyFile) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    // The text commands serve PROFIBUS comm units below x05 only.
    station->GetHead()->SetTyp(8103);
    Select(station->GetHead());
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("good.txt").c_str()); });
    Command(ui::ID_FILE_EXPORT_STATION);
    const std::string text = qz::testing::ReadBytes(Path("good.txt"));
    const size_t record = text.find("\n1102\t0\t5\t1\t");
    ASSERT_NE(record, std::string::npos) << text;
    const int line = LineOf(text, record + 1);
    const size_t tagStart = record + std::string("\n1102\t0\t5\t1\t").size();
    std::string longTag = text;
    longTag.replace(tagStart, text.find('\t', tagStart) - tagStart, std::string(1 << 20, 'T'));
    std::string nulTag = text;
    nulTag.replace(tagStart, text.find('\t', tagStart) - tagStart, "AB" + std::string(1, '\0') + "CD");
    const struct {
        const char* file;
        std::string text;
        std::string message;
    } refused[] = {
        {"slot99.txt", Replaced(text, "\n1102\t", "\n1102\t0\t5\t", "\n1102\t0\t99\t"),
         kRefusalErrorInFile + Path("slot99.txt") + ", line " + std::to_string(line) +
             ": module 1102 in slot 99, outside the slots 1 to 48"},
        {"longtag.txt", longTag,
         "The module in slot 5 holds an invalid value in the field \"TagNo\".\nThe import will be interrupted !\n" +
             Path("longtag.txt") + ", line " + std::to_string(line)},
        {"nultag.txt", nulTag, kRefusalErrorInFile + Path("nultag.txt") + ", line " + std::to_string(line) + " holds a NUL byte"},
        {"empty.txt", "",
         "The file " + Path("empty.txt") + " is empty. Import of data is not possible. Operation is interrupted."},
    };
    const std::vector<std::string> seen = Seen(*station);
    const CString tag = station->GetTail()->GetTagNo();
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        qz::testing::WriteBytes(Path(r.file), r.text);
        ui.boxes.clear();
        ui.AnswerBox(r.message.substr(0, 20), IDOK);
        Select(station->GetHead());
        ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
        ui.OnFile([this, &r](plat::FileDialogDriver& f) { f.Answer(Path(r.file).c_str()); });
        Command(ui::ID_FILE_IMPORT_STATION);
        EXPECT_EQ(Shown(), std::vector<std::string>{r.message}) << ::testing::PrintToString(ui.events);
        ASSERT_EQ(StationAt(1), station);
        EXPECT_EQ(Seen(*station), seen);
        EXPECT_EQ(station->GetTail()->GetTagNo(), tag);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

const std::string kMaybeCut =
    "The file may have been cut short at a line end. What it holds is loaded; these keys take their defaults:\n";
const std::string kLeftOut =
    "Not every module section of the file holds a module. What it holds is loaded; these sections are left out:\n";

struct Hostile {
    std::string name;
    std::string text;
    std::string place;
    // Loaded, and the user told which keys took their defaults (the place names them), or with
    // `told` set to kLeftOut which sections were left out: one module fewer.
    bool told = false;
    std::string notice = kMaybeCut;
};

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, const std::vector<const char*>& ends) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i < ends.size() ? ends[i] : "\r\n");
    return text;
}

// The copies every file of these INI-style forms shares: CR line ends, LF and CR mixed into CR
// LF (the CR alone in line 2), a byte-order mark, a NUL byte first and last. `lastSection` names
// the section of the file's last line.
std::vector<Hostile> FormCopies(const std::string& good, const std::string& lastSection) {
    const std::vector<std::string> lines = LinesOf(good);
    std::string crOnly = good;
    for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at)) crOnly.erase(at + 1, 1);
    const std::string nul(1, '\0');
    const bool secondIsHeader = lines.size() > 1 && lines[1].rfind('[', 0) == 0;
    return {
        {"cr", crOnly, "line 1 (a section's header) ends with a CR byte alone, not with CR LF"},
        {"mixed", Joined(lines, {"\n", "\r", "\n"}),
         std::string("line 2 ") + (secondIsHeader ? "(a section's header)" : "(section " + lines[0].substr(1, lines[0].size() - 2) + ")") +
             " ends with a CR byte alone, not with CR LF"},
        {"bom", "\xEF\xBB\xBF" + good, "line 1 begins with a UTF-8 byte-order mark (bytes EF BB BF)"},
        {"nulfirst", nul + good, "line 1 holds a NUL byte"},
        {"nullast", good + nul,
         "line " + std::to_string(lines.size() + 1) + " (section " + lastSection + ") holds a NUL byte"},
    };
}

// A copy cut at every line end of the last section, from its header on: each names the first
// key the cut took and how many more (right after the header only "Device": without it no
// module tells its keys). `section` is the last section's name.
std::vector<Hostile> CutsOfTheLastSection(const std::string& good, const std::string& section) {
    const std::string header = "[" + section + "]\r\n";
    const size_t start = good.rfind(header);
    EXPECT_NE(start, std::string::npos) << header;
    std::vector<std::string> keys;
    for (const std::string& line : LinesOf(good.substr(start + header.size()))) keys.push_back(line.substr(0, line.find('=')));
    std::vector<Hostile> cuts;
    size_t at = start + header.size();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i == 0) {
            // Right after the header: without "Device", which every writer writes first.
            cuts.push_back({"cut0", good.substr(0, at), "cut short in section " + section + ": key \"Device\" is missing"});
        } else {
            // After a key: a writer that wrote fewer keys ends so too.
            std::string place = "section " + section + ": ";
            const size_t missing = keys.size() - i;
            for (size_t k = 0; k < std::min<size_t>(missing, 3); ++k) {
                place += (k == 0 ? "" : k + 1 == missing ? " and " : ", ") + ("\"" + keys[i + k] + "\"");
            }
            if (missing > 3) place += " and " + std::to_string(missing - 3) + " more";
            cuts.push_back({"cut" + std::to_string(i), good.substr(0, at), place, true});
        }
        at = good.find("\r\n", at) + 2;
    }
    return cuts;
}

// A module file cut inside its last line, opened for a module, and a station file with two
// sections for one slot, taken for the engineering parameters, are refused naming the file and
// the place; the module keeps its values. A station file cut at a line end inside its last
// section gives its engineering parameters, and the keys that take their defaults are told.
TEST_F(StationFileRefusalFlow, AModulFileCutShortAndEngineeringParametersOfTwoSectionsForASlotAreRefused) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModul* modul = nullptr;
    const std::string whole = SavedModulFile(*station, modul);
    ASSERT_GT(whole.size(), 10u);
    qz::testing::WriteBytes(Path("cut.m11"), whole.substr(0, whole.size() - 3));

    const std::string cutMessage = kRefusalErrorInFile + Path("cut.m11") + ", cut short inside line " +
                                   std::to_string(LineOf(whole, whole.size() - 3)) +
                                   " (section Switch Amplifier, Ex, 2 Ch )";
    ui.boxes.clear();
    ui.AnswerBox(cutMessage, IDOK);
    Select(modul);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("cut.m11").c_str()); });
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(Shown(), std::vector<std::string>{cutMessage});
    EXPECT_EQ(modul->GetTagNo(), "KEPT");

    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    qz::testing::WriteBytes(Path("twice.rsx"), Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=1\r\n"));
    const std::string twiceMessage = kRefusalErrorInFile + Path("twice.rsx") + ", slot 1 (section MODUL4)";
    ui.boxes.clear();
    ui.AnswerBox(twiceMessage, IDOK);
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("twice.rsx").c_str()); });
    ui.OnFile([](plat::FileDialogDriver& f) { f.Cancel(); });  // the file dialog again
    Command(ui::ID_FILE_LOAD_ENGINEERING);
    EXPECT_EQ(Shown(), std::vector<std::string>{twiceMessage});
    EXPECT_EQ(modul->GetTagNo(), "KEPT");

    // Cut at a line end inside its last section: the parameters are taken, and the keys that
    // take their defaults are told first.
    const Hostile cut = CutsOfTheLastSection(good, "MODUL4").at(3);
    ASSERT_TRUE(cut.told);
    qz::testing::WriteBytes(Path("cutline.rsx"), cut.text);
    ui.boxes.clear();
    ui.AnswerBox(kMaybeCut, IDOK);
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("cutline.rsx").c_str()); });
    Command(ui::ID_FILE_LOAD_ENGINEERING);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().front(), kMaybeCut + Path("cutline.rsx") + ", " + cut.place);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// ---- hostile copies of saved files ----------------------------------------------------------------

// Each part tries every kHostileStationParts-th copy, from a station of its own: all parts
// together try every copy once, and the shards run the parts side by side.
constexpr size_t kHostileStationParts = 4;
class HostileStationCopiesFlow : public StationFileRefusalFlow, public ::testing::WithParamInterface<size_t> {};

// A copy of a saved file the program must refuse, with the place its message names.
// "Open station file" with a copy of the saved station cut at every line end of its last
// section and right after each header (also with its sections in another order), with CR or
// mixed line ends, a byte-order mark, a key twice, a count above and below its sections, a
// section name in lower case, a NUL byte first and last: each is refused naming the file and
// the place (the station and the views stay as they were, and a save afterwards, "Save station
// in file" or Ctrl+S, writes the station whole, as before), or loaded and told (keys taking
// their defaults, a section left out).
TEST_P(HostileStationCopiesFlow, AreRefusedAndASaveWritesTheStationWhole) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    const size_t tag = good.find("\r\nTagNo=", good.find("[MODUL2]"));
    ASSERT_NE(tag, std::string::npos);
    const std::string tagLine = good.substr(tag, good.find("\r\n", tag + 2) - tag);
    std::vector<Hostile> copies = CutsOfTheLastSection(good, "MODUL4");
    // A cut hidden by a section behind it that the reader passes over is told the same.
    for (const Hostile& cut : CutsOfTheLastSection(good, "MODUL4")) {
        if (cut.told) copies.push_back({cut.name + "notes", cut.text + "[Notes]\r\nText=x\r\n", cut.place, true});
    }
    for (const Hostile& form : FormCopies(good, "MODUL4")) copies.push_back(form);
    copies.push_back({"device", Replaced(good, "[MODUL3]", "Device=5104", "Device=abc"),
                      "section MODUL3: key \"Device\" holds \"abc\", no type code"});
    // Cut right after "Device" the module has no slot: the station refuses it with the reason.
    for (Hostile& copy : copies) {
        if (copy.name == "cut1" || copy.name == "cut1notes") {
            copy.told = false;
            copy.place = "section MODUL4: module 1102 in slot 0, outside the slots 1 to 48";
        }
    }
    copies.push_back({"afterinfo", good.substr(0, good.find("[INFORMATION]\r\n") + 15),
                      "cut short in section INFORMATION: key \"Number of Modules\" and 7 more are missing"});
    copies.push_back({"aftermodul1", good.substr(0, good.find("[MODUL1]\r\n") + 10),
                      "cut short: sections MODUL2 to MODUL4 are missing"});
    copies.push_back({"aftermodul3", good.substr(0, good.find("[MODUL3]\r\n") + 10),
                      "cut short: section MODUL4 is missing"});
    copies.push_back({"keytwice", Replaced(good, "[MODUL2]", tagLine, tagLine + tagLine),
                      "key \"TagNo\" comes twice in section MODUL2, in line " + std::to_string(LineOf(good, tag) + 1) +
                          " and line " + std::to_string(LineOf(good, tag) + 2)});
    copies.push_back({"countabove", Replaced(good, "[INFORMATION]", "Number of Modules=4", "Number of Modules=5"),
                      "cut short: section MODUL5 is missing"});
    copies.push_back({"countbelow", Replaced(good, "[INFORMATION]", "Number of Modules=4", "Number of Modules=3"),
                      "section MODUL4, beyond the 3 modules of \"Number of Modules\""});
    // A name the reader does not take (lower case) with the text going on behind: the last
    // section is missing, not cut short; one in the middle is left out and told.
    copies.push_back({"lowerlast", Replaced(good, "[MODUL4]", "[MODUL4]", "[modul4]"), "section MODUL4 is missing"});
    copies.push_back({"lowermiddle", Replaced(good, "[MODUL3]", "[MODUL3]", "[modul3]"), "section MODUL3 is missing", true,
                      kLeftOut});
    // The sections in another order (MODUL2 last in the text), cut at a line end inside the
    // last: right after its header refused, after a key told as the last section's cuts are.
    const size_t second = good.find("[MODUL2]");
    const size_t third = good.find("[MODUL3]");
    const std::string moved = good.substr(0, second) + good.substr(third) + good.substr(second, third - second);
    for (Hostile cut : CutsOfTheLastSection(moved, "MODUL2")) {
        cut.name = "moved" + cut.name;
        // Cut right after "Device" the module has no slot: the station refuses it with the reason.
        if (cut.name == "movedcut1") {
            cut.told = false;
            cut.place = "section MODUL2: module 1101 in slot 0, outside the slots 1 to 48";
        }
        copies.push_back(cut);
    }
    std::vector<Hostile> part;
    for (size_t i = GetParam(); i < copies.size(); i += kHostileStationParts) part.push_back(copies[i]);
    copies = part;
    // The copies refused first; those taken change the station, which then opens the good file.
    std::stable_partition(copies.begin(), copies.end(), [](const Hostile& copy) { return !copy.told; });
    const std::vector<std::string> seen = Seen(*station);
    const std::vector<std::string> layout = Layout(*station);
    for (const Hostile& copy : copies) {
        SCOPED_TRACE(copy.name);
        const std::string file = Path(copy.name + ".rsx");
        qz::testing::WriteBytes(file, copy.text);
        if (copy.told) {
            // Loaded: the station holds the file's modules, and the one warning names the keys.
            ui.boxes.clear();
            ui.AnswerBox(copy.notice, IDOK);
            OpenStationFile(*station, file);
            EXPECT_EQ(Shown(), std::vector<std::string>{copy.notice + file + ", " + copy.place});
            ASSERT_NE(StationAt(1), nullptr);
            EXPECT_EQ(Layout(*StationAt(1)).size() + (copy.notice == kLeftOut ? 1 : 0), layout.size());
            ui.boxes.clear();
            OpenStationFile(*StationAt(1), Path("good.rsx"));
            EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(ui.boxes);
            station = StationAt(1);
            ASSERT_NE(station, nullptr);
            continue;
        }
        ExpectOpenRefused(station, file, copy.place, seen);
        // The file stays as it was; a save writes what the station holds, all of it.
        EXPECT_EQ(qz::testing::ReadBytes(file), copy.text);
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("after.rsx").c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
        EXPECT_EQ(qz::testing::ReadBytes(Path("after.rsx")), good);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}
INSTANTIATE_TEST_SUITE_P(Parts, HostileStationCopiesFlow, ::testing::Range(size_t{0}, kHostileStationParts));

// "Open station file" with a station file whose station section stands behind its module
// sections (an order that loads), cut at the line end behind each key of that section but the
// last, as saved and with LF line ends: refused naming the file and the first key the cut took,
// for the saved Qel station, a Zun station in firmware-5 mode whose comm unit has power supply 2
// and a redundant pair in both firmware modes; the station and the views stay as they were.
// Taken, the station's modes, redundancy and power supply (the comm unit's own with it) would
// have become 0 and been saved so. Whole, each file loads them, and "Save station in file" writes
// them back.
TEST_F(StationFileRefusalFlow, AStationSectionLastInTheTextCutAtALineEndIsRefused) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModulList* zun = Project().AddNewStation();
    CModulList* pair = Project().AddNewStation();
    POSITION pos = nullptr;
    auto* zunUnit = dynamic_cast<CModul0*>(zun->CreateModul(8205, pos, TRUE));
    CModul* zunModul = zun->CreateModul(1101, pos, TRUE);
    pos = nullptr;
    auto* first = dynamic_cast<CModul0*>(pair->CreateModul(8103, pos, FALSE));
    CModul* second = first != nullptr ? pair->AddModulCopy(first, pos, FALSE) : nullptr;
    CModul* pairModul = pair->CreateModul(1101, pos, FALSE);
    ASSERT_TRUE(zunUnit != nullptr && zunModul != nullptr && second != nullptr && pairModul != nullptr);
    zunUnit->SetPowerSupplyType(2);
    zunModul->SetSlot(1);
    zun->SetZun(TRUE);
    zun->SetFw5Mode(TRUE);
    zun->SetServiceBusAddress(2);
    first->SetRedundant(1);
    second->SetIsRedundant(TRUE);
    pair->SetFw5Mode(TRUE);
    pair->SetAppModeBit9(TRUE);
    pairModul->SetSlot(3);
    pair->SetServiceBusAddress(3);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    for (const auto& [saved, name] : {std::pair{zun, "zun.rsx"}, {pair, "pair.rsx"}}) {
        Select(saved->GetHead());
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
    }
    // The station section moved behind the others.
    const auto moved = [this](const std::string& name) {
        const std::string text = qz::testing::ReadBytes(Path(name));
        const size_t info = text.find("[INFORMATION]\r\n");
        const size_t end = text.find("\r\n[", info) + 2;
        EXPECT_TRUE(info == 0 && end > 2) << text;
        return text.substr(end) + text.substr(0, end);
    };
    const struct {
        const char* name;
        std::string text;
        const char* saved;  // what "Save station in file" writes of the whole file's station section
    } files[] = {
        {"qel", moved("good.rsx"), "App.-Modes=0\r\nZun Remote I/O=0\r\nRedundancy=0\r\nZun-PowerSupply=1\r\n"},
        {"zun", moved("zun.rsx"), "App.-Modes=256\r\nZun Remote I/O=1\r\nRedundancy=0\r\nZun-PowerSupply=2\r\n"},
        {"pair", moved("pair.rsx"), "App.-Modes=768\r\nZun Remote I/O=0\r\nRedundancy=1\r\nZun-PowerSupply=1\r\n"},
    };
    const std::vector<std::string> keys = {"Number of Modules", "App.-Modes", "Zun Remote I/O", "Redundancy",
                                           "Zun-PowerSupply", "File version", "Firmware version", "PIC version"};
    Select(station->GetHead());
    const std::vector<std::string> seen = Seen(*station);
    for (const auto& file : files) {
        const size_t info = file.text.find("[INFORMATION]\r\n");
        ASSERT_NE(info, std::string::npos);
        size_t end = info + 15;
        for (size_t k = 1; k < keys.size(); ++k) {
            end = file.text.find("\r\n", end) + 2;
            const size_t more = keys.size() - k - 1;
            const std::string place = "cut short in section INFORMATION: key \"" + keys[k] + "\"" +
                                      (more == 0 ? " is missing" : " and " + std::to_string(more) + " more are missing");
            std::string lf = file.text.substr(0, end);
            for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at)) lf.erase(at, 1);
            for (const auto& [form, text] : {std::pair{"", file.text.substr(0, end)}, {"lf", lf}}) {
                const std::string path = Path(file.name + std::to_string(k) + form + ".rsx");
                SCOPED_TRACE(path);
                qz::testing::WriteBytes(path, text);
                ExpectOpenRefused(station, path, place, seen);
                EXPECT_EQ(qz::testing::ReadBytes(path), text);
            }
        }
    }
    // Whole, each file gives its station section's values, and a save writes them.
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = Path(std::string(file.name) + "whole.rsx");
        qz::testing::WriteBytes(path, file.text);
        ui.boxes.clear();
        OpenStationFile(*station, path);
        EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(ui.boxes);
        station = nullptr;
        for (POSITION at = Project().GetHeadPosition(); at != nullptr;) {
            CModulList* each = Project().GetNextModulList(at);
            if (each->GetFileName() == CString((std::string(file.name) + "whole").c_str())) station = each;
        }
        ASSERT_NE(station, nullptr);
        Select(station->GetHead());
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("again.rsx").c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
        const std::string again = qz::testing::ReadBytes(Path("again.rsx"));
        EXPECT_NE(again.find(file.saved), std::string::npos) << again;
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "--screenshot OUT FILE" with a station file cut at a line end inside its last section: right
// after the section's header the refusal is told and no station is taken from it; after a key
// the station is taken and the keys that took their defaults are told (the message box is
// cancelled for the screenshot either way).
TEST_F(StationFileRefusalFlow, AScreenshotRunOfAStationFileCutAtALineEndTellsTheRefusalOrTheDefaults) {
    ASSERT_NE(SavedStation(), nullptr);
    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    EndProgram();
    for (const size_t at : {size_t(0), size_t(2)}) {
        const Hostile cut = CutsOfTheLastSection(good, "MODUL4").at(at);
        SCOPED_TRACE(cut.name);
        qz::testing::WriteBytes(Path("cut.rsx"), cut.text);
        ::testing::internal::CaptureStderr();
        const bool started = StartProgram({"--screenshot", Path("shot.png"), Path("cut.rsx")});
        Pump();
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        const std::string file = std::filesystem::path(Path("cut.rsx")).lexically_normal().string();
        EXPECT_NE(told.find("StationDtm: cancelling the message box for the screenshot: " +
                            (cut.told ? kMaybeCut : kRefusalErrorInFile) + file + ", " + cut.place + "\n"),
                  std::string::npos)
            << ::testing::PrintToString(told);
        bool taken = false;
        for (POSITION pos = Project().GetHeadPosition(); pos != nullptr;) {
            taken = taken || Project().GetNextModulList(pos)->GetFileName() == CString("cut");
        }
        EXPECT_EQ(taken, cut.told);
        EndProgram();
    }
}

// "Load project" with a copy of a project of two stations cut at every line end and right after
// its header, with CR or mixed line ends, a byte-order mark, its section or a key twice, a count
// above and below its stations, a station's key missing, a NUL byte first and last: each is
// refused naming the file and the place; no station is taken and the project has no name, so a
// save asks for one and does not write over the file.
TEST_F(StationFileRefusalFlow, HostileCopiesOfAProjectFileAreRefusedNamingThePlace) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModulList* second = AddStationWithOneModul();
    ASSERT_NE(second, nullptr);
    second->SetServiceBusAddress(2);
    Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string good = qz::testing::ReadBytes(Path("Plant.prj"));
    const std::vector<std::string> lines = LinesOf(good);
    ASSERT_EQ(lines.size(), 4u) << good;
    ASSERT_EQ(lines[1], "Anzahl Stationen=2");
    std::vector<Hostile> copies = {
        {"cut0", lines[0] + "\r\n", "cut short: key \"Anzahl Stationen\" is missing"},
        {"cut1", lines[0] + "\r\n" + lines[1] + "\r\n", "cut short: keys \"Station0\" to \"Station1\" are missing"},
        {"cut2", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n", "cut short: key \"Station1\" is missing"},
        {"sectiontwice", good + "[INFORMATION]\r\nAnzahl Stationen=1\r\n",
         "section INFORMATION comes twice, in line 1 and line 5"},
        {"keytwice", good + lines[2] + "\r\n",
         "key \"Station0\" comes twice in section INFORMATION, in line 3 and line 5"},
        {"countabove", Replaced(good, "[", "Stationen=2", "Stationen=3"), "cut short: key \"Station2\" is missing"},
        {"countbelow", Replaced(good, "[", "Stationen=2", "Stationen=1"),
         "key \"Station1\", beyond the 1 stations of \"Anzahl Stationen\""},
        {"nostation0", Replaced(good, "[", lines[2] + "\r\n", ""), "key \"Station0\" is missing"},
        // A name the reader does not take (lower case) with the text going on behind: not cut.
        {"lowercasekey", Replaced(good, "[", "Station1=", "station1="), "key \"Station1\" is missing"},
    };
    for (const Hostile& form : FormCopies(good, "INFORMATION")) copies.push_back(form);
    for (const Hostile& copy : copies) {
        SCOPED_TRACE(copy.name);
        const std::string file = Path(copy.name + ".prj");
        qz::testing::WriteBytes(file, copy.text);
        const std::string message = kRefusalErrorInFile + file + ", " + copy.place;
        ui.boxes.clear();
        ui.AnswerBox(kRefusalErrorInFile, IDOK);
        ui.AnswerBox("Your project data has changed", IDNO, true);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(ui::ID_FILE_LOAD_PROJECT);
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        EXPECT_EQ(Project().GetCount(), 0);
        EXPECT_TRUE(Project().GetProjectName().IsEmpty());
        EXPECT_EQ(qz::testing::ReadBytes(file), copy.text);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Open module file" with a copy of a saved module file cut at every line end of its section
// and right after its header, with CR or mixed line ends, a byte-order mark, its section or a key
// twice, a NUL byte first and last: each is refused naming the file and the place, the module
// keeps every value, and "Save module in file" afterwards writes the whole module over the copy.
// A file whose keys stray from the order the program writes them in (edited by hand, or written
// by an older program) still loads: the keys it lacks keep the module's values.
TEST_F(StationFileRefusalFlow, HostileCopiesOfAModulFileAreRefusedNamingThePlace) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModul* modul = nullptr;
    const std::string good = SavedModulFile(*station, modul);
    const std::string section = "Switch Amplifier, Ex, 2 Ch ";
    ASSERT_EQ(good.rfind("[" + section + "]\r\nDevice=1101\r\n", 0), 0u) << good;
    const size_t tag = good.find("\r\nTagNo=");
    const std::string tagLine = good.substr(tag, good.find("\r\n", tag + 2) - tag);
    std::vector<Hostile> copies = CutsOfTheLastSection(good, section);
    ASSERT_GT(copies.size(), 5u);
    for (const Hostile& form : FormCopies(good, section)) copies.push_back(form);
    copies.push_back({"sectiontwice", good + good,
                      "section " + section + " comes twice, in line 1 and line " +
                          std::to_string(LinesOf(good).size() + 1)});
    copies.push_back({"keytwice", Replaced(good, "[", tagLine, tagLine + tagLine),
                      "key \"TagNo\" comes twice in section " + section + ", in line " +
                          std::to_string(LineOf(good, tag) + 1) + " and line " + std::to_string(LineOf(good, tag) + 2)});
    // The copies refused first; those taken change the module.
    std::stable_partition(copies.begin(), copies.end(), [](const Hostile& copy) { return !copy.told; });
    const std::vector<std::string> seen = Seen(*station);
    const std::string values = ModulValues(*modul);
    ui.AnswerBox("Do you want to replace", IDYES, true);
    for (const Hostile& copy : copies) {
        SCOPED_TRACE(copy.name);
        modul->SetTagNo("KEPT");  // each copy starts from the same module
        modul->ClearModified();
        const std::string file = Path(copy.name + ".m11");
        qz::testing::WriteBytes(file, copy.text);
        if (copy.told) {
            // Taken: the module holds the file's TAG where the cut left it, and the one warning
            // names the keys that took their defaults.
            ui.boxes.clear();
            ui.AnswerBox(kMaybeCut, IDOK);
            Select(modul);
            ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
            Command(ui::ID_FILE_OPEN_MODUL);
            EXPECT_EQ(Shown(), std::vector<std::string>{kMaybeCut + file + ", " + copy.place});
            modul = station->GetAt(station->FindIndex(1));
            continue;
        }
        const std::string message = kRefusalErrorInFile + file + ", " + copy.place;
        ui.boxes.clear();
        ui.AnswerBox(kRefusalErrorInFile, IDOK);
        Select(modul);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(ui::ID_FILE_OPEN_MODUL);
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        EXPECT_EQ(ModulValues(*modul), values);
        EXPECT_FALSE(modul->IsModified());
        EXPECT_EQ(Seen(*station), seen);
        EXPECT_EQ(qz::testing::ReadBytes(file), copy.text);

        ui.boxes.clear();
        Select(modul);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(ui::ID_FILE_SAVE_MODUL);
        EXPECT_EQ(Shown(), std::vector<std::string>{});
        EXPECT_EQ(qz::testing::ReadBytes(file), Replaced(good, "[", "TagNo=FILE-TAG", "TagNo=KEPT"));
    }

    // Keys out of the writer's order: a hand-made file of two keys, and the saved file without
    // its "Remark" line (a key in the middle missing is no cut).
    const size_t remark = good.find("\r\nRemark=");
    ASSERT_NE(remark, std::string::npos);
    modul->SetRemark("MEMORY-REMARK");
    const struct {
        const char* name;
        std::string text;
    } loaded[] = {
        {"handmade", "[" + section + "]\r\nDevice=1101\r\nTagNo=FILE-TAG\r\n"},
        {"noremark", good.substr(0, remark) + good.substr(good.find("\r\n", remark + 2))},
    };
    for (const auto& copy : loaded) {
        SCOPED_TRACE(copy.name);
        const std::string file = Path(std::string(copy.name) + ".m11");
        qz::testing::WriteBytes(file, copy.text);
        modul->SetTagNo("KEPT");
        ui.boxes.clear();
        Select(modul);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(ui::ID_FILE_OPEN_MODUL);
        EXPECT_EQ(Shown(), std::vector<std::string>{});
        EXPECT_EQ(modul->GetTagNo(), "FILE-TAG");
        EXPECT_EQ(modul->GetRemark(), "MEMORY-REMARK");
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Import station" of a copy of an exported text: with CR or mixed line ends it is read whole
// (the station is as before); with a byte-order mark, or a NUL byte first or last, it is refused
// naming the file and the line, and the station stays as it was.
TEST_F(StationFileRefusalFlow, HostileCopiesOfAStationTextAreReadWholeOrRefused) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    station->GetHead()->SetTyp(8103);  // the text commands serve PROFIBUS comm units below x05
    Select(station->GetHead());
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); }, true);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("good.txt").c_str()); });
    Command(ui::ID_FILE_EXPORT_STATION);
    const std::string good = qz::testing::ReadBytes(Path("good.txt"));
    const std::vector<std::string> lines = LinesOf(good);
    ASSERT_EQ(lines.size(), 5u) << good;
    const std::vector<std::string> layout = Layout(*station);
    std::string crOnly = good;
    for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at)) crOnly.erase(at + 1, 1);
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string text;
        std::string place;  // empty: read whole
    } copies[] = {
        {"cr", crOnly, ""},
        {"mixed", Joined(lines, {"\n", "\r", "\r\n", "\n", "\r"}), ""},
        {"bom", "\xEF\xBB\xBF" + good, "line 1 begins with a UTF-8 byte-order mark (bytes EF BB BF)"},
        {"nulfirst", nul + good, "line 1 holds a NUL byte"},
        {"nulinside", Replaced(good, "\n1102\t", "\t5\t", "\t5" + nul + "\t"), "line 5 holds a NUL byte"},
        {"nullast", good + nul, "line 6 holds a NUL byte"},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.name);
        const std::string file = Path(std::string(copy.name) + ".txt");
        qz::testing::WriteBytes(file, copy.text);
        ui.boxes.clear();
        ui.AnswerBox(kRefusalErrorInFile, IDOK);
        Select(station->GetHead());
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(ui::ID_FILE_IMPORT_STATION);
        const std::vector<std::string> expected =
            copy.place.empty() ? std::vector<std::string>{} : std::vector<std::string>{kRefusalErrorInFile + file + ", " + copy.place};
        EXPECT_EQ(Shown(), expected);
        ASSERT_EQ(StationAt(1), station);
        EXPECT_EQ(Layout(*station), layout);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The default-data file "qnet.def" of the settings folder, damaged: a section or a key twice, CR
// or mixed line ends, a byte-order mark, a NUL byte first and last, its last line cut, cut right
// after its last section's header. At the
// program's start the message names the file and the place, and the prototypes take nothing
// from it; saving a module's values as default data from its dialog is refused with the same
// message and the file stays as it was. The whole file is read at the start.
TEST_F(StationFileRefusalFlow, ADamagedDefaultDataFileIsToldAndNeitherReadNorWrittenOver) {
    ASSERT_TRUE(StartProgram());
    CModulList* prototypes = App().GetDocument()->GetPrototypeList();
    ASSERT_GT(prototypes->GetCount(), 2);
    CModul* prototype = prototypes->GetAt(prototypes->FindIndex(1));
    const std::string section = prototype->GetDefaultDataSection().Str();
    const std::string builtIn = prototype->GetTagNo().Str();
    const std::string file = CMirexFile::GetWindowsDir().Str() + "qnet.def";
    EndProgram();
    const std::string good = "[" + section + "]\r\nTagNo=DEFAULT-TAG\r\nRemark=DEFAULT-REMARK\r\n";
    std::vector<Hostile> copies = FormCopies(good, section);
    copies.push_back({"sectiontwice", good + "[" + section + "]\r\nTagNo=SECOND\r\n",
                      "section " + section + " comes twice, in line 1 and line 4"});
    copies.push_back({"keytwice", good + "TagNo=SECOND\r\n",
                      "key \"TagNo\" comes twice in section " + section + ", in line 2 and line 4"});
    copies.push_back({"cutinside", good.substr(0, good.size() - 3), "cut short inside line 3 (section " + section + ")"});
    copies.push_back({"cutafterheader", "[" + section + "]\r\n",
                      "cut short in section " + section + ": key \"Device\" is missing"});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    for (const Hostile& copy : copies) {
        SCOPED_TRACE(copy.name);
        qz::testing::WriteBytes(file, copy.text);
        const std::string message = kRefusalErrorInFile + file + ", " + copy.place;
        ui.boxes.clear();
        ui.AnswerBox(kRefusalErrorInFile, IDOK);
        ASSERT_TRUE(StartProgram());
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        prototypes = App().GetDocument()->GetPrototypeList();
        EXPECT_EQ(prototypes->GetAt(prototypes->FindIndex(1))->GetTagNo(), builtIn);

        CModul* amp = NewStationsModul(1101);
        ASSERT_NE(amp, nullptr);
        ui.boxes.clear();
        ui.AnswerBox(kRefusalErrorInFile, IDOK);
        SaveAsDefaultData(amp, "Module Data: Switch Amplifier " + amp->GetLinePrefix().Str() + amp->GetDevice().Str());
        EXPECT_EQ(Shown(), std::vector<std::string>{message}) << ::testing::PrintToString(ui.events);
        EXPECT_EQ(qz::testing::ReadBytes(file), copy.text);
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
        ui.AnswerBox(kFlowStationFileRefusalNotSaved, IDNO, true);
        ui.AnswerBox("Your project data has changed", IDNO, true);
        EndProgram();
    }

    qz::testing::WriteBytes(file, good);
    ui.boxes.clear();
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Shown(), std::vector<std::string>{});
    prototypes = App().GetDocument()->GetPrototypeList();
    EXPECT_EQ(prototypes->GetAt(prototypes->FindIndex(1))->GetTagNo(), "DEFAULT-TAG");
    EXPECT_EQ(prototypes->GetAt(prototypes->FindIndex(1))->GetRemark(), "DEFAULT-REMARK");
}

// A default-data file cut at a line end inside its last kind's section: read, and the user told at
// the program's start which keys of that kind took the built-in defaults.
TEST_F(StationFileRefusalFlow, ADefaultDataFileCutAtALineEndIsReadAndTold) {
    ASSERT_TRUE(StartProgram());
    CModulList* prototypes = App().GetDocument()->GetPrototypeList();
    ASSERT_GT(prototypes->GetCount(), 2);
    CModul* prototype = prototypes->GetAt(prototypes->FindIndex(1));
    const std::string section = prototype->GetDefaultDataSection().Str();
    prototype->SetTagNo("DEFAULT-TAG");
    std::string whole;
    {
        model::ScopedProfileFile scratch{CString()};
        prototype->SaveCommonToStationFile(section.c_str());
        whole = scratch.File().GetMirexFile().GetText().Str();
    }
    const std::string file = CMirexFile::GetWindowsDir().Str() + "qnet.def";
    EndProgram();
    const size_t tag = whole.find("\r\nTagNo=");
    ASSERT_NE(tag, std::string::npos);
    const std::string cut = whole.substr(0, whole.find("\r\n", tag + 2) + 2);
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    qz::testing::WriteBytes(file, cut);
    ui.boxes.clear();
    ui.AnswerBox(kMaybeCut, IDOK, true);
    ASSERT_TRUE(StartProgram());
    const std::vector<std::string> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].rfind(kMaybeCut + file + ", section " + section + ": \"", 0), 0u) << shown[0];
    prototypes = App().GetDocument()->GetPrototypeList();
    EXPECT_EQ(prototypes->GetAt(prototypes->FindIndex(1))->GetTagNo(), "DEFAULT-TAG");
    EXPECT_EQ(qz::testing::ReadBytes(file), cut);
}

// A default-data file cut at a line end inside its last kind's section ("Valve-Driver"), told at
// the program's start: "Save as default data" of a binary output module (6115) from its dialog
// is refused, saying so with the keys the cut took, and the file stays as it was. Written into,
// the module's section would stand behind the cut, and no later start would see the cut: the
// keys it took would be lost for good. The next start tells the cut again.
TEST_F(StationFileRefusalFlow, DefaultDataAreNotSavedIntoADefaultDataFileCutAtALineEnd) {
    ASSERT_TRUE(StartProgram());
    CModulList* prototypes = App().GetDocument()->GetPrototypeList();
    CModul* valves = nullptr;
    for (POSITION pos = prototypes->GetHeadPosition(); pos != nullptr;) {
        CModul* prototype = prototypes->GetNext(pos);
        if (prototype->GetDefaultDataSection() == "Valve-Driver") valves = prototype;
    }
    ASSERT_NE(valves, nullptr);
    std::string whole;
    {
        model::ScopedProfileFile scratch{CString()};
        valves->SaveCommonToStationFile("Valve-Driver");
        whole = scratch.File().GetMirexFile().GetText().Str();
    }
    const std::string file = CMirexFile::GetWindowsDir().Str() + "qnet.def";
    EndProgram();
    // Cut behind its fourth key.
    size_t end = 0;
    for (int line = 0; line < 5; ++line) end = whole.find("\r\n", end) + 2;
    const std::string cut = whole.substr(0, end);
    const std::string place = CutsOfTheLastSection(whole, "Valve-Driver").at(4).place;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    qz::testing::WriteBytes(file, cut);
    ui.boxes.clear();
    ui.AnswerBox(kMaybeCut, IDOK);
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Shown(), std::vector<std::string>{kMaybeCut + file + ", " + place});

    CModul* output = NewStationsModul(6115);
    ASSERT_NE(output, nullptr);
    const std::string notSaved =
        "The file may have been cut short at a line end; these keys are missing. The default data were not saved "
        "into it:\n";
    ui.boxes.clear();
    ui.AnswerBox(notSaved, IDOK);
    SaveAsDefaultData(output, "Ger\xC3\xA4tedaten: Binary Output Type Qel-6115");
    EXPECT_EQ(Shown(), std::vector<std::string>{notSaved + file + ", " + place}) << ::testing::PrintToString(ui.events);
    EXPECT_EQ(qz::testing::ReadBytes(file), cut);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    ui.AnswerBox(kFlowStationFileRefusalNotSaved, IDNO, true);
    ui.AnswerBox("Your project data has changed", IDNO, true);
    EndProgram();

    ui.boxes.clear();
    ui.AnswerBox(kMaybeCut, IDOK);
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(Shown(), std::vector<std::string>{kMaybeCut + file + ", " + place});
}

// A folder on a file system of its own that is full: a small tmpfs mounted in a mount namespace
// of the calling thread (the one that runs the program), filled up; unmounted at the end and gone
// with the process in any case. Not made (Made() false) where the process may not mount.
class FullFolder {
public:
    // `before`: the files it holds, each with `content`, written before it is filled.
    FullFolder(const std::string& path, const std::vector<std::string>& before, const std::string& content)
        : m_path(path) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        std::filesystem::create_directories(path);
        if (::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k,mode=0777") != 0) return;
        m_mounted = true;
        for (const std::string& name : before) qz::testing::WriteBytes(path + "/" + name, content);
        const int fd = ::open((path + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::string block(4096, 'x');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        if (fd >= 0) ::close(fd);
    }
    ~FullFolder() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    bool Made() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

// "Save station in file", "Save project" and "Save module in file" onto a full disk: each says
// the file could not be written, with the system's reason; the old file stays as it was and the
// station stays unsaved.
TEST_F(StationFileRefusalFlow, ASaveOntoAFullDiskSaysTheFileCouldNotBeWritten) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    const std::string old = "[INFORMATION]\r\nAnzahl Stationen=0\r\n";
    const std::string folder = Path("full");
    FullFolder full(folder, {"old.rsx", "old.prj", "old.m11"}, old);
    if (!full.Made()) GTEST_SKIP() << "no tmpfs can be mounted here";
    station->GetHead()->SetTagNo("CHANGED");
    station->SetUnsaved();
    const struct {
        UINT command;
        const char* file;
        const CObject* selected;
    } saves[] = {
        {ui::ID_FILE_SAVE_STATION, "old.rsx", station->GetHead()},
        {ui::ID_FILE_SAVE_PROJECT, "old.prj", station->GetHead()},
        {ui::ID_FILE_SAVE_MODUL, "old.m11", station->GetAt(station->FindIndex(1))},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.file);
        const std::string file = folder + "/" + save.file;
        const std::string message = "The file " + file + " could not be written: " + std::strerror(ENOSPC);
        ui.boxes.clear();
        ui.AnswerBox("The file ", IDOK);
        ui.AnswerBox("Do you want to replace", IDYES, true);
        Select(save.selected);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        Command(save.command);
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        EXPECT_EQ(qz::testing::ReadBytes(file), old);
        EXPECT_TRUE(station->IsUnsaved());
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "Open station file", "Load project", "Open module file" and "Import station" of a file the user
// may not read: the message gives the system's reason; nothing is taken from it.
TEST_F(StationFileRefusalFlow, AFileTheUserMayNotReadIsNamedWithTheSystemsReason) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    station->GetHead()->SetTyp(8103);  // the text commands serve PROFIBUS comm units below x05
    CModul* modul = station->GetAt(station->FindIndex(1));
    const std::vector<std::string> layout = Layout(*station);
    const CString tag = modul->GetTagNo();
    const struct {
        UINT command;
        const char* file;
        const CObject* selected;
    } opens[] = {
        {ui::ID_FILE_OPEN_STATION, "locked.rsx", station->GetHead()},
        {ui::ID_FILE_OPEN_MODUL, "locked.m11", modul},
        {ui::ID_FILE_IMPORT_STATION, "locked.txt", station->GetHead()},
        {ui::ID_FILE_LOAD_PROJECT, "locked.prj", nullptr},
    };
    ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); }, true);
    ui.AnswerBox("Your project data has changed", IDNO, true);
    for (const auto& open : opens) {
        SCOPED_TRACE(open.file);
        const std::string file = Path(open.file);
        qz::testing::WriteBytes(file, qz::testing::ReadBytes(Path("good.rsx")));
        ::chmod(file.c_str(), 0);
        const std::string message =
            "The file " + file + " could not be opened because of the following error:\n" + std::strerror(EACCES);
        ui.boxes.clear();
        ui.AnswerBox("The file ", IDOK);
        if (open.selected != nullptr) Select(open.selected);
        ui.OnFile([&file](plat::FileDialogDriver& f) { f.Answer(file.c_str()); });
        {
            qz::testing::ScopedUnprivileged user;
            ASSERT_TRUE(user.Ok());
            Command(open.command);
        }
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        if (open.command != ui::ID_FILE_LOAD_PROJECT) {
            EXPECT_EQ(Layout(*station), layout);
            EXPECT_EQ(modul->GetTagNo(), tag);
        }
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
