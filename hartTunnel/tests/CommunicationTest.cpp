// The HART communication object as HART device managers use it, against the test frame and the
// simulated stations on the threaded virtual clock: the answers by station state, the road of a
// device from connect to disconnect, answer matching, bounded synchronous methods, the disconnect
// beside a busy exchange, bad input, and many threads on one and several stations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "hartTunnel/tests/CommunicationSupport.h"
#include "hartTunnel/Timing.h"
#include "platform/com/OleAuto.h"
#include "testing/SimDpv1Device.h"

namespace hart::testing {
namespace {

using qz::testing::FakeDpv1Channel;
using qz::testing::HartDeviceManager;

class HfbCommunicationTest : public CommunicationTest {
protected:
    void SetUp() override {
        CommunicationTest::SetUp();
        station = &AddStation(1);
        device = &AddDevice(*station, "PT-101");
    }
    FakeDpv1Channel& Channel() { return *station->channel; }
    size_t Count(const std::string& method) { return Channel().Calls().Count(method); }
    HRESULT Connect(HartDeviceManager& manager) {
        return Call([&] { return manager.Connect(); });
    }
    // A data exchange whose pass polls the comm unit's answer without end.
    void StartBusyExchange() {
        Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
        ASSERT_EQ(device->ExchangeRequest(1, {0x11}), S_OK);
        ASSERT_TRUE(RunUntil([&] { return Count("ReadResponse") >= 2; }));
        ASSERT_TRUE(Target(*station)->GetDispatcher()->IsRunning());
    }

    HartStation* station = nullptr;
    HartDeviceManager* device = nullptr;
};

// The answers of the Request methods by the state of the station's connection; the state is
// made anew for every request.
TEST_F(HfbCommunicationTest, RequestAnswersByStationState) {
    enum State { NoTarget, Idle, Busy, Parallel, Flagged };
    enum Ask { SecondDeviceConnect, ConnectAgain, Exchange, ExchangeWrongRef, DisconnectAsk, ReadAsk };
    const char* stateNames[] = {"no target", "idle", "busy", "kind 5", "disconnected flag"};
    const char* askNames[] = {"second device connects", "connect again", "exchange", "exchange with another reference",
                              "disconnect", "read"};
    const HRESULT table[5][6] = {
        // second device, connect again, exchange, wrong reference, disconnect, read
        {S_OK, S_OK, FDT_E_COMM_NO_CONNECTION, FDT_E_COMM_NO_CONNECTION, FDT_E_COMM_NO_CONNECTION, E_NOTIMPL},
        {FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED, S_OK, FDT_E_COMM_INVALID_COMM_REF, S_OK, E_NOTIMPL},
        {FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_INVALID_COMM_REF, S_OK,
         E_NOTIMPL},
        {FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_ACCESS_DENIED,
         FDT_E_COMM_ACCESS_DENIED, E_NOTIMPL},
        {S_OK, S_OK, FDT_E_COMM_NO_CONNECTION, FDT_E_COMM_NO_CONNECTION, FDT_E_COMM_NO_CONNECTION, E_NOTIMPL},
    };
    HartDeviceManager& second = AddDevice(*station, "TT-200", 4, 0);
    for (int state = NoTarget; state <= Flagged; ++state) {
        for (int ask = SecondDeviceConnect; ask <= ReadAsk; ++ask) {
            SCOPED_TRACE(std::string(stateNames[state]) + ", " + askNames[ask]);
            TheModule().Term();
            Channel().SetBusy("ReadResponse", 0);
            Channel().SetBusy("DisconnectResponse", 0);
            device->SetReference(0);
            second.SetReference(0);
            if (state != NoTarget) {
                ASSERT_EQ(Connect(*device), S_OK);
            }
            if (state == Busy || state == Parallel || state == Flagged) StartBusyExchange();
            if (state == Parallel || state == Flagged) {
                Channel().SetBusy("DisconnectResponse", state == Parallel ? FakeDpv1Channel::kBusyForever : 0);
                ASSERT_EQ(device->DisconnectRequest(), S_OK);
                ASSERT_TRUE(Target(*station, CTarget::kParallel));
            }
            if (state == Flagged) {
                ASSERT_EQ(Call([&] {
                              HRESULT hr;
                              while ((hr = device->DisconnectResponse()) == FDT_E_COMM_BUSY) plat::g_clock.Get().Sleep(50);
                              return hr;
                          }),
                          S_OK);
                ASSERT_TRUE(Target(*station)->IsDisconnected());
                ASSERT_FALSE(Target(*station, CTarget::kParallel));
            }
            const size_t targetsBefore = TheModule().TargetCount();
            const int32_t reference = device->Reference();
            HRESULT hr = E_UNEXPECTED;
            switch (ask) {
                case SecondDeviceConnect: hr = second.ConnectRequest(); break;
                case ConnectAgain: hr = device->ConnectRequest(); break;
                case Exchange: hr = device->ExchangeRequest(1, {0x22}); break;
                case ExchangeWrongRef:
                    device->SetReference(reference + 7);
                    hr = device->ExchangeRequest(1, {0x22});
                    break;
                case DisconnectAsk: hr = device->DisconnectRequest(); break;
                case ReadAsk: {
                    SAFEARRAY* list = nullptr;
                    hr = comm->raw_ReadRequest(frame->context, _bstr_t(device->DeviceId().c_str()), 0, &list);
                    break;
                }
            }
            EXPECT_EQ(hr, table[state][ask]);
            if (FAILED(hr) && state != Flagged) {
                EXPECT_EQ(TheModule().TargetCount(), targetsBefore) << "nothing changes";
            }
            if (state == NoTarget && FAILED(hr)) {
                EXPECT_EQ(TheModule().TargetCount(), 0u) << "no target is made";
            }
        }
    }
}

// The road of one device with the synchronous methods, and of a device of a second station: the
// references are 2 and 3, the answers are the field devices', and the disconnect closes the
// DPV1 connection and ends the target.
TEST_F(HfbCommunicationTest, ConnectExchangeDisconnectOnTwoStations) {
    HartStation& other = AddStation(0);
    HartDeviceManager& far = AddDevice(other, "LT-300", 4, 2);
    ASSERT_EQ(Connect(*device), S_OK);
    ASSERT_EQ(Connect(far), S_OK);
    EXPECT_EQ(device->Reference(), 2);
    EXPECT_EQ(far.Reference(), 3);
    for (HartDeviceManager* manager : {device, &far}) {
        std::vector<uint8_t> answer;
        EXPECT_EQ(Call([&] { return manager->Exchange(48, {0xAA, 0xBB}, &answer); }), S_OK);
        EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0xAA, 0xBB}));
    }
    EXPECT_EQ(static_cast<CHFBCommunication*>(static_cast<IFbCommunication*>(comm))->FoundExchangeCount(), 2u);
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), S_OK);
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_FALSE(Target(*station));
    EXPECT_TRUE(other.channel->IsConnected()) << "the other station's connection stays";
    EXPECT_EQ(Call([&] { return far.Abort(); }), S_OK);
    EXPECT_FALSE(other.channel->IsConnected());
    EXPECT_EQ(TheModule().TargetCount(), 0u);

    // A Response for a station without connection answers busy, as the device manager expects
    // before its answer is there (it asks again).
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(); }), FDT_E_COMM_BUSY);
    EXPECT_EQ(device->ConnectResponse(), FDT_E_COMM_BUSY);
    EXPECT_EQ(device->DisconnectResponse(), FDT_E_COMM_BUSY);
}

