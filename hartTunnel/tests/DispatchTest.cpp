// The request dispatcher against the station simulator's HART front, in both record layouts, on
// the threaded virtual clock: the connect road, data exchanges, busy polls and time-outs, the
// retry rules, cancels by the watchdog and by a stop, and the DPV1 connections left behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "hartTunnel/Target.h"
#include "hartTunnel/tests/HartFrame.h"
#include "testing/platform/VirtualClock.h"

namespace hart::testing {
namespace {

using qz::testing::ChannelCall;
using qz::testing::FakeDpv1Channel;

// The identity answer's data field of the simulated device "PT-101" (long address 26 10 01 02 03).
const std::vector<BYTE> kIdentity = {0x00, 0x00, 0xFE, 0xE6, 0x10, 0x05, 0x07, 0x01, 0x01, 0x01, 0x00, 0x01, 0x02, 0x03};
// Upper bound for one wait in virtual time, ten minutes. It leaves room for three tries that each
// use up a poll window of 40 seconds.
constexpr uint64_t kLimitMs = 600000;

// The queue threads and the watchdog look every second instead of every 20 ms: the polls of
// the master then need fewer steps of the virtual clock (added requests still move at once).
void Unhurry(CTarget& target) {
    CConnect& connection = *target.GetConnect();
    connection.GetRequestQueue().SetWaitTime(1000);
    connection.GetResponseQueue().SetWaitTime(1000);
    // With this period the watchdog may notice an expired request up to a second late, which the
    // time limits of the tests allow for.
    connection.GetWatchdog().SetPeriod(1000);
}

// Runs each test once per HART mode, given as the parameter, with one simulated station and a
// device "PT-101" at slot 3, channel 1. A test normally calls Run, which starts a pass and moves
// the virtual clock until the answer is queued. Start is used alone where the pass has to be
// caught while it runs.
class DispatchTest : public HartFrameTest, public ::testing::WithParamInterface<int> {
protected:
    // Must come before a target exists, because the target's threads wait on this clock.
    DispatchTest() { clock.SetThreaded(true); }
    void SetUp() override {
        HartFrameTest::SetUp();
        station = &AddStation(Mode());
        device = AddHartDevice(*station, 3, 1, "PT-101");
    }
    void TearDown() override {
        // The target goes first: its threads and passes use the frame and the channel that the
        // base class takes down.
        target.reset();
        HartFrameTest::TearDown();
    }
    int Mode() const { return GetParam(); }
    FakeDpv1Channel& Channel() { return *station->channel; }

