/*
 * Builds the shared descriptions behind pens, brushes, fonts and regions and ties them to wrapper
 * objects. The create calls fill a record, check it and pass it to Adopt, which registers the
 * wrapper as the description's owner. Stock objects come from one table and have no owner. The way
 * back from a handle runs through GdiProxyAccess, which prefers the owner and otherwise caches a
 * wrapper inside the description. A wrapper holds one description at a time, so DeleteObject must
 * come before a second create call.
 */
#include "platform/gdi/GdiObjects.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/Dc.h"

namespace plat {

// Defined here because proxy is a unique_ptr to CGdiObject, which is still an incomplete type
// where the header declares GdiData; destroying it needs the full class.
GdiData::~GdiData() = default;

void SetFaceName(LOGFONT& font, const char* face) {
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    if (!face) return;
    size_t n = std::strlen(face);
    if (n > LF_FACESIZE - 1) {
        n = LF_FACESIZE - 1;
        // Do not cut a UTF-8 sequence in two: step back over continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(face[n]) & 0xC0) == 0x80) --n;
    }
    // If LF_FACESIZE is 32 and a two-byte character sits at bytes 30 and 31, n starts at 31, steps
    // back to 30, and bytes 0 to 29 are copied, so the character is dropped whole.
    std::memcpy(font.lfFaceName, face, n);
}

}  // namespace plat

