// Registration of the module families' classes with the factory (see Registration.h).
#include "modules/Registration.h"

#include "model/ModulFactory.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/analog/Transmitter.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/binary/CModulValveDriver.h"
#include "modules/counter/CModulCounter.h"
#include "modules/temperature/CModulTemp.h"

namespace modules {
namespace {

// One row of the registration table: the type code a class is registered under and the operations
// that go with it. Registering passes both members on, while taking a registration back needs only
// cls, so the code alone must identify the row.
struct Entry {
    model::ModulClass cls;
    model::ModulClassOps ops;
};

// Both functions below walk this table, so a class added as a row here is registered and taken
// back without further code, and each code should stand in one row only. The first template
// argument is the row's own class. The second, where given, is the base shared by its variants:
// the ValveDriverA and ValveDriverB rows differ in the first argument but both name
// CModulValveDriver. Unless the initialisers are constant expressions, the table is filled during
// dynamic initialisation, so static initialisers in other source files must not rely on it.
const Entry kEntries[] = {
    {model::ModulClass::SwitchAmp2, model::MakeModulClassOps<CModulSwitchAmp2>()},
    {model::ModulClass::SwitchAmp3, model::MakeModulClassOps<CModulSwitchAmp3>()},
    {model::ModulClass::SwitchAmp8, model::MakeModulClassOps<CModulSwitchAmp8>()},
    // Every valve driver variant is assigned as a CModulValveDriver, so settings go across them.
    {model::ModulClass::ValveDriverA, model::MakeModulClassOps<CModulValveDriverA, CModulValveDriver>()},
    {model::ModulClass::ValveDriverB, model::MakeModulClassOps<CModulValveDriverB, CModulValveDriver>()},
    {model::ModulClass::ValveDriverC, model::MakeModulClassOps<CModulValveDriverC, CModulValveDriver>()},
    {model::ModulClass::ValveDriverD, model::MakeModulClassOps<CModulValveDriverD, CModulValveDriver>()},
    {model::ModulClass::ValveDriverE, model::MakeModulClassOps<CModulValveDriverE, CModulValveDriver>()},
    {model::ModulClass::ValveDriverF, model::MakeModulClassOps<CModulValveDriverF, CModulValveDriver>()},
    {model::ModulClass::ValveDriverG, model::MakeModulClassOps<CModulValveDriverG, CModulValveDriver>()},
    {model::ModulClass::ValveDriverH, model::MakeModulClassOps<CModulValveDriverH, CModulValveDriver>()},
    {model::ModulClass::ValveDriverI, model::MakeModulClassOps<CModulValveDriverI, CModulValveDriver>()},
    {model::ModulClass::ValveDriverJ, model::MakeModulClassOps<CModulValveDriverJ, CModulValveDriver>()},
    {model::ModulClass::ValveDriverK, model::MakeModulClassOps<CModulValveDriverK, CModulValveDriver>()},
    {model::ModulClass::ValveDriverL, model::MakeModulClassOps<CModulValveDriverL, CModulValveDriver>()},
    {model::ModulClass::ValveDriverM, model::MakeModulClassOps<CModulValveDriverM, CModulValveDriver>()},
    {model::ModulClass::BinOutA, model::MakeModulClassOps<CModulBinOutA>()},
    {model::ModulClass::BinOutB, model::MakeModulClassOps<CModulBinOutB>()},
    {model::ModulClass::BinOutC, model::MakeModulClassOps<CModulBinOutC>()},
    {model::ModulClass::BinOutD, model::MakeModulClassOps<CModulBinOutD>()},
    {model::ModulClass::BinOutE, model::MakeModulClassOps<CModulBinOutE>()},
    {model::ModulClass::BinOutF, model::MakeModulClassOps<CModulBinOutF>()},
    // The group variants are assigned through their common base.
    {model::ModulClass::BinOutGroupA, model::MakeModulClassOps<CModulBinOutGroupA, CModulBinOutGroupBase>()},
    {model::ModulClass::BinOutGroupB, model::MakeModulClassOps<CModulBinOutGroupB, CModulBinOutGroupBase>()},
    {model::ModulClass::BinOutGroupC, model::MakeModulClassOps<CModulBinOutGroupC, CModulBinOutGroupBase>()},
    {model::ModulClass::BinOutGroupD, model::MakeModulClassOps<CModulBinOutGroupD, CModulBinOutGroupBase>()},
    {model::ModulClass::BinOutGroupE, model::MakeModulClassOps<CModulBinOutGroupE, CModulBinOutGroupBase>()},
    {model::ModulClass::BinOutGroupF, model::MakeModulClassOps<CModulBinOutGroupF, CModulBinOutGroupBase>()},
    {model::ModulClass::Counter, model::MakeModulClassOps<CModulCounter>()},
    {model::ModulClass::TransmitterA, model::MakeModulClassOps<CModulTransmitterA>()},
    {model::ModulClass::TransmitterB, model::MakeModulClassOps<CModulTransmitterB>()},
    {model::ModulClass::OutputIsolatorA, model::MakeModulClassOps<CModulOutputIsolatorA>()},
    {model::ModulClass::OutputIsolatorB, model::MakeModulClassOps<CModulOutputIsolatorB>()},
    {model::ModulClass::TempA, model::MakeModulClassOps<CModulTempA>()},
    {model::ModulClass::TempB, model::MakeModulClassOps<CModulTempB>()},
    {model::ModulClass::TempC, model::MakeModulClassOps<CModulTempC>()},
    {model::ModulClass::TempD, model::MakeModulClassOps<CModulTempD>()},
    {model::ModulClass::TempE, model::MakeModulClassOps<CModulTempE>()},
};

}  // namespace

// The factory call stands left of && so that it runs for every entry, even after an earlier one
// was refused; with the operands swapped, the first refusal would skip all later entries. If only
// the second row is refused, all turns false there, the rows from SwitchAmp8 on are still offered
// to the factory, and the result is false. Nothing is rolled back on a refusal, so false can mean
// a partly registered table.
bool RegisterModulFamilies() {
    bool all = true;
    for (const Entry& entry : kEntries) all = model::RegisterModulClass(entry.cls, entry.ops) && all;
    return all;
}

// Goes through the whole table whatever RegisterModulFamilies returned, so codes that were refused
// are passed to the factory as well. Registrations are not counted here: when two
// ScopedModulFamilies overlap, the end of the first already makes these calls for every code while
// the other is still alive.
void UnregisterModulFamilies() {
    for (const Entry& entry : kEntries) model::UnregisterModulClass(entry.cls);
}

}  // namespace modules
