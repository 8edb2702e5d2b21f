// The login dialog as a person works it, by control id through the test driver: log-in mode
// (file users, the master login, a wrong password answered No and Yes, an unknown user, Cancel)
// and new-user mode ("Install user" with the levels a creator may give), the fields' rules, and
// the screenshot.

#include <string>
#include <utility>

#include "users/LoginDlg.h"
#include "testing/platform/DlgTestSupport.h"
#include "users/tests/PasswordTestSupport.h"
#include "platform/ui/Controls.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using dlgtest::OutputDir;

// The users of the password file and a master login, with windows for the message boxes.
class LoginDlgTest : public usertest::UserFixture {
protected:
    void SetUp() override {
        AddStandardUsers();
        // Boss comes from the machine's master login and not from the password file, so the tests
        // cover both sources.
        SetMachineMaster("Boss", "Bosspw");
        // Somebody was logged in before.
        session.SetAccessLevel(3);
        // Starting from level 3 and a name lets the tests tell an untouched session (3, "Prev")
        // from one ended by a failed login (0, no name).
        session.SetUserName("Prev");
    }

    // The id of the control with the focus.
    static int FocusId() {
        // 0 stands for no focus at all, so a comparison with a control id fails instead of reading
        // through a null pointer.
        CWnd* focus = CWnd::GetFocus();
        return focus != nullptr ? focus->GetDlgCtrlID() : 0;
    }

    // Answers the next message box after checking its text and caption.
    void ExpectBox(const char* text, const char* caption, int answer) {
        // The texts are copied into the handler because it runs later, inside DoModal.
        // ExpectLevelBox passes the c_str() of a temporary, which is gone by then.
        ui.OnMessageBox([text = std::string(text), caption = std::string(caption), answer](plat::MessageBoxDriver& box) {
            EXPECT_EQ(box.Text(), text);
            EXPECT_EQ(box.Caption(), caption);
            box.Press(answer);
        });
    }
    void ExpectLevelBox(const char* level) {
        ExpectBox((std::string("Your admittance level is: ") + level).c_str(), "Information", IDOK);
    }

    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
    plat::ScriptedUi ui{dlgtest::Fail()};
};

// Name, on to the password field, password: as a person fills the dialog.
void FillIn(plat::DialogDriver& d, const char* user, const char* password) {
    using namespace app;
    // The focus moves are part of the input: the dialog checks a name when it is left, so setting
    // the texts alone would skip that step. The focus ends in the password field.
    d.Focus(IDC_LOGIN_USER_NAME);
    d.SetText(IDC_LOGIN_USER_NAME, user);
    d.Focus(IDC_LOGIN_PASSWORD);
    d.SetText(IDC_LOGIN_PASSWORD, password);
}

// Level and name are given separately because the shown name does not identify the level: 3 and 4
// are both told as "SUPERVISOR".
struct LoginCase {
    const char* user;
    const char* password;
    int level;
    const char* levelName;
};

TEST_F(LoginDlgTest, FileUsersAndTheMasterLogInWithTheirLevels) {
    using namespace app;
    const LoginCase cases[] = {
        {"Anna", "Annapw", 1, "MAINTENANCE"},
        {"Carl", "Carlpw", 3, "SUPERVISOR"},
        {"Boss", "Bosspw", 4, "SUPERVISOR"},
    };
    for (const LoginCase& c : cases) {
        CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
        // The script is queued here and runs once DoModal opens the dialog. Expected message boxes
        // must be queued before DoModal as well, since they come up while it is still running.
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Login");
            EXPECT_EQ(d.Text(IDOK), "&Done");
            // The level choice belongs to new-user mode, so its controls must stay hidden here.
            for (int id : {IDC_LOGIN_ACCESS_GROUP, IDC_LOGIN_MAINTENANCE, IDC_LOGIN_SPECIALIST}) {
                EXPECT_FALSE(d.IsVisible(id)) << id;
            }
            EXPECT_FALSE(d.IsEnabled(IDOK));
            EXPECT_EQ(FocusId(), IDC_LOGIN_USER_NAME);
            FillIn(d, c.user, c.password);
            EXPECT_TRUE(d.IsEnabled(IDOK)) << c.user;
            d.Click(IDOK);
        });
        ExpectLevelBox(c.levelName);
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.user;
        EXPECT_EQ(session.GetAccessLevel(), c.level) << c.user;
        EXPECT_EQ(session.GetUserName(), c.user);
    }
}

