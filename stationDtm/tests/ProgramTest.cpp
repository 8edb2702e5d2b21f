// The program as a shell or an installer runs it: command lines asking for work this build
// does not do end at once with exit code 1 and say why on stderr.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

// Runs StationDtm with one argument in private registry, state and settings folders, offscreen.
ProgramRun RunProgram(const std::string& folder, const std::string& argument) {
    const char* program = std::getenv("QZ_STATIONDTM");
    if (program == nullptr) return {};
    const std::string command = "cd '" + folder + "' && env QZ_REGISTRY_DIR='" + folder + "/user' QZ_REGISTRY_MACHINE_DIR='" +
                                folder + "/machine' XDG_STATE_HOME='" + folder + "/state' QZ_SETTINGS_DIR='" + folder +
                                "/settings' QT_QPA_PLATFORM=offscreen timeout 120 '" + program + "' " + argument + " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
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

TEST_F(ProgramTest, RegistrationAndComServerRunsSayTheyAreNotAvailable) {
    ASSERT_NE(std::getenv("QZ_STATIONDTM"), nullptr);
    const struct {
        const char* argument;
        const char* says;
    } cases[] = {
        {"/Register", "Registration of the COM classes is not available on this build"},
        {"-Register", "Registration of the COM classes is not available on this build"},
        {"/Regserver", "Registration of the COM classes is not available on this build"},
        {"/Unregister", "Registration of the COM classes is not available on this build"},
        {"-Unregserver", "Registration of the COM classes is not available on this build"},
        {"-Embedding", "The start as COM server (-Embedding, /Automation) is not available on this build"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram(folder, c.argument);
        EXPECT_EQ(run.exitCode, 1) << c.argument << "\n"
                                   << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.argument << "\n"
                                                              << run.output;
        EXPECT_FALSE(std::filesystem::exists(folder + "/user/HKCR.reg")) << c.argument << ": nothing registered";
    }
}

}  // namespace
