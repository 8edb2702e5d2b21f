#pragma once
// The device functions a PROFIBUS comm unit offers from a firmware revision on: their table
// (string 63750 holds the number of rows, row i is string 63751 + i: the description and, on a
// second line, the lowest firmware as "major.minor") and the rule that turns chosen functions
// into the lowest firmware revision the station needs. The comm unit uses it when it decodes
// its identification; the device functions dialog shows the table.

#include <vector>

#include "platform/base/CString.h"

namespace model {

struct DeviceFunction {
    CString description;
    CString firmware;  // "6.14"
    int minor = 0;     // the number after the '.', 14
};

// The rows of the table, bit 0 first.
std::vector<DeviceFunction> LoadDeviceFunctions();

// The largest minimum minor revision among the functions whose bits are set; 0 when none is.
// Bits beyond the table's rows (bit 15, the word's valid mark, among them) are ignored.
int MinorFromFunctions(unsigned bits);

}  // namespace model
