// Test support of the module list tests: module classes that stand in for the module families
// (registered with the factory for every class), a station builder, and recorders of what the
// station model tells the main window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListNotify.h"
#include "model/ModulTypes.h"
#include "model/tests/ModulTestSupport.h"

namespace listtest {

// What the stand-in modules were asked to do.
struct Journal {
    struct CfgWrite {
        int slot;
        IoLength offsets;  // the running offsets the module was handed
        IFbInstanceData* store = nullptr;
        std::string instanceId;
    };
    std::vector<CfgWrite> cfgWrites;
    int assignments = 0;
};

inline std::string Utf8(BSTR text) { return _bstr_t(text, true).Utf8(); }

// A module of a family: built by the factory for the class it stands in for, with the class's
// default code; SetTyp stores the code as type code and model number and is recorded. Channels,
// I/O length, width and power are the test's to set.
class CFamilyModul : public CModul {
public:
    explicit CFamilyModul(model::ModulClass cls = model::ModulClass::SwitchAmp2) : m_class(cls) {
        const WORD code = DefaultCode(cls);
        m_wTyp = code;
        m_strDevice.Format("%u", unsigned(code));
    }
    CFamilyModul(const CFamilyModul& src)
        : CModul(src), io(src.io), cfgResult(src.cfgResult), journal(src.journal), m_class(src.m_class) {
        m_fPower5V4 = src.m_fPower5V4;
        m_fPower12V = src.m_fPower12V;
        m_nWidth = src.m_nWidth;
        SetChannels(src.m_nBinChannels, src.m_nAnaChannels);
        copiedFrom = &src;
    }
    CFamilyModul& operator=(const CFamilyModul& src) {
        AssignBase(src);
        io = src.io;
        if (journal != nullptr) ++journal->assignments;
        return *this;
    }

    // The run-time class of the stand-ins ("CFamilyModul", derived from CModul).
    static CRuntimeClass* Class() {
        static CRuntimeClass cls{"CFamilyModul", int(sizeof(CFamilyModul)), RUNTIME_CLASS(CModul), nullptr};
        return &cls;
    }
    CRuntimeClass* GetRuntimeClass() const override { return Class(); }

    // The code the class's constructor builds: its row without SetTyp, or its first row.
    static WORD DefaultCode(model::ModulClass cls) {
        WORD first = 0;
        for (const model::ModulTypeInfo& row : model::AllModulTypes()) {
            if (row.cls != cls) continue;
            if (!row.setTyp) return row.code;
            if (first == 0) first = row.code;
        }
        return first;
    }

    void SetTyp(WORD typ) override {
        setTypCalls.push_back(typ);
        m_wTyp = typ;
        m_strDevice.Format("%u", unsigned(typ));
    }
    SAFEARRAY* EncodeDataSection(int) override { return nullptr; }
    IoLength GetIoLength() const override { return io; }
    CChannel* GetChannel(int index) override {
        return index >= 0 && index < int(m_channels.size()) ? m_channels[size_t(index)].get() : nullptr;
    }
    int GetLastMode() const override { return m_lastMode; }
    void SetLastMode(int mode) override { m_lastMode = mode; }
    // Records the call and advances the offsets by the module's I/O length.
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) override {
        if (journal != nullptr) journal->cfgWrites.push_back({int(m_wSlot), offsets, store, Utf8(instanceId)});
        offsets.input += io.input;
        offsets.output += io.output;
        return cfgResult;
    }

    model::ModulClass Class_() const { return m_class; }
    // Binary channels are CBinChannel, analog ones CAnalogChannel.
    CFamilyModul& SetChannels(int binary, int analog) {
        m_nBinChannels = binary;
        m_nAnaChannels = analog;
        m_channels.clear();
        for (int i = 0; i < binary; ++i) m_channels.push_back(std::make_unique<CBinChannel>());
        for (int i = 0; i < analog; ++i) m_channels.push_back(std::make_unique<CAnalogChannel>());
        return *this;
    }
    // The HART variables (counter: mode bits) of channel 0, which must be analog.
    CFamilyModul& SetMeasurement(int m) {
        if (m_channels.empty()) SetChannels(0, 1);
        if (auto* analog = dynamic_cast<CAnalogChannel*>(m_channels[0].get())) analog->SetMeasurementMethode(m);
        return *this;
    }
    CFamilyModul& SetWidth(int width) {
        m_nWidth = width;
        return *this;
    }
    CFamilyModul& SetIo(int input, int output) {
        io = IoLength{input, output};
        return *this;
    }
    CFamilyModul& SetPower(float p5V4, float p12V) {
        m_fPower5V4 = p5V4;
        m_fPower12V = p12V;
        return *this;
    }

