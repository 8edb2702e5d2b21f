/*
 * Moves record bytes between plain buffers and the SAFEARRAYs that the station's DTM calls work
 * with. A read checks the array's shape before copying it out, and a write packs the caller's
 * bytes into a new array. Both destroy the array here once the call is over.
 */
#include "comm/Dpv1Transfer.h"

#include <cstring>

#include "model/ModulList.h"
#include "platform/com/OleAuto.h"

namespace comm {

HRESULT CStationDpv1Transfer::UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) {
    if (station == nullptr) return E_POINTER;
    SAFEARRAY* record = nullptr;
    HRESULT hr = station->DTMUpLoadDataSection(slot, index, &record);
    if (SUCCEEDED(hr)) {
        VARTYPE vt = VT_EMPTY;
        LONG lower = 0, upper = -1;
        void* bytes = nullptr;
        // The checks stop at the first failure and the access comes last, so the array is locked
        // only when the branch that unlocks it runs.
        if (record == nullptr || SafeArrayGetDim(record) != 1 || FAILED(SafeArrayGetVartype(record, &vt)) ||
            vt != VT_UI1 || FAILED(SafeArrayGetLBound(record, 1, &lower)) ||
            FAILED(SafeArrayGetUBound(record, 1, &upper)) || FAILED(SafeArrayAccessData(record, &bytes))) {
            hr = FDT_E_COMM_INVALID_PARAMETER;
        } else {
            const auto* first = static_cast<const BYTE*>(bytes);
            // The bounds are inclusive: 0 to 9 gives 10 bytes, and 0 to -1 gives an empty record.
            data.assign(first, first + (upper >= lower ? upper - lower + 1 : 0));
            SafeArrayUnaccessData(record);
        }
    }
    // Runs after a failed call too, so an array it handed over is still freed.
    if (record != nullptr) SafeArrayDestroy(record);
    return hr;
}

HRESULT CStationDpv1Transfer::DownLoadData(CModulList* station, int slot, int index, const BYTE* data, int count) {
    if (station == nullptr || data == nullptr) return E_POINTER;
    if (count < 1) return E_INVALIDARG;
    SAFEARRAY* record = SafeArrayCreateVector(VT_UI1, 0, ULONG(count));
    if (record == nullptr) return E_OUTOFMEMORY;
    void* bytes = nullptr;
    HRESULT hr = SafeArrayAccessData(record, &bytes);
    if (SUCCEEDED(hr)) {
        std::memcpy(bytes, data, size_t(count));
        // A locked array cannot be destroyed, so the lock goes before the array is passed on.
        SafeArrayUnaccessData(record);
        hr = station->DTMDownLoadData(slot, index, &record);
    }
    SafeArrayDestroy(record);
    return hr;
}

}  // namespace comm
