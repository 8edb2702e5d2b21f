// Shared pieces of the tests of the station's DPV1 code: a recorder of what the code asks of
// the main window, and a fixture with the test frame (its channel checking the connection), the
// virtual clock, the stand-in family (which keeps its data sections) and a station.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/Dpv1Host.h"
#include "model/ModulListDpv1.h"
#include "model/tests/ModulStoreTestSupport.h"
#include "model/tests/TestFamilies.h"
#include "platform/base/Clock.h"
#include "testing/ComValues.h"
#include "testing/platform/VirtualClock.h"

namespace dpv1test {

using Bytes = std::vector<uint8_t>;

using qz::testing::CStandInModul;

// The bytes the module encodes for the section.
inline Bytes Encoded(CModul& modul, int section) {
    SAFEARRAY* data = modul.EncodeDataSection(section);
    Bytes bytes = data != nullptr ? qz::testing::Bytes(data) : Bytes();
    if (data != nullptr) SafeArrayDestroy(data);
    return bytes;
}

// The main window as the DPV1 code sees it: records the pumping, the command-UI updates and the
// command words, which it writes to the station's channel as the main window does under a frame.
class HostRecorder : public model::DefaultDpv1Host {
public:
    BOOL PumpTimersAndCalls(int count) override {
        ++paintPumps;
        if (onPump) onPump();
        return quit ? FALSE : TRUE;
    }
    BOOL PumpOne() override { return PumpTimersAndCalls(1); }
    void UpdateCommandUi() override { ++uiUpdates; }
    BOOL WriteCommand(CModulList& station, int slot, int index, WORD word) override {
        commands.push_back(std::to_string(slot) + "/" + std::to_string(index) + " " + std::to_string(word));
        return refuseCommands ? FALSE : DefaultDpv1Host::WriteCommand(station, slot, index, word);
    }
    BOOL ReadRecord(CModul*, int slot, std::vector<BYTE>& data) override {
        reads.push_back(slot);
        data = standAloneRecord;
        return standAloneRead;
    }
    void CommUnitStatusChanged(CModul*) override { ++statusChanges; }

    int paintPumps = 0;
    int uiUpdates = 0;
    int statusChanges = 0;
    bool quit = false;
    bool refuseCommands = false;
    std::function<void()> onPump;
    std::vector<std::string> commands;  // "slot/index word"
    std::vector<int> reads;
    BOOL standAloneRead = FALSE;
    std::vector<BYTE> standAloneRecord;

private:
    plat::ScopedInstall<model::IDpv1Host> m_install{model::g_dpv1Host, this};
};

// The test frame with a channel that checks the connection, a frame application state
// (communication reference 0, "DPV1 Retry" 2, time-out 20 s), the virtual clock, the section
// stand-ins, the main-window recorder, the firmware provider that reads the status block, and
// a station.
class Dpv1Fixture : public storetest::StoreFixture {
protected:
    // The data sections of a module, as the simulator's modules have them.
    static constexpr int kSections = 4;

    void SetUp() override {
        StoreFixture::SetUp();
        if (HasFatalFailure()) return;
        app.Dpv1Link() = model::Dpv1Connection{};
        Channel().SetCheckConnection(true);
        families.KeepSections(kSections);
    }

    // A comm unit of the code at the head of the list, its coupler 1 at the PROFIBUS address.
    CModul0& AddCommUnit(int code = 8105, int busAddress = 7) {
        POSITION pos = nullptr;
        auto* unit = static_cast<CModul0*>(list.CreateModul(code, pos, FALSE));
        unit->GetBkParameter1()->SetBusAddress(BYTE(busAddress));
        return *unit;
    }
    CStandInModul& AddModul(int slot, int code = 1101, int width = 1) {
        POSITION pos = nullptr;
        auto* modul = static_cast<CStandInModul*>(list.CreateModul(code, pos, FALSE));
        modul->SetSlot(slot);
        modul->SetWidth(width);
        return *modul;
    }

    // The store holds a station written by the model: the comm unit of the code and the
    // modules' parameters, and their "Device" codes as VT_I2.
    void StoreStation(std::vector<std::pair<int, int>> modules, int commUnitCode = 8105) {
        CModulList stored;
        POSITION pos = nullptr;
        stored.CreateModul(commUnitCode, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        for (auto [slot, code] : modules) stored.CreateModul(code, pos, FALSE)->SetSlot(slot);
        ASSERT_EQ(stored.DTMWriteModifiedModules(InstanceId(), 0, 0), S_OK);
        Put("B01Device", _variant_t(short(commUnitCode)));
        for (auto [slot, code] : modules) Put(SlotName(slot, "Device"), _variant_t(short(code)));
        Store().ClearJournal();
    }
    static std::string SlotName(int slot, const char* name) {
        char prefix[8];
        std::snprintf(prefix, sizeof prefix, "M%02d", slot);
        return prefix + std::string(name);
    }
    // Removes a parameter from the store.
    void Remove(const std::string& name) {
        qz::testing::InstanceData data = Store().Snapshot(Id());
        data.parameters.erase(name);
        Store().Restore(Id(), data);
    }

    // The channel's calls as "Method" or, for record calls, "Method slot/index".
    std::vector<std::string> Methods(const std::string& only = {}) const {
        std::vector<std::string> out;
        const auto journal = Channel().Calls();
        for (const auto& call : journal.All()) {
            if (!only.empty() && call.method != only) continue;
            const long slot = call.Address(FDT_SLOT);
            out.push_back(slot >= 0 ? call.method + " " + std::to_string(slot) + "/" + std::to_string(call.Address(FDT_INDEX))
                                    : call.method);
        }
        return out;
    }
    // The communication reference each call of the method named, in order.
    std::vector<long> ReferencesOf(const std::string& method) const {
        std::vector<long> refs;
        const auto journal = Channel().Calls();
        for (const auto& call : journal.All())
            if (call.method == method) refs.push_back(call.Address(FDT_COMMUNICATION_REFERENCE));
        return refs;
    }
    // Calls of the method, or of "Method slot/index".
    size_t Count(const std::string& what) const {
        size_t n = 0;
        for (const std::string& call : Methods()) n += call == what || call.rfind(what + " ", 0) == 0 ? 1 : 0;
        return n;
    }
    // The trace lines of a level that begin with the text.
    size_t Traced(unsigned level, const std::string& begin) const {
        size_t n = 0;
        for (const auto& line : TraceAt(level)) n += line.rfind(begin, 0) == 0 ? 1 : 0;
        return n;
    }
    // The frame's communication-error notifications.
    size_t CommErrors() const {
        size_t n = 0;
        for (const auto& note : Ui().Notifications()) n += note.id == FDT_COMM_ERROR ? 1 : 0;
        return n;
    }
    uint64_t Now() { return clock.TickMs(); }

    plat::VirtualClock clock;
    plat::ScopedInstall<plat::IClock> clockScope{plat::g_clock, clock};
    qz::testing::ScopedStandInFamilies families;
    HostRecorder host;
    model::StationFwVersionProvider fwProvider;
    plat::ScopedInstall<CModulList::IFwVersionProvider> fwScope{model::g_fwVersionProvider, fwProvider};
    CModulList list;
};

}  // namespace dpv1test
