// CMirexFile: the text it writes byte for byte, its lookup rules, the protections against
// broken lines and lost text, atomic saves, path resolution and an outside reader's view.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "model/MirexFile.h"
#include "model/MirexFileKinds.h"
#include "model/tests/MirexFileTestSupport.h"

namespace {

using filetest::FileFixture;
using filetest::ReadBytes;
using filetest::WriteBytes;

struct Put {
    const char* section;
    const char* key;
    const char* value;
};

class MirexFileTest : public FileFixture {
protected:
    // Writes the entries in order into the cached text of `path`.
    static void PutAll(CMirexFile& f, const std::string& path, std::initializer_list<Put> puts) {
        for (const Put& p : puts) {
            EXPECT_TRUE(f.WriteString(p.section, p.key, p.value, path.c_str())) << p.section << " " << p.key;
        }
    }

    // Loads `bytes` from a file of that content and answers the loaded name.
    CString LoadText(CMirexFile& f, const std::string& bytes, const std::string& file = "in.rsx") {
        WriteBytes(dir / file, bytes);
        CString name((dir / file).c_str());
        EXPECT_TRUE(f.Load(name));
        return name;
    }
};

TEST_F(MirexFileTest, WritesOrderedCrLfWindows1252Text) {
    const std::string path = dir / "station.rsx";
    CMirexFile f;
    PutAll(f, path,
           {{"INFORMATION", "Number of Modules", "2"},
            {"MODUL1", "Device", "8103"},
            {"MODUL1", "TagNo. K2", "B"},
            {"MODUL1", "TagNo", "A=1"},
            {"INFORMATION", "File version", "S6.8"},              // new key, earlier section
            {"MODUL1", "TagNo", "Ventil \xC3\x84 \xE2\x82\xAC"},  // replaced in place
            {"MODUL2", "Remark", "see [MODUL1] TagNo=x"},
            {"INFORMATION", "Number of Modules", "3"}});
    EXPECT_TRUE(f.IsModified());
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(path),
              "[INFORMATION]\r\nNumber of Modules=3\r\nFile version=S6.8\r\n"
              "[MODUL1]\r\nDevice=8103\r\nTagNo. K2=B\r\nTagNo=Ventil \xC4 \x80\r\n"
              "[MODUL2]\r\nRemark=see [MODUL1] TagNo=x\r\n");
    EXPECT_TRUE(f.GetText().IsEmpty());
    EXPECT_FALSE(f.IsModified());

    // Read back from the disk (UTF-8 inside again).
    CString n(path.c_str());
    EXPECT_EQ(f.GetString("MODUL1", "TagNo", "-", n), "Ventil \xC3\x84 \xE2\x82\xAC");
    EXPECT_EQ(f.GetString("MODUL1", "TagNo. K2", "-", n), "B");
    EXPECT_EQ(f.GetString("MODUL2", "Remark", "-", n), "see [MODUL1] TagNo=x");
    EXPECT_TRUE(f.IsLoaded());
}

struct LookupCase {
    const char* section;
    const char* key;
    const char* expected;  // "<default>" when the default comes back
};

const char* const kLookupLines[] = {
    "[MODUL1]",
    "TagNo. K2=k2",
    "TagNo=t",
    "Eq=a=b=c",
    "Empty=",
    "Blank = x",
    "Remark=text with [MODUL2] and Slot=5",
    "[MODUL10]",
    "Slot=10",
    "[MODUL1]x",
    "[]",
    "Slot=empty-section",
    "[MODUL2]",
    "Slot=2",
    "Last=no line end",
};

const LookupCase kLookups[] = {
    {"MODUL1", "TagNo", "t"},
    {"MODUL1", "TagNo. K2", "k2"},
    {"MODUL1", "TagNo.", "<default>"},
    {"MODUL1", "tagno", "<default>"},  // keys are case-sensitive
    {"modul1", "TagNo", "<default>"},  // so are section names
    {"MODUL1", "Eq", "a=b=c"},         // the first "=" separates
    {"MODUL1", "Empty", ""},
    {"MODUL1", "Blank", "<default>"},  // blanks before "=" are part of the key
    {"MODUL1", "Blank ", " x"},
    {"MODUL1", "Remark", "text with [MODUL2] and Slot=5"},
    {"MODUL1", "Slot", "<default>"},  // only at the start of a line
    {"MODUL10", "Slot", "10"},        // "[MODUL1]" is not "[MODUL10]"
    {"", "Slot", "empty-section"},
    {"MODUL2", "Slot", "2"},
    {"MODUL2", "Last", "no line end"},
    {"MODUL3", "Slot", "<default>"},
};

