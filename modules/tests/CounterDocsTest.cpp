// The counter's documents: its section of the station file (golden, round trip, defaults, values
// that do not fit 32 bits), its text records of both layouts (golden, read by Python's csv, read
// back), its frame-description rows, its LEDs and its printed blocks on a PDF page.
#include <filesystem>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/PdfText.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/counter/CModulCounter.h"
#include "modules/tests/FamilyTestSupport.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "modules/tests/FamilyDocsTestSupport.h"
#include "modules/tests/PrintoutTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

// After the test support: Qt defines "slots".
#include <QGuiApplication>

#include "modules/tests/FaceTestSupport.h"

namespace {

// Registered while statics are initialised, so it is in place before the tests run; googletest
// takes ownership of the environment and deletes it. The variable exists only to make the call
// happen.
const testing::Environment* const kCounterGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

// Adds the counter's sample settings and their comparison text to the shared document fixture. The
// station file and text record tests fill one module, write it, load a second one and compare the
// two through Settings and Labels.
class CounterDocsTest : public familytest::DocsFixture<CModulCounter> {
protected:
    // Slot 3 by default, which is the slot of the section "MODUL3" and of the text records used
    // below.
    std::unique_ptr<CModulCounter> Counter(int code = 1103, int slot = 3) {
        return Build(code, slot);
    }

    // Every value set here differs from what a missing key loads, so a setting lost on the way
    // cannot pass as its default. The simulation status, the upper scale limit, the scale status
    // and the lower value limit are left at their defaults.
    static void Fill(CModulCounter& m) {
        m.SetTagNo("FQ-3");
        CAdvAnalogChannel& c = *m.GetChannel1();
        c.SetTagNo("PULSE-1");
        c.SetMeasurementMethode(8);
        c.SetAMode(1);
        c.SetFMode(2);
        c.SetLfdOn(0);
        c.SetLfdDelay(25);
        c.SetFailSafeValue(2.29);
        c.SetSimulationValue(-12.5);
        c.SetFailSafeStatus(3);
        c.SetFailSafeWithStatus(0);
        c.SetFilter(40);
        c.SetLowerScaleLimit(1000);
        c.SetUpperValueLimit(65000);
        c.SetLowerRange(0.5f);
        c.SetUpperRange(12345.0f);
        // Stored in hundredths this becomes 50000000000, more than a signed 32-bit number can hold
        // (2147483647).
        m.GetChannel2()->SetFailSafeValue(500000000);
        m.GetChannel2()->SetSimulationValue(-7);
        // Deliberately different from the measurement mode 8: a missing last mode loads as the
        // current mode, so equal values would hide a lost key.
        m.SetLastMode(2);
        m.SetPreDivider(300);
        m.SetMaxCount(123456789);
        SetCableTexts(m);
    }