namespace {

std::shared_ptr<plat::GdiData> StockPen(int style, COLORREF color) {
    auto d = std::make_shared<plat::PenData>();
    d->pen.lopnStyle = UINT(style);
    d->pen.lopnWidth = POINT{0, 0};
    d->pen.lopnColor = color;
    return d;
}

std::shared_ptr<plat::GdiData> StockBrush(UINT style, COLORREF color) {
    auto d = std::make_shared<plat::BrushData>();
    d->brush.lbStyle = style;
    d->brush.lbColor = color;
    return d;
}

std::shared_ptr<plat::GdiData> StockFont(const char* face, int height, int weight, BYTE pitch) {
    auto d = std::make_shared<plat::FontData>();
    d->font.lfHeight = height;
    d->font.lfWeight = weight;
    d->font.lfCharSet = ANSI_CHARSET;
    d->font.lfPitchAndFamily = pitch;
    plat::SetFaceName(d->font, face);
    return d;
}

using StockTable = std::array<std::shared_ptr<plat::GdiData>, DEFAULT_GUI_FONT + 1>;

// The table is built once, on the first call. Slots without an assignment stay null, and
// GetStockObject hands them on as nullptr.
const StockTable& Stock() {
    static const StockTable table = [] {
        StockTable t;
        t[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        t[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        t[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        t[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        t[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
        t[NULL_BRUSH] = StockBrush(BS_NULL, RGB(0, 0, 0));
        t[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        t[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
        t[NULL_PEN] = StockPen(PS_NULL, RGB(0, 0, 0));
        t[OEM_FIXED_FONT] = StockFont("Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        t[ANSI_FIXED_FONT] = StockFont("Courier New", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        t[ANSI_VAR_FONT] = StockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        t[SYSTEM_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        t[DEVICE_DEFAULT_FONT] = StockFont("System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
        t[SYSTEM_FIXED_FONT] = StockFont("Courier New", 16, FW_NORMAL, FIXED_PITCH | FF_MODERN);
        t[DEFAULT_GUI_FONT] = StockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
        return t;
    }();
    return table;
}

std::unique_ptr<CGdiObject> MakeWrapper(plat::GdiKind kind) {
    switch (kind) {
        case plat::GdiKind::Pen: return std::make_unique<CPen>();
        case plat::GdiKind::Brush: return std::make_unique<CBrush>();
        case plat::GdiKind::Font: return std::make_unique<CFont>();
        case plat::GdiKind::Region: return std::make_unique<CRgn>();
    }
    return nullptr;
}

}  // namespace

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= int(Stock().size())) return nullptr;
    return Stock()[size_t(index)].get();
}

// Builds the wrappers FromHandle hands out for descriptions whose creator is gone.
struct GdiProxyAccess {
    // The proxy is kept in the description, so repeated calls answer the same pointer once the
    // owner is gone.
    static CGdiObject* Wrapper(HGDIOBJ h) {
        if (!h) return nullptr;
        if (h->owner) return h->owner;
        if (!h->proxy) {
            std::unique_ptr<CGdiObject> w = MakeWrapper(h->kind);
            // Set handle_ but leave own_ empty: the description owns this wrapper, so a shared
            // pointer back would form a cycle and neither would be freed. The proxy_ mark makes
            // the create and delete calls refuse.
            w->handle_ = h;
            w->proxy_ = true;
            h->proxy = std::move(w);
        }
        return h->proxy.get();
    }
};

namespace {

// Copies the description record of a wrapper's object (GetLogPen, GetLogBrush, GetLogFont).
template <class Data, class Record>
int CopyRecord(HGDIOBJ handle, Record* out, Record Data::*member) {
    // The cast below is unchecked and relies on Accepts having kept other kinds out of the
    // wrapper. The answer is the record's size in bytes.
    if (!handle || !out) return 0;
    *out = static_cast<Data*>(handle)->*member;
    return int(sizeof(Record));
}

template <class Wrapper>
Wrapper* TypedWrapper(HGDIOBJ handle) {
    return static_cast<Wrapper*>(GdiProxyAccess::Wrapper(handle));
}

}  // namespace

CGdiObject::~CGdiObject() {
    if (!proxy_) DeleteObject();
}

BOOL CGdiObject::DeleteObject() {
    if (proxy_ || !handle_) return FALSE;
    // Clear the back pointer before own_ is reset, since the reset may free the description. If a
    // device context still holds it, FromHandle then builds a proxy instead of answering a dead
    // wrapper.
    if (handle_->owner == this) handle_->owner = nullptr;
    handle_ = nullptr;
    own_.reset();
    return TRUE;
}

BOOL CGdiObject::Adopt(std::shared_ptr<plat::GdiData> data) {
    if (proxy_ || handle_ || !data || !Accepts(data->kind)) return FALSE;
    own_ = std::move(data);
    handle_ = own_.get();
    handle_->owner = this;
    return TRUE;
}

BOOL CGdiObject::CreateStockObject(int index) {
    HGDIOBJ h = GetStockObject(index);
    if (proxy_ || handle_ || !h || !Accepts(h->kind)) return FALSE;
    // shared_from_this joins the reference count of the table's pointer; a separate shared_ptr
    // made from the raw handle would delete the object a second time.
    own_ = h->shared_from_this();
    handle_ = h;  // stock objects have no owning wrapper
    return TRUE;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) { return GdiProxyAccess::Wrapper(handle); }

// ---- pens --------------------------------------------------------------------------------------

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
    LOGPEN lp{};
    lp.lopnStyle = UINT(style);
    lp.lopnWidth = POINT{width, 0};
    lp.lopnColor = color;
    return CreatePenIndirect(&lp);
}

BOOL CPen::CreatePenIndirect(const LOGPEN* logPen) {
    // The style is unsigned, so a negative one given to CreatePen arrives as a huge value and is
    // refused here too.
    if (!logPen || logPen->lopnStyle > UINT(PS_INSIDEFRAME)) return FALSE;
    auto d = std::make_shared<plat::PenData>();
    d->pen = *logPen;
    d->pen.lopnWidth.x = std::abs(d->pen.lopnWidth.x);
    d->pen.lopnWidth.y = 0;
    return Adopt(std::move(d));
}

int CPen::GetLogPen(LOGPEN* logPen) const {
    return CopyRecord(GetSafeHandle(), logPen, &plat::PenData::pen);
}

CPen* CPen::FromHandle(HPEN handle) { return TypedWrapper<CPen>(handle); }

// ---- brushes -----------------------------------------------------------------------------------

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    LOGBRUSH lb{};
    lb.lbStyle = BS_SOLID;
    lb.lbColor = color;
    return CreateBrushIndirect(&lb);
}

BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* logBrush) {
    if (!logBrush || (logBrush->lbStyle != BS_SOLID && logBrush->lbStyle != BS_NULL)) return FALSE;
    auto d = std::make_shared<plat::BrushData>();
    d->brush = *logBrush;
    return Adopt(std::move(d));
}

int CBrush::GetLogBrush(LOGBRUSH* logBrush) const {
    return CopyRecord(GetSafeHandle(), logBrush, &plat::BrushData::brush);
}

CBrush* CBrush::FromHandle(HBRUSH handle) { return TypedWrapper<CBrush>(handle); }

// ---- fonts -------------------------------------------------------------------------------------

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName) {
    LOGFONT lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    plat::SetFaceName(lf, faceName);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont) {
    if (!logFont) return FALSE;
    auto d = std::make_shared<plat::FontData>();
    d->font = *logFont;
    // The caller's record may fill the whole array without a NUL; this keeps the stored name
    // terminated.
    d->font.lfFaceName[LF_FACESIZE - 1] = '\0';
    return Adopt(std::move(d));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc) {
    const int dpiY = dc && dc->GetDeviceCaps(LOGPIXELSY) > 0 ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // pointSize is in tenths of a point and an inch has 72 points, hence 720: 120 at 96 dots per
    // inch gives 120 * 96 / 720 = 16 pixels.
    SIZE sz{0, MulDiv(pointSize, dpiY, 720)};
    if (dc) dc->DPtoLP(&sz);
    LOGFONT lf{};
    // DPtoLP keeps signs, so a mapping with y growing upward yields a negative length. Negating
    // the magnitude asks for a character height in either case, -16 for the example above without
    // a dc.
    lf.lfHeight = -std::abs(sz.cy);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    plat::SetFaceName(lf, faceName);
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* logFont) const {
    return CopyRecord(GetSafeHandle(), logFont, &plat::FontData::font);
}

CFont* CFont::FromHandle(HFONT handle) { return TypedWrapper<CFont>(handle); }

// ---- regions -----------------------------------------------------------------------------------

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
    auto d = std::make_shared<plat::RgnData>();
    // Swapped edges are put in order: (50, 40, 10, 20) is stored as (10, 20, 50, 40), the
    // normalised form RgnData requires.
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    d->rect = r;
    return Adopt(std::move(d));
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect) {
    if (!rect) return FALSE;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CRgn::GetRgnBox(LPRECT rect) const {
    auto* h = static_cast<HRGN>(GetSafeHandle());
    if (!h || !rect) return 0;
    *rect = h->rect;
    // A region without width or height, such as (10, 10, 10, 40), still has its box written and
    // answers NULLREGION; 0 means a missing region or a null rect.
    return ::IsRectEmpty(rect) ? NULLREGION : SIMPLEREGION;
}

CRgn* CRgn::FromHandle(HRGN handle) { return TypedWrapper<CRgn>(handle); }
