/*
 * Checks where trace messages end up, how a line is formatted and how the trace file is chosen and
 * created. Most messages take the real path: TraceMessage formats the text and hands it to the
 * globally installed writer, which sends it to the debugger sink, appends it to the file or drops
 * it. A temporary state directory and a virtual clock make file names and time stamps predictable.
 * CreateTraceFile has to succeed before a line can reach a file, since writing a line does not
 * create one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/TraceWriter.h"
#include "platform/base/Clock.h"
#include "platform/base/FileIo.h"
#include "platform/base/UserFiles.h"
#include "testing/platform/ScopedEnv.h"
#include "testing/platform/VirtualClock.h"

namespace {

namespace fs = std::filesystem;

// An unreadable or missing file gives an empty string, just like an empty file.
std::string TraceWriterReadBytes(const std::string& path) {
    std::string bytes;
    return plat::ReadWholeFile(path, bytes) ? bytes : std::string();
}

// Replaces the whole content; the temporary stream closes the file before the function returns.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// lstat looks at the path itself, so a link would report its own mode and not that of its target.
// On failure the result is mode_t(-1), which cannot equal a mode masked with 07777.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(-1);
}

// Only the time of day varies. The fixed date is a Thursday, day 4 when counting from Sunday as 0,
// so the structure is consistent.
SYSTEMTIME TimeOfDay(WORD h, WORD m, WORD s, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 14;
    t.wDayOfWeek = 4;
    t.wHour = h;
    t.wMinute = m;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

using qz::testing::ScopedEnv;

// Keeps the messages in order of arrival and ignores the level, which lets a test compare exactly
// what was forwarded.
class RecordingSink : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override { lines.push_back(message.Str()); }
    std::vector<std::string> lines;
};

// Declaration order carries the setup: the writer points to debugOutput, and installWriter refers
// to the writer. Destruction runs in reverse, so the writer is uninstalled before it goes away.
class TraceWriterTest : public ::testing::Test {
protected:
    TraceWriterTest() {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/qz-trace-XXXXXX";
        root = mkdtemp(tmpl);
        stateEnv.emplace("XDG_STATE_HOME", (root + "/state").c_str());
        stateDir = root + "/state/qelzun";
    }
    ~TraceWriterTest() override {
        // The environment is restored first, while root is still valid. The error code overload
        // keeps a failed removal from throwing out of the destructor.
        stateEnv.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Starts a fresh numbered trace file and sets the trace state.
    std::string Start(int enableDump, unsigned dumpPrio) {
        // Digit 0 selects StationDtm0.txt, which is emptied each time, so a loop can call Start
        // per case and find only its own lines.
        EXPECT_TRUE(writer.CreateTraceFile(10, "", 0));
        writer.SetEnableDump(enableDump);
        writer.SetDumpPrio(dumpPrio);
        return writer.GetTraceFileName().Str();
    }

    std::string root;
    std::string stateDir;
    std::optional<ScopedEnv> stateEnv;
    plat::VirtualClock clock{0, TimeOfDay(12, 34, 56, 5)};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    RecordingSink debugOutput;
    CTraceWriter writer{&debugOutput};
    plat::ScopedInstall<plat::ITraceSink> installWriter{plat::g_traceSink, writer};
};

// Level 0 is dropped; 1 to 4, 10 and 12 go to the debugger whatever the dump settings are. Level 5
// reaches the file whenever the dump is enabled. Levels 6 to 9 also need level plus priority to be
// at most 9: level 7 is written at priority 2 but not at 3. Done in 32 bits, that sum would wrap
// for 0xFFFFFFFF, turning 6 into 5 and letting the line through.
TEST_F(TraceWriterTest, LevelsGoToTheDebuggerOutputTheFileOrNowhere) {
    enum Where { Nowhere,
                 Debugger,
                 File };
    struct Case {
        unsigned level;
        int enableDump;
        unsigned dumpPrio;
        Where where;
    } cases[] = {
        {0, 1, 0, Nowhere},
        {1, 1, 0, Debugger},
        {2, 0, 4, Debugger},
        {3, 1, 4, Debugger},
        {4, 1, 0, Debugger},
        {10, 1, 0, Debugger},
        {12, 1, 4, Debugger},
        {12, 0, 4, Debugger},
        {5, 1, 4, File},
        {5, 0, 0, Nowhere},
        {5, 1, 0, File},
        {5, 1, 9, File},
        {6, 1, 3, File},
        {6, 1, 4, Nowhere},
        {6, 0, 0, Nowhere},
        {7, 1, 2, File},
        {7, 1, 3, Nowhere},
        {8, 1, 1, File},
        {8, 1, 2, Nowhere},
        {9, 1, 0, File},
        {9, 1, 1, Nowhere},
        {9, 7, 0, File},
        // A trace level read from a value of -1 must not wrap around and admit everything.
        {6, 1, 0xFFFFFFFFu, Nowhere},
        {9, 1, 0xFFFFFFFFu, Nowhere},
    };
    for (const Case& c : cases) {
        const std::string file = Start(c.enableDump, c.dumpPrio);
        // The sink lives as long as the fixture, so the lines of earlier cases have to go first.
        debugOutput.lines.clear();
        TraceMessage(c.level, nullptr, 0, "level %u\r\n", c.level);

        const std::string text = "level " + std::to_string(c.level) + "\r\n";
        const std::string where = "level " + std::to_string(c.level) + " dump " + std::to_string(c.enableDump) +
                                  " prio " + std::to_string(c.dumpPrio);
        // Only the file line carries the time prefix; the debugger gets the bare message.
        EXPECT_EQ(TraceWriterReadBytes(file), c.where == File ? "Zeit: 12:34:56.5: " + text : "") << where;
        EXPECT_EQ(debugOutput.lines, c.where == Debugger ? std::vector<std::string>{text} : std::vector<std::string>{})
            << where;
    }
}

// The milliseconds are a plain number without leading zeros, not a decimal fraction: 5 ms is
// written as .5 and 40 ms as .40, while hours, minutes and seconds keep two digits.
TEST_F(TraceWriterTest, LinesCarryTheClockTimeAndPlainMilliseconds) {
    struct Case {
        SYSTEMTIME time;
        const char* prefix;
    } cases[] = {
        {TimeOfDay(12, 34, 56, 5), "Zeit: 12:34:56.5: "},
        {TimeOfDay(9, 5, 3, 0), "Zeit: 09:05:03.0: "},
        {TimeOfDay(23, 59, 59, 999), "Zeit: 23:59:59.999: "},
        {TimeOfDay(0, 0, 0, 40), "Zeit: 00:00:00.40: "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTraceWriter::FormatLine(c.time, "x"), std::string(c.prefix) + "x");
    }

    // Through the file, on the virtual clock; lines follow each other without separators.
    const std::string file = Start(1, 4);
    TraceMessage(5, nullptr, 0, "==> Start %d\r\n", 1);
    // 5 ms plus 118 ms gives the .123 expected in the second line.
    clock.Advance(118);
    TraceMessage(5, nullptr, 0, "<== Start");
    EXPECT_EQ(TraceWriterReadBytes(file), "Zeit: 12:34:56.5: ==> Start 1\r\nZeit: 12:34:56.123: <== Start");
}

// The location block needs both a file name and a non-zero line number. A negative number counts
// as given and is printed as it is.
TEST_F(TraceWriterTest, LocationFollowsOnlyWithFileAndLine) {
    struct Case {
        const char* file;
        int line;
        const char* expected;
    } cases[] = {
        {"Modul.cpp", 42, "Zeit: 12:34:56.5: msg\r\n\r\nLocation 'Modul.cpp', Line 42 \r\n\n"},
        {"Modul.cpp", -3, "Zeit: 12:34:56.5: msg\r\n\r\nLocation 'Modul.cpp', Line -3 \r\n\n"},
        {nullptr, 42, "Zeit: 12:34:56.5: msg\r\n"},
        {"Modul.cpp", 0, "Zeit: 12:34:56.5: msg\r\n"},
    };
    for (const Case& c : cases) {
        const std::string file = Start(1, 4);
        TraceMessage(5, c.file, c.line, "msg\r\n");
        EXPECT_EQ(TraceWriterReadBytes(file), c.expected) << (c.file ? c.file : "(null)") << " " << c.line;
    }
}

// Two texts of 5000 characters and a separator make more than 10000, so a fixed formatting buffer
// of a usual size would cut the message, or lose the location after it.
TEST_F(TraceWriterTest, LongMessagesAreWrittenWhole) {
    const std::string file = Start(1, 4);
    const std::string longText(5000, 'a');
    TraceMessage(5, "Long.cpp", 7, "%s|%s\r\n", longText.c_str(), longText.c_str());
    EXPECT_EQ(TraceWriterReadBytes(file),
              "Zeit: 12:34:56.5: " + longText + "|" + longText + "\r\n\r\nLocation 'Long.cpp', Line 7 \r\n\n");
}

TEST_F(TraceWriterTest, DumpFilesOneKeepsEarlierLinesOtherValuesStartEmpty) {
    // "Dump Files" 1: the named file in the state directory, kept across runs.
    ASSERT_TRUE(writer.CreateTraceFile(1, "kept.txt", 3));
    EXPECT_EQ(writer.GetTraceFileName(), stateDir + "/kept.txt");
    writer.SetEnableDump(1);
    TraceMessage(5, nullptr, 0, "run 1\r\n");
    // A second writer plays the next program start. The different number, 7 instead of 3, has no
    // effect, because a kept file goes by its name.
    CTraceWriter nextRun(&debugOutput);
    ASSERT_TRUE(nextRun.CreateTraceFile(1, "kept.txt", 7));
    {
        // TraceMessage writes to whichever sink is installed, so without this the second line
        // would go through the old writer.
        plat::ScopedInstall<plat::ITraceSink> installNextRun(plat::g_traceSink, nextRun);
        nextRun.SetEnableDump(1);
        TraceMessage(5, nullptr, 0, "run 2\r\n");
    }
    EXPECT_EQ(TraceWriterReadBytes(stateDir + "/kept.txt"), "Zeit: 12:34:56.5: run 1\r\nZeit: 12:34:56.5: run 2\r\n");

    // Any other value: one of ten numbered files, emptied at start.
    for (int dumpFiles : {10, 0, 2, -1}) {
        // Old content is put back in each round; otherwise an empty file would prove nothing after
        // the first pass.
        WriteBytes(stateDir + "/StationDtm6.txt", "old lines\r\n");
        ASSERT_TRUE(writer.CreateTraceFile(dumpFiles, "kept.txt", 6));
        EXPECT_EQ(writer.GetTraceFileName(), stateDir + "/StationDtm6.txt");
        EXPECT_EQ(TraceWriterReadBytes(stateDir + "/StationDtm6.txt"), "") << dumpFiles;
    }
    // 19 ends up as file 9, so numbers beyond the ten files are reduced to their last digit.
    ASSERT_TRUE(writer.CreateTraceFile(10, "", 19));
    EXPECT_EQ(writer.GetTraceFileName(), stateDir + "/StationDtm9.txt");
    ASSERT_TRUE(writer.CreateTraceFile(10, ""));
    const std::string name = fs::path(writer.GetTraceFileName().Str()).filename();
    // Without a number the digit is not known here, so only the shape is checked: 10 characters of
    // StationDtm, one digit and 4 of .txt make 15.
    EXPECT_TRUE(name.size() == 15 && name.rfind("StationDtm", 0) == 0 && name[10] >= '0' && name[10] <= '9') << name;
}

// A relative name with a .. component is replaced by StationDtm.txt, but ..x.txt is an ordinary
// name and stays. Of a Windows-style path only the last component counts; if that is empty or ..,
// the default name is used as well.
TEST_F(TraceWriterTest, KeptFileNamesResolveInsideTheStateDirectoryOrAsGivenWhenAbsolute) {
    struct Case {
        std::string setting;
        std::string expected;
    } cases[] = {
        {"", stateDir + "/StationDtm.txt"},
        {"../escape.txt", stateDir + "/StationDtm.txt"},
        {"a/../../escape.txt", stateDir + "/StationDtm.txt"},
        {"..x.txt", stateDir + "/..x.txt"},
        {root + "/abs.txt", root + "/abs.txt"},
        // Windows-style names: the last component, in the state directory.
        {"c:\\temp\\StationDtm.txt", stateDir + "/StationDtm.txt"},
        {"D:\\Logs\\run.txt", stateDir + "/run.txt"},
        {"d:trace.txt", stateDir + "/trace.txt"},
        {"\\\\server\\share\\net.txt", stateDir + "/net.txt"},
        {"..\\..\\up.txt", stateDir + "/up.txt"},
        {"c:\\temp\\", stateDir + "/StationDtm.txt"},
        {"c:\\temp\\..", stateDir + "/StationDtm.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(writer.CreateTraceFile(1, c.setting.c_str(), 0)) << c.setting;
        EXPECT_EQ(writer.GetTraceFileName(), c.expected);
        // The file has to exist as soon as it is chosen, before a line is written.
        EXPECT_TRUE(fs::is_regular_file(c.expected)) << c.expected;
    }
    // From the state directory, ../escape.txt and a/../../escape.txt would both lead here.
    EXPECT_FALSE(fs::exists(root + "/state/escape.txt"));
    EXPECT_FALSE(fs::exists(root + "/escape.txt"));
    EXPECT_FALSE(fs::exists(root + "/state/up.txt"));
}

TEST_F(TraceWriterTest, FilesArePrivate) {
    Start(1, 4);
    EXPECT_EQ(ModeOf(stateDir), mode_t(0700));
    EXPECT_EQ(ModeOf(writer.GetTraceFileName().Str()), mode_t(0600));
    // An absolute name outside the state directory gets the same owner-only mode.
    ASSERT_TRUE(writer.CreateTraceFile(1, (root + "/abs.txt").c_str(), 0));
    EXPECT_EQ(ModeOf(root + "/abs.txt"), mode_t(0600));
}

TEST_F(TraceWriterTest, APlantedLinkIsNeverFollowed) {
    const std::string victim = root + "/victim.txt";
    // The directory is made beforehand so that a link can be waiting there when the writer first
    // looks for its file.
    fs::create_directories(stateDir);
    struct Case {
        int dumpFiles;
        std::string setting;
        std::string link;
    } cases[] = {
        {10, "", stateDir + "/StationDtm4.txt"},
        {1, "kept.txt", stateDir + "/kept.txt"},
        {1, root + "/abs.txt", root + "/abs.txt"},
    };
    for (const Case& c : cases) {
        WriteBytes(victim, "precious\n");
        // Removes what the name held before, without touching a link's target; a missing name is
        // no error.
        fs::remove(c.link);
        fs::create_symlink(victim, c.link);
        // Number 4 matches the StationDtm4.txt link of the first case; the other two cases go by
        // name.
        EXPECT_FALSE(writer.CreateTraceFile(c.dumpFiles, c.setting.c_str(), 4)) << c.link;
        writer.SetEnableDump(1);
        // The refusal must also hold afterwards: a line traced after the failed call may not reach
        // the target either.
        TraceMessage(5, nullptr, 0, "secret\r\n");
        EXPECT_EQ(TraceWriterReadBytes(victim), "precious\n") << c.link;
        // The link is left in place, not replaced by a regular file.
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}

TEST_F(TraceWriterTest, LinesNeverCreateTheFile) {
    const std::string file = Start(1, 4);
    // Removed behind the writer's back: the next line is lost instead of bringing the file back.
    fs::remove(file);
    TraceMessage(5, nullptr, 0, "lost\r\n");
    EXPECT_FALSE(fs::exists(file));

    CTraceWriter fresh(&debugOutput);  // no trace file chosen yet: file tracing writes nothing
    fresh.SetEnableDump(1);
    // Called directly, because this writer is not the installed sink and TraceMessage would not
    // reach it.
    fresh.Write(5, "nowhere");
    EXPECT_EQ(fresh.GetTraceFileName(), "");
}

// An absolute XDG_STATE_HOME is used as it is; a relative one is ignored in favour of .local/state
// below HOME. With neither, the directory is empty and creating a trace file fails. Each inner
// block restores the variables when it ends.
TEST_F(TraceWriterTest, StateDirectoryComesFromTheEnvironment) {
    EXPECT_EQ(plat::StateDirectory(), root + "/state/qelzun");
    {
        ScopedEnv relative("XDG_STATE_HOME", "relative/state");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(plat::StateDirectory(), "/home/someone/.local/state/qelzun");
    }
    {
        ScopedEnv unset("XDG_STATE_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(plat::StateDirectory(), "");
        EXPECT_FALSE(writer.CreateTraceFile(10, "", 1));
    }
    // Missing parents are made private too.
    ScopedEnv deep("XDG_STATE_HOME", (root + "/a/b").c_str());
    ASSERT_TRUE(writer.CreateTraceFile(10, "", 1));
    EXPECT_EQ(writer.GetTraceFileName(), root + "/a/b/qelzun/StationDtm1.txt");
    // a did not exist before, so the mode check covers a created parent as well as the last
    // directory.
    EXPECT_EQ(ModeOf(root + "/a"), mode_t(0700));
    EXPECT_EQ(ModeOf(root + "/a/b/qelzun"), mode_t(0700));
}

}  // namespace