    // Every setting the station file keeps, for comparisons.
    static std::string Settings(CModulCounter& m) {
        const CAdvAnalogChannel& c = *m.GetChannel1();
        const CAdvAnalogChannel& c2 = *m.GetChannel2();
        char text[512];
        // 17 significant digits identify a double and 9 a float, so equal texts mean equal
        // numbers. The output is cut at 511 characters, and a setting beyond that would drop out
        // of the comparison unnoticed. The cable texts are not included; Labels compares them.
        std::snprintf(text, sizeof text,
                      "tag=%s mode=%d last=%d a=%d f=%d lfd=%d delay=%d fs=%.17g sim=%.17g fss=%d/%d sims=%d/%d "
                      "filter=%d scale=%d/%d/%d value=%d/%d range=%.9g/%.9g fs2=%.17g sim2=%.17g pre=%d max=%d",
                      c.GetTagNo().GetString(), c.GetMeasurementMethode(), m.GetLastMode(), c.GetAMode(),
                      c.GetFMode(), c.GetLfdOn(), c.GetLfdDelay(), c.GetFailSafeValue(), c.GetSimulationValue(),
                      c.GetFailSafeStatus(), c.GetFailSafeWithStatus(), c.GetSimulationStatus(),
                      c.GetSimulationWithStatus(), c.GetFilter(), c.GetLowerScaleLimit(), c.GetUpperScaleLimit(),
                      c.GetScaleStatus(), c.GetLowerValueLimit(), c.GetUpperValueLimit(), double(c.GetLowerRange()),
                      double(c.GetUpperRange()), c2.GetFailSafeValue(), c2.GetSimulationValue(), m.GetPreDivider(),
                      m.GetMaxCount());
        return text;
    }
    // Loads the text into a module of code 1103; a nonzero textsOnly restricts the load to the
    // engineering parameters.
    std::unique_ptr<CModulCounter> Loaded(const std::string& text, int textsOnly = 0) {
        return DocsFixture::Loaded(1103, text, textsOnly);
    }
};

// ---- station file --------------------------------------------------------------------------------

TEST_F(CounterDocsTest, StationFileSectionMatchesTheGoldenFileAndComesBack) {
    auto m = Counter();
    Fill(*m);
    const std::string bytes = SavedSection(*m, "counter.rsx");
    // The golden file fixes the whole section; the lines searched for below name the key that went
    // wrong. The entry with two lines also fixes the order: the last cable name comes directly
    // before the channel's tag.
    stationfiletest::ExpectGolden(bytes, "Counter.rsx", "modules/tests/golden");
    // Counter values kept whole in 64 bits, percentages rounded to the nearest hundredth, the
    // ranges with the digits that give them back.
    for (const char* line : {"TagNo. K1=PULSE-1\r\n", "C:5 Cable Name=N5\r\nTagNo. K1", "Fail Safe Value=229\r\n",
                             "Simulation Value=-1250\r\n", "Fail Safe Value 2=50000000000\r\n",
                             "Simulation Value 2=-700\r\n", "Fail Safe Status Ch1=3\r\n", "Pulse=8\r\n",
                             "Runswap Last Mode=2\r\n", "Lower Range=0.5\r\n", "Upper Range=12345.\r\n",
                             "Pre-Divider=300\r\n", "MAX Count=123456789\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;

    std::string again = bytes;
    // The second round loads what the first one saved, so a value that drifts with each save and
    // load is caught too: 2.29 goes out as 229 and must come back as 2.29 both times.
    for (int round = 0; round < 2; ++round) {
        profile.SetFile((dir / "counter.rsx").c_str());
        // Built for slot 9 but loaded from the section of slot 3; the saved bytes must still equal
        // the original section.
        auto loaded = Counter(1103, 9);
        loaded->LoadCommonFromStationFile("MODUL3", 0);
        EXPECT_EQ(Settings(*loaded), Settings(*m));
        EXPECT_EQ(Labels(*loaded), Labels(*m));
        again = SavedSection(*loaded, "counter.rsx");
        EXPECT_EQ(again, bytes) << "round " << round;
    }
}

TEST_F(CounterDocsTest, MissingAndBadKeysLoadTheirDefaults) {
    // The key in MODUL4 must not leak into this module, so the count stays 1000000000 and not 5.
    // With no last mode stored, the mode read from Pulse, 3, is taken for it.
    auto m = Loaded("[MODUL3]\r\nPulse=3\r\n[MODUL4]\r\nMAX Count=5\r\n");
    EXPECT_EQ(Settings(*m),
              "tag=  mode=3 last=3 a=0 f=0 lfd=1 delay=10 fs=0 sim=0 fss=2/1 sims=2/1 filter=0 scale=10000/50000/1 "
              "value=0/60000 range=0/10000 fs2=0 sim2=0 pre=0 max=1000000000");
    EXPECT_EQ(Labels(*m), " / / / ; / / / ; / / / ; / / / ;");
    // A stored 3 is status 3 without status; values out of range load as the key's default.
    m = Loaded("[MODUL3]\r\nFail Safe Status Ch1=3\r\nPulse=17\r\nRunswap Last Mode=40\r\nLFD Channel 1=2\r\n"
               "Upper Range=fast\r\nMAX Count=2000000000\r\nFail Safe Value=99999999\r\n");
    // The bad keys fall back one by one: Pulse 17 and last mode 40 to 0, the line-fault flag 2 to
    // 1, the range "fast" to 10000, the count 2000000000 to 1000000000 and the fail-safe value
    // 99999999 to 0. Only the status 3 is kept, where a missing one gives 2/1.
    EXPECT_EQ(Settings(*m),
              "tag=  mode=0 last=0 a=0 f=0 lfd=1 delay=10 fs=0 sim=0 fss=3/0 sims=2/1 filter=0 scale=10000/50000/1 "
              "value=0/60000 range=0/10000 fs2=0 sim2=0 pre=0 max=1000000000");
    // A rejected value must also leave a trace line that names the slot together with the key and
    // its text; other lines may stand beside it.
    const auto traced = TraceAt(5);
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
        return line.find("Slot = 3") != std::string::npos && line.find("Pulse=17") != std::string::npos;
    }));
    // The engineering parameters only: the cable texts and nothing else.
    auto source = Counter();
    Fill(*source);
    SavedSection(*source, "m.rsx");
    auto texts = Counter();
    // Taken before the load, because the target must keep its own settings while its cable texts
    // become those of the filled source.
    const std::string before = Settings(*texts);
    profile.SetFile((dir / "m.rsx").c_str());
    texts->LoadFromStationFile("MODUL3", 1);
    EXPECT_EQ(Settings(*texts), before);
    EXPECT_EQ(Labels(*texts), Labels(*source));
}

