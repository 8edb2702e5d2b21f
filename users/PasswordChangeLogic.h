#pragma once
// The logic of the change-password dialog (IDD 182 "Change Password"), without the window.
//
// Two uses:
// - change: the user's current password must be entered first; it is checked against the
//   stored entry (the verifier), and only then can the new password be typed.
// - set: a user of a higher level gives a user a new password without knowing the old one
//   (the current-password field stays disabled).
// OK is enabled while the new password and its repetition are equal and have at least 2
// characters. After OK, GetSavedText answers the new password.

#include <functional>

#include "users/PasswordInput.h"

namespace app {

// Controls of IDD 182.
constexpr int IDD_CHANGE_PASSWORD = 182;
constexpr int IDC_CHANGE_NEW = 1602;
constexpr int IDC_CHANGE_REENTER = 1603;
constexpr int IDC_CHANGE_CURRENT = 1604;

// A changed password needs this many characters.
constexpr int kMinChangedPasswordLength = 2;

class CChangePasswordLogic : public CDialogLogic {
public:
    using Verifier = std::function<BOOL(const CString& currentPassword)>;

    // Change mode with a verifier of the current password; an empty verifier gives set mode.
    explicit CChangePasswordLogic(Verifier verifyCurrent = {});

    void OnInitDialog();
    // A field changed: answers its text after the fields' rules.
    CString OnEditChange(int id, const CString& text, int* caret = nullptr);
    void OnSetFocus(int id);
    void OnKillFocus(int id);
    // TRUE when the dialog ends with IDOK.
    BOOL OnOK();
    void OnCancel();

    BOOL IsSetMode() const { return !m_verify; }
    // The new password after OK.
    CString GetSavedText() const { return m_strSavedText; }

private:
    BOOL NewPasswordReady() const;
    void UpdateOK();
    // Checks the entered current password; when it is wrong, locks the new-password fields and
    // puts the focus back into the current-password field.
    BOOL CheckCurrent();

    Verifier m_verify;
    CString m_strReEntered;
    CString m_strCurrent;
    CString m_strNew;
    CString m_strSavedText;
};

}  // namespace app
