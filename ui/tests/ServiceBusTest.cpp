// The main window's communication half in the running program: after a stand-alone start the
// main frame forwards the transfer messages to the service bus, here the station simulator on a
// pseudo-terminal; "&Setup" edits the COM parameter block the port takes; "COM Retry" is read
// when the frame is made and written back when it goes.

#include "online/ComDialogs.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "testing/platform/ScriptedUi.h"
#include "tools/stationSim/StationSim.h"
#include "ui/tests/AppTestSupport.h"

namespace {

using shelltest::ShellTest;

class ServiceBusTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(1)));
        ASSERT_TRUE(front.Start());
        device = std::make_unique<shelltest::ScopedEnv>("QZ_SERIAL_DEVICE", front.Path());
        // A real peer: room for its answer while the virtual clock runs.
        SetMachineSettings({{"COM-Configuration", "\"COM Response Time\"=dword:000007d0\n\"COM Retry\"=dword:00000002\n"}});
        ASSERT_TRUE(Start({}));
        frame = app->Frame();
        ASSERT_NE(frame, nullptr);
    }
    void TearDown() override {
        if (app != nullptr) Exit();
        front.Stop();
    }

    stationsim::Simulator sim;
    stationsim::PtyFront front{sim};
    std::unique_ptr<shelltest::ScopedEnv> device;
    CMainFrame* frame = nullptr;
};

TEST_F(ServiceBusTest, TheMainFrameForwardsTheTransferMessagesToTheServiceBus) {
    ASSERT_NE(frame->GetComm(), nullptr);
    EXPECT_EQ(frame->GetComm()->GetComRetry(), 2);
    EXPECT_EQ(app->GetComm().GetResponseTime(), 2000);

    // A command word to unit 1.
    EXPECT_EQ(frame->SendMessage(comm::WM_MAIN_WRITE_COMMAND, 131 * 65536 + 1, 1 * 65536 + 0x05 * 256), TRUE)
        << frame->GetComm()->GetLastError().ToText().Str();
    ASSERT_FALSE(sim.Commands().empty());
    EXPECT_EQ(sim.Commands().back().word, 0x0005);
    // The port was opened for the transfer and closed with it.
    EXPECT_EQ(app->GetPortRefCount(), 0);
    EXPECT_FALSE(app->GetComm().IsPortOpen());

    // The comm unit's status block, addressed by its own service-bus address.
    CModulList* station = app->GetDocument()->GetStationList()->AddNewStation();
    station->SetUnitAddress(1);
    POSITION pos = nullptr;
    CModul* unit = station->CreateModul(8105, pos, FALSE);
    ASSERT_NE(unit, nullptr);
    unit->SetPcBusAddress(1);
    EXPECT_EQ(frame->SendMessage(comm::WM_MAIN_READ_DATA, (WPARAM(1) << 31) | 141, reinterpret_cast<LPARAM>(static_cast<CObject*>(unit))), TRUE);
    EXPECT_EQ(frame->GetComm()->GetTransferLength(), 16 + 7);
    const std::optional<std::vector<uint8_t>> block = sim.GetRecord(1, 141, 0);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(std::vector<uint8_t>(frame->GetComm()->GetTransferBuffer(5), frame->GetComm()->GetTransferBuffer(5) + 16),
              std::vector<uint8_t>(block->begin(), block->begin() + 16));
    EXPECT_EQ(frame->SendMessage(comm::WM_MAIN_COMM_IDLE, 0, 0), 0);
}

// The station's own status read (record 141) and "Connect" reach the comm unit through the
// main window's transfer messages.
class StationStatusTest : public ServiceBusTest {
protected:
    // The demo station at address 1 in the project, selected in the tree as a user does.
    CModulList* SelectedStation() {
        CModulList* station = app->GetDocument()->GetStationList()->AddNewStation();
        POSITION pos = nullptr;
        CModul* unit = station->CreateModul(8105, pos, FALSE);
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr) unit->SetPcBusAddress(1);
        station->SetUnitAddress(1);
        station->SetServiceBusAddress(1);
        frame->UpdateViews(kUpdateViewsSelectFirstStation);
        EXPECT_EQ(frame->GetActiveModulList(), station);
        return station;
    }
    // Unit, function and record number of the last request on the line.
    std::vector<int> LastRequest() const {
        const std::vector<stationsim::Exchange> journal = sim.Journal();
        if (journal.empty() || journal.back().request.size() < 10) return {};
        const stationsim::Bytes& r = journal.back().request;
        return {r[0], r[1], r[6] * 256 + r[7]};
    }
};

TEST_F(StationStatusTest, TheStatusReadFillsTheStationsStatusBlock) {
    CModulList* station = SelectedStation();
    stationsim::Bytes status(16, 0);
    status[0] = 0xA0;  // running, with a fault
    status[14] = 0x06;
    status[15] = 0x12;
    ASSERT_TRUE(sim.PutRecord(1, 141, 0, status));

    EXPECT_EQ(station->ReadCommUnitStatus(), S_OK);
    EXPECT_EQ(std::vector<BYTE>(station->GetStatusBlock(), station->GetStatusBlock() + 16), status);
    EXPECT_EQ(station->GetHead()->GetStatusWord1(), 0xA000);
    EXPECT_EQ(LastRequest(), (std::vector<int>{1, 0x14, 141 * 256}));
    UINT version = 0;
    EXPECT_EQ(station->GetFwVersion(&version, FALSE), S_OK);
    EXPECT_EQ(version, 0x0612u);
    EXPECT_EQ(app->GetPortRefCount(), 0);
}

TEST_F(StationStatusTest, ConnectAsksTheConnectAddressAndGoesBackToTheStationsAddress) {
    CModulList* station = SelectedStation();
    // No unit answers address 249 on this line: keep the silence short.
    app->GetComm().SetResponseTime(20);
    sim.ClearJournal();
    frame->SendMessage(WM_COMMAND, 32918, 0);
    EXPECT_EQ(LastRequest(), (std::vector<int>{249, 0x14, 141 * 256}));
    EXPECT_EQ(station->GetUnitAddress(), 1);
    EXPECT_EQ(station->GetStatusBlock()[0], 0) << "nothing came back";
}

TEST_F(ServiceBusTest, SetupEditsThePortAndComRetryIsWrittenBack) {
    plat::ScriptedUi ui{dlgtest::Fail()};
    ui.OnDialog([](plat::DialogDriver& d) {
        EXPECT_EQ(d.Caption(), "COM-Port Configuration");
        d.Select(app::IDC_COM_PORT_LIST, 2);
        d.Click(IDOK);
    });
    frame->SendMessage(WM_COMMAND, ID_OPTIONS_COM_SETUP, 0);
    EXPECT_EQ(app->GetComParam()->m_nPort, 2);
    EXPECT_EQ(app->GetComm().GetParameters().m_nPort, 2);
    // The environment still names the simulator's terminal for this run.
    EXPECT_EQ(app->GetComm().GetPortDevice(), front.Path().c_str());

    frame->GetComm()->SetComRetry(4);
    Exit();
    app.reset();
    EXPECT_NE(ReadBytes(UserHklm()).find("\"COM Retry\"=dword:00000004"), std::string::npos);
    EXPECT_NE(ReadBytes(UserHklm()).find("\"PortNo.\"=dword:00000002"), std::string::npos);
}

}  // namespace
