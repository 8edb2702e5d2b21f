// The transmitter supplies' documents: their station-file keys of both layouts (golden, round
// trip, defaults, bad values), their text records (read by Python's csv, read back, refused), the
// frame description, their LEDs and their printed blocks.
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
#include "modules/analog/Transmitter.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "modules/tests/TransmitterTestSupport.h"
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

using transmittertest::Settings;

const testing::Environment* const kTransmitterDocsGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

class TransmitterDocsTest : public familytest::DocsFixture<CModulTransmitterBase> {
protected:
    static std::unique_ptr<CModulTransmitterBase> Supply(int code, int slot = 3) {
        return Build(code, slot);
    }

    // The shared settings, two HART variables where they count and distinct cable texts on every
    // terminal with texts.
    static void Fill(CModulTransmitterBase& m) {
        transmittertest::Fill(m);
        m.SetTagNo("PT-3");
        m.GetTransmitterChannel(0)->SetMeasurementMethode(2);
        SetCableTexts(m);
    }
};

// ---- station file --------------------------------------------------------------------------------

TEST_F(TransmitterDocsTest, StationFileKeysOfBothLayouts) {
    // The one-channel layout: cable texts of terminals 2, 5, 6 and 1 first, the module's own key
    // names, no active key; 2.29 % as 229, the alarm limits in the shortest form that reads back.
    auto a = Supply(3102);
    Fill(*a);
    // The one-channel layout has no active key: its channel is always active.
    a->GetTransmitterChannel(0)->SetActive(1);
    const std::string golden =
        "C:2 Cable from=F2\r\nC:2 Description=D2\r\nC:2 Wire-No.=W2\r\nC:2 Cable Name=N2\r\n"
        "C:5 Cable from=F5\r\nC:5 Description=D5\r\nC:5 Wire-No.=W5\r\nC:5 Cable Name=N5\r\n"
        "C:6 Cable from=F6\r\nC:6 Description=D6\r\nC:6 Wire-No.=W6\r\nC:6 Cable Name=N6\r\n"
        "C:1 Cable from=F1\r\nC:1 Description=D1\r\nC:1 Wire-No.=W1\r\nC:1 Cable Name=N1\r\n"
        "TagNo. K1=PT-1\r\nLFD Channel 1=0\r\nA-Mode Ch1=0\r\nF-Mode Ch1=2\r\nFail Safe Value=229\r\n"
        "Simulation Value=-1250\r\nFail Safe Status Ch1=259\r\nSimulation Status Ch1=64\r\nFilter (%/sec)=300\r\n"
        "Lower Scale Limit=1000\r\nUpper Scale Limit=50000\r\nUpper Value Limit=65535\r\nLower Value Limit=10\r\n"
        "Scale Status=1\r\nLower Limit=3.6\r\nUpper Limit=21.\r\nHART On Ch1=1\r\nHART Internal Scan Ch1=0\r\n"
        "HART Praeamble=5\r\nHART Retry=200\r\nMeasurement Methode Ch1=2\r\n";
    const std::string bytesA = SavedSection(*a, "a.rsx");
    EXPECT_NE(bytesA.find(golden), std::string::npos) << bytesA;
    EXPECT_EQ(bytesA.find("Active Ch1"), std::string::npos);

    // The four-channel layout: every key of channel 1, then channel 2's ... then the cable texts.
    auto b = Supply(3105);
    Fill(*b);
    const std::string bytesB = SavedSection(*b, "b.rsx");
    for (const char* line :
         {"TagNo. K1=PT-1\r\nLFD Channel 1=0\r\nActive Ch1=0\r\nA-Mode Ch1=0\r\nF-Mode Ch1=2\r\nFail Safe Ch1=229\r\n"
          "Simulation Ch1=-1250\r\nFail Safe Status Ch1=259\r\nSimulation Status Ch1=64\r\nFilter Ch1=300\r\n"
          "Lower Scale Limit Ch1=1000\r\nUpper Scale Limit Ch 1=50000\r\nLower Value Limit Ch 1=10\r\n"
          "Upper Value Limit Ch 1=65535\r\nScale Status Ch1=1\r\nLower Alarm Limit Ch1=3.6\r\n"
          "Upper Alarm Limit Ch1=21.\r\nHART On Ch1=1\r\nHART Internal Scan Ch1=0\r\nHART Praeamble Ch1=5\r\n"
          "HART Retry Ch1=200\r\nMeasurement Methode Ch1=2\r\nTagNo. K2=PT-2\r\n",
          "Lower Alarm Limit Ch2=2.8\r\n", "Upper Alarm Limit Ch4=24.\r\n",
          "Measurement Methode Ch4=0\r\nC:1 Cable from=F1\r\n", "C:16 Cable Name=N16\r\n"})
        EXPECT_NE(bytesB.find(line), std::string::npos) << line << "\n" << bytesB;

    // Both come back unchanged, and are written again byte for byte.
    for (auto [m, name] : {std::pair{a.get(), "a.rsx"}, std::pair{b.get(), "b.rsx"}}) {
        SCOPED_TRACE(name);
        const std::string bytes = filetest::ReadBytes(dir / name);
        profile.SetFile((dir / name).c_str());
        auto loaded = Supply(m->GetTyp(), 9);
        loaded->LoadCommonFromStationFile("MODUL3", 0);
        EXPECT_EQ(Settings(*loaded), Settings(*m));
        EXPECT_EQ(Labels(*loaded), Labels(*m));
        EXPECT_EQ(SavedSection(*loaded, name), bytes);
    }
}

