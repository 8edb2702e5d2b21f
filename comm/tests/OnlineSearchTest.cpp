// The station search and the polling timers against a simulator with several stations and a
// redundant pair, all on the virtual clock.
#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"
#include "model/AnalogChannel.h"

namespace onlinetest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;
using stationsim::StationSpec;

class SearchTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        StationSpec a;
        a.address = 3;
        a.modules = {{1, 1101, 4, 1}, {30, 3101, 4, 1}};
        StationSpec pair;
        pair.address = 7;
        pair.redundant = true;
        StationSpec zun;
        zun.address = 12;
        zun.zun = true;
        ASSERT_TRUE(sim.AddStation(a));
        ASSERT_TRUE(sim.AddStation(pair));
        ASSERT_TRUE(sim.AddStation(zun));
    }

    // The units the search asked for record 141, in order (the repeats of one transfer once).
    std::vector<int> SearchedUnits() const {
        std::vector<int> units;
        Bytes last;
        for (const stationsim::Exchange& e : sim.Journal()) {
            if (e.request.size() == 12 && e.request[1] == 20 && e.request[6] == 141 && e.request != last) {
                units.push_back(e.request[0]);
            }
            last = e.request;
        }
        return units;
    }
};

TEST_F(SearchTest, RangeFindsEveryStationWithItsPresenceBitsAndTakesThemOnline) {
    // The primary unit of the pair is silent: the pair is found through its secondary unit.
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 7, 141, -1});
    window->searchRange = std::make_pair(1, 15);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);

    EXPECT_EQ(window->offered, (std::vector<int>{3, 0x87, 12}));
    EXPECT_EQ(window->offeredPresence, (std::vector<int>{0x8003, 0x8002, 0x8003}));
    ASSERT_EQ(window->project.GetCount(), 3);
    EXPECT_EQ(online->GetOnlineList().size(), 3u);
    EXPECT_EQ(online->GetSearchList(), nullptr);
    // Timer 1 started at 500 ms, then each step re-armed it with the time the step took.
    ASSERT_FALSE(window->armed.empty());
    EXPECT_EQ(window->armed.front(), std::make_pair(UINT(comm::kTimerSearch), 500u));
    // The polling timers run after the search; timer 1 is gone.
    EXPECT_EQ(window->timers.count(comm::kTimerSearch), 0u);
    for (UINT id : {comm::kTimerStatus, comm::kTimerTypeIds, comm::kTimerRedundancy}) EXPECT_EQ(window->timers.count(id), 1u) << id;
    EXPECT_EQ(window->progressLines.back(), "Found stations: 03\n\nSearching at 143");
    EXPECT_EQ(window->percents.back(), 100);
    EXPECT_EQ(users->GetRefCount(), 0);
}

TEST_F(SearchTest, RedundantPairJoinsWithItsSecondaryCommUnit) {
    window->searchRange = std::make_pair(7, 7);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    ASSERT_EQ(window->project.GetCount(), 1);
    POSITION pos = window->project.GetHeadPosition();
    CModulList* pair = window->project.GetNextModulList(pos);
    ASSERT_EQ(pair->GetCount(), 2);
    POSITION units = pair->GetHeadPosition();
    CModul* first = pair->GetNext(units);
    CModul* second = pair->GetNext(units);
    EXPECT_FALSE(first->IsRedundant());
    EXPECT_TRUE(second->IsRedundant());
    EXPECT_EQ(first->GetPcBusAddress(), 7);
    EXPECT_EQ(second->GetPcBusAddress(), 0x87);
    EXPECT_EQ(pair->GetUnitPresence(), 0x8003);
    EXPECT_EQ(pair->GetOnlineState(), CModulList::kOnline);
}

