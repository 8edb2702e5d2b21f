// The master table of module type codes (see ModulTypes.h).
//
// Where the older per-use tables disagreed, the table decides:
//   - a code is built only when it has a complete row; 2012 and 2013 (no valve driver variant)
//     and 6001, 6002, 6007, 6009, 6x02, 5x03 and the comm-unit codes 5, 9, 8106, 8108-8110,
//     8206, 8208-8210 name no module, so they have no channels, no identifier and no printout
//     row either;
//   - every code the factory builds can be copied (the old copy table left out 2001,
//     2003-2011, 3001, 3003, 4001 and 4003);
//   - 4302 (a one-channel HART output isolator of the field line, stored as 4102) takes the
//     identifier of its siblings 4x01-4x03;
//   - 6201 (the two-channel relay, stored as 6101) counts 2 channels and prints as a relay;
//     3001, 3003, 4001, 4003 and 4302 count 1 channel; every comm-unit code counts 1;
//   - 3304 and 4304 (stored as 3105 and 4105) print as analog inputs and outputs like their
//     siblings.
#include "model/ModulTypes.h"

#include <algorithm>
#include <array>

namespace model {
namespace {

using C = ModulClass;
using L = ModulLine;
using K = ModulKind;
using M = ModbusPrintRow;

// Builds an identifier for rows whose bytes can't be written down in the table. The counter, HART
// input, HART output and comm-unit rows use it: 1003 carries only CfgRule::Counter, with a byte
// count of 0 and both lengths 0. Those zeros are placeholders, so code reading a row has to look
// at the rule before it uses the count, the bytes or the lengths. It must stay constexpr, like the
// two Fixed builders below, because kTypes is a constexpr array built from their results.
constexpr CfgIdentifier Rule(CfgRule rule) { return CfgIdentifier{rule, 0, {}, 0, 0}; }
// Builds a one-byte identifier together with the module's input and output lengths in bytes. All
// three parameters are BYTE, so swapped lengths compile without a warning. Compare the binary
// input 1001, Fixed1(0x10, 1, 0), which has one input byte and no output, with the relay 6101,
// Fixed1(0x20, 0, 1), which has it the other way round.
constexpr CfgIdentifier Fixed1(BYTE b, BYTE in, BYTE out) {
    // The byte array has three places for each row, so the two unused ones are filled with 0, and
    // only the count of 1 tells that they don't belong to the identifier. For 1008, Fixed1(0x11,
    // 2, 0) gives count 1, bytes 0x11, 0, 0, input length 2 and output length 0.
    return CfgIdentifier{CfgRule::Fixed, 1, {b, 0, 0}, in, out};
}
// Three-byte form, used by the OutputIsolatorB rows, from 4004 to 4305. Their input and output
// lengths differ, 2 bytes in and 8 bytes out for four channels, while the one-byte Fixed1 rows
// either go in one direction or have the same length both ways.
constexpr CfgIdentifier Fixed3(BYTE b0, BYTE b1, BYTE b2, BYTE in, BYTE out) {
    // The order of the bytes is kept as given: 4004 stores 0xC0, 0x43, 0x40 with count 3. Three is
    // also all the array can hold, so a longer identifier would need a larger array in
    // CfgIdentifier and not just another builder here.
    return CfgIdentifier{CfgRule::Fixed, 3, {b0, b1, b2}, in, out};
}

// code, class, SetTyp after construction, line, channels, kind, identifier, printout row,
// same-class assignment. Ascending by code.
constexpr ModulTypeInfo kTypes[] = {
    {1, C::CommUnit, false, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {2, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {1001, C::SwitchAmp2, true, L::BySetTyp, 2, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1002, C::SwitchAmp3, true, L::BySetTyp, 3, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1003, C::Counter, true, L::BySetTyp, 1, K::BinaryInput, Rule(CfgRule::Counter), M::AnalogIn, false},
    {1008, C::SwitchAmp8, true, L::BySetTyp, 8, K::BinaryInput, Fixed1(0x11, 2, 0), M::BinaryIn8, false},
    {1101, C::SwitchAmp2, false, L::BySetTyp, 2, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, true},
    {1102, C::SwitchAmp3, false, L::BySetTyp, 3, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, true},
    {1103, C::Counter, false, L::BySetTyp, 1, K::BinaryInput, Rule(CfgRule::Counter), M::AnalogIn, true},
    {1108, C::SwitchAmp8, false, L::BySetTyp, 8, K::BinaryInput, Fixed1(0x11, 2, 0), M::BinaryIn8, true},
    {1201, C::SwitchAmp2, true, L::BySetTyp, 2, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1202, C::SwitchAmp3, true, L::BySetTyp, 3, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1203, C::Counter, true, L::BySetTyp, 1, K::BinaryInput, Rule(CfgRule::Counter), M::AnalogIn, false},
    {1208, C::SwitchAmp8, true, L::BySetTyp, 8, K::BinaryInput, Fixed1(0x11, 2, 0), M::BinaryIn8, false},
    {1301, C::SwitchAmp2, true, L::BySetTyp, 2, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1302, C::SwitchAmp3, true, L::BySetTyp, 3, K::BinaryInput, Fixed1(0x10, 1, 0), M::BinaryIn, false},
    {1303, C::Counter, true, L::BySetTyp, 1, K::BinaryInput, Rule(CfgRule::Counter), M::AnalogIn, false},
    {1308, C::SwitchAmp8, true, L::BySetTyp, 8, K::BinaryInput, Fixed1(0x11, 2, 0), M::BinaryIn8, false},
    {2001, C::ValveDriverA, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2002, C::ValveDriverB, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2003, C::ValveDriverC, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2004, C::ValveDriverD, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2005, C::ValveDriverE, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2006, C::ValveDriverF, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2007, C::ValveDriverG, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2008, C::ValveDriverH, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2009, C::ValveDriverI, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2010, C::ValveDriverJ, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2011, C::ValveDriverK, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::ValveNoAddr, false},
    {2101, C::ValveDriverA, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2102, C::ValveDriverB, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2103, C::ValveDriverC, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2104, C::ValveDriverD, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2105, C::ValveDriverE, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2106, C::ValveDriverF, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2107, C::ValveDriverG, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2108, C::ValveDriverH, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2109, C::ValveDriverI, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2110, C::ValveDriverJ, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2111, C::ValveDriverK, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2112, C::ValveDriverL, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2113, C::ValveDriverM, false, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, true},
    {2201, C::ValveDriverA, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2202, C::ValveDriverB, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2203, C::ValveDriverC, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2204, C::ValveDriverD, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2205, C::ValveDriverE, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2206, C::ValveDriverF, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2207, C::ValveDriverG, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2208, C::ValveDriverH, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2209, C::ValveDriverI, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2210, C::ValveDriverJ, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2211, C::ValveDriverK, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2212, C::ValveDriverL, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    {2213, C::ValveDriverM, true, L::BySetTyp, 3, K::ValveDriver, Fixed1(0x30, 1, 1), M::Valve, false},
    // 3001, 3101 and 3201 have no HART, so no HART variables: their identifier stays 0x50 with
    // 2 input bytes, as their I/O length, even where a file gave the channel's measurement
    // method 1 to 4 (0x50 + 2m would announce input bytes the module never sends).
    {3001, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {3002, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3003, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3004, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {3005, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {3101, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Fixed1(0x50, 2, 0), M::AnalogIn, true},
    {3102, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3103, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3104, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, true},
    {3105, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, true},
    {3201, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {3202, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3203, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3204, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {3205, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {3302, C::TransmitterA, true, L::BySetTyp, 1, K::Transmitter, Rule(CfgRule::HartInput), M::AnalogIn, false},
    {3304, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {3305, C::TransmitterB, true, L::BySetTyp, 4, K::Transmitter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {4001, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4002, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4003, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4004, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {4005, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {4101, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, true},
    {4102, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4103, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4104, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, true},
    {4105, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, true},
    {4201, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4202, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4203, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4204, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {4205, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {4302, C::OutputIsolatorA, true, L::BySetTyp, 1, K::OutputIsolator, Rule(CfgRule::HartOutput), M::AnalogOut, false},
    {4304, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {4305, C::OutputIsolatorB, true, L::BySetTyp, 4, K::OutputIsolator, Fixed3(0xC0, 0x43, 0x40, 2, 8), M::AnalogOut, false},
    {5001, C::TempA, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {5002, C::TempB, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {5004, C::TempC, true, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {5005, C::TempD, true, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {5006, C::TempE, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {5101, C::TempA, false, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, true},
    {5102, C::TempB, false, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, true},
    {5104, C::TempC, false, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, true},
    {5105, C::TempD, false, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, true},
    {5106, C::TempE, false, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, true},
    {5201, C::TempA, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {5202, C::TempB, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {5204, C::TempC, true, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {5205, C::TempD, true, L::BySetTyp, 4, K::TempConverter, Fixed1(0x53, 8, 0), M::AnalogIn, false},
    {5206, C::TempE, true, L::BySetTyp, 1, K::TempConverter, Fixed1(0x50, 2, 0), M::AnalogIn, false},
    {6003, C::BinOutB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6004, C::BinOutC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6005, C::BinOutD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6006, C::BinOutE, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, true},
    {6008, C::BinOutF, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, true},
    {6010, C::BinOutGroupA, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6011, C::BinOutGroupB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6012, C::BinOutGroupC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6013, C::BinOutGroupD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6014, C::BinOutGroupE, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6015, C::BinOutGroupF, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6101, C::BinOutA, false, L::BySetTyp, 2, K::DigitalOutput, Fixed1(0x20, 0, 1), M::Relay, true},
    {6103, C::BinOutB, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6104, C::BinOutC, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6105, C::BinOutD, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6106, C::BinOutE, false, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, true},
    {6108, C::BinOutF, false, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, true},
    {6110, C::BinOutGroupA, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6111, C::BinOutGroupB, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6112, C::BinOutGroupC, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6113, C::BinOutGroupD, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6114, C::BinOutGroupE, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6115, C::BinOutGroupF, false, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, true},
    {6201, C::BinOutA, true, L::BySetTyp, 2, K::DigitalOutput, Fixed1(0x20, 0, 1), M::Relay, false},
    {6203, C::BinOutB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6204, C::BinOutC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6205, C::BinOutD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6206, C::BinOutE, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, false},
    {6208, C::BinOutF, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, false},
    {6210, C::BinOutGroupA, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6211, C::BinOutGroupB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6212, C::BinOutGroupC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6213, C::BinOutGroupD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6214, C::BinOutGroupE, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6215, C::BinOutGroupF, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6301, C::BinOutA, true, L::BySetTyp, 2, K::DigitalOutput, Fixed1(0x20, 0, 1), M::Relay, false},
    {6303, C::BinOutB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6304, C::BinOutC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6305, C::BinOutD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6306, C::BinOutE, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, false},
    {6308, C::BinOutF, true, L::BySetTyp, 8, K::DigitalOutput, Fixed1(0x31, 2, 2), M::BinaryOut, false},
    {6310, C::BinOutGroupA, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6311, C::BinOutGroupB, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6312, C::BinOutGroupC, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6313, C::BinOutGroupD, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6314, C::BinOutGroupE, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {6315, C::BinOutGroupF, true, L::BySetTyp, 4, K::DigitalOutput, Fixed1(0x30, 1, 1), M::BinaryOut, false},
    {8101, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8102, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8103, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8104, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8105, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8107, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8111, C::CommUnit, true, L::Qel, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8201, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8202, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8203, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8204, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8205, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8207, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
    {8211, C::CommUnit, true, L::Zun, 1, K::CommUnit, Rule(CfgRule::CommUnit), M::None, false},
};

// Checks the order FindModulType depends on. Its binary search gives wrong answers on an unsorted
// table, and with a code listed twice it would find the first row and never the second. Being
// constexpr, the check can run in the static_assert below and costs nothing at run time.
constexpr bool SortedByCode() {
    // Starts at 1 because each pass looks back at row i - 1. Comparing neighbours is enough: if
    // every row is greater than the one before it, the whole table ascends.
    for (size_t i = 1; i < std::size(kTypes); ++i) {
        // Equality counts as a failure too, which is what rules out duplicates: 3005 followed by
        // 3101 passes, while 3101 followed by another 3101 fails just as 3101 followed by 3005
        // does.
        if (kTypes[i - 1].code >= kTypes[i].code) return false;
    }
    // Reached only when each neighbouring pair ascends strictly, so a code then stands for exactly
    // one row and the lookup can't be ambiguous.
    return true;
}
// Turns a misplaced row into a build error instead of a module type that can't be found at run
// time. A new row therefore goes in at its numeric place, not at the end of its family: a 2114,
// for example, belongs between 2113 and 2201.
static_assert(SortedByCode(), "the type table must be sorted by code without duplicates");

// The position is the key: entry i is the name of the ModulClass whose value is i, so the strings
// must follow the order of that enumeration, and a class inserted or moved there needs the same
// change here. Nothing checks the order. Too many strings fail to compile, but too few don't:
// std::array fills the remaining places with null pointers, and ModulClassName would return those
// as they are. When kModulClassCount grows, add the name in the same step.
constexpr std::array<const char*, kModulClassCount> kClassNames = {
    "CModul0",
    "CModulSwitchAmp2",
    "CModulSwitchAmp3",
    "CModulCounter",
    "CModulSwitchAmp8",
    "CModulValveDriverA",
    "CModulValveDriverB",
    "CModulValveDriverC",
    "CModulValveDriverD",
    "CModulValveDriverE",
    "CModulValveDriverF",
    "CModulValveDriverG",
    "CModulValveDriverH",
    "CModulValveDriverI",
    "CModulValveDriverJ",
    "CModulValveDriverK",
    "CModulValveDriverL",
    "CModulValveDriverM",
    "CModulTransmitterA",
    "CModulTransmitterB",
    "CModulOutputIsolatorA",
    "CModulOutputIsolatorB",
    "CModulTempA",
    "CModulTempB",
    "CModulTempC",
    "CModulTempD",
    "CModulTempE",
    "CModulBinOutA",
    "CModulBinOutB",
    "CModulBinOutC",
    "CModulBinOutD",
    "CModulBinOutE",
    "CModulBinOutF",
    "CModulBinOutGroupA",
    "CModulBinOutGroupB",
    "CModulBinOutGroupC",
    "CModulBinOutGroupD",
    "CModulBinOutGroupE",
    "CModulBinOutGroupF",
};

}  // namespace

// Gives the name for a class, not for a type code. Several codes share one class, as 1001, 1101,
// 1201 and 1301 all have SwitchAmp2, so the name can't be turned back into a code. The pointer
// refers to a string literal: it stays valid for the whole run and must not be freed or written
// to.
const char* ModulClassName(ModulClass cls) {
    // The cast to a signed int lets the next line test both ends of the range. An enumeration
    // variable can hold a number that matches none of its enumerators, for instance after a cast
    // from an integer.
    const int i = int(cls);
    // The range test has to come before the index, since operator[] of std::array does no checking
    // of its own. A value outside 0 to kModulClassCount - 1 gives an empty string instead of a
    // null pointer, so the result can still be formatted or compared as text.
    return i >= 0 && i < kModulClassCount ? kClassNames[size_t(i)] : "";
}

// The lookup behind the two getters below. It matches the exact code and never falls back to a
// sibling: 3304 is found through its own row, not through 3105, and 2012 gives null although 2112
// exists. Callers must therefore test for null. A returned pointer refers to the constant table
// itself, so it stays valid for the whole run, needs no release, and two lookups of one code give
// the same address.
const ModulTypeInfo* FindModulType(int code) {
    // Finds the first row whose code is not below the one sought, which is not yet a match. For
    // 2012 it passes 2011 and stops at 2101; for 0 it stops at the first row, code 1; for 9000 it
    // runs to the end of the table.
    const auto it = std::lower_bound(std::begin(kTypes), std::end(kTypes), code,
                                     [](const ModulTypeInfo& row, int c) { return int(row.code) < c; });
    // Decides whether the row found is the one asked for: 2101 is not 2012, so that search gives
    // null. The test against the end must come first, because for a code above 8211 there is no
    // row to read.
    return it != std::end(kTypes) && int(it->code) == code ? &*it : nullptr;
}

// Hands out a view of the table without copying it, in ascending order and with the comm units
// included. CModul::IsKnownModulId walks it, skips the comm units and sets bit code / 1000 * 16 +
// code % 100 in a set of 256, so 6315 sets bit 111. A new I/O code must keep that result below
// 256, or bitset::set throws. Its last two digits should also stay below 16, since 1017 would give
// 33, the same byte as 2001.
std::span<const ModulTypeInfo> AllModulTypes() { return std::span<const ModulTypeInfo>(kTypes); }

// Each row counts at least one channel, so 0 can only mean that the code has no row. A loop over
// the channels of an unknown code then simply does nothing. Examples: 1008 gives 8, 6201 gives 2,
// 8101 gives 1 and 2012 gives 0.
int GetChannelCountOfCode(int code) {
    // Takes the code as it is, so the caller decides which one to ask for when a module is stored
    // under a different code from the one it was built with. For 6201 and 6101 both rows say 2.
    const ModulTypeInfo* row = FindModulType(code);
    // The null test is needed for codes that may come from outside the table; without it an
    // unknown code would read through a null pointer.
    return row != nullptr ? row->channels : 0;
}

// Selects the printout row by code because neither the kind nor the class determines it. The
// counter 1003 is of kind BinaryInput but prints as AnalogIn, and ValveDriverA prints as
// ValveNoAddr for 2001 but as Valve for 2101.
ModbusPrintRow GetModbusPrintRow(int code) {
    // Searches the table afresh on each call, as GetChannelCountOfCode does. Code that needs
    // several values of one module can call FindModulType once and read them from the row.
    const ModulTypeInfo* row = FindModulType(code);
    // None has two meanings here: a code without a row, such as 2012, and a comm unit, such as
    // 8101, whose row says None itself. A caller that has to tell them apart must use
    // FindModulType and test for null.
    return row != nullptr ? row->modbus : ModbusPrintRow::None;
}

}  // namespace model
