// CModul: printout tables (cells, fitted cells, the analog channel table, the Modbus blocks).
#include <map>
#include <optional>

#include "model/tests/ModulTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"

namespace modultest {
namespace {

// A printout with y growing upward, one device pixel per unit, text in Arial -30 (characters
// 15 units wide, 30 high).
class ModulPrintTest : public ModulTest {
protected:
    // The extents 1 and -1 turn the y axis round: logical y -250 is recorded as device y 250, and
    // At() turns it back. The font and the alignment are selected here because the cell methods
    // draw with what the caller has set in the DC.
    void SetUp() override {
        ModulTest::SetUp();
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(1, -1);
        font.CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        dc.SelectObject(&font);
        dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    }
    // Borders and frames are recorded along with the texts. Filtering them out lets the tests
    // index texts in drawing order.
    std::vector<plat::DrawOp> Texts() const {
        std::vector<plat::DrawOp> texts;
        for (const plat::DrawOp& op : device.Ops()) {
            if (op.kind == plat::DrawKind::Text) texts.push_back(op);
        }
        return texts;
    }
    std::vector<std::string> TextStrings() const {
        std::vector<std::string> texts;
        for (const plat::DrawOp& op : Texts()) texts.push_back(op.text);
        return texts;
    }
    // Logical position of a text's reference point.
    static CPoint At(const plat::DrawOp& op) { return CPoint(op.ref.x, -op.ref.y); }

    // Must stay before dc, which is constructed on it and destroyed before it.
    plat::RecordingBackend device{plat::DeviceCaps::Screen(2000, 2000)};
    CDC dc{device};
    CFont font;
};

TEST_F(ModulPrintTest, HorizontalCellLines) {
    CTestModul m;
    const CRect cell(100, -200, 300, -300);  // centre (200, -250), height -100
    // The five calls give 1, 2, 2, 3 and 1 texts, nine in all, because lines that are empty or
    // blank are not drawn. The number of lines left also chooses the layout.
    m.PrintTableCell(&dc, cell, "one", "", " ", FALSE, 7);
    m.PrintTableCell(&dc, cell, "one", "two", "", FALSE, 7);
    m.PrintTableCell(&dc, cell, "one", " ", "three", FALSE, 7);
    m.PrintTableCell(&dc, cell, "one", "two", "three", FALSE, 7);
    m.PrintTableCell(&dc, cell, "left", "", "", FALSE, TA_LEFT);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 9u);
    // One line: (-200 - 300 - 30) / 2 = -265, half the font height below the centre so that the
    // baseline text looks centred.
    EXPECT_EQ(At(texts[0]), CPoint(200, -265));  // (top + bottom - 30) / 2
    // The height is negative and the division truncates toward zero: -100 / 8 = -12, so the upper
    // line is at -250 + 12 = -238. The lower one is at -250 + (-300 / 8) = -250 - 37 = -287.
    EXPECT_EQ(At(texts[1]), CPoint(200, -238));  // centre - height / 8
    EXPECT_EQ(At(texts[2]), CPoint(200, -287));  // centre + 3 height / 8
    EXPECT_EQ(texts[3].text, "one");             // a blank line counts as absent
    EXPECT_EQ(texts[4].text, "three");
    EXPECT_EQ(At(texts[4]), CPoint(200, -287));
    EXPECT_EQ(At(texts[5]), CPoint(200, -238));
    EXPECT_EQ(At(texts[6]), CPoint(200, -262));  // centre + height / 8
    EXPECT_EQ(At(texts[7]), CPoint(200, -287));
    EXPECT_EQ(At(texts[8]), CPoint(105, -265));  // left + 5
    for (const plat::DrawOp& t : texts) {
        ASSERT_TRUE(t.clip.has_value()) << t.text;
        // The clip is recorded in device units, so the cell's y from -200 to -300 appears as 200
        // to 300.
        EXPECT_EQ(CRect(*t.clip), CRect(100, 200, 300, 300)) << "clipped to the cell";
    }
    EXPECT_EQ(texts[8].align, TA_BASELINE | TA_LEFT) << "the old baseline bit with the argument";
    EXPECT_EQ(dc.GetTextAlign(), TA_BASELINE | TA_CENTER) << "restored";
}

TEST_F(ModulPrintTest, VerticalCellLinesAndTheRightBorder) {
    CTestModul m;
    const CRect cell(100, -200, 300, -300);  // centre x 200, width 200
    // With the vertical flag the lines are spread along x instead of y, and the text is centred on
    // the cell's y.
    m.PrintTableCell(&dc, cell, "one", "", "", TRUE, 7);
    m.PrintTableCell(&dc, cell, "one", "two", "", TRUE, 7);
    m.PrintTableCell(&dc, cell, "one", "two", "three", TRUE, 7);
    m.PrintTableCell(&dc, cell, "low", "", "", TRUE, TA_LEFT);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 7u);
    // (100 + 300 + 30) / 2 = 215.
    EXPECT_EQ(At(texts[0]), CPoint(215, -250));  // (left + right + h) / 2
    // Two lines are not spaced like the first two of three: 200 - 200 / 10 = 180 and 200 + 6 * 200
    // / 20 = 260.
    EXPECT_EQ(At(texts[1]), CPoint(180, -250));  // centre - width / 10
    EXPECT_EQ(At(texts[2]), CPoint(260, -250));  // centre + 6 width / 20
    // Three lines stand at -1/8, +1/8 and +3/8 of the width from the centre: 200 - 25, 200 + 25
    // and 200 + 75.
    EXPECT_EQ(At(texts[3]), CPoint(175, -250));
    EXPECT_EQ(At(texts[4]), CPoint(225, -250));
    EXPECT_EQ(At(texts[5]), CPoint(275, -250));
    EXPECT_EQ(At(texts[6]), CPoint(215, -295));  // bottom + 5
    size_t borders = 0;
    for (const plat::DrawOp& op : device.Ops()) {
        if (op.kind != plat::DrawKind::Polyline) continue;
        ++borders;
        ASSERT_EQ(op.points.size(), 2u);
        EXPECT_EQ(op.points[0].x, 300);
        EXPECT_EQ(op.points[1].x, 300);
        EXPECT_EQ(op.points[0].y, 200);
        EXPECT_EQ(op.points[1].y, 300);
    }
    // One border for each of the four calls, however many lines the cell holds.
    EXPECT_EQ(borders, 4u);
}

