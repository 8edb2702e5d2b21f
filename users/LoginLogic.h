#pragma once
// The logic of the login dialog (IDD 180 "Login"), without the window.
//
// Log-in mode: asks for a user name and a password, checks them against the password file or
// the master login and sets the session's access level and user name. New-user mode (the
// "Install user" dialog of the user administration): asks for a new user's name, password and
// level and writes the user into the password file.
//
// The dialog calls the On* functions from its handlers and then shows the state the logic
// answers (CDialogLogic). Field changes go through OnEditChange, which answers the field's text
// after the fields' rules; the dialog puts that text back into the control.
//
// Outcomes of OK in log-in mode:
//   file user, right password, level 1-3: that level and name; "Your admittance level is: %1";
//   master user, right password: level 4, shown as SUPERVISOR;
//   unknown user, wrong password, an entry of another level, an entry of the old format: the
//     login has failed: level 0, no user name; the question "Wrong password ! Try again ?"
//     (Yes keeps the dialog open; an old-format entry is reported instead of asking), then
//     "Your admittance level is: MONITOR".
//   no password file in any place, any name but the master's: 61011 "User not installed or
//     can't find file Quillnet.PWD" (when the password field is entered and at OK); the dialog
//     stays open, OK disabled, the focus back in the user name.
// Cancel changes nothing.
//
// New-user mode: the level is 1 ("Maintenance") or 2 ("Specialist", only for creators of level
// 3 or more), one higher for a creator of level 4. Leaving the name field and OK refuse a name
// the password file cannot store (61017: a character outside its set, a line break, a '[' at
// the start); OK checks the name again (3 to 15 characters, the last a letter, no '^' or '=')
// and refuses a name that already has an entry unless that user's level is below the creator's;
// then it writes the entry and saves the file. A file that cannot be written is reported
// (CPasswordFile::WriteUser) and the dialog stays open.

#include "users/AccessLevel.h"
#include "users/PasswordFile.h"
#include "users/PasswordHash.h"
#include "users/PasswordInput.h"

namespace app {

// Controls of IDD 180.
constexpr int IDD_LOGIN = 180;
constexpr int IDC_LOGIN_ACCESS_GROUP = 1295;
constexpr int IDC_LOGIN_MAINTENANCE = 1122;
constexpr int IDC_LOGIN_SPECIALIST = 1123;
constexpr int IDC_LOGIN_PASSWORD_LABEL = 1294;
constexpr int IDC_LOGIN_PASSWORD = 1602;
constexpr int IDC_LOGIN_USER_NAME = 1605;

// New users need this many characters in name and password.
constexpr int kMinNewUserLength = 3;

class CLoginLogic : public CDialogLogic {
public:
    enum Mode { kNewUserMode = 0,
                kLogInMode = 1 };

    // Start-up and "Change User" pass kLogInMode and 0; the user administration passes
    // kNewUserMode and the current access level.
    CLoginLogic(int mode, int creatorLevel, IUserSession& session = g_userSession.Get());

    // Remembers the current profile file, makes the password file current and reads it; sets
    // up the controls of the mode.
    void OnInitDialog();
    // A field changed (IDC_LOGIN_USER_NAME or IDC_LOGIN_PASSWORD): answers its text after the
    // rules; `caret` (characters, may be null) follows the text.
    CString OnEditChange(int id, const CString& text, int* caret = nullptr);
    void OnSetFocus(int id);
    void OnKillFocus(int id);
    // A radio button of the group "Access" was clicked.
    void OnRadio(int id);
    // TRUE when the dialog ends with IDOK.
    BOOL OnOK();
    void OnCancel();

    int GetMode() const { return m_nMode; }
    CString GetUserNameField() const { return m_strUserName; }
    CString GetPasswordField() const { return m_strPassword; }
    // The profile file that was current when the dialog opened.
    CString GetSavedText() const { return m_passwordFile.GetSavedText(); }
    BOOL IsNoSuchUser() const { return m_bNoSuchUser; }
    BOOL IsNameAccepted() const { return m_bNameAccepted; }

private:
    // The user check of log-in mode; TRUE when the user is the master or has an entry.
    BOOL CheckUser();
    BOOL OnOKLogIn();
    BOOL OnOKNewUser();
    // A new user's name: 3 to 15 characters, the last a letter. Shows 61005 when it is not.
    BOOL CheckNewUserName();
    // The existing entry of the new user's name does not stand in the way: none, the master
    // name, or a user of a level below the creator's. Shows 61016 otherwise.
    BOOL CheckNewUserFree();
    // Failed log-in: level 0, no user name.
    void FailLogIn();
    void ShowLevelAndClose(int level);
    int NewUserLevel() const;

    CPasswordFile m_passwordFile;
    CString m_strPassword;
    CString m_strUserName;
    int m_nCreatorLevel;
    BOOL m_bNoSuchUser = TRUE;
    // The last user check found the password file missing or unreadable (and said so).
    BOOL m_bFileFailed = FALSE;
    int m_nMode;
    BOOL m_bNameAccepted = FALSE;
    IUserSession& m_session;
    MasterLogin m_master;
};

}  // namespace app
