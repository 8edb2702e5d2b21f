// The output isolators' documents: their station-file keys (round trip, defaults, bad values),
// their text records of both layouts (read by Python's csv, read back, refused), the frame
// description, their LEDs and their printed blocks.
#include <filesystem>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/PdfText.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/tests/OutputIsolatorTestSupport.h"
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


const testing::Environment* const kIsolatorGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

class OutputIsolatorDocsTest : public familytest::DocsFixture<CModulOutputIsolatorBase> {
protected:
    static std::unique_ptr<CModulOutputIsolatorBase> Isolator(int code, int slot = 3) {
        return Build(code, slot);
    }

    // The shared settings, a minimum current off the sections' grid on channel 1 and distinct
    // cable texts on every terminal with texts.
    static void Fill(CModulOutputIsolatorBase& m) {
        isolatortest::Fill(m);
        m.SetTagNo("FV-3");
        m.GetOutputChannel(0)->SetMinCurrent(3.65f);
        SetCableTexts(m);
    }
};

// ---- station file --------------------------------------------------------------------------------

TEST_F(OutputIsolatorDocsTest, StationFileKeysComeBackUnchanged) {
    struct Case {
        int code;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        // Percentages rounded to the nearest hundredth (2.29 % is 229), the minimum current in the
        // shortest form that reads back the same value, the one-channel module's own key names.
        {4202,
         {"C:2 Cable from=F2\r\n", "C:5 Cable Name=N5\r\nTagNo. K1=AO-1\r\n", "Fail Safe Value=229\r\n",
          "Simulation Value=-1250\r\n", "min current=3.65\r\n", "F-Mode Ch1=2\r\n", "Fail Safe Status Ch1=259\r\n",
          "Simulation Status Ch1=64\r\n", "Filter (%/sec)=300\r\n", "HART On Ch1=1\r\n", "HART Praeamble=5\r\n",
          "Active Ch1=0\r\n", "HART Internal Scan Ch1=0\r\n"}},
        {4105,
         {"TagNo. K4=AO-4\r\n", "min current Ch2=4.6\r\n", "LFD Channel 2=1\r\n", "Fail Safe Ch2=329\r\n",
          "Upper Scale Limit Ch 3=50002\r\n", "Lower Value Limit Ch 4=13\r\n", "HART Internal Scan Ch2=1\r\n",
          "HART Retry Ch4=203\r\n", "C:8 Cable Name=N8\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto m = Isolator(c.code);
        Fill(*m);
        const std::string bytes = SavedSection(*m, "isolator.rsx");
        for (const char* line : c.lines) EXPECT_NE(bytes.find(line), std::string::npos) << line << "\n" << bytes;
        for (int round = 0; round < 2; ++round) {
            profile.SetFile((dir / "isolator.rsx").c_str());
            auto loaded = Isolator(c.code, 9);
            loaded->LoadCommonFromStationFile("MODUL3", 0);
            EXPECT_EQ(isolatortest::Settings(*loaded), isolatortest::Settings(*m));
            EXPECT_EQ(Labels(*loaded), Labels(*m));
            EXPECT_EQ(SavedSection(*loaded, "isolator.rsx"), bytes) << "round " << round;
        }
    }
}

TEST_F(OutputIsolatorDocsTest, MissingAndBadKeysLoadTheirDefaults) {
    // Without keys: A with F-Mode 1 and line-fault detection on, B with both 0 on every channel;
    // texts one blank (only where the module keeps texts).
    auto a = Loaded(4102, "[MODUL3]\r\nX=1\r\n");
    EXPECT_EQ(isolatortest::Settings(*a), "[  a0 f1 sv0 ss2 sw1 fv0 fs2 fw1 lfd1 act1 sc0 ls10000 us50000 lv0 uv60000 fi0 h1 hs1 pre15 "
                            "ret3 mc1]");
    EXPECT_EQ(Labels(*a), " / / / ; / / / ;///;///;///;///;");
    auto b = Loaded(4105, "[MODUL3]\r\nX=1\r\n");
    const std::string channelB = "[  a0 f0 sv0 ss2 sw1 fv0 fs2 fw1 lfd0 act1 sc0 ls10000 us50000 lv0 uv60000 fi0 h1 hs1 "
                                 "pre15 ret3 mc1]";
    EXPECT_EQ(isolatortest::Settings(*b), channelB + channelB + channelB + channelB);
    // A minimum current that is no number gives 1.0; values out of range load as the default,
    // traced with slot and key; HART on as the file gives it, on a variant without HART too.
    a = Loaded(4101, "[MODUL3]\r\nmin current=fast\r\nA-Mode Ch1=9\r\nHART On Ch1=1\r\nFail Safe Value=99999\r\n"
                     "HART Praeamble=256\r\n");
    EXPECT_EQ(isolatortest::Settings(*a), "[  a0 f1 sv0 ss2 sw1 fv0 fs2 fw1 lfd1 act1 sc0 ls10000 us50000 lv0 uv60000 fi0 h1 hs1 pre15 "
                            "ret3 mc1]");
    const auto traced = TraceAt(5);
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
        return line.find("Slot = 3") != std::string::npos && line.find("A-Mode Ch1=9") != std::string::npos;
    }));
    // The engineering parameters only: the cable texts and nothing else.
    ExpectTextsOnlyLoad(4105, Fill, isolatortest::Settings);
}

