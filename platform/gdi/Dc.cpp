/*
 * Implements a device context that takes drawing calls in logical units and sends DrawOp records
 * in device pixels to an exchangeable backend. Mapping, selected objects, colours, clip and
 * current position sit in one State value, which SaveDC stacks and RestoreDC brings back. A
 * drawing call maps its coordinates, has MakeOp copy the state into an op and passes that to the
 * backend's Draw. Text is laid out in device pixels, and sizes are converted back for the caller.
 * With no backend, shapes with valid arguments still succeed without drawing, while measuring
 * yields zero or FALSE.
 */
#include "platform/gdi/Dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace plat {

// The physical size equals the drawable size, as a screen has no unprintable margin.
DeviceCaps DeviceCaps::Screen(int widthPx, int heightPx, int dpi) {
    DeviceCaps c;
    c.widthPx = c.physicalWidthPx = widthPx;
    c.heightPx = c.physicalHeightPx = heightPx;
    c.dpiX = c.dpiY = dpi;
    return c;
}

// Converts millimetres to pixels with 25.4 mm to the inch: a width of 210 mm at 600 dpi gives
// 4960.6, rounded to 4961. The whole sheet counts as drawable.
DeviceCaps DeviceCaps::Page(double widthMm, double heightMm, int dpi) {
    DeviceCaps c;
    c.widthPx = c.physicalWidthPx = int(std::lround(widthMm * dpi / 25.4));
    c.heightPx = c.physicalHeightPx = int(std::lround(heightMm * dpi / 25.4));
    c.dpiX = c.dpiY = dpi;
    c.printer = true;
    return c;
}

}  // namespace plat

namespace {

// Logical units per inch of the metric and English mapping modes.
int UnitsPerInch(int mode) {
    switch (mode) {
        // The unit here is 0.1 mm, and 25.4 mm to the inch makes 254 of them; the next mode has
        // units of 0.01 mm.
        case MM_LOMETRIC: return 254;
        case MM_HIMETRIC: return 2540;
        case MM_LOENGLISH: return 100;
        case MM_HIENGLISH: return 1000;
        case MM_TWIPS: return 1440;
        // Zero tells SetMapMode that the mode has no fixed scale.
        default: return 0;
    }
}

// Zero counts as positive, so the result can be used as a factor without wiping out a magnitude.
int Sign(int v) { return v < 0 ? -1 : 1; }

// Cosine and sine of an angle in tenths of a degree, exact for quarter turns.
void CosSin(int tenths, double& c, double& s) {
    // The remainder of a negative number is negative in C++, hence the second step: -900 becomes
    // 2700, and the result lies in 0 to 3599.
    const int t = ((tenths % 3600) + 3600) % 3600;
    switch (t) {
        case 0:
            c = 1;
            s = 0;
            return;
        case 900:
            c = 0;
            s = 1;
            return;
        case 1800:
            c = -1;
            s = 0;
            return;
        case 2700:
            c = 0;
            s = -1;
            return;
        default: {
            const double a = t * 3.14159265358979323846 / 1800.0;
            c = std::cos(a);
            s = std::sin(a);
        }
    }
}

// Brings an angle into the range -1799 to 1800: 2700 becomes -900, while 1800 stays as it is.
int NormalizeAngle(int tenths) {
    int t = ((tenths % 3600) + 3600) % 3600;
    return t > 1800 ? t - 3600 : t;
}

// Removes the mnemonic marks of a label: "&File" becomes "File" and "A&&B" becomes "A&B". A lone
// ampersand at the end is dropped.
std::string StripPrefixes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            // Skips the second ampersand of the pair, which would otherwise be read as a new
            // prefix.
            ++i;
        }
    }
    return out;
}

}  // namespace

CDC::CDC() { ResetState(); }

// Only a plain pointer is kept, so the backend must outlive this context or be replaced through
// SetBackend.
CDC::CDC(plat::IDrawBackend& backend) : backend_(&backend) { ResetState(); }

CDC::~CDC() = default;

// A new backend starts from default state: selections, mapping, clip and saved levels of the old
// one are all dropped.
void CDC::SetBackend(plat::IDrawBackend* backend) {
    backend_ = backend;
    ResetState();
}

void CDC::ResetState() {
    state_ = State{};
    // Stock objects fill the three slots so that they are not null; DevicePen and DeviceFont
    // dereference theirs without a test.
    state_.pen =
        std::static_pointer_cast<plat::PenData>(GetStockObject(BLACK_PEN)->shared_from_this());
    state_.brush =
        std::static_pointer_cast<plat::BrushData>(GetStockObject(WHITE_BRUSH)->shared_from_this());
    state_.font =
        std::static_pointer_cast<plat::FontData>(GetStockObject(SYSTEM_FONT)->shared_from_this());
    saved_.clear();
    printing_ = backend_ && backend_->Caps().printer;
}

