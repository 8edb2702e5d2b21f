/*
 * Drives a CDC on a recording device and compares what reaches that device with expected lines or
 * records. Each test builds its own context, so pens, modes, clips and saved levels never carry
 * over from one test to the next. Selecting objects and setting modes records nothing; a drawing
 * or print call resolves the current state into device units and hands over a primitive or step,
 * which the tests read back through DumpLines(), Dump() or Ops(). Text positions follow from the
 * recording device's fixed font metrics.
 */
#include <gtest/gtest.h>

#include "platform/gdi/tests/GdiTestUtil.h"

namespace {

// Dumped as #E0E0E0, since 224 is E0 in hexadecimal.
constexpr COLORREF kGrey = RGB(224, 224, 224);
// A COLORREF holds red in its low byte, while the dump writes red first, so this appears as
// #FF0000.
constexpr COLORREF kRed = RGB(255, 0, 0);

TEST(DcTest, SelectObjectAnswersThePreviousObjectAndRestoresIt) {
    RecordingDc r;
    CPen thick(PS_SOLID, 5, kRed);
    CBrush grey(kGrey);

    // SelectObject returns the object it displaces. Keeping that pointer is what lets the defaults
    // be put back further down.
    CPen* oldPen = r.dc.SelectObject(&thick);
    CBrush* oldBrush = r.dc.SelectObject(&grey);
    ASSERT_NE(oldPen, nullptr);
    ASSERT_NE(oldBrush, nullptr);
    LOGPEN lp{};
    ASSERT_TRUE(oldPen->GetLogPen(&lp));
    EXPECT_EQ(lp.lopnColor, RGB(0, 0, 0));  // the default black pen
    EXPECT_EQ(r.dc.GetCurrentPen(), &thick);
    r.dc.Rectangle(10, 10, 50, 50);

    EXPECT_EQ(r.dc.SelectObject(oldPen), &thick);
    EXPECT_EQ(r.dc.SelectObject(oldBrush), &grey);
    r.dc.Rectangle(10, 10, 50, 50);

    const auto lines = r.device.DumpLines();
    // ASSERT rather than EXPECT: a wrong count ends the test here, before the indexing below could
    // run past the end.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Rectangle (10,10)-(50,50) pen=solid,5,#FF0000 brush=solid,#E0E0E0");
    // The second rectangle shows the defaults of a fresh context: a black pen one unit wide and a
    // white brush.
    EXPECT_EQ(lines[1], "Rectangle (10,10)-(50,50) pen=solid,1,#000000 brush=solid,#FFFFFF");
}

TEST(DcTest, AnObjectDestroyedWhileSelectedStaysUsable) {
    RecordingDc r;
    {
        // The inner scope destroys the pen while the context still has it selected.
        CPen red(PS_DASH, 3, kRed);
        r.dc.SelectObject(&red);
    }
    r.dc.MoveTo(0, 0);
    r.dc.LineTo(10, 0);
    CPen black(PS_SOLID, 1, 0);
    CPen* previous = r.dc.SelectObject(&black);
    ASSERT_NE(previous, nullptr);  // a wrapper for the destroyed pen's description
    LOGPEN lp{};
    ASSERT_TRUE(previous->GetLogPen(&lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(r.dc.SelectObject(previous), &black);
    // LineTo moves the current position to its end point, so this line starts at (10,0) without
    // another MoveTo.
    r.dc.LineTo(20, 0);
    const auto lines = r.device.DumpLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Polyline (0,0) (10,0) pen=dash,3,#FF0000");
    EXPECT_EQ(lines[1], "Polyline (10,0) (20,0) pen=dash,3,#FF0000");
}

TEST(DcTest, StockObjectsAndHandles) {
    RecordingDc r;
    // The stock index decides which kind of object is replaced: NULL_BRUSH gives back the previous
    // brush, and NULL_PEN below leaves the brush alone.
    CGdiObject* oldBrush = r.dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_EQ(oldBrush->GetSafeHandle(), GetStockObject(WHITE_BRUSH));
    r.dc.SelectStockObject(NULL_PEN);
    r.dc.Ellipse(0, 0, 8, 8);
    EXPECT_EQ(r.device.DumpLines().at(0), "Ellipse (0,0)-(8,8) pen=null brush=null");

    // A font handed over as a handle (as the station picture passes its fonts) selects and
    // comes back as the same wrapper.
    CFont font;
    ASSERT_TRUE(font.CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS,
                                "Arial"));
    HFONT handle = font;
    // The handle leads back to the wrapper that created it, not to a second one, so comparing
    // pointers is meaningful.
    EXPECT_EQ(CFont::FromHandle(handle), &font);
    CFont* systemFont = r.dc.SelectObject(CFont::FromHandle(handle));
    EXPECT_EQ(systemFont->GetSafeHandle(), GetStockObject(SYSTEM_FONT));
    // The HGDIOBJ form answers with the raw handle of the displaced font, where the CFont form
    // above answers with a wrapper.
    EXPECT_EQ(r.dc.SelectObject(HGDIOBJ(GetStockObject(SYSTEM_FONT))), handle);

    // A wrapper is created once; a stock brush held by a wrapper of another kind is refused.
    EXPECT_FALSE(font.CreatePointFont(100, "Arial"));
    CPen pen;
    // A refused creation leaves the wrapper empty, which is why the same pen can still take
    // WHITE_PEN on the next line.
    EXPECT_FALSE(pen.CreateStockObject(GRAY_BRUSH));
    EXPECT_TRUE(pen.CreateStockObject(WHITE_PEN));
    CBrush hatched;
    // The first member is the brush style; a style of 7 is refused.
    LOGBRUSH lb{7, 0, 0};
    EXPECT_FALSE(hatched.CreateBrushIndirect(&lb));
    EXPECT_EQ(GetStockObject(9), nullptr);
    // The cast picks the pen overload. Selecting a null object yields null instead of the current
    // pen.
    EXPECT_EQ(r.dc.SelectObject(static_cast<CPen*>(nullptr)), nullptr);
}

TEST(DcTest, PenWidthsAndCornersFollowTheMapping) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 300));
    r.dc.SetMapMode(MM_LOMETRIC);
    // Width 0 is drawn one device pixel wide whatever the mapping, while other widths are scaled.
    CPen hairline(PS_SOLID, 0, 0);
    CPen wide(PS_SOLID, 5, 0);
    r.dc.SelectObject(&hairline);
    r.dc.MoveTo(0, 0);
    r.dc.LineTo(254, 0);
    r.dc.SelectObject(&wide);
    // At 300 dpi a length of 254 units (0.1 mm each) is 300 pixels. Pen width 5 gives 5.9, so 6;
    // the corner 30 x 50 gives 35.4 x 59.06, so 35x59.
    r.dc.RoundRect(0, 0, 254, -254, 30, 50);
    const auto lines = r.device.DumpLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Polyline (0,0) (300,0) pen=solid,1,#000000");
    EXPECT_EQ(lines[1],
              "RoundRect (0,0)-(300,300) corner=35x59 pen=solid,6,#000000 brush=solid,#FFFFFF");
}

