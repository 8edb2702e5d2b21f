// The service bus against the station simulator on a pseudo-terminal: records read and written,
// the attempts of a transfer, the exception path with its error-record read, and every fault
// the simulator commits ending in a clean retry or in the error, never in a wrong value.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "comm/tests/CommFixture.h"
#include "tools/stationSim/StationSim.h"

namespace {

using commtest::Bytes;
using stationsim::Fault;

constexpr uint8_t kSimulatorUnit = 5;

class SimulatorTest : public qz::testing::FdtModelFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.AddStation(stationsim::Simulator::DemoStation(kSimulatorUnit)));
        ASSERT_TRUE(front.Start());
        // The simulator answers within milliseconds of real time; while the line is polled the
        // virtual clock runs about twice as fast, so a silent attempt costs some 300 ms and a
        // slow answer under load still comes in time.
        bus = std::make_unique<commtest::Bus>(std::make_unique<plat::serial::SerialPort>(), front.Path(), 600);
        comm = bus->comm.get();
        users = bus->users.get();
        host = bus->host.get();
        frame = bus->frame.get();
        station = host->project.AddNewStation();
        station->SetUnitAddress(kSimulatorUnit);
        station->SetServiceBusAddress(kSimulatorUnit);
        station->SetFwMajor(6);
        // One open port for the whole test, as a run holds it.
        ASSERT_TRUE(users->CommPortOpen()) << comm->GetLastError().Str();
    }
    void TearDown() override {
        users->CommPortClose();
        front.Stop();
    }

    BOOL Read(int slot, int index, int length = 0) {
        frame->SetModBusString(kSimulatorUnit, slot, index, length);
        return frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE);
    }
    Bytes Data() const {
        comm::CMainFrameComm& f = *frame;
        return Bytes(f.GetTransferBuffer(5), f.GetTransferBuffer(5) + f.GetTransferLength() - 7);
    }
    // The requests the simulator received since `from`, as (function, slot, index).
    std::vector<std::tuple<int, int, int>> Requests(size_t from) const {
        std::vector<std::tuple<int, int, int>> out;
        const std::vector<stationsim::Exchange> journal = sim.Journal();
        for (size_t i = from; i < journal.size(); ++i) {
            const Bytes& r = journal[i].request;
            out.emplace_back(r[1], r.size() > 7 ? r[6] : -1, r.size() > 7 ? r[7] : -1);
        }
        return out;
    }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> useClock{plat::g_clock, clock};
    plat::ScriptedMessageBoxes boxes{[](const std::string& problem) { ADD_FAILURE() << problem; }};
    stationsim::Simulator sim;
    stationsim::PtyFront front{sim};
    std::unique_ptr<commtest::Bus> bus;
    CMyComm* comm = nullptr;
    CCommPortUsers* users = nullptr;
    commtest::FakeHost* host = nullptr;
    comm::CMainFrameComm* frame = nullptr;
    CModulList* station = nullptr;
};

TEST_F(SimulatorTest, RecordsAreReadAndWrittenAsTheDeviceHoldsThem) {
    ASSERT_TRUE(Read(1, 0)) << frame->GetLastError().ToText().Str();
    EXPECT_EQ(Data(), *sim.GetRecord(kSimulatorUnit, 1, 0));
    EXPECT_EQ(Data()[34], 0x11);  // type code 1101 in section 0
    EXPECT_EQ(Data()[35], 0x01);

    std::vector<BYTE> section(64);
    for (size_t i = 0; i < section.size(); ++i) section[i] = BYTE(255 - i);
    section[0] = 2;
    section[1] = 1;
    ASSERT_GT(frame->SetModBusString(kSimulatorUnit, 2, 1, 0, &section), 0);
    ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE))
        << frame->GetLastError().ToText().Str();
    EXPECT_EQ(*sim.GetRecord(kSimulatorUnit, 2, 1), Bytes(section.begin(), section.end()));
    ASSERT_TRUE(Read(2, 1));
    EXPECT_EQ(Data(), Bytes(section.begin(), section.end()));

    // The status words from slot 1: 24 words by default.
    ASSERT_TRUE(Read(102, 1));
    EXPECT_EQ(frame->GetTransferLength(), 48 + 7);
    const Bytes status = *sim.GetRecord(kSimulatorUnit, 102, 1);
    ASSERT_GE(status.size(), 48u);
    EXPECT_EQ(Data(), Bytes(status.begin(), status.begin() + 48));

    // A command word reaches the device as the word it is.
    EXPECT_EQ(frame->OnMessage(comm::WM_MAIN_WRITE_COMMAND, 131 * 65536 + 1, kSimulatorUnit * 65536 + 0x05 * 256), TRUE);
    ASSERT_FALSE(sim.Commands().empty());
    EXPECT_EQ(sim.Commands().back().word, 0x0005);
    EXPECT_EQ(sim.Commands().back().slot, 131);
}

struct SimFaultCase {
    Fault fault;
    int count;  // how many requests commit it
    bool ok;
    comm::TransferFault failure;
};

class SimulatorFaults : public SimulatorTest {
protected:
    // Every fault the simulator commits ends in a clean retry or in the error.
    void EveryFaultEndsInACleanRetryOrTheError();
};

