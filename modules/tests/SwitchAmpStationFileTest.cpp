// The switch amplifiers in the station file: their section byte for byte, save and load through
// the current profile file, defaults, refused values, the texts-only load, and a whole station
// file holding switch amplifiers.

#include <string>
#include <vector>

#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/tests/ModulTestSupport.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/tests/StationFileFixture.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace {

using filetest::ReadBytes;
using filetest::WriteBytes;
using switchamp::CBinaryModul;
using switchamp::ChannelText;

// Builds a module, gives it settings that differ from the defaults, writes its section and reads
// it back, with the shared file fixture typed to CBinaryModul. A test saves with SavedSection,
// which also hands back the written bytes, and then loads either by naming a file to profile and
// calling the module's load, or by passing section text to Loaded. Fill, Ch and the keys count
// channels from 1, GetChannel from 0. The literal section and the golden files hold Fill's values,
// so a change to Fill changes what they must contain.
class SwitchAmpStationFileTest : public stationfiletest::ModulFileFixture {
protected:
    std::unique_ptr<CBinaryModul> Build(int code, int slot = 3) { return ModulFileFixture::Build<CBinaryModul>(code, slot); }
    std::unique_ptr<CBinaryModul> Loaded(int code, const std::string& text, int textsOnly = 0) {
        return ModulFileFixture::Loaded<CBinaryModul>(code, text, textsOnly);
    }

    // Settings no default has: distinct per channel, the fail-safe and simulation values off and
    // on, an empty TAG on channel 2, labels with '=', a non-ASCII letter and an empty text.
    static void Fill(CBinaryModul& m) {
        m.SetTagNo("SW-7");
        m.SetRemark("checked");
        for (int k = 1; k <= m.GetBinChannelCount(); ++k) {
            auto* c = static_cast<CBinChannel*>(m.GetChannel(k - 1));
            // Channel 2 gets no TAG, so its key is written with nothing after the '='; the others
            // get LS-101, LS-103 and so on.
            c->SetTagNo(k == 2 ? CString() : CString(("LS-10" + std::to_string(k)).c_str()));
            c->SetLfdOn(k % 2);
            // Both delays stay inside 0..60000, the range the load clamps to: channel 8 gets 800
            // on and 59992 off. A value beyond it would come back changed.
            c->SetDelayOn(100 * k);
            c->SetDelayOff(60000 - k);
            // The two modes run through 0 to 2 out of step: channels 1, 2 and 3 get A-Mode 1, 2, 0
            // and F-Mode 2, 0, 1, so exchanged keys show up on each channel.
            c->SetAMode(k % 3);
            c->SetFMode((k + 1) % 3);
            // Odd channels get fail-safe 1 and simulation 0, even ones the reverse, so the two
            // keys cannot be exchanged unnoticed.
            c->SetFailSafeValue(k % 2);
            c->SetSimulationValue((k + 1) % 2);
            // The statuses are 0 or 2 because the load refuses values such as 1 or -3.
            c->SetFailSafeStatus(2 * (k % 2));
            c->SetSimulationStatus(2 * ((k + 1) % 2));
            c->SetInputLogic(k % 2);
            // The 2-channel section has no contact mode key, so a value other than 0 would be lost
            // on reload and the comparison of the channel texts would fail. With eight channels
            // the modes run 1, 2, 0 and so on.
            c->SetContactMode(m.GetBinChannelCount() > 4 ? k % 3 : 0);
        }
        // Entries are numbered in array order, not by terminal: in the 2-channel module the third
        // entry holds JB-3 but is saved under C:4.
        for (int e = 0; e < m.GetCableFrom().GetSize(); ++e) {
            const std::string n = std::to_string(e + 1);
            m.GetCableFrom()[e] = ("JB-" + n).c_str();
            // The letter is given as the two UTF-8 bytes C3 A4 and stands in the section as the
            // single byte E4. The '=' inside the text belongs to the value, so a reader may split
            // a line at the first one only.
            m.GetCableDescription()[e] = e == 0 ? "Schalter \xC3\xA4 = zu" : ("desc " + n).c_str();
            m.GetWireNo()[e] = ("W" + n).c_str();
            m.GetCableName()[e] = e == 1 ? "" : ("C" + n).c_str();
        }
    }

