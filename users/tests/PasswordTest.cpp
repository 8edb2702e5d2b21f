// Password entries, the password file (place, mode, bytes, no recoverable password), the master
// login and the access-level settings of the machine-wide layer, and the fields' rules.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/base/StringTable.h"
#include "users/tests/PasswordTestSupport.h"

namespace {

using usertest::CachedEntry;
using usertest::Mode;
using usertest::ReadBytes;
using usertest::UserFixture;
using usertest::WriteBytes;

// ---- entries ----

TEST(PasswordEntry, HashedEntryCarriesLevelAndVerifiesOnlyWithItsBinding) {
    using namespace app;
    const CString entry = CachedEntry("Secret7x", 2, "Bert");
    ASSERT_GT(entry.GetLength(), 20);
    EXPECT_EQ(entry.Left(11), "2$argon2id$");
    EXPECT_TRUE(IsHashedEntry(entry));
    EXPECT_FALSE(IsLegacyEntry(entry));
    EXPECT_EQ(GetEntryLevel("Bert", entry), 2);

    int level = -1;
    EXPECT_TRUE(VerifyPasswordEntry("Secret7x", entry, "Bert", &level));
    EXPECT_EQ(level, 2);
    EXPECT_EQ(CheckPasswordEntry("Secret7x", entry, "Bert"), 2);
    EXPECT_EQ(CheckPasswordEntry("Secret7y", entry, "Bert"), 0);
    EXPECT_EQ(CheckPasswordEntry("secret7x", entry, "Bert"), 0);
    EXPECT_EQ(CheckPasswordEntry("", entry, "Bert"), 0);
    // The same entry under another name, or with another level digit, never verifies.
    EXPECT_EQ(CheckPasswordEntry("Secret7x", entry, "Bernd"), 0);
    for (char digit : std::string("013456789")) {
        CString edited = entry;
        edited.SetAt(0, digit);
        EXPECT_TRUE(IsHashedEntry(edited));
        EXPECT_EQ(CheckPasswordEntry("Secret7x", edited, "Bert"), 0) << digit;
    }
}

// An entry whose Argon2id costs exceed the moderate limits (a damaged or hostile file) would make
// the log-in allocate gigabytes or run for hours: it counts as damaged and is never checked.
// Within the limits an edited entry is still a hashed one (that merely fails to verify).
TEST(PasswordEntry, CostsBeyondTheModerateLimitsMakeADamagedEntry) {
    using namespace app;
    const CString entry = MakePasswordEntry("Secret7x", 2, "Bert");
    ASSERT_NE(entry.Find("$m=65536,t=2,p=1$"), -1) << entry.GetString();
    struct Case {
        const char* costs;
        bool hashed;
    };
    const Case cases[] = {
        {"$m=262144,t=3,p=1$", true},   // the moderate limits themselves
        {"$m=262145,t=2,p=1$", false},  // one KiB more memory
        {"$m=65536,t=4,p=1$", false},   // one pass more
        {"$m=65536,t=4294967295,p=1$", false},
        {"$m=4294967295,t=2,p=1$", false},
        {"$m=65536,t=2,p=4$", false},  // more lanes than this program writes
        {"$m=65536,t=-1,p=1$", false},
        {"$m=65536,t=2$", false},  // a cost missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.costs);
        CString edited = entry;
        edited.Replace("$m=65536,t=2,p=1$", c.costs);
        ASSERT_EQ(IsHashedEntry(edited) != FALSE, c.hashed);
        EXPECT_EQ(IsLegacyEntry(edited) != FALSE, !c.hashed);
        if (!c.hashed) {
            EXPECT_EQ(CheckPasswordEntry("Secret7x", edited, "Bert"), 0);
        }
    }
}

TEST(PasswordEntry, SaltedAndLevelRange) {
    using namespace app;
    // The same password, level and name give different entries (a fresh salt each time).
    const CString a = MakePasswordEntry("same", 1, "Anna");
    const CString b = MakePasswordEntry("same", 1, "Anna");
    EXPECT_NE(a, b);
    EXPECT_EQ(CheckPasswordEntry("same", a, "Anna"), 1);
    EXPECT_EQ(CheckPasswordEntry("same", b, "Anna"), 1);
    EXPECT_TRUE(MakePasswordEntry("pw", -1, "Anna").IsEmpty());
    EXPECT_TRUE(MakePasswordEntry("pw", 10, "Anna").IsEmpty());
}

// The tests' users carry the least costs; an entry with costs above the moderate limits is never
// made, as it would never verify.
TEST(PasswordEntry, CostsOfTheirOwnWithinTheModerateLimits) {
    using namespace app;
    const CString least = CachedEntry("same", 1, "Anna");
    EXPECT_NE(least.Find("$m=8,t=1,p=1$"), -1) << least.GetString();
    EXPECT_EQ(CheckPasswordEntry("same", least, "Anna"), 1);
    EXPECT_EQ(CheckPasswordEntry("same", least, "Anne"), 0);
    EXPECT_TRUE(MakePasswordEntry("pw", 1, "Anna", {crypto_pwhash_OPSLIMIT_MODERATE + 1, usertest::kLeastCosts.memoryBytes})
                    .IsEmpty());
    EXPECT_TRUE(MakePasswordEntry("pw", 1, "Anna", {1, crypto_pwhash_MEMLIMIT_MODERATE + 1024}).IsEmpty());
}

struct LegacyCase {
    const char* user;
    const char* entry;
    int level;
};

// What an unknown name is checked against: a real hash that no password of any name matches.
TEST(PasswordEntry, TheUnknownUsersEntryIsAHashNothingVerifies) {
    using namespace app;
    const CString& entry = UnknownUserEntry();
    EXPECT_TRUE(IsHashedEntry(entry));
    EXPECT_EQ(&UnknownUserEntry(), &entry) << "built once";
    for (const char* password : {"", "Evepw", "0"}) EXPECT_EQ(CheckPasswordEntry(password, entry, "Eve"), 0) << password;
}

TEST(PasswordEntry, OldScrambledEntriesShowTheirLevelAndNeverVerify) {
    using namespace app;
    // The old level character is ('0' + level) XOR the last letter of the name.
    const LegacyCase cases[] = {
        {"Olda", "Sk#9x", 2},                       // 'S' ^ 'a' = '2'
        {"userX", "\x69\x10\x22", 1},               // 0x69 ^ 'X' = '1'
        {"MAXI", "zzz", ('z' ^ 'I') - '0'},         // any character decodes to some number
        {"Anna", "9$argon2id", ('9' ^ 'a') - '0'},  // no hash after the prefix: not a hashed entry
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsLegacyEntry(c.entry)) << c.user;
        EXPECT_FALSE(IsHashedEntry(c.entry)) << c.user;
        EXPECT_EQ(GetEntryLevel(c.user, c.entry), c.level) << c.user;
        EXPECT_FALSE(VerifyPasswordEntry("", c.entry, c.user)) << c.user;
        EXPECT_EQ(CheckPasswordEntry(CString(c.entry).Mid(1), c.entry, c.user), 0) << c.user;
    }
    EXPECT_FALSE(IsLegacyEntry(""));
    EXPECT_EQ(GetEntryLevel("Anna", ""), 0);
}

