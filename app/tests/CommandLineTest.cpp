// The command line of StationDtm as a table: registration flags in any case and with either
// prefix, the flags of a start by COM, a file name with blanks, the screenshot option, the
// master login step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// One row: the arguments as typed, without the program name, which Parse puts in front, and what
// the parser must make of them. An empty fileName means that no file was named.
struct CommandLineCase {
    std::vector<std::string> args;
    BOOL registerFlag;
    BOOL unregisterFlag;
    BOOL comStart;
    CCommandLineInfo::ShellCommand shell;
    const char* fileName;
    const char* screenshot;  // nullptr: no screenshot asked for
};

// Builds an argc and argv as main gets them. The vector is taken by value because argv needs
// writable characters, and these strings live until the parsing is done.
CDtmCommandLineInfo Parse(std::vector<std::string> args) {
    // Must come before the pointers are collected: inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "StationDtm");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    // The closing null is not counted: for "--screenshot out.png" argc is 3 while argv holds 4
    // entries.
    argv.push_back(nullptr);
    CDtmCommandLineInfo info;
    info.ParseArguments(int(args.size()), argv.data());
    return info;
}

// Flags match as whole words. "-Registered" is no known flag and is dropped, while "/Registered"
// is kept as a file because a slash also starts a path. Plain arguments are joined with one blank,
// so three pieces become "/home/op/My Stations/plant 1.rsx".
TEST(CommandLineTest, FlagsAndFileNames) {
    using S = CCommandLineInfo;
    const CommandLineCase cases[] = {
        {{}, FALSE, FALSE, FALSE, S::FileNew, "", nullptr},
        {{"/Register"}, TRUE, FALSE, FALSE, S::AppRegister, "", nullptr},
        {{"-register"}, TRUE, FALSE, FALSE, S::AppRegister, "", nullptr},
        {{"/REGSERVER"}, TRUE, FALSE, FALSE, S::AppRegister, "", nullptr},
        {{"/Unregister"}, FALSE, TRUE, FALSE, S::AppUnregister, "", nullptr},
        {{"/unregserver"}, FALSE, TRUE, FALSE, S::AppUnregister, "", nullptr},
        {{"-UnRegServer"}, FALSE, TRUE, FALSE, S::AppUnregister, "", nullptr},
        {{"Register"}, FALSE, FALSE, FALSE, S::FileOpen, "Register", nullptr},  // no flag: a file
        {{"-Registered"}, FALSE, FALSE, FALSE, S::FileNew, "", nullptr},
        {{"/Registered"}, FALSE, FALSE, FALSE, S::FileOpen, "/Registered", nullptr},  // a path
        {{"-Embedding"}, FALSE, FALSE, TRUE, S::FileNew, "", nullptr},
        {{"/embedding"}, FALSE, FALSE, TRUE, S::FileNew, "", nullptr},
        {{"/Automation"}, FALSE, FALSE, TRUE, S::FileNew, "", nullptr},
        {{"plant.rsx"}, FALSE, FALSE, FALSE, S::FileOpen, "plant.rsx", nullptr},
        {{"/home/op/My", "Stations/plant", "1.rsx"}, FALSE, FALSE, FALSE, S::FileOpen, "/home/op/My Stations/plant 1.rsx", nullptr},
        {{"/home/op/My Stations/plant 1.rsx"}, FALSE, FALSE, FALSE, S::FileOpen, "/home/op/My Stations/plant 1.rsx", nullptr},
        {{"--screenshot", "out.png"}, FALSE, FALSE, FALSE, S::FileNew, "", "out.png"},
        {{"plant.rsx", "--screenshot", "shots/main window.png"}, FALSE, FALSE, FALSE, S::FileOpen, "plant.rsx", "shots/main window.png"},
        {{"/screenshot"}, FALSE, FALSE, FALSE, S::FileNew, "", ""},
    };
    for (const CommandLineCase& c : cases) {
        std::string line;
        // The brackets keep the argument borders visible, so a failure tells the path given in
        // three pieces from the same path given as one argument.
        for (const std::string& a : c.args) line += "[" + a + "]";
        SCOPED_TRACE(line);
        const CDtmCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(info.m_bRegister, c.registerFlag);
        EXPECT_EQ(info.m_bUnregister, c.unregisterFlag);
        EXPECT_EQ(info.IsComStart(), c.comStart);
        EXPECT_EQ(info.m_nShellCommand, c.shell);
        EXPECT_EQ(info.m_strFileName, c.fileName);
        // An empty string differs from nullptr here: "/screenshot" with nothing after it must set
        // the flag and leave the file name empty.
        EXPECT_EQ(info.m_bScreenshot, c.screenshot != nullptr ? TRUE : FALSE);
        if (c.screenshot != nullptr) {
            EXPECT_EQ(info.m_strScreenshotFile, c.screenshot);
        }
    }
}

// The second row shows the order: the first plain argument after the option is the name "Boss",
// and the next one, "plant.prj", is the file. In the third row another option follows directly, so
// the step is asked for with an empty name. Without the option, "Boss" is just a file name.
TEST(CommandLineTest, TheMasterLoginStepTakesTheNextPlainArgumentAsItsName) {
    const struct {
        std::vector<std::string> args;
        BOOL asked;
        const char* name;
        BOOL passwordStdin;
        const char* fileName;
    } cases[] = {
        {{"--set-master-login", "Boss"}, TRUE, "Boss", FALSE, ""},
        {{"--password-stdin", "--set-master-login", "Boss", "plant.prj"}, TRUE, "Boss", TRUE, "plant.prj"},
        {{"--set-master-login", "--password-stdin"}, TRUE, "", TRUE, ""},
        {{"Boss"}, FALSE, "", FALSE, "Boss"},
    };
    for (const auto& c : cases) {
        const CDtmCommandLineInfo info = Parse(c.args);
        EXPECT_EQ(info.m_bSetMasterLogin, c.asked);
        EXPECT_EQ(info.m_strMasterLoginName, c.name);
        EXPECT_EQ(info.m_bPasswordStdin, c.passwordStdin);
        EXPECT_EQ(info.m_strFileName, c.fileName);
    }
}

}  // namespace