class MirexFileLookupTest : public MirexFileTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MirexFileLookupTest, FindsKeysOnlyWhereTheRulesSay) {
    const std::string eol = GetParam();
    std::string bytes;
    for (const char* line : kLookupLines) {
        bytes += std::string(bytes.empty() ? "" : eol) + line;
    }
    CMirexFile f;
    CString name = LoadText(f, bytes);
    for (const LookupCase& c : kLookups) {
        EXPECT_EQ(f.GetString(c.section, c.key, "<default>", name), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

INSTANTIATE_TEST_SUITE_P(LineEnds, MirexFileLookupTest, ::testing::Values("\r\n", "\n"),
                         [](const auto& info) { return std::string(info.param[0] == '\r' ? "CrLf" : "LfOnly"); });

struct SpliceCase {
    const char* name;
    const char* before;  // the file as loaded
    const char* section;
    const char* key;
    const char* value;
    const char* after;  // the file as saved
};

const SpliceCase kSplices[] = {
    {"ReplaceKeepsPlace", "[A]\r\nK=1\r\nL=2\r\n[B]\r\nK=3\r\n", "A", "K", "9",
     "[A]\r\nK=9\r\nL=2\r\n[B]\r\nK=3\r\n"},
    {"NewKeyBeforeNextHeader", "[A]\r\nK=1\r\n[B]\r\nK=3\r\n", "A", "New", "x",
     "[A]\r\nK=1\r\nNew=x\r\n[B]\r\nK=3\r\n"},
    {"NewSectionAtEnd", "[A]\r\nK=1\r\n", "C", "K", "x", "[A]\r\nK=1\r\n[C]\r\nK=x\r\n"},
    {"LfOnlySavedAsCrLf", "[A]\nK=1\n[B]\nJ=2\n", "A", "New", "3", "[A]\r\nK=1\r\nNew=3\r\n[B]\r\nJ=2\r\n"},
    {"ReplaceOnLastLineWithoutEnd", "[A]\r\nK=1", "A", "K", "2", "[A]\r\nK=2\r\n"},
    {"AppendAfterLastLineWithoutEnd", "[A]\r\nK=1", "A", "New", "x", "[A]\r\nK=1\r\nNew=x\r\n"},
    {"SectionAfterLastLineWithoutEnd", "[A]\r\nK=1", "B", "J", "x", "[A]\r\nK=1\r\n[B]\r\nJ=x\r\n"},
    {"EmptySectionName", "[A]\r\nK=1\r\n", "", "Slot", "3", "[A]\r\nK=1\r\n[]\r\nSlot=3\r\n"},
    {"ValueLineBreaksBecomeBlanks", "[A]\r\nK=1\r\n", "A", "K", "x\r\n[MODUL9]\r\nDevice=1101\ry\nz",
     "[A]\r\nK=x [MODUL9] Device=1101 y z\r\n"},
};

class MirexFileSpliceTest : public MirexFileTest, public ::testing::WithParamInterface<SpliceCase> {};

TEST_P(MirexFileSpliceTest, SavesTheSplicedText) {
    const SpliceCase& c = GetParam();
    CMirexFile f;
    const CString name = LoadText(f, c.before);
    EXPECT_TRUE(f.WriteString(c.section, c.key, c.value, name));
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(name.Str()), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, MirexFileSpliceTest, ::testing::ValuesIn(kSplices),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MirexFileTest, RefusesSectionsAndKeysThatWouldBreakLines) {
    const std::string path = dir / "x.rsx";
    CMirexFile f;
    ASSERT_TRUE(f.WriteString("A", "K", "1", path.c_str()));
    const CString before = f.GetText();
    EXPECT_FALSE(f.WriteString("A\r\n[B]", "K", "1", path.c_str()));
    EXPECT_FALSE(f.WriteString("A", "K\nDevice", "1", path.c_str()));
    EXPECT_FALSE(f.WriteString("A", "K\r", "1", path.c_str()));
    EXPECT_FALSE(f.WriteString("A", "[B]", "1", path.c_str()));
    EXPECT_FALSE(f.WriteString(nullptr, "K", "1", path.c_str()));
    EXPECT_EQ(f.GetText(), before);
}

TEST_F(MirexFileTest, PendingTextIsNotDroppedByAnotherFileName) {
    const std::string a = dir / "a.prj";
    const std::string b = dir / "b.rsx";
    WriteBytes(b, "[INFORMATION]\r\nNumber of Modules=4\r\n");
    CMirexFile f;
    ASSERT_TRUE(f.WriteString("INFORMATION", "Anzahl Stationen", "1", a.c_str()));

    // A write for another name is refused while a.prj's text is pending.
    EXPECT_FALSE(f.WriteString("INFORMATION", "Station0", "x", b.c_str()));
    // A read of another file reads that file and leaves the pending text alone.
    CString other(b.c_str());
    EXPECT_EQ(f.GetString("INFORMATION", "Number of Modules", "0", other), "4");
    EXPECT_EQ(f.GetFileName(), a.c_str());
    EXPECT_EQ(f.GetText(), "[INFORMATION]\r\nAnzahl Stationen=1\r\n");

    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(a), "[INFORMATION]\r\nAnzahl Stationen=1\r\n");
    EXPECT_EQ(ReadBytes(b), "[INFORMATION]\r\nNumber of Modules=4\r\n");

    // Once saved, the next name starts from an empty text: only its own sections.
    ASSERT_TRUE(f.WriteString("MODUL1", "Device", "8103", b.c_str()));
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(b), "[MODUL1]\r\nDevice=8103\r\n");
}

TEST_F(MirexFileTest, ReadAfterWriteOfTheSameFileUsesTheWrittenText) {
    const std::string path = dir / "s.rsx";
    WriteBytes(path, "[S]\r\nK=disk\r\n");
    CMirexFile f;
    ASSERT_TRUE(f.WriteString("S", "J", "new", path.c_str()));
    CString name(path.c_str());
    EXPECT_EQ(f.GetString("S", "J", "-", name), "new");
    EXPECT_EQ(f.GetString("S", "K", "-", name), "-");  // the text being built, not the disk file
    EXPECT_TRUE(f.IsModified());
}

// Reads and writes mixed on one loaded text: each write moves what follows it (longer and
// shorter values, new keys inside an earlier section, a line end added at the end), and every
// later read must still find the first section and the first key of each name.
TEST_F(MirexFileTest, ReadsAndWritesMixedKeepFindingTheFirstSectionAndKey) {
    CMirexFile f;
    CString name = LoadText(f,
                            "Free=0\r\n"
                            "[A]\r\nK=1\r\nL=2\r\nK=dup\r\n"
                            "[B]]\r\nM=3\r\n"
                            "[A\r\nN=4\r\n"  // not a header: ends the first [A], names no section
                            "[A]\r\nK=second\r\n"
                            "[C]\r\na=b=5");
    struct Read {
        const char* section;
        const char* key;
        const char* expected;
    };
    const auto check = [&](std::initializer_list<Read> reads) {
        for (const Read& r : reads) {
            EXPECT_EQ(f.GetString(r.section, r.key, "<default>", name), r.expected) << "[" << r.section << "] " << r.key;
        }
    };
    check({{"A", "K", "1"}, {"A", "N", "<default>"}, {"A", "Free", "<default>"}, {"B]", "M", "3"},
           {"B", "M", "<default>"}, {"C", "a=b", "5"}, {"C", "a", "b=5"}});

    EXPECT_TRUE(f.WriteString("A", "K", "a longer value", name));
    check({{"A", "L", "2"}, {"B]", "M", "3"}, {"C", "a=b", "5"}, {"A", "K", "a longer value"}});
    EXPECT_TRUE(f.WriteString("B]", "M", "", name));
    EXPECT_TRUE(f.WriteString("A", "New", "x", name));
    EXPECT_TRUE(f.WriteString("C", "a=b", "6", name));  // the last line, without a line end
    check({{"C", "a", "b=6"}, {"A", "New", "x"}, {"B]", "M", ""}});
    EXPECT_TRUE(f.WriteString("C", "a", "7", name));
    EXPECT_TRUE(f.WriteString("D", "K", "d", name));
    EXPECT_TRUE(f.WriteString("A", "K", "1", name));
    check({{"A", "K", "1"}, {"A", "L", "2"}, {"A", "New", "x"}, {"B]", "M", ""}, {"C", "a", "7"},
           {"C", "a=b", "<default>"}, {"D", "K", "d"}, {"A", "N", "<default>"}});
    EXPECT_EQ(f.GetText(),
              "Free=0\r\n[A]\r\nK=1\r\nL=2\r\nK=dup\r\nNew=x\r\n[B]]\r\nM=\r\n[A\r\nN=4\r\n"
              "[A]\r\nK=second\r\n[C]\r\na=7\r\n[D]\r\nK=d\r\n");

    // A text set anew is read anew.
    f.SetText("[D]\r\nK=other\r\n");
    check({{"D", "K", "other"}, {"A", "K", "<default>"}});
}

TEST_F(MirexFileTest, SaveReplacesTheFileThroughARename) {
    const std::string path = dir / "s.rsx";
    const std::string link = dir / "old.rsx";
    WriteBytes(path, "[OLD]\r\nK=1\r\n");
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);

