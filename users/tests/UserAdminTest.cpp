// The user administration's logic against a temporary password file: the list, the buttons by
// levels, installing, changing, setting and removing, and the change-password dialog's logic.

#include "users/UserAdminLogic.h"
#include "users/tests/PasswordTestSupport.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/base/FileIo.h"

namespace {

using namespace app;
using usertest::Box;
using usertest::BoxesOf;
using usertest::CachedEntry;
using usertest::Mode;
using usertest::UserFixture;

// Runs the sub-dialogs by driving their logic as a user would.
class ScriptedDialogs : public IUserAdminDialogs {
public:
    // An empty function stands for a user who presses Cancel; a test that needs more puts its own
    // script here before it calls the administration's command.
    std::function<void(CChangePasswordLogic&)> change;
    std::function<void(CLoginLogic&)> install;
    int changeRuns = 0;
    int installRuns = 0;
    // Name of the active profile at the moment the install dialog is asked for, taken before
    // OnInitDialog so that nothing the dialog does can alter it.
    CString profileDuringInstall;

    // Stands in for the modal loop: initialise, let the script act, then return the dialog's
    // result. A result of 0 means that the script left the dialog open, and this is passed on as
    // IDCANCEL, so a script that never ends the dialog counts as cancelled.
    int RunChangePassword(CChangePasswordLogic& logic) override {
        ++changeRuns;
        logic.OnInitDialog();
        change ? change(logic) : logic.OnCancel();
        return logic.GetResult() ? logic.GetResult() : IDCANCEL;
    }
    int RunInstallUser(CLoginLogic& logic) override {
        ++installRuns;
        profileDuringInstall = model::g_profileFile.Get().GetFileName();
        logic.OnInitDialog();
        install ? install(logic) : logic.OnCancel();
        return logic.GetResult() ? logic.GetResult() : IDCANCEL;
    }
};

// Collects the texts as the list shows them, in list order, so that one comparison covers names,
// levels, notes and sequence. A tab separates the name from the rest.
std::vector<std::string> ItemTexts(const CUserAdminLogic& admin) {
    std::vector<std::string> out;
    for (int i = 0; i < int(admin.GetItems().size()); ++i) {
        out.push_back(admin.GetItemText(i).Str());
    }
    return out;
}

// Compares the bare name and not the shown text, so a note such as the one for the old format
// doesn't matter. Gives -1 when the name is not in the list.
int IndexOf(const CUserAdminLogic& admin, const char* name) {
    for (int i = 0; i < int(admin.GetItems().size()); ++i) {
        if (admin.GetItems()[size_t(i)].name == name) return i;
    }
    return -1;
}

// Every line ends with CR LF and the section line comes first.
void ExpectFileForm(const std::string& bytes) {
    // The section line is 10 characters plus CR LF, hence 12. A shorter file gives a shorter
    // substring and fails the comparison.
    EXPECT_EQ(bytes.substr(0, 12), "[PASSWORT]\r\n");
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "LF without CR at " << i;
        } else if (bytes[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "CR without LF at " << i;
        }
    }
    // Needs at least two bytes, since size() - 2 is unsigned and would wrap for less; callers pass
    // files that hold at least one user.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

// Gives each test a password file with Anna at level 1, Bert and Dave at 2 and Carl at 3. Two
// users share level 2 so that the rule for equals can be tested.
class UserAdminTest : public UserFixture {
protected:
    void SetUp() override {
        AddStandardUsers();
        AddUser("Dave", 2, "Davepw");
        // The administration makes the password file the active profile while it is open. A known
        // name set beforehand lets the tests see that it is remembered and put back.
        profile.SetFile("station.rsx");
    }

    // Builds a new administration for the given user and fills its list. The level is passed in
    // and not looked up, so the user need not be in the file. The returned reference is valid only
    // until the next Open, which replaces the object.
    CUserAdminLogic& Open(const char* user, int level) {
        admin = std::make_unique<CUserAdminLogic>(user, level, dialogs);
        admin->OnInitDialog();
        return *admin;
    }
    void Select(const char* name) {
        const int index = IndexOf(*admin, name);
        // A failed ASSERT leaves only this helper, not the test that called it; the test then goes
        // on with the earlier selection.
        ASSERT_GE(index, 0) << name;
        admin->OnSelect(index);
    }

