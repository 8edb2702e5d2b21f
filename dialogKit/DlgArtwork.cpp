/*
 * Draws the program icon and the start-up picture with plain GDI calls. Both fill their background
 * first and then use the same station drawing, which derives its measures from the rectangle it
 * gets. The helpers put back each pen, brush, font and text setting they change, so the caller's
 * device context keeps its state.
 */
#include "dialogKit/DlgArtwork.h"

#include <algorithm>

#include "platform/gdi/Dc.h"

namespace app {

namespace {

constexpr COLORREF kNavy = RGB(0, 51, 102);
constexpr COLORREF kRail = RGB(160, 160, 160);
constexpr COLORREF kCommUnit = RGB(0, 102, 170);
constexpr COLORREF kModule = RGB(232, 232, 224);
constexpr COLORREF kLedGreen = RGB(0, 200, 0);
constexpr COLORREF kLedYellow = RGB(255, 200, 0);

// A station on its rail in the rectangle: the comm unit at the left, `modules` modules after it.
void DrawStation(CDC& dc, const CRect& area, int modules) {
    // The width is shared out as half a unit of margin, two units of comm unit, one per module and
    // half a unit of margin, which makes modules + 3. The start-up picture has 452 pixels for 12
    // modules, so a unit is 452 / 15 = 30.
    const int unit = area.Width() / (modules + 3);
    const int railY = area.top + area.Height() / 2;
    CBrush rail(kRail);
    // The + 1 keeps the rail at least one pixel high when the area is lower than 16 pixels and the
    // division gives 0.
    CRect railRect(area.left, railY - area.Height() / 16, area.right, railY + area.Height() / 16 + 1);
    dc.FillRect(&railRect, &rail);

    CPen outline(PS_SOLID, 0, RGB(40, 40, 40));
    CPen* oldPen = dc.SelectObject(&outline);
    CBrush commUnit(kCommUnit);
    CBrush module(kModule);
    CBrush green(kLedGreen);
    CBrush yellow(kLedYellow);
    CBrush* oldBrush = dc.SelectObject(&commUnit);
    int x = area.left + unit / 2;
    dc.Rectangle(x, area.top, x + 2 * unit, area.bottom);
    x += 2 * unit;
    const int led = std::max(2, unit / 4);
    for (int i = 0; i < modules; ++i) {
        dc.SelectObject(&module);
        dc.Rectangle(x, area.top + area.Height() / 10, x + unit, area.bottom);
        // Every third module gets a yellow light: the last of the icon's three, and the 3rd, 6th,
        // 9th and 12th in the start-up picture.
        dc.SelectObject(i % 3 == 2 ? &yellow : &green);
        const int cx = x + unit / 2;
        const int cy = area.top + area.Height() / 10 + 2 * led;
        dc.Ellipse(cx - led, cy - led, cx + led, cy + led);
        x += unit;
    }
    // The local pen and brushes are destroyed on return and must not be selected in the device
    // context by then.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

void DrawTextAt(CDC& dc, int x, int y, int height, int weight, COLORREF color, const char* text) {
    CFont font;
    // A negative height asks for the character height, without the internal leading a positive one
    // would include.
    font.CreateFont(-height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    const COLORREF oldColor = dc.SetTextColor(color);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.TextOut(x, y, text);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldColor);
    dc.SelectObject(oldFont);
}

}  // namespace

void DrawProgramIcon(CDC& dc, const CRect& rect) {
    CBrush back(kNavy);
    dc.FillRect(&rect, &back);
    CRect station = rect;
    station.DeflateRect(rect.Width() / 8, rect.Height() / 4);
    DrawStation(dc, station, 3);
}

void DrawStartupPicture(CDC& dc, const CPoint& origin) {
    // A sky of bands from dark to light blue.
    constexpr int kBands = 16;
    for (int i = 0; i < kBands; ++i) {
        // Multiplying before dividing makes each band end where the next begins and the last end
        // at 254; a fixed 254 / 16 = 15 rows per band would leave 14 rows unpainted.
        const int top = origin.y + i * kStartupPictureHeight / kBands;
        const int bottom = origin.y + (i + 1) * kStartupPictureHeight / kBands;
        const BYTE shade = BYTE(40 + i * 10);
        dc.FillSolidRect(origin.x, top, kStartupPictureWidth, bottom - top, RGB(0, shade, BYTE(110 + i * 8)));
    }
    DrawTextAt(dc, origin.x + 24, origin.y + 18, 34, FW_HEAVY, RGB(255, 255, 255), "Qel/Zun Remote I/O");
    DrawTextAt(dc, origin.x + 26, origin.y + 62, 16, FW_BOLD, RGB(220, 235, 255),
               "StationDtm - configuration, commissioning, diagnosis");
    DrawStation(dc, CRect(origin.x + 24, origin.y + 110, origin.x + kStartupPictureWidth - 24, origin.y + 220), 12);
}

}  // namespace app