// ---- the password file ----

class PasswordFileTest : public UserFixture {};

// The settings folder's file, else the program folder's, read only; never the current folder's.
// The first change writes the settings folder's file with the program folder's users, and from
// then on that file alone counts.
TEST_F(PasswordFileTest, SettingsFolderFirstThenTheProgramFolderReadOnly) {
    const std::string shipped = ProgDir() + "/quillnet.pwd";
    EXPECT_EQ(CPasswordFile::GetPath(), PwdPath().c_str());
    EXPECT_FALSE(CPasswordFile::Exists());
    // A file in the current folder decides nothing.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::create_directories(root + "/cwd");
    const std::string mal = CachedEntry("Malpw", 3, "Mala").Str();
    WriteBytes(root + "/cwd/quillnet.pwd", "[PASSWORT]\r\nMala=" + mal + "\r\n");
    std::filesystem::current_path(root + "/cwd");
    EXPECT_FALSE(CPasswordFile::Exists());
    EXPECT_TRUE(CPasswordFile::LookUp("Mala").IsEmpty());

    const std::string pete = CachedEntry("Petepw", 3, "Pete").Str();
    const std::string shippedBytes = "[PASSWORT]\r\nPete=" + pete + "\r\n";
    WriteBytes(shipped, shippedBytes);
    EXPECT_TRUE(CPasswordFile::Exists());
    EXPECT_TRUE(CPasswordFile::IsReadOnlyPlace());
    EXPECT_EQ(CPasswordFile::GetPath(), shipped.c_str());
    EXPECT_EQ(CPasswordFile::LookUp("Pete"), pete.c_str());
    EXPECT_TRUE(CPasswordFile::LookUp("Mala").IsEmpty());
    CPasswordFile::MakeCurrent();
    EXPECT_EQ(profile.GetFileName(), shipped.c_str());
    std::filesystem::current_path(here);

    AddUser("Anna", 1, "Annapw");
    EXPECT_EQ(ReadBytes(shipped), shippedBytes);
    const std::string anna = CachedEntry("Annapw", 1, "Anna").Str();
    EXPECT_EQ(PwdBytes(), shippedBytes + "Anna=" + anna + "\r\n");
    EXPECT_EQ(Mode(PwdPath()), 0600);
    EXPECT_EQ(CPasswordFile::GetPath(), PwdPath().c_str());
    EXPECT_FALSE(CPasswordFile::IsReadOnlyPlace());
    // Now the program folder's file is no longer read.
    WriteBytes(shipped, "[PASSWORT]\r\nQuin=" + pete + "\r\n");
    EXPECT_TRUE(CPasswordFile::LookUp("Quin").IsEmpty());
    EXPECT_EQ(CPasswordFile::LookUp("Pete"), pete.c_str());

    // A removal while the program folder's file is read also leaves that file alone.
    std::filesystem::remove(PwdPath());
    WriteBytes(shipped, shippedBytes);
    EXPECT_TRUE(CPasswordFile::RemoveUser("Pete"));
    EXPECT_EQ(ReadBytes(shipped), shippedBytes);
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\n");
    EXPECT_EQ(Mode(PwdPath()), 0600);
}

