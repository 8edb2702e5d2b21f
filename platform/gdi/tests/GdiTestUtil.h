// Shared helpers of the drawing tests: readable values in failure messages and a device context
// on a recording device.
#pragma once

#include <ostream>

#include "platform/gdi/Dc.h"
#include "platform/gdi/RecordingBackend.h"

inline void PrintTo(const CRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }
inline void PrintTo(const CSize& s, std::ostream* os) { *os << s.cx << "x" << s.cy; }

// A device context on a recording device with the given capabilities.
struct RecordingDc {
    explicit RecordingDc(const plat::DeviceCaps& caps = plat::DeviceCaps::Screen(1000, 1000, 96))
        : device(caps), dc(device) {}
    // The only recorded primitive; fails the test when there is not exactly one.
    plat::DrawOp Single() const {
        const auto ops = device.Ops();
        EXPECT_EQ(ops.size(), 1u);
        return ops.empty() ? plat::DrawOp{} : ops.back();
    }
    plat::RecordingBackend device;
    CDC dc;
};
