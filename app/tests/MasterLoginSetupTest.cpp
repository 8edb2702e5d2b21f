// The installation's step that sets the master login: the password from standard input or
// asked twice on a terminal without echo, the name and hash written into the machine-wide
// layer (readable for all), the login that then passes, and every refusal said and nothing
// written.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/MasterLoginSetup.h"
#include "users/tests/PasswordTestSupport.h"

namespace {

using usertest::LevelBox;
using usertest::Mode;
using usertest::ReadBytes;

// What the step said, and its exit code.
struct StepRun {
    int code = -1;
    std::string said;
};

class MasterLoginSetupTest : public usertest::UserFixture {
protected:
    // Runs the step with `input` as its standard input (a pipe), reading the password from it.
    StepRun RunWithStdin(const char* user, const std::string& input) {
        int pipeEnds[2] = {-1, -1};
        EXPECT_EQ(::pipe(pipeEnds), 0);
        EXPECT_EQ(::write(pipeEnds[1], input.data(), input.size()), ssize_t(input.size()));
        ::close(pipeEnds[1]);
        StepRun run = RunStep(user, TRUE, pipeEnds[0]);
        ::close(pipeEnds[0]);
        return run;
    }
    StepRun RunStep(const char* user, BOOL passwordStdin, int input) {
        using namespace app;
        char* text = nullptr;
        size_t size = 0;
        FILE* messages = ::open_memstream(&text, &size);
        StepRun run;
        run.code = SetMasterLogin(user, passwordStdin, input, messages);
        std::fclose(messages);
        run.said.assign(text, size);
        std::free(text);
        return run;
    }
    std::string MachineHklm() const { return registry.MachineDir() + "/HKLM.reg"; }

