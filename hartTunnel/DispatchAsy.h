#pragma once
// CDispatchAsy: the dispatcher that carries one request out on the DP master's channel. Here
// the steps of the record layout it takes: the HART header of a data-exchange record and the
// judgement of an answer.

#include "hartTunnel/Convert.h"
#include "hartTunnel/DataContainer.h"

class CDispatchAsy {
public:
    // Writes the HART header of a data-exchange record from the link and the request (its
    // command from GetHartCommand). A record of the wrong size or kind gives E_INVALIDARG and a
    // request without a command number its HRESULT, both leaving the record as it was. With a
    // long address of five zeros (no identification has succeeded) the record is filled and
    // E_FAIL returned; otherwise S_OK.
    static HRESULT FillCommunicationDataHeaderWithHartSpecificHeader(SAFEARRAY* record, const CHartLink& link,
                                                                     const CDataContainer& request);
    // The status of a HART-mode-1 answer by the low three bits of byte 0: 4 or 5 S_OK, 2 or 3
    // FDT_E_COMM_BUSY, else FDT_E_COMM_FAIL; FDT_E_COMM_FAIL too for no array or fewer than 2
    // bytes.
    static HRESULT GetHResult(SAFEARRAY* answer);
    // True when a HART-mode-0 answer is acceptable (CConvert::CheckAnswer).
    static bool CheckHartFrame(SAFEARRAY* answer);
};
