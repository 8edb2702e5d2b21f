// The communication dialogs as a person works them, by control id through the test driver: the
// COM-port dialog and the COM parameter block, the Modbus parameter dialog and the comm unit's
// record, and the transfer progress dialog with its percentages and its Cancel, on the virtual
// clock.

#include <memory>
#include <string>
#include <vector>

#include "online/ComDialogs.h"
#include "testing/platform/DlgTestSupport.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "testing/FdtModelFixture.h"
#include "testing/platform/ScriptedUi.h"

namespace {

using dlgtest::Fail;

// Drives modal dialogs from scripts and then checks what they left behind. A test first hands ui a
// callback, because DoModal does not return until that callback has worked the controls and the
// dialog has closed; the results are then read from the parameter block, the record or the dialog
// object. The progress tests add an owner window that records the modules it is told to send, and
// RunTimer, which moves the virtual clock in scope so that no real time passes. The scope member
// is declared before ui, so it is built first and destroyed last.
class ComDialogsTest : public qz::testing::FdtModelFixture {
protected:
    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{Fail()};
};

// UpdateSettingsText has to come last, because it builds the settings text from the baud rate and
// parity set just before.
CComParamBlock Block(int port, int baud, int parity) {
    CComParamBlock block;
    block.m_nPort = port;
    block.m_nBaud = baud;
    block.m_nParity = parity;
    block.UpdateSettingsText();
    return block;
}

TEST_F(ComDialogsTest, ComPortDialogShowsTheBlockAndOkKeepsThePortAndRebuildsTheSettings) {
    CComParamBlock block = Block(6, 19200, kComParityOdd);
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "COM-Port Configuration");
        const std::vector<CString> ports = d.Items(app::IDC_COM_PORT_LIST);
        ASSERT_EQ(ports.size(), 8u);
        EXPECT_EQ(ports.front(), "COM 1");
        EXPECT_EQ(ports.back(), "COM 8");
        // The stored port is a zero-based list index and not the COM number: 6 selects the seventh
        // line, "COM 7", and comes back as 6 after OK.
        EXPECT_EQ(d.Selection(app::IDC_COM_PORT_LIST), 6);
        EXPECT_EQ(d.Text(app::IDC_COM_BAUD), "19200");
        EXPECT_EQ(d.Text(app::IDC_COM_PARITY), "odd");
        d.Screenshot((dlgtest::OutputDir() / "ComPortDlg.png").string());
        d.Click(IDOK);
    });
    CComPortDlg dlg(&block);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(block.m_nPort, 6);
    EXPECT_EQ(block.m_strSettings, "19200,O,8,1");
    EXPECT_EQ(block.m_nComProtocol, 1);
    EXPECT_EQ(block.m_nComMode, kComModeRs485);
}

TEST_F(ComDialogsTest, ComPortDialogPicksAPortOrCancels) {
    const struct {
        int port;
        int parity;
        int pick;  // -1: cancel
        int shownPort;
        const char* parityText;
        int keptPort;
        const char* settings;
    } cases[] = {
        {12, 0, 2, 0, "none", 2, "9600,N,8,1"},
        {-1, kComParityEven, 7, 0, "even", 7, "9600,E,8,1"},
        {3, 7, -1, 3, "none", 3, "9600,N,8,1"},
    };
    for (const auto& c : cases) {
        CComParamBlock block = Block(c.port, 9600, c.parity);
        // The copy is taken before the dialog opens, so that the cancelled round can show that
        // neither the port nor the unknown parity 7 was corrected in the caller's block.
        const CComParamBlock before = block;
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Selection(app::IDC_COM_PORT_LIST), c.shownPort);
            EXPECT_EQ(d.Text(app::IDC_COM_PARITY), c.parityText);
            if (c.pick < 0) {
                d.Click(IDCANCEL);
                return;
            }
            d.Select(app::IDC_COM_PORT_LIST, c.pick);
            d.Click(IDOK);
        });
        CComPortDlg dlg(&block);
        const INT_PTR answer = dlg.DoModal();
        if (c.pick < 0) {
            EXPECT_EQ(answer, IDCANCEL);
            EXPECT_EQ(block, before);
            continue;
        }
        EXPECT_EQ(block.m_nPort, c.keptPort);
        EXPECT_EQ(block.m_strSettings, c.settings);
    }
}

// One round of the Modbus dialog: the codes put into the record, what the controls must show for
// them, what the person changes, and the codes expected after OK. The keep values differ because 0
// is a valid list index for pickBaud, whereas for pickRadio it stands for no control id.
struct ModbusCase {
    const char* what;
    int baud, parity;       // in the record
    const char* shownBaud;  // the list's selection
    int shownRadio;
    int pickBaud;   // -1: keep
    int pickRadio;  // 0: keep
    int storedBaud, storedParity;
};