TEST_F(TransmitterDocsTest, MissingAndBadKeysLoadTheirDefaults) {
    // Without keys: the defaults, the TAG one blank, the method as it was.
    auto a = Loaded(3102, "[MODUL3]\r\nX=1\r\n");
    const std::string channel = "[  a0 f0 sv0 ss2 sw1 fv0 fs2 fw1 lfd1 act1 sc1 ls10000 us50000 lv0 uv60000 fi0 h1 hs1 "
                                "pre15 ret3 mm0 la1 ua21]";
    EXPECT_EQ(Settings(*a), channel);
    EXPECT_EQ(Labels(*a), " / / / ; / / / ; / / / ; / / / ;///;///;");
    auto b = Loaded(3105, "[MODUL3]\r\nX=1\r\n");
    EXPECT_EQ(Settings(*b), channel + channel + channel + channel);
    // Stored status words: 258 is status 2 with status, 3 status 3 without; 1234 is 12.34 %.
    b = Loaded(3105, "[MODUL3]\r\nFail Safe Status Ch2=258\r\nFail Safe Status Ch3=3\r\nFail Safe Ch1=1234\r\n");
    EXPECT_EQ(b->GetTransmitterChannel(1)->GetFailSafeStatus(), 2);
    EXPECT_EQ(b->GetTransmitterChannel(1)->GetFailSafeWithStatus(), 1);
    EXPECT_EQ(b->GetTransmitterChannel(2)->GetFailSafeStatus(), 3);
    EXPECT_EQ(b->GetTransmitterChannel(2)->GetFailSafeWithStatus(), 0);
    EXPECT_DOUBLE_EQ(b->GetTransmitterChannel(0)->GetFailSafeValue(), 12.34);
    // An alarm limit that is no number or out of range, a mode out of range: the key's default,
    // traced with slot and key; HART on as the file gives it, on a variant without HART too.
    a = Loaded(3101, "[MODUL3]\r\nLower Limit=low\r\nUpper Limit=60\r\nA-Mode Ch1=9\r\nHART On Ch1=1\r\n"
                     "HART Retry=256\r\n");
    EXPECT_EQ(Settings(*a), "[  a0 f0 sv0 ss2 sw1 fv0 fs2 fw1 lfd1 act1 sc1 ls10000 us50000 lv0 uv60000 fi0 h1 hs1 "
                            "pre15 ret3 mm0 la1 ua21]");
    const auto traced = TraceAt(5);
    EXPECT_TRUE(std::any_of(traced.begin(), traced.end(), [](const std::string& line) {
        return line.find("Slot = 3") != std::string::npos && line.find("A-Mode Ch1=9") != std::string::npos;
    }));
    // The engineering parameters only: the cable texts and nothing else, on both classes.
    for (const int code : {3102, 3105}) ExpectTextsOnlyLoad(code, Fill, Settings);
}

// ---- text records ----------------------------------------------------------------------------------