TEST_F(PasswordFileTest, PlaceFromTheMachineWideSettingOnly) {
    // A per-user setting cannot move the file.
    CMachineProfile().WriteProfileString("Security", "Password File", (root + "/mine.pwd").c_str());
    EXPECT_EQ(CPasswordFile::GetPath(), (SettingsDir() + "/quillnet.pwd").c_str());
    AsMachineAdmin([&] {
        const std::string path = root + "/etc/users.pwd";
        ASSERT_TRUE(CMachineProfile().WriteProfileString("Security", "Password File", path.c_str()));
    });
    EXPECT_EQ(CPasswordFile::GetPath(), (root + "/etc/users.pwd").c_str());
    // The set file alone counts, even while it is missing.
    WriteBytes(ProgDir() + "/quillnet.pwd", "[PASSWORT]\r\nPete=" + CachedEntry("Petepw", 3, "Pete").Str() + "\r\n");
    EXPECT_FALSE(CPasswordFile::Exists());
    EXPECT_TRUE(CPasswordFile::LookUp("Pete").IsEmpty());
    AddUser("Anna", 1, "Annapw");
    EXPECT_EQ(usertest::ReadBytes(root + "/etc/users.pwd").substr(0, 17), "[PASSWORT]\r\nAnna=");
    // A relative setting is taken below the settings folder.
    AsMachineAdmin([] { ASSERT_TRUE(CMachineProfile().WriteProfileString("Security", "Password File", "sub/p.pwd")); });
    EXPECT_EQ(CPasswordFile::GetPath(), (SettingsDir() + "/sub/p.pwd").c_str());
}

