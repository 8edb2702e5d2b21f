// Shared pieces of the tests of CModul's store, channel and file hooks: a module class with the
// fields a family would keep, and a fixture with the test frame, the application state pointing
// at it, and the trace in the test's hands.
#pragma once

#include <algorithm>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/tests/ModulTestSupport.h"
#include "testing/ComValues.h"
#include "testing/FrameFixture.h"

namespace storetest {

// A module class with a remark, the comm-unit values of the single writers, a coupler record,
// and records of what the base calls on it.
class CStoreModul : public modultest::CTestModul {
public:
    explicit CStoreModul(int binChannels = 0, int anaChannels = 0) : CTestModul(binChannels, anaChannels) {}

    void SetRemark(CString remark) override { m_remark = remark; }
    CString GetRemark() const override { return m_remark; }
    void SetTyp(WORD typ) override {
        m_wTyp = typ;
        typCalls.push_back(typ);
    }
    int GetTClass() const override { return tClass; }
    CString GetCable() const override { return cable; }
    int GetPowerSupplyType() const override { return powerSupply; }
    CBkParameter* GetBkParameter1() override { return withCoupler ? &coupler : nullptr; }
    HRESULT DecodeDataSection(int section, SAFEARRAY* data) override {
        decoded.push_back({section, qz::testing::Bytes(data)});
        return S_OK;
    }
    void SaveToStationFile(CString section) override { familySaves.push_back(section.Str()); }
    void LoadFromStationFile(CString section, int flag) override {
        familyLoads.push_back(section.Str() + "/" + std::to_string(flag));
    }

    // Slot, TAG, type code and model number, as a family constructor and the station would set them.
    void Place(int slot, const char* tag = "", WORD typ = 1101, const char* device = "1101") {
        SetSlot(slot);
        SetTagNo(tag);
        SetTypeCode(typ, device);
    }
    void SetZunLine(BOOL zun) { SetZun(zun); }

    struct Decoded {
        int section;
        std::vector<uint8_t> bytes;
    };
    std::vector<WORD> typCalls;
    std::vector<Decoded> decoded;
    std::vector<std::string> familySaves;
    std::vector<std::string> familyLoads;
    int tClass = 0;
    CString cable;
    int powerSupply = 0;
    BOOL withCoupler = FALSE;
    CBkParameter coupler;

private:
    CString m_remark;
};

// The test frame (store, DPV1 channel, context, one instance), the module test scopes with the
// application state keeping its context and InstanceID (frame operation, Runswap on,
// communication reference 5), and the trace lines.
class StoreFixture : public qz::testing::FrameFixture, protected modultest::ModulScopes {
protected:
    static constexpr int kComRef = 5;

    void SetUp() override {
        FrameFixture::SetUp();
        if (HasFatalFailure()) return;
        app.SetStandalone(FALSE);
        app.SetFdtContext(Context());
        app.SetInstanceID(CString(Id()));
        app.Dpv1Link().Opened(0, kComRef);
    }
    void TearDown() override {
        app.SetFdtContext(nullptr);
        FrameFixture::TearDown();
    }

    // The stored record, value and value type of a name of the test instance.
    std::optional<qz::testing::ParameterRecord> Rec(const std::string& name) const { return Store().Record(Id(), name); }
    std::string ValueText(const std::string& name) const {
        const auto v = Store().Value(Id(), name);
        return v ? qz::testing::VariantText(*v) : "(none)";
    }
    // A record the store holds before the test's calls (not journaled).
    void Put(const std::string& name, const _variant_t& value) {
        Store().PutRecord(Id(), qz::testing::ParameterRecord::Of(name, value));
    }

    // The store calls so far as "Method name1 name2 ...", in order.
    std::vector<std::string> StoreCalls() const {
        std::vector<std::string> out;
        const auto journal = Store().Calls();
        for (const auto& call : journal.All()) {
            std::string line = call.method;
            for (const auto& name : call.names) line += " " + name;
            out.push_back(line);
        }
        return out;
    }
    // What the journal shows of a slot's structure being written: "shared items" (the five, each
    // with its description), "module group" (its definition) and "process item" (the given item
    // written), in this order, comma separated; empty when none.
    std::string StructureWritten(const std::string& prefix, const std::string& processItem) const {
        const std::vector<std::string> calls = StoreCalls();
        auto has = [&](const std::string& line) { return std::find(calls.begin(), calls.end(), line) != calls.end(); };
        bool shared = true;
        for (const char* item : {"ModuleID", "CfgData", "ModuleType", "Slot", "ModuleRef"})
            shared = shared && has("WriteParameterInfo " + prefix + item);
        std::string out;
        auto add = [&](bool on, const char* what) {
            if (on) out += (out.empty() ? "" : ", ") + std::string(what);
        };
        add(shared, "shared items");
        add(has("DefineGroup " + prefix + "Module_GR"), "module group");
        add(has("WriteParameterInfo " + processItem), "process item");
        return out;
    }
    // The trace lines of one level.
    std::vector<std::string> TraceAt(unsigned level) const {
        std::vector<std::string> out;
        for (const auto& [l, text] : traces.lines)
            if (l == level) out.push_back(text);
        return out;
    }

    modultest::TraceLines traces;
};

}  // namespace storetest
