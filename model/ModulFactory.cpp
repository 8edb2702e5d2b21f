// The module factory by type code (see ModulFactory.h).
#include "model/ModulFactory.h"

#include <array>

#include "model/Modul.h"
#include "platform/base/Trace.h"

namespace model {
namespace {

// One GUI thread: the registry needs no lock.
std::array<ModulClassOps, kModulClassCount>& Registry() {
    // The table is built on the first call, so a module family that registers during static
    // initialisation finds it ready; a fresh row has a null create.
    static std::array<ModulClassOps, kModulClassCount> registry;
    return registry;
}

const ModulClassOps* OpsOf(ModulClass cls) {
    const int i = int(cls);
    // The index is checked before the table is touched, so a class value outside the table counts
    // as not registered.
    if (i < 0 || i >= kModulClassCount) return nullptr;
    const ModulClassOps& ops = Registry()[size_t(i)];
    // A null create marks a free row; RegisterModulClass refuses such a row and
    // UnregisterModulClass writes one.
    return ops.create != nullptr ? &ops : nullptr;
}

void SetResult(FactoryResult* result, FactoryResult value) {
    if (result != nullptr) *result = value;
}

// The row of an I/O module code and its registered class, or the reason there is none.
const ModulClassOps* ClassOfCode(int code, const ModulTypeInfo*& row, FactoryResult* result, const char* caller) {
    // The row is handed back through the reference even when the result is nullptr, so callers
    // read it only once they hold a class.
    row = FindModulType(code);
    if (row == nullptr) {
        SetResult(result, FactoryResult::UnknownCode);
        return nullptr;
    }
    // This test comes before the lookup: comm units can never be registered, and without it their
    // codes would be reported as NotRegistered.
    if (row->cls == ModulClass::CommUnit) {
        SetResult(result, FactoryResult::CommUnit);
        return nullptr;
    }
    const ModulClassOps* ops = OpsOf(row->cls);
    if (ops == nullptr) {
        TraceMessage(5, nullptr, 0, "%s: type code %d needs the module class %s, which is not registered\r\n",
                     caller, code, ModulClassName(row->cls));
        SetResult(result, FactoryResult::NotRegistered);
    }
    return ops;
}

}  // namespace

bool RegisterModulClass(ModulClass cls, const ModulClassOps& ops) {
    const int i = int(cls);
    if (cls == ModulClass::CommUnit || i < 0 || i >= kModulClassCount) return false;
    // A missing assign is accepted; AssignModul then answers false for that class.
    if (ops.create == nullptr || ops.copy == nullptr) return false;
    Registry()[size_t(i)] = ops;
    return true;
}

void UnregisterModulClass(ModulClass cls) {
    const int i = int(cls);
    if (i >= 0 && i < kModulClassCount) Registry()[size_t(i)] = ModulClassOps{};
}

bool IsModulClassRegistered(ModulClass cls) { return OpsOf(cls) != nullptr; }

CModul* BuildDefaultModul(ModulClass cls) {
    const ModulClassOps* ops = cls != ModulClass::CommUnit ? OpsOf(cls) : nullptr;
    return ops != nullptr ? ops->create() : nullptr;
}

CModul* BuildModul(int code, FactoryResult* result) {
    const ModulTypeInfo* row = nullptr;
    const ModulClassOps* ops = ClassOfCode(code, row, result, "BuildModul");
    if (ops == nullptr) return nullptr;
    CModul* modul = ops->create();
    // The type goes in after construction because create takes no code and yields the default
    // variant.
    if (row->setTyp) modul->SetTyp(WORD(code));
    SetResult(result, FactoryResult::Built);
    return modul;
}

CModul* CopyModul(const CModul& source, int code, FactoryResult* result) {
    const ModulTypeInfo* row = nullptr;
    const ModulClassOps* ops = ClassOfCode(code, row, result, "CopyModul");
    if (ops == nullptr) return nullptr;
    CModul* modul = ops->copy(source);
    // A null copy means the source is of another class than the code asks for, so the failure is
    // reported as WrongSource, not NotRegistered.
    if (modul == nullptr) {
        TraceMessage(5, nullptr, 0, "CopyModul: the module in slot %u is no %s (type code %d)\r\n",
                     unsigned(source.GetSlot()), ModulClassName(row->cls), code);
        SetResult(result, FactoryResult::WrongSource);
        return nullptr;
    }
    if (row->setTyp) modul->SetTyp(WORD(code));
    SetResult(result, FactoryResult::Built);
    return modul;
}

bool AssignModul(CModul& target, const CModul& source) {
    // The run-time classes must be identical; a derived class is refused even where the family
    // assigns through a common base.
    if (target.GetRuntimeClass() != source.GetRuntimeClass()) return false;
    const ModulTypeInfo* row = FindModulType(target.GetTyp());
    if (row == nullptr || !row->assignable) return false;
    const ModulClassOps* ops = OpsOf(row->cls);
    return ops != nullptr && ops->assign != nullptr && ops->assign(target, source);
}

int ModulCodeFromDevice(const CModul& modul) {
    const CString device = modul.GetDevice();
    // The local string keeps the text alive while p walks through it.
    const char* p = device.GetString();
    while (*p == ' ' || *p == '\t') ++p;
    int code = 0;
    // Type codes have at most five digits; more digits name no module either.
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
        // The seventh digit ends the scan, so code never exceeds 999999 and cannot overflow an
        // int: "1234567" gives 0, while " 2201a" grows 2, 22, 220, 2201 and stops at the letter.
        if (digits == 6) return 0;
        code = code * 10 + (*p - '0');
    }
    return code;
}

}  // namespace model