TEST_F(SearchTest, SingleAddressWithoutAnswerScansTheWholeRange) {
    window->searchRange = std::make_pair(5, 5);
    boxes.Answer(IDOK);
    window->choose = std::nullopt;  // the connection dialog is cancelled
    boxes.Answer(IDOK);             // "There is no connection ..."
    online->OnCommand(comm::ID_LINK_INSTRUMENT);

    ASSERT_GE(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Requests()[0].text, "No response at address 5. Scanning the whole valid address range now.");
    EXPECT_EQ(boxes.Requests()[0].caption, CString("Error"));
    EXPECT_NE(std::find(window->armed.begin(), window->armed.end(), std::make_pair(UINT(comm::kTimerSearch), 150u)),
              window->armed.end());
    const std::vector<int> units = SearchedUnits();
    ASSERT_GE(units.size(), 4u);
    EXPECT_EQ((std::vector<int>(units.begin(), units.begin() + 3)), (std::vector<int>{5, 0x85, 1}));
    EXPECT_EQ(units.back(), 119 | 0x80);  // the scan ends with the second try of 119
    EXPECT_EQ(window->offered, (std::vector<int>{3, 7, 12}));
    EXPECT_FALSE(window->connected);
    EXPECT_EQ(window->project.GetCount(), 0);
}

TEST_F(SearchTest, NoAnswerAtAddressZeroEndsTheSearchWithTheCommunicationMessage) {
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, -1, -1, -1});
    window->searchRange = std::make_pair(0, 10);
    boxes.Answer(IDOK).Answer(IDOK);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);

    EXPECT_EQ(SearchedUnits(), (std::vector<int>{0, 0x80}));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Requests()[0].text, comm::texts::kNoAnswer);
    EXPECT_EQ(boxes.Requests()[1].text, comm::texts::kNoneFound);
    EXPECT_EQ(window->timers.count(comm::kTimerSearch), 0u);
}

TEST_F(SearchTest, AddressZeroProbesThePortWithoutFindingAStationTwice) {
    window->searchRange = std::make_pair(0, 4);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    EXPECT_EQ(window->offered, (std::vector<int>{3}));
}

TEST_F(SearchTest, CancelInTheProgressDialogStopsAtTheNextTick) {
    window->searchRange = std::make_pair(1, 119);
    window->onPump = [this] {
        if (window->pumps == 2) window->progressCancelled = TRUE, window->progressOpen = FALSE;
    };
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    EXPECT_LE(SearchedUnits().size(), 2u);
    EXPECT_EQ(boxes.Last().text, comm::texts::kNoneFound);
}

TEST_F(SearchTest, ExistingStationIsConnectedInsteadOfANewOne) {
    CModulList* mine = AddProjectStation(3);
    mine->SetOnlineState(CModulList::kOffline);
    window->searchRange = std::make_pair(3, 3);
    boxes.Answer(IDYES);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    EXPECT_EQ(boxes.Last().text, comm::texts::kSameAddressExists);
    EXPECT_EQ(window->project.GetCount(), 1);
    EXPECT_EQ(mine->GetOnlineState(), CModulList::kOnline);
    EXPECT_TRUE(online->IsOnline(mine));
}

// With more than one modified station the search first offers to save the project: a save that
// fails keeps every flag and no search starts; a written project lets the search go on.
TEST_F(SearchTest, SaveBeforeTheSearchStopsWhenTheProjectWasNotWritten) {
    AddProjectStation(20)->SetUnsaved();
    AddProjectStation(21);
    window->searchRange = std::make_pair(3, 3);
    window->saveProjectWrites = FALSE;
    boxes.Answer(IDYES);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    EXPECT_EQ(window->projectSaves, 1);
    EXPECT_TRUE(window->project.IsModified());
    EXPECT_TRUE(window->asked.empty()) << "no search range asked";
    EXPECT_EQ(window->project.GetCount(), 2);

    window->saveProjectWrites = TRUE;
    boxes.Answer(IDYES);
    online->OnCommand(comm::ID_LINK_INSTRUMENT);
    EXPECT_EQ(window->projectSaves, 2);
    EXPECT_FALSE(window->project.IsModified());
    EXPECT_EQ(window->asked.size(), 1u);
    EXPECT_EQ(window->project.GetCount(), 3);
}

class PollingTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        window->searchRange = std::make_pair(3, 3);
        online->OnCommand(comm::ID_LINK_INSTRUMENT);
        ASSERT_EQ(window->project.GetCount(), 1);
        POSITION pos = window->project.GetHeadPosition();
        station = window->project.GetNextModulList(pos);
        window->active = station;
        AddModul(station, 1, 1101);
        AddModul(station, 30, 3101);
        sim.ClearJournal();
    }
    // (slot, index) of the reads of a record slot, in order.
    std::vector<std::pair<int, int>> Reads(std::initializer_list<int> slots) const {
        std::vector<std::pair<int, int>> reads;
        for (const stationsim::Exchange& e : sim.Journal()) {
            if (e.request[1] != 20) continue;
            for (int s : slots)
                if (e.request[6] == s) reads.emplace_back(s, e.request[7]);
        }
        return reads;
    }
    CModulList* station = nullptr;
};

