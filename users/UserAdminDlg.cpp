/*
 * Shows the user administration dialog and passes what the person does to m_adminLogic, which
 * makes the decisions. A click or a list selection arrives with its control id and goes on to the
 * matching method of the logic. In the other direction ShowMoreState copies the logic's items and
 * selection into the list box. When the logic wants a sub-dialog, it calls back through
 * m_adminWindows, which runs it modally over this window.
 */
#include "users/UserAdminDlg.h"

#include <vector>

#include "users/LoginDlg.h"
#include "users/PasswordDlg.h"
#include "platform/ui/Controls.h"

namespace {

// The level column lines up with its label: the list starts at 7 and its tab stop is 110 units in,
// so levels begin near 117. "Level:" stands at 119, the same 2 units further in as "User:" at 9.
// Move the label and kAdminListTabStop together.
const plat::DialogTemplate kUserAdminTemplate = {
    app::IDD_USER_ADMIN,
    "Change Password / Install User",
    {0, 0, 250, 132},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Installed Users:", {7, 7, 100, 8}},
        {plat::Ctl::Static, IDC_STATIC, "User:", {9, 19, 60, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Level:", {119, 19, 40, 8}},
        {plat::Ctl::ListBox, app::IDC_ADMIN_USER_LIST, "", {7, 29, 160, 96}, WS_VSCROLL},
        {plat::Ctl::DefPushButton, IDOK, "Return", {175, 7, 68, 14}},
        {plat::Ctl::PushButton, app::IDC_ADMIN_CHANGE_PASSWORD, "Change password", {175, 29, 68, 14}},
        {plat::Ctl::PushButton, app::IDC_ADMIN_SET_PASSWORD, "Set password", {175, 47, 68, 14}},
        {plat::Ctl::PushButton, app::IDC_ADMIN_INSTALL_USER, "Install user", {175, 65, 68, 14}},
        {plat::Ctl::PushButton, app::IDC_ADMIN_REMOVE_USER, "Remove user", {175, 83, 68, 14}},
    }};

const plat::DialogTemplateRegistration kRegisterUserAdmin(kUserAdminTemplate);

}  // namespace

namespace app {

int CUserAdminWindows::RunChangePassword(CChangePasswordLogic& logic) {
    CChangePasswordDlg dlg(m_pParent, logic);
    return int(dlg.DoModal());
}

int CUserAdminWindows::RunInstallUser(CLoginLogic& logic) {
    CLoginDlg dlg(m_pParent, logic);
    return int(dlg.DoModal());
}

}  // namespace app

// CUserAdminParts is the first base, so m_adminLogic is already built when CDlgLogicView is given
// it. Swapping the two bases would hand over an object that does not exist yet.
CUserAdminDlg::CUserAdminDlg(CWnd* pParent, const CString& currentUser, int currentLevel)
    : CUserAdminParts(currentUser, currentLevel), CDlgLogicView(kUserAdminTemplate, pParent, m_adminLogic) {
    m_adminWindows.m_pParent = this;
}

CUserAdminDlg::~CUserAdminDlg() {
    // The window goes before the logic it shows.
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

BOOL CUserAdminDlg::OnInitDialog() {
    // Item texts hold a tab between name and level, so the tab stop is set before the base class
    // initialises the dialog.
    static_cast<CListBox*>(GetDlgItem(app::IDC_ADMIN_USER_LIST))->SetTabStops(app::kAdminListTabStop);
    return CDlgLogicView::OnInitDialog();
}

void CUserAdminDlg::ForwardClick(int id) {
    switch (id) {
        case app::IDC_ADMIN_CHANGE_PASSWORD:
            m_adminLogic.OnChangePassword();
            break;
        case app::IDC_ADMIN_SET_PASSWORD:
            m_adminLogic.OnSetPassword();
            break;
        case app::IDC_ADMIN_INSTALL_USER:
            m_adminLogic.OnInstallUser();
            break;
        case app::IDC_ADMIN_REMOVE_USER:
            m_adminLogic.OnRemoveUser();
            break;
        default:
            break;
    }
}

// The index goes on unchecked, because OnSelect treats one outside the list as no selection.
void CUserAdminDlg::ForwardSelect(int id, int index) {
    if (id == app::IDC_ADMIN_USER_LIST) {
        m_adminLogic.OnSelect(index);
    }
}

// Brings the list box in line with the logic, but rewrites it only where the two differ, so an
// unchanged list is not emptied and refilled.
void CUserAdminDlg::ShowMoreState() {
    auto* list = static_cast<CListBox*>(GetDlgItem(app::IDC_ADMIN_USER_LIST));
    std::vector<CString> items;
    for (int i = 0; i < int(m_adminLogic.GetItems().size()); ++i) {
        items.push_back(m_adminLogic.GetItemText(i));
    }
    // Equal counts are required first, so the GetText loop below asks only for rows the list box
    // has.
    bool same = list->GetCount() == int(items.size());
    for (int i = 0; same && i < int(items.size()); ++i) {
        CString shown;
        list->GetText(i, shown);
        same = shown == items[size_t(i)];
    }
    if (!same) {
        list->ResetContent();
        for (const CString& item : items) {
            list->AddString(item);
        }
    }
    // ResetContent also drops the list box's selection, so after a refill this sets it again. A
    // selection of -1 leaves no row selected.
    if (list->GetCurSel() != m_adminLogic.GetSelection()) {
        list->SetCurSel(m_adminLogic.GetSelection());
    }
}
