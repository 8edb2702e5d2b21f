/*
 * Pins down the behaviour of CString, CStringArray and plat::ToInt by comparing results with fixed
 * expected values. Most tests run a table of cases or a chain of edits on one string, where each
 * step starts from the result of the one before. The tests that load texts by number need a string
 * table with ids in the 61000 range registered beforehand. Expected texts are UTF-8, so many cases
 * show whether characters or bytes are counted.
 */
#include "platform/base/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <unordered_set>

namespace {

// Passes the arguments with their C++ types, which is what lets the cases below mix types and
// conversions.
template <class... A>
std::string Fmt(const char* format, A... args) {
    CString s;
    s.Format(format, args...);
    return s.Str();
}

// Goes through a va_list, where types are lost; each argument here must match its conversion.
std::string FmtV(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    CString s;
    s.FormatV(format, ap);
    va_end(ap);
    return s.Str();
}

TEST(CStringFormat, ConversionsFlagsWidthAndPrecision) {
    const std::u16string wide = u"Gr\u00FC\u00DFe";
    const char* nullText = nullptr;
    const char16_t* nullWide = nullptr;
    const std::pair<std::string, std::string> cases[] = {
        {Fmt("%d|%i", -5, 7), "-5|7"},
        {Fmt("[%5d][%-5d][%05d]", 42, 42, 42), "[   42][42   ][00042]"},
        {Fmt("%+d % d", 5, 5), "+5  5"},
        {Fmt("%X %x %02X %.2X %#x", 255, 255, 10, 5, 255), "FF ff 0A 05 0xff"},
        {Fmt("%o", 8), "10"},
        {Fmt("%5.2f|%.0f|%e", 3.14159, 2.5, 1234.5), " 3.14|2|1.234500e+03"},
        {Fmt("%g", 0.0001), "0.0001"},
        {Fmt("%*d|%-*d|%.*f", 4, 7, 3, 7, 1, 3.14159), "   7|7  |3.1"},
        {Fmt("%u", -1), "4294967295"},
        {Fmt("%hu %hd", 70000, 40000), "4464 -25536"},
        {Fmt("%ld %lu", 5000000000L, 4000000000UL), "5000000000 4000000000"},
        {Fmt("%d", 5000000000LL), "5000000000"},  // the real argument is printed
        {Fmt("%d %i %lld %u %llu %hhd", INT_MIN, 0, LLONG_MIN, 0u, ULLONG_MAX, 255),
         "-2147483648 0 -9223372036854775808 0 18446744073709551615 -1"},
        {Fmt("%x", (unsigned char)0xAB), "ab"},
        {Fmt("%c%c", 'A', 0xE4), "A\u00E4"},  // a byte above 0x7F is a Windows-1252 character
        {Fmt("%s|%s", "abc", nullText), "abc|(null)"},
        {Fmt("%S|%S", wide.c_str(), nullWide), "Gr\u00FC\u00DFe|(null)"},
        {Fmt("%ls", wide.c_str()), "Gr\u00FC\u00DFe"},
        {Fmt("[%-7S]", wide.c_str()), "[Gr\u00FC\u00DFe  ]"},
        {Fmt("[%6s][%-4s][%.2s]", "\u00E4", "\u00F6", "\u00E4\u00F6\u00FC"), "[     \u00E4][\u00F6   ][\u00E4\u00F6]"},
        {Fmt("100%% done"), "100% done"},
        {Fmt("%d and %d", 1), "1 and "},  // a missing argument prints nothing
        {Fmt("%y %d", 3), "%y 3"},        // an unknown conversion is copied
        {Fmt("50%"), "50%"},
        {Fmt("%n|%d", nullText, 4), "|4"},  // %n writes nothing
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(CStringFormat, ArgumentListFollowsPrintfRules) {
    // 65537 wraps to 1 as an unsigned short, and 2.25 is an exact tie that rounds to the even 2.2.
    EXPECT_EQ(FmtV("%d %ld %s %.1f %hu %S %c", -3, -4L, "x", 2.25, 65537, u"\u00E4", 'z'),
              "-3 -4 x 2.2 1 \u00E4 z");
}

TEST(CStringFormat, MessageOfAnyLengthAndAppending) {
    const std::string big(5000, 'x');
    CString s;
    s.Format("<%s>", big.c_str());
    // 5000 characters and the two brackets.
    EXPECT_EQ(s.GetLength(), 5002);
    s.Format("%d", 1);
    s.AppendFormat("-%d", 2);
    EXPECT_EQ(s, "1-2");
    // The argument points into the string being formatted, so Format must finish reading it before
    // it replaces the content.
    s.Format("%s%s", (LPCTSTR)s, "!");  // the string itself as an argument
    EXPECT_EQ(s, "1-2!");
}

TEST(CStringFormat, FormatWithTextFromTheStringTable) {
    CString s;
    // An unsigned first argument picks the format text by id instead of taking it as a text.
    s.Format(61007u, 3, "eight");
    EXPECT_EQ(s, "Value 3 of eight");
}

TEST(CStringFormat, NumberedPlaceholders) {
    CString s;
    s.FormatMessage("%2 before %1, %1 again", "one", "two");
    EXPECT_EQ(s, "two before one, one again");
    // The "!s!" after a number is consumed with the placeholder, a number without an argument
    // stays as written, and "%%" becomes one percent sign.
    s.FormatMessage("%1!s! and %3 stay; 100%%", CString("a"), "b");
    EXPECT_EQ(s, "a and %3 stay; 100%");

    // Starts with a text of its own to show that the result replaces it, even by an empty one when
    // the id is unknown.
    CString out("old");
    AfxFormatString1(out, 61006, "a.txt");
    EXPECT_EQ(out, "File a.txt not found (%2)");
    AfxFormatString2(out, 61006, "a.txt", "gone");
    EXPECT_EQ(out, "File a.txt not found (gone)");
    AfxFormatString2(out, 61009, "x", "y");
    EXPECT_EQ(out, "x of %3");
    AfxFormatString1(out, 60999, "x");  // no such string
    EXPECT_EQ(out, "");
}

TEST(CStringExtract, LeftMidRightAreClamped) {
    const CString s("abcdef");
    // A negative start is moved to 0 before the count applies, so Mid(-2, 3) gives "abc" and not
    // "a". Negative counts give an empty string and too large ones stop at the end.
    const std::pair<CString, const char*> cases[] = {
        {s.Left(2), "ab"},
        {s.Left(-1), ""},
        {s.Left(99), "abcdef"},
        {s.Mid(2), "cdef"},
        {s.Mid(-3), "abcdef"},
        {s.Mid(6), ""},
        {s.Mid(99), ""},
        {s.Mid(1, 2), "bc"},
        {s.Mid(4, 99), "ef"},
        {s.Mid(2, -1), ""},
        {s.Mid(-2, 3), "abc"},
        {s.Right(2), "ef"},
        {s.Right(-1), ""},
        {s.Right(99), "abcdef"},
    };
    for (const auto& [actual, expected] : cases) {
        EXPECT_EQ(actual, expected);
    }
}

TEST(CStringSearch, FindAndReverseFind) {
    // The positions are a 0, comma 1, b 2, commas 3 and 4, c 5. A start of 6, the length, finds
    // nothing, and ",," is not found from 4 because the pair begins at 3.
    const CString s("a,b,,c");
    EXPECT_EQ(s.Find(','), 1);
    EXPECT_EQ(s.Find(',', 2), 3);
    EXPECT_EQ(s.Find(',', 6), -1);
    EXPECT_EQ(s.Find(',', -1), -1);
    EXPECT_EQ(s.Find("b,"), 2);
    EXPECT_EQ(s.Find(",,", 4), -1);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind(','), 4);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The earliest match in the string counts, not the order of the set: b at 2 comes before c at
    // 5.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf(""), -1);
    EXPECT_EQ(s.SpanIncluding("a,"), "a,");
    EXPECT_EQ(s.SpanExcluding(",c"), "a");
}

TEST(CStringModify, TrimsWithWhitespaceACharOrASet) {
    struct Case {
        const char* in;
        // Takes the string by value, so each case trims a copy; lambdas without captures convert
        // to this pointer type.
        CString (*op)(CString);
        const char* expected;
    };
    const Case cases[] = {
        {" \t a b \r\n", [](CString s) { return s.Trim(); }, "a b"},
        {"  a  ", [](CString s) { return s.TrimLeft(); }, "a  "},
        {"  a  ", [](CString s) { return s.TrimRight(); }, "  a"},
        {"xxaxx", [](CString s) { return s.Trim('x'); }, "a"},
        {"xxaxx", [](CString s) { return s.TrimLeft('x'); }, "axx"},
        {"-+a+-", [](CString s) { return s.TrimRight("+-"); }, "-+a"},
        {"-+a+-", [](CString s) { return s.Trim("+-"); }, "a"},
        {"    ", [](CString s) { return s.Trim(); }, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.op(CString(c.in)), c.expected) << c.in;
    }
}

TEST(CStringModify, ReplaceRemoveInsertDelete) {
    CString s("a.b.c");
    EXPECT_EQ(s.Replace('.', ','), 2);
    EXPECT_EQ(s, "a,b,c");
    EXPECT_EQ(s.Replace(",", ", "), 2);
    EXPECT_EQ(s, "a, b, c");
    // An empty search text matches nothing and leaves the string alone.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Remove(' '), 2);
    EXPECT_EQ(s, "a,b,c");
    // Insert and Delete answer the new length: 5 + 2 = 7 here, then 8, as position 99 is moved to
    // the end.
    EXPECT_EQ(s.Insert(1, "XY"), 7);
    EXPECT_EQ(s.Insert(99, '!'), 8);
    EXPECT_EQ(s, "aXY,b,c!");
    // Takes "XY" out again, leaving "a,b,c!" with 6 characters; the next call removes from
    // position 4 to the end, and position -1 is treated as 0.
    EXPECT_EQ(s.Delete(1, 2), 6);
    EXPECT_EQ(s.Delete(4, 99), 4);
    EXPECT_EQ(s, "a,b,");
    EXPECT_EQ(s.Delete(-1, 1), 3);
    EXPECT_EQ(s, ",b,");
}

TEST(CStringModify, CaseMappingAndReverseKeepUtf8) {
    CString s("Grüße aus Köln, ÿ");
    EXPECT_EQ(CString(s).MakeUpper(), "GRÜßE AUS KÖLN, Ÿ");
    EXPECT_EQ(CString("ÄÖÜ ŠŒŽŸ ×").MakeLower(), "äöü šœžÿ ×");
    // Reversed by character; reversing the bytes would break the UTF-8 sequences.
    EXPECT_EQ(CString("aäb€").MakeReverse(), "€bäa");
}

TEST(CStringCompare, CaseSensitiveAndInsensitive) {
    EXPECT_EQ(CString("ÄBC").CompareNoCase("äbc"), 0);
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    // Compare goes by code, with B (66) before a (97); Collate goes by the alphabet, and case only
    // decides between equal letters.
    EXPECT_LT(CString("B").Compare("a"), 0);
    EXPECT_LT(CString("a").Collate("B"), 0);
    EXPECT_LT(CString("A").Collate("a"), 0);
    EXPECT_EQ(CString("a").Compare(nullptr), 1);

    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("x" == CString("x"));
    EXPECT_TRUE(CString("x") != CString("y"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") > "a");
    const std::set<CString> sorted{"b", "a", "c"};
    EXPECT_EQ(*sorted.begin(), "a");
    // Needs equal strings to have equal hashes, or the second "a" would be kept.
    const std::unordered_set<CString> hashed{"a", "a", "b"};
    EXPECT_EQ(hashed.size(), 2u);
}

TEST(CStringBasics, ConstructionConcatenationAndBuffers) {
    EXPECT_EQ(CString('-', 3), "---");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
    // The explicit length keeps the zero byte inside the text.
    EXPECT_EQ(CString("a\0b", 3).GetLength(), 3);
    EXPECT_EQ(CString(u"\u00E4"), "\u00E4");
    EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), "abcd");
    EXPECT_EQ('x' + CString("y"), "xy");
    CString s("ab");
    s += 'c';
    s += "d";
    EXPECT_EQ(s, "abcd");
    EXPECT_EQ(s[1], 'b');
    s.SetAt(0, 'A');
    EXPECT_EQ(s.GetAt(0), 'A');
    EXPECT_STREQ((LPCTSTR)s, "Abcd");

    char* buf = s.GetBuffer(20);
    std::strcpy(buf, "hi");
    // Without an argument the length is taken from the terminating zero that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hi");
    EXPECT_EQ(s.GetLength(), 2);
    // memcpy writes no terminator, so the length has to be set up front.
    std::memcpy(s.GetBufferSetLength(3), "xyz", 3);
    EXPECT_EQ(s, "xyz");
    s.GetBuffer(10);
    // An explicit length cuts the text, here "xyz" to "x".
    s.ReleaseBuffer(1);
    EXPECT_EQ(s, "x");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST(CStringBasics, TokenizeSkipsEmptyTokens) {
    const CString s(",a,,b c,");
    std::vector<std::string> tokens;
    int pos = 0;
    // A negative pos marks the end, so the loop tests pos and not the token.
    for (CString t = s.Tokenize(", ", pos); pos >= 0; t = s.Tokenize(", ", pos)) {
        tokens.push_back(t.Str());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(CStringBasics, LoadStringClearsOnUnknownIds) {
    CString s("old");
    EXPECT_TRUE(s.LoadString(61000));
    EXPECT_EQ(s, "Plain text");
    EXPECT_FALSE(s.LoadString(60998));
    EXPECT_EQ(s, "");
}

TEST(CStringArrayTest, GrowsInsertsAndRemoves) {
    CStringArray a;
    EXPECT_EQ(a.Add("x"), 0);
    EXPECT_EQ(a.Add("y"), 1);
    // Index 2 is filled with an empty string, giving x, y, "", w.
    a.SetAtGrow(3, "w");
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[2], "");
    // Two copies go in at 1: x, i, i, y, "", w. Removing the first three then leaves y, "", w.
    a.InsertAt(1, "i", 2);
    EXPECT_EQ(a.GetCount(), 6);
    a.RemoveAt(0, 3);
    EXPECT_EQ(a.GetAt(0), "y");
    a.SetAt(1, "z");
    // Lies beyond the three elements left, so 3 and 4 are filled with empty strings and the size
    // becomes 6.
    a.InsertAt(5, "far");
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[5], "far");
    CStringArray b;
    b.Copy(a);
    // Emptying a after the copy shows that b has elements of its own.
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.GetUpperBound(), 5);
    EXPECT_EQ(b[1], "z");
    b.SetSize(2);
    EXPECT_EQ(b.GetSize(), 2);
    EXPECT_TRUE(b.IsKindOf(RUNTIME_CLASS(CStringArray)));
}

TEST(ToInt, AtoiSemantics) {
    // Leading blanks and one sign are accepted and reading stops at the first non-digit, so "0x10"
    // gives 0. Values out of range stop at INT_MAX or INT_MIN; -2147483648 is INT_MIN itself and
    // must get through unharmed.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  -12abc", -12},
        {"+7", 7},
        {"\t 9", 9},
        {"abc", 0},
        {"", 0},
        {nullptr, 0},
        {"- 5", 0},
        {"0x10", 0},
        {"007", 7},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(plat::ToInt(text), expected) << (text ? text : "(null)");
    }
}

}  // namespace