    CMirexFile f;
    f.WriteString("NEW", "K", "2", path.c_str());
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(path), "[NEW]\r\nK=2\r\n");
    EXPECT_EQ(ReadBytes(link), "[OLD]\r\nK=1\r\n");  // the old file was never written into
    EXPECT_EQ(filetest::ListFolder(dir.Path()), "old.rsx\nprog\ns.rsx\nwin\n");
}

TEST_F(MirexFileTest, FailedSaveIsReportedAndKeepsTheText) {
    WriteBytes(dir / "plain", "not a folder");
    const std::string bad = dir / "plain/s.rsx";
    CMirexFile f;
    f.WriteString("A", "K", "1", bad.c_str());
    boxes.Answer(IDOK);
    EXPECT_FALSE(f.Flush());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CString("The file ") + bad.c_str() + " could not be written: " + std::strerror(ENOTDIR));
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(f.IsModified());
    EXPECT_EQ(f.GetText(), "[A]\r\nK=1\r\n");

    // The kept text can still be saved elsewhere.
    const std::string good = dir / "s.rsx";
    f.SetFileName(good.c_str());
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(good), "[A]\r\nK=1\r\n");
}

// A text that came in without the dialogs' check (from the frame's store) and that Windows-1252
// cannot hold is not written as '?': the save is refused naming the text, its key and section
// (with the slot of a module's section), the character and the file, the old file stays and
// the text waits for another try. The characters Windows-1252 has reach the file as their bytes.
TEST_F(MirexFileTest, ATextTheFileCannotHoldIsNamedAndNothingIsWritten) {
    const std::string path = dir / "s.rsx";
    const struct {
        const char* name;
        std::initializer_list<Put> puts;
        const char* message;
    } cases[] = {
        {"module TAG",
         {{"INFORMATION", "Number of Modules", "2"}, {"MODUL1", "TagNo", "CU-01"}, {"MODUL3", "Slot", "3"},
          {"MODUL3", "TagNo", "\u0394P-101"}, {"MODUL3", "Remark", "\u2265 4 mA"}},
         "The text \"\u0394P-101\" of \"TagNo\" in section [MODUL3] (the module in slot 3) holds the character \"\u0394\" (U+0394)"},
        {"channel TAG, the first of two characters",
         {{"MODUL1", "Device", "8105"}, {"MODUL4", "Slot", "4"}, {"MODUL4", "TagNo. K2", "Zulauf \u00E4 \u6F22"},
          {"MODUL4", "Remark", "\u0394"}},
         "The text \"Zulauf \u00E4 \u6F22\" of \"TagNo. K2\" in section [MODUL4] (the module in slot 4) holds the character \"\u6F22\" (U+6F22)"},
        {"first section", {{"INFORMATION", "Projekt", "\U0001F600"}},
         "The text \"\U0001F600\" of \"Projekt\" in section [INFORMATION] holds the character \"\U0001F600\" (U+1F600)"},
        {"a value with '='", {{"MODUL2", "Slot", "2"}, {"MODUL2", "Remark", "x=\u0394"}},
         "The text \"x=\u0394\" of \"Remark\" in section [MODUL2] (the module in slot 2) holds the character \"\u0394\" (U+0394)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, "[OLD]\r\n");
        CMirexFile f;
        for (const Put& p : c.puts) f.WriteString(p.section, p.key, p.value, path.c_str());
        const CString text = f.GetText();
        boxes.ClearRequests();
        boxes.Answer(IDOK);
        EXPECT_FALSE(f.Flush());
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text, CString(c.message) + ", which the file cannot store. The file was not saved:\n" +
                                         path.c_str() + "\nChange the text and save again.");
        EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_EQ(ReadBytes(path), "[OLD]\r\n");
        EXPECT_TRUE(f.IsModified());
        EXPECT_EQ(f.GetText(), text);
    }

    CMirexFile f;
    f.WriteString("MODUL3", "TagNo", "\u0394P-101", path.c_str());
    boxes.Answer(IDOK);
    EXPECT_FALSE(f.Flush());
    f.WriteString("MODUL3", "TagNo", "\u00E4\u00B5\u00B0\u20AC", path.c_str());
    ASSERT_TRUE(f.Flush());
    EXPECT_EQ(ReadBytes(path), "[MODUL3]\r\nTagNo=\xE4\xB5\xB0\x80\r\n");
}

