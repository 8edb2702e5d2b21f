// The temperature converters in the station file: the sections of a one- and a four-channel
// module byte for byte (golden, read by Python's configparser), save and load, the defaults of
// missing keys, refused codes, the status words and the load of engineering parameters only.

#include <cstring>
#include <string>

#include "model/MirexFileKinds.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/tests/ModulTestSupport.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/temperature/CModulTemp.h"
#include "modules/tests/StationFileFixture.h"

namespace {

using filetest::ReadBytes;
using filetest::WriteBytes;

class TemperatureFileTest : public stationfiletest::ModulFileFixture {
protected:
    static CThermoChannel& Ch(CModul& m, int i) { return *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i); }

    // Distinct settings in every channel and terminal text.
    static void Fill(CModul& m) {
        m.SetTagNo("TT-7");
        m.SetRemark("checked");
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
            CThermoChannel& c = Ch(m, i);
            const int k = i + 1;
            c.SetTagNo(CString(("TI-10" + std::to_string(k)).c_str()));
            c.SetLfdOn(k % 2);
            c.SetActive(k == 2 ? 0 : 1);
            c.SetAMode(k % 3);
            c.SetFMode((k + 1) % 3);
            c.SetFailSafeValue(k == 1 ? 12.345 : -5.5);
            c.SetSimulationValue(0.29 * k);
            c.SetFailSafeStatus(k);
            c.SetFailSafeWithStatus(k % 2);
            c.SetSimulationStatus(2);
            c.SetSimulationWithStatus(1);
            c.SetFilter(k);
            c.SetLowerScaleLimit(10000 + k);
            c.SetUpperScaleLimit(50000 - k);
            c.SetLowerValueLimit(k);
            c.SetUpperValueLimit(60000 - k);
            c.SetScaleStatus(k % 2);
            c.SetLfdDelay(10 + k);
            c.SetLineFilter(k % 2);
            c.SetFahrenheit((k + 1) % 2);
            // The voltage converter has methode and sensor 0 only.
            const bool voltage = dynamic_cast<CModulTempBase&>(m).GetTypeDigit() == 6;
            c.SetMeasurementMethode(voltage ? 0 : k % 2);
            c.SetSensor(voltage ? 0 : k % 2);
            c.SetLowerRange(-200.0f + float(k));
            c.SetUpperRange(k == 1 ? 1000.25f : 850.0f);
            c.SetReferenceValue(k == 1 ? 12.5f : 0.1f);
            c.SetCycleTime(300 + k);
            if (auto* tc = dynamic_cast<CThermoSpgChannel*>(&c)) tc->SetScanRate(20 + k);
        }
        for (int e = 0; e < m.GetCableFrom().GetSize(); ++e) {
            const std::string n = std::to_string(e + 1);
            m.GetCableFrom()[e] = ("JB-" + n).c_str();
            m.GetCableDescription()[e] = ("desc " + n).c_str();
            m.GetWireNo()[e] = ("W" + n).c_str();
            m.GetCableName()[e] = ("C" + n).c_str();
        }
    }

    // Every setting of the channels, for comparisons.
    static std::string Settings(CModul& m) {
        std::string out;
        for (int i = 0; i < m.GetNumOfAnaChannel(); ++i) {
            const CThermoChannel& c = Ch(m, i);
            char line[512];
            std::snprintf(line, sizeof line,
                          "[%s lfd%d act%d a%d f%d fv%.4f sv%.4f fs%d/%d ss%d/%d flt%d sl%d/%d vl%d/%d sc%d dl%d lf%d "
                          "F%d m%d s%d r%.9g/%.9g ref%.9g ct%d",
                          c.GetTagNo().GetString(), c.GetLfdOn(), c.IsActive(), c.GetAMode(), c.GetFMode(),
                          c.GetFailSafeValue(), c.GetSimulationValue(), c.GetFailSafeStatus(),
                          c.GetFailSafeWithStatus(), c.GetSimulationStatus(), c.GetSimulationWithStatus(),
                          c.GetFilter(), c.GetLowerScaleLimit(), c.GetUpperScaleLimit(), c.GetLowerValueLimit(),
                          c.GetUpperValueLimit(), c.GetScaleStatus(), c.GetLfdDelay(), c.GetLineFilter(),
                          c.IsFahrenheit(), c.GetMeasurementMethode(), c.GetSensor(), double(c.GetLowerRange()),
                          double(c.GetUpperRange()), double(c.GetReferenceValue()), c.GetCycleTime());
            out += line;
            if (auto* tc = dynamic_cast<const CThermoSpgChannel*>(&c)) out += " scan" + std::to_string(tc->GetScanRate());
            out += "]";
        }
        return out;
    }
};