    std::vector<WORD> setTypCalls;
    const CFamilyModul* copiedFrom = nullptr;
    IoLength io;
    HRESULT cfgResult = S_OK;
    Journal* journal = nullptr;

private:
    model::ModulClass m_class;
    int m_lastMode = -1;
    std::vector<std::unique_ptr<CChannel>> m_channels;
};

// A stand-in of another run-time class (for the same-class assignment).
class COtherFamilyModul : public CFamilyModul {
public:
    using CFamilyModul::CFamilyModul;
    static CRuntimeClass* Class() {
        static CRuntimeClass cls{"COtherFamilyModul", int(sizeof(COtherFamilyModul)), CFamilyModul::Class(), nullptr};
        return &cls;
    }
    CRuntimeClass* GetRuntimeClass() const override { return Class(); }
};

// A comm unit whose store write and cyclic I/O length the test controls.
class CTestCommUnit : public CModul0 {
public:
    using CModul0::CModul0;
    IoLength GetIoLength() const override { return io; }
    HRESULT DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData* store, IoLength& offsets) override {
        if (journal != nullptr) journal->cfgWrites.push_back({int(m_wSlot), offsets, store, Utf8(instanceId)});
        return cfgResult;
    }

    IoLength io;
    HRESULT cfgResult = S_OK;
    Journal* journal = nullptr;
};

template <model::ModulClass C>
model::ModulClassOps FamilyOps() {
    model::ModulClassOps ops = model::MakeModulClassOps<CFamilyModul>();
    ops.create = []() -> CModul* { return new CFamilyModul(C); };
    return ops;
}

// Registers the stand-ins for every module class while it lives.
class ScopedTestFamilies {
public:
    ScopedTestFamilies() { Register(std::make_integer_sequence<int, model::kModulClassCount>()); }
    ~ScopedTestFamilies() {
        for (int i = 0; i < model::kModulClassCount; ++i) model::UnregisterModulClass(model::ModulClass(i));
    }
    ScopedTestFamilies(const ScopedTestFamilies&) = delete;
    ScopedTestFamilies& operator=(const ScopedTestFamilies&) = delete;

private:
    template <int... I>
    static void Register(std::integer_sequence<int, I...>) {
        (model::RegisterModulClass(model::ModulClass(I), FamilyOps<model::ModulClass(I)>()), ...);
    }
};

// Records the notifications to the main window ("deleting <slot>", "changed <slot>").
class MainWindowRecorder : public model::IMainWindowNotify {
public:
    void ObjectDeleting(CObject* object) override { deleting.push_back(object); }
    void ModulChanged(CModul* modul) override { changed.push_back(modul); }

    std::vector<CObject*> deleting;
    std::vector<CModul*> changed;

private:
    plat::ScopedInstall<model::IMainWindowNotify> m_install{model::g_mainWindowNotify, this};
};

// FdtModel registered, the stand-in families registered, application state, screen and message
// boxes of ModulTest.
class ListTest : public modultest::ModulTest {
protected:
    ScopedTestFamilies families;
    CModulList list;

    // A comm unit of the code at the head of the list.
    CModul0* AddCommUnit(int code = 8105, BOOL zun = FALSE) {
        POSITION pos = nullptr;
        return static_cast<CModul0*>(list.CreateModul(code, pos, zun));
    }
    // A test comm unit of the code at the tail of the list.
    CTestCommUnit& AddTestCommUnit(int code = 8105) {
        auto* unit = new CTestCommUnit(FALSE);
        unit->SetTyp(WORD(code));
        list.AddTail(unit);
        return *unit;
    }
    // A stand-in module of the code in the slot, appended at the tail.
    CFamilyModul& AddModul(int slot, int code = 1101) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CFamilyModul*>(list.CreateModul(code, pos, FALSE));
        EXPECT_NE(modul, nullptr) << "code " << code;
        modul->SetSlot(slot);
        return *modul;
    }
    // The slots of the list's modules in list order.
    std::vector<int> Slots() const {
        std::vector<int> slots;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) slots.push_back(list.GetNext(pos)->GetSlot());
        return slots;
    }
};

}  // namespace listtest