    // The cast is unchecked, so k has to lie between 1 and the module's channel count.
    const CBinChannel& Ch(CBinaryModul& m, int k) { return *static_cast<const CBinChannel*>(m.GetChannel(k - 1)); }
};

// ---- the section ----------------------------------------------------------------------------------

TEST_F(SwitchAmpStationFileTest, TwoChannelSectionByteForByte) {
    auto m = Build(1101);
    ASSERT_NE(m, nullptr);
    // Input logic 1 on channel 1 and 0 on channel 2 end up in one packed key, Input Logic=1.
    Fill(*m);
    // Labels numbered by terminal (1, 2, 4, 5); percent values times 100 rounded, 0.29 % as 29.
    EXPECT_EQ(SavedSection(*m, "amp2.rsx"),
              "[MODUL2]\r\nDevice=1101\r\nSlot=3\r\nActive=1\r\nTagNo=SW-7\r\nRemark=checked\r\n"
              "Runswap Status Delete=0\r\nRunswap Status Insert=1\r\nMap Offset Out=0\r\nMap Offset In=0\r\n"
              "TagNo. K1=LS-101\r\nTagNo. K2=\r\n"
              "C:1 Cable from=JB-1\r\nC:1 Description=Schalter \xE4 = zu\r\nC:1 Wire-No.=W1\r\nC:1 Cable Name=C1\r\n"
              "C:2 Cable from=JB-2\r\nC:2 Description=desc 2\r\nC:2 Wire-No.=W2\r\nC:2 Cable Name=\r\n"
              "C:4 Cable from=JB-3\r\nC:4 Description=desc 3\r\nC:4 Wire-No.=W3\r\nC:4 Cable Name=C3\r\n"
              "C:5 Cable from=JB-4\r\nC:5 Description=desc 4\r\nC:5 Wire-No.=W4\r\nC:5 Cable Name=C4\r\n"
              "LFD Channel 1=1\r\nLFD Channel 2=0\r\n"
              "Delay On Ch1=100\r\nDelay On Ch2=200\r\n"
              "Delay Off Ch1=59999\r\nDelay Off Ch2=59998\r\n"
              "A-Mode Ch1=1\r\nA-Mode Ch2=2\r\n"
              "F-Mode Ch1=2\r\nF-Mode Ch2=0\r\n"
              "Fail Safe Ch1=100\r\nFail Safe Ch2=0\r\n"
              "Simulation Ch1=0\r\nSimulation Ch2=100\r\n"
              "Fail Safe Status Ch1=2\r\nFail Safe Status Ch2=0\r\n"
              "Simulation Status Ch1=0\r\nSimulation Status Ch2=2\r\n"
              "Input Logic=1\r\n");
}

TEST_F(SwitchAmpStationFileTest, SectionsMatchTheGoldenFiles) {
    // One code for each size, because the keys differ with it: two channels share a packed input
    // logic, eight have a key each.
    for (const auto& [code, golden] : {std::pair{1101, "SwitchAmp2.rsx"}, std::pair{1102, "SwitchAmp3.rsx"},
                                       std::pair{1108, "SwitchAmp8.rsx"}}) {
        SCOPED_TRACE(golden);
        auto m = Build(code);
        ASSERT_NE(m, nullptr);
        Fill(*m);
        stationfiletest::ExpectGolden(SavedSection(*m, golden), golden, "modules/tests/golden");
    }
}

