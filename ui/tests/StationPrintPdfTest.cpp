// The station printout rendered to PDF through the QPainter device, read back with pdftotext,
// and its pages written as PNG for a person to look at.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <string>

#include "model/Channel.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/temperature/CModulTemp.h"
#include "platform/base/Clock.h"
#include "platform/gdi/QtRender.h"
#include "testing/platform/CommandOutput.h"
#include "testing/platform/OutsideTools.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/SourceDir.h"
#include "testing/platform/VirtualClock.h"
#include "ui/tests/PrintTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs as a static initializer, so the environment is registered before the first test starts and
// Qt has its application object when fonts and painters are needed. gtest takes ownership of the
// object; the pointer exists only to give the call a place to run.
[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new qz::testing::QtTestEnvironment<QGuiApplication>());

using qz::testing::CStandInModul;
using qz::testing::PrintStation;

// Keeps only the text of the result, so a tool that fails shows up as text the expectations do not
// find.
std::string RunCommand(const std::string& command) { return qz::testing::RunCommandLine(command).text; }

// A 16-slot Modbus station of the Qel line with a few modules of each kind that print.
void FillStation(PrintStation& station) {
    station.unit->printHeight = 600;
    // Slot numbers skip after the two entries of width 2 (3 to 5, 8 to 11). Slots 1 to 8 are read
    // back from wiring page 1 and slot 11 from page 2, so moving a module can break those checks.
    struct Module {
        int slot, code, width;
        const char* tag;
    };
    for (const Module& m : {Module{1, 1101, 1, "LS-101"}, Module{2, 1102, 1, "LS-102"}, Module{3, 1108, 2, "LS-200"},
                            Module{5, 3101, 1, "FT-301"}, Module{6, 3104, 1, "PT-302"}, Module{7, 6101, 1, "XV-401"},
                            Module{8, 4104, 2, "FCV-501"}, Module{11, 5104, 1, "TT-601"}}) {
        CStandInModul& modul = station.Add(m.slot, m.code, m.width);
        modul.SetTagNo(m.tag);
        const int channels = modul.GetChannelCount();
        // Tags count from 1 while channels count from 0: channel 0 of LS-101 becomes LS-101.1, and
        // TT-601.4 is the fourth channel of its module.
        for (int c = 0; c < channels; ++c) {
            CString tag;
            tag.Format("%s.%d", m.tag, c + 1);
            modul.GetChannel(c)->SetTagNo(tag);
        }
        for (int j = 0; j < modul.GetTerminalCount(); ++j) {
            modul.GetCableFrom()[j] = "JB-1";
            modul.GetCableName()[j] = "W12";
            modul.GetWireNo()[j].Format("%d", j + 1);
            modul.GetCableDescription()[j] = "Field device";
        }
        // The thousands digit of the code selects the Modbus table: 3104 / 1000 = 3 and 5104 /
        // 1000 = 5 give table 1, 4104 gives 2, 6101 gives 4, and the 11xx codes fall through to 3.
        const int table = m.code / 1000 == 3 || m.code / 1000 == 5 ? 1 : m.code / 1000 == 4 ? 2
                                                                     : m.code / 1000 == 6   ? 4
                                                                                            : 3;
        // Addresses stay distinct across modules as long as none has more than 100 channels: slot
        // 11, channel 3 gets 100 * 11 + 3 = 1103. The third value is the sub-address, the fourth
        // the channel.
        for (int c = 0; c < channels; ++c) modul.modbus.push_back({table, 100 * m.slot + c, 0, c});
    }
}

