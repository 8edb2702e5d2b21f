// The demonstration plant in the assembled program: a user searches the service bus, loads both
// stations from their comm units and finds every module as the program itself configures it.

#include "model/ModulTypes.h"
#include "stationDtm/tests/FlowTestSupport.h"
#include "testing/ComValues.h"

namespace flowtest {
namespace {

using Bytes = std::vector<uint8_t>;

// The demonstration plant at addresses 1 (every family) and 2 (the redundant pair), in place of
// the flows' usual stations; a user with full access (no login).
class AcceptanceFlow : public ProgramFlow {
protected:
    std::string MachineSettings() const override { return ProgramFlow::MachineSettings() + kFullAccess; }
    void SetUp() override {
        ProgramFlow::SetUp();
        if (HasFatalFailure()) return;
        for (const stationsim::StationSpec& st : plant) ASSERT_TRUE(sim.AddStation(st));
    }
    // Search, then Load all on each station.
    void SearchAndLoadAll() {
        LinkInstrument(1, 2);
        for (int address : {1, 2}) {
            CModulList* station = StationAt(address);
            ASSERT_NE(station, nullptr) << address;
            Select(station->GetHead());
            LoadAll();
        }
    }
    static Bytes Encoded(CModul& modul, int section) {
        SAFEARRAY* data = modul.EncodeDataSection(section);
        if (data == nullptr) return {};
        Bytes bytes;
        EXPECT_EQ(qz::testing::ReadByteArray(data, bytes), S_OK);
        SafeArrayDestroy(data);
        return bytes;
    }

    const std::vector<stationsim::StationSpec> plant = stationsim::Simulator::DemoPlant(1);
};

// Every module of both stations comes in as the class of its code, with the simulator's number of
// sections and width; each section is what the program writes for it again (the demo's contents
// decode and encode to the same bytes), and the comm unit's configuration record lists the
// identifiers the program's station configuration gives.
TEST_F(AcceptanceFlow, TheDemoPlantLoadsAsTheProgramConfiguresIt) {
    ASSERT_TRUE(StartProgram());
    SearchAndLoadAll();
    for (const stationsim::StationSpec& spec : plant) {
        SCOPED_TRACE(int(spec.address));
        CModulList* station = StationAt(spec.address);
        ASSERT_NE(station, nullptr);
        EXPECT_EQ(Layout(*station).size(), spec.modules.size() + (spec.redundant ? 2 : 1)) << ::testing::PrintToString(Layout(*station));
        Bytes identifiers;
        for (const stationsim::ModuleSpec& m : spec.modules) {
            SCOPED_TRACE(m.typeCode);
            CModul* modul = station->GetModulAtSlot(m.slot);
            ASSERT_NE(modul, nullptr);
            EXPECT_EQ(modul->GetTyp(), m.typeCode);
            EXPECT_EQ(modul->GetSectionCount(), m.sections);
            EXPECT_EQ(modul->GetWidth(), m.width);
            for (int section = 0; section < m.sections; ++section) {
                const auto device = sim.GetRecord(spec.address, m.slot, section);
                ASSERT_TRUE(device.has_value());
                EXPECT_EQ(qz::testing::HexBytes(Encoded(*modul, section)), qz::testing::HexBytes(*device)) << "section " << section;
            }
            const model::ModulCfgBytes cfg = model::CfgBytesOfModul(*modul);
            identifiers.insert(identifiers.end(), cfg.bytes, cfg.bytes + cfg.count);
        }
        const auto record = sim.GetRecord(spec.address, 123, 0);
        ASSERT_TRUE(record.has_value());
        ASSERT_GT(record->size(), 3 + identifiers.size());
        EXPECT_EQ(record->at(2), identifiers.size());
        EXPECT_EQ(qz::testing::HexBytes(Bytes(record->begin() + 3, record->begin() + 3 + long(identifiers.size()))), qz::testing::HexBytes(identifiers));
    }
    EXPECT_TRUE(ui.unexpected.empty()) << ::testing::PrintToString(ui.unexpected);
}

}  // namespace
}  // namespace flowtest
