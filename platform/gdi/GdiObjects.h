// Drawing objects: pens, brushes, fonts and rectangular clip regions, with MFC's wrapper classes
// (CGdiObject, CPen, CBrush, CFont, CRgn) and Win32-style handles (HGDIOBJ, HPEN, HBRUSH, HFONT).
//
// Lifetime: an object's description is shared and immutable once created. The wrapper that
// created it owns it; a device context that has it selected keeps it alive as well, so a wrapper
// destroyed while still selected leaves no dangling state behind. FromHandle() answers the
// creating wrapper while it lives, else a wrapper owned by the description itself (MFC hands out
// temporary wrappers the same way); such a wrapper lives as long as the description does.
#pragma once

#include <memory>

#include "platform/gdi/GdiTypes.h"

class CDC;
class CGdiObject;

namespace plat {

enum class GdiKind { Pen,
                     Brush,
                     Font,
                     Region };

struct GdiData : std::enable_shared_from_this<GdiData> {
    explicit GdiData(GdiKind k) : kind(k) {}
    virtual ~GdiData();
    GdiData(const GdiData&) = delete;
    GdiData& operator=(const GdiData&) = delete;

    const GdiKind kind;
    CGdiObject* owner = nullptr;        // the creating wrapper, while it lives
    std::unique_ptr<CGdiObject> proxy;  // wrapper handed out by FromHandle otherwise
};

struct PenData : GdiData {
    PenData() : GdiData(GdiKind::Pen) {}
    LOGPEN pen{};
};

struct BrushData : GdiData {
    BrushData() : GdiData(GdiKind::Brush) {}
    LOGBRUSH brush{};
};

struct FontData : GdiData {
    FontData() : GdiData(GdiKind::Font) {}
    LOGFONT font{};
};

struct RgnData : GdiData {
    RgnData() : GdiData(GdiKind::Region) {}
    RECT rect{};  // device units, normalised
};

}  // namespace plat

using HGDIOBJ = plat::GdiData*;
using HPEN = plat::PenData*;
using HBRUSH = plat::BrushData*;
using HFONT = plat::FontData*;
using HRGN = plat::RgnData*;

// The stock object of that index (WHITE_BRUSH ... DEFAULT_GUI_FONT), or nullptr. Stock objects
// live for the whole program.
HGDIOBJ GetStockObject(int index);

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ GetSafeHandle() const { return handle_; }
    // Lets go of the description; a device context that has it selected keeps using it.
    BOOL DeleteObject();
    // Attaches this wrapper to a stock object.
    BOOL CreateStockObject(int index);

    static CGdiObject* FromHandle(HGDIOBJ handle);

protected:
    // Takes ownership of a freshly built description; FALSE when this wrapper already has one.
    BOOL Adopt(std::shared_ptr<plat::GdiData> data);
    // Whether this wrapper class may hold a description of that kind.
    virtual bool Accepts(plat::GdiKind) const { return true; }

private:
    friend struct GdiProxyAccess;
    HGDIOBJ handle_ = nullptr;
    std::shared_ptr<plat::GdiData> own_;  // empty for wrappers handed out by FromHandle
    bool proxy_ = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }

    // width in logical units; 0 draws one device pixel wide.
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* logPen);
    int GetLogPen(LOGPEN* logPen) const;

    operator HPEN() const { return static_cast<HPEN>(GetSafeHandle()); }  // NOLINT
    static CPen* FromHandle(HPEN handle);

protected:
    bool Accepts(plat::GdiKind k) const override { return k == plat::GdiKind::Pen; }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }

    BOOL CreateSolidBrush(COLORREF color);
    // BS_SOLID and BS_NULL are drawn; other styles are refused.
    BOOL CreateBrushIndirect(const LOGBRUSH* logBrush);
    int GetLogBrush(LOGBRUSH* logBrush) const;

    operator HBRUSH() const { return static_cast<HBRUSH>(GetSafeHandle()); }  // NOLINT
    static CBrush* FromHandle(HBRUSH handle);

protected:
    bool Accepts(plat::GdiKind k) const override { return k == plat::GdiKind::Brush; }
};

class CFont : public CGdiObject {
public:
    CFont() = default;

    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    // Size in tenths of a point; the height is worked out in the logical units of dc (a device
    // of 96 dots per inch in MM_TEXT when dc is null).
    BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* logFont) const;

    operator HFONT() const { return static_cast<HFONT>(GetSafeHandle()); }  // NOLINT
    static CFont* FromHandle(HFONT handle);

protected:
    bool Accepts(plat::GdiKind k) const override { return k == plat::GdiKind::Font; }
};

// A rectangular region in device units (clip regions are device based).
class CRgn : public CGdiObject {
public:
    CRgn() = default;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(LPCRECT rect);
    int GetRgnBox(LPRECT rect) const;

    operator HRGN() const { return static_cast<HRGN>(GetSafeHandle()); }  // NOLINT
    static CRgn* FromHandle(HRGN handle);

protected:
    bool Accepts(plat::GdiKind k) const override { return k == plat::GdiKind::Region; }
};

namespace plat {
// Copies a face name into a LOGFONT, cut at a character boundary to fit LF_FACESIZE.
void SetFaceName(LOGFONT& font, const char* face);
}  // namespace plat
