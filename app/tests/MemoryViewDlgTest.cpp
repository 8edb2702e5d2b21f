// The DP-RAM/Flash viewer as a person works it: the unit choice by the presence bits, the flash
// ranges, and nothing shown when the read does not come.

#include "app/MemoryViewDlg.h"
#include "app/tests/DlgTestSupport.h"
#include "comm/CommHost.h"
#include "comm/MainFrameComm.h"
#include "comm/MyComm.h"
#include "model/Station.h"
#include "testing/FdtModelFixture.h"

namespace {

using dlgtest::Fail;

// A host whose port check fails: every read of the viewer fails.
class NoPortHost : public comm::ICommHost {
public:
    BOOL IsStandalone() const override { return TRUE; }
    BOOL CommPortOpen() override { return FALSE; }
    int CommPortClose() override { return 0; }
    BOOL CheckComm() override { return FALSE; }
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return nullptr; }
    CModulList* GetPolledStation() override { return nullptr; }
    void CancelRun() override {}
    HWND GetMessageOwner() override { return nullptr; }
    CStationList project;
};

// Member order matters here: frame is built from references to host and port, so both are declared
// before it and outlive it.
class MemoryViewDlgTest : public qz::testing::FdtModelFixture {
protected:
    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{Fail()};
    NoPortHost host;
    CMyComm port;
    comm::CMainFrameComm frame{host, port};
};

// Both handlers are registered before DoModal, since that call does not return until the dialog is
// closed. The box handler answers the message raised from inside the dialog handler's first Read
// click.
TEST_F(MemoryViewDlgTest, PrimaryChosenFlashRangesAndNothingShownWithoutAnswer) {
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "DP-RAM- / Flash-Viewer");
        EXPECT_EQ(d.Checked(app::IDC_MEM_PRIMARY), BST_CHECKED);
        EXPECT_FALSE(d.IsEnabled(app::IDC_MEM_PRIMARY));
        EXPECT_FALSE(d.IsEnabled(app::IDC_MEM_SECTOR));
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT_RANGE), "1..64");
        d.Click(app::IDC_MEM_RAM);
        EXPECT_TRUE(d.IsEnabled(app::IDC_MEM_SECTOR));
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT_RANGE), "0..48");
        // Slot 50 lies outside the 0..48 shown after the switch to flash, so this Read ends in the
        // range message and not in a port access.
        d.SetText(app::IDC_MEM_SLOT, "50");
        d.Click(app::IDC_MEM_READ);
        // Slot 3 is in range, so the second Read passes the input check and gets as far as the
        // port, where NoPortHost refuses.
        d.SetText(app::IDC_MEM_SLOT, "3");
        d.SetText(app::IDC_MEM_SECTOR, "2");
        d.SetText(app::IDC_MEM_BLOCK, "1");
        d.Click(app::IDC_MEM_READ);
        // Both result fields stay blank: a failed read must not show stale or made-up data.
        EXPECT_EQ(d.Text(app::IDC_MEM_LINE0), "");
        EXPECT_EQ(d.Text(app::IDC_MEM_READ_SLOT), "");
        d.Screenshot((dlgtest::OutputDir() / "MemoryViewDlg.png").string());
        d.Click(IDOK);
    });
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter a number between 0 and 48.");
        box.Press(IDOK);
    });
    CMemoryViewDlg dlg(nullptr, frame, TRUE, 5, TRUE, 0x8001);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