// Request and Response: the answer is collected with any InvokeID; a Response before the answer
// is busy; the connect's Response needs the reference the connect handed back.
TEST_F(HfbCommunicationTest, ResponsesMatchTheStationAndReferenceNotTheInvokeId) {
    ASSERT_EQ(device->ConnectRequest(), S_OK);
    EXPECT_EQ(device->Reference(), 2);
    const int32_t reference = device->Reference();
    device->SetReference(9);
    ASSERT_TRUE(RunUntil([&] { return HasAnswer(*station); }));
    EXPECT_EQ(Call([&] { return device->ConnectResponse(); }), FDT_E_COMM_BUSY) << "another reference never matches";
    device->SetReference(reference);
    EXPECT_EQ(Call([&] { return device->ConnectResponse(); }), S_OK);

    ASSERT_EQ(device->ExchangeRequest(13, {0x05}, 7), S_OK);
    std::vector<uint8_t> answer;
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(&answer, 99); }), FDT_E_COMM_BUSY);
    ASSERT_TRUE(RunUntil([&] { return HasAnswer(*station); }));
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(&answer, 99); }), S_OK);
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0x05}));
}

// Two finished exchanges wait in the response queue: the Response hands back the answer of the
// outstanding (newer) request and drops the older one with a trace.
TEST_F(HfbCommunicationTest, AResponseReturnsTheOutstandingRequestsAnswer) {
    ASSERT_EQ(Connect(*device), S_OK);
    ASSERT_EQ(device->ExchangeRequest(1, {0x01}), S_OK);
    ASSERT_TRUE(RunUntil([&] { return HasAnswer(*station) && !Target(*station)->GetDispatcher()->IsRunning(); }));
    ASSERT_EQ(device->ExchangeRequest(1, {0x02}), S_OK);
    ASSERT_TRUE(RunUntil([&] {
        std::shared_ptr<CTarget> target = Target(*station);
        CQueueManager* queue = target->GetConnect()->GetResponseQueue().LockQueue();
        const size_t n = queue->QueueList().size();
        queue->UnlockQueue();
        return n == 2;
    }));
    std::vector<uint8_t> answer;
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(&answer); }), S_OK);
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0x02}));
    EXPECT_FALSE(HasAnswer(*station)) << "the older answer is dropped";
    EXPECT_THAT(output.Texts(), ::testing::Contains(::testing::HasSubstr("late answer of request")));
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(&answer); }), FDT_E_COMM_BUSY);
}

