// CModul: the module's place in the station picture (slot rectangles, hit test) and its face.
#include <cmath>

#include "model/AppState.h"
#include "model/Modul.h"
#include "model/ModulScreen.h"
#include "model/ModulTextFit.h"
#include "platform/gdi/Dc.h"

namespace model {
// Places a module in the station picture, tests mouse points against it and paints its face and
// channel LEDs. CalcSlotRect turns a slot number and layout word into a logical rectangle but does
// not store it in m_rect, which HitTest, Draw and DrawChannelLed read, so m_rect must be set
// before they are used. Draw asks IsFaceShown whether to paint and GetFaceColors how. Logical y
// grows upward and the picture lies below zero, so rectangle heights are negative throughout.
// Screen state comes through g_modulScreen, whose default object is built when its lambda first
// runs.
constinit plat::Seam<IModulScreen> g_modulScreen{[]() -> IModulScreen& {
    static DefaultModulScreen defaultScreen;
    return defaultScreen;
}};

}  // namespace model

namespace {

// Every conversion of a floating-point result truncates toward zero.
int Trunc(double v) { return int(std::trunc(v)); }

constexpr int kZunLayout = 6;
constexpr COLORREF kModulFaceBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kLightGrey = RGB(224, 224, 224);
constexpr COLORREF kDarkRed = RGB(192, 0, 0);
constexpr COLORREF kBlue = RGB(0, 128, 255);
constexpr COLORREF kLightYellow = RGB(255, 255, 128);
constexpr COLORREF kPink = RGB(224, 192, 192);
constexpr COLORREF kLightOrange = RGB(255, 192, 128);
constexpr COLORREF kLightGreen = RGB(192, 224, 192);

}  // namespace

// Slots are 51 units wide and modules 500 high at full scale; the Qel backplane leaves a gap of
// 75 units after every eight slots. A Qel backplane of fewer than four rows is drawn scaled.
CRect CModul::CalcSlotRect(int slot, int layout) {
    // A layout of 0 reuses the stored one. Any other value is kept in the module, and Draw later
    // takes its text size from it.
    if (layout != 0) m_nLayout = layout;
    const int rows = m_nLayout & 0xFF;
    const int s = slot;
    CRect r;

    if (m_bZun) {
        if (s > 0) {
            const bool lower = (s >= 13 && s <= 24) || s >= 37;
            r.top = lower ? -740 : -140;
            r.bottom = r.top - 500;
            r.left = (rows == kZunLayout && s > 24) ? 325 + ((s - 1) % 12) * 51 + 762
                                                    : 625 + ((s - 1) % 12) * 51;
            r.right = r.left + 51;
        } else {
            // With redundancy, the non-redundant unit moves 8 * 25 = 200 units left to clear its
            // partner. Outside kZunLayout the pair then covers 350 to 425 and 550 to 625.
            const int f = (GetRedundancy() != 0 && !m_bIsRedundant) ? 1 : 0;
            r.top = -140;
            r.bottom = -640;
            r.right = 325 + ((rows != kZunLayout ? 12 : 0) - 8 * f) * 75 / 3;
            r.left = r.right - 75;
        }
    } else if (rows < 4) {
        // No rows at all would give no picture; such a module is drawn as on one row.
        const int usedRows = rows < 1 ? 1 : rows;
        // One, two and three rows give g = 1, 0.75 and 0.5, so heights of 1000, 750 and 500, each
        // centred on y = -720.
        const double g = 1.0 - (usedRows - 1) * 0.25;
        r.top = Trunc(-720 + 500 * g);
        r.bottom = Trunc(r.top - 1000 * g);
        if (s > 0) {
            const int m = s - 1;
            const double base = 325 + 150 * (2 * g - 1) + 0.5;
            r.left = Trunc(2 * (51 * m + (m / 8) * 75) * g + base);
            // The gap count uses m, not s, so that slot 8 does not take in the gap that follows
            // it. Slot 9 on two rows has m = 8 and base 400.5, and runs from 1125 to 1201.
            r.right = Trunc(2 * (51 * s + (m / 8) * 75) * g + base);
        } else {
            const int redundant = m_bIsRedundant ? 1 : 0;
            const double right = ((redundant + 2) * g - 1) * 150 + 325;
            r.right = Trunc(right);
            r.left = Trunc(r.right - 150 * g);
        }
    } else {
        if (s > 0) {
            // The first row holds 24 slots unless bit 15 gives a shorter one.
            const int k = (m_nLayout >> 8) & 0x0F;
            // Integer division makes steps: k of 0 to 2 gives 24 slots, 3 to 5 gives 16, 6 to 8
            // gives 8. With layout 0x8304 the first row holds 16, so slot 17 starts the lower row
            // at x = 325.
            const int firstRow = (m_nLayout & 0x8000) ? (3 - k / 3) * 8 : 24;
            const bool lower = s > firstRow;
            const int m = s - 1 - (lower ? firstRow : 0);
            r.top = lower ? -740 : -140;
            r.bottom = r.top - 500;
            r.left = 325 + 51 * m + (m / 8) * 75;
            r.right = r.left + 51;
        } else {
            r.top = -140;
            r.bottom = -640;
            r.right = 325 + 75 * (m_bIsRedundant ? 1 : 0);
            r.left = r.right - 75;
        }
    }
    // A module of several slots grows to the right from its first slot: width 2 turns 325 to 376
    // into 325 to 427.
    r.right += (m_nWidth - 1) * (r.right - r.left);
    return r;
}

