// The posix_spawn service: argv as given (no shell), absolute executables only, exit codes.

#include "platform/base/Spawn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory with a recording script, so the arguments a child really
// received can be read back from a file.
class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qz-spawn-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Writes each argument on a line of its own and exits with the code in $1 when it is a
        // number below 10.
        script = dir + "/record";
        // The arguments go to argv.tmp first and are renamed to argv when complete. A test waiting
        // for argv therefore never sees half of it.
        std::ofstream(script) << "#!/bin/sh\n: > \"" << dir << "/argv.tmp\"\n"
                              << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" << dir << "/argv.tmp\"; done\n"
                              << "mv \"" << dir << "/argv.tmp\" \"" << dir << "/argv\"\n"
                              << "case \"$1\" in [0-9]) exit \"$1\";; esac\nexit 0\n";
        // The stream creates the script without execute permission, and it could not be started
        // like that.
        chmod(script.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Recorded() const {
        std::ifstream in(dir + "/argv");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
    std::string script;
};

TEST_F(SpawnTest, RunHandsTheArgumentsOverUnchangedAndAnswersTheExitCode) {
    plat::ISpawner& spawner = plat::PosixSpawner();
    // A shell would have expanded or split these arguments. The leading 3 makes the script exit
    // with code 3.
    EXPECT_EQ(spawner.Run(script, {"3", "a b", "$(touch x)", ";|*"}), 3);
    EXPECT_EQ(Recorded(), "3\na b\n$(touch x)\n;|*\n");
    EXPECT_FALSE(fs::exists(dir + "/x"));
    // Without arguments $1 is empty, no digit matches, and the script exits with 0.
    EXPECT_EQ(spawner.Run(script, {}), 0);
}

TEST_F(SpawnTest, StartDoesNotWait) {
    // Start answers 0 when the program was started, not the program's exit code.
    ASSERT_EQ(plat::PosixSpawner().Start(script, {"/l=9"}), 0);
    // The child runs on its own, so its result is polled for: at most 2000 rounds of 5 ms, about
    // 10 seconds.
    for (int i = 0; i < 2000 && !fs::exists(dir + "/argv"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(Recorded(), "/l=9\n");
}

TEST_F(SpawnTest, OnlyAbsolutePathsOfExecutablesStart) {
    // This file exists but lacks execute permission, which has to give EACCES instead of ENOENT.
    std::string plain = dir + "/plain";
    std::ofstream(plain) << "#!/bin/sh\n";
    struct Case {
        std::string program;
        int error;
    } cases[] = {
        {"record", EINVAL},
        {"./record", EINVAL},
        {"", EINVAL},
        {dir + "/missing", ENOENT},
        {plain, EACCES},
        {dir, EACCES},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::PosixSpawner().Start(c.program, {}), c.error) << c.program;
        int error = 0;
        // Run reports a failed start as -1, which no exit code can be, and puts the error number
        // into the optional last argument. Start answers the same number directly.
        EXPECT_EQ(plat::PosixSpawner().Run(c.program, {}, &error), -1) << c.program;
        EXPECT_EQ(error, c.error) << c.program;
    }
}

TEST_F(SpawnTest, FindOnPathTakesTheFirstAbsoluteDirectoryHoldingAnExecutable) {
    fs::create_directory(dir + "/a");
    fs::create_directory(dir + "/b");
    std::ofstream(dir + "/a/tool") << "not executable";
    // copy_file takes the permissions along, so b/tool is executable while a/tool is not.
    fs::copy_file(script, dir + "/b/tool");
    const char* old = std::getenv("PATH");
    // The value is copied because setenv may invalidate the pointer that getenv gave.
    std::string saved = old != nullptr ? old : "";
    setenv("PATH", ("relative:" + dir + "/a:" + dir + "/b").c_str(), 1);
    // "relative" is not absolute and a/tool cannot be executed, so the third entry wins.
    EXPECT_EQ(plat::FindOnPath("tool"), dir + "/b/tool");
    EXPECT_EQ(plat::FindOnPath("missing"), "");
    // A name with a slash is not searched for, although b/tool exists below the directory.
    EXPECT_EQ(plat::FindOnPath("b/tool"), "");
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