// Prints the whole documentation of the station into a PDF of A4 pages at 300 dpi; the number of
// pages, 0 when rendering failed.
int RenderStation(PrintStation& station, CStationPrint& print, const fs::path& pdf) {
    for (int i = 0; i < CStationPrint::kWiringHeadingCount; ++i) {
        print.SetWiringHeading(i, CStationPrint::HeadingSettings()[size_t(i)].defaultText);
    }
    print.SetLogoDir(CString(qz::testing::SourcePath("ui/data").c_str()));
    print.SetUserName("Miller");
    // Counting comes before drawing, and on the caller's own print object: the first test reads
    // GetParameterPageCount from it afterwards to find where the Modbus pages start.
    const int pages = print.CountDocumentPages(&station.list);
    std::vector<plat::DrawFunction> drawers;
    for (int page = 1; page <= pages; ++page) {
        // The page number is captured by value because the drawers run after this loop has ended;
        // a reference would dangle. The station and the print object belong to the caller and
        // outlive the drawers.
        drawers.push_back([&, page](CDC& dc) {
            // One logical unit is 0.1 mm with y growing upwards, so an A4 page is 2100 units wide
            // and positions further down the page are negative.
            dc.SetMapMode(MM_LOMETRIC);
            print.PrintPage(&dc, page, &station.list);
        });
    }
    return plat::RenderToPdf(pdf.string(), plat::PageSizeMm{210, 297}, 300, drawers, "Station documentation") ? pages
                                                                                                              : 0;
}

// One page of the PDF as text, laid out as on the page.
std::string PageText(const fs::path& pdf, int page) {
    // The same number for -f and -l limits the output to one page, and the closing dash sends the
    // text to standard output instead of a file. The quotes keep a path with spaces in one piece.
    return RunCommand("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                      pdf.string() + "' -");
}

TEST(StationPrintPdf, SixteenSlotModbusStationReadsBack) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    // The printout takes its date from the installed clock, and the header check below expects
    // 5.3.2004. In SYSTEMTIME the day of the week precedes the day, so the two fives are Friday
    // and the 5th, followed by 10 o'clock.
    plat::VirtualClock clock(0, SYSTEMTIME{2004, 3, 5, 5, 10, 0, 0, 0});
    plat::ScopedInstall<plat::IClock> installed(plat::g_clock, &clock);
    PrintStation station(8107, 16);
    FillStation(station);
    CStationPrint print;
    const fs::path dir = qz::testing::TestOutputDir("ui");
    const fs::path pdf = dir / "station-documentation.pdf";
    const int pages = RenderStation(station, print, pdf);
    // Two wiring pages, one for each row of eight slots, plus at least one parameter and one
    // Modbus page. The fixed page numbers below rely on this.
    ASSERT_GE(pages, 4);

    const std::string info = RunCommand("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:           " + std::to_string(pages)), std::string::npos) << info;
    auto pageText = [&](int page) { return PageText(pdf, page); };
    // Parameter pages follow the two wiring pages. With two of them, for example, they are pages 3
    // and 4 and the Modbus pages start at 3 + 2 = 5. The count is valid only after RenderStation
    // has counted the pages.
    const int parameterPage = 3, modbusPage = 3 + print.GetParameterPageCount();
    for (int page = 1; page <= pages; ++page) {
        const std::string text = pageText(page);
        SCOPED_TRACE("page " + std::to_string(page) + ":\n" + text);
        for (const char* header : {"Project name:", "Tank farm", "TAG-No. Comm Unit:", "CU-TAG", "Page:", "5.3.2004", "Miller"}) {
            EXPECT_NE(text.find(header), std::string::npos) << header;
        }
        EXPECT_NE(text.find(" " + std::to_string(page)), std::string::npos);
        const char* kind = page < parameterPage ? "Wiring Documentation"
                           : page < modbusPage  ? "Parameters"
                                                : "Addresses for MODBUS";
        EXPECT_NE(text.find(kind), std::string::npos) << kind;
    }
    const std::string wiring = pageText(1);
    for (const char* text : {"LS-101.1", "FT-301", "Qel-1101", "A1", "Remarks", "Cable Data", "+ Input", "JB-1"}) {
        EXPECT_NE(wiring.find(text), std::string::npos) << text;
    }
    EXPECT_NE(pageText(2).find("TT-601.4"), std::string::npos);
    std::string parameters;
    // A block may land on any parameter page depending on the heights above it, so the pages are
    // searched as one text.
    for (int page = parameterPage; page < modbusPage; ++page) parameters += pageText(page);
    for (const char* block : {"Qel-1101 LS-101", "Qel-1108 LS-200", "Qel-3104 PT-302 (2)", "Qel-5104 TT-601 (2)"}) {
        EXPECT_NE(parameters.find(block), std::string::npos) << block;
    }

    // The pages as pictures, for a person.
    if (fs::exists("/usr/bin/pdftoppm")) {
        // pdftoppm appends the page number, padded to the digits of the last page, so the name
        // ending in -1 holds only while the document has fewer than ten pages.
        RunCommand("pdftoppm -r 60 -png '" + pdf.string() + "' '" + (dir / "station-documentation").string() + "'");
        EXPECT_TRUE(fs::exists(dir / "station-documentation-1.png"));
    }
}