    void MakeTarget(const CDataContainer& first) {
        std::unique_ptr<CConnect> connection;
        // A failed ASSERT leaves this function only, with target still null.
        ASSERT_EQ(CConnect::Create(first, connection), S_OK);
        target = std::make_unique<CTarget>(frame->context, std::move(connection), first.GetRioInstanceID());
        Unhurry(*target);
    }
    bool Running() const { return target->GetDispatcher()->IsRunning(); }
    // The target's three threads and its pass until it has queued its answer (running is
    // clear a little before that).
    size_t Threads() const { return 3 + CDispatchAsy::LivePasses(); }
    // Copies the queue under its lock, so tests can look at the answers while the queue threads go
    // on.
    std::vector<CDataContainer> Responses() {
        CQueueManager* queue = target->GetConnect()->GetResponseQueue().LockQueue();
        std::vector<CDataContainer> out(queue->QueueList().begin(), queue->QueueList().end());
        queue->UnlockQueue();
        return out;
    }
    // Starts the request as HartTunnel does: the connection's current request, its copy queued,
    // a pass.
    void Start(const CDataContainer& request) {
        if (!target) MakeTarget(request);
        // The current request and the queued copy both have to be in place before the pass starts,
        // since it works on what it finds there.
        target->GetConnect()->SetDataContainer(request);
        target->GetConnect()->GetRequestQueue().AddElement(request);
        ASSERT_TRUE(target->GetDispatcher()->StartThread());
    }
    // Runs the request until its answer stands in the response queue, and takes it.
    CDataContainer Run(const CDataContainer& request) {
        Start(request);
        // Both conditions are needed. The pass clears its running flag shortly before it queues
        // the answer, so waiting for the flag alone could find an empty queue.
        EXPECT_TRUE(clock.RunUntil([&] { return !Running() && !Responses().empty(); }, [&] { return Threads(); }, kLimitMs));
        const std::vector<CDataContainer> responses = Responses();
        EXPECT_EQ(responses.size(), 1u) << "one answer per request";
        // Emptied so that the next Run can again expect exactly one answer.
        target->ClearResponseQueue();
        return responses.empty() ? CDataContainer() : responses.front();
    }
    CDataContainer Connect() { return Run(Request(foConnectRequest, device)); }
    static std::vector<BYTE> Bytes(const CDataContainer& r) {
        std::vector<BYTE> bytes;
        ReadBytes(r.CommunicationData().Get(), bytes);
        return bytes;
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> methods;
        // The local copy keeps the journal unchanged during the loop, even if a pass is still
        // adding calls.
        const auto calls = Channel().Calls();
        for (const ChannelCall& call : calls.All()) methods.push_back(call.method);
        return methods;
    }
    size_t Count(const std::string& method) { return Channel().Calls().Count(method); }
    // Replaces the simulated device with the same slot, channel, tag and identification, so a long
    // address learned earlier stays valid. Just the number of busy and failed reads changes.
    void SetDevice(int busyReads, int failedReads) {
        stationsim::HartSpec field;
        field.slot = 3;
        field.channel = 1;
        field.tag = "PT-101";
        field.deviceId = 0x010203;
        field.busyReads = busyReads;
        field.failedReads = failedReads;
        ASSERT_TRUE(sim.SetHartDevice(station->address, field));
    }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
    HartStation* station = nullptr;
    std::string device;
    // Declared last, so it would be destroyed before the clock even without the reset in TearDown.
    std::unique_ptr<CTarget> target;
};

INSTANTIATE_TEST_SUITE_P(BothLayouts, DispatchTest, ::testing::Values(1, 0),
                         [](const auto& info) { return "HartMode" + std::to_string(info.param); });

TEST_P(DispatchTest, ConnectRoadAsTheCommUnitSeesIt) {
    const CDataContainer answer = Connect();
    EXPECT_EQ(answer.GetResult(), S_OK);
    EXPECT_EQ(answer.GetState(), mdAsynchron);
    EXPECT_EQ(Bytes(answer), kIdentity);
    // The first byte is the manufacturer reduced to its low six bits: 0xE6 & 0x3F = 0x26. Device
    // type 0x10 and the identification 01 02 03 follow unchanged.
    EXPECT_EQ(target->GetConnect()->GetLongAddress(), (std::array<BYTE, 5>{0x26, 0x10, 0x01, 0x02, 0x03}));
    EXPECT_EQ(Methods(), (std::vector<std::string>{"ConnectRequest", "ConnectResponse", "WriteRequest",
                                                   "WriteResponse", "ReadRequest", "ReadResponse"}));
    const ChannelCall connect = Channel().Calls().Of("ConnectRequest").front();
    EXPECT_EQ(connect.Address(FDT_NETWORKPARTICIPANTNUMBER), 3);
    const ChannelCall write = Channel().Calls().Of("WriteRequest").front();
    // Mode 1 addresses the module itself, slot 3 with index 212. Mode 0 sends every record to slot
    // 250, index 0.
    EXPECT_EQ(write.Address(FDT_SLOT), Mode() == 1 ? 3 : 250);
    EXPECT_EQ(write.Address(FDT_INDEX), Mode() == 1 ? 212 : 0);
    EXPECT_EQ(write.Address(FDT_COMMUNICATION_REFERENCE), Channel().CommunicationReference());
    // "PT-101" with two blanks, six bits per character: 10 14 2D 31 gives 41 4B 71, and 30 31 20
    // 20 gives C3 18 20.
    const std::vector<BYTE> tag = {0x41, 0x4B, 0x71, 0xC3, 0x18, 0x20};
    // The address bytes are zero since the device is not identified yet. The mode 0 lengths are
    // 0x16 = 22 for the record and 0x0E = 14 from the delimiter on.
    std::vector<BYTE> identification = Mode() == 1 ? std::vector<BYTE>{0x00, 15, 0x82, 0, 0, 0, 0, 0, 0x0B, 0x06}
                                                   : std::vector<BYTE>{0x03, 0x01, 0x00, 0x16, 0, 0, 0x00, 0x0E, 0x82, 0,
                                                                       0, 0, 0, 0, 0x0B, 0x06};
    identification.insert(identification.end(), tag.begin(), tag.end());
    if (Mode() == 1) identification.push_back(0x0F);  // XOR of bytes 2 to 15
    EXPECT_EQ(write.data, identification);
    EXPECT_TRUE(Channel().IsConnected()) << "the connection stays for the exchanges";
}

TEST_P(DispatchTest, DataExchangeCarriesTheCommandAndGivesTheDataField) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    // Removes the write of the connect, so that the first WriteRequest found below is the one of
    // this exchange.
    Channel().ClearJournal();
    const CDataContainer answer = Run(Request(foDataExchangeRequest, device, {0xAA, 0xBB}, 48));
    EXPECT_EQ(answer.GetResult(), S_OK);
    EXPECT_EQ(answer.GetState(), mdAsynchron);
    // The two leading zeros are the response code and device status, which stay part of the data
    // field. The simulated device sends the request data back after them.
    EXPECT_EQ(Bytes(answer), (std::vector<BYTE>{0x00, 0x00, 0xAA, 0xBB}));
    const std::vector<BYTE> written = Channel().Calls().Of("WriteRequest").front().data;
    // The HART part starts after 2 bytes in mode 1 and after 8 in mode 0. The eight bytes compared
    // from there are delimiter, long address, command 48 and byte count 2.
    const size_t at = Mode() == 1 ? 2 : 8;
    EXPECT_EQ(std::vector<BYTE>(written.begin() + at, written.begin() + at + 8),
              (std::vector<BYTE>{0x82, 0x26, 0x10, 0x01, 0x02, 0x03, 48, 0x02}));

