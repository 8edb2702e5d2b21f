/*
 * These tests pin down how string tables are parsed, registered and read back. Most go through the
 * process-wide table: a table text is registered under a source name, its texts are loaded by id,
 * and complaints are looked up in the shared problem list. One test parses into containers of its
 * own to show that nothing leaks into the shared state. Registered entries and problems outlive a
 * test, so the tests use separate id ranges and source names.
 */
#include "platform/base/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/CString.h"

namespace plat {
namespace {

// Drops the return value, so a test that must tell an empty text from a missing id calls
// LoadResourceString itself.
std::string Load(UINT id) {
    CString s;
    LoadResourceString(id, s);
    return s.Str();
}

// Number of problems that mention `needle`.
size_t ProblemsMentioning(const std::string& needle) {
    const auto problems = StringTableProblems();
    return size_t(std::count_if(problems.begin(), problems.end(),
                                [&](const std::string& p) { return p.find(needle) != std::string::npos; }));
}

TEST(StringTable, CompiledTableKeepsTextsExactly) {
    EXPECT_EQ(Load(61000), "Plain text");
    EXPECT_EQ(Load(61001), "  blanks kept on both sides  ");
    EXPECT_EQ(Load(61002), "Line one\nLine two\tTabbed \"quoted\" back\\slash\r");
    EXPECT_EQ(Load(61003), "Gr\u00FC\u00DFe aus K\u00F6ln");
    // A lone E4 byte is not valid UTF-8, unlike the two-byte umlauts above, yet it has to arrive
    // unchanged and without a reported problem.
    EXPECT_EQ(Load(61004), "raw byte \xE4 and A");
    EXPECT_EQ(Load(61005), "unknown \\q escape and C:\\data kept");
    EXPECT_EQ(Load(61008), "");
    CString s("x");
    EXPECT_TRUE(LoadResourceString(61008, s));  // an empty text is still an entry
    EXPECT_FALSE(LoadResourceString(61010, s));
    EXPECT_EQ(ProblemsMentioning("TestStrings.txt"), 0u);
}

TEST(StringTable, ParsedTableStaysApartFromTheProcessTable) {
    std::map<UINT, std::string> entries;
    std::vector<std::string> problems;
    ParseStringTable("own", "# comment\n63000\tA line\\r\\nand one \n63001\tx\n63000\tother\nbad\n", entries, problems);
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[63000], "A line\r\nand one ");
    CString s;
    EXPECT_FALSE(LoadResourceString(63000, s)) << "not registered process-wide";
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], "own:4: id 63000 has a different text at own:2");
    EXPECT_EQ(problems[1], "own:5: malformed line (expected <id><TAB><text>)");
    EXPECT_EQ(ProblemsMentioning("own:"), 0u);
}

TEST(StringTable, DuplicateIdsWithDifferentTextsAreReported) {
    EXPECT_TRUE(RegisterStringTable("dup-a", "62000\tone\n62001\tsame\n"));
    EXPECT_TRUE(RegisterStringTable("dup-same", "62001\tsame\n"));  // same text: fine
    // A false result does not mean the table was refused: 62002 is still added, and only the
    // conflicting 62000 keeps its earlier text.
    EXPECT_FALSE(RegisterStringTable("dup-b", "62002\tx\n62000\ttwo\n"));
    EXPECT_EQ(Load(62000), "one");  // the first text is kept
    EXPECT_EQ(Load(62002), "x");
    EXPECT_EQ(ProblemsMentioning("dup-b:2: id 62000 has a different text at dup-a:1"), 1u);
    EXPECT_EQ(ProblemsMentioning("dup-same"), 0u);

    EXPECT_FALSE(RegisterStringTable("dup-within", "62003\ta\n62003\tb\n"));
    EXPECT_EQ(ProblemsMentioning("dup-within:2"), 1u);
}

TEST(StringTable, MalformedLinesAreReportedAndSkipped) {
    // Comment and blank lines are skipped silently but still counted, so the first faulty line,
    // "abc", is number 5.
    const char* table =
        "# comment\n"
        "\n"
        "   \n"
        "62010\tcrlf line\r\n"
        "abc\tnot a number\n"
        "62011 no tab\n"
        " 62012\tleading blank before the id\n"
        "62013\tbad \\x4G escape\n"
        "62014\tnot utf-8 \xE4\n"
        "62015\tlast line without a line end";
    EXPECT_FALSE(RegisterStringTable("bad-table", table));
    EXPECT_EQ(Load(62010), "crlf line");
    // A bad escape is reported, but the entry stays, with the escape left as it was written.
    EXPECT_EQ(Load(62013), "bad \\x4G escape");
    EXPECT_EQ(Load(62015), "last line without a line end");
    EXPECT_EQ(ProblemsMentioning("bad-table:5: malformed"), 1u);
    EXPECT_EQ(ProblemsMentioning("bad-table:6: malformed"), 1u);
    EXPECT_EQ(ProblemsMentioning("bad-table:7: malformed"), 1u);
    EXPECT_EQ(ProblemsMentioning("bad-table:8: bad \\x escape"), 1u);
    EXPECT_EQ(ProblemsMentioning("bad-table:9: text of 62014 is not UTF-8"), 1u);
    EXPECT_EQ(ProblemsMentioning("bad-table"), 5u);
}

}  // namespace
}  // namespace plat
