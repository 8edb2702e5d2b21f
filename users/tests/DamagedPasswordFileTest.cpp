// Hostile copies of a password file the program saved, opened by the login and by the user
// administration: a damaged file is named with the line and what stands there, never answered as
// a wrong password nor listed in part, and never written over; a file of empty lines or LF line
// ends between its users is read whole, by the login, the list and "Remove user" alike.

#include "users/UserAdminLogic.h"
#include "users/tests/PasswordTestSupport.h"

namespace {

using namespace app;
using usertest::Box;
using usertest::BoxesOf;
using usertest::CachedEntry;
using usertest::LevelBox;
using usertest::LogIn;
using usertest::UserFixture;

class NoSubDialogs : public IUserAdminDialogs {
public:
    int RunChangePassword(CChangePasswordLogic& logic) override {
        logic.OnInitDialog();
        logic.OnEditChange(IDC_CHANGE_NEW, "Fresh1");
        logic.OnEditChange(IDC_CHANGE_REENTER, "Fresh1");
        return logic.OnOK() ? IDOK : IDCANCEL;
    }
    int RunInstallUser(CLoginLogic& logic) override {
        logic.OnInitDialog();
        usertest::Fill(logic, "Emil", "Emilpw");
        if (!logic.OnOK()) logic.OnCancel();
        return logic.GetResult() ? logic.GetResult() : IDCANCEL;
    }
};

// The file as the program saved it for Anna (1), Bert (2) and Carl (3), with its lines.
struct Saved {
    std::string a = "Anna=" + CachedEntry("Annapw", 1, "Anna").Str();
    std::string b = "Bert=" + CachedEntry("Bertpw", 2, "Bert").Str();
    std::string c = "Carl=" + CachedEntry("Carlpw", 3, "Carl").Str();
    std::string Bytes() const { return "[PASSWORT]\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n"; }
};

struct HostileCase {
    const char* what;
    std::string (*make)(const Saved&);
    const char* reason;  // nullptr: the file is read whole
};

const HostileCase kCases[] = {
    {"byte-order mark", [](const Saved& s) { return "\xEF\xBB\xBF" + s.Bytes(); },
     "line 1 begins with a byte-order mark (the bytes EF BB BF), which the file does not have"},
    {"CR-only line ends",
     [](const Saved& s) { return "[PASSWORT]\r" + s.a + "\r" + s.b + "\r" + s.c + "\r"; },
     "line 1 ends with a CR alone, where the lines of the file end with CR LF"},
    {"CR LF, LF and CR mixed",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\n" + s.b + "\r" + s.c + "\r\n"; },
     "line 3 (section PASSWORT, key Bert) ends with a CR alone, where the lines of the file end with CR LF"},
    {"section twice",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\n[PASSWORT]\r\n" + s.b + "\r\n" + s.c + "\r\n"; },
     "section PASSWORT comes twice, in line 1 and line 3"},
    {"another section",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\n[Other]\r\n" + s.b + "\r\n" + s.c + "\r\n"; },
     "line 3 holds the section line \"[Other]\", where the file has only the section PASSWORT"},
    {"user twice",
     [](const Saved& s) { return s.Bytes() + "Carl=" + CachedEntry("Annapw", 1, "Carl").Str() + "\r\n"; },
     "key Carl comes twice in section PASSWORT, in line 4 and line 5"},
    {"NUL first", [](const Saved& s) { return std::string(1, '\0') + s.Bytes(); }, "line 1 holds a NUL byte"},
    {"NUL after the level",
     [](const Saved& s) {
         std::string bytes = s.Bytes();
         return bytes.insert(bytes.find("Carl=3") + 6, 1, '\0');
     },
     "line 4 (section PASSWORT, key Carl) holds a NUL byte"},
    {"NUL last", [](const Saved& s) { return s.Bytes() + '\0'; }, "line 5 (section PASSWORT) holds a NUL byte"},
    {"cut inside an entry", [](const Saved& s) { return s.Bytes().substr(0, s.Bytes().size() - 20); },
     "line 4 (section PASSWORT, key Carl) has no line end: the file ends inside it"},
    {"cut inside a name", [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\n" + s.b + "\r\nCar"; },
     "line 4 (section PASSWORT) has no line end: the file ends inside it"},
    {"line without \"=\"",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\nDora\r\n" + s.b + "\r\n" + s.c + "\r\n"; },
     "line 3 (section PASSWORT) holds \"Dora\", which is no user (no \"=\")"},
    {"no entry after \"=\"",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\nDora=\r\n" + s.b + "\r\n" + s.c + "\r\n"; },
     "line 3 (section PASSWORT, key Dora) has no entry after \"=\""},
    {"no section line", [](const Saved& s) { return s.a + "\r\n" + s.b + "\r\n" + s.c + "\r\n"; },
     "line 1 holds the key Anna where the section line [PASSWORT] belongs"},
    // Read whole: nothing of these is lost or read twice.
    {"an empty line in the middle",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\r\n\r\n" + s.b + "\r\n" + s.c + "\r\n"; }, nullptr},
    {"LF line ends", [](const Saved& s) { return "[PASSWORT]\n" + s.a + "\n" + s.b + "\n" + s.c + "\n"; }, nullptr},
    {"CR LF and LF mixed",
     [](const Saved& s) { return "[PASSWORT]\r\n" + s.a + "\n" + s.b + "\r\n" + s.c + "\n"; }, nullptr},
    {"blanks behind the header's \"]\"",
     [](const Saved& s) { return "[PASSWORT] \t\r\n" + s.a + "\r\n" + s.b + "\r\n" + s.c + "\r\n"; }, nullptr},
};

class DamagedPasswordFileTest : public UserFixture {
protected:
    void SetUp() override {
        AddStandardUsers();
        ASSERT_EQ(PwdBytes(), saved.Bytes());
        profile.SetFile("station.rsx");
    }
    void Reset() {
        session.SetAccessLevel(2);
        session.SetUserName("Prev");
        boxes.ClearRequests();
    }

    Saved saved;
    NoSubDialogs dialogs;
};

// The login of Carl with his right password: a damaged file is named with its line when the
// password field is entered and at OK; the dialog stays open, the session as it was, no failed
// attempt is counted, and the file keeps its bytes. A file read whole logs Carl in.
TEST_F(DamagedPasswordFileTest, TheLoginNamesTheDamageInsteadOfAWrongPassword) {
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.make(saved);
        usertest::WriteBytes(PwdPath(), bytes);
        Reset();
        const Box told = usertest::UnreadableBox(PwdPath(), c.reason ? c.reason : "");
        const std::vector<Box> expected = c.reason ? std::vector<Box>{told, told} : std::vector<Box>{LevelBox("SUPERVISOR")};
        QueueAnswers(expected);
        const uint64_t tick = clock.TickMs();
        CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
        logic.OnInitDialog();
        EXPECT_EQ(LogIn(logic, "Carl", "Carlpw"), c.reason == nullptr);
        EXPECT_EQ(BoxesOf(boxes), expected);
        EXPECT_EQ(session.GetAccessLevel(), c.reason ? 2 : 3);
        EXPECT_EQ(session.GetUserName(), c.reason ? "Prev" : "Carl");
        EXPECT_EQ(clock.TickMs(), tick) << "no failed attempt to slow down";
        EXPECT_EQ(PwdBytes(), bytes);
    }
}

// The user administration opened by Carl (3): a damaged file is named on opening and lists no
// user; "Install user" is refused with the same words and nothing is written. A file read whole
// lists every user; "Remove user" takes out Bert's line alone (empty lines stay) and the others
// still log in.
TEST_F(DamagedPasswordFileTest, TheUserAdministrationNamesTheDamageAndWritesNothing) {
    const Box removeBert = Box{"Do you really want to remove the user \"Bert\"?", "! Attention !",
                               MB_YESNO | MB_ICONERROR}.Answered(IDYES);
    for (const HostileCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = c.make(saved);
        usertest::WriteBytes(PwdPath(), bytes);
        Reset();
        CUserAdminLogic admin("Carl", 3, dialogs);
        if (c.reason) {
            const Box told = usertest::UnreadableBox(PwdPath(), c.reason);
            QueueAnswers({told, told});
            admin.OnInitDialog();
            EXPECT_TRUE(admin.GetItems().empty());
            admin.OnInstallUser();
            EXPECT_EQ(BoxesOf(boxes), (std::vector<Box>{told, told}));
            EXPECT_EQ(PwdBytes(), bytes);
            continue;
        }
        admin.OnInitDialog();
        std::vector<std::string> names;
        for (const auto& item : admin.GetItems()) names.push_back(item.name.Str());
        EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Bert", "Carl"}));
        admin.OnSelect(1);
        QueueAnswers({removeBert});
        admin.OnRemoveUser();
        EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{removeBert});
        std::string expected = model::NormalizeLineEnds(CString(bytes)).Str();
        expected.erase(expected.find(saved.b), saved.b.size() + 2);
        EXPECT_EQ(PwdBytes(), expected);
        EXPECT_EQ(CheckPasswordEntry("Carlpw", CPasswordFile::LookUp("Carl"), "Carl"), 3);
        EXPECT_EQ(CheckPasswordEntry("Annapw", CPasswordFile::LookUp("Anna"), "Anna"), 1);
    }
}

// The file is damaged while the administration is open on its users: every change says so and
// leaves the file's bytes as they are.
TEST_F(DamagedPasswordFileTest, AFileDamagedWhileTheAdministrationIsOpenIsNotWrittenOver) {
    const std::string bytes = saved.Bytes() + "Carl=" + CachedEntry("Annapw", 1, "Carl").Str() + "\r\n";
    const Box told = usertest::UnreadableBox(PwdPath(), "key Carl comes twice in section PASSWORT, in line 4 and line 5");
    const Box removeAnna = Box{"Do you really want to remove the user \"Anna\"?", "! Attention !",
                               MB_YESNO | MB_ICONERROR}.Answered(IDYES);
    const struct {
        const char* what;
        void (CUserAdminLogic::*command)();
        std::vector<Box> boxes;
    } commands[] = {
        {"install user", &CUserAdminLogic::OnInstallUser, {told}},
        {"set password", &CUserAdminLogic::OnSetPassword, {told}},
        {"remove user", &CUserAdminLogic::OnRemoveUser, {removeAnna, told}},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        usertest::WriteBytes(PwdPath(), saved.Bytes());
        Reset();
        CUserAdminLogic admin("Carl", 3, dialogs);
        admin.OnInitDialog();
        ASSERT_EQ(admin.GetItems().size(), 3u);
        admin.OnSelect(0);
        usertest::WriteBytes(PwdPath(), bytes);
        QueueAnswers(c.boxes);
        (admin.*c.command)();
        EXPECT_EQ(BoxesOf(boxes), c.boxes);
        EXPECT_EQ(PwdBytes(), bytes);
    }
}

}  // namespace