// A disconnect while an exchange runs: the exchange's pass ends first and answers "no
// connection" without reconnecting; the disconnect runs on a kind-5 target; after its answer the
// station is free for a new connect.
TEST_F(HfbCommunicationTest, DisconnectBesideABusyExchange) {
    ASSERT_EQ(Connect(*device), S_OK);
    StartBusyExchange();
    ASSERT_EQ(device->DisconnectRequest(), S_OK);
    EXPECT_TRUE(Target(*station, CTarget::kParallel));
    EXPECT_EQ(device->ExchangeRequest(1, {0x03}), FDT_E_COMM_ACCESS_DENIED);
    EXPECT_EQ(Call([&] { return device->ExchangeResponse(); }), FDT_E_COMM_NO_CONNECTION);
    EXPECT_EQ(Call([&] {
                  HRESULT hr;
                  while ((hr = device->DisconnectResponse()) == FDT_E_COMM_BUSY) plat::g_clock.Get().Sleep(50);
                  return hr;
              }),
              S_OK);
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_EQ(Count("ConnectRequest"), 1u) << "the cancelled exchange never reconnects";
    EXPECT_FALSE(Target(*station, CTarget::kParallel));
    Channel().SetBusy("ReadResponse", 0);
    EXPECT_EQ(Connect(*device), S_OK) << "the flagged target goes at the next request";
    EXPECT_EQ(device->Reference(), 3);
}

// A disconnect or abort while the connect still runs, at either step of it: the cancelled
// connect closes the DPV1 connection it opened, and nothing closes it a second time; the
// disconnect answers S_OK, the connect "no connection", and the station takes a new connect.
TEST_F(HfbCommunicationTest, ADisconnectDuringTheConnectClosesTheConnectionOnce) {
    const struct {
        const char* step;
        const char* pending;  // the master's answer the connect waits for
    } steps[] = {{"DPV1 connect", "ConnectResponse"}, {"identification", "ReadResponse"}};
    Channel().SetCheckConnection(true);
    for (const auto& step : steps) {
        for (const bool abort : {false, true}) {
            SCOPED_TRACE(std::string(step.step) + (abort ? ", abort" : ", disconnect"));
            TheModule().Term();
            device->SetReference(0);
            Channel().SetBusy(step.pending, FakeDpv1Channel::kBusyForever);
            Channel().ClearJournal();
            ASSERT_EQ(device->ConnectRequest(), S_OK);
            ASSERT_TRUE(RunUntil([&] { return Count(step.pending) >= 2; }));
            Channel().SetBusy(step.pending, 0);
            Channel().ClearJournal();
            const HRESULT hr = abort ? Call([&] { return device->Abort(); }) : Call([&] {
                HRESULT answer = device->DisconnectRequest();
                if (answer != S_OK) return answer;
                while ((answer = device->DisconnectResponse()) == FDT_E_COMM_BUSY) plat::g_clock.Get().Sleep(50);
                return answer;
            });
            EXPECT_EQ(hr, S_OK);
            EXPECT_EQ(Count("DisconnectRequest"), 1u);
            EXPECT_FALSE(Channel().IsConnected());
            EXPECT_EQ(device->ConnectResponse(), FDT_E_COMM_NO_CONNECTION);
            EXPECT_EQ(Connect(*device), S_OK) << "the station is free";
            EXPECT_TRUE(Channel().IsConnected());
        }
    }
}

// The device sends its first command before it collects the connect's answer: the answer of
// each kind of request waits for its own Response.
TEST_F(HfbCommunicationTest, AConnectAnswerWaitsForItsResponseBesideAnExchange) {
    ASSERT_EQ(device->ConnectRequest(), S_OK);
    ASSERT_TRUE(RunUntil([&] { return HasAnswer(*station) && !Target(*station)->GetDispatcher()->IsRunning(); }));
    ASSERT_EQ(device->ExchangeRequest(1, {0x07}), S_OK);
    EXPECT_EQ(Call([&] { return device->ConnectResponse(); }), S_OK);
    std::vector<uint8_t> answer;
    EXPECT_EQ(Call([&] {
                  HRESULT hr;
                  while ((hr = device->ExchangeResponse(&answer)) == FDT_E_COMM_BUSY) plat::g_clock.Get().Sleep(50);
                  return hr;
              }),
              S_OK);
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0x07}));
}

