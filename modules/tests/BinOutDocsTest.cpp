// The binary output modules' documents: their keys in the station file (input logic, line-fault
// detection, the limits in hundredths of a mA), their text records of both layouts for every
// class, their LEDs and their printed blocks.
#include <filesystem>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ProfileFile.h"
#include "model/tests/MirexFileTestSupport.h"
#include "model/tests/PdfText.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/tests/BinOutTestSupport.h"
#include "modules/tests/PrintoutTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/QtRender.h"
#include "platform/gdi/RecordingBackend.h"
#include "testing/platform/QtTestEnvironment.h"

// After the test support: Qt defines "slots".
#include <QGuiApplication>

#include "modules/tests/FaceTestSupport.h"

namespace {

// Fonts of the PDF need a GUI application; the tests run on the offscreen platform.
const testing::Environment* const kGui =
    testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

class BinOutDocsTest : public binout::BinOutFixture {
protected:
    // Distinct settings per channel, labels per terminal.
    static void Fill(CModul& m) {
        m.SetTagNo("OUT-3");
        for (int k = 0; k < m.GetBinChannelCount(); ++k) {
            CBinChannel& c = Bin(m, k);
            c.SetTagNo(CString(("K" + std::to_string(k + 1)).c_str()));
            c.SetLfdOn((k + 1) % 2);
            c.SetInputLogic(k % 2);
            c.SetDelayOn(100 * (k + 1));
            c.SetDelayOff(300 + k);
            c.SetAMode(k % 3);
            c.SetFMode(2 - k % 3);
            c.SetFailSafeValue(k % 2);
            c.SetSimulationValue((k + 1) % 2);
            c.SetFailSafeStatus(k % 2 ? 2 : 0);
            c.SetSimulationStatus(k % 2 ? 0 : 2);
        }
        switchamp::FillTerminalTexts(m);
    }

    static std::string Settings(CModul& m) {
        std::string out;
        for (int k = 0; k < m.GetBinChannelCount(); ++k) {
            const CBinChannel& c = Bin(m, k);
            out += "[" + c.GetTagNo().Str() + " lfd" + std::to_string(c.GetLfdOn()) + " il" +
                   std::to_string(c.GetInputLogic()) + " " + std::to_string(c.GetDelayOn()) + "/" +
                   std::to_string(c.GetDelayOff()) + "]";
        }
        for (int t = 0; t < m.GetTerminalCount(); ++t)
            out += m.GetCableFrom()[t].Str() + m.GetCableDescription()[t].Str() + m.GetWireNo()[t].Str() +
                   m.GetCableName()[t].Str();
        return out;
    }

    std::string SavedSection(CModul& m) {
        profile.SetFile((dir / "out.rsx").c_str());
        m.SaveCommonToStationFile("MODUL2");
        EXPECT_TRUE(profile.SaveFile());
        return filetest::ReadBytes(dir / "out.rsx");
    }

    std::unique_ptr<CModul> Loaded(int code, const std::string& text, int textsOnly = 0) {
        filetest::WriteBytes(dir / "in.rsx", "[MODUL2]\r\n" + text);
        profile.SetFile((dir / "in.rsx").c_str());
        auto m = Out(code);
        if (m != nullptr) m->LoadFromStationFile("MODUL2", textsOnly);
        return m;
    }

    filetest::TempDir dir;
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};
};

// ---- station file --------------------------------------------------------------------------------

TEST_F(BinOutDocsTest, InputLogicOfTheTwoChannelRelay) {
    auto a = Out(6101);
    Bin(*a, 1).SetInputLogic(1);
    const std::string section = SavedSection(*a);
    EXPECT_NE(section.find("Input Logic=4\r\n"), std::string::npos) << section;
    EXPECT_EQ(section.find("Input Logic Ch"), std::string::npos) << section;
    auto both = Loaded(6101, "Input Logic=5\r\n");
    EXPECT_EQ(Bin(*both, 0).GetInputLogic() + Bin(*both, 1).GetInputLogic(), 2);
    auto neither = Loaded(6101, "Input Logic=2\r\n");
    EXPECT_EQ(Bin(*neither, 0).GetInputLogic() + Bin(*neither, 1).GetInputLogic(), 0);
}

