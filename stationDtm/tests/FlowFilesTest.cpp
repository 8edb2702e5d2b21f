// Files a user hands the program that are no files it wrote: named pipes, devices and huge files,
// on the command line and named by a project. The program says the file could not be opened and
// goes on, without waiting for a writer or filling the memory. The recent-file entries of the
// "&File" menu, each as the command it stands for.

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "comm/Online.h"
#include "platform/base/FileIo.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "ui/FileCommandIds.h"
#include "ui/MainMenus.h"

namespace flowtest {
namespace {

class FilesFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The file's path as the program names it.
    std::string File(const std::string& name) const { return std::filesystem::path(Path(name)).lexically_normal().string(); }
    std::string Pipe(const std::string& name) const {
        const std::string path = File(name);
        ::unlink(path.c_str());
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    // A file of more than 64 MB that takes no room on the disk.
    std::string Huge(const std::string& name) const {
        const std::string path = File(name);
        qz::testing::WriteBytes(path, "[INFORMATION]\r\n");
        std::filesystem::resize_file(path, std::uintmax_t(65) * 1024 * 1024);
        return path;
    }
    std::string Link(const std::string& name, const std::string& target) const {
        const std::string path = File(name);
        ::unlink(path.c_str());
        EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0);
        return path;
    }
    static std::string NotOpened(const std::string& path) { return "The file " + path + " could not be opened !"; }
    // The message for one file that cannot be read, with the system's reason.
    static std::string NotOpened(const std::string& path, const std::string& reason) {
        return "The file " + path + " could not be opened because of the following error:\n" + reason;
    }
    static constexpr const char* kNoRegularFile = "not a regular file (a pipe, socket or device)";
};

TEST_F(FilesFlow, AFileOnTheCommandLineThatIsNoRegularFileIsRefused) {
    const std::pair<std::string, std::string> cases[] = {{Pipe("pipe.rsx"), kNoRegularFile},
                                                         {Pipe("pipe.prj"), kNoRegularFile},
                                                         {Huge("huge.rsx"), "larger than 64 MB"},
                                                         {Huge("huge.prj"), "larger than 64 MB"},
                                                         {Link("zero.rsx", "/dev/zero"), kNoRegularFile}};
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        ui.boxes.clear();
        ui.AnswerBox("The file", IDOK);
        ASSERT_TRUE(StartProgram({file}));
        EXPECT_EQ(ui.boxes, std::vector<std::string>{NotOpened(file, reason)});
        EXPECT_EQ(Project().GetCount(), 0);
        EndProgram();
    }
}

TEST_F(FilesFlow, AProjectNamingStationsThatAreNoRegularFilesLoadsTheOthers) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    ASSERT_NE(StationAt(1), nullptr);
    ASSERT_TRUE(StationAt(1)->SaveStationFile(Path("good.rsx").c_str()));
    Pipe("pipe.rsx");
    Huge("huge.rsx");
    Link("zero.rsx", "/dev/zero");
    qz::testing::WriteBytes(Path("plant.prj"),
                            "[INFORMATION]\r\nAnzahl Stationen=4\r\nStation0=pipe\r\nStation1=zero\r\n"
                            "Station2=huge\r\nStation3=good\r\n");
    Tree()->SendMessage(WM_COMMAND, 32916, 0);  // New project
    Pump();
    ui.boxes.clear();
    ui.AnswerBox("The file", IDOK, true);
    ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("plant.prj").c_str()); });
    Command(ui::ID_FILE_LOAD_PROJECT);
    // One message names every station file that could not be opened.
    const std::string noFile = std::string(" (") + kNoRegularFile + ")";
    EXPECT_EQ(ui.boxes, std::vector<std::string>{NotOpened("\n" + Path("pipe.rsx") + noFile + "\n" + Path("zero.rsx") +
                                                            noFile + "\n" + Path("huge.rsx") + " (larger than 64 MB)\n")});
    EXPECT_EQ(Project().GetCount(), 1);
    EXPECT_NE(StationAt(1), nullptr);
}

TEST_F(FilesFlow, AProjectWithManyMissingStationsShowsOneMessage) {
    std::string project = "[INFORMATION]\r\nAnzahl Stationen=120\r\n";
    std::string list;
    for (int i = 0; i < 120; ++i) {
        project += "Station" + std::to_string(i) + "=gone" + std::to_string(i) + "\r\n";
        list += "\n" + File("gone" + std::to_string(i) + ".rsx") + " (" + std::strerror(ENOENT) + ")";
    }
    qz::testing::WriteBytes(Path("gone.prj"), project);
    ui.AnswerBox("The file", IDOK, true);
    ASSERT_TRUE(StartProgram({Path("gone.prj")}));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{NotOpened(list + "\n")});
    EXPECT_EQ(Project().GetCount(), 0);
}

