// The shared reading of INI-style texts: lines and their ends, headers, names that come twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/IniText.h"

namespace {

std::vector<std::string> IniTextLines(std::string_view text, bool crEnds) {
    std::vector<std::string> lines;
    plat::ForEachIniLine(text, crEnds, [&](const plat::IniLine& line) {
        static const char* const kEnds[] = {"CRLF", "LF", "CR", "none"};
        lines.push_back(std::to_string(line.number) + "@" + std::to_string(line.begin) + ":" + std::string(line.text) +
                        "|" + kEnds[int(line.end)]);
        return true;
    });
    return lines;
}

TEST(IniText, LinesAndHowEachEnds) {
    const std::string text = "[A]\r\nk=1\nx\ry\r\nlast";
    EXPECT_EQ(IniTextLines(text, true),
              (std::vector<std::string>{"1@0:[A]|CRLF", "2@5:k=1|LF", "3@9:x|CR", "4@11:y|CRLF", "5@14:last|none"}));
    // In a file of LF lines a CR is part of the line.
    EXPECT_EQ(IniTextLines(text, false),
              (std::vector<std::string>{"1@0:[A]\r|LF", "2@5:k=1|LF", "3@9:x\ry\r|LF", "4@14:last|none"}));
    EXPECT_TRUE(IniTextLines("", true).empty());
    EXPECT_EQ(IniTextLines("\r\n\r\n", true), (std::vector<std::string>{"1@0:|CRLF", "2@2:|CRLF"}));
}

TEST(IniText, HeadersAndKeys) {
    const struct {
        const char* line;
        const char* name;  // nullptr: no header
    } cases[] = {{"[MODUL3]", "MODUL3"},   {"[MODUL3] ", "MODUL3"}, {"[MODUL3] \t", "MODUL3"},
                 {"[ A b ]", " A b "},     {"[]", ""},              {"[", nullptr},
                 {"[MODUL3]x", nullptr},   {" [MODUL3]", nullptr},  {"MODUL3]", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto name = plat::IniHeaderName(c.line);
        ASSERT_EQ(name.has_value(), c.name != nullptr);
        if (name) {
            EXPECT_EQ(*name, c.name);
        }
    }
    EXPECT_EQ(plat::IniKeyName("Status FBC1 =1"), "Status FBC1 ");
    EXPECT_EQ(plat::IniKeyName("a=b=c"), "a");
    EXPECT_FALSE(plat::IniKeyName("no key").has_value());
}

TEST(IniText, TheFirstNameThatComesTwice) {
    plat::IniRepeats repeats;
    EXPECT_EQ(repeats.Section("A", 1), 0);
    EXPECT_EQ(repeats.Key("k", 2), 0);
    EXPECT_EQ(repeats.Key("k", 3), 2);
    // A new section starts a new set of keys; its name is remembered with the others.
    EXPECT_EQ(repeats.Section("B", 4), 0);
    EXPECT_EQ(repeats.Key("k", 5), 0);
    EXPECT_EQ(repeats.Section("A", 6), 1);
}

TEST(IniText, ByteOrderMarks) {
    EXPECT_STREQ(plat::IniByteOrderMark("\xEF\xBB\xBF[A]", false), "a UTF-8 byte-order mark (bytes EF BB BF)");
    EXPECT_STREQ(plat::IniByteOrderMark("\xFF\xFE[", false), "a UTF-16 byte-order mark (bytes FF FE)");
    // Read into UTF-8 from Windows-1252, each byte of the mark is a character of its own.
    EXPECT_STREQ(plat::IniByteOrderMark("\xC3\xAF\xC2\xBB\xC2\xBF[A]", true), "a UTF-8 byte-order mark (bytes EF BB BF)");
    EXPECT_EQ(plat::IniByteOrderMark("[A]", true), nullptr);
}

}  // namespace
