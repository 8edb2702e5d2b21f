// The drawing of the printed module blocks (see PrintBlocks.h).
#include "modules/family/PrintBlocks.h"

#include "model/ModulStringIds.h"

namespace modules {
namespace {

constexpr UINT kCentred = 7;  // PrintTableCell: lines centred in the cell
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(224, 224, 224);

// The column edges from left to right are slot 140 to 220, TAG 220 to 560, device 560 to 700 and
// channels 700 to 1840.
constexpr int kLeft = 140;
constexpr int kRight = 1840;
constexpr int kSlotRight = 220;
constexpr int kTagRight = kPrintTagRight;
constexpr int kModuleRight = kPrintDeviceRight;  // the module columns end here, the channel columns begin
// The title takes 200 of the parameter block's 300 units, which leaves a strip of 100 for the
// Slot, TAG and Device headings.
constexpr int kTitleHeight = 200;
constexpr int kTagFontHeight = 22;  // start height of a TAG that does not fit the text font

constexpr UINT kInactiveNote = 64187;  // "(* = inactive)"

CString Number(long long value) {
    CString s;
    s.Format("%lld", value);
    return s;
}

// The selected pen and font come back when the block ends.
class Selection {
public:
    explicit Selection(CDC* pDC) : m_pDC(pDC) {}
    // Must run before the selected pens and fonts are destroyed, so the object is declared after
    // them in each function that uses it.
    ~Selection() {
        if (m_pOldPen != nullptr) m_pDC->SelectObject(m_pOldPen);
        if (m_pOldFont != nullptr) m_pDC->SelectObject(m_pOldFont);
    }
    void Select(CPen& pen) {
        CPen* old = m_pDC->SelectObject(&pen);
        // Only the first pen replaced is remembered. Later calls get back one of the block's own
        // pens, which must not be the one restored at the end.
        if (m_pOldPen == nullptr) m_pOldPen = old;
    }
    void Select(CFont& font) {
        CFont* old = m_pDC->SelectObject(&font);
        if (m_pOldFont == nullptr) m_pOldFont = old;
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    CDC* m_pDC;
    CPen* m_pOldPen = nullptr;
    CFont* m_pOldFont = nullptr;
};

}  // namespace

CString JoinedModelLine(UINT designationId, UINT numberId) {
    return LoadText(designationId) + " / " + LoadText(numberId);
}

namespace detail {

// Lays the cells side by side: from left = 700, widths 100 and 150 give 700 to 800 and 800 to 950,
// and the answer is 950. With no headings it answers left.
int PrintHeadingCells(CModul& modul, CDC* pDC, int left, int top, int bottom, std::span<const HeadingCell> headings) {
    int x = left;
    for (const HeadingCell& h : headings) {
        modul.PrintTableCell(pDC, CRect(x, top, x + h.width, bottom), h.line1, h.line2, h.line3, TRUE, kCentred);
        x += h.width;
    }
    return x;
}

int PrintParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine,
                        std::span<const HeadingCell> headings, bool fillLow) {
    int headingRight = kModuleRight;
    // Sums the same widths that PrintHeadingCells steps through later, so the grey ends exactly
    // where the last heading does. The sum is needed up front because the fill is drawn before the
    // headings.
    for (const HeadingCell& h : headings) headingRight += h.width;
    return PrintParameterFrame(modul, pDC, y, title, modelLine, PrintFrameLayout{kModuleRight, headingRight, false, fillLow},
                               [&](int left, int top, int bottom) {
                                   return PrintHeadingCells(modul, pDC, left, top, bottom, headings);
                               });
}

int PrintAnalogParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine) {
    // The fill width is asked from the module here, since the analog header itself is printed only
    // after the grey has been drawn.
    const PrintFrameLayout layout{kPrintDeviceRight, kPrintDeviceRight + modul.GetPrintTableWidth(0), false};
    return PrintParameterFrame(modul, pDC, y, title, modelLine, layout, [&](int left, int top, int bottom) {
        // Starts as a strip of zero width at the module edge; its right edge after the header call
        // is taken as the end of the headings.
        CRect cursor(left, top, left, bottom);
        modul.PrintAnalogTableHeader(pDC, cursor);
        return int(cursor.right);
    });
}

int PrintParameterFrame(CModul& modul, CDC* pDC, int y, const CString& title, const CString& modelLine,
                        const PrintFrameLayout& layout, const std::function<int(int left, int top, int bottom)>& printHeadings) {
    using namespace model::ids;
    // y grows upward, so lower edges are found by subtraction: y = 2000 puts the bottom at 1700
    // and the lower edge of the title at 1800.
    const int bottom = y - kPrintParameterHeight;
    const int moduleRight = layout.moduleRight;

    CPen frame(PS_SOLID, 5, kBlack), medium(PS_SOLID, 3, kBlack);
    CBrush grey(kGrey);
    CFont titleFont, text, column;
    CModul::CreatePrintFont(titleFont, -34, 0, FW_SEMIBOLD);
    CModul::CreatePrintFont(text, -30);
    // The angle is in tenths of a degree, so -900 is a quarter turn. CLIP_LH_ANGLES makes the
    // direction of rotation depend on the orientation of the coordinate system, which matters
    // because y grows upward here.
    column.CreateFont(-30, 0, -900, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_LH_ANGLES,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    Selection selection(pDC);
    selection.Select(frame);
    selection.Select(text);
    // Without this, text drawn over the grey areas would get a background box of its own.
    pDC->SetBkMode(TRANSPARENT);
    pDC->Rectangle(kLeft, y, kRight, bottom);

    selection.Select(medium);
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);
    // Selection keeps no brush, so this one is put back by hand before the texts are printed. The
    // fills come first because a filled rectangle would cover text already there.
    CBrush* oldBrush = pDC->SelectObject(&grey);
    pDC->Rectangle(kLeft, y - kTitleHeight, moduleRight, bottom);
    // Nothing is filled when fillRight does not lie beyond the module edge. Otherwise the grey
    // covers the full 300 units, or just the lower 100 with fillLow.
    if (layout.fillRight > moduleRight)
        pDC->Rectangle(moduleRight, layout.fillLow ? y - kTitleHeight : y, layout.fillRight, bottom);
    pDC->SelectObject(oldBrush);

    selection.Select(titleFont);
    modul.PrintTableCell(pDC, CRect(kLeft, y, kTagRight, y - kTitleHeight), title, modelLine, LoadText(kInactiveNote),
                         FALSE, kCentred);

    selection.Select(text);
    const int top = y - kTitleHeight;
    modul.PrintTableCell(pDC, CRect(kLeft, top, kSlotRight, bottom), LoadText(kSlot), CString(), CString(), FALSE,
                         kCentred);
    modul.PrintTableCell(pDC, CRect(kSlotRight, top, kTagRight, bottom), LoadText(kLoop), LoadText(kTagNo), CString(),
                         FALSE, kCentred);
    // A layout whose module edge is the TAG edge (560) has no Device column, and the cell would
    // have no width.
    if (moduleRight > kTagRight)
        modul.PrintTableCell(pDC, CRect(kTagRight, top, moduleRight, bottom), LoadText(kDevice), CString(), CString(),
                             FALSE, kCentred);

    selection.Select(column);
    // The headings start at y and not at top, so the rotated texts can use the whole height of the
    // block, beside the title as well.
    printHeadings(moduleRight, y, bottom);
    return kPrintParameterHeight;
}

int PrintValueFrame(CModul& modul, CDC* pDC, int y, int rows, const CString& device,
                    const std::function<CString(int row)>& tagOf,
                    const std::function<void(int row, int top, int bottom)>& drawRow, const PrintFrameLayout& layout) {
    const int moduleRight = layout.moduleRight;
    // Three rows give a height of 150. With zero rows the height is 0 and neither row loop runs.
    const int height = kPrintRowHeight * rows;
    const int bottom = y - height;

    CPen medium(PS_SOLID, 3, kBlack), thin(PS_SOLID, 1, kBlack);
    CFont text;
    CModul::CreatePrintFont(text, -30);
    Selection selection(pDC);
    selection.Select(medium);
    selection.Select(text);
    pDC->SetBkMode(TRANSPARENT);
    pDC->MoveTo(moduleRight, y);
    pDC->LineTo(moduleRight, bottom);

    selection.Select(thin);
    pDC->Rectangle(kLeft, y, kRight, bottom);
    pDC->SetTextAlign(TA_BASELINE | TA_CENTER);

    // An inactive module in slot 5 prints as "*5"; the title cell of the parameter block explains
    // the star.
    CString slot = modul.IsActive() ? CString() : CString("*");
    slot += Number(modul.GetSlot());
    modul.PrintTableCell(pDC, CRect(kLeft, y, kSlotRight, bottom), slot, CString(), CString(), FALSE, kCentred);
    // The row lines are drawn in two parts, here under the TAGs and further down under the channel
    // columns. The gap between 560 and 700 lets the device cell span all rows.
    for (int r = 0; r < rows; ++r) {
        const int rowTop = y - kPrintRowHeight * r, rowBottom = rowTop - kPrintRowHeight;
        modul.PrintTableCellFitted(pDC, CRect(kSlotRight, rowTop, kTagRight, rowBottom), tagOf(r), kTagFontHeight);
        // The lower edge of the last row is already the block's frame, so its line is drawn only
        // when the layout asks for it.
        if (r + 1 < rows || layout.lineUnderLastRow) {
            pDC->MoveTo(kSlotRight, rowBottom);
            pDC->LineTo(kTagRight, rowBottom);
        }
    }
    if (moduleRight > kTagRight)
        modul.PrintTableCell(pDC, CRect(kTagRight, y, moduleRight, bottom), device, CString(), CString(), FALSE,
                             kCentred);
    for (int r = 0; r < rows; ++r) {
        // With y = 1000, row 2 runs from 900 down to 850.
        const int rowTop = y - kPrintRowHeight * r, rowBottom = rowTop - kPrintRowHeight;
        if (r + 1 < rows || layout.lineUnderLastRow) {
            pDC->MoveTo(moduleRight, rowBottom);
            pDC->LineTo(kRight, rowBottom);
        }
        // The thin pen and the text font are still selected here, and the callback's cells rely on
        // them. It should leave both selected for the rows that follow.
        drawRow(r, rowTop, rowBottom);
    }
    // The caller can subtract this from y to find where the next block starts.
    return height;
}

void PrintRowCell(CModul& modul, CDC* pDC, int left, int right, int top, int bottom, const CString& text) {
    modul.PrintTableCell(pDC, CRect(left, top, right, bottom), text, CString(), CString(), FALSE, kCentred);
}

}  // namespace detail
}  // namespace modules