    const CDataContainer disconnected = Run(Request(foDisconnectRequest, device));
    EXPECT_EQ(disconnected.GetResult(), S_OK);
    EXPECT_FALSE(Channel().IsConnected());
}

// Answers that stay busy end after the poll window with the state of the step reached; a
// connection the pass opened is closed again.
TEST_P(DispatchTest, BusyPollsTimeOutAfterFortySecondsWithTheStateReached) {
    struct Case {
        const char* response;
        FdtOperation method;
        ContainerState state;
        // Shows how far the pass got. A busy connect sends no record and a busy write is not tried
        // again, but a read that times out is repeated like a failed one, which makes three
        // writes.
        size_t writes;
    } cases[] = {
        {"ConnectResponse", foConnectRequest, mdDPV1ConnectFailed, 0},
        {"WriteResponse", foConnectRequest, mdHARTConnectFailed, 1},
        {"WriteResponse", foDataExchangeRequest, mdDataExchangeFailed, 1},
        {"ReadResponse", foDataExchangeRequest, mdDataExchangeFailed, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.response) + " " + OperationName(c.method));
        if (c.method == foDataExchangeRequest) {
            // An exchange needs the long address that a connect brings. It has to run before the
            // channel is made busy, or it would time out itself.
            ASSERT_EQ(Connect().GetResult(), S_OK);
        }
        Channel().ClearJournal();
        Channel().SetBusy(c.response, FakeDpv1Channel::kBusyForever);
        const uint64_t start = clock.TickMs();
        const CDataContainer answer = Run(c.method == foConnectRequest ? Request(foConnectRequest, device)
                                                                       : Request(c.method, device, {0x01}, 1));
        // The channel belongs to the fixture and not to the row, so a busy setting left on would
        // spoil the next connect.
        Channel().SetBusy(c.response, 0);
        EXPECT_EQ(answer.GetResult(), FDT_E_COMM_TIMEOUT);
        EXPECT_EQ(answer.GetState(), c.state);
        EXPECT_GT(clock.TickMs() - start, 40000u);
        EXPECT_EQ(Count("WriteRequest"), c.writes);
        if (c.method == foConnectRequest) {
            EXPECT_FALSE(Channel().IsConnected()) << "the connection the pass opened is closed";
            EXPECT_EQ(Count("DisconnectRequest"), 1u);
        }
        // The next row gets a new target and cannot inherit a long address from this one.
        target.reset();
    }
}

