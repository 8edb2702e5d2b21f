#pragma once
// The logic of the user administration dialog (IDD 181 "Change Password / Install User"),
// without the window.
//
// The list shows the users of the password file, "name<TAB>level" (tab stop at 110 dialog
// units); an entry of the old scrambled format gets a mark after its level. Buttons, for the
// selected user:
//   "Change password" (1512): the selected user is the logged-in user or of a lower level; the
//     user's current password must be entered (checked against the stored hash).
//   "Set password" (1513, formerly "Read password"): the selected user is of a lower level; a
//     new password is set without the old one. Passwords are never shown.
//   "Remove user" (1412): the selected user is of a lower level and not the logged-in user.
//   "Install user" (1514): the current level is 2 or more; runs the login logic in new-user
//     mode (which refuses an existing name unless that user's level is below the installer's).
// "Return" (IDOK) makes the previous profile file current again.
//
// The sub-dialogs are run through IUserAdminDialogs: the window layer shows the real dialogs
// driven by the logic objects it is given; tests drive them directly.

#include <vector>

#include "users/LoginLogic.h"
#include "users/PasswordChangeLogic.h"
#include "users/PasswordFile.h"
#include "users/PasswordInput.h"

namespace app {

// Controls of IDD 181.
constexpr int IDD_USER_ADMIN = 181;
constexpr int IDC_ADMIN_USER_LIST = 1706;
constexpr int IDC_ADMIN_CHANGE_PASSWORD = 1512;
constexpr int IDC_ADMIN_SET_PASSWORD = 1513;
constexpr int IDC_ADMIN_INSTALL_USER = 1514;
constexpr int IDC_ADMIN_REMOVE_USER = 1412;
// The list's one tab stop, in dialog units.
constexpr int kAdminListTabStop = 110;

class IUserAdminDialogs {
public:
    virtual ~IUserAdminDialogs() = default;
    // Runs the change-password dialog with this logic; answers IDOK or IDCANCEL.
    virtual int RunChangePassword(CChangePasswordLogic& logic) = 0;
    // Runs the login dialog in new-user mode with this logic; answers IDOK or IDCANCEL.
    virtual int RunInstallUser(CLoginLogic& logic) = 0;
};

class CUserAdminLogic : public CDialogLogic {
public:
    struct Item {
        CString name;
        int level = 0;
        BOOL oldFormat = FALSE;  // the entry cannot log in until a new password is set
    };

    CUserAdminLogic(const CString& currentUser, int currentLevel, IUserAdminDialogs& dialogs);

    // Disables "Install user" below level 2, remembers the current profile file, makes the
    // password file current and fills the list.
    void OnInitDialog();
    // A list item was selected (-1: none).
    void OnSelect(int index);
    void OnChangePassword();
    void OnSetPassword();
    void OnInstallUser();
    void OnRemoveUser();
    // "Return": the previous profile file becomes current again; the dialog ends with IDOK.
    void OnReturn();

    const std::vector<Item>& GetItems() const { return m_items; }
    // The list text of an item: name, tab, level (and the old-format mark).
    CString GetItemText(int index) const;
    int GetSelection() const { return m_nSelection; }
    CString GetSelectedUser() const { return m_strSelectedUser; }
    int GetSelectedLevel() const { return m_nSelectedLevel; }
    CString GetSavedText() const { return m_passwordFile.GetSavedText(); }

private:
    void FillList();
    BOOL SelectedIsLower() const;
    BOOL SelectedIsSelf() const;
    BOOL SelectedIsOldFormat() const;
    // Runs the change-password logic and stores the new password of the selected user.
    void StoreNewPassword(CChangePasswordLogic& logic);

    CPasswordFile m_passwordFile;
    CString m_strCurrentUser;
    CString m_strSelectedUser;
    int m_nCurrentLevel;
    int m_nSelectedLevel = 0;
    int m_nSelection = -1;
    std::vector<Item> m_items;
    IUserAdminDialogs& m_dialogs;
};

}  // namespace app
