// The station-file engine's value kinds that the binary modules do not use, on a test kind (the
// 3-channel switch amplifier's tables with other keys): status words (status | with-status << 8)
// and float texts (shortest form, at most n significant digits, a whole number keeps its point).
#include <string>
#include <vector>

#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/family/StationFileKeys.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using modules::FileKeySpec;
using modules::FileValue;

// "Simulation Status Ch1" as a status word with the fail-safe status as its flag, "Simulation
// Ch1" as a float text of five digits.
const FileKeySpec kKeys[] = {
    {63567, FileValue::StatusWord, 63590, 1, 0, -1, 258, 0, 0, 0, 63588},
    {63563, FileValue::FloatText, 63589, 1, 0, -1, 0, 0, 0, 0, 5},
};

// The simulation value as any real, for the float texts (the switch amplifier's is off or on), the
// simulation status as a byte with the fail-safe status as its flag.
const modules::binary::Kind& TestKind() {
    static const std::vector<modules::ParamSpec<CBinChannel>> params = [] {
        std::vector<modules::ParamSpec<CBinChannel>> all(CModulSwitchAmp3::Kind().params.begin(),
                                                         CModulSwitchAmp3::Kind().params.end());
        for (auto& param : all) {
            if (param.nameId == 63589) {
                param.domain = nullptr;
                param.min = -1e300;
                param.max = 1e300;
            }
            // The status word's parts: a status byte and its flag.
            if (param.nameId == 63590) param.domain = &modules::kByteValue;
            if (param.nameId == 63588) param.domain = &modules::kFlagValue;
        }
        return all;
    }();
    static const modules::binary::Kind kind = [] {
        modules::binary::Kind k = CModulSwitchAmp3::Kind();
        k.fileKeys = kKeys;
        k.labelsAfter = 0;
        k.params = params;
        return k;
    }();
    return kind;
}

class FamilyFileKeysTest : public switchamp::SwitchAmpFixture {
protected:
    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
};

TEST_F(FamilyFileKeysTest, StatusWordsAndFloatTexts) {
    modules::binary::CBinaryModul m(TestKind());
    auto* c1 = static_cast<CBinChannel*>(m.GetChannel(0));
    auto* c2 = static_cast<CBinChannel*>(m.GetChannel(1));
    auto* c3 = static_cast<CBinChannel*>(m.GetChannel(2));
    c1->SetSimulationStatus(2);
    c1->SetFailSafeStatus(1);
    c1->SetSimulationValue(12.345678);
    c2->SetSimulationStatus(0);
    c2->SetFailSafeStatus(0);
    c2->SetSimulationValue(10000.0);
    c3->SetSimulationStatus(3);
    c3->SetFailSafeStatus(1);
    c3->SetSimulationValue(0.0);
    profile.SetFile((dir / "k.rsx").c_str());
    m.SaveToStationFile("M");
    ASSERT_TRUE(profile.SaveFile());
    const std::string bytes = filetest::ReadBytes(dir / "k.rsx");
    for (const char* line : {"Simulation Status Ch1=258\r\n", "Simulation Status Ch2=0\r\n",
                             "Simulation Status Ch3=259\r\n", "Simulation Ch1=12.346\r\n", "Simulation Ch2=10000.\r\n",
                             "Simulation Ch3=0.\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line << bytes;

    modules::binary::CBinaryModul back(TestKind());
    back.LoadFromStationFile("M", 0);
    const auto* b1 = static_cast<const CBinChannel*>(back.GetChannel(0));
    const auto* b3 = static_cast<const CBinChannel*>(back.GetChannel(2));
    EXPECT_EQ(b1->GetSimulationStatus(), 2);
    EXPECT_EQ(b1->GetFailSafeStatus(), 1);
    EXPECT_DOUBLE_EQ(b1->GetSimulationValue(), 12.346);
    EXPECT_EQ(b3->GetSimulationStatus(), 3);
    EXPECT_DOUBLE_EQ(static_cast<const CBinChannel*>(back.GetChannel(1))->GetSimulationValue(), 10000.0);

    // Missing keys give the defaults (258: status 2 with the flag); a text without a number the
    // default too.
    filetest::WriteBytes(dir / "k.rsx", "[M]\r\nSimulation Ch2=abc\r\n");
    profile.SetFile((dir / "k.rsx").c_str());
    modules::binary::CBinaryModul defaults(TestKind());
    static_cast<CBinChannel*>(defaults.GetChannel(1))->SetSimulationValue(5.0);
    defaults.LoadFromStationFile("M", 0);
    const auto* d1 = static_cast<const CBinChannel*>(defaults.GetChannel(0));
    EXPECT_EQ(d1->GetSimulationStatus(), 2);
    EXPECT_EQ(d1->GetFailSafeStatus(), 1);
    EXPECT_DOUBLE_EQ(static_cast<const CBinChannel*>(defaults.GetChannel(1))->GetSimulationValue(), 0.0);
}

TEST(FamilyFileKeys, FloatTextForms) {
    EXPECT_EQ(modules::FloatText(0.0, 5), "0.");
    EXPECT_EQ(modules::FloatText(10000.0, 5), "10000.");
    EXPECT_EQ(modules::FloatText(12.5, 5), "12.5");
    EXPECT_EQ(modules::FloatText(3.6, 5), "3.6");
    EXPECT_EQ(modules::FloatText(12345.0, 3), "1.23e+04");
    double v = 0;
    EXPECT_TRUE(modules::ParseFloatText("21.", v));
    EXPECT_DOUBLE_EQ(v, 21.0);
    EXPECT_FALSE(modules::ParseFloatText("21x", v));
    EXPECT_FALSE(modules::ParseFloatText("", v));
}

}  // namespace
