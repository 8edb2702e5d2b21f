/*
 * Checks the registry text format in both directions: text is parsed into a RegNode tree plus a
 * list of ParseProblem entries, and the tree is formatted back to text or searched by name. The
 * parsing tests hand an empty root and an empty problem list to ParseRegistryText, then look at
 * both, since bad input shows up as entries in the list while the good lines still reach the tree.
 * The last tests call the helpers for string data, key paths and names directly. No state is
 * shared between tests.
 */
#include <gtest/gtest.h>

#include "platform/registry/RegistryText.h"

namespace {

// The length comes from the view, so a plain literal stops at its first NUL; data with zeros
// inside needs a view with an explicit length.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A null value becomes "<missing>", so a failed lookup shows up as a text mismatch instead of a
// null dereference.
std::string Text(const plat::reg_detail::RegValue* v) { return v ? std::string(v->data.begin(), v->data.end()) : "<missing>"; }

}  // namespace

// Every value form, every escape, the root section, a key without values and the
// case-insensitive order survive reading and writing unchanged.
TEST(RegistryText, CanonicalTextRoundTripsByteForByte) {
    using namespace plat::reg_detail;
    // The text must already be in the form the writer gives, or the comparison fails: sorted
    // names, eight-digit dwords, lower-case hex. The key order proves the case folding: by plain
    // bytes [Gamma] ('G' is 0x47) would come before [beta] ('b' is 0x62).
    const std::string text =
        "QZREG 1\n"
        "\n"
        "[]\n"
        "\"RootValue\"=dword:00000001\n"
        "\n"
        "[Alpha]\n"
        "\n"
        "[Alpha\\Empty Key]\n"
        "\n"
        "[beta]\n"
        "@=\"default\"\n"
        "\"Bin\"=hex:00,7f,80,ff\n"
        "\"Controls\"=\"\\x01\\x1f\\x7f\"\n"
        "\"Empty\"=hex:\n"
        "\"escapes \\\"q\\\"\"=\"back\\\\slash \\\"quote\\\" \\n\\r\\t \xc3\xbc\"\n"
        "\"Number\"=dword:ffffffff\n"
        "\n"
        "[Gamma]\n";
    RegNode root;
    std::vector<ParseProblem> problems;
    ParseRegistryText(text, root, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(FormatRegistryText(root), text);

    const RegNode* beta = root.Child("BETA");
    ASSERT_NE(beta, nullptr);
    // The two UTF-8 bytes c3 bc stand unescaped in the file and come through as they are.
    EXPECT_EQ(Text(beta->Value("escapes \"q\"")), "back\\slash \"quote\" \n\r\t \xc3\xbc");
    EXPECT_EQ(Text(beta->Value("controls")), "\x01\x1f\x7f");
    // The length 4 is needed because the data starts with a zero byte; without it the view would
    // be empty.
    EXPECT_EQ(beta->Value("Bin")->data, Bytes(std::string_view("\x00\x7f\x80\xff", 4)));
    EXPECT_EQ(beta->Value("Empty")->type, kTypeBinary);
    // "hex:" without digits is a value that exists with no data, which differs from a missing
    // value.
    EXPECT_TRUE(beta->Value("Empty")->data.empty());
    EXPECT_EQ(beta->Value("Number")->type, kTypeDword);
}

// Sections name whole paths: intermediate keys come into being and are written out.
TEST(RegistryText, NestedSectionCreatesIntermediateKeys) {
    using namespace plat::reg_detail;
    RegNode root;
    std::vector<ParseProblem> problems;
    // The leading backslash is accepted but not written back, and 2a comes out padded to eight
    // digits.
    ParseRegistryText("QZREG 1\n[\\A\\B\\C]\n\"v\"=dword:2a\n", root, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(FormatRegistryText(root), "QZREG 1\n\n[A]\n\n[A\\B]\n\n[A\\B\\C]\n\"v\"=dword:0000002a\n");
}

TEST(RegistryText, BlankLinesCommentsAndCrLfAreAccepted) {
    using namespace plat::reg_detail;
    RegNode root;
    std::vector<ParseProblem> problems;
    // Neither the CR before each LF nor the spaces around [Key] may end up in a name or a value.
    ParseRegistryText("QZREG 1\r\n; a comment\r\n\r\n  [Key]  \r\n\"v\"=\"x\"\r\n", root, problems);
    EXPECT_TRUE(problems.empty());
    ASSERT_NE(root.Child("key"), nullptr);
    EXPECT_EQ(Text(root.Child("key")->Value("v")), "x");
}

// Each bad line is skipped with its line number and a reason; the good lines around it
// are kept, and values after a bad section line never land in the previous key.
TEST(RegistryText, BadLinesAreReportedAndSkipped) {
    using namespace plat::reg_detail;
    // `line` is both the input and the text expected back in the problem; `reason` must match the
    // parser's wording exactly.
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"\"a\"=\"unterminated", "missing closing '\"'"},
        {"\"a\"=\"bad \\q escape\"", "unknown escape \\q"},
        {"\"a\"=\"bad \\x4 escape\"", "bad \\x escape"},
        {"\"a\"=\"x\" trailing", "text after the closing '\"'"},
        {"\"a\"=dword:123456789", "dword needs 1 to 8 hex digits"},
        {"\"a\"=dword:12g4", "bad hex digit in dword"},
        {"\"a\"=hex:012,03", "hex bytes must be separated by ','"},
        {"\"a\"=hex:01,0", "hex bytes need two digits each"},
        {"\"a\"=hex:01,zz", "bad hex digit"},
        {"\"a\"=multi:1", "unknown value form"},
        {"\"a\" \"x\"", "expected '=' after the value name"},
        {"garbage", "unrecognised line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegNode root;
        std::vector<ParseProblem> problems;
        ParseRegistryText(std::string("QZREG 1\n[K]\n\"before\"=\"1\"\n") + c.line + "\n\"after\"=\"2\"\n", root,
                          problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 4);
        EXPECT_EQ(problems[0].reason, c.reason);
        EXPECT_EQ(problems[0].text, c.line);
        const RegNode* k = root.Child("K");
        ASSERT_NE(k, nullptr);
        // Just "before" and "after" are left: a bad line must not leave a half-read "a" behind.
        EXPECT_EQ(k->values.size(), 2u);
        EXPECT_EQ(Text(k->Value("after")), "2");
    }
}

TEST(RegistryText, ValuesAfterABadSectionAreSkipped) {
    using namespace plat::reg_detail;
    RegNode root;
    std::vector<ParseProblem> problems;
    ParseRegistryText(
        "QZREG 1\n\"orphan\"=\"0\"\n[Good]\n\"a\"=\"1\"\n[Bad\\\\Path]\n\"b\"=\"2\"\n[Open\n[Good2]\n\"c\"=\"3\"\n",
        root, problems);
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].line, 2);
    EXPECT_EQ(problems[0].reason, "value outside a valid section");
    EXPECT_EQ(problems[1].line, 5);
    EXPECT_EQ(problems[1].reason, "bad section line");
    EXPECT_EQ(problems[2].line, 6);
    EXPECT_EQ(problems[2].reason, "value outside a valid section");
    EXPECT_EQ(problems[3].line, 7);
    EXPECT_EQ(root.Child("Good")->values.size(), 1u);
    EXPECT_EQ(Text(root.Child("Good2")->Value("c")), "3");
    // Only Good and Good2 exist; the refused path leaves no "Bad" key behind.
    EXPECT_EQ(root.children.size(), 2u);
}

