// CModul and the frame's DPV1 channel: one data section written or read synchronously, addressed
// by slot, index and the communication reference of the DPV1 connection; and the byte-array
// helpers of the section buffers.
#include <cstring>
#include <vector>

#include "model/AppState.h"
#include "model/Modul.h"
#include "model/ModulStoreAccess.h"
#include "platform/base/Trace.h"

using model::store::Guarded;
using model::store::SafeArrayHolder;

namespace {

// The bounds of a one-dimensional byte array; false for anything else.
bool ByteArrayBounds(SAFEARRAY* psa, LONG& lower, LONG& upper) {
    VARTYPE vt = VT_EMPTY;
    // The null test comes first because the calls after it need a real array, and the type test
    // keeps 16-bit or VARIANT arrays from being handled as bytes. On false, the bounds may still
    // hold the caller's starting values, so they count only after true.
    return psa != nullptr && SafeArrayGetDim(psa) == 1 && SUCCEEDED(SafeArrayGetVartype(psa, &vt)) &&
           vt == VT_UI1 && SUCCEEDED(SafeArrayGetLBound(psa, 1, &lower)) &&
           SUCCEEDED(SafeArrayGetUBound(psa, 1, &upper));
}

}  // namespace

namespace model::store {

SAFEARRAY* NewAddressList(const AddressItem (&items)[3]) {
    // The holder owns the array while it is being filled, so a throw in the loop frees it together
    // with the elements already stored.
    SafeArrayHolder addresses(SafeArrayCreateVector(VT_DISPATCH, 0, 3));
    if (addresses.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    LONG element = 0;
    for (const AddressItem& item : items) {
        IFdtAddressPtr address;
        const HRESULT hr = address.CreateInstance(
            CLSID_FdtAddress, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
        // A creation that reports success but yields no pointer is also turned into an error, so
        // the calls below have an object to work on.
        if (FAILED(hr) || !address) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
        address->Putm_type(BYTE(item.type));
        address->Putm_address(_variant_t(item.value));
        IDispatch* dispatch = address.GetInterfacePtr();
        // For VT_DISPATCH the interface pointer itself is passed, not its address. The array takes
        // its own reference, so the object outlives the smart pointer that ends with each pass.
        plat::com::Check(SafeArrayPutElement(addresses.Get(), &element, dispatch));
        ++element;
    }
    return addresses.Release();
}

SAFEARRAY* NewRecordAddress(int slot, int index) {
    return NewAddressList({{FDT_SLOT, LONG(slot)},
                           {FDT_INDEX, LONG(index)},
                           {FDT_COMMUNICATION_REFERENCE, LONG(model::g_appState.Get().Dpv1Link().Current())}});
}

bool BytesOf(SAFEARRAY* data, std::vector<BYTE>& bytes) {
    bytes.clear();
    LONG lower = 0;
    LONG upper = -1;
    if (!ByteArrayBounds(data, lower, upper)) return false;
    void* raw = nullptr;
    // An empty array has upper = lower - 1. It skips the copy and still gives true with no bytes,
    // so callers can tell it from a refused array.
    if (upper >= lower) {
        if (FAILED(SafeArrayAccessData(data, &raw))) return false;
        const auto* p = static_cast<const BYTE*>(raw);
        // Both bounds are inclusive, hence the + 1: bounds 0 and 3 give 4 bytes.
        bytes.assign(p, p + (upper - lower + 1));
        SafeArrayUnaccessData(data);
    }
    return true;
}

SAFEARRAY* NewByteArray(const std::vector<BYTE>& bytes) {
    SafeArrayHolder data(SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size())));
    if (data.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    void* raw = nullptr;
    plat::com::Check(SafeArrayAccessData(data.Get(), &raw));
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(raw, bytes.data(), bytes.size());
    SafeArrayUnaccessData(data.Get());
    return data.Release();
}

}  // namespace model::store

HRESULT CModul::DTMDownLoadDataSection(SAFEARRAY* data) {
    // Declared outside the lambda so the failure trace can show them; both stay 0 if the array is
    // refused before its head is read.
    unsigned slot = 0;
    unsigned index = 0;
    const HRESULT hr = Guarded([&]() -> HRESULT {
        LONG lower = 0;
        LONG upper = -1;
        if (!ByteArrayBounds(data, lower, upper) || upper - lower + 1 < 2) return E_INVALIDARG;
        BYTE head[2] = {};
        for (LONG i = 0; i < 2; ++i) {
            // Counting starts at the array's own lower bound, which need not be 0. Leading bytes 2
            // and 16 address slot 2, index 16, and they remain part of the data sent.
            LONG element = lower + i;
            plat::com::Check(SafeArrayGetElement(data, &element, &head[i]));
        }
        slot = head[0];
        index = head[1];
        SafeArrayHolder addresses(model::store::NewRecordAddress(int(slot), int(index)));
        // The channel gets a copy, so the caller's array stays as it is whatever the channel does
        // with its [in, out] argument.
        SafeArrayHolder bytes;
        plat::com::Check(SafeArrayCopy(data, bytes.Address()));
        IFdtContext* context = model::g_appState.Get().GetFdtContext();
        IFbCommunicationPtr channel = model::store::ChannelOf(context);
        const _bstr_t instanceId(model::g_appState.Get().GetInstanceID().GetString());
        return channel->raw_WriteSync(context, instanceId, addresses.Address(), bytes.Address());
    });
    // Guarded has already turned exceptions into codes, so this one trace covers thrown and
    // returned failures alike.
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "CModul::DTMDownLoadDataSection: Slot %u; Index %u ; hr = %X\r\n", slot, index,
                     unsigned(hr));
    }
    return hr;
}

HRESULT CModul::DTMReadSectionSync(int slot, int index) {
    return Guarded([&]() -> HRESULT {
        SafeArrayHolder addresses(model::store::NewRecordAddress(slot, index));
        IFdtContext* context = model::g_appState.Get().GetFdtContext();
        IFbCommunicationPtr channel = model::store::ChannelOf(context);
        const _bstr_t instanceId(model::g_appState.Get().GetInstanceID().GetString());
        // The bytes the channel hands out are ours: the holder frees them after decoding.
        SafeArrayHolder bytes;
        const HRESULT hr = channel->raw_ReadSync(context, instanceId, addresses.Address(), bytes.Address());
        if (FAILED(hr)) return hr;
        // Data the module refuses (short, or another record's) fail the read.
        const HRESULT hrDecode = DecodeDataSection(index, bytes.Get());
        if (FAILED(hrDecode)) {
            TraceMessage(5, nullptr, 0, "CModul::DTMReadSectionSync: Slot %d; Index %d refused, hr = %X\r\n", slot, index,
                         unsigned(hrDecode));
            return hrDecode;
        }
        // A decoded section answers with the channel's own success code, not the decoder's.
        return hr;
    });
}

int CModul::FillSafeArray(int value, SAFEARRAY* array) {
    LONG lower = 0;
    LONG upper = -1;
    if (!ByteArrayBounds(array, lower, upper) || upper < lower) return 0;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return 0;
    // Just the low byte of value is used: 0x1FF fills with 0xFF.
    std::memset(data, value & 0xFF, size_t(upper - lower + 1));
    SafeArrayUnaccessData(array);
    return 0;
}

void CModul::FillBytes(BYTE* buffer, int value, int start, int count) {
    // The buffer's length is unknown here, so the caller must ensure that start + count stays
    // within it.
    if (buffer == nullptr || start < 0 || count <= 0) return;
    std::memset(buffer + start, value & 0xFF, size_t(count));
}
