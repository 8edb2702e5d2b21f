/*
 * Carries out DrawOp records on a QPainter and answers font measurements from the same fonts it
 * draws with. Pen and brush specs are turned into Qt objects for each operation, while fonts go
 * through a cache in Impl that Metrics, TextWidth and Draw share, so measured and drawn text
 * agree. Draw brackets each operation with save and restore, so no clip, rotation or pen leaks
 * into the next one. The painter and the pager are borrowed and must outlive the backend.
 */
#include "platform/gdi/QPainterBackend.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPolygonF>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <map>

namespace plat {

namespace {

struct FamilyAlias {
    const char* face;
    const char* family;
};

// Matched by MapFontFamily against the whole face name, ignoring case.
constexpr FamilyAlias kFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Shell Dlg", "Liberation Sans"},
    {"MS Shell Dlg 2", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// The right and bottom edges are exclusive, so the differences are the full width and height in
// pixels.
QRectF ToQRectF(const RECT& r) { return QRectF(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QPen MakePen(const PenSpec& s) {
    if (s.style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(ToQColor(s.color));
    // Width 0 becomes one pixel, the same rule as in StrokeOffset; the two must agree or lines
    // lose their alignment to the pixel rows.
    pen.setWidth(std::max(1, s.width));
    switch (s.style) {
        case PS_DASH: pen.setStyle(Qt::DashLine); break;
        case PS_DOT: pen.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
        // PS_SOLID, PS_INSIDEFRAME and unknown styles are all drawn solid.
        default: pen.setStyle(Qt::SolidLine); break;
    }
    // Square ends and mitred corners close the corners of table frames.
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

QBrush MakeBrush(const BrushSpec& s) {
    if (s.style == BS_NULL) return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(s.color));
}

// Lines of odd width are centred on pixel centres, so a one-pixel line covers exactly one row.
double StrokeOffset(const PenSpec& s) { return (std::max(1, s.width) % 2) ? 0.5 : 0.0; }

// Outline of a rectangle whose right and bottom edges are exclusive. With left 10, right 20 and a
// one-pixel pen the path runs from 10.5 to 19.5, so the stroke covers pixels 10 to 19. The maximum
// with 0 keeps an empty or reversed rectangle from getting a negative size.
QRectF StrokeRect(const RECT& r, const PenSpec& pen) {
    const double o = StrokeOffset(pen);
    return QRectF(r.left + o, r.top + o, std::max(0, r.right - r.left - 1),
                  std::max(0, r.bottom - r.top - 1));
}

// Shifts each point by the same half pixel as StrokeRect, so polylines and rectangles with equal
// pens line up.
QPolygonF ToPolygon(const std::vector<POINT>& points, const PenSpec& pen) {
    const double o = StrokeOffset(pen);
    QPolygonF poly;
    for (const POINT& p : points) poly << QPointF(p.x + o, p.y + o);
    return poly;
}

}  // namespace

std::string MapFontFamily(std::string_view face) {
    for (const FamilyAlias& a : kFamilies) {
        // The lengths are compared first because face need not be NUL terminated and because a
        // prefix must not match: "Arial Black" stays itself.
        if (face.size() == std::strlen(a.face) &&
            strncasecmp(face.data(), a.face, face.size()) == 0) {
            return a.family;
        }
    }
    return std::string(face);
}

// Starts from screen capabilities and overwrites what the device knows better. For a paged device
// the physical size is the full sheet, and the offsets are where its printable area begins.
DeviceCaps CapsOfDevice(const QPaintDevice& device) {
    DeviceCaps c = DeviceCaps::Screen(device.width(), device.height(), device.logicalDpiX());
    c.dpiY = device.logicalDpiY();
    c.bitsPerPixel = device.depth();
    if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(&device)) {
        const QPageLayout layout = paged->pageLayout();
        const QRect full = layout.fullRectPixels(c.dpiX);
        const QRect paint = layout.paintRectPixels(c.dpiX);
        c.physicalWidthPx = full.width();
        c.physicalHeightPx = full.height();
        c.offsetXPx = paint.left();
        c.offsetYPx = paint.top();
        c.printer = true;
    }
    return c;
}

// State kept out of the header: the borrowed painter and pager, the page count for StartPage, and
// the font cache.
struct QPainterBackend::Impl {
    QPainter& painter;
    QPagedPaintDevice* pager;
    int pagesStarted = 0;
    std::map<std::string, QFont> fonts;

    Impl(QPainter& p, QPagedPaintDevice* pg) : painter(p), pager(pg) {}

    // Returns a reference into the cache. It stays valid only until a later call empties the map,
    // so callers use it at once and do not keep it.
    const QFont& Font(const FontSpec& font) {
        // The separator keeps neighbouring numbers apart: height 1 with width 23 and height 12
        // with width 3 would otherwise share a key. Escapement is left out because Draw rotates
        // the painter and not the font.
        const std::string key = font.face + '\x1f' + std::to_string(font.height) + '\x1f' +
                                std::to_string(font.width) + '\x1f' + std::to_string(font.weight) +
                                (font.italic ? "i" : "") + (font.underline ? "u" : "") +
                                (font.strikeOut ? "s" : "");
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;
        // Bounds the cache by emptying it whole; it must happen before the insertion, or the
        // reference returned below would dangle.
        if (fonts.size() > 64) fonts.clear();
        return fonts.emplace(key, Build(font)).first->second;
    }

    QFont Build(const FontSpec& font) const {
        QFont f;
        const QString family = QString::fromStdString(MapFontFamily(font.face));
        if (!family.isEmpty() && QFontDatabase::hasFamily(family)) f.setFamily(family);
        // Weight 0 or less means normal (400); the rest is held within 1 to 1000, the range Qt
        // accepts.
        f.setWeight(QFont::Weight(std::clamp(font.weight > 0 ? font.weight : FW_NORMAL, 1, 1000)));
        f.setItalic(font.italic);
        f.setUnderline(font.underline);
        f.setStrikeOut(font.strikeOut);
        f.setKerning(false);
        const int h = std::max(1, std::abs(font.height));
        // Pixel size, not point size, so the device's resolution does not scale the font a second
        // time.
        f.setPixelSize(h);  // a character (em) height
        const QPaintDevice* device = painter.device();
        if (font.height > 0) {
            // A cell height: ascent plus descent shall be h.
            const QFontMetricsF fm(f, device);
            const double cell = fm.ascent() + fm.descent();
            // Scales the em size by wanted over measured cell height. For h = 20 and a measured
            // cell of 23 this is 20 * 20 / 23 = 17.4, so 17 pixels.
            if (cell > 0) f.setPixelSize(std::max(1, int(std::lround(h * double(h) / cell))));
        }
        // Measured again because the pixel size may just have changed. Stretch is a percentage of
        // the natural width: 6 wanted over 8 natural gives 75.
        if (font.width > 0) {
            const QFontMetricsF fm(f, device);
            const double natural = fm.averageCharWidth();
            if (natural > 0) {
                f.setStretch(std::clamp(int(std::lround(100.0 * font.width / natural)), 1, 4000));
            }
        }
        return f;
    }
};

QPainterBackend::QPainterBackend(QPainter& painter, const DeviceCaps& caps,
                                 QPagedPaintDevice* pager)
    : impl_(std::make_unique<Impl>(painter, pager)), caps_(caps) {}

QPainterBackend::~QPainterBackend() = default;

// Height is the sum of the rounded ascent and descent, not a rounded sum, so the three always add
// up. Internal leading is what the cell has beyond the em size: ascent 14, descent 4 and pixel
// size 16 give 2.
FontMetrics QPainterBackend::Metrics(const FontSpec& font) {
    const QFont& f = impl_->Font(font);
    const QFontMetricsF fm(f, impl_->painter.device());
    FontMetrics m;
    m.ascent = int(std::lround(fm.ascent()));
    m.descent = int(std::lround(fm.descent()));
    m.height = m.ascent + m.descent;
    m.internalLeading = std::max(0, m.height - f.pixelSize());
    m.externalLeading = std::max(0, int(std::lround(fm.leading())));
    m.aveCharWidth = int(std::lround(fm.averageCharWidth()));
    m.maxCharWidth = int(std::lround(fm.maxWidth()));
    return m;
}

// Decodes the text as UTF-8, as Draw does, and rounds the total advance only once, so widths of
// pieces need not add up to the width of the whole.
int QPainterBackend::TextWidth(const FontSpec& font, std::string_view text) {
    const QFontMetricsF fm(impl_->Font(font), impl_->painter.device());
    return int(
        std::lround(fm.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())))));
}

void QPainterBackend::Draw(const DrawOp& op) {
    QPainter& p = impl_->painter;
    p.save();
    if (op.clip) {
        // A clip already set on the painter is narrowed, not replaced, so an operation cannot draw
        // outside the area its owner allowed.
        p.setClipRect(ToQRectF(*op.clip), p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    }
    const QPen pen = MakePen(op.pen);
    const QBrush brush = MakeBrush(op.brush);
    switch (op.kind) {
        case DrawKind::Polyline:
            // Without antialiasing, straight edges stay sharp; the rounded shapes below turn it
            // on.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen);
            p.drawPolyline(ToPolygon(op.points, op.pen));
            break;
        case DrawKind::Polygon:
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(pen);
            p.setBrush(brush);
            p.drawPolygon(ToPolygon(op.points, op.pen), Qt::OddEvenFill);
            break;
        case DrawKind::Rectangle:
            p.setRenderHint(QPainter::Antialiasing, false);
            // The fill covers the whole rectangle and the outline is stroked over it afterwards,
            // so the interior reaches under the pen and a null pen leaves no unfilled edge.
            p.fillRect(ToQRectF(op.rect), brush);
            if (op.pen.style != PS_NULL) {
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(StrokeRect(op.rect, op.pen));
            }
            break;
        case DrawKind::RoundRect:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(pen);
            p.setBrush(brush);
            // The corner holds the full width and height of the corner ellipse while Qt takes
            // radii: 10 becomes 5.
            p.drawRoundedRect(StrokeRect(op.rect, op.pen), op.corner.cx / 2.0, op.corner.cy / 2.0);
            break;
        case DrawKind::Ellipse:
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(pen);
            p.setBrush(brush);
            p.drawEllipse(StrokeRect(op.rect, op.pen));
            break;
        case DrawKind::FillRect: p.fillRect(ToQRectF(op.rect), brush); break;
        case DrawKind::Text: {
            const QFont& f = impl_->Font(op.font);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            p.setFont(f);
            // Moving first makes the origin the pivot of the rotation and the start of the
            // baseline. Escapement counts tenths of a degree counterclockwise and Qt turns
            // clockwise, hence the sign: 900 becomes -90 and the text runs upward.
            p.translate(op.origin.x, op.origin.y);
            p.rotate(-op.font.escapement / 10.0);
            if (op.bkMode == OPAQUE) {
                // Painted in the rotated coordinates, so the background turns with the text; it
                // spans op.width, from ascent above the baseline to descent below.
                const QFontMetricsF fm(f, p.device());
                p.fillRect(QRectF(0, -fm.ascent(), op.width, fm.ascent() + fm.descent()),
                           ToQColor(op.bkColor));
            }
            p.setPen(ToQColor(op.textColor));
            p.drawText(QPointF(0, 0), QString::fromUtf8(op.text.data(), qsizetype(op.text.size())));
            break;
        }
        case DrawKind::Image: {
            // For images the text field holds a file path. The file is read on every draw, and one
            // that cannot be loaded draws nothing.
            const QImage image(QString::fromStdString(op.text));
            if (!image.isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                p.drawImage(ToQRectF(op.rect), image);
            }
            break;
        }
    }
    p.restore();
}

bool QPainterBackend::StartDoc(std::string_view) {
    impl_->pagesStarted = 0;
    return impl_->painter.isActive();
}

bool QPainterBackend::StartPage() {
    // An active painter already stands on the first page, so newPage is asked for from the second
    // page on; asking earlier would leave a blank sheet in front. A failed newPage leaves the
    // count unchanged.
    if (impl_->pagesStarted > 0 && impl_->pager && !impl_->pager->newPage()) return false;
    ++impl_->pagesStarted;
    return impl_->painter.isActive();
}

bool QPainterBackend::EndPage() { return impl_->painter.isActive(); }

bool QPainterBackend::EndDoc() { return impl_->painter.isActive(); }

void QPainterBackend::AbortDoc() {}

}  // namespace plat
