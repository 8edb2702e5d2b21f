#pragma once
// Ids of the texts CModul loads from the string table (model/ModulStrings.txt).

#include "platform/base/Types.h"

namespace model::ids {

// Printout headings and texts shared with the module families' printouts.
constexpr UINT kLoop = 64106;
constexpr UINT kTagNo = 64107;
constexpr UINT kDevice = 64116;
constexpr UINT kSlot = 64118;
constexpr UINT kChannel = 64120;
constexpr UINT kOperatingMode = 64260;
constexpr UINT kErrorHandling = 64261;
constexpr UINT kSimulationValue = 64265;
constexpr UINT kSubstituteValue = 64266;
constexpr UINT kDataStatus = 64267;
constexpr UINT kModeNormal = 64268;      // operating modes 0, 1, 2
constexpr UINT kModeSimulation = 64269;
constexpr UINT kModeManual = 64270;
constexpr UINT kErrorSubstitute = 64271;  // error handling 1
constexpr UINT kErrorCurrent = 64272;     // error handling 0
constexpr UINT kErrorLast = 64273;        // error handling 2
constexpr UINT kStatusOk = 64274;
constexpr UINT kStatusNotOk = 64275;

// Display states.
constexpr UINT kStateOff = 64800;
constexpr UINT kStateOk = 64801;
constexpr UINT kStateFault = 64802;
constexpr UINT kStateDemo = 64803;
constexpr UINT kStateNoConnection = 64804;
constexpr UINT kStateNotConfigured = 64805;
constexpr UINT kStateWrongDevice = 64806;
constexpr UINT kStateFrozen = 64807;
constexpr UINT kStateLocal = 64808;

// Channel status texts 0/1, 2, 3, 4 and above.
constexpr UINT kChannelOkOn = 64810;
constexpr UINT kChannelOpenCircuit = 64811;
constexpr UINT kChannelShortCircuit = 64812;
constexpr UINT kChannelLfdOff = 64813;
constexpr UINT kChannelOther = 64814;

constexpr UINT kNotSupported = 64815;  // %1 slot, %2 type code

// Analog channel table.
constexpr UINT kInPercent = 64820;
constexpr UINT kMinusValue = 64821;
constexpr UINT kScaling = 64822;
constexpr UINT kBeginOfRange = 64823;
constexpr UINT kFullScale = 64824;
constexpr UINT kMinValue = 64825;
constexpr UINT kMaxValue = 64826;

// Modbus blocks.
constexpr UINT kModbusAddresses = 64830;
constexpr UINT kRegisterKind = 64831;    // + kind - 1: "Ain", "Aout", "Din", "Dout"
constexpr UINT kFunctionCodes = 64835;   // + kind - 1: the function codes of the kind
constexpr UINT kName = 64839;
constexpr UINT kDirectAddress = 64840;
constexpr UINT kFunctionAddress = 64841;
constexpr UINT kInCh1 = 64842;           // "In Ch1" .. "In Ch3"
constexpr UINT kOutValve = 64845;
constexpr UINT kOutRelay1 = 64846;       // "Out R1", "Out R2"
constexpr UINT kOut = 64848;
constexpr UINT kChannelNumber = 64849;   // " Ch%u"

}  // namespace model::ids
