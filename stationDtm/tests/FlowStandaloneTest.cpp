// Stand-alone flows: a user links the simulator's stations, loads and stores them, saves and
// reopens the project and moves a station through its text export.

#include "comm/Online.h"
#include "stationDtm/tests/FlowTestSupport.h"

namespace flowtest {
namespace {

class StandaloneFlow : public ProgramFlow {};

TEST_F(StandaloneFlow, LinkThenLoadAllOnTheSelectedStation) {
    ASSERT_TRUE(StartProgram());
    LinkInstrument(1, 1);
    CModulList* station = StationAt(1);
    ASSERT_NE(station, nullptr);
    Select(station->GetHead());
    LoadAll();
    EXPECT_EQ(Layout(*station), (std::vector<std::string>{"0:8105", "1:1101", "2:1102", "3:1108"}));
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