TEST_F(ComDialogsTest, ModbusDialogShowsAndStoresTheRecordsCodes) {
    // Baud codes are one above the list index: picking index 0 stores code 1. Code 0 has no line
    // of its own, so it shows 19200 and OK turns it into 5. Parity code 2 is likewise replaced by
    // 3 although nobody touches the radio buttons, so OK alone can change a record.
    const ModbusCase cases[] = {
        {"code 0 shows 19200 and is stored as 5", 0, 0, "19200", app::IDC_MODBUS_PARITY_NONE, -1, 0, 5, 0},
        {"odd is stored as 3", 4, 0, "9600", app::IDC_MODBUS_PARITY_NONE, -1, app::IDC_MODBUS_PARITY_ODD, 4, 3},
        {"parity code 2 shows odd", 7, 2, "115200", app::IDC_MODBUS_PARITY_ODD, -1, 0, 7, 3},
        {"no change stores nothing", 2, 1, "2400", app::IDC_MODBUS_PARITY_EVEN, -1, 0, 2, 1},
        {"another baud rate", 4, 3, "9600", app::IDC_MODBUS_PARITY_ODD, 0, 0, 1, 3},
    };
    for (const ModbusCase& c : cases) {
        SCOPED_TRACE(c.what);
        CBkParameter record;
        record.SetBaud(c.baud);
        record.SetParity(c.parity);
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Caption(), "ModBus Parameters FBC  1");
            const int selected = d.Selection(app::IDC_MODBUS_BAUD);
            // A list without a selection would give a negative index, which the cast to size_t
            // below would turn into a huge one.
            ASSERT_GE(selected, 0);
            EXPECT_EQ(d.Items(app::IDC_MODBUS_BAUD)[size_t(selected)], c.shownBaud);
            EXPECT_EQ(d.Checked(c.shownRadio), BST_CHECKED);
            if (c.pickBaud >= 0) d.Select(app::IDC_MODBUS_BAUD, c.pickBaud);
            if (c.pickRadio != 0) d.Click(c.pickRadio);
            d.Click(IDOK);
        });
        CModbusParamDlg dlg(nullptr, &record, " 1");
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(record.GetBaud(), c.storedBaud);
        EXPECT_EQ(record.GetParity(), c.storedParity);
    }
}

// Receives the module downloads of the per-module progress dialog.
class DownloadRecorder : public CWnd {
public:
    std::vector<CModul*> downloads;
    std::vector<int> percentWhileSending;
    // Must be set before DoModal, since OnDownload reads the percentage through it without a null
    // check.
    CTransferProgressDlg* dialog = nullptr;
    // With the default 0 Cancel is never pressed, because the count it is compared with is at
    // least 1 once a download has been recorded.
    size_t cancelDuring = 0;  // the download (1-based) during which Cancel is pressed

protected:
    // Runs while the dialog is still sending, so the percentage noted here does not yet include
    // this module. Cancel goes out with SendMessage and is therefore handled before this download
    // returns, which is what puts it in the middle of the module.
    afx_msg LRESULT OnDownload(WPARAM, LPARAM lParam) {
        downloads.push_back(reinterpret_cast<CModul*>(lParam));
        percentWhileSending.push_back(dialog->GetPercent());
        // The person presses Cancel while this module is sent.
        if (downloads.size() == cancelDuring) dialog->SendMessage(WM_COMMAND, app::IDC_PROGRESS_CANCEL, 0);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry the download message would not reach OnDownload and the recorded list would
// stay empty.
BEGIN_MESSAGE_MAP(DownloadRecorder, CWnd)
ON_MESSAGE(app::WM_MAIN_DOWNLOAD_MODUL, OnDownload)
END_MESSAGE_MAP()

class ProgressDlgTest : public ComDialogsTest {
protected:
    void SetUp() override {
        // Five modules make each one worth 20 %, the step all the expected percentages below are
        // built on.
        for (int i = 0; i < 5; ++i) station.AddTail(new CModul0());
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "main", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0));
    }
    // The window is destroyed here, while the owner object and its message map still exist.
    void TearDown() override { owner.DestroyWindow(); }

    // Moves the clock on in steps of the dialog's timer until the dialog closes; the percentage
    // shown after each step.
    std::vector<std::string> RunTimer(plat::DialogDriver& d) {
        std::vector<std::string> shown;
        // The limit of 20 steps ends the loop even if the dialog never closes; five modules need
        // only five.
        for (int step = 0; step < 20 && d.IsOpen(); ++step) {
            scope.clock.Advance(app::kProgressTimerMs);
            plat::DispatchPending();
            // The second round lets messages that were posted while the first was being handled
            // take effect within the same step.
            plat::DispatchPending();
            // The step that closes the dialog adds no text, since its controls can no longer be
            // read.
            if (d.IsOpen()) shown.push_back(d.Text(app::IDC_PROGRESS_PERCENT).Str());
        }
        return shown;
    }

    CModulList station;
    DownloadRecorder owner;
};

