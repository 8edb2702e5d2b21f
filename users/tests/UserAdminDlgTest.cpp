// The user administration dialog through the test driver: the list of the password file, the
// buttons enabled by the levels of the logged-in and the selected user, and the sub-dialogs it
// opens (install user, change and set password) and the removal of a user.

#include <string>
#include <vector>

#include "users/LoginLogic.h"
#include "users/PasswordChangeLogic.h"
#include "users/UserAdminDlg.h"
#include "testing/platform/DlgTestSupport.h"
#include "users/tests/PasswordTestSupport.h"
#include "platform/ui/Controls.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using namespace app;

// The tests queue handlers on `ui` before DoModal, and each dialog that opens takes the next one,
// so the administration's handler comes first and those of its sub-dialogs follow in the order
// they are opened. The password file, the current profile file and the message boxes come from
// UserFixture, whose members are built before these and destroyed after them.
class UserAdminDlgTest : public usertest::UserFixture {
protected:
    // A fatal failure while writing a user leaves AddUser alone, so the remaining users are still
    // written, but GoogleTest then skips the test body.
    void SetUp() override { AddStandardUsers(); }

    // Turns list rows into std::string so they compare with literals; a row is the name, a tab and
    // the level, as in "Anna\t1".
    static std::vector<std::string> Texts(const std::vector<CString>& items) {
        std::vector<std::string> out;
        for (const CString& item : items) {
            out.push_back(item.Str());
        }
        return out;
    }

    dlgtest::WindowScope scope;
    dlgtest::WindowMessageBoxes windowBoxes;
    plat::ScriptedUi ui{dlgtest::Fail()};
};

// Expected state of the three user buttons while `selected` is the chosen row. A lower level gives
// all three, one's own row gives Change alone, a higher level gives none: for Bert (2), Anna (1)
// has all, Bert just Change, Carl (3) nothing.
struct ButtonCase {
    const char* selected;
    bool change;
    bool set;
    bool remove;
};

// One logged-in user with the expected buttons. `install` does not depend on the selection: it is
// off at level 1 and on from level 2.
struct UserAdminDlgLevelCase {
    const char* user;
    int level;
    bool install;
    std::vector<ButtonCase> buttons;
};

TEST_F(UserAdminDlgTest, ButtonsFollowTheLevelsOfTheLoggedInAndTheSelectedUser) {
    // Boss logs in at level 4 without being in the password file, so the list still has three rows
    // and no row is his own.
    const UserAdminDlgLevelCase cases[] = {
        {"Anna", 1, false, {{"Anna", true, false, false}, {"Bert", false, false, false}, {"Carl", false, false, false}}},
        {"Bert", 2, true, {{"Anna", true, true, true}, {"Bert", true, false, false}, {"Carl", false, false, false}}},
        {"Carl", 3, true, {{"Anna", true, true, true}, {"Bert", true, true, true}, {"Carl", true, false, false}}},
        {"Boss", 4, true, {{"Anna", true, true, true}, {"Bert", true, true, true}, {"Carl", true, true, true}}},
    };
    for (const UserAdminDlgLevelCase& c : cases) {
        CUserAdminDlg dlg(nullptr, c.user, c.level);
        // Capturing by reference is sound because the handler runs inside DoModal below, while `c`
        // and `dlg` still exist.
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "Change Password / Install User");
            EXPECT_EQ(Texts(d.Items(IDC_ADMIN_USER_LIST)),
                      (std::vector<std::string>{"Anna\t1", "Bert\t2", "Carl\t3"}));
            EXPECT_EQ(d.Selection(IDC_ADMIN_USER_LIST), 0) << "the first user is selected";
            EXPECT_EQ(d.IsEnabled(IDC_ADMIN_INSTALL_USER), c.install) << c.user;
            for (const ButtonCase& b : c.buttons) {
                // The initial gives the row: A is 0, B is 1, anything else 2. This relies on the
                // list order checked above.
                const int index = b.selected[0] == 'A' ? 0 : b.selected[0] == 'B' ? 1
                                                                                  : 2;
                // The selection must come before the checks, since it is what switches the
                // buttons.
                d.Select(IDC_ADMIN_USER_LIST, index);
                const std::string what = std::string(c.user) + " selects " + b.selected;
                EXPECT_EQ(d.IsEnabled(IDC_ADMIN_CHANGE_PASSWORD), b.change) << what;
                EXPECT_EQ(d.IsEnabled(IDC_ADMIN_SET_PASSWORD), b.set) << what;
                EXPECT_EQ(d.IsEnabled(IDC_ADMIN_REMOVE_USER), b.remove) << what;
            }
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.user;
    }
}

