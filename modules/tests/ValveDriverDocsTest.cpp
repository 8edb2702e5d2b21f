// The valve driver's documents: its section of the station file (golden, round trip, defaults,
// "LFD Valve" and "LFD Valv", texts only), its text records of both layouts (golden, read by
// Python's csv, read back), its LEDs in the station picture and its printed blocks on a PDF page
// read by pdftotext.
#include <filesystem>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/PdfText.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/binary/CModulValveDriver.h"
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

namespace {

// Fonts of the PDF need a GUI application; the tests run on the offscreen platform.
const testing::Environment* const kValveGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

using switchamp::ChannelText;

class ValveDriverDocsTest : public familytest::DocsFixture<CModulValveDriver> {
protected:
    ValveDriverDocsTest() { section = "MODUL2"; }

    std::unique_ptr<CModulValveDriver> Valve(int code, int slot = 3) {
        return Build(code, slot);
    }

    // Distinct settings per channel (object order: the valve output first), labels per terminal.
    static void Fill(CModulValveDriver& m) {
        m.SetTagNo("VALVE-3");
        m.SetFwMajor(6);
        for (int k = 0; k < 3; ++k) {
            auto* c = static_cast<CBinChannel*>(m.GetChannel(k));
            c->SetTagNo(CString(("TAG-" + std::to_string(k + 1)).c_str()));
            c->SetLfdOn((k + 1) % 2);
            c->SetInputLogic(k == 1 ? 1 : 0);
            c->SetDelayOn(100 * (k + 1));
            c->SetDelayOff(1000 + k + 1);
            c->SetAMode(k);
            c->SetFMode(2 - k);
            c->SetFailSafeValue((k + 1) % 2);
            c->SetSimulationValue(k == 2 ? 1.0 : 0.0);
            c->SetFailSafeStatus(2 * (k % 2));
            c->SetSimulationStatus(2 * ((k + 1) % 2));
        }
        switchamp::FillTerminalTexts(m);
    }