// The station dialog shows the picture with window extent 1920 x 1440 over the whole screen.
BOOL CModul::HitTest(int x, int y) const {
    const model::IModulScreen& screen = model::g_modulScreen.Get();
    if (!screen.HasActiveWindow()) return FALSE;
    const CSize size = screen.GetScreenSize();
    CDC dc;
    // The mode must be set first, because the fixed mapping modes ignore the extent calls.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(1920, 1440);
    // The negative y extent turns the upward logical axis into downward device pixels. On a screen
    // 1473 high, y = -140 becomes pixel 140.
    dc.SetViewportExt(size.cx, 33 - size.cy);
    CRect r = m_rect;
    dc.LPtoDP(&r);
    r.NormalizeRect();
    // PtInRect leaves out the right and bottom edges, so a point on the border of two adjoining
    // slots hits just one.
    return r.PtInRect(CPoint(x, y));
}

// With no hide flags every module is shown. Below slot 25 a redundant unit obeys only its own
// flag, not the one for the lower slots.
BOOL CModul::IsFaceShown(int flags) const {
    const bool redundantUnit = m_bIsRedundant != FALSE;
    return (!(flags & MODUL_DRAW_HIDE_LOWER) && !redundantUnit && m_wSlot < 25) ||
           (!(flags & MODUL_DRAW_HIDE_UPPER) && m_wSlot >= 25) ||
           (!(flags & MODUL_DRAW_HIDE_REDUNDANT) && redundantUnit);
}

// The first matching rule wins, so the order is the priority: printing hides the selection, and a
// selected module shows red even when inactive. A stockBrush of -1 tells Draw to use the fill
// colour instead.
ModulFaceColors CModul::GetFaceColors(BOOL printing, int flags) const {
    auto solid = [](COLORREF pen, COLORREF fill) { return ModulFaceColors{pen, -1, fill}; };
    auto stock = [](COLORREF pen, int brush) { return ModulFaceColors{pen, brush, kWhite}; };

    if (printing) return solid(kModulFaceBlack, m_bActive ? kLightGrey : kWhite);
    if (m_bSelected) return stock(kRed, LTGRAY_BRUSH);
    if (!m_bActive) return solid(kModulFaceBlack, kWhite);
    // Any nonzero draw flag, even the one for short tags, switches to the channel state colours
    // and skips the marks below.
    if (flags != 0) {
        // All five bits of the mask must be set for dark red; a partial match falls through.
        if ((m_nChannelStateBits & 0x2F00) == 0x2F00) return solid(kModulFaceBlack, kDarkRed);
        if (m_nChannelStateBits & 0x4000) return solid(kModulFaceBlack, kBlue);
        return stock(kModulFaceBlack, GRAY_BRUSH);
    }

    // Runswap and simulation marks. In frame operation the mark rows need the configuration
    // application, and the Runswap rows need the Runswap mode in any case.
    const model::IAppState& app = model::g_appState.Get();
    const bool frame = !app.IsStandalone();
    const int fdtApp = app.GetFdtApplication();
    const bool configuring = !frame || (fdtApp & FDT_CONFIGURATION);
    const bool runswap = app.IsRunswapEnabled() != FALSE;
    const bool deleteMarks = (m_nRunswapDelete & 0xFF) != 0;
    const bool insertMarks = (m_nRunswapInsert & 0xFF) != 0;

    if (frame && configuring && m_nDataLocked != 0) return solid(kModulFaceBlack, kLightYellow);
    if (configuring && runswap && deleteMarks) {
        // Delete marks outrank insert marks; only slot 0 has a separate colour for both together.
        return solid(kModulFaceBlack, (m_wSlot == 0 && insertMarks) ? kLightOrange : kPink);
    }
    if (configuring && runswap && insertMarks) return solid(kModulFaceBlack, kLightGreen);
    if (configuring && IsModeChanged()) return solid(kModulFaceBlack, kLightOrange);
    const bool online = !frame || (fdtApp & (FDT_PARAMETERIZE | FDT_DIAGNOSIS | FDT_OBSERVE | FDT_FORCE));
    if (online && IsAnyChannelSimulated() == 1) return solid(kModulFaceBlack, kBlue);
    return stock(kModulFaceBlack, GRAY_BRUSH);
}

