/*
 * Gives the change-password logic its window: a fixed template with three password fields, and a
 * caption that depends on the mode. The caller owns the logic, which must outlive the dialog and
 * holds the new password after IDOK.
 */
#include "users/PasswordDlg.h"

namespace {

const plat::DialogTemplate kChangePasswordTemplate = {
    app::IDD_CHANGE_PASSWORD,
    "Change Password",
    {0, 0, 226, 62},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Current Password:", {7, 9, 70, 8}},
        {plat::Ctl::Edit, app::IDC_CHANGE_CURRENT, "", {80, 7, 80, 12}, ES_PASSWORD},
        {plat::Ctl::Static, IDC_STATIC, "New Password:", {7, 27, 70, 8}},
        {plat::Ctl::Edit, app::IDC_CHANGE_NEW, "", {80, 25, 80, 12}, ES_PASSWORD},
        {plat::Ctl::Static, IDC_STATIC, "Re-enter Password:", {7, 45, 70, 8}},
        {plat::Ctl::Edit, app::IDC_CHANGE_REENTER, "", {80, 43, 80, 12}, ES_PASSWORD},
        {plat::Ctl::DefPushButton, IDOK, "&Return", {169, 7, 50, 14}},
        {plat::Ctl::PushButton, IDCANCEL, "Cancel", {169, 25, 50, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterChangePassword(kChangePasswordTemplate);

}  // namespace

CChangePasswordDlg::CChangePasswordDlg(CWnd* pParent, app::CChangePasswordLogic& logic)
    : CFieldLogicDlg(kChangePasswordTemplate, pParent, logic) {}

BOOL CChangePasswordDlg::OnInitDialog() {
    // The base class sets up the dialog first; its answer about the focus is passed on unchanged.
    const BOOL focusFirst = CFieldLogicDlg::OnInitDialog();
    // The template carries the caption for change mode, so only set mode has to replace it.
    if (m_rLogic.IsSetMode()) {
        CString caption;
        caption.LoadString(app::IDS_SET_PASSWORD);
        SetWindowText(caption);
    }
    return focusFirst;
}
