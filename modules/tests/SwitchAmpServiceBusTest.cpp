// The switch amplifiers over the serial service bus: the online half stores a station in the
// simulator ("Store all in Comm Unit") and loads it back ("Load all from Comm Unit"); every
// section of every module comes back as it was sent.

#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"
#include "modules/Registration.h"
#include "modules/binary/BinaryModul.h"
#include "modules/counter/CModulCounter.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using switchamp::CBinaryModul;
using switchamp::Encoded;

constexpr int kAddress = 3;

class SwitchAmpServiceBusTest : public onlinetest::OnlineFixture {
protected:
    // The families registered over the stand-ins of the fixture.
    modules::ScopedModulFamilies realFamilies;
};

// A section 0 of another slot is refused by the module: the load fails as with an unread
// section, the trace naming slot and section, and the station stays as it was.
TEST_F(SwitchAmpServiceBusTest, ALoadAllWithARefusedSectionFailsNamingItAndKeepsTheStation) {
    stationsim::StationSpec layout;
    layout.address = kAddress;
    layout.modules = {{1, 1101, 3, 1}, {2, 1002, 4, 1}, {4, 1008, 9, 2}};
    ASSERT_TRUE(sim.AddStation(layout));
    CModulList* station = AddProjectStation(kAddress);
    std::vector<CModul*> modules;
    for (auto [slot, code] : {std::pair{1, 1101}, {2, 1002}, {4, 1008}}) {
        POSITION pos = nullptr;
        CModul* m = station->CreateModul(code, pos, FALSE);
        ASSERT_NE(m, nullptr) << code;
        m->SetSlot(slot);
        modules.push_back(m);
    }
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);
    station->ClearUnsavedFlags();
    station->ClearModified();

    std::vector<uint8_t> foreign = Record(kAddress, 4, 0);
    ASSERT_EQ(foreign.size(), 64u);
    foreign[0] = 5;
    ASSERT_TRUE(sim.PutRecord(kAddress, 4, 0, foreign));
    boxes.ClearRequests();
    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_LOAD_ALL);
    EXPECT_FALSE(online->LastLoadSucceeded());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, comm::texts::kDataStorageError);
    EXPECT_EQ(trace.Count(5, "CMainFrame::OnGertBlockausdemfeldladen: Slot = 4, section 0 of 64 bytes refused, hr = 80070057"), 1u);
    std::vector<CModul*> now;
    for (POSITION pos = station->GetHeadPosition(); pos != nullptr;) {
        CModul* m = station->GetNext(pos);
        if (!CModulList::IsCommUnit(m)) now.push_back(m);
    }
    EXPECT_EQ(now, modules);
}

TEST_F(SwitchAmpServiceBusTest, StoreAllThenLoadAllKeepsEveryField) {
    const std::pair<int, int> modules[] = {{1, 1101}, {2, 1002}, {4, 1008}};
    stationsim::StationSpec layout;
    layout.address = kAddress;
    layout.modules = {{1, 1101, 3, 1}, {2, 1002, 4, 1}, {4, 1008, 9, 2}};
    ASSERT_TRUE(sim.AddStation(layout));
    CModulList* station = AddProjectStation(kAddress);
    std::map<int, std::vector<std::vector<uint8_t>>> sent;
    std::map<int, std::string> channels;
    for (auto [slot, code] : modules) {
        POSITION pos = nullptr;
        auto* m = dynamic_cast<CBinaryModul*>(station->CreateModul(code, pos, FALSE));
        ASSERT_NE(m, nullptr) << code;
        m->SetSlot(slot);
        m->SetTagNo(CString(("SB-" + std::to_string(slot)).c_str()));
        switchamp::FillChannels(*m, code == 1008);
        for (int j = 0; j < m->GetSectionCount(); ++j) sent[slot].push_back(Encoded(*m, j));
        channels[slot] = switchamp::ChannelText(*m);
    }

    boxes.Answer(IDOK);
    online->OnCommand(comm::ID_STORE_ALL);
    for (auto [slot, code] : modules)
        for (size_t j = 0; j < sent[slot].size(); ++j) EXPECT_EQ(Record(kAddress, slot, int(j)), sent[slot][j]) << slot;

    station->ClearUnsavedFlags();
    station->ClearModified();
    boxes.Answer(IDNO);  // no engineering parameters from a file
    online->OnCommand(comm::ID_LOAD_ALL);
    EXPECT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(online->LastLoadSucceeded());
    for (auto [slot, code] : modules) {
        SCOPED_TRACE(code);
        auto* back = dynamic_cast<CBinaryModul*>(station->GetModulAtSlot(slot));
        ASSERT_NE(back, nullptr);
        for (size_t j = 0; j < sent[slot].size(); ++j)
            EXPECT_EQ(qz::testing::HexBytes(Encoded(*back, int(j))), qz::testing::HexBytes(sent[slot][j])) << j;
        EXPECT_EQ(switchamp::ChannelText(*back), channels[slot]);
    }
}

// The main window's counter command over the service bus: on a counter in a counting mode it
// toggles the module's flag and sends slot × 256 + 7 (set), then + 8 (cleared); in a frequency
// mode it only clears.
TEST_F(SwitchAmpServiceBusTest, CounterCommandReachesTheCommUnit) {
    stationsim::StationSpec layout;
    layout.address = kAddress;
    layout.modules = {{3, 1103, 3, 1}};
    ASSERT_TRUE(sim.AddStation(layout));
    CModulList* station = AddProjectStation(kAddress);
    POSITION pos = nullptr;
    auto* counter = dynamic_cast<CModulCounter*>(station->CreateModul(1103, pos, FALSE));
    ASSERT_NE(counter, nullptr);
    counter->SetSlot(3);
    counter->GetChannel1()->SetMeasurementMethode(2);
    counter->SetSelected(TRUE);
    online->OnCommand(comm::ID_COUNTER_COMMAND);
    EXPECT_EQ(counter->GetCounterCommand(), 1);
    online->OnCommand(comm::ID_COUNTER_COMMAND);
    EXPECT_EQ(counter->GetCounterCommand(), 0);
    EXPECT_EQ(CommandWords(), (std::vector<std::pair<int, int>>{{kAddress, 3 * 256 + 7}, {kAddress, 3 * 256 + 8}}));
    counter->SetCounterCommand(1);
    counter->GetChannel1()->SetMeasurementMethode(8);
    online->OnMessage(comm::WM_MAIN_COUNTER_COMMAND, 0, reinterpret_cast<LPARAM>(counter));
    EXPECT_EQ(counter->GetCounterCommand(), 0);
    EXPECT_EQ(CommandWords().back(), (std::pair<int, int>{kAddress, 3 * 256 + 8}));
}

}  // namespace
