/*
 * Tests the registry functions end to end, with text files as storage and a per-user layer laid
 * over a read-only machine-wide one. Most tests write through the functions and compare the exact
 * file text, or put a file in place and check what the functions make of it.
 * plat::ResetRegistryCache separates the two halves where the data must come from disk and not
 * from memory. MachineLayerTest adds a prepared machine-wide layer and checks after each of its
 * tests that it is unchanged. The later tests cover two processes writing at once, damaged or
 * unreadable files, bad arguments and the choice of folders.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/registry/tests/RegistryFixture.h"
#include "testing/Unprivileged.h"

using regtest::Exists;
using regtest::ReadFile;
using regtest::RegistryTest;
using regtest::WriteFile;

namespace {

const BYTE* B(const void* p) { return static_cast<const BYTE*>(p); }

// Returns a set, so the comparison does not depend on directory order, and one leftover file is
// enough to fail it. A missing folder makes the iterator throw.
std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Keeps only the permission bits, so the result can be compared with octal modes such as 0600
// without the file type getting in the way.
int Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// A handle that is closed at the end of the scope.
struct Key {
    // Stays null until a call fills it in, and the destructor then has nothing to close. Tests
    // also check it for null to see that a failed call gave out no handle.
    HKEY h = nullptr;
    ~Key() {
        if (h) RegCloseKey(h);
    }
};

// Writes straight into key.h without closing what is there, so pass a Key that holds no handle
// when success is expected.
LONG Create(HKEY root, const char* path, Key& key, DWORD* disposition = nullptr, REGSAM sam = KEY_ALL_ACCESS) {
    return RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, sam, nullptr, &key.h, disposition);
}

// Names from an enumeration call (index, buffer, size in/out) until ERROR_NO_MORE_ITEMS.
template <class EnumFn>
std::vector<std::string> EnumNames(EnumFn enumerate) {
    std::vector<std::string> out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        // Set again on each pass, because the call replaces the buffer size with the length of the
        // name: after "Beta" it would say 4.
        DWORD cch = sizeof name;
        const LONG r = enumerate(i, name, &cch);
        if (r == ERROR_NO_MORE_ITEMS) return out;
        EXPECT_EQ(r, ERROR_SUCCESS);
        // Stops on an unexpected error. Without this a call that kept failing would never reach
        // ERROR_NO_MORE_ITEMS, and the loop would not end.
        if (r != ERROR_SUCCESS) return out;
        EXPECT_EQ(cch, std::strlen(name));  // the length without the NUL
        out.emplace_back(name, cch);
    }
}

std::vector<std::string> EnumKeys(HKEY key) {
    return EnumNames([key](DWORD i, char* name, DWORD* cch) {
        return RegEnumKeyEx(key, i, name, cch, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> EnumValues(HKEY key) {
    return EnumNames([key](DWORD i, char* name, DWORD* cch) {
        return RegEnumValue(key, i, name, cch, nullptr, nullptr, nullptr, nullptr);
    });
}

}  // namespace

// Values of each type under nested keys come back from the file through a fresh cache,
// and the file holds exactly the expected text.
TEST_F(RegistryTest, RoundTripThroughTheFile) {
    {
        Key key;
        DWORD disposition = 0;
        // The leading backslash is ignored: the file below shows the path starting at Software.
        ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "\\Software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration",
                         key, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
        const DWORD port = 42;
        const BYTE blob[] = {0x01, 0x02, 0xff};
        EXPECT_EQ(RegSetValueEx(key.h, "Port", 0, REG_DWORD, B(&port), 4), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key.h, "Blob", 0, REG_BINARY, blob, 3), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(key.h, "Nothing", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
        // A null name sets the default value. The size is 11: ten bytes of text, where the
        // accented letter takes two, and the NUL.
        EXPECT_EQ(RegSetValueEx(key.h, nullptr, 0, REG_SZ, B("Caf\xc3\xa9 \"x\"\n"), 11), ERROR_SUCCESS);
    }
    // Each parent key created on the way has a section of its own, even without values. The
    // default value, written as @, comes first because its empty name sorts lowest; the others
    // follow by name, not in the order written. The number 42 appears as 0000002a.
    EXPECT_EQ(ReadFile(UserFile("HKLM")),
              "QZREG 1\n"
              "\n[Software]\n"
              "\n[Software\\Mirex Configuration Tools]\n"
              "\n[Software\\Mirex Configuration Tools\\StationDtm]\n"
              "\n[Software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration]\n"
              "@=\"Caf\xc3\xa9 \\\"x\\\"\\n\"\n"
              "\"Blob\"=hex:01,02,ff\n"
              "\"Nothing\"=hex:\n"
              "\"Port\"=dword:0000002a\n");

    plat::ResetRegistryCache();
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration", 0,
                           KEY_READ, &key.h),
              ERROR_SUCCESS);
    DWORD type = 0, port = 0, size = 4;
    EXPECT_EQ(RegQueryValueEx(key.h, "Port", nullptr, &type, reinterpret_cast<BYTE*>(&port), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(port, 42u);
    BYTE blob[8] = {};
    size = sizeof blob;
    EXPECT_EQ(RegQueryValueEx(key.h, "Blob", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(blob, "\x01\x02\xff", 3), 0);
    // The previous query left the stored size, 3, in this variable, so the full buffer size has to
    // be set again.
    size = sizeof blob;
    EXPECT_EQ(RegQueryValueEx(key.h, "Nothing", nullptr, &type, blob, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Mirex Configuration Tools\\StationDtm\\COM-Configuration", ""),
              "Caf\xc3\xa9 \"x\"\n");
    // The text the registry wrote is read back without a single complaint.
    EXPECT_TRUE(plat::RegistryDiagnostics().empty());
}

// A value written as the per-user file already holds it leaves the file as it is (the same
// file, not a rewrite); any difference in data or type rewrites it.
TEST_F(RegistryTest, WritingTheValueTheFileHoldsLeavesTheFileAlone) {
    // A rewrite is expected to put a new file in place of the old one, which shows as a different
    // inode number; a file left alone keeps its number. The size or the time would be weaker
    // evidence, since a rewrite with equal content can keep the size.
    const auto inode = [&] {
        struct stat st {};
        stat(UserFile("HKLM").c_str(), &st);
        return st.st_ino;
    };
    Key key;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "Software\\Vendor", key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key.h, "Name", 0, REG_SZ, B("a"), 2), ERROR_SUCCESS);
    struct Write {
        const char* name;
        DWORD type;
        const char* data;
        bool rewritten;
    };
    // The rows build on each other, starting from Name = "a" as a string, so their order matters.
    // The fourth changes only the type of "b", and the fifth repeats the fourth and must therefore
    // leave the file alone.
    const Write writes[] = {
        {"Name", REG_SZ, "a", false},     {"NAME", REG_SZ, "a", false},  // names compare without case
        {"Name", REG_SZ, "b", true},      {"Name", REG_BINARY, "b", true},  // same bytes, another type
        {"Name", REG_BINARY, "b", false}, {"Other", REG_SZ, "b", true},
    };
    for (const Write& w : writes) {
        const auto before = inode();
        // A string is passed with its NUL and binary data without one, so "b" is two bytes in the
        // first case and one in the second.
        const DWORD size = DWORD(std::strlen(w.data) + (w.type == REG_SZ ? 1 : 0));
        EXPECT_EQ(RegSetValueEx(key.h, w.name, 0, w.type, B(w.data), size), ERROR_SUCCESS);
        EXPECT_EQ(inode() != before, w.rewritten) << w.name << " " << w.type << " " << w.data;
    }
    // The writes as "NAME" did not change the stored spelling, and the last type written shows:
    // hex:62 is the letter b as binary data.
    EXPECT_EQ(ReadFile(UserFile("HKLM")),
              "QZREG 1\n\n[Software]\n\n[Software\\Vendor]\n\"Name\"=hex:62\n\"Other\"=\"b\"\n");
}

// Each hive has its own file; folders are private and no temporary file stays behind.
TEST_F(RegistryTest, FilesArePrivateAndNoTemporaryFileRemains) {
    // None of the folders a, b and registry exists yet, so the first write has to create the whole
    // chain.
    const std::string nested = root_ + "/a/b/registry";
    setenv("QZ_REGISTRY_DIR", nested.c_str(), 1);
    plat::ResetRegistryCache();
    // The variable was changed after the fixture's SetUp, so this holds only because of the reset
    // above.
    EXPECT_EQ(plat::RegistryRoots().user, nested);
    EXPECT_EQ(plat::RegistryRoots().machine, machine_);
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT, HKEY_CURRENT_USER}) {
        // Three writes for each hive cover both creating the file and replacing an existing one;
        // the last value, "2", is the one read back below.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(SetText(hive, "K", "v", std::to_string(i)), ERROR_SUCCESS);
    }
    // One lock file serves the three hives and stays in the folder after the writes.
    EXPECT_EQ(FolderNames(nested), (std::set<std::string>{"HKCR.reg", "HKCU.reg", "HKLM.reg", "registry.lock"}));
    EXPECT_EQ(Mode(root_ + "/a"), 0700);
    EXPECT_EQ(Mode(nested), 0700);
    for (const char* f : {"HKCR.reg", "HKCU.reg", "HKLM.reg", "registry.lock"})
        EXPECT_EQ(Mode(nested + "/" + f), 0600) << f;
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "K", "v"), "2");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "k", "V"), "2");
}

// Adds a machine-wide layer to the fixture: HKLM and HKCR with keys that the tests read, and an
// HKCU file that must have no effect. Its files and folder are made read-only, and TearDown
// compares them with the state recorded in SetUp, so a write into this layer fails the test even
// where permissions do not stop it, as when running as root.
class MachineLayerTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        WriteFile(MachineFile("HKLM"),
                  "QZREG 1\n"
                  "[Software\\Vendor]\n"
                  "\"Shared\"=\"machine\"\n"
                  "\"MachineOnly\"=dword:00000007\n"
                  "[Software\\Vendor\\Security]\n"
                  "\"Level\"=dword:00000003\n");
        WriteFile(MachineFile("HKCR"), "QZREG 1\n[FdtModel.FdtParameter.1]\n@=\"FdtParameter Class\"\n");
        WriteFile(MachineFile("HKCU"), "QZREG 1\n[Ignored]\n\"v\"=\"x\"\n");
        for (const char* hive : {"HKLM", "HKCR", "HKCU"}) {
            before_[hive] = ReadFile(MachineFile(hive));
            chmod(MachineFile(hive).c_str(), 0444);
            // Recorded after the file has been written and its mode changed, so that TearDown
            // compares against the final state.
            mtime_[hive] = MtimeNs(MachineFile(hive));
        }
        // Has to come after the files are written, since creating a file needs write permission on
        // its folder. The base TearDown gives the permission back before it deletes the folder.
        chmod(machine_.c_str(), 0555);
    }
    void TearDown() override {
        // The machine-wide files are exactly as they were: bytes and mtime.
        for (const char* hive : {"HKLM", "HKCR", "HKCU"}) {
            EXPECT_EQ(ReadFile(MachineFile(hive)), before_[hive]) << hive;
            EXPECT_EQ(MtimeNs(MachineFile(hive)), mtime_[hive]) << hive;
        }
        // Also rules out a lock file, a temporary file or a .corrupt copy in the machine-wide
        // folder.
        EXPECT_EQ(FolderNames(machine_), (std::set<std::string>{"HKCR.reg", "HKCU.reg", "HKLM.reg"}));
        RegistryTest::TearDown();
    }
    static int64_t MtimeNs(const std::string& path) {
        struct stat st {};
        stat(path.c_str(), &st);
        // Nanoseconds, so that a rewrite within the same second is noticed too. The cast comes
        // before the multiplication to have it done in 64 bits.
        return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    std::map<std::string, std::string> before_;
    std::map<std::string, int64_t> mtime_;
};

TEST_F(MachineLayerTest, ReadsMergeBothLayersPerUserWinning) {
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "software\\vendor", "Shared"), "machine");
    // Written in lower case on purpose: the value hides the machine-wide "Shared" and is saved
    // under that spelling, as the file check at the end shows.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Vendor", "shared", "user"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\UserKey", "u", "1"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Shared"), "user");
    // A null value name reads the default value.
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "FdtModel.FdtParameter.1", nullptr), "FdtParameter Class");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Ignored", "v"), "<error 2>");  // no machine-wide HKCU

    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, KEY_READ, &key.h), ERROR_SUCCESS);
    // One key comes from each layer: Security exists only machine-wide and UserKey only per user.
    // Shared exists in both and is still listed once in the values below, and the counts agree
    // with the lists.
    EXPECT_EQ(EnumKeys(key.h), (std::vector<std::string>{"Security", "UserKey"}));
    EXPECT_EQ(EnumValues(key.h), (std::vector<std::string>{"MachineOnly", "Shared"}));  // machine spelling kept
    DWORD subKeys = 0, values = 0;
    EXPECT_EQ(RegQueryInfoKey(key.h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 2u);
    EXPECT_EQ(values, 2u);

    // The per-user file holds only what was written, spelled as the key shows.
    EXPECT_EQ(ReadFile(UserFile("HKLM")),
              "QZREG 1\n\n[Software]\n\n[Software\\Vendor]\n\"Shared\"=\"user\"\n\n[Software\\Vendor\\UserKey]\n"
              "\"u\"=\"1\"\n");
}

// Opening or "creating" a key that exists machine-wide writes nothing.
TEST_F(MachineLayerTest, CreateOfMachineKeyOpensIt) {
    Key key;
    DWORD disposition = 0;
    ASSERT_EQ(Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\VENDOR\\SECURITY", key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_FALSE(Exists(UserFile("HKLM")));
    DWORD level = 0, size = 4;
    // The handle obtained by creating the key reads the machine-wide value through it, though no
    // per-user key exists.
    EXPECT_EQ(RegQueryValueEx(key.h, "level", nullptr, nullptr, reinterpret_cast<BYTE*>(&level), &size), ERROR_SUCCESS);
    EXPECT_EQ(level, 3u);
}

TEST_F(MachineLayerTest, DeletesNeverTouchTheMachineLayer) {
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Shared", "user"), ERROR_SUCCESS);
    Key vendor;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Vendor", 0, KEY_ALL_ACCESS, &vendor.h), ERROR_SUCCESS);

    // Only machine-wide: refused, nothing changes.
    EXPECT_EQ(RegDeleteValue(vendor.h, "MachineOnly"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "FdtModel.FdtParameter.1"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "FdtModel.FdtParameter.1", nullptr), "FdtParameter Class");
    // "<type 4>" is how GetText reports a value that is not a string. Here it means that the DWORD
    // Level is still there.
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Level"), "<type 4>");

    // Gives the machine-wide key Security a per-user part as well, so that deleting the tree below
    // has something to remove on both levels.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Extra", "user"), ERROR_SUCCESS);
    // In both layers: the per-user copy goes, the machine-wide one shows again, and
    // the call says the value could not be removed.
    EXPECT_EQ(RegDeleteValue(vendor.h, "shared"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor", "Shared"), "machine");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Extra"), "user");

    // The per-user part of the tree is really removed, Extra with it, yet the call reports
    // ERROR_ACCESS_DENIED because the machine-wide part is still visible. A caller must not take
    // this error to mean that nothing changed.
    EXPECT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "Software\\Vendor"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Extra"), "<error 2>");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Level"), "<type 4>");
    // The per-user Vendor key is gone with everything under it, while its parent Software stays as
    // an empty section.
    EXPECT_EQ(ReadFile(UserFile("HKLM")), "QZREG 1\n\n[Software]\n");
}

// HKEY_LOCAL_MACHINE_SYSTEM_ONLY reads the machine-wide layer alone and never writes.
TEST_F(MachineLayerTest, SystemOnlyViewIgnoresThePerUserLayer) {
    // Stored as a string over a machine-wide DWORD, so the type check below would also reveal a
    // read from the wrong layer.
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\Vendor\\Security", "Level", "overridden"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Software\\UserOnly", "v", "1"), ERROR_SUCCESS);

    Key key;
    // Opening with full rights succeeds; the refusal comes only when a call through the handle
    // tries to change something.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, "Software\\Vendor\\Security", 0, KEY_ALL_ACCESS, &key.h),
              ERROR_SUCCESS);
    DWORD level = 0, size = 4, type = 0;
    EXPECT_EQ(RegQueryValueEx(key.h, "Level", nullptr, &type, reinterpret_cast<BYTE*>(&level), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(level, 3u);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, "Software\\UserOnly", "v"), "<error 2>");

    const DWORD one = 1;
    EXPECT_EQ(RegSetValueEx(key.h, "Level", 0, REG_DWORD, B(&one), 4), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValue(key.h, "Level"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteTree(key.h, nullptr), ERROR_ACCESS_DENIED);
    // UserOnly does not exist in this view, and the answer is still ERROR_ACCESS_DENIED, not
    // ERROR_FILE_NOT_FOUND: deleting is refused before the key is looked for.
    EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, "Software\\UserOnly"), ERROR_ACCESS_DENIED);
    Key created;
    // Even a key that exists machine-wide cannot be opened with the create call here, unlike
    // through HKEY_LOCAL_MACHINE.
    EXPECT_EQ(Create(HKEY_LOCAL_MACHINE_SYSTEM_ONLY, "Software\\Vendor", created), ERROR_ACCESS_DENIED);
    EXPECT_EQ(created.h, nullptr);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Software\\UserOnly", "v"), "1");
}

TEST_F(RegistryTest, EnumerationIsSortedCaseInsensitively) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Order", key), ERROR_SUCCESS);
    // The names mix upper and lower case: a plain byte comparison would put Beta and Gamma before
    // alpha. Each name is used for both a subkey and a value, so that the two lists can be
    // compared.
    for (const char* name : {"zeta", "Beta", "alpha", "Gamma"}) {
        Key sub;
        ASSERT_EQ(Create(key.h, name, sub), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key.h, name, 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    }
    // The empty name is the default value, and it is listed first.
    ASSERT_EQ(RegSetValueEx(key.h, "", 0, REG_SZ, B("d"), 2), ERROR_SUCCESS);
    EXPECT_EQ(EnumKeys(key.h), (std::vector<std::string>{"alpha", "Beta", "Gamma", "zeta"}));
    EXPECT_EQ(EnumValues(key.h), (std::vector<std::string>{"", "alpha", "Beta", "Gamma", "zeta"}));

    char name[16];
    DWORD cch = sizeof name;
    // Four subkeys use the indexes 0 to 3 and five values 0 to 4, so 4 and 5 are the first indexes
    // past the end.
    EXPECT_EQ(RegEnumKeyEx(key.h, 4, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(key.h, 5, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    Key empty;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Order\\alpha", empty), ERROR_SUCCESS);
    EXPECT_EQ(RegEnumKeyEx(empty.h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumValue(empty.h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

// Buffers that are too short give ERROR_MORE_DATA and the size needed; a NULL buffer
// asks the size.
TEST_F(RegistryTest, MoreDataReportsTheSizeNeeded) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Sizes", key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key.h, "Text", 0, REG_SZ, B("hello"), 6), ERROR_SUCCESS);
    const DWORD n = 7;
    ASSERT_EQ(RegSetValueEx(key.h, "Num", 0, REG_DWORD, B(&n), 4), ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD buffer;  // 0: NULL buffer
        LONG result;
        DWORD size;
    };
    // "hello" takes 6 bytes with its NUL, so 5 is just too short and 6 just enough; the DWORD is
    // tried the same way with 3 and 4. Asking with a NULL buffer counts as success. For a missing
    // value the size passed in, 64, is left as it was.
    const Case cases[] = {
        {"Text", 0, ERROR_SUCCESS, 6},
        {"Text", 5, ERROR_MORE_DATA, 6},
        {"Text", 6, ERROR_SUCCESS, 6},
        {"Text", 64, ERROR_SUCCESS, 6},
        {"Num", 3, ERROR_MORE_DATA, 4},
        {"Num", 4, ERROR_SUCCESS, 4},
        {"Missing", 64, ERROR_FILE_NOT_FOUND, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.buffer));
        // One byte more than announced, so that the vector is not empty for size 0. The filling of
        // 0xcc shows whether a refused call wrote to the buffer.
        std::vector<BYTE> buf(c.buffer + 1, 0xcc);
        DWORD size = c.buffer;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueEx(key.h, c.name, nullptr, &type, c.buffer ? buf.data() : nullptr, &size), c.result);
        EXPECT_EQ(size, c.size);
        if (c.result == ERROR_MORE_DATA) {
            EXPECT_EQ(buf[0], 0xcc);  // nothing written
        }
    }
    char text[8];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key.h, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "hello");

    // Names: the buffer size needed counts the NUL; success gives the length without it.
    char name[8];
    DWORD cch = 3;
    // Index 1 is "Text", since "Num" sorts before it. Its four letters and the NUL need 5, and 3
    // were offered.
    EXPECT_EQ(RegEnumValue(key.h, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 5u);
    // The size reported by the failed call is passed on unchanged, which shows that it is exactly
    // enough.
    EXPECT_EQ(RegEnumValue(key.h, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(cch, 4u);
    EXPECT_STREQ(name, "Text");
    BYTE data[2];
    DWORD cb = sizeof data;
    cch = sizeof name;
    // Here the name fits but the data does not. The call as a whole gives ERROR_MORE_DATA, and cb
    // tells the 6 bytes needed.
    EXPECT_EQ(RegEnumValue(key.h, 1, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 6u);
    Key sub;
    ASSERT_EQ(Create(key.h, "LongerName", sub), ERROR_SUCCESS);
    cch = 10;
    EXPECT_EQ(RegEnumKeyEx(key.h, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(cch, 11u);
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    EXPECT_EQ(RegQueryInfoKey(key.h, nullptr, nullptr, nullptr, nullptr, &maxKey, nullptr, nullptr, &maxName, &maxData,
                              nullptr, nullptr),
              ERROR_SUCCESS);
    // The name lengths leave out the NUL: 10 for "LongerName" and 4 for "Text". The data length
    // includes it: 6 for "hello".
    EXPECT_EQ(maxKey, 10u);
    EXPECT_EQ(maxName, 4u);
    EXPECT_EQ(maxData, 6u);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeRemovesThem) {
    // One call creates CLSID, {C} and InprocServer32, so {C} has a subkey when RegDeleteKey is
    // tried on it.
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "CLSID\\{C}\\InprocServer32", "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "CLSID\\{C}", nullptr, "FdtParameter Class"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CLASSES_ROOT, "CLSID\\{Other}", nullptr, "stays"), ERROR_SUCCESS);
    Key inproc;
    // Opened before the deletion and kept open, to see later what a handle to a deleted key
    // answers.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{C}\\InprocServer32", 0, KEY_ALL_ACCESS, &inproc.h),
              ERROR_SUCCESS);

    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{C}"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "CLSID\\{C}", nullptr), "FdtParameter Class");
    // A null subkey is a bad argument for RegDeleteKey, while an empty one means the key of the
    // handle itself. RegDeleteTree differs: it accepts null.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);  // a hive root stays
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{Missing}"), ERROR_FILE_NOT_FOUND);

    // The path is in lower case, and the key is found all the same.
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "clsid\\{c}"), ERROR_SUCCESS);
    Key gone;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{C}", 0, KEY_READ, &gone.h), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(gone.h, nullptr);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "CLSID\\{C}"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "CLSID\\{Other}", nullptr), "stays");

    // A handle to a deleted key reports it.
    char buf[16];
    DWORD size = sizeof buf;
    EXPECT_EQ(RegQueryValueEx(inproc.h, "ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size),
              ERROR_KEY_DELETED);
    Key child;
    // Nothing can be created below a deleted key either; the old handle does not bring the key
    // back.
    EXPECT_EQ(Create(inproc.h, "Child", child), ERROR_KEY_DELETED);

    // A key without subkeys goes with RegDeleteKey, also through its own handle ("").
    Key other;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Other}", 0, KEY_ALL_ACCESS, &other.h), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(other.h, ""), ERROR_SUCCESS);
    // CLSID stays although its last subkey is gone: deleting a key does not clean up its parent.
    EXPECT_EQ(ReadFile(UserFile("HKCR")), "QZREG 1\n\n[CLSID]\n");
}

TEST_F(RegistryTest, DeleteTreeWithoutSubKeyEmptiesTheKey) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Section\\Sub", "a", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Section", "b", "2"), ERROR_SUCCESS);
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Section", 0, KEY_ALL_ACCESS, &key.h), ERROR_SUCCESS);
    // With a null subkey the values and subkeys go, but the key itself stays, so the handle
    // remains usable for the two enumerations below and the file keeps an empty section.
    EXPECT_EQ(RegDeleteTree(key.h, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(EnumKeys(key.h).empty());
    EXPECT_TRUE(EnumValues(key.h).empty());
    EXPECT_EQ(ReadFile(UserFile("HKCU")), "QZREG 1\n\n[Section]\n");
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirSpelling) {
    // The first write fixes the spelling of the keys and of the value. The later writes in other
    // spellings reach the same entries, and only Sub, which is new, brings its own spelling for
    // its value.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Software\\MyApp", "Value", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "SOFTWARE\\myapp\\Sub", "VALUE", "x"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "software\\MYAPP", "VALUE", "2"), ERROR_SUCCESS);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "sOfTwArE\\MyApP", "vAlUe"), "2");
    EXPECT_EQ(ReadFile(UserFile("HKCU")),
              "QZREG 1\n\n[Software]\n\n[Software\\MyApp]\n\"Value\"=\"2\"\n\n[Software\\MyApp\\Sub]\n"
              "\"VALUE\"=\"x\"\n");
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE", 0, KEY_READ, &key.h), ERROR_SUCCESS);
    EXPECT_EQ(EnumKeys(key.h), std::vector<std::string>{"MyApp"});
}

// Two processes writing different values at the same time: both survive.
TEST_F(RegistryTest, ConcurrentWritersInTwoProcessesLoseNothing) {
    constexpr int kWrites = 40;
    ASSERT_EQ(SetText(HKEY_LOCAL_MACHINE, "Shared", "start", "0"), ERROR_SUCCESS);
    // Serves as the starting signal: the child waits in read until the parent sends one byte, so
    // that the two loops run at about the same time.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // The child starts with a copy of the parent's memory, including what the registry has cached.
    // Each process must therefore pick up the other's writes from disk, or its next save would
    // drop them.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    auto writeMany = [&](const char* prefix) {
        bool ok = true;
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = prefix + std::to_string(i);
            if (SetText(HKEY_LOCAL_MACHINE, "Shared", name.c_str(), prefix) != ERROR_SUCCESS) ok = false;
        }
        return ok;
    };
    if (child == 0) {
        char c;
        const bool started = read(go[0], &c, 1) == 1;
        // Leaves with _exit so that the child does not go on into the test framework or the
        // fixture's TearDown, which would delete the folder the parent is still using. The exit
        // code carries the result to the parent.
        _exit(started && writeMany("child") ? 0 : 1);
    }
    ASSERT_EQ(write(go[1], "g", 1), 1);
    EXPECT_TRUE(writeMany("parent"));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(go[0]);
    close(go[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // Makes the counts below come from the file and not from the parent's cache.
    plat::ResetRegistryCache();
    Key key;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_READ, &key.h), ERROR_SUCCESS);
    // 40 values from each process and the "start" value make 81.
    EXPECT_EQ(EnumValues(key.h).size(), 2u * kWrites + 1);
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Shared", "child39"), "child");
    EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "Shared", "parent0"), "parent");
    EXPECT_EQ(FolderNames(user_), (std::set<std::string>{"HKLM.reg", "registry.lock"}));
}

// A file replaced on disk by another program is read again; writes start from it.
TEST_F(RegistryTest, FileChangedOnDiskIsReadAgain) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "K", "mine", "1"), ERROR_SUCCESS);
    // This read brings the file's content into memory before the file is replaced, so that the
    // later reads have an outdated copy to get past.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "K", "theirs"), "<error 2>");
    const std::string tmp = user_ + "/other";
    WriteFile(tmp, "QZREG 1\n[K]\n\"theirs\"=\"2\"\n");
    // The new file is written under another name and then moved over the old one, so that the
    // registry cannot meet a half-written file.
    ASSERT_EQ(rename(tmp.c_str(), UserFile("HKCU").c_str()), 0);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "K", "theirs"), "2");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "K", "mine"), "<error 2>");
    // The save starts from the replaced file: "theirs" is kept, and "mine", known only from the
    // earlier content, does not return.
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "K", "third", "3"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(UserFile("HKCU")), "QZREG 1\n\n[K]\n\"theirs\"=\"2\"\n\"third\"=\"3\"\n");
}

// A write works on the bytes on disk, not on what the file's size and time promise: a change
// made in place with the same size and modification time is kept.
TEST_F(RegistryTest, AWriteKeepsAChangeOnDiskThatLeftSizeAndTimeAlone) {
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "K", "theirs", "1"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "K", "mine", "1"), ERROR_SUCCESS);
    const std::string file = UserFile("HKCU");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    std::string text = ReadFile(file);
    const size_t at = text.find("\"theirs\"=\"1\"");
    ASSERT_NE(at, std::string::npos);
    // Position 10 is the digit: eight characters for the quoted name, the equals sign at 8 and the
    // opening quote at 9. Changing one digit for another keeps the file size.
    text[at + 10] = '2';
    {
        // Opened for reading and writing without truncation, so the bytes change inside the same
        // file. The block closes the stream before the times are put back; a later flush would set
        // a new modification time.
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out << text;
    }
    // utimensat expects the access time first and the modification time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "K", "mine", "2"), ERROR_SUCCESS);
    // "theirs" shows the 2 put in by hand, so the write to "mine" did not start from the cached 1.
    EXPECT_EQ(ReadFile(file), "QZREG 1\n\n[K]\n\"mine\"=\"2\"\n\"theirs\"=\"2\"\n");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "K", "theirs"), "2");
}

// Bad lines are skipped and reported; the first save keeps the damaged original.
TEST_F(RegistryTest, CorruptLinesAreReportedAndTheOriginalKept) {
    std::filesystem::create_directory(user_);
    const std::string damaged =
        "QZREG 1\n[Good]\n\"a\"=\"1\"\n\"b\"=dword:xyz\n[Bad\n\"c\"=\"3\"\n[Good\\Sub]\n\"d\"=\"4\"\n";
    WriteFile(UserFile("HKCU"), damaged);
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "a"), "1");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good\\Sub", "d"), "4");
    // The value after the bad section line was not added to Good, the last valid section before
    // it.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "c"), "<error 2>");
    const std::string file = UserFile("HKCU");
    EXPECT_EQ(plat::RegistryDiagnostics(),
              (std::vector<std::string>{file + ":4: bad hex digit in dword: \"b\"=dword:xyz",
                                        file + ":5: bad section line: [Bad",
                                        file + ":6: value outside a valid section: \"c\"=\"3\""}));

    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Good", "e", "5"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file + ".corrupt"), damaged);
    // The saved file holds only what could be read, now in the regular form, together with the new
    // value.
    EXPECT_EQ(ReadFile(file), "QZREG 1\n\n[Good]\n\"a\"=\"1\"\n\"e\"=\"5\"\n\n[Good\\Sub]\n\"d\"=\"4\"\n");
    ASSERT_EQ(SetText(HKEY_CURRENT_USER, "Good", "f", "6"), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(file + ".corrupt"), damaged);  // kept once, not replaced by the clean file
    // The three problems are still listed after the file has been rewritten without them.
    EXPECT_EQ(plat::RegistryDiagnostics().size(), 3u);
}

// A per-user file that exists but cannot be read is never overwritten.
TEST_F(RegistryTest, UnreadableFileIsNotOverwritten) {
    // Also creates the per-user folder. A directory in place of the file makes reading fail,
    // whatever rights the test runs with.
    std::filesystem::create_directories(UserFile("HKCU"));  // a folder where the file should be
    EXPECT_EQ(SetText(HKEY_CURRENT_USER, "K", "v", "x"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_directory(UserFile("HKCU")));
    ASSERT_EQ(plat::RegistryDiagnostics().size(), 1u);
    EXPECT_NE(plat::RegistryDiagnostics()[0].find("HKCU.reg: cannot be read"), std::string::npos);
    // The failure concerns one hive only; another file in the same folder is written normally.
    EXPECT_EQ(SetText(HKEY_CLASSES_ROOT, "K", "v", "x"), ERROR_SUCCESS);  // other hives work
}

// A pipe, a device or a file above the size limit in place of a registry file, per-user or
// machine-wide: never waited for nor read, named in the diagnostics and the notice, left as it
// is (a per-user one is not written through or replaced either).
TEST_F(RegistryTest, HostileThingsInPlaceOfAFileAreNeitherWaitedForNorRead) {
    std::filesystem::create_directory(user_);
    const struct {
        const char* kind;
        // The reason as it must appear word for word in both the diagnostics and the notice.
        const char* told;
    } kinds[] = {{"pipe", "not a regular file (a pipe, socket or device)"},
                 {"zero", "not a regular file (a pipe, socket or device)"},
                 {"sparse", "larger than 64 MB"}};
    for (const std::string& file : {UserFile("HKCU"), MachineFile("HKLM")}) {
        for (const auto& k : kinds) {
            SCOPED_TRACE(file + " as " + k.kind);
            plat::ResetRegistryCache();
            const std::string kind = k.kind;
            if (kind == "pipe") {
                // Opening a pipe for reading normally waits until someone opens it for writing,
                // which nobody does here, so a plain open would hang the test.
                ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
            } else if (kind == "zero") {
                // Reading this device never comes to an end, so it must be recognised by its type
                // and not by its size.
                ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
            } else {
                WriteFile(file, "QZREG 1\n");
                // One megabyte over the limit. Extending the file with truncate leaves a hole, so
                // hardly any disk space is used.
                ASSERT_EQ(truncate(file.c_str(), off_t(65) * 1024 * 1024), 0);
            }
            struct stat before {};
            // lstat looks at the link itself and does not follow it, so a link replaced by a
            // regular file would show in the comparison afterwards.
            ASSERT_EQ(lstat(file.c_str(), &before), 0);
            const HKEY root = file == UserFile("HKCU") ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
            EXPECT_EQ(GetText(root, "K", "v"), "<error 2>");
            if (root == HKEY_CURRENT_USER) {
                EXPECT_EQ(SetText(root, "K", "v", "x"), ERROR_ACCESS_DENIED);
            }
            EXPECT_EQ(plat::RegistryDiagnostics(), std::vector<std::string>{file + ": cannot be read: " + k.told});
            EXPECT_EQ(plat::TakeRegistryNotices(),
                      std::vector<std::string>{"The settings file " + file + " cannot be read: it is " + k.told +
                                               ". The settings it should hold are not used, and it is not written."});
            struct stat after {};
            ASSERT_EQ(lstat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            EXPECT_EQ(after.st_size, before.st_size);
            // Clears the place for the next kind; for the device only the link is removed.
            unlink(file.c_str());
        }
    }
}

// A machine-wide file another user's step left unreadable (mode 0000, read by an ordinary user)
// and a link loop in place of a file: the notice gives the system's reason as it stands.
TEST_F(RegistryTest, AFileThatCannotBeOpenedIsToldWithTheSystemsReason) {
    // mkdtemp creates the folder for its owner alone. Others must be able to pass through both
    // folders, or the read would fail at the folder and not at the file.
    chmod(root_.c_str(), 0755);
    chmod(machine_.c_str(), 0755);
    WriteFile(MachineFile("HKLM"), "QZREG 1\n[K]\n\"v\"=\"x\"\n");
    chmod(MachineFile("HKLM").c_str(), 0);
    // A link that points to itself, so opening it fails with ELOOP.
    ASSERT_EQ(symlink(MachineFile("HKCR").c_str(), MachineFile("HKCR").c_str()), 0);
    {
        // Root can read a file of mode 0000, so the read has to happen as an ordinary user for the
        // permission error to appear.
        qz::testing::ScopedUnprivileged user;
        ASSERT_TRUE(user.Ok());
        EXPECT_EQ(GetText(HKEY_LOCAL_MACHINE, "K", "v"), "<error 2>");
    }
    const auto notice = [this](const char* hive, int error) {
        return "The settings file " + MachineFile(hive) + " cannot be read: " + std::strerror(error) +
               ". The settings it should hold are not used, and it is not written.";
    };
    // Only HKLM was read above, but the notice for the HKCR file is expected as well, after the
    // one for HKLM.
    EXPECT_EQ(plat::TakeRegistryNotices(), (std::vector<std::string>{notice("HKLM", EACCES), notice("HKCR", ELOOP)}));
}

// Each damaged or unreadable file gives the user one notice, however often it is read: which
// file, the first bad line, and where the damaged per-user original was kept (at once, before
// any save). A machine-wide file is left as it is.
TEST_F(RegistryTest, EachDamagedFileGivesOneNoticeNamingWhereItsCopyWasKept) {
    std::filesystem::create_directory(user_);
    const std::string damaged = "QZREG 1\n[Good]\n\"a\"=\"1\"\n[Bad\n";
    WriteFile(UserFile("HKCU"), damaged);
    WriteFile(MachineFile("HKCR"), "QZREG 1\nnonsense\n");
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "a"), "1");
    // Only reads have happened so far, so the copy does not depend on a later save.
    EXPECT_EQ(ReadFile(UserFile("HKCU") + ".corrupt"), damaged) << "kept on reading";
    // Taking the notices also removes them, as the empty list at the end of the test shows. The
    // HKCR file is reported although no key of that hive has been read yet.
    const std::vector<std::string> notices = plat::TakeRegistryNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], "The settings file " + UserFile("HKCU") +
                              ", line 4: bad section line. The lines that cannot be read are not used; the damaged file was "
                              "kept as " +
                              UserFile("HKCU") + ".corrupt.");
    // rfind with position 0 can match only at the start, so this checks how the notice begins. The
    // wording of the reason is left open.
    EXPECT_EQ(notices[1].rfind("The settings file " + MachineFile("HKCR") + ", line 2: ", 0), 0u) << notices[1];
    EXPECT_NE(notices[1].find("the file is left as it is."), std::string::npos) << notices[1];
    EXPECT_FALSE(std::filesystem::exists(MachineFile("HKCR") + ".corrupt"));
    // Both files are used again after their notices were taken, and that must not produce new
    // ones.
    EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "a"), "1");
    EXPECT_EQ(GetText(HKEY_CLASSES_ROOT, "X", "a"), "<error 2>");
    EXPECT_TRUE(plat::TakeRegistryNotices().empty()) << "once";
}

// A NUL byte, a CR inside a line, a key's section or a value a second time, a last line cut
// inside (no line end) in a per-user file:
// the notice names the file, the line and what stands there; the damaged line is not used (a
// repeated section with its values), so nothing is read twice and the first stands; the damaged
// original is kept beside the file.
TEST_F(RegistryTest, ANulOrASectionOrValueTwiceIsToldAndNotReadTwice) {
    using namespace std::string_literals;
    std::filesystem::create_directory(user_);
    const std::string good = "QZREG 1\n[Good]\n\"a\"=\"1\"\n";
    const struct {
        const char* what;
        // A std::string because some texts contain a NUL byte. The s suffix on those literals
        // keeps the characters after it, which a plain C string would lose.
        std::string text;
        std::string where;  // line and reason
        // These show how much is lost. A CR inside a line costs the whole line, so both values are
        // missing. A repeated section takes its values with it, while a repeated value is dropped
        // alone and the b after it is still read as 3.
        std::string a, b;   // values of [Good] afterwards
    } cases[] = {
        {"NUL in a value", good + "\"b\"=\"2\0x\"\n"s, "line 4: a NUL byte in the line", "1", "<error 2>"},
        {"NUL in a section line", good + "[Go\0od]\n\"b\"=\"2\"\n"s, "line 4: a NUL byte in the line", "1",
         "<error 2>"},
        {"NUL last", good + std::string(1, '\0'), "line 4: a NUL byte in the line", "1", "<error 2>"},
        {"CR inside a line", "QZREG 1\n[Good]\n\"a\"=\"1\"\r\"b\"=\"2\"\n",
         "line 3: a CR alone inside the line, where lines end with LF", "<error 2>", "<error 2>"},
        {"section twice", good + "[\\GOOD]\n\"b\"=\"2\"\n", "line 4: the key [\\GOOD] comes twice, in line 2 and line 4",
         "1", "<error 2>"},
        {"value twice", good + "\"A\"=\"2\"\n\"b\"=\"3\"\n",
         "line 4: the value \"A\" comes twice in key [Good], in line 3 and line 4", "1", "3"},
        {"default value twice", good + "@=\"x\"\n@=\"y\"\n",
         "line 5: the value @ comes twice in key [Good], in line 4 and line 5", "1", "<error 2>"},
        {"cut inside its last line", good + "\"b\"=dword:00002", "line 4: no line end: the file ends inside it", "1",
         "<error 2>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::ResetRegistryCache();
        // Removes the copy left by the previous case, so that the one compared below was made in
        // this round.
        std::filesystem::remove(UserFile("HKCU") + ".corrupt");
        WriteFile(UserFile("HKCU"), c.text);
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "a"), c.a);
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", "b"), c.b);
        // Only one case contains a default value; it is given twice there, and the first, "x",
        // stands.
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, "Good", ""), c.what == std::string("default value twice") ? "x" : "<error 2>");
        EXPECT_EQ(plat::TakeRegistryNotices(),
                  std::vector<std::string>{"The settings file " + UserFile("HKCU") + ", " + c.where +
                                           ". The lines that cannot be read are not used; the damaged file was kept as " +
                                           UserFile("HKCU") + ".corrupt."});
        EXPECT_EQ(ReadFile(UserFile("HKCU") + ".corrupt"), c.text);
    }
}

TEST_F(RegistryTest, StringsEndAtTheirFirstNul) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "S", key), ERROR_SUCCESS);
    struct Case {
        const char* bytes;
        DWORD cb;
        const char* stored;
    };
    // The second size, 8, covers "ab", the NUL, "junk" and the final NUL, but only "ab" is stored.
    // The last row has two NULs after the x, and both are left out of the text.
    const Case cases[] = {
        {"abc", 3, "abc"},      // no NUL given: one is added on reading
        {"ab\0junk", 8, "ab"},  // a whole buffer: the text ends at the NUL
        {"", 0, ""},
        {"x\0", 3, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(RegSetValueEx(key.h, "v", 0, REG_SZ, B(c.bytes), c.cb), ERROR_SUCCESS);
        DWORD size = 0;
        ASSERT_EQ(RegQueryValueEx(key.h, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
        // The size query counts the terminating NUL even where none was passed in: "abc" given as
        // 3 bytes is reported as 4.
        EXPECT_EQ(size, std::strlen(c.stored) + 1);
        EXPECT_EQ(GetText(HKEY_CURRENT_USER, "S", "v"), c.stored);
    }
}

TEST_F(RegistryTest, BadArgumentsHandlesAndRights) {
    Key key;
    ASSERT_EQ(Create(HKEY_CURRENT_USER, "Args", key), ERROR_SUCCESS);
    const DWORD n = 1;
    const BYTE* some = B("abcd");
    struct Case {
        const char* what;
        LONG got;
        LONG want;
    };
    // Shared by several calls that must all fail; the check after the loop sees that none of them
    // stored a handle in it.
    Key out;
    // The calls run in the order of the rows while the array is being built; the loop below only
    // compares the results.
    const Case cases[] = {
        {"empty path component", Create(HKEY_CURRENT_USER, "a\\\\b", out), ERROR_INVALID_PARAMETER},
        {"control character", Create(HKEY_CURRENT_USER, "a\nb", out), ERROR_INVALID_PARAMETER},
        {"open missing", RegOpenKeyEx(HKEY_CURRENT_USER, "Nope", 0, KEY_READ, &out.h), ERROR_FILE_NOT_FOUND},
        {"dword of 3 bytes", RegSetValueEx(key.h, "d", 0, REG_DWORD, B(&n), 3), ERROR_INVALID_PARAMETER},
        {"unsupported type", RegSetValueEx(key.h, "m", 0, 7, some, 4), ERROR_INVALID_PARAMETER},
        {"data NULL with size", RegSetValueEx(key.h, "b", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER},
        {"buffer without size", RegQueryValueEx(key.h, "x", nullptr, nullptr, const_cast<BYTE*>(some), nullptr),
         ERROR_INVALID_PARAMETER},
        {"no result pointer", RegOpenKeyEx(HKEY_CURRENT_USER, "Args", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER},
        {"unknown handle", RegCloseKey(reinterpret_cast<HKEY>(uintptr_t{0x1234})), ERROR_INVALID_HANDLE},
        {"close predefined", RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS},
        {"delete missing value", RegDeleteValue(key.h, "none"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    EXPECT_EQ(out.h, nullptr);

    HKEY temp = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Args", 0, KEY_READ, &temp), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(temp), ERROR_SUCCESS);
    // A handle that has been closed is no longer known, so closing it again is reported as an
    // error, as is the query through it below.
    EXPECT_EQ(RegCloseKey(temp), ERROR_INVALID_HANDLE);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueEx(temp, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);

    // Rights of the handle are checked.
    Key readOnly, writeOnly;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Args", 0, KEY_READ, &readOnly.h), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Args", 0, KEY_SET_VALUE, &writeOnly.h), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(readOnly.h, "v", 0, REG_DWORD, B(&n), 4), ERROR_ACCESS_DENIED);
    // The value v does not exist at this point, so the answer shows that the rights are checked
    // before the value is looked up.
    EXPECT_EQ(RegDeleteValue(readOnly.h, "v"), ERROR_ACCESS_DENIED);
    Key sub;
    EXPECT_EQ(Create(readOnly.h, "Sub", sub), ERROR_ACCESS_DENIED);
    // This creates v, which the last query needs in order to succeed through the read-only handle.
    EXPECT_EQ(RegSetValueEx(writeOnly.h, "v", 0, REG_DWORD, B(&n), 4), ERROR_SUCCESS);
    // The right to set values does not include reading them, not even their size.
    EXPECT_EQ(RegQueryValueEx(writeOnly.h, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueEx(readOnly.h, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST(RegistryFolders, ComeFromTheEnvironment) {
    // Done without the fixture, which would set the two folder variables itself. The four
    // variables changed here are restored when the array goes out of scope, also when a check
    // fails.
    regtest::SavedEnv saved[] = {regtest::SavedEnv("QZ_REGISTRY_DIR"), regtest::SavedEnv("QZ_REGISTRY_MACHINE_DIR"),
                                 regtest::SavedEnv("XDG_CONFIG_HOME"), regtest::SavedEnv("HOME")};
    // A null pointer in the first four fields means that the variable is unset, which is not the
    // same as set to an empty text.
    struct Case {
        const char* userDir;
        const char* machineDir;
        const char* xdg;
        const char* home;
        const char* wantUser;
        const char* wantMachine;
    };
    // A folder variable that is set wins. Without it the per-user folder comes from
    // XDG_CONFIG_HOME, or from .config below HOME when that is empty or, as in the last row, a
    // relative path. The machine-wide folder has a fixed default. Empty variables count as unset.
    const Case cases[] = {
        {"/r/user", "/r/machine", "/x", "/h", "/r/user", "/r/machine"},
        {nullptr, nullptr, "/x", "/h", "/x/qelzun/registry", "/etc/qelzun/registry"},
        {"", "", "", "/h", "/h/.config/qelzun/registry", "/etc/qelzun/registry"},
        {nullptr, nullptr, "relative", "/h", "/h/.config/qelzun/registry", "/etc/qelzun/registry"},
    };
    auto put = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        put("QZ_REGISTRY_DIR", c.userDir);
        put("QZ_REGISTRY_MACHINE_DIR", c.machineDir);
        put("XDG_CONFIG_HOME", c.xdg);
        put("HOME", c.home);
        // The folders are worked out again only after a reset, so each case needs its own.
        plat::ResetRegistryCache();
        EXPECT_EQ(plat::RegistryRoots().user, c.wantUser);
        EXPECT_EQ(plat::RegistryRoots().machine, c.wantMachine);
    }
    // Forgets the folders of the last case; the variables are restored just after this, and the
    // next use of the registry starts from them.
    plat::ResetRegistryCache();
}