TEST_P(DispatchTest, BusyAnswersArePolledUntilTheyCome) {
    Channel().SetBusy("ConnectResponse", 3);
    ASSERT_EQ(Connect().GetResult(), S_OK);
    // Three busy answers and the one that succeeds.
    EXPECT_EQ(Count("ConnectResponse"), 4u);
    Channel().ClearJournal();
    SetDevice(2, 0);  // the comm unit's answers stay busy for two reads
    const CDataContainer answer = Run(Request(foDataExchangeRequest, device, {0x01}, 1));
    EXPECT_EQ(answer.GetResult(), S_OK);
    // HART mode 1 reports busy in the answer and reads anew; in mode 0 the read itself is busy.
    EXPECT_EQ(Count("ReadRequest"), Mode() == 1 ? 3u : 1u);
    // Two busy answers and the good one, whichever way the mode repeats the read.
    EXPECT_EQ(Count("ReadResponse"), 3u);
}

TEST_P(DispatchTest, IdentificationIsTriedThreeTimesThenTheConnectionClosed) {
    // The frame now asks for a tag that the simulated device does not have, so the identification
    // finds nobody while the connection itself works.
    frame->store->PutValue(device, "FDT_TAG", _variant_t("XY-999"));
    const CDataContainer answer = Connect();
    EXPECT_EQ(answer.GetResult(), FDT_E_COMM_FAIL);
    EXPECT_EQ(answer.GetState(), mdHARTConnectFailed);
    EXPECT_EQ(Count("WriteRequest"), 3u);
    EXPECT_EQ(Count("ConnectRequest"), 1u) << "no reconnect between identification tries";
    EXPECT_EQ(Count("DisconnectRequest"), 1u);
    EXPECT_FALSE(Channel().IsConnected());
    // A failed identification must leave the address zero, because later exchanges take that as
    // not identified.
    EXPECT_EQ(target->GetConnect()->GetLongAddress(), (std::array<BYTE, 5>{}));
}

TEST_P(DispatchTest, TwoFailedReadsThenReconnectAndAThirdTry) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    // Kept to prove that the reconnect brings a new communication reference.
    const LONG first = Channel().CommunicationReference();
    Channel().ClearJournal();
    SetDevice(0, 2);
    const CDataContainer answer = Run(Request(foDataExchangeRequest, device, {0x05}, 1));
    EXPECT_EQ(answer.GetResult(), S_OK);
    EXPECT_EQ(Bytes(answer), (std::vector<BYTE>{0x00, 0x00, 0x05}));
    // Two full tries of write and read on the old connection, then disconnect and connect, then
    // the third try. No identification is sent in between: the long address outlives the DPV1
    // connection.
    EXPECT_EQ(Methods(),
              (std::vector<std::string>{"WriteRequest", "WriteResponse", "ReadRequest", "ReadResponse", "WriteRequest",
                                        "WriteResponse", "ReadRequest", "ReadResponse", "DisconnectRequest",
                                        "DisconnectResponse", "ConnectRequest", "ConnectResponse", "WriteRequest",
                                        "WriteResponse", "ReadRequest", "ReadResponse"}));
    EXPECT_NE(Channel().CommunicationReference(), first);
    EXPECT_EQ(Channel().Calls().Of("WriteRequest").back().Address(FDT_COMMUNICATION_REFERENCE),
              Channel().CommunicationReference())
        << "the third try uses the new connection";

    // Three failed reads use up all tries, the one after the reconnect included.
    SetDevice(0, 3);
    Channel().ClearJournal();
    const CDataContainer failed = Run(Request(foDataExchangeRequest, device, {0x05}, 1));
    EXPECT_EQ(failed.GetResult(), FDT_E_COMM_FAIL);
    EXPECT_EQ(failed.GetState(), mdDataExchangeFailed);
    EXPECT_EQ(Count("WriteRequest"), 3u);

    SetDevice(0, 2);
    Channel().ClearJournal();
    // Two reads fail as before, but now the reconnect is refused. Its error replaces that of the
    // reads, and there is no third write.
    Channel().Answer("ConnectRequest", 0, FDT_E_COMM_ACCESS_DENIED);
    const CDataContainer reconnectFailed = Run(Request(foDataExchangeRequest, device, {0x05}, 1));
    EXPECT_EQ(reconnectFailed.GetResult(), FDT_E_COMM_ACCESS_DENIED) << "the reconnect's result";
    EXPECT_EQ(Count("WriteRequest"), 2u);
}

