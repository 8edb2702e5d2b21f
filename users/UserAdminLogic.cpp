/*
 * Decides what a logged-in user may do to the other users of the password file, and carries it
 * out. OnInitDialog must run first: it remembers the current profile file, switches to the
 * password file and fills the list. OnSelect then derives the buttons from the selected entry and
 * the current level, and the button handlers check the same enabled state again before they act.
 * After a successful change the list is read anew from the file, so m_items follows what is
 * stored. OnReturn switches back to the remembered profile file.
 */
#include "users/UserAdminLogic.h"

#include "users/PasswordHash.h"
#include "model/ProfileFile.h"

namespace app {

CUserAdminLogic::CUserAdminLogic(const CString& currentUser, int currentLevel, IUserAdminDialogs& dialogs)
    : m_strCurrentUser(currentUser), m_nCurrentLevel(currentLevel), m_dialogs(dialogs) {}

void CUserAdminLogic::OnInitDialog() {
    Enable(IDC_ADMIN_INSTALL_USER, m_nCurrentLevel >= kLevelSpecialist);
    CString setText;
    setText.LoadString(IDS_SET_PASSWORD);
    SetText(IDC_ADMIN_SET_PASSWORD, setText);
    // The name must be saved before MakeCurrent switches files; afterwards the earlier profile
    // file could no longer be asked for, and OnReturn would have nothing to go back to.
    m_passwordFile.SetSavedText(model::g_profileFile.Get().GetFileName());
    CPasswordFile::MakeCurrent();
    FillList();
}

// Rebuilds m_items from the file and selects the first user, so a caller that wants to keep the
// selection must save it beforehand. An unreadable file is reported and not created anew; only a
// missing one leads to CreateOrTellWhy.
void CUserAdminLogic::FillList() {
    if (const CString problem = CPasswordFile::ReadProblem(); !problem.IsEmpty()) {
        // The list stays empty: the file's users are there but cannot be read.
        Box(problem, IDS_CAPTION_ERROR, MB_ICONSTOP);
    } else if (!CPasswordFile::Exists()) {
        Box(IDS_NO_USER_OR_FILE, IDS_CAPTION_ERROR, MB_ICONSTOP);
        CPasswordFile::CreateOrTellWhy();
    }
    std::vector<CPasswordFile::UserLine> lines;
    CPasswordFile::ReadUsers(lines);
    m_items.clear();
    for (const auto& line : lines) {
        m_items.push_back({line.name, GetEntryLevel(line.name, line.entry), IsLegacyEntry(line.entry)});
    }
    // This runs for an empty list too, since -1 clears the earlier selection and switches off the
    // three buttons that need a user.
    OnSelect(m_items.empty() ? -1 : 0);
}

CString CUserAdminLogic::GetItemText(int index) const {
    if (index < 0 || index >= int(m_items.size())) {
        return CString();
    }
    const Item& item = m_items[size_t(index)];
    CString text;
    // A user Anna of level 1 gives "Anna", a tab and "1"; an old-format entry gets a blank and the
    // mark after the level.
    text.Format("%s\t%d", (LPCTSTR)item.name, item.level);
    if (item.oldFormat) {
        CString mark;
        mark.LoadString(IDS_OLD_FORMAT_MARK);
        text += " " + mark;
    }
    return text;
}

void CUserAdminLogic::OnSelect(int index) {
    if (index < 0 || index >= int(m_items.size())) {
        m_nSelection = -1;
        m_strSelectedUser.Empty();
        m_nSelectedLevel = 0;
        for (int id : {IDC_ADMIN_CHANGE_PASSWORD, IDC_ADMIN_SET_PASSWORD, IDC_ADMIN_REMOVE_USER}) {
            Enable(id, FALSE);
        }
        return;
    }
    m_nSelection = index;
    m_strSelectedUser = m_items[size_t(index)].name;
    m_nSelectedLevel = m_items[size_t(index)].level;
    // With a current level of 3, a level 2 user can be changed, set and removed. The logged-in
    // user's own level 3 entry can only be changed, and another level 3 user allows none of the
    // three.
    const BOOL lower = SelectedIsLower();
    const BOOL self = SelectedIsSelf();
    // The new entry is made with the selected user's present level, so a level outside 0 to 9
    // rules out setting a password even if it is below the current one.
    const BOOL storable = m_nSelectedLevel >= 0 && m_nSelectedLevel <= 9;
    Enable(IDC_ADMIN_CHANGE_PASSWORD, (lower || self) && !SelectedIsOldFormat());
    Enable(IDC_ADMIN_SET_PASSWORD, lower && storable);
    // The test for self is not redundant: the level in the file can be lower than the session's
    // level for the same user.
    Enable(IDC_ADMIN_REMOVE_USER, lower && !self);
}

BOOL CUserAdminLogic::SelectedIsLower() const { return m_nSelection >= 0 && m_nSelectedLevel < m_nCurrentLevel; }

BOOL CUserAdminLogic::SelectedIsSelf() const {
    // Without a logged-in name nobody counts as self, not even an entry whose name is empty.
    return m_nSelection >= 0 && !m_strCurrentUser.IsEmpty() && m_strSelectedUser == m_strCurrentUser;
}

BOOL CUserAdminLogic::SelectedIsOldFormat() const {
    return m_nSelection >= 0 && m_items[size_t(m_nSelection)].oldFormat;
}

void CUserAdminLogic::OnChangePassword() {
    if (m_nSelection < 0 || !IsEnabled(IDC_ADMIN_CHANGE_PASSWORD)) {
        return;
    }
    const CString user = m_strSelectedUser;
    // The entry is looked up at the click and copied into the check, so the current password is
    // compared with what the file held when the dialog opened.
    const CString entry = CPasswordFile::LookUp(user);
    CChangePasswordLogic logic(
        [user, entry](const CString& current) { return VerifyPasswordEntry(current, entry, user); });
    StoreNewPassword(logic);
}

void CUserAdminLogic::OnSetPassword() {
    if (m_nSelection < 0 || !IsEnabled(IDC_ADMIN_SET_PASSWORD)) {
        return;
    }
    // Built without a check, unlike in OnChangePassword, so no current password is compared.
    CChangePasswordLogic logic;
    StoreNewPassword(logic);
}

void CUserAdminLogic::StoreNewPassword(CChangePasswordLogic& logic) {
    if (m_dialogs.RunChangePassword(logic) != IDOK) {
        return;
    }
    // Name and level stay those of the selected user; only the password is new. If no entry can be
    // made or written, the list and selection stay as they are.
    const CString entry = MakePasswordEntry(logic.GetSavedText(), m_nSelectedLevel, m_strSelectedUser);
    if (entry.IsEmpty() || !CPasswordFile::WriteUser(m_strSelectedUser, entry)) {
        return;
    }
    // FillList moves the selection to the first user, so the old index is put back. Index 2 is
    // kept if three users are still listed, but becomes -1 if only two are.
    const int selection = m_nSelection;
    FillList();
    OnSelect(selection < int(m_items.size()) ? selection : -1);
}

void CUserAdminLogic::OnInstallUser() {
    if (!IsEnabled(IDC_ADMIN_INSTALL_USER)) {
        return;
    }
    // The login logic runs with the earlier profile file current. The password file is made
    // current again whatever the result, because the list and the other buttons work on it.
    model::g_profileFile.Get().SetFile(m_passwordFile.GetSavedText());
    CLoginLogic login(CLoginLogic::kNewUserMode, m_nCurrentLevel);
    const int result = m_dialogs.RunInstallUser(login);
    CPasswordFile::MakeCurrent();
    if (result == IDOK) {
        FillList();
    }
}

void CUserAdminLogic::OnRemoveUser() {
    if (m_nSelection < 0 || !IsEnabled(IDC_ADMIN_REMOVE_USER)) {
        return;
    }
    CString question;
    question.FormatMessage(IDS_REMOVE_USER, (LPCTSTR)m_strSelectedUser);
    if (Box(question, IDS_CAPTION_ATTENTION, MB_YESNO | MB_ICONERROR) != IDYES) {
        return;
    }
    if (!CPasswordFile::Exists()) {
        Box(IDS_NO_USER_OR_FILE, IDS_CAPTION_ERROR, MB_ICONSTOP);
    } else if (!CPasswordFile::RemoveUser(m_strSelectedUser) && !CPasswordFile::ReadProblem().IsEmpty()) {
        return;  // the file cannot be read, as was said: the list stays as it was
    }
    FillList();
}

void CUserAdminLogic::OnReturn() {
    model::g_profileFile.Get().SetFile(m_passwordFile.GetSavedText());
    EndDialog(IDOK);
}

}  // namespace app