plat::DeviceCaps CDC::Caps() const {
    return backend_ ? backend_->Caps() : plat::DeviceCaps::Screen(0, 0, 96);
}

int CDC::DpiX() const {
    const int d = Caps().dpiX;
    // A resolution of zero or less also falls back to 96, because the result is used as a divisor
    // and as a viewport extent.
    return d > 0 ? d : 96;
}

int CDC::DpiY() const {
    const int d = Caps().dpiY;
    return d > 0 ? d : 96;
}

// ---- device and print job ----------------------------------------------------------------------

int CDC::GetDeviceCaps(int index) const {
    if (!backend_) return 0;
    const plat::DeviceCaps c = backend_->Caps();
    switch (index) {
        case TECHNOLOGY: return c.printer ? DT_RASPRINTER : DT_RASDISPLAY;
        // The size in millimetres comes from pixels and resolution: 1920 pixels at 96 dpi give
        // 508. DpiX keeps the divisor positive, whereas LOGPIXELSX below reports the backend's raw
        // number.
        case HORZSIZE: return int(std::lround(c.widthPx * 25.4 / DpiX()));
        case VERTSIZE: return int(std::lround(c.heightPx * 25.4 / DpiY()));
        case HORZRES: return c.widthPx;
        case VERTRES: return c.heightPx;
        case BITSPIXEL: return c.bitsPerPixel;
        case PLANES: return 1;
        // Up to 8 bits per pixel the count is a power of two, 256 at 8 bits; deeper devices report
        // -1.
        case NUMCOLORS: return c.bitsPerPixel <= 8 ? 1 << c.bitsPerPixel : -1;
        case LOGPIXELSX: return c.dpiX;
        case LOGPIXELSY: return c.dpiY;
        case PHYSICALWIDTH: return c.physicalWidthPx;
        case PHYSICALHEIGHT: return c.physicalHeightPx;
        case PHYSICALOFFSETX: return c.offsetXPx;
        case PHYSICALOFFSETY: return c.offsetYPx;
        default: return 0;
    }
}

int CDC::StartDoc(LPCTSTR docName) {
    // A missing name is passed on as an empty string. Success is reported as 1, not as a job
    // number.
    return backend_ && backend_->StartDoc(docName ? docName : "") ? 1 : SP_ERROR;
}

int CDC::StartDoc(const DOCINFO* docInfo) {
    return StartDoc(docInfo ? docInfo->lpszDocName : nullptr);
}

int CDC::StartPage() { return backend_ && backend_->StartPage() ? 1 : SP_ERROR; }

int CDC::EndPage() { return backend_ && backend_->EndPage() ? 1 : SP_ERROR; }

int CDC::EndDoc() { return backend_ && backend_->EndDoc() ? 1 : SP_ERROR; }

int CDC::AbortDoc() {
    if (!backend_) return SP_ERROR;
    // The backend's call gives no result to check, so having a backend is enough for success.
    backend_->AbortDoc();
    return 1;
}

// ---- mapping -----------------------------------------------------------------------------------

int CDC::SetMapMode(int mode) {
    const int previous = state_.mapMode;
    // Modes with a fixed scale set both extents here. MM_ISOTROPIC and MM_ANISOTROPIC keep the
    // current ones as a start for SetExtent, and an unknown mode returns 0 with nothing changed.
    if (mode == MM_TEXT) {
        state_.winExt = SIZE{1, 1};
        state_.vpExt = SIZE{1, 1};
    } else if (const int k = UnitsPerInch(mode)) {
        state_.winExt = SIZE{k, k};
        // The negative y extent makes logical y grow upwards while device y grows downwards. In
        // MM_LOMETRIC at 96 dpi with zero origins, the point (254, 254) lands on (96, -96).
        state_.vpExt = SIZE{DpiX(), -DpiY()};
    } else if (mode != MM_ISOTROPIC && mode != MM_ANISOTROPIC) {
        return 0;
    }
    state_.mapMode = mode;
    if (mode == MM_ISOTROPIC) AdjustIsotropic();
    return previous;
}

CSize CDC::SetExtent(SIZE& extent, int cx, int cy) {
    const CSize previous = extent;
    const bool scalable = state_.mapMode == MM_ISOTROPIC || state_.mapMode == MM_ANISOTROPIC;
    // Extents are divisors in Map, so a zero is refused, as is any change in a mode with a fixed
    // scale. The result is the old extent in either case.
    if (!scalable || cx == 0 || cy == 0) return previous;
    extent = SIZE{cx, cy};
    // The adjustment only ever shrinks the viewport and the requested size is not kept, so in
    // MM_ISOTROPIC the window extent should be set before the viewport extent.
    if (state_.mapMode == MM_ISOTROPIC) AdjustIsotropic();
    return previous;
}