// Without "LFD Channel n" keys the active outputs F and the group variants detect line faults, the
// relays and B and C do not.
TEST_F(BinOutDocsTest, LineFaultDetectionDefaultsByKind) {
    for (auto [code, lfd] : {std::pair{6101, 0}, {6105, 0}, {6106, 0}, {6108, 1}, {6103, 0}, {6104, 0}, {6110, 1}}) {
        auto m = Out(code);
        for (int k = 0; k < m->GetBinChannelCount(); ++k) Bin(*m, k).SetLfdOn(1 - lfd);
        filetest::WriteBytes(dir / "in.rsx", "[MODUL2]\r\nTagNo. K1=X\r\n");
        profile.SetFile((dir / "in.rsx").c_str());
        m->LoadFromStationFile("MODUL2", 0);
        for (int k = 0; k < m->GetBinChannelCount(); ++k) EXPECT_EQ(Bin(*m, k).GetLfdOn(), lfd) << code << " " << k;
    }
}

// The limits in hundredths of a mA, rounded to nearest: group F's 175 and 8025, B's 180 and 7000,
// 2.3 mA as 230 and back as 2.3. A missing key gives B 1.8 / 70.0 and a group variant its own
// limits; a pair that breaks the rule or a negative value gives the keys' defaults.
TEST_F(BinOutDocsTest, LimitKeys) {
    auto f = Out(6115);
    std::string section = SavedSection(*f);
    for (const char* line : {"Current Break Ch1=175\r\n", "Current Short Ch4=8025\r\n", "Input Logic Ch4=0\r\n",
                             "LFD Channel 4=1\r\n"})
        EXPECT_NE(section.find(line), std::string::npos) << line << section;
    auto b = Out(6103);
    Limits(*b, 1).SetLineBreakLimit(2.3);
    section = SavedSection(*b);
    for (const char* line : {"Current Break Ch1=180\r\n", "Current Short Ch1=7000\r\n", "Current Break Ch2=230\r\n"})
        EXPECT_NE(section.find(line), std::string::npos) << line << section;
    profile.SetFile((dir / "out.rsx").c_str());
    auto back = Out(6103);
    back->LoadFromStationFile("MODUL2", 0);
    EXPECT_DOUBLE_EQ(Limits(*back, 1).GetLineBreakLimit(), 2.3);

    // Defaults and refused pairs.
    auto loadedB = Loaded(6103,
                          "Current Break Ch1=250\r\nCurrent Short Ch1=6000\r\nCurrent Break Ch2=-5\r\n"
                          "Current Break Ch3=7000\r\nCurrent Short Ch3=500\r\n");
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 0).GetLineBreakLimit(), 2.5);
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 0).GetShortCircuitLimit(), 60.0);
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 1).GetLineBreakLimit(), 1.8);  // -5 is no limit: the defaults
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 1).GetShortCircuitLimit(), 70.0);
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 2).GetLineBreakLimit(), 1.8);  // break above short
    EXPECT_DOUBLE_EQ(Limits(*loadedB, 2).GetShortCircuitLimit(), 70.0);
    auto loadedGroup = Loaded(6110, "Current Short Ch2=4000\r\nCurrent Break Ch3=9000\r\n");
    EXPECT_DOUBLE_EQ(Limits(*loadedGroup, 0).GetShortCircuitLimit(), 55.0);
    EXPECT_DOUBLE_EQ(Limits(*loadedGroup, 1).GetShortCircuitLimit(), 40.0);
    EXPECT_DOUBLE_EQ(Limits(*loadedGroup, 2).GetLineBreakLimit(), 1.8);
    EXPECT_DOUBLE_EQ(Limits(*loadedGroup, 2).GetShortCircuitLimit(), 55.0);
    // Texts only: the limits stay.
    auto textsOnly = Loaded(6103, "Current Break Ch1=250\r\nC:1 Cable from=JB\r\n", 1);
    EXPECT_DOUBLE_EQ(Limits(*textsOnly, 0).GetLineBreakLimit(), 1.8);
    EXPECT_EQ(textsOnly->GetCableFrom()[0].Str(), "JB");
}

