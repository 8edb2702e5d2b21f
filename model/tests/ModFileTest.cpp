// CModFile: the field writers per separator, the legacy float form, the field parser's rules,
// the file's life (atomic replace, abandoned exports, errors) and an outside csv reader's view.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "model/ModFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "platform/base/NumberText.h"

namespace {

using filetest::ReadBytes;
using filetest::TempDir;
using filetest::WriteBytes;

// The tests drive CModFile from both ends: the typed writers build an export whose exact bytes are
// compared, and the readers take fields off the front of a CString that ReadAll or a test filled.
// The reading calls shorten that buffer, so their order matters, and NextLine moves on to the next
// record. WriteSample and SampleBytes form a pair, one making the calls and the other giving the
// bytes they must yield, and a change to either needs the other. The remaining tests cover when
// written data reaches the disk and how failures surface as model::FileException.
constexpr UINT kCreate = CModFile::modeCreate | CModFile::modeReadWrite | CModFile::shareDenyNone;
constexpr UINT kRead = CModFile::modeRead | CModFile::shareDenyNone;

// Googletest builds test names from this text, and punctuation is not allowed in them, so each
// separator is spelled as a word. A separator added to the suite needs its own case, because the
// default would name it Tab a second time and duplicate test names are rejected.
std::string SeparatorName(char sep) {
    switch (sep) {
        case ':': return "Colon";
        case ';': return "Semicolon";
        case ',': return "Comma";
        case '_': return "Underscore";
        default: return "Tab";
    }
}

// One station-like export: the header line and three records.
void WriteSample(CModFile& f) {
    // The header call ends its own line, so no WriteRaw follows it as it does after the records.
    f.WriteStationHeader();
    f.WriteInt(8103);
    f.WriteString("B01 \"Mirex GmbH\"", TRUE);
    // The largest unsigned value comes out as "-1", the signed reading of the same 32 bits.
    // ReadUInt turns it back into 4294967295.
    f.WriteUInt(4294967295u);
    // Written as a subtraction because 2147483648 does not fit a 32-bit long, so negating that
    // literal would not give the wanted signed constant.
    f.WriteLong(-2147483647L - 1);
    f.WriteFloat(20.0f);
    f.WriteRaw("\r\n", 2);
    f.WriteInt(1101);
    f.WriteString("Ventil \xC3\x84 \xE2\x82\xAC", TRUE);
    f.WriteString("", TRUE);
    // This text holds all five separators under test plus a line break, so whichever separator is
    // active, one character has to be replaced to keep the record in one piece.
    f.WriteString("a:b;c,d_e\tf\r\ng", TRUE);
    f.WriteFloat(1234.5f);
    f.WriteRaw("\r\n", 2);
    // With FALSE no separator follows the text, so the last line is the bare "tail".
    f.WriteString("tail", FALSE);
    f.WriteRaw("\r\n", 2);
}

// The bytes of WriteSample with separator S: texts lose the separator and their line breaks.
std::string SampleBytes(char sep) {
    // The CR LF pair of the written text counts as one blank here, not two. The active separator
    // then becomes a blank as well: with ';' the field reads "a:b c,d_e", a tab, "f g".
    std::string mixed = "a:b;c,d_e\tf g";
    std::replace(mixed.begin(), mixed.end(), sep, ' ');
    const std::string s(1, sep);
    // The file is cp1252 while the strings in memory are UTF-8: the two bytes C3 84 become C4, and
    // the three bytes E2 82 AC become 80. The empty text shows up as two separators in a row.
    return s + s + "Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:" + s + "S6.8" + s + "\r\n" +
           "8103" + s + "B01 \"Mirex GmbH\"" + s + "-1" + s + "-2147483648" + s + "20." + s + "\r\n" +
           "1101" + s + "Ventil \xC4 \x80" + s + s + mixed + s + "1.23e+003" + s + "\r\n" + "tail\r\n";
}

class ModFileSeparatorTest : public ::testing::TestWithParam<char> {
protected:
    TempDir dir;
};

TEST_P(ModFileSeparatorTest, WritesFieldsEachFollowedByTheSeparator) {
    const char sep = GetParam();
    const std::string path = dir / "station.txt";
    CModFile f(path.c_str(), kCreate, sep);
    EXPECT_EQ(f.GetSeparator(), sep);
    WriteSample(f);
    // Close has to come before ReadBytes, since the written data is held back until then.
    f.Close();
    EXPECT_EQ(ReadBytes(path), SampleBytes(sep));
}

// Reading back is not lossless: the mixed text loses its separator and line break, and floats keep
// three digits. The expected values are therefore what the file holds, not everything that
// WriteSample passed in.
TEST_P(ModFileSeparatorTest, ReadsBackWhatItWrote) {
    const char sep = GetParam();
    const std::string path = dir / "station.txt";
    {
        CModFile f(path.c_str(), kCreate, sep);
        WriteSample(f);
        f.Close();
    }
    CModFile f(path.c_str(), kRead, sep);
    CString buffer;
    const int length = f.ReadAll(buffer);
    // ReadAll returns the length after conversion to UTF-8, which is larger than the file when it
    // holds characters such as the umlaut.
    ASSERT_EQ(length, buffer.GetLength());
    ASSERT_EQ(buffer[0], sep);  // the first byte names the separator
    // Drops the header line, so that the first ReadInt meets the 8103 record.
    f.NextLine(buffer);
    int type = 0;
    EXPECT_EQ(f.ReadInt(buffer, &type), 8103);
    // The optional last argument receives the same value that is returned; other calls pass
    // nullptr for it.
    EXPECT_EQ(type, 8103);
    EXPECT_EQ(f.ReadString(buffer), "B01 \"Mirex GmbH\"");
    UINT u = 0;
    EXPECT_EQ(f.ReadUInt(buffer, u), 4294967295u);
    EXPECT_EQ(f.ReadInt(buffer, &type), INT32_MIN);
    EXPECT_EQ(f.ReadFloat(buffer, nullptr), 20.0f);
    // Reading past the last field yields an empty text and does not run on into the next record;
    // NextLine is needed for that.
    EXPECT_EQ(f.ReadString(buffer), "");  // line used up
    f.NextLine(buffer);
    EXPECT_EQ(f.ReadInt(buffer, nullptr), 1101);
    CString text;
    EXPECT_EQ(f.ReadString(buffer, text), "Ventil \xC3\x84 \xE2\x82\xAC");
    EXPECT_EQ(text, "Ventil \xC3\x84 \xE2\x82\xAC");
    // This is the empty field that was really written, unlike the empty result at the end of the
    // record before. The next call skips the mixed text, whose content depends on the separator.
    EXPECT_EQ(f.ReadString(buffer), "");
    f.ReadString(buffer);
    EXPECT_EQ(f.ReadFloat(buffer, nullptr), 1230.0f);  // three significant digits
    // The first call leaves the "tail" line in the buffer and the second removes it, which leaves
    // nothing.
    f.NextLine(buffer);
    f.NextLine(buffer);
    EXPECT_EQ(buffer, "");
}

// An independent reader confirms the format. With quoting off, the double quotes around the name
// stay part of the field, and the separator after the last field gives each complete record an
// empty final column.
TEST_P(ModFileSeparatorTest, PythonCsvReaderSeesTheFields) {
    if (!filetest::HavePython()) {
        GTEST_SKIP() << "no /usr/bin/python3";
    }
    const char sep = GetParam();
    const std::string path = dir / "station.csv";
    {
        CModFile f(path.c_str(), kCreate, sep);
        WriteSample(f);
        f.Close();
    }
    // newline='' hands the CR LF to the csv module unchanged, and ascii() prints non-ASCII
    // characters as escapes, so the comparison does not depend on the console encoding. The
    // separator travels as a number, which spares quoting a tab or semicolon for the shell.
    const auto result = filetest::RunPython(dir, R"(
import csv, sys
with open(sys.argv[1], encoding='cp1252', newline='') as f:
    for row in csv.reader(f, delimiter=chr(int(sys.argv[2])), quoting=csv.QUOTE_NONE):
        print(ascii(row))
)",
                                            {path, std::to_string(int(sep))});
    ASSERT_EQ(result.status, 0) << result.output;
    // ascii() shows a tab as a backslash and a 't', so the expected text holds those two
    // characters. Replacing the tab separator by std::replace would find nothing, hence the branch
    // of its own.
    std::string mixed = "a:b;c,d_e\\tf g";
    if (sep == '\t') {
        mixed = "a:b;c,d_e f g";
    } else {
        std::replace(mixed.begin(), mixed.end(), sep, ' ');
    }
    // The header keeps its bytes: with ':' its text ends in a separator.
    const std::string header = sep == ':'
                                   ? "['', '', 'Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version', '', 'S6.8', '']\n"
                                   : "['', '', 'Exportiert von Qel/Zun Remote I/O Konfigurationssoftware Version:', 'S6.8', '']\n";
    EXPECT_EQ(result.output,
              header +
                  "['8103', 'B01 \"Mirex GmbH\"', '-1', '-2147483648', '20.', '']\n"
                  "['1101', 'Ventil \\xc4 \\u20ac', '', '" +
                  mixed +
                  "', '1.23e+003', '']\n"
                  "['tail']\n");
}

