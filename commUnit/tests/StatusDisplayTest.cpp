// The comm unit's status display against the station simulator: the main window's
// communication half reads the records over a test serial line that the simulator answers
// (stand-alone) or over a DPV1 channel served by the same simulator (frame operation).
#include <gtest/gtest.h>

#include <memory>

#include "testing/platform/DlgTestSupport.h"
#include "commUnit/CommUnitDialogs.h"
#include "commUnit/StatusDisplay.h"
#include "model/AppState.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "testing/FdtModelFixture.h"
#include "testing/SimServiceBus.h"
#include "tools/stationSim/StationSim.h"

namespace {

using namespace commUnit;

// The simulated station, the comm unit and the project's station all get this address; reads find
// the simulator because they agree.
constexpr int kAddress = 1;

std::string StatusDisplayShot(const char* name) { return (qz::testing::TestOutputDir("commUnit") / name).string(); }

class StatusDisplayTest : public qz::testing::FdtModelFixture {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
    // open bus.
    void SetUp() override { ASSERT_TRUE(bus.Open(main)); }
    void TearDown() override { bus.Close(); }

    // A station of the simulator and the project's station with its comm unit(s).
    CModul0* AddStation(WORD typ, bool redundant = false, bool zun = false) {
        // The simulator's image and the project's station are built side by side from the same
        // type: 8105 % 100 gives variant 5. The tags differ on purpose, so a test can tell that
        // the display shows the project's BK-TAG and not the SIM-STATUS of the image.
        stationsim::StationSpec image;
        image.address = kAddress;
        image.zun = zun;
        image.redundant = redundant;
        image.variant = typ % 100;
        image.tag = "SIM-STATUS";
        for (int slot : {1, 2, 3}) image.modules.push_back({slot, uint16_t(slot == 3 ? 3101 : 1101)});
        EXPECT_TRUE(sim.AddStation(image));
        // station is a reference to the bus's own pointer, so this assignment also tells the bus
        // which station is current.
        station = project.AddNewStation();
        auto* unit = new CModul0(zun);
        unit->SetTyp(typ);
        unit->SetTagNo("BK-TAG");
        unit->SetPcBusAddress(kAddress);
        if (redundant) unit->SetRedundant(1);
        station->AddTail(unit);
        if (redundant) {
            // A copy of the first unit, so type, tag, address and redundancy have to be set before
            // this point. The flag set next is what tells the two apart.
            auto* second = new CModul0(*unit);
            second->SetIsRedundant(TRUE);
            station->AddTail(second);
        }
        station->SetUnitAddress(kAddress);
        station->SetServiceBusAddress(kAddress);
        station->SetFwMajor(6);
        return unit;
    }
    void PutWords(int slot, int index, std::initializer_list<uint16_t> words, uint8_t unit = kAddress) {
        // Records hold words with the high byte first: 0x2605 is stored as 26 05.
        stationsim::Bytes bytes;
        for (uint16_t w : words) {
            bytes.push_back(uint8_t(w >> 8));
            bytes.push_back(uint8_t(w & 0xFF));
        }
        ASSERT_TRUE(sim.PutRecord(unit, slot, index, bytes));
    }
    // Gives the dialog the transfer buffer and the main window that it reads through. With no main
    // window a read ends in "Read Error!", as the last test shows.
    std::unique_ptr<CDlgBkStatus> Dialog(CModul0* unit) {
        auto dlg = std::make_unique<CDlgBkStatus>(nullptr, transfer.GetTransferBuffer(0), unit);
        dlg->SetMainWindow(&main);
        return dlg;
    }

