#pragma once
// The change-password dialog (IDD 182 "Change Password") over CChangePasswordLogic: "Current
// Password:" 1604, "New Password:" 1602, "Re-enter Password:" 1603 (all password style),
// default button IDOK "&Return", IDCANCEL "Cancel". In set mode (a user of a higher level sets
// a new password without the old one) the caption is "Set password".

#include "dialogKit/DlgLogicView.h"
#include "users/PasswordChangeLogic.h"

class CChangePasswordDlg : public CFieldLogicDlg<app::CChangePasswordLogic> {
public:
    // After IDOK the logic's GetSavedText answers the new password.
    CChangePasswordDlg(CWnd* pParent, app::CChangePasswordLogic& logic);

protected:
    BOOL OnInitDialog() override;
};
