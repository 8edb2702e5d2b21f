// Shared pieces of the temperature converter tests: the fixture with the families registered and
// the builder of a module of a code.
#pragma once

#include <memory>

#include "modules/temperature/CModulTemp.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace temptest {

class TempFixture : public switchamp::SwitchAmpFixture {
protected:
    // The module of the code as the factory builds it, in the slot.
    template <class T = CModul>
    std::unique_ptr<T> Make(int code, int slot = 3) {
        CModul* built = model::BuildModul(code);
        auto* modul = dynamic_cast<T*>(built);
        if (modul == nullptr) {
            delete built;
            ADD_FAILURE() << "no module of the class asked for from " << code;
            return nullptr;
        }
        modul->SetSlot(slot);
        return std::unique_ptr<T>(modul);
    }
    static CThermoChannel& Ch(CModul& m, int i) { return *dynamic_cast<CModulTempBase&>(m).GetThermoChannel(i); }
};

}  // namespace temptest