    dlgtest::WindowScope scope;
    plat::ScriptedUi ui{dlgtest::Fail()};
    model::DefaultAppState app;
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
    // The lambda asks app at the time of the call, so a test can change the operation after the
    // fixture is built. app has to be declared before bus for this.
    qz::testing::SimServiceBus bus{[this] { return app.IsStandalone(); }};
    // References into bus, so they must come after it. The DPV1 channel serves the same simulator,
    // and records put there show up on either path.
    stationsim::Simulator& sim = bus.sim;
    comm::CMainFrameComm& transfer = bus.transfer;
    qz::testing::SimDpv1 dpv1{sim};
    // Declared after bus and so destroyed before it, which is why TearDown closes the bus while
    // the window still exists.
    qz::testing::ServiceBusWindow main;
    CStationList& project = bus.project;
    CModulList*& station = bus.station;
};

// The status words the simulator reports (the active unit adds bit 15 to both) give the error
// text, and the caption shows the state once however often the registers are read.
TEST_F(StatusDisplayTest, StatusWordsToErrorTextAndCaption) {
    CModul0* unit = AddStation(8105);
    struct Case {
        uint16_t global, commUnit;
        const char* text;
    };
    // Slot 5 in the text is the low byte of 0x2605, and the count 5 is the low byte 85 of 0x2085
    // without bit 7. Equal words 0x2000 give "Unknown error", whereas 0x2000 beside 0 is no error
    // in the table test below.
    const Case cases[] = {
        {0x0000, 0x0000, "  no error"},
        {0x1000, 0x1000, "Fieldbus communication error"},
        {0x2605, 0x0000, "Module associated error at slot5"},
        {0x2085, 0x0000, "Number of errors:5"},
        {0x2C00, 0x2C00, "redundancy error (synch.)"},
        {0x3C00, 0x3C00, "Fieldbus communication error"},
        {0x2900, 0x0000, "Memory error CPU32 (FLASH)"},
        {0x2700, 0x0000, "power supply (Zun)"},
        {0x2000, 0x2000, "Unknown error"},
    };
    auto dlg = Dialog(unit);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "Comm Unit Status Display:   -ACTIVE-");
        EXPECT_EQ(d.Checked(IDC_BKS_PRIMARY), BST_CHECKED);
        EXPECT_EQ(d.Text(IDC_BKS_TAG), "BK-TAG");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            // Both words are in record 102, the global status at index 0 and the comm unit's own
            // at index 49. They have to be in place before Read is clicked.
            PutWords(102, 0, {c.global});
            PutWords(102, 49, {c.commUnit});
            d.Click(IDC_BKS_READ);
            CString global;
            // The simulator's active unit adds bit 15, so 0x2605 is shown as A605.
            global.Format("%.4X", c.global | 0x8000);
            EXPECT_EQ(d.Text(IDC_BKS_GLOBAL), global);
            EXPECT_EQ(dlg->GetCommUnitStatus(), c.commUnit | 0x8000u);
            EXPECT_EQ(d.Text(IDC_BKS_ERROR), c.text);
            // Checked again after each read: a caption that was extended instead of rebuilt would
            // show the state twice by the second pass.
            EXPECT_EQ(d.Caption(), "Comm Unit Status Display:   -ACTIVE-");
        }
        d.Screenshot(StatusDisplayShot("DlgBkStatus.png"));
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg->DoModal(), IDOK);
}

TEST_F(StatusDisplayTest, ErrorTextTable) {
    bool synch = false;
    EXPECT_EQ(StatusErrorText(0x2C00, 0x2C00, &synch), "redundancy error (synch.)");
    // The same variable goes into the next call, which has to set it back to false and not leave
    // the old true.
    EXPECT_TRUE(synch);
    EXPECT_EQ(StatusErrorText(0x3C00, 0x3C00, &synch), "Fieldbus communication error");
    EXPECT_FALSE(synch);
    // The flag may be left out by callers that want the text alone.
    EXPECT_EQ(StatusErrorText(0x2000, 0x0000), "  no error") << "code 0 with differing registers";
    EXPECT_EQ(StatusErrorText(0x2E00, 0x0000), "redundancy error (inconsistent param.)");
}

