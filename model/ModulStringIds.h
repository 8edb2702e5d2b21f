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
constexpr UINT kModeNormal = 64268;  // operating modes 0, 1, 2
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

// The refusal of a text import's record: %1 the slot, %2 the field.
constexpr UINT kImportFieldRefused = 62993;
constexpr UINT kImportFieldRefusedCommUnit = 62974;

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
constexpr UINT kRegisterKind = 64831;   // + kind - 1: "Ain", "Aout", "Din", "Dout"
constexpr UINT kFunctionCodes = 64835;  // + kind - 1: the function codes of the kind
constexpr UINT kName = 64839;
constexpr UINT kDirectAddress = 64840;
constexpr UINT kFunctionAddress = 64841;
constexpr UINT kInCh1 = 64842;  // "In Ch1" .. "In Ch3"
constexpr UINT kOutValve = 64845;
constexpr UINT kOutRelay1 = 64846;  // "Out R1", "Out R2"
constexpr UINT kOut = 64848;
constexpr UINT kChannelNumber = 64849;  // " Ch%u"

// Keys of the module's station-file section and names of its parameters in the frame's store.
constexpr UINT kKeyTagNo = 63210;
constexpr UINT kKeyDevice = 63211;
constexpr UINT kKeySlot = 63217;
constexpr UINT kKeyRemark = 63232;
constexpr UINT kKeyCable = 63277;
constexpr UINT kKeyActive = 63279;
constexpr UINT kKeyTClass = 63308;
constexpr UINT kKeyPowerSupply = 63309;  // "Zun-Power-Supply"
constexpr UINT kKeyIsRedundant = 63310;
constexpr UINT kKeyMapOffsetOut = 63398;
constexpr UINT kKeyMapOffsetIn = 63399;
constexpr UINT kKeyAppModes = 63447;
constexpr UINT kKeyRunswapInsert = 63702;  // "Runswap Status Insert"
constexpr UINT kKeyRunswapDelete = 63703;  // "Runswap Status Delete"
constexpr UINT kKeyRunswapParam = 63705;

// Names of the FDT structure in the store.
constexpr UINT kFdtStationType = 64500;
constexpr UINT kFdtStationParameter = 64501;
constexpr UINT kFdtModuleId = 64502;  // "ModuleID"
constexpr UINT kFdtCfgData = 64503;  // "CfgData"
constexpr UINT kFdtModuleType = 64504;  // "ModuleType"
constexpr UINT kFdtSlot = 64505;  // "Slot"
constexpr UINT kFdtModuleRef = 64506;  // "ModuleRef"
constexpr UINT kFdtModule = 64507;  // "Module"
constexpr UINT kFdtBusMasterConfigurationPart = 64508;
constexpr UINT kFdtNetworkParticipantNumber = 64509;
constexpr UINT kFdtTag = 64510;
constexpr UINT kFdtLanguage = 64511;  // "MIREX_LANGUAGE"
constexpr UINT kFdtRunswap = 64512;
constexpr UINT kFdtRunswapSupported = 64513;
constexpr UINT kFdtRunswapDpv1 = 64514;
constexpr UINT kFdtRunswapOffset = 64515;
constexpr UINT kFdtRunswapDelta = 64516;
constexpr UINT kFdtCh = 64520;  // "Ch_0", "Ch_1", "Ch_2", then "Ch_%1"
constexpr UINT kFdtChN = 64523;
constexpr UINT kFdtChLf = 64525;  // "Ch_0_LF" .. "Ch_%1_LF"
constexpr UINT kFdtChNLf = 64528;
constexpr UINT kFdtChInv = 64530;  // "Ch_0_INV" .. "Ch_%1_INV"
constexpr UINT kFdtChNInv = 64533;  // "Ch_%1_INV"
constexpr UINT kFdtChNum = 64535;  // "Ch_0_NUM" .. "Ch_%1_NUM"
constexpr UINT kFdtChNNum = 64538;  // "Ch_%1_NUM"
constexpr UINT kFdtChNCatId = 64539;  // "Ch_%1_CAT_ID"
constexpr UINT kEmptySlot = 65393;  // "Empty Slot / Dummy"

// Group texts, also the names of the channels' items (the group name is prefix + text + "_GR").
constexpr UINT kGroupDi = 65420;  // "_DI_%1"
constexpr UINT kGroupDiLf = 65421;  // "_DI_LF%1"
constexpr UINT kGroupAi = 65422;  // "_AI_%1"
constexpr UINT kGroupDo = 65423;  // "_DO_%1"
constexpr UINT kGroupAo = 65424;  // "_AO_%1"
constexpr UINT kGroupCount = 65425;  // "_Count_%1"
constexpr UINT kGroupDiLfOut = 65426;  // "_DI_LFOUT_%1"
constexpr UINT kGroupAiHartNv = 65450;  // "_AI_%1_HART_NV%2"

}  // namespace model::ids