// Every class's section, loaded into a new module and saved again, gives the same bytes.
// The active outputs with limits write them channel by channel after the other keys: input
// logic, line break, short circuit of channel 1, then of channel 2 ...
TEST_F(BinOutDocsTest, LimitKeysGoChannelByChannel) {
    for (int code : {6103, 6104, 6110, 6215}) {
        SCOPED_TRACE(code);
        auto m = Out(code);
        const std::string section = SavedSection(*m);
        std::vector<std::string> keys;
        for (size_t at = 0; (at = section.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            const size_t equals = section.find('=', at);
            if (equals == std::string::npos) break;
            const std::string key = section.substr(at, equals - at);
            if (key.rfind("Input Logic Ch", 0) == 0 || key.rfind("Current ", 0) == 0) keys.push_back(key);
        }
        std::vector<std::string> expected;
        for (int c = 1; c <= 4; ++c)
            for (const char* key : {"Input Logic Ch", "Current Break Ch", "Current Short Ch"})
                expected.push_back(key + std::to_string(c));
        EXPECT_EQ(keys, expected);
        // They come last.
        EXPECT_EQ(section.substr(section.rfind("\r\n", section.size() - 3) + 2).rfind("Current Short Ch4=", 0), 0u)
            << section;
    }
}

TEST_F(BinOutDocsTest, StationFileRoundTripOfEveryClass) {
    for (int code : {6101, 6105, 6106, 6108, 6103, 6104, 6110, 6111, 6112, 6113, 6114, 6115}) {
        SCOPED_TRACE(code);
        auto m = Out(code);
        Fill(*m);
        const std::string bytes = SavedSection(*m);
        auto loaded = Out(code, 9);
        loaded->LoadCommonFromStationFile("MODUL2", 0);
        EXPECT_EQ(Settings(*loaded), Settings(*m));
        EXPECT_EQ(SavedSection(*loaded), bytes);
    }
}

// ---- text records ----------------------------------------------------------------------------------

// Prints the rows csv.reader finds (no quoting), one line per row, fields joined by '|'.
std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(BinOutDocsTest, TextRecordsOfTheTwoChannelRelay) {
    auto a = Out(6101);
    Fill(*a);
    const std::string base = "6101;0;3;1;OUT-3;2;0;0;0;0;0;0;0;0;";
    const std::string labels = "F1;D1;W1;N1;F2;D2;W2;N2;F3;D3;W3;N3;F4;D4;W4;N4;F5;D5;W5;N5;F6;D6;W6;N6;";
    const std::string zeros = "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;";
    EXPECT_EQ(switchamp::ExportedRecord(*a, dir / "record.txt", 0), base + zeros + labels + "K2;0;1;K1;\r\n");
    EXPECT_EQ(switchamp::ExportedRecord(*a, dir / "record.txt", 2),
              base + zeros + "1;0;1;1;\r\nK2;" + labels + "K1;\r\n");
}

TEST_F(BinOutDocsTest, TextRecordsOfEveryClassComeBackInBothLayouts) {
    for (int code : {6101, 6105, 6106, 6108, 6103, 6104, 6110, 6115}) {
        for (int layout : {0, 2}) {
            SCOPED_TRACE(std::to_string(code) + " layout " + std::to_string(layout));
            auto m = Out(code);
            Fill(*m);
            const std::string record = switchamp::ExportedRecord(*m, dir / "record.txt", layout);
            filetest::ExpectCsvReadsRecord(dir, dir / "record.txt", record);
            if (code == 6105 && layout == 2) {
                EXPECT_EQ(record.substr(0, record.find("\r\n")),
                          "6105;0;3;1;OUT-3;4;" + Repeated("0;", 16) + "1;0;100;300;0;1;200;301;1;0;300;302;0;1;400;303;");
            }
            auto read = Out(code, 9);
            CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
            CString buffer(record.substr(record.find(';') + 1).c_str());
            buffer += "1101;next\r\n";
            read->ImportFromTextFile(&file, buffer, layout, nullptr);
            EXPECT_EQ(buffer, "1101;next\r\n");
            EXPECT_TRUE(read->GetImportProblem().IsEmpty()) << read->GetImportProblem().Str();
            EXPECT_EQ(read->GetSlot(), 3);
            if (code == 6101) {
                // The relay with two channels carries TAGs, labels and its fail-safe values only.
                EXPECT_EQ(Bin(*read, 0).GetTagNo(), "K1");
                EXPECT_EQ(Bin(*read, 1).GetTagNo(), "K2");
                EXPECT_EQ(Bin(*read, 1).GetFailSafeValue(), 1.0);
                EXPECT_EQ(read->GetCableName()[5], "N6");
            } else {
                EXPECT_EQ(Settings(*read), Settings(*m));
            }
        }
    }
    // A bad number refuses the record naming slot and field.
    auto read = Out(6104, 9);
    CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
    CString buffer(("0;4;1;;4;" + Repeated("0;", 16) + "1;0;100;300;0;7;200;301;\r\n").c_str());
    read->ImportFromTextFile(&file, buffer, 2, nullptr);
    EXPECT_NE(read->GetImportProblem().Find("slot 4"), -1) << read->GetImportProblem().Str();
    EXPECT_NE(read->GetImportProblem().Find("Input Logic Ch2"), -1) << read->GetImportProblem().Str();
}

// ---- the LEDs --------------------------------------------------------------------------------------

using facetest::LedColours;

// From the channel statuses: yellow while the output is on (status bit 0 XOR input logic), the
// eight-channel active output's red LED for an open or short circuit.
TEST_F(BinOutDocsTest, LedsFollowTheChannelStatuses) {
    const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0), yellow = RGB(255, 255, 0), grey = RGB(192, 192, 192);
    auto a = Out(6101);
    a->SetModulStatus(0x8000 | 0x01, 0);  // channel 1 on, channel 2 off
    EXPECT_EQ(LedColours(*a), (std::vector<COLORREF>{green, yellow, grey}));

    auto b = Out(6103);
    Bin(*b, 3).SetInputLogic(1);
    b->SetModulStatus(0x8000 | 0x02, 0);  // channel 1 open circuit, off; channel 4 inverted and off
    EXPECT_EQ(LedColours(*b), (std::vector<COLORREF>{green, grey, grey, grey, yellow}));

    auto f = Out(6108);
    f->SetModulStatus(0x8000 | 0x0E, 0);  // channel 1 open, channel 2 short circuit and on
    f->SetModulStatus(0x0001, 1);         // channel 5 on
    const std::vector<COLORREF> colours = LedColours(*f);
    ASSERT_EQ(colours.size(), 17u);
    EXPECT_EQ(colours[1], red);
    EXPECT_EQ(colours[2], grey);
    EXPECT_EQ(colours[3], red);
    EXPECT_EQ(colours[4], yellow);
    EXPECT_EQ(colours[9], grey);
    EXPECT_EQ(colours[10], yellow);
}