// Has Python read the file, so the section is checked by a parser other than the program's own.
TEST_F(SwitchAmpStationFileTest, ConfigParserReadsTheSection) {
    QZ_REQUIRE_PYTHON();
    auto m = Build(1108);
    ASSERT_NE(m, nullptr);
    Fill(*m);
    // A line break in a text cannot start a key or a section of its own.
    static_cast<CBinChannel*>(m->GetChannel(2))->SetTagNo("a\r\n[MODUL9]\r\nTagNo. K4=b");
    SavedSection(*m, "amp8.rsx");
    const filetest::PythonResult result = filetest::RunPython(dir, stationfiletest::kConfigParserScript, {Path("amp8.rsx")});
    ASSERT_EQ(result.status, 0) << result.output;
    // A search limited to position 0 is a prefix test: the section must come first, with Device as
    // its first key.
    EXPECT_EQ(result.output.rfind("[MODUL2]\nDevice=1108\n", 0), 0u) << result.output;
    // The header text does occur inside channel 3's TAG, but followed by a blank there; with the
    // line end in the search string just a section of its own would match.
    EXPECT_EQ(result.output.find("[MODUL9]\n"), std::string::npos);
    // Each CRLF in the TAG comes back as one blank, and channel 4 keeps its own LS-104. Channel 8
    // shows Fill's arithmetic: 8 % 2 = 0 for the input logic, 8 % 3 = 2 for the contact mode.
    for (const char* line : {"TagNo. K3=a [MODUL9] TagNo. K4=b\n", "TagNo. K4=LS-104\n", "C:16 Cable Name=C16\n",
                             "Fail Safe Ch1=100\n", "Input Logic Ch8=0\n", "Contact Mode Ch8=2\n"}) {
        EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
    }
    // Keys such as "Input Logic Ch8=" do not match this string, so it would find the packed key
    // alone.
    EXPECT_EQ(result.output.find("Input Logic="), std::string::npos);
    // The last key the 8-channel module writes.
    EXPECT_EQ(result.output.substr(result.output.size() - 19), "Contact Mode Ch8=2\n");
}

// ---- save and load --------------------------------------------------------------------------------

TEST_F(SwitchAmpStationFileTest, SaveAndLoadRestoreEverySetting) {
    for (int code : {1101, 1001, 1102, 1202, 1108, 1308}) {
        SCOPED_TRACE(code);
        auto saved = Build(code);
        ASSERT_NE(saved, nullptr);
        Fill(*saved);
        const std::string bytes = SavedSection(*saved, "m.rsx");

        // A load reads from the file that profile names at that moment, so this has to come before
        // the load call.
        profile.SetFile(Path("m.rsx").c_str());
        // Slot 9 differs from the saved 3, so the slot check below passes only if the Slot key was
        // really read.
        auto loaded = Build(code, 9);
        ASSERT_NE(loaded, nullptr);
        // This load has to bring back slot, TAG and remark as well as channels and labels; the 0
        // asks for everything, not for the texts alone.
        loaded->LoadCommonFromStationFile("MODUL2", 0);
        EXPECT_EQ(ChannelText(*loaded), ChannelText(*saved));
        EXPECT_EQ(Labels(*loaded), Labels(*saved));
        EXPECT_EQ(loaded->GetTagNo(), "SW-7");
        EXPECT_EQ(loaded->GetSlot(), 3);
        EXPECT_EQ(loaded->GetRemark(), "checked");
        // Written again, the file is the same to the byte.
        EXPECT_EQ(SavedSection(*loaded, "again.rsx"), bytes);
    }
}

