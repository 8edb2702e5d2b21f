// CModul: slot rectangles, hit test, the face decisions and the drawn face.
#include <ostream>

#include "model/tests/ModulTestSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"

// Checks how a module is placed and painted in a backplane picture. Most tests give a fresh
// CTestModul a layout and a slot, then compare a rectangle, a yes or no, or a pen and fill with
// literal values; the drawing tests run Draw on a FaceCanvas and read back the recorded
// operations. Tests that rely on the placed rectangle set the layout before SetSlot, which
// computes it. PrintTo shows a mismatched rectangle as two corners; gtest finds it through its
// argument's namespace, not through modultest.
inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace modultest {
namespace {

using ModulFaceTest = ModulTest;

// One call of CalcSlotRect with the module state it depends on. The initializers are positional,
// so a field added or moved here shifts the values in every row of the table.
struct SlotCase {
    const char* what;
    BOOL zun;
    // For the Qel line the low byte acts as the number of rows, and higher bits can shorten the
    // first row: 0x8304 is four rows with 16 slots in the first, 0x8604 four rows with 8. For the
    // Zun line the value moves the slots from 25 on and the first comm unit of a pair.
    int layout;
    int slot;
    int width;
    // Tells the two comm units of a pair apart. On the Qel line the redundant one stands one unit
    // width to the right, for example at 475 instead of 325 with one row.
    BOOL redundantUnit;
    // Matters for the Zun comm unit: with 1 the non-redundant unit moves left from 550 to 350,
    // while the redundant one takes the place at 550 that a single unit has.
    int redundancy;
    // In picture coordinates, where y grows upward from negative values: top is the larger number
    // (-140) and bottom the smaller (-640).
    CRect expected;
};

TEST_F(ModulFaceTest, SlotRectangles) {
    const SlotCase cases[] = {
        // Zun line: two rows of twelve slots, the comm unit left of them.
        {"Zun two-slot module in slot 5", TRUE, 1, 5, 2, FALSE, 0, {829, -140, 931, -640}},
        {"Zun slot 12, upper row", TRUE, 1, 12, 1, FALSE, 0, {1186, -140, 1237, -640}},
        {"Zun slot 13, lower row", TRUE, 1, 13, 1, FALSE, 0, {625, -740, 676, -1240}},
        {"Zun slot 25, layout 1", TRUE, 1, 25, 1, FALSE, 0, {625, -140, 676, -640}},
        {"Zun slot 25, layout 6", TRUE, 6, 25, 1, FALSE, 0, {1087, -140, 1138, -640}},
        {"Zun slot 37, layout 6", TRUE, 6, 37, 1, FALSE, 0, {1087, -740, 1138, -1240}},
        {"Zun comm unit", TRUE, 1, 0, 1, FALSE, 0, {550, -140, 625, -640}},
        {"Zun first comm unit of a pair", TRUE, 1, 0, 1, FALSE, 1, {350, -140, 425, -640}},
        {"Zun second comm unit of a pair", TRUE, 1, 0, 1, TRUE, 1, {550, -140, 625, -640}},
        {"Zun first comm unit of a pair, layout 6", TRUE, 6, 0, 1, FALSE, 1, {50, -140, 125, -640}},
        // Qel line with fewer than four rows: scaled by 1 - (rows - 1) / 4.
        {"Qel one row, slot 1", FALSE, 1, 1, 1, FALSE, 0, {475, -220, 577, -1220}},
        {"Qel one row, slot 9 after the gap", FALSE, 1, 9, 1, FALSE, 0, {1441, -220, 1543, -1220}},
        {"Qel one row, two-slot module", FALSE, 1, 1, 2, FALSE, 0, {475, -220, 679, -1220}},
        {"Qel two rows, slot 1", FALSE, 2, 1, 1, FALSE, 0, {400, -345, 477, -1095}},
        {"Qel three rows, slot 2", FALSE, 3, 2, 1, FALSE, 0, {376, -470, 427, -970}},
        {"Qel one row, comm unit", FALSE, 1, 0, 1, FALSE, 0, {325, -220, 475, -1220}},
        {"Qel one row, redundant comm unit", FALSE, 1, 0, 1, TRUE, 0, {475, -220, 625, -1220}},
        {"Qel two rows, comm unit", FALSE, 2, 0, 1, FALSE, 0, {287, -345, 400, -1095}},
        {"Qel without rows is drawn as one row", FALSE, 0, 1, 1, FALSE, 0, {475, -220, 577, -1220}},
        // Qel line with four or more rows: unscaled, a second row below the first 24 slots.
        {"Qel four rows, slot 9", FALSE, 4, 9, 1, FALSE, 0, {808, -140, 859, -640}},
        {"Qel four rows, slot 24", FALSE, 4, 24, 1, FALSE, 0, {1648, -140, 1699, -640}},
        {"Qel four rows, slot 25 starts the lower row", FALSE, 4, 25, 1, FALSE, 0, {325, -740, 376, -1240}},
        {"Qel short first row of 16, slot 16", FALSE, 0x8304, 16, 1, FALSE, 0, {1165, -140, 1216, -640}},
        {"Qel short first row of 16, slot 17", FALSE, 0x8304, 17, 1, FALSE, 0, {325, -740, 376, -1240}},
        {"Qel short first row of 8, slot 9", FALSE, 0x8604, 9, 1, FALSE, 0, {325, -740, 376, -1240}},
        {"Qel four rows, two-slot module", FALSE, 4, 1, 2, FALSE, 0, {325, -140, 427, -640}},
        {"Qel four rows, comm unit", FALSE, 4, 0, 1, FALSE, 0, {250, -140, 325, -640}},
        {"Qel four rows, redundant comm unit", FALSE, 4, 0, 1, TRUE, 0, {325, -140, 400, -640}},
    };
    for (const SlotCase& c : cases) {
        // A new module for each row, because CalcSlotRect keeps a nonzero layout; a reused one
        // would carry it into the row that passes layout 0.
        CTestModul m;
        m.SetZun(c.zun);
        m.SetWidth(c.width);
        m.SetIsRedundant(c.redundantUnit);
        m.redundancy = c.redundancy;
        EXPECT_EQ(m.CalcSlotRect(c.slot, c.layout), c.expected) << c.what;
    }
}

TEST_F(ModulFaceTest, LayoutWordIsStoredUnlessZero) {
    CTestModul m;
    // Called for its side effect: it stores the layout word in the module.
    m.CalcSlotRect(3, 0x8304);
    EXPECT_EQ(m.GetLayout(), 0x8304);
    m.CalcSlotRect(3, 0);
    EXPECT_EQ(m.GetLayout(), 0x8304);
    // Slot 17 tells the two outcomes apart: it opens the lower row only if the stored first row of
    // 16 is used.
    EXPECT_EQ(m.CalcSlotRect(17, 0), CRect(325, -740, 376, -1240)) << "the stored word is used";
}

// Covers the two effects of SetSlot: the rectangle follows from the layout set before it, and the
// terminal texts are rebuilt exactly once.
TEST_F(ModulFaceTest, SetSlotPlacesTheModuleAndRebuildsTerminalTexts) {
    struct Counting : CTestModul {
        // Counts calls instead of building texts. A call made while the base class is being
        // constructed would not reach this override, so the count covers SetLayout and SetSlot
        // alone.
        void InitTerminalTexts() override { ++calls; }
        int calls = 0;
    } m;
    m.SetLayout(4);
    m.SetSlot(9);
    EXPECT_EQ(m.GetSlot(), 9);
    EXPECT_EQ(m.GetRect(), CRect(808, -140, 859, -640));
    EXPECT_EQ(m.calls, 1);
}

TEST_F(ModulFaceTest, HitTestMapsThePictureOntoTheScreen) {
    CTestModul m;
    m.SetLayout(4);
    m.SetSlot(9);  // (808,-140)-(859,-640): on a 1920 x 1080 screen x 808..858, y 102..464
    // This point lies inside the module, so only the absence of an active window can make the test
    // fail here.
    EXPECT_FALSE(m.HitTest(830, 300)) << "no active window";
    screen.SetActiveWindow(true);
    EXPECT_TRUE(m.HitTest(830, 300));
    // The top left corner belongs to the module, unlike the right edge checked next.
    EXPECT_TRUE(m.HitTest(808, 102));
    EXPECT_FALSE(m.HitTest(859, 300)) << "the right edge is outside";
    EXPECT_FALSE(m.HitTest(830, 50));
    EXPECT_FALSE(m.HitTest(830, 470));
    screen.SetScreenSize(960, 540);  // half the size: half the coordinates
    // (415,150) on the half-size screen is the same picture point as (830,300) before. The module
    // has not been placed again, so the scaling happens at the time of the test.
    EXPECT_TRUE(m.HitTest(415, 150));
    EXPECT_FALSE(m.HitTest(830, 300));
}

// A module's position and the draw flags, with the visibility that IsFaceShown has to report.
struct ShownCase {
    int slot;
    BOOL redundantUnit;
    int flags;
    BOOL shown;
};

// The border lies between slots 24 and 25: 0x100 hides slot 3 but not 25, 0x200 hides slot 25 but
// not 24. 0x400 hides the redundant comm unit in slot 0 and leaves its partner shown, which
// disappears when all three bits are set.
TEST_F(ModulFaceTest, WhichModulesTheFlagsShow) {
    const ShownCase cases[] = {
        {3, FALSE, 0, TRUE},
        {3, FALSE, 0x100, FALSE},
        {24, FALSE, 0x200, TRUE},
        {25, FALSE, 0x100, TRUE},
        {25, FALSE, 0x200, FALSE},
        {0, FALSE, 0x400, TRUE},
        {0, TRUE, 0x100, TRUE},
        {0, TRUE, 0x400, FALSE},
        {0, TRUE, 0x500, FALSE},
        {3, FALSE, 0x300, FALSE},
        {30, FALSE, 0x500, TRUE},
        {0, FALSE, 0x700, FALSE},
    };
    for (const ShownCase& c : cases) {
        CTestModul m;
        m.SetSlot(c.slot);
        m.SetIsRedundant(c.redundantUnit);
        EXPECT_EQ(m.IsFaceShown(c.flags), c.shown) << "slot " << c.slot << " redundant " << c.redundantUnit
                                                   << " flags " << std::hex << c.flags;
    }
}

constexpr COLORREF kBlack = RGB(0, 0, 0);
// A face filled with a colour of its own. The -1 stands for no stock brush; 0 would not do, as it
// is the index of WHITE_BRUSH.
constexpr ModulFaceColors Solid(COLORREF fill, COLORREF pen = kBlack) { return {pen, -1, fill}; }
// A face filled with a stock brush; the fill colour that goes with it is white.
constexpr ModulFaceColors Stock(int brush, COLORREF pen = kBlack) { return {pen, brush, 0xFFFFFF}; }

// The defaults describe a plain active module in slot 3 of a standalone program with Runswap
// enabled, so a row names just what differs from that. Designated initializers must follow the
// declaration order, so moving a field breaks the rows that use it.
struct FaceCase {
    const char* what;
    BOOL standalone = TRUE;
    int fdtApplication = 0;
    BOOL runswap = TRUE;
    BOOL printing = FALSE;
    int flags = 0;
    int slot = 3;
    BOOL active = TRUE;
    BOOL selected = FALSE;
    int stateBits = 0;
    int runswapStatus = 0;  // insert << 8 | delete
    int locked = 0;
    BOOL modeChanged = FALSE;
    BOOL simulated = FALSE;
    ModulFaceColors expected;
};

// The rows fix which state wins when several apply. Printing beats selection, and selection beats
// the marks. Nonzero flags ignore the marks; red needs all bits of 0x2F00, so 0x2E00 stays grey,
// and red beats the blue bit 0x4000. Without flags, locked data in a configuring frame come before
// the deletion mark, deletion before insertion, and insertion before a changed mode. Slot 0 with
// both marks gets the colour of a changed mode.
TEST_F(ModulFaceTest, PenAndFillDecisions) {
    const ModulFaceColors grey = Stock(GRAY_BRUSH);
    const FaceCase cases[] = {
        {.what = "plain module", .expected = grey},
        {.what = "printed, active", .printing = TRUE, .selected = TRUE, .runswapStatus = 1, .expected = Solid(RGB(224, 224, 224))},
        {.what = "printed, inactive", .printing = TRUE, .active = FALSE, .expected = Solid(RGB(255, 255, 255))},
        {.what = "selected", .selected = TRUE, .runswapStatus = 1, .expected = Stock(LTGRAY_BRUSH, RGB(255, 0, 0))},
        {.what = "inactive", .active = FALSE, .runswapStatus = 1, .expected = Solid(RGB(255, 255, 255))},
        {.what = "flags, all fault bits", .flags = 1, .stateBits = 0x2F00, .expected = Solid(RGB(192, 0, 0))},
        {.what = "flags, fault bits and blue bit", .flags = 1, .stateBits = 0x6F00, .expected = Solid(RGB(192, 0, 0))},
        {.what = "flags, some fault bits", .flags = 1, .stateBits = 0x2E00, .expected = grey},
        {.what = "flags, blue bit", .flags = 0x100, .stateBits = 0x4000, .expected = Solid(RGB(0, 128, 255))},
        {.what = "flags ignore the marks", .flags = 1, .runswapStatus = 1, .expected = grey},
        {.what = "deletion mark", .runswapStatus = 0x0001, .expected = Solid(RGB(224, 192, 192))},
        {.what = "deletion and insertion marks", .runswapStatus = 0x0101, .expected = Solid(RGB(224, 192, 192))},
        {.what = "comm unit with both marks", .slot = 0, .runswapStatus = 0x0101, .expected = Solid(RGB(255, 192, 128))},
        {.what = "insertion mark", .runswapStatus = 0x0100, .expected = Solid(RGB(192, 224, 192))},
        {.what = "marks without Runswap mode", .runswap = FALSE, .runswapStatus = 0x0101, .expected = grey},
        {.what = "mode changed", .modeChanged = TRUE, .expected = Solid(RGB(255, 192, 128))},
        {.what = "insertion mark before mode change", .runswapStatus = 0x0100, .modeChanged = TRUE, .expected = Solid(RGB(192, 224, 192))},
        {.what = "simulated", .simulated = TRUE, .expected = Solid(RGB(0, 128, 255))},
        {.what = "locked data count only in a frame", .locked = 1, .expected = grey},
        {.what = "frame, configuring, locked", .standalone = FALSE, .fdtApplication = FDT_CONFIGURATION, .runswapStatus = 0x0001, .locked = 1, .expected = Solid(RGB(255, 255, 128))},
        {.what = "frame, configuring, deletion mark", .standalone = FALSE, .fdtApplication = FDT_CONFIGURATION, .runswapStatus = 0x0001, .expected = Solid(RGB(224, 192, 192))},
        {.what = "frame, not configuring: no marks", .standalone = FALSE, .fdtApplication = FDT_OBSERVE, .runswapStatus = 0x0101, .locked = 1, .modeChanged = TRUE, .expected = grey},
        {.what = "frame, observing, simulated", .standalone = FALSE, .fdtApplication = FDT_OBSERVE, .simulated = TRUE, .expected = Solid(RGB(0, 128, 255))},
        {.what = "frame, forcing, simulated", .standalone = FALSE, .fdtApplication = FDT_FORCE, .simulated = TRUE, .expected = Solid(RGB(0, 128, 255))},
        {.what = "frame, configuring only, simulated", .standalone = FALSE, .fdtApplication = FDT_CONFIGURATION, .simulated = TRUE, .expected = grey},
    };
    for (const FaceCase& c : cases) {
        // The application object outlives the single case, so all three settings are written each
        // time and none carries over from the row before.
        app.SetStandalone(c.standalone);
        app.SetFdtApplication(c.fdtApplication);
        app.SetRunswapEnabled(c.runswap);
        CTestModul m;
        m.SetSlot(c.slot);
        m.SetActive(c.active);
        m.SetSelected(c.selected);
        m.SetChannelStateBits(c.stateBits);
        m.SetRunswapStatus(c.runswapStatus);
        m.AddDataLocked(c.locked);
        m.modeChanged = c.modeChanged;
        m.simulated = c.simulated;
        // The colours are decided apart from visibility: flag 0x100 hides slot 3 in IsFaceShown,
        // yet the blue bit row still expects a colour for it.
        const ModulFaceColors got = m.GetFaceColors(c.printing, c.flags);
        EXPECT_TRUE(got == c.expected) << c.what << ": pen " << std::hex << got.pen << " stock " << std::dec
                                       << got.stockBrush << " fill " << std::hex << got.fill;
    }
}

// A drawing with y growing upward, one device pixel per unit.
struct FaceCanvas {
    // Maps y -140 to device row 140, so recorded coordinates are the picture's with the sign of y
    // dropped. The mapping mode is set first because GDI ignores extents in the modes with fixed
    // scales.
    FaceCanvas() : dc(device) {
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExt(1, 1);
        dc.SetViewportExt(1, -1);
        font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        // Turned so that it runs upward in a picture whose y grows upward.
        vertical.CreateFont(-16, 0, -900, -900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    }
    // Declared before dc, which is constructed on it: members are built in declaration order,
    // whatever the initializer list says.
    plat::RecordingBackend device{plat::DeviceCaps::Screen(2000, 1400)};
    CDC dc;
    CFont font;
    CFont vertical;
};

// Compares the whole record as text, so the order of drawing counts as well: the face first, then
// the texts, then the two LEDs on top.
TEST_F(ModulFaceTest, DrawnFaceOfAModule) {
    CTestModul m(2, 0);
    m.SetLayout(4);
    m.SetSlot(9);
    m.SetTypeCode(1101, "1101");
    m.SetTagNo("TIC-4711");
    m.SetRunswapStatus(0);
    FaceCanvas canvas;
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 0, 0, 0);
    m.DrawChannelLed(&canvas.dc, 0, 0, 0, 0, RGB(0, 255, 0), "not drawn");
    m.DrawChannelLed(&canvas.dc, 1, 1, 0, 0, RGB(255, 0, 0), nullptr);
    // A character is 8 wide, half the font height, so the centred "Qel-" is 32 wide and starts at
    // 833 - 16 = 817. The TAG font created with -900 appears as angle 900, because the canvas
    // flips y. The label passed for the first LED must leave no text in the record.
    const std::string expected =
        "RoundRect (808,140)-(859,640) corner=30x50 pen=solid,1,#000000 brush=solid,#808080\n"
        "Text \"Qel-\" at=(833,140) align=top|center origin=(817,153) width=32 angle=0 font=\"Arial\",-16,400 "
        "color=#000000 bk=transparent clip=(808,140)-(859,640)\n"
        "Text \"1101\" at=(833,167) align=top|center origin=(817,180) width=32 angle=0 font=\"Arial\",-16,400 "
        "color=#000000 bk=transparent\n"
        "Text \"9\" at=(833,615) align=bottom|center origin=(829,612) width=8 angle=0 font=\"Arial\",-16,400 "
        "color=#000000 bk=transparent\n"
        "Text \"TIC-4711\" at=(848,578) align=baseline|left origin=(848,578) width=64 angle=900 "
        "font=\"Arial\",-16,400 color=#000000 bk=transparent\n"
        "Ellipse (813,202)-(827,215) pen=solid,1,#000000 brush=solid,#00FF00\n"
        "Ellipse (839,223)-(853,236) pen=solid,1,#000000 brush=solid,#FF0000\n";
    // Draw uses centred, bottom and baseline alignment and a transparent background on the way, so
    // the checks that follow hold only if it puts the defaults back.
    EXPECT_EQ(canvas.device.Dump(), expected);
    // The context is left as it was found.
    EXPECT_EQ(canvas.dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(canvas.dc.GetBkMode(), OPAQUE);
}

TEST_F(ModulFaceTest, HiddenModuleDrawsNothing) {
    CTestModul m;
    m.SetLayout(4);
    m.SetSlot(9);
    FaceCanvas canvas;
    // Slot 9 belongs to the slots this flag hides, so not even the outline may be recorded.
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 0, 0, MODUL_DRAW_HIDE_LOWER);
    EXPECT_TRUE(canvas.device.Records().empty());
}

// Draws the module and returns the TAG as it was painted. The TAG is recognised by its turned
// font, since the other texts run at angle 0. Earlier records are cleared first, so a canvas can
// be used again, and the fallback text shows up in the failure message when nothing turned was
// drawn.
std::string DrawnTag(CTestModul& m, FaceCanvas& canvas, int flags) {
    canvas.device.Clear();
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 0, 0, flags);
    for (const plat::DrawOp& op : canvas.device.Ops()) {
        if (op.kind == plat::DrawKind::Text && op.font.escapement != 0) return op.text;
    }
    return "(no TAG drawn)";
}

struct TagCase {
    int fontHeight;  // of the vertical font; every character is half as wide
    int flags;
    const char* tag;
    const char* drawn;
};

// The module is 500 high: the TAG may take 381 units (55/72), with flag 1 only 225 (0.45).
TEST_F(ModulFaceTest, TagIsShortenedUntilItFitsAndTheShorteningEnds) {
    // The values fix the step as well as the limit. At height 100, seven characters would take 350
    // of 381 units, yet six are expected, so the length drops from 8 (400) to 6 (300). With flag 1
    // the last three characters are kept and the dots stand before them; without it the dots close
    // the text.
    const TagCase cases[] = {
        {16, 0, "TIC-4711", "TIC-4711"},              // fits
        {100, 0, "ABCDEFGHIJKLMNOP", "ABCD.."},       // 6 x 50 = 300
        {100, 1, "ABCDEFGHIJKLMNOP", "..NOP"},        // 5 x 50 = 250 > 225: cannot shrink more
        {60, 1, "ABCDEFGHIJKLMNOP", "A..NOP"},        // 8 x 30 = 240 > 225, 6 x 30 = 180
        {60, 0, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJ.."},  // 12 x 30 = 360
        {1000, 0, "ABCDEFGHIJKLMNOP", ".."},          // nothing fits: the shortest form
        {1000, 1, "ABC", "ABC"},                      // no shorter form exists
        {1000, 0, "A", "A"},
    };
    for (const TagCase& c : cases) {
        CTestModul m;
        m.SetLayout(4);
        m.SetSlot(9);
        m.SetTagNo(c.tag);
        FaceCanvas canvas;
        // The canvas has already created its 16 unit font in this object, so that one is released
        // before another is created in its place.
        canvas.vertical.DeleteObject();
        canvas.vertical.CreateFont(-c.fontHeight, 0, -900, -900, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        EXPECT_EQ(DrawnTag(m, canvas, c.flags), c.drawn) << c.tag << " height " << c.fontHeight << " flags " << c.flags;
    }
}

// The lines cross the full width of the module, 808 to 859. Their heights are cut to whole units:
// 140 + 500 / 9 gives 195 and 140 + 500 / 3 gives 306.
TEST_F(ModulFaceTest, ShortTagAreaHasTwoSeparatorLines) {
    CTestModul m;
    m.SetLayout(4);
    m.SetSlot(9);
    FaceCanvas canvas;
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 0, 0, MODUL_DRAW_SHORT_TAG);
    std::vector<std::string> lines;
    for (const plat::DrawOp& op : canvas.device.Ops()) {
        if (op.kind == plat::DrawKind::Polyline) lines.push_back(plat::RecordingBackend::DumpOp(op));
    }
    // Stops the test on a wrong count, since the next checks index both elements.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Polyline (808,195) (859,195) pen=solid,1,#000000");  // a ninth below the top
    EXPECT_EQ(lines[1], "Polyline (808,306) (859,306) pen=solid,1,#000000");  // a third below the top
}

TEST_F(ModulFaceTest, SlotNumberFontOnSmallScreens) {
    CTestModul m;
    m.SetLayout(2);
    m.SetSlot(3);
    screen.SetScreenSize(640, 480);
    FaceCanvas canvas;
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 0, 0, 0);
    // Stays 0 if no slot number is drawn, which then fails the comparison.
    int slotFontHeight = 0;
    for (const plat::DrawOp& op : canvas.device.Ops()) {
        if (op.kind == plat::DrawKind::Text && op.text == "3") slotFontHeight = op.font.height;
    }
    EXPECT_EQ(slotFontHeight, -39) << "Arial -(13 x 3) for a backplane of two rows";
}

// The offset is in picture units, so -50 moves the face down: the top goes from -140 to -190,
// device row 190, and the left edge from 808 to 908.
TEST_F(ModulFaceTest, DrawIsMovedByTheOffset) {
    CTestModul m;
    m.SetLayout(4);
    m.SetSlot(9);
    FaceCanvas canvas;
    m.Draw(&canvas.dc, &canvas.font, &canvas.vertical, 100, -50, 0);
    // front() on an empty list is undefined, so the test ends here if nothing was drawn.
    ASSERT_FALSE(canvas.device.Ops().empty());
    const plat::DrawOp face = canvas.device.Ops().front();
    EXPECT_EQ(face.kind, plat::DrawKind::RoundRect);
    EXPECT_EQ(CRect(face.rect), CRect(908, 190, 959, 690));
}

}  // namespace
}  // namespace modultest
