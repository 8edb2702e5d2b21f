// The harttunnel program as an installer and a COM start run it, in a private registry: the
// registration entries and exit codes of RegServer and UnregServer, and a server start ended by
// SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing/platform/ScopedEnv.h"

extern char** environ;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HartTunnelProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* built = std::getenv("QZ_HARTTUNNEL");
        ASSERT_NE(built, nullptr) << "QZ_HARTTUNNEL is not set";
        program = std::filesystem::canonical(built).string();
        char tmpl[] = "/tmp/qz-harttunnel-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        folder = tmpl;
        for (const char* sub : {"user", "machine", "state", "settings"}) std::filesystem::create_directory(folder + "/" + sub);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Starts the program with the arguments in the private folders, its clock running `rate`
    // times faster; its process id.
    pid_t Start(const std::vector<std::string>& arguments, unsigned rate = 1, const std::string& errorFile = {}) {
        std::vector<std::string> env = {"QZ_CLOCK_RATE=" + std::to_string(rate), "QZ_REGISTRY_DIR=" + folder + "/user", "QZ_REGISTRY_MACHINE_DIR=" + folder + "/machine",
                                        "XDG_STATE_HOME=" + folder + "/state", "QZ_SETTINGS_DIR=" + folder + "/settings"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QZ_REGISTRY", 0) != 0 && entry.rfind("XDG_STATE_HOME=", 0) != 0 &&
                entry.rfind("QZ_SETTINGS_DIR=", 0) != 0 && entry.rfind("QZ_CLOCK_RATE=", 0) != 0)
                env.push_back(entry);
        }
        std::vector<std::string> args = {program};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!errorFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // The exit status; -1 when it did not exit normally within the limit (then it is killed).
    static int Wait(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Run(const std::vector<std::string>& arguments) { return Wait(Start(arguments)); }
    std::string Hkcr() const { return ReadFile(folder + "/user/HKCR.reg"); }
    bool DumpFileMade() const {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder + "/state", ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->path().filename() == "HartTunnelDump.txt") return true;
        return false;
    }

    std::string program;
    std::string folder;
};

TEST_F(HartTunnelProgramTest, RegServerAndUnregServerWriteAndRemoveTheEntries) {
    const std::string dir = std::filesystem::path(program).parent_path().string();
    const std::string clsid = "CLSID\\{3C8A51E3-6F47-4B0D-9A13-C2E4F7A90B61}";
    const std::string appid = "{3C8A51E4-6F47-4B0D-9A13-C2E4F7A90B61}";
    for (const char* argument : {"/RegServer", "-regserver"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(Run({argument}), 0);
        const std::string hkcr = Hkcr();
        for (const std::string& line :
             {"[" + clsid + "]\n@=\"HFBCommunication Class\"", "[" + clsid + "\\LocalServer32]\n@=\"" + program + "\"",
              "\"Library\"=\"" + dir + "/libHartTunnelServer.so\"", "[" + clsid + "\\ProgID]\n@=\"HartTunnel.HFBCommunication.1\"",
              "[" + clsid + "\\VersionIndependentProgID]\n@=\"HartTunnel.HFBCommunication\"", "[" + clsid + "\\Programmable]",
              "\"AppID\"=\"" + appid + "\"", "[" + clsid + "\\TypeLib]", std::string("[HartTunnel.HFBCommunication\\CurVer]"),
              std::string("[HartTunnel.HFBCommunication.1\\CLSID]"), "[AppID\\" + appid + "]\n@=\"HartTunnel\"",
              std::string("[AppID\\HartTunnel.EXE]")}) {
            EXPECT_NE(hkcr.find(line), std::string::npos) << line << "\n" << hkcr;
        }
    }
    EXPECT_EQ(Run({"-UNREGSERVER"}), 0);
    const std::string hkcr = Hkcr();
    EXPECT_EQ(hkcr.find("HartTunnel"), std::string::npos) << hkcr;
    EXPECT_EQ(hkcr.find("3C8A51E"), std::string::npos) << hkcr;
}

TEST_F(HartTunnelProgramTest, RegistrationThatCannotWriteExitsOne) {
    std::filesystem::remove(folder + "/user");
    std::ofstream(folder + "/user") << "not a folder";
    EXPECT_EQ(Wait(Start({"/RegServer"}, 1, folder + "/errors")), 1);
    EXPECT_NE(ReadFile(folder + "/errors").find("harttunnel: the registration could not be written in the registry folder " +
                                               folder + "/user: "),
              std::string::npos)
        << ReadFile(folder + "/errors");
}

// Without a registration switch (also with text after one) the server runs until SIGTERM or
// SIGINT and then ends with 0.
TEST_F(HartTunnelProgramTest, ServerRunsUntilSigtermOrSigint) {
    const struct {
        std::vector<std::string> arguments;
        int signal;
    } cases[] = {{{}, SIGTERM}, {{"-Embedding"}, SIGINT}, {{"/RegServer", "now"}, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "no arguments" : c.arguments.front());
        // The state folder is emptied before the start, so that the dump file the server makes
        // is seen whenever it comes.
        std::filesystem::remove_all(folder + "/state");
        std::filesystem::create_directory(folder + "/state");
        const pid_t pid = Start(c.arguments);
        ASSERT_GT(pid, 0);
        // The server has made its dump file empty once it runs (its signals are taken by then).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!DumpFileMade() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(DumpFileMade());
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the server ended by itself";
        kill(pid, c.signal);
        EXPECT_EQ(Wait(pid), 0);
    }
    EXPECT_EQ(Hkcr().find("HartTunnel"), std::string::npos) << "a server start registers nothing";
}

// Started as COM starts it, a server that no client comes to ends by itself: 5000 ms after its
// start, then the pause of 1000 ms, with status 0. Its clock runs 20 times faster, so the 6000 ms
// take 300 ms of real time.
TEST_F(HartTunnelProgramTest, AServerNoClientComesToEndsByItself) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = Start({"-Embedding"}, 20);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(60)), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(6000 / 20));
    EXPECT_LT(took, std::chrono::milliseconds(5500)) << "the program's clock did not run faster";
}

// Every run ends with its last line on the debugger output (stderr with QZ_DEBUG_OUTPUT=1): a
// registration, and a server ended by SIGTERM.
TEST_F(HartTunnelProgramTest, EveryRunEndsWithTheLastMemoryDumpLine) {
    const qz::testing::ScopedEnv debugOutput("QZ_DEBUG_OUTPUT", "1");
    const std::string errors = folder + "/errors";
    const std::string last = "**** Last Memory dump !";
    auto endsWithLast = [&] {
        const std::string text = ReadFile(errors);
        return text.size() >= last.size() && text.compare(text.size() - last.size(), last.size(), last) == 0;
    };
    for (const char* argument : {"/RegServer", "/UnregServer"}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(Wait(Start({argument}, 1, errors)), 0);
        EXPECT_TRUE(endsWithLast()) << ReadFile(errors);
    }
    const pid_t pid = Start({"-Embedding"}, 1, errors);
    ASSERT_GT(pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!DumpFileMade() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(DumpFileMade());
    EXPECT_EQ(ReadFile(errors).find(last), std::string::npos) << "not while the server runs";
    kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    EXPECT_TRUE(endsWithLast()) << ReadFile(errors);
}

}  // namespace
