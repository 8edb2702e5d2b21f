/*
 * Runs the INI profile functions against real files in a fresh temporary directory and compares
 * answers, errno and the exact bytes left on disk. Tests put raw Windows-1252 bytes into one file,
 * call the API with UTF-8 text, then read the file back through the API or byte for byte.
 * Table-driven tests reuse that one path, so each round deletes the file before it sets up its own
 * content. Later tests cover buffer limits, refused texts, failed writes and file modes, work on
 * an IniDocument in memory, and let Python's configparser read the result.
 */
#include "platform/base/Profile.h"
#include "testing/platform/OutsideTools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace plat {
namespace {

namespace fs = std::filesystem;

// The directory belongs to one test alone, so whatever StrayFiles() counts in it was left by the
// calls under test.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards
        // holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "qz-profile-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = (fs::path(dir) / "test.ini").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before the next call reads it.
    void Put(const std::string& bytes) const { std::ofstream(file, std::ios::binary) << bytes; }
    std::string Bytes() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // A null def is passed on as it is. The buffer holds 255 characters and a NUL, so expected
    // values have to be shorter than that.
    std::string Read(const char* section, const char* key, const char* def = "(default)") const {
        char buf[256];
        GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
        return buf;
    }
    // Entries of the directory other than the test file (temporary files left behind).
    size_t StrayFiles() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            n += e.path().filename() != "test.ini";
        }
        return n;
    }

    std::string dir;
    std::string file;
};