TEST_F(TransmitterDocsTest, TextRecordsOfTheOneChannelModule) {
    auto m = Supply(3101);
    m->SetTyp(3201);
    Fill(*m);
    const std::string labels = "F2;D2;W2;N2;F5;D5;W5;N5;F6;D6;W6;N6;";
    for (const int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        const std::string record = switchamp::ExportedRecord(*m, dir / "record.txt", layout);
        const std::string fields = layout == 0 ? "0;0;3.6;21.;" + labels + "\r\n" : "0;0;3.6;21.;\r\n" + labels + "\r\n";
        ASSERT_GE(record.size(), fields.size());
        EXPECT_EQ(record.substr(record.size() - fields.size()), fields) << record;
        // Terminal 1 is not in the record: importing leaves its texts.
        auto read = Supply(3101, 9);
        read->GetCableFrom()[3] = "KEEP";
        EXPECT_EQ(ImportRecord(*read, record, layout), "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        EXPECT_FLOAT_EQ(read->GetTransmitterChannel(0)->GetLowerAlarmLimit(), 3.6f);
        EXPECT_FLOAT_EQ(read->GetTransmitterChannel(0)->GetUpperAlarmLimit(), 21.0f);
        EXPECT_EQ(read->GetTransmitterChannel(0)->GetLfdOn(), 0);
        EXPECT_EQ(read->GetCableFrom()[3], "KEEP");
        EXPECT_EQ(read->GetCableName()[2], "N6");
    }
}

TEST_F(TransmitterDocsTest, TextRecordsOfTheFourChannelModuleComeBack) {
    auto m = Supply(3105);
    Fill(*m);
    for (const int layout : {0, 2}) {
        SCOPED_TRACE(layout);
        const std::string record = switchamp::ExportedRecord(*m, dir / "record.txt", layout);
        const std::string firstChannel = "0;2;0;0;1000;50000;1;2.29;3;1;-12.5;64;0;300;65535;10;5;200;3.6;21.;";
        if (layout == 0) {
            EXPECT_NE(record.find(";\r\nPT-1;" + firstChannel + "\r\nPT-2;"), std::string::npos) << record;
        } else {
            EXPECT_NE(record.find(";" + firstChannel + "1;0;1;1;"), std::string::npos) << record;
            EXPECT_NE(record.find(";\r\nPT-1;PT-2;PT-3;PT-4;F1;D1;W1;N1;F2;"), std::string::npos) << record;
        }
        EXPECT_NE(record.find("F16;D16;W16;N16;\r\n"), std::string::npos) << record;
        filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", record);
        // The record carries neither the method nor HART on nor the internal scan: an imported
        // module keeps its own.
        auto read = Supply(3105, 9);
        EXPECT_EQ(ImportRecord(*read, record, layout), "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        EXPECT_EQ(read->GetTransmitterChannel(0)->GetMeasurementMethode(), 0);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(read->GetHartParam(i)->GetHartOn(), 1);
            EXPECT_EQ(read->GetHartParam(i)->GetInternalScan(), 1);
            read->GetHartParam(i)->SetHartOn(m->GetHartParam(i)->GetHartOn());
            read->GetHartParam(i)->SetInternalScan(m->GetHartParam(i)->GetInternalScan());
        }
        read->GetTransmitterChannel(0)->SetMeasurementMethode(2);
        EXPECT_EQ(Settings(*read), Settings(*m));
        EXPECT_EQ(Labels(*read), Labels(*m));
    }
    // A field that holds no number or one out of range refuses the record, naming slot and field.
    ExpectFieldsRefused(3105, switchamp::ExportedRecord(*m, dir / "record.txt", 2), 2,
                        {{";3.6;21.;", ";low;21.;", "Lower Alarm Limit Ch%1"}, {";200;", ";300;", "HART Retry Ch%1"}});
}

// ---- frame description ------------------------------------------------------------------------------

TEST_F(TransmitterDocsTest, FrameDescriptionCountsTheSuppliesBytes) {
    // The byte of the first row of the switch amplifier in slot 3, with and without a 3102 with
    // two HART variables in slot 1.
    const int before = FrameRowByte({{1101, 3}}, 0, "DI_3_0");
    ASSERT_GE(before, 0);
    const int after = FrameRowByte({{3102, 1}, {1101, 3}}, 0, "DI_3_0", [](CModul& m) {
        if (auto* supply = dynamic_cast<CModulTransmitterBase*>(&m)) supply->GetTransmitterChannel(0)->SetMeasurementMethode(2);
    });
    EXPECT_EQ(after, before + 10);

    // The configuration-list row; the data passes write no rows of their own.
    auto a = Supply(3102, 1);
    a->GetTransmitterChannel(0)->SetMeasurementMethode(2);
    auto b = Supply(3105, 2);
    for (const auto& [m, layout, text, result] :
         {std::tuple{a.get(), 2, "3XXX Analog Input + Supply;0x54;\r\n", 0}, std::tuple{a.get(), 0, "", 10},
          std::tuple{a.get(), 1, "", 0}, std::tuple{b.get(), 2, "3X05 Ana.In + Supply 4Ch HART;0x53;\r\n", 0},
          std::tuple{b.get(), 0, "", 8}})
        EXPECT_EQ(FrameRows(*m, 4, layout), std::pair(std::string(text), result)) << layout;
}

// ---- the LEDs and the printout -------------------------------------------------------------------------

TEST_F(TransmitterDocsTest, LedsFromTheStatusNibbles) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), yellow = RGB(255, 255, 0), grey = RGB(192, 192, 192);
    facetest::ExpectStatusLeds({
        {3102, 0x8002, 0, MODUL_DRAW_SHORT_TAG, {green, red, grey}},
        {3102, 0x8001, 0, MODUL_DRAW_SHORT_TAG, {green, grey, yellow}},
        {3102, 0x8003, 0, MODUL_DRAW_SHORT_TAG, {green, red, yellow}},
        {3102, 0x8002, 0, 0, {}},
        {3105, 0x0020, 1, MODUL_DRAW_SHORT_TAG, {green, red}},
        {3105, 0x8011, 0, MODUL_DRAW_SHORT_TAG, {green, grey}},
    });
}

