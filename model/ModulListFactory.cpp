// CModulList: building and copying modules by type code (the table is in ModulTypes.cpp, the
// family registry in ModulFactory.cpp).
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "platform/base/Trace.h"

namespace {

// The comm-unit variant SetTyp selects for a code on a line. The old general codes 1 and 2 are
// the general unit of each line (1 Qel, 2 Zun); any other Qel code moves to the Zun line by +200
// (8105 gives 8205).
int CommUnitVariant(int code, bool zun) {
    if (code == 1 || code == 2) return zun ? 2 : 1;
    if (zun && code % 1000 < 200) return code / 1000 * 1000 + code % 100 + 200;
    return code;
}

// The list follows its comm unit: line, field-station mirror and service-bus address.
void AdoptCommUnit(CModulList& list, CModul0& unit) {
    unit.SetFieldStation(unit.IsZun());
    list.SetZun(unit.IsZun());
    list.SetServiceBusAddress(unit.GetPcBusAddress());
}

}  // namespace

CModul* CModulList::CreateModul(int code, POSITION& pos, BOOL zun) {
    pos = nullptr;
    const model::ModulTypeInfo* row = model::FindModulType(code);
    if (row == nullptr) return nullptr;
    CModul* modul = nullptr;
    if (row->cls == model::ModulClass::CommUnit) {
        const bool zunUnit = zun || row->line == model::ModulLine::Zun;
        auto* unit = new CModul0(zunUnit ? TRUE : FALSE);
        const int variant = CommUnitVariant(code, zunUnit);
        // SetTyp sets the line flag of the variant; the general Qel unit (1) keeps the clear
        // flag of its construction.
        if (variant != 1) unit->SetTyp(WORD(variant));
        AdoptCommUnit(*this, *unit);
        modul = unit;
    } else {
        modul = model::BuildModul(code);
        if (modul == nullptr) return nullptr;
    }
    pos = AddTail(modul);
    return modul;
}

CModul* CModulList::AddModulCopy(const CModul* pSource, POSITION& pos, BOOL /*zun*/) {
    pos = nullptr;
    if (pSource == nullptr) return nullptr;
    const int code = model::ModulCodeFromDevice(*pSource);
    const model::ModulTypeInfo* row = model::FindModulType(code);
    if (row == nullptr) {
        TraceMessage(5, nullptr, 0, "CModulList::AddModulCopy: no module for the model number \"%s\" (slot %u)\r\n",
                     pSource->GetDevice().GetString(), unsigned(pSource->GetSlot()));
        return nullptr;
    }
    CModul* modul = nullptr;
    if (row->cls == model::ModulClass::CommUnit) {
        const auto* source = dynamic_cast<const CModul0*>(pSource);
        if (source == nullptr) return nullptr;
        auto* unit = new CModul0(*source);
        // The copy keeps its source's variant and line: SetTyp with the code of its model
        // number selects the same texts and line flag again.
        if (code != 1) unit->SetTyp(WORD(code));
        AdoptCommUnit(*this, *unit);
        modul = unit;
    } else {
        modul = model::CopyModul(*pSource, code);
        if (modul == nullptr) return nullptr;
    }
    pos = AddTail(modul);
    return modul;
}

int CModulList::AppendCopies(const CModulList& other, BOOL zun) {
    for (POSITION src = other.GetHeadPosition(); src != nullptr;) {
        const CModul* source = other.GetNext(src);
        POSITION pos = nullptr;
        if (CModul* copy = AddModulCopy(source, pos, zun)) copy->SetSelected(source->IsSelected());
    }
    return 1;
}

int CModulList::AssignToSameClass(const CModul* pSource) {
    if (pSource == nullptr) return 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        if (modul != pSource) model::AssignModul(*modul, *pSource);
    }
    return 0;
}

int CModulList::GetChannelCountOfType(int code) { return model::GetChannelCountOfCode(code); }
