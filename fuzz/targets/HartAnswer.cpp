// HartTunnel's answer records from the comm unit, as the dispatcher judges them and the
// converter cuts them down to the HART data field: the HART mode (first byte, bit 0), then the
// record. The data field left is read as packed ASCII as the identification answer is.
#include <cstdint>
#include <cstring>
#include <vector>

#include "hartTunnel/Convert.h"
#include "hartTunnel/DispatchAsy.h"
#include "platform/com/OleAuto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CHartLink link;
    link.hartMode = (data[0] & 1) != 0 ? 1 : 0;
    const std::vector<BYTE> record(data + 1, data + size);
    const char* reason = nullptr;
    (void)CConvert::CheckAnswer(link.hartMode, record, &reason);
    SAFEARRAY* answer = SafeArrayCreateVector(VT_UI1, 0, ULONG(record.size()));
    if (answer == nullptr) return 0;
    void* raw = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(answer, &raw))) {
        if (!record.empty()) std::memcpy(raw, record.data(), record.size());
        SafeArrayUnaccessData(answer);
    }
    if (link.hartMode == 1) (void)CDispatchAsy::GetHResult(answer);
    else (void)CDispatchAsy::CheckHartFrame(answer);
    if (SUCCEEDED(CConvert::CutHeader(link, answer))) {
        LONG lower = 0;
        LONG upper = -1;
        SafeArrayGetLBound(answer, 1, &lower);
        SafeArrayGetUBound(answer, 1, &upper);
        const size_t count = upper >= lower ? size_t(upper - lower + 1) : 0;
        if (count > 0 && SUCCEEDED(SafeArrayAccessData(answer, &raw))) {
            (void)UnpackAscii(static_cast<const BYTE*>(raw), count / 3 * 4, true);
            SafeArrayUnaccessData(answer);
        }
    }
    SafeArrayDestroy(answer);
    return 0;
}
