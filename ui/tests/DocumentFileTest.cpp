// Opening a file by name: the recent-file list of the "&File" menu (57616 to 57619) and a file
// named on the command line. The extension says what the file is, in either case; a file that
// fails to load leaves the recent-file list.

#include <unistd.h>

#include <filesystem>

#include "ui/tests/FileCommandsTestSupport.h"

namespace filecmdtest {
namespace {

// The tests put names into the recent-file list and send ID_FILE_MRU_FIRST plus an index, which
// opens the entry at that index. For the command line they restart the program instead, with files
// that the first run wrote.
class DocumentFileTest : public FileCommandsTest {
protected:
    // The station file "good.rsx" (TAG GOOD, address 7) and a project naming it, under the
    // given project file names.
    void WriteFiles(std::initializer_list<const char*> projects = {}) {
        // The program itself builds and saves the station, so the file has the format it really
        // writes. The station is then dropped, so that a later "GOOD" in the project can only come
        // from loading.
        CModulList* source = AddStation(7, "GOOD", {{1, 1101}, {2, 3101}});
        ASSERT_TRUE(source->SaveStationFile(Path("good.rsx").c_str()));
        DropStation(source);
        for (const char* project : projects) {
            // The project names its station without folder or extension, "good" for good.rsx. All
            // projects written here name the same station.
            qz::testing::WriteBytes(Path(project), "[INFORMATION]\r\nAnzahl Stationen=1\r\nStation0=good\r\n");
        }
    }
    // The recent-file list, newest first, as it now reads.
    std::vector<std::string> Recent() {
        std::vector<std::string> files;
        for (int i = 0; i < list->GetRecentFiles().GetCount(); ++i) files.push_back(list->GetRecentFiles().Get(i).Str());
        return files;
    }
    // Puts the files into the recent-file list, the first at its head.
    void SetRecent(std::initializer_list<std::string> files) {
        std::vector<std::string> reversed(files);
        // Add puts a file at the head, so the names are added from last to first: for A, B it adds
        // B, then A, and the list reads A, B. Entries from before stay behind them.
        for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) list->GetRecentFiles().Add(it->c_str());
    }
    std::vector<std::string> StationTags() {
        std::vector<std::string> tags;
        for (POSITION pos = Project().GetHeadPosition(); pos != nullptr;) {
            tags.push_back(Project().GetNextModulList(pos)->GetCommUnit()->GetTagNo().Str());
        }
        return tags;
    }
    // Ends the running application and starts a new one with the arguments.
    void Restart(std::vector<std::string> args) {
        // The running application has to be ended while its object still exists, because Start
        // replaces that object.
        Exit();
        ASSERT_TRUE(Start(std::move(args)));
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
        // The panes belong to the new main window; the pointers to the old ones are stale once the
        // program has restarted.
        tree = frame->GetLeftPane();
        list = frame->GetRightPane();
    }
};

TEST_F(DocumentFileTest, AProjectFileOpensAsTheProjectWhateverTheCaseOfItsExtension) {
    WriteFiles({"plant.PRJ", "Plant.Prj", "PLANT.prj"});
    for (const char* name : {"plant.PRJ", "Plant.Prj", "PLANT.prj"}) {
        SCOPED_TRACE(name);
        // A station already in the project shows that opening replaces the contents: if the file
        // were merged in, the tags would be BEFORE and GOOD.
        AddStation(1, "BEFORE");
        Project().ClearModified();  // no save question
        SetRecent({Path("good.rsx"), Path(name)});
        // Index 1 is the project, as the station file was put at the head. Opening it moves it to
        // the front, so the two change places.
        Command(ui::ID_FILE_MRU_FIRST + 1);
        EXPECT_EQ(StationTags(), std::vector<std::string>{"GOOD"});
        EXPECT_EQ(Project().GetProjectName(), CString(std::filesystem::path(name).stem().c_str()));
        const std::vector<std::string> recent = Recent();
        // Only the first two entries are compared, since files from earlier passes of the loop may
        // still follow.
        EXPECT_EQ(std::vector<std::string>(recent.begin(), recent.begin() + 2),
                  (std::vector<std::string>{Path(name), Path("good.rsx")}));
        EXPECT_EQ(frame->GetActiveModulList(), static_cast<CStation*>(Project().GetHead())->GetModulList())
            << "the first station is selected";
    }
}

TEST_F(DocumentFileTest, AStationFileLoadsIntoTheSelectedStation) {
    WriteFiles();
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    SetRecent({Path("other.prj"), Path("good.RSX")});
    // The list holds only names, so the file can be renamed after the entry is made, as long as
    // this happens before the command opens it.
    std::filesystem::rename(Path("good.rsx"), Path("good.RSX"));
    Command(ui::ID_FILE_MRU_FIRST + 1);
    // Read through the pointer taken before the load: the station object stays and its contents
    // are replaced, 3101 in slot 2 included.
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/GOOD", "1101/1/", "3101/2/"}));
    EXPECT_EQ(Recent(), (std::vector<std::string>{Path("good.RSX"), Path("other.prj")}));
}

TEST_F(DocumentFileTest, AStationFileWithoutASelectedStationDoesNothing) {
    WriteFiles();
    AddStation(3, "OLD");
    // Updating without the select-first flag leaves no station active, which the assertion below
    // confirms before the command is sent.
    frame->UpdateViews(0);
    SetRecent({Path("good.rsx")});
    ASSERT_EQ(frame->GetActiveModulList(), nullptr);
    Command(ui::ID_FILE_MRU_FIRST);
    EXPECT_TRUE(ui.Events().empty()) << "no message";
    EXPECT_EQ(StationTags(), std::vector<std::string>{"OLD"});
    EXPECT_EQ(Recent(), std::vector<std::string>{Path("good.rsx")});
}

TEST_F(DocumentFileTest, AFileThatFailsToLoadLeavesTheList) {
    WriteFiles();
    // Both bad files exist and can be read, so they fail on their contents and bring up another
    // message than the missing one.
    qz::testing::WriteBytes(Path("bad.rsx"), "[INFORMATION]\r\nNumber of Modules=99999\r\n");
    qz::testing::WriteBytes(Path("bad.prj"), "[INFORMATION]\r\nAnzahl Stationen=121\r\n");
    CModulList* station = AddStation(3, "OLD");
    SelectFirstStation();
    SetRecent({Path("missing.prj"), Path("bad.prj"), Path("bad.rsx"), Path("good.rsx")});

    ExpectBox("could not be opened", IDOK);
    Command(ui::ID_FILE_MRU_FIRST);
    // Fatal, because the next command opens whatever is now at the head. Each failure removes the
    // head entry, so the same command works through the list from four entries down to one.
    ASSERT_EQ(Recent(), (std::vector<std::string>{Path("bad.prj"), Path("bad.rsx"), Path("good.rsx")}));

    ExpectBox("Error detected in the file", IDOK);
    Command(ui::ID_FILE_MRU_FIRST);
    ASSERT_EQ(Recent(), (std::vector<std::string>{Path("bad.rsx"), Path("good.rsx")}));

    // A station file loads only into a selected station, so one is added and selected again after
    // the attempt to open a project.
    station = AddStation(3, "OLD");
    SelectFirstStation();
    ExpectBox("Error detected in the file", IDOK);
    Command(ui::ID_FILE_MRU_FIRST);
    // The failed load leaves the station as AddStation made it.
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/OLD", "1101/1/"}));
    EXPECT_EQ(Recent(), std::vector<std::string>{Path("good.rsx")});
    // No expected box is left over, so each of the three messages did appear.
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

TEST_F(DocumentFileTest, AFileOnTheCommandLineIsOpened) {
    WriteFiles({"plant.prj"});
    // The restarted program has an empty project, so the station found in it comes from the
    // argument.
    Restart({Path("good.rsx")});
    EXPECT_EQ(StationTags(), std::vector<std::string>{"GOOD"});
    CModulList* station = frame->GetActiveModulList();
    ASSERT_NE(station, nullptr) << "the new station is selected";
    EXPECT_EQ(Describe(*station), (std::vector<std::string>{"8105/0/GOOD", "1101/1/", "3101/2/"}));
    EXPECT_EQ(station->GetFileName(), CString("good"));
    EXPECT_EQ(Recent().front(), Path("good.rsx"));

    Restart({Path("plant.prj")});
    EXPECT_EQ(StationTags(), std::vector<std::string>{"GOOD"});
    EXPECT_EQ(Project().GetProjectName(), CString("plant"));
    EXPECT_EQ(Recent().front(), Path("plant.prj"));

    // A name without a folder is taken from the folder the program starts in.
    const std::filesystem::path before = std::filesystem::current_path();
    // The folder is changed only around the restart. A failed assertion inside Restart returns
    // from Restart alone, so the old folder is restored in that case too.
    std::filesystem::current_path(dir.Path());
    Restart({"good.rsx"});
    std::filesystem::current_path(before);
    EXPECT_EQ(StationTags(), std::vector<std::string>{"GOOD"});
    // The argument was a bare name, but the list holds the full path, which still works from
    // another folder.
    EXPECT_EQ(Recent().front(), Path("good.rsx"));
}

TEST_F(DocumentFileTest, AFileOnTheCommandLineThatFailsIsReportedAndTheProgramStarts) {
    qz::testing::WriteBytes(Path("bad.rsx"), "[INFORMATION]\r\nNumber of Modules=99999\r\n");
    const struct {
        std::string file;
        const char* message;
    } cases[] = {{Path("missing.prj"), "could not be opened"},
                 {Path("bad.rsx"), "Error detected in the file"},
                 {Path("notes.txt"), "could not be opened"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Queued before the restart, because the message appears while the program is starting.
        ExpectBox(c.message, IDOK);
        Restart({c.file});
        EXPECT_TRUE(app->IsInitialized());
        EXPECT_EQ(Project().GetCount(), 0) << "no station of a file that failed";
        // The root has no child, so the tree shows no leftover of the failed file either.
        EXPECT_EQ(tree->GetTreeCtrl().GetChildItem(tree->GetTreeCtrl().GetRootItem()), nullptr);
        for (const std::string& recent : Recent()) EXPECT_NE(recent, c.file);
    }
    EXPECT_EQ(ui.PendingHandlers(), 0u);
}

}  // namespace
}  // namespace filecmdtest
