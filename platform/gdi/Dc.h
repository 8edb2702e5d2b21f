// CDC: the device context of the drawing and printing code, with MFC's names and behaviour, over
// a plat::IDrawBackend (RecordingBackend for tests, QPainterBackend for screen, PNG, PDF, printer).
//
// Coordinates. Every call takes logical units. The mapping mode turns them into device units:
//   device = (logical - window origin) * viewport extent / window extent + viewport origin,
// rounded to the nearest unit. MM_TEXT is one unit per pixel, y down. MM_LOMETRIC (0.1 mm),
// MM_HIMETRIC (0.01 mm), MM_LOENGLISH (0.01 inch), MM_HIENGLISH (0.001 inch) and MM_TWIPS
// (1/1440 inch) follow the device's dots per inch with y growing upward, so a page drawn from a
// top-left origin has negative y values. MM_ANISOTROPIC uses the window and viewport extents as
// set; MM_ISOTROPIC shrinks one viewport extent so that a unit is equally long on both axes.
// Switching to MM_ISOTROPIC or MM_ANISOTROPIC keeps the current extents; the extents can be set
// only in those two modes. Origins can be set in every mode.
//
// Pens, fonts and corner sizes are logical too: a pen of width 5 in MM_LOMETRIC is 0.5 mm wide
// (width 0 is one pixel); a font height of -30 is a character height of 3 mm (negative: character
// height, positive: cell height, 0: a 12-point default).
//
// Text. The escapement of a font turns its baseline, in tenths of a degree, counterclockwise on a
// page whose y axis points down (MM_TEXT). As GDI does in its compatible graphics mode, the angle
// is taken in logical space: under a mapping with y growing upward (the metric modes) its visual
// sense reverses, so escapement -900 in MM_LOMETRIC runs from bottom to top, the usual direction
// of table column headings, and 900 runs from top to bottom. Glyphs are never mirrored. The
// alignment (TA_LEFT/TA_CENTER/TA_RIGHT with TA_TOP/TA_BASELINE/TA_BOTTOM) places the reference
// point relative to the text as it stands on the device: TA_BASELINE|TA_CENTER puts the point on
// the baseline in the middle of the text, whatever the mapping mode and the angle. Texts are UTF-8;
// a CString passes as const char*.
//
// Clipping: IntersectClipRect narrows the clip rectangle; SelectClipRgn(nullptr) removes it;
// ExtTextOut with ETO_CLIPPED and DrawText without DT_NOCLIP clip their text to their rectangle.
#pragma once

#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/gdi/DrawBackend.h"
#include "platform/gdi/GdiObjects.h"

// The handle of a device context, as owner-draw notifications carry it (CDC::FromHandle).
struct HDC__;
typedef HDC__* HDC;