// ---- text records ----------------------------------------------------------------------------------

TEST_F(CounterDocsTest, TextRecordsOfBothLayouts) {
    auto m = Counter();
    Fill(*m);
    // The common part: it starts with the module code and carries the slot 3 and the module's tag
    // FQ-3.
    const std::string base = "1103;0;3;1;FQ-3;1;0;0;0;0;";
    // The counter's own part, with the delay 25, the mode 8, the range 0.5 to 12345., the
    // pre-divider 300 and the maximum count 123456789 as set by Fill.
    const std::string fields = "0;0;25;8;0;0;0.5;12345.;300;123456789;0;";
    // Four texts per terminal, in the order cable from, description, wire number and cable name.
    // The terminals are numbered 1, 2, 4 and 5, without a 3.
    const std::string labels = "F1;D1;W1;N1;F2;D2;W2;N2;F4;D4;W4;N4;F5;D5;W5;N5;";
    const std::string layout0 = base + fields + labels + "\r\n";
    // Layout 0 keeps the record on one line, while layout 2 breaks it before the cable texts, so
    // an import of layout 2 has to consume two lines.
    const std::string layout2 = base + fields + "\r\n" + labels + "\r\n";
    for (const auto& [layout, record] : {std::pair{0, layout0}, std::pair{2, layout2}}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(switchamp::ExportedRecord(*m, dir / "record.txt", layout), record);
        filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", record);
        auto read = Counter(1103, 9);
        // A value that is neither the default nor Fill's 2, so that any change made by the import
        // would be seen.
        read->SetLastMode(5);
        CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        // The import expects the record without its leading module code, so the text up to the
        // first semicolon is cut off.
        CString buffer(record.substr(record.find(';') + 1).c_str());
        // The start of a following record. The import has to remove exactly its own text from the
        // buffer; taking too much or too little would misplace the next module.
        buffer += "1101;next\r\n";
        read->ImportFromTextFile(&file, buffer, layout, nullptr);
        EXPECT_EQ(buffer, "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        EXPECT_EQ(read->GetMode(), 8);
        EXPECT_EQ(read->GetLastMode(), 5);  // the import leaves the last mode
        EXPECT_EQ(read->GetChannel1()->GetLfdDelay(), 25);
        EXPECT_FLOAT_EQ(read->GetChannel1()->GetLowerRange(), 0.5f);
        EXPECT_EQ(read->GetChannel1()->GetUpperRange(), 12345.0f);
        EXPECT_EQ(read->GetPreDivider(), 300);
        EXPECT_EQ(read->GetMaxCount(), 123456789);
        EXPECT_EQ(Labels(*read), Labels(*m));
    }
    // Layout 1 takes the common part only.
    auto untouched = Counter(1103, 9);
    const std::string before = Settings(*untouched);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    CString buffer(layout0.substr(layout0.find(';') + 1).c_str());
    untouched->ImportFromTextFile(&file, buffer, 1, nullptr);
    EXPECT_EQ(Settings(*untouched), before);
    // A bad field refuses the record naming slot and field.
    for (const auto& [from, to, field] : {std::tuple{"12345.", "fast", "Upper Range"}, std::tuple{";8;", ";16;", "Pulse"}}) {
        // Built for slot 9, so "slot 3" in the message can only come from the record itself.
        auto read = Counter(1103, 9);
        std::string bad = layout0.substr(layout0.find(';') + 1);
        // Replaces the first match only. The semicolons around the 8 keep the search off the 8
        // inside 123456789, and the full stop in "12345." keeps it off the start of that same
        // number.
        bad.replace(bad.find(from), std::strlen(from), to);
        CString line(bad.c_str());
        read->ImportFromTextFile(&file, line, 0, nullptr);
        EXPECT_NE(read->GetImportProblem().Find("slot 3"), -1) << read->GetImportProblem().Str();
        EXPECT_NE(read->GetImportProblem().Find(field), -1) << read->GetImportProblem().Str();
    }
}

// ---- frame description ------------------------------------------------------------------------------

TEST_F(CounterDocsTest, FrameRowsFollowTheModeTable) {
    const std::string q = "\"\"\"";
    // Returns the text one call writes and hands the call's own return value back through result.
    // Position is the first byte address for the input pass (layout 0) and the output pass (layout
    // 1), but the slot for the configuration text (layout 2).
    auto rows = [&](CModulCounter& m, int position, int layout, int& result) {
        const std::filesystem::path path = dir / "rows.txt";
        // Each call starts with an empty file, so rows of an earlier pass cannot mix with the ones
        // compared.
        std::filesystem::remove(path);
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        result = m.WriteFrameDescription(&file, position, layout);
        CString all;
        file.ReadAll(all);
        return std::string(all.Str());
    };
    // The slot appears plainly and again padded to two digits: slot 3 gives EP03 and slot 12 gives
    // EP12.
    auto header = [&](int slot, const std::string& type) {
        const std::string s = std::to_string(slot);
        return "Module:;" + q + s + q + ";" + q + "EP" + (slot < 10 ? "0" : "") + s + q + ";" + type + ";;;;;;;\r\n";
    };
    // The expected result of all three passes for one mode. The byte counts are what the first two
    // passes return, by which a caller can move on to the next module's position.
    struct Case {
        int slot;
        int mode;
        int position;
        std::string input;  // the input pass
        int inputBytes;
        int outputBytes;
        const char* configuration;
    };
    // In mode 8 at position 10 the frequency takes bytes 10 and 11 and the 32-bit count starts at
    // 12, which makes 2 + 4 = 6 input bytes. The single-value modes return 2 or 4.
    const Case cases[] = {
        {3, 8, 10,
         header(3, "1X03 Frequency+Counter") + q + "Count_3_0" + q + ";READADV;10;0;12;11;1;255;0;0;\r\n" + q +
             "Count_3_1" + q + ";READ-I16;12;0;32;255;0;255;0;0;\r\n",
         6, 0, "1X03 Frequency+Counter;0x52;\r\n"},
        {12, 2, 20, header(12, "1X03 Pulse Counter") + q + "Count_12_0" + q + ";READ-I16;20;0;32;255;0;255;0;0;\r\n",
         4, 0, "1X03 Pulse Counter;0x51;\r\n"},
        {5, 4, 0, header(5, "1X03 Pulse Counter 12") + q + "Count_5_0" + q + ";READIDV;0;0;12;1;1;255;0;0;\r\n", 2, 0,
         "1X03 Pulse Counter 12;0x50;\r\n"},
        {5, 0, 0, header(5, "1X03 Frequency Input") + q + "Count_5_0" + q + ";READADV;0;0;12;1;1;255;0;0;\r\n", 2, 0,
         "1X03 Frequency Input;0x50;\r\n"},
        // The 28-bit counter: its 4 output bytes count, so later modules keep their place.
        {5, 6, 4, header(5, "1X03 Pulse Counter 28") + q + "Count_5_0" + q + ";READ-I16;4;0;32;7;1;255;0;0;\r\n", 4,
         4, "1X03 Pulse Counter 28;0x71;\r\n"},
        {5, 7, 4, header(5, "1X03 Pulse Counter 28") + q + "Count_5_0" + q + ";READ-I16;4;0;32;7;1;255;0;0;\r\n", 4,
         4, "1X03 Pulse Counter 28;0x71;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto m = Counter(1103, c.slot);
        m->GetChannel1()->SetMeasurementMethode(c.mode);
        int result = -1;
        EXPECT_EQ(rows(*m, c.position, 0, result), c.input);
        EXPECT_EQ(result, c.inputBytes);
        const std::string output = rows(*m, 0, 1, result);
        EXPECT_EQ(result, c.outputBytes);
        // The output pass writes text exactly when it reports output bytes, here for modes 6 and
        // 7; the wording of that text is not compared.
        EXPECT_EQ(output.empty(), c.outputBytes == 0);
        EXPECT_EQ(rows(*m, c.slot, 2, result), c.configuration);
        EXPECT_EQ(result, 0);
    }
    // The configuration text of the 32-bit count is "0x51" only while the setting "Dp-Cfg
    // Impuls32" is 0x51 itself, else "0xD1"; the combined modes write "0x52" whatever it holds.
    struct Setting {
        BYTE setting;
        int mode;
        const char* text;
    };
    // The value 0x50 shows that the setting is not copied into the text: it gives 0xD1 as well.
    // The 28-bit counter follows the setting too, with 0xF1 here against 0x71 in the table above,
    // while the frequency input keeps 0x50.
    const Setting settings[] = {
        {0xD1, 3, "1X03 Pulse Counter;0xD1;\r\n"},       {0xD1, 2, "1X03 Pulse Counter;0xD1;\r\n"},
        {0x50, 3, "1X03 Pulse Counter;0xD1;\r\n"},       {0x51, 3, "1X03 Pulse Counter;0x51;\r\n"},
        {0xD1, 9, "1X03 Frequency+Counter;0x52;\r\n"},   {0xD1, 8, "1X03 Frequency+Counter;0x52;\r\n"},
        {0xD1, 12, "1X03 Frequency+Counter;0x52;\r\n"},  {0xD1, 0, "1X03 Frequency Input;0x50;\r\n"},
        {0xD1, 7, "1X03 Pulse Counter 28;0xF1;\r\n"},
    };
    // One module serves all rows, so the setting and the mode must both take effect at the time of
    // writing. This loop has to stay behind the table above, whose 0x51 and 0x71 need the setting
    // as the fixture left it.
    auto m = Counter(1103, 3);
    int result = 0;
    for (const Setting& s : settings) {
        app.SetDpCfgImpuls32(s.setting);
        m->GetChannel1()->SetMeasurementMethode(s.mode);
        EXPECT_EQ(rows(*m, 3, 2, result), s.text) << int(s.setting) << " mode " << s.mode;
    }
}

// ---- the LEDs and the printout -------------------------------------------------------------------------

TEST_F(CounterDocsTest, RedLedFollowsTheLineFaultOfTheStatusWord) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), grey = RGB(192, 192, 192);
    // The status words differ in their lowest two bits: 0x8002 turns the second LED red, 0x8001
    // leaves it grey, and the first is green in both. Without the short-tag flag no LED is
    // expected at all.
    facetest::ExpectStatusLeds({
        {1103, 0x8002, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {1103, 0x8001, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
        {1103, 0x8002, 0, 0, {}},
    });
}

TEST_F(CounterDocsTest, PrintedBlocksWithAndWithoutTheCounterColumns) {
    // Skipping leaves the whole test, including the height checks at its end that need no PDF.
    if (!modultest::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // One module counts (mode 2) and the other keeps the default frequency mode 0, so a single
    // page shows both kinds of row.
    auto counting = Counter(1203, 4);
    counting->GetChannel1()->SetMeasurementMethode(2);
    counting->SetTagNo("CNT-4");
    auto frequency = Counter(1003, 7);
    frequency->SetActive(FALSE);
    frequency->GetChannel1()->SetLfdOn(0);
    // 0x20 asks for the counter columns and 0 leaves them out. Each run writes a PDF of its own,
    // named with the decimal number, so 0x20 ends in "32".
    for (const int options : {0x20, 0}) {
        SCOPED_TRACE(options);
        const std::string text = printtest::PrintedText("counter-printout-" + std::to_string(options) + ".pdf",
                                                        "Counters", {counting.get(), frequency.get()}, options);
        for (const char* expected : {"Binary Input", "Zun-1203 / 1303", "Qel-1003 / 1103", "1203 (X)", "CNT-4", "*7"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        EXPECT_EQ(text.find("1003 (X)"), std::string::npos) << text;
        if (options == 0x20) {
            // The maximum count and the range 0.0 to 10000.0 Hz are the defaults of untouched
            // modules; "off" belongs to the line-fault detection switched off above.
            for (const char* expected : {"Cnt32", "1000000000", "(max.1E09)", "Freq", "0.0 Hz", "10000.0 Hz", "off"})
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        } else {
            EXPECT_EQ(text.find("Cnt32"), std::string::npos) << text;
            EXPECT_EQ(text.find("(max.1E09)"), std::string::npos) << text;
        }
    }
    // The pre-divider is printed from 1; the heights are 300 and 50.
    plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
    // At 254 dots per inch one device dot is 0.1 mm, the unit of MM_LOMETRIC. In that mode y grows
    // upwards, so positions further down the page are more negative.
    CDC dc{device};
    dc.SetMapMode(MM_LOMETRIC);
    // Each call returns the height it used, and the next one starts that much lower: -240 less 300
    // is -540, and less 50 is -590.
    EXPECT_EQ(counting->PrintParameters(&dc, -240, 0x20), 300);
    EXPECT_EQ(counting->PrintValues(&dc, -540, 0x20), 50);
    EXPECT_EQ(frequency->PrintValues(&dc, -590, 0), 50);
    const std::vector<std::string> texts = printtest::DrawnTexts(device);
    // Whole drawn texts are compared, so a 1 inside a longer number does not count. The
    // pre-divider was never set and holds 0.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1"), texts.end());
}

}  // namespace