// Shrinks the viewport extent of the axis whose logical unit is longer on the device, so that
// a unit has the same physical length on both axes.
void CDC::AdjustIsotropic() {
    SIZE& we = state_.winExt;
    SIZE& ve = state_.vpExt;
    // These are the inches one logical unit covers on each axis. With a window of 100 by 100, a
    // viewport of 400 by 200 and 96 dpi both ways, x has the longer unit and the viewport becomes
    // 200 by 200.
    const double inchX = std::abs(double(ve.cx)) / (std::abs(double(we.cx)) * DpiX());
    const double inchY = std::abs(double(ve.cy)) / (std::abs(double(we.cy)) * DpiY());
    if (inchX > inchY) {
        const long v = std::lround(std::abs(double(we.cx)) * inchY * DpiX());
        // The sign is put back so that a flipped axis stays flipped, and the minimum of 1 keeps
        // the extent usable as a divisor.
        ve.cx = Sign(ve.cx) * int(std::max(1L, v));
    } else if (inchY > inchX) {
        const long v = std::lround(std::abs(double(we.cy)) * inchX * DpiY());
        ve.cy = Sign(ve.cy) * int(std::max(1L, v));
    }
}

POINT CDC::Map(POINT p, bool toDevice) const {
    const State& st = state_;
    // One formula serves both directions by swapping the source and target sides. With a window
    // extent of 254, a viewport extent of 96 and zero origins, x = 127 maps to 48 and back to 127.
    // MulDiv rounds, so other values may not survive the round trip: 1 maps to 0.
    const POINT& fromOrg = toDevice ? st.winOrg : st.vpOrg;
    const POINT& toOrg = toDevice ? st.vpOrg : st.winOrg;
    const SIZE& fromExt = toDevice ? st.winExt : st.vpExt;
    const SIZE& toExt = toDevice ? st.vpExt : st.winExt;
    return POINT{toOrg.x + MulDiv(p.x - fromOrg.x, toExt.cx, fromExt.cx),
                 toOrg.y + MulDiv(p.y - fromOrg.y, toExt.cy, fromExt.cy)};
}

RECT CDC::ToDeviceRect(const RECT& r) const {
    CRect d(ToDevice(POINT{r.left, r.top}), ToDevice(POINT{r.right, r.bottom}));
    // On a flipped axis the mapped corners come out in reverse order; the backend gets left before
    // right and top before bottom.
    d.NormalizeRect();
    return d;
}

// Converts a length, not a position: origins play no part and the result is a magnitude, whatever
// the signs of the value and the extents. Callers that need a direction add it themselves.
int CDC::Scale(int v, bool xAxis, bool toDevice) const {
    const int win = std::abs(xAxis ? state_.winExt.cx : state_.winExt.cy);
    const int vp = std::abs(xAxis ? state_.vpExt.cx : state_.vpExt.cy);
    return toDevice ? MulDiv(std::abs(v), vp, win) : MulDiv(std::abs(v), win, vp);
}

// Logical y grows upwards when exactly one of the two extents is negative; two negative ones
// cancel out.
bool CDC::YUp() const { return (state_.vpExt.cy < 0) != (state_.winExt.cy < 0); }

bool CDC::XLeft() const { return (state_.vpExt.cx < 0) != (state_.winExt.cx < 0); }

void CDC::MapPoints(LPPOINT points, int count, bool toDevice) const {
    for (int i = 0; points && i < count; ++i) points[i] = Map(points[i], toDevice);
}