TEST_P(DispatchTest, AFailedWriteIsNotRetried) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    Channel().ClearJournal();
    // A write refused at once ends the exchange, unlike a failed read: no WriteResponse is asked
    // for, nothing is repeated and the connection is left open.
    Channel().Answer("WriteRequest", 0, FDT_E_COMM_FAIL);
    const CDataContainer answer = Run(Request(foDataExchangeRequest, device, {0x01}, 1));
    EXPECT_EQ(answer.GetResult(), FDT_E_COMM_FAIL);
    EXPECT_EQ(answer.GetState(), mdDataExchangeFailed);
    EXPECT_EQ(Methods(), (std::vector<std::string>{"WriteRequest"}));
}

TEST_P(DispatchTest, WithoutLongAddressAnExchangeFailsWithoutTraffic) {
    // Run creates the target from the exchange itself, so no connect has supplied a long address.
    // The request ends before the channel is touched.
    const CDataContainer answer = Run(Request(foDataExchangeRequest, device, {0x01}, 1));
    EXPECT_EQ(answer.GetResult(), E_FAIL);
    EXPECT_EQ(answer.GetState(), mdDataExchangeFailed);
    EXPECT_TRUE(Methods().empty());
}

TEST_P(DispatchTest, SixFailedTriesToGetTheMastersChannel) {
    frame->ui->Answer("GetCommunication", 0, E_ACCESSDENIED);
    StartDump();
    const CDataContainer answer = Connect();
    EXPECT_EQ(answer.GetResult(), E_ACCESSDENIED);
    // The pass tries six times to get the channel before giving up, and each try leaves a numbered
    // line in the dump. 80070005 is E_ACCESSDENIED.
    EXPECT_EQ(frame->ui->Calls().Count("GetCommunication"), 6u);
    EXPECT_TRUE(Methods().empty());
    const std::string dump = DumpText();
    for (int n = 1; n <= 6; ++n)
        EXPECT_NE(dump.find("*** Fehler CoGetInterfaceAndReleaseStream *** hr = 80070005  Count = " + std::to_string(n)),
                  std::string::npos)
            << n;
}

TEST_P(DispatchTest, AMethodWithoutAStepFails) {
    // A response method is not something the dispatcher can carry out. It still has to produce an
    // answer, or the caller would wait in vain.
    const CDataContainer answer = Run(Request(foDataExchangeResponse, device));
    EXPECT_EQ(answer.GetResult(), E_FAIL);
    EXPECT_THAT(output.Texts(), ::testing::Contains("WARNING: Dispatch Thread cannot find request-switch for this Container\n"));
}

// A stop during a poll ends the pass at once: joined, no reconnect, no answer left running.
TEST_P(DispatchTest, AStopDuringAPollEndsThePass) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    Channel().ClearJournal();
    Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    Start(Request(foDataExchangeRequest, device, {0x01}, 1));
    // Waits for several polls, so that the stop hits a pass that is inside its loop.
    ASSERT_TRUE(clock.RunUntil([&] { return Count("ReadResponse") >= 3; }, [&] { return Threads(); }, kLimitMs));
    EXPECT_TRUE(target->GetDispatcher()->StopThread());
    EXPECT_FALSE(Running());
    EXPECT_EQ(Count("ConnectRequest"), 0u);
    EXPECT_EQ(Count("DisconnectRequest"), 0u) << "the connection is the target's, not the pass's";
    // StopThread has cleared the running flag, but the answer is queued by the pass's own thread
    // and may come a little later.
    ASSERT_TRUE(clock.RunUntil([&] { return !Responses().empty(); }, [&] { return Threads(); }, 1000));
    EXPECT_EQ(Responses().front().GetResult(), E_ABORT) << "the stopped request is answered as aborted";
    target->ClearResponseQueue();
    Channel().SetBusy("ReadResponse", 0);
    // Shows that the stop does not stick: a cancel flag left set would end this pass as well.
    EXPECT_EQ(Run(Request(foDataExchangeRequest, device, {0x02}, 1)).GetResult(), S_OK) << "the next pass starts afresh";
}