TEST_F(ModulPrintTest, FittedCellShrinksOnlyWhenTooWide) {
    CTestModul m;
    // 10 characters of 15 units = 150.
    m.PrintTableCellFitted(&dc, CRect(0, 0, 150, -50), "0123456789", 30);
    // The last argument is the font height to start from when the text is too wide. A character is
    // half as wide as the font is high, so the height goes down from 30 until 10 characters fit
    // into 100, which is at 20. Starting from 16 they need only 80 and nothing is reduced.
    m.PrintTableCellFitted(&dc, CRect(0, 0, 100, -50), "0123456789", 30);
    m.PrintTableCellFitted(&dc, CRect(0, 0, 100, -50), "0123456789", 16);
    m.PrintTableCellFitted(&dc, CRect(0, 0, 5, -50), "0123456789", 30);
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].font.height, -30) << "fits: the current font";
    EXPECT_EQ(texts[0].align, TA_BASELINE | TA_CENTER);
    EXPECT_EQ(texts[1].font.height, -20) << "10 x 10 = 100 fits";
    EXPECT_EQ(texts[1].font.face, "Arial");
    EXPECT_EQ(texts[2].font.height, -16) << "the given height first: it fits at once";
    EXPECT_EQ(texts[3].font.height, -1) << "nothing fits: the smallest font, and the loop ends";
    // The smaller fonts belong to the call, so the DC must not keep one of them selected after it
    // returns.
    EXPECT_EQ(dc.GetCurrentFont(), &font) << "the caller's font is selected again";
}