// ---- the printout ----------------------------------------------------------------------------------

// The parameter block: the frame, the grey header strip under the title and the grey of the
// headings, both over the lower 100 units only; the headings end at 1020 with print flag 0x20.
TEST_F(BinOutDocsTest, TheHeadingsGreyCoversTheLowerHundredUnits) {
    for (const auto& [code, flags] : {std::pair{6110, 0x20}, {6103, 0x20}, {6101, 0}, {6108, 0}}) {
        SCOPED_TRACE(code);
        plat::RecordingBackend device{plat::DeviceCaps::Page(210, 297, 254)};
        CDC dc{device};
        dc.SetMapMode(MM_LOMETRIC);
        auto m = Out(code, 4);
        EXPECT_EQ(m->PrintParameters(&dc, -240, flags), 300);
        std::vector<CRect> rects;
        for (const plat::DrawOp& op : device.Ops())
            if (op.kind == plat::DrawKind::Rectangle)
                rects.push_back(CRect(op.rect.left, -op.rect.top, op.rect.right, -op.rect.bottom));
        ASSERT_EQ(rects.size(), 3u);
        EXPECT_EQ(rects[0], CRect(140, -240, 1840, -540));
        EXPECT_EQ(rects[1], CRect(140, -440, 700, -540));
        EXPECT_EQ(rects[2].left, 700);
        EXPECT_EQ(rects[2].top, -440);
        EXPECT_EQ(rects[2].bottom, -540);
        if (flags == 0x20) {
            EXPECT_EQ(rects[2].right, 1020);
        }
    }
}

TEST_F(BinOutDocsTest, PrintedBlocksOnAPdfPage) {
    if (!modultest::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    auto f = Out(6008, 4);
    auto g = Out(6215, 6);
    auto d = Out(6105, 8);
    Bin(*d, 0).SetInputLogic(1);
    Bin(*d, 0).SetTagNo("INV-1");
    d->SetActive(FALSE);
    const auto print = [&](const std::string& name, int flags) {
        return printtest::PrintedText(name, "Binary outputs", {f.get(), g.get(), d.get()}, flags);
    };
    const std::string text = print("binout-printout.pdf", 0);
    for (const char* expected : {"Digital Output", "Qel-6008 / Qel-6108", "Zun-6210 - Zun-6215", "Qel-6005",
                                 "Set output with", "INV-1", "6105", "(* = inactive)"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n"
                                                          << text;
    const std::string limits = print("binout-limits.pdf", 0x20);
    for (const char* expected : {"LFD Limit for", "line break (lower)", "short circuit (upper)", "1.8 mA", "80.2 mA"})
        EXPECT_NE(limits.find(expected), std::string::npos) << expected << "\n"
                                                            << limits;
    EXPECT_EQ(limits.find("Set output with"), std::string::npos) << limits;
}

}  // namespace
