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
