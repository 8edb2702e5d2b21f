// The station printout on a recording device: page sequence, header, title block, wiring bands,
// parameter pages and Modbus pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "platform/base/Clock.h"
#include "testing/platform/SourceDir.h"
#include "testing/platform/VirtualClock.h"
#include "ui/tests/PrintTestSupport.h"

namespace {

using qz::testing::CStandInModul;
using qz::testing::PrintDc;
using qz::testing::PrintStation;

// The comparison is on whole strings, so "1" matches a text that is exactly "1" and not "12" or
// "1of1".
bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- page sequence, header and title block ----

struct SequenceCase {
    int commUnitCode;
    int slots;
    // Expected result, given as a literal so that the page count is checked against something
    // other than the formula: 8 slots give 1, 16 slots give 2.
    int wiringPages;
    bool modbusPages;
};

TEST(StationPrintSequence, WiringThenParameterThenModbusPagesOnlyForModbus) {
    for (const SequenceCase& c : {SequenceCase{8107, 8, 1, true}, SequenceCase{8107, 16, 2, true},
                                  SequenceCase{8111, 16, 2, true}, SequenceCase{8105, 8, 1, false},
                                  SequenceCase{8105, 16, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "code " << c.commUnitCode << ", " << c.slots << " slots");
        PrintStation station(c.commUnitCode, c.slots);
        // Every case gets the same two Modbus entries, so a count of zero for the 8105 comes from
        // its code and not from a lack of addresses to print.
        station.Add(1, 1101).modbus = {{3, 10001, 0, 0}, {3, 10002, 0, 1}};
        CStationPrint print;
        // The count has to run before the two getters below: they take no station, so what they
        // return depends on the list counted here.
        const int total = print.CountDocumentPages(&station.list);
        EXPECT_EQ(CStationPrint::CountWiringPages(&station.list), c.wiringPages);
        EXPECT_EQ(print.GetParameterPageCount(), 1);
        EXPECT_EQ(print.GetModbusPageCount(), c.modbusPages ? 1 : 0);
        // This is an assertion because total bounds the page loop. An 8107 with 16 slots gives 2 +
        // 1 + 1 = 4 pages, an 8105 with 8 slots gives 1 + 1 = 2.
        ASSERT_EQ(total, c.wiringPages + 1 + (c.modbusPages ? 1 : 0));
        for (int page = 1; page <= total; ++page) {
            // Each page gets its own recorder. With a shared one, the heading of an earlier page
            // could satisfy the check for a later one.
            PrintDc out;
            print.PrintPage(&out.dc, page, &station.list);
            // With two wiring pages, pages 1 and 2 are wiring, page 3 is parameters and page 4, if
            // counted, is Modbus.
            const char* kind = page <= c.wiringPages       ? "Wiring Documentation"
                               : page == c.wiringPages + 1 ? "Parameters"
                                                           : "Addresses for MODBUS";
            EXPECT_TRUE(out.Has(kind)) << "page " << page;
            EXPECT_TRUE(out.Has(std::to_string(page))) << "page number " << page;
        }
    }
}

TEST(StationPrintSequence, SlotCountsGiveCeilOfAnEighth) {
    // The values sit on both sides of a page border: 1 and 8 slots fill one page, 9 slots already
    // need a second, and 24 and 48 give exactly 3 and 6.
    for (int slots : {1, 8, 9, 24, 48}) {
        PrintStation station(8105, slots);
        EXPECT_EQ(CStationPrint::CountWiringPages(&station.list), (slots + 7) / 8) << slots;
    }
}

TEST(StationPrintHeader, ProjectTagPageNumberDateAndUser) {
    // SYSTEMTIME holds the day of the week before the day, so the first 5 is Friday and the second
    // is the fifth of March. The clock is declared ahead of its installation and therefore
    // outlives it.
    plat::VirtualClock clock(0, SYSTEMTIME{2004, 3, 5, 5, 10, 0, 0, 0});
    plat::ScopedInstall<plat::IClock> installed(plat::g_clock, &clock);
    PrintStation station(8105, 8, FALSE, 0);
    station.list.SetServiceBusAddress(17);
    station.unit->SetCable("LiYY 32x0,5");
    CStationPrint print;
    print.SetUserName("Miller");
    print.CountDocumentPages(&station.list);
    PrintDc out;
    print.PrintWiringPage(&out.dc, 1, 1, &station.list);
    // StringsIn takes logical coordinates, whose y values fall towards the bottom of the page. The
    // recorded operations used in later tests carry the same distances as positive numbers.
    const auto header = out.StringsIn(140, -140, 1840, -240);
    for (const char* text : {"Project name:", "Tank farm", "TAG-No. Comm Unit:", "CU-TAG", "Page:", "1"}) {
        EXPECT_TRUE(Contains(header, text)) << text;
    }
    const auto title = out.StringsIn(140, -2340, 1840, -2690);
    // The title block shows the date in two places, without leading zeros, hence a count rather
    // than a simple search.
    EXPECT_EQ(std::count(title.begin(), title.end(), std::string("5.3.2004")), 2);
    for (const char* text : {"Miller", "CU-TAG", "17", "LiYY 32x0,5", "Segments:", "1of1", "Wiring Documentation"}) {
        EXPECT_TRUE(Contains(title, text)) << text;
    }
}

TEST(StationPrintHeader, EmptyProjectNameStillShowsThePageNumber) {
    PrintStation station(8105, 8);
    station.unit->SetProjectName("");
    CStationPrint print;
    PrintDc out;
    // The header is printed without a preceding page count, so 12 can come only from the argument.
    print.PrintPageHeader(&out.dc, 12, station.unit);
    EXPECT_TRUE(out.Has("12"));
    EXPECT_FALSE(out.Has("Tank farm"));
}

TEST(StationPrintTitle, SegmentTexts) {
    struct Case {
        BOOL zun;
        int backplane, slots, page;
        const char* text;
    };
    // A page shows eight positions. On a 24-slot station with zun set, page 2 covers slots 9 to 16
    // and touches both segments, which gives "1/2of2"; page 1 lies wholly in the first and page 3
    // wholly in the second. Without zun the same 24 slots count as one segment.
    for (const Case& c : {Case{FALSE, 2, 24, 2, "1of1"}, Case{TRUE, 1, 24, 2, "1/2of2"}, Case{TRUE, 1, 24, 1, "1of2"},
                          Case{TRUE, 1, 24, 3, "2of2"},
                          // Fewer slots than a row, and a partly filled last row: counted whole.
                          Case{FALSE, 2, 16, 1, "1of1"}, Case{TRUE, 1, 18, 3, "2of2"}}) {
        PrintStation station(c.zun ? 8205 : 8105, c.slots, c.zun, c.backplane);
        EXPECT_EQ(std::string(CStationPrint::SegmentText(&station.list, c.page)), c.text)
            << "zun " << c.zun << " page " << c.page;
    }
}

TEST(StationPrintTitle, MissingLogoIsSilentAndAPresentOneIsDrawn) {
    PrintStation station(8105, 8);
    CStationPrint print;
    print.SetLogoDir("/nonexistent/dir");
    PrintDc out;
    print.PrintTitleBlock(&out.dc, 1, 1, &station.list);
    for (const plat::DrawOp& op : out.device.Ops()) {
        EXPECT_NE(op.kind, plat::DrawKind::Image);
    }

    print.SetLogoDir(CString(qz::testing::SourcePath("ui/data").c_str()));
    // Without clearing, the operations of the first title block would still be in the list
    // examined below.
    out.Clear();
    print.PrintTitleBlock(&out.dc, 1, 1, &station.list);
    int images = 0;
    for (const plat::DrawOp& op : out.device.Ops()) {
        if (op.kind != plat::DrawKind::Image) continue;
        ++images;
        // The picture is 378 units wide and 95 high, and its place lies inside the title block,
        // which spans 140 to 1840 across and 2340 to 2690 down.
        EXPECT_EQ(op.rect.left, 1380);
        EXPECT_EQ(op.rect.right, 1758);
        EXPECT_EQ(op.rect.top, 2480);
        EXPECT_EQ(op.rect.bottom, 2575);
    }
    // The loop checks positions only for images it finds, so the count is what proves that one was
    // drawn.
    EXPECT_EQ(images, 1);
}

// ---- wiring pages ----

TEST(StationPrintWiring, TwoSlotModuleAcrossPagesContinuesItsChannels) {
    // Sixteen slots make two pages. A module two slots wide that starts in slot 8 takes the last
    // position of page 1 and the first of page 2.
    PrintStation station(8105, 16);
    CStandInModul& wide = station.Add(8, 1108, 2);  // 8 channels, 16 terminals
    wide.SetTagNo("WIDE");
    CStationPrint print;
    PrintDc page1, page2;
    // The first number is the page count and stays 2 for both calls; the second selects the page.
    print.PrintWiringPage(&page1.dc, 2, 1, &station.list);
    print.PrintWiringPage(&page2.dc, 2, 2, &station.list);
    // Position 8 of page 1: the first half, channels 0..3, terminals 1..8.
    const auto first = page1.StringsIn(140, -2090, 220, -2340);
    EXPECT_EQ(first, (std::vector<std::string>{"0", "1", "2", "3"}));
    // Position 1 of page 2: the second half, channels 4..7; terminal numbers restart at 1.
    const auto second = page2.StringsIn(140, -350, 220, -590);
    EXPECT_EQ(second, (std::vector<std::string>{"4", "5", "6", "7"}));
    // The half on page 2 sits in slot 9 but is still labelled with the slot where the module
    // starts.
    EXPECT_TRUE(Contains(page2.StringsIn(620, -340, 700, -590), "A8"));
    const auto numbers = page2.StringsIn(920, -340, 1040, -590);
    EXPECT_EQ(numbers.size(), 8u);
    EXPECT_TRUE(Contains(numbers, "9"));  // the terminal's own text
    // Both bands are one slot high.
    auto bandHeights = [](const PrintDc& out, int top) {
        for (const plat::DrawOp& op : out.device.Ops()) {
            // A pen width of 5 picks out the band outlines among the rectangles. The top edge is a
            // positive device value: position n starts at 90 + 250 * n, so position 8 starts at
            // 2090.
            if (op.kind == plat::DrawKind::Rectangle && op.rect.top == top && op.pen.width == 5) {
                return op.rect.bottom - op.rect.top;
            }
        }
        return 0;
    };
    EXPECT_EQ(bandHeights(page1, 90 + 250 * 8), 250);
    EXPECT_EQ(bandHeights(page2, 90 + 250), 250);
}

TEST(StationPrintWiring, TwoSlotModuleInSlotsThreeAndFourIsOneBand) {
    PrintStation station(8105, 8);
    station.Add(3, 1108, 2);
    CStationPrint print;
    PrintDc out;
    print.PrintWiringPage(&out.dc, 1, 1, &station.list);
    std::vector<std::pair<int, int>> bands;
    for (const plat::DrawOp& op : out.device.Ops()) {
        // The range 340 to 2340 spans the eight positions of 250 units each, which keeps the
        // frames of the header above and the title block below out of the list.
        if (op.kind == plat::DrawKind::Rectangle && op.pen.width == 5 && op.rect.left == 140 && op.rect.top >= 340 &&
            op.rect.top < 2340) {
            bands.emplace_back(op.rect.top, op.rect.bottom);
        }
    }
    // Positions 1, 2, 3-4 (500 units), 5, 6, 7, 8.
    ASSERT_EQ(bands.size(), 7u);
    // Position 3 starts at 90 + 250 * 3 = 840 and position 4 ends at 90 + 250 * 5 = 1340, where
    // the band of position 5 begins.
    EXPECT_EQ(bands[2], std::make_pair(840, 1340));
    EXPECT_EQ(bands[3], std::make_pair(1340, 1590));
    const auto strings = out.Strings();
    // A merged band carries one label, that of its first slot.
    EXPECT_EQ(std::count(strings.begin(), strings.end(), std::string("A3")), 1);
}

TEST(StationPrintWiring, FourTerminalsNumberedOneTwoFourFiveInSixLines) {
    PrintStation station(8105, 8);
    CStandInModul& modul = station.Add(1, 1101);
    modul.SetTerminals({1, 2, 4, 5});
    // The cable arrays are indexed by the order of the terminals, not by their numbers: index 2 is
    // the third terminal, whose number is 4.
    modul.GetCableFrom()[2] = "JB-7";
    CStationPrint print;
    PrintDc out;
    print.PrintWiringPage(&out.dc, 1, 1, &station.list);
    // Band of position 1: y -340..-590, six lines of 250/6 units.
    auto lineOf = [](const plat::DrawOp& op) {
        const int centre = (op.origin.y - 340);
        return centre * 6 / 250;
    };
    std::map<std::string, int> lines;
    for (const plat::DrawOp& op : out.Texts()) {
        if (op.origin.x >= 920 && op.origin.x < 1040 && op.origin.y > 340 && op.origin.y < 590) lines[op.text] = lineOf(op);
    }
    EXPECT_EQ(lines, (std::map<std::string, int>{{"1", 0}, {"2", 1}, {"4", 3}, {"5", 4}}));
    // Designations of a 1101 and the cable-from text in the line of terminal 4.
    const auto designations = out.StringsIn(700, -340, 920, -590);
    EXPECT_EQ(designations, (std::vector<std::string>{"+ Input", "- Input", "+ Input", "- Input"}));
    for (const plat::DrawOp& op : out.Texts()) {
        if (op.text == "JB-7") {
            EXPECT_EQ(lineOf(op), 3);
        }
    }
}

// A hidden terminal keeps its designation in column A; its number and cable texts are left out.
TEST(StationPrintWiring, HiddenTerminalsKeepTheirDesignationButGetNoTexts) {
    PrintStation station(8105, 8);
    CStandInModul& modul = station.Add(1, 1101);
    // Bit n hides the terminal at index n, so 0x2 hides the second one, matching index 1 of the
    // cable arrays filled below.
    modul.hiddenTerminals = 0x2;
    modul.GetCableFrom()[1] = "HIDDEN";
    modul.GetCableName()[1] = "HIDDEN";
    modul.GetWireNo()[1] = "HIDDEN";
    modul.GetCableDescription()[1] = "HIDDEN";
    // A text on a visible terminal shows that the cable column is printed at all, so the absence
    // of "HIDDEN" means something.
    modul.GetCableFrom()[0] = "SHOWN";
    CStationPrint print;
    PrintDc out;
    print.PrintWiringPage(&out.dc, 1, 1, &station.list);
    EXPECT_FALSE(out.Has("HIDDEN"));
    EXPECT_TRUE(out.Has("SHOWN"));
    EXPECT_FALSE(Contains(out.StringsIn(920, -340, 1040, -590), "2"));
    EXPECT_EQ(out.StringsIn(700, -340, 920, -590), (std::vector<std::string>{"+ Input", "- Input", "+ Input", "- Input"}));
}

TEST(StationPrintWiring, EmptyListDrawsNothing) {
    CModulList empty;
    CStationPrint print;
    PrintDc out;
    // Nothing at all may reach the device, not even the header or the frame of the title block.
    print.PrintWiringPage(&out.dc, 1, 1, &empty);
    EXPECT_TRUE(out.device.Ops().empty());
}

TEST(StationPrintWiring, DesignationsByTypeCode) {
    qz::testing::ScopedStandInFamilies families;
    struct Case {
        int code;
        int terminal;
        const char* text;
    };
    // Terminals are counted from 0. A single space and an empty string are distinct results here:
    // 3101 gives " " at index 3, while 4103 gives "" at index 8, just past its last output.
    for (const Case& c : {Case{1101, 0, "+ Input"}, Case{1102, 2, "- Input"}, Case{1108, 16, "Information"},
                          Case{2105, 0, "+ Output"}, Case{3102, 3, "Signal + HART"}, Case{3101, 3, " "},
                          Case{3104, 2, "Signal"}, Case{3105, 2, "Signal + HART"}, Case{3204, 1, "(-) GND"},
                          Case{4103, 7, "- Output"}, Case{4103, 8, ""}, Case{5105, 1, "- Input"},
                          Case{5106, 0, " "}, Case{6101, 2, "n.o. R1"}, Case{6105, 13, "n.c. R1"},
                          Case{6105, 3, ""}, Case{6106, 1, "COM R1"}, Case{6112, 17, "Information"},
                          Case{9999, 0, ""}}) {
        CModulList list;
        POSITION pos = nullptr;
        CModul* modul = list.CreateModul(c.code, pos, FALSE);
        if (modul == nullptr) {
            CStandInModul standIn;
            standIn.SetTyp(WORD(c.code));
            EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(&standIn, c.terminal)), c.text) << c.code;
            continue;
        }
        EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(modul, c.terminal)), c.text)
            << c.code << " terminal " << c.terminal;
    }
}

TEST(StationPrintWiring, TemperatureDesignationsFollowTheMeasurementMethod) {
    qz::testing::ScopedStandInFamilies families;
    CStandInModul modul;
    modul.SetTyp(5101);
    // The method decides which terminal carries the CJC text: with 1 it is index 0 and index 1 is
    // a space, with 2 it is index 1.
    modul.SetMeasurement(1);
    EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(&modul, 0)), "CJC 3 (MX:6)");
    EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(&modul, 1)), " ");
    modul.SetMeasurement(2);
    EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(&modul, 1)), "CJC 4 (MX:5)");
    EXPECT_EQ(std::string(CStationPrint::TerminalDesignation(&modul, 3)), "RTD-Input");
}

}  // namespace