// The fail-safe and simulation values are one bit of the device, off or on: the file keeps them
// times 100; any other value in the file is refused (traced) and loads as the key's default, off.
TEST_F(SwitchAmpStationFileTest, FailSafeAndSimulationValuesAreOffOrOn) {
    for (double value : {0.0, 1.0}) {
        auto m = Build(1102);
        ASSERT_NE(m, nullptr);
        static_cast<CBinChannel*>(m->GetChannel(1))->SetFailSafeValue(value);
        static_cast<CBinChannel*>(m->GetChannel(1))->SetSimulationValue(value);
        const std::string bytes = SavedSection(*m, "p.rsx");
        const std::string written = value != 0 ? "100" : "0";
        EXPECT_NE(bytes.find("\r\nFail Safe Ch2=" + written + "\r\n"), std::string::npos) << bytes;
        auto loaded = Loaded(1102, bytes);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Ch(*loaded, 2).GetFailSafeValue(), value);
        EXPECT_EQ(Ch(*loaded, 2).GetSimulationValue(), value);
        EXPECT_EQ(SavedSection(*loaded, "again.rsx"), bytes);
    }
    // Even 1 is refused, since the file holds the value times 100: on is 100, and 50 is not
    // rounded to either side.
    for (const char* text : {"200", "50", "-100", "1", "2147483647"}) {
        SCOPED_TRACE(text);
        // Lines left over from the previous value would satisfy the trace checks below.
        traces.lines.clear();
        auto loaded = Loaded(1102, std::string("[MODUL2]\r\nFail Safe Ch2=") + text + "\r\nSimulation Ch1=" + text +
                                       "\r\n");
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(Ch(*loaded, 2).GetFailSafeValue(), 0.0);
        EXPECT_EQ(Ch(*loaded, 1).GetSimulationValue(), 0.0);
        std::string all;
        for (const auto& [level, line] : traces.lines) all += line;
        EXPECT_NE(all.find("Fail Safe Ch2="), std::string::npos) << all;
        EXPECT_NE(all.find("Simulation Ch1="), std::string::npos) << all;
    }
}

// ---- defaults and refused values ------------------------------------------------------------------

TEST_F(SwitchAmpStationFileTest, AnEmptySectionLoadsTheDefaults) {
    for (int code : {1101, 1102, 1108}) {
        SCOPED_TRACE(code);
        auto m = Build(code);
        ASSERT_NE(m, nullptr);
        // Filled first, so that the load has to replace other values; a fresh module could hold
        // the defaults already and would prove nothing.
        Fill(*m);
        m->SetTagNo("");
        // The next section carries keys the module knows. A lookup that ran past the end of the
        // empty section would pick them up.
        WriteBytes(Path("in.rsx"), "[MODUL2]\r\n[MODUL3]\r\nTagNo. K1=other\r\nInput Logic=21\r\n");
        profile.SetFile(Path("in.rsx").c_str());
        m->LoadFromStationFile("MODUL2", 0);
        std::string expected;
        for (int k = 1; k <= m->GetBinChannelCount(); ++k)
            expected += "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]";
        EXPECT_EQ(ChannelText(*m), expected);
        std::string labels;
        // There are two terminals per channel, each with four texts that default to a single
        // blank.
        for (int e = 0; e < 2 * m->GetBinChannelCount(); ++e) labels += " | | | ;";
        EXPECT_EQ(Labels(*m), labels);
        // The module's empty TAG becomes channel 1's.
        EXPECT_EQ(m->GetTagNo(), " ");
    }
}

