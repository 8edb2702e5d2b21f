// Points, sizes and rectangles with the Win32 layout (POINT, SIZE, RECT) and the MFC value
// classes over them (CPoint, CSize, CRect). Header only.
//
// Rectangle rules are those of the Win32 rectangle functions: the right and bottom edges are
// outside the rectangle, a rectangle whose width or height is not positive is empty, and the set
// operations (IntersectRect, UnionRect) treat empty rectangles as covering nothing. Rectangles in a
// mapping mode with y growing upward (top above bottom, negative height) therefore count as empty
// until they are normalised.
//
// Unlike MFC, CRect::TopLeft() and CRect::BottomRight() return copies, not references into the
// rectangle; a caller that wants to move a corner assigns left/top or right/bottom.
#pragma once

#include "platform/base/Types.h"

// The plain structs hold all the data; CPoint, CSize and CRect derive from them and add only
// methods, so a pointer to a class object serves where a struct pointer is wanted.
typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// With the right and bottom edges outside, {0, 0, 10, 5} covers x from 0 to 9 and y from 0 to 4.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;

typedef const POINT* LPCPOINT;
typedef const SIZE* LPCSIZE;
typedef const RECT* LPCRECT;

// ---- Win32 rectangle functions -----------------------------------------------------------------

inline BOOL SetRect(LPRECT r, int left, int top, int right, int bottom) {
    // A null rectangle is answered with FALSE and not followed; the other functions that write a
    // rectangle do the same.
    if (!r) return FALSE;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
    return TRUE;
}

inline BOOL SetRectEmpty(LPRECT r) { return SetRect(r, 0, 0, 0, 0); }

inline BOOL CopyRect(LPRECT dst, LPCRECT src) {
    // With either pointer null, the destination keeps its contents.
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}

// Null counts as empty. IntersectRect and UnionRect rely on this to accept null operands without a
// test of their own.
inline BOOL IsRectEmpty(LPCRECT r) { return !r || r->right <= r->left || r->bottom <= r->top; }