TEST_F(ProfileTest, ReadingFollowsTheProfileRules) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nullopt: no file
        const char* section;
        const char* key;
        const char* expected;
    };
    const std::string basic = "[COM-Configuration]\r\nBaudRate=9600\r\n[Special]\r\nDump Files=1\r\n";
    // An expected "(default)" means the key was not found, while "" means it was found with an
    // empty value. Only the first of several sections with the same name is searched: in "first
    // section wins" the key k stands under the second one and stays hidden. The Latin-1 literal is
    // split after \xDF because a hex escape swallows every hex digit that follows, and the next
    // letter, e, is one.
    const Case cases[] = {
        {"missing file", std::nullopt, "Special", "Dump Files", "(default)"},
        {"missing section", basic, "Other", "BaudRate", "(default)"},
        {"missing key", basic, "Special", "BaudRate", "(default)"},
        {"key of another section", basic, "COM-Configuration", "Dump Files", "(default)"},
        {"found", basic, "Special", "Dump Files", "1"},
        {"names case-insensitive", basic, "com-CONFIGURATION", "baudrate", "9600"},
        {"Latin-1 names case-insensitive",
         "[Gr\xD6\xDF"
         "e]\r\n\xC4nderung=ja\r\n",
         "gr\u00F6\u00DFe",
         "\u00E4NDERUNG", "ja"},
        {"blanks around names and values", "  [ S ]  \r\n  key   =   a value  \r\n", "S", "key", "a value"},
        {"double quotes stripped", "[S]\r\nk=\"  quoted  \"\r\n", "S", "k", "  quoted  "},
        {"single quotes stripped", "[S]\r\nk='x'\r\n", "S", "k", "x"},
        {"unmatched quotes kept", "[S]\r\nk=\"x'\r\n", "S", "k", "\"x'"},
        {"first key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"first section wins", "[S]\r\na=1\r\n[s]\r\nk=2\r\n", "S", "k", "(default)"},
        {"LF-only file", "[S]\nk=lf\n", "S", "k", "lf"},
        {"no final line break", "[S]\r\nk=end", "S", "k", "end"},
        {"comment is no key", "[S]\r\n;k=1\r\n", "S", ";k", "(default)"},
        {"Windows-1252 value", "[S]\r\nname=M\xE4rz \x80\r\n", "S", "name", "M\u00E4rz \u20AC"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"value with '='", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"line without '=' ignored", "[S]\r\njunk\r\nk=1\r\n", "S", "junk", "(default)"},
        {"keys before any section belong to none", "k=1\r\n[S]\r\n", "S", "k", "(default)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path. Without this, a "missing file" case would read what an earlier
        // case had put there.
        fs::remove(file);
        if (c.bytes) Put(*c.bytes);
        // The buffer function and the std::string function have to agree on each case.
        EXPECT_EQ(Read(c.section, c.key), c.expected);
        EXPECT_EQ(ProfileGetString(file.c_str(), c.section, c.key, "(default)"), c.expected);
    }
}

// No file is written here, so both reads fall back to their default.
TEST_F(ProfileTest, DefaultLosesTrailingBlanksAndNullDefaultIsEmpty) {
    EXPECT_EQ(Read("S", "k", "dflt  "), "dflt");
    EXPECT_EQ(Read("S", "k", nullptr), "");
}

TEST_F(ProfileTest, WritingChangesOnlyWhatItMust) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // nullopt: no file
        // Taking just the path lets one table hold key writes, deletions and whole-section writes.
        std::function<BOOL(const char*)> write;
        std::optional<std::string> after;  // nullopt: still no file
    };
    // A null v deletes the key, and a null k deletes the whole section. The lambda copies the
    // pointers, not the texts, which is enough for string literals.
    auto set = [](const char* s, const char* k, const char* v) {
        return [=](const char* f) { return WritePrivateProfileString(s, k, v, f); };
    };
    // A new line takes its line end from the file: LF if the file uses nothing else, CR LF if the
    // file is new, empty or mixed. A new key goes before the blank lines that close its section,
    // so in the third case c=3 lands after "; note" and the gap before [B] remains. Replacing a
    // section drops its old keys and comments but keeps that gap too. Deleting removes every
    // duplicate of a key, although reading sees just the first.
    const Case cases[] = {
        {"replace in place keeping the key's spelling", "[S]\r\nKey=old\r\nOther=1\r\n", set("s", "KEY", "new"),
         "[S]\r\nKey=new\r\nOther=1\r\n"},
        {"replace keeps the blanks before the value", "[S]\r\nKey = old\r\n", set("S", "key", "new"),
         "[S]\r\nKey = new\r\n"},
        {"new key after the last non-blank line of its section",
         "[A]\r\na=1\r\n; note\r\n\r\n[B]\r\nb=1\r\n", set("A", "c", "3"),
         "[A]\r\na=1\r\n; note\r\nc=3\r\n\r\n[B]\r\nb=1\r\n"},
        {"new section at the end", "[A]\r\na=1\r\n\r\n", set("B", "b", "2"), "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
        {"line break added before a new section", "[A]\r\na=1", set("B", "b", "2"),
         "[A]\r\na=1\r\n[B]\r\nb=2\r\n"},
        {"line break added before a new key", "[A]\r\na=1", set("A", "c", "3"), "[A]\r\na=1\r\nc=3\r\n"},
        {"LF-only file stays LF-only", "[A]\na=1\n", set("A", "b", "2"), "[A]\na=1\nb=2\n"},
        {"mixed line ends get CR LF", "[A]\na=1\r\n", set("A", "b", "2"), "[A]\na=1\r\nb=2\r\n"},
        {"missing file is created", std::nullopt, set("S", "k", "v"), "[S]\r\nk=v\r\n"},
        {"UTF-8 written as Windows-1252", "", set("S", "Gr\u00F6\u00DFe", "M\u00E4rz \u20AC"),
         "[S]\r\nGr\xF6\xDF"
         "e=M\xE4rz \x80\r\n"},
        {"character without a byte becomes '?'", "", set("S", "k", "\u6F22"), "[S]\r\nk=?\r\n"},
        {"other lines kept byte for byte", "; head \r\n[A]\r\n x = \x81\x8D  \r\njunk\n[B]\r\n",
         set("B", "y", "1"), "; head \r\n[A]\r\n x = \x81\x8D  \r\njunk\n[B]\r\ny=1\r\n"},
        {"delete a key", "[A]\r\na=1\r\nb=2\r\n", set("A", "a", nullptr), "[A]\r\nb=2\r\n"},
        {"delete a key deletes its duplicates", "[A]\r\na=1\r\na=2\r\n", set("A", "A", nullptr), "[A]\r\n"},
        {"delete a section", "[A]\r\na=1\r\n[B]\r\nb=2\r\n[C]\r\n", set("b", nullptr, nullptr),
         "[A]\r\na=1\r\n[C]\r\n"},
        {"delete in a missing file creates nothing", std::nullopt, set("A", "a", nullptr), std::nullopt},
        {"delete a missing key leaves the file", "[A]\r\nb=2", set("A", "a", nullptr), "[A]\r\nb=2"},
        {"section replaced",
         "[A]\r\na=1\r\n;c\r\nb=2\r\n\r\n[B]\r\n",
         [](const char* f) { return WritePrivateProfileSection("A", "x=9\0y=8\0", f); },
         "[A]\r\nx=9\r\ny=8\r\n\r\n[B]\r\n"},
        {"section created", "[A]\r\n",
         [](const char* f) { return WritePrivateProfileSection("N", "x=9\0", f); }, "[A]\r\n[N]\r\nx=9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(file);
        if (c.before) Put(*c.before);
        // Success is expected in every case, also where there was nothing to delete.
        EXPECT_TRUE(c.write(file.c_str()));
        // Deleting from a missing file must not create an empty one, so existence is checked
        // before the bytes.
        EXPECT_EQ(fs::exists(file), c.after.has_value());
        if (c.after) {
            EXPECT_EQ(Bytes(), *c.after);
        }
        // A write must not leave a temporary file beside the target.
        EXPECT_EQ(StrayFiles(), 0u);
    }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
    ASSERT_TRUE(ProfileWriteString(file.c_str(), "Documentation", "Author", "J\u00FCrgen"));
    ASSERT_TRUE(ProfileWriteInt(file.c_str(), "Documentation", "Pages", -12));
    EXPECT_EQ(ProfileGetString(file.c_str(), "documentation", "author"), "J\u00FCrgen");
    EXPECT_EQ(ProfileGetInt(file.c_str(), "Documentation", "Pages", 0), -12);
    // Both writes share one section header, and the u-umlaut, two bytes in UTF-8, is stored as the
    // single byte FC.
    EXPECT_EQ(Bytes(), "[Documentation]\r\nAuthor=J\xFCrgen\r\nPages=-12\r\n");
}

TEST_F(ProfileTest, IntegersHaveAtoiSemantics) {
    // An empty value counts as no number and gives the default 99, whereas "abc" is converted and
    // gives 0. Conversion stops at the first character that does not fit, so " 42x" gives 42, and
    // quotes are stripped beforehand, so "7" in quotes gives 7.
    Put("[S]\r\nn=12\r\nneg=-5\r\nword=abc\r\nempty=\r\nmixed= 42x\r\nq=\"7\"\r\n");
    const std::pair<const char*, int> cases[] = {
        {"n", 12},
        {"neg", -5},
        {"word", 0},
        {"empty", 99},
        {"mixed", 42},
        {"q", 7},
        {"missing", 99},
    };
    for (const auto& [key, expected] : cases) {
        // The function answers an unsigned UINT; the cast to int brings negative values back.
        EXPECT_EQ(int(GetPrivateProfileInt("S", key, 99, file.c_str())), expected) << key;
    }
    // Without that cast, -5 shows as its unsigned wrap-around.
    EXPECT_EQ(GetPrivateProfileInt("S", "neg", 0, file.c_str()), UINT(-5));
}

TEST_F(ProfileTest, ListsEndWithADoubleNul) {
    // The key before any section and the repeated [a] are there to be left out: the section list
    // names A once, in its first spelling, and x from the second [a] is missing from the key list.
    Put("k=0\r\n[A]\r\na=1\r\n b = 2 \r\n;c=3\r\n[b]\r\n[a]\r\nx=1\r\n");
    char buf[64];
    // Filling the buffer with 'z' proves that the closing NULs come from the call and were not
    // there before.
    std::memset(buf, 'z', sizeof buf);
    // The answer counts the NUL after each name but not the extra one that ends the list: "A",
    // NUL, "b", NUL makes 4.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf, sizeof buf, file.c_str()), 4u);
    // The explicit length is needed because a std::string built from the bare pointer would stop
    // at the first NUL.
    EXPECT_EQ(std::string(buf, 5), std::string("A\0b\0\0", 5));
    EXPECT_EQ(GetPrivateProfileSectionNames(buf, sizeof buf, file.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("A\0b\0\0", 5));
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, nullptr, buf, sizeof buf, file.c_str()), 4u);
    EXPECT_EQ(std::string(buf, 5), std::string("a\0b\0\0", 5));
    // Entries come back without the blanks around '=' and without comments: "a=1" and "b=2" with a
    // NUL each make 4 + 4 = 8.
    EXPECT_EQ(GetPrivateProfileSection("A", buf, sizeof buf, file.c_str()), 8u);
    EXPECT_EQ(std::string(buf, 9), std::string("a=1\0b=2\0\0", 9));
    // A missing section gives an empty list, which still ends in two NULs.
    EXPECT_EQ(GetPrivateProfileString("none", nullptr, nullptr, buf, sizeof buf, file.c_str()), 0u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));
}