TEST_F(SwitchAmpStationFileTest, InputLogicOfThePackedKeyAndItsFallback) {
    struct Case {
        const char* keys;
        int code;
        const char* logic;  // channel 1, 2, ...
    };
    // Channel k sits at bit 2 * (k - 1) of the packed key: 21 is binary 10101 and sets channels 1
    // to 3, 20 is 10100 and leaves channel 1 off. If the key is missing or -1, "Input Logic Ch1"
    // is read with the same packing, so 5 (101) gives "110" and 16 gives "001". A packed 0 is a
    // real value and stops the fallback.
    const Case cases[] = {
        {"Input Logic=21\r\n", 1102, "111"},
        {"Input Logic=20\r\n", 1102, "011"},
        {"Input Logic=10\r\n", 1102, "000"},  // bits 1 and 3 lie between the channels
        {"Input Logic=4\r\n", 1101, "01"},
        {"Input Logic Ch1=5\r\n", 1102, "110"},
        {"Input Logic=-1\r\nInput Logic Ch1=16\r\n", 1102, "001"},
        {"Input Logic=0\r\nInput Logic Ch1=5\r\n", 1102, "000"},
        {"Input Logic=-1\r\nInput Logic Ch1=-1\r\n", 1102, "000"},
        {"Input Logic=x\r\n", 1102, "000"},
        // The 8-channel module reads its own keys only.
        {"Input Logic=255\r\nInput Logic Ch2=1\r\nInput Logic Ch8=1\r\n", 1108, "01000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto m = Loaded(c.code, std::string("[MODUL2]\r\n") + c.keys);
        ASSERT_NE(m, nullptr);
        std::string logic;
        for (int k = 1; k <= m->GetBinChannelCount(); ++k) logic += std::to_string(Ch(*m, k).GetInputLogic());
        EXPECT_EQ(logic, c.logic);
    }
}

TEST_F(SwitchAmpStationFileTest, ValuesOutOfRangeLoadAsTheDefaultOrAreClamped) {
    struct Case {
        const char* key;
        int code;
        const char* channel;  // channel 1 after the load
        bool refused;         // traced as out of range
    };
    const char* const kDefaults = "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]";
    // A delay is clamped: 70000 becomes 60000, and -5 becomes 0, which is also its default. The
    // other keys take their default when refused: F-Mode -1 gives 1, where clamping would give 0.
    // 4294967297 is 2^32 + 1 and would be a valid 1 if cut to 32 bits; as LFD defaults to 1 as
    // well, just the trace tells the two apart.
    const Case cases[] = {
        {"Delay On Ch1=70000", 1102, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on60000 off0 cm0]", true},
        // Beyond 32 bits a number stays as large (or as small) as it is, never of the other sign.
        {"Delay On Ch1=2147483648", 1102, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on60000 off0 cm0]", true},
        {"Delay Off Ch1=4294967295", 1101, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off60000 cm0]", true},
        {"Delay On Ch1=99999999999", 1108, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on60000 off0 cm0]", true},
        {"Delay Off Ch1=-2147483649", 1102, kDefaults, true},
        {"LFD Channel 1=4294967297", 1101, kDefaults, true},
        {"Delay Off Ch1=-5", 1101, kDefaults, true},
        {"A-Mode Ch1=3", 1102, kDefaults, true},
        {"F-Mode Ch1=-1", 1108, kDefaults, true},
        {"LFD Channel 1=2", 1101, kDefaults, true},
        {"Fail Safe Status Ch1=40000", 1102, kDefaults, true},
        {"Simulation Status Ch1=-40000", 1108, kDefaults, true},
        // A status is bit 1 ("not OK") alone, as the section carries it.
        {"Simulation Status Ch1=-3", 1102, kDefaults, true},
        {"Fail Safe Status Ch1=1", 1101, kDefaults, true},
        {"Input Logic Ch1=2", 1108, kDefaults, true},
        {"Contact Mode Ch1=3", 1108, kDefaults, true},
        // In range: taken as they stand, also a key present with an empty value (0).
        {"Delay On Ch1=60000", 1102, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on60000 off0 cm0]", false},
        {"LFD Channel 1=", 1102, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd0 on0 off0 cm0]", false},
        {"Simulation Status Ch1=0", 1102, "[  a0 f1 sv0.000000 ss0 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]", false},
        {"Contact Mode Ch1=2", 1108, "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm2]", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        traces.lines.clear();
        auto m = Loaded(c.code, std::string("[MODUL2]\r\n") + c.key + "\r\n");
        ASSERT_NE(m, nullptr);
        // The text runs through the channels in order, so cutting it to the expected length
        // compares channel 1 alone.
        EXPECT_EQ(ChannelText(*m).substr(0, std::string(c.channel).size()), c.channel);
        // The key is kept with its '=', here for instance "Delay On Ch1=".
        const std::string key = std::string(c.key).substr(0, std::string(c.key).find('=') + 1);
        bool traced = false;
        for (const auto& [level, line] : traces.lines) traced |= level == 5 && line.find(key) != std::string::npos;
        // Checked in both directions: a value in range must not leave a level 5 line naming its
        // key.
        EXPECT_EQ(traced, c.refused);
    }
}

// ---- texts only -------------------------------------------------------------------------------------

TEST_F(SwitchAmpStationFileTest, TextsOnlyLoadsTheLabelsAndNothingElse) {
    auto source = Build(1102);
    ASSERT_NE(source, nullptr);
    Fill(*source);
    const std::string bytes = SavedSection(*source, "m.rsx");

    auto m = Build(1102);
    ASSERT_NE(m, nullptr);
    // A channel's TAG counts as a setting here, not as a label, so OWN-1 has to outlast a file
    // that holds LS-101.
    static_cast<CBinChannel*>(m->GetChannel(0))->SetTagNo("OWN-1");
    static_cast<CBinChannel*>(m->GetChannel(0))->SetDelayOn(500);
    m->SetTagNo("");
    const std::string before = ChannelText(*m);
    profile.SetFile(Path("m.rsx").c_str());
    m->LoadFromStationFile("MODUL2", 1);
    EXPECT_EQ(ChannelText(*m), before);
    EXPECT_EQ(Labels(*m), Labels(*source));
    // The module's empty TAG still becomes channel 1's.
    EXPECT_EQ(m->GetTagNo(), "OWN-1");
}

// ---- the station file -------------------------------------------------------------------------------

TEST_F(SwitchAmpStationFileTest, SettingsSurviveTheStationFile) {
    CModulList station;
    POSITION pos = nullptr;
    // The list starts with a module that is no switch amplifier, so the section numbers of the
    // others do not begin at the head of the list.
    ASSERT_NE(station.CreateModul(8105, pos, FALSE), nullptr);
    std::vector<CBinaryModul*> saved;
    for (const auto& [code, slot] : {std::pair{1101, 1}, std::pair{1102, 2}, std::pair{1108, 3}}) {
        auto* m = dynamic_cast<CBinaryModul*>(station.CreateModul(code, pos, FALSE));
        ASSERT_NE(m, nullptr) << code;
        m->SetSlot(slot);
        Fill(*m);
        // Set after Fill, which gives each module the same TAG SW-7; distinct ones show whether
        // modules were exchanged.
        m->SetTagNo(("SW-" + std::to_string(slot)).c_str());
        saved.push_back(m);
    }
    ASSERT_TRUE(station.SaveStationFile(Path("station.rsx").c_str()));

    CModulList loaded;
    ASSERT_TRUE(loaded.LoadStationFile(Path("station.rsx").c_str(), nullptr));
    // The three switch amplifiers and the 8105 in front of them.
    ASSERT_EQ(loaded.GetCount(), 4);
    POSITION at = loaded.GetHeadPosition();
    // Steps over the 8105, so that the loop below meets the loaded modules in the order in which
    // they were created.
    loaded.GetNext(at);
    for (CBinaryModul* want : saved) {
        auto* got = dynamic_cast<CBinaryModul*>(loaded.GetNext(at));
        ASSERT_NE(got, nullptr);
        SCOPED_TRACE(got->GetDevice().Str());
        EXPECT_EQ(got->GetRuntimeClass(), want->GetRuntimeClass());
        EXPECT_EQ(got->GetSlot(), want->GetSlot());
        EXPECT_EQ(got->GetTagNo(), want->GetTagNo());
        EXPECT_EQ(ChannelText(*got), ChannelText(*want));
        EXPECT_EQ(Labels(*got), Labels(*want));
    }
}

}  // namespace
