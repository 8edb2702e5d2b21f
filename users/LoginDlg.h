#pragma once
// The login dialog (IDD 180 "Login") over CLoginLogic.
//
// Log-in mode: user name and password; OK checks them and sets the session's access level and
// user name (LoginLogic.h). New-user mode: the "Install user" dialog of the user
// administration, with the group "Access" (Maintenance, Specialist). The dialog forwards every
// control change to the logic and shows the logic's state (DlgLogicView.h).
//
// Controls: group box 1295 "Access" with the radio buttons 1122 "Maintenance" and 1123
// "Specialist"; "User Name:" edit 1605; label 1294 "Password:" and edit 1602 (password style);
// default button IDOK "&Done"; IDCANCEL "Cancel". In log-in mode the dialog is shorter: the
// hidden group would leave an empty band.

#include <functional>
#include <memory>

#include "dialogKit/DlgLogicView.h"
#include "users/LoginLogic.h"

class CLoginDlg : public CFieldLogicDlg<app::CLoginLogic> {
public:
    // Log-in mode: CLoginLogic::kLogInMode and 0; new-user mode: kNewUserMode and the level of
    // the user who installs. The session defaults to the installed one.
    CLoginDlg(CWnd* pParent, int mode, int creatorLevel, app::IUserSession& session = app::g_userSession.Get());
    // A dialog over a logic object of the caller (the user administration's install step).
    CLoginDlg(CWnd* pParent, app::CLoginLogic& logic);
    ~CLoginDlg() override;

    app::CLoginLogic& Logic() { return m_rLogic; }

    // The dialog's template: the full one, or the shorter one of log-in mode.
    static const plat::DialogTemplate& Template(int mode);

protected:
    void ForwardClick(int id) override;

private:
    CLoginDlg(CWnd* pParent, std::unique_ptr<app::CLoginLogic> logic);

    std::unique_ptr<app::CLoginLogic> m_ownLogic;
};

namespace app {

// Runs the login dialog in log-in mode over the installed session (start-up and "&Change
// User"); answers IDOK or IDCANCEL (-1 when the dialog could not be shown). The parent defaults
// to the main window.
int RunLoginDialog(CWnd* pParent = nullptr);

// Replaces what RunLoginDialog runs (a test stands in for the person); an empty function
// restores the dialog. Answers the runner installed before (empty: the dialog).
using LoginDialogRunner = std::function<int(CWnd* pParent)>;
LoginDialogRunner SetLoginDialogRunner(LoginDialogRunner runner);

}  // namespace app