void CModul::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    if (pDC == nullptr || !IsFaceShown(flags)) return;
    CRect r = m_rect;
    r.OffsetRect(dx, dy);
    const int height = r.Height();  // negative: y grows upward
    const int cx = (r.left + r.right) / 2;

    // RestoreDC at the end deselects the local pen and brush before their destructors delete them.
    const int saved = pDC->SaveDC();
    const ModulFaceColors colors = GetFaceColors(pDC->IsPrinting(), flags);
    CPen pen(PS_SOLID, 1, colors.pen);
    CBrush fill;
    pDC->SelectObject(&pen);
    if (colors.stockBrush >= 0) {
        pDC->SelectStockObject(colors.stockBrush);
    } else {
        fill.CreateSolidBrush(colors.fill);
        pDC->SelectObject(&fill);
    }
    pDC->RoundRect(r.left, r.top, r.right, r.bottom, 30, 50);

    // Line prefix and model number at the top, the slot number near the bottom.
    pDC->SetBkMode(TRANSPARENT);
    if (pFont != nullptr) pDC->SelectObject(pFont);
    pDC->SetTextAlign(TA_TOP | TA_CENTER);
    const CString prefix = GetLinePrefix();
    pDC->ExtTextOut(cx, r.top, ETO_CLIPPED, &r, prefix, nullptr);
    pDC->TextOut(cx, r.top + height / 18, m_strDevice);

    const int layoutByte = m_nLayout & 0xFF;
    // For one to three rows, d is four times the scale used by CalcSlotRect, so the slot font and
    // the TAG offset shrink with the module.
    const int d = layoutByte == 1 ? 4 : layoutByte == 2 ? 3
                                                        : 2;
    if (m_wSlot > 0) {
        CFont slotFont;
        if (model::g_modulScreen.Get().GetScreenSize().cx <= 640) {
            slotFont.CreateFont(-(13 * d), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
            pDC->SelectObject(&slotFont);
        }
        CString slotText;
        slotText.Format("%u", unsigned(m_wSlot));
        pDC->SetTextAlign(TA_BOTTOM | TA_CENTER);
        pDC->TextOut(cx, r.bottom - height / 20, slotText);
        if (pFont != nullptr) pDC->SelectObject(pFont);
    }

    // The TAG runs up the module in the vertical font.
    if (pVertFont != nullptr) pDC->SelectObject(pVertFont);
    const bool shortTag = (flags & MODUL_DRAW_SHORT_TAG) != 0;
    // The TAG may take 55/72 of the height, about 381 of 500 units, or 225 when short. The
    // vertical font must already be selected, since the text is measured with it.
    const double limit = std::abs(height) * (shortTag ? 0.45 : 55.0 / 72.0);
    const CString tag = model::ShortenToFit(
        m_strTagNo, [&](const CString& t) { return pDC->GetTextExtent(t).cx <= limit; }, shortTag ? 3 : 0);
    pDC->SetTextAlign(TA_BASELINE | TA_LEFT);
    // The text runs upward, so its baseline sits right of the centre line to leave the letters
    // about centred.
    pDC->TextOut(Trunc(cx + 7.5 * d), r.bottom - height / 8, tag);
    if (shortTag) {
        for (int y : {r.top + height / 9, r.top + height / 3}) {
            pDC->MoveTo(r.left, y);
            pDC->LineTo(r.right, y);
        }
    }
    pDC->RestoreDC(saved);
}

void CModul::DrawChannelLed(CDC* pDC, int row, int channel, int dx, int dy, COLORREF color, LPCTSTR) {
    if (pDC == nullptr) return;
    CRect r = m_rect;
    r.OffsetRect(dx, dy);
    const double h = r.Height();
    const double w = r.Width();
    // Each slot width holds two LED columns, at one and three quarters; channel 2 falls in the
    // next slot. As h is negative, left is really the right-hand edge: for a 51 by 500 module at x
    // = 0, channel 0 spans 19 down to 5.
    const int left = Trunc(r.left - h / 72 + w * (2 * channel + 1) / (4.0 * m_nWidth));
    // Rows are 3/72 of the height apart and an LED is 2/72 across, which leaves a gap between
    // them.
    const int top = Trunc(r.top + h * (3 * row + 9) / 72);
    const int right = Trunc(left + h / 36);
    const int bottom = Trunc(top + h / 36);
    const int saved = pDC->SaveDC();
    CBrush brush(color);
    pDC->SelectObject(&brush);
    pDC->Ellipse(left, top, right, bottom);
    pDC->RestoreDC(saved);
}