// A master that answers the record write with S_FALSE wrote nothing: the connect gets no
// identity and the exchange no answer, and both say so.
TEST_F(HfbCommunicationTest, AnUnconfirmedWriteIsAFailureNotSuccess) {
    Channel().Answer("WriteResponse", 0, S_FALSE);
    EXPECT_TRUE(FAILED(Connect(*device))) << "no command-11 identity was read";
    Channel().ClearAnswers();
    ASSERT_EQ(Connect(*device), S_OK);
    Channel().Answer("WriteResponse", 0, S_FALSE);
    std::vector<uint8_t> answer;
    EXPECT_TRUE(FAILED(Call([&] { return device->Exchange(48, {0xAA}, &answer); })));
    EXPECT_TRUE(answer.empty());
}

// The master confirms a connection and a disconnect with S_OK only: any other answer that is not
// busy, S_FALSE included, fails the request. A connect not confirmed is closed again and its
// target goes; a disconnect not confirmed is reported, and the station's target goes all the same.
TEST_F(HfbCommunicationTest, UnconfirmedConnectAndDisconnectAreFailures) {
    struct Case {
        const char* method;
        HRESULT answer;
    } cases[] = {{"ConnectResponse", S_FALSE}, {"ConnectResponse", 2}, {"DisconnectResponse", S_FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.answer));
        const size_t disconnects = Count("DisconnectRequest");
        Channel().Answer(c.method, 0, c.answer);
        if (std::string(c.method) == "ConnectResponse") {
            EXPECT_EQ(Connect(*device), FDT_E_COMM_FAIL);
            EXPECT_EQ(Count("DisconnectRequest"), disconnects + 1) << "the connection is closed again";
            EXPECT_EQ(Count("WriteRequest"), 0u) << "no identification on it";
        } else {
            Channel().ClearAnswers();
            ASSERT_EQ(Connect(*device), S_OK);
            Channel().Answer(c.method, 0, c.answer);
            EXPECT_EQ(Call([&] { return device->Disconnect(); }), FDT_E_COMM_FAIL);
        }
        EXPECT_FALSE(Target(*station));
        Channel().ClearAnswers();
    }
    ASSERT_EQ(Connect(*device), S_OK) << "the station takes the next connect";
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), S_OK);
}

// Station A's master takes a minute over a read, deaf to any cancel, while a disconnect stops
// A's pass. Meanwhile the target lock that every station needs is free and station B connects;
// the disconnect answers "time-out" after the stop's bound instead of waiting for the master.
TEST_F(HfbCommunicationTest, ABusyStationStallsNoOtherAndItsStopIsBounded) {
    HartStation& other = AddStation(0);
    HartDeviceManager& far = AddDevice(other, "LT-300", 4, 2);
    ASSERT_EQ(Connect(*device), S_OK);
    qz::testing::InterruptingSimDevice slow(sim, station->address);
    std::atomic<bool> inRead{false};
    slow.duringAccess = [&] {
        inRead = true;
        plat::g_clock.Get().Sleep(60000);
    };
    Channel().SetDevice(&slow);
    ASSERT_EQ(device->ExchangeRequest(1, {0x11}), S_OK);
    ASSERT_TRUE(RunUntil([&] { return inRead.load(); }));
    const uint64_t start = clock.TickMs();
    uint64_t answeredMs = 0;
    HRESULT disconnect = E_UNEXPECTED;
    std::atomic<bool> disconnected{false};
    ++calls;
    std::thread disconnecting([&] {
        disconnect = device->DisconnectRequest();
        answeredMs = clock.TickMs() - start;
        disconnected = true;
        --calls;
    });
    clock.Run(1000, [&] { return Threads(); });  // the disconnect waits for A's pass now
    ASSERT_FALSE(disconnected);
    auto lockFree = std::async(std::launch::async, [] {
        const auto lock = TheModule().LockTargets();
        return true;
    });
    EXPECT_EQ(lockFree.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the target lock is held while A's pass is waited for";
    ASSERT_TRUE(RunUntil([&] { return disconnected.load(); }));
    disconnecting.join();
    lockFree.wait();
    EXPECT_EQ(disconnect, FDT_E_COMM_TIMEOUT) << "the pass did not stop in time";
    EXPECT_GE(answeredMs, hart::timing::kThreadStopMs);
    EXPECT_LT(answeredMs, 60000u) << "waited for the master";
    EXPECT_EQ(Connect(far), S_OK) << "station B";
    ASSERT_TRUE(RunUntil([&] { return !Target(*station)->GetDispatcher()->IsRunning(); }));
    Channel().SetDevice(station->device.get());
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), S_OK);
    EXPECT_EQ(Call([&] { return far.Disconnect(); }), S_OK);
}