// A station of the three switch amplifier kinds, the modules themselves (not stand-ins): their
// parameter and value blocks read back from the PDF.
// The station's documentation rendered to <name>.pdf in the test output (its pages also as PNG
// beside it, for a person to look at); the text of its parameter pages, empty when it has fewer
// than three pages.
std::string ParameterPagesText(PrintStation& station, const std::string& name) {
    CStationPrint print;
    const fs::path dir = qz::testing::TestOutputDir("ui");
    const fs::path pdf = dir / (name + ".pdf");
    const int pages = RenderStation(station, print, pdf);
    // Also covers the 0 of a failed rendering. Callers assert that the text is not empty, which
    // turns either case into a test failure.
    if (pages < 3) return {};
    std::string parameters;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = PageText(pdf, page);
        // Picks the pages by their content, not their number, so it works however many wiring
        // pages come first.
        if (text.find("Parameters") != std::string::npos) parameters += text;
    }
    if (fs::exists("/usr/bin/pdftoppm")) {
        RunCommand("pdftoppm -r 100 -png '" + pdf.string() + "' '" + (dir / name).string() + "'");
        EXPECT_TRUE(fs::exists(dir / (name + "-1.png")));
    }
    return parameters;
}

// Puts the module into the station at the slot with the TAG, its channels TAG.1, TAG.2 ...
void AddTagged(PrintStation& station, CModul* modul, int slot, const char* tag, int channels) {
    // The channel count must not exceed what the module has, since each channel is dereferenced;
    // callers pass the module's own count. The slot must be set too, as the tests later fetch
    // modules with GetModulAtSlot.
    modul->SetSlot(slot);
    modul->SetTagNo(tag);
    for (int c = 0; c < channels; ++c) {
        CString text;
        text.Format("%s.%d", tag, c + 1);
        modul->GetChannel(c)->SetTagNo(text);
    }
    station.list.AddTail(modul);
}

