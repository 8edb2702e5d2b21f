#pragma once
// Internal helpers of CModul's store and channel access (ModulStore*.cpp): which frame context a
// call goes through, the handles taken from it, and the catch-all that turns exceptions into
// HRESULTs.

#include <exception>
#include <vector>

#include "fdt/FdtModel.h"
#include "model/AppState.h"
#include "platform/base/CString.h"

namespace model::store {

// The context a call goes through: `first`, or `second` when `first` is null. Null when both are.
inline IFdtContext* PickContext(IFdtContext* first, IFdtContext* second) { return first ? first : second; }
// The application's kept context first, then the caller's.
inline IFdtContext* AppContextOr(IFdtContext* pContext) {
    return PickContext(g_appState.Get().GetFdtContext(), pContext);
}
// The caller's context first, then the application's.
inline IFdtContext* ContextOrApp(IFdtContext* pContext) {
    return PickContext(pContext, g_appState.Get().GetFdtContext());
}

// The store and the DPV1 channel of a context; a missing context or handle throws
// _com_error(E_POINTER).
IFbInstanceDataPtr StoreOf(IFdtContext* pContext);
IFbCommunicationPtr ChannelOf(IFdtContext* pContext);
// The user-interface object of a context; a missing context or handle throws
// _com_error(E_POINTER).
IFbUIPtr UiOf(IFdtContext* pContext);

// The value of a parameter of the instance, read with ReadParameterInfo through the
// application's kept context; the store's failure code, or a _com_error for a missing context.
HRESULT ReadStoreValue(BSTR instanceId, const CString& name, _variant_t& value);

// One element of an address list of the DPV1 channel.
struct AddressItem {
    FdtAddressID type;
    LONG value;
};
// A new VT_DISPATCH array of three FdtAddress objects (created by class id), each with its
// VT_I4 value and held by the array. Throws _com_error on a failure.
SAFEARRAY* NewAddressList(const AddressItem (&items)[3]);
// The address list of a record: FDT_SLOT, FDT_INDEX and the application's communication
// reference.
SAFEARRAY* NewRecordAddress(int slot, int index);
// The bytes of a one-dimensional VT_UI1 array; false (bytes empty) for anything else.
bool BytesOf(SAFEARRAY* data, std::vector<BYTE>& bytes);
// A new VT_UI1 array with the bytes; throws _com_error(E_OUTOFMEMORY) when none can be made.
SAFEARRAY* NewByteArray(const std::vector<BYTE>& bytes);

// Runs body (returning HRESULT); a _com_error gives its HRESULT, any other exception E_FAIL.
// onError(hr, comError) runs before the HRESULT is returned (for the traces).
template <class Body, class OnError>
HRESULT Guarded(Body&& body, OnError&& onError) {
    try {
        return body();
    } catch (const _com_error& e) {
        onError(e.Error(), true);
        return e.Error();
    } catch (...) {
        onError(E_FAIL, false);
        return E_FAIL;
    }
}
template <class Body>
HRESULT Guarded(Body&& body) {
    return Guarded(static_cast<Body&&>(body), [](HRESULT, bool) {});
}

// Owns a SAFEARRAY and destroys it.
class SafeArrayHolder {
public:
    explicit SafeArrayHolder(SAFEARRAY* psa = nullptr) : m_psa(psa) {}
    ~SafeArrayHolder() { Reset(); }
    SafeArrayHolder(const SafeArrayHolder&) = delete;
    SafeArrayHolder& operator=(const SafeArrayHolder&) = delete;
    SAFEARRAY* Get() const { return m_psa; }
    SAFEARRAY** Address() { return &m_psa; }
    // Hands the array over; the holder is empty afterwards.
    SAFEARRAY* Release() {
        SAFEARRAY* psa = m_psa;
        m_psa = nullptr;
        return psa;
    }
    void Reset(SAFEARRAY* psa = nullptr) {
        if (m_psa && m_psa != psa) SafeArrayDestroy(m_psa);
        m_psa = psa;
    }

private:
    SAFEARRAY* m_psa;
};

}  // namespace model::store