// A stop for one request ends only that request's pass: the pass of a request started since
// runs on, and its own stop answers what the stop names.
TEST_P(DispatchTest, AStopForARequestEndsOnlyThatRequestsPass) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    CDataContainer first = Request(foDataExchangeRequest, device, {0x01}, 1);
    // The sequence number ties a stop to its request. Here 7 is finished before 8 starts.
    first.SetSequence(7);
    ASSERT_EQ(Run(first).GetResult(), S_OK);
    Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    CDataContainer second = Request(foDataExchangeRequest, device, {0x02}, 1);
    second.SetSequence(8);
    Start(second);
    ASSERT_TRUE(clock.RunUntil([&] { return Count("ReadResponse") >= 2; }, [&] { return Threads(); }, kLimitMs));
    // Succeeds without doing anything, since no pass with number 7 is left. Stopping whatever
    // happens to run would kill request 8.
    EXPECT_TRUE(target->GetDispatcher()->StopPass(7, FDT_E_COMM_TIMEOUT)) << "that pass is over";
    EXPECT_TRUE(Running()) << "the later request's pass runs on";
    EXPECT_TRUE(target->GetDispatcher()->StopPass(8, FDT_E_COMM_TIMEOUT));
    EXPECT_FALSE(Running());
    ASSERT_TRUE(clock.RunUntil([&] { return !Responses().empty(); }, [&] { return Threads(); }, 1000));
    // The result handed to StopPass becomes the answer's result, where a plain StopThread gives
    // E_ABORT.
    EXPECT_EQ(Responses().front().GetResult(), FDT_E_COMM_TIMEOUT);
}

