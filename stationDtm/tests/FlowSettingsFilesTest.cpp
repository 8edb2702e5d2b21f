// The program's own settings as the user meets them: a damaged or unreadable registry file is
// told once at the start, naming the file and where its damaged original was kept; a screenshot
// run leaves the recent-file list as it was, and one that cannot write its file says why.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/registry/Registry.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "testing/platform/HostileFiles.h"

namespace flowtest {
namespace {

class SettingsFilesFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // Starts the program on the settings as the test left them; the texts of the boxes that
    // told of a settings file.
    std::vector<std::string> StartAndCollectNotices() {
        plat::ResetRegistryCache();
        ui.AnswerBox("The settings file ", IDOK, true);
        EXPECT_TRUE(StartProgram());
        Pump();
        std::vector<std::string> out;
        std::copy_if(ui.boxes.begin(), ui.boxes.end(), std::back_inserter(out),
                     [](const std::string& text) { return text.rfind("The settings file ", 0) == 0; });
        return out;
    }
};

// A line the per-user file cannot hold: the program shows one box naming the file, the line and
// the copy kept beside it, however often the start reads the file; the copy holds the damaged
// bytes.
TEST_F(SettingsFilesFlow, ADamagedSettingsFileIsToldOnceWithWhereItsCopyWasKept) {
    const std::string file = fdt.Registry().UserDir() + "/HKCU.reg";
    std::string bytes = qz::testing::ReadBytes(file);
    if (bytes.empty()) bytes = "QZREG 1\n";
    bytes += "[Good]\n\"a\"=\"1\"\nthis line is damaged\n";
    qz::testing::WriteBytes(file, bytes);
    const std::vector<std::string> notices = StartAndCollectNotices();
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(ui.boxes);
    EXPECT_EQ(notices[0].rfind("The settings file " + file + ", line ", 0), 0u) << notices[0];
    EXPECT_NE(notices[0].find("the damaged file was kept as " + file + ".corrupt."), std::string::npos) << notices[0];
    EXPECT_EQ(qz::testing::ReadBytes(file + ".corrupt"), bytes);
}

// A NUL byte, a key's section or a value a second time, a last line cut inside in the per-user
// file: the start tells it once, naming the file, the line and what stands there, and keeps the damaged bytes beside it.
TEST_F(SettingsFilesFlow, ANulOrASectionOrValueTwiceInASettingsFileIsTold) {
    using namespace std::string_literals;
    const std::string file = fdt.Registry().UserDir() + "/HKCU.reg";
    std::string start = qz::testing::ReadBytes(file);
    if (start.empty()) start = "QZREG 1\n";
    const std::string good = "[Good]\n\"a\"=\"1\"\n";
    // The third line added is the damaged one.
    const int line = int(std::count(start.begin(), start.end(), '\n')) + 3;
    const std::string first = std::to_string(line - 2), second = std::to_string(line - 1), third = std::to_string(line);
    const struct {
        const char* what;
        std::string added;
        std::string where;
    } cases[] = {
        {"NUL", good + "\"b\"=\"2\0\"\n"s, "line " + third + ": a NUL byte in the line"},
        {"section twice", good + "[good]\n\"a\"=\"2\"\n",
         "line " + third + ": the key [good] comes twice, in line " + first + " and line " + third},
        {"value twice", good + "\"A\"=\"2\"\n",
         "line " + third + ": the value \"A\" comes twice in key [Good], in line " + second + " and line " + third},
        {"cut inside its last line", good + "\"Baud\"=dword:00002", "line " + third + ": no line end: the file ends inside it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file + ".corrupt");
        const std::string bytes = start + c.added;
        qz::testing::WriteBytes(file, bytes);
        ui.boxes.clear();
        const std::vector<std::string> notices = StartAndCollectNotices();
        ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(ui.boxes);
        EXPECT_EQ(notices[0], "The settings file " + file + ", " + c.where +
                                  ". The lines that cannot be read are not used; the damaged file was kept as " + file +
                                  ".corrupt.");
        EXPECT_EQ(qz::testing::ReadBytes(file + ".corrupt"), bytes);
        EndProgram();
    }
}

// A named pipe in place of a machine-wide file: the start does not wait for a writer; the box
// names the file and says that it cannot be read; the pipe stays a pipe.
TEST_F(SettingsFilesFlow, AnUnreadableSettingsFileIsToldAndNotWaitedFor) {
    const std::string file = fdt.Registry().MachineDir() + "/HKCR.reg";
    const mode_t type = qz::testing::MakeHostile(file, qz::testing::kHostileKinds[0]);
    const std::vector<std::string> notices = StartAndCollectNotices();
    ASSERT_EQ(notices.size(), 1u) << ::testing::PrintToString(ui.boxes);
    EXPECT_EQ(notices[0], "The settings file " + file +
                              " cannot be read: it is not a regular file (a pipe, socket or device). The settings it "
                              "should hold are not used, and it is not written.");
    EXPECT_EQ(qz::testing::FileTypeAt(file), type) << "the pipe stays";
}

// A screenshot run that opens a station file keeps the recent-file list as it was.
TEST_F(SettingsFilesFlow, AScreenshotRunKeepsTheRecentFileList) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    ASSERT_NE(StationAt(1), nullptr);
    ASSERT_TRUE(StationAt(1)->SaveStationFile(Path("one.rsx").c_str()));
    ASSERT_TRUE(App().WriteProfileString("Recent File List", "File1", "/earlier/two.rsx"));
    EndProgram();

    ::testing::internal::CaptureStderr();
    const bool started = StartProgram({"--screenshot", Path("shot.png"), Path("one.rsx")});
    Pump();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started);
    EXPECT_EQ(App().GetProfileString("Recent File List", "File1", ""), CString("/earlier/two.rsx"));
    EXPECT_EQ(App().GetProfileString("Recent File List", "File2", ""), CString());
}

// "--screenshot" onto something that takes no file (a folder, a named pipe, a device, a link
// loop): the run ends with exit code 1 and says what stands there, which is left as it was.
TEST_F(SettingsFilesFlow, AScreenshotThatCannotBeWrittenSaysWhatStandsThere) {
    std::filesystem::create_directory(Path("folder.png"));
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    std::filesystem::create_symlink(Path("loop.png"), Path("loop.png"));
    const struct {
        const char* what;
        std::string path;
        std::string told;
    } cases[] = {
        {"folder", Path("folder.png"), "a folder"},
        {"named pipe", Path("pipe.png"), "not a regular file (a pipe, socket or device)"},
        {"device", "/dev/null", "not a regular file (a pipe, socket or device)"},
        {"link loop", Path("loop.png"), std::strerror(ELOOP)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const mode_t type = qz::testing::FileTypeAt(c.path);
        ::testing::internal::CaptureStderr();
        const bool started = StartProgram({"--screenshot", c.path});
        const int code = started ? RunProgram() : -1;
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        EXPECT_EQ(code, 1);
        EXPECT_NE(told.find("StationDtm: could not write " + c.path + ": " + c.told + "\n"), std::string::npos) << told;
        EXPECT_EQ(qz::testing::FileTypeAt(c.path), type) << "left as it was";
        EndProgram();
    }
}

}  // namespace
}  // namespace flowtest