// ---- the sections ------------------------------------------------------------------------------------

TEST_F(TemperatureFileTest, OneChannelThermocoupleSectionByteForByte) {
    auto m = Build(5102);
    Fill(*m);
    // Cable keys of terminals 1, 2, 5, 6 first; upper before lower value limit; the scan rate
    // after the LFD delay; no active key; 0.29 % written 29; reals that come back as they were.
    EXPECT_EQ(SavedSection(*m, "tc.rsx"),
              "[MODUL2]\r\nDevice=5102\r\nSlot=3\r\nActive=1\r\nTagNo=TT-7\r\nRemark=checked\r\n"
              "Runswap Status Delete=0\r\nRunswap Status Insert=1\r\nMap Offset Out=0\r\nMap Offset In=0\r\n"
              "C:1 Cable from=JB-1\r\nC:1 Description=desc 1\r\nC:1 Wire-No.=W1\r\nC:1 Cable Name=C1\r\n"
              "C:2 Cable from=JB-2\r\nC:2 Description=desc 2\r\nC:2 Wire-No.=W2\r\nC:2 Cable Name=C2\r\n"
              "C:5 Cable from=JB-3\r\nC:5 Description=desc 3\r\nC:5 Wire-No.=W3\r\nC:5 Cable Name=C3\r\n"
              "C:6 Cable from=JB-4\r\nC:6 Description=desc 4\r\nC:6 Wire-No.=W4\r\nC:6 Cable Name=C4\r\n"
              "TagNo. K1=TI-101\r\nLFD Channel 1=1\r\nA-Mode Ch1=1\r\nF-Mode Ch1=2\r\n"
              "Fail Safe Value=1235\r\nSimulation Value=29\r\n"
              "Fail Safe Status Ch1=257\r\nSimulation Status Ch1=258\r\n"
              "Filter (%/sec)=1\r\nLower Scale Limit=10001\r\nUpper Scale Limit=49999\r\n"
              "Upper Value Limit=59999\r\nLower Value Limit=1\r\nScale Status=1\r\nLFD Delay=11\r\n"
              "Scan Rate=21\r\n"
              "Power Supply Filter=1\r\nTemperature Scale=0\r\nMeasurement Methode=1\r\nSensor=1\r\n"
              "Lower Range=-199.\r\nUpper Range=1000.25\r\nReference Value=12.5\r\n");
}

TEST_F(TemperatureFileTest, SectionsMatchTheGoldenFiles) {
    for (const auto& [code, golden] : {std::pair{5101, "TempRtd.rsx"}, std::pair{5105, "TempThermo4.rsx"}}) {
        SCOPED_TRACE(golden);
        auto m = Build(code);
        Fill(*m);
        stationfiletest::ExpectGolden(SavedSection(*m, golden), golden, "modules/tests/golden");
    }
}

