// The DP-RAM/Flash viewer as a person works it: the unit choice by the presence bits, the flash
// ranges, and nothing shown when the read does not come.

#include "online/MemoryViewDlg.h"
#include "testing/platform/DlgTestSupport.h"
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
    // Hands out the address of a member, so the list lives exactly as long as this host.
    CStationList* GetStationList() override { return &project; }
    CStationList* GetSearchList() override { return nullptr; }
    CModulList* GetActiveModulList() override { return nullptr; }
    CModulList* GetPolledStation() override { return nullptr; }
    void CancelRun() override {}
    HWND GetMessageOwner() override { return nullptr; }
    CStationList project;
};

class MemoryViewDlgTest : public qz::testing::FdtModelFixture {
protected:
    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{Fail()};
    NoPortHost host;
    CMyComm port;
    // Holds on to the host and port above, so it stays declared after them: members are built in
    // declaration order and destroyed in reverse.
    comm::CMainFrameComm frame{host, port};
};

TEST_F(MemoryViewDlgTest, PrimaryChosenFlashRangesAndNothingShownWithoutAnswer) {
    // The script is registered before DoModal because DoModal returns only once the dialog has
    // closed; the steps run while it is open.
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "DP-RAM- / Flash-Viewer");
        EXPECT_EQ(d.Checked(app::IDC_MEM_PRIMARY), BST_CHECKED);
        EXPECT_FALSE(d.IsEnabled(app::IDC_MEM_PRIMARY));
        EXPECT_FALSE(d.IsEnabled(app::IDC_MEM_SECTOR));
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT_RANGE), "1..64");
        // Despite its id, this control switches to flash: the sector field becomes usable and the
        // slot range changes from 1..64 to 0..48.
        d.Click(app::IDC_MEM_RAM);
        EXPECT_TRUE(d.IsEnabled(app::IDC_MEM_SECTOR));
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT_RANGE), "0..48");
        // 50 is above the flash limit of 48, so this read ends in the message box scripted below.
        d.SetText(app::IDC_MEM_SLOT, "50");
        d.Click(app::IDC_MEM_READ);
        // Slot 3, sector 2 and block 1 pass the range checks, so this read gets as far as the port
        // and fails there. The output fields must stay empty.
        d.SetText(app::IDC_MEM_SLOT, "3");
        d.SetText(app::IDC_MEM_SECTOR, "2");
        d.SetText(app::IDC_MEM_BLOCK, "1");
        d.Click(app::IDC_MEM_READ);
        EXPECT_EQ(d.Text(app::IDC_MEM_LINE0), "");
        EXPECT_EQ(d.Text(app::IDC_MEM_READ_SLOT), "");
        d.Screenshot((dlgtest::OutputDir() / "MemoryViewDlg.png").string());
        d.Click(IDOK);
    });
    // One box is scripted for two reads: the out-of-range slot reports, the failed read adds no
    // message of its own.
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Please enter a number between 0 and 48.");
        box.Press(IDOK);
    });
    CMemoryViewDlg dlg(nullptr, frame, TRUE, 5, TRUE, 0x8001);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(MemoryViewDlgTest, EditsTakeDigitsAsTypedAndTheSectorRangeFollowsTheSlot) {
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(app::IDC_MEM_RAM);  // flash
        d.SetText(app::IDC_MEM_SLOT, "");
        // Typed key by key, unlike SetText, so the filter sees each character: a and x are dropped
        // and 1 stays.
        d.Type(app::IDC_MEM_SLOT, "a1x");
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT), "1");
        d.Type(app::IDC_MEM_SLOT, "23");
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT), "123");
        // A fourth digit typed after the 1 is taken back, not the 3 at the end.
        d.Key(app::IDC_MEM_SLOT, VK_HOME);
        // Home and one step right put the caret between 1 and 2. Accepting the 7 would give 1723,
        // and cutting that at the end would leave 172; 123 proves the new digit itself was
        // removed.
        d.Key(app::IDC_MEM_SLOT, VK_RIGHT);
        d.Type(app::IDC_MEM_SLOT, "7");
        EXPECT_EQ(d.Text(app::IDC_MEM_SLOT), "123");
        d.SetText(app::IDC_MEM_BLOCK, "");
        d.Type(app::IDC_MEM_BLOCK, "4-2");
        EXPECT_EQ(d.Text(app::IDC_MEM_BLOCK), "2");
        d.SetText(app::IDC_MEM_SECTOR, "");
        d.Type(app::IDC_MEM_SECTOR, "6b");
        EXPECT_EQ(d.Text(app::IDC_MEM_SECTOR), "6");
        // The range text follows the slot's content at once, without a focus change: 0..63 for
        // slot 0, 0..7 for slot 3.
        d.SetText(app::IDC_MEM_SLOT, "0");
        EXPECT_EQ(d.Text(app::IDC_MEM_SECTOR_RANGE), "0..63");
        d.SetText(app::IDC_MEM_SLOT, "3");
        EXPECT_EQ(d.Text(app::IDC_MEM_SECTOR_RANGE), "0..7");
        d.Click(IDOK);
    });
    CMemoryViewDlg dlg(nullptr, frame, TRUE, 5, FALSE, 0x1);
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(MemoryViewDlgTest, LeavingSlotOrSectorOutsideItsRangeShowsTheMessageAndReturns) {
    // Filled by the message box handlers through a reference, so it must outlive DoModal.
    std::vector<CString> messages;
    ui.OnDialog([](plat::DialogDriver& d) {
        d.Click(app::IDC_MEM_RAM);  // flash
        d.Focus(app::IDC_MEM_SLOT);
        d.SetText(app::IDC_MEM_SLOT, "50");
        // Moving the focus away triggers the check: 50 is outside 0..48, so the message appears
        // and the focus goes back to the slot.
        d.Focus(app::IDC_MEM_SECTOR);
        EXPECT_EQ(CWnd::GetFocus(), d.Window()->GetDlgItem(app::IDC_MEM_SLOT));
        d.SetText(app::IDC_MEM_SLOT, "3");
        d.Focus(app::IDC_MEM_SECTOR);
        // One above the limit for slot 3, whose sectors run 0..7.
        d.SetText(app::IDC_MEM_SECTOR, "8");
        d.Focus(app::IDC_MEM_BLOCK);
        EXPECT_EQ(CWnd::GetFocus(), d.Window()->GetDlgItem(app::IDC_MEM_SECTOR));
        d.SetText(app::IDC_MEM_SLOT, "0");  // slot 0 has 64 sectors
        // The sector still holds 8, which now lies within 0..63, so this move raises no message.
        d.Focus(app::IDC_MEM_BLOCK);
        d.Focus(app::IDC_MEM_SLOT);
        d.SetText(app::IDC_MEM_SLOT, "99");
        d.Click(IDOK);  // "&Done" closes without a message
    });
    // One handler for each expected box: the slot's, then the sector's. Closing with slot 99 must
    // not need a third.
    for (int i = 0; i < 2; ++i) {
        ui.OnMessageBox([&](plat::MessageBoxDriver& box) {
            messages.push_back(box.Text());
            EXPECT_EQ(box.Caption(), "! Attention !");
            box.Press(IDOK);
        });
    }
    CMemoryViewDlg dlg(nullptr, frame, TRUE, 5, FALSE, 0x1);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(messages, (std::vector<CString>{"Please enter a number between 0 and 48.",
                                              "Please enter a number between 0 and 7."}));
}

}  // namespace