// The connect road with the field device's command-11 answer changed: only a complete,
// successful identity gives the long address and the connect; any other closes the connection.
TEST_P(DispatchTest, LongAddressOnlyFromAValidIdentity) {
    // The station's records, with the HART data field of every answer changed and the record
    // rebuilt around it (byte count, and the checksum of the 10-byte layout).
    class ChangedIdentity : public qz::testing::SimDpv1Device {
    public:
        ChangedIdentity(stationsim::Simulator& sim, uint8_t unit, int mode,
                        std::function<void(std::vector<uint8_t>& field, size_t& count)> change)
            : SimDpv1Device(sim, unit), m_mode(mode), m_change(std::move(change)) {}
        // Takes the real record apart, lets the row change the data field and puts a consistent
        // frame around it again. Without that, the frame checks would refuse the answer and the
        // checks of the identity itself would not be reached.
        HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
            const HRESULT hr = SimDpv1Device::ReadRecord(slot, index, data);
            const size_t header = CConvert::HeaderLength(m_mode);
            const size_t checksum = CConvert::ChecksumLength(m_mode);
            // Failed reads and records too short to hold a data field pass through unchanged;
            // cutting them would give an invalid range.
            if (FAILED(hr) || data.size() < header + checksum) return hr;
            std::vector<uint8_t> field(data.begin() + std::ptrdiff_t(header), data.end() - std::ptrdiff_t(checksum));
            // A correction added to the byte count. Zero keeps the count true; size_t(-1) wraps
            // round to one less, so 14 data bytes are announced as 13.
            size_t count = 0;
            m_change(field, count);
            data.resize(header);
            data.insert(data.end(), field.begin(), field.end());
            // The byte count is the last byte of the header, index 9 in mode 1 and index 15 in
            // mode 0.
            data[header - 1] = uint8_t(field.size() + count);
            if (m_mode == 0) {
                data[2] = 0;
                // The two lengths of mode 0 follow the new size. With 14 data bytes they are 30
                // and 22.
                data[3] = uint8_t(data.size());
                data[6] = 0;
                data[7] = uint8_t(data.size() - 8);
            } else {
                // Computed before the byte is appended, so it covers everything from the delimiter
                // to the last data byte and not itself.
                data.push_back(CConvert::XorChecksum(data.data() + 2, data.size() - 2, 0));
            }
            return hr;
        }

    private:
        int m_mode;
        std::function<void(std::vector<uint8_t>&, size_t&)> m_change;
    };
    using Field = std::vector<uint8_t>;
    // The identity needs its full 14 bytes, response code 0 and the marker 254 at index 2. The
    // last row changes nothing and shows that the rebuilt record is accepted, so the refusals
    // above come from the changes.
    const struct {
        const char* what;
        std::function<void(Field&, size_t&)> change;
        bool valid;
    } cases[] = {
        {"too short", [](Field& f, size_t&) { f.resize(f.size() - 2); }, false},
        {"response code", [](Field& f, size_t&) { f[0] = 0x40; }, false},
        {"byte count", [](Field&, size_t& count) { count = size_t(-1); }, false},
        {"no marker", [](Field& f, size_t&) { f[2] = 253; }, false},
        {"valid", [](Field&, size_t&) {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new target for each row, so the address checked below can only come from this row's
        // connect.
        target.reset();
        ChangedIdentity changed(sim, station->address, Mode(), c.change);
        Channel().SetDevice(&changed);
        const CDataContainer answer = Connect();
        // The channel gets the station's own device back before changed ends with the loop body;
        // otherwise it would point to a destroyed object.
        Channel().SetDevice(station->device.get());
        EXPECT_EQ(SUCCEEDED(answer.GetResult()), c.valid);
        const std::array<BYTE, 5> identified = {0x26, 0x10, 0x01, 0x02, 0x03};
        const std::array<BYTE, 5> none{};
        EXPECT_EQ(target->GetConnect()->GetLongAddress(), c.valid ? identified : none);
        EXPECT_EQ(Channel().IsConnected(), c.valid) << "a failed identification closes the connection";
    }
}

// The watchdog's time-out of a running request cancels its pass: one answer, mdTimeouted.
TEST_P(DispatchTest, WatchdogTimeOutCancelsTheRunningPass) {
    ASSERT_EQ(Connect().GetResult(), S_OK);
    Channel().ClearJournal();
    Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    // The 1000 at the end is far below the poll window of 40000 ms, so the watchdog acts while the
    // pass is still polling.
    Start(Request(foDataExchangeRequest, device, {0x01}, 1, 1000));
    ASSERT_TRUE(clock.RunUntil([&] { return !Running(); }, [&] { return Threads(); }, 10000));
    // The cancelled pass's answer is posted by its own thread, which a slow machine schedules late.
    ASSERT_TRUE(clock.RunUntil([&] { return !Responses().empty(); }, [&] { return Threads(); }, 1000));
    // Runs on for a moment to catch a second answer, which could come if the watchdog and the
    // cancelled pass both replied. The pass is gone by now, so three threads remain.
    clock.Run(100, [] { return 3; });
    const std::vector<CDataContainer> responses = Responses();
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses.front().GetState(), mdTimeouted);
    // The clock began at 1000, so this compares with the end of a full poll window.
    EXPECT_LT(clock.TickMs(), 1000u + 40000u) << "ended long before the poll window";
    EXPECT_EQ(Count("ConnectRequest"), 0u) << "no reconnect after a cancel";
}

