// Shared pieces of the module tests against the station simulator: the test frame's DPV1 channel
// served by the simulator's device image, and the service bus's file-record requests to it.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/serial/Crc16.h"
#include "testing/SimDpv1Device.h"
#include "testing/platform/VirtualClock.h"
#include "tools/stationSim/StationSim.h"

namespace simtest {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUnit = 1;

class SimulatorFixture : public switchamp::SwitchAmpFixture {
protected:
    void SetUp() override {
        SwitchAmpFixture::SetUp();
        if (HasFatalFailure()) return;
        app.Dpv1Link() = model::Dpv1Connection{};
        app.SetRunswapEnabled(FALSE);
        Channel().SetCheckConnection(true);
        stationsim::StationSpec described;
        described.address = kUnit;
        described.firmware = 0x0610;
        ASSERT_TRUE(sim.AddStation(described));
        Channel().SetDevice(&device);
        Put("FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));
    }
    void TearDown() override {
        Channel().SetDevice(nullptr);
        SwitchAmpFixture::TearDown();
    }

    // The station's comm unit (PROFIBUS address 7, firmware 5 and 6 modes) and the module of each
    // (slot, code) placed in its slot, each given its settings by `fill`.
    template <class Fill>
    void BuildStation(CModulList& list, std::span<const std::pair<int, int>> modules, Fill fill) {
        POSITION pos = nullptr;
        list.CreateModul(8105, pos, FALSE)->GetBkParameter1()->SetBusAddress(7);
        list.SetFw5Mode(TRUE);
        list.SetAppModeBit9(TRUE);
        for (auto [slot, code] : modules) {
            pos = nullptr;
            CModul* m = list.CreateModul(code, pos, FALSE);
            ASSERT_NE(m, nullptr) << code;
            m->SetSlot(slot);
            fill(*m);
        }
    }

    Bytes Framed(Bytes request) {
        const uint16_t crc = plat::serial::Crc16Modbus(request.data(), request.size());
        request.push_back(uint8_t(crc & 0xFF));
        request.push_back(uint8_t(crc >> 8));
        return request;
    }
    // Function 21: one record of 32 words.
    bool ServiceBusWrite(int slot, int index, const Bytes& data) {
        Bytes request = {kUnit, 0x15, uint8_t(7 + data.size()), 6, 0x30, 0x01, uint8_t(slot), uint8_t(index), 0,
                         uint8_t(data.size() / 2)};
        request.insert(request.end(), data.begin(), data.end());
        const Bytes answer = sim.Handle(Framed(request)).bytes;
        return answer.size() > 2 && answer[1] == 0x15;
    }
    // Function 20: the data of one record of 32 words.
    Bytes ServiceBusRead(int slot, int index) {
        const Bytes answer =
            sim.Handle(Framed({kUnit, 0x14, 7, 6, 0x30, 0x01, uint8_t(slot), uint8_t(index), 0, 32})).bytes;
        if (answer.size() < size_t(5 + 64 + 2)) return {};
        return Bytes(answer.begin() + 5, answer.begin() + 5 + 64);
    }

    stationsim::Simulator sim;
    qz::testing::SimDpv1Device device{sim, kUnit};
    plat::VirtualClock clock;
    plat::ScopedInstall<plat::IClock> clockScope{plat::g_clock, clock};
    model::StationFwVersionProvider fwProvider;
    plat::ScopedInstall<CModulList::IFwVersionProvider> fwScope{model::g_fwVersionProvider, fwProvider};
};

}  // namespace simtest