TEST_F(UserAdminDlgTest, ReturnMakesThePreviousProfileFileCurrentAgain) {
    // Set before the dialog exists, so this is the name it has to bring back. The fixture has
    // installed `profile` as the program's current profile file.
    profile.SetFile((root + "/station.ini").c_str());
    CUserAdminDlg dlg(nullptr, "Carl", 3);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(profile.GetFileName(), PwdPath().c_str()) << "the password file is current meanwhile";
        d.Close();  // the close box counts as Return
    });
    dlg.DoModal();
    EXPECT_EQ(profile.GetFileName(), (root + "/station.ini").c_str());
}

TEST_F(UserAdminDlgTest, InstallUserRunsTheLoginDialogInNewUserModeAndListsTheNewUser) {
    CUserAdminDlg dlg(nullptr, "Carl", 3);
    ui.OnDialog([](plat::DialogDriver& d) {
        // Click returns after the login dialog has closed, so the rows read next already include
        // Dora.
        d.Click(IDC_ADMIN_INSTALL_USER);
        EXPECT_EQ(Texts(d.Items(IDC_ADMIN_USER_LIST)),
                  (std::vector<std::string>{"Anna\t1", "Bert\t2", "Carl\t3", "Dora\t2"}));
        d.Click(IDOK);
    });
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Install user");
        EXPECT_TRUE(d.IsEnabled(IDC_LOGIN_SPECIALIST)) << "a supervisor may install specialists";
        d.Focus(IDC_LOGIN_USER_NAME);
        d.SetText(IDC_LOGIN_USER_NAME, "Dora");
        d.Focus(IDC_LOGIN_PASSWORD);
        d.SetText(IDC_LOGIN_PASSWORD, "Dorapw");
        // Choosing specialist is what gives Dora the level 2 shown in her row.
        d.Click(IDC_LOGIN_SPECIALIST);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(VerifyPasswordEntry("Dorapw", CPasswordFile::LookUp("Dora"), "Dora"));
}

TEST_F(UserAdminDlgTest, RemoveUserAsksAndKeepsEveryOtherLine) {
    CUserAdminDlg dlg(nullptr, "Carl", 3);
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_ADMIN_USER_LIST, 1);
        d.Click(IDC_ADMIN_REMOVE_USER);  // answered No
        EXPECT_EQ(d.Items(IDC_ADMIN_USER_LIST).size(), 3u);
        // Bert is selected again so that the second attempt does not depend on where the selection
        // stands after the No.
        d.Select(IDC_ADMIN_USER_LIST, 1);
        d.Click(IDC_ADMIN_REMOVE_USER);  // answered Yes
        EXPECT_EQ(Texts(d.Items(IDC_ADMIN_USER_LIST)), (std::vector<std::string>{"Anna\t1", "Carl\t3"}));
        d.Click(IDOK);
    });
    // The boxes are answered in queue order: this handler takes the first with No, the Yes queued
    // below takes the second.
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Do you really want to remove the user \"Bert\"?");
        EXPECT_EQ(box.Caption(), "! Attention !");
        box.Press(IDNO);
    });
    ui.AnswerMessageBox(IDYES);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    const std::string bytes = PwdBytes();
    // rfind with position 0 can match at the very start alone, so this is a prefix test for the
    // section line.
    EXPECT_EQ(bytes.rfind("[PASSWORT]\r\n", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("Bert="), std::string::npos);
    EXPECT_NE(bytes.find("Anna="), std::string::npos);
    EXPECT_NE(bytes.find("Carl="), std::string::npos);
}