// Compares edges, not covered areas: two empty rectangles with different edges are unequal, and so
// are two null pointers.
inline BOOL EqualRect(LPCRECT a, LPCRECT b) {
    if (!a || !b) return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// In {0, 0, 10, 10} the point (0, 0) lies inside and (10, 9) outside. An empty rectangle holds no
// point, because no value can pass both tests on an axis.
inline BOOL PtInRect(LPCRECT r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

inline BOOL OffsetRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// Both sides move, so the width grows by twice dx: {10, 10, 20, 20} by 2 and 3 becomes {8, 7, 22,
// 23}. Negative amounts shrink it, with no stop when the edges cross.
inline BOOL InflateRect(LPRECT r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}

// The overlap of a and b; empty (all zero) and FALSE when they do not overlap.
inline BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst) return FALSE;
    // This must come before the edges are read, since an operand may be null.
    if (IsRectEmpty(a) || IsRectEmpty(b)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // The result is built in a local, so dst may be the same rectangle as a or b.
    RECT r;
    r.left = a->left > b->left ? a->left : b->left;
    r.top = a->top > b->top ? a->top : b->top;
    r.right = a->right < b->right ? a->right : b->right;
    r.bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    // Separate rectangles give crossed edges: {0, 0, 5, 5} and {8, 0, 9, 5} lead to left 8 and
    // right 5. Rectangles that only touch give width or height 0 and count as no overlap too.
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

// The smallest rectangle holding a and b; an empty operand is ignored.
inline BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b) {
    if (!dst) return FALSE;
    const bool ea = IsRectEmpty(a);
    const bool eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // An empty operand may be null, so only the other one is read.
    if (ea) {
        *dst = *b;
        return TRUE;
    }
    if (eb) {
        *dst = *a;
        return TRUE;
    }
    // The result also covers the gap between the operands: {0, 0, 2, 2} and {8, 8, 10, 10} give
    // {0, 0, 10, 10}.
    RECT r;
    r.left = a->left < b->left ? a->left : b->left;
    r.top = a->top < b->top ? a->top : b->top;
    r.right = a->right > b->right ? a->right : b->right;
    r.bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
    *dst = r;
    return TRUE;
}

// ---- MFC value classes -------------------------------------------------------------------------

class CSize;
class CRect;

// A POINT with arithmetic by component. A POINT converts implicitly, while a SIZE must be
// converted by name.
class CPoint : public tagPOINT {
public:
    CPoint() noexcept : tagPOINT{0, 0} {}
    // Braces refuse a narrowing conversion, so this compiles only while LONG can hold every int.
    CPoint(int x_, int y_) noexcept : tagPOINT{x_, y_} {}
    CPoint(POINT pt) noexcept : tagPOINT(pt) {}  // NOLINT(google-explicit-constructor)
    explicit CPoint(SIZE sz) noexcept : tagPOINT{sz.cx, sz.cy} {}

    void Offset(int dx, int dy) noexcept {
        x += dx;
        y += dy;
    }
    void Offset(POINT pt) noexcept { Offset(pt.x, pt.y); }
    void Offset(SIZE sz) noexcept { Offset(sz.cx, sz.cy); }
    void SetPoint(int x_, int y_) noexcept {
        x = x_;
        y = y_;
    }

    bool operator==(POINT pt) const noexcept { return x == pt.x && y == pt.y; }
    bool operator!=(POINT pt) const noexcept { return !(*this == pt); }
    CPoint& operator+=(SIZE sz) noexcept {
        Offset(sz);
        return *this;
    }
    CPoint& operator-=(SIZE sz) noexcept {
        Offset(-sz.cx, -sz.cy);
        return *this;
    }
    CPoint& operator+=(POINT pt) noexcept {
        Offset(pt);
        return *this;
    }
    CPoint& operator-=(POINT pt) noexcept {
        Offset(-pt.x, -pt.y);
        return *this;
    }
    CPoint operator+(SIZE sz) const noexcept { return CPoint(x + sz.cx, y + sz.cy); }
    CPoint operator-(SIZE sz) const noexcept { return CPoint(x - sz.cx, y - sz.cy); }
    CPoint operator+(POINT pt) const noexcept { return CPoint(x + pt.x, y + pt.y); }
    // Only declared here, because CSize is still incomplete at this point; the body follows that
    // class.
    inline CSize operator-(POINT pt) const noexcept;
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
};

// The counterpart of CPoint for extents. Here a SIZE converts implicitly and a POINT only by name.
class CSize : public tagSIZE {
public:
    CSize() noexcept : tagSIZE{0, 0} {}
    CSize(int cx_, int cy_) noexcept : tagSIZE{cx_, cy_} {}
    CSize(SIZE sz) noexcept : tagSIZE(sz) {}  // NOLINT(google-explicit-constructor)
    explicit CSize(POINT pt) noexcept : tagSIZE{pt.x, pt.y} {}

    void SetSize(int cx_, int cy_) noexcept {
        cx = cx_;
        cy = cy_;
    }
    bool operator==(SIZE sz) const noexcept { return cx == sz.cx && cy == sz.cy; }
    bool operator!=(SIZE sz) const noexcept { return !(*this == sz); }
    CSize& operator+=(SIZE sz) noexcept {
        cx += sz.cx;
        cy += sz.cy;
        return *this;
    }
    CSize& operator-=(SIZE sz) noexcept {
        cx -= sz.cx;
        cy -= sz.cy;
        return *this;
    }
    CSize operator+(SIZE sz) const noexcept { return CSize(cx + sz.cx, cy + sz.cy); }
    CSize operator-(SIZE sz) const noexcept { return CSize(cx - sz.cx, cy - sz.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
    // Gives the same point as adding the size to the point, so the order of the operands does not
    // matter.
    CPoint operator+(POINT pt) const noexcept { return CPoint(cx + pt.x, cy + pt.y); }
};

// The distance between two points is a size: (7, 9) - (2, 3) gives (5, 6).
inline CSize CPoint::operator-(POINT pt) const noexcept { return CSize(x - pt.x, y - pt.y); }

// Methods named like a Win32 function call it with a leading ::, which is required: inside the
// class the bare name finds the method and hides the function.
class CRect : public tagRECT {
public:
    CRect() noexcept : tagRECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : tagRECT{l, t, r, b} {}
    CRect(const RECT& r) noexcept : tagRECT(r) {}                      // NOLINT(google-explicit-constructor)
    // A null pointer gives the all-zero rectangle.
    CRect(LPCRECT r) noexcept : tagRECT(r ? *r : RECT{0, 0, 0, 0}) {}  // NOLINT
    // The size is added to the corner: (10, 20) with size (5, 5) gives {10, 20, 15, 25}.
    CRect(POINT pt, SIZE sz) noexcept : tagRECT{pt.x, pt.y, pt.x + sz.cx, pt.y + sz.cy} {}
    CRect(POINT topLeft, POINT bottomRight) noexcept
        : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // These conversions let a CRect be passed straight to the functions above. The pointer refers
    // to the object itself, so writes change it and it must not outlive it.
    operator LPRECT() noexcept { return this; }         // NOLINT(google-explicit-constructor)
    operator LPCRECT() const noexcept { return this; }  // NOLINT(google-explicit-constructor)

    // Negative while the edges are crossed: {10, 0, 4, 5} has width -6.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    CPoint TopLeft() const noexcept { return CPoint(left, top); }
    CPoint BottomRight() const noexcept { return CPoint(right, bottom); }
    // The division drops the fraction toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }

    BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
    // Stricter than IsRectEmpty: {5, 5, 5, 5} is empty but not null.
    BOOL IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT pt) const noexcept { return ::PtInRect(this, pt); }
    BOOL EqualRect(LPCRECT r) const noexcept { return ::EqualRect(this, r); }

    void SetRect(int l, int t, int r, int b) noexcept { ::SetRect(this, l, t, r, b); }
    void SetRect(POINT topLeft, POINT bottomRight) noexcept {
        ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() noexcept { ::SetRectEmpty(this); }
    void CopyRect(LPCRECT r) noexcept { ::CopyRect(this, r); }

    // Swaps the edges so that left <= right and top <= bottom.
    void NormalizeRect() noexcept {
        // Each axis is handled by itself: {10, 0, 4, 5} becomes {4, 0, 10, 5}, and only then does
        // it stop counting as empty.
        if (left > right) {
            LONG t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            LONG t = top;
            top = bottom;
            bottom = t;
        }
    }

    void OffsetRect(int dx, int dy) noexcept { ::OffsetRect(this, dx, dy); }
    void OffsetRect(POINT pt) noexcept { ::OffsetRect(this, pt.x, pt.y); }
    void OffsetRect(SIZE sz) noexcept { ::OffsetRect(this, sz.cx, sz.cy); }
    // Shifts by the distance from the present corner, so the size stays: {10, 10, 30, 20} moved to
    // (0, 5) becomes {0, 5, 20, 15}.
    void MoveToXY(int x, int y) noexcept { ::OffsetRect(this, x - left, y - top); }

    void InflateRect(int dx, int dy) noexcept { ::InflateRect(this, dx, dy); }
    void InflateRect(SIZE sz) noexcept { ::InflateRect(this, sz.cx, sz.cy); }
    // Each side moves outward by its own amount, a negative one inward.
    void InflateRect(int l, int t, int r, int b) noexcept {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // The fields of r are four margins, not a position, and r must not be null.
    void InflateRect(LPCRECT r) noexcept { InflateRect(r->left, r->top, r->right, r->bottom); }
    // Nothing stops the edges from crossing: {0, 0, 10, 10} deflated by 6 becomes {6, 6, 4, 4},
    // which counts as empty.
    void DeflateRect(int dx, int dy) noexcept { ::InflateRect(this, -dx, -dy); }
    void DeflateRect(SIZE sz) noexcept { ::InflateRect(this, -sz.cx, -sz.cy); }
    void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(LPCRECT r) noexcept { DeflateRect(r->left, r->top, r->right, r->bottom); }

    // This rectangle only receives the result; its former contents take part only if it is passed
    // as a or b.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) noexcept { return ::IntersectRect(this, a, b); }
    BOOL UnionRect(LPCRECT a, LPCRECT b) noexcept { return ::UnionRect(this, a, b); }

    bool operator==(const RECT& r) const noexcept { return ::EqualRect(this, &r); }
    bool operator!=(const RECT& r) const noexcept { return !::EqualRect(this, &r); }

    // The operand's type decides what += and -= do: a POINT or SIZE moves the rectangle, an
    // LPCRECT changes its margins.
    CRect& operator+=(POINT pt) noexcept {
        OffsetRect(pt);
        return *this;
    }
    CRect& operator+=(SIZE sz) noexcept {
        OffsetRect(sz);
        return *this;
    }
    CRect& operator-=(POINT pt) noexcept {
        OffsetRect(-pt.x, -pt.y);
        return *this;
    }
    CRect& operator-=(SIZE sz) noexcept {
        OffsetRect(-sz.cx, -sz.cy);
        return *this;
    }
    // {10, 10, 20, 20} += {1, 2, 3, 4} gives {9, 8, 23, 24}.
    CRect& operator+=(LPCRECT r) noexcept {
        InflateRect(r);
        return *this;
    }
    CRect& operator-=(LPCRECT r) noexcept {
        DeflateRect(r);
        return *this;
    }
    CRect& operator&=(const RECT& r) noexcept {
        // The copy keeps the left operand apart from the destination. Without an overlap this
        // rectangle becomes all zero.
        RECT self = *this;
        ::IntersectRect(this, &self, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r) noexcept {
        // An empty left side is ignored, so a bounding box can be gathered from a default CRect.
        RECT self = *this;
        ::UnionRect(this, &self, &r);
        return *this;
    }

    // The binary operators work on a copy or a new rectangle and leave this one unchanged.
    CRect operator+(POINT pt) const noexcept {
        CRect r(*this);
        r.OffsetRect(pt);
        return r;
    }
    CRect operator+(SIZE sz) const noexcept {
        CRect r(*this);
        r.OffsetRect(sz);
        return r;
    }
    CRect operator-(POINT pt) const noexcept {
        CRect r(*this);
        r.OffsetRect(-pt.x, -pt.y);
        return r;
    }
    CRect operator-(SIZE sz) const noexcept {
        CRect r(*this);
        r.OffsetRect(-sz.cx, -sz.cy);
        return r;
    }
    CRect operator+(LPCRECT inflate) const noexcept {
        CRect r(*this);
        r.InflateRect(inflate);
        return r;
    }
    CRect operator-(LPCRECT deflate) const noexcept {
        CRect r(*this);
        r.DeflateRect(deflate);
        return r;
    }
    CRect operator&(const RECT& other) const noexcept {
        // The BOOL result is dropped; a missing overlap shows as an empty rectangle.
        CRect r;
        ::IntersectRect(&r, this, &other);
        return r;
    }
    CRect operator|(const RECT& other) const noexcept {
        // Stays all zero when both operands are empty.
        CRect r;
        ::UnionRect(&r, this, &other);
        return r;
    }
};