    // Declared before admin, which is constructed with it: members are destroyed in reverse order,
    // so the dialogs outlive the administration.
    ScriptedDialogs dialogs;
    std::unique_ptr<CUserAdminLogic> admin;
};

TEST_F(UserAdminTest, ListFromTheFile) {
    ASSERT_TRUE(CPasswordFile::WriteUser("Olda", "Sk#9x"));  // old format, level 2
    profile.SetFile("station.rsx");
    CUserAdminLogic& a = Open("Carl", 3);
    EXPECT_EQ(ItemTexts(a), (std::vector<std::string>{"Anna\t1", "Bert\t2", "Carl\t3", "Dave\t2",
                                                      "Olda\t2 (old format: set a new password)"}));
    // The first user is selected on opening, without any call to OnSelect.
    EXPECT_EQ(a.GetSelection(), 0);
    EXPECT_EQ(a.GetSelectedUser(), "Anna");
    EXPECT_EQ(a.GetSelectedLevel(), 1);
    EXPECT_EQ(a.GetText(IDC_ADMIN_SET_PASSWORD), CString("Set password"));
    // The previous profile name is kept here while the active profile is already the password
    // file, as the next check shows.
    EXPECT_EQ(a.GetSavedText(), "station.rsx");
    EXPECT_EQ(profile.GetFileName(), PwdPath().c_str());
    EXPECT_EQ(boxes.Count(), 0u);
}

// One row of the permission table: who is logged in with which level, whom he selects, and the
// expected state of the three buttons that act on the selection.
struct UserAdminButtonCase {
    const char* current;
    int level;
    const char* selected;
    BOOL change, set, remove;
};

// Changing is allowed for oneself and for lower levels, setting and removing only for lower
// levels. Equal levels are refused: Bert (2) may do nothing to Dave (2), while Carl (3) may do
// everything to him.
TEST_F(UserAdminTest, ButtonsByLevels) {
    const UserAdminButtonCase cases[] = {
        {"Bert", 2, "Anna", TRUE, TRUE, TRUE},     // a lower level
        {"Bert", 2, "Bert", TRUE, FALSE, FALSE},   // himself
        {"Bert", 2, "Dave", FALSE, FALSE, FALSE},  // another user of his level
        {"Bert", 2, "Carl", FALSE, FALSE, FALSE},  // a higher level
        {"Anna", 1, "Anna", TRUE, FALSE, FALSE},
        {"Anna", 1, "Bert", FALSE, FALSE, FALSE},
        {"Carl", 3, "Dave", TRUE, TRUE, TRUE},
        {"Carl", 3, "Carl", TRUE, FALSE, FALSE},
        {"Boss", 4, "Carl", TRUE, TRUE, TRUE},  // the master
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current) + " selects " + c.selected);
        Open(c.current, c.level);
        Select(c.selected);
        EXPECT_EQ(admin->IsEnabled(IDC_ADMIN_CHANGE_PASSWORD), c.change);
        EXPECT_EQ(admin->IsEnabled(IDC_ADMIN_SET_PASSWORD), c.set);
        EXPECT_EQ(admin->IsEnabled(IDC_ADMIN_REMOVE_USER), c.remove);
    }
    for (int level : {1, 2, 3, 4}) {
        // Installing depends on the level alone and on no selection, so a name that is not in the
        // file will do. Level 1 is refused, 2 to 4 are allowed.
        Open("x", level);
        EXPECT_EQ(admin->IsEnabled(IDC_ADMIN_INSTALL_USER), level >= 2) << level;
    }
    // A user of the old format can only get a new password from a higher level.
    ASSERT_TRUE(CPasswordFile::WriteUser("Olda", "Sk#9x"));
    // Opened anew because the list was filled before Olda was written.
    Open("Carl", 3);
    Select("Olda");
    // Carl's level 3 is above Olda's 2, which would otherwise enable this button, as it does for
    // Dave in the table.
    EXPECT_FALSE(admin->IsEnabled(IDC_ADMIN_CHANGE_PASSWORD));
    EXPECT_TRUE(admin->IsEnabled(IDC_ADMIN_SET_PASSWORD));
    // Buttons refuse when disabled, without asking anything.
    Open("Bert", 2);
    Select("Carl");
    // The handlers are called directly, past the disabled buttons, so each has to check the
    // permission itself. For the removal that means returning before the question.
    admin->OnRemoveUser();
    admin->OnSetPassword();
    admin->OnChangePassword();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(dialogs.changeRuns, 0);
    EXPECT_EQ(CPasswordFile::LookUp("Carl"), CachedEntry("Carlpw", 3, "Carl"));
}

