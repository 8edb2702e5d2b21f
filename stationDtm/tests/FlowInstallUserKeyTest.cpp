// "Install user" in the running program against the password file's lines: a name beginning
// with '[' would be a section line and is refused at its field with the reason, writing nothing;
// a '[' inside a name goes in. A password file that cannot be written at OK is reported and the
// dialog stays.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/FileIo.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/FileBytes.h"
#include "users/LoginLogic.h"
#include "users/UserAdminLogic.h"

namespace flowtest {
namespace {

constexpr const char* kUserKeyNoUserOrFile = "User not installed or can't find file Quillnet.PWD";
constexpr const char* kUserKeyNotStorable =
    "The user name holds a character that the password file cannot store.\n"
    "Use letters, digits and the signs of Western European languages only, and do not begin the name with \"[\".";

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class InstallUserKeyFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    static std::string PasswordFile() { return std::string(std::getenv("QZ_SETTINGS_DIR")) + "/quillnet.pwd"; }

    // Types the name, moves on to the password, types it and presses "Install user"; answers
    // whether the dialog is still open afterwards.
    static bool Install(plat::DialogDriver& d, const char* name) {
        d.Focus(app::IDC_LOGIN_USER_NAME);
        d.SetText(app::IDC_LOGIN_USER_NAME, name);
        d.Focus(app::IDC_LOGIN_PASSWORD);
        d.SetText(app::IDC_LOGIN_PASSWORD, "secret");
        d.Focus(app::IDC_LOGIN_USER_NAME);
        d.Focus(app::IDC_LOGIN_PASSWORD);
        d.Click(IDOK);
        return d.IsOpen();
    }
};

TEST_F(InstallUserKeyFlow, ANameBeginningWithABracketIsRefusedAtItsField) {
    ASSERT_TRUE(StartProgram());
    ui.AnswerBox(kUserKeyNoUserOrFile, IDOK);  // the administration makes the missing file
    ui.AnswerBox(kUserKeyNotStorable, IDOK, true);
    bool refusedStays = false;
    std::string bytesAfterRefusal = "(not read)";
    ui.OnDialog("Change Password / Install User", [&](plat::DialogDriver& admin) {
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            refusedStays = Install(d, "[Bob");
            bytesAfterRefusal = qz::testing::ReadBytes(PasswordFile());
            d.Click(IDCANCEL);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) { EXPECT_FALSE(Install(d, "Bo[b")); });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        admin.Click(IDOK);
    });
    Command(ID_OPTIONS_SETTINGS);
    EXPECT_TRUE(refusedStays);
    EXPECT_EQ(bytesAfterRefusal, "");  // the file the administration made, still empty
    ASSERT_GE(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0], kUserKeyNoUserOrFile);
    for (size_t i = 1; i < ui.boxes.size(); ++i) EXPECT_EQ(ui.boxes[i], kUserKeyNotStorable);
    const std::string bytes = qz::testing::ReadBytes(PasswordFile());
    EXPECT_EQ(bytes.rfind("[PASSWORT]\r\nBo[b=", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("[Bob"), std::string::npos) << bytes;
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

// The password file goes bad while "Install user" is open (it has grown beyond any file the
// program reads): OK says so, naming the file and the reason, writes nothing and leaves the
// dialog open.
TEST_F(InstallUserKeyFlow, APasswordFileThatCannotBeWrittenIsReportedAtOk) {
    ASSERT_TRUE(StartProgram());
    const std::string cannotWrite =
        "The file " + PasswordFile() + " could not be opened because of the following error:\nlarger than 64 MB";
    ui.AnswerBox(kUserKeyNoUserOrFile, IDOK);
    ui.AnswerBox(cannotWrite, IDOK);
    bool stays = false;
    ui.OnDialog("Change Password / Install User", [&](plat::DialogDriver& admin) {
        ui.OnDialog("Install user", [&](plat::DialogDriver& d) {
            std::filesystem::resize_file(PasswordFile(), plat::kMaxReadBytes + 1);  // sparse: no real bytes
            stays = Install(d, "Emil");
            std::filesystem::resize_file(PasswordFile(), 0);
            d.Click(IDCANCEL);
        });
        admin.Click(app::IDC_ADMIN_INSTALL_USER);
        admin.Click(IDOK);
    });
    Command(ID_OPTIONS_SETTINGS);
    EXPECT_TRUE(stays);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{kUserKeyNoUserOrFile, cannotWrite}));
    EXPECT_EQ(qz::testing::ReadBytes(PasswordFile()), "");
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