// An unknown name is answered as a wrong password, and only after both fields: nothing tells
// which names exist.
TEST_F(LoginDlgTest, WrongPasswordOrUnknownNameAnsweredNoEndsWithMonitorAndNoUser) {
    using namespace app;
    // Carl exists and gets a wrong password, Eve does not exist at all. Both go through the same
    // expectations, so any visible difference between the two would fail the test.
    for (const auto& [user, password] : {std::pair{"Carl", "Carlpx"}, std::pair{"Eve", "Evepw"}}) {
        CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
        ui.OnDialog([&](plat::DialogDriver& d) {
            FillIn(d, user, password);
            // The focus staying in the password field shows that an unknown name is not sent back
            // when the field is left.
            EXPECT_EQ(FocusId(), IDC_LOGIN_PASSWORD) << user;
            EXPECT_TRUE(d.IsEnabled(IDOK)) << user;
            d.Click(IDOK);
        });
        // Answering No still closes the dialog with IDOK, but as a monitor: the level falls from 3
        // to 0 and the name is emptied.
        ExpectBox("Wrong password !\nTry again ?", "! Attention !", IDNO);
        ExpectLevelBox("MONITOR");
        EXPECT_EQ(dlg.DoModal(), IDOK) << user;
        EXPECT_EQ(session.GetAccessLevel(), 0) << user;
        EXPECT_EQ(session.GetUserName(), "") << user;
    }
}

TEST_F(LoginDlgTest, WrongPasswordAnsweredYesKeepsTheDialogForAnotherTry) {
    using namespace app;
    CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
    ui.OnDialog([&](plat::DialogDriver& d) {
        // The wrong password differs from "Bertpw" only in its first letter's case, so this also
        // shows that case counts.
        FillIn(d, "Bert", "bertpw");
        d.Click(IDOK);
        // The box is answered Yes during the click, so by now the first try is over and the dialog
        // must still be there. The name is kept; only the password is entered again.
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(session.GetAccessLevel(), 0) << "the failed try ends the earlier session";
        d.Focus(IDC_LOGIN_PASSWORD);
        d.SetText(IDC_LOGIN_PASSWORD, "Bertpw");
        d.Click(IDOK);
    });
    // Both boxes belong to one DoModal: the question from the first click, the level from the
    // second.
    ExpectBox("Wrong password !\nTry again ?", "! Attention !", IDYES);
    ExpectLevelBox("SPECIALIST");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(session.GetAccessLevel(), 2);
    EXPECT_EQ(session.GetUserName(), "Bert");
}

