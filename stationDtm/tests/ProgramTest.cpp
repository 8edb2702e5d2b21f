// The program as a shell or an installer runs it: registration and unregistration of the DTM's
// COM class in the per-user registry, and the step that sets the master login in the
// machine-wide layer, each with the exit code telling whether every write succeeded.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/platform/CommandOutput.h"
#include "testing/platform/FreeDisplay.h"
#include "testing/platform/HostileFiles.h"
#include "testing/platform/SourceDir.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs StationDtm with the arguments in private registry, state and settings folders,
// offscreen; `input` (unless null) is its standard input, else it reads from /dev/null.
ProgramRun RunProgram(const std::string& folder, const std::string& argument, const char* input = nullptr,
                      const std::string& environment = "QT_QPA_PLATFORM=offscreen", int seconds = 120) {
    const char* program = std::getenv("QZ_STATIONDTM");
    if (program == nullptr) return {};
    const std::string feed = input != nullptr ? "printf '%s' '" + std::string(input) + "' | " : std::string();
    const std::string command = "cd '" + folder + "' && " + feed + "env " + environment + " QZ_REGISTRY_DIR='" + folder +
                                "/user' QZ_REGISTRY_MACHINE_DIR='" + folder + "/machine' XDG_STATE_HOME='" + folder +
                                "/state' QZ_SETTINGS_DIR='" + folder + "/settings' timeout " + std::to_string(seconds) + " '" + program + "' " +
                                argument + (input != nullptr ? "" : " </dev/null") + " 2>&1";
    const qz::testing::CommandOutput out = qz::testing::RunCommandLine(command);
    return ProgramRun{out.exitCode, out.text};
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qz-stationdtm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        for (const char* sub : {"user", "machine", "state", "settings"}) std::filesystem::create_directory(folder + "/" + sub);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// /Register and then /Unregister in that environment: each ends with 0 and changes the class.
void ExpectRegistrationRuns(const std::string& folder, const std::string& environment) {
    ProgramRun run = RunProgram(folder, "/Register", nullptr, environment);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(ReadFile(folder + "/user/HKCR.reg").find("FbDTMQelZunRemote"), std::string::npos);
    run = RunProgram(folder, "/Unregister", nullptr, environment);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadFile(folder + "/user/HKCR.reg").find("FbDTMQelZunRemote"), std::string::npos);
}

TEST_F(ProgramTest, RegisterAndUnregisterTheDtmClass) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const std::string program = std::filesystem::canonical(std::getenv("QZ_STATIONDTM")).string();
    const std::string dir = std::filesystem::path(program).parent_path().string();
    const std::string clsid = "[CLSID\\{5A1E63C0-7D04-4B8F-9E2A-31C6D0B4F817}";
    for (const char* argument : {"/Register", "-Regserver", "-register"}) {
        SCOPED_TRACE(argument);
        const ProgramRun run = RunProgram(folder, argument);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string hkcr = ReadFile(folder + "/user/HKCR.reg");
        for (const std::string& line :
             {clsid + "]\n", clsid + "\\LocalServer32]", "@=\"" + program + "\"",
              "\"Library\"=\"" + dir + "/libStationDtmServer.so\"", std::string("[FbDTMQelZunRemote.FbDTMQelZunRemote.1\\CLSID]"),
              std::string("[FbDTMQelZunRemote.FbDTMQelZunRemote\\CurVer]"), clsid + "\\Programmable]",
              std::string("[AppID\\StationDtm.EXE]"), std::string("@=\"StationDtm\"")}) {
            EXPECT_NE(hkcr.find(line), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(dir + "/libStationDtmServer.so"));
    for (const char* argument : {"/Unregister", "-Unregserver"}) {
        SCOPED_TRACE(argument);
        const ProgramRun run = RunProgram(folder, argument);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string hkcr = ReadFile(folder + "/user/HKCR.reg");
        EXPECT_EQ(hkcr.find("FbDTMQelZunRemote"), std::string::npos) << hkcr;
        EXPECT_EQ(hkcr.find("StationDtm"), std::string::npos) << hkcr;
    }
}

// A registry that cannot be written: the run ends with exit code 1.
TEST_F(ProgramTest, RegistrationThatCannotWriteFails) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    std::filesystem::remove(folder + "/user");
    std::ofstream(folder + "/user") << "not a folder";
    const ProgramRun run = RunProgram(folder, "/Register");
    EXPECT_EQ(run.exitCode, 1) << run.output;
}

