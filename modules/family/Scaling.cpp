// The rounding of scaled values (see Scaling.h).
#include "modules/family/Scaling.h"

#include <algorithm>
#include <cmath>

namespace modules {

long long RoundScaled(double value, double scale, double offset, long long min, long long max) {
    const double scaled = std::round(value * scale + offset);
    if (std::isnan(scaled)) return std::clamp(0LL, min, max);
    // Compared as doubles first, so an infinite or huge product saturates instead of overflowing.
    if (scaled <= double(min)) return min;
    if (scaled >= double(max)) return max;
    return static_cast<long long>(scaled);
}

double Unscaled(long long raw, double scale, double offset) {
    return scale != 0.0 ? (double(raw) - offset) / scale : double(raw);
}

}  // namespace modules