void SimulatorFaults::EveryFaultEndsInACleanRetryOrTheError() {
    frame->SetComRetry(2);  // four attempts
    const SimFaultCase cases[] = {
        {Fault::Silence, 1, true},
        {Fault::LateAnswer, 1, true},
        {Fault::StrayByte, 1, true},
        {Fault::BadCrc, 1, true},
        {Fault::ShortFrame, 1, true},
        {Fault::WrongUnit, 1, true},
        {Fault::Exception, 1, true},
        {Fault::Busy, 1, true},
        {Fault::StrayByte, 4, false, comm::TransferFault::kBadAnswer},
        {Fault::BadCrc, 4, false, comm::TransferFault::kBadAnswer},
        {Fault::ShortFrame, 4, false, comm::TransferFault::kBadAnswer},
        {Fault::WrongUnit, 4, false, comm::TransferFault::kBadAnswer},
        {Fault::Busy, 4, false, comm::TransferFault::kException},
    };
    const Bytes good = *sim.GetRecord(kSimulatorUnit, 4, 1);
    for (const SimFaultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << int(c.fault) << " x" << c.count);
        front.Release();
        sim.ClearFaults();
        stationsim::FaultSpec injected;
        injected.kind = c.fault;
        injected.count = c.count;
        injected.slot = 4;
        sim.InjectFault(injected);
        const BOOL ok = Read(4, 1);
        EXPECT_EQ(ok != FALSE, c.ok) << frame->GetLastError().ToText().Str();
        if (c.ok) {
            EXPECT_EQ(Data(), good);
        } else {
            EXPECT_EQ(frame->GetLastError().fault, c.failure) << frame->GetLastError().ToText().Str();
            EXPECT_EQ(frame->GetLastError().tries, 4);
            // Nothing of the faulty answers was taken: the request is still in the buffer.
            EXPECT_EQ(frame->GetTransferLength(), 12);
        }
    }
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(SimulatorFaults, EveryFaultEndsInACleanRetryOrTheErrorNeverAWrongValue) { EveryFaultEndsInACleanRetryOrTheError(); }

// With the simulator telling the line when nothing is on its way, the waits for a silent peer
// pass on the virtual clock at once, and no answer that is on its way is cut short: the same
// faults end the same way, and four silent attempts take less real time than one attempt's
// wait would take slice by slice.
TEST_F(SimulatorFaults, AQuietSimulatorCutsOnlyTheWaitsForSilence) {
    struct QuietCheck {
        explicit QuietCheck(std::function<bool()> quiet) { plat::serial::SetFarEndQuiet(std::move(quiet)); }
        ~QuietCheck() { plat::serial::SetFarEndQuiet({}); }
    } const installed([this] { return front.Quiet(); });
    EveryFaultEndsInACleanRetryOrTheError();

    stationsim::FaultSpec silence;
    silence.kind = Fault::Silence;
    silence.count = 4;
    sim.ClearFaults();
    sim.InjectFault(silence);
    const uint64_t virtualStart = clock.TickMs();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(Read(4, 1));
    const auto realMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
    EXPECT_EQ(frame->GetLastError().tries, 4);
    EXPECT_GE(clock.TickMs() - virtualStart, 4u * 600u) << "each attempt waited its whole response time";
    EXPECT_LT(realMs, 300) << "the silent waits ran slice by slice";
}

TEST_F(SimulatorTest, ATransferMakesTwiceComRetryAttempts) {
    for (int retry : {1, 3}) {
        frame->SetComRetry(retry);
        const size_t before = sim.RequestCount();
        // Slot 243 always answers with a bad CRC.
        EXPECT_FALSE(Read(stationsim::kFaultSlotBase + 3, 0, 0));
        EXPECT_EQ(sim.RequestCount() - before, size_t(2 * retry));
    }
}

TEST_F(SimulatorTest, AnExceptionReadsTheErrorRecordBeforeTheNextAttempt) {
    host->polled = station;
    frame->SetComRetry(1);
    ASSERT_TRUE(sim.PutRecord(kSimulatorUnit, 0, 48, {0x00, 0x00, 0x12, 0x34}));
    const size_t before = sim.Journal().size();
    // Slot 246 always answers with exception 4.
    EXPECT_FALSE(Read(stationsim::kFaultSlotBase + 6, 0, 0));
    const int faulty = stationsim::kFaultSlotBase + 6;
    EXPECT_EQ(Requests(before), (std::vector<std::tuple<int, int, int>>{
                                    {20, faulty, 0}, {20, 0, 48}, {20, faulty, 0}, {20, 0, 48}}));
    const comm::TransferError& e = frame->GetLastError();
    EXPECT_EQ(e.fault, comm::TransferFault::kException);
    EXPECT_EQ(e.exceptionCode, 4);
    EXPECT_EQ(e.errorRecord, 0x1234);

    // Older firmware keeps its error record in (200, 0).
    station->SetFwMajor(5);
    const size_t again = sim.Journal().size();
    EXPECT_FALSE(Read(faulty, 0, 0));
    EXPECT_EQ(std::get<1>(Requests(again)[1]), 200);
}

TEST_F(SimulatorTest, TheSearchAtUnitZeroIsAnsweredWithTheStationsOwnAddress) {
    frame->SetModBusString(0, 102, 0, 1);
    ASSERT_TRUE(frame->TransferDataCom(frame->GetTransferBuffer(0), frame->GetTransferLength(), TRUE))
        << frame->GetLastError().ToText().Str();
    EXPECT_EQ(frame->GetTransferBuffer(0)[0], kSimulatorUnit);
}

}  // namespace