// The installation's step: the master login from standard input into the machine-wide layer,
// without a window (it runs where no display is).
TEST_F(ProgramTest, SetMasterLoginWritesTheMachineWideLayer) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb";
    ProgramRun run = RunProgram(folder, "--set-master-login Boss --password-stdin", "Bosspw7\n", noDisplay);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "StationDtm: the master login \"Boss\" is set in " + folder + "/machine/HKLM.reg.\n");
    const std::string machine = ReadFile(folder + "/machine/HKLM.reg");
    EXPECT_NE(machine.find("\"Master User\"=\"Boss\""), std::string::npos) << machine;
    EXPECT_NE(machine.find("\"Master Password Hash\"=\"$argon2id$"), std::string::npos) << machine;
    EXPECT_EQ(machine.find("Bosspw7"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/machine/HKLM.reg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/user/HKLM.reg")) << "nothing in the user's own layer";

    // Refused input, no terminal to ask on, and a layer that cannot be written: a message and
    // a non-zero exit code, nothing written.
    const std::string before = ReadFile(folder + "/machine/HKLM.reg");
    const struct {
        const char* arguments;
        const char* input;
        int exitCode;
        const char* said;
    } failures[] = {
        {"--set-master-login --password-stdin", "pw\n", 2, "needs the master user's name"},
        {"--set-master-login Chef --password-stdin", "", 2, "no password on standard input"},
        {"--set-master-login Chef", nullptr, 2, "not a terminal"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.arguments);
        run = RunProgram(folder, f.arguments, f.input, noDisplay);
        EXPECT_EQ(run.exitCode, f.exitCode) << run.output;
        EXPECT_NE(run.output.find(f.said), std::string::npos) << run.output;
        EXPECT_EQ(ReadFile(folder + "/machine/HKLM.reg"), before);
    }
    std::filesystem::remove_all(folder + "/machine");
    std::ofstream(folder + "/machine") << "not a folder";
    run = RunProgram(folder, "--set-master-login Chef --password-stdin", "Chefpw\n", noDisplay);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output, "StationDtm: the master login was not written: " + folder + "/machine is not a folder.\n");
}

// Started where FdtModel is not registered (a new user's registry), the program names the class
// it cannot create and the command that registers FdtModel, and ends with exit code 1.
TEST_F(ProgramTest, AStartWithoutFdtModelSaysHowToRegisterIt) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const ProgramRun run = RunProgram(folder, "--screenshot '" + folder + "/shot.png'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("The FDT value classes (FdtModel) are not registered: FdtParameter cannot be created"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("/platform/com/regsvr "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("/fdt/libFdtModel.so"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder + "/shot.png"));
}

// Without a display (DISPLAY unset or empty, no Qt platform chosen): the commands that open no
// window a person needs run offscreen, a start with the main window says that there is no display
// and how to get one; none aborts.
TEST_F(ProgramTest, WithoutADisplayTheProgramSaysSoOrRunsOffscreen) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    for (const char* environment : {"-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM",
                                     "-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="}) {
        SCOPED_TRACE(environment);
        ExpectRegistrationRuns(folder, environment);
        ProgramRun run;
        // The screenshot gets as far as the check of FdtModel, which is not registered here.
        run = RunProgram(folder, "--screenshot '" + folder + "/shot.png'", nullptr, environment);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("The FDT value classes (FdtModel) are not registered"), std::string::npos) << run.output;
        for (const char* argument : {"", "-Embedding", "station.rsx"}) {
            SCOPED_TRACE(argument);
            run = RunProgram(folder, argument, nullptr, environment);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_EQ(run.output.rfind("StationDtm: no display: DISPLAY and WAYLAND_DISPLAY are not set (or empty).\n", 0), 0u)
                << run.output;
        }
    }
}

// A screenshot asked of a start by COM (which shows no window and waits for its frame for ever)
// is refused at once with the reason and exit code 1, whatever the display, also where FdtModel
// is registered and the COM server would start; no picture is written and the DTM's class is not
// registered.
TEST_F(ProgramTest, AScreenshotOfAComStartIsRefused) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const char* regsvr = std::getenv("QZ_REGSVR");
    const char* fdtModel = std::getenv("QZ_FDTMODEL");
    ASSERT_TRUE(regsvr != nullptr && fdtModel != nullptr);
    const qz::testing::CommandOutput registered = qz::testing::RunCommandLine(
        "env QZ_REGISTRY_DIR='" + folder + "/user' QZ_REGISTRY_MACHINE_DIR='" + folder + "/machine' '" + regsvr + "' '" +
        fdtModel + "' 2>&1");
    ASSERT_EQ(registered.exitCode, 0) << registered.text;
    for (const char* environment : {"QT_QPA_PLATFORM=offscreen", "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"}) {
        for (const char* arguments : {"--screenshot '%s' -Embedding", "/Automation --screenshot '%s'",
                                      "-embedding /screenshot '%s'"}) {
            const std::string png = folder + "/shot.png";
            char argument[512];
            std::snprintf(argument, sizeof argument, arguments, png.c_str());
            SCOPED_TRACE(std::string(environment) + " " + argument);
            const ProgramRun run = RunProgram(folder, argument, nullptr, environment, 30);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_EQ(run.output,
                      "StationDtm: --screenshot cannot be combined with -Embedding or /Automation: a start by COM shows "
                      "no window to take a picture of.\n");
            EXPECT_FALSE(std::filesystem::exists(png));
        }
    }
    EXPECT_EQ(ReadFile(folder + "/user/HKCR.reg").find("FbDTMQelZunRemote"), std::string::npos) << "the DTM not registered";
}

