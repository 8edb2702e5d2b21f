#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

namespace plat {
namespace {

TEST(CodePage, EveryByteSurvivesTheRoundTripThroughUtf8) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
    }
    const std::string utf8 = Utf8FromCp1252(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Cp1252FromUtf8(utf8), all);
}

TEST(CodePage, BytesMapToTheirWindows1252Characters) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {
        {0x41, "A"},
        {0x80, "\u20AC"},
        {0x81, "\u0081"},
        {0x8A, "\u0160"},
        {0x8D, "\u008D"},
        {0x8F, "\u008F"},
        {0x90, "\u0090"},
        {0x96, "\u2013"},
        {0x9D, "\u009D"},
        {0x9F, "\u0178"},
        {0xA0, "\u00A0"},
        {0xB0, "\u00B0"},
        {0xDF, "\u00DF"},
        {0xE4, "\u00E4"},
        {0xFF, "\u00FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(Utf8FromCp1252(std::string(1, char(c.byte))), c.utf8);
        EXPECT_EQ(Cp1252FromUtf8(c.utf8), std::string(1, char(c.byte)));
    }
}

TEST(CodePage, CharactersWithoutAByteAndBrokenUtf8BecomeTheReplacement) {
    EXPECT_EQ(Cp1252FromUtf8("a\u6F22b"), "a?b");
    EXPECT_EQ(Cp1252FromUtf8("a\u0080b", '_'), "a_b");  // a C1 control Windows-1252 defines otherwise
    EXPECT_EQ(Cp1252FromUtf8("x\xFFy"), "x?y");
    EXPECT_EQ(Cp1252FromUtf8("x\xE2\x82"), "x?");  // cut sequence at the end
}

// The check names the first character that would be written as the replacement, and only such
// a character: it agrees with the conversion over every code point of the first three planes.
TEST(CodePage, TheCheckNamesTheFirstCharacterTheConversionWouldReplace) {
    struct Case {
        const char* utf8;
        char32_t first;  // 0: the file can hold the text
        size_t offset = 0;
    };
    const Case cases[] = {
        {"", 0},
        {"FT-101 ok", 0},
        {"\u00E4\u00B5\u00B0\u20AC", 0},                    // a umlaut, micro, degree, euro
        {"\u0160\u017D\u0178\u2013\u201E\u0081", 0},         // Windows-1252's own and an undefined byte
        {"\u0394P-101", 0x0394, 0},                              // Greek capital delta
        {"4 \u2265 4 mA", 0x2265, 2},                              // greater-than or equal to
        {"a\u00E4\u6F22\u0394", 0x6F22, 3},                      // the first of two
        {"\u0080", 0x0080},                                   // a C1 control Windows-1252 defines otherwise
        {"smile \U0001F600", 0x1F600, 6},
        {"x\xFFy", kReplacementChar, 1},                          // malformed UTF-8
        {"x\xE2\x82", kReplacementChar, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        size_t offset = 99;
        EXPECT_EQ(FirstCharOutsideCp1252(c.utf8, &offset), c.first);
        EXPECT_EQ(offset, c.first != 0 ? c.offset : 99);
        EXPECT_EQ(FitsCp1252(c.utf8), c.first == 0);
    }
    for (char32_t cp = 1; cp < 0x30000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string text;
        AppendUtf8(text, cp);
        const bool kept = Utf8FromCp1252(Cp1252FromUtf8(text)) == text;
        ASSERT_EQ(FitsCp1252(text), kept) << CodePointName(cp);
    }
    EXPECT_EQ(CodePointName(0x394), "U+0394");
    EXPECT_EQ(CodePointName(0x1F600), "U+1F600");
}

TEST(CodePage, Utf16HandlesSurrogatePairsAndMalformedInput) {
    EXPECT_EQ(Utf16FromUtf8("Gr\u00FC\u00DFe \u20AC"), u"Gr\u00FC\u00DFe \u20AC");
    EXPECT_EQ(Utf16FromUtf8("\U0001F600"), std::u16string({0xD83D, 0xDE00}));
    EXPECT_EQ(Utf8FromUtf16(std::u16string({0xD83D, 0xDE00})), "\U0001F600");
    // One replacement for a lone surrogate, an overlong form byte, a cut sequence.
    EXPECT_EQ(Utf8FromUtf16(std::u16string({'a', 0xD800, 'b'})), "a\uFFFDb");
    EXPECT_EQ(Utf8FromUtf16(std::u16string({0xDC00})), "\uFFFD");
    EXPECT_EQ(Utf16FromUtf8("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf16FromUtf8("\xE2\x82"
                            "A"),
              u"\uFFFDA");
    EXPECT_EQ(Utf16FromUtf8("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");            // encoded surrogate
    EXPECT_EQ(Utf16FromUtf8("\xF4\x90\x80\x80"), u"\uFFFD\uFFFD\uFFFD\uFFFD");  // above U+10FFFF
}

}  // namespace
}  // namespace plat
