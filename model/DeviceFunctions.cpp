// The table of firmware-dependent device functions and its minimum-revision rule.
#include "model/DeviceFunctions.h"

#include "model/ModulListStringIds.h"

#include <algorithm>
#include <cstdlib>

namespace model {

namespace {

constexpr UINT kFunctionCount = 63750;
constexpr UINT kFirstFunction = 63751;
constexpr int kMaxFunctions = 15;  // bit 15 marks the word as valid

}  // namespace

std::vector<DeviceFunction> LoadDeviceFunctions() {
    // The clamp bounds the loop whatever the text holds: 20 gives 15 rows, a negative number none.
    const int count = std::clamp(plat::ToInt(model::ids::LoadText(kFunctionCount)), 0, kMaxFunctions);
    std::vector<DeviceFunction> rows;
    for (int i = 0; i < count; ++i) {
        const std::string text = model::ids::LoadText(kFirstFunction + UINT(i)).Str();
        const size_t lineBreak = text.find('\n');
        DeviceFunction row;
        // Without a line break, find returns npos and substr takes the whole text; firmware then
        // stays empty and minor becomes 0.
        row.description = text.substr(0, lineBreak).c_str();
        if (lineBreak != std::string::npos) row.firmware = text.substr(lineBreak + 1).c_str();
        const std::string firmware = row.firmware.Str();
        const size_t dot = firmware.find('.');
        // Only the part after the first dot counts: "6.14" gives 14.
        row.minor = dot == std::string::npos ? 0 : std::atoi(firmware.c_str() + dot + 1);
        rows.push_back(row);
    }
    return rows;
}

int MinorFromFunctions(unsigned bits) {
    int minor = 0;
    const std::vector<DeviceFunction> rows = LoadDeviceFunctions();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Row i belongs to bit i: bits 0x5 with minors 3, 8 and 6 give 6, since row 1 is not
        // chosen.
        if (bits & (1u << i)) minor = std::max(minor, rows[i].minor);
    }
    return minor;
}

}  // namespace model
