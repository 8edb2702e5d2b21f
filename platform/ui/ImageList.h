#pragma once
// CImageList: a row of small pictures of one size, added one by one and reached by index. A
// picture is given as its pixels, row by row from the top, each 0xAARRGGBB (alpha 0 is
// transparent: the mask); an empty picture draws nothing. List and tree controls draw an item's
// picture from their image lists (CListCtrl::SetImageList).

#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

class CImageList {
public:
    // nInitial and nGrow only reserve room; the list grows as pictures are added.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    BOOL DeleteImageList();
    // Adds a picture of cx x cy pixels (nullptr: an empty one); answers its index, -1 before
    // Create.
    int Add(const std::uint32_t* argb);
    int GetImageCount() const { return int(m_images.size()); }
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // The pixels of picture nImage; empty for an empty picture or an index out of range.
    const std::vector<std::uint32_t>& Pixels(int nImage) const;
    // Counts the changes, so that a control can tell when to draw its pictures again.
    unsigned Generation() const { return m_generation; }

private:
    int m_cx = 0;
    int m_cy = 0;
    bool m_created = false;
    unsigned m_generation = 0;
    std::vector<std::vector<std::uint32_t>> m_images;
};
