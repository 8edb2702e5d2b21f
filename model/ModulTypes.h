#pragma once
// The module type codes: one master table that every user of a type code reads. A row holds
// what the station model needs to know of a code before or without a module object:
//   - the module class the factory builds for it and whether SetTyp(code) follows the class's
//     default constructor (the constructor already builds the class's default code);
//   - the product line the code itself names (only comm units: an I/O module's SetTyp decides);
//   - the number of channels (drawing and printing size rows with it before a module exists);
//   - the module kind (the module classes of the module selection);
//   - the PROFIBUS configuration identifier bytes and the cyclic input and output bytes;
//   - the row kind of the Modbus address printout;
//   - whether the station's "same class" assignment of default settings applies to it.
// A code without a row names no module: the factories build nothing for it and every column
// answers "none". Every code the factory builds has a complete row.

#include <span>

#include "platform/base/Types.h"

class CModul;

namespace model {

// The module classes the factory builds. The comm unit is CModul0; every other class belongs to
// a module family, which registers its constructors with the factory (ModulFactory.h).
enum class ModulClass : BYTE {
    CommUnit,
    SwitchAmp2,
    SwitchAmp3,
    Counter,
    SwitchAmp8,
    ValveDriverA,
    ValveDriverB,
    ValveDriverC,
    ValveDriverD,
    ValveDriverE,
    ValveDriverF,
    ValveDriverG,
    ValveDriverH,
    ValveDriverI,
    ValveDriverJ,
    ValveDriverK,
    ValveDriverL,
    ValveDriverM,
    TransmitterA,
    TransmitterB,
    OutputIsolatorA,
    OutputIsolatorB,
    TempA,
    TempB,
    TempC,
    TempD,
    TempE,
    BinOutA,
    BinOutB,
    BinOutC,
    BinOutD,
    BinOutE,
    BinOutF,
    BinOutGroupA,
    BinOutGroupB,
    BinOutGroupC,
    BinOutGroupD,
    BinOutGroupE,
    BinOutGroupF,
    Count
};
constexpr int kModulClassCount = int(ModulClass::Count);

// The class's name as its run-time class reports it ("CModulSwitchAmp2").
const char* ModulClassName(ModulClass cls);

// The product line a code names by itself.
enum class ModulLine : BYTE {
    Qel,
    Zun,
    BySetTyp,  // an I/O module: the family's SetTyp sets the line flag from the code
};

// The module classes of the module selection.
enum class ModulKind : BYTE {
    CommUnit,
    BinaryInput,  // switch amplifiers and the counter
    ValveDriver,
    Transmitter,  // transmitter power supplies
    OutputIsolator,
    TempConverter,  // temperature and voltage converters
    DigitalOutput,  // relays and active outputs
};

// How the configuration identifier bytes of a code are made.
enum class CfgRule : BYTE {
    None,        // no identifier byte
    Fixed,       // the row's bytes
    CommUnit,    // by the comm unit's DP mode and the station's firmware-6 flag
    Counter,     // the counter's mode table (CounterModes.h) by the mode of channel 0
    HartInput,   // 0x50 + 2m, m = HART variables of channel 0
    HartOutput,  // 0xC0 0x40 (2m + 0x3F) with m > 0, else 0x60
};

// The row kinds of the Modbus address printout (item names and address formulas).
enum class ModbusPrintRow : BYTE {
    None,         // no item name, no address
    BinaryIn,     // "In Ch1".."In Ch3", bit inputs
    BinaryIn8,    // "In Ch<n>", bit inputs
    Valve,        // "Out V", "In Ch1", "In Ch2", bit output and inputs
    ValveNoAddr,  // the valve names without addresses
    AnalogIn,     // input registers
    AnalogOut,    // holding registers
    Relay,        // "Out R1", "Out R2", bit outputs
    BinaryOut,    // "Out Ch<n>", bit outputs
};

struct CfgIdentifier {
    CfgRule rule = CfgRule::None;
    BYTE count = 0;  // bytes used of `bytes` (Fixed)
    BYTE bytes[3] = {};
    BYTE input = 0;   // cyclic input bytes (Fixed)
    BYTE output = 0;  // cyclic output bytes (Fixed)
};

struct ModulTypeInfo {
    WORD code;
    ModulClass cls;
    bool setTyp;  // SetTyp(code) follows the default constructor
    ModulLine line;
    BYTE channels;
    ModulKind kind;
    CfgIdentifier cfg;
    ModbusPrintRow modbus;
    bool assignable;  // the same-class assignment of settings applies to modules of this code
};

// The row of a type code, nullptr when the code names no module.
const ModulTypeInfo* FindModulType(int code);
// Every row, in ascending code order.
std::span<const ModulTypeInfo> AllModulTypes();

// The identifier bytes and cyclic lengths a module's type row gives for the module's present
// settings: what the station's configuration (CModulList::BuildCfgData) writes for it. Nothing
// for a code without a row.
struct ModulCfgBytes {
    int count = 0;
    BYTE bytes[3] = {};
    int input = 0;
    int output = 0;
    bool operator==(const ModulCfgBytes&) const = default;
};
ModulCfgBytes CfgBytesOfModul(CModul& modul);

// What the station's configuration data takes from a module: its slot, its identifier bytes and
// cyclic lengths, and the mode of channel 0 where its type row makes them follow it (-1 where
// not): the process-data items a mode declares differ even where two modes share the bytes.
struct ModulCfgState {
    int slot = 0;
    ModulCfgBytes cfg;
    int mode = -1;
    bool operator==(const ModulCfgState&) const = default;
};
ModulCfgState CfgStateOfModul(CModul& modul);
// After a change of the module that began in `before` (a data dialog): whether the station's
// configuration data must be written again, because what it takes from the module changed or the
// module's mode has other process items than the last mode the configuration was written for
// (the counter's direction signal alone changes neither).
bool CfgDataMustFollow(const ModulCfgState& before, CModul& modul);

// The number of channels a code stands for; 0 for a code without a row.
int GetChannelCountOfCode(int code);
// The Modbus printout row kind of a code; None for a code without a row.
ModbusPrintRow GetModbusPrintRow(int code);

// The comm unit of a station is a Modbus server when its type code modulo 100 is 7 (Modbus RTU)
// or 11 (Modbus TCP).
constexpr bool IsModbusCommUnitCode(int code) { return code % 100 == 7 || code % 100 == 11; }

}  // namespace model