TEST_F(PasswordFileTest, NewFileIsPrivateAndKeepsItsMode) {
    ASSERT_FALSE(std::filesystem::exists(SettingsDir()));
    AddUser("Anna", 1, "Annapw");
    EXPECT_EQ(Mode(PwdPath()), 0600);
    EXPECT_EQ(Mode(SettingsDir()), 0700);
    AddUser("Bert", 2, "Bertpw");  // a save through a temporary file keeps the mode
    EXPECT_EQ(Mode(PwdPath()), 0600);
    // CreateIfMissing alone makes an empty private file.
    std::filesystem::remove(PwdPath());
    ASSERT_TRUE(CPasswordFile::CreateIfMissing());
    EXPECT_EQ(Mode(PwdPath()), 0600);
    EXPECT_EQ(PwdBytes(), "");
}

TEST_F(PasswordFileTest, BytesSectionFirstCrLfAndReplaceInPlace) {
    AddStandardUsers();
    const std::string a = CachedEntry("Annapw", 1, "Anna").Str();
    const std::string b = CachedEntry("Bertpw", 2, "Bert").Str();
    const std::string c = CachedEntry("Carlpw", 3, "Carl").Str();
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\nAnna=" + a + "\r\nBert=" + b + "\r\nCarl=" + c + "\r\n");
    // Writing an existing user replaces the line where it stands.
    AddUser("Bert", 1, "Other1");
    const std::string b2 = CachedEntry("Other1", 1, "Bert").Str();
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\nAnna=" + a + "\r\nBert=" + b2 + "\r\nCarl=" + c + "\r\n");
    // A name that would break the line structure is refused and the file stays.
    EXPECT_FALSE(CPasswordFile::WriteUser("[x", CachedEntry("pw", 1, "[x")));
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\nAnna=" + a + "\r\nBert=" + b2 + "\r\nCarl=" + c + "\r\n");
}

TEST_F(PasswordFileTest, RemoveKeepsEveryOtherLine) {
    // A file of another writer: LF line ends are read, an empty line stays, users after it count.
    std::filesystem::create_directories(SettingsDir());
    WriteBytes(PwdPath(), "[PASSWORT]\nAnna=1x\n\nBert=2y\nCarl=3z\n");
    ASSERT_TRUE(CPasswordFile::RemoveUser("Anna"));
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\n\r\nBert=2y\r\nCarl=3z\r\n");
    EXPECT_FALSE(CPasswordFile::RemoveUser("Anna"));  // no such user: nothing written
    ASSERT_TRUE(CPasswordFile::RemoveUser("Carl"));
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\n\r\nBert=2y\r\n");
    std::vector<CPasswordFile::UserLine> users;
    ASSERT_TRUE(CPasswordFile::ReadUsers(users));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, "Bert");
    EXPECT_EQ(users[0].entry, "2y");

    // A comment line, a user twice or a second section is damage: nothing is removed or written.
    const std::string damaged = "[PASSWORT]\nAnna=1x\n; note\nBert=2y\nAnna=1z\n[Other]\nAnna=keep\n";
    WriteBytes(PwdPath(), damaged);
    QueueAnswers({usertest::UnreadableBox(PwdPath(), "line 3 (section PASSWORT) holds \"; note\", which is no user (no \"=\")")});
    EXPECT_FALSE(CPasswordFile::RemoveUser("Anna"));
    EXPECT_EQ(PwdBytes(), damaged);
    EXPECT_FALSE(CPasswordFile::ReadUsers(users));
    EXPECT_TRUE(users.empty());
}