TEST_F(MirexFileTest, FailedSaveIntoReadOnlyFolderLeavesTheOldFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "folder permissions do not bind root";
    }
    const std::string sub = dir / "ro";
    std::filesystem::create_directories(sub);
    WriteBytes(sub + "/s.rsx", "[OLD]\r\n");
    ::chmod(sub.c_str(), 0555);
    CMirexFile f;
    f.WriteString("NEW", "K", "1", (sub + "/s.rsx").c_str());
    boxes.Answer(IDOK);
    EXPECT_FALSE(f.Flush());
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(ReadBytes(sub + "/s.rsx"), "[OLD]\r\n");
}

TEST_F(MirexFileTest, LoadFailures) {
    CMirexFile f;
    // A missing file: FALSE and the default, without a message.
    CString missing((dir / "missing.rsx").c_str());
    EXPECT_FALSE(f.Load(missing));
    EXPECT_EQ(f.GetString("A", "K", "def", missing), "def");
    EXPECT_EQ(boxes.Count(), 0u);

    // What no program writes (a folder, a named pipe, a device) is not read: FALSE at once,
    // without a message (the caller says the file could not be opened); a pipe is not waited for.
    const std::filesystem::path pipe = dir / "pipe.rsx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {ProgDir(), pipe.string(), std::string("/dev/zero")}) {
        CString name(path.c_str());
        EXPECT_FALSE(f.Load(name)) << path;
        EXPECT_FALSE(f.IsLoaded());
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(MirexFileTest, AFileThatCouldNotBeLoadedHoldsForTheReadsUntilItsNameIsSetAgain) {
    // The definition file is usually missing, and every module asks it for each of its keys.
    CMirexFile f;
    CString name((dir / "later.def").c_str());
    EXPECT_EQ(f.GetString("A", "K", "def", name), "def");
    WriteBytes(dir / "later.def", "[A]\r\nK=1\r\n");
    EXPECT_EQ(f.GetString("A", "K", "def", name), "def") << "the absence holds like a loaded text";
    EXPECT_TRUE(f.WriteString("A", "W", "2", name));
    EXPECT_EQ(f.GetString("A", "W", "def", name), "2") << "text written for the name is read";
    f.SetText(CString());
    EXPECT_EQ(f.GetString("A", "K", "def", name), "1") << "a reset cache looks again";

    CMirexFile g;
    CString other((dir / "other.def").c_str());
    EXPECT_EQ(g.GetString("A", "K", "def", other), "def");
    WriteBytes(dir / "other.def", "[A]\r\nK=3\r\n");
    g.SetFileName(other);
    EXPECT_EQ(g.GetString("A", "K", "def", other), "3") << "the name set again looks again";

    // A folder is no file: its absence holds as well, without a message.
    CMirexFile h;
    CString folder(ProgDir().c_str());
    EXPECT_EQ(h.GetString("A", "K", "def", folder), "def");
    EXPECT_EQ(h.GetString("A", "K2", "def", folder), "def");
    EXPECT_EQ(boxes.Count(), 0u);
}

struct ResolveCase {
    const char* name;
    const char* expected;  // relative to the temporary folder; "=" for the name unchanged
};

TEST_F(MirexFileTest, ResolvesRelativeNamesInProgramThenSettingsFolder) {
    WriteBytes(ProgDir() + "/both.rsx", "[S]\r\nK=prog\r\n");
    WriteBytes(WinDir() + "/both.rsx", "[S]\r\nK=win\r\n");
    WriteBytes(WinDir() + "/win.rsx", "[S]\r\nK=win\r\n");
    std::filesystem::create_directories(ProgDir() + "/sub");
    WriteBytes(ProgDir() + "/sub/in.rsx", "");
    std::filesystem::create_directories(ProgDir() + "/folder.rsx");
    WriteBytes(WinDir() + "/folder.rsx", "");
    const std::string absolute = dir / "abs.rsx";

    const ResolveCase cases[] = {
        {"both.rsx", "prog/both.rsx"},
        {"win.rsx", "win/win.rsx"},
        {"sub/in.rsx", "prog/sub/in.rsx"},
        {"folder.rsx", "win/folder.rsx"},  // only regular files count
        {"none.rsx", "="},
        {absolute.c_str(), "="},
        {"", "="},
    };
    for (const ResolveCase& c : cases) {
        const std::string expected = std::string(c.expected) == "=" ? c.name : dir / c.expected;
        EXPECT_EQ(CMirexFile::ResolvePath(c.name), expected.c_str()) << c.name;
    }

    // A read takes the program folder's file and hands back the resolved name.
    CMirexFile f;
    CString name("both.rsx");
    EXPECT_EQ(f.GetString("S", "K", "-", name), "prog");
    EXPECT_EQ(name, (ProgDir() + "/both.rsx").c_str());

    // A save of a bare name that lives in the settings folder writes it there.
    CMirexFile g;
    g.WriteString("S", "K", "saved", "win.rsx");
    ASSERT_TRUE(g.Flush());
    EXPECT_EQ(ReadBytes(WinDir() + "/win.rsx"), "[S]\r\nK=saved\r\n");
}

TEST_F(MirexFileTest, DefaultSearchFolders) {
    CMirexFile::SetProgramDir("");
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(CMirexFile::GetProgramDir(), exe.c_str());

    CMirexFile::SetWindowsDir("");
    const char* names[] = {"QZ_SETTINGS_DIR", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<std::string, bool>> saved;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        saved.emplace_back(v ? v : "", v != nullptr);
    }
    ::setenv("QZ_SETTINGS_DIR", "/srv/qz", 1);
    ::setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(CMirexFile::GetWindowsDir(), "/srv/qz/");
    ::unsetenv("QZ_SETTINGS_DIR");
    EXPECT_EQ(CMirexFile::GetWindowsDir(), "/home/u/.cfg/qelzun/");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(CMirexFile::GetWindowsDir(), "/home/u/.config/qelzun/");
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].second) {
            ::setenv(names[i], saved[i].first.c_str(), 1);
        } else {
            ::unsetenv(names[i]);
        }
    }
}