TEST_F(LoginDlgTest, CancelChangesNothing) {
    using namespace app;
    const std::string before = PwdBytes();
    CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
    ui.OnDialog([](plat::DialogDriver& d) {
        // The password is wrong on purpose. Cancel must not check it, so no message box is
        // expected and the session stays at level 3, whereas a failed try would have set it to 0.
        FillIn(d, "Carl", "Carlpx");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(session.GetAccessLevel(), 3);
    EXPECT_EQ(session.GetUserName(), "Prev");
    EXPECT_EQ(PwdBytes(), before);
}

TEST_F(LoginDlgTest, FieldsDropReservedCharactersAndBeepAtTheSixteenth) {
    using namespace app;
    CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Focus(IDC_LOGIN_USER_NAME);
        // Six characters are typed and four stay: "^" and "=" are dropped without a beep. "="
        // separates name and entry in the password file's lines.
        d.Type(IDC_LOGIN_USER_NAME, "Ca^r=l");
        EXPECT_EQ(d.Text(IDC_LOGIN_USER_NAME), "Carl");
        EXPECT_EQ(beeps, 0);
        d.SetText(IDC_LOGIN_USER_NAME, "");
        // Sixteen letters are typed into the emptied field. A to O fill its 15 places, and P is
        // refused with the one beep.
        d.Type(IDC_LOGIN_USER_NAME, "ABCDEFGHIJKLMNOP");
        EXPECT_EQ(d.Text(IDC_LOGIN_USER_NAME), "ABCDEFGHIJKLMNO");
        EXPECT_EQ(beeps, 1);
        // Backspace brings the text down to 14 characters, so Z fits as the fifteenth and the beep
        // count stays at 1. A full field must still be editable.
        d.Type(IDC_LOGIN_USER_NAME, "\b");
        d.Type(IDC_LOGIN_USER_NAME, "Z");
        EXPECT_EQ(d.Text(IDC_LOGIN_USER_NAME), "ABCDEFGHIJKLMNZ");
        EXPECT_EQ(beeps, 1);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(LoginDlgTest, ScreenshotOfTheLoginDialog) {
    using namespace app;
    CLoginDlg dlg(nullptr, CLoginLogic::kLogInMode, 0, session);
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Focus(IDC_LOGIN_USER_NAME);
        d.SetText(IDC_LOGIN_USER_NAME, "Carl");
        d.Focus(IDC_LOGIN_PASSWORD);
        d.SetText(IDC_LOGIN_PASSWORD, "Carlpw");
        // Taken while the dialog is open and both fields are filled. Cancel follows, so no login
        // takes place and no level box needs an answer.
        EXPECT_TRUE(d.Screenshot((OutputDir() / "LoginDialog.png").string()));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(LoginDlgTest, RunLoginDialogShowsTheDialogOverTheInstalledSessionUnlessReplaced) {
    using namespace app;
    // RunLoginDialog is given no session here, so the fixture's session is installed as the global
    // one for the checks below to see its effect.
    plat::ScopedInstall<IUserSession> installSession(g_userSession, session);
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Login");
        FillIn(d, "Anna", "Annapw");
        d.Click(IDOK);
    });
    ExpectLevelBox("MAINTENANCE");
    EXPECT_EQ(RunLoginDialog(), IDOK);
    EXPECT_EQ(session.GetAccessLevel(), 1);

    int runs = 0;
    // From here on the replacement answers instead of the dialog. It returns IDCANCEL where the
    // real run above gave IDOK, so the two results cannot be confused.
    const LoginDialogRunner before = SetLoginDialogRunner([&](CWnd*) {
        ++runs;
        return IDCANCEL;
    });
    // The setter hands back the runner it replaces; an empty one shows that the first login ran
    // without a replacement.
    EXPECT_FALSE(before);
    EXPECT_EQ(RunLoginDialog(), IDCANCEL);
    EXPECT_EQ(runs, 1);
    // The runner refers to the local variable runs, so it must be taken out before this test
    // returns. Left in place, it would also answer later calls of RunLoginDialog.
    SetLoginDialogRunner({});
}

// ---- new-user mode ----

struct InstallCase {
    // The same button gives different levels depending on the creator: Specialist stands for level
    // 2 under a creator of level 3, but for 3 under one of level 4. Maintenance gives 1 under a
    // creator of level 2 and 2 under one of level 4.
    int creatorLevel;
    bool specialistOffered;
    bool chooseSpecialist;
    int level;  // of the new user
};

TEST_F(LoginDlgTest, InstallUserOffersTheLevelsOfTheCreatorAndWritesTheUser) {
    using namespace app;
    const InstallCase cases[] = {
        {2, false, false, 1},
        {2, false, true, 1},  // the disabled button cannot be clicked
        {3, true, true, 2},
        {4, true, false, 2},
        {4, true, true, 3},
    };
    int n = 0;
    for (const InstallCase& c : cases) {
        // A letter is appended, giving "Newusera" to "Newusere", because a name ending in a digit
        // is refused. The names differ so that no case meets the user written by the one before.
        const std::string name = std::string("Newuser") + char('a' + n++);
        CLoginDlg dlg(nullptr, CLoginLogic::kNewUserMode, c.creatorLevel, session);
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Install user");
            EXPECT_EQ(d.Text(IDOK), "Install user");
            EXPECT_TRUE(d.IsVisible(IDC_LOGIN_ACCESS_GROUP));
            EXPECT_EQ(d.Checked(IDC_LOGIN_MAINTENANCE), int(BST_CHECKED));
            EXPECT_TRUE(d.IsEnabled(IDC_LOGIN_MAINTENANCE));
            EXPECT_EQ(d.IsEnabled(IDC_LOGIN_SPECIALIST), c.specialistOffered) << c.creatorLevel;
            // The fields open up in order: the password needs a long enough name, and the button
            // needs a password.
            EXPECT_FALSE(d.IsEnabled(IDC_LOGIN_PASSWORD));
            EXPECT_FALSE(d.IsEnabled(IDOK));

            d.Focus(IDC_LOGIN_USER_NAME);
            d.Type(IDC_LOGIN_USER_NAME, "Ne");
            EXPECT_FALSE(d.IsEnabled(IDC_LOGIN_PASSWORD)) << "two characters are not enough";
            d.SetText(IDC_LOGIN_USER_NAME, name.c_str());
            EXPECT_TRUE(d.IsEnabled(IDC_LOGIN_PASSWORD));
            d.Focus(IDC_LOGIN_PASSWORD);
            d.SetText(IDC_LOGIN_PASSWORD, "pw1");
            EXPECT_TRUE(d.IsEnabled(IDOK));
            // For a creator of level 2 this clicks a disabled button. The check below then expects
            // it unchecked, and the new user still gets level 1.
            if (c.chooseSpecialist) {
                d.Click(IDC_LOGIN_SPECIALIST);
            }
            EXPECT_EQ(d.Checked(IDC_LOGIN_SPECIALIST), int(c.chooseSpecialist && c.specialistOffered ? BST_CHECKED
                                                                                                     : BST_UNCHECKED));
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.creatorLevel;
        const CString entry = CPasswordFile::LookUp(name.c_str());
        // Starting at -1, which no case expects, keeps a level that was not filled in from passing
        // as a right one.
        int level = -1;
        // Checking "pw1" against the stored entry proves that the user can log in with it, which
        // the mere presence of an entry would not.
        EXPECT_TRUE(VerifyPasswordEntry("pw1", entry, name.c_str(), &level)) << name;
        EXPECT_EQ(level, c.level) << "creator " << c.creatorLevel;
    }
    EXPECT_EQ(session.GetAccessLevel(), 3) << "installing a user logs nobody in";
}

TEST_F(LoginDlgTest, InstallUserRefusesANameEndingInADigitAndAnExistingUser) {
    using namespace app;
    CLoginDlg dlg(nullptr, CLoginLogic::kNewUserMode, 3, session);
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Focus(IDC_LOGIN_USER_NAME);
        // The name is refused as soon as it is left, before any password is entered.
        d.SetText(IDC_LOGIN_USER_NAME, "Dave1");
        d.Focus(IDC_LOGIN_PASSWORD);
        EXPECT_EQ(FocusId(), IDC_LOGIN_USER_NAME) << "back into the name";
        // Carl (level 3, as the creator) exists; with a password filled in, leaving the name
        // tells so.
        d.SetText(IDC_LOGIN_USER_NAME, "Carl");
        // With the password still empty this move is let through, which is what makes it possible
        // to enter "pw2". The same move two steps later is refused.
        d.Focus(IDC_LOGIN_PASSWORD);
        d.SetText(IDC_LOGIN_PASSWORD, "pw2");
        d.Focus(IDC_LOGIN_USER_NAME);
        d.Focus(IDC_LOGIN_PASSWORD);
        EXPECT_EQ(FocusId(), IDC_LOGIN_USER_NAME);
        d.Click(IDCANCEL);
    });
    // The boxes are queued in the order the script causes them: first for "Dave1", then for
    // "Carl". The final Cancel from the name field adds no third one.
    ExpectBox("No valid user name. The last character haves to be a letter.", "! Attention !", IDOK);
    ExpectBox("This user already exists!", "! Attention !", IDOK);
    const std::string before = PwdBytes();
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(PwdBytes(), before);
}

