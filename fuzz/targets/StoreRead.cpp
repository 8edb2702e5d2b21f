// Values from the frame's store: a module of any type code a station can hold (the comm unit
// and every registered family) reads its parameters back with DTMReadModulFromDatabase after
// the fuzz input replaced some of the values a full write left in the store by VARIANTs of any
// kind (wrong types, out of range, NaN, huge arrays, empty texts) or removed them. Layout: code
// (two bytes, an index into the codes), strictness, then changes: parameter (two bytes, an
// index into the names written; bit 15 removes it), value (qzfuzz::Input::Variant).
#include <cstdint>
#include <map>
#include <set>

#include "fuzz/FuzzSupport.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "testing/FrameFixture.h"

namespace {

struct Written {
    CString prefix;
    qz::testing::InstanceData data;
    std::vector<std::string> names;
};

qz::testing::TestFrame& Frame() {
    static qz::testing::TestFrame* frame = new qz::testing::TestFrame();
    return *frame;
}

void Place(CModul& modul, int code) {
    if (model::FindModulType(code)->cls != model::ModulClass::CommUnit) modul.SetSlot(5);
}

// The store after a full write of a module of the code with its defaults, made once per code.
const Written& WrittenFor(int code) {
    static std::map<int, Written> cache;
    const auto found = cache.find(code);
    if (found != cache.end()) return found->second;
    qz::testing::TestFrame& frame = Frame();
    Written written;
    frame.store->Restore(frame.Id(), qz::testing::InstanceData());
    CModulList station;
    POSITION pos = nullptr;
    if (CModul* modul = station.CreateModul(code, pos, FALSE)) {
        Place(*modul, code);
        written.prefix = modul->GetParameterPrefix();
        modul->DTMWriteModulInDatabase(nullptr, frame.instanceId, frame.context, 0, 0);
    }
    written.data = frame.store->Snapshot(frame.Id());
    for (const auto& [name, record] : written.data.parameters) written.names.push_back(name);
    frame.store->ClearJournal();
    return cache.emplace(code, std::move(written)).first->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    qzfuzz::Input in(data, size);
    const int code = qzfuzz::PickModulCode(in.Word());
    const int strict = in.Byte() & 1;
    const Written& written = WrittenFor(code);
    qz::testing::TestFrame& frame = Frame();
    qz::testing::InstanceData changed = written.data;
    while (in.RestSize() > 0 && !written.names.empty()) {
        const uint16_t which = in.Word();
        const std::string& name = written.names[(which & 0x7FFF) % written.names.size()];
        if ((which & 0x8000) != 0) {
            changed.parameters.erase(name);
            continue;
        }
        VARIANT value = in.Variant();
        auto record = changed.parameters.find(name);
        if (record != changed.parameters.end()) record->second.m_value = _variant_t(value, false);
        else VariantClear(&value);
    }
    frame.store->Restore(frame.Id(), changed);
    CModulList station;
    POSITION pos = nullptr;
    if (CModul* modul = station.CreateModul(code, pos, FALSE)) {
        Place(*modul, code);
        modul->DTMReadModulFromDatabase(frame.instanceId, frame.context, written.prefix, strict);
    }
    frame.store->ClearJournal();
    return 0;
}