// A client that goes without disconnecting keeps nothing: a target holds no lock, so the server
// is idle once no client is left, and the library's unload answer closes the station's DPV1
// connection first; while a client holds a lock the target stays.
TEST_F(HfbCommunicationTest, TargetsOfClientsThatWentDoNotKeepTheServer) {
    plat::com::ComModule clients(nullptr, 0, nullptr);
    TheModule().SetComModule(&clients);
    struct Restore {
        ~Restore() { TheModule().SetComModule(nullptr); }
    } restore;
    clients.Lock();
    ASSERT_EQ(Connect(*device), S_OK);
    const LONG dpv1 = Channel().CommunicationReference();
    EXPECT_FALSE(TheModule().IsIdle());
    EXPECT_EQ(Call([] { return TheModule().CanUnload(); }), S_FALSE);
    EXPECT_TRUE(Target(*station)) << "a client keeps its connection";
    clients.Unlock();
    EXPECT_TRUE(TheModule().IsIdle()) << "the target of a client that went";
    EXPECT_EQ(Call([] { return TheModule().CanUnload(); }), S_OK);
    EXPECT_EQ(TheModule().TargetCount(), 0u);
    EXPECT_EQ(CTarget::LiveCount(), 0u);
    const auto disconnects = Channel().Calls().Of("DisconnectRequest");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].Address(FDT_COMMUNICATION_REFERENCE), dpv1);
}

// The unload of a server whose station's master holds a read for a quarter of an hour, deaf to
// any cancel: the unload answer waits for the pass no longer than a stop does, sends the master
// nothing for that pass, and keeps the library loaded while the pass runs on. The pass frees
// what it still uses at its own end.
TEST_F(HfbCommunicationTest, TheUnloadWaitsBoundedlyForAPassThatDoesNotStop) {
    plat::com::ComModule clients(nullptr, 0, nullptr);
    TheModule().SetComModule(&clients);
    struct Restore {
        ~Restore() { TheModule().SetComModule(nullptr); }
    } restore;
    ASSERT_EQ(Connect(*device), S_OK);
    qz::testing::InterruptingSimDevice slow(sim, station->address);
    std::atomic<bool> inRead{false};
    constexpr uint32_t kHoldMs = 900000;
    slow.duringAccess = [&] {
        inRead = true;
        plat::g_clock.Get().Sleep(kHoldMs);
    };
    Channel().SetDevice(&slow);
    const size_t disconnects = Count("DisconnectRequest");
    ASSERT_EQ(device->ExchangeRequest(1, {0x11}), S_OK);
    ASSERT_TRUE(RunUntil([&] { return inRead.load(); }));
    const uint64_t start = clock.TickMs();
    // (The clock may run past the master's hold: an unload that waited for it ends too.)
    EXPECT_EQ(Call([] { return TheModule().CanUnload(); }, 2 * kHoldMs), S_FALSE) << "the pass still runs";
    EXPECT_LE(clock.TickMs() - start, 2 * timing::kThreadStopMs + 1000) << "waited for the master";
    EXPECT_EQ(TheModule().TargetCount(), 0u);
    EXPECT_EQ(CDispatchAsy::LivePasses(), 1u);
    // (The master's journal is looked at once it has answered: it is locked during a call.)
    ASSERT_TRUE(RunUntil([] { return CDispatchAsy::LivePasses() == 0; }, 2 * kHoldMs));
    EXPECT_EQ(Count("DisconnectRequest"), disconnects) << "nothing is sent for a pass that ran on";
    Channel().SetDevice(station->device.get());
    EXPECT_EQ(Call([] { return TheModule().CanUnload(); }), S_OK) << "once the pass has ended";
}

// The synchronous methods end on the clock: an exchange without an answer after 40 s with its
// last answer, busy (its pass cancelled, so the target takes the next request), a connect whose
// comm unit never answers, a disconnect that never ends.
TEST_F(HfbCommunicationTest, SynchronousMethodsAreBounded) {
    ASSERT_EQ(Connect(*device), S_OK);
    Channel().SetBusy("ReadResponse", FakeDpv1Channel::kBusyForever);
    uint64_t start = clock.TickMs();
    EXPECT_EQ(Call([&] { return device->Exchange(1, {0x01}); }), FDT_E_COMM_BUSY);
    EXPECT_GE(clock.TickMs() - start, 40000u);
    EXPECT_LT(clock.TickMs() - start, 41000u);
    EXPECT_FALSE(Target(*station)->GetDispatcher()->IsRunning()) << "the pass is cancelled";
    Channel().SetBusy("ReadResponse", 0);
    std::vector<uint8_t> answer;
    EXPECT_EQ(Call([&] { return device->Exchange(1, {0x07}, &answer); }), S_OK) << "the late answer is dropped";
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x00, 0x00, 0x07}));

    Channel().SetBusy("DisconnectResponse", FakeDpv1Channel::kBusyForever);
    start = clock.TickMs();
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), FDT_E_COMM_TIMEOUT);
    EXPECT_LT(clock.TickMs() - start, 80000u + 1000u);
    EXPECT_FALSE(Target(*station)) << "the target is gone";
    Channel().SetBusy("DisconnectResponse", 0);

    Channel().SetBusy("ConnectResponse", FakeDpv1Channel::kBusyForever);
    start = clock.TickMs();
    EXPECT_EQ(Call([&] { return device->Connect(); }), FDT_E_COMM_TIMEOUT);
    EXPECT_LT(clock.TickMs() - start, timing::kConnectLimitMs + 1000u);
    EXPECT_FALSE(Target(*station)) << "a failed connect's target goes";
}