// The secondary unit of a redundant pair is active: the primary's redundancy status says it is
// not, so the display addresses the secondary, shows it passive or active as it reports, and
// leaves the comm unit's address as it was.
TEST_F(StatusDisplayTest, ActiveUnitFoundAndTheAddressKeptOnEveryWayOut) {
    for (const char* way : {"OK", "close box", "Esc"}) {
        SCOPED_TRACE(way);
        CModul0* unit = AddStation(8105, true);
        // Sixteen zero bytes in record 141, the redundancy status, mean that the primary does not
        // report itself active.
        stationsim::Bytes passive(16, 0);
        ASSERT_TRUE(sim.PutRecord(kAddress, 141, 0, passive));
        std::vector<WPARAM>& reads = main.reads;
        // Emptied for each pass, so that the first entry below is the first read of this dialog.
        reads.clear();
        auto dlg = Dialog(unit);
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Checked(IDC_BKS_SECONDARY), BST_CHECKED);
            // The secondary is reached at the unit's address with bit 7 set, 0x81 here.
            EXPECT_EQ(unit->GetPcBusAddress(), kAddress | 0x80) << "the secondary addressed while it runs";
            EXPECT_EQ(d.Caption(), "Comm Unit Status Display:   -PASSIVE-") << "the simulator's active unit is unit 0";
            EXPECT_TRUE(d.IsEnabled(IDC_BKS_BLOCK + 4)) << "a redundant station shows the standby blocks";
            EXPECT_TRUE(d.IsEnabled(IDC_BKS_BLOCK + 6));
            d.Click(IDC_BKS_PRIMARY);
            d.Click(IDC_BKS_READ);
            EXPECT_EQ(d.Caption(), "Comm Unit Status Display:   -ACTIVE-");
            // Back to the secondary, so that the dialog is left with the other unit chosen and
            // each way out has an address to restore.
            d.Click(IDC_BKS_SECONDARY);
            // way is a plain character pointer; as a string it is compared by its text.
            const std::string how = way;
            if (how == "OK") {
                d.Click(IDOK);
            } else if (how == "close box") {
                d.Close();
            } else {
                d.Window()->SendMessage(WM_COMMAND, IDCANCEL, 0);  // what the Esc key sends
            }
        });
        dlg->DoModal();
        EXPECT_EQ(unit->GetPcBusAddress(), kAddress);
        ASSERT_FALSE(reads.empty());
        // The low word is the record and the byte above it the index: 0x8D is 141, 0x66 is 102 and
        // 0x31 is 49. The redundancy status has to be read first, since it decides which unit the
        // later reads go to.
        EXPECT_EQ(reads.front(), 0x8000008Du) << "record 141, own address";
        EXPECT_EQ(reads[3], 0x80310066u) << "record 102, index 49";
        // The next pass adds a station at the same address and starts from an empty project.
        project.DeleteAll();
    }
}

TEST_F(StatusDisplayTest, FrameOperationReadsOverDpv1AndLocksTheUnitChoice) {
    // Operation and channel are set before the dialog exists, because it reads the registers while
    // opening.
    app.SetStandalone(FALSE);
    transfer.SetDpv1Transfer(&dpv1);
    CModul0* unit = AddStation(8105);
    auto dlg = Dialog(unit);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Checked(IDC_BKS_PRIMARY), BST_CHECKED) << "bit 6 of byte 2: the primary is active";
        EXPECT_FALSE(d.IsEnabled(IDC_BKS_PRIMARY));
        EXPECT_FALSE(d.IsEnabled(IDC_BKS_SECONDARY));
        EXPECT_EQ(d.Text(IDC_BKS_ERROR), "  no error");
        // Both status words are 0 in the simulator; the 8 is bit 15 of the active unit.
        EXPECT_EQ(d.Text(IDC_BKS_GLOBAL), "8000");
        d.Click(IDOK);
    });
    dlg->DoModal();
}

// Variant 3 takes the slave configuration from data byte 1 (length in byte 0), a PROFIBUS unit
// (variant 5 and up) from byte 3 (length in byte 2); one viewer per block, refreshed in place.
TEST_F(StatusDisplayTest, BlocksInOneViewerEachRefreshedInPlace) {
    for (WORD typ : {8103, 8105}) {
        SCOPED_TRACE(typ);
        CModul0* unit = AddStation(typ);
        const std::optional<stationsim::Bytes> config = sim.GetRecord(kAddress, 123, 0);
        ASSERT_TRUE(config);
        const size_t at = typ % 100 < 5 ? 1 : 3;
        // The byte before the data holds its length: variant 3 takes byte 0 as the length and
        // starts at 1, variant 5 takes byte 2 and starts at 3. The expected bytes come from the
        // simulator's record and not from a fixed list.
        const std::vector<BYTE> expected(config->begin() + long(at), config->begin() + long(at + (*config)[at - 1]));
        ASSERT_FALSE(expected.empty());
        auto dlg = Dialog(unit);
        ui.OnDialog([&](plat::DialogDriver& d) {
            d.Click(IDC_BKS_BLOCK + 0);
            CShowStringsDlg* viewer = dlg->GetViewer(0);
            ASSERT_NE(viewer, nullptr);
            EXPECT_EQ(viewer->GetData(), expected);
            // The viewer is open beside the dialog, so it gets a driver of its own while the
            // dialog's script goes on.
            plat::DialogDriver v(viewer);
            EXPECT_EQ(v.Caption(), "Show Strings");
            EXPECT_EQ(v.Text(IDC_SHOW_GROUP), "DP-configuration (slave)");
            EXPECT_TRUE(v.IsEnabled(IDC_SHOW_REFRESH));

            // The master configuration twice: the same viewer shows the new bytes.
            d.Click(IDC_BKS_BLOCK + 1);
            CShowStringsDlg* master = dlg->GetViewer(1);
            EXPECT_EQ(master->GetData(), (std::vector<BYTE>{0x10, 0x11, 0x12, 0x13}));
            // Byte 0 is the length here for both variants. With 2 the viewer shows AA BB; with 1
            // it shows AA alone, although BB is still in the record.
            stationsim::Bytes changed(64, 0);
            changed[0] = 2;
            changed[1] = 0xAA;
            changed[2] = 0xBB;
            ASSERT_TRUE(sim.PutRecord(kAddress, 124, 0, changed));
            d.Click(IDC_BKS_BLOCK + 1);
            // The same pointer shows that the second click refilled the open viewer and made no
            // new one.
            EXPECT_EQ(dlg->GetViewer(1), master);
            EXPECT_EQ(master->GetData(), (std::vector<BYTE>{0xAA, 0xBB}));
            changed[0] = 1;
            ASSERT_TRUE(sim.PutRecord(kAddress, 124, 0, changed));
            plat::DialogDriver(master).Click(IDC_SHOW_REFRESH);
            EXPECT_EQ(master->GetData(), (std::vector<BYTE>{0xAA}));
            if (typ == 8105) plat::DialogDriver(master).Screenshot(StatusDisplayShot("ShowStringsDlg.png"));
            plat::DialogDriver(master).Click(IDOK);
            // The dialog has dropped its pointer, so master must not be used from here on.
            EXPECT_EQ(dlg->GetViewer(1), nullptr) << "Return closes the viewer";

            // The status registers: two reads, the second from index L / 2.
            d.Click(IDC_BKS_BLOCK + 7);
            // The index counts words, so 48 bytes read from index 0 are followed by 48 from index
            // 48 / 2 = 24, 96 in all.
            EXPECT_EQ(dlg->GetViewer(7)->GetData().size(), 96u) << "24 words, then 24 from index 24";
            d.Click(IDOK);
        });
        dlg->DoModal();
        project.DeleteAll();
    }
}