TEST_F(TransmitterDocsTest, PrintedBlocksWithTheFamilysColumns) {
    auto zun = Supply(3101, 4);
    zun->SetTyp(3201);
    zun->GetTransmitterChannel(0)->SetLowerAlarmLimit(3.6f);
    auto four = Supply(3105, 6);
    four->SetTyp(3205);
    four->SetActive(FALSE);
    four->GetTransmitterChannel(1)->SetLfdOn(0);
    four->GetHartParam(2)->SetHartOn(0);
    four->GetTransmitterChannel(3)->SetFilter(250);
    if (modultest::HavePdfToText()) {
        for (const int options : {0x20, 0}) {
            SCOPED_TRACE(options);
            const std::string text =
                printtest::PrintedText("transmitter-printout-" + std::to_string(options) + ".pdf",
                                       "Transmitter supplies", {zun.get(), four.get()}, options);
            for (const char* expected : {"Transmitter Power Supply", "Zun-3XXX", "3201(X)", "3205(S,X)", "*6"})
                EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            if (options == 0x20) {
                for (const char* expected : {"Trip Point for", "Open Circuit", "Short Circuit", "3.6 mA", "21.0 mA",
                                             "HART on", "250"})
                    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
            } else {
                EXPECT_EQ(text.find("Open Circuit"), std::string::npos) << text;
            }
        }
    }
    // The rows of the family's columns: the channel from 0, LFD, the trip points only with LFD
    // on, the filter, HART only for a HART variant.
    std::map<std::string, int> count = printtest::CompactBlockTexts(*zun, *four);
    EXPECT_EQ(count["3.6 mA"], 1);   // the one-channel module, LFD on
    EXPECT_EQ(count["1.0 mA"], 3);   // B's channels 1, 3 and 4 with LFD on, channel 2 off
    EXPECT_EQ(count["21.0 mA"], 4);
    EXPECT_EQ(count["yes"], 3);      // B's HART channels; A (3201) has no HART cell
    EXPECT_EQ(count["no"], 1);
    EXPECT_EQ(count["on"], 4);
    EXPECT_EQ(count["off"], 1);
    EXPECT_EQ(count["3"], 1);        // the channel cells count from 0
    EXPECT_EQ(count["250"], 1);
    // A one-channel module with LFD off: both trip-point cells empty.
    zun->GetTransmitterChannel(0)->SetLfdOn(0);
    plat::RecordingBackend off{plat::DeviceCaps::Page(210, 297, 254)};
    CDC offDc{off};
    offDc.SetMapMode(MM_LOMETRIC);
    zun->PrintValues(&offDc, -540, 0x20);
    for (const plat::DrawOp& op : off.Ops()) EXPECT_EQ(op.text.find("mA"), std::string::npos) << op.text;
}

}  // namespace
