#pragma once
// The one rounding of scaled values for every module family: a value kept in a file, a data
// section or the store as an integer times 100 (percentages), times 1000 or on an affine scale is
// rounded to the nearest integer (halves away from zero), never truncated, so a value read back
// and written again stays the same number however often that happens.

#include <climits>

namespace modules {

// round(value × scale + offset), held within [min, max]; a NaN gives 0 (or the bound nearer to
// 0 when 0 is outside the range).
long long RoundScaled(double value, double scale, double offset, long long min, long long max);

// The inverse: (raw − offset) / scale.
double Unscaled(long long raw, double scale, double offset);

// A percentage (or any value kept in hundredths) as its nearest number of hundredths, within int.
inline int RoundHundredths(double value) { return int(RoundScaled(value, 100.0, 0.0, INT_MIN, INT_MAX)); }
inline double FromHundredths(int hundredths) { return Unscaled(hundredths, 100.0, 0.0); }

}  // namespace modules