TEST_F(ProfileTest, ShortBuffersAreCutSafely) {
    Put("[Section1]\r\n[Section2]\r\n[S]\r\nk=ab\xE4\r\n");
    char buf[16];
    std::memset(buf, 'z', sizeof buf);
    // "Section1\0Section2\0\0" needs 19 bytes: the list is cut and ends with two NULs.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, nullptr, buf, 14, file.c_str()), 12u);
    // Of the 14 bytes, two go to the closing NULs, leaving 12: "Section1", its NUL and "Sec".
    EXPECT_EQ(std::string(buf, 14), std::string("Section1\0Sec\0\0", 14));
    // The byte just past the stated size must be untouched, though the real array is longer.
    EXPECT_EQ(buf[14], 'z');
    // "abä" is 4 bytes in UTF-8; 4 bytes of room would cut the "ä" in two.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, 4, file.c_str()), 2u);
    EXPECT_STREQ(buf, "ab");
    // Five bytes hold the four of the value and its NUL, so nothing is cut.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, 5, file.c_str()), 4u);
    EXPECT_STREQ(buf, "ab\u00E4");
    // With no room or no buffer, not even a NUL can be written, and the answer is 0.
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", buf, 0, file.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileString("S", "k", "", nullptr, 10, file.c_str()), 0u);
}