TEST(StationPrintPdf, SwitchAmplifierBlocksReadBack) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    plat::VirtualClock clock(0, SYSTEMTIME{2004, 3, 5, 5, 10, 0, 0, 0});
    plat::ScopedInstall<plat::IClock> installed(plat::g_clock, &clock);
    PrintStation station(8107, 16);
    struct Module {
        CModul* modul;
        int slot, code;
        const char* tag;
    };
    for (const Module& m : {Module{new CModulSwitchAmp2, 1, 1101, "LS-101"}, Module{new CModulSwitchAmp2, 2, 1001, "LS-102"},
                            Module{new CModulSwitchAmp3, 3, 1102, "LS-103"}, Module{new CModulSwitchAmp3, 4, 1002, "LS-104"},
                            Module{new CModulSwitchAmp8, 5, 1108, "LS-105"}}) {
        // Codes 11xx keep the type the constructor gave: 1101 / 100 = 11. For 1001 and 1002 the
        // quotient is 10, so the type is set explicitly, before the channel count is read.
        if (m.code / 100 != 11) m.modul->SetTyp(WORD(m.code));
        AddTagged(station, m.modul, m.slot, m.tag, m.modul->GetBinChannelCount());
    }
    // The static casts here are valid only because the list above put these very classes into
    // slots 3 and 5; change both together.
    auto& amp3 = static_cast<CModulSwitchAmp3&>(*station.list.GetModulAtSlot(3));
    amp3.GetChannel2()->SetAMode(1);
    amp3.GetChannel2()->SetSimulationValue(1);
    amp3.GetChannel2()->SetSimulationStatus(0);
    amp3.GetChannel3()->SetDelayOn(250);
    // An inactive module has its slot marked with an asterisk, which the expected "*4" checks.
    station.list.GetModulAtSlot(4)->SetActive(FALSE);
    static_cast<CModulSwitchAmp8&>(*station.list.GetModulAtSlot(5)).GetChannel2()->SetContactMode(1);

    const std::string parameters = ParameterPagesText(station, "switch-amplifiers");
    // Without this stop, empty text would satisfy the check at the end that "1002 (X)" is absent.
    ASSERT_FALSE(parameters.empty());
    SCOPED_TRACE(parameters);
    for (const char* text : {"Binary Input", "Qel-1001 / 1101", "Qel-1002 / 1102", "Qel-1008 / 1108", "(* = inactive)",
                             "LS-101.2", "LS-104.3", "LS-105.8", "1101 (X)", "1002", "1108 (X)", "*4", "1 / OK",
                             "0 / nOK", "250", "Simul.", "normal / Initiator", "normal / 24 V"}) {
        EXPECT_NE(parameters.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(parameters.find("1002 (X)"), std::string::npos);
}

// The five temperature converter classes print both their tables: the common analog table and
// their own parameter table with sensor, ranges and units.
TEST(StationPrintPdf, TemperatureConverterBlocksReadBack) {
    if (!qz::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
    plat::VirtualClock clock(0, SYSTEMTIME{2004, 3, 5, 5, 10, 0, 0, 0});
    plat::ScopedInstall<plat::IClock> installed(plat::g_clock, &clock);
    PrintStation station(8107, 16);
    struct Module {
        CModul* modul;
        int slot;
        const char* tag;
    };
    for (const Module& m : {Module{new CModulTempA, 1, "TT-101"}, Module{new CModulTempB, 2, "TT-102"},
                            Module{new CModulTempC, 3, "TT-103"}, Module{new CModulTempD, 5, "TT-105"},
                            Module{new CModulTempE, 7, "UT-107"}}) {
        AddTagged(station, m.modul, m.slot, m.tag, m.modul->GetNumOfAnaChannel());
    }
    // A reference cast throws if slot 1 ever holds a module outside this base class, so the test
    // fails here rather than on wrong text.
    auto& rtd = dynamic_cast<CModulTempBase&>(*station.list.GetModulAtSlot(1));
    // These values come back formatted with two decimals and a unit: -200.0 as -200.00°C and 12.5
    // as 12.50Ohm.
    rtd.GetThermoChannel(0)->SetLowerRange(-200.0f);
    rtd.GetThermoChannel(0)->SetMeasurementMethode(0);
    rtd.GetThermoChannel(0)->SetReferenceValue(12.5f);
    station.list.GetModulAtSlot(2)->SetActive(FALSE);

    const std::string parameters = ParameterPagesText(station, "temperature-converters");
    ASSERT_FALSE(parameters.empty());
    SCOPED_TRACE(parameters);
    for (const char* text : {"Temperature-Converter", "Voltage-Converter", "Qel-5001 / 5101(X)", "Qel-5002 / 5102(X)",
                             "Qel-5004 / 5104(X)", "Qel-5005 / 5105(X)", "Qel-5006 / 5106(X)", "TT-101.1", "TT-105.4",
                             "UT-107.1", "*2", "2-wire", "4-wire", "ext.", "int.", "Pt 100", "-200.00\u00B0C",
                             "12.50Ohm", "10.00Volt", "1000.00\u00B0C", "1.25", "2.37", "3.50"}) {
        EXPECT_NE(parameters.find(text), std::string::npos) << text;
    }
}

}  // namespace
