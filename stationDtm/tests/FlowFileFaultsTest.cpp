// Files that break in the user's hands: a station text cut short, with old line ends or with two
// records for one slot; a save over a write-protected file; a project whose count is no number or
// that names a station file with an endless name; a module file that is no file to read.

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

const std::string kErrorInFile = "Error detected in the file.\nLoading will be interrupted !\n";

class FileFaultsFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    // The file's path as the program names it.
    std::string File(const std::string& name) const { return std::filesystem::path(Path(name)).lexically_normal().string(); }

    // The station at address 1 from the simulator, saved as a project, so no question comes.
    CModulList* LinkedStation() {
        EXPECT_TRUE(StartProgram());
        LinkInstrument(1, 1);
        CModulList* station = StationAt(1);
        if (station == nullptr) return nullptr;
        Select(station->GetHead());
        LoadAll();
        station = StationAt(1);
        if (station == nullptr || station->GetCount() < 3) return nullptr;
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
        return station;
    }
    void ExportStation(CModulList* station, const std::string& path) {
        Select(station->GetHead());
        ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
        ui.OnFile([path](plat::FileDialogDriver& f) { f.Answer(path.c_str()); });
        Command(ui::ID_FILE_EXPORT_STATION);
    }
    void ImportStation(CModulList* station, const std::string& path) {
        Select(station->GetHead());
        ui.OnDialog("Export / Import", [](plat::DialogDriver& d) { d.Click(IDOK); });
        ui.OnFile([path](plat::FileDialogDriver& f) { f.Answer(path.c_str()); });
        Command(ui::ID_FILE_IMPORT_STATION);
    }
    static int LineCount(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }
    // The message boxes shown, without the save question an import asks first.
    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const std::string& box : ui.boxes)
            if (box.rfind(kSaveQuestion, 0) != 0) shown.push_back(box);
        return shown;
    }
    static constexpr const char* kSaveQuestion = "The actual Comm Unit configuration has changed";
};

