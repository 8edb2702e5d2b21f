// Data sections from the device: a module of any type code a station can hold (the comm unit
// and every registered family) takes one section as the DPV1 upload hands it (DecodeDataSection
// with a SAFEARRAY) or as the service bus hands it (TakeUploadedSection with the bytes and their
// length), then encodes every section again, as a download would. Layout: type code (two bytes,
// big-endian; qzfuzz::PickModulCode), section index (signed byte), way (bit 0: service bus;
// bits 1 and 2: the array's element type), then the section's bytes.
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "model/Modul.h"
#include "model/ModulList.h"
#include "model/ModulTypes.h"
#include "platform/com/OleAuto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Setup();
    qzfuzz::Input in(data, size);
    const int code = qzfuzz::PickModulCode(in.Word());
    const int section = int8_t(in.Byte());
    const uint8_t way = in.Byte();
    CModulList station;
    POSITION pos = nullptr;
    CModul* modul = station.CreateModul(code, pos, FALSE);
    if (modul == nullptr) return 0;
    if (model::FindModulType(code)->cls != model::ModulClass::CommUnit) modul->SetSlot(3);
    if ((way & 1) != 0) {
        modul->TakeUploadedSection(section, in.RestData(), int(in.RestSize()));
    } else {
        static const VARTYPE kTypes[] = {VT_UI1, VT_I1, VT_I2, VT_VARIANT};
        const VARTYPE vt = kTypes[(way >> 1) & 3];
        SAFEARRAY* array = SafeArrayCreateVector(vt, 0, ULONG(vt == VT_UI1 || vt == VT_I1 ? in.RestSize() : in.RestSize() / 2));
        if (array != nullptr) {
            if (vt != VT_VARIANT) {
                void* raw = nullptr;
                const size_t bytes = vt == VT_I2 ? in.RestSize() / 2 * 2 : in.RestSize();
                if (bytes > 0 && SUCCEEDED(SafeArrayAccessData(array, &raw))) {
                    std::memcpy(raw, in.RestData(), bytes);
                    SafeArrayUnaccessData(array);
                }
            }
            modul->DecodeDataSection(section, array);
            SafeArrayDestroy(array);
        }
    }
    for (int s = 0; s < modul->GetSectionCount(); ++s) {
        if (SAFEARRAY* encoded = modul->EncodeDataSection(s)) SafeArrayDestroy(encoded);
    }
    return 0;
}
