// The temperature converters and the station simulator: each class downloaded and uploaded
// through the frame's DPV1 channel and written and taken over through the service bus gets back
// every field of its sections; the comm unit's configuration record lists their identifiers; Load
// all from the demo station takes its 5101 whole.

#include "comm/OnlineTexts.h"
#include "comm/tests/OnlineFixture.h"
#include "modules/tests/SimulatorTestSupport.h"
#include "modules/tests/TemperatureTestSupport.h"

namespace {

using simtest::Bytes;
using simtest::kUnit;
using switchamp::Encoded;

// Slot and code of one module of each class; the four-channel ones take two slots.
constexpr std::pair<int, int> kModules[] = {{1, 5101}, {2, 5202}, {3, 5004}, {5, 5105}, {7, 5106}};

CThermoChannel& Ch(CModul& m, int i) { return *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i); }

// Settings no default has, and the module's TAG and Modbus offset.
void FillTemperature(CModul& m) {
    m.SetTagNo(CString(("TEMP-" + std::to_string(m.GetSlot())).c_str()));
    m.SetMapOffsetIn(10 + m.GetSlot());
    temptest::FillSendable(m);
}

std::string Fields(CModul& m) {
    std::string out;
    for (int j = 0; j < m.GetSectionCount(); ++j) out += qz::testing::HexBytes(Encoded(m, j)) + "\n";
    return out;
}

class TemperatureSimulatorTest : public simtest::SimulatorFixture {
protected:
    void Build(CModulList& list) { BuildStation(list, kModules, &FillTemperature); }
};

TEST_F(TemperatureSimulatorTest, EachClassThroughTheFrameAndBack) {
    CModulList sent;
    Build(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    // Record 123: the comm unit's identifier, then 0x50 for 5x01, 5x02, 5x06, 0x53 for 5x04, 5x05.
    const auto configuration = sim.GetRecord(kUnit, 123, 0);
    ASSERT_TRUE(configuration);
    EXPECT_EQ((*configuration)[2], 5);
    EXPECT_EQ(qz::testing::HexBytes(Bytes(configuration->begin() + 3, configuration->begin() + 8)), "50 50 53 53 50");

    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        CModul* from = sent.GetModulAtSlot(slot);
        CModul* back = read.GetModulAtSlot(slot);
        ASSERT_NE(back, nullptr);
        EXPECT_STREQ(back->GetRuntimeClass()->m_lpszClassName, from->GetRuntimeClass()->m_lpszClassName);
        for (int j = 0; j < from->GetSectionCount(); ++j) EXPECT_EQ(sim.GetRecord(kUnit, slot, j), Encoded(*from, j)) << j;
        EXPECT_EQ(Fields(*back), Fields(*from));
        EXPECT_EQ(back->GetDevice(), from->GetDevice());
        EXPECT_EQ(Ch(*back, 0).GetReferenceValue(), Ch(*from, 0).GetReferenceValue());
    }
}

TEST_F(TemperatureSimulatorTest, EachClassOverTheServiceBusAndTakenOver) {
    CModulList sent;
    Build(sent);
    for (auto [slot, code] : kModules) {
        SCOPED_TRACE(code);
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_TRUE(ServiceBusWrite(slot, j, Encoded(*from, j)));
        std::unique_ptr<CModul> back(model::BuildModul(code));
        ASSERT_NE(back, nullptr);
        back->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            const Bytes data = ServiceBusRead(slot, j);
            EXPECT_EQ(back->TakeUploadedSection(j, data.data(), int(data.size())), S_OK) << j;
        }
        EXPECT_EQ(back->GetTyp(), from->GetTyp());
        EXPECT_EQ(Fields(*back), Fields(*from));
        EXPECT_FALSE(back->IsModified());
    }
}

class TemperatureLoadAllTest : public onlinetest::OnlineFixture {
protected:
    modules::ScopedModulFamilies realFamilies;
};

// Load all from the demo station's modules of the families built so far builds its temperature
// converter with all three sections.
TEST_F(TemperatureLoadAllTest, LoadAllTakesTheDemoConverterWhole) {
    constexpr int kAddress = 4;
    stationsim::StationSpec demo = stationsim::Simulator::DemoStation(kAddress);
    std::erase_if(demo.modules, [](const stationsim::ModuleSpec& m) { return m.typeCode / 1000 != 1 && m.typeCode / 1000 != 2 && m.typeCode / 1000 != 5; });
    ASSERT_EQ(demo.modules.size(), 3u);
    ASSERT_TRUE(sim.AddStation(demo));
    CModulList* station = AddProjectStation(kAddress);
    station->ClearUnsavedFlags();
    station->ClearModified();
    boxes.Answer(IDNO);  // no engineering parameters from a file
    online->OnCommand(comm::ID_LOAD_ALL);
    EXPECT_TRUE(online->LastLoadSucceeded());
    auto* temp = dynamic_cast<CModulTempA*>(station->GetModulAtSlot(5));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->GetSectionCount(), 3);
    for (int j = 0; j < 3; ++j) {
        const std::vector<uint8_t> record = Record(kAddress, 5, j);
        ASSERT_EQ(record.size(), 64u) << j;
        EXPECT_EQ(record[1], j);
    }
    EXPECT_EQ(trace.Count(5, "CMainFrame::OnGertBlockausdemfeldladen: Slot = 5, section"), 0u);
}

}  // namespace