TEST(RegistryText, HeaderProblems) {
    using namespace plat::reg_detail;
    struct Case {
        const char* text;
        const char* reason;
        size_t values;  // values read from [K]
    };
    const Case cases[] = {
        {"[K]\n\"a\"=\"1\"\n", "missing header line", 1},  // first line still read as a section
        {"QZREG 2\n[K]\n\"a\"=\"1\"\n", "unsupported format version", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RegNode root;
        std::vector<ParseProblem> problems;
        ParseRegistryText(c.text, root, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, 1);
        EXPECT_EQ(problems[0].reason, c.reason);
        ASSERT_NE(root.Child("K"), nullptr);
        EXPECT_EQ(root.Child("K")->values.size(), c.values);
    }
    // Empty text is an empty registry, not a missing header.
    RegNode empty;
    std::vector<ParseProblem> problems;
    ParseRegistryText("", empty, problems);
    EXPECT_TRUE(problems.empty());
}

// A REG_SZ text read from the file ends at an escaped NUL, as it does when set.
TEST(RegistryText, StringEndsAtFirstNul) {
    using namespace plat::reg_detail;
    RegNode root;
    std::vector<ParseProblem> problems;
    // The doubled backslash passes the four characters \x00 to the parser, so the NUL arises from
    // its own escape handling.
    ParseRegistryText("QZREG 1\n[K]\n\"a\"=\"ab\\x00cd\"\n", root, problems);
    EXPECT_EQ(Text(root.Child("K")->Value("a")), "ab");
    const uint8_t raw[] = {'x', 0, 'y', 0};
    // The cut is at the first zero, so 'y' is lost. With a size of 1 there is no terminator at all
    // and the whole input counts.
    EXPECT_EQ(StringData(raw, sizeof raw), Bytes("x"));
    EXPECT_EQ(StringData(raw, 1), Bytes("x"));
    EXPECT_TRUE(StringData(nullptr, 0).empty());
}

TEST(RegistryText, SplitKeyPath) {
    using namespace plat::reg_detail;
    struct Case {
        const char* path;
        bool ok;
        std::vector<std::string> parts;
    };
    // One backslash at either end is dropped, so "" and "\" both give no parts, which is the root.
    // An empty part elsewhere or a control character, 0x7f included, makes the path invalid.
    const Case cases[] = {
        {"", true, {}},
        {"\\", true, {}},
        {"A", true, {"A"}},
        {"\\Software\\Mirex Configuration Tools\\", true, {"Software", "Mirex Configuration Tools"}},
        {"CLSID\\{0A1B}\\InprocServer32", true, {"CLSID", "{0A1B}", "InprocServer32"}},
        {"a\\\\b", false, {}},
        {"\\\\a", false, {}},
        {"a\nb", false, {}},
        {"a\x7f", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> parts;
        EXPECT_EQ(SplitKeyPath(c.path, parts), c.ok);
        // What a refused path leaves in `parts` is not checked, so callers should not count on it.
        if (c.ok) {
            EXPECT_EQ(parts, c.parts);
        }
    }
}

// Names match regardless of ASCII case; the first spelling stays.
TEST(RegistryText, CaseInsensitiveNamesKeepFirstSpelling) {
    using namespace plat::reg_detail;
    RegNode root;
    RegNode& k = root.ChildOrCreate("MixedCase");
    // The same address proves that the existing node was found and no second one made.
    EXPECT_EQ(&root.ChildOrCreate("MIXEDCASE"), &k);
    k.SetValue("Value", kTypeString, Bytes("1"));
    // Setting an existing name under another spelling replaces the data but not the stored name.
    k.SetValue("VALUE", kTypeString, Bytes("2"));
    ASSERT_EQ(k.values.size(), 1u);
    EXPECT_EQ(k.values.begin()->second.name, "Value");
    EXPECT_EQ(Text(k.Value("value")), "2");
    EXPECT_EQ(FoldCase("AbC\xc3\x9c"), "abc\xc3\x9c");  // only ASCII letters fold
}