// Simple reversible transforms of a text that must not appear in the file.
std::vector<std::string> Transforms(const std::string& pw) {
    std::vector<std::string> out{pw};
    std::string r(pw.rbegin(), pw.rend());
    out.push_back(r);
    std::string up = pw, low = pw;
    std::transform(up.begin(), up.end(), up.begin(), ::toupper);
    std::transform(low.begin(), low.end(), low.begin(), ::tolower);
    out.push_back(up);
    out.push_back(low);
    std::string hex, hexUp;
    for (unsigned char ch : pw) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", ch);
        hex += buf;
        std::snprintf(buf, sizeof buf, "%02X", ch);
        hexUp += buf;
    }
    out.push_back(hex);
    out.push_back(hexUp);
    // Base64 (without the padding).
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string enc;
    for (size_t i = 0; i < pw.size(); i += 3) {
        unsigned v = 0;
        for (size_t k = 0; k < 3; ++k) v = v << 8 | (i + k < pw.size() ? (unsigned char)pw[i + k] : 0u);
        const size_t chars = std::min<size_t>(4, (pw.size() - i) * 4 / 3 + 1);
        for (size_t k = 0; k < chars; ++k) enc += b64[(v >> (18 - 6 * k)) & 63];
    }
    out.push_back(enc);
    // Every one-byte XOR key and every shift of the letters (ROT13 among them).
    for (int key = 1; key < 256; ++key) {
        std::string x;
        for (unsigned char ch : pw) x += char(ch ^ key);
        out.push_back(x);
        std::string s;
        for (unsigned char ch : pw) s += char((ch + key) & 0xFF);
        out.push_back(s);
    }
    return out;
}

TEST_F(PasswordFileTest, NoPasswordInAnyRecoverableForm) {
    const std::string pw = "Qx7Secret";
    AddUser("Anna", 1, pw.c_str());
    AddUser("Bert", 1, pw.c_str());  // the same password for two users
    const std::string bytes = PwdBytes();
    ASSERT_FALSE(bytes.empty());
    for (const std::string& t : Transforms(pw)) {
        EXPECT_EQ(bytes.find(t), std::string::npos) << "found a transform of the password";
    }
    // Salted: the two users' hashes share nothing beyond the parameters.
    const CString a = CPasswordFile::LookUp("Anna"), b = CPasswordFile::LookUp("Bert");
    EXPECT_NE(a.Mid(a.ReverseFind('$')), b.Mid(b.ReverseFind('$')));
}

// ---- master login and the settings that grant access ----

class AccessSettingsTest : public UserFixture {};

TEST_F(AccessSettingsTest, MasterLoginIsAMachineWideHash) {
    using namespace app;
    EXPECT_FALSE(ReadMasterLogin().IsConfigured());
    // Per-user values are never a master login.
    CMachineProfile().WriteProfileString("Security", "Master User", "Boss");
    CMachineProfile().WriteProfileString("Security", "Master Password Hash", MakeMasterPasswordHash("Boss", "Bosspw"));
    EXPECT_FALSE(ReadMasterLogin().IsConfigured());

    SetMachineMaster("Boss", "Bosspw");
    const MasterLogin master = ReadMasterLogin();
    ASSERT_TRUE(master.IsConfigured());
    EXPECT_EQ(master.user, "Boss");
    EXPECT_EQ(master.hash.Left(10), "$argon2id$");
    EXPECT_EQ(master.hash.Find("Bosspw"), -1);
    EXPECT_TRUE(master.IsMasterName("Boss"));
    EXPECT_FALSE(master.IsMasterName("boss"));
    EXPECT_TRUE(master.CheckPassword("Bosspw"));
    EXPECT_FALSE(master.CheckPassword("bosspw"));
    // A file user's entry is no master hash, and the master hash no file entry.
    EXPECT_EQ(CheckPasswordEntry("Bosspw", "4" + master.hash, "Boss"), 0);
    MasterLogin moved = master;
    moved.user = "Other";
    EXPECT_FALSE(moved.CheckPassword("Bosspw"));
}

TEST_F(AccessSettingsTest, WriteMasterLoginFollowsTheFieldRules) {
    using namespace app;
    AsMachineAdmin([&] {
        EXPECT_FALSE(WriteMasterLogin("", "pw"));
        EXPECT_FALSE(WriteMasterLogin("Boss", ""));
        EXPECT_FALSE(WriteMasterLogin("Bo=ss", "pw"));
        EXPECT_FALSE(WriteMasterLogin("Boss", "p^w"));
        EXPECT_FALSE(WriteMasterLogin("Boss", "0123456789abcdef"));  // 16 characters
    });
    EXPECT_FALSE(ReadMasterLogin().IsConfigured());
}