// Bad input changes nothing: a list that is no array of addresses, a reference that is no
// 32-bit number, a connect without the reference entry, an exchange without a command number.
TEST_F(HfbCommunicationTest, BadAddressListsAreRefusedWithoutSideEffects) {
    const _bstr_t id(device->DeviceId().c_str());
    struct Case {
        const char* name;
        std::function<SAFEARRAY*()> list;
        HRESULT connect;
    } cases[] = {
        {"bytes instead of addresses", [] { return NewByteArray(std::vector<BYTE>{1, 2}); }, E_INVALIDARG},
        {"reference as text",
         [] { return NewItemList({{BYTE(FDT_COMMUNICATION_REFERENCE), _variant_t("2")}}); }, FDT_E_COMM_INVALID_COMM_REF},
        {"no reference entry", [] { return NewItemList({{BYTE(FDT_COMMANDNUMBER), _variant_t(LONG(1))}}); }, E_FAIL},
        {"no list", [] { return static_cast<SAFEARRAY*>(nullptr); }, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSafeArray list(c.list());
        EXPECT_EQ(comm->raw_ConnectRequest(frame->context, id, nullptr, list.Address()), c.connect);
        EXPECT_EQ(TheModule().TargetCount(), 0u);
        EXPECT_EQ(Count("ConnectRequest"), 0u);
    }
    ASSERT_EQ(Connect(*device), S_OK);
    CSafeArray bytes(NewByteArray(std::vector<BYTE>{1, 2}));
    EXPECT_EQ(comm->raw_DisconnectRequest(frame->context, id, bytes.Address()), E_INVALIDARG);
    CSafeArray noCommand(NewItemList({{BYTE(FDT_COMMUNICATION_REFERENCE), _variant_t(LONG(device->Reference()))}}));
    CSafeArray data(NewByteArray(std::vector<BYTE>{1}));
    EXPECT_EQ(comm->raw_DataExchangeRequest(frame->context, id, 0, noCommand.Address(), data.Address()), E_INVALIDARG);
    EXPECT_FALSE(Target(*station)->GetDispatcher()->IsRunning());
    EXPECT_EQ(Call([&] { return device->Exchange(1, {0x01}); }), S_OK) << "the connection is unchanged";
}

// A failure that breaks off DisconnectResponse is traced with its name and leaves its result in
// the dump; an answer without such a failure (busy: no target) does not write that line.
TEST_F(HfbCommunicationTest, ADisconnectResponseBrokenOffLeavesItsResultInTheDump) {
    StartDump();
    const _bstr_t id(device->DeviceId().c_str());
    // Besides the reference, a text entry: its copy for the request made inside fails.
    CSafeArray list(NewItemList({{BYTE(FDT_COMMUNICATION_REFERENCE), _variant_t(LONG(2))},
                                 {BYTE(FDT_COMMANDNUMBER), _variant_t("text")}}));
    EXPECT_EQ(comm->raw_DisconnectResponse(frame->context, id, list.Address()), FDT_E_COMM_BUSY);
    EXPECT_EQ(DumpText().find("HartTunnel DisconnectResponse: "), std::string::npos) << DumpText();
    output.Clear();

    plat::com::SetAllocationFailure(1);  // the method's own copy of the text entry fails
    const HRESULT hr = comm->raw_DisconnectResponse(frame->context, id, list.Address());
    plat::com::SetAllocationFailure(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_THAT(output.Texts(),
                ::testing::Contains(::testing::StartsWith(
                    "*** COM-Error: Function 'CHFBCommunication::raw_DisconnectResponse'\n HRESULT=8007000e: ")));
    EXPECT_THAT(DumpText(), ::testing::HasSubstr("HartTunnel DisconnectResponse: HRESULT = 8007000E \r\n"
                                                 "<-- End of function  DisconnectResponse: HRESULT = 8007000E , ID = "));
}

// A failure that breaks off Disconnect itself (here its wait between two polls) is traced with
// its name and leaves its result in the dump before the exit lines.
TEST_F(HfbCommunicationTest, ADisconnectBrokenOffLeavesItsResultInTheDump) {
    // The test's clock, except that the first wait between two disconnect polls on the thread of
    // the disconnect fails.
    class FailingPoll : public plat::IClock {
    public:
        explicit FailingPoll(plat::IClock& clock) : m_clock(clock) {}
        uint64_t TickMs() override { return m_clock.TickMs(); }
        void Sleep(uint32_t ms) override {
            if (ms == timing::kDisconnectPollMs && std::this_thread::get_id() == failingThread.load() &&
                !failed.exchange(true))
                _com_issue_error(E_UNEXPECTED);
            m_clock.Sleep(ms);
        }
        uint64_t TickUs() override { return m_clock.TickUs(); }
        void SleepUs(uint64_t us) override { m_clock.SleepUs(us); }
        SYSTEMTIME LocalTime() override { return m_clock.LocalTime(); }
        bool IsVirtual() const override { return m_clock.IsVirtual(); }
        bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                     const std::function<bool()>& ready) override {
            return m_clock.WaitFor(lock, cv, ms, ready);
        }
        void Notify(std::condition_variable& cv) override { m_clock.Notify(cv); }

        std::atomic<std::thread::id> failingThread{};
        std::atomic<bool> failed{false};

    private:
        plat::IClock& m_clock;
    } failingPoll(clock);
    // Installed before any thread of the server runs.
    plat::ScopedInstall<plat::IClock> install(plat::g_clock, failingPoll);

    ASSERT_EQ(Connect(*device), S_OK);
    StartDump();
    output.Clear();
    EXPECT_EQ(Call([&] {
                  failingPoll.failingThread = std::this_thread::get_id();
                  return device->Disconnect();
              }),
              E_UNEXPECTED);
    EXPECT_TRUE(failingPoll.failed.load());
    EXPECT_THAT(output.Texts(), ::testing::Contains(::testing::StartsWith(
                                    "*** COM-Error: Function 'CHFBCommunication::raw_Disconnect'\n HRESULT=8000ffff: ")));
    // The dispatcher's lines may come between the two.
    const std::string dump = DumpText();
    const size_t result = dump.find("HartTunnel Disconnect: HRESULT = 8000FFFF \r\n");
    ASSERT_NE(result, std::string::npos) << dump;
    EXPECT_NE(dump.find("<-- End of function  raw_Disconnect: HRESULT = 8000FFFF , ID = ", result), std::string::npos)
        << dump;
    // The disconnect asked for is still answered: later polls collect it and the target goes.
    EXPECT_EQ(Call([&] {
                  HRESULT hr = FDT_E_COMM_BUSY;
                  while (hr == FDT_E_COMM_BUSY) {
                      plat::g_clock.Get().Sleep(timing::kDisconnectPollMs);
                      hr = device->DisconnectResponse();
                  }
                  return hr;
              }),
              S_OK);
    EXPECT_FALSE(Target(*station));
}

// The address-list operations: the rebuilt list is as long as the caller's (six entries), holds
// the same objects in order, and every reference entry gets the reference as VT_I4.
TEST_F(HfbCommunicationTest, AddressListOperations) {
    std::vector<std::pair<BYTE, _variant_t>> items;
    for (int i = 0; i < 6; ++i)
        items.push_back({BYTE(i % 2 ? FDT_COMMUNICATION_REFERENCE : FDT_COMMANDNUMBER), _variant_t(LONG(i))});
    CSafeArray list(NewItemList(items));
    std::vector<IDispatchPtr> before;
    ASSERT_EQ(qz::testing::ReadDispatchArray(list.Get(), before), S_OK);
    // The reference of a list as a request holds it: the first reference entry's.
    const auto referenceOf = [](SAFEARRAY* addresses) {
        FdtItemList read;
        EXPECT_EQ(ReadAddressList(addresses, read), S_OK);
        return CHFBCommunication::GetHartDtmChannelNoFromAdressInfo(read);
    };
    EXPECT_EQ(referenceOf(list.Get()), 1);
    EXPECT_TRUE(CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo(17, list.Address()));
    std::vector<IDispatchPtr> after;
    ASSERT_EQ(qz::testing::ReadDispatchArray(list.Get(), after), S_OK);
    ASSERT_EQ(after.size(), 6u);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].GetInterfacePtr(), before[i].GetInterfacePtr());
        IFdtAddressPtr address = after[i];
        const _variant_t value = address->Getm_address();
        EXPECT_EQ(value.vt, VT_I4);
        EXPECT_EQ(value.lVal, i % 2 ? 17 : LONG(i));
    }
    EXPECT_EQ(referenceOf(list.Get()), 17);
    EXPECT_EQ(referenceOf(nullptr), 0);
    SAFEARRAY* none = nullptr;
    EXPECT_FALSE(CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo(17, &none));
    CSafeArray noReference(NewItemList({{BYTE(FDT_COMMANDNUMBER), _variant_t(LONG(3))}}));
    EXPECT_FALSE(CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo(17, noReference.Address()));
}

