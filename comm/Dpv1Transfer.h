#pragma once
// The DPV1 branch of the transfer messages in frame operation: records read and written over the
// frame's DPV1 channel of the station (CModulList::DTMUpLoadDataSection and DTMDownLoadData,
// with their connection handling, repair and retry). The main window's communication half uses
// it unless another IDpv1Transfer is set.

#include "comm/CommHost.h"

namespace comm {

class CStationDpv1Transfer : public IDpv1Transfer {
public:
    // E_POINTER without a station; the frame's byte array is taken into `data`.
    HRESULT UpLoadDataSection(CModulList* station, int slot, int index, std::vector<BYTE>& data) override;
    // E_POINTER without a station or data, E_INVALIDARG for a count below 1.
    HRESULT DownLoadData(CModulList* station, int slot, int index, const BYTE* data, int count) override;
};

}  // namespace comm
