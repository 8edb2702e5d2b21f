// Stand-alone polling when the service bus falls silent and comes back: once the line answers
// again, every station of the online list is read within one poll cycle, at its own unit,
// also when a station was taken offline while the line was silent and back afterwards.

#include "comm/Online.h"
#include "stationDtm/tests/FlowTestSupport.h"

namespace flowtest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;

class PollRecoveryFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The answered requests to exactly that unit address since the journal was cleared.
    size_t AnsweredBy(int unit) const {
        size_t n = 0;
        for (const stationsim::Exchange& e : sim.Journal())
            if (!e.request.empty() && e.request[0] == unit && !e.answer.empty()) ++n;
        return n;
    }
    void Silence() {
        sim.InjectFault(FaultSpec{Fault::Silence, 1000000, -1, -1, -1});
    }
};

// Which station is selected while the line is silent: none (timer 4 serves the online list),
// or the single station (timers 2 and 3 poll it).
class PollRecovery : public PollRecoveryFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(PollRecovery, EveryOnlineStationIsReadWithinOneCycleAfterTheLineComesBack) {
    const bool selectSingle = GetParam();
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* single = StationAt(1);
    CModulList* pair = StationAt(2);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(pair, nullptr);
    Select(selectSingle ? static_cast<const CObject*>(single->GetHead()) : nullptr);
    Pump(5000);
    ASSERT_EQ(single->GetOnlineState(), CModulList::kOnline);

    // Silent for half a minute: every poll turn goes unanswered.
    Silence();
    Pump(30000);
    EXPECT_EQ(single->GetOnlineState(), CModulList::kStatusReadFailed);

    // The line answers again: within one cycle (timer 3's 3 s and a turn of timer 4 per station)
    // the single station's own unit is read and its state is online again.
    sim.ClearFaults();
    sim.ClearJournal();
    Pump(selectSingle ? 4000 : 7000);
    EXPECT_GT(AnsweredBy(1), 0u) << "the single station is read at its own unit";
    EXPECT_EQ(single->GetUnitAddress(), 1);
    EXPECT_EQ(single->GetOnlineState(), CModulList::kOnline);
    if (!selectSingle) {
        EXPECT_GT(AnsweredBy(2) + AnsweredBy(0x82), 0u) << "the pair is read";
    }
}

INSTANTIATE_TEST_SUITE_P(Selection, PollRecovery, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SingleStationSelected") : std::string("NoneSelected");
                         });

// The selected station goes offline while the line is silent and online again once it answers:
// it is read at once and by the polling that follows.
TEST_F(PollRecoveryFlow, AStationTakenOfflineDuringTheSilenceIsPolledWhenItComesBack) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* single = StationAt(1);
    ASSERT_NE(single, nullptr);
    Select(single->GetHead());
    Pump(5000);
    Silence();
    Pump(15000);
    Command(comm::ID_STATION_ONLINE);
    ASSERT_EQ(single->GetOnlineState(), CModulList::kOffline);
    Pump(15000);

    sim.ClearFaults();
    Pump(1000);
    Command(comm::ID_STATION_ONLINE);
    EXPECT_EQ(single->GetOnlineState(), CModulList::kOnline);
    sim.ClearJournal();
    Pump(4000);
    EXPECT_GT(AnsweredBy(1), 1u) << "the polling reads the station again";
    EXPECT_EQ(single->GetOnlineState(), CModulList::kOnline);
}

}  // namespace
}  // namespace flowtest