INSTANTIATE_TEST_SUITE_P(Separators, ModFileSeparatorTest, ::testing::Values(':', ';', ',', '_', '\t'),
                         [](const auto& info) { return SeparatorName(info.param); });

// Three significant digits with trailing zeros dropped, but the decimal point stays: 12 gives
// "12.". The exponent has a sign and at least three digits. Rounding comes before the choice of
// form: 999.9 rounds to 1000, which needs four digits, and so becomes "1.e+003". On the small side
// 0.0001 is still written plainly and 0.00001 is not.
TEST(ModFileFloat, LegacyThreeDigitForm) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.0, "12."},
        {1234.5, "1.23e+003"},
        {0.25, "0.25"},
        {20.0, "20."},
        {0.0, "0."},
        {-3.14159, "-3.14"},
        {0.0001, "0.0001"},
        {0.00001234, "1.23e-005"},
        {100.0, "100."},
        {999.9, "1.e+003"},
        {1e10, "1.e+010"},
        {123.456, "123."},
        {0.00001, "1.e-005"},
        {1e100, "1.e+100"},
        {-1234.5, "-1.23e+003"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model::FormatLegacyFloat(c.value), c.text) << c.value;
    }
}

// One reader call and its result. For N the expected text is empty, because NextLine returns
// nothing to compare.
struct Step {
    char op;               // I ReadInt, B ReadByte, U ReadUInt, F ReadFloat, S ReadString, N NextLine
    const char* expected;  // the value read, as text
};

