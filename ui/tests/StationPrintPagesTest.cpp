// The parameter and Modbus address pages: page counts, the modules each page prints (from the
// calls the modules recorded) and the Modbus tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "modules/binary/CModulSwitchAmp3.h"
#include "ui/StationPrintDraw.h"
#include "ui/tests/PrintTestSupport.h"

namespace {

using qz::testing::CStandInModul;
using qz::testing::PrintDc;
using qz::testing::PrintStation;

// Which modules each parameter page printed values of: "CU" for the comm unit, else the slot,
// with "/2" for a second table.
std::vector<std::vector<std::string>> ModulesPerPage(CStationPrint& print, PrintStation& station) {
    const int rows = CStationPrint::CountWiringPages(&station.list);
    std::vector<std::vector<std::string>> pages;
    for (int p = 1; p <= print.GetParameterPageCount(); ++p) {
        for (POSITION pos = station.list.GetHeadPosition(); pos != nullptr;) {
            if (auto* m = dynamic_cast<CStandInModul*>(station.list.GetNext(pos))) m->calls.clear();
        }
        station.unit->calls.clear();
        PrintDc out;
        print.PrintParameterPage(&out.dc, rows, rows + p, &station.list);
        std::vector<std::string> printed;
        for (const std::string& call : station.unit->calls) {
            if (call.rfind("PrintValues", 0) == 0) printed.push_back("CU");
        }
        for (POSITION pos = station.list.GetHeadPosition(); pos != nullptr;) {
            auto* m = dynamic_cast<CStandInModul*>(station.list.GetNext(pos));
            if (m == nullptr) continue;
            for (const std::string& call : m->calls) {
                if (call.rfind("PrintValues", 0) != 0) continue;
                const bool second = call.size() > 3 && call.substr(call.size() - 3) == " 32";
                printed.push_back(std::to_string(m->GetSlot()) + (second ? "/2" : ""));
            }
        }
        pages.push_back(printed);
    }
    return pages;
}

using Pages = std::vector<std::vector<std::string>>;

TEST(ParameterPages, CommUnitTwoSwitchAmplifiersAndACounterOnOnePage) {
    PrintStation station(8105, 8);
    station.unit->printHeight = 300;
    station.Add(1, 1101);
    station.Add(2, 1101);
    station.Add(3, 1103);
    CStationPrint print;
    EXPECT_EQ(print.CountParameterPages(&station.list), 1);
    EXPECT_EQ(ModulesPerPage(print, station), (Pages{{"CU", "1", "2", "3", "3/2"}}));
    // The blocks follow each other down the page: block heads with their flags, values below.
    auto& counter = dynamic_cast<CStandInModul&>(*station.list.GetTail());
    EXPECT_EQ(counter.calls, (std::vector<std::string>{"PrintParameters -1355 0", "PrintValues -1655 0",
                                                       "PrintParameters -1720 32", "PrintValues -2020 32"}));
}

TEST(ParameterPages, AGroupFillingThePageExactlyStartsANewPage) {
    struct Case {
        int commUnitHeight;
        Pages pages;
    };
    // Comm unit block 300 + h, four 1101 rows 400 + their block head 315.
    for (const Case& c : {Case{1084, {{"CU", "1", "2", "3", "4"}}}, Case{1085, {{"CU"}, {"1", "2", "3", "4"}}}}) {
        PrintStation station(8105, 8);
        station.unit->printHeight = c.commUnitHeight;
        for (int slot = 1; slot <= 4; ++slot) station.Add(slot, 1101);
        CStationPrint print;
        EXPECT_EQ(print.CountParameterPages(&station.list), int(c.pages.size())) << c.commUnitHeight;
        EXPECT_EQ(ModulesPerPage(print, station), c.pages) << c.commUnitHeight;
    }
}

TEST(ParameterPages, ALargeGroupIsSplitAtModuleBoundaries) {
    PrintStation station(8105, 16);
    station.unit->printHeight = 300;
    for (int slot = 1; slot <= 10; ++slot) station.Add(slot, 1108);  // 400 units each
    CStationPrint print;
    EXPECT_EQ(print.CountParameterPages(&station.list), 3);
    EXPECT_EQ(ModulesPerPage(print, station),
              (Pages{{"CU", "1", "2"}, {"3", "4", "5", "6"}, {"7", "8", "9", "10"}}));
}

// Past the tenth page a group ends and the next begins on the following page: each page stops at
// the start of the next, so no module is printed twice.
TEST(ParameterPages, MoreThanFifteenPagesEachKnowItsEnd) {
    PrintStation station(8105, 48);
    station.unit->printHeight = 300;
    for (int slot = 1; slot <= 64; ++slot) station.Add(slot, 1108);
    // Five valve drivers (three channels, 150 units each) no longer fit beside the last two
    // switch amplifiers: their group begins page 18.
    for (int slot = 65; slot <= 69; ++slot) station.Add(slot, 2101);
    CStationPrint print;
    const int pages = print.CountParameterPages(&station.list);
    ASSERT_EQ(pages, 18);
    const Pages printed = ModulesPerPage(print, station);
    // Every module is printed once, in order, four to a page after the first.
    std::vector<std::string> all;
    for (const auto& page : printed) all.insert(all.end(), page.begin(), page.end());
    EXPECT_EQ(all.size(), 70u);
    EXPECT_EQ(printed[0], (std::vector<std::string>{"CU", "1", "2"}));
    for (int p = 1; p < 16; ++p) EXPECT_EQ(printed[size_t(p)].size(), 4u) << "page " << p + 1;
    EXPECT_EQ(printed[16], (std::vector<std::string>{"63", "64"})) << "the switch amplifiers' group ends here";
    EXPECT_EQ(printed[17], (std::vector<std::string>{"65", "66", "67", "68", "69"}));
}

TEST(ParameterPages, OnlyTheCommUnitIsCountedButDrawnBlank) {
    PrintStation station(8105, 8);
    station.unit->printHeight = 300;
    CStationPrint print;
    EXPECT_EQ(print.CountParameterPages(&station.list), 1);
    PrintDc out;
    print.PrintParameterPage(&out.dc, 1, 2, &station.list);
    EXPECT_TRUE(out.device.Ops().empty());
}

// The separator lines below the groups of a parameter page (3 units across the body, below its
// top edge): where the page went on after a block.
int GroupSeparators(const PrintDc& out) {
    int count = 0;
    for (const plat::DrawOp& op : out.device.Ops()) {
        if (op.kind == plat::DrawKind::Polyline && op.pen.width == 3 && op.points.size() == 2 &&
            op.points[0].x == ui::print::kLeft && op.points[1].x == ui::print::kRight &&
            op.points[0].y == op.points[1].y && -op.points[0].y < ui::print::kBodyTop) {
            ++count;
        }
    }
    return count;
}

// A comm unit printed 1801 units high or more ends its page after its own block; one up to 1800
// lets the page go on below it (the separator, then the next group, which here begins the next
// page); on a redundant station the page goes on to the second unit's values beside the first,
// and ends there when the first is tall.
TEST(ParameterPages, ATallCommUnitEndsItsPageUnlessContinued) {
    struct Case {
        int height;
        BOOL redundant;
        Pages pages;
        int separators;  // on the first page
    };
    const Case cases[] = {
        {1801, FALSE, {{"CU"}, {"1"}}, 0},
        {1800, FALSE, {{"CU"}, {"1"}}, 1},
        {1801, TRUE, {{"CU", "CU"}, {"1"}}, 0},
        {1000, TRUE, {{"CU", "CU"}, {"1"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height * 10 + c.redundant);
        PrintStation station(8105, 8);
        station.unit->printHeight = c.height;
        if (c.redundant) {
            auto* second = new qz::testing::CStandInCommUnit(FALSE);
            second->SetTyp(8105);
            second->printHeight = c.height;
            station.list.InsertAfter(station.list.GetHeadPosition(), second);
        }
        station.Add(1, 1101);
        CStationPrint print;
        print.SetRedundancy(c.redundant);
        ASSERT_EQ(print.CountParameterPages(&station.list), 2);
        Pages pages = ModulesPerPage(print, station);
        if (c.redundant) {
            // The second unit's values are recorded with the second unit.
            auto* second = dynamic_cast<qz::testing::CStandInCommUnit*>(station.list.GetAt(station.list.FindIndex(1)));
            PrintDc out;
            second->calls.clear();
            print.PrintParameterPage(&out.dc, 1, 2, &station.list);
            if (!second->calls.empty()) pages[0].push_back("CU");
        }
        EXPECT_EQ(pages, c.pages);
        PrintDc first;
        print.PrintParameterPage(&first.dc, 1, 2, &station.list);
        EXPECT_EQ(GroupSeparators(first), c.separators);
    }
}

// ---- Modbus pages ----

TEST(ModbusPages, FortyTwoAinEntriesMakeTwoPages) {
    PrintStation station(8107, 16);
    CStandInModul& analog = station.Add(1, 3101);
    for (int i = 0; i < 42; ++i) analog.modbus.push_back({1, 30001 + i, 0, i});
    CStationPrint print;
    ASSERT_EQ(print.CountModbusPages(&station.list), 2);
    EXPECT_EQ(print.GetModbusEntryCount(0), 42);
    const int rows = 2;
    auto channelsPrinted = [&](int q) {
        analog.calls.clear();
        PrintDc out;
        print.PrintModbusPage(&out.dc, rows, rows + print.GetParameterPageCount() + q, &station.list);
        std::vector<int> channels;
        for (const std::string& call : analog.calls) {
            if (call.rfind("PrintModbusAddresses ", 0) == 0) channels.push_back(std::stoi(call.substr(21)));
        }
        return channels;
    };
    const std::vector<int> first = channelsPrinted(1), second = channelsPrinted(2);
    ASSERT_EQ(first.size(), 37u);  // 42 rows less the title (2) and the table head (3)
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(second, (std::vector<int>{37, 38, 39, 40, 41}));
}

TEST(ModbusPages, TablesAreSortedByAddressThenSubAddress) {
    PrintStation station(8107, 16);
    station.Add(1, 1101).modbus = {{3, 10005, 1, 0}, {3, 10001, 0, 1}};
    station.Add(2, 1101).modbus = {{3, 10005, 0, 0}, {3, 10005, 1, 1}, {4, 7, 0, 0}};
    CStationPrint print;
    print.CountModbusPages(&station.list);
    const auto& din = print.GetModbusTable(2);
    ASSERT_EQ(din.size(), 4u);
    std::vector<std::tuple<int, int, int, int>> rows;
    for (const CModbusMapEntry& e : din) rows.emplace_back(e.m_nBitAddress, e.m_nSubAddress, e.m_nSlot, e.m_nValue);
    EXPECT_EQ(rows, (std::vector<std::tuple<int, int, int, int>>{
                        {10001, 0, 1, 1}, {10005, 0, 2, 2}, {10005, 1, 1, 1}, {10005, 1, 2, 2}}));
    EXPECT_EQ(print.GetModbusEntryCount(3), 1);
    // An empty table keeps one free entry.
    EXPECT_EQ(print.GetModbusEntryCount(0), 0);
    ASSERT_EQ(print.GetModbusTable(0).size(), 1u);
    EXPECT_EQ(print.GetModbusTable(0)[0].m_nSlot, 0);
}

TEST(ModbusPages, ProfibusOnlyQelStationHasNoTables) {
    PrintStation station(8107, 16);
    station.ProfibusOnly();
    station.Add(1, 1101).modbus = {{3, 10001, 0, 0}};
    CStationPrint print;
    EXPECT_EQ(print.CountModbusPages(&station.list), 0);
    EXPECT_EQ(print.GetModbusEntryCount(2), 0);
    // A second coupler in line redundancy brings them back.
    station.unit->GetBkParameter2()->SetStatus(1);
    EXPECT_EQ(print.CountModbusPages(&station.list), 1);
}

// A table of more than 200 entries keeps them all: every entry is printed once, the pages in
// ascending address order, the last page with the highest addresses.
TEST(ModbusPages, MoreThanTwoHundredEntriesWork) {
    PrintStation station(8107, 48);
    std::vector<CStandInModul*> moduls;
    // Slot s adds the addresses 30001 + 13 * (20 - s) ... + 12: the last slot has the lowest.
    for (int slot = 1; slot <= 20; ++slot) {
        CStandInModul& m = station.Add(slot, 3104);
        for (int i = 0; i < 13; ++i) m.modbus.push_back({1, 30001 + 13 * (20 - slot) + i, 0, i});
        moduls.push_back(&m);
    }
    CStationPrint print;
    ASSERT_EQ(print.CountModbusPages(&station.list), 8);
    ASSERT_EQ(print.GetModbusEntryCount(0), 260);
    std::vector<std::vector<int>> pages;  // the addresses each page printed, ascending
    for (int q = 1; q <= 8; ++q) {
        for (CStandInModul* m : moduls) m->calls.clear();
        PrintDc out;
        print.PrintModbusPage(&out.dc, 2, 2 + q, &station.list);
        std::vector<int> addresses;
        for (CStandInModul* m : moduls) {
            for (const std::string& call : m->calls) {
                if (call.rfind("PrintModbusAddresses ", 0) == 0) {
                    addresses.push_back(30001 + 13 * (20 - m->GetSlot()) + std::stoi(call.substr(21)));
                }
            }
        }
        std::sort(addresses.begin(), addresses.end());
        pages.push_back(addresses);
    }
    std::vector<int> all;
    for (const auto& page : pages) all.insert(all.end(), page.begin(), page.end());
    std::vector<int> expected(260);
    for (int i = 0; i < 260; ++i) expected[size_t(i)] = 30001 + i;
    EXPECT_EQ(all, expected) << "each entry once, page after page in address order";
    ASSERT_FALSE(pages.back().empty());
    EXPECT_EQ(pages.back().back(), 30260);
}

TEST(ParameterPages, RedundantCommUnitIsPrintedBesideTheFirst) {
    PrintStation station(8105, 8);
    station.unit->printHeight = 300;
    auto* second = new qz::testing::CStandInCommUnit(FALSE);
    second->SetTyp(8105);
    second->printHeight = 300;
    station.list.InsertAfter(station.list.GetHeadPosition(), second);
    station.Add(1, 1101);
    CStationPrint print;
    print.SetRedundancy(1);
    ASSERT_EQ(print.CountParameterPages(&station.list), 1);
    PrintDc out;
    print.PrintParameterPage(&out.dc, 1, 2, &station.list);
    // Both value blocks start at the same height; the second unit has no block head of its own.
    EXPECT_EQ(station.unit->calls, (std::vector<std::string>{"PrintParameters -240 0", "PrintValues -525 0"}));
    EXPECT_EQ(second->calls, (std::vector<std::string>{"PrintValues -525 0"}));
}

// The module blocks fill their frames with the brush the page has selected: hollow, so that the
// lines a block draws before its frame stay on the paper.
TEST(ParameterPages, ModuleBlocksAreFramedHollow) {
    PrintStation station(8105, 8);
    for (int slot : {1, 2}) {
        auto* modul = new CModulSwitchAmp3;
        modul->SetSlot(slot);
        station.list.AddTail(modul);
    }
    CStationPrint print;
    ASSERT_EQ(print.CountParameterPages(&station.list), 1);
    PrintDc out;
    print.PrintParameterPage(&out.dc, 1, 2, &station.list);
    int valueFrames = 0;
    for (const plat::DrawOp& op : out.device.Ops()) {
        if (op.kind != plat::DrawKind::Rectangle || op.rect.left != 140 || op.rect.right != 1840) continue;
        EXPECT_EQ(op.brush.style, UINT(BS_NULL)) << op.rect.top;
        if (op.pen.width == 1 && op.rect.bottom - op.rect.top == 150) ++valueFrames;
    }
    EXPECT_EQ(valueFrames, 2);
}

}  // namespace
