// Faults in the middle of a user's run: the simulator falls silent at a slot during Load all and
// Store all, a wrong unit answers, the pseudo-terminal goes away. The program says so, stays
// usable and keeps its project whole.

#include <filesystem>

#include "comm/Online.h"
#include "comm/OnlineTexts.h"
#include "platform/base/FileIo.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "ui/FileCommandIds.h"

namespace flowtest {
namespace {

using stationsim::Fault;
using stationsim::FaultSpec;

constexpr const char* kPortGone =
    "The COM port is not supported. Please check your configuration in the Communication Setup in the main window.";

class FaultFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override {
        return ProgramFlow::MachineSettings() +
               "[software\\Mirex Configuration Tools\\StationDtm\\Application Mode]\n\"App.-Modes\"=dword:00000008\n";
    }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(StartProgram());
        LinkInstrument(1, 1);
        station = StationAt(1);
        ASSERT_NE(station, nullptr);
        Select(station->GetHead());
        LoadAll();
        ASSERT_EQ(Layout(*station), kLoaded);
        ui.boxes.clear();
        ui.unexpected.clear();
    }
    // The station's modules with every value the station file holds.
    std::string Whole() {
        const std::string path = WorkDir() + "/whole.rsx";
        EXPECT_TRUE(station->SaveStationFile(path.c_str()));
        std::string bytes;
        plat::ReadWholeFile(path, bytes);
        return bytes;
    }
    // Every box the fault brought up is answered with OK (or its default).
    void AnswerEveryBox() {
        ui.OnBox("", [](plat::MessageBoxDriver& box) { box.Press(box.DefaultButton()); }, true);
    }

    const std::vector<std::string> kLoaded{"0:8105", "1:1101", "2:1102", "3:1108"};
    CModulList* station = nullptr;
};

struct LoadFault {
    const char* name;
    FaultSpec fault;
    const char* told;  // the first message
};

class LoadAllFault : public FaultFlow, public ::testing::WithParamInterface<LoadFault> {};

TEST_P(LoadAllFault, SaysSoAndKeepsTheStation) {
    const std::string before = Whole();
    sim.InjectFault(GetParam().fault);
    AnswerEveryBox();
    LoadAll();
    ASSERT_FALSE(ui.boxes.empty()) << "the user is told";
    EXPECT_EQ(ui.boxes.front(), GetParam().told);
    EXPECT_EQ(Layout(*station), kLoaded);
    EXPECT_EQ(Whole(), before);
    EXPECT_EQ(Project().GetCount(), 1);

    // The line comes back: the next Load all works.
    sim.ClearFaults();
    ui.boxes.clear();
    LoadAll();
    EXPECT_EQ(Layout(*station), kLoaded);
    EXPECT_EQ(Tree()->GetSelectedObject(), station->GetHead());
}

INSTANTIATE_TEST_SUITE_P(Faults, LoadAllFault,
                         ::testing::Values(LoadFault{"SilentAtSlot2", FaultSpec{Fault::Silence, 1000, 1, 2, -1}, comm::texts::kNoAnswer},
                                           LoadFault{"WrongUnit", FaultSpec{Fault::WrongUnit, 1000, 1, 2, -1}, comm::texts::kDataStorageError},
                                           LoadFault{"BadCrcAtTheCommUnit", FaultSpec{Fault::BadCrc, 1000, 1, 0, -1}, comm::texts::kNoAnswer}),
                         [](const ::testing::TestParamInfo<LoadFault>& info) { return std::string(info.param.name); });

TEST_F(FaultFlow, StoreAllSilentAtASlotSaysSoAndKeepsTheStation) {
    const std::string before = Whole();
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 1, 2, -1});
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    AnswerEveryBox();
    sim.ClearJournal();
    Command(comm::ID_STORE_ALL);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{comm::texts::kRestartAfterDownload, comm::texts::kDataStorageError}));
    EXPECT_EQ(Layout(*station), kLoaded);
    EXPECT_EQ(Whole(), before);
}

// The comm unit's status (record 141), which the firmware check reads first, does not come:
// Load all and Store all say so and change nothing.
class FirmwareCheckFault : public FaultFlow, public ::testing::WithParamInterface<bool> {};

TEST_P(FirmwareCheckFault, SaysSoAndChangesNothing) {
    const std::string before = Whole();
    sim.InjectFault(FaultSpec{Fault::Silence, 1000, 1, 141, -1});
    AnswerEveryBox();
    if (GetParam()) {
        ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
        Command(comm::ID_STORE_ALL);
    } else {
        LoadAll();
    }
    sim.ClearFaults();
    ASSERT_FALSE(ui.boxes.empty()) << "the user is told";
    EXPECT_EQ(ui.boxes.back(), comm::texts::kNoAnswer);
    EXPECT_EQ(Layout(*station), kLoaded);
    EXPECT_EQ(Whole(), before);
}

INSTANTIATE_TEST_SUITE_P(LoadAndStore, FirmwareCheckFault, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "StoreAll" : "LoadAll"; });

TEST_F(FaultFlow, ThePseudoTerminalGoesAway) {
    const std::string before = Whole();
    PortGoesAway();
    AnswerEveryBox();
    LoadAll();
    const std::vector<std::string> told{kPortGone};
    EXPECT_EQ(ui.boxes, told);
    EXPECT_EQ(Layout(*station), kLoaded);
    EXPECT_EQ(Whole(), before);
    ui.boxes.clear();
    ui.AnswerBox(comm::texts::kRestartAfterDownload, IDOK);
    Command(comm::ID_STORE_ALL);
    EXPECT_EQ(ui.boxes, told);
    EXPECT_EQ(Whole(), before);
}

}  // namespace
}  // namespace flowtest
