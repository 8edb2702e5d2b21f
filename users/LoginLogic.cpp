/*
 * Decides what the login dialog does in its two modes: checking a user against the master login or
 * the password file, and adding a user to that file. OnInitDialog must run first, since it reads
 * the master login and makes the password file current. Edits then fill the two strings that the
 * focus handlers and OnOK judge. A login ends in the shared session, which gets a name and level
 * or is cleared; a new user ends as an entry in the file.
 */
#include "users/LoginLogic.h"

#include <algorithm>
#include <cstdint>

#include "model/ProfileFile.h"
#include "platform/base/Clock.h"

namespace app {

namespace {

BOOL EndsWithLetter(const CString& name) {
    if (name.IsEmpty()) {
        return FALSE;
    }
    const char last = name[name.GetLength() - 1];
    return (last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z');
}

// Failed log-ins since the last successful one, in this process. Each failure answers later
// than the one before (1 s, 2 s, 4 s ... up to 16 s), so that passwords cannot be tried fast.
int g_failedLogIns = 0;
constexpr int kMaxDelayDoublings = 4;
constexpr uint32_t kFirstDelayMs = 1000;

// The clamp keeps the shift between 0 and 4: failure 1 waits 1000 ms, failure 3 waits 1000 << 2 =
// 4000 ms, and from failure 5 on it stays at 16000 ms.
uint32_t FailureDelayMs(int failures) {
    return kFirstDelayMs << std::clamp(failures - 1, 0, kMaxDelayDoublings);
}

}  // namespace

CLoginLogic::CLoginLogic(int mode, int creatorLevel, IUserSession& session)
    : m_nCreatorLevel(creatorLevel), m_nMode(mode), m_session(session) {}

void CLoginLogic::OnInitDialog() {
    m_master = ReadMasterLogin();
    // This must come before MakeCurrent, which points the same profile object at the password
    // file; afterwards the earlier file name could no longer be read from it.
    m_passwordFile.SetSavedText(model::g_profileFile.Get().GetFileName());
    CPasswordFile::MakeCurrent();
    CPasswordFile::Load();

    SetText(IDC_LOGIN_USER_NAME, m_strUserName);
    SetText(IDC_LOGIN_PASSWORD, m_strPassword);
    if (m_nMode == kLogInMode) {
        Show(IDC_LOGIN_ACCESS_GROUP, FALSE);
        Show(IDC_LOGIN_MAINTENANCE, FALSE);
        Show(IDC_LOGIN_SPECIALIST, FALSE);
    } else {
        CString install;
        install.LoadString(IDS_INSTALL_USER);
        SetText(kCaptionId, install);
        SetText(IDOK, install);
        Enable(IDC_LOGIN_SPECIALIST, m_nCreatorLevel >= kLevelSupervisor);
        Check(IDC_LOGIN_MAINTENANCE, TRUE);
        Check(IDC_LOGIN_SPECIALIST, FALSE);
    }
    // Both modes start with OK disabled. Log-in mode enables it in CheckUser, new-user mode once
    // the password is long enough or an accepted name is left.
    Enable(IDOK, FALSE);
    if (m_nMode == kNewUserMode) {
        Enable(IDC_LOGIN_PASSWORD, FALSE);
    }
}

CString CLoginLogic::OnEditChange(int id, const CString& text, int* caret) {
    const CString fixed = ApplyFieldRules(text, caret);
    if (id == IDC_LOGIN_USER_NAME) {
        m_strUserName = fixed;
    } else if (id == IDC_LOGIN_PASSWORD) {
        m_strPassword = fixed;
    } else {
        return fixed;
    }
    SetText(id, fixed);
    if (m_nMode == kNewUserMode) {
        // Each edit recomputes both states: with the name "Bo" the password field stays locked,
        // with "Bob" it opens. OK follows the password's length alone here, so OnOKNewUser checks
        // the name again.
        Enable(IDC_LOGIN_PASSWORD, FieldLength(m_strUserName) >= kMinNewUserLength);
        Enable(IDOK, FieldLength(m_strPassword) >= kMinNewUserLength);
    }
    return fixed;
}

// Going back to the name disables OK in both modes, because the name may change. In log-in mode,
// entering the password field runs CheckUser, which enables it again unless the file cannot be
// used.
void CLoginLogic::OnSetFocus(int id) {
    if (id == IDC_LOGIN_USER_NAME) {
        Enable(IDOK, FALSE);
    } else if (id == IDC_LOGIN_PASSWORD && m_nMode == kLogInMode) {
        CheckUser();
    }
}

void CLoginLogic::OnKillFocus(int id) {
    if (m_nMode != kNewUserMode) {
        return;
    }
    if (id == IDC_LOGIN_USER_NAME) {
        // Cleared before the checks, so that every early return leaves the name unaccepted.
        m_bNameAccepted = FALSE;
        if (!IsStorableName(m_strUserName)) {
            Box(IDS_NAME_NOT_STORABLE, IDS_CAPTION_ATTENTION, MB_ICONSTOP);
            RequestFocus(IDC_LOGIN_USER_NAME);
            return;
        }
        // An empty name has no last letter either.
        if (!EndsWithLetter(m_strUserName)) {
            Box(IDS_INVALID_USER_NAME, IDS_CAPTION_ATTENTION, MB_ICONSTOP);
            RequestFocus(IDC_LOGIN_USER_NAME);
            return;
        }
        // On the first pass the password is usually still empty, so the search for an existing
        // user waits until the name is left again or OK is pressed.
        if (!m_strPassword.IsEmpty() && CheckNewUserFree()) {
            Enable(IDOK, TRUE);
            m_bNameAccepted = TRUE;
        }
    } else if (id == IDC_LOGIN_PASSWORD) {
        if (m_bNameAccepted && !m_strPassword.IsEmpty()) {
            Enable(IDOK, TRUE);
        }
    }
}

void CLoginLogic::OnRadio(int id) {
    // A click on a disabled "Specialist" is ignored, which keeps NewUserLevel from giving a level
    // the creator may not grant. Setting both buttons from one id keeps exactly one checked.
    if (id == IDC_LOGIN_MAINTENANCE || (id == IDC_LOGIN_SPECIALIST && IsEnabled(IDC_LOGIN_SPECIALIST))) {
        Check(IDC_LOGIN_MAINTENANCE, id == IDC_LOGIN_MAINTENANCE);
        Check(IDC_LOGIN_SPECIALIST, id == IDC_LOGIN_SPECIALIST);
    }
}

BOOL CLoginLogic::OnOK() { return m_nMode == kLogInMode ? OnOKLogIn() : OnOKNewUser(); }

void CLoginLogic::OnCancel() { EndDialog(IDCANCEL); }

// The name is looked up but not judged aloud: an unknown name ends like a wrong password, after
// both fields, so that the dialog never tells which names exist. Only a missing password file, or
// one that cannot be read, is reported (it tells nothing about any name): no name but the
// master's can log in then.
BOOL CLoginLogic::CheckUser() {
    if (m_master.IsMasterName(m_strUserName)) {
        m_bNoSuchUser = FALSE;
        Enable(IDOK, TRUE);
        return TRUE;
    }
    const CString problem = CPasswordFile::ReadProblem();
    if (!problem.IsEmpty() || !CPasswordFile::Exists()) {
        m_bNoSuchUser = TRUE;
        m_bFileFailed = TRUE;
        Enable(IDOK, FALSE);
        RequestFocus(IDC_LOGIN_USER_NAME);
        if (problem.IsEmpty()) {
            Box(IDS_NO_USER_OR_FILE, IDS_CAPTION_ERROR, MB_ICONSTOP);
        } else {
            Box(problem, IDS_CAPTION_ERROR, MB_ICONSTOP);
        }
        return FALSE;
    }
    m_bFileFailed = FALSE;
    m_bNoSuchUser = CPasswordFile::LookUp(m_strUserName).IsEmpty();
    Enable(IDOK, TRUE);
    return !m_bNoSuchUser;
}

void CLoginLogic::FailLogIn() { ClearSession(m_session); }

BOOL CLoginLogic::OnOKLogIn() {
    // The name may have changed since the last check, so it is checked again. An unknown name also
    // answers FALSE but goes on to the password check; only a file failure stops here. The flag is
    // read only after a FALSE answer, so a master login never sees an old value.
    if (!CheckUser() && m_bFileFailed) {
        return FALSE;  // reported; the dialog stays open
    }
    // A failed attempt ends the session at once; Yes to the question keeps the dialog open.
    auto failed = [this]() {
        FailLogIn();
        plat::g_clock.Get().Sleep(FailureDelayMs(++g_failedLogIns));
        // TRUE means another try. On No the code runs on with level 0, so the dialog closes with
        // IDOK although the login failed.
        return Box(IDS_WRONG_PASSWORD, IDS_CAPTION_ATTENTION, MB_YESNO | MB_ICONSTOP) == IDYES;
    };
    int level = kLevelMonitor;
    if (m_master.IsMasterName(m_strUserName)) {
        if (!m_master.CheckPassword(m_strPassword)) {
            if (failed()) {
                return FALSE;
            }
        } else {
            level = kLevelFull;
            g_failedLogIns = 0;
            // The session takes the name as the master login holds it, not as it was typed.
            m_session.SetUserName(m_master.user);
            m_session.SetAccessLevel(level);
        }
    } else {
        const CString entry = CPasswordFile::LookUp(m_strUserName);
        // An unknown name is checked against UnknownUserEntry, so the password check runs for it
        // as well.
        const int entryLevel =
            CheckPasswordEntry(m_strPassword, entry.IsEmpty() ? UnknownUserEntry() : entry, m_strUserName);
        // Tested before the level, so an old-format entry cannot log in whatever
        // CheckPasswordEntry answered.
        if (IsLegacyEntry(entry)) {
            FailLogIn();
            Box(IDS_OLD_PASSWORD_FORMAT, IDS_CAPTION_ERROR, MB_ICONSTOP);
        } else if (entryLevel >= kLevelMaintenance && entryLevel <= kLevelSupervisor) {
            level = entryLevel;
            g_failedLogIns = 0;
            m_session.SetUserName(m_strUserName);
            m_session.SetAccessLevel(level);
        } else if (failed()) {
            return FALSE;
        }
    }
    ShowLevelAndClose(level);
    return TRUE;
}

// IDOK says only that the dialog is finished, even at level 0; a caller learns the result from the
// session.
void CLoginLogic::ShowLevelAndClose(int level) {
    CString text;
    text.FormatMessage(IDS_ADMITTANCE_LEVEL, (LPCTSTR)AccessLevelName(level));
    Box(text, IDS_CAPTION_INFORMATION, MB_ICONINFORMATION);
    EndDialog(IDOK);
}

BOOL CLoginLogic::CheckNewUserName() {
    if (!IsStorableName(m_strUserName)) {
        Box(IDS_NAME_NOT_STORABLE, IDS_CAPTION_ATTENTION, MB_ICONSTOP);
        RequestFocus(IDC_LOGIN_USER_NAME);
        return FALSE;
    }
    // "Bob" passes; "Bo" is too short and "Bob1" ends in a digit.
    if (IsValidFieldText(m_strUserName) && FieldLength(m_strUserName) >= kMinNewUserLength &&
        EndsWithLetter(m_strUserName)) {
        return TRUE;
    }
    Box(IDS_INVALID_USER_NAME, IDS_CAPTION_ATTENTION, MB_ICONSTOP);
    RequestFocus(IDC_LOGIN_USER_NAME);
    return FALSE;
}

BOOL CLoginLogic::CheckNewUserFree() {
    if (m_master.IsMasterName(m_strUserName)) {
        return TRUE;
    }
    const CString entry = CPasswordFile::LookUp(m_strUserName);
    // A creator of level 3 may replace a level 2 user's entry but not that of another level 3
    // user.
    if (entry.IsEmpty() || GetEntryLevel(m_strUserName, entry) < m_nCreatorLevel) {
        return TRUE;
    }
    Box(IDS_USER_EXISTS, IDS_CAPTION_ATTENTION, MB_ICONSTOP);
    RequestFocus(IDC_LOGIN_USER_NAME);
    return FALSE;
}

// With "Specialist" checked, a level 3 creator gives level 2 and a level 4 creator gives level 3;
// "Maintenance" gives 1 or 2.
int CLoginLogic::NewUserLevel() const {
    int level = IsChecked(IDC_LOGIN_SPECIALIST) ? kLevelSpecialist : kLevelMaintenance;
    if (m_nCreatorLevel >= kLevelFull) {
        ++level;
    }
    return level;
}

BOOL CLoginLogic::OnOKNewUser() {
    CPasswordFile::Load();
    if (!CheckNewUserName()) {
        return FALSE;
    }
    // Refused without a message; the dialog simply stays open.
    if (FieldLength(m_strPassword) < kMinNewUserLength || !IsValidFieldText(m_strPassword)) {
        return FALSE;
    }
    if (!CheckNewUserFree()) {
        return FALSE;
    }
    // The entry is made from the name as well as the password, and the same name is passed when it
    // is checked at login.
    const CString entry = MakePasswordEntry(m_strPassword, NewUserLevel(), m_strUserName);
    // A file that cannot be written has been reported; the dialog stays for another try.
    if (entry.IsEmpty() || !CPasswordFile::WriteUser(m_strUserName, entry)) {
        return FALSE;
    }
    EndDialog(IDOK);
    return TRUE;
}

}  // namespace app