// A display named but not there (no server at :77): the registration needs none and runs.
TEST_F(ProgramTest, RegistrationRunsWhereTheDisplayNamedIsNotThere) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    for (const char* environment : {"-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:77",
                                     "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=:77"}) {
        SCOPED_TRACE(environment);
        ExpectRegistrationRuns(folder, environment);
    }
}

const char* const kRegistryFiles[] = {"user/HKLM.reg", "user/HKCR.reg", "user/HKCU.reg", "machine/HKLM.reg",
                                      "machine/HKCR.reg"};

// Each hostile kind in place of each registry file: the start neither waits for it nor reads it
// whole, tells the user which file cannot be read and why (a screenshot run writes the box's
// text to the error output), and leaves the thing as it was.
TEST_F(ProgramTest, HostileRegistryFilesAreToldAndNeitherWaitedForNorRead) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    for (const char* file : kRegistryFiles) {
        for (const qz::testing::HostileKind& kind : qz::testing::kHostileKinds) {
            SCOPED_TRACE(std::string(file) + " as " + kind.name);
            const std::string path = folder + "/" + file;
            const mode_t type = qz::testing::MakeHostile(path, kind);
            const ProgramRun run = RunProgram(folder, "--screenshot '" + folder + "/shot.png'", nullptr,
                                              "QT_QPA_PLATFORM=offscreen", 30);
            // FdtModel is not registered here: the start ends after the box, with exit code 1.
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find("StationDtm: cancelling the message box for the screenshot: The settings file " +
                                      path + " cannot be read: it is " + kind.told + "."),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(qz::testing::FileTypeAt(path), type) << "left as it was";
            std::filesystem::remove_all(path);
        }
    }
}

// ./run hands the program the files named relative to the user's folder as absolute names, not
// relative to the checkout it changes to; options and a master login's name stay as they are.
TEST(RunScript, FilesAreNamedFromTheUsersFolder) {
    const std::string source = qz::testing::SourceDir();
    const std::string folder = ::testing::TempDir();
    const qz::testing::CommandOutput out = qz::testing::RunCommandLine(
        "cd '" + folder + "' && QZ_RUN_PRINT_ARGUMENTS=1 '" + source +
        "/run' plant.prj --screenshot shot.png sub/one.rsx /Register --set-master-login Chef /tmp/two.rsx 2>&1");
    EXPECT_EQ(out.exitCode, 0) << out.text;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    base += '/';
    EXPECT_EQ(out.text, base + "plant.prj\n--screenshot\n" + base + "shot.png\n" + base +
                            "sub/one.rsx\n/Register\n--set-master-login\nChef\n/tmp/two.rsx\n");
}

// "--help" and "-h" print the usage and end with 0, before anything else: no window, no
// registry (FdtModel is not registered here either).
TEST_F(ProgramTest, HelpPrintsTheUsageAndEnds) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    for (const char* argument : {"--help", "-h", "x.prj --help"}) {
        SCOPED_TRACE(argument);
        const ProgramRun run = RunProgram(folder, argument);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.rfind("Usage: StationDtm [--screenshot FILE] [PROJECT.prj | STATION.rsx]\n", 0), 0u) << run.output;
        for (const char* line : {"/Register, /Unregister", "-Embedding, /Automation", "--set-master-login NAME", "--password-stdin"})
            EXPECT_NE(run.output.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/user")) << "nothing registered";
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/machine"));
}

// A display named where no server runs (DISPLAY=:N, no socket there): the screenshot needs none
// and runs offscreen; a start with the main window says that the display named does not answer
// and ends with exit code 1. None aborts in Qt.
TEST_F(ProgramTest, WhereTheDisplayNamedIsNotThereTheProgramSaysSoOrRunsOffscreen) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const std::string display = qz::testing::FreeDisplayName();
    for (const std::string& environment : {"-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=" + display,
                                           "-u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY=" + display}) {
        SCOPED_TRACE(environment);
        // The screenshot gets as far as the check of FdtModel, which is not registered here.
        ProgramRun run = RunProgram(folder, "--screenshot '" + folder + "/shot.png'", nullptr, environment);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("The FDT value classes (FdtModel) are not registered"), std::string::npos) << run.output;
        for (const char* argument : {"", "-Embedding", "station.rsx"}) {
            SCOPED_TRACE(argument);
            run = RunProgram(folder, argument, nullptr, environment);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_EQ(run.output, "StationDtm: no display: DISPLAY=" + display +
                                      " names a display that does not answer.\nStart it where that display runs, or "
                                      "offscreen (QT_QPA_PLATFORM=offscreen).\n");
        }
    }
}

}  // namespace
