// Shared pieces of the switch amplifier tests: the test frame with the application state and
// trace (from the model's store tests), the module families registered, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/ModFile.h"
#include "model/ModulFactory.h"
#include "model/tests/ModulStoreTestSupport.h"
#include "modules/Registration.h"
#include "modules/binary/CModulSwitchAmp2.h"
#include "modules/binary/CModulSwitchAmp3.h"
#include "modules/binary/CModulSwitchAmp8.h"
#include "testing/ComValues.h"
#include "testing/FileBytes.h"
#include "platform/base/NumberText.h"

namespace switchamp {

using modules::binary::CBinaryModul;

class SwitchAmpFixture : public storetest::StoreFixture {
protected:
    modules::ScopedModulFamilies families;

    // A module of the code built by the factory, placed in the slot.
    std::unique_ptr<CBinaryModul> Build(int code, int slot = 3) {
        CModul* built = model::BuildModul(code);
        auto* modul = dynamic_cast<CBinaryModul*>(built);
        if (modul == nullptr) {
            delete built;
            ADD_FAILURE() << "no binary module for " << code;
            return nullptr;
        }
        modul->SetSlot(slot);
        return std::unique_ptr<CBinaryModul>(modul);
    }
};

// 64 bytes, zero but for the bytes given by offset.
inline std::vector<uint8_t> SectionBytes(const std::map<int, std::vector<uint8_t>>& parts) {
    std::vector<uint8_t> bytes(64, 0);
    for (const auto& [offset, values] : parts)
        for (size_t i = 0; i < values.size(); ++i) bytes[size_t(offset) + i] = values[i];
    return bytes;
}

inline std::vector<uint8_t> Encoded(CModul& modul, int section) {
    SAFEARRAY* data = modul.EncodeDataSection(section);
    std::vector<uint8_t> bytes = qz::testing::Bytes(data);
    if (data != nullptr) SafeArrayDestroy(data);
    return bytes;
}

inline HRESULT Decode(CModul& modul, int section, const std::vector<uint8_t>& bytes) {
    SAFEARRAY* data = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    void* raw = nullptr;
    SafeArrayAccessData(data, &raw);
    if (!bytes.empty()) std::memcpy(raw, bytes.data(), bytes.size());
    SafeArrayUnaccessData(data);
    const HRESULT hr = modul.DecodeDataSection(section, data);
    SafeArrayDestroy(data);
    return hr;
}

// The module's record of the station text export in a new file at `path`, as the file holds it.
inline std::string ExportedRecord(CModul& m, const std::string& path, int layout, char separator = ';') {
    {
        CModFile file(path.c_str(), CModFile::modeCreate | CModFile::modeReadWrite, separator);
        m.ExportToTextFile(&file, layout);
        file.Close();
    }
    return qz::testing::ReadBytes(path);
}

// Gives every terminal of the module its four texts: "F", "D", "W" and "N" followed by the
// stem and the terminal's number from 1.
inline void FillTerminalTexts(CModul& m, const std::string& stem = "") {
    for (int t = 0; t < int(m.GetCableFrom().GetSize()); ++t) {
        const std::string n = stem + std::to_string(t + 1);
        m.GetCableFrom()[t] = CString(("F" + n).c_str());
        m.GetCableDescription()[t] = CString(("D" + n).c_str());
        m.GetWireNo()[t] = CString(("W" + n).c_str());
        m.GetCableName()[t] = CString(("N" + n).c_str());
    }
}

// Every channel setting of a binary module, for comparisons.
inline std::string ChannelText(CBinaryModul& m) {
    std::string out;
    for (int i = 0; i < m.GetBinChannelCount(); ++i) {
        const auto* c = static_cast<const CBinChannel*>(m.GetChannel(i));
        out += "[" + c->GetTagNo().Str() + " a" + std::to_string(c->GetAMode()) + " f" + std::to_string(c->GetFMode()) +
               " sv" + plat::FormatDouble("%f", c->GetSimulationValue()) + " ss" + std::to_string(c->GetSimulationStatus()) +
               " fv" + plat::FormatDouble("%f", c->GetFailSafeValue()) + " fs" + std::to_string(c->GetFailSafeStatus()) + " il" +
               std::to_string(c->GetInputLogic()) + " lfd" + std::to_string(c->GetLfdOn()) + " on" +
               std::to_string(c->GetDelayOn()) + " off" + std::to_string(c->GetDelayOff()) + " cm" +
               std::to_string(c->GetContactMode()) + "]";
    }
    return out;
}

// Gives every channel distinct settings (contact modes only where the kind keeps them).
inline void FillChannels(CBinaryModul& m, bool contactMode) {
    for (int i = 0; i < m.GetBinChannelCount(); ++i) {
        auto* c = static_cast<CBinChannel*>(m.GetChannel(i));
        c->SetTagNo(CString(("TAG-" + std::to_string(i + 1)).c_str()));
        c->SetAMode(i % 3);
        c->SetFMode((i + 1) % 3);
        c->SetSimulationValue(i % 2);
        c->SetSimulationStatus(i % 2 ? 2 : 0);
        c->SetFailSafeValue((i + 1) % 2);
        c->SetFailSafeStatus(i % 2 ? 0 : 2);
        c->SetInputLogic(i % 2);
        c->SetLfdOn((i + 1) % 2);
        c->SetDelayOn(100 * (i + 1));
        c->SetDelayOff(60000 - i);
        if (contactMode) c->SetContactMode(i % 3);
    }
}

}  // namespace switchamp