void CDC::MapRect(LPRECT rect, bool toDevice) const {
    if (!rect) return;
    // Maps the two corners as points and does not reorder them, unlike ToDeviceRect, so top may
    // end up greater than bottom.
    POINT p[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    MapPoints(p, 2, toDevice);
    *rect = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
}

void CDC::MapSize(LPSIZE size, bool toDevice) const {
    if (!size) return;
    // Scale drops the sign, so it is applied again here.
    size->cx = Sign(size->cx) * Scale(size->cx, true, toDevice);
    size->cy = Sign(size->cy) * Scale(size->cy, false, toDevice);
}

// ---- objects -----------------------------------------------------------------------------------

HGDIOBJ CDC::Select(HGDIOBJ object) {
    // All selection goes through here: the object's kind picks the slot, and the former occupant
    // is returned. A null object changes nothing.
    if (!object) return nullptr;
    std::shared_ptr<plat::GdiData> previous;
    auto swap = [&](auto& slot) {
        using Data = typename std::decay_t<decltype(slot)>::element_type;
        previous = slot;
        // The context becomes a co-owner, so the object lives on even if its wrapper goes away
        // while it is selected. The cast relies on the switch below pairing each kind with the
        // slot of its type.
        slot = std::static_pointer_cast<Data>(object->shared_from_this());
    };
    switch (object->kind) {
        case plat::GdiKind::Pen: swap(state_.pen); break;
        case plat::GdiKind::Brush: swap(state_.brush); break;
        case plat::GdiKind::Font: swap(state_.font); break;
        // A region has no slot in the state; clipping is set through SelectClipRgn.
        case plat::GdiKind::Region: return nullptr;
    }
    // The caller gets the previous object back to select it again later. When nothing else
    // holds it any more (its wrapper is gone), this context keeps it alive for that.
    if (previous && previous.use_count() == 1) detached_.push_back(previous);
    // The raw pointer stays valid after the local reference ends, because another owner or
    // detached_ still holds the object.
    return previous.get();
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) { return Select(object); }

CPen* CDC::SelectObject(CPen* pen) {
    // A null or unattached wrapper leaves the selection alone. The cast below holds because a pen
    // can only displace a pen.
    if (!pen || !pen->GetSafeHandle()) return nullptr;
    return CPen::FromHandle(static_cast<HPEN>(Select(pen->GetSafeHandle())));
}

CBrush* CDC::SelectObject(CBrush* brush) {
    if (!brush || !brush->GetSafeHandle()) return nullptr;
    return CBrush::FromHandle(static_cast<HBRUSH>(Select(brush->GetSafeHandle())));
}

CFont* CDC::SelectObject(CFont* font) {
    if (!font || !font->GetSafeHandle()) return nullptr;
    return CFont::FromHandle(static_cast<HFONT>(Select(font->GetSafeHandle())));
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
    if (!object) return nullptr;
    return CGdiObject::FromHandle(Select(object->GetSafeHandle()));
}

CGdiObject* CDC::SelectStockObject(int index) {
    return CGdiObject::FromHandle(Select(GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(state_.pen.get()); }

CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(state_.brush.get()); }

CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(state_.font.get()); }

int CDC::SaveDC() {
    // The copy shares ownership of the selected objects, so they stay alive while the level is on
    // the stack. The returned level counts from 1.
    saved_.push_back(state_);
    return int(saved_.size());
}

BOOL CDC::RestoreDC(int savedDC) {
    const int n = int(saved_.size());
    int index;
    // Negative numbers count back from the newest level and positive ones name a level. With three
    // saved, -1 and 3 both mean index 2, and 1 means index 0; zero is refused.
    if (savedDC < 0) {
        index = n + savedDC;
    } else if (savedDC > 0) {
        index = savedDC - 1;
    } else {
        return FALSE;
    }
    if (index < 0 || index >= n) return FALSE;
    state_ = saved_[size_t(index)];
    // Removes the restored level and those saved after it, so a level can be restored only once.
    saved_.resize(size_t(index));
    return TRUE;
}

// ---- attributes --------------------------------------------------------------------------------

int CDC::SetBkMode(int mode) {
    // An unknown mode changes nothing and returns 0, which is neither of the two valid modes.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    const int previous = state_.bkMode;
    state_.bkMode = mode;
    return previous;
}

// ---- clipping ----------------------------------------------------------------------------------

std::optional<RECT> CDC::ClipWith(const RECT& deviceRect) const {
    // No clip means no limit, so the rectangle itself is the result. That differs from an empty
    // clip, which lets nothing through.
    if (!state_.clip) return deviceRect;
    // IntersectRect sets this to an empty rectangle when the two do not overlap, so its return
    // value needs no check.
    RECT r;
    ::IntersectRect(&r, &*state_.clip, &deviceRect);
    return r;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
    // The clip is stored in device pixels, so later changes of the mapping do not move it.
    state_.clip = ClipWith(ToDeviceRect(RECT{left, top, right, bottom}));
    return ::IsRectEmpty(&*state_.clip) ? NULLREGION : SIMPLEREGION;
}

int CDC::IntersectClipRect(LPCRECT rect) {
    if (!rect) return 0;
    return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
}

int CDC::SelectClipRgn(CRgn* region) {
    if (!region) {
        // A null region removes the clip altogether.
        state_.clip.reset();
        return SIMPLEREGION;
    }
    RECT r;
    if (!region->GetRgnBox(&r)) return 0;
    // Only the region's bounding box is used, and it is taken as device pixels without mapping.
    state_.clip = r;
    return ::IsRectEmpty(&r) ? NULLREGION : SIMPLEREGION;
}

int CDC::GetClipBox(LPRECT rect) const {
    if (!rect) return 0;
    const plat::DeviceCaps c = Caps();
    // With no clip set, the whole device area is the clip box.
    const RECT d = state_.clip ? *state_.clip : RECT{0, 0, c.widthPx, c.heightPx};
    *rect = d;
    DPtoLP(rect);
    // The test uses the device rectangle because, when y grows upwards, the converted one has top
    // above bottom in value and would count as empty.
    return ::IsRectEmpty(&d) ? NULLREGION : SIMPLEREGION;
}

// ---- lines and shapes --------------------------------------------------------------------------

plat::PenSpec CDC::DevicePen() const {
    const LOGPEN& lp = state_.pen->pen;
    plat::PenSpec p;
    p.style = int(lp.lopnStyle);
    // Width is measured along x, and a pen of width 0 or one thinner than a pixel still draws one
    // pixel.
    p.width = std::max(1, DevLen(lp.lopnWidth.x, true));
    p.color = lp.lopnColor;
    return p;
}

plat::BrushSpec CDC::DeviceBrush(const plat::BrushData* brush) const {
    plat::BrushSpec b;
    // A null brush leaves the BrushSpec at its defaults.
    if (brush) {
        b.style = brush->brush.lbStyle;
        b.color = brush->brush.lbColor;
    }
    return b;
}

plat::FontSpec CDC::DeviceFont() const {
    const LOGFONT& lf = state_.font->font;
    plat::FontSpec f;
    f.face = lf.lfFaceName;
    if (lf.lfHeight == 0) {
        // Height 0 asks for a default size, here 12 points: at 96 dpi this gives -16. A negative
        // height means character height, a positive one cell height.
        f.height = -MulDiv(12, DpiY(), 72);
    } else {
        // The minimum of 1 keeps a tiny font from reaching 0. The sign is restored below because
        // it carries meaning.
        const int h = std::max(1, DevLen(lf.lfHeight, false));
        f.height = lf.lfHeight < 0 ? -h : h;
    }
    f.width = lf.lfWidth ? std::max(1, DevLen(lf.lfWidth, true)) : 0;
    // The escapement is a logical angle: mirror it with the axes the mapping flips.
    const int e = lf.lfEscapement;
    const bool flipX = XLeft();
    const bool flipY = YUp();
    // An angle of 300 becomes -300 if only y is flipped, 1500 if only x is, and 2100, normalised
    // to -1500, if both are.
    f.escapement = NormalizeAngle(!flipX ? (flipY ? -e : e) : (flipY ? 1800 + e : 1800 - e));
    f.weight = lf.lfWeight > 0 ? int(lf.lfWeight) : FW_NORMAL;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.strikeOut = lf.lfStrikeOut != 0;
    f.charSet = lf.lfCharSet;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    return f;
}

// Takes a full copy of the drawing state in device units, so an op does not depend on later
// changes to the context. Callers then set the geometry and replace what they need, such as the
// brush or the clip.
plat::DrawOp CDC::MakeOp(plat::DrawKind kind) const {
    plat::DrawOp op;
    op.kind = kind;
    op.pen = DevicePen();
    op.brush = DeviceBrush(state_.brush.get());
    op.font = DeviceFont();
    op.textColor = state_.textColor;
    op.bkColor = state_.bkColor;
    op.bkMode = state_.bkMode;
    op.align = state_.align;
    op.clip = state_.clip;
    return op;
}

CPoint CDC::MoveTo(int x, int y) {
    const CPoint previous = state_.cp;
    state_.cp = POINT{x, y};
    return previous;
}

BOOL CDC::LineTo(int x, int y) {
    const POINT pts[2] = {state_.cp, POINT{x, y}};
    // The current position moves even when there is no backend to draw on.
    state_.cp = pts[1];
    return Polyline(pts, 2);
}

BOOL CDC::PointShape(plat::DrawKind kind, const POINT* points, int count) {
    // Arguments are checked before the backend, so a bad call fails in the same way with or
    // without one.
    if (!points || count < 2) return FALSE;
    if (!backend_) return TRUE;
    plat::DrawOp op = MakeOp(kind);
    for (int i = 0; i < count; ++i) op.points.push_back(ToDevice(points[i]));
    backend_->Draw(op);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
    return PointShape(plat::DrawKind::Polyline, points, count);
}

BOOL CDC::Polygon(const POINT* points, int count) {
    return PointShape(plat::DrawKind::Polygon, points, count);
}

BOOL CDC::Shape(plat::DrawKind kind, LPCRECT rect, SIZE corner) {
    if (!rect) return FALSE;
    if (!backend_) return TRUE;
    plat::DrawOp op = MakeOp(kind);
    op.rect = ToDeviceRect(*rect);
    // Corner sizes are scaled as lengths; mapping them as points would add the origins.
    op.corner = SIZE{DevLen(corner.cx, true), DevLen(corner.cy, false)};
    backend_->Draw(op);
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    return Shape(plat::DrawKind::Rectangle, &r);
}

BOOL CDC::Rectangle(LPCRECT rect) { return Shape(plat::DrawKind::Rectangle, rect); }

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    const RECT r{left, top, right, bottom};
    return Shape(plat::DrawKind::RoundRect, &r, SIZE{width, height});
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner) {
    return Shape(plat::DrawKind::RoundRect, rect, SIZE{corner.x, corner.y});
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    const RECT r{left, top, right, bottom};
    return Shape(plat::DrawKind::Ellipse, &r);
}