// The one-channel module's active flag and internal scan are not keys of its own: a station file
// without them leaves the channel's values; one this program wrote brings them back.
TEST_F(OutputIsolatorDocsTest, WithoutTheirKeysTheOneChannelModulesActiveFlagAndScanStay) {
    for (const std::string text : {"[MODUL3]\r\nX=1\r\n", "[MODUL3]\r\nActive Ch1=0\r\nHART Internal Scan Ch1=0\r\n"}) {
        SCOPED_TRACE(text);
        filetest::WriteBytes(dir / "in.rsx", text);
        profile.SetFile((dir / "in.rsx").c_str());
        auto a = Isolator(4102);
        a->GetOutputChannel(0)->SetActive(0);
        a->GetOutputChannel(0)->GetHartParam()->SetInternalScan(0);
        a->LoadFromStationFile("MODUL3", 0);
        EXPECT_EQ(a->GetOutputChannel(0)->IsActive(), 0);
        EXPECT_EQ(a->GetOutputChannel(0)->GetHartParam()->GetInternalScan(), 0);
    }
}

// ---- text records ----------------------------------------------------------------------------------

TEST_F(OutputIsolatorDocsTest, TextRecordsOfTheOneChannelModule) {
    auto m = Isolator(4101);
    m->SetTyp(4201);
    Fill(*m);
    const std::string base = "4201;0;3;1;FV-3;1;0;0;0;0;";
    const std::string labels = "F2;D2;W2;N2;F5;D5;W5;N5;";
    const std::string layout0 = base + "0;0;0;0;" + labels + "3.65;2.29;\r\n";
    const std::string layout2 = base + "0;0;0;0;3.65;2;2.29;\r\n" + labels + "\r\n";
    for (const auto& [layout, record] : {std::pair{0, layout0}, std::pair{2, layout2}}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(switchamp::ExportedRecord(*m, dir / "record.txt", layout), record);
        auto read = Isolator(4101, 9);
        EXPECT_EQ(ImportRecord(*read, record, layout), "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        EXPECT_FLOAT_EQ(read->GetOutputChannel(0)->GetMinCurrent(), 3.65f);
        EXPECT_DOUBLE_EQ(read->GetOutputChannel(0)->GetFailSafeValue(), 2.29);
        EXPECT_EQ(read->GetOutputChannel(0)->GetFMode(), layout == 2 ? 2 : 0);
        EXPECT_EQ(Labels(*read), Labels(*m));
    }
}

TEST_F(OutputIsolatorDocsTest, TextRecordsOfTheFourChannelModuleComeBack) {
    auto m = Isolator(4105);
    Fill(*m);
    for (const int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        const std::string record = switchamp::ExportedRecord(*m, dir / "record.txt", layout);
        const std::string firstChannel =
            layout == 0 ? "AO-1;0;2;0;0;1000;50000;1;2.29;3;1;-12.5;64;0;300;65535;10;5;200;3.65;\r\n"
                        : "0;2;0;0;1000;50000;1;2.29;3;1;-12.5;64;0;300;65535;10;5;200;3.65;\r\n";
        EXPECT_EQ(record.substr(0, record.find("\r\n") + 2), "4105;0;3;1;FV-3;4;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n");
        EXPECT_NE(record.find("\r\n" + firstChannel), std::string::npos) << record;
        if (layout == 2) {
            EXPECT_NE(record.find("\r\n\r\nAO-1;AO-2;AO-3;AO-4;F1;D1;W1;N1;F2;"), std::string::npos) << record;
        }
        EXPECT_NE(record.find("F8;D8;W8;N8;\r\n"), std::string::npos) << record;
        filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", record);
        auto read = Isolator(4105, 9);
        EXPECT_EQ(ImportRecord(*read, record, layout), "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        // HART on and the internal scan are in neither layout.
        for (int i = 0; i < 4; ++i) {
            read->GetHartParam(i)->SetHartOn(m->GetHartParam(i)->GetHartOn());
            read->GetHartParam(i)->SetInternalScan(m->GetHartParam(i)->GetInternalScan());
        }
        EXPECT_EQ(isolatortest::Settings(*read), isolatortest::Settings(*m));
        EXPECT_EQ(Labels(*read), Labels(*m));
    }
    // A field that holds no number or one out of range refuses the record, naming slot and field.
    ExpectFieldsRefused(4105, switchamp::ExportedRecord(*m, dir / "record.txt", 2), 2,
                        {{";3.65;", ";fast;", "min current Ch%1"}, {";200;", ";300;", "HART Retry Ch%1"}});
}

// ---- frame description ------------------------------------------------------------------------------

TEST_F(OutputIsolatorDocsTest, FrameDescriptionCountsTheIsolatorsBytes) {
    // The byte of the first row of the switch amplifier in slot 3 (input pass) and of the binary
    // output in slot 4 (output pass), with and without a four-channel isolator in slot 1.
    const int inputBefore = FrameRowByte({{1101, 3}, {6101, 4}}, 0, "DI_3_0");
    const int outputBefore = FrameRowByte({{1101, 3}, {6101, 4}}, 1, "DO_4_0");
    ASSERT_GE(inputBefore, 0);
    ASSERT_GE(outputBefore, 0);
    EXPECT_EQ(FrameRowByte({{4105, 1}, {1101, 3}, {6101, 4}}, 0, "DI_3_0"), inputBefore + 2);
    EXPECT_EQ(FrameRowByte({{4105, 1}, {1101, 3}, {6101, 4}}, 1, "DO_4_0"), outputBefore + 8);

    // The configuration-list row; the data passes write no rows of their own.
    auto b = Isolator(4105, 1);
    auto a = Isolator(4101, 2);
    for (const auto& [m, layout, text, result] :
         {std::tuple{b.get(), 2, "4X05 Analog Output 4Ch HART;0xC0 0x43 0x40;\r\n", 0},
          std::tuple{b.get(), 0, "", 2}, std::tuple{b.get(), 1, "", 8},
          std::tuple{a.get(), 2, "4XXX Analog Output;0x60;\r\n", 0}, std::tuple{a.get(), 0, "", 0},
          std::tuple{a.get(), 1, "", 2}})
        EXPECT_EQ(FrameRows(*m, 4, layout), std::pair(std::string(text), result)) << layout;
}

// ---- the LEDs and the printout -------------------------------------------------------------------------

TEST_F(OutputIsolatorDocsTest, RedLedForALineFaultOfAnyChannel) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), grey = RGB(192, 192, 192);
    facetest::ExpectStatusLeds({
        {4101, 0x8002, 0, MODUL_DRAW_SHORT_TAG, {green, red}},
        {4101, 0x8001, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
        {4101, 0x8002, 0, 0, {}},
        {4105, 0x0020, 1, MODUL_DRAW_SHORT_TAG, {green, red}},
        {4105, 0x8011, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
    });
}

TEST_F(OutputIsolatorDocsTest, PrintedBlocksWithTheFamilysColumns) {
    auto zun = Isolator(4101, 4);
    zun->SetTyp(4201);
    zun->GetOutputChannel(0)->SetMinCurrent(3.6f);
    auto four = Isolator(4105, 6);
    four->SetTyp(4005);
    four->SetActive(FALSE);
    four->GetOutputChannel(1)->SetLfdOn(1);
    four->GetOutputChannel(1)->SetMinCurrent(2.5f);
    four->GetHartParam(2)->SetHartOn(0);
    if (modultest::HavePdfToText()) {
        for (const int options : {0x20, 0}) {
            SCOPED_TRACE(options);
            const std::string text = printtest::PrintedText("isolator-printout-" + std::to_string(options) + ".pdf",
                                                            "Output isolators", {zun.get(), four.get()}, options);
            for (const char* expected : {"Output Isolator", "Zun-4XXX", "Qel-4XXX", "4201(X)", "4005(S)", "*6"})
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            if (options == 0x20) {
                for (const char* expected : {"min. current (mA)", "HART on", "3.6", "2.5", "yes", "no"})
                    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            } else {
                EXPECT_EQ(text.find("min. current (mA)"), std::string::npos) << text;
            }
        }
    }
    // The rows of the family's columns: LFD, the minimum current only with LFD on, the filter,
    // HART only for a HART variant.
    std::map<std::string, int> count = printtest::CompactBlockTexts(*zun, *four);
    EXPECT_EQ(count["3.6"], 1);   // the one-channel module, LFD on
    EXPECT_EQ(count["2.5"], 1);   // only channel 2 of B has LFD on
    EXPECT_EQ(count["0.0"], 0);
    EXPECT_EQ(count["yes"], 3);   // B's HART channels; A (4201) has no HART cell
    EXPECT_EQ(count["no"], 1);
    EXPECT_EQ(count["on"], 2);
    EXPECT_EQ(count["off"], 3);
}

// The four-channel module's section: every key of channel 1 in its order, then channel 2's ...
// then the cable texts of terminals 1 to 8, byte for byte.
TEST_F(OutputIsolatorDocsTest, FourChannelKeysChannelByChannel) {
    const char* const channelKeys[] = {
        "TagNo. K%d", "min current Ch%d", "LFD Channel %d", "Active Ch%d", "A-Mode Ch%d", "F-Mode Ch%d",
        "Fail Safe Ch%d", "Simulation Ch%d", "Fail Safe Status Ch%d", "Simulation Status Ch%d", "Filter Ch%d",
        "Lower Scale Limit Ch%d", "Upper Scale Limit Ch %d", "Upper Value Limit Ch %d", "Lower Value Limit Ch %d",
        "Scale Status Ch%d", "HART On Ch%d", "HART Internal Scan Ch%d", "HART Praeamble Ch%d", "HART Retry Ch%d"};
    std::vector<std::string> expected;
    char key[64];
    for (int ch = 1; ch <= 4; ++ch)
        for (const char* k : channelKeys) {
            std::snprintf(key, sizeof key, k, ch);
            expected.push_back(key);
        }
    for (int t = 1; t <= 8; ++t)
        for (const char* k : {"C:%d Cable from", "C:%d Description", "C:%d Wire-No.", "C:%d Cable Name"}) {
            std::snprintf(key, sizeof key, k, t);
            expected.push_back(key);
        }
    for (int code : {4104, 4105, 4004, 4005, 4204, 4205, 4305}) {
        SCOPED_TRACE(code);
        auto m = Isolator(code);
        Fill(*m);
        const std::string bytes = SavedSection(*m, "four.rsx");
        // The module's own keys follow the common ones, from the first channel TAG on.
        const size_t own = bytes.find("\r\nTagNo. K1=");
        ASSERT_NE(own, std::string::npos) << bytes;
        std::vector<std::string> keys;
        for (size_t at = own + 2; at < bytes.size();) {
            const size_t end = bytes.find("\r\n", at);
            keys.push_back(bytes.substr(at, bytes.find('=', at) - at));
            at = end + 2;
        }
        EXPECT_EQ(keys, expected);
    }
    // Channel 1's block as the file holds it.
    auto m = Isolator(4105);
    Fill(*m);
    const std::string bytes = SavedSection(*m, "four.rsx");
    const char* const block =
        "TagNo. K1=AO-1\r\nmin current Ch1=3.65\r\nLFD Channel 1=0\r\nActive Ch1=0\r\nA-Mode Ch1=0\r\n"
        "F-Mode Ch1=2\r\nFail Safe Ch1=229\r\nSimulation Ch1=-1250\r\nFail Safe Status Ch1=259\r\n"
        "Simulation Status Ch1=64\r\nFilter Ch1=300\r\nLower Scale Limit Ch1=1000\r\nUpper Scale Limit Ch 1=50000\r\n"
        "Upper Value Limit Ch 1=65535\r\nLower Value Limit Ch 1=10\r\nScale Status Ch1=1\r\nHART On Ch1=1\r\n"
        "HART Internal Scan Ch1=0\r\nHART Praeamble Ch1=5\r\nHART Retry Ch1=200\r\nTagNo. K2=";
    EXPECT_NE(bytes.find(block), std::string::npos) << bytes;
}

}  // namespace