TEST_F(MirexFileTest, PythonConfigParserReadsEverySectionAndKey) {
    if (!filetest::HavePython()) {
        GTEST_SKIP() << "no /usr/bin/python3";
    }
    const std::string path = dir / "plant.rsx";
    const CString kind = model::GetModulFileInfo(1101).m_strSection;  // with its trailing blank
    const CString valve = model::GetModulFileInfo(2101).m_strSection;
    CMirexFile f;
    PutAll(f, path,
           {{"INFORMATION", "Number of Modules", "2"},
            {"INFORMATION", "App.-Modes", "512"},
            {"MODUL1", "Device", "8103"},
            {"MODUL1", "TagNo", "K\xC3\xBChler=1 \xE2\x82\xAC"},
            {"MODUL1", "TagNo. K2", "B"},
            {"MODUL2", "Remark", "a\r\n[INJECTED]\r\nDevice=1"},
            {kind, "Device", "1101"},
            {valve, "Slot", "3"},
            {"INFORMATION", "File version", "S6.8"}});
    ASSERT_TRUE(f.Flush());

    const auto result = filetest::RunPython(dir, R"(
import configparser, sys
p = configparser.RawConfigParser(strict=False, interpolation=None, delimiters=('=',))
p.optionxform = str
with open(sys.argv[1], encoding='cp1252') as f:
    p.read_file(f)
for s in p.sections():
    for k, v in p.items(s):
        print(ascii(s), ascii(k), ascii(v))
)",
                                            {path});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output,
              "'INFORMATION' 'Number of Modules' '2'\n"
              "'INFORMATION' 'App.-Modes' '512'\n"
              "'INFORMATION' 'File version' 'S6.8'\n"
              "'MODUL1' 'Device' '8103'\n"
              "'MODUL1' 'TagNo' 'K\\xfchler=1 \\u20ac'\n"
              "'MODUL1' 'TagNo. K2' 'B'\n"
              "'MODUL2' 'Remark' 'a [INJECTED] Device=1'\n"
              "'Switch Amplifier, Ex, 2 Ch ' 'Device' '1101'\n"
              "'Sol. Valve Driver, Ex, F, Uo=22V, Ra = 315 Ohm' 'Slot' '3'\n");
}

}  // namespace