TEST_F(PollingTest, StatusTimerAlternatesTheTwoBlocksOfStatusWords) {
    ASSERT_TRUE(sim.PutRecord(3, 102, 1, Bytes{0x80, 0x00}));
    ASSERT_TRUE(sim.PutRecord(3, 102, 30, Bytes{0xC0, 0x00}));
    for (int i = 0; i < 3; ++i) online->OnTimer(comm::kTimerStatus);
    EXPECT_EQ(Reads({102}), (std::vector<std::pair<int, int>>{{102, 25}, {102, 1}, {102, 25}}));
    CModul* first = station->GetModulAtSlot(1);
    CModul* thirty = station->GetModulAtSlot(30);
    EXPECT_EQ(first->GetStatusWord1(), 0x8000);
    EXPECT_EQ(thirty->GetStatusWord1(), 0xC000);
    EXPECT_EQ(thirty->GetState(), 6);  // on and frozen
}

TEST_F(PollingTest, ValueCycleReadsTypeIdsAndTheObservedSections) {
    window->poll.showAnalogValues = 1;
    for (int i = 0; i < 22; ++i) online->OnTimer(comm::kTimerTypeIds);
    std::vector<int> slots;
    for (const auto& [slot, index] : Reads({101, 105, 106, 107, 108})) slots.push_back(slot);
    const std::vector<int> expected = {101, 101, 106, 106, 101, 101, 107, 107, 107, 107, 101,
                                       101, 108, 108, 108, 108, 101, 101, 105, 105, 101, 101};
    EXPECT_EQ(slots, expected);
    // The status block is read at the start of each cycle.
    EXPECT_EQ(Reads({141}).size(), 5u);
    EXPECT_EQ(station->GetModulAtSlot(30)->GetConfTypeId(), 0x31);
}

// Sections 107 and 108 follow the firmware the comm unit reports in its status block (its low 12
// bits from 0x600 on), not the major version the station was configured with.
TEST_F(PollingTest, TheObservedSectionsFollowTheReportedFirmware) {
    window->poll.showAnalogValues = 1;
    struct Case {
        int configuredMajor;
        uint16_t reported;
        bool observes107;
    } cases[] = {{6, 0x0512, false}, {5, 0x0610, true}, {6, 0x1600, true}};
    for (const Case& c : cases) {
        StationSpec device;
        device.address = 3;
        device.modules = {{1, 1101, 4, 1}, {30, 3101, 4, 1}};
        device.firmware = c.reported;
        ASSERT_TRUE(sim.AddStation(device));
        station->SetFwMajor(c.configuredMajor);
        sim.ClearJournal();
        for (int i = 0; i < 22; ++i) online->OnTimer(comm::kTimerTypeIds);
        EXPECT_EQ(!Reads({107, 108}).empty(), c.observes107) << std::hex << c.reported;
        EXPECT_FALSE(Reads({105, 106}).empty());
    }
    // The main window's rule is the same one.
    BYTE* status = station->GetStatusBlock();
    status[14] = 0x06;
    status[15] = 0x00;
    EXPECT_EQ(comm::NextObservationSection(106, station), 107);
    status[14] = 0x05;
    EXPECT_EQ(comm::NextObservationSection(106, station), 105);
    EXPECT_EQ(comm::NextObservationSection(106, nullptr), 105);
    EXPECT_EQ(comm::NextObservationSection(107, station), 108);
    EXPECT_EQ(comm::NextObservationSection(108, station), 105);
    EXPECT_EQ(comm::NextObservationSection(0, station), 105);
}

