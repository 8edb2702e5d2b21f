// The transfer messages in frame operation over the station's own DPV1 channel: one station
// simulator behind both the service bus (the line) and the test frame's DPV1 channel, so the
// same request gives the same buffer over both transports and reaches the same device.

#include <gtest/gtest.h>

#include <memory>

#include "comm/tests/CommFixture.h"
#include "model/AppState.h"
#include "testing/FrameFixture.h"
#include "testing/SimDpv1Device.h"
#include "testing/StandInFamily.h"
#include "tools/stationSim/StationSim.h"

namespace {

using commtest::Bytes;

// The simulated station, the station object, its comm unit and the DPV1 device share this address,
// so a request over either transport finds the same simulated unit.
constexpr int kUnit = 5;

// The responder hands serial requests to sim and the DPV1 device is built on the same sim, so the
// two paths can be compared by result and by the simulator's command log.
class Dpv1TransferTest : public commtest::CommFixture {
protected:
    void SetUp() override {
        CommFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        stationsim::StationSpec described;
        described.address = kUnit;
        // Slot 3 and type 1101 must match SetSlot and SetTyp on the module object below, which
        // stands for the same hardware.
        described.modules = {{3, 1101, 4, 1}};
        ASSERT_TRUE(sim.AddStation(described));
        line->SetResponder([this](qz::testing::FakeSerialLine& l, const Bytes& request) {
            const stationsim::Answer answer = sim.Handle(request);
            // An empty answer injects nothing, so the request meets silence on the line.
            if (!answer.bytes.empty()) l.Inject(answer.bytes, 5);
        });
        testFrame = std::make_unique<qz::testing::TestFrame>();
        ASSERT_EQ(testFrame->Result(), S_OK);
        testFrame->channel->SetDevice(&device);
        app.SetFdtContext(testFrame->context);
        app.SetInstanceID(CString(testFrame->Id()));

        station = AddStation(kUnit);
        auto* unit = new CModul0();
        unit->SetPcBusAddress(kUnit);
        station->AddTail(unit);
        modul = new qz::testing::CStandInModul(model::ModulClass::SwitchAmp2);
        modul->SetTyp(1101);
        modul->SetSlot(3);
        station->AddTail(modul);
        host->active = station;
    }
    void TearDown() override {
        // The application state lets go of the context before the test frame that supplied it is
        // destroyed.
        app.SetFdtContext(nullptr);
        testFrame.reset();
        CommFixture::TearDown();
    }
    LRESULT Read(WPARAM record) {
        // The cast to CObject* comes before the integer cast, so the message carries the address
        // of the CObject part.
        return frame->OnMessage(comm::WM_MAIN_READ_DATA, record, reinterpret_cast<LPARAM>(static_cast<CObject*>(modul)));
    }
    // Stand-alone (the service bus) or in a frame (the DPV1 channel).
    void Standalone(bool on) {
        // The host and the application state each hold this flag, so both are switched together to
        // keep them in agreement.
        host->standalone = on ? TRUE : FALSE;
        app.SetStandalone(on ? TRUE : FALSE);
    }

    stationsim::Simulator sim;
    // It is initialised from sim and so must stay declared after it.
    qz::testing::SimDpv1Device device{sim, kUnit};
    std::unique_ptr<qz::testing::TestFrame> testFrame;
    model::DefaultAppState app;
    // Members are destroyed in reverse order, so the installation ends while app still exists.
    plat::ScopedInstall<model::IAppState> appScope{model::g_appState, app};
    CModulList* station = nullptr;
    qz::testing::CStandInModul* modul = nullptr;
};

// Record 101 (type identifiers) from the module's slot: the same words at offset 5 both ways.
TEST_F(Dpv1TransferTest, ARecordReadsTheSameOverBothTransports) {
    Standalone(true);
    ASSERT_EQ(Read(101), TRUE);
    // The copy is taken now because the DPV1 read below fills the same transfer buffer.
    const Bytes serial = Buffer(frame->GetTransferLength());
    // Five leading bytes and two CRC bytes make seven, so a longer buffer proves that data came.
    ASSERT_GT(serial.size(), 7u);

    Standalone(false);
    const LRESULT length = Read(101);
    ASSERT_GT(length, 5);
    const Bytes dpv1 = Buffer(int(length));
    EXPECT_EQ(dpv1[2], serial[2]);
    EXPECT_EQ(Bytes(dpv1.begin() + 5, dpv1.end()), Bytes(serial.begin() + 5, serial.end() - 2))
        << "the CRC follows on the line";
    EXPECT_EQ(dpv1[5], 0x11) << "configured type id of 1101";
    // One journal entry after two reads shows that the stand-alone read did not use the channel.
    EXPECT_EQ(testFrame->channel->JournalLines("ReadRequest").size(), 1u);
}

TEST_F(Dpv1TransferTest, ACommandReachesTheDeviceOverBothTransports) {
    // The high word is the slot (131) and the low word the index (1).
    const WPARAM record = (WPARAM(131) << 16) | 1;
    // The unit is in the high word. The low word 0xF500 has its bytes swapped on the way, so the
    // device receives 0x00F5.
    const LPARAM word = (LPARAM(kUnit) << 16) | (0xF5 << 8);
    Standalone(true);
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_WRITE_COMMAND, record, word), TRUE);
    Standalone(false);
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_WRITE_COMMAND, record, word), 1);
    const auto commands = sim.Commands();
    ASSERT_EQ(commands.size(), 2u);
    for (const auto& command : commands) {
        EXPECT_EQ(command.slot, 131);
        EXPECT_EQ(command.index, 1);
        EXPECT_EQ(command.word, 0x00F5);
    }
    EXPECT_EQ(testFrame->channel->JournalLines("WriteSync").size(), 1u);
}

TEST_F(Dpv1TransferTest, AFailedDpv1ReadLeavesNoData) {
    Standalone(false);
    // The failure is scripted in the channel, although the simulator does have the record.
    testFrame->channel->Answer("ReadResponse", 0, FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
    EXPECT_EQ(Read(101), 0);
    // Besides returning 0, the failed read changes the online state of the station.
    EXPECT_EQ(station->GetOnlineState(), CModulList::kConnectFailed);
}

}  // namespace