TEST_F(ModulPrintTest, AnalogTableHeaderMovesTheCursorCellByCell) {
    CTestModul m;
    // Only the right edge, top and bottom matter at the start: each cell begins at the cursor's
    // right edge and moves the cursor onto itself. The first cell is 70 wide and runs from 200 to
    // 270.
    CRect cursor(0, -100, 200, -400);
    EXPECT_EQ(m.PrintAnalogTableHeader(&dc, cursor), 1);
    EXPECT_EQ(cursor, CRect(1190, -100, 1290, -400));
    // The nine cell widths add up to this: 70 + 130 + 180 + 130 + 180 + 100 + 100 + 100 + 100 =
    // 1090, the way from x 200 to the last border at 1290.
    EXPECT_EQ(m.GetPrintTableWidth(0), 1090);
    const std::vector<std::string> expected = {
        "Channel", "Operating Mode", "Simulation value", "(in %)", "Data/Status", "Error handling", "(-value)",
        "Substitute value", "(in %)", "Data/Status", "Scaling", "begin. of range value", "Scaling",
        "full scale value", "min. value", "max. value"};
    EXPECT_EQ(TextStrings(), expected);
    // Cell borders at the right edge of each cell.
    std::vector<int> borders;
    for (const plat::DrawOp& op : device.Ops()) {
        if (op.kind == plat::DrawKind::Polyline) borders.push_back(op.points[0].x);
    }
    EXPECT_EQ(borders, (std::vector<int>{270, 400, 580, 710, 890, 990, 1090, 1190, 1290}));
}

TEST_F(ModulPrintTest, AnalogTableRows) {
    CTestModul m(0, 3);
    auto* ch0 = static_cast<CAnalogChannel*>(m.GetChannel(0));
    auto* ch2 = static_cast<CAnalogChannel*>(m.GetChannel(2));
    ch2->SetAMode(1);
    ch2->SetSimulationValue(12.5);
    ch2->SetSimulationStatus(2);
    ch2->SetFMode(1);
    ch2->SetFailSafeValue(3.25);
    ch2->SetFailSafeStatus(0);
    ch2->SetLowerScaleLimit(1000);
    // An empty cursor at x 0, so its right edge after the row is the table width, 1090.
    CRect cursor(0, 0, 0, -50);
    EXPECT_EQ(m.PrintAnalogTableRows(&dc, cursor, ch0), 1);
    EXPECT_EQ(cursor.right, 1090);
    // Seven texts for nine cells: without simulation and substitute value those two cells stay
    // empty, and an empty line draws no text.
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"0", "normal", "current", "10000", "50000", "0", "60000"}));

    device.Clear();
    cursor = CRect(0, 0, 0, -50);
    m.PrintAnalogTableRows(&dc, cursor, ch2);
    // Values have two decimals and are padded to five characters, which gives the blank before
    // 3.25. Simulation status 2 prints nOK, substitute status 0 prints OK.
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"2", "Simul.", "12.50 / nOK", "substitute", " 3.25 / OK",
                                                       "1000", "50000", "0", "60000"}));

    device.Clear();
    // Both values are still set in the channel, but the modes Manu. and last do not print them.
    ch2->SetAMode(2);
    ch2->SetFMode(2);
    // The cursor is not reset here, since only the strings are compared.
    m.PrintAnalogTableRows(&dc, cursor, ch2);
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"2", "Manu.", "last", "1000", "50000", "0", "60000"}));

    device.Clear();
    ch2->SetAMode(1);
    ch2->SetSimulationWithStatus(0);
    ch2->SetFMode(7);
    m.PrintAnalogTableRows(&dc, cursor, ch2);
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"2", "Simul.", "12.50 / ", "1000", "50000", "0", "60000"}))
        << "without status no status text; unknown error handling empty";
}

TEST_F(ModulPrintTest, ModbusTitleAndTableHead) {
    CTestModul m;
    // The return value is the height used. The caller subtracts it from y to get the top of the
    // next block: -100 - 100 = -200.
    EXPECT_EQ(m.PrintModbusTitle(&dc, -100), 100);
    EXPECT_EQ(TextStrings(), (std::vector<std::string>{"MODBUS addresses"}));
    // The filled frame is drawn first; drawn after the title it would cover it.
    const plat::DrawOp frame = device.Ops().front();
    EXPECT_EQ(frame.kind, plat::DrawKind::Rectangle);
    EXPECT_EQ(CRect(frame.rect), CRect(140, 100, 1840, 200));
    EXPECT_EQ(frame.pen.width, 5);
    EXPECT_EQ(frame.brush.color, RGB(224, 224, 224));
    EXPECT_EQ(Texts()[0].font.face, "Arial");

    const std::pair<int, const char*> kinds[] = {
        {1, "Ain:      (Fct-codes: 4=Read)"},
        {2, "Aout:      (Fct-codes: 3=Read / 6=Single Write / 16=Multiple Write)"},
        {3, "Din:      (Fct-codes: 2=Read)"},
        {4, "Dout:      (Fct-codes: 1=Read / 5=Single Write / 15=Multiple Write"},
    };
    for (const auto& [kind, title] : kinds) {
        device.Clear();
        // The height is the same for all four kinds: the kind changes the title line, not the
        // table head.
        EXPECT_EQ(m.PrintModbusTable(&dc, kind, -200), 150);
        EXPECT_EQ(TextStrings(), (std::vector<std::string>{title, "Slot", "Loop", "TAG-No.", "Device", "Name",
                                                           "MODBUS addresses", "Addr.by direct addressing ",
                                                           "Addr. by use of fct-codes"}))
            << kind;
    }
    device.Clear();
    m.PrintModbusTable(&dc, 5, -200);
    EXPECT_EQ(TextStrings().front(), "Slot") << "no title for an unknown kind";
}

