#pragma once
// Test support: the frame's DPV1 channel as the main window's communication half uses it, served
// by the station simulator's device image (the station's unit address picks the unit).

#include <vector>

#include "comm/Dpv1Transfer.h"
#include "model/ModulList.h"
#include "tools/stationSim/StationSim.h"

namespace onlinetest {

class SimDpv1 : public comm::IDpv1Transfer {
public:
    explicit SimDpv1(stationsim::Simulator& sim) : m_sim(sim) {}
    HRESULT UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) override {
        const stationsim::RecordResult r = m_sim.ReadRecord(uint8_t(station->GetUnitAddress()), slot, index);
        if (r.exception != 0) return E_FAIL;
        data.assign(r.data.begin(), r.data.end());
        return S_OK;
    }
    HRESULT DownLoadData(CModulList*, int, int, const BYTE*, int) override { return E_NOTIMPL; }

private:
    stationsim::Simulator& m_sim;
};

}  // namespace onlinetest