// The steps run in order on one buffer, so each sees what the previous ones left; name becomes
// part of the test name and must be unique.
struct ParseCase {
    const char* name;
    char sep;
    const char* buffer;
    std::vector<Step> steps;
    const char* rest;  // the buffer afterwards
};

// A read needs both a line feed and a separator somewhere in the buffer; otherwise it returns
// empty or 0 and takes nothing. The separator may stand on a later line: "ab\r\nc;" gives "ab",
// while "abc\r\n" gives nothing. A field ended by CR loses the CR but leaves the LF, so further
// reads stay empty until NextLine. Numbers convert leniently: " 300x" gives 300, which ReadByte
// returns without cutting it to eight bits, and "-4" read as unsigned gives 4294967292.
const ParseCase kParses[] = {
    {"FieldsOfOneLine", ';', "12;ab;\r\nnext;", {{'I', "12"}, {'S', "ab"}, {'S', ""}, {'I', "0"}, {'N', ""}}, "next;"},
    {"EmptyFieldTakesOnlyItsSeparator", ';', ";5;\r\n", {{'S', ""}, {'I', "5"}}, "\r\n"},
    {"CrEndsFieldAndLeavesTheLf", ';', "7\r\n8;\r\n", {{'I', "7"}, {'I', "0"}, {'S', ""}, {'N', ""}, {'I', "8"}}, "\r\n"},
    {"NoLineFeedTakesNothing", ';', "5;6;", {{'I', "0"}, {'S', ""}}, "5;6;"},
    {"NextLineWithoutLineFeedTakesAll", ';', "5;6;", {{'N', ""}}, ""},
    {"LastLineWithoutCrLfIsLost", ';', "1;2;\r\n3;4;", {{'I', "1"}, {'I', "2"}, {'N', ""}, {'I', "0"}}, "3;4;"},
    {"NoSeparatorLeftGivesEmpty", ';', "abc\r\n", {{'S', ""}}, "abc\r\n"},
    {"LineFeedAtPositionOne", ';', "5\n6;\r\n", {{'I', "0"}}, "5\n6;\r\n"},
    {"FieldEndsAtCrBeforeNextLinesSeparator", ';', "ab\r\nc;\r\n", {{'S', "ab"}, {'S', ""}, {'N', ""}, {'S', "c"}}, "\r\n"},
    {"FloatsAsAtof", '\t', " 2.5abc\t1.23e+003\t20.\t-0.25\tx\t\r\n", {{'F', "2.5"}, {'F', "1230"}, {'F', "20"}, {'F', "-0.25"}, {'F', "0"}, {'N', ""}}, ""},
    {"IntegersAsAtoi", ',', " 300x,-4,+7,\r\n", {{'B', "300"}, {'U', "4294967292"}, {'I', "7"}}, "\r\n"},
    {"SeparatorInsideATextSplitsIt", '_', "DI_01_\r\n", {{'S', "DI"}, {'S', "01"}, {'S', ""}}, "\r\n"},
};