// A cut text and two records for one slot are refused, naming the file, the line and why, and the
// station keeps every module; old Macintosh line ends read as any other; a file of random bytes
// is named with its wrong separator.
TEST_F(FileFaultsFlow, TheTextImportRefusesABrokenFileAndKeepsTheStation) {
    CModulList* station = LinkedStation();
    ASSERT_NE(station, nullptr);
    ServeTextFile(*station);
    const std::vector<std::string> layout = Layout(*station);
    ASSERT_GE(layout.size(), 3u);
    ExportStation(station, Path("one.txt"));
    const std::string text = qz::testing::ReadBytes(Path("one.txt"));
    // The last module's record (of several lines) once more: its slot is filled twice.
    const std::string lastCode = layout.back().substr(layout.back().find(':') + 1);
    const size_t lastRecord = text.rfind("\n" + lastCode + "\t");
    ASSERT_NE(lastRecord, std::string::npos) << text;
    const std::string twice = text + text.substr(lastRecord + 1);
    const int lastRecordLine = LineCount(text.substr(0, lastRecord + 1)) + 1;
    const std::string cut = text.substr(0, lastRecord + 1 + lastCode.size() + 2);  // "1108\t0"
    std::string old = text;
    old.erase(std::remove(old.begin(), old.end(), '\n'), old.end());
    qz::testing::WriteBytes(Path("cut.txt"), cut);
    qz::testing::WriteBytes(Path("twice.txt"), twice);
    qz::testing::WriteBytes(Path("old.txt"), old);
    qz::testing::WriteBytes(Path("random.bin"), std::string("v\x93\x01\xff\r\n\x7f", 7));
    // The last record's type code with a letter for its first digit: no number, not left out.
    std::string letter = text;
    letter[lastRecord + 1] = 'x';
    qz::testing::WriteBytes(Path("letter.txt"), letter);
    ui.AnswerBox(kSaveQuestion, IDNO, true);

    const struct {
        const char* file;
        std::string message;
    } refused[] = {
        {"cut.txt", kErrorInFile + Path("cut.txt") + ", line " + std::to_string(lastRecordLine) +
                        ": the record has no line end"},
        {"twice.txt", kErrorInFile + Path("twice.txt") + ", line " + std::to_string(LineCount(text) + 1) +
                          ": the record is for slot " + layout.back().substr(0, layout.back().find(':')) +
                          ", which the record in line " + std::to_string(lastRecordLine) + " fills"},
        {"letter.txt", kErrorInFile + Path("letter.txt") + ", line " + std::to_string(lastRecordLine) +
                           ": the type code \"x" + lastCode.substr(1) + "\" is no number"},
        {"random.bin",
         "Wrong separator v detected. Import of data is not possible. Operation is interrupted.\n" + Path("random.bin")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        ui.boxes.clear();
        ui.AnswerBox(r.message.substr(0, 20), IDOK);
        ImportStation(station, Path(r.file));
        EXPECT_EQ(Shown(), std::vector<std::string>{r.message});
        ASSERT_EQ(StationAt(1), station);
        EXPECT_EQ(Layout(*station), layout);
    }

    ui.boxes.clear();
    ImportStation(station, Path("old.txt"));
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(ui.boxes);
    ASSERT_NE(StationAt(1), nullptr);
    EXPECT_EQ(Layout(*StationAt(1)), layout);

    // The comm unit's record twice (a line copied by hand): the second is the redundant unit,
    // not a second primary unit that would keep the station from being stored.
    const size_t unitRecord = text.find('\n') + 1;
    const std::string unitLine = text.substr(unitRecord, text.find('\n', unitRecord) + 1 - unitRecord);
    qz::testing::WriteBytes(Path("unit.txt"), text.substr(0, unitRecord) + unitLine + text.substr(unitRecord));
    ui.boxes.clear();
    ImportStation(StationAt(1), Path("unit.txt"));
    EXPECT_TRUE(Shown().empty()) << ::testing::PrintToString(ui.boxes);
    station = StationAt(1);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(station->GetCount(), INT_PTR(layout.size() + 1));
    EXPECT_FALSE(station->GetHead()->IsRedundant());
    const CModul* second = station->GetAt(station->FindIndex(1));
    EXPECT_TRUE(CModulList::IsCommUnit(second));
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Values a module's section cannot hold, put into a station file by hand, load as the keys'
// defaults: the station shows them and saves them, and would download them.
TEST_F(FileFaultsFlow, CommonKeysOutOfRangeLoadTheirDefaults) {
    CModulList* station = LinkedStation();
    ASSERT_NE(station, nullptr);
    std::string text = qz::testing::ReadBytes(Path("PlantSlave1.rsx"));
    const size_t active = text.find("\r\nActive=");  // the first I/O module's section
    ASSERT_NE(active, std::string::npos) << text;
    const size_t end = text.find("\r\n[", active);
    std::string section = text.substr(active, end - active);
    const auto replace = [&section](const std::string& key, const std::string& value) {
        const size_t at = section.find("\r\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t valueAt = at + 3 + key.size();
        section.replace(valueAt, section.find("\r\n", valueAt) - valueAt, value);
    };
    replace("Active", "-1");
    replace("Runswap Status Delete", "255");
    replace("Map Offset Out", "4294967295");
    replace("Map Offset In", "70000");
    text.replace(active, end - active, section);
    qz::testing::WriteBytes(Path("PlantSlave1.rsx"), text);

    Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
    Pump();
    ui.boxes.clear();
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    EXPECT_TRUE(ui.boxes.empty()) << ::testing::PrintToString(ui.boxes);
    station = StationAt(1);
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetAt(station->FindIndex(1));
    EXPECT_TRUE(modul->IsActive());
    EXPECT_EQ(modul->GetRunswapStatus() & 0xFF, 0);
    EXPECT_EQ(modul->GetModbusAdressOut(), 0);
    EXPECT_EQ(modul->GetMapOffsetIn(), 0);

    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Again.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    const std::string again = qz::testing::ReadBytes(Path("AgainSlave1.rsx"));
    const size_t againActive = again.find("\r\nActive=");
    ASSERT_NE(againActive, std::string::npos);
    const std::string saved = again.substr(againActive, again.find("\r\n[", againActive) - againActive);
    for (const char* line : {"\r\nActive=1\r\n", "\r\nRunswap Status Delete=0\r\n", "\r\nMap Offset Out=0\r\n",
                             "\r\nMap Offset In=0\r\n"}) {
        EXPECT_NE((saved + "\r\n").find(line), std::string::npos) << line << " in " << saved;
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A project save leaves a station file marked read-only as it was and says so.
TEST_F(FileFaultsFlow, AProjectSaveLeavesAWriteProtectedStationFile) {
    CModulList* station = LinkedStation();
    ASSERT_NE(station, nullptr);
    const std::string file = Path("PlantSlave1.rsx");
    const std::string saved = qz::testing::ReadBytes(file);
    ASSERT_FALSE(saved.empty());
    ::chmod(file.c_str(), 0444);
    station->GetHead()->SetTagNo("CHANGED");
    station->SetUnsaved();
    Project().SetModified();

    ui.boxes.clear();
    ui.AnswerBox("The file " + file + " could not be written: " + std::strerror(EACCES), IDOK);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("Plant.prj").c_str()); });
    Command(ui::ID_FILE_SAVE_PROJECT);
    EXPECT_EQ(ui.boxes.size(), 1u) << ::testing::PrintToString(ui.boxes);
    EXPECT_EQ(qz::testing::ReadBytes(file), saved);
    EXPECT_TRUE(Project().IsModified());
    EXPECT_TRUE(station->IsUnsaved());
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// A station count that is no number is refused as a count out of range is; a station name of a
// megabyte is named cut short.
TEST_F(FileFaultsFlow, AProjectWithABadCountOrAnEndlessNameIsReportedBriefly) {
    qz::testing::WriteBytes(Path("abc.prj"), "[INFORMATION]\r\nAnzahl Stationen=abc\r\nStation0=x\r\n");
    ui.AnswerBox("Error detected in the file", IDOK);
    ASSERT_TRUE(StartProgram({Path("abc.prj")}));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{kErrorInFile + File("abc.prj") +
                                                 ", key \"Anzahl Stationen\" holds \"abc\", no station count from 0 to 120"});
    EXPECT_TRUE(Project().GetProjectName().IsEmpty());
    EndProgram();

    qz::testing::WriteBytes(Path("long.prj"),
                            "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=" + std::string(1 << 20, 'n') + "\r\n");
    ui.boxes.clear();
    ui.AnswerBox("The project names the station file", IDOK);
    ASSERT_TRUE(StartProgram({Path("long.prj")}));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].find("\"" + std::string(80, 'n') + "...\""), std::string::npos);
    EXPECT_LT(ui.boxes[0].size(), 300u);
}