// Many stations, their requests started from many threads at once, the answers read while the
// queues move: each request gets its one answer, and destroying targets with passes still
// polling joins every thread.
class ManyStationsTest : public HartFrameTest {
protected:
    ManyStationsTest() { clock.SetThreaded(true); }
    void TearDown() override {
        // Joins the threads of all targets while the frame and the channels they use still exist.
        targets.clear();
        HartFrameTest::TearDown();
    }
    size_t Running() const {
        return size_t(std::count_if(targets.begin(), targets.end(), [](const auto& t) { return t->GetDispatcher()->IsRunning(); }));
    }
    size_t Answered() const {
        size_t count = 0;
        for (const auto& t : targets) {
            // Each queue is locked on its own, so the sum is no snapshot of all stations at one
            // moment. That is enough for a wait, which simply asks again.
            CQueueManager* queue = t->GetConnect()->GetResponseQueue().LockQueue();
            count += queue->QueueList().size();
            queue->UnlockQueue();
        }
        return count;
    }
    // Starts one request per station, each from its own thread.
    void StartAll(FdtOperation method) {
        // Starting from separate threads lets the requests overlap. All starters are joined before
        // the function returns, so the references they use through this stay valid and every
        // request has been started.
        std::vector<std::thread> starters;
        for (size_t i = 0; i < targets.size(); ++i) {
            starters.emplace_back([this, i, method] {
                // The station's index is the data byte of an exchange. As the device echoes it, an
                // answer delivered to the wrong station is recognised.
                const CDataContainer request = method == foConnectRequest ? Request(method, devices[i])
                                                                          : Request(method, devices[i], {BYTE(i)}, 1);
                CConnect& connection = *targets[i]->GetConnect();
                connection.SetDataContainer(request);
                connection.GetRequestQueue().AddElement(request);
                targets[i]->GetDispatcher()->StartThread();
            });
        }
        for (std::thread& starter : starters) starter.join();
    }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
    std::vector<std::string> devices;
    std::vector<std::unique_ptr<CTarget>> targets;
};

TEST_F(ManyStationsTest, RequestsOnManyThreadsAndStationsEachGetOneAnswer) {
    constexpr int kStations = 4;
    for (int i = 0; i < kStations; ++i) {
        // Alternates the two record layouts, so both are in use at the same time.
        HartStation& station = AddStation(i % 2);
        devices.push_back(AddHartDevice(station, 3 + i % 2, i % 4, "TT-" + std::to_string(i), uint32_t(0x100 + i)));
        std::unique_ptr<CConnect> connection;
        ASSERT_EQ(CConnect::Create(Request(foConnectRequest, devices.back()), connection), S_OK);
        targets.push_back(std::make_unique<CTarget>(frame->context, std::move(connection), plat::Utf16FromUtf8(station.id)));
        Unhurry(*targets.back());
    }
    // Three threads per target and the passes alive at the moment: 12 for four stations, up to 16
    // when each has a pass.
    const auto threads = [this] { return 3 * targets.size() + CDispatchAsy::LivePasses(); };
    for (int round = 0; round < 4; ++round) {
        // The first round connects and brings the long addresses; the three later rounds exchange
        // data over those connections.
        StartAll(round == 0 ? foConnectRequest : foDataExchangeRequest);
        ASSERT_TRUE(clock.RunUntil([&] { return Running() == 0 && Answered() == targets.size(); }, threads, kLimitMs))
            << "round " << round;
        for (size_t i = 0; i < targets.size(); ++i) {
            CQueueManager* queue = targets[i]->GetConnect()->GetResponseQueue().LockQueue();
            ASSERT_EQ(queue->QueueList().size(), 1u);
            const CDataContainer& answer = queue->QueueList().front();
            EXPECT_EQ(answer.GetResult(), S_OK) << "station " << i << " round " << round;
            if (round > 0) {
                std::vector<BYTE> bytes;
                ReadBytes(answer.CommunicationData().Get(), bytes);
                // Response code and device status are zero, followed by this station's own index.
                EXPECT_EQ(bytes, (std::vector<BYTE>{0, 0, BYTE(i)}));
            }
            queue->UnlockQueue();
            // Leaves the queue empty, since the next round waits for exactly one answer per
            // station.
            EXPECT_TRUE(targets[i]->ClearResponseQueue());
        }
    }
    // Passes still polling when their targets go: every thread is joined.
    for (const auto& station : stations) station.second->channel->SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    StartAll(foDataExchangeRequest);
    // One second is well inside the poll window, so all passes are still polling the busy channel
    // afterwards.
    clock.Run(1000, threads);
    EXPECT_EQ(Running(), targets.size());
    // Destroying the targets has to cancel the passes and join them. A pass left running would go
    // on using a target that no longer exists.
    targets.clear();
}

}  // namespace
}  // namespace hart::testing
