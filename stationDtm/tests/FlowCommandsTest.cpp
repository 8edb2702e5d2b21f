// The main window's own commands as a user reaches them in the running program: the Modbus
// address dialog of a station, the comm unit's memory viewer and "&Configuration" on the
// simulator's line.

#include "online/MemoryViewDlg.h"
#include "commUnit/ModbusAddressDlg.h"
#include "stationDtm/tests/FlowTestSupport.h"

namespace flowtest {
namespace {

constexpr UINT ID_CONFIGURATION = 32857;
constexpr UINT ID_MODBUS_MARSHALLING = 32848;
constexpr const char* kMemoryViewer = "DP-RAM- / Flash-Viewer";
constexpr const char* kFlowCommandsPortGone =
    "The COM port is not supported. Please check your configuration in the Communication Setup in the main window.";

// A user with full access (the machine-wide "App.-Modes" bit 0x08: no login).
class CommandFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";
    }
};

TEST_F(CommandFlow, ModbusMarshallingOpensTheStationsMapWithoutAModule) {
    ASSERT_TRUE(StartProgram());
    CModulList* station = AddStationWithOneModul();
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    ASSERT_TRUE(Enabled(ID_MODBUS_MARSHALLING));

    bool shown = false;
    ui.OnDialog("MODBUS addresses", [&](plat::DialogDriver& d) {
        shown = true;
        // No module chosen: the binary page, nothing preselected as the comm unit's rows.
        EXPECT_EQ(d.Checked(commUnit::IDC_MB_BINARY), BST_CHECKED);
        EXPECT_EQ(d.Checked(commUnit::IDC_MB_ANALOG), BST_UNCHECKED);
        d.Click(IDCANCEL);
    });
    Command(ID_MODBUS_MARSHALLING);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

TEST_F(CommandFlow, BothMenusViewersReadTheServiceBusAddressAndTheCommUnitsTestsThePort) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    ASSERT_NE(station->GetOnlineState(), CModulList::kOffline);
    ASSERT_TRUE(Enabled(ID_SPECIALS_MEMORY_VIEWER));
    // Only the secondary unit is known present: both menus' viewers read the station's own
    // service-bus address with no presence bits.
    station->SetUnitPresence(2);
    struct Seen {
        int primary = -1;
        bool unitButtons = true;
    };
    auto look = [](Seen& seen) {
        return [&seen](plat::DialogDriver& d) {
            seen.primary = d.Checked(app::IDC_MEM_PRIMARY);
            seen.unitButtons = d.IsEnabled(app::IDC_MEM_PRIMARY) || d.IsEnabled(app::IDC_MEM_SECONDARY);
            d.Click(IDOK);
        };
    };
    Seen specials;
    ui.OnDialog(kMemoryViewer, look(specials));
    Command(ID_SPECIALS_MEMORY_VIEWER);
    EXPECT_EQ(specials.primary, BST_CHECKED);
    EXPECT_FALSE(specials.unitButtons);
    Seen main;
    ui.OnDialog(kMemoryViewer, look(main));
    Command(app::ID_MEMORY_VIEWER);
    EXPECT_EQ(main.primary, BST_CHECKED);
    EXPECT_FALSE(main.unitButtons);
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);

    // A read through either menu goes to the station's service bus address, not to the unit
    // its requests last went to (here one that nobody answers), and shows what it read.
    for (const UINT command : {UINT(ID_SPECIALS_MEMORY_VIEWER), UINT(app::ID_MEMORY_VIEWER)}) {
        SCOPED_TRACE(command);
        const int unit = station->GetUnitAddress();
        station->SetUnitAddress(5);
        sim.ClearJournal();
        std::string firstLine;
        ui.OnDialog(kMemoryViewer, [&](plat::DialogDriver& d) {
            d.Click(app::IDC_MEM_READ);
            firstLine = d.Text(app::IDC_MEM_LINE0).Str();
            d.Click(IDOK);
        });
        Command(command);
        station->SetUnitAddress(unit);
        ASSERT_TRUE(SimulatorIdle(5000));
        std::vector<int> readFrom;
        for (const stationsim::Exchange& e : sim.Journal()) {
            // The viewer's request: function 20, reference type 6, file 0x01ss (RAM of slot ss).
            if (e.request.size() > 4 && e.request[1] == 20 && e.request[3] == 6 && e.request[4] == 1) {
                readFrom.push_back(e.request[0]);
            }
        }
        EXPECT_EQ(readFrom, std::vector<int>{station->GetServiceBusAddress()});
        EXPECT_FALSE(firstLine.empty());
        EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
    }

    // The port gone: the comm unit's menu says so and opens nothing.
    PortGoesAway();
    ui.events.clear();
    ui.AnswerBox(kFlowCommandsPortGone, IDOK);
    Command(ID_SPECIALS_MEMORY_VIEWER);
    EXPECT_EQ(ui.events, std::vector<std::string>{std::string("box ") + kFlowCommandsPortGone});
}

// Slot and sector both outside their ranges: leaving the slot shows one message and gives the
// slot the focus back; the sector's check does not answer the focus moving back and forth.
TEST_F(CommandFlow, TheMemoryViewersRangeChecksShowOneMessage) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    bool focusOnSlot = false;
    ui.OnDialog(kMemoryViewer, [&](plat::DialogDriver& d) {
        d.Click(app::IDC_MEM_RAM);  // flash
        d.Focus(app::IDC_MEM_SLOT);
        d.SetText(app::IDC_MEM_SLOT, "0");
        d.Focus(app::IDC_MEM_SECTOR);
        d.SetText(app::IDC_MEM_SECTOR, "20");
        d.Focus(app::IDC_MEM_SLOT);
        d.SetText(app::IDC_MEM_SLOT, "50");
        d.Focus(app::IDC_MEM_SECTOR);
        focusOnSlot = CWnd::GetFocus() == d.Window()->GetDlgItem(app::IDC_MEM_SLOT);
        d.Click(IDOK);
    });
    ui.boxes.clear();
    ui.AnswerBox("Please enter a number", IDOK, true);
    Command(app::ID_MEMORY_VIEWER);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Please enter a number between 0 and 48."});
    EXPECT_TRUE(focusOnSlot);
}

TEST_F(CommandFlow, ConfigurationTalksToThePrimaryAgainAndClosesThePortCompletely) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(2, 2);
    CModulList* pair = StationAt(2);
    ASSERT_NE(pair, nullptr);
    Select(pair->GetHead());
    pair->SetUnitAddress(130);  // requests went to the redundant unit
    // Three users hold the port.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(App().CommPortOpen());
    ASSERT_TRUE(App().GetComm().IsPortOpen());

    Command(ID_CONFIGURATION);
    EXPECT_EQ(pair->GetUnitAddress(), 2);
    EXPECT_FALSE(App().GetComm().IsPortOpen());
    // No user is left: the next one opens the port and closing it closes it.
    ASSERT_TRUE(App().CommPortOpen());
    EXPECT_EQ(App().CommPortClose(), 0);
    EXPECT_FALSE(App().GetComm().IsPortOpen());
    EXPECT_EQ(App().GetApplicationMode() & 1, 0);
}

}  // namespace
}  // namespace flowtest