class ModFileParseTest : public ::testing::TestWithParam<ParseCase> {
protected:
    TempDir dir;
};

TEST_P(ModFileParseTest, ConsumesTheBufferByTheRules) {
    const ParseCase& c = GetParam();
    const std::string path = dir / "in.txt";
    // The file only has to exist for the constructor to succeed. The readers work on the buffer
    // passed in and use the object for its separator.
    WriteBytes(path, "");
    CModFile f(path.c_str(), kRead, c.sep);
    CString buffer(c.buffer);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        std::string got;
        switch (s.op) {
            case 'I': got = std::to_string(f.ReadInt(buffer, nullptr)); break;
            case 'B': got = std::to_string(f.ReadByte(buffer, nullptr)); break;
            case 'U': got = std::to_string(f.ReadUInt(buffer, nullptr)); break;
            case 'F': got = model::FormatLegacyFloat(f.ReadFloat(buffer, nullptr)).Str(); break;
            case 'S': got = f.ReadString(buffer).Str(); break;
            default: f.NextLine(buffer); break;
        }
        // Both sides go through the same formatter, so "1230" and the parsed 1.23e+003 compare
        // equal. Differences beyond three significant digits do not show here.
        const std::string expected =
            s.op == 'F' ? model::FormatLegacyFloat(plat::ParseDouble(s.expected)).Str() : std::string(s.expected);
        EXPECT_EQ(got, expected) << "step " << i << " '" << s.op << "'";
    }
    EXPECT_EQ(buffer, c.rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModFileParseTest, ::testing::ValuesIn(kParses),
                         [](const auto& info) { return std::string(info.param.name); });

class ModFileLifeTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(ModFileLifeTest, ReadAllConvertsAndAcceptsLfOnly) {
    const std::string path = dir / "lf.txt";
    WriteBytes(path, ";\n1;K\xFChler;\n2;x;\r\n");
    CModFile f(path.c_str(), kRead, ';');
    CString buffer;
    // The file has 18 bytes. Two bare line feeds gain a CR and the umlaut grows from one byte to
    // two, which makes 21. The last line already ends in CR LF and gains nothing.
    EXPECT_EQ(f.ReadAll(buffer), 21);
    EXPECT_EQ(buffer, ";\r\n1;K\xC3\xBChler;\r\n2;x;\r\n");
    f.NextLine(buffer);
    EXPECT_EQ(f.ReadInt(buffer, nullptr), 1);
    EXPECT_EQ(f.ReadString(buffer), "K\xC3\xBChler");
    f.NextLine(buffer);
    EXPECT_EQ(f.ReadInt(buffer, nullptr), 2);
}