TEST_F(UserAdminTest, MissingFileIsReportedAndCreatedEmpty) {
    std::filesystem::remove(PwdPath());
    QueueAnswers({usertest::kBoxNoUser});
    Open("Carl", 3);
    EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{usertest::kBoxNoUser});
    // The new file has no bytes at all, not even the section line.
    EXPECT_EQ(PwdBytes(), "");
    EXPECT_EQ(Mode(PwdPath()), 0600);
    EXPECT_TRUE(admin->GetItems().empty());
    // -1 stands for no selection, and with nobody selected even level 3 gets none of the three
    // buttons below.
    EXPECT_EQ(admin->GetSelection(), -1);
    EXPECT_FALSE(admin->IsEnabled(IDC_ADMIN_CHANGE_PASSWORD));
    EXPECT_FALSE(admin->IsEnabled(IDC_ADMIN_SET_PASSWORD));
    EXPECT_FALSE(admin->IsEnabled(IDC_ADMIN_REMOVE_USER));
}

TEST_F(UserAdminTest, InstallUser) {
    dialogs.install = [](CLoginLogic& login) {
        EXPECT_EQ(login.GetMode(), CLoginLogic::kNewUserMode);
        EXPECT_TRUE(login.IsEnabled(IDC_LOGIN_SPECIALIST));  // the creator has level 3
        login.OnEditChange(IDC_LOGIN_USER_NAME, "Emil");
        login.OnEditChange(IDC_LOGIN_PASSWORD, "Emilpw");
        login.OnRadio(IDC_LOGIN_SPECIALIST);
        login.OnOK();
    };
    Open("Carl", 3);
    admin->OnInstallUser();
    EXPECT_EQ(dialogs.installRuns, 1);
    // The profile is switched back for the length of the install dialog and then to the password
    // file again, which the next line checks.
    EXPECT_EQ(dialogs.profileDuringInstall, "station.rsx");  // the previous file while it runs
    EXPECT_EQ(profile.GetFileName(), PwdPath().c_str());
    EXPECT_EQ(ItemTexts(*admin).back(), "Emil\t2");
    const std::string bytes = PwdBytes();
    ExpectFileForm(bytes);
    // Compares from "Emil=" to the end of the file, so it also proves that the new user is the
    // last line and that nothing follows it.
    EXPECT_EQ(bytes.substr(bytes.find("Emil=")), "Emil=" + std::string(CPasswordFile::LookUp("Emil")) + "\r\n");
    // The check returns the user's level when the password fits, here 2 for the specialist chosen
    // in the script.
    EXPECT_EQ(CheckPasswordEntry("Emilpw", CPasswordFile::LookUp("Emil"), "Emil"), 2);
    // Cancel in the install dialog leaves the list and file alone.
    dialogs.install = nullptr;
    admin->OnInstallUser();
    EXPECT_EQ(PwdBytes(), bytes);

    // Leaving the administration has to restore the profile that was active before it opened.
    admin->OnReturn();
    EXPECT_EQ(admin->GetResult(), IDOK);
    EXPECT_EQ(profile.GetFileName(), "station.rsx");
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(UserAdminTest, ChangeOwnPasswordNeedsTheCurrentOne) {
    // Plays one wrong and one right attempt in the same dialog. The new fields stay locked until
    // the current password has been accepted.
    dialogs.change = [](CChangePasswordLogic& dlg) {
        EXPECT_FALSE(dlg.IsSetMode());
        EXPECT_FALSE(dlg.IsEnabled(IDC_CHANGE_NEW));
        EXPECT_EQ(dlg.TakeFocusRequest(), IDC_CHANGE_CURRENT);
        dlg.OnSetFocus(IDC_CHANGE_CURRENT);
        dlg.OnEditChange(IDC_CHANGE_CURRENT, "guess");
        // The old field loses the focus before the new one gets it, the order in which Windows
        // reports a move.
        dlg.OnKillFocus(IDC_CHANGE_CURRENT);
        dlg.OnSetFocus(IDC_CHANGE_NEW);  // a wrong current password sends the focus back
        EXPECT_FALSE(dlg.IsEnabled(IDC_CHANGE_NEW));
        EXPECT_FALSE(dlg.IsEnabled(IDC_CHANGE_REENTER));
        EXPECT_EQ(dlg.TakeFocusRequest(), IDC_CHANGE_CURRENT);
        dlg.OnSetFocus(IDC_CHANGE_CURRENT);
        dlg.OnEditChange(IDC_CHANGE_CURRENT, "Bertpw");
        dlg.OnKillFocus(IDC_CHANGE_CURRENT);
        dlg.OnSetFocus(IDC_CHANGE_NEW);
        EXPECT_TRUE(dlg.IsEnabled(IDC_CHANGE_NEW));
        // 0 means that no move of the focus is wanted, so the user stays in the field he went to.
        EXPECT_EQ(dlg.TakeFocusRequest(), 0);
        dlg.OnEditChange(IDC_CHANGE_NEW, "Newbert");
        dlg.OnEditChange(IDC_CHANGE_REENTER, "Newbert");
        EXPECT_TRUE(dlg.IsEnabled(IDOK));
        EXPECT_TRUE(dlg.OnOK());
    };
    Open("Bert", 2);
    Select("Bert");
    admin->OnChangePassword();
    EXPECT_EQ(dialogs.changeRuns, 1);
    const CString entry = CPasswordFile::LookUp("Bert");
    EXPECT_EQ(CheckPasswordEntry("Newbert", entry, "Bert"), 2);  // the level stays
    // 0 is the answer for a password that does not fit, so the old one no longer works.
    EXPECT_EQ(CheckPasswordEntry("Bertpw", entry, "Bert"), 0);
    // The selection stays with the user after the change and does not fall back to Anna, the first
    // in the list.
    EXPECT_EQ(admin->GetSelectedUser(), "Bert");
    ExpectFileForm(PwdBytes());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(UserAdminTest, SetPasswordOfALowerUserRepairsAnOldEntry) {
    ASSERT_TRUE(CPasswordFile::WriteUser("Olda", "Sk#9x"));
    // In set mode the current password is not asked for: its field is locked, the new one is open
    // at once and gets the focus.
    dialogs.change = [](CChangePasswordLogic& dlg) {
        EXPECT_TRUE(dlg.IsSetMode());
        EXPECT_FALSE(dlg.IsEnabled(IDC_CHANGE_CURRENT));
        EXPECT_TRUE(dlg.IsEnabled(IDC_CHANGE_NEW));
        EXPECT_EQ(dlg.TakeFocusRequest(), IDC_CHANGE_NEW);
        dlg.OnEditChange(IDC_CHANGE_NEW, "Oldapw");
        dlg.OnEditChange(IDC_CHANGE_REENTER, "Oldapw");
        EXPECT_TRUE(dlg.OnOK());
    };
    Open("Carl", 3);
    Select("Olda");
    admin->OnSetPassword();
    const CString entry = CPasswordFile::LookUp("Olda");
    EXPECT_TRUE(IsHashedEntry(entry));
    EXPECT_EQ(CheckPasswordEntry("Oldapw", entry, "Olda"), 2);
    // The note about the old format goes once the entry is hashed, while the level 2 of the old
    // entry is kept.
    EXPECT_EQ(admin->GetItemText(IndexOf(*admin, "Olda")), "Olda\t2");
    EXPECT_EQ(admin->GetSelectedUser(), "Olda");
    // A cancelled dialog writes nothing.
    const std::string bytes = PwdBytes();
    dialogs.change = nullptr;
    admin->OnSetPassword();
    EXPECT_EQ(PwdBytes(), bytes);
}

TEST_F(UserAdminTest, RemoveUser) {
    // The expected entries are worked out beforehand so that the whole file can be compared byte
    // by byte, which shows that the other users' lines are not touched.
    const std::string a = CachedEntry("Annapw", 1, "Anna").Str();
    const std::string b = CachedEntry("Bertpw", 2, "Bert").Str();
    const std::string c = CachedEntry("Carlpw", 3, "Carl").Str();
    const std::string d = CachedEntry("Davepw", 2, "Dave").Str();
    const Box question{"Do you really want to remove the user \"Bert\"?", "! Attention !", MB_YESNO | MB_ICONERROR};

    Open("Carl", 3);
    Select("Bert");
    boxes.Answer(IDNO);
    admin->OnRemoveUser();
    EXPECT_EQ(BoxesOf(boxes), std::vector<Box>{question});
    // After No the file still has all four lines in the order in which the users were added.
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\nAnna=" + a + "\r\nBert=" + b + "\r\nCarl=" + c + "\r\nDave=" + d + "\r\n");

    boxes.Answer(IDYES);
    admin->OnRemoveUser();
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\nAnna=" + a + "\r\nCarl=" + c + "\r\nDave=" + d + "\r\n");
    EXPECT_EQ(ItemTexts(*admin), (std::vector<std::string>{"Anna\t1", "Carl\t3", "Dave\t2"}));
    // Rewriting the file must not loosen its permissions: owner only, as for a newly made one.
    EXPECT_EQ(Mode(PwdPath()), 0600);

    // The master removes everybody: the section line stays.
    Open("Boss", 4);
    for (const char* name : {"Anna", "Carl", "Dave"}) {
        // Selected by name each time, because every removal shifts the positions in the list.
        Select(name);
        boxes.Answer(IDYES);
        admin->OnRemoveUser();
    }
    EXPECT_EQ(PwdBytes(), "[PASSWORT]\r\n");
    EXPECT_TRUE(admin->GetItems().empty());
}

TEST_F(UserAdminTest, RemoveWhenTheFileHasGone) {
    Open("Carl", 3);
    Select("Anna");
    // The file goes after the list was filled, so Anna is still shown and can be selected although
    // her entry no longer exists.
    std::filesystem::remove(PwdPath());
    // The first box only supplies the Yes to the question; its text is not compared below, only
    // the two messages after it are.
    QueueAnswers({Box{}.Answered(IDYES), usertest::kBoxNoUser, usertest::kBoxNoUser});
    admin->OnRemoveUser();
    // 61011 for the removal, 61011 again when the list is filled (and the file made empty).
    EXPECT_EQ(boxes.Count(), 3u);
    EXPECT_EQ(BoxesOf(boxes)[1], usertest::kBoxNoUser);
    EXPECT_EQ(BoxesOf(boxes)[2], usertest::kBoxNoUser);
    EXPECT_EQ(PwdBytes(), "");
    EXPECT_TRUE(admin->GetItems().empty());
}

// ---- the change-password dialog's logic ----

struct NewPasswordCase {
    const char* entered;
    const char* repeated;
    BOOL ok;
};

TEST_F(UserAdminTest, ChangePasswordOkNeedsTwoEqualCharactersOrMore) {
    const NewPasswordCase cases[] = {
        {"a", "a", FALSE}, {"ab", "ab", TRUE}, {"ab", "ac", FALSE}, {"abc", "", FALSE}, {"", "", FALSE}, {"a=b", "ab", TRUE},  // '=' is taken out again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entered) + "/" + c.repeated);
        // Built without a check function, the dialog asks for no current password, so OK depends
        // on the two new fields alone.
        CChangePasswordLogic dlg;
        dlg.OnInitDialog();
        dlg.OnEditChange(IDC_CHANGE_NEW, c.entered);
        dlg.OnEditChange(IDC_CHANGE_REENTER, c.repeated);
        dlg.OnKillFocus(IDC_CHANGE_REENTER);
        EXPECT_EQ(dlg.IsEnabled(IDOK), c.ok);
        // OnOK is called even where the button is disabled: it has to refuse by itself and leave
        // the result at 0, which means the dialog is still open.
        EXPECT_EQ(dlg.OnOK(), c.ok);
        EXPECT_EQ(dlg.GetResult(), c.ok ? IDOK : 0);
    }
}

TEST_F(UserAdminTest, ChangePasswordChecksTheCurrentOneAgainAtOk) {
    int checks = 0;
    // Counts its calls, so the test can tell when the dialog asks for a check as well as what it
    // does with the answer.
    CChangePasswordLogic dlg([&](const CString& current) {
        ++checks;
        return current == "right";
    });
    dlg.OnInitDialog();
    dlg.OnEditChange(IDC_CHANGE_CURRENT, "right");
    dlg.OnSetFocus(IDC_CHANGE_NEW);
    dlg.OnEditChange(IDC_CHANGE_NEW, "newpw");
    dlg.OnEditChange(IDC_CHANGE_REENTER, "newpw");
    // The current password is changed afterwards: OK refuses.
    dlg.OnEditChange(IDC_CHANGE_CURRENT, "wrong");
    EXPECT_FALSE(dlg.OnOK());
    EXPECT_FALSE(dlg.IsEnabled(IDOK));
    EXPECT_EQ(dlg.TakeFocusRequest(), IDC_CHANGE_CURRENT);
    // One check accepted "right" before the new password was typed, the second came from OK and
    // saw "wrong". Typing alone causes none.
    EXPECT_EQ(checks, 2);
    // Sixteen characters in a field: the last goes with a beep.
    dlg.OnEditChange(IDC_CHANGE_NEW, "0123456789abcdef");
    // Fifteen characters are the limit: of the 16 entered, the final "f" is dropped.
    EXPECT_EQ(dlg.GetText(IDC_CHANGE_NEW), CString("0123456789abcde"));
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(dlg.GetSavedText().IsEmpty());
}

// A password file that cannot be read for a change (here: grown beyond the largest file the
// program reads while the command's dialog was open) is reported by every command that writes
// it, with the file's name and the reason; the file stays as it was and nothing changes.
TEST_F(UserAdminTest, AFileThatCannotBeWrittenIsReportedByEveryChange) {
    const Box cannotWrite = usertest::FileErrorBox(PwdPath(), "larger than 64 MB");
    const Box removeQuestion{"Do you really want to remove the user \"Anna\"?", "! Attention !", MB_YESNO | MB_ICONERROR};
    std::uintmax_t size = 0;
    // Growing the file only appends zeros, so cutting it back to the remembered size restores the
    // original content exactly. It runs after the administration has opened, since the list needs
    // a readable file.
    auto breakFile = [&] {
        size = std::filesystem::file_size(PwdPath());
        std::filesystem::resize_file(PwdPath(), plat::kMaxReadBytes + 1);  // sparse: no real bytes
    };
    dialogs.install = [&](CLoginLogic& login) {
        usertest::Fill(login, "Emil", "Emilpw");
        breakFile();
        // The install dialog writes the user itself during OK, so the error shows up here and OK
        // fails.
        EXPECT_FALSE(login.OnOK());
        EXPECT_EQ(login.GetResult(), 0);  // the dialog stays for another try
        login.OnCancel();
    };
    dialogs.change = [&](CChangePasswordLogic& dlg) {
        // Only the change of one's own password asks for the current one; the script serves both
        // modes, and setting Anna's password skips this step.
        if (!dlg.IsSetMode()) {
            dlg.OnEditChange(IDC_CHANGE_CURRENT, "Carlpw");
            dlg.OnKillFocus(IDC_CHANGE_CURRENT);
        }
        dlg.OnEditChange(IDC_CHANGE_NEW, "Fresh1");
        dlg.OnEditChange(IDC_CHANGE_REENTER, "Fresh1");
        breakFile();
        // Unlike the install dialog, this one accepts: it only takes the new password, and the
        // administration meets the error when it writes after the dialog has closed.
        EXPECT_TRUE(dlg.OnOK());
    };
    const struct {
        const char* what;
        const char* selected;
        void (CUserAdminLogic::*command)();
        // Used twice: as the queue of answers and as the exact list of boxes expected afterwards.
        std::vector<Box> boxes;
    } cases[] = {
        {"install user", "Anna", &CUserAdminLogic::OnInstallUser, {cannotWrite}},
        {"set password", "Anna", &CUserAdminLogic::OnSetPassword, {cannotWrite}},
        {"change own password", "Carl", &CUserAdminLogic::OnChangePassword, {cannotWrite}},
        {"remove user", "Anna", &CUserAdminLogic::OnRemoveUser, {removeQuestion.Answered(IDYES), cannotWrite}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open("Carl", 3);
        Select(c.selected);
        // Drops the boxes of the previous case, so that the comparison below sees only those of
        // this command.
        boxes.ClearRequests();
        QueueAnswers(c.boxes);
        // Removing runs no sub-dialog whose script could break the file, so it is done just before
        // the command.
        if (c.command == &CUserAdminLogic::OnRemoveUser) breakFile();
        ((*admin).*c.command)();
        EXPECT_EQ(BoxesOf(boxes), c.boxes);
        // The size is still the enlarged one, so the failed command has neither replaced nor
        // shortened the file.
        EXPECT_EQ(std::filesystem::file_size(PwdPath()), plat::kMaxReadBytes + 1);
        std::filesystem::resize_file(PwdPath(), size);
        // Reads the repaired file again before the lookups, and leaves a usable state for the next
        // case.
        ASSERT_TRUE(CPasswordFile::Load());
        EXPECT_EQ(CheckPasswordEntry("Annapw", CPasswordFile::LookUp("Anna"), "Anna"), 1);
        EXPECT_EQ(CheckPasswordEntry("Carlpw", CPasswordFile::LookUp("Carl"), "Carl"), 3);
        EXPECT_TRUE(CPasswordFile::LookUp("Emil").IsEmpty());
    }
}

// A password file that is there but cannot be read (a file the user may not read, or a pipe, a
// device, a folder or a link loop in its place): opening the administration says so with the
// file and the reason, the list stays empty, and "Install user" names the reason again; the
// thing there is left as it was.
TEST_F(UserAdminTest, AnUnreadablePasswordFileIsNamedWithTheReason) {
    ::chmod(root.c_str(), 0755);
    ::chmod(SettingsDir().c_str(), 0777);
    // Kept to put the file back after each kind, since the thing made in its place is removed.
    const std::string bytes = PwdBytes();
    dialogs.install = [](CLoginLogic& login) {
        usertest::Fill(login, "Emil", "Emilpw");
        EXPECT_FALSE(login.OnOK());
        login.OnCancel();
    };
    for (const usertest::UnreadableKind& kind : usertest::kUnreadableKinds) {
        SCOPED_TRACE(kind.name);
        const mode_t type = usertest::MakeUnreadable(PwdPath(), kind);
        // The two places word their message differently: the first box comes from opening the
        // administration, the second from the failed installation, both with the same reason.
        const std::vector<Box> expected{usertest::UnreadableBox(PwdPath(), kind.Reason()),
                                        usertest::FileErrorBox(PwdPath(), kind.Reason())};
        boxes.ClearRequests();
        QueueAnswers(expected);
        // Permission bits do not stop a superuser, so the kinds that rely on them have to run
        // without privileges. The folder modes set above let such a user reach the settings folder
        // and write there, which leaves the file itself as the only obstacle.
        usertest::RunAs(kind.unprivileged, [&] {
            Open("Carl", 3);
            EXPECT_TRUE(admin->GetItems().empty());
            admin->OnInstallUser();
        });
        EXPECT_EQ(BoxesOf(boxes), expected);
        EXPECT_EQ(usertest::FileTypeAt(PwdPath()), type) << "left as it was";
        // remove_all also copes with a folder in the file's place, and it removes a link without
        // following it.
        std::filesystem::remove_all(PwdPath());
        usertest::WriteBytes(PwdPath(), bytes);
    }
}

// A password file that cannot be made (a settings folder the user may not write, one below a
// file) is reported with the reason when the administration opens and again by "Install user".
TEST_F(UserAdminTest, APasswordFileThatCannotBeMadeIsNamedWithTheReason) {
    ::chmod(root.c_str(), 0755);
    // A plain file used as if it were a folder: any path below it fails with ENOTDIR, whatever the
    // user's rights.
    usertest::WriteBytes(root + "/file", "");
    const struct {
        const char* what;
        std::string folder;
        std::string reason;
        bool unprivileged;
    } cases[] = {
        {"read-only settings folder", SettingsDir(), std::strerror(EACCES), true},
        {"settings folder below a file", root + "/file/settings", std::strerror(ENOTDIR), false},
    };
    dialogs.install = [](CLoginLogic& login) {
        usertest::Fill(login, "Emil", "Emilpw");
        EXPECT_FALSE(login.OnOK());
        login.OnCancel();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file has to go before the folder is made read-only, because deleting needs write
        // permission on the folder. In the second round it is already gone, and remove then simply
        // does nothing.
        std::filesystem::remove(PwdPath());
        ::chmod(SettingsDir().c_str(), 0555);
        // Makes the password file's path lie in the folder of this case, so the administration
        // looks for it there and tries to create it there.
        CMirexFile::SetWindowsDir(c.folder.c_str());
        const std::string path = c.folder + "/quillnet.pwd";
        // Opening gives two boxes, one for the missing file and one for the failure to make it;
        // the installation then adds the third with the same path and reason.
        const std::vector<Box> expected{usertest::kBoxNoUser, usertest::FileErrorBox(path, c.reason),
                                        usertest::FileErrorBox(path, c.reason)};
        boxes.ClearRequests();
        QueueAnswers(expected);
        usertest::RunAs(c.unprivileged, [&] {
            Open("Carl", 3);
            admin->OnInstallUser();
        });
        EXPECT_EQ(BoxesOf(boxes), expected);
        // No half-made file may stay behind after the failed attempts.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    ::chmod(SettingsDir().c_str(), 0700);
}

}  // namespace
