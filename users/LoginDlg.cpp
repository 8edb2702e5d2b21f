/*
 * Shows the login dialog in either of its two modes over a CLoginLogic, which makes the decisions.
 * The mode picks the template, and the logic is either built and owned by the dialog or lent by
 * the caller. RunLoginDialog is the entry for logging in and hands over to a replacement runner
 * when one is installed.
 */
#include "users/LoginDlg.h"

#include <utility>

#include "platform/ui/App.h"

using app::CLoginLogic;

namespace {

const plat::DialogTemplate kLoginTemplate = {
    app::IDD_LOGIN,
    "Login",
    {0, 0, 220, 91},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "User Name:", {7, 9, 50, 8}},
        {plat::Ctl::Edit, app::IDC_LOGIN_USER_NAME, "", {60, 7, 95, 12}},
        {plat::Ctl::Static, app::IDC_LOGIN_PASSWORD_LABEL, "Password:", {7, 27, 50, 8}},
        {plat::Ctl::Edit, app::IDC_LOGIN_PASSWORD, "", {60, 25, 95, 12}, ES_PASSWORD},
        {plat::Ctl::GroupBox, app::IDC_LOGIN_ACCESS_GROUP, "Access", {7, 44, 148, 40}},
        {plat::Ctl::RadioButton, app::IDC_LOGIN_MAINTENANCE, "Maintenance", {15, 56, 100, 10}},
        {plat::Ctl::RadioButton, app::IDC_LOGIN_SPECIALIST, "Specialist", {15, 69, 100, 10}},
        {plat::Ctl::DefPushButton, IDOK, "&Done", {163, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {163, 25, 50, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterLogin(kLoginTemplate);

// Log-in mode hides the group "Access" below the fields; the dialog ends above it.
const plat::DialogTemplate kLogInModeTemplate = [] {
    plat::DialogTemplate t = kLoginTemplate;
    // The password edit ends at y 37 and the hidden group starts at 44, so a height of 45 keeps
    // both fields and both buttons visible.
    t.rect.cy = 45;
    return t;
}();

// The function-local static is built on first use, so a runner can be set before this unit's own
// globals are initialised.
app::LoginDialogRunner& Runner() {
    static app::LoginDialogRunner runner;
    return runner;
}

}  // namespace

const plat::DialogTemplate& CLoginDlg::Template(int mode) {
    return mode == CLoginLogic::kLogInMode ? kLogInModeTemplate : kLoginTemplate;
}

CLoginDlg::CLoginDlg(CWnd* pParent, int mode, int creatorLevel, app::IUserSession& session)
    : CLoginDlg(pParent, std::make_unique<CLoginLogic>(mode, creatorLevel, session)) {}

// The base is initialised before m_ownLogic, so `*logic` is still valid there; the move changes
// the owner, not the object's address.
CLoginDlg::CLoginDlg(CWnd* pParent, std::unique_ptr<CLoginLogic> logic)
    : CFieldLogicDlg(Template(logic->GetMode()), pParent, *logic), m_ownLogic(std::move(logic)) {}

CLoginDlg::CLoginDlg(CWnd* pParent, CLoginLogic& logic)
    : CFieldLogicDlg(Template(logic.GetMode()), pParent, logic) {}

// Members die before the base class, so without this step an owned logic would be gone while its
// window still existed.
CLoginDlg::~CLoginDlg() {
    // The window goes before the logic it shows.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

void CLoginDlg::ForwardClick(int id) {
    if (id == app::IDC_LOGIN_MAINTENANCE || id == app::IDC_LOGIN_SPECIALIST) {
        m_rLogic.OnRadio(id);
    }
}

namespace app {

int RunLoginDialog(CWnd* pParent) {
    if (Runner()) {
        return Runner()(pParent);
    }
    CLoginDlg dlg(pParent, CLoginLogic::kLogInMode, 0);
    return int(dlg.DoModal());
}

LoginDialogRunner SetLoginDialogRunner(LoginDialogRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

}  // namespace app