// Even for an export, a bad target is reported by the constructor and not first by Close. The file
// "plain" stands where a folder is expected, and the temporary folder itself is used as a file
// name.
TEST_F(ModFileLifeTest, OpenFailuresThrowWithTheCause) {
    WriteBytes(dir / "plain", "");
    const struct {
        std::string path;
        UINT flags;
        int error;
    } cases[] = {
        {dir / "missing.txt", kRead, ENOENT},
        {dir / "nofolder/x.txt", kCreate, ENOENT},
        {dir / "plain/x.txt", kCreate, ENOTDIR},
        {dir.Path(), kCreate, EISDIR},
        {"", kCreate, ENOENT},
    };
    for (const auto& c : cases) {
        try {
            CModFile f(c.path.c_str(), c.flags, ';');
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const model::FileException& e) {
            EXPECT_EQ(e.GetError(), c.error) << c.path;
            EXPECT_EQ(e.GetFileName(), c.path.c_str());
        }
    }
}

TEST_F(ModFileLifeTest, CloseReplacesTheFileThroughARename) {
    const std::string path = dir / "x.csv";
    const std::string link = dir / "old.csv";
    WriteBytes(path, "old");
    // The second hard link shares the inode of x.csv. Writing in place would change the content
    // under both names, while a rename puts a new inode at x.csv and leaves "old" behind the link.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    CModFile f(path.c_str(), kCreate, ';');
    f.WriteInt(1);
    EXPECT_EQ(ReadBytes(path), "old");  // nothing reaches the disk before Close
    f.Close();
    // A second Close must have no effect; the bytes and the folder listing afterwards show neither
    // a repeated write nor a leftover temporary file.
    f.Close();
    EXPECT_EQ(ReadBytes(path), "1;");
    EXPECT_EQ(ReadBytes(link), "old");
    EXPECT_EQ(filetest::ListFolder(dir.Path()), "old.csv\nx.csv\n");
}

TEST_F(ModFileLifeTest, DestructorWritesUnlessAnExceptionUnwinds) {
    const std::string kept = dir / "kept.txt";
    const std::string abandoned = dir / "abandoned.txt";
    WriteBytes(abandoned, "previous");
    {
        // No Close here: leaving the block normally is enough to save the file.
        CModFile f(kept.c_str(), kCreate, ';');
        f.WriteInt(5);
    }
    EXPECT_EQ(ReadBytes(kept), "5;");
    try {
        CModFile f(abandoned.c_str(), kCreate, ';');
        f.WriteInt(6);
        // The throw destroys f during unwinding, so the half-finished export is dropped and the
        // earlier file stays as it was.
        throw std::runtime_error("export failed half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadBytes(abandoned), "previous");
}

TEST_F(ModFileLifeTest, WriteWithoutCreateAddsToTheFile) {
    const std::string path = dir / "x.txt";
    WriteBytes(path, "1;\r\n");
    // Without modeCreate the existing content is kept, and after ReadAll the new field lands
    // behind it. The same lack of modeCreate makes opening a missing file throw, even for writing.
    CModFile f(path.c_str(), CModFile::modeReadWrite | CModFile::shareDenyNone, ';');
    CString text;
    f.ReadAll(text);
    EXPECT_EQ(text, "1;\r\n");
    f.WriteInt(2);
    f.Close();
    EXPECT_EQ(ReadBytes(path), "1;\r\n2;");
    EXPECT_THROW(CModFile((dir / "missing.txt").c_str(), CModFile::modeWrite, ';'), model::FileException);
}

TEST_F(ModFileLifeTest, FailedCloseThrows) {
    const std::string sub = dir / "sub";
    std::filesystem::create_directories(sub);
    CModFile f((sub + "/x.txt").c_str(), kCreate, ';');
    f.WriteInt(1);
    // The folder disappears after the open succeeded, so the error can only surface when Close
    // saves the data.
    std::filesystem::remove_all(sub);
    EXPECT_THROW(f.Close(), model::FileException);
}

}  // namespace
