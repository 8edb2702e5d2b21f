#pragma once
// The module factory: builds and copies I/O modules by type code from the master table
// (ModulTypes.h). The module families live above the model; each registers the constructors of
// its classes here (RegisterModulClass, usually through MakeModulClassOps). Until a family has
// registered a class, the codes of that class build nothing and the factory says why
// (FactoryResult::NotRegistered, with a trace line naming class and code). The comm unit
// (CModul0) belongs to the model: the module list builds it itself (CModulList::CreateModul).

#include "model/ModulTypes.h"
#include "platform/base/RuntimeClass.h"

class CModul;

namespace model {

// The constructors of one module class.
struct ModulClassOps {
    // A new module of the class with its default variant.
    CModul* (*create)() = nullptr;
    // A copy of the source made with the class's copy constructor; nullptr when the source is
    // not a module of the class.
    CModul* (*copy)(const CModul& source) = nullptr;
    // Assigns the source's settings to the target with the class's assignment; false (nothing
    // assigned) when either is not a module of the class.
    bool (*assign)(CModul& target, const CModul& source) = nullptr;
};

// Registers (or replaces) the constructors of a class; a registration without create and copy
// is refused (false). The comm unit class cannot be registered.
bool RegisterModulClass(ModulClass cls, const ModulClassOps& ops);
void UnregisterModulClass(ModulClass cls);
bool IsModulClassRegistered(ModulClass cls);

// The usual registration of a module class T. AssignAs is the class whose assignment operator
// the same-class assignment uses (a family base class where the family assigns through it).
template <class T, class AssignAs = T>
ModulClassOps MakeModulClassOps() {
    ModulClassOps ops;
    ops.create = []() -> CModul* { return new T; };
    ops.copy = [](const CModul& source) -> CModul* {
        const T* typed = dynamic_cast<const T*>(&source);
        return typed != nullptr ? new T(*typed) : nullptr;
    };
    ops.assign = [](CModul& target, const CModul& source) -> bool {
        AssignAs* to = dynamic_cast<AssignAs*>(&target);
        const AssignAs* from = dynamic_cast<const AssignAs*>(&source);
        if (to == nullptr || from == nullptr) return false;
        *to = *from;
        return true;
    };
    return ops;
}

enum class FactoryResult {
    Built,
    UnknownCode,    // the code names no module
    CommUnit,       // a comm-unit code: the module list builds comm units
    NotRegistered,  // the code's class has not been registered by its family
    WrongSource,    // the source of a copy is not a module of the code's class
};

// A new module of the class made by its default constructor alone: the class's default variant,
// no SetTyp. nullptr when the class is the comm unit or is not registered.
CModul* BuildDefaultModul(ModulClass cls);
// A new I/O module of the code: the class's default constructor, then SetTyp(code) where the
// table says so. nullptr with the reason in *result when nothing was built.
CModul* BuildModul(int code, FactoryResult* result = nullptr);
// A copy of the source as a module of the code: the copy constructor of the code's class, then
// SetTyp(code) where the table says so. The source is not changed.
CModul* CopyModul(const CModul& source, int code, FactoryResult* result = nullptr);
// The same-class assignment of settings: the target (a module of the same run-time class as the
// source, whose type code allows it) takes the source's settings. False when nothing was assigned.
bool AssignModul(CModul& target, const CModul& source);

// The type code a module's model-number text names: its leading decimal digits ("8105" gives
// 8105, "2201a" 2201); 0 when it does not start with a digit.
int ModulCodeFromDevice(const CModul& modul);

}  // namespace model