TEST_F(ProfileTest, TextsThatWouldBreakTheFileAreRefused) {
    Put("[S]\r\nk=1\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each text would read back as something else: a line break could smuggle in a section or key,
    // '=' would move the split between key and value, a leading '[' or ';' would turn the key into
    // a header or comment, and ']' would end the section name early. A blank key and a key without
    // a section have no valid line at all.
    const Case cases[] = {
        {"S", "k", "x\r\n[Other]\r\nk=2"},
        {"S", "k", "x\ny"},
        {"S", "a=b", "1"},
        {"S", "[x", "1"},
        {"S", ";x", "1"},
        {"S", "  ", "1"},
        {"S]x", "k", "1"},
        {"S\n", "k", "1"},
        {nullptr, "k", "1"},
    };
    for (const Case& c : cases) {
        // Clearing errno first makes sure that EINVAL comes from this very call.
        errno = 0;
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file.c_str())) << c.key;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "1", nullptr));
    // A section is written as entries separated by NULs, so a line break inside one entry is
    // refused as well.
    EXPECT_FALSE(WritePrivateProfileSection("S", "a=1\nb\0", file.c_str()));
    // None of the refused calls may have touched the file.
    EXPECT_EQ(Bytes(), "[S]\r\nk=1\r\n");
    EXPECT_TRUE(WritePrivateProfileString(nullptr, nullptr, nullptr, file.c_str()));  // flush: no-op
}

