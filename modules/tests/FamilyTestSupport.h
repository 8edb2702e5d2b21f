// Shared pieces of the module family tests: a module of a code built by the factory as the
// family's class, placed in its slot.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "model/ModulFactory.h"

namespace familytest {

// A module of the code built by the factory as the family's class `Family`, placed in the slot;
// nullptr (and a failure of the test) when the code builds no module of that class.
template <class Family>
std::unique_ptr<Family> Build(int code, int slot) {
    std::unique_ptr<CModul> built(model::BuildModul(code));
    auto* family = dynamic_cast<Family*>(built.get());
    if (family == nullptr) {
        ADD_FAILURE() << "code " << code << " builds no " << typeid(Family).name();
        return nullptr;
    }
    built.release();
    family->SetSlot(slot);
    return std::unique_ptr<Family>(family);
}

}  // namespace familytest
