/*
 * Small drawing helpers that leave the device context's selected objects as they found them. The
 * scoped classes select a font or pen on construction and put the old one back on destruction, so
 * nested scopes unwind in reverse order. The shape helpers draw with the pen the caller has
 * selected.
 */
#include "ui/StationPrintDraw.h"

namespace ui::print {

void CreateArial(CFont& font, int height, int weight, int escapement) {
    // A negative height asks for the character height without internal leading. The angle, in
    // tenths of a degree, serves as both escapement and orientation.
    font.CreateFont(-height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
}

ScopedFont::ScopedFont(CDC* pDC, int height, int weight, int escapement) : m_pDC(pDC) {
    CreateArial(m_font, height, weight, escapement);
    m_pOld = pDC->SelectObject(&m_font);
}

ScopedFont::~ScopedFont() { m_pDC->SelectObject(m_pOld); }

ScopedPen::ScopedPen(CDC* pDC, int width) : m_pDC(pDC), m_pen(PS_SOLID, width, RGB(0, 0, 0)) {
    m_pOld = pDC->SelectObject(&m_pen);
}

ScopedPen::~ScopedPen() { m_pDC->SelectObject(m_pOld); }

void Line(CDC* pDC, int x1, int y1, int x2, int y2) {
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y2);
}

void Frame(CDC* pDC, int left, int top, int right, int bottom) {
    // The null brush leaves the interior unpainted, so a frame can be drawn around finished
    // content.
    CGdiObject* old = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(left, top, right, bottom);
    pDC->SelectObject(old);
}

void GreyCell(CDC* pDC, int left, int top, int right, int bottom) {
    CBrush grey(kLabelGrey);
    CBrush* old = pDC->SelectObject(&grey);
    pDC->Rectangle(left, top, right, bottom);
    // The grey brush must be deselected before it is destroyed at the end of the function.
    pDC->SelectObject(old);
}

void CentredText(CDC* pDC, const CRect& cell, const CString& text) {
    CRect r = cell;
    // DT_NOPREFIX prints an '&' in a name as it is, and DT_VCENTER takes effect only together with
    // DT_SINGLELINE.
    pDC->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void LeftText(CDC* pDC, const CRect& cell, int indent, const CString& text) {
    CRect r = cell;
    r.left += indent;
    pDC->DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace ui::print