class CDC {
public:
    CDC();  // without a device: draws nothing, measures nothing
    explicit CDC(plat::IDrawBackend& backend);
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // Puts the context on another device (or none) and resets its state.
    void SetBackend(plat::IDrawBackend* backend);
    plat::IDrawBackend* GetBackend() const { return backend_; }
    // The context as a handle, and back; a handle is valid while its context lives.
    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }
    static CDC* FromHandle(HDC hDC) { return reinterpret_cast<CDC*>(hDC); }

    // ---- device and print job ----
    // True on a printer or page device; the owner may set it for a preview drawn on a screen.
    BOOL IsPrinting() const { return printing_; }
    void SetPrinting(bool printing) { printing_ = printing; }
    int GetDeviceCaps(int index) const;
    int StartDoc(LPCTSTR docName);  // a job id > 0, SP_ERROR when refused
    int StartDoc(const DOCINFO* docInfo);
    int StartPage();  // > 0 on success
    int EndPage();
    int EndDoc();
    int AbortDoc();

    // ---- mapping ----
    int SetMapMode(int mode);  // the previous mode, 0 for an unknown mode
    int GetMapMode() const { return state_.mapMode; }
    CPoint SetWindowOrg(int x, int y) { return SetOrigin(state_.winOrg, x, y); }
    CPoint SetWindowOrg(POINT pt) { return SetWindowOrg(pt.x, pt.y); }
    CPoint GetWindowOrg() const { return state_.winOrg; }
    CSize SetWindowExt(int cx, int cy) { return SetExtent(state_.winExt, cx, cy); }
    CSize SetWindowExt(SIZE sz) { return SetWindowExt(sz.cx, sz.cy); }
    CSize GetWindowExt() const { return state_.winExt; }
    CPoint SetViewportOrg(int x, int y) { return SetOrigin(state_.vpOrg, x, y); }
    CPoint SetViewportOrg(POINT pt) { return SetViewportOrg(pt.x, pt.y); }
    CPoint GetViewportOrg() const { return state_.vpOrg; }
    CSize SetViewportExt(int cx, int cy) { return SetExtent(state_.vpExt, cx, cy); }
    CSize SetViewportExt(SIZE sz) { return SetViewportExt(sz.cx, sz.cy); }
    CSize GetViewportExt() const { return state_.vpExt; }

    void LPtoDP(LPPOINT points, int count = 1) const { MapPoints(points, count, true); }
    void LPtoDP(LPRECT rect) const { MapRect(rect, true); }  // the two corners
    // Lengths: scaled by the extents, signs kept.
    void LPtoDP(LPSIZE size) const { MapSize(size, true); }
    void DPtoLP(LPPOINT points, int count = 1) const { MapPoints(points, count, false); }
    void DPtoLP(LPRECT rect) const { MapRect(rect, false); }
    void DPtoLP(LPSIZE size) const { MapSize(size, false); }

    // ---- objects ----
    // Each answers the object selected before (nullptr when none or on a wrong argument).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CGdiObject* SelectObject(CGdiObject* object);
    HGDIOBJ SelectObject(HGDIOBJ object);  // not for regions
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;

    // SaveDC answers the new save level; RestoreDC(-1) returns to the last saved state,
    // RestoreDC(n) to the state saved at level n, dropping later ones. FALSE for a level that
    // does not exist.
    int SaveDC();
    BOOL RestoreDC(int savedDC);

    // ---- attributes ----
    COLORREF SetTextColor(COLORREF color) { return std::exchange(state_.textColor, color); }
    COLORREF GetTextColor() const { return state_.textColor; }
    COLORREF SetBkColor(COLORREF color) { return std::exchange(state_.bkColor, color); }
    COLORREF GetBkColor() const { return state_.bkColor; }
    int SetBkMode(int mode);  // TRANSPARENT or OPAQUE; 0 for another value
    int GetBkMode() const { return state_.bkMode; }
    UINT SetTextAlign(UINT flags) { return std::exchange(state_.align, flags); }
    UINT GetTextAlign() const { return state_.align; }

    // ---- clipping (answers NULLREGION, SIMPLEREGION, or 0 on a wrong argument) ----
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(LPCRECT rect);
    int SelectClipRgn(CRgn* region);  // nullptr: no clipping
    int GetClipBox(LPRECT rect) const;

    // ---- lines and shapes ----
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT pt) { return MoveTo(pt.x, pt.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT pt) { return LineTo(pt.x, pt.y); }
    CPoint GetCurrentPosition() const { return state_.cp; }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect);
    BOOL RoundRect(int left, int top, int right, int bottom, int width, int height);
    BOOL RoundRect(LPCRECT rect, POINT corner);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect);
    void FillRect(LPCRECT rect, CBrush* brush);
    // A border one logical unit wide, painted with the brush.
    void FrameRect(LPCRECT rect, CBrush* brush);
    // As in MFC, these leave the background colour set to the last colour used.
    void FillSolidRect(LPCRECT rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);

    // ---- text ----
    // count is in bytes; a negative count takes the text up to its NUL.
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, LPCTSTR text) { return TextOut(x, y, text, -1); }
    BOOL TextOut(int x, int y, std::string_view text);
    // ETO_OPAQUE fills rect with the background colour first, ETO_CLIPPED clips the text to rect.
    // Character spacings (dx) are not supported and ignored.
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, LPCTSTR text, UINT count,
                    const int* dx = nullptr);
    template <class S, class = std::enable_if_t<std::is_convertible_v<const S&, LPCTSTR>>>
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const S& text, const int* dx) {
        const LPCTSTR p = text;
        return ExtTextOut(x, y, options, rect, p, p ? UINT(std::strlen(p)) : 0u, dx);
    }
    // Lines break at '\n' (a '\r' before it is dropped) unless DT_SINGLELINE; DT_WORDBREAK breaks
    // them further at blanks to fit the width; DT_VCENTER and DT_BOTTOM apply to single lines;
    // '&' marks a mnemonic ("&&" is one '&') unless DT_NOPREFIX, and the mark is not drawn;
    // tabs are not expanded. DT_CALCRECT draws nothing and sets the right and bottom edges to fit
    // the text. Answers the height of the text in logical units. Meant for upright fonts.
    int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
    int DrawText(LPCTSTR text, LPRECT rect, UINT format) {
        return DrawText(text, -1, rect, format);
    }
    // Width of the text and height of the font's cell, logical units.
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(LPCTSTR text) const { return GetTextExtent(text, -1); }
    CSize GetTextExtent(std::string_view text) const;
    CSize GetOutputTextExtent(LPCTSTR text, int count) const { return GetTextExtent(text, count); }
    CSize GetOutputTextExtent(LPCTSTR text) const { return GetTextExtent(text, -1); }
    BOOL GetTextMetrics(LPTEXTMETRIC metrics) const;

    // Draws a picture file (PNG, JPEG, BMP ... as the device reads them) stretched into rect;
    // a device that cannot read it draws nothing.
    BOOL DrawImageFile(LPCRECT rect, LPCTSTR path);

    // The current font as the device will draw it (device units and device angle).
    plat::FontSpec DeviceFont() const;

