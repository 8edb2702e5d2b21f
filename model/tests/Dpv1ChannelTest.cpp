// The station's DPV1 channel against the test frame on the virtual clock: connect and its bounds,
// record reads with busy answers, the repair-and-retry table, giving up with one notification,
// overlapping reads, the status block and the end of the DTM.

#include <algorithm>
#include <functional>

#include "model/tests/Dpv1TestSupport.h"

namespace {

using dpv1test::Bytes;
using dpv1test::Dpv1Fixture;

constexpr HRESULT kRpcServerDied = HRESULT(0x80010007);

Bytes StatusBlock(uint8_t byte0, uint8_t byte2, uint16_t firmware) {
    Bytes b(16, 0);
    b[0] = byte0;
    b[2] = byte2;
    b[14] = uint8_t(firmware >> 8);
    b[15] = uint8_t(firmware & 0xFF);
    return b;
}

class Dpv1ChannelTest : public Dpv1Fixture {
protected:
    void SetUp() override {
        Dpv1Fixture::SetUp();
        if (HasFatalFailure()) return;
        AddCommUnit();
        Channel().SetRecord(3, 1, {3, 1, 0xAA, 0xBB});
    }
    // Reads record (3, 1); the bytes, or nothing on failure.
    HRESULT Read(Bytes* out = nullptr, int slot = 3, int index = 1) {
        SAFEARRAY* data = nullptr;
        const HRESULT hr = list.DTMUpLoadDataSection(slot, index, &data);
        if (data != nullptr) {
            if (out != nullptr) *out = qz::testing::Bytes(data);
            SafeArrayDestroy(data);
        }
        return hr;
    }
};

TEST_F(Dpv1ChannelTest, ConnectHandsTheFrameTheAddressAndTakesItsReference) {
    EXPECT_EQ(list.DTMSyncConnect(7), S_OK);
    const auto calls = Channel().Calls().All();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].Text(),
              "ConnectRequest " + Id() +
                  " [NETWORKPARTICIPANTNUMBER=7, API=0, COMMUNICATION_REFERENCE=1] connect=[MASTER=VT_I2 0] -> 0x00000000 (S_OK)");
    EXPECT_EQ(calls[1].method, "ConnectResponse");
    EXPECT_EQ(app.Dpv1Link().Current(), 1);
    EXPECT_TRUE(app.Dpv1Link().IsConnected());
    EXPECT_EQ(list.GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(host.uiUpdates, 1);
    EXPECT_EQ(TraceAt(5).back(), "CModulList::DTMSyncConnect SUCCEEDED: ComRef 1\r\n");

    EXPECT_EQ(list.DTMSyncDisconnect(7, FALSE), S_OK);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_EQ(Channel().Calls().All().back().Address(FDT_COMMUNICATION_REFERENCE), 1);
}