    std::string ExportRecord(CModul& m, int layout, char separator = ';') {
        return switchamp::ExportedRecord(m, dir / "record.txt", layout, separator);
    }
};

// ---- station file --------------------------------------------------------------------------------

TEST_F(ValveDriverDocsTest, StationFileSectionMatchesTheGoldenFileAndComesBack) {
    auto m = Valve(2105);
    ASSERT_NE(m, nullptr);
    Fill(*m);
    const std::string bytes = SavedSection(*m, "valve.rsx");
    stationfiletest::ExpectGolden(bytes, "ValveDriver.rsx", "modules/tests/golden");
    // TAG keys K2 to K4 (inputs, then the valve output), "LFD Valve" after the labels, the input
    // logic packed in object order (bit 2: input 1).
    for (const char* line : {"TagNo. K2=TAG-2\r\n", "TagNo. K4=TAG-1\r\n", "C:6 Cable Name=N6\r\nLFD Valve=1\r\n",
                             "LFD Channel 2=0\r\nLFD Channel 3=1\r\nDelay On Ch1=200\r\n", "Delay On Ch3=100\r\n",
                             "Fail Safe Ch3=100\r\n", "Input Logic=4\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    EXPECT_EQ(bytes.find("TagNo. K1"), std::string::npos);
    EXPECT_EQ(bytes.find("LFD Channel 1"), std::string::npos);

    // Loaded into a new module and saved again, round after round: the same bytes.
    std::string again = bytes;
    for (int round = 0; round < 3; ++round) {
        profile.SetFile((dir / "valve.rsx").c_str());
        auto loaded = Valve(2105, 9);
        loaded->LoadCommonFromStationFile("MODUL2", 0);
        EXPECT_EQ(loaded->GetDevice(), "2105");
        EXPECT_EQ(loaded->GetTyp(), 2105);
        EXPECT_EQ(ChannelText(*loaded), ChannelText(*m));
        EXPECT_EQ(Labels(*loaded), Labels(*m));
        again = SavedSection(*loaded, "valve.rsx");
        EXPECT_EQ(again, bytes) << "round " << round;
    }
}

TEST_F(ValveDriverDocsTest, AnEmptySectionLoadsTheDefaults) {
    auto m = Loaded(2101, "[MODUL2]\r\n[MODUL3]\r\nLFD Valve=0\r\nTagNo. K4=other\r\n");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(ChannelText(*m),
              "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]"
              "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]"
              "[  a0 f1 sv0.000000 ss2 fv0.000000 fs2 il0 lfd1 on0 off0 cm0]");
    EXPECT_EQ(Labels(*m), " / / / ; / / / ; / / / ; / / / ; / / / ; / / / ;");
}

TEST_F(ValveDriverDocsTest, LfdValveAndItsFallbackLfdValv) {
    struct Case {
        const char* keys;
        int lfd;
    };
    const Case cases[] = {
        {"LFD Valve=0\r\nLFD Valv=1\r\n", 0},
        {"LFD Valve=1\r\nLFD Valv=0\r\n", 0},
        {"LFD Valv=0\r\n", 0},
        {"LFD Valve=1\r\n", 1},
        {"", 1},
        {"LFD Valve=1\r\nLFD Valv=1\r\n", 1},
        // A value out of range loads as the key's default.
        {"LFD Valve=7\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto m = Loaded(2101, std::string("[MODUL2]\r\nLFD Channel 2=0\r\n") + c.keys);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->GetChannel1()->GetLfdOn(), c.lfd);
        // "LFD Channel 2" is input 1's.
        EXPECT_EQ(m->GetChannel2()->GetLfdOn(), 0);
        EXPECT_EQ(m->GetChannel3()->GetLfdOn(), 1);
    }
}

TEST_F(ValveDriverDocsTest, TextsOnlyLoadsTheLabelsAndNothingElse) {
    auto source = Valve(2105);
    Fill(*source);
    SavedSection(*source, "m.rsx");
    auto m = Valve(2105);
    m->GetChannel1()->SetTagNo("OWN-1");
    m->SetTagNo("");
    const std::string before = ChannelText(*m);
    profile.SetFile((dir / "m.rsx").c_str());
    m->LoadFromStationFile("MODUL2", 1);
    EXPECT_EQ(ChannelText(*m), before);
    EXPECT_EQ(Labels(*m), Labels(*source));
    // The module's empty TAG takes the valve output's.
    EXPECT_EQ(m->GetTagNo(), "OWN-1");
}

// ---- text records ----------------------------------------------------------------------------------

// Prints the rows csv.reader finds (no quoting), one line per row, fields joined by '|'.
TEST_F(ValveDriverDocsTest, TextRecordsOfBothLayouts) {
    const std::string base = "2105;0;3;1;VALVE-3;3;0;0;0;0;0;0;0;0;0;0;0;0;";
    const std::string labels = "F1;D1;W1;N1;F2;D2;W2;N2;F3;D3;W3;N3;F4;D4;W4;N4;F5;D5;W5;N5;F6;D6;W6;N6;";
    // LFD of input 1, input 2, valve output; seven 0 fields; ... the valve output's TAG last. Its
    // delays are not in the record.
    const std::string layout0 =
        base + "0;1;1;0;0;0;0;0;0;0;" + labels + "6;TAG-2;TAG-3;200;1002;300;1003;0;TAG-1;\r\n";
    const std::string layout2 =
        base + "0;1;1;0;0;0;0;0;0;0;6;200;1002;300;1003;1;0;\r\nTAG-2;TAG-3;" + labels + "TAG-1;\r\n";
    auto m = Valve(2105);
    Fill(*m);
    for (const auto& [layout, record] : {std::pair{0, layout0}, std::pair{2, layout2}}) {
        SCOPED_TRACE(layout);
        ASSERT_EQ(ExportRecord(*m, layout), record);
        filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", record);
        // Read into a new module: every field the record carries; the rest as the module was.
        auto read = Valve(2105, 9);
        CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
        CString buffer(record.substr(record.find(';') + 1).c_str());
        buffer += "1101;next\r\n";
        read->ImportFromTextFile(&file, buffer, layout, nullptr);
        EXPECT_EQ(buffer, "1101;next\r\n");
        EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
        EXPECT_EQ(read->GetSlot(), 3);
        EXPECT_EQ(read->GetFwMajor(), 6);
        EXPECT_EQ(Labels(*read), Labels(*m));
        for (int k = 0; k < 3; ++k) {
            const CChannel* got = read->GetChannel(k);
            const CChannel* want = m->GetChannel(k);
            EXPECT_EQ(got->GetTagNo(), want->GetTagNo()) << k;
            EXPECT_EQ(got->GetLfdOn(), want->GetLfdOn()) << k;
        }
        EXPECT_EQ(read->GetChannel1()->GetDelayOn(), 0);
        EXPECT_EQ(read->GetChannel2()->GetDelayOn(), 200);
        EXPECT_EQ(read->GetChannel3()->GetDelayOff(), 1003);
    }
    // A bad field refuses the record naming slot and field.
    auto read = Valve(2105, 9);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    std::string bad = layout0.substr(layout0.find(';') + 1);
    bad.replace(bad.find("200;1002"), 3, "x");
    CString buffer(bad.c_str());
    read->ImportFromTextFile(&file, buffer, 0, nullptr);
    EXPECT_NE(read->GetImportProblem().Find("slot 3"), -1) << read->GetImportProblem().Str();
    EXPECT_NE(read->GetImportProblem().Find("Delay On Ch1"), -1) << read->GetImportProblem().Str();
}

// ---- the LEDs --------------------------------------------------------------------------------------

TEST_F(ValveDriverDocsTest, LedsFollowTheChannelStatuses) {
    auto m = Valve(2101);
    m->GetChannel1()->SetStatus(3);      // valve output: short circuit, on
    m->GetChannel2()->SetInputLogic(1);  // input 1: status 1 inverted, so the input is off
    m->GetChannel2()->SetStatus(1);
    m->GetChannel3()->SetStatus(2);  // input 2: open circuit
    plat::RecordingBackend device;
    CDC dc(device);
    CFont font, vertical;
    font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    vertical.CreateFont(-16, 0, 900, 900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    m->Draw(&dc, &font, &vertical, 0, 0, MODUL_DRAW_SHORT_TAG);
    std::vector<std::pair<CRect, COLORREF>> leds;
    for (const plat::DrawOp& op : device.Ops())
        if (op.kind == plat::DrawKind::Ellipse) leds.push_back({CRect(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom), op.brush.color});
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), yellow = RGB(255, 255, 0), grey = RGB(192, 192, 192);
    const std::vector<COLORREF> colours = {green, red, yellow, grey, grey, red, grey};
    ASSERT_EQ(leds.size(), colours.size());
    for (size_t i = 0; i < leds.size(); ++i) EXPECT_EQ(leds[i].second, colours[i]) << i;
    // Rows 1 to 3 in object order: the valve output, input 1, input 2.
    const int step = leds[3].first.top - leds[1].first.top;
    EXPECT_NE(step, 0);
    EXPECT_EQ(leds[5].first.top - leds[3].first.top, step);
    EXPECT_EQ(leds[1].first.left, leds[5].first.left);
    EXPECT_LT(leds[1].first.left, leds[2].first.left);

    // Without flag bit 0 no LED at all.
    plat::RecordingBackend plain;
    CDC plainDc(plain);
    m->Draw(&plainDc, &font, &vertical, 0, 0, 0);
    for (const plat::DrawOp& op : plain.Ops()) EXPECT_NE(op.kind, plat::DrawKind::Ellipse);
}

// ---- the printout ----------------------------------------------------------------------------------

TEST_F(ValveDriverDocsTest, PrintedBlocksOnAPdfPage) {
    if (!modultest::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    auto qel = Valve(2105, 4);
    auto zun = Valve(2205, 5);
    auto plain = Valve(2002, 6);
    for (CModulValveDriver* m : {qel.get(), zun.get(), plain.get()}) {
        Fill(*m);
        m->GetChannel1()->SetSimulationValue(1.0);
    }
    const std::string text =
        printtest::PrintedText("valve-printout.pdf", "Valve drivers", {qel.get(), zun.get(), plain.get()}, 0);
    for (const char* expected : {"Solenoid Valve Driver", "Qel-2XXX", "Zun-2201 - 2213", "0(V)", "2105 (X)", "TAG-1",
                                 "(* = inactive)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text;
    EXPECT_EQ(text.find("2205 (X)"), std::string::npos) << text;
    EXPECT_EQ(text.find("2002 (X)"), std::string::npos) << text;
    EXPECT_NE(text.find("2205"), std::string::npos) << text;
    EXPECT_NE(text.find("2002"), std::string::npos) << text;
}

// The blocks' heights: 300 and 50 per row, three rows whatever the channel count says.
TEST_F(ValveDriverDocsTest, PrintedBlockHeights) {
    auto m = Valve(2101);
    plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
    CDC dc{device};
    dc.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(m->PrintParameters(&dc, -240, 0), 300);
    EXPECT_EQ(m->PrintValues(&dc, -540, 0x30), 150);
}

}  // namespace
