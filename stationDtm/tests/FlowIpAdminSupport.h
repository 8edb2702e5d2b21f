#pragma once
// The IP administration's flows share these: ipadmintool started from StationDtm's menu in this
// process (so that the test works its window as a user does), the servers it needs registered
// and its folder registered by the tool itself, and what its control shows.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ipAdminTool/MyStartUpModul.h"
#include "ipAdminTool/frmTCPCtrlHost.h"
#include "ipAssign/QelZunIPAdmin.h"
#include "ipAssign/Res.h"
#include "platform/base/Spawn.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/platform/Regsvr.h"

namespace flowtest {

constexpr UINT ID_IP_ADMINISTRATION = 32946;

// Starts ipadmintool as the real spawner would, but in this process, so that the test works its
// window as a user does: the program must be an executable file; its exit code is kept.
class InProcessTool : public plat::ISpawner {
public:
    explicit InProcessTool(std::function<void(ipadmintool::frmTCPCtrlHost&)> drive) : m_drive(std::move(drive)) {}

    int Start(const std::string& program, const std::vector<std::string>& args) override {
        started.push_back(program);
        arguments = args;
        if (!plat::IsExecutableFile(program)) return ENOENT;
        exitCode = ipadmintool::MyStartUpModul::Main(args, m_drive);
        return 0;
    }
    int Run(const std::string&, const std::vector<std::string>&, int* error) override {
        if (error != nullptr) *error = ENOSYS;
        return -1;
    }

    std::vector<std::string> started;
    std::vector<std::string> arguments;
    int exitCode = -1;

private:
    std::function<void(ipadmintool::frmTCPCtrlHost&)> m_drive;
    plat::ScopedInstall<plat::ISpawner> m_install{plat::g_spawner, *this};
};

// A user with full access; the IP administration's servers registered and ipadmintool's folder
// registered by the tool itself, as ./run does.
class IpAdminToolFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        ASSERT_EQ(qz::testing::Regsvr(qz::testing::EnvPath("QZ_SCANTEXTS")), 0);
        ASSERT_EQ(qz::testing::Regsvr(qz::testing::EnvPath("QZ_NETSCAN")), 0);
        ASSERT_FALSE(tool_.empty());
        ASSERT_EQ(plat::PosixSpawner().Run(tool_, {"/Register"}), 0);
        plat::ResetRegistryCache();
    }
    void TearDown() override {
        ProgramFlow::TearDown();
        ipassign::ReleaseResource();
        CoFreeUnusedLibraries();
    }

    // A station whose comm unit speaks Modbus TCP: what the command needs besides the path.
    void AddModbusTcpStation() {
        CModulList* station = Project().AddNewStation();
        POSITION pos = nullptr;
        ASSERT_NE(station->CreateModul(8111, pos, FALSE), nullptr);
        Frame()->UpdateViews(kUpdateViewsSelectFirstStation);
        Select(station->GetHead());
    }

    static ipassign::QelZunIPAdmin& Control(ipadmintool::frmTCPCtrlHost& form) {
        return *static_cast<ipassign::QelZunIPAdmin*>(form.m_objCtrl.GetInterfacePtr());
    }
    static std::string Text(ipadmintool::frmTCPCtrlHost& form, int id) {
        CString text;
        Control(form).GetDlgItem(id)->GetWindowText(text);
        return text.Str();
    }
    static std::string Boxes(ipadmintool::frmTCPCtrlHost& form, int first) {
        std::string text;
        for (int k = 0; k < 4; ++k) text += (k ? "." : "") + Text(form, first + k);
        return text;
    }
    static std::string Status(ipadmintool::frmTCPCtrlHost& form) {
        return Control(form).StatusBar().GetPaneText(0).Str();
    }
    // The grid's device rows: type, address, MAC, firmware.
    static std::vector<std::string> Rows(ipadmintool::frmTCPCtrlHost& form) {
        plat::DialogDriver driver(&Control(form));
        std::vector<std::string> rows;
        for (int row = 1; row < Control(form).Grid().GetRows(); ++row) {
            std::string line;
            for (int col = 1; col <= 4; ++col)
                line += (col > 1 ? " | " : "") + driver.Cell(ipassign::IDC_CTRLGRID, row, col).Str();
            rows.push_back(line);
        }
        return rows;
    }

    // The program as the tool registered it (the folder of the built tool).
    const std::string tool_ = [] {
        const std::string path = qz::testing::EnvPath("QZ_IPADMINTOOL");
        return path.empty() ? path : std::filesystem::canonical(path).string();
    }();
};

// Closes the tool's window when the test's steps end, also on a failed assertion; a window
// closed meanwhile (its form is gone with it) is left alone.
struct CloseToolAtEnd {
    explicit CloseToolAtEnd(ipadmintool::frmTCPCtrlHost& form) : window(form.m_hWnd) {}
    ~CloseToolAtEnd() {
        if (::IsWindow(window)) ::PostMessage(window, WM_CLOSE, 0, 0);
    }
    CloseToolAtEnd(const CloseToolAtEnd&) = delete;
    CloseToolAtEnd& operator=(const CloseToolAtEnd&) = delete;
    HWND window;
};

}  // namespace flowtest
