// Shared pieces of the binary output module tests: modules built by the factory and their
// channels as binary and line-fault channels.
#pragma once

#include <memory>

#include "model/ModulFactory.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/tests/SwitchAmpTestSupport.h"

namespace binout {

class BinOutFixture : public switchamp::SwitchAmpFixture {
protected:
    // A binary output module of the code built by the factory, placed in the slot.
    std::unique_ptr<CModul> Out(int code, int slot = 3) {
        std::unique_ptr<CModul> built(model::BuildModul(code));
        if (CModulBinOutBase::Of(built.get()) == nullptr) {
            ADD_FAILURE() << "no binary output module for " << code;
            return nullptr;
        }
        built->SetSlot(slot);
        return built;
    }
    static CModulBinOutBase& BinOut(CModul& m) { return *CModulBinOutBase::Of(&m); }
    static CBinChannel& Bin(CModul& m, int i) { return *CModulBinOutBase::Of(&m)->GetBinChannel(i); }
    static CAdvBinChannel& Limits(CModul& m, int i) { return *CModulBinOutBase::Of(&m)->GetAdvBinChannel(i); }
};

}  // namespace binout