struct ModbusCase {
    WORD typ;
    int in, out;
    int channel;
    const char* item;
    const char* direct;  // "" when the cell stays empty
    const char* function;
};

// The columns of the address row by the x of their centre.
std::map<int, std::string> RowCells(const std::vector<plat::DrawOp>& texts) {
    static const std::map<int, int> columns = {{180, 0}, {390, 1}, {630, 2}, {770, 3}, {1090, 4}, {1590, 5}};
    std::map<int, std::string> cells;
    // Texts at other x positions are skipped, and a later text at the same x replaces an earlier
    // one. A column without text has no entry, so reading it with [] gives an empty string, which
    // is what the tests expect for an empty cell.
    for (const plat::DrawOp& t : texts) {
        const auto c = columns.find(t.ref.x);
        if (c != columns.end()) cells[c->second] = t.text;
    }
    return cells;
}

TEST_F(ModulPrintTest, ModbusAddressRowsByTypeCode) {
    // For bits the function address is (byte - 1) * 8 plus the channel's bit: byte 2, channel 1
    // with two bits each gives 8 + 2 = 10. For registers it is (byte - 65) / 2 plus the channel:
    // byte 67, channel 3 gives 1 + 3 = 4, and byte 66 still gives 0. The direct address adds the
    // start of its area, 1, 10001, 30001 or 40001, so these become 10011 and 30005. On a valve,
    // channel 0 is the output, and the inputs after it take their address from the input offset.
    const ModbusCase cases[] = {
        {1101, 2, 0, 0, "In Ch1", "10009", "8"},  // switch amplifier: two bits per channel
        {1101, 2, 0, 1, "In Ch2", "10011", "10"},
        {1102, 1, 0, 2, "In Ch3", "10005", "4"},
        {1101, 1, 0, 3, "", "10007", "6"},
        {1101, 0, 0, 0, "In Ch1", "", ""},  // unmapped: no address
        {1008, 1, 0, 9, "In Ch10", "10019", "18"},
        {1308, 3, 0, 4, "In Ch5", "10025", "24"},
        {2101, 3, 2, 0, "Out V", "9", "8"},  // valve from the outputs
        {2101, 3, 2, 1, "In Ch1", "10019", "18"},
        {2213, 3, 2, 2, "In Ch2", "10021", "20"},
        {2002, 3, 0, 0, "Out V", "", ""},
        {2002, 3, 0, 1, "In Ch1", "10019", "18"},
        {2005, 3, 2, 0, "Out V", "", ""},  // names only
        {2005, 3, 2, 1, "In Ch1", "", ""},
        {3101, 65, 0, 0, "", "30001", "0"},  // registers from byte 65
        {3101, 65, 0, 1, "", "30002", "1"},
        {3305, 69, 0, 0, "", "30003", "2"},
        {1003, 66, 0, 0, "", "30001", "0"},
        {5206, 67, 0, 3, "", "30005", "4"},
        {3101, 0, 0, 0, "", "", ""},  // unmapped or below the register area
        {3101, 64, 0, 1, "", "", ""},
        {5003, 65, 0, 0, "", "", ""},
        {4105, 0, 65, 2, "", "40003", "2"},
        {4302, 0, 71, 0, "", "40004", "3"},
        {4001, 65, 10, 0, "", "", ""},
        {6101, 0, 1, 0, "Out R1", "1", "0"},
        {6301, 0, 2, 1, "Out R2", "10", "9"},
        {6101, 0, 1, 2, "", "3", "2"},
        {6105, 0, 2, 3, "Out Ch4", "15", "14"},
        {6315, 0, 1, 0, "Out Ch1", "1", "0"},
        {6105, 0, 0, 0, "Out Ch1", "", ""},
        {6201, 0, 1, 0, "Out R1", "1", "0"},
        {3304, 65, 0, 1, "", "30002", "1"},
        {4304, 0, 67, 0, "", "40002", "1"},
        {6007, 0, 1, 0, "", "", ""},  // codes the factory never builds
        {6002, 0, 1, 0, "", "", ""},
        {6302, 0, 1, 0, "", "", ""},
        {2012, 3, 2, 0, "", "", ""},
        {8101, 65, 65, 0, "", "", ""},
    };
    for (const ModbusCase& c : cases) {
        // Two channels for every case, although rows up to channel 9 are printed: item and
        // addresses follow from the type code, the offsets and the channel number, not from the
        // channel objects.
        CTestModul m(2, 0);
        m.SetSlot(4);
        m.SetTypeCode(c.typ, std::to_string(c.typ).c_str());
        m.SetMapOffsetIn(c.in);
        m.SetMapOffsetOut(c.out);
        device.Clear();
        // A row is 50 high, also when its address cells stay empty.
        EXPECT_EQ(m.PrintModbusAddresses(&dc, c.channel, -300), 50);
        std::map<int, std::string> cells = RowCells(Texts());
        const std::string what = std::to_string(c.typ) + " channel " + std::to_string(c.channel);
        EXPECT_EQ(cells[0], "4") << what;
        EXPECT_EQ(cells[2], "Qel-" + std::to_string(c.typ)) << what;
        EXPECT_EQ(cells[3], c.item) << what;
        EXPECT_EQ(cells[4], c.direct) << what;
        EXPECT_EQ(cells[5], c.function) << what;
    }
}