TEST(DcTest, SaveAndRestoreTheWholeState) {
    RecordingDc r;
    CPen red(PS_SOLID, 2, kRed);
    CFont font;
    font.CreatePointFont(100, "Arial");

    // Level 1 holds the untouched defaults. Everything changed from here on must be undone by the
    // last restore.
    const int level1 = r.dc.SaveDC();
    EXPECT_EQ(level1, 1);
    r.dc.SetMapMode(MM_LOMETRIC);
    r.dc.SetViewportOrg(5, 5);
    r.dc.SelectObject(&red);
    r.dc.SelectObject(&font);
    r.dc.SetTextColor(kRed);
    r.dc.SetBkMode(TRANSPARENT);
    r.dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    r.dc.IntersectClipRect(0, 0, 100, -100);
    r.dc.MoveTo(7, 7);
    EXPECT_EQ(r.dc.SaveDC(), 2);
    r.dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(r.dc.SaveDC(), 3);

    // Back to level 2 drops level 3.
    EXPECT_TRUE(r.dc.RestoreDC(2));
    EXPECT_EQ(r.dc.GetMapMode(), MM_LOMETRIC);
    // Restoring level 2 used that level up as well, so only level 1 is left and a later level
    // cannot be reached.
    EXPECT_FALSE(r.dc.RestoreDC(3));
    // Back to level 1: everything as before the first save.
    EXPECT_TRUE(r.dc.RestoreDC(-1));
    EXPECT_EQ(r.dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(r.dc.GetViewportOrg(), CPoint(0, 0));
    EXPECT_EQ(r.dc.GetCurrentPen()->GetSafeHandle(), GetStockObject(BLACK_PEN));
    EXPECT_EQ(r.dc.GetCurrentFont()->GetSafeHandle(), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(r.dc.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(r.dc.GetBkMode(), OPAQUE);
    EXPECT_EQ(r.dc.GetTextAlign(), TA_LEFT | TA_TOP);
    EXPECT_EQ(r.dc.GetCurrentPosition(), CPoint(0, 0));
    CRect box;
    EXPECT_EQ(r.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 1000, 1000));
    // Nothing left to restore; level 0 never exists.
    EXPECT_FALSE(r.dc.RestoreDC(-1));
    EXPECT_FALSE(r.dc.RestoreDC(0));
}

TEST(DcTest, ClippingNarrowsAndIsRecorded) {
    RecordingDc r(plat::DeviceCaps::Page(100, 100, 254));
    // On a 254 dpi page one 0.1 mm unit is one pixel, so logical and device numbers differ only in
    // the sign of y.
    r.dc.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(r.dc.IntersectClipRect(100, -100, 500, -300), SIMPLEREGION);
    EXPECT_EQ(r.dc.IntersectClipRect(200, -50, 700, -200), SIMPLEREGION);
    CRect box;
    r.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(200, -100, 500, -200));
    // This rectangle lies wholly outside the clip, yet it is recorded: the device notes the clip
    // with the primitive and drops nothing.
    r.dc.Rectangle(0, 0, 10, -10);
    // A text clipped to a cell is clipped to the cell within the context's clip.
    const CRect cell(400, -150, 800, -250);
    r.dc.ExtTextOut(410, -160, ETO_CLIPPED, &cell, "x", 1u);
    // The clip still spans x 200 to 500, so a strip from 600 to 700 leaves nothing. The cell of
    // the clipped text did not stay in the context.
    EXPECT_EQ(r.dc.IntersectClipRect(600, 0, 700, -10), NULLREGION);
    // A null region removes the clip altogether, which the third record shows by having no clip
    // value.
    r.dc.SelectClipRgn(nullptr);
    r.dc.Rectangle(0, 0, 10, -10);
    CRgn region;
    region.CreateRectRgn(30, 40, 10, 20);  // device units, normalised
    EXPECT_EQ(r.dc.SelectClipRgn(&region), SIMPLEREGION);
    r.dc.Rectangle(0, 0, 10, -10);

    const auto ops = r.device.Ops();
    ASSERT_EQ(ops.size(), 4u);
    ASSERT_TRUE(ops[0].clip.has_value());
    EXPECT_EQ(CRect(*ops[0].clip), CRect(200, 100, 500, 200));
    ASSERT_TRUE(ops[1].clip.has_value());
    EXPECT_EQ(CRect(*ops[1].clip), CRect(400, 150, 500, 200));
    EXPECT_FALSE(ops[2].clip.has_value());
    ASSERT_TRUE(ops[3].clip.has_value());
    EXPECT_EQ(CRect(*ops[3].clip), CRect(10, 20, 30, 40));
}

TEST(DcTest, FilledRectanglesAndFrames) {
    RecordingDc r;
    r.dc.SetBkColor(RGB(1, 2, 3));
    // The arguments are x, y, width and height, unlike the corner pairs of Rectangle.
    r.dc.FillSolidRect(10, 10, 20, 5, kGrey);
    EXPECT_EQ(r.dc.GetBkColor(), kGrey);  // as in MFC, the background colour is left changed
    CBrush blue(RGB(0, 0, 255));
    const CRect box(0, 0, 10, 6);
    r.dc.FillRect(&box, &blue);
    r.dc.FrameRect(&box, &blue);
    // Empties the records only, so the dump below starts with Draw3dRect; the context keeps its
    // state.
    r.device.Clear();
    // Top and left strips stop one unit short, at x = 9 and y = 5, so the bottom-right colour owns
    // both shared corners.
    r.dc.Draw3dRect(0, 0, 10, 6, RGB(255, 255, 255), RGB(128, 128, 128));
    EXPECT_EQ(r.device.Dump(),
              "FillRect (0,0)-(9,1) brush=solid,#FFFFFF\n"
              "FillRect (0,0)-(1,5) brush=solid,#FFFFFF\n"
              "FillRect (9,0)-(10,6) brush=solid,#808080\n"
              "FillRect (0,5)-(10,6) brush=solid,#808080\n");
    EXPECT_EQ(r.dc.GetBkColor(), RGB(128, 128, 128));
}

TEST(DcTest, PrintJobStepsReachTheDevice) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 300));
    DOCINFO info{sizeof(DOCINFO), "Station", nullptr, nullptr, 0};
    EXPECT_GT(r.dc.StartDoc(&info), 0);
    EXPECT_GT(r.dc.StartPage(), 0);
    EXPECT_GT(r.dc.EndPage(), 0);
    EXPECT_GT(r.dc.EndDoc(), 0);
    EXPECT_EQ(r.device.Dump(), "StartDoc \"Station\"\nStartPage\nEndPage\nEndDoc\n");

    // A context without a device refuses the job and draws nothing.
    CDC none;
    EXPECT_EQ(none.StartDoc("x"), SP_ERROR);
    EXPECT_EQ(none.GetDeviceCaps(HORZRES), 0);
    // Drawing without a device still reports success, whereas starting a job reports an error and
    // measuring gives zero.
    EXPECT_TRUE(none.Rectangle(0, 0, 1, 1));
    EXPECT_EQ(none.GetTextExtent("abc"), CSize(0, 0));
    EXPECT_FALSE(none.IsPrinting());
}

