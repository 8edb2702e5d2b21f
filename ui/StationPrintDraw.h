#pragma once
// Drawing helpers shared by the pages of the station printout: Arial fonts by character height,
// the pens of the printout and texts placed in cells. Coordinates are 0.1 mm with y growing
// upward.

#include "platform/base/CString.h"
#include "platform/gdi/Dc.h"

namespace ui::print {

constexpr int kLeft = 140;
constexpr int kRight = 1840;
constexpr int kHeaderTop = -140;
constexpr int kBodyTop = -240;
constexpr int kBodyBottom = -2340;
constexpr int kBodyHeight = 2100;
constexpr COLORREF kLabelGrey = RGB(224, 224, 224);

// Whether a type code lies in from..to, both included.
constexpr bool CodeInRange(int code, int from, int to) { return code >= from && code <= to; }

// Arial (Swiss family, ANSI) of that character height, weight and baseline angle.
void CreateArial(CFont& font, int height, int weight = FW_NORMAL, int escapement = 0);

// A pen and font selected for the life of the object; the previous ones come back at its end.
class ScopedFont {
public:
    ScopedFont(CDC* pDC, int height, int weight = FW_NORMAL, int escapement = 0);
    ~ScopedFont();
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;

private:
    CDC* m_pDC;
    CFont m_font;
    CFont* m_pOld;
};

class ScopedPen {
public:
    ScopedPen(CDC* pDC, int width);
    ~ScopedPen();
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    CDC* m_pDC;
    CPen m_pen;
    CPen* m_pOld;
};

void Line(CDC* pDC, int x1, int y1, int x2, int y2);
// A hollow rectangle with the current pen.
void Frame(CDC* pDC, int left, int top, int right, int bottom);
// A rectangle filled light grey, outlined with the current pen.
void GreyCell(CDC* pDC, int left, int top, int right, int bottom);
// One line of text centred in the cell (both ways), clipped to it, in the current font.
void CentredText(CDC* pDC, const CRect& cell, const CString& text);
// One line of text left-aligned `indent` units from the cell's left edge, centred vertically,
// clipped to the cell.
void LeftText(CDC* pDC, const CRect& cell, int indent, const CString& text);

}  // namespace ui::print