TEST_F(ProgressDlgTest, PerModuleModeSendsEveryModuleAndClosesByItself) {
    CTransferProgressDlg dlg(&owner, nullptr, 0, &station, TRUE);
    owner.dialog = &dlg;
    std::vector<std::string> shown;
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(app::IDC_PROGRESS_PERCENT), "0 % done");
        shown = RunTimer(d);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Shown after each module; the last module's 100 % closes the dialog in the same round.
    EXPECT_EQ(shown, (std::vector<std::string>{"20 % done", "40 % done", "60 % done", "80 % done"}));
    // Each module is sent before its share is counted: the third one goes out at 40 %, and the
    // display moves to 60 % afterwards.
    EXPECT_EQ(owner.percentWhileSending, (std::vector<int>{0, 20, 40, 60, 80}));
    EXPECT_EQ(dlg.GetPercent(), 100);
    ASSERT_EQ(owner.downloads.size(), 5u);
    POSITION pos = station.GetHeadPosition();
    for (CModul* sent : owner.downloads) EXPECT_EQ(sent, station.GetNext(pos)) << "in list order";
    EXPECT_FALSE(dlg.IsCancelled());
}

TEST_F(ProgressDlgTest, CancelDuringTheThirdModuleLetsItFinishThenTellsAndCloses) {
    CTransferProgressDlg dlg(&owner, nullptr, 0, &station, TRUE);
    owner.dialog = &dlg;
    owner.cancelDuring = 3;
    ui.OnDialog([&](plat::DialogDriver& d) { RunTimer(d); });
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Data transfer has been cancled.");
        EXPECT_EQ(box.Caption(), "! Attention !");
        EXPECT_EQ(box.Request().type & MB_ICONMASK, MB_ICONINFORMATION);
        box.Press(IDOK);
    });
    // DoModal answers IDOK after a cancelled transfer too, so a caller has to ask IsCancelled to
    // tell the two endings apart.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner.downloads.size(), 3u);
    EXPECT_EQ(dlg.GetPercent(), 60);
    EXPECT_TRUE(dlg.IsCancelled());
}

TEST_F(ProgressDlgTest, AClickOnCancelWaitingWhenAModuleIsDueMakesItTheLastOneSent) {
    CTransferProgressDlg dlg(&owner, nullptr, 0, &station, TRUE);
    owner.dialog = &dlg;
    std::vector<bool> cancelledOnceSent;
    ui.OnDialog([&](plat::DialogDriver& d) {
        scope.clock.Advance(app::kProgressTimerMs);
        plat::DispatchPending();
        plat::DispatchPending();
        ASSERT_EQ(owner.downloads.size(), 1u);
        // The person clicks Cancel while the program is busy; the second module is due before
        // the click has been delivered.
        d.PostClick(app::IDC_PROGRESS_CANCEL);
        // SendMessage bypasses the queue, so the second module falls due while the posted click is
        // still waiting. IsCancelled must be true right after the call, which means the dialog has
        // taken in the waiting click during this step and not at a later timer tick.
        dlg.SendMessage(app::WM_PROGRESS_NEXT_MODUL);
        cancelledOnceSent.push_back(dlg.IsCancelled());
        RunTimer(d);
    });
    ui.OnMessageBox([](plat::MessageBoxDriver& box) {
        EXPECT_EQ(box.Text(), "Data transfer has been cancled.");
        box.Press(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner.downloads.size(), 2u) << "the module due when the click waited still goes, no other";
    EXPECT_EQ(cancelledOnceSent, std::vector<bool>{true});
    EXPECT_EQ(dlg.GetPercent(), 40);
}

TEST_F(ProgressDlgTest, APlainDialogShowsThePercentageAndCancelClosesItAtOnce) {
    // Without a station list and with the last argument FALSE, the dialog only displays what
    // SetPercent tells it and sends no modules.
    CTransferProgressDlg dlg(nullptr, &owner, 0, nullptr, FALSE);
    ui.OnDialog([&](plat::DialogDriver& d) {
        dlg.SetPercent(45);
        plat::DispatchPending();
        EXPECT_EQ(d.Text(app::IDC_PROGRESS_PERCENT), "45 % done");
        d.Screenshot((dlgtest::OutputDir() / "TransferProgressDlg.png").string());
        // The bar (inside its sunken frame) is painted yellow up to the percentage, white beyond.
        CRect bar;
        d.Window()->GetDlgItem(app::IDC_PROGRESS_BAR)->GetWindowRect(&bar);
        d.Window()->ScreenToClient(&bar);
        bar.DeflateRect(1, 1);
        ASSERT_GT(bar.Width(), 0);
        const CRect unfilled = dlg.GetUnfilledRect();
        // Multiplying before dividing keeps the integer result exact to the pixel: a bar 198 wide
        // gives 45 * 198 / 100 = 89, whereas 45 / 100 first would give 0.
        EXPECT_EQ(unfilled.left, bar.left + 45 * bar.Width() / 100);
        EXPECT_EQ(unfilled.right, bar.right);
        EXPECT_EQ(unfilled.top, bar.top);
        EXPECT_EQ(unfilled.bottom, bar.bottom);
        d.Click(app::IDC_PROGRESS_CANCEL);
        EXPECT_FALSE(d.IsOpen());
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.IsCancelled());
    EXPECT_TRUE(owner.downloads.empty());
}

}  // namespace