TEST_F(TemperatureFileTest, FourChannelSectionKeysChannelByChannel) {
    auto m = Build(5105);
    Fill(*m);
    const std::string bytes = SavedSection(*m, "d.rsx");
    // After the common keys: 4 × 23 channel keys, 4 × 2 cycle-time and scan-rate keys, 16 × 4
    // cable keys.
    std::vector<std::string> keys;
    for (size_t at = bytes.find("Map Offset In"); at != std::string::npos;) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) break;
        keys.push_back(bytes.substr(end + 2, bytes.find('=', end) - end - 2));
        at = bytes.find("\r\n", end + 2) == std::string::npos ? std::string::npos : end + 2;
    }
    keys.pop_back();  // after the last line
    ASSERT_EQ(keys.size(), 4u * 23 + 8 + 64);
    EXPECT_EQ(keys[0], "TagNo. K1");
    EXPECT_EQ(keys[2], "Active Ch1");
    EXPECT_EQ(keys[11], "Upper Scale Limit Ch 1");
    EXPECT_EQ(keys[22], "Reference Value Ch1");
    EXPECT_EQ(keys[23], "TagNo. K2");
    EXPECT_EQ(keys[92], "Cycle Time Ch1");
    EXPECT_EQ(keys[93], "Scan Rate Ch1");
    EXPECT_EQ(keys[99], "Scan Rate Ch4");
    EXPECT_EQ(keys[100], "C:1 Cable from");
    EXPECT_EQ(keys.back(), "C:16 Cable Name");
    EXPECT_NE(bytes.find("\r\nActive Ch2=0\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nFail Safe Ch2=-550\r\n"), std::string::npos);
}

TEST_F(TemperatureFileTest, ConfigParserReadsTheSections) {
    QZ_REQUIRE_PYTHON();
    for (int code : {5106, 5104}) {
        SCOPED_TRACE(code);
        auto m = Build(code);
        Fill(*m);
        SavedSection(*m, "t.rsx");
        const filetest::PythonResult result =
            filetest::RunPython(dir, stationfiletest::kConfigParserScript, {Path("t.rsx")});
        ASSERT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output.rfind("[MODUL2]\nDevice=" + std::to_string(code) + "\n", 0), 0u) << result.output;
        const char* last = code == 5104 ? "C:16 Cable Name=C16\n" : "Reference Value=12.5\n";
        EXPECT_EQ(result.output.substr(result.output.size() - std::strlen(last)), last) << result.output;
    }
}

// ---- save and load ---------------------------------------------------------------------------------

TEST_F(TemperatureFileTest, SaveAndLoadRestoreEverySetting) {
    for (int code : {5101, 5002, 5204, 5105, 5106}) {
        SCOPED_TRACE(code);
        auto saved = Build(code);
        Fill(*saved);
        const std::string bytes = SavedSection(*saved, "m.rsx");
        profile.SetFile(Path("m.rsx").c_str());
        auto loaded = Build(code, 9);
        loaded->LoadCommonFromStationFile("MODUL2", 0);
        // Only the four-channel classes keep the active flag and (the thermocouple class) the
        // cycle time; what lies below 0.01 % is lost.
        for (int i = 0; i < saved->GetNumOfAnaChannel(); ++i) {
            CThermoChannel& c = Ch(*saved, i);
            c.SetFailSafeValue(i == 0 ? 12.35 : -5.5);
            if (saved->GetNumOfAnaChannel() == 1) c.SetActive(1);
            if (code % 10 != 5) c.SetCycleTime(Ch(*loaded, i).GetCycleTime());
        }
        EXPECT_EQ(Settings(*loaded), Settings(*saved));
        EXPECT_EQ(Labels(*loaded), Labels(*saved));
        EXPECT_EQ(loaded->GetTagNo().Str(), "TT-7");
        // Written again, the file is the same to the byte.
        EXPECT_EQ(SavedSection(*loaded, "again.rsx"), bytes);
    }
}

