// Station, project, module and text files the program refuses, opened as a user does: two modules
// in one slot, a two-slot module over the next, a file cut short, a text whose record names slot
// 99 or carries a TAG of a megabyte, an empty text. Each is named once, with the file and the
// place in it, and the station and the views stay as they were.

#include <algorithm>
#include <filesystem>

#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

const std::string kErrorInFile = "Error detected in the file.\nLoading will be interrupted !\n";
constexpr const char* kNotSaved = "The actual Comm Unit configuration has changed";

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
        ui.AnswerBox(kNotSaved, IDNO, true);
        return station;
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
            if (box.rfind(kNotSaved, 0) != 0) shown.push_back(box);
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
        {"twice.rsx", Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=1\r\n"), "slot 1 (section MODUL4)"},
        {"overlap.rsx", Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=4\r\n"), "slot 4 (section MODUL4)"},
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
        const std::string message = kErrorInFile + Path(r.file) + ", " + r.place;
        ui.boxes.clear();
        ui.AnswerBox(message, IDOK);
        Select(station->GetHead());
        ui.OnFile([this, &r](plat::FileDialogDriver& f) { f.Answer(Path(r.file).c_str()); });
        Command(ui::ID_FILE_OPEN_STATION);
        EXPECT_EQ(Shown(), std::vector<std::string>{message});
        ASSERT_EQ(StationAt(1), station);
        EXPECT_EQ(Seen(*station), seen);
    }

    ui.boxes.clear();
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("good.rsx").c_str()); });
    Command(ui::ID_FILE_OPEN_STATION);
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
    ui.AnswerBox(kErrorInFile, IDOK, true);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    std::vector<std::string> shown = Shown();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         kErrorInFile + Path("PlantSlave1.rsx") + ", slot 3 (section MODUL4)",
                         kErrorInFile + Path("PlantSlave2.rsx") + ", cut short in section MODUL2",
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
    const std::string message = kErrorInFile + Path("nul.prj") + ", line 3 (section INFORMATION) holds a NUL byte";
    ui.boxes.clear();
    ui.AnswerBox(message, IDOK);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("nul.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    EXPECT_EQ(Shown(), std::vector<std::string>{message});
    EXPECT_EQ(Project().GetCount(), 0);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// "File" > "Import station" of a text whose record names slot 99, one with a TAG of a megabyte,
// one with a TAG holding a NUL byte and an empty one: each message names the file (and the record's line), the station and the
// views stay as they were.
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
         kErrorInFile + Path("slot99.txt") + ", line " + std::to_string(line)},
        {"longtag.txt", longTag,
         "The module in slot 5 holds an invalid value in the field \"TagNo\".\nThe import will be interrupted !\n" +
             Path("longtag.txt") + ", line " + std::to_string(line)},
        {"nultag.txt", nulTag, kErrorInFile + Path("nultag.txt") + ", line " + std::to_string(line) + " holds a NUL byte"},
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

// A module file cut inside its last line, opened for a module, and a station file with two
// sections for one slot, taken for the engineering parameters, are refused naming the file and
// the place; the module keeps its values.
TEST_F(StationFileRefusalFlow, AModulFileCutShortAndEngineeringParametersOfTwoSectionsForASlotAreRefused) {
    CModulList* station = SavedStation();
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetAt(station->FindIndex(1));
    ASSERT_EQ(modul->GetTyp(), 1101);
    modul->SetTagNo("FILE-TAG");
    Select(modul);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("whole.m11").c_str()); });
    Command(ui::ID_FILE_SAVE_MODUL);
    const std::string whole = qz::testing::ReadBytes(Path("whole.m11"));
    ASSERT_GT(whole.size(), 10u);
    qz::testing::WriteBytes(Path("cut.m11"), whole.substr(0, whole.size() - 3));
    modul->SetTagNo("KEPT");

    const std::string cutMessage = kErrorInFile + Path("cut.m11") + ", cut short";
    ui.boxes.clear();
    ui.AnswerBox(cutMessage, IDOK);
    Select(modul);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("cut.m11").c_str()); });
    Command(ui::ID_FILE_OPEN_MODUL);
    EXPECT_EQ(Shown(), std::vector<std::string>{cutMessage});
    EXPECT_EQ(modul->GetTagNo(), "KEPT");

    const std::string good = qz::testing::ReadBytes(Path("good.rsx"));
    qz::testing::WriteBytes(Path("twice.rsx"), Replaced(good, "[MODUL4]", "\r\nSlot=5\r\n", "\r\nSlot=1\r\n"));
    const std::string twiceMessage = kErrorInFile + Path("twice.rsx") + ", slot 1 (section MODUL4)";
    ui.boxes.clear();
    ui.AnswerBox(twiceMessage, IDOK);
    Select(station->GetHead());
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("twice.rsx").c_str()); });
    ui.OnFile([](plat::FileDialogDriver& f) { f.Cancel(); });  // the file dialog again
    Command(ui::ID_FILE_LOAD_ENGINEERING);
    EXPECT_EQ(Shown(), std::vector<std::string>{twiceMessage});
    EXPECT_EQ(modul->GetTagNo(), "KEPT");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
