// Online with more than one station: the status poll serves every station of the online list,
// also while one of them does not answer.

#include "stationDtm/tests/FlowTestSupport.h"

namespace flowtest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;

class OnlineFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }

    // The requests the simulator had for the station at the address (either unit of a pair).
    size_t RequestsTo(int address) const {
        size_t n = 0;
        for (const stationsim::Exchange& e : sim.Journal())
            if (!e.request.empty() && (e.request[0] & 0x7F) == address) ++n;
        return n;
    }
    // Status word 1 of the station's comm unit as the simulator gives it (record 141, bytes 0, 1).
    void PutCommUnitStatus(uint8_t unit, int word) {
        std::optional<stationsim::Bytes> block = sim.GetRecord(unit, 141, 0);
        ASSERT_TRUE(block.has_value());
        (*block)[0] = uint8_t(word >> 8);
        (*block)[1] = uint8_t(word);
        ASSERT_TRUE(sim.PutRecord(unit, 141, 0, *block));
    }
};

TEST_F(OnlineFlow, AStationThatFallsSilentKeepsNoOtherFromBeingPolled) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 3);
    CModulList* one = StationAt(1);
    CModulList* pair = StationAt(2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(pair, nullptr);
    // No station selected: timer 4 reads the stations of the online list in turn.
    Select(nullptr);
    Pump(5000);
    ASSERT_EQ(one->GetOnlineState(), CModulList::kOnline);
    ASSERT_EQ(pair->GetOnlineState(), CModulList::kOnline);

    // Station 1 falls silent; station 2's comm unit reports a new status.
    sim.InjectFault(FaultSpec{Fault::Silence, 1000000, 1, -1, -1});
    sim.InjectFault(FaultSpec{Fault::Silence, 1000000, 0x81, -1, -1});
    PutCommUnitStatus(2, 0x8400);
    sim.ClearJournal();
    Pump(45000);
    EXPECT_EQ(one->GetOnlineState(), CModulList::kStatusReadFailed);
    EXPECT_GT(RequestsTo(2), 0u) << "the other station is still read";
    ASSERT_NE(pair->GetCommUnit(), nullptr);
    EXPECT_EQ(pair->GetCommUnit()->GetStatusWord1(), 0x8400);
    EXPECT_EQ(pair->GetOnlineState(), CModulList::kOnline);

    // The line comes back: both stations are read again.
    sim.ClearFaults();
    PutCommUnitStatus(2, 0x8000);
    Pump(45000);
    EXPECT_EQ(one->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(pair->GetOnlineState(), CModulList::kOnline);
    EXPECT_EQ(pair->GetCommUnit()->GetStatusWord1(), 0x8000);
}

}  // namespace
}  // namespace flowtest
