// "Install user" in the running program: an empty user name field left for another control is
// refused like any name without a final letter; opening the dialog and cancelling from the empty
// field say nothing.
#include <string>
#include <vector>

#include "stationDtm/tests/FlowTestSupport.h"
#include "users/LoginLogic.h"
#include "users/UserAdminLogic.h"

namespace flowtest {
namespace {

constexpr const char* kUserNameNoUserOrFile = "User not installed or can't find file Quillnet.PWD";
constexpr const char* kInvalidName = "No valid user name. The last character haves to be a letter.";

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class InstallUserNameFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
};

TEST_F(InstallUserNameFlow, AnEmptyNameIsRefusedOnlyWhenItIsLeft) {
    ASSERT_TRUE(StartProgram());
    ui.AnswerBox(kUserNameNoUserOrFile, IDOK);  // the administration makes the missing file
    ui.AnswerBox(kInvalidName, IDOK);
    int focusAfterRefusal = 0;
    ui.OnDialog("Change Password / Install User", [&](plat::DialogDriver& admin) {
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) { d.Click(IDCANCEL); });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            d.Focus(app::IDC_LOGIN_USER_NAME);
            d.Click(IDCANCEL);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            d.Focus(app::IDC_LOGIN_USER_NAME);
            d.Focus(app::IDC_LOGIN_MAINTENANCE);
            CWnd* focus = CWnd::GetFocus();
            focusAfterRefusal = focus != nullptr ? focus->GetDlgCtrlID() : 0;
            d.Click(IDCANCEL);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        admin.Click(IDOK);
    });
    Command(ID_OPTIONS_SETTINGS);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{kUserNameNoUserOrFile, kInvalidName}));
    EXPECT_EQ(focusAfterRefusal, app::IDC_LOGIN_USER_NAME) << "back into the name";
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
