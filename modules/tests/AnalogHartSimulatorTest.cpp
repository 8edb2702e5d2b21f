// The analog HART families (transmitter supplies, output isolators) and the station simulator
// over both of its fronts: the frame's DPV1 channel (the station's download and upload) and the
// service bus (Modbus file records taken over as the serial load does). Every field of every
// section comes back; the comm unit's configuration record (123) holds the bytes of the
// station's configuration (the HART variables of a one-channel supply among them).

#include <string>

#include "model/Modul0.h"
#include "modules/tests/OutputIsolatorTestSupport.h"
#include "modules/tests/SimulatorTestSupport.h"
#include "modules/tests/TransmitterTestSupport.h"

namespace {

using simtest::Bytes;
using simtest::kUnit;
using switchamp::Encoded;

// A station of the comm unit, a one-channel module (slot 1), a switch amplifier (slot 2) and a
// four-channel module (slots 3 and 4); the codes of the other variant each is taken over into;
// the identifier bytes of the station's configuration.
struct Transmitters {
    using Module = CModulTransmitterBase;
    static constexpr std::pair<int, int> kModules[] = {{1, 3102}, {2, 1101}, {3, 3105}};
    static constexpr std::pair<int, int> kTakeOver[] = {{1, 3101}, {3, 3104}};
    // 0x54 for the supply with two HART variables, 0x53 for the four-channel one.
    static constexpr const char* kConfiguration = "54 10 53";

    static void Place(CModul& m, int slot) { m.SetMapOffsetIn(slot * 2); }
    // Every field set, two HART variables; active channels: the simulated comm unit's file
    // version decides nothing then.
    static void Fill(Module& m) {
        transmittertest::Fill(m);
        m.GetTransmitterChannel(0)->SetMeasurementMethode(2);
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) m.GetTransmitterChannel(i)->SetActive(1);
    }
    static std::string Settings(Module& m) { return transmittertest::Settings(m); }
};

struct OutputIsolators {
    using Module = CModulOutputIsolatorBase;
    static constexpr std::pair<int, int> kModules[] = {{1, 4202}, {2, 1101}, {3, 4305}};
    static constexpr std::pair<int, int> kTakeOver[] = {{1, 4201}, {3, 4204}};
    // The four-channel isolator's three bytes among them.
    static constexpr const char* kConfiguration = "60 10 C0 43 40";

    static void Place(CModul& m, int slot) { m.SetMapOffsetOut(slot * 2); }
    static void Fill(Module& m) {
        isolatortest::Fill(m);
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) m.GetOutputChannel(i)->SetActive(1);
    }
    static std::string Settings(Module& m) { return isolatortest::Settings(m); }
};

template <class Family>
class AnalogHartSimulatorTest : public simtest::SimulatorFixture {
protected:
    using Module = typename Family::Module;

    void BuildStation(CModulList& list) {
        SimulatorFixture::BuildStation(list, Family::kModules, [](CModul& m) {
            m.SetTagNo(CString(("MODULE-" + std::to_string(m.GetSlot())).c_str()));
            Family::Place(m, m.GetSlot());
            if (auto* family = dynamic_cast<Module*>(&m)) Family::Fill(*family);
        });
    }
    static void ExpectSame(CModul& back, CModul& from) {
        EXPECT_STREQ(back.GetRuntimeClass()->m_lpszClassName, from.GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(back.GetDevice(), from.GetDevice());
        EXPECT_EQ(back.GetTyp(), from.GetTyp());
        for (int j = 0; j < from.GetSectionCount(); ++j) EXPECT_EQ(Encoded(back, j), Encoded(from, j)) << j;
        EXPECT_EQ(Family::Settings(dynamic_cast<Module&>(back)), Family::Settings(dynamic_cast<Module&>(from)));
    }
};

class FamilyNames {
public:
    template <class Family>
    static std::string GetName(int) {
        return std::is_same_v<Family, Transmitters> ? "Transmitters" : "OutputIsolators";
    }
};
using Families = ::testing::Types<Transmitters, OutputIsolators>;
TYPED_TEST_SUITE(AnalogHartSimulatorTest, Families, FamilyNames);

TYPED_TEST(AnalogHartSimulatorTest, StationDownloadAndUploadThroughTheFrame) {
    CModulList sent;
    this->BuildStation(sent);
    ASSERT_EQ(sent.DTMDownloadStation(nullptr, nullptr), S_OK);
    for (const int slot : {1, 3}) {
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j)
            EXPECT_EQ(this->sim.GetRecord(kUnit, slot, j), Encoded(*from, j)) << j;
    }
    // Record 123: the identifier bytes of the station's configuration.
    const int length = sent.BuildCfgData();
    int bufferLength = 0;
    const BYTE* buffer = sent.GetCommUnit()->GetBkParameter1()->GetBuffer(bufferLength);
    ASSERT_EQ(size_t(length), 1 + (std::string(TypeParam::kConfiguration).size() + 1) / 3);
    const Bytes modules(buffer + 1, buffer + length);
    EXPECT_EQ(qz::testing::HexBytes(modules), TypeParam::kConfiguration);
    const auto configuration = this->sim.GetRecord(kUnit, 123, 0);
    ASSERT_TRUE(configuration);
    EXPECT_EQ((*configuration)[2], modules.size());
    EXPECT_EQ(Bytes(configuration->begin() + 3, configuration->begin() + 3 + long(modules.size())), modules);

    CModulList read;
    read.SetFw5Mode(TRUE);
    read.SetAppModeBit9(TRUE);
    ASSERT_EQ(read.DTMUploadStation(nullptr, nullptr), S_OK);
    for (const int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        CModul* back = read.GetModulAtSlot(slot);
        ASSERT_NE(back, nullptr);
        this->ExpectSame(*back, *sent.GetModulAtSlot(slot));
    }
}

TYPED_TEST(AnalogHartSimulatorTest, ServiceBusWriteAndTakeOver) {
    CModulList sent;
    this->BuildStation(sent);
    for (const auto& [slot, start] : TypeParam::kTakeOver) {
        SCOPED_TRACE(slot);
        CModul* from = sent.GetModulAtSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) ASSERT_TRUE(this->ServiceBusWrite(slot, j, Encoded(*from, j)));
        // Taken over section by section into a module of another variant of the same line: the
        // type of section 0 selects the variant.
        std::unique_ptr<CModul> built(model::BuildModul(start));
        ASSERT_NE(built, nullptr);
        built->SetSlot(slot);
        for (int j = 0; j < from->GetSectionCount(); ++j) {
            const Bytes data = this->ServiceBusRead(slot, j);
            ASSERT_EQ(data.size(), 64u);
            EXPECT_EQ(built->TakeUploadedSection(j, data.data(), int(data.size())), S_OK) << j;
        }
        this->ExpectSame(*built, *from);
        EXPECT_FALSE(built->IsModified());
    }
}

}  // namespace