    // Logs in through the login's logic (No to "Try again ?" after a wrong password); the level
    // it gave.
    int LogInAs(const char* user, const char* password, bool wrong = false) {
        using namespace app;
        if (wrong) boxes.Answer(IDNO);
        boxes.Answer(IDOK);
        CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
        logic.OnInitDialog();
        EXPECT_TRUE(usertest::LogIn(logic, user, password));
        return session.GetAccessLevel();
    }
};

TEST_F(MasterLoginSetupTest, APasswordFromStandardInputIsWrittenMachineWideAndLogsIn) {
    using namespace app;
    const StepRun run = RunWithStdin("Boss", "Bosspw7\n");
    EXPECT_EQ(run.code, kMasterLoginWritten) << run.said;
    EXPECT_EQ(run.said, "StationDtm: the master login \"Boss\" is set in " + MachineHklm() + ".\n");

    const std::string machine = ReadBytes(MachineHklm());
    EXPECT_NE(machine.find("\"Master User\"=\"Boss\""), std::string::npos) << machine;
    EXPECT_NE(machine.find("\"Master Password Hash\"=\"$argon2id$"), std::string::npos) << machine;
    EXPECT_EQ(machine.find("Bosspw7"), std::string::npos) << "never the password itself";
    EXPECT_EQ(Mode(MachineHklm()), 0644) << "every user's program reads it";
    EXPECT_EQ(ReadBytes(registry.UserDir() + "/HKLM.reg").find("Master"), std::string::npos);

    EXPECT_EQ(LogInAs("Boss", "Bosspw7"), kLevelFull);
    EXPECT_EQ(session.GetUserName(), "Boss");
    EXPECT_EQ(usertest::BoxesOf(boxes), std::vector<usertest::Box>{LevelBox("SUPERVISOR")});
    EXPECT_EQ(LogInAs("Boss", "Bosspw8", true), kLevelMonitor) << "another password fails";

    // Set again, the new login replaces the old one.
    EXPECT_EQ(RunWithStdin("Chef", "Chefpw\r\n").code, kMasterLoginWritten);
    EXPECT_TRUE(ReadMasterLogin().IsMasterName("Chef"));
    EXPECT_TRUE(ReadMasterLogin().CheckPassword("Chefpw")) << "a CR LF line end is no part of the password";
}

TEST_F(MasterLoginSetupTest, WhatIsGivenWrongIsRefusedAndNothingWritten) {
    using namespace app;
    const struct {
        const char* user;
        std::string input;
        const char* said;
    } cases[] = {
        {"", "Bosspw\n", "needs the master user's name"},
        {"Bo=ss", "Bosspw\n", "the name \"Bo=ss\" is refused"},
        {"Sixteen-letters!", "Bosspw\n", "is refused: 1 to 15 characters"},
        {"Boss", "", "no password on standard input"},
        {"Boss", "\n", "the password is refused"},
        {"Boss", "pass^word\n", "the password is refused"},
        {"Boss", "0123456789abcdef\n", "the password is refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " / " + c.input);
        const StepRun run = RunWithStdin(c.user, c.input);
        EXPECT_EQ(run.code, kMasterLoginRefused);
        EXPECT_NE(run.said.find(c.said), std::string::npos) << run.said;
        EXPECT_NE(run.said.find("othing was written"), std::string::npos) << run.said;
        EXPECT_FALSE(ReadMasterLogin().IsConfigured());
    }
    // Without --password-stdin the password is asked on a terminal only.
    const StepRun run = RunWithStdin("Boss", "Bosspw\n");
    EXPECT_EQ(run.code, kMasterLoginWritten);
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const StepRun asked = RunStep("Chef", FALSE, pipeEnds[0]);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(asked.code, kMasterLoginRefused);
    EXPECT_NE(asked.said.find("not a terminal"), std::string::npos) << asked.said;
    EXPECT_TRUE(ReadMasterLogin().IsMasterName("Boss")) << "the login set before stays";
}

TEST_F(MasterLoginSetupTest, AMachineWideLayerThatCannotBeWrittenIsSaidPlainly) {
    using namespace app;
    // A folder below a file cannot be made, whoever runs the step.
    usertest::WriteBytes(root + "/plain-file", "x");
    setenv("QZ_REGISTRY_MACHINE_DIR", (root + "/plain-file/registry").c_str(), 1);
    plat::ResetRegistryCache();
    StepRun run = RunWithStdin("Boss", "Bosspw\n");
    EXPECT_EQ(run.code, kMasterLoginNotWritten);
    EXPECT_EQ(run.said, "StationDtm: the master login was not written: " + root + "/plain-file is not a folder.\n");

    // A machine-wide folder the user may not write (the superuser may write anywhere).
    setenv("QZ_REGISTRY_MACHINE_DIR", registry.MachineDir().c_str(), 1);
    plat::ResetRegistryCache();
    if (::geteuid() != 0) {
        ASSERT_EQ(::chmod(registry.MachineDir().c_str(), 0555), 0);
        run = RunWithStdin("Boss", "Bosspw\n");
        ::chmod(registry.MachineDir().c_str(), 0755);
        EXPECT_EQ(run.code, kMasterLoginNotWritten);
        EXPECT_EQ(run.said, "StationDtm: the master login was not written: the machine-wide settings in " +
                                registry.MachineDir() +
                                " cannot be written (Permission denied). Run this step with the rights to write "
                                "there (for example with sudo).\n");
        EXPECT_FALSE(ReadMasterLogin().IsConfigured());
    }

    // A folder that does not exist yet is made readable for all.
    setenv("QZ_REGISTRY_MACHINE_DIR", (root + "/etc/qelzun/registry").c_str(), 1);
    plat::ResetRegistryCache();
    run = RunWithStdin("Boss", "Bosspw\n");
    EXPECT_EQ(run.code, kMasterLoginWritten) << run.said;
    EXPECT_EQ(Mode(root + "/etc"), 0755);
    EXPECT_EQ(Mode(root + "/etc/qelzun/registry"), 0755);
    EXPECT_EQ(Mode(root + "/etc/qelzun/registry/HKLM.reg"), 0644);
    EXPECT_TRUE(ReadMasterLogin().IsMasterName("Boss"));
    setenv("QZ_REGISTRY_MACHINE_DIR", registry.MachineDir().c_str(), 1);
    plat::ResetRegistryCache();
}

// A machine-wide folder that is there already but that other users cannot read (mode 0700) is
// made readable for all, so that an ordinary user's program reads the login; one whose mode the
// step may not change is refused with the reason and exit code 1, and nothing is written.
TEST_F(MasterLoginSetupTest, AnExistingMachineWideFolderIsMadeReadableForAll) {
    using namespace app;
    ::chmod(root.c_str(), 0755);
    const std::string folder = root + "/machine";
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    setenv("QZ_REGISTRY_MACHINE_DIR", folder.c_str(), 1);
    plat::ResetRegistryCache();
    {
        qz::testing::ScopedUnprivileged user;  // not the folder's owner
        ASSERT_TRUE(user.Ok());
        const StepRun refused = RunWithStdin("Boss", "Bosspw\n");
        EXPECT_EQ(refused.code, kMasterLoginNotWritten);
        EXPECT_EQ(refused.said, "StationDtm: the master login was not written: the folder " + folder +
                                    " cannot be made readable for all users (" + std::strerror(EPERM) +
                                    "): the program of another user could not read the master login. Run this step "
                                    "with the rights to write there (for example with sudo).\n");
    }
    EXPECT_EQ(Mode(folder), 0700);
    EXPECT_FALSE(std::filesystem::exists(folder + "/HKLM.reg"));

    const StepRun run = RunWithStdin("Boss", "Bosspw\n");
    EXPECT_EQ(run.code, kMasterLoginWritten) << run.said;
    EXPECT_EQ(Mode(folder), 0755);
    EXPECT_EQ(Mode(folder + "/HKLM.reg"), 0644);
    {
        qz::testing::ScopedUnprivileged user;
        ASSERT_TRUE(user.Ok());
        plat::ResetRegistryCache();
        EXPECT_TRUE(ReadMasterLogin().IsMasterName("Boss")) << "another user's program reads it";
    }
    setenv("QZ_REGISTRY_MACHINE_DIR", registry.MachineDir().c_str(), 1);
    plat::ResetRegistryCache();
}

// A pseudo-terminal as the user's terminal: the step's prompts come out on it; what the user
// types is never shown.
class TerminalTest : public MasterLoginSetupTest {
protected:
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
    }
    void TearDown() override {
        if (terminal >= 0) ::close(terminal);
        if (master >= 0) ::close(master);
    }
    // Reads what the terminal shows until it holds `until` after `from` (or nothing more comes).
    void ReadShown(const std::string& until, size_t from = 0) {
        while (shown.find(until, from) == std::string::npos) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) break;
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) break;
            shown.append(buffer, size_t(n));
        }
    }
    // Runs the step on the terminal and types the two entries when asked; `said` is all the
    // terminal showed.
    StepRun TypeTwice(const char* user, const std::string& first, const std::string& second) {
        using namespace app;
        StepRun run;
        FILE* messages = ::fdopen(::dup(terminal), "w");
        std::thread step([&] { run.code = SetMasterLogin(user, FALSE, terminal, messages); });
        for (const auto& [prompt, typed] : {std::pair<std::string, std::string>{"Password for the master login \"" +
                                                                                    std::string(user) + "\": ",
                                                                                first},
                                            {"The same password again: ", second}}) {
            ReadShown(prompt);
            const std::string line = typed + "\n";
            EXPECT_EQ(::write(master, line.data(), line.size()), ssize_t(line.size()));
        }
        step.join();
        std::fclose(messages);
        ReadShown("StationDtm: ");
        ReadShown("\n", shown.find("StationDtm: "));
        run.said = shown;
        return run;
    }

    int master = -1;
    int terminal = -1;
    std::string shown;
};

TEST_F(TerminalTest, ThePasswordIsAskedTwiceWithoutEcho) {
    using namespace app;
    const StepRun run = TypeTwice("Boss", "Tty-secret", "Tty-secret");
    EXPECT_EQ(run.code, kMasterLoginWritten) << run.said;
    EXPECT_EQ(run.said.find("Tty-secret"), std::string::npos) << "the terminal showed what was typed: " << run.said;
    EXPECT_NE(run.said.find("is set in"), std::string::npos) << run.said;
    EXPECT_EQ(LogInAs("Boss", "Tty-secret"), kLevelFull);
    // The terminal shows what is typed again afterwards.
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal, &settings), 0);
    EXPECT_NE(settings.c_lflag & ECHO, 0u);
}

TEST_F(TerminalTest, TwoEntriesThatDifferWriteNothing) {
    using namespace app;
    const StepRun run = TypeTwice("Boss", "Tty-secret", "Tty-secrex");
    EXPECT_EQ(run.code, kMasterLoginRefused);
    EXPECT_NE(run.said.find("the two entries differ: nothing was written."), std::string::npos) << run.said;
    EXPECT_FALSE(ReadMasterLogin().IsConfigured());
}

}  // namespace