TEST_F(ProfileTest, FailuresKeepErrnoAndTheOldFile) {
    // The parent directories do not exist, and a write does not create them.
    const std::string missingDir = dir + "/no/such/dir.ini";
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", missingDir.c_str()));
    EXPECT_EQ(errno, ENOENT);

    // A path that cannot be read as a file: reads give the default, writes fail and leave it.
    const std::string folder = dir + "/folder.ini";
    fs::create_directory(folder);
    EXPECT_EQ(ProfileGetString(folder.c_str(), "S", "k", "d"), "d");
    errno = 0;
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", folder.c_str()));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(ProfileTest, AtomicWriteKeepsModeAndFollowsLinks) {
    Put("[S]\r\nk=1\r\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot to copy the mode would show.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", file.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Writing through the link has to change its target. Replacing the link itself would leave
    // test.ini with k=2.
    const std::string link = dir + "/link.ini";
    fs::create_symlink(file, link);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", link.c_str()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Bytes(), "[S]\r\nk=3\r\n");

    // A new file gets 0666 less the umask.
    const mode_t old = umask(022);
    const std::string fresh = dir + "/fresh.ini";
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "1", fresh.c_str()));
    umask(old);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    // 0666 without the bits of 022 is 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// The document class takes and gives file bytes, while names and values passed to it are UTF-8. No
// file is involved.
TEST_F(ProfileTest, IniDocumentWorksOnBytes) {
    IniDocument doc = IniDocument::FromBytes("[A]\nx=\"1\"\n");
    EXPECT_TRUE(doc.HasSection("a"));
    EXPECT_EQ(doc.Get("A", "X"), "1");
    EXPECT_EQ(doc.Get("A", "y"), std::nullopt);
    doc.Set("A", "y", "\u00E4");
    // The answer tells whether something was deleted, so the same call fails the second time.
    EXPECT_TRUE(doc.DeleteKey("A", "x"));
    EXPECT_FALSE(doc.DeleteKey("A", "x"));
    // The new line follows the LF style of the input, and the a-umlaut becomes the byte E4.
    EXPECT_EQ(doc.ToBytes(), "[A]\ny=\xE4\n");
    EXPECT_EQ(doc.KeyNames("A"), std::vector<std::string>{"y"});
    EXPECT_TRUE(doc.DeleteSection("A"));
    // Deleting a section takes its header line along, which leaves nothing here.
    EXPECT_EQ(doc.ToBytes(), "");
}

TEST_F(ProfileTest, PythonConfigParserReadsWhatWeWrite) {
    if (!qz::testing::HavePython()) {
        GTEST_SKIP() << "/usr/bin/python3 is missing";
    }
    Put("; written by the test\r\n[COM-Configuration]\r\nPort=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("COM-Configuration", "Baud Rate", "19200", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Documentation", "Author", "J\u00FCrgen M\u00FCller", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("Documentation", "Title", "Station 1: \u20AC 5", file.c_str()));
    // Port is rewritten last but still comes first in the expected output, because a replaced
    // value stays on its old line.
    ASSERT_TRUE(WritePrivateProfileString("COM-Configuration", "Port", "2", file.c_str()));

    // strict=False makes the parser accept duplicates, and interpolation=None leaves percent signs
    // alone. Writing UTF-8 to the raw output buffer keeps the result independent of Python's
    // locale settings.
    const std::string script =
        "import configparser,sys\n"
        "c=configparser.ConfigParser(strict=False, interpolation=None)\n"
        "c.read(sys.argv[1], encoding='cp1252')\n"
        "out=''\n"
        "for s in c.sections():\n"
        "  for k,v in c.items(s): out+=s+'|'+k+'|'+v+'\\n'\n"
        "sys.stdout.buffer.write(out.encode('utf-8'))\n";
    // The script travels in an environment variable. The shell expands it inside double quotes
    // without reading its contents again, so the quotes in the Python code need no escaping.
    const std::string command = "/usr/bin/python3 -c \"$QZ_PY\" '" + file + "'";
    ASSERT_EQ(setenv("QZ_PY", script.c_str(), 1), 0);
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[512];
    // The output is read to its end before pclose, which waits for the child and gives its exit
    // status.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) {
        output.append(buf, n);
    }
    EXPECT_EQ(pclose(pipe), 0);
    unsetenv("QZ_PY");
    // configparser turns key names into lower case, hence "port" and "baud rate"; section names
    // and values keep their spelling.
    EXPECT_EQ(output,
              "COM-Configuration|port|2\n"
              "COM-Configuration|baud rate|19200\n"
              "Documentation|author|J\u00FCrgen M\u00FCller\n"
              "Documentation|title|Station 1: \u20AC 5\n");
}

}  // namespace
}  // namespace plat
