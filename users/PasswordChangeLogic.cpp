/*
 * Guides the entry of a new password, either after the current one has been verified or, with an
 * empty verifier, without it. Focus changes drive the check: entering a new-password field calls
 * the verifier, and a wrong answer locks both fields and sends the focus back. The result is only
 * kept for the caller; nothing is stored here.
 */
#include "users/PasswordChangeLogic.h"

#include <utility>

namespace app {

CChangePasswordLogic::CChangePasswordLogic(Verifier verifyCurrent) : m_verify(std::move(verifyCurrent)) {}

void CChangePasswordLogic::OnInitDialog() {
    for (int id : {IDC_CHANGE_CURRENT, IDC_CHANGE_NEW, IDC_CHANGE_REENTER}) {
        SetText(id, CString());
    }
    Enable(IDOK, FALSE);
    if (IsSetMode()) {
        Enable(IDC_CHANGE_CURRENT, FALSE);
        RequestFocus(IDC_CHANGE_NEW);
    } else {
        Enable(IDC_CHANGE_NEW, FALSE);
        Enable(IDC_CHANGE_REENTER, FALSE);
        RequestFocus(IDC_CHANGE_CURRENT);
    }
}

CString CChangePasswordLogic::OnEditChange(int id, const CString& text, int* caret) {
    const CString fixed = ApplyFieldRules(text, caret);
    switch (id) {
        case IDC_CHANGE_CURRENT:
            m_strCurrent = fixed;
            break;
        case IDC_CHANGE_NEW:
            m_strNew = fixed;
            break;
        case IDC_CHANGE_REENTER:
            m_strReEntered = fixed;
            break;
        default:
            return fixed;
    }
    SetText(id, fixed);
    if (id != IDC_CHANGE_CURRENT) {
        UpdateOK();
    }
    return fixed;
}

void CChangePasswordLogic::OnSetFocus(int id) {
    if (IsSetMode()) {
        return;
    }
    if (id == IDC_CHANGE_CURRENT) {
        // Unlocked before anything is verified, because a disabled field cannot take the focus and
        // it is that focus change which starts the check.
        Enable(IDC_CHANGE_NEW, TRUE);
        Enable(IDC_CHANGE_REENTER, TRUE);
    } else if (id == IDC_CHANGE_NEW || id == IDC_CHANGE_REENTER) {
        CheckCurrent();
    }
}

void CChangePasswordLogic::OnKillFocus(int id) {
    if (id == IDC_CHANGE_NEW || id == IDC_CHANGE_REENTER) {
        UpdateOK();
    }
}

BOOL CChangePasswordLogic::OnOK() {
    // The set-mode test must precede CheckCurrent, since calling an empty std::function throws.
    // The current password is verified again because it may have been edited since.
    if (!NewPasswordReady() || (!IsSetMode() && !CheckCurrent())) {
        return FALSE;
    }
    m_strSavedText = m_strNew;
    EndDialog(IDOK);
    return TRUE;
}

void CChangePasswordLogic::OnCancel() { EndDialog(IDCANCEL); }

BOOL CChangePasswordLogic::NewPasswordReady() const {
    // Two empty fields are equal but fail on length, as do "a" and "a"; "ab" twice passes.
    return m_strNew == m_strReEntered && FieldLength(m_strNew) >= kMinChangedPasswordLength;
}

void CChangePasswordLogic::UpdateOK() { Enable(IDOK, NewPasswordReady()); }

BOOL CChangePasswordLogic::CheckCurrent() {
    if (m_verify(m_strCurrent)) {
        Enable(IDC_CHANGE_NEW, TRUE);
        Enable(IDC_CHANGE_REENTER, TRUE);
        return TRUE;
    }
    Enable(IDC_CHANGE_NEW, FALSE);
    Enable(IDC_CHANGE_REENTER, FALSE);
    Enable(IDOK, FALSE);
    RequestFocus(IDC_CHANGE_CURRENT);
    return FALSE;
}

}  // namespace app
