#pragma once
// Ids of the texts the station model loads from the string table (model/ListStrings.txt).

#include "platform/base/CString.h"
#include "platform/base/Types.h"

namespace model::ids {

// The text of a string-table entry (empty when there is none).
inline CString LoadText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// Connection of a station.
constexpr UINT kWrongDevice = 62552;
constexpr UINT kNoDevice = 62553;
constexpr UINT kConnected = 63801;
constexpr UINT kDisconnected = 63802;

// Station messages.
constexpr UINT kCaptionAttention = 62193;
constexpr UINT kNoSpaceInBox = 62071;  // %1 rail text: the new module is refused
constexpr UINT kRail5V4 = 62072;
constexpr UINT kRail12V = 62073;
constexpr UINT kBaseStation = 64252;
constexpr UINT kExtensionBox = 64253;
constexpr UINT kPowerExceeded = 62960;               // %1 rail, %2 box, %3 load, %4 limit: nothing removed
constexpr UINT kIoBytesExceeded = 62093;             // %s TAG, %d bytes: the new module is refused
constexpr UINT kCfgLengthExceededNew = 62963;        // %s TAG, %d bytes too many: the new module is refused
constexpr UINT kCfgLengthExceeded = 62961;           // %s TAG, %d bytes too many: nothing removed
constexpr UINT kIoBytesExceededKept = 62962;         // %s TAG, %d bytes too many, %d bytes: nothing removed
constexpr UINT kCfgWriteFailed = 62605;              // %1 slot
constexpr UINT kDuplicateServiceBusAddress = 62314;  // %u address, %s TAG

}  // namespace model::ids
