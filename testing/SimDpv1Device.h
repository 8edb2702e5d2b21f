// Test frame: the station simulator's device image behind the DPV1 channel. One unit of a
// simulated station (its service-bus unit address; bit 7 the redundant unit) answers the
// channel's record reads and writes with the same records and effects as its service-bus front,
// so one scenario runs over both transports. The device's exceptions become the FDT codes a
// DPV1 master reports:
//   2 (unknown record, not writable, too long)  FDT_E_COMM_SERVICE_NOT_EXECUTABLE
//   3 (length does not fit)                     FDT_E_COMM_INVALID_LENGTH
//   4 (no such unit, device failure)            FDT_E_COMM_FAIL
//   6 (busy)                                    FDT_E_COMM_BUSY
//   any other                                   FDT_E_COMM_SERVICE_NOT_EXECUTABLE
//
//   stationsim::Simulator sim;
//   sim.AddStation(stationsim::Simulator::DemoStation(1));
//   qz::testing::SimDpv1Device device(sim, 1);
//   frame->channel->SetDevice(&device);
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "testing/FakeDpv1Channel.h"
#include "tools/stationSim/StationSim.h"

namespace qz::testing {

class SimDpv1Device : public Dpv1Device {
public:
    SimDpv1Device(stationsim::Simulator& sim, uint8_t unit) : m_sim(sim), m_unit(unit) {}

    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override;
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override;

    // The FDT code of a device exception (0: S_OK).
    static HRESULT CodeOf(uint8_t exception);

private:
    stationsim::Simulator& m_sim;
    uint8_t m_unit;
};

// The same device with switches for a test: something to run inside the next record read or
// write, or inside the next connect (a call that arrives while the caller waits for the device),
// and reads that fail.
class InterruptingSimDevice : public SimDpv1Device {
public:
    using SimDpv1Device::SimDpv1Device;

    void ConnectRequested() override {
        if (auto run = std::exchange(duringConnect, nullptr)) run();
    }

    HRESULT ReadRecord(int slot, int index, std::vector<uint8_t>& data) override {
        if (auto run = std::exchange(duringAccess, nullptr)) run();
        return failReads ? FDT_E_COMM_SERVICE_NOT_EXECUTABLE : SimDpv1Device::ReadRecord(slot, index, data);
    }
    HRESULT WriteRecord(int slot, int index, const std::vector<uint8_t>& data) override {
        if (auto run = std::exchange(duringAccess, nullptr)) run();
        return SimDpv1Device::WriteRecord(slot, index, data);
    }

    std::function<void()> duringAccess;
    std::function<void()> duringConnect;
    bool failReads = false;
};

}  // namespace qz::testing