// A file on the command line that is taken for a project by the letter after its dot opens
// only when it looks like a project; otherwise the message names it, the recent list does not
// take it and the file stays as it was.
TEST_F(FilesFlow, AFileThatIsNoProjectIsRefusedWithItsName) {
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {{"screenshot.png", "\x89PNG\r\n\x1a\n"}, {"empty.prj", ""}, {"garbage.prj", "garbage\r\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qz::testing::WriteBytes(Path(c.name), c.bytes);
        ui.boxes.clear();
        ui.AnswerBox("Error detected in the file", IDOK);
        ASSERT_TRUE(StartProgram({Path(c.name)}));
        EXPECT_EQ(ui.boxes, std::vector<std::string>{"Error detected in the file.\nLoading will be interrupted !\n" +
                                                     File(c.name) +
                                                     ", no project: section INFORMATION with key \"Anzahl Stationen\" is missing"});
        EXPECT_TRUE(Project().GetProjectName().IsEmpty());
        EXPECT_EQ(App().GetProfileString("Recent File List", "File1", ""), CString());
        EndProgram();
        EXPECT_EQ(qz::testing::ReadBytes(Path(c.name)), c.bytes);
    }
    // A project file without a count (which is always written) is cut short after its header:
    // refused, and a save asks for a name rather than writing an empty project over it.
    qz::testing::WriteBytes(Path("new.prj"), "[INFORMATION]\r\n");
    ui.boxes.clear();
    ui.AnswerBox("Error detected in the file", IDOK);
    ASSERT_TRUE(StartProgram({Path("new.prj")}));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Error detected in the file.\nLoading will be interrupted !\n" +
                                                 File("new.prj") + ", cut short: key \"Anzahl Stationen\" is missing"});
    EXPECT_TRUE(Project().GetProjectName().IsEmpty());
    qz::testing::WriteBytes(Path("zero.prj"), "[INFORMATION]\r\nAnzahl Stationen=0\r\n");
    EndProgram();
    ui.boxes.clear();
    ASSERT_TRUE(StartProgram({Path("zero.prj")}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(Project().GetProjectName(), CString("zero"));
}

// A screenshot run answers the questions of the file it opens with Cancel or No and writes each
// box's text to the error output: the station's Runswap marks do not switch Runswap on.
TEST_F(FilesFlow, AScreenshotRunCancelsTheQuestionsAndChangesNoSetting) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    ASSERT_NE(StationAt(1), nullptr);
    Select(StationAt(1)->GetHead());
    LoadAll();
    ASSERT_TRUE(StationAt(1)->SaveStationFile(Path("marks.rsx").c_str()));
    EndProgram();
    std::string bytes = qz::testing::ReadBytes(Path("marks.rsx"));
    const std::string unmarked = "Runswap Status Insert=0";
    ASSERT_NE(bytes.find(unmarked), std::string::npos);
    for (size_t at = bytes.find(unmarked); at != std::string::npos; at = bytes.find(unmarked, at))
        bytes.replace(at, unmarked.size(), "Runswap Status Insert=1");
    // Firmware-6 stations keep no Runswap marks: the file's station runs in firmware-5 mode.
    const size_t modes = bytes.find("App.-Modes=768");
    ASSERT_NE(modes, std::string::npos);
    bytes.replace(modes, 14, "App.-Modes=256");
    qz::testing::WriteBytes(Path("marks.rsx"), bytes);

    ::testing::internal::CaptureStderr();
    const bool started = StartProgram({"--screenshot", Path("shot.png"), Path("marks.rsx")});
    Pump();
    const std::string told = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_NE(told.find("StationDtm: cancelling the message box for the screenshot: Your parameter set contains some "
                        "Runswap relevant modifications. Do you like to activate Runswap-mode?\n"),
              std::string::npos)
        << told;
    EXPECT_FALSE(App().IsRunswapEnabled());
}

// ---- the recent-file entries --------------------------------------------------------------------

class RecentFilesFlow : public FilesFlow {
protected:
    enum class View { Tree, List };
    static const char* NameOf(View view) { return view == View::Tree ? "tree" : "list"; }