// An empty name refused when it is left for another control, but not at the opening nor when
// the dialog is cancelled from it.
TEST_F(LoginDlgTest, InstallUserRefusesAnEmptyNameOnlyWhenItIsLeft) {
    using namespace app;
    const std::string before = PwdBytes();
    {
        // Opened and cancelled at once: the name is empty the whole time, yet no box is expected.
        CLoginDlg dlg(nullptr, CLoginLogic::kNewUserMode, 3, session);
        ui.OnDialog([](plat::DialogDriver& d) { d.Click(IDCANCEL); });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    {
        CLoginDlg dlg(nullptr, CLoginLogic::kNewUserMode, 3, session);
        ui.OnDialog([](plat::DialogDriver& d) {
            // Here the name field is given the focus explicitly before Cancel, and this must not
            // count as leaving it for another control.
            d.Focus(IDC_LOGIN_USER_NAME);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    }
    CLoginDlg dlg(nullptr, CLoginLogic::kNewUserMode, 3, session);
    ui.OnDialog([&](plat::DialogDriver& d) {
        d.Focus(IDC_LOGIN_USER_NAME);
        // Moving on to the level button is what triggers the refusal. One box is expected in all,
        // so the Cancel that follows must not repeat it although the name is still empty.
        d.Focus(IDC_LOGIN_MAINTENANCE);
        EXPECT_EQ(FocusId(), IDC_LOGIN_USER_NAME) << "back into the name";
        d.Click(IDCANCEL);
    });
    ExpectBox("No valid user name. The last character haves to be a letter.", "! Attention !", IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(PwdBytes(), before);
}

}  // namespace
