// Each CTest test keeps its files apart: its output folder and the folders of its environment
// are its own, so that the shards of one program, which run side by side, and the two locale
// runs of ./test never meet in a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/ScopedEnv.h"

namespace {

namespace fs = std::filesystem;

TEST(TestOutputDir, IsTheCTestTestsOwnAndTheRunsOwn) {
    char tmpl[] = "/tmp/qz-output-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path build = tmpl;
    const qz::testing::ScopedEnv inBuild("QZ_BINARY_DIR", build.string());
    const struct {
        const char* test;  // QZ_TEST_NAME, nullptr: started by hand
        const char* run;   // QZ_TEST_RUN
        const char* folder;
    } cases[] = {
        {"ipAdminTool_tests_1", nullptr, "ipAdminTool_tests_1"},
        {"ipAdminTool_tests_2", nullptr, "ipAdminTool_tests_2"},
        {"ipAdminTool_tests_2", "de_DE", "ipAdminTool_tests_2.de_DE"},
        {nullptr, nullptr, "testing_tests"},
        {nullptr, "de_DE", "testing_tests.de_DE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.test ? c.test : "by hand") + (c.run ? std::string(", ") + c.run : ""));
        const qz::testing::ScopedEnv test("QZ_TEST_NAME", c.test);
        const qz::testing::ScopedEnv run("QZ_TEST_RUN", c.run);
        const fs::path dir = qz::testing::TestOutputDir("ipAdminTool");
        EXPECT_EQ(dir, build / "ipAdminTool" / "test-output" / c.folder);
        EXPECT_TRUE(fs::is_directory(dir));
    }
    fs::remove_all(build);
}

// Under CTest the registry layers and the runtime, state and settings folders are the test's own,
// and the run's own: ./test's German run (QZ_TEST_RUN) starts with nothing the C run left there.
TEST(TestOutputDir, TheCTestEnvironmentsFoldersAreTheTestsOwnAndTheRunsOwn) {
    const char* test = std::getenv("QZ_TEST_NAME");
    if (test == nullptr) GTEST_SKIP() << "not started by CTest";
    const char* run = std::getenv("QZ_TEST_RUN");
    const std::string own = "/test-env/" + std::string(test) + (run != nullptr && *run != 0 ? "." + std::string(run) : "") + "/";
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "QZ_REGISTRY_DIR", "QZ_REGISTRY_MACHINE_DIR"}) {
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << variable;
        EXPECT_NE(std::string(value).find(own), std::string::npos) << variable << "=" << value;
    }
    // The runtime folder is there and only the user's, as a session's is.
    const fs::path runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(fs::is_directory(runtime)) << runtime;
    EXPECT_EQ(fs::status(runtime).permissions() & fs::perms::all, fs::perms::owner_all) << runtime;
}

}  // namespace