    // Stations 1 and 2 linked and loaded (online); station 1 saved in st1.rsx and the project
    // in plant.prj, so that the recent-file list holds both; the module-data menu shown.
    void SetUpStations() {
        first = LinkAndLoad(1);
        second = LinkAndLoad(2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        for (CModulList* station : {first, second}) ASSERT_NE(station->GetOnlineState(), CModulList::kOffline);
        Select(first->GetHead());
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("st1.rsx").c_str()); });
        Command(ui::ID_FILE_SAVE_STATION);
        ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("plant.prj").c_str()); });
        Command(ui::ID_FILE_SAVE_PROJECT);
        stationEntry = Entry("st1.rsx");
        projectEntry = Entry("plant.prj");
        ASSERT_NE(stationEntry, 0u);
        ASSERT_NE(projectEntry, 0u);
        Command(ui::ID_EDIT_MODUL_DATA);
        ASSERT_TRUE(Frame()->IsModulDataMenu());
    }
    // The recent-file entry of the file (0: none).
    UINT Entry(const std::string& name) {
        const ui::CRecentFiles& recent = List()->GetRecentFiles();
        for (int i = 0; i < recent.GetCount(); ++i) {
            if (std::filesystem::path(recent.Get(i).Str()).filename() == name) return ui::ID_FILE_MRU_FIRST + UINT(i);
        }
        return 0;
    }
    // The user clicks into the view.
    void Activate(View view) { ClickInto(view == View::Tree ? static_cast<CView*>(Tree()) : static_cast<CView*>(List())); }
    // What the menu bar shows of the command: 1 enabled, 0 grey.
    int Shown(UINT id) { return plat::MenuCommandShown(Frame()->m_hWnd, id); }

    CModulList* first = nullptr;
    CModulList* second = nullptr;
    UINT stationEntry = 0;
    UINT projectEntry = 0;
};

// A station file's entry is Open station file: grey while the selected station is online (the
// file would have gone into the online station) and enabled once it is offline; a project's
// entry is Load project: grey while any station is online. Chosen while grey it does nothing,
// whichever view the user clicked last.
TEST_F(RecentFilesFlow, AnEntryIsEnabledWhereTheCommandItStandsForIs) {
    SetUpStations();
    if (HasFatalFailure()) return;
    Select(second->GetHead());
    for (View view : {View::Tree, View::List}) {
        SCOPED_TRACE(NameOf(view));
        Activate(view);
        EXPECT_EQ(Shown(ui::ID_FILE_OPEN_STATION), 0);
        EXPECT_EQ(Shown(stationEntry), 0);
        EXPECT_EQ(Shown(ui::ID_FILE_LOAD_PROJECT), 0);
        EXPECT_EQ(Shown(projectEntry), 0);
        const std::string before = StationsAndWindows();
        Command(stationEntry);
        Command(projectEntry);
        EXPECT_EQ(StationsAndWindows(), before);
        EXPECT_EQ(Project().GetCount(), 2);
    }

    // Station 2 offline: its entry opens; the project's waits for station 1.
    Command(comm::ID_STATION_ONLINE);
    ASSERT_EQ(second->GetOnlineState(), CModulList::kOffline);
    for (View view : {View::Tree, View::List}) {
        SCOPED_TRACE(NameOf(view));
        Activate(view);
        EXPECT_EQ(Shown(ui::ID_FILE_OPEN_STATION), 1);
        EXPECT_EQ(Shown(stationEntry), 1);
        EXPECT_EQ(Shown(projectEntry), 0);
        const std::string before = StationsAndWindows();
        Command(projectEntry);
        EXPECT_EQ(StationsAndWindows(), before);
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// Open station file, from its dialog or from the recent-file entry, with either view active:
// the file goes into the selected station, whose comm unit the tree then selects, so Save
// station in file is enabled at once. With every station offline the project's entry loads.
TEST_F(RecentFilesFlow, OpeningAStationFileSelectsItsCommUnit) {
    SetUpStations();
    if (HasFatalFailure()) return;
    const std::vector<std::string> saved = Layout(*first);
    Select(second->GetHead());
    Command(comm::ID_STATION_ONLINE);
    ASSERT_EQ(second->GetOnlineState(), CModulList::kOffline);
    const struct {
        const char* how;
        bool entry;
    } ways[] = {{"Open station file", false}, {"the recent-file entry", true}};
    for (const auto& way : ways) {
        for (View view : {View::Tree, View::List}) {
            SCOPED_TRACE(std::string(way.how) + ", " + NameOf(view));
            Select(second->GetHead());
            Activate(view);
            ui.AnswerBox("The actual Comm Unit configuration has changed", IDNO);
            if (way.entry) {
                Command(Entry("st1.rsx"));
            } else {
                ui.OnFile([this](plat::FileDialogDriver& f) { f.Answer(Path("st1.rsx").c_str()); });
                Command(ui::ID_FILE_OPEN_STATION);
            }
            EXPECT_EQ(Layout(*second), saved);
            EXPECT_EQ(Tree()->GetSelectedObject(), second->GetCommUnit());
            EXPECT_EQ(Frame()->GetActiveModulList(), second);
            EXPECT_EQ(Shown(ui::ID_FILE_SAVE_STATION), 1);
        }
    }

    Select(first->GetHead());
    Command(comm::ID_STATION_ONLINE);
    ASSERT_EQ(first->GetOnlineState(), CModulList::kOffline);
    EXPECT_EQ(Shown(Entry("plant.prj")), 1);
    ui.AnswerBox("Your project data has changed", IDNO);
    Command(Entry("plant.prj"));
    EXPECT_EQ(Project().GetCount(), 2);
    EXPECT_EQ(Project().GetProjectName(), CString("plant"));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
