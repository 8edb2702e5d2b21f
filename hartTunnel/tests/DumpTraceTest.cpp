/*
 * Tests how trace lines are routed, formatted and stored. Each test drives the real DumpTrace,
 * then compares what reached the debugger output with what landed in the dump file under the
 * test's root directory. Level 5 goes to the file and depends on the switch in the INI file;
 * levels 1, 4 and 6 go to the debugger output whatever the switch says. The later tests cover the
 * limits of the file path: permissions, encoding, line length, links and FIFOs, and concurrent
 * writers. The last one checks the text built for COM errors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fdt/FdtModel.h"
#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/tests/HartTestSupport.h"

namespace {

namespace fs = std::filesystem;
using hart::testing::HartTunnelTest;
using qz::testing::ScopedEnv;

// Adds nothing to HartTunnelTest except a suite name of its own for these tests.
class DumpTraceTest : public HartTunnelTest {};

// How the dump switch and the state directory stand.
enum class Dump { Off, On, KeyAbsent, NoIni, NoStateDirectory };

// One round of the routing test; the name labels a failure through SCOPED_TRACE.
struct RoutingCase {
    Dump dump;
    const char* name;
};

TEST_F(DumpTraceTest, RoutesEachLevelByTheDumpSwitch) {
    const RoutingCase cases[] = {
        {Dump::Off, "Dump=0"},
        {Dump::On, "Dump=1"},
        {Dump::KeyAbsent, "no key"},
        {Dump::NoIni, "no INI file"},
        {Dump::NoStateDirectory, "no state directory"},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts blank. Otherwise the "no INI file" round would still find the INI file
        // left by the "no key" round before it.
        output.Clear();
        fs::remove_all(root + "/state");
        fs::remove(hart::IniFilePath());
        // Declared outside the if so that the environment stays cleared until the checks at the
        // end of the round have run.
        std::optional<ScopedEnv> noState;
        std::optional<ScopedEnv> noHome;
        if (c.dump == Dump::NoStateDirectory) {
            noState.emplace("XDG_STATE_HOME", nullptr);
            noHome.emplace("HOME", nullptr);
            EXPECT_FALSE(ResetDumpFile());
        } else {
            ASSERT_TRUE(ResetDumpFile());
        }
        if (c.dump == Dump::Off) SetDump("0");
        // The switch is on without a state directory too, so that round shows the missing
        // directory, not the switch, holding the line back.
        if (c.dump == Dump::On || c.dump == Dump::NoStateDirectory) SetDump("1");
        if (c.dump == Dump::KeyAbsent) SetDump(std::nullopt);

        for (int level : {0, 1, 4, 5, 6}) DumpTrace(level, nullptr, 0, "line %d\r\n", level);

        // Level 0 is expected nowhere. Level 5 is missing here in every round: with the dump off
        // its line is dropped, not diverted to the debugger.
        const std::vector<std::pair<unsigned, std::string>> debugger = {
            {1, "line 1\r\n"}, {4, "line 4\r\n"}, {6, "line 6\r\n"}};
        EXPECT_EQ(output.Lines(), debugger);
        if (c.dump == Dump::On) {
            EXPECT_EQ(DumpText(), "line 5\r\n");
        } else if (c.dump == Dump::NoStateDirectory) {
            EXPECT_FALSE(fs::exists(root + "/state"));
        } else {
            EXPECT_EQ(DumpBytes(), "");
        }
    }
}

TEST_F(DumpTraceTest, AppendsTheLocationAtEveryLevel) {
    StartDump();
    for (int level : {1, 4, 5, 6}) DumpTrace(level, "CDContainer", 42, "text %d\n", level);
    // The location follows the text's own line end, so "text 1\n" is followed by "\r\n", the
    // location and "\r\n\n".
    const std::string suffix = "\r\nLocation 'CDContainer', Line 42 \r\n\n";
    EXPECT_EQ(output.Texts(), (std::vector<std::string>{"text 1\n" + suffix, "text 4\n" + suffix, "text 6\n" + suffix}));
    EXPECT_EQ(DumpText(), "text 5\n" + suffix);

    // Without a location, or with line 0, nothing is appended.
    output.Clear();
    DumpTrace(1, nullptr, 7, "bare\n");
    DumpTrace(1, "Convert", 0, "bare\n");
    EXPECT_EQ(output.Texts(), (std::vector<std::string>{"bare\n", "bare\n"}));
}

// The switch is read again for each line, so a change takes effect without a restart or a new
// ResetDumpFile. Lines traced while it is off are lost, not kept for later.
TEST_F(DumpTraceTest, DumpSwitchedOnWhileRunningTakesTheNextLine) {
    ASSERT_TRUE(ResetDumpFile());
    SetDump("0");
    DumpTrace(5, nullptr, 0, "first\r\n");
    SetDump("1");
    DumpTrace(5, nullptr, 0, "second\r\n");
    SetDump("0");
    DumpTrace(5, nullptr, 0, "third\r\n");
    EXPECT_EQ(DumpText(), "second\r\n");
    EXPECT_TRUE(output.Lines().empty());
}

// The number comes back as it stands, 7 as 7 and not as 1. Text that is no number, an empty value
// and a missing key all give 0.
TEST_F(DumpTraceTest, DumpValueReadsAsANumber) {
    const std::pair<std::optional<std::string>, UINT> cases[] = {
        {"0", 0}, {"1", 1}, {"7", 7}, {"abc", 0}, {"", 0}, {std::nullopt, 0},
    };
    for (const auto& [value, expected] : cases) {
        SetDump(value);
        EXPECT_EQ(IsDumpEnabled(), expected) << value.value_or("(no key)");
    }
    fs::remove(hart::IniFilePath());
    EXPECT_EQ(IsDumpEnabled(), 0u);
    // No settings folder at all: nothing is read from the working directory.
    ScopedEnv noSettings("QZ_SETTINGS_DIR", nullptr);
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(hart::IniFilePath(), "");
    EXPECT_EQ(IsDumpEnabled(), 0u);
}

TEST_F(DumpTraceTest, ResetDumpFileEmptiesTheFile) {
    StartDump();
    DumpTrace(5, nullptr, 0, "old line\r\n");
    ASSERT_FALSE(DumpBytes().empty());
    ASSERT_TRUE(ResetDumpFile());
    EXPECT_EQ(DumpBytes(), "");
    DumpTrace(5, nullptr, 0, "new\r\n");
    EXPECT_EQ(DumpText(), "new\r\n");

    // A dump may hold private data, so the file is open to its owner alone, and so is its
    // directory. The mask 0777 strips the file type bits from st_mode.
    struct stat st {};
    ASSERT_EQ(::stat(hart::DumpFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((root + "/state/qelzun").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(hart::DumpFilePath(), root + "/state/qelzun/HartTunnelDump.txt");
}

TEST_F(DumpTraceTest, LinesAreUtf16LittleEndianWithoutByteOrderMark) {
    StartDump();
    DumpTrace(5, nullptr, 0, "A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80%u\r\n", 7u);  // A, a umlaut, euro, emoji
    // The euro sign U+20AC becomes AC 20, and the emoji U+1F600 the surrogate pair D83D DE00,
    // stored as 3D D8 00 DE. The length 16 is given because the text holds zero bytes, and the
    // literal is split before "7" because the digit would otherwise extend the hex escape.
    const std::string expected("A\0\xE4\0\xAC\x20\x3D\xD8\x00\xDE" "7\0\r\0\n\0", 16);
    EXPECT_EQ(DumpBytes(), expected);
}

// 1100 characters are cut to 1024 UTF-16 units, which makes 2048 bytes in the file. The location
// counts towards the limit, so here it is lost entirely; the debugger output is cut at the same
// length.
TEST_F(DumpTraceTest, CutsALineAt1024Units) {
    StartDump();
    const std::string longText(1100, 'x');
    DumpTrace(5, "Convert", 12, "%s", longText.c_str());
    DumpTrace(1, nullptr, 0, "%s", longText.c_str());
    EXPECT_EQ(DumpBytes().size(), 2048u);
    EXPECT_EQ(DumpText(), std::string(1024, 'x'));
    EXPECT_EQ(output.Texts(), std::vector<std::string>{std::string(1024, 'x')});

    // A character of two units at the cut is left out whole.
    ASSERT_TRUE(ResetDumpFile());
    // 1023 units plus a surrogate pair make 1025. Keeping 1024 would leave half a pair, so the
    // line ends at 1023.
    DumpTrace(5, nullptr, 0, "%s\xF0\x9F\x98\x80", std::string(1023, 'y').c_str());
    EXPECT_EQ(DumpText(), std::string(1023, 'y'));
}

TEST_F(DumpTraceTest, NeverWritesThroughALinkOrIntoAForeignPlace) {
    StartDump();
    const std::string victim = root + "/victim.txt";
    qz::testing::WriteBytes(victim, "precious\n");
    // Removes the real dump file first, as a link can't be created over an existing name.
    fs::remove(hart::DumpFilePath());
    fs::create_symlink(victim, hart::DumpFilePath());
    DumpTrace(5, nullptr, 0, "secret\r\n");
    EXPECT_FALSE(ResetDumpFile());
    DumpTrace(5, nullptr, 0, "secret\r\n");
    EXPECT_EQ(qz::testing::ReadBytes(victim), "precious\n");
    EXPECT_TRUE(fs::is_symlink(hart::DumpFilePath()));

    // A FIFO at the file's place neither blocks nor takes lines.
    fs::remove(hart::DumpFilePath());
    // Opening a FIFO for writing normally waits for a reader. There is none here, so a blocking
    // open would hang the test.
    ASSERT_EQ(::mkfifo(hart::DumpFilePath().c_str(), 0600), 0);
    DumpTrace(5, nullptr, 0, "secret\r\n");
    EXPECT_FALSE(ResetDumpFile());

    // A state directory that is a link to another directory takes no lines either.
    fs::remove_all(root + "/state");
    fs::create_directories(root + "/elsewhere");
    // The target file already exists, so a line written through the linked directory would show up
    // in it.
    qz::testing::WriteBytes(root + "/elsewhere/HartTunnelDump.txt", "");
    fs::create_directories(root + "/state");
    fs::create_directory_symlink(root + "/elsewhere", root + "/state/qelzun");
    DumpTrace(5, nullptr, 0, "secret\r\n");
    EXPECT_EQ(qz::testing::ReadBytes(root + "/elsewhere/HartTunnelDump.txt"), "");
    // Refused level 5 lines are not sent to the debugger instead.
    EXPECT_TRUE(output.Lines().empty());
}

TEST_F(DumpTraceTest, LinesOfEightThreadsNeverInterleave) {
    StartDump();
    constexpr int kThreads = 8;
    constexpr int kLines = 100;
    const std::string filler(40, '.');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &filler] {
            for (int i = 0; i < kLines; ++i) {
                DumpTrace(5, nullptr, 0, "thread %d line %03d %s\r\n", t, i, filler.c_str());
                // Both sinks are exercised by the same threads, so each must end up with 8 * 100 =
                // 800 lines.
                DumpTrace(1, nullptr, 0, "thread %d line %03d %s\r\n", t, i, filler.c_str());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    // Every line whole, each thread's lines in order.
    auto check = [&](const std::vector<std::string>& lines) {
        ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
        // next[t] is the line number due from thread t. Threads may mix in any order, but each
        // one's own numbers must run 0, 1, 2 and so on.
        std::vector<int> next(kThreads, 0);
        for (const std::string& line : lines) {
            int t = -1;
            int i = -1;
            char rest[64] = {};
            ASSERT_EQ(std::sscanf(line.c_str(), "thread %d line %d %63s", &t, &i, rest), 3) << line;
            ASSERT_TRUE(t >= 0 && t < kThreads) << line;
            EXPECT_EQ(i, next[t]++) << line;
            // Rebuilds the whole line, since sscanf would overlook a damaged end or extra text
            // after the filler.
            EXPECT_EQ(line, plat::FormatText("thread %d line %03d %s\r\n", t, i, filler.c_str()));
        }
    };
    std::vector<std::string> fileLines;
    const std::string text = DumpText();
    // Splits after each "\r\n" and keeps it in the line. A remainder without a line end fails the
    // test.
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        fileLines.push_back(text.substr(start, end + 2 - start));
        start = end + 2;
    }
    check(fileLines);
    check(output.Texts());
}

TEST_F(DumpTraceTest, ErrorLinesNameTheHResult) {
    // From 0x80040200 to 0x8004FFFF the number is the offset from 0x80040200: 0x80045001 gives
    // 0x4E01, which is 19969. Codes outside that range, such as 0x800401FF just below it, are
    // shown in hex without padding.
    const std::pair<uint32_t, const char*> texts[] = {
        {0x80045001u, "IDispatch error #19969"},  // FDT_E_COMM_BUSY
        {0x80040200u, "IDispatch error #0"},
        {0x8004FFFFu, "IDispatch error #65023"},
        {0x800401FFu, "Unknown error 0x800401FF"},
        {0x80050000u, "Unknown error 0x80050000"},
        {0x80070057u, "Unknown error 0x80070057"},  // E_INVALIDARG
        {0x00000001u, "Unknown error 0x1"},
    };
    for (const auto& [hr, text] : texts) EXPECT_EQ(hart::ComErrorText(HRESULT(hr)), text);

    hart::TraceComError("CHFBCommunication::raw_Register", FDT_E_COMM_FAIL, "HFBCommunication", 17);
    hart::TraceUnspecifiedError("CHFBCommunication::raw_Register", nullptr, 0);
    const std::vector<std::pair<unsigned, std::string>> expected = {
        {4,
         "*** COM-Error: Function 'CHFBCommunication::raw_Register'\n HRESULT=80045002: IDispatch error #19970\n"
         "\r\nLocation 'HFBCommunication', Line 17 \r\n\n"},
        {4, "*** Unspecified error in function 'CHFBCommunication::raw_Register'\n"},
    };
    EXPECT_EQ(output.Lines(), expected);
}

}  // namespace