TEST_F(ModulPrintTest, ModbusBlocksPlaceTheirTextsWhateverTheCallersAlignment) {
    CTestModul m(2, 0);
    m.SetTypeCode(1101, "1101");
    m.SetMapOffsetIn(1);
    // Differs from the fixture's alignment in both directions, so a block that relied on the
    // caller's setting would place its texts wrongly.
    dc.SetTextAlign(TA_TOP | TA_LEFT);
    m.PrintModbusTable(&dc, 3, -100);
    m.PrintModbusAddresses(&dc, 0, -250);
    for (const plat::DrawOp& t : Texts()) {
        EXPECT_EQ(t.align & TA_VERTMASK, TA_BASELINE) << t.text;
    }
    // Byte 1, channel 0 is bit 0, hence 10001. The row is printed after the table head, so its
    // text is the one RowCells keeps for the column.
    EXPECT_EQ(RowCells(Texts())[4], "10001");
    EXPECT_EQ(dc.GetTextAlign(), TA_TOP | TA_LEFT) << "restored";
}

TEST_F(ModulPrintTest, ModbusRowNamesTheChannelTagOrTheModuleTag) {
    CTestModul m(2, 0);
    m.SetZun(TRUE);
    m.SetTypeCode(1201, "1201");
    m.SetTagNo("MODULE");
    m.GetChannel(1)->SetTagNo("LOOP-2");
    // The name depends on whether the channel exists, not on whether its TAG is filled: index 2 is
    // past the two channels and falls back to the module, while channel 0 exists and prints its
    // own empty TAG.
    m.PrintModbusAddresses(&dc, 1, -300);
    EXPECT_EQ(RowCells(Texts())[1], "LOOP-2");
    EXPECT_EQ(RowCells(Texts())[2], "Zun-1201");
    device.Clear();
    m.PrintModbusAddresses(&dc, 2, -300);
    EXPECT_EQ(RowCells(Texts())[1], "MODULE") << "beyond the channels: the module's TAG";
    device.Clear();
    m.PrintModbusAddresses(&dc, 0, -300);
    EXPECT_EQ(RowCells(Texts())[1], "") << "a channel without TAG prints it empty";
}

}  // namespace
}  // namespace modultest