TEST_F(StatusDisplayTest, ModbusAndSingleUnitsDisableTheirBlocks) {
    CModul0* unit = AddStation(8107);
    auto dlg = Dialog(unit);
    ui.OnDialog([&](plat::DialogDriver& d) {
        for (int i = 0; i < kStatusBlockCount; ++i) {
            const bool enabled = i == 5 || i == 7 || i == 8;  // Modbus: not 0-4; one unit: not 4, 6; variant 7: not 9
            EXPECT_EQ(d.IsEnabled(IDC_BKS_BLOCK + i), enabled) << i;
        }
        // A read sets the buttons anew, so the blocks ruled out for this unit have to be ruled out
        // again afterwards.
        d.Click(IDC_BKS_READ);
        EXPECT_FALSE(d.IsEnabled(IDC_BKS_BLOCK + 1)) << "after every read";
        EXPECT_FALSE(d.IsVisible(IDC_BKS_RESET_ALARM));
        d.Click(IDOK);
    });
    dlg->DoModal();
}

TEST_F(StatusDisplayTest, ReadErrorEmptiesTheRegisters) {
    CModul0* unit = AddStation(8105);
    // The simulator answers at address 1 and the unit now asks at 7.
    unit->SetPcBusAddress(7);  // no station answers
    auto dlg = Dialog(unit);
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_BKS_ERROR), "Read Error!");
        EXPECT_EQ(d.Text(IDC_BKS_GLOBAL), "");
        // Read stays available after an error, so it can be tried again.
        EXPECT_TRUE(d.IsEnabled(IDC_BKS_READ));
        d.Close();
    });
    dlg->DoModal();
    // What comes back on closing is the address the unit had when the dialog opened, 7, and not
    // the station's 1.
    EXPECT_EQ(unit->GetPcBusAddress(), 7);
}