// A module file that is a pipe, a device or a file the user may not read is named as a file that
// could not be opened, not as one of another module kind.
TEST_F(FileFaultsFlow, AModulFileThatCannotBeReadIsReportedAsNotOpened) {
    CModulList* station = LinkedStation();
    ASSERT_NE(station, nullptr);
    CModul* modul = station->GetAt(station->FindIndex(1));
    const CString tag = modul->GetTagNo();
    ::unlink(Path("pipe.m11").c_str());
    ASSERT_EQ(::mkfifo(Path("pipe.m11").c_str(), 0600), 0);
    ::unlink(Path("zero.m11").c_str());
    ASSERT_EQ(::symlink("/dev/zero", Path("zero.m11").c_str()), 0);
    std::filesystem::create_directories(Path("folder.m11"));
    for (const char* name : {"pipe.m11", "zero.m11", "folder.m11"}) {
        SCOPED_TRACE(name);
        const std::string message = "The file " + Path(name) + " could not be opened because of the following error:\n";
        ui.boxes.clear();
        ui.AnswerBox(message, IDOK);
        Select(modul);
        ui.OnFile([this, name](plat::FileDialogDriver& f) { f.Answer(Path(name).c_str()); });
        Command(ui::ID_FILE_OPEN_MODUL);
        ASSERT_EQ(ui.boxes.size(), 1u) << ::testing::PrintToString(ui.boxes);
        EXPECT_EQ(ui.boxes[0].rfind(message, 0), 0u) << ui.boxes[0];
        EXPECT_EQ(modul->GetTagNo(), tag);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
