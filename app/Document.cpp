#include "app/Document.h"

#include <array>

#include "model/Modul.h"
#include "model/ModulFactory.h"

IMPLEMENT_DYNCREATE(CQelRemoteDTMDoc, CDocument)

namespace {

using model::ModulClass;

constexpr std::array kPrototypeOrder = {
    ModulClass::SwitchAmp2,
    ModulClass::SwitchAmp3,
    ModulClass::Counter,
    ModulClass::SwitchAmp8,
    ModulClass::ValveDriverA,
    ModulClass::ValveDriverB,
    ModulClass::ValveDriverC,
    ModulClass::ValveDriverD,
    ModulClass::ValveDriverE,
    ModulClass::ValveDriverF,
    ModulClass::ValveDriverG,
    ModulClass::ValveDriverH,
    ModulClass::ValveDriverI,
    ModulClass::ValveDriverJ,
    ModulClass::ValveDriverK,
    ModulClass::ValveDriverL,
    ModulClass::ValveDriverM,
    ModulClass::TransmitterA,
    ModulClass::TransmitterB,
    ModulClass::OutputIsolatorA,
    ModulClass::OutputIsolatorB,
    ModulClass::TempA,
    ModulClass::TempB,
    ModulClass::TempC,
    ModulClass::TempD,
    ModulClass::TempE,
    ModulClass::BinOutA,
    ModulClass::BinOutD,
    ModulClass::BinOutE,
    ModulClass::BinOutF,
    ModulClass::BinOutGroupA,
    ModulClass::BinOutGroupB,
    ModulClass::BinOutGroupC,
    ModulClass::BinOutGroupD,
    ModulClass::BinOutGroupE,
    ModulClass::BinOutGroupF,
};
static_assert(kPrototypeOrder.size() == 36);

}  // namespace

std::span<const model::ModulClass> CQelRemoteDTMDoc::PrototypeOrder() { return kPrototypeOrder; }

CQelRemoteDTMDoc::CQelRemoteDTMDoc() { BuildPrototypes(); }

CQelRemoteDTMDoc::~CQelRemoteDTMDoc() = default;

// By the master-table row of the prototype's own type code: the valve driver variants share one
// run-time class.
CModul* CQelRemoteDTMDoc::FindPrototype(model::ModulClass cls) const {
    for (POSITION pos = m_listPrototypes.GetHeadPosition(); pos != nullptr;) {
        CModul* prototype = m_listPrototypes.GetNext(pos);
        const model::ModulTypeInfo* row = model::FindModulType(prototype->GetTyp());
        if (row != nullptr && row->cls == cls) return prototype;
    }
    return nullptr;
}

// Each prototype is what the class's default constructor builds: its default variant, with no
// SetTyp, so that its type code is the one the class's defaults are stored under (WM_USER+7).
void CQelRemoteDTMDoc::BuildPrototypes() {
    for (ModulClass cls : kPrototypeOrder) {
        if (CModul* prototype = model::BuildDefaultModul(cls)) m_listPrototypes.AddTail(prototype);
    }
}