// Sections 107 and 108 carry two words per slot: every channel of a module with several analog
// channels takes its word, a module of four channels (two slots wide) those of both its slots.
TEST_F(PollingTest, ValueCycleGivesEveryChannelOfASeveralChannelModuleItsValue) {
    window->poll.showAnalogValues = 1;
    CRecordModul* inputs = AddModul(station, 10, 3101);
    CRecordModul* outputs = AddModul(station, 14, 4101);
    inputs->SetChannels(0, 4).SetWidth(2);
    outputs->SetChannels(0, 4).SetWidth(2);
    for (CRecordModul* m : {inputs, outputs}) {
        for (int i = 0; i < 4; ++i) {
            auto* channel = static_cast<CAnalogChannel*>(m->GetChannel(i));
            channel->SetLowerScaleLimit(0);
            channel->SetUpperScaleLimit(1000);
            if (m == outputs) channel->SetOutput();
        }
    }
    ASSERT_TRUE(sim.PutRecord(3, 107, 10, Bytes{0, 100, 0, 200, 1, 44, 1, 144}));  // 100, 200, 300, 400
    ASSERT_TRUE(sim.PutRecord(3, 108, 14, Bytes{0, 50, 0, 150, 0, 250, 1, 94}));   // 50, 150, 250, 350
    // 101 (two blocks), 106 (two), 101 (two), 107 (four), 101 (two), 108 (four).
    for (int i = 0; i < 16; ++i) online->OnTimer(comm::kTimerTypeIds);
    std::vector<float> percents;
    for (CRecordModul* m : {inputs, outputs})
        for (int i = 0; i < 4; ++i) percents.push_back(static_cast<CAnalogChannel*>(m->GetChannel(i))->GetSignalPercent());
    EXPECT_EQ(percents, (std::vector<float>{10, 20, 30, 40, 5, 15, 25, 35}));
}

TEST_F(PollingTest, BusyBitKeepsATimerRoutineFromBeingEnteredAgain) {
    int inner = 0;
    window->onPump = [&] {};
    // While timer 2 waits for its answer the loop fires timer 2 again.
    line->SetResponder([this, &inner](qz::testing::FakeSerialLine& l, const Bytes& f) {
        if (f[6] == 102 && inner++ == 0) {
            EXPECT_TRUE(online->IsTimerBusy(comm::kTimerStatus));
            online->OnTimer(comm::kTimerStatus);
        }
        const stationsim::Answer a = sim.Handle(f);
        if (!a.bytes.empty()) l.Inject(a.bytes, 3);
    });
    online->OnTimer(comm::kTimerStatus);
    EXPECT_EQ(Reads({102}).size(), 1u);
    EXPECT_FALSE(online->IsTimerBusy(comm::kTimerStatus));
}

TEST_F(PollingTest, ExitingKillsEveryTimerThatFires) {
    window->exiting = TRUE;
    window->RunFor(10000);
    EXPECT_TRUE(window->timers.empty());
    EXPECT_TRUE(Reads({101, 102, 141}).empty());
}

TEST_F(PollingTest, FailedStatusReadMarksTheStationAndAFailedUnitSwitchesToItsPartner) {
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 3, 102, -1});
    online->OnTimer(comm::kTimerStatus);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kStatusReadFailed);
    // Timer 4 serves the stations of the online list when none is active. A station without a
    // redundant unit has no partner: it stays at its own unit.
    window->active = nullptr;
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 3, 141, -1});
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetUnitAddress(), 3);
    // A redundant station's failed unit hands the polling to its partner.
    ASSERT_NE(station->GetCommUnit(), nullptr);
    station->GetCommUnit()->SetRedundant(1);
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 3, 141, -1});
    online->OnTimer(comm::kTimerRedundancy);
    EXPECT_EQ(station->GetUnitAddress(), 0x83);
    EXPECT_EQ(station->GetUnitPresence() & 0x3, 0x3);
}

TEST_F(PollingTest, StationOnlineTakesTheStationOutAndBackIn) {
    online->OnCommand(comm::ID_STATION_ONLINE);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOffline);
    EXPECT_FALSE(online->IsOnline(station));
    window->armed.clear();
    online->OnCommand(comm::ID_STATION_ONLINE);
    EXPECT_EQ(station->GetOnlineState(), CModulList::kOnline);
    EXPECT_TRUE(online->IsOnline(station));
    EXPECT_EQ(window->armed, (std::vector<std::pair<UINT, UINT>>{{2, 1000}, {3, 2000}, {4, 500}}));
}

}  // namespace
}  // namespace onlinetest