// The object's identity: IHFBCommunication, IDispatch and IFbCommunication; the IDispatch of
// IFbCommunication works from the frame interfaces' table.
TEST_F(HfbCommunicationTest, InterfacesOfTheObject) {
    IHFBCommunicationPtr own = comm;
    IDispatchPtr dispatch = comm;
    EXPECT_TRUE(own);
    EXPECT_TRUE(dispatch);
    IDispatch* fb = static_cast<IFbCommunication*>(comm);
    OLECHAR name[] = u"ConnectRequest";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    EXPECT_EQ(fb->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), S_OK);
}

// Several threads on one station: synchronous exchanges that the comm unit answers late race
// each other, their time-outs stop passes while other threads start the next ones, and a
// disconnect ends it. Every call answers, each exchange that succeeds has its own answer, and
// the station can be connected again.
TEST_F(HfbCommunicationTest, SeveralThreadsOnOneStation) {
    ASSERT_EQ(Connect(*device), S_OK);
    Channel().SetBusy("ReadResponse", 3);
    constexpr int kThreads = 4;
    std::vector<std::vector<HRESULT>> results(kThreads);
    std::atomic<int> finished{0};
    std::vector<std::thread> runners;
    for (int t = 0; t < kThreads; ++t) {
        ++calls;
        runners.emplace_back([&, t] {
            for (int k = 0; k < 3; ++k) {
                std::vector<uint8_t> answer;
                HRESULT hr = device->Exchange(1, {uint8_t(t), uint8_t(k)}, &answer);
                if (hr == S_OK && answer != std::vector<uint8_t>{0, 0, uint8_t(t), uint8_t(k)}) hr = E_FAIL;
                results[size_t(t)].push_back(hr);
            }
            ++finished;
            --calls;
        });
    }
    ASSERT_TRUE(RunUntil([&] { return finished == kThreads; }));
    for (std::thread& runner : runners) runner.join();
    int succeeded = 0;
    for (const auto& row : results)
        for (const HRESULT hr : row) {
            EXPECT_THAT(hr, ::testing::AnyOf(S_OK, FDT_E_COMM_ACCESS_DENIED, FDT_E_COMM_TIMEOUT)) << std::hex << hr;
            succeeded += hr == S_OK;
        }
    EXPECT_GE(succeeded, 1);
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), S_OK);
    EXPECT_EQ(Connect(*device), S_OK);
    EXPECT_EQ(Call([&] { return device->Disconnect(); }), S_OK);
}

