/*
 * Passes one unit's record reads and writes to the station simulator and turns its exception
 * numbers into HRESULTs.
 */
#include "testing/SimDpv1Device.h"

namespace qz::testing {

HRESULT SimDpv1Device::CodeOf(uint8_t exception) {
    switch (exception) {
        case 0:
            return S_OK;
        case stationsim::kIllegalDataValue:
            return FDT_E_COMM_INVALID_LENGTH;
        case stationsim::kDeviceFailure:
            return FDT_E_COMM_FAIL;
        case stationsim::kDeviceBusy:
            return FDT_E_COMM_BUSY;
        default:
            return FDT_E_COMM_SERVICE_NOT_EXECUTABLE;
    }
}

HRESULT SimDpv1Device::ReadRecord(int slot, int index, std::vector<uint8_t>& data) {
    stationsim::RecordResult r = m_sim.ReadRecord(m_unit, slot, index);
    // On an exception the function returns before touching `data`, so the caller's vector keeps
    // its old contents; on success it is replaced whole.
    if (r.exception != 0) return CodeOf(r.exception);
    data = std::move(r.data);
    return S_OK;
}

HRESULT SimDpv1Device::WriteRecord(int slot, int index, const std::vector<uint8_t>& data) {
    return CodeOf(m_sim.WriteRecord(m_unit, slot, index, data).exception);
}

}  // namespace qz::testing
