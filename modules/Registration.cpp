// Registration of the module families' classes with the factory (see Registration.h).
#include "modules/Registration.h"

#include "model/ModulFactory.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"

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