// A block of a printout as the module printouts draw it, in 0.1 mm units on a 254 dpi page
// (one unit per pixel), compared line by line with the expected recording.
TEST(DcTest, PrintoutBlockMatchesTheExpectedDrawing) {
    RecordingDc r(plat::DeviceCaps::Page(210, 297, 254));
    CDC& dc = r.dc;
    dc.StartDoc("Station");
    dc.StartPage();
    dc.SetMapMode(MM_LOMETRIC);

    CPen pen5(PS_SOLID, 5, 0), pen1(PS_SOLID, 1, 0);
    CBrush grey(kGrey);
    CFont text, column;
    text.CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    // The escapement is -900, but the recording shows angle=900, because y grows upward in
    // MM_LOMETRIC and downward on the device.
    column.CreateFont(-30, 0, -900, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_LH_ANGLES, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    CPen* oldPen = dc.SelectObject(&pen5);
    CBrush* oldBrush = dc.SelectObject(&grey);
    CFont* oldFont = dc.SelectObject(&text);
    dc.SetBkMode(TRANSPARENT);
    dc.Rectangle(140, -240, 1840, -340);
    dc.SelectObject(&pen1);
    dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    dc.MoveTo(220, -240);
    dc.LineTo(220, -340);
    const CRect slot(140, -240, 220, -340);
    // Four characters of 15 units make 60, so centring on x = 180 puts the origin at 150.
    dc.ExtTextOut(180, -305, ETO_CLIPPED, &slot, "Slot", 4u);
    dc.SelectObject(&column);
    // Seven characters make 105. The text runs up the page, so centring moves the origin down by
    // half of that, 52.5, from y = 290 to 343.
    dc.TextOut(255, -290, "Channel");
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.EndPage();
    dc.EndDoc();

    EXPECT_EQ(r.device.Dump(),
              "StartDoc \"Station\"\n"
              "StartPage\n"
              "Rectangle (140,240)-(1840,340) pen=solid,5,#000000 brush=solid,#E0E0E0\n"
              "Polyline (220,240) (220,340) pen=solid,1,#000000\n"
              "Text \"Slot\" at=(180,305) align=baseline|center origin=(150,305) width=60 "
              "angle=0 font=\"Arial\",-30,400 color=#000000 bk=transparent "
              "clip=(140,240)-(220,340)\n"
              "Text \"Channel\" at=(255,290) align=baseline|center origin=(255,343) width=105 "
              "angle=900 font=\"Arial\",-30,400 color=#000000 bk=transparent\n"
              "EndPage\n"
              "EndDoc\n");
}

}  // namespace
