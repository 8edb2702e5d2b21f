/*
 * Holds a copy of each picture's pixels by index; every successful change raises a counter that
 * Create does not reset.
 */
#include "platform/ui/ImageList.h"

BOOL CImageList::Create(int cx, int cy, UINT, int nInitial, int) {
    if (cx <= 0 || cy <= 0) return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_created = true;
    m_images.clear();
    m_images.reserve(size_t(nInitial > 0 ? nInitial : 0));
    ++m_generation;
    return TRUE;
}

BOOL CImageList::DeleteImageList() {
    if (!m_created) return FALSE;
    m_created = false;
    m_images.clear();
    ++m_generation;
    return TRUE;
}

int CImageList::Add(const std::uint32_t* argb) {
    if (!m_created) return -1;
    if (argb == nullptr) {
        m_images.emplace_back();
    } else {
        // The caller's buffer must hold cx * cy values: 256 for 16 x 16.
        m_images.emplace_back(argb, argb + size_t(m_cx) * size_t(m_cy));
    }
    ++m_generation;
    return int(m_images.size()) - 1;
}

const std::vector<std::uint32_t>& CImageList::Pixels(int nImage) const {
    // Static, so the reference outlives the call; one to a stored picture may dangle after Add.
    static const std::vector<std::uint32_t> none;
    return (nImage >= 0 && nImage < int(m_images.size())) ? m_images[size_t(nImage)] : none;
}
