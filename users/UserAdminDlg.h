#pragma once
// The user administration dialog (IDD 181 "Change Password / Install User") over
// CUserAdminLogic: the list 1706 of the installed users ("name<TAB>level"), "Return" (IDOK),
// "Change password" (1512), "Set password" (1513), "Install user" (1514) and "Remove user"
// (1412). Changing or setting a password runs the change-password dialog (IDD 182), installing
// a user the login dialog in new-user mode (IDD 180), both over the logic objects the
// administration hands them. Closing the dialog by its close box is "Return" too.

#include "dialogKit/DlgLogicView.h"
#include "users/UserAdminLogic.h"

namespace app {

// Runs the sub-dialogs of the user administration as windows over a parent.
class CUserAdminWindows : public IUserAdminDialogs {
public:
    CWnd* m_pParent = nullptr;

    int RunChangePassword(CChangePasswordLogic& logic) override;
    int RunInstallUser(CLoginLogic& logic) override;
};

// The parts the dialog's window part is built over; they come first.
struct CUserAdminParts {
    CUserAdminParts(const CString& currentUser, int currentLevel) : m_adminLogic(currentUser, currentLevel, m_adminWindows) {}

    CUserAdminWindows m_adminWindows;
    CUserAdminLogic m_adminLogic;
};

}  // namespace app

class CUserAdminDlg : private app::CUserAdminParts, public CDlgLogicView {
public:
    // The logged-in user and the access level (the session's, normally).
    CUserAdminDlg(CWnd* pParent, const CString& currentUser, int currentLevel);
    ~CUserAdminDlg() override;

    app::CUserAdminLogic& Logic() { return m_adminLogic; }

protected:
    BOOL OnInitDialog() override;
    void ForwardInit() override { m_adminLogic.OnInitDialog(); }
    void ForwardClick(int id) override;
    void ForwardSelect(int id, int index) override;
    void ForwardOK() override { m_adminLogic.OnReturn(); }
    void ForwardCancel() override { m_adminLogic.OnReturn(); }
    void ShowMoreState() override;
};
