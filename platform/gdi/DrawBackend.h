// The device under a CDC. CDC turns every call into device units (pixels of the output, y down)
// and hands the back end one complete record per primitive: the shape, and the pen, brush, font,
// colours, alignment and clip in effect. A back end keeps no drawing state of its own, so one
// device context state (SaveDC, SelectObject ...) is all there is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace plat {

struct DeviceCaps {
    int widthPx = 0;          // printable area (HORZRES)
    int heightPx = 0;         // (VERTRES)
    int dpiX = 96;            // LOGPIXELSX
    int dpiY = 96;            // LOGPIXELSY
    int physicalWidthPx = 0;  // whole page (PHYSICALWIDTH); the printable area for screens
    int physicalHeightPx = 0;
    int offsetXPx = 0;  // unprintable margin left of and above the printable area
    int offsetYPx = 0;
    int bitsPerPixel = 24;
    bool printer = false;  // a printer or a page device (PDF): CDC::IsPrinting

    // A screen or image of that size.
    static DeviceCaps Screen(int widthPx, int heightPx, int dpi = 96);
    // A page of that size in millimetres at that resolution, printable to the edges.
    static DeviceCaps Page(double widthMm, double heightMm, int dpi);
};

// A font as the device draws it.
struct FontSpec {
    std::string face;
    int height = 0;      // device units, never 0; negative: character height, positive: cell height
    int width = 0;       // average character width in device units, 0: natural
    int escapement = 0;  // baseline direction on the device, tenths of a degree counterclockwise
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE pitchAndFamily = 0;
};

// Device metrics of a font (TEXTMETRIC in device units).
struct FontMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

struct PenSpec {
    int style = PS_SOLID;
    int width = 1;  // device units, at least 1
    COLORREF color = 0;
};

struct BrushSpec {
    UINT style = BS_SOLID;  // BS_SOLID or BS_NULL
    COLORREF color = 0xFFFFFF;
};

enum class DrawKind {
    Polyline,   // points, pen
    Polygon,    // points, pen, brush (alternate filling)
    Rectangle,  // rect, pen, brush
    RoundRect,  // rect, corner (width and height of the corner ellipse), pen, brush
    Ellipse,    // rect, pen, brush
    FillRect,   // rect, brush (no outline)
    Text,       // text at origin in font, textColor; with bkMode OPAQUE its cell filled bkColor
    Image,      // picture file text stretched into rect
};

struct DrawOp {
    DrawKind kind = DrawKind::Polyline;
    std::vector<POINT> points;
    RECT rect{};       // normalised: left <= right, top <= bottom; right and bottom outside
    SIZE corner{};     // RoundRect
    std::string text;  // Text (UTF-8); Image: the file

    // Text placement: ref is the reference point the caller gave, align the alignment used with
    // it; origin is where the baseline of the text starts, after the alignment, and width its
    // advance along the baseline (font.escapement gives the direction).
    POINT ref{};
    UINT align = 0;
    POINT origin{};
    int width = 0;

    // The device context state when the primitive was drawn.
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    std::optional<RECT> clip;  // nothing outside it is drawn; none: the whole device
};

class IDrawBackend {
public:
    virtual ~IDrawBackend() = default;

    virtual DeviceCaps Caps() const = 0;
    virtual void Draw(const DrawOp& op) = 0;
    virtual FontMetrics Metrics(const FontSpec& font) = 0;
    // Advance width of the text along its baseline, device units.
    virtual int TextWidth(const FontSpec& font, std::string_view text) = 0;

    // Print jobs; false when the device refuses. Screens accept and ignore them.
    virtual bool StartDoc(std::string_view docName) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual void AbortDoc() = 0;
};

}  // namespace plat
