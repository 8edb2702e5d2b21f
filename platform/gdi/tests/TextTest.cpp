/*
 * Checks how a device context measures and places text by recording the drawing operations and
 * comparing them with numbers worked out by hand. A test sets up a RecordingDc, selects a font
 * through Select, then measures or draws. The expectations rest on fixed metrics: a normal cell is
 * half the font height wide, so height 20 gives cells of 10. Extents, metrics and the current
 * position come back in logical units, while recorded positions are device pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/tests/GdiTestUtil.h"

namespace {

void Select(CDC& dc, CFont& font, int height, int weight = FW_NORMAL, int escapement = 0) {
    // The angle goes in twice, for the line and for the glyphs, so that turned glyphs follow their
    // baseline.
    ASSERT_TRUE(font.CreateFont(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET,
                                OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_SWISS, "Arial"));
    dc.SelectObject(&font);
}

TEST(TextTest, ExtentsFromTheFixedMetrics) {
    struct Case {
        const char* name;
        int dpi;
        int mode;
        int height;
        int weight;
        const char* text;
        CSize extent;
    };
    // Widths are characters times the cell: "Hello" at height 20 is 5 * 10 = 50, in bold 5 * 12 =
    // 60. The three UTF-8 letters take six bytes but measure 3 * 10 = 30. Height 0 gives 12 * 96 /
    // 72 = 16 pixels with cells of 8.
    const Case cases[] = {
        {"normal", 96, MM_TEXT, -20, FW_NORMAL, "Hello", {50, 20}},
        {"bold", 96, MM_TEXT, -20, FW_BOLD, "Hello", {60, 20}},
        {"semibold odd height", 96, MM_TEXT, -23, FW_SEMIBOLD, "ab", {28, 23}},
        {"cell height", 96, MM_TEXT, 30, FW_NORMAL, "ab", {30, 30}},
        {"umlauts", 96, MM_TEXT, -20, FW_NORMAL, "\xC3\xA4\xC3\xB6\xC3\x9F", {30, 20}},
        {"default height: 12 points", 96, MM_TEXT, 0, FW_NORMAL, "ab", {16, 16}},
        {"empty", 96, MM_TEXT, -20, FW_NORMAL, "", {0, 20}},
        {"lometric one to one", 254, MM_LOMETRIC, -30, FW_NORMAL, "Slot", {60, 30}},
        // At 127 dpi the font is 15 pixels high (cells of 8): 4 cells are 32 pixels, 64 units.
        {"lometric half scale", 127, MM_LOMETRIC, -30, FW_NORMAL, "Slot", {64, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDc r(plat::DeviceCaps::Page(210, 297, c.dpi));
        r.dc.SetMapMode(c.mode);
        CFont font;
        Select(r.dc, font, c.height, c.weight);
        EXPECT_EQ(r.dc.GetTextExtent(c.text), c.extent);
        // The length counts bytes, six for the three UTF-8 letters, and must give the same extent
        // as the terminated string.
        EXPECT_EQ(r.dc.GetTextExtent(c.text, int(std::strlen(c.text))), c.extent);
    }
}

// Point sizes become character heights in the logical units of the context.
TEST(TextTest, PointFontsFollowTheContext) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 300));
    r.dc.SetMapMode(MM_LOMETRIC);
    CFont onPage, onScreen;
    // The size is in tenths of a point. Ten points are 41.67 pixels, rounded to 42 first: 42 * 254
    // / 300 = 35.56 units gives 36, whereas the unrounded size would be 35.28 units and give 35.
    ASSERT_TRUE(onPage.CreatePointFont(100, "Arial", &r.dc));  // 41.7 pixels, 35.6 units
    ASSERT_TRUE(onScreen.CreatePointFont(100, "Arial"));       // 13.3 pixels at 96 dpi
    LOGFONT lf{};
    onPage.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -36);
    EXPECT_STREQ(lf.lfFaceName, "Arial");
    onScreen.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -13);
}

TEST(TextTest, MetricsInLogicalUnits) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 127));
    r.dc.SetMapMode(MM_LOMETRIC);
    CFont font;
    Select(r.dc, font, -46, FW_SEMIBOLD);  // 23 pixels: ascent 18, descent 5, cells of 14
    TEXTMETRIC tm{};
    ASSERT_TRUE(r.dc.GetTextMetrics(&tm));
    // At 127 dpi a pixel is 0.2 mm, two logical units, so the pixel metrics come back doubled, for
    // example ascent 18 as 36.
    EXPECT_EQ(tm.tmHeight, 46);
    EXPECT_EQ(tm.tmAscent, 36);
    EXPECT_EQ(tm.tmDescent, 10);
    EXPECT_EQ(tm.tmAveCharWidth, 28);
    EXPECT_EQ(tm.tmWeight, FW_SEMIBOLD);
    EXPECT_EQ(tm.tmInternalLeading, 0);
}

// Where the text goes for each alignment: font -20 (ascent 16, descent 4), "abcd" 40 wide,
// reference point (100, 100), on a y-down page.
TEST(TextTest, AlignmentPlacesTheBaselineOrigin) {
    struct Case {
        UINT align;
        int escapement;
        POINT origin;
    };
    // TA_TOP puts the baseline one ascent below the point, 100 + 16 = 116, TA_BOTTOM one descent
    // above it, 100 - 4 = 96. Centring moves the start back along the baseline by 20, right
    // alignment by 40. At 900 tenths of a degree, back means down the page, so centring gives y
    // 120, and the ascent points left, so the baseline lies at x 116.
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 0, {100, 116}},
        {TA_LEFT | TA_BASELINE, 0, {100, 100}},
        {TA_LEFT | TA_BOTTOM, 0, {100, 96}},
        {TA_CENTER | TA_BASELINE, 0, {80, 100}},
        {TA_CENTER | TA_TOP, 0, {80, 116}},
        {TA_RIGHT | TA_BOTTOM, 0, {60, 96}},
        // Turned by 90 degrees counterclockwise: reads upward, glyph tops face left.
        {TA_CENTER | TA_BASELINE, 900, {100, 120}},
        {TA_LEFT | TA_TOP, 900, {116, 100}},
        {TA_RIGHT | TA_BASELINE, 900, {100, 140}},
        // Upside down.
        {TA_LEFT | TA_TOP, 1800, {100, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " escapement " << c.escapement);
        RecordingDc r;
        CFont font;
        Select(r.dc, font, -20, FW_NORMAL, c.escapement);
        r.dc.SetTextAlign(c.align);
        r.dc.TextOut(100, 100, "abcd");
        const plat::DrawOp op = r.Single();
        EXPECT_EQ(CPoint(op.origin), CPoint(c.origin));
        EXPECT_EQ(CPoint(op.ref), CPoint(100, 100));
        EXPECT_EQ(op.width, 40);
    }
}

// Baseline-centred text on a printout page lands centred on the point, with the glyphs above
// it on the paper.
TEST(TextTest, BaselineCentredOnAPrintoutPage) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 254));
    r.dc.SetMapMode(MM_LOMETRIC);
    CFont font;
    Select(r.dc, font, -30);
    r.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    // At 254 dpi a unit of 0.1 mm is one pixel, and y-up -300 lies 300 pixels down the page.
    r.dc.TextOut(500, -300, "Slot");
    const plat::DrawOp op = r.Single();
    EXPECT_EQ(CPoint(op.origin), CPoint(470, 300));  // 60 wide, centred on x 500
    EXPECT_EQ(op.font.height, -30);
    EXPECT_EQ(op.font.escapement, 0);
}

// The escapement is a logical angle: on a y-up page its visual sense reverses, so -900 (the
// column headings of the printouts) reads from bottom to top and 900 from top to bottom.
TEST(TextTest, TurnedTextOnAYUpPage) {
    struct Case {
        int escapement;
        int deviceAngle;
        int endDy;  // device y of the text's end minus its start
    };
    // Seven cells of 15 make 105. At -900 the text climbs from device y 1000 to 895, so the
    // logical end is -1000 + 105 = -895.
    const Case cases[] = {{-900, 900, -105}, {900, -900, 105}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        RecordingDc r(plat::DeviceCaps::Page(210, 297, 254));
        r.dc.SetMapMode(MM_LOMETRIC);
        CFont font;
        Select(r.dc, font, -30, FW_NORMAL, c.escapement);
        // With TA_UPDATECP the text starts at the current position, so MoveTo decides the start
        // and the 0, 0 given to TextOut is ignored.
        r.dc.SetTextAlign(TA_LEFT | TA_BASELINE | TA_UPDATECP);
        r.dc.MoveTo(600, -1000);
        r.dc.TextOut(0, 0, "Channel");
        const plat::DrawOp op = r.Single();
        EXPECT_EQ(op.font.escapement, c.deviceAngle);
        EXPECT_EQ(CPoint(op.origin), CPoint(600, 1000));
        // The current position moved to the end of the text (logical y grows upward).
        const CPoint end = r.dc.GetCurrentPosition();
        EXPECT_EQ(end.y, -1000 - c.endDy);
    }
}

TEST(TextTest, UpdateCpRunsTextsOneAfterAnother) {
    RecordingDc r;
    CFont font;
    Select(r.dc, font, -20);
    r.dc.SetTextAlign(TA_UPDATECP);
    r.dc.MoveTo(10, 10);
    // The 500, 500 must have no effect: "ab" moves the position from 10 to 30 and "cde" on to 60,
    // while y stays 10.
    r.dc.TextOut(500, 500, "ab");
    r.dc.TextOut(500, 500, "cde");
    const auto ops = r.device.Ops();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(CPoint(ops[0].ref), CPoint(10, 10));
    EXPECT_EQ(CPoint(ops[1].ref), CPoint(30, 10));
    EXPECT_EQ(r.dc.GetCurrentPosition(), CPoint(60, 10));
}

// A string type that converts to const char*, as the framework's string class does.
struct Text {
    const char* s;
    operator const char*() const { return s; }  // NOLINT(google-explicit-constructor)
};

TEST(TextTest, ExtTextOutOpaqueAndClipped) {
    RecordingDc r;
    CFont font;
    Select(r.dc, font, -20);
    r.dc.SetBkColor(RGB(0, 255, 0));
    r.dc.SetBkMode(TRANSPARENT);
    const CRect cell(10, 10, 60, 40);
    // ETO_OPAQUE fills the cell with the background colour even in TRANSPARENT mode. The clip
    // holds for this call alone, so the later "x" is dumped without one.
    r.dc.ExtTextOut(12, 12, ETO_OPAQUE | ETO_CLIPPED, &cell, Text{"Hello World"}, NULL);
    r.dc.ExtTextOut(12, 12, 0, &cell, "Hello", 0u);  // nothing to draw
    r.dc.SetBkMode(OPAQUE);
    r.dc.TextOut(0, 50, "x");
    EXPECT_EQ(r.device.Dump(),
              "FillRect (10,10)-(60,40) brush=solid,#00FF00\n"
              "Text \"Hello World\" at=(12,12) align=top|left origin=(12,28) width=110 angle=0 "
              "font=\"Arial\",-20,400 color=#000000 bk=transparent clip=(10,10)-(60,40)\n"
              "Text \"x\" at=(0,50) align=top|left origin=(0,66) width=10 angle=0 "
              "font=\"Arial\",-20,400 color=#000000 bk=opaque,#00FF00\n");
}

struct DrawTextCase {
    const char* name;
    const char* text;
    UINT format;
    // One entry per drawn line, in drawing order; line breaks and the space at a wrap belong to no
    // run.
    std::vector<std::pair<std::string, POINT>> runs;  // text and its top-left corner
    // The expected return value: lines times 20, without the offset that DT_VCENTER or DT_BOTTOM
    // adds.
    int height;
};

// Font -20 (cells 10 wide, lines 20 high) in the box (0,0)-(200,100).
const DrawTextCase kDrawText[] = {
    {"left top", "abcd", DT_LEFT | DT_SINGLELINE, {{"abcd", {0, 0}}}, 20},
    {"centred", "abcd", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {{"abcd", {80, 40}}}, 20},
    {"right bottom", "abcd", DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, {{"abcd", {160, 80}}}, 20},
    {"vcentre needs single line", "abcd", DT_VCENTER, {{"abcd", {0, 0}}}, 20},
    {"lines", "ab\r\ncd", DT_CENTER, {{"ab", {90, 0}}, {"cd", {90, 20}}}, 40},
    {"single line drops breaks", "ab\ncd", DT_SINGLELINE, {{"abcd", {0, 0}}}, 20},
    {"word break",
     "aaaaaaa bbbbbbbbbb cc",
     DT_WORDBREAK,
     {{"aaaaaaa bbbbbbbbbb", {0, 0}}, {"cc", {0, 20}}},
     40},
    {"long word stays whole",
     "aaaaaaaaaaaaaaaaaaaaaaaaa b",
     DT_WORDBREAK,
     {{"aaaaaaaaaaaaaaaaaaaaaaaaa", {0, 0}}, {"b", {0, 20}}},
     40},
    {"mnemonics", "&Save && exit", DT_SINGLELINE, {{"Save & exit", {0, 0}}}, 20},
    {"no prefix", "&Save", DT_SINGLELINE | DT_NOPREFIX, {{"&Save", {0, 0}}}, 20},
};

TEST(TextTest, DrawTextLayout) {
    for (const DrawTextCase& c : kDrawText) {
        SCOPED_TRACE(c.name);
        RecordingDc r;
        CFont font;
        Select(r.dc, font, -20);
        CRect box(0, 0, 200, 100);
        // Centring "abcd" gives x (200 - 40) / 2 = 80 and y (100 - 20) / 2 = 40. In the word break
        // case 18 characters take 180 and fit; the next word would make it 210, so it wraps.
        EXPECT_EQ(r.dc.DrawText(c.text, -1, &box, c.format), c.height);
        const auto ops = r.device.Ops();
        // Fatal, so that a wrong line count never lets the loop index past the expected runs.
        ASSERT_EQ(ops.size(), c.runs.size());
        for (size_t i = 0; i < ops.size(); ++i) {
            EXPECT_EQ(ops[i].text, c.runs[i].first);
            EXPECT_EQ(CPoint(ops[i].ref), CPoint(c.runs[i].second));
            // The layout is already worked into ref, so runs are recorded as left and top aligned
            // whatever the format asked for.
            EXPECT_EQ(ops[i].align, TA_LEFT | TA_TOP);
            ASSERT_TRUE(ops[i].clip.has_value());
            EXPECT_EQ(CRect(*ops[i].clip), box);
        }
    }
}

TEST(TextTest, DrawTextCalcRectAndNoClip) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 254));
    CFont font;
    Select(r.dc, font, -20);
    CRect box(10, 10, 500, 500);
    // Width comes from the longer line, 3 * 10 = 30, height from two lines of 20, both added to
    // the corner (10,10).
    EXPECT_EQ(r.dc.DrawText("abc\nde", &box, DT_CALCRECT), 40);
    EXPECT_EQ(box, CRect(10, 10, 40, 50));
    EXPECT_TRUE(r.device.Ops().empty());

    // On a y-up page the rectangle grows downward on the paper.
    r.dc.SetMapMode(MM_LOMETRIC);
    // Bottom is the smaller y here: -100 - 20 = -120. The font still measures 20, since a unit is
    // one pixel at 254 dpi.
    CRect up(100, -100, 1000, -1000);
    EXPECT_EQ(r.dc.DrawText("abcd", &up, DT_CALCRECT | DT_SINGLELINE), 20);
    EXPECT_EQ(up, CRect(100, -100, 140, -120));

    CRect cell(100, -100, 300, -200);
    r.dc.DrawText("abcd", &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    const plat::DrawOp op = r.Single();
    // In pixels, x is 100 + (200 - 40) / 2 = 180 and y is 100 + (100 - 20) / 2 = 140.
    EXPECT_EQ(CPoint(op.ref), CPoint(180, 140));
    EXPECT_FALSE(op.clip.has_value());
}

}  // namespace
