// Registration of the module families' classes with the factory (see Registration.h).
#include "modules/Registration.h"

#include "model/ModulFactory.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "modules/binary/CModulValveDriver.h"

namespace modules {
namespace {

struct Entry {
    model::ModulClass cls;
    model::ModulClassOps ops;
};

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
};

}  // namespace

bool RegisterModulFamilies() {
    bool all = true;
    for (const Entry& entry : kEntries) all = model::RegisterModulClass(entry.cls, entry.ops) && all;
    return all;
}

void UnregisterModulFamilies() {
    for (const Entry& entry : kEntries) model::UnregisterModulClass(entry.cls);
}

}  // namespace modules