TEST_F(UserAdminDlgTest, ChangeOwnPasswordNeedsTheCurrentOne) {
    CUserAdminDlg dlg(nullptr, "Bert", 2);
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_ADMIN_USER_LIST, 1);
        d.Click(IDC_ADMIN_CHANGE_PASSWORD);
        d.Click(IDOK);
    });
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Change Password");
        EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), IDC_CHANGE_CURRENT);
        EXPECT_FALSE(d.IsEnabled(IDOK));
        // A wrong current password: entering the new one sends the focus back.
        d.SetText(IDC_CHANGE_CURRENT, "wrong");
        // The current password is checked when the focus moves on, not while it is typed.
        d.Focus(IDC_CHANGE_NEW);
        EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), IDC_CHANGE_CURRENT);
        d.SetText(IDC_CHANGE_CURRENT, "Bertpw");
        d.Focus(IDC_CHANGE_NEW);
        EXPECT_EQ(CWnd::GetFocus()->GetDlgCtrlID(), IDC_CHANGE_NEW);
        // Both fields match here, so length alone keeps OK disabled; the next pair is long enough
        // and differs in its last character.
        d.SetText(IDC_CHANGE_NEW, "n");
        d.SetText(IDC_CHANGE_REENTER, "n");
        EXPECT_FALSE(d.IsEnabled(IDOK)) << "one character is too short";
        d.SetText(IDC_CHANGE_NEW, "newpw");
        d.SetText(IDC_CHANGE_REENTER, "newpx");
        EXPECT_FALSE(d.IsEnabled(IDOK)) << "the two differ";
        d.SetText(IDC_CHANGE_REENTER, "newpw");
        EXPECT_TRUE(d.IsEnabled(IDOK));
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Starting from 0 shows that the 2 comes from the stored entry: changing the password must
    // keep the level.
    int level = 0;
    EXPECT_TRUE(VerifyPasswordEntry("newpw", CPasswordFile::LookUp("Bert"), "Bert", &level));
    EXPECT_EQ(level, 2);
}

TEST_F(UserAdminDlgTest, SetPasswordOfALowerUserWithoutTheOldOne) {
    CUserAdminDlg dlg(nullptr, "Carl", 3);
    // Three dialogs are queued: the administration, then the one for Anna, which is confirmed,
    // then the one for Bert, which is cancelled.
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Select(IDC_ADMIN_USER_LIST, 0);
        d.Click(IDC_ADMIN_SET_PASSWORD);
        d.Select(IDC_ADMIN_USER_LIST, 1);
        d.Click(IDC_ADMIN_SET_PASSWORD);  // cancelled
        d.Click(IDOK);
    });
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Set password");
        EXPECT_FALSE(d.IsEnabled(IDC_CHANGE_CURRENT));
        d.SetText(IDC_CHANGE_NEW, "annanew");
        d.SetText(IDC_CHANGE_REENTER, "annanew");
        d.Click(IDOK);
    });
    // The two fields agree, so it is Cancel and not a refused input that keeps Bert's old
    // password.
    ui.OnDialog([](plat::DialogDriver& d) {
        d.SetText(IDC_CHANGE_NEW, "bertnew");
        d.SetText(IDC_CHANGE_REENTER, "bertnew");
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    int level = 0;
    EXPECT_TRUE(VerifyPasswordEntry("annanew", CPasswordFile::LookUp("Anna"), "Anna", &level));
    EXPECT_EQ(level, 1);
    EXPECT_TRUE(VerifyPasswordEntry("Bertpw", CPasswordFile::LookUp("Bert"), "Bert")) << "cancel keeps it";
}

// Bert starts with Anna's row selected, so by the level table the picture shows every button
// enabled. The test checks that the image is written, not what it looks like.
TEST_F(UserAdminDlgTest, ScreenshotOfTheUserAdministration) {
    CUserAdminDlg dlg(nullptr, "Bert", 2);
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_TRUE(d.Screenshot((dlgtest::OutputDir() / "UserAdminDialog.png").string()));
        d.Click(IDOK);
    });
    dlg.DoModal();
}

}  // namespace
