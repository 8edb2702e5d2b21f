// Projects and engineering parameters: loading a project with stations that fail or are
// refused, saving it under the project's station names, and taking the module parameters of a
// station file slot by slot.

#include <filesystem>
#include <tuple>

#include "model/StationFile.h"
#include "ui/tests/FileCommandsTestSupport.h"

namespace filecmdtest {
namespace {

// Drives the load, save and engineering commands from end to end. A test writes project or station
// files, scripts the answers to the file dialogs and message boxes, runs the command and then
// compares the station list, the module remarks or the bytes on disk. The answers have to be
// scripted before the command, because the dialogs open while it runs. EngineeringTest builds on
// the same fixture and adds a writer for station files whose count and sections can disagree.
class ProjectCommandsTest : public FileCommandsTest {
protected:
    // Station files "good.rsx" (TAG GOOD, address 7) and "other.rsx" (TAG OTHER, address 8).
    void WriteStationFiles() {
        for (const auto& [name, address] : {std::pair<const char*, int>{"GOOD", 7}, {"OTHER", 8}}) {
            CModulList* source = AddStation(address, name, {{1, 1101}});
            // The comparison goes through std::string because name is a plain pointer; == on two
            // pointers would compare addresses, not text.
            std::string file = Path(name == std::string("GOOD") ? "good.rsx" : "other.rsx");
            ASSERT_TRUE(source->SaveStationFile(file.c_str()));
            DropStation(source);
        }
    }
    // Lists the tags from the head of the project, so the station added last comes first. Each
    // station must have a comm unit, since its tag is read without a null check.
    std::vector<std::string> StationTags() {
        std::vector<std::string> tags;
        // GetNextModulList moves pos on, which is why the loop has no step of its own.
        for (POSITION pos = Project().GetHeadPosition(); pos != nullptr;) {
            tags.push_back(Project().GetNextModulList(pos)->GetCommUnit()->GetTagNo().Str());
        }
        return tags;
    }
    // Loads path through the menu command and also checks what the file dialog was asked for.
    // Boxes lists the messages expected on the way; left empty, it expects none.
    void LoadProjectFile(const std::string& path, const Boxes& boxes = {}) {
        ui.OnFileDialog([path](plat::FileDialogDriver& f) {
            EXPECT_TRUE(f.Request().open);
            EXPECT_EQ(f.Request().defaultExt, CString("prj"));
            EXPECT_EQ(f.Request().fileName, CString("*.prj"));
            f.Answer(path.c_str());
        });
        ExpectBoxes(boxes);
        Command(ui::ID_FILE_LOAD_PROJECT);
    }
};

TEST_F(ProjectCommandsTest, AStationThatFailsOrIsRefusedIsLeftOut) {
    WriteStationFiles();
    AddStation(1, "BEFORE");  // the old project goes first
    // Of the four entries, Station0 and Station3 can load, Station1 has no file and Station2 is
    // refused for its name alone. The refused name stands ahead of the missing file in the
    // expected boxes, as it does when names are judged before station files are opened.
    qz::testing::WriteBytes(Path("plant.prj"),
                            "[INFORMATION]\r\nAnzahl Stationen=4\r\nStation0=good\r\nStation1=missing\r\n"
                            "Station2=../good\r\nStation3=other\r\n");
    LoadProjectFile(Path("plant.prj"),
                    {{"\"../good\", which is not a plain file name", IDOK}, {"could not be opened", IDOK}});
    EXPECT_EQ(StationTags(), (std::vector<std::string>{"OTHER", "GOOD"})) << "each station joins at the head";
    EXPECT_EQ(Project().GetProjectName(), CString("plant"));
    // The head is "other", the last station loaded. Describe gives code/slot/text, with the comm
    // unit at slot 0 and the 1101 module at slot 1.
    CModulList* other = static_cast<CStation*>(Project().GetHead())->GetModulList();
    EXPECT_EQ(other->GetFileName(), CString("other"));
    EXPECT_EQ(Describe(*other), (std::vector<std::string>{"8105/0/OTHER", "1101/1/"}));
    EXPECT_EQ(list->GetRecentFiles().Get(0), CString(Path("plant.prj").c_str()));
}

TEST_F(ProjectCommandsTest, NoStationsOrTooManyLeaveTheProjectEmpty) {
    AddStation(1, "BEFORE");
    qz::testing::WriteBytes(Path("none.prj"), "[INFORMATION]\r\nAnzahl Stationen=0\r\n");
    LoadProjectFile(Path("none.prj"));
    EXPECT_EQ(Project().GetCount(), 0);

    // A station is put back before each load; otherwise a count of 0 could be left over from the
    // load before.
    AddStation(1, "BEFORE");
    qz::testing::WriteBytes(Path("uncounted.prj"), "[INFORMATION]\r\nStation0=good\r\n");
    LoadProjectFile(Path("uncounted.prj"), {{"uncounted.prj, key \"Anzahl Stationen\" is missing", IDOK}});
    EXPECT_EQ(Project().GetCount(), 0) << "without a station count (not cut: the text goes on) the project is refused";

    AddStation(1, "BEFORE");
    // Only 121 is tried here, so the test does not pin down the largest count that is accepted.
    qz::testing::WriteBytes(Path("many.prj"), "[INFORMATION]\r\nAnzahl Stationen=121\r\n");
    LoadProjectFile(Path("many.prj"), {{"Error detected in the file", IDOK}});
    EXPECT_EQ(Project().GetCount(), 0);
}

TEST_F(ProjectCommandsTest, LoadingAsksToSaveAModifiedProjectAndCancelStops) {
    AddStation(1, "KEEP");
    Project().SetModified();
    ExpectBox("Your project data has changed", IDCANCEL);
    // No file dialog is scripted: Cancel has to end the command before one opens.
    Command(ui::ID_FILE_LOAD_PROJECT);
    EXPECT_EQ(StationTags(), std::vector<std::string>{"KEEP"});
}

TEST_F(ProjectCommandsTest, SavingNamesEveryStationAfterTheProjectAndWritesTheFiles) {
    CModulList* first = AddStation(5, "FIVE");
    // A name from elsewhere, to show that saving replaces it with project name, "Slave" and
    // address: Plant and 5 give PlantSlave5.
    first->SetFileName("opened-elsewhere");
    AddStation(3, "THREE");
    Project().SetModified();
    ui.OnFileDialog([&](plat::FileDialogDriver& f) {
        EXPECT_FALSE(f.Request().open);
        EXPECT_EQ(f.Request().fileName, CString("*.prj"));
        f.Answer(Path("Plant.prj").c_str());
    });
    Command(ui::ID_FILE_SAVE_PROJECT);
    // Stations are numbered from the head of the list. Address 3 was added last and stands at the
    // head, so it becomes Station0.
    EXPECT_EQ(qz::testing::ReadBytes(Path("Plant.prj")),
              "[INFORMATION]\r\nAnzahl Stationen=2\r\nStation0=PlantSlave3\r\nStation1=PlantSlave5\r\n");
    EXPECT_TRUE(std::filesystem::exists(Path("PlantSlave3.rsx")));
    EXPECT_TRUE(std::filesystem::exists(Path("PlantSlave5.rsx")));
    EXPECT_EQ(first->GetFileName(), CString("PlantSlave5"));
    EXPECT_FALSE(Project().IsModified());
    EXPECT_EQ(list->GetRecentFiles().Get(0), CString(Path("Plant.prj").c_str()));

    // Loading it back gives the same stations.
    LoadProjectFile(Path("Plant.prj"));
    // The order is reversed by the round trip: PlantSlave3 is read first, then PlantSlave5 joins
    // in front of it. No save question is expected either, as the save cleared the modified flag.
    EXPECT_EQ(StationTags(), (std::vector<std::string>{"FIVE", "THREE"}));
}

TEST_F(ProjectCommandsTest, AFailedSaveStopsAtTheFirstStationAndKeepsEveryFlag) {
    AddStation(5, "FIVE")->SetUnsaved();
    AddStation(3, "THREE")->SetUnsaved();
    Project().SetModified();
    std::vector<std::string> folders;
    folders.push_back(Path("blocked"));
    // A folder in the file's place makes the write fail even for the superuser, so this case runs
    // under every account.
    std::filesystem::create_directories(Path("blocked/PlantSlave3.rsx"));  // the first station's file is a folder
    if (::geteuid() != 0) {
        // A folder that cannot be written (its permissions bind all but the superuser).
        std::filesystem::create_directories(Path("readonly"));
        ::chmod(Path("readonly").c_str(), 0555);
        folders.push_back(Path("readonly"));
    }
    for (const std::string& folder : folders) {
        ui.AnswerFileDialog((folder + "/Plant.prj").c_str());
        ExpectBox("could not be written", IDOK);
        Command(ui::ID_FILE_SAVE_PROJECT);
        // Address 3 is at the head and is written first, so a file for address 5 would mean that
        // saving went on after the failure.
        EXPECT_FALSE(std::filesystem::exists(folder + "/PlantSlave5.rsx")) << folder;
        EXPECT_TRUE(Project().IsModified()) << folder;
        for (POSITION pos = Project().GetHeadPosition(); pos != nullptr;) {
            EXPECT_TRUE(Project().GetNextModulList(pos)->IsModified()) << folder;
        }
    }
    ::chmod(Path("readonly").c_str(), 0755);
}

TEST_F(ProjectCommandsTest, TheOnlineHalfSavesTheProjectThroughTheFrame) {
    AddStation(2, "TWO");
    ui.AnswerFileDialog(Path("Online.prj").c_str());
    // Calls the frame directly instead of sending the menu command; the project file must have the
    // same form.
    frame->SaveProject();
    EXPECT_EQ(qz::testing::ReadBytes(Path("Online.prj")),
              "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=OnlineSlave2\r\n");
}

// ---- engineering parameters --------------------------------------------------------------------

class EngineeringTest : public ProjectCommandsTest {
protected:
    // A file with a count and the given sections (slot, device, remark).
    void WriteFile(const std::string& name, int count, std::vector<std::tuple<int, int, const char*>> sections) {
        std::string text = "[INFORMATION]\r\nNumber of Modules=" + std::to_string(count) + "\r\n";
        int number = 1;
        for (const auto& [slot, device, tag] : sections) {
            // Sections are numbered by their place in the list, not by slot: a third entry for
            // slot 1 becomes MODUL3. Remark is written last in each section, which the test of cut
            // files relies on.
            text += "[MODUL" + std::to_string(number++) + "]\r\nDevice=" + std::to_string(device) +
                    "\r\nSlot=" + std::to_string(slot) + "\r\nRemark=" + tag + "\r\n";
        }
        qz::testing::WriteBytes(Path(name), text);
    }
};

TEST_F(EngineeringTest, ModulesTakeTheirSlotsParametersAndMismatchesAreNamed) {
    CModulList* station = AddStation(3, "ENG", {{1, 1101}, {2, 1102}});
    SelectFirstStation();
    WriteFile("zero.rsx", 0, {});
    // The count of 4 differs from the station's three modules, comm unit included. Slot 1 matches,
    // slot 2 holds another device, and slots 4 and 5 do not exist in the station.
    WriteFile("eng.rsx", 4, {{1, 1101, "FROM-FILE"}, {2, 3101, "WRONG"}, {4, 1101, "NOWHERE"}, {5, 1101, "GONE"}});
    // The answers follow one single command: a count of 0 is an error and brings the dialog back,
    // No to the difference does the same, and only Yes goes on to the slots.
    ui.AnswerFileDialog(Path("zero.rsx").c_str());
    ExpectBox("Error detected in the file", IDOK);
    ui.AnswerFileDialog(Path("eng.rsx").c_str());
    ExpectBox("There is a difference between the number of modules", IDNO);  // the dialog again
    ui.AnswerFileDialog(Path("eng.rsx").c_str());
    ExpectBox("There is a difference between the number of modules", IDYES);
    ExpectBox("The devices at slot 2 don't agree (documentation device 3101)!", IDOK);
    ExpectBox("No device for engineering parameters at slot 4 found!", IDOK);
    ExpectBox("No device for engineering parameters at slot 5 found!", IDOK);
    Command(ui::ID_FILE_LOAD_ENGINEERING);
    // Index 0 is the comm unit, so index 1 is the module in slot 1 and the tail is the one in slot
    // 2.
    EXPECT_EQ(station->GetAt(station->FindIndex(1))->GetRemark(), CString("FROM-FILE"));
    EXPECT_EQ(station->GetTail()->GetRemark(), CString("")) << "another device type";
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/ENG", "1101/1/", "1102/2/"})) << "slots stay";
    EXPECT_EQ(station->GetFileName(), CString("eng"));
}

TEST_F(EngineeringTest, SlotZeroIsNamedInTheMessage) {
    CModulList* station = Project().AddNewStation();  // a station without its comm unit
    WriteFile("cu.rsx", 1, {{0, 8105, "CU"}});
    ui.AnswerFileDialog(Path("cu.rsx").c_str());
    ExpectBox("There is a difference", IDYES);
    ExpectBox("No device for engineering parameters at slot 0 found!", IDOK);
    list->LoadEngineeringParameters(station);

    // A cancelled dialog must leave the station as it was, so the file name is still "cu" from the
    // load before.
    ui.CancelFileDialog();
    frame->LoadEngineeringParameters(station);
    EXPECT_EQ(station->GetFileName(), CString("cu"));
}

// A station file cut short, or with two module sections for one slot, gives no module its
// values: the message names the file and the place, and the file dialog comes again.
TEST_F(EngineeringTest, AFileCutShortOrWithTwoSectionsForOneSlotIsRefused) {
    CModulList* station = AddStation(3, "ENG", {{1, 1101}, {2, 1102}});
    SelectFirstStation();
    // Three sections match both the count and the station's three modules, which leaves the
    // repeated slot 1 as the only reason to refuse the file.
    WriteFile("twice.rsx", 3, {{1, 1101, "FIRST"}, {2, 1102, "SECOND"}, {1, 1101, "AGAIN"}});
    WriteFile("whole.rsx", 2, {{1, 1101, "ONE"}, {2, 1102, "TWO"}});
    const std::string whole = qz::testing::ReadBytes(Path("whole.rsx"));
    // Keeps eight characters from the last "Remark=TWO", so the text ends in "Remark=T", in the
    // middle of a value and without a line end.
    qz::testing::WriteBytes(Path("cut.rsx"), whole.substr(0, whole.rfind("Remark=TWO") + 8));
    // This cut falls between sections, so every line left is whole; only the count of 2 shows that
    // MODUL2 is absent.
    qz::testing::WriteBytes(Path("short.rsx"), whole.substr(0, whole.find("[MODUL2]")));
    const std::string error = "Error detected in the file.\nLoading will be interrupted !\n";
    const struct {
        const char* file;
        const char* place;
    } refused[] = {{"twice.rsx", "slot 1 (section MODUL3)"},
                   {"cut.rsx", "cut short in section MODUL2"},
                   {"short.rsx", "cut short: section MODUL2 is missing"}};
    // The handlers run later, inside Command, and hold references. That works because r refers to
    // an element of refused, which outlives the loop; a copy made per pass would be gone by then.
    for (const auto& r : refused) {
        ui.AnswerFileDialog(Path(r.file).c_str());
        ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), CString((error + Path(r.file) + ", " + r.place).c_str()));
            box.Press(IDOK);
        });
    }
    // The whole file comes last: each refusal opens the dialog again, and this answer lets the
    // command finish.
    ui.AnswerFileDialog(Path("whole.rsx").c_str());
    ExpectBox("There is a difference between the number of modules", IDYES);  // no comm unit section
    Command(ui::ID_FILE_LOAD_ENGINEERING);
    EXPECT_EQ(station->GetAt(station->FindIndex(1))->GetRemark(), CString("ONE"));
    EXPECT_EQ(station->GetTail()->GetRemark(), CString("TWO"));
    EXPECT_EQ(station->GetFileName(), CString("whole"));
}

}  // namespace
}  // namespace filecmdtest
