#include "hartTunnel/DispatchAsy.h"

#include <algorithm>
#include <cstring>

#include "hartTunnel/DumpTrace.h"

namespace {

constexpr const char* kLocation = "DispatchAsy";

}  // namespace

HRESULT CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(SAFEARRAY* record, const CHartLink& link,
                                                                        const CDataContainer& request) {
    constexpr const char* kFunction = "CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader";
    try {
        std::vector<BYTE> bytes;
        HRESULT hr = hart::ReadBytes(record, bytes);
        const size_t minimum = CConvert::HeaderLength(link.hartMode) + CConvert::ChecksumLength(link.hartMode);
        if (SUCCEEDED(hr) && (!record || bytes.size() < minimum || bytes.size() > CConvert::kMaxRecord)) hr = E_INVALIDARG;
        if (FAILED(hr)) {
            hart::TraceRefused(kFunction, bytes, "no request record");
            return hr;
        }
        BYTE command = 0;
        hr = request.GetHartCommand(&command);
        if (FAILED(hr)) return hr;
        CConvert::WriteHartHeader(bytes, link, link.longAddress, command);
        void* data = nullptr;
        plat::com::Check(SafeArrayAccessData(record, &data));
        std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(record);
        if (std::all_of(link.longAddress.begin(), link.longAddress.end(), [](BYTE b) { return b == 0; })) {
            DumpTrace(5, nullptr, 0, "CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader LongAdr = 0 \r\n");
            return E_FAIL;
        }
        return S_OK;
    } catch (const _com_error& e) {
        hart::TraceComError(kFunction, e.Error(), kLocation, __LINE__);
        return e.Error();
    } catch (...) {
        hart::TraceUnspecifiedError(kFunction, kLocation, __LINE__);
        return E_FAIL;
    }
}

HRESULT CDispatchAsy::GetHResult(SAFEARRAY* answer) {
    std::vector<BYTE> bytes;
    const HRESULT hr = hart::ReadBytes(answer, bytes);
    if (FAILED(hr)) {
        hart::TraceComError("CDispatchAsy::GetHResult", hr, kLocation, __LINE__);
        return hr;
    }
    if (bytes.size() < 2) {
        hart::TraceRefused("CDispatchAsy::GetHResult", bytes, "no status");
        return FDT_E_COMM_FAIL;
    }
    switch (bytes[0] & 0x07) {
        case 2:
        case 3: return FDT_E_COMM_BUSY;
        case 4:
        case 5: return S_OK;
        default: return FDT_E_COMM_FAIL;
    }
}

bool CDispatchAsy::CheckHartFrame(SAFEARRAY* answer) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CDispatchAsy::CheckHartFrame'\r\n");
    std::vector<BYTE> bytes;
    const char* reason = "";
    HRESULT hr = hart::ReadBytes(answer, bytes);
    if (SUCCEEDED(hr)) hr = CConvert::CheckAnswer(0, bytes, &reason);
    if (SUCCEEDED(hr)) {
        DumpTrace(1, nullptr, 0, "<-- End of function 'CDispatchAsy::CheckHartFrame' OK\r\n");
        return true;
    }
    if (bytes.size() <= 1) DumpTrace(5, nullptr, 0, "'CDispatchAsy::CheckHartFrame' Allgemeiner Fehler\r\n");
    else if (bytes.size() <= 16) DumpTrace(5, nullptr, 0, "'CDispatchAsy::CheckHartFrame' Exception von BK\r\n");
    else if (bytes[0] & 0x80) DumpTrace(5, nullptr, 0, " 'CDispatchAsy::CheckHartFrame' Fehlerhaftes Telegramm\r\n");
    hart::TraceRefused("CDispatchAsy::CheckHartFrame", bytes, reason);
    return false;
}
