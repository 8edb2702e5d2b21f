// The login dialog's logic: outcomes of a log-in as a table, the controls and fields, and the
// "Install user" mode with the levels a creator may give.

#include "users/tests/PasswordTestSupport.h"

namespace {

using namespace app;
using usertest::Box;
using usertest::BoxesOf;
using usertest::CachedEntry;
using usertest::Fill;
using usertest::LevelBox;
using usertest::LogIn;
using usertest::Type;
using usertest::UserFixture;

class LoginTest : public UserFixture {
protected:
    void SetUp() override {
        AddStandardUsers();
        AddUser("Dora", 4, "Dorapw");  // a level no file user may have
        AddUser("Zero", 0, "Zeropw");
        // An entry of the old scrambled format: '2' XOR 'a' is 'S'.
        ASSERT_TRUE(CPasswordFile::WriteUser("Olda", "Sk#9x"));
        SetMachineMaster("Boss", "Bosspw");
        // Somebody was logged in before.
        session.SetAccessLevel(3);
        session.SetUserName("Prev");
    }
};

struct LoginLoginCase {
    const char* what;
    const char* user;
    const char* password;
    int level;             // afterwards
    const char* userName;  // afterwards
    int result;            // IDOK, or 0 while the dialog stays open
    std::vector<Box> boxes;
};

const Box kWrong = usertest::kBoxWrongPassword;
const Box kNo = kWrong.Answered(IDNO);
const Box kYes = kWrong.Answered(IDYES);

const LoginLoginCase kLoginCases[] = {
    {"file user of level 1", "Anna", "Annapw", 1, "Anna", IDOK, {LevelBox("MAINTENANCE")}},
    {"file user of level 2", "Bert", "Bertpw", 2, "Bert", IDOK, {LevelBox("SPECIALIST")}},
    {"file user of level 3", "Carl", "Carlpw", 3, "Carl", IDOK, {LevelBox("SUPERVISOR")}},
    {"master login", "Boss", "Bosspw", 4, "Boss", IDOK, {LevelBox("SUPERVISOR")}},
    {"wrong password, No", "Carl", "Carlpx", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"wrong password, Yes", "Carl", "Carlpx", 0, "", 0, {kYes}},
    {"password of another user", "Anna", "Bertpw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    // An unknown name is answered as a wrong password: nothing tells which names exist.
    {"unknown user", "Eve", "Evepw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"unknown user, Yes", "Eve", "Evepw", 0, "", 0, {kYes}},
    {"names are exact", "anna", "Annapw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"master, wrong password", "Boss", "bosspw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"entry of level 4", "Dora", "Dorapw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"entry of level 0", "Zero", "Zeropw", 0, "", IDOK, {kNo, LevelBox("MONITOR")}},
    {"entry of the old format", "Olda", "k#9x", 0, "", IDOK, {usertest::kBoxOldFormat, LevelBox("MONITOR")}},
};

TEST_F(LoginTest, Outcomes) {
    for (const LoginLoginCase& c : kLoginCases) {
        SCOPED_TRACE(c.what);
        session.SetAccessLevel(3);
        session.SetUserName("Prev");
        boxes.ClearRequests();
        QueueAnswers(c.boxes);
        CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
        logic.OnInitDialog();
        EXPECT_EQ(LogIn(logic, c.user, c.password), c.result == IDOK);
        EXPECT_EQ(logic.GetResult(), c.result);
        EXPECT_EQ(session.GetAccessLevel(), c.level);
        EXPECT_EQ(session.GetUserName(), c.userName);
        EXPECT_EQ(BoxesOf(boxes), c.boxes);
        EXPECT_EQ(boxes.PendingAnswers(), 0u);
    }
}

// Without a password file in any place the login says so, for every name but the master's
// (which tells nothing about which names exist): when the password field is entered and at OK.
// The dialog stays open and the session as it was; the master still logs in.
class LoginWithoutFileTest : public UserFixture {};

TEST_F(LoginWithoutFileTest, SaysTheFileIsMissingAndOnlyTheMasterLogsIn) {
    SetMachineMaster("Boss", "Bosspw");
    session.SetAccessLevel(3);
    session.SetUserName("Prev");
    ASSERT_FALSE(CPasswordFile::Exists());
    const std::vector<Box> missing{usertest::kBoxNoUser, usertest::kBoxNoUser};
    QueueAnswers(missing);
    CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
    logic.OnInitDialog();
    logic.OnSetFocus(IDC_LOGIN_USER_NAME);
    Type(logic, IDC_LOGIN_USER_NAME, "Eve");
    logic.OnSetFocus(IDC_LOGIN_PASSWORD);
    EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{usertest::kBoxNoUser});
    EXPECT_EQ(logic.TakeFocusRequest(), IDC_LOGIN_USER_NAME);
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    EXPECT_TRUE(logic.IsNoSuchUser());
    Type(logic, IDC_LOGIN_PASSWORD, "Evepw");
    EXPECT_FALSE(logic.OnOK());
    EXPECT_EQ(logic.GetResult(), 0);
    EXPECT_EQ(BoxesOf(boxes), missing);
    EXPECT_EQ(session.GetAccessLevel(), 3);
    EXPECT_EQ(session.GetUserName(), "Prev");
    EXPECT_EQ(clock.TickMs(), 0u);  // no failed attempt to slow down

    boxes.ClearRequests();
    const std::vector<Box> master{LevelBox("SUPERVISOR")};
    QueueAnswers(master);
    CLoginLogic boss(CLoginLogic::kLogInMode, 0, session);
    boss.OnInitDialog();
    EXPECT_TRUE(LogIn(boss, "Boss", "Bosspw"));
    EXPECT_EQ(session.GetAccessLevel(), 4);
    EXPECT_EQ(BoxesOf(boxes), master);
    EXPECT_FALSE(CPasswordFile::Exists());  // a log-in creates no file
}

// A password file that is there but cannot be read is named with the reason, when the password
// field is entered and at OK, for every name but the master's: the user of the file is not told
// "Wrong password", the dialog stays open and the session as it was.
TEST_F(LoginTest, AnUnreadablePasswordFileIsNamedWithTheReason) {
    ::chmod(root.c_str(), 0755);
    ::chmod(SettingsDir().c_str(), 0777);
    const std::string bytes = PwdBytes();
    for (const usertest::UnreadableKind& kind : usertest::kUnreadableKinds) {
        SCOPED_TRACE(kind.name);
        const mode_t type = usertest::MakeUnreadable(PwdPath(), kind);
        const Box unreadable = usertest::UnreadableBox(PwdPath(), kind.Reason());
        boxes.ClearRequests();
        QueueAnswers({unreadable, unreadable});
        usertest::RunAs(kind.unprivileged, [&] {
            CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
            logic.OnInitDialog();
            EXPECT_FALSE(LogIn(logic, "Carl", "Carlpw"));
            EXPECT_EQ(logic.GetResult(), 0);
            EXPECT_EQ(logic.TakeFocusRequest(), IDC_LOGIN_USER_NAME);
        });
        EXPECT_EQ(BoxesOf(boxes), (std::vector<Box>{unreadable, unreadable}));
        EXPECT_EQ(session.GetAccessLevel(), 3);
        EXPECT_EQ(session.GetUserName(), "Prev");
        EXPECT_EQ(clock.TickMs(), 0u);  // no failed attempt to slow down
        EXPECT_EQ(usertest::FileTypeAt(PwdPath()), type) << "left as it was";
        std::filesystem::remove_all(PwdPath());
        usertest::WriteBytes(PwdPath(), bytes);
    }
}

TEST_F(LoginTest, TryAgainAfterAWrongPassword) {
    const std::vector<Box> expected{kYes, LevelBox("SPECIALIST")};
    QueueAnswers(expected);
    CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
    logic.OnInitDialog();
    EXPECT_FALSE(LogIn(logic, "Bert", "wrong"));
    EXPECT_EQ(session.GetAccessLevel(), 0);  // the failed attempt already ended the session
    logic.OnSetFocus(IDC_LOGIN_PASSWORD);
    logic.OnEditChange(IDC_LOGIN_PASSWORD, "Bertpw");
    EXPECT_TRUE(logic.OnOK());
    EXPECT_EQ(session.GetAccessLevel(), 2);
    EXPECT_EQ(session.GetUserName(), "Bert");
    EXPECT_EQ(BoxesOf(boxes), expected);
}

TEST_F(LoginTest, CancelChangesNothing) {
    profile.SetFile("station.rsx");
    const std::string before = PwdBytes();
    CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
    logic.OnInitDialog();
    logic.OnSetFocus(IDC_LOGIN_USER_NAME);
    Type(logic, IDC_LOGIN_USER_NAME, "Carl");
    logic.OnCancel();
    EXPECT_EQ(logic.GetResult(), IDCANCEL);
    EXPECT_EQ(session.GetAccessLevel(), 3);
    EXPECT_EQ(session.GetUserName(), "Prev");
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(PwdBytes(), before);
    // The password file stays the current profile file; the previous one is remembered.
    EXPECT_EQ(profile.GetFileName(), PwdPath().c_str());
    EXPECT_EQ(logic.GetSavedText(), "station.rsx");
}

TEST_F(LoginTest, WithoutMasterTheMasterNameIsUnknown) {
    AsMachineAdmin([] { CMachineProfile().WriteProfileString("Security", nullptr, nullptr); });
    ASSERT_FALSE(ReadMasterLogin().IsConfigured());
    const std::vector<Box> expected{kNo, LevelBox("MONITOR")};
    QueueAnswers(expected);
    CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
    logic.OnInitDialog();
    EXPECT_TRUE(LogIn(logic, "Boss", "Bosspw"));
    EXPECT_EQ(session.GetAccessLevel(), 0);
    EXPECT_EQ(BoxesOf(boxes), expected);
}

TEST_F(LoginTest, ControlsInLogInMode) {
    CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
    logic.OnInitDialog();
    for (int id : {IDC_LOGIN_ACCESS_GROUP, IDC_LOGIN_MAINTENANCE, IDC_LOGIN_SPECIALIST}) {
        EXPECT_FALSE(logic.IsVisible(id)) << id;
    }
    EXPECT_FALSE(logic.GetText(CDialogLogic::kCaptionId).has_value());  // "Login" stays
    EXPECT_FALSE(logic.GetText(IDOK).has_value());                      // "&Done" stays
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    EXPECT_TRUE(logic.IsEnabled(IDC_LOGIN_PASSWORD));

    // A known user enables OK when the password field gets the focus; entering the name
    // field disables it again.
    Type(logic, IDC_LOGIN_USER_NAME, "Anna");
    logic.OnSetFocus(IDC_LOGIN_PASSWORD);
    EXPECT_TRUE(logic.IsEnabled(IDOK));
    EXPECT_FALSE(logic.IsNoSuchUser());
    logic.OnSetFocus(IDC_LOGIN_USER_NAME);
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    // An unknown one is treated alike: no message, the focus stays, OK is enabled.
    Type(logic, IDC_LOGIN_USER_NAME, "x");
    logic.OnSetFocus(IDC_LOGIN_PASSWORD);
    EXPECT_TRUE(logic.IsNoSuchUser());
    EXPECT_TRUE(logic.IsEnabled(IDOK));
    EXPECT_EQ(logic.TakeFocusRequest(), 0);
    EXPECT_TRUE(BoxesOf(boxes).empty());
}

// Each failed log-in answers later than the one before, up to 16 s; a successful one starts
// the count again. The wait comes before the question, for unknown names as for known ones.
TEST_F(LoginTest, FailedLogInsAnswerLaterEachTime) {
    auto attempt = [&](const char* user, const char* password) {
        if (std::string(password) == "Annapw") {
            QueueAnswers({LevelBox("MAINTENANCE")});
        } else {
            QueueAnswers({kNo, LevelBox("MONITOR")});
        }
        CLoginLogic logic(CLoginLogic::kLogInMode, 0, session);
        logic.OnInitDialog();
        const uint64_t before = clock.TickMs();
        EXPECT_TRUE(LogIn(logic, user, password));
        return clock.TickMs() - before;
    };
    EXPECT_EQ(attempt("Anna", "Annapw"), 0u);
    const std::vector<uint64_t> waits = {attempt("Anna", "wrong"), attempt("Eve", "Evepw"), attempt("Carl", "x1x"),
                                         attempt("Anna", "no"), attempt("Bert", "no"), attempt("Bert", "no")};
    EXPECT_EQ(waits, (std::vector<uint64_t>{1000, 2000, 4000, 8000, 16000, 16000}));
    EXPECT_EQ(attempt("Anna", "Annapw"), 0u);
    EXPECT_EQ(attempt("Eve", "x"), 1000u);
}

TEST_F(LoginTest, FieldRulesInBothFields) {
    for (int mode : {CLoginLogic::kLogInMode, CLoginLogic::kNewUserMode}) {
        SCOPED_TRACE(mode);
        beeps = 0;
        CLoginLogic logic(mode, 3, session);
        logic.OnInitDialog();
        Type(logic, IDC_LOGIN_USER_NAME, "abcdefghijklmnopq");  // 17 typed
        EXPECT_EQ(logic.GetUserNameField(), "abcdefghijklmno");
        EXPECT_EQ(logic.GetText(IDC_LOGIN_USER_NAME), CString("abcdefghijklmno"));
        EXPECT_EQ(beeps, 2);
        Type(logic, IDC_LOGIN_PASSWORD, "p^w=d");
        EXPECT_EQ(logic.GetPasswordField(), "pwd");
        Type(logic, IDC_LOGIN_PASSWORD, "0123456789abcdef");
        EXPECT_EQ(logic.GetPasswordField(), "pwd0123456789ab");
        EXPECT_EQ(beeps, 6);  // each of the last four typed
    }
}

// ---- new-user mode ----

class InstallUserTest : public UserFixture {
protected:
    void SetUp() override { AddStandardUsers(); }

    // Fills the fields as a user does and presses OK.
    BOOL Install(CLoginLogic& logic, const std::string& name, const std::string& password, int radio = 0) {
        Fill(logic, name, password);
        if (radio) {
            logic.OnRadio(radio);
        }
        return logic.OnOK();
    }
};

TEST_F(InstallUserTest, ControlsAndEnabling) {
    CLoginLogic logic(CLoginLogic::kNewUserMode, 2, session);
    logic.OnInitDialog();
    EXPECT_EQ(logic.GetText(CDialogLogic::kCaptionId), CString("Install user"));
    EXPECT_EQ(logic.GetText(IDOK), CString("Install user"));
    EXPECT_TRUE(logic.IsVisible(IDC_LOGIN_ACCESS_GROUP));
    EXPECT_TRUE(logic.IsChecked(IDC_LOGIN_MAINTENANCE));
    EXPECT_FALSE(logic.IsChecked(IDC_LOGIN_SPECIALIST));
    EXPECT_FALSE(logic.IsEnabled(IDC_LOGIN_SPECIALIST));
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    EXPECT_FALSE(logic.IsEnabled(IDC_LOGIN_PASSWORD));

    Type(logic, IDC_LOGIN_USER_NAME, "Ne");
    EXPECT_FALSE(logic.IsEnabled(IDC_LOGIN_PASSWORD));
    Type(logic, IDC_LOGIN_USER_NAME, "u");
    EXPECT_TRUE(logic.IsEnabled(IDC_LOGIN_PASSWORD));
    Type(logic, IDC_LOGIN_PASSWORD, "pw");
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    Type(logic, IDC_LOGIN_PASSWORD, "d");
    EXPECT_TRUE(logic.IsEnabled(IDOK));
    logic.OnSetFocus(IDC_LOGIN_USER_NAME);
    EXPECT_FALSE(logic.IsEnabled(IDOK));
    // A creator of level 2 cannot pick "Specialist".
    logic.OnRadio(IDC_LOGIN_SPECIALIST);
    EXPECT_TRUE(logic.IsChecked(IDC_LOGIN_MAINTENANCE));
    EXPECT_FALSE(logic.IsChecked(IDC_LOGIN_SPECIALIST));
}

struct LevelCase {
    int creator;
    int radio;
    BOOL specialistEnabled;
    int level;
};

TEST_F(InstallUserTest, LevelsByCreator) {
    const LevelCase cases[] = {
        {2, IDC_LOGIN_MAINTENANCE, FALSE, 1},
        {2, IDC_LOGIN_SPECIALIST, FALSE, 1},
        {3, IDC_LOGIN_MAINTENANCE, TRUE, 1},
        {3, IDC_LOGIN_SPECIALIST, TRUE, 2},
        {4, IDC_LOGIN_MAINTENANCE, TRUE, 2},
        {4, IDC_LOGIN_SPECIALIST, TRUE, 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "New" + std::string(1, char('a' + n++));
        SCOPED_TRACE(name);
        CLoginLogic logic(CLoginLogic::kNewUserMode, c.creator, session);
        logic.OnInitDialog();
        EXPECT_EQ(logic.IsEnabled(IDC_LOGIN_SPECIALIST), c.specialistEnabled);
        EXPECT_TRUE(Install(logic, name, "Newpw", c.radio));
        EXPECT_EQ(logic.GetResult(), IDOK);
        const CString entry = CPasswordFile::LookUp(name.c_str());
        EXPECT_EQ(GetEntryLevel(name.c_str(), entry), c.level);
        EXPECT_EQ(CheckPasswordEntry("Newpw", entry, name.c_str()), c.level);
    }
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(session.GetAccessLevel(), 0);  // installing logs nobody in
}

TEST_F(InstallUserTest, NameMustEndWithALetter) {
    const std::string before = PwdBytes();
    QueueAnswers({usertest::kBoxInvalidName, usertest::kBoxInvalidName, usertest::kBoxInvalidName});
    CLoginLogic logic(CLoginLogic::kNewUserMode, 3, session);
    logic.OnInitDialog();
    logic.OnSetFocus(IDC_LOGIN_USER_NAME);
    Type(logic, IDC_LOGIN_USER_NAME, "user1");
    logic.OnKillFocus(IDC_LOGIN_USER_NAME);
    EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{usertest::kBoxInvalidName});
    EXPECT_EQ(logic.TakeFocusRequest(), IDC_LOGIN_USER_NAME);
    EXPECT_FALSE(logic.IsNameAccepted());
    // The password field is open (the name has 3 characters), so OK can be reached anyway:
    // it checks the name again and writes nothing.
    Type(logic, IDC_LOGIN_PASSWORD, "secret");
    ASSERT_TRUE(logic.IsEnabled(IDOK));
    EXPECT_FALSE(logic.OnOK());
    EXPECT_EQ(logic.GetResult(), 0);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(PwdBytes(), before);
    // Too short a name is refused by OK as well.
    CLoginLogic shortName(CLoginLogic::kNewUserMode, 3, session);
    shortName.OnInitDialog();
    shortName.OnEditChange(IDC_LOGIN_USER_NAME, "Ab");
    shortName.OnEditChange(IDC_LOGIN_PASSWORD, "secret");
    EXPECT_FALSE(shortName.OnOK());
    EXPECT_EQ(PwdBytes(), before);
}

// Leaving the name field judges its last character; an empty name has none and is refused too.
TEST_F(InstallUserTest, LeavingTheNameWithoutALastLetterIsRefused) {
    const struct {
        const char* name;
        bool refused;
    } cases[] = {{"", true}, {"user1", true}, {"Anne.", true}, {"Anne", false}, {"ab1Z", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        boxes.ClearRequests();
        if (c.refused) QueueAnswers({usertest::kBoxInvalidName});
        CLoginLogic logic(CLoginLogic::kNewUserMode, 3, session);
        logic.OnInitDialog();
        logic.OnSetFocus(IDC_LOGIN_USER_NAME);
        Type(logic, IDC_LOGIN_USER_NAME, c.name);
        logic.OnKillFocus(IDC_LOGIN_USER_NAME);
        EXPECT_EQ(BoxesOf(boxes), c.refused ? std::vector<Box>{usertest::kBoxInvalidName} : std::vector<Box>{});
        EXPECT_EQ(logic.TakeFocusRequest(), c.refused ? IDC_LOGIN_USER_NAME : 0);
        EXPECT_FALSE(logic.IsNameAccepted());
    }
}

struct ExistingCase {
    int creator;
    const char* name;  // an installed user
    BOOL replaced;
};

TEST_F(InstallUserTest, ExistingNameOnlyReplacedByAHigherLevel) {
    const ExistingCase cases[] = {
        {2, "Anna", TRUE},   // level 1 below 2
        {2, "Bert", FALSE},  // the same level
        {2, "Carl", FALSE},  // a higher level
        {3, "Bert", TRUE},
        {3, "Carl", FALSE},
        {4, "Carl", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.creator) + " " + c.name);
        boxes.ClearRequests();
        if (!c.replaced) {
            QueueAnswers({usertest::kBoxUserExists, usertest::kBoxUserExists});
        }
        const std::string before = PwdBytes();
        CLoginLogic logic(CLoginLogic::kNewUserMode, c.creator, session);
        logic.OnInitDialog();
        Type(logic, IDC_LOGIN_USER_NAME, c.name);
        Type(logic, IDC_LOGIN_PASSWORD, "Fresh1");
        logic.OnSetFocus(IDC_LOGIN_USER_NAME);
        logic.OnKillFocus(IDC_LOGIN_USER_NAME);  // leaving the name with the password filled in
        EXPECT_EQ(logic.IsNameAccepted(), c.replaced);
        EXPECT_EQ(logic.OnOK(), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_GT(CheckPasswordEntry("Fresh1", CPasswordFile::LookUp(c.name), c.name), 0);
            AddStandardUsers();  // back to the start
        } else {
            // Leaving the name field and OK both refuse.
            EXPECT_EQ(BoxesOf(boxes), (std::vector<Box>{usertest::kBoxUserExists, usertest::kBoxUserExists}));
            EXPECT_EQ(PwdBytes(), before);
            EXPECT_EQ(logic.GetResult(), 0);
        }
    }
}

const Box kBoxNotStorable{
    "The user name holds a character that the password file cannot store.\n"
    "Use letters, digits and the signs of Western European languages only, and do not begin the name with \"[\".",
    "! Attention !", MB_ICONSTOP};

// The password file holds Windows-1252 bytes: a name with a character outside that set would
// be written with '?' in its place and could never log in, and two such names would share one
// line. A name is the key of its line: a line break would split the line, and a line beginning
// with '[' is a section line, which the file refuses to write. Such a name is refused when its
// field is left and again at OK; the others are written byte for byte and log in, with the
// characters that mean nothing to the file at a line's start (';', a blank) or inside ('[').
// ('=' and '^' never stay in the field: FieldRules.ReservedCharactersAndTheSixteenthCharacter.)
TEST_F(InstallUserTest, NamesThePasswordFileCannotHoldAreRefused) {
    const Box& kNotStorable = kBoxNotStorable;
    const struct {
        const char* name;
        const char* bytes;  // of the name in the file; nullptr: refused
    } cases[] = {
        {"\u03A9Bob", nullptr},       // Greek capital omega
        {"\u03A3Bob", nullptr},       // Greek capital sigma: would be the same "?Bob"
        {"Bob\u4E2Dx", nullptr},       // CJK
        {"[Bob", nullptr},            // a section line
        {"[PASSWORTx", nullptr},      // the section's own header, nearly
        {"Bo\nb", nullptr},           // a line break
        {"Bo\rb", nullptr},
        {"Bo\r\nb", nullptr},
        {"\u00C9mile", "\xC9mile"},    // E with acute: Latin-1
        {"\u017Dofia", "\x8Eofia"},   // Z with caron: one of Windows-1252's own
        {"Bo[b", "Bo[b"},             // '[' only counts at the start
        {"]Bob", "]Bob"},
        {";Bob", ";Bob"},             // no comment in this file
        {" Bob", " Bob"},             // blanks are part of the key
        {"Bo b", "Bo b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = PwdBytes();
        boxes.ClearRequests();
        if (c.bytes == nullptr) {
            QueueAnswers({kNotStorable, kNotStorable});
        }
        CLoginLogic logic(CLoginLogic::kNewUserMode, 3, session);
        logic.OnInitDialog();
        Fill(logic, c.name, "secret");
        if (c.bytes == nullptr) {
            EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{kNotStorable});
            EXPECT_EQ(logic.TakeFocusRequest(), IDC_LOGIN_USER_NAME);
            EXPECT_FALSE(logic.IsNameAccepted());
            EXPECT_FALSE(logic.OnOK());
            EXPECT_EQ(logic.GetResult(), 0);
            EXPECT_EQ(BoxesOf(boxes), (std::vector<Box>{kNotStorable, kNotStorable}));
            EXPECT_EQ(PwdBytes(), before);
            continue;
        }
        EXPECT_TRUE(logic.OnOK());
        EXPECT_EQ(boxes.Count(), 0u);
        EXPECT_NE(PwdBytes().find(std::string("\r\n") + c.bytes + "="), std::string::npos);
        const std::vector<Box> welcome{LevelBox("MAINTENANCE")};
        QueueAnswers(welcome);
        CLoginLogic login(CLoginLogic::kLogInMode, 0, session);
        login.OnInitDialog();
        EXPECT_TRUE(LogIn(login, c.name, "secret"));
        EXPECT_EQ(session.GetUserName(), c.name);
        EXPECT_EQ(session.GetAccessLevel(), 1);
        EXPECT_EQ(BoxesOf(boxes), welcome);
    }
}

// Without a password file a refused name makes none: neither the leaving of the field nor OK
// writes, and the file itself refuses such a name before it creates anything.
class InstallUserWithoutFileTest : public UserFixture {};

TEST_F(InstallUserWithoutFileTest, ARefusedNameMakesNoFile) {
    ASSERT_FALSE(CPasswordFile::Exists());
    QueueAnswers({kBoxNotStorable, kBoxNotStorable});
    CLoginLogic logic(CLoginLogic::kNewUserMode, 3, session);
    logic.OnInitDialog();
    Fill(logic, "[Bob", "secret");
    EXPECT_FALSE(logic.OnOK());
    EXPECT_EQ(logic.GetResult(), 0);
    EXPECT_EQ(BoxesOf(boxes), (std::vector<Box>{kBoxNotStorable, kBoxNotStorable}));
    EXPECT_FALSE(std::filesystem::exists(PwdPath()));

    EXPECT_FALSE(CPasswordFile::WriteUser("[Bob", CachedEntry("secret", 1, "[Bob")));
    EXPECT_FALSE(std::filesystem::exists(PwdPath()));
    EXPECT_EQ(boxes.Count(), 2u);
}

TEST_F(InstallUserTest, CancelWritesNothing) {
    const std::string before = PwdBytes();
    CLoginLogic logic(CLoginLogic::kNewUserMode, 3, session);
    logic.OnInitDialog();
    logic.OnEditChange(IDC_LOGIN_USER_NAME, "Newman");
    logic.OnEditChange(IDC_LOGIN_PASSWORD, "secret");
    logic.OnCancel();
    EXPECT_EQ(logic.GetResult(), IDCANCEL);
    EXPECT_EQ(PwdBytes(), before);
}

}  // namespace
