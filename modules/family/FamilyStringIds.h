#pragma once
// String ids the family framework loads (texts in modules/*/..Strings.txt and model/ModulStrings.txt).
// The names of the store's items, groups and structure are model's (model/ModulStringIds.h).
#include "platform/base/Types.h"

namespace modules::ids {

// Channel parameters, by their store and station-file names.
constexpr UINT kParamTag = 63595;           // "TagNo. K%1"
constexpr UINT kParamLfd = 63594;           // "LFD Channel %1"
constexpr UINT kParamInputLogic = 63596;
constexpr UINT kParamLineBreak = 63349;     // "Current Break Ch%1"
constexpr UINT kParamShortCircuit = 63350;  // "Current Short Ch%1"

// Printed column heads and values.
constexpr UINT kPrintLfd = 64150;
constexpr UINT kPrintOn = 64175;
constexpr UINT kPrintOff = 64176;
constexpr UINT kPrintInputFilter = 64616;
constexpr UINT kPrintMs = 64617;

// Frame description.
constexpr UINT kRowDi = 65323;         // quoted "DI_%1_%2"
constexpr UINT kRowDiLf = 65324;       // quoted "DI_%1_LF%2"
constexpr UINT kRowDo = 65326;         // quoted "DO_%1_%2"
constexpr UINT kRowOut = 65330;        // "OUT"
constexpr UINT kReadBit = 65337;       // "READ-B"
constexpr UINT kWriteBit = 65341;      // "WRITE-B"
constexpr UINT kRowSlot = 65362;       // quoted "%1"
constexpr UINT kRowModule = 65363;     // "Module:"
constexpr UINT kRowEndPoint0 = 65364;  // quoted "EP0%1"
constexpr UINT kRowEndPoint = 65365;   // quoted "EP%1"

}  // namespace modules::ids
