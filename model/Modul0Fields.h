#pragma once
// The comm unit's settings as named fields, so that the station file, the frame's store and the
// text import read and write them through one accessor each instead of one switch per format.
// Internal to the comm unit's sources (Modul0*.cpp).

#include "model/Modul0.h"

namespace model::commUnit {

enum class Field {
    // texts
    TagNo,
    ProjectName,
    Cable,
    DeviceDescription,
    // numbers
    IsRedundant,
    PowerSupplyType,
    BackplaneType,
    PowerCode,
    TClass,
    Alarm,
    MapOffsetOut,
    MapOffsetIn,
    Fbc1Status,
    Fbc2Status,
    PcBusAddress,
    Fbc1BusAddress,
    Fbc2BusAddress,
    BusTimeOut,
    BusTimeRed,
    AddBusCheck,
    PcBaud,
    Fbc1Baud,
    Fbc2Baud,
    PcParity,
    Fbc1Parity,
    Fbc2Parity,
    Bus,
    PbMode,
    MinFwRevision,
    FwSpecFunctions,
    DpMode,
    DpDiag,
    DiagModulOffset,
    AddModulDiag,
    DpIdent,
    IoScaling,
    IoOffset,
    OutScaling,
    OutOffset,
    SpsInOffset,
    SpsInLength,
    SpsOutOffset,
    SpsOutLength,
    IndicationCount,
    IndicationSize,
    MaxSap,
    MinTsdr0,  // MinTsdr0 + baud index 0..9
    MinTsdr9 = MinTsdr0 + 9,
    RunswapTimeoutOutput,
    RunswapTimeoutParam,
    Redundancy,
    ZunLine,        // 1 on the Zun line; read only
    ComDataFormat,  // always 0; read only
    DpModeWord,     // DP mode byte | additional bus check << 8
    ScreenRows,     // rows of eight slots; setting it sets the slot count
    Layout,         // the station-picture layout word; setting it sets the slot count
    None,           // a key kept in a form of its own
};

inline Field MinTsdr(int baudIndex) { return Field(int(Field::MinTsdr0) + baudIndex); }

bool IsText(Field f);
CString GetText(CModul0& unit, Field f);
void SetText(CModul0& unit, Field f, const CString& text);
long GetNumber(CModul0& unit, Field f);
void SetNumber(CModul0& unit, Field f, long value);

// Whether a value that indexes a table or addresses a device may be taken by `unit` from a file,
// the store or an import: backplane type 0..5, baud-rate indexes 0..9, parity codes 0..3 (3 is
// odd), PB mode 0..3, service-bus address 1..247 (255: not yet assigned) and for the redundant
// second unit, whose address carries bit 7, 1..255; fieldbus addresses 0..247, rows 1..6, layout
// words whose rows are 1..6. Every other field takes any value.
bool InRange(const CModul0& unit, Field f, long value);

}  // namespace model::commUnit
