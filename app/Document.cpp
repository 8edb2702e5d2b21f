#include "app/Document.h"

#include <array>
#include <cstring>

#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "platform/base/Trace.h"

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

// The code a class's default constructor builds: the class's row without a SetTyp after the
// constructor, else its first row; 0 when the class has no row.
int DefaultCodeOf(ModulClass cls) {
    int first = 0;
    for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
        if (row.cls != cls) continue;
        if (!row.setTyp) return row.code;
        if (first == 0) first = row.code;
    }
    return first;
}

}  // namespace

std::span<const model::ModulClass> CQelRemoteDTMDoc::PrototypeOrder() { return kPrototypeOrder; }

CQelRemoteDTMDoc::CQelRemoteDTMDoc() { BuildPrototypes(); }

CQelRemoteDTMDoc::~CQelRemoteDTMDoc() = default;

CModul* CQelRemoteDTMDoc::FindPrototype(model::ModulClass cls) const {
    const char* name = model::ModulClassName(cls);
    for (POSITION pos = m_listPrototypes.GetHeadPosition(); pos != nullptr;) {
        CModul* prototype = m_listPrototypes.GetNext(pos);
        if (std::strcmp(prototype->GetRuntimeClass()->m_lpszClassName, name) == 0) return prototype;
    }
    return nullptr;
}

void CQelRemoteDTMDoc::BuildPrototypes() {
    for (ModulClass cls : kPrototypeOrder) {
        if (!model::IsModulClassRegistered(cls)) continue;
        const int code = DefaultCodeOf(cls);
        model::FactoryResult result = model::FactoryResult::UnknownCode;
        CModul* prototype = code != 0 ? model::BuildModul(code, &result) : nullptr;
        if (prototype == nullptr) {
            TraceMessage(5, nullptr, 0, "CQelRemoteDTMDoc: no prototype of %s (code %d)\r\n",
                         model::ModulClassName(cls), code);
            continue;
        }
        m_listPrototypes.AddTail(prototype);
    }
}