// Many threads: several stations each run by their own threads, and on one station racing
// connects of which exactly one gets the station.
TEST_F(HfbCommunicationTest, ManyThreadsOnOneAndSeveralStations) {
    std::vector<HartDeviceManager*> devices{device};
    for (int i = 0; i < 3; ++i) devices.push_back(&AddDevice(AddStation(i % 2), "DEV-" + std::to_string(i), 3 + i % 2, i));
    std::vector<HRESULT> results(devices.size(), E_UNEXPECTED);
    std::atomic<size_t> finished{0};
    std::vector<std::thread> runners;
    for (size_t i = 0; i < devices.size(); ++i) {
        ++calls;
        runners.emplace_back([&, i] {
            HRESULT hr = devices[i]->Connect();
            for (int k = 0; k < 3 && SUCCEEDED(hr); ++k) {
                std::vector<uint8_t> answer;
                hr = devices[i]->Exchange(1, {uint8_t(i), uint8_t(k)}, &answer);
                if (SUCCEEDED(hr) && answer != std::vector<uint8_t>{0, 0, uint8_t(i), uint8_t(k)}) hr = E_FAIL;
            }
            if (SUCCEEDED(hr)) hr = devices[i]->Disconnect();
            results[i] = hr;
            ++finished;
            --calls;
        });
    }
    EXPECT_TRUE(RunUntil([&] { return finished == devices.size(); }));
    for (std::thread& runner : runners) runner.join();
    EXPECT_THAT(results, ::testing::Each(S_OK));
    EXPECT_EQ(TheModule().TargetCount(), 0u);

    // Racing connects of four devices of one station.
    std::vector<HartDeviceManager*> rivals{device};
    for (int i = 0; i < 3; ++i) rivals.push_back(&AddDevice(*station, "RIV-" + std::to_string(i), 4, 1 + i));
    std::vector<HRESULT> raced(rivals.size(), E_UNEXPECTED);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < rivals.size(); ++i) threads.emplace_back([&, i] { raced[i] = rivals[i]->ConnectRequest(); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::count(raced.begin(), raced.end(), S_OK), 1);
    EXPECT_EQ(std::count(raced.begin(), raced.end(), FDT_E_COMM_ACCESS_DENIED), 3);
    EXPECT_EQ(TheModule().TargetCount(), 1u);
}

}  // namespace
}  // namespace hart::testing
