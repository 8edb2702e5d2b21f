// The DP slave parameter set the frame's store holds ("FDT_BUS_MASTER_CONFIGURATION_PART"):
// split into its five blocks by the comm unit, as its store read does. A corrupt set is thrown
// as _com_error, which the store read catches.
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "model/Modul0.h"
#include "platform/com/ComError.h"
#include "platform/com/OleAuto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    SAFEARRAY* set = SafeArrayCreateVector(VT_UI1, 0, ULONG(size));
    if (set == nullptr) return 0;
    void* raw = nullptr;
    if (size > 0 && SUCCEEDED(SafeArrayAccessData(set, &raw))) {
        std::memcpy(raw, data, size);
        SafeArrayUnaccessData(set);
    }
    CModul0 unit(FALSE);
    try {
        unit.DTMSetSlaveBusPrm(set);
    } catch (const _com_error&) {
    }
    SafeArrayDestroy(set);
    return 0;
}