TEST_F(TemperatureFileTest, HundredthsAndRealsDoNotDrift) {
    struct Case {
        double percent;
        const char* written;
    };
    const Case cases[] = {{12.345, "1235"}, {-5.5, "-550"}, {0.29, "29"}, {2.29, "229"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        auto m = Build(5101);
        Ch(*m, 0).SetFailSafeValue(c.percent);
        const std::string bytes = SavedSection(*m, "p.rsx");
        EXPECT_NE(bytes.find(std::string("\r\nFail Safe Value=") + c.written + "\r\n"), std::string::npos) << bytes;
    }
    const std::pair<float, const char*> reals[] = {
        {1000.25f, "1000.25"}, {100.0f, "100."}, {0.1f, "0.1"}, {-273.15f, "-273.15"}, {123456.79f, "123456.79"}};
    for (const auto& [value, text] : reals) {
        SCOPED_TRACE(text);
        auto m = Build(5104);
        Ch(*m, 3).SetUpperRange(value);
        const std::string bytes = SavedSection(*m, "r.rsx");
        EXPECT_NE(bytes.find(std::string("\r\nUpper Range Ch4=") + text + "\r\n"), std::string::npos) << bytes;
        profile.SetFile(Path("r.rsx").c_str());
        auto loaded = Build(5104);
        loaded->LoadFromStationFile("MODUL2", 0);
        EXPECT_EQ(Ch(*loaded, 3).GetUpperRange(), value);
    }
}

TEST_F(TemperatureFileTest, MissingKeysLoadTheirDefaults) {
    struct Case {
        int code;
        float upper;
        int scan;
    };
    const Case cases[] = {{5101, 100.0f, -1}, {5102, 100.0f, 1}, {5106, 10.0f, -1}, {5104, 100.0f, -1}, {5105, 100.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = Build(c.code);
        Fill(*m);
        for (int i = 0; i < m->GetNumOfAnaChannel(); ++i) {
            Ch(*m, i).SetSensor(1);
            Ch(*m, i).SetMeasurementMethode(1);
        }
        WriteBytes(Path("empty.rsx"), "[MODUL2]\r\nDevice=" + std::to_string(c.code) + "\r\n");
        profile.SetFile(Path("empty.rsx").c_str());
        m->LoadFromStationFile("MODUL2", 0);
        for (int i = 0; i < m->GetNumOfAnaChannel(); ++i) {
            const CThermoChannel& ch = Ch(*m, i);
            EXPECT_EQ(ch.GetTagNo().Str(), " ");
            EXPECT_EQ(ch.GetLfdOn(), 1);
            EXPECT_EQ(ch.GetFailSafeStatus(), 2);
            EXPECT_EQ(ch.GetFailSafeWithStatus(), 1);
            EXPECT_EQ(ch.GetFilter(), 0);
            EXPECT_EQ(ch.GetLowerScaleLimit(), 10000);
            EXPECT_EQ(ch.GetUpperScaleLimit(), 50000);
            EXPECT_EQ(ch.GetUpperValueLimit(), 60000);
            EXPECT_EQ(ch.GetLfdDelay(), 10);
            EXPECT_EQ(ch.GetLowerRange(), 0.0f);
            EXPECT_EQ(ch.GetUpperRange(), c.upper);
            EXPECT_EQ(ch.GetReferenceValue(), 0.0f);
            // Sensor, methode and the cycle time keep their values.
            EXPECT_EQ(ch.GetSensor(), 1);
            EXPECT_EQ(ch.GetMeasurementMethode(), 1);
            EXPECT_EQ(ch.GetCycleTime(), 301 + i);
            if (c.scan > 0) {
                EXPECT_EQ(dynamic_cast<const CThermoSpgChannel&>(ch).GetScanRate(), c.scan);
            }
        }
        EXPECT_EQ(m->GetCableFrom()[0].Str(), " ");
    }
    // A key present with an empty value: a number, a real or a text loads 0, 0.0 or an empty
    // text; none keeps what the module held or takes the key's default.
    auto m = Build(5101);
    Fill(*m);
    WriteBytes(Path("blank.rsx"),
               "[MODUL2]\r\nTagNo. K1=\r\nFail Safe Status Ch1=\r\nLower Range=\r\nUpper Range=\r\n");
    profile.SetFile(Path("blank.rsx").c_str());
    m->LoadFromStationFile("MODUL2", 0);
    EXPECT_EQ(Ch(*m, 0).GetTagNo().Str(), "");
    EXPECT_EQ(Ch(*m, 0).GetFailSafeStatus(), 0);
    EXPECT_EQ(Ch(*m, 0).GetFailSafeWithStatus(), 0);
    EXPECT_EQ(Ch(*m, 0).GetLowerRange(), 0.0f);
    EXPECT_EQ(Ch(*m, 0).GetUpperRange(), 0.0f);
    // The four-channel keys alike.
    auto c = Build(5104);
    Fill(*c);
    WriteBytes(Path("blank4.rsx"), "[MODUL2]\r\nUpper Range Ch1=\r\nReference Value Ch2=\r\n");
    profile.SetFile(Path("blank4.rsx").c_str());
    c->LoadFromStationFile("MODUL2", 0);
    EXPECT_EQ(Ch(*c, 0).GetUpperRange(), 0.0f);
    EXPECT_EQ(Ch(*c, 1).GetReferenceValue(), 0.0f);
    EXPECT_EQ(Ch(*c, 1).GetUpperRange(), 100.0f);
}

TEST_F(TemperatureFileTest, StatusWordsActiveFlagsAndRefusedCodes) {
    auto d = Loaded(5105,
                    "[MODUL2]\r\nFail Safe Status Ch1=511\r\nFail Safe Status Ch2=515\r\n"
                    "Active Ch1=-1\r\nActive Ch2=0\r\nActive Ch3=5\r\n"
                    "Scan Rate Ch1=0\r\nScan Rate Ch2=1000\r\nScan Rate Ch3=255\r\n"
                    "Sensor Ch1=12\r\nSensor Ch2=11\r\nMeasurement Methode Ch1=2\r\nA-Mode Ch1=7\r\n");
    const auto scan = [&](int i) { return dynamic_cast<CThermoSpgChannel&>(Ch(*d, i)).GetScanRate(); };
    EXPECT_EQ(Ch(*d, 0).GetFailSafeStatus(), 255);
    EXPECT_EQ(Ch(*d, 0).GetFailSafeWithStatus(), 1);
    // 515 is beyond the status byte and the flag bit: the key's default 258, not 515 cut to 3/0.
    EXPECT_EQ(Ch(*d, 1).GetFailSafeStatus(), 2);
    EXPECT_EQ(Ch(*d, 1).GetFailSafeWithStatus(), 1);
    // Active for any value above 0, inactive for 0 and below; without the key, active.
    EXPECT_EQ(Ch(*d, 0).IsActive(), 0);
    EXPECT_EQ(Ch(*d, 1).IsActive(), 0);
    EXPECT_EQ(Ch(*d, 2).IsActive(), 1);
    EXPECT_EQ(Ch(*d, 3).IsActive(), 1);
    // Out of the class's set: the key's default (a kept value where the default is the value).
    EXPECT_EQ(scan(0), 1);
    EXPECT_EQ(scan(1), 1);
    EXPECT_EQ(scan(2), 255);
    EXPECT_EQ(Ch(*d, 0).GetSensor(), 5);
    EXPECT_EQ(Ch(*d, 1).GetSensor(), 11);
    EXPECT_EQ(Ch(*d, 0).GetMeasurementMethode(), 0);
    EXPECT_EQ(Ch(*d, 0).GetAMode(), 0);
    bool traced = false;
    for (const auto& [level, text] : traces.lines)
        traced = traced || (text.find("Slot = 3") != std::string::npos && text.find("Sensor Ch1=12") != std::string::npos);
    EXPECT_TRUE(traced);
    // The active values are all taken: none is traced as refused.
    for (const auto& [level, text] : traces.lines) EXPECT_EQ(text.find("Active Ch"), std::string::npos) << text;

    // The one-channel RTD takes only sensors 0 and 1; a single-channel module has no active key.
    auto a = Loaded(5101, "[MODUL2]\r\nSensor=2\r\nActive Ch1=0\r\nPower Supply Filter=2\r\n");
    EXPECT_EQ(Ch(*a, 0).GetSensor(), 1);
    EXPECT_EQ(Ch(*a, 0).IsActive(), 1);
    EXPECT_EQ(Ch(*a, 0).GetLineFilter(), 0);
    auto b = Loaded(5102, "[MODUL2]\r\nScan Rate=0\r\n");
    EXPECT_EQ(dynamic_cast<CThermoSpgChannel&>(Ch(*b, 0)).GetScanRate(), 1);
}

TEST_F(TemperatureFileTest, EngineeringParametersTakeOnlyTheCableTexts) {
    for (int code : {5101, 5105}) {
        SCOPED_TRACE(code);
        auto source = Build(code);
        Fill(*source);
        SavedSection(*source, "eng.rsx");
        profile.SetFile(Path("eng.rsx").c_str());
        auto m = Build(code);
        const std::string before = Settings(*m);
        m->LoadCommonFromStationFile("MODUL2", 1);
        EXPECT_EQ(Settings(*m), before);
        EXPECT_EQ(Labels(*m), Labels(*source));
        EXPECT_EQ(m->GetRemark().Str(), "checked");
    }
}

// "Active Ch%1" of a four-channel converter as a station file and a module file hold it: any
// number above 0 loads an active channel, 0 and below an inactive one, numbers beyond 32 bits
// too (never read as one of the other sign); a value that is no number reads as 0 (inactive);
// without the key the channel is active. Each case starts from the other flag where the rule
// decides it.
TEST_F(TemperatureFileTest, TheActiveKeyIsOnForAnyValueAboveZero) {
    const struct {
        const char* value;  // nullptr: the key is missing
        int expected;
    } cases[] = {{"-32769", 0}, {"-1", 0}, {"0", 0},     {"1", 1},  {"2", 1},      {"5", 1},
                 {"70000", 1},  {"abc", 0}, {"", 0},     {" 7", 1}, {nullptr, 1},
                 {"2147483647", 1}, {"2147483648", 1}, {"4294967295", 1}, {"4294967296", 1},
                 {"99999999999", 1}, {"-2147483649", 0}, {"-4294967295", 0}};
    for (int code : {5004, 5104, 5204, 5005, 5105, 5205}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(code) + " Active Ch2=" + (c.value != nullptr ? c.value : "(missing)"));
            // Channel 2 inactive, the others active, in a station file of a comm unit and the converter.
            CModulList station;
            POSITION pos = nullptr;
            ASSERT_NE(station.CreateModul(8105, pos, FALSE), nullptr);
            CModul* converter = station.CreateModul(code, pos, FALSE);
            ASSERT_NE(converter, nullptr);
            converter->SetSlot(1);
            Ch(*converter, 1).SetActive(0);
            ASSERT_TRUE(station.SaveStationFile(Path("active.rsx").c_str()));
            std::string bytes = ReadBytes(Path("active.rsx"));
            const std::string written = "\r\nActive Ch2=0\r\n";
            const size_t at = bytes.find(written);
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at, written.size(), c.value != nullptr ? std::string("\r\nActive Ch2=") + c.value + "\r\n" : "\r\n");
            WriteBytes(Path("active.rsx"), bytes);
            CModulList loaded;
            // A key missing in the middle of the last section is an edit, not a cut: the file
            // loads without a word and the channel takes its default.
            ASSERT_TRUE(loaded.LoadStationFile(Path("active.rsx").c_str(), nullptr));
            CModul* back = loaded.GetModulAtSlot(1);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(Ch(*back, 1).IsActive(), c.expected) << "station file";
            EXPECT_EQ(Ch(*back, 0).IsActive(), 1);
            if (c.value == nullptr) continue;

            // The module file of the kind, loaded into an active channel 2.
            const CModulFileInfo info = model::GetModulFileInfo(code);
            std::string file = "[" + info.m_strSection.Str() + "]\r\nDevice=" + std::to_string(code) + "\r\n";
            if (c.value != nullptr) file += std::string("Active Ch2=") + c.value + "\r\n";
            WriteBytes(Path("active.m00"), file);
            profile.SetFile(Path("active.m00").c_str());
            ASSERT_TRUE(profile.LoadFile());
            const std::optional<CString> section = model::FindModulFileSection(profile, code);
            ASSERT_TRUE(section);
            auto m = Build(code);
            Ch(*m, 1).SetActive(c.expected != 0 ? 0 : 1);
            model::LoadModulFileKeepingPlace(*m, *section);
            EXPECT_EQ(Ch(*m, 1).IsActive(), c.expected) << "module file";
        }
    }
}

}  // namespace