TEST_F(AccessSettingsTest, FullAccessWithoutLoginOnlyFromTheMachineWideLayer) {
    using namespace app;
    CUserSession s;
    // Per-user "App.-Modes" with bit 0x08: ignored.
    CMachineProfile().WriteProfileInt("Application Mode", "App.-Modes", 0x88);
    EXPECT_FALSE(IsFullAccessConfigured());
    EXPECT_TRUE(ApplyConfiguredAccess(s));
    EXPECT_EQ(s.GetAccessLevel(), kLevelMonitor);

    AsMachineAdmin([] { ASSERT_TRUE(CMachineProfile().WriteProfileInt("Application Mode", "App.-Modes", 0x80)); });
    EXPECT_FALSE(IsFullAccessConfigured());  // the per-user 0x88 still does not count
    AsMachineAdmin([] { ASSERT_TRUE(CMachineProfile().WriteProfileInt("Application Mode", "App.-Modes", 0x08)); });
    EXPECT_TRUE(IsFullAccessConfigured());
    EXPECT_FALSE(ApplyConfiguredAccess(s));  // no login
    EXPECT_EQ(s.GetAccessLevel(), kLevelFull);
    EXPECT_EQ(AccessLevelName(s.GetAccessLevel()), "SUPERVISOR");
}

TEST(AccessLevel, Names) {
    using namespace app;
    const std::pair<int, const char*> cases[] = {
        {0, "MONITOR"},
        {1, "MAINTENANCE"},
        {2, "SPECIALIST"},
        {3, "SUPERVISOR"},
        {4, "SUPERVISOR"},
        {5, "MONITOR"},
        {-1, "MONITOR"},
    };
    for (const auto& [level, name] : cases) {
        EXPECT_EQ(AccessLevelName(level), name) << level;
    }
    CUserSession s;
    s.SetAccessLevel(3);
    s.SetUserName("Carl");
    ClearSession(s);
    EXPECT_EQ(s.GetAccessLevel(), 0);
    EXPECT_EQ(s.GetUserName(), "");
}

TEST(AccessLevel, UserTextsAgreeWithEveryOtherTable) {
    for (const std::string& problem : plat::StringTableProblems()) {
        EXPECT_EQ(problem.find("UserStrings"), std::string::npos) << problem;
    }
}

// ---- the fields' rules ----

struct FieldCase {
    const char* text;
    int caret;  // -1: at the end
    const char* expected;
    int expectedCaret;
    int beeps;
};

TEST(FieldRules, ReservedCharactersAndTheSixteenthCharacter) {
    using namespace app;
    const FieldCase cases[] = {
        {"abc", -1, "abc", 3, 0},
        {"ab^c=d", -1, "abcd", 4, 0},
        {"a=b", 2, "ab", 1, 0},                                  // the caret moves with the removal
        {"0123456789ABCDE", -1, "0123456789ABCDE", 15, 0},       // 15 characters fit
        {"0123456789ABCDEF", -1, "0123456789ABCDE", 15, 1},      // the 16th typed at the end goes
        {"012X3456789ABCDE", 4, "0123456789ABCDE", 3, 1},        // ... or where it was typed
        {"0123456789ABCDEFGHIJ", -1, "0123456789ABCDE", 15, 1},  // a paste is cut to 15
        {"äöüß0123456789AB", -1, "äöüß0123456789A", 15, 1},      // characters, not bytes
        {"=0123456789ABCDE", -1, "0123456789ABCDE", 15, 0},
    };
    for (const auto& c : cases) {
        int beeps = 0;
        BeepFunction previous = SetErrorBeep([&] { ++beeps; });
        int caret = c.caret;
        EXPECT_EQ(ApplyFieldRules(c.text, &caret), c.expected) << c.text;
        EXPECT_EQ(caret, c.expectedCaret) << c.text;
        EXPECT_EQ(beeps, c.beeps) << c.text;
        SetErrorBeep(std::move(previous));
    }
    EXPECT_TRUE(IsValidFieldText("Anna"));
    EXPECT_FALSE(IsValidFieldText(""));
    EXPECT_FALSE(IsValidFieldText("a^"));
    EXPECT_FALSE(IsValidFieldText("0123456789ABCDEF"));
    EXPECT_TRUE(IsValidFieldText("äöüß0123456789A"));
}

}  // namespace