TEST_F(StatusDisplayTest, ViewerRowsOf20And21Bytes) {
    std::vector<BYTE> bytes(21);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(0xA0 + i);
    // Two bytes form a group that ends in a tab. A single last byte gets a space where its partner
    // would be, so the columns keep their width.
    EXPECT_EQ(FormatViewerRow(bytes.data() + 16, 4), "b0 b1\tb2 b3\t");
    EXPECT_EQ(FormatViewerRow(bytes.data() + 16, 5), "b0 b1\tb2 b3\tb4 \t");
    // Both lengths fill the first row with 16 bytes and leave 4 or 5 for the second, once with an
    // even and once with an odd end. The third row has nothing to show and is hidden with its
    // label.
    for (int n : {20, 21}) {
        SCOPED_TRACE(n);
        CShowStringsDlg dlg(nullptr, bytes.data(), n, 62220, "");
        ui.OnDialog([&](plat::DialogDriver& d) {
            EXPECT_EQ(d.Text(IDC_SHOW_GROUP), "Profibus-DP configuration string");
            EXPECT_FALSE(d.IsEnabled(IDC_SHOW_REFRESH)) << "modal";
            EXPECT_EQ(d.Items(IDC_SHOW_ROW), (std::vector<CString>{"a0 a1\ta2 a3\ta4 a5\ta6 a7\ta8 a9\taa ab\tac ad\tae af\t"}));
            EXPECT_EQ(d.Items(IDC_SHOW_ROW + 1),
                      (std::vector<CString>{n == 20 ? "b0 b1\tb2 b3\t" : "b0 b1\tb2 b3\tb4 \t"}));
            EXPECT_TRUE(d.IsVisible(IDC_SHOW_LABEL + 1));
            EXPECT_FALSE(d.IsVisible(IDC_SHOW_LABEL + 2));
            EXPECT_FALSE(d.IsVisible(IDC_SHOW_ROW + 2));
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

// A row of 16 bytes is wider than its box: the box shows the horizontal scroll bar and, above it,
// the whole row, in every row of a full viewer and in the one row of a short one.
TEST_F(StatusDisplayTest, EveryViewerRowShowsAboveItsScrollBar) {
    std::vector<BYTE> bytes(kShowStringsBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = BYTE(i);
    // The largest viewer and the smallest useful one: 4 bytes give (4 + 15) / 16 = 1 row.
    for (int n : {kShowStringsBytes, 4}) {
        SCOPED_TRACE(n);
        CShowStringsDlg dlg(nullptr, bytes.data(), n, 62220, "");
        ui.OnDialog([&](plat::DialogDriver& d) {
            const int rows = (n + 15) / 16;
            for (int i = 0; i < rows; ++i) {
                EXPECT_TRUE(d.IsVisible(IDC_SHOW_LABEL + i)) << i;
                EXPECT_TRUE(d.ItemShownWhole(IDC_SHOW_ROW + i, 0)) << i;
            }
            d.Screenshot(StatusDisplayShot(n == 4 ? "ShowStringsOneRow.png" : "ShowStringsFull.png"));
            d.Click(IDOK);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
    }
}

TEST_F(StatusDisplayTest, BlockExtractionLimitsTheLengthByte) {
    // One buffer serves both layouts. Read from byte 0 the length is 200, far more than the 5
    // bytes behind it, and is cut to those 5. Read from byte 2 it is 3, which fits exactly.
    const std::vector<BYTE> data = {200, 1, 3, 7, 8, 9};
    EXPECT_EQ(ExtractBlockBytes(0, 3, data), (std::vector<BYTE>{1, 3, 7, 8, 9})) << "variant 3: from byte 1";
    EXPECT_EQ(ExtractBlockBytes(0, 8, data), (std::vector<BYTE>{7, 8, 9})) << "variant 8: 3 bytes from byte 3";
    EXPECT_EQ(ExtractBlockBytes(2, 3, data), (std::vector<BYTE>{1, 3, 7, 8, 9}));
    // This block has no length byte, so the data comes back whole, the 200 included.
    EXPECT_EQ(ExtractBlockBytes(3, 3, data), data);
    // Two bytes end before the length at byte 2; the result is empty and nothing is read past the
    // end.
    EXPECT_TRUE(ExtractBlockBytes(0, 8, {5, 6}).empty());
}

}  // namespace

namespace {

TEST_F(StatusDisplayTest, TheCommUnitOpensItsStatusDisplayOnceInstalled) {
    CModul0* unit = AddStation(8105);
    commUnit::InstallCommUnitDialogs();
    ui.OnDialog([&](plat::DialogDriver& d) {
        EXPECT_EQ(d.Text(IDC_BKS_ERROR), "Read Error!") << "no main window to read through";
        d.Click(IDOK);
    });
    // Goes through the hook that the install has set, so the unit opens the dialog without the
    // fixture's helper that gives it a main window.
    unit->ShowSignalStatus(nullptr, transfer.GetTransferBuffer(0), nullptr);
    // Taken out again, as the hook is global and would be there for later tests.
    model::g_commUnitDialogs.Install(nullptr);
    // The log holds one entry: one call opens one dialog, and the read error brings up no message
    // box.
    EXPECT_EQ(ui.Events(), (std::vector<std::string>{"dialog Comm Unit Status Display"}));
}

}  // namespace