private:
    struct State {
        int mapMode = MM_TEXT;
        POINT winOrg{0, 0};
        SIZE winExt{1, 1};
        POINT vpOrg{0, 0};
        SIZE vpExt{1, 1};
        std::shared_ptr<plat::PenData> pen;
        std::shared_ptr<plat::BrushData> brush;
        std::shared_ptr<plat::FontData> font;
        COLORREF textColor = 0;
        COLORREF bkColor = 0xFFFFFF;
        int bkMode = OPAQUE;
        UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
        POINT cp{0, 0};            // logical
        std::optional<RECT> clip;  // device units, normalised
    };

    plat::DeviceCaps Caps() const;
    int DpiX() const;
    int DpiY() const;
    void ResetState();
    static CPoint SetOrigin(POINT& origin, int x, int y) {
        return std::exchange(origin, POINT{x, y});
    }
    CSize SetExtent(SIZE& extent, int cx, int cy);  // only in the scalable modes
    void AdjustIsotropic();
    HGDIOBJ Select(HGDIOBJ object);

    // Logical to device (toDevice) or back.
    POINT Map(POINT p, bool toDevice) const;
    void MapPoints(LPPOINT points, int count, bool toDevice) const;
    void MapRect(LPRECT rect, bool toDevice) const;
    void MapSize(LPSIZE size, bool toDevice) const;
    // Magnitude of a length along the x or y axis.
    int Scale(int length, bool xAxis, bool toDevice) const;
    int DevLen(int logical, bool xAxis) const { return Scale(logical, xAxis, true); }
    int LogLen(int device, bool xAxis) const { return Scale(device, xAxis, false); }
    POINT ToDevice(POINT logical) const { return Map(logical, true); }
    RECT ToDeviceRect(const RECT& logical) const;  // normalised
    bool YUp() const;                              // logical y grows upward on the device
    bool XLeft() const;

    plat::DrawOp MakeOp(plat::DrawKind kind) const;
    plat::PenSpec DevicePen() const;
    plat::BrushSpec DeviceBrush(const plat::BrushData* brush) const;
    std::optional<RECT> ClipWith(const RECT& deviceRect) const;
    BOOL Shape(plat::DrawKind kind, LPCRECT rect, SIZE corner = SIZE{0, 0});
    BOOL PointShape(plat::DrawKind kind, const POINT* points, int count);
    void FillDeviceRect(const RECT& deviceRect, const plat::BrushSpec& brush);
    // Draws one run of text with its reference point in device units; answers the device point
    // after the text for TA_UPDATECP.
    POINT TextRun(POINT refDevice, std::string_view text, UINT align,
                  const std::optional<RECT>& clip);
    // TextOut and ExtTextOut: the text at (x, y) or, with TA_UPDATECP, at the current position.
    BOOL TextAt(int x, int y, std::string_view text, const std::optional<RECT>& clip);

    plat::IDrawBackend* backend_ = nullptr;
    bool printing_ = false;
    State state_;
    std::vector<State> saved_;
    // Objects handed back by SelectObject whose wrappers are gone; kept for the context's life.
    std::vector<std::shared_ptr<plat::GdiData>> detached_;
};