// Each of the three tries ends after a fifth of the time-out; no try goes on for ever.
TEST_F(Dpv1ChannelTest, ConnectIsBoundedByAFifthOfTheTimeOutAndThreeTries) {
    Channel().SetBusy("ConnectResponse", qz::testing::FakeDpv1Channel::kBusyForever);
    app.Dpv1Link().Opened(7, 9);  // connected before
    const uint64_t start = Now();
    EXPECT_EQ(list.DTMSyncConnect(7), FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(Count("ConnectRequest"), 3u);
    // 4000 ms of polling per try, 100 ms steps: 41 answers each.
    EXPECT_EQ(Count("ConnectResponse"), 3u * 41u);
    EXPECT_GE(Now() - start, 3u * 4000u);
    EXPECT_LE(Now() - start, 3u * 4200u);
    EXPECT_EQ(list.GetOnlineState(), CModulList::kConnectFailed);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
    EXPECT_EQ(TraceAt(5).back(), "CModulList::DTMSyncConnect: hr = 80045003\r\n");
}

TEST_F(Dpv1ChannelTest, ConnectRequestRefusals) {
    // A code of the RPC facility is not tried again and fails the connection.
    Channel().Answer("ConnectRequest", 0, kRpcServerDied);
    EXPECT_EQ(list.DTMSyncConnect(7), kRpcServerDied);
    EXPECT_EQ(Count("ConnectRequest"), 1u);
    EXPECT_EQ(list.GetOnlineState(), CModulList::kConnectFailed);

    // Any other refusal ends the connect at once and leaves the online state.
    Channel().ClearAnswers();
    Channel().ClearJournal();
    list.SetOnlineState(CModulList::kOffline);
    app.Dpv1Link().Opened(7, 9);  // connected before
    Channel().Answer("ConnectRequest", 0, FDT_E_COMM_FAIL);
    EXPECT_EQ(list.DTMSyncConnect(7), FDT_E_COMM_FAIL);
    EXPECT_EQ(Count("ConnectRequest"), 1u);
    EXPECT_EQ(list.GetOnlineState(), CModulList::kOffline);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
}

// The reference of a failed connect is never connected, but the next disconnect closes it: the
// frame handed it out and may hold it half open. No disconnect names reference 0, which no connect
// gave. The next disconnect is the caller's own, or the one of a read's repair. A closed reference
// stays current no longer.
TEST_F(Dpv1ChannelTest, TheDisconnectAfterAFailedConnectClosesItsReference) {
    const struct {
        const char* name;
        std::function<void()> steps;  // after the failed connect
    } cases[] = {
        // What the frame answers does not matter here (this one refuses a reference it never
        // connected).
        {"the caller's disconnect", [this] { list.DTMSyncDisconnect(7, FALSE); }},
        {"the repair of a read that failed",
         [this] {
             Channel().Answer("ReadRequest", 1, FDT_E_COMM_FAIL);
             EXPECT_EQ(Read(), S_OK);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Channel().ClearAnswers();
        Channel().ClearJournal();
        Channel().Answer("ConnectResponse", 0, FDT_E_COMM_FAIL);
        EXPECT_EQ(list.DTMSyncConnect(7), FDT_E_COMM_FAIL);
        const LONG failed = Channel().CommunicationReference();
        EXPECT_NE(failed, 0) << "the frame handed out a reference";
        EXPECT_FALSE(app.Dpv1Link().IsConnected());
        EXPECT_FALSE(app.Dpv1Link().AnyOpen());

        Channel().ClearAnswers();
        c.steps();
        EXPECT_EQ(ReferencesOf("DisconnectRequest"), std::vector<long>{long(failed)});
    }
    // The last repair connected anew; its disconnect leaves no reference current.
    ASSERT_TRUE(app.Dpv1Link().IsConnected());
    EXPECT_EQ(list.DTMSyncDisconnect(7, FALSE), S_OK);
    EXPECT_EQ(app.Dpv1Link().Current(), 0);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
    EXPECT_FALSE(app.Dpv1Link().AnyOpen());
}

// The frame refuses the connect request itself and hands out no reference. With no reference
// open before, nothing is left to close: no later disconnect (the caller's, a read's repair)
// reaches the frame, least of all one of reference 0. With one open before, that one stays
// current and the next disconnect closes it.
TEST_F(Dpv1ChannelTest, AConnectRefusedWithoutAReferenceLeavesNothingToClose) {
    const struct {
        const char* name;
        HRESULT refusal;
        bool openBefore;              // a connect succeeded before the refused one
        std::function<void()> steps;  // after the refused connect
    } cases[] = {
        {"the caller's disconnect", FDT_E_COMM_FAIL, false,
         [this] { EXPECT_EQ(list.DTMSyncDisconnect(7, FALSE), S_OK); }},
        {"the caller's disconnect, a code of the RPC facility", kRpcServerDied, false,
         [this] { EXPECT_EQ(list.DTMSyncDisconnect(7, TRUE), S_OK); }},
        {"the repair of a read that failed", FDT_E_COMM_FAIL, false,
         [this] {
             Channel().Answer("ReadRequest", 0, FDT_E_COMM_FAIL);
             EXPECT_EQ(Read(), FDT_E_COMM_FAIL);
         }},
        {"the repair of a read that timed out", FDT_E_COMM_FAIL, false,
         [this] {
             Channel().Answer("ReadRequest", 0, FDT_E_COMM_TIMEOUT);
             EXPECT_EQ(Read(), FDT_E_COMM_TIMEOUT);
         }},
        {"the repair of a read without connection", FDT_E_COMM_FAIL, false,
         [this] { EXPECT_EQ(Read(), FDT_E_COMM_NO_CONNECTION); }},
        {"the caller's disconnect after an open reference", FDT_E_COMM_FAIL, true,
         [this] { EXPECT_EQ(list.DTMSyncDisconnect(7, FALSE), S_OK); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.Dpv1Link() = model::Dpv1Connection{};
        Channel().ClearAnswers();
        long before = 0;
        if (c.openBefore) {
            ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
            before = Channel().CommunicationReference();
        }
        Channel().ClearJournal();
        Channel().Answer("ConnectRequest", 0, c.refusal);
        EXPECT_EQ(list.DTMSyncConnect(7), c.refusal);
        EXPECT_EQ(app.Dpv1Link().Current(), int(before));

        c.steps();
        const std::vector<long> closed = ReferencesOf("DisconnectRequest");
        EXPECT_EQ(std::count(closed.begin(), closed.end(), 0L), 0) << "a disconnect of reference 0";
        EXPECT_EQ(closed, c.openBefore ? std::vector<long>{before} : std::vector<long>{});
        EXPECT_GE(Count("ConnectRequest"), 1u);
    }
}

TEST_F(Dpv1ChannelTest, ReadPollsWhileTheFrameIsBusy) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().ClearJournal();
    Channel().SetBusy("ReadResponse", 3);
    const uint64_t start = Now();
    Bytes bytes;
    EXPECT_EQ(Read(&bytes), S_OK);
    EXPECT_EQ(bytes, (Bytes{3, 1, 0xAA, 0xBB}));
    EXPECT_EQ(Methods(), (std::vector<std::string>{"ReadRequest 3/1", "ReadResponse 3/1", "ReadResponse 3/1",
                                                   "ReadResponse 3/1", "ReadResponse 3/1"}));
    EXPECT_EQ(Now() - start, 4u * 300u);
    EXPECT_EQ(Channel().Calls().All()[0].invokeId, 0);
    EXPECT_FALSE(list.IsUploadBusy());
    EXPECT_EQ(list.GetOnlineState(), CModulList::kOnline);
    // Paint messages are pumped from the second poll on, never on the first.
    EXPECT_EQ(host.paintPumps, 3);
}

// What a failed read attempt does before the next one, with "DPV1 Retry" 2.
struct RepairCase {
    const char* name;
    HRESULT code;
    std::vector<std::string> calls;  // after the first ReadResponse
    HRESULT result;
    size_t notifications;
};

class Dpv1ReadRepairTest : public Dpv1ChannelTest, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(Dpv1ReadRepairTest, FirstAttemptFails) {
    const RepairCase& c = GetParam();
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().ClearJournal();
    Channel().Answer("ReadResponse", 1, c.code);
    EXPECT_EQ(Read(), c.result);
    std::vector<std::string> calls = Methods();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.end()), c.calls);
    EXPECT_EQ(CommErrors(), c.notifications);
    EXPECT_FALSE(list.IsUploadBusy());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Dpv1ReadRepairTest,
    ::testing::Values(
        RepairCase{"CommFail", FDT_E_COMM_FAIL, {"DisconnectRequest", "DisconnectResponse", "ConnectRequest", "ConnectResponse", "ReadRequest 3/1", "ReadResponse 3/1"}, S_OK, 0},
        RepairCase{"Timeout", FDT_E_COMM_TIMEOUT, {"DisconnectRequest", "DisconnectResponse", "ConnectRequest", "ConnectResponse", "ReadRequest 3/1", "ReadResponse 3/1"}, S_OK, 0},
        RepairCase{"NoConnection", FDT_E_COMM_NO_CONNECTION, {"ConnectRequest", "ConnectResponse", "ReadRequest 3/1", "ReadResponse 3/1"}, S_OK, 0},
        RepairCase{"InvalidReference", FDT_E_COMM_INVALID_COMM_REF, {"ConnectRequest", "ConnectResponse", "ReadRequest 3/1", "ReadResponse 3/1"}, S_OK, 0},
        RepairCase{"NotExecutable", FDT_E_COMM_SERVICE_NOT_EXECUTABLE, {"ReadRequest 3/1", "ReadResponse 3/1"}, S_OK, 0},
        RepairCase{"CantCallOut", RPC_E_CANTCALLOUT_INEXTERNALCALL, {}, RPC_E_CANTCALLOUT_INEXTERNALCALL, 0}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

// A read that times out twice: the second attempt uses the new reference, then the read gives
// up with exactly one notification.
TEST_F(Dpv1ChannelTest, ReadGivesUpAfterTheRetriesWithOneNotification) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().SetBusy("ReadResponse", qz::testing::FakeDpv1Channel::kBusyForever);
    const uint64_t start = Now();
    EXPECT_EQ(Read(), FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(ReferencesOf("ReadRequest"), (std::vector<long>{1, 2}));
    EXPECT_EQ(CommErrors(), 1u);
    EXPECT_EQ(Ui().Notifications().back().text, "Communication Error.\nCheck connections.");
    EXPECT_EQ(list.GetOnlineState(), CModulList::kConnectFailed);
    EXPECT_FALSE(app.Dpv1Link().IsConnected());
    EXPECT_FALSE(list.IsUploadBusy());
    EXPECT_GE(Now() - start, 2u * 20000u);
    EXPECT_EQ(Traced(5, "CModulList::DTMUpLoadDataSection: Abbruch hr = 80045003"), 1u);
}

TEST_F(Dpv1ChannelTest, ReadAttemptsFollowTheRetrySetting) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    for (int retry : {0, 1, 3}) {
        Channel().ClearJournal();
        Channel().ClearAnswers();
        Ui().ClearJournal();
        app.SetDpv1Retry(retry);
        Channel().Answer("ReadResponse", 0, FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
        EXPECT_EQ(Read(), FDT_E_COMM_SERVICE_NOT_EXECUTABLE);
        EXPECT_EQ(Count("ReadRequest"), size_t(std::max(retry, 1))) << "retry " << retry;
        EXPECT_EQ(CommErrors(), 1u);
    }
}

// A read that a timer starts while another one polls never runs beside it: it answers busy at
// once; the first read keeps the channel and its flag and is not held up.
TEST_F(Dpv1ChannelTest, ASecondReadWaitsAndAnswersBusy) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().ClearJournal();
    Channel().SetBusy("ReadResponse", 2);
    HRESULT nested = S_OK;
    bool once = false;
    host.onPump = [&]() {
        if (once) return;
        once = true;
        SAFEARRAY* data = nullptr;
        nested = list.DTMUpLoadDataSection(4, 0, &data);
        EXPECT_EQ(data, nullptr);
        EXPECT_TRUE(list.IsUploadBusy());
    };
    Bytes bytes;
    EXPECT_EQ(Read(&bytes), S_OK);
    EXPECT_EQ(nested, FDT_E_COMM_BUSY);
    EXPECT_EQ(bytes, (Bytes{3, 1, 0xAA, 0xBB}));
    EXPECT_EQ(Count("ReadRequest"), 1u);
    EXPECT_EQ(Traced(5, "!!WAITING!! CModulList::DTMUpLoadDataSection: Slot = 4, Index = 0"), 1u);
    EXPECT_EQ(Count("ReadResponse"), 3u);
    EXPECT_FALSE(list.IsUploadBusy());
}

TEST_F(Dpv1ChannelTest, AQuitMessageEndsTheRead) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().SetBusy("ReadResponse", 3);
    host.quit = true;
    EXPECT_EQ(Read(), E_FAIL);
    EXPECT_FALSE(list.IsUploadBusy());
    EXPECT_EQ(CommErrors(), 0u);
}

TEST_F(Dpv1ChannelTest, StatusBlockAndFirmwareVersion) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().SetRecord(141, 0, StatusBlock(0x81, 0x40, 0x0612));
    UINT version = 0;
    // Nothing kept yet: the block is read even without the read flag.
    EXPECT_EQ(list.GetFwVersion(&version, FALSE), S_OK);
    EXPECT_EQ(version, 0x0612u);
    EXPECT_EQ(list.GetHead()->GetStatusWord1(), 0x8100);
    EXPECT_EQ(Count("ReadRequest 141/0"), 1u);
    EXPECT_EQ(list.GetFwVersion(&version, FALSE), S_OK);
    EXPECT_EQ(Count("ReadRequest 141/0"), 1u);
    int active = -1;
    EXPECT_EQ(list.IsCommUnitActive(&active), S_OK);
    EXPECT_EQ(active, 1);

    // A record shorter than the block is refused and the kept block stays.
    Channel().SetRecord(141, 0, Bytes(15, 0));
    EXPECT_EQ(list.IsCommUnitActive(&active), FDT_E_COMM_INVALID_LENGTH);
    EXPECT_EQ(list.GetFwVersion(&version, FALSE), S_OK);
    EXPECT_EQ(version, 0x0612u);
    EXPECT_EQ(list.GetStatusBlock()[2], 0x40);
}

TEST_F(Dpv1ChannelTest, StandAloneTheMainWindowReadsTheStatus) {
    app.SetStandalone(TRUE);
    host.standAloneRead = TRUE;
    host.standAloneRecord = StatusBlock(0x20, 0, 0x0510);
    EXPECT_EQ(list.ReadCommUnitStatus(), S_OK);
    EXPECT_EQ(host.reads, (std::vector<int>{141}));
    EXPECT_EQ(host.statusChanges, 1);
    EXPECT_EQ(list.ReadCommUnitStatus(), S_OK);
    EXPECT_EQ(host.statusChanges, 1) << "bits 0xE000 did not change";
    host.standAloneRecord.resize(10);
    EXPECT_EQ(list.ReadCommUnitStatus(), E_FAIL);
    host.standAloneRead = FALSE;
    EXPECT_EQ(list.ReadCommUnitStatus(), E_FAIL);
    EXPECT_TRUE(Channel().Calls().All().empty());
}

TEST_F(Dpv1ChannelTest, EndOfTheDtm) {
    // Not connected and the data locked: nothing to do.
    list.AddDataLocked(1);
    EXPECT_EQ(list.ExitDTM(FALSE), S_OK);
    EXPECT_TRUE(Channel().Calls().All().empty());
    EXPECT_TRUE(StoreCalls().empty());

    CModulList other;
    POSITION pos = nullptr;
    static_cast<CModul0*>(other.CreateModul(8105, pos, FALSE))->GetBkParameter1()->SetBusAddress(9);
    ASSERT_EQ(other.DTMSyncConnect(9), S_OK);
    EXPECT_EQ(other.ExitDTM(TRUE), S_OK);
    EXPECT_FALSE(Channel().IsConnected());
    EXPECT_EQ(Channel().Calls().All().back().Address(FDT_NETWORKPARTICIPANTNUMBER), 9);
    EXPECT_EQ(TraceAt(5).back(), "<-- CModulList::ExitDTM: Parameter unlocked\r\n");
}

// A repair that connects anew over a disconnect that failed leaves two references open at the
// frame: the connection state holds both, and the end closes both. A master that answers no
// disconnect is waited on for its time-out once per reference, and the references stay held
// for a later try.
TEST_F(Dpv1ChannelTest, TheEndClosesEveryReferenceTheChannelOpened) {
    ASSERT_EQ(list.DTMSyncConnect(7), S_OK);
    Channel().Answer("ReadResponse", 1, FDT_E_COMM_FAIL);
    Channel().Answer("DisconnectRequest", 1, FDT_E_COMM_TIMEOUT);
    EXPECT_EQ(Read(), S_OK);
    EXPECT_EQ(Channel().OpenReferences(), (std::vector<LONG>{1, 2}));
    EXPECT_EQ(app.Dpv1Link().Current(), 2);
    EXPECT_TRUE(app.Dpv1Link().AnyOpen());

    Channel().SetBusy("DisconnectResponse", qz::testing::FakeDpv1Channel::kBusyForever);
    const uint64_t start = Now();
    EXPECT_EQ(list.ExitDTM(TRUE), FDT_E_COMM_TIMEOUT);
    EXPECT_LE(Now() - start, 2u * (20000u + 300u)) << "each disconnect waited for the time-out at most";
    EXPECT_EQ(Channel().OpenReferences(), (std::vector<LONG>{1, 2}));
    EXPECT_TRUE(app.Dpv1Link().AnyOpen());
    EXPECT_FALSE(app.Dpv1Link().IsConnected());

    Channel().SetBusy("DisconnectResponse", 0);
    Channel().ClearJournal();
    EXPECT_EQ(list.ExitDTM(TRUE), S_OK);
    EXPECT_EQ(ReferencesOf("DisconnectRequest"), (std::vector<long>{1, 2}));
    EXPECT_EQ(Channel().OpenReferences(), std::vector<LONG>{});
    EXPECT_FALSE(app.Dpv1Link().AnyOpen());
}

}  // namespace