BOOL CDC::Ellipse(LPCRECT rect) { return Shape(plat::DrawKind::Ellipse, rect); }

void CDC::FillDeviceRect(const RECT& deviceRect, const plat::BrushSpec& brush) {
    // A null brush paints nothing, so no op is sent.
    if (!backend_ || brush.style == BS_NULL) return;
    plat::DrawOp op = MakeOp(plat::DrawKind::FillRect);
    op.rect = deviceRect;
    op.brush = brush;
    backend_->Draw(op);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (!rect || !brush || !brush->GetSafeHandle()) return;
    // The brush is used for this fill only and does not become the selected one.
    FillDeviceRect(ToDeviceRect(*rect), DeviceBrush(static_cast<HBRUSH>(brush->GetSafeHandle())));
}

void CDC::FrameRect(LPCRECT rect, CBrush* brush) {
    if (!rect || !brush || !brush->GetSafeHandle()) return;
    const plat::BrushSpec b = DeviceBrush(static_cast<HBRUSH>(brush->GetSafeHandle()));
    const RECT d = ToDeviceRect(*rect);
    // Without this, the four strips would be drawn around an area that does not exist.
    if (::IsRectEmpty(&d)) return;
    // The border is one logical unit thick but at least one pixel: in MM_LOMETRIC at 96 dpi a unit
    // is about 0.38 pixels, so 1 is used. The strips lie inside the rectangle.
    const int tx = std::max(1, DevLen(1, true));
    const int ty = std::max(1, DevLen(1, false));
    FillDeviceRect(RECT{d.left, d.top, d.right, d.top + ty}, b);
    FillDeviceRect(RECT{d.left, d.bottom - ty, d.right, d.bottom}, b);
    FillDeviceRect(RECT{d.left, d.top, d.left + tx, d.bottom}, b);
    FillDeviceRect(RECT{d.right - tx, d.top, d.right, d.bottom}, b);
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
    // The background colour stays changed after the call. The null text below makes ExtTextOut
    // fill the rectangle and draw no glyphs.
    SetBkColor(color);
    ExtTextOut(0, 0, ETO_OPAQUE, rect, nullptr, 0u, nullptr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
    if (!rect) return;
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
               bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    // The width of -1 reaches back inside the rectangle, and ToDeviceRect puts the edges in order:
    // with x = 0 and cx = 10 in MM_TEXT, column 9 is filled. The top and left strips stop one unit
    // short and leave the far corners to this colour.
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

BOOL CDC::DrawImageFile(LPCRECT rect, LPCTSTR path) {
    if (!rect || !path) return FALSE;
    if (!backend_) return FALSE;
    plat::DrawOp op = MakeOp(plat::DrawKind::Image);
    op.rect = ToDeviceRect(*rect);
    // The path travels in the text field. TRUE says only that the op was handed over, not that the
    // image could be read.
    op.text = path;
    backend_->Draw(op);
    return TRUE;
}

// ---- text --------------------------------------------------------------------------------------

POINT CDC::TextRun(POINT ref, std::string_view text, UINT align, const std::optional<RECT>& clip) {
    // Draws one line at a device position and returns where the reference point moves to. Empty
    // text draws nothing and leaves it in place.
    if (!backend_ || text.empty()) return ref;
    plat::DrawOp op = MakeOp(plat::DrawKind::Text);
    const plat::FontMetrics m = backend_->Metrics(op.font);
    const int w = backend_->TextWidth(op.font, text);

    // Baseline direction d and the glyphs' up direction u on the device (y down).
    double c, s;
    CosSin(op.font.escapement, c, s);
    // Angles run counter-clockwise while device y points down, hence the minus signs. At 0 the
    // text runs along (1, 0) with up at (0, -1); at 900 it runs along (0, -1) with up at (-1, 0).
    const double dx = c, dy = -s;
    const double ux = -s, uy = -c;

    double along = 0;
    // TA_CENTER contains the bit of TA_RIGHT, so all its bits are compared and it is tested first.
    // TA_BASELINE and TA_BOTTOM below overlap in the same way.
    if ((align & TA_CENTER) == TA_CENTER) {
        along = -w / 2.0;
    } else if (align & TA_RIGHT) {
        along = -w;
    }
    // The distance from the reference point to the baseline, measured in the glyphs' up direction:
    // top alignment puts the baseline one ascent below the point, bottom alignment one descent
    // above it.
    double up = 0;
    if ((align & TA_BASELINE) == TA_BASELINE) {
        up = 0;
    } else if (align & TA_BOTTOM) {
        up = m.descent;
    } else {
        up = -m.ascent;
    }

    op.text = std::string(text);
    op.ref = ref;
    op.align = align;
    // Both offsets follow the text's rotation. For unrotated text aligned top left at (100, 50)
    // with an ascent of 12, the origin is (100, 62).
    op.origin = POINT{int(std::lround(ref.x + along * dx + up * ux)),
                      int(std::lround(ref.y + along * dy + up * uy))};
    op.width = w;
    // Replaces the context's clip copied by MakeOp, since the caller may have narrowed it.
    op.clip = clip;
    backend_->Draw(op);

    // Left-aligned text moves the point forward by its width, right-aligned text moves it back,
    // and centred text leaves it.
    double advance = w;
    if ((align & TA_CENTER) == TA_CENTER) {
        advance = 0;
    } else if (align & TA_RIGHT) {
        advance = -w;
    }
    return POINT{int(std::lround(ref.x + advance * dx)), int(std::lround(ref.y + advance * dy))};
}

BOOL CDC::TextAt(int x, int y, std::string_view text, const std::optional<RECT>& clip) {
    const UINT align = state_.align;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    // With TA_UPDATECP the current position is used and the x and y passed in are ignored.
    const POINT ref = ToDevice(updateCp ? state_.cp : POINT{x, y});
    POINT after = TextRun(ref, text, align, clip);
    if (updateCp) {
        // The current position is kept in logical units, so the device result is converted before
        // it is stored.
        DPtoLP(&after, 1);
        state_.cp = after;
    }
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
    if (!text) return FALSE;
    // A negative count means text that ends with a null character; otherwise the buffer must hold
    // at least count characters.
    const std::string_view s =
        count < 0 ? std::string_view(text) : std::string_view(text, size_t(count));
    return TextAt(x, y, s, state_.clip);
}

BOOL CDC::TextOut(int x, int y, std::string_view text) { return TextAt(x, y, text, state_.clip); }

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count,
                     const int* /*dx*/) {
    const std::string_view s = text ? std::string_view(text, count) : std::string_view();
    std::optional<RECT> clip = state_.clip;
    if (rect) {
        const RECT d = ToDeviceRect(*rect);
        // The fill goes out before the text so that the glyphs lie on top. It is limited by the
        // context's clip, not by the rectangle's.
        if (options & ETO_OPAQUE) FillDeviceRect(d, plat::BrushSpec{BS_SOLID, state_.bkColor});
        if (options & ETO_CLIPPED) clip = ClipWith(d);
    }
    return TextAt(x, y, s, clip);
}

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format) {
    if (!text || !rect || !backend_) return 0;
    std::string s(count < 0 ? std::string_view(text) : std::string_view(text, size_t(count)));
    // Prefix marks are removed before any measuring, so they add no width.
    if (!(format & DT_NOPREFIX)) s = StripPrefixes(s);

    const plat::FontSpec font = DeviceFont();
    const plat::FontMetrics m = backend_->Metrics(font);
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    // From here on the layout is done in device pixels, the unit in which the backend measures
    // text.
    const RECT box = ToDeviceRect(*rect);
    const int boxWidth = box.right - box.left;
    auto width = [&](const std::string& t) { return backend_->TextWidth(font, t); };

    std::vector<std::string> lines;
    if (format & DT_SINGLELINE) {
        // Line breaks are removed, not replaced by blanks: "a\nb" becomes "ab".
        s.erase(
            std::remove_if(s.begin(), s.end(), [](char ch) { return ch == '\r' || ch == '\n'; }),
            s.end());
        lines.push_back(s);
    } else {
        size_t start = 0;
        for (;;) {
            const size_t nl = s.find('\n', start);
            std::string line =
                s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            // Drops the carriage return of a CR LF pair, which would otherwise be measured and
            // drawn.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!(format & DT_WORDBREAK) || width(line) <= boxWidth) {
                lines.push_back(line);
            } else {
                // Greedy fill at blanks; a word wider than the box stands alone on its line.
                std::string current;
                size_t pos = 0;
                // A flag is needed because an empty first word is valid: for " a" it keeps the
                // leading blank.
                bool first = true;
                // The comparison includes the end so that a trailing blank yields one last empty
                // word and is kept; substr accepts a start equal to the length.
                while (pos <= line.size()) {
                    const size_t blank = line.find(' ', pos);
                    const std::string word = line.substr(
                        pos, blank == std::string::npos ? std::string::npos : blank - pos);
                    const std::string candidate = first ? word : current + " " + word;
                    // If "one two" fits the box but "one two six" does not, the lines become "one
                    // two" and "six", and the blank between them is dropped.
                    if (first || width(candidate) <= boxWidth) {
                        current = candidate;
                    } else {
                        lines.push_back(current);
                        current = word;
                    }
                    first = false;
                    if (blank == std::string::npos) break;
                    pos = blank + 1;
                }
                lines.push_back(current);
            }
            // Text that ends in a newline gets an empty last line, which counts towards the
            // height.
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }

    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, width(line));
    const int total = lineHeight * int(lines.size());

    // Measures only: left and top stay, and right and bottom are moved in the direction the axes
    // run. With y growing upwards, top 0 and a height of 40 give bottom -40.
    if (format & DT_CALCRECT) {
        const int w = LogLen(widest, true);
        const int h = LogLen(total, false);
        rect->right = rect->left + (XLeft() ? -w : w);
        rect->bottom = rect->top + (YUp() ? -h : h);
        return h;
    }

    int y = box.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            y = box.top + (box.bottom - box.top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            y = box.bottom - lineHeight;
        }
    }
    // DT_NOCLIP lifts only the limit of the box; the context's own clip still applies.
    const std::optional<RECT> clip = (format & DT_NOCLIP) ? state_.clip : ClipWith(box);
    for (const auto& line : lines) {
        int x = box.left;
        if (format & DT_CENTER) {
            x = box.left + (boxWidth - width(line)) / 2;
        } else if (format & DT_RIGHT) {
            x = box.right - width(line);
        }
        // The alignment is fixed because x and y are already worked out for each line. The
        // context's text alignment and current position are neither used nor changed.
        TextRun(POINT{x, y}, line, TA_LEFT | TA_TOP, clip);
        y += lineHeight;
    }
    return LogLen(total, false);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
    if (!text) return CSize();
    return GetTextExtent(count < 0 ? std::string_view(text)
                                   : std::string_view(text, size_t(count)));
}

CSize CDC::GetTextExtent(std::string_view text) const {
    if (!backend_) return CSize();
    const plat::FontSpec font = DeviceFont();
    // Both sizes are magnitudes in logical units, so the height is positive even when y grows
    // upwards.
    return CSize(LogLen(backend_->TextWidth(font, text), true),
                 LogLen(backend_->Metrics(font).height, false));
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const {
    // On failure the caller's structure is left untouched.
    if (!tm || !backend_) return FALSE;
    const plat::FontSpec font = DeviceFont();
    const plat::FontMetrics m = backend_->Metrics(font);
    *tm = TEXTMETRIC{};
    tm->tmHeight = LogLen(m.height, false);
    tm->tmAscent = LogLen(m.ascent, false);
    tm->tmDescent = LogLen(m.descent, false);
    tm->tmInternalLeading = LogLen(m.internalLeading, false);
    tm->tmExternalLeading = LogLen(m.externalLeading, false);
    tm->tmAveCharWidth = LogLen(m.aveCharWidth, true);
    tm->tmMaxCharWidth = LogLen(m.maxCharWidth, true);
    // Weight, style, pitch and character set repeat the requested font; the measurements above
    // come from the backend.
    tm->tmWeight = font.weight;
    tm->tmDigitizedAspectX = DpiX();
    tm->tmDigitizedAspectY = DpiY();
    // The character range is a fixed one, printable ASCII, and is not asked of the backend.
    tm->tmFirstChar = ' ';
    tm->tmLastChar = '~';
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = font.italic ? 1 : 0;
    tm->tmUnderlined = font.underline ? 1 : 0;
    tm->tmStruckOut = font.strikeOut ? 1 : 0;
    tm->tmPitchAndFamily = font.pitchAndFamily;
    tm->tmCharSet = font.charSet;
    return TRUE;
}
