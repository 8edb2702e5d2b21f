/*
 * Converts between SAFEARRAYs and vectors, for raw bytes and for lists of FDT objects that each
 * carry a type and a value. The readers check element type and dimension through Shape before they
 * touch an element, and take a null array as success with nothing read. The builders return new
 * arrays that the caller owns. Object lists pass through shared templates, with the interface and
 * its value accessor as the only difference between addresses and connect data.
 */
#include "hartTunnel/SafeArray.h"

#include <cstring>

namespace hart {
namespace {

// The element type and index range of a one-dimensional array whose element type is one of
// the two given; E_INVALIDARG for any other array.
HRESULT Shape(SAFEARRAY* psa, VARTYPE oneType, VARTYPE otherType, VARTYPE& vt, LONG& lower, LONG& upper) {
    // Every step runs only if the one before succeeded, so the bounds are valid only when the
    // result is a success. Both bounds are inclusive.
    HRESULT hr = SafeArrayGetVartype(psa, &vt);
    if (SUCCEEDED(hr) && ((vt != oneType && vt != otherType) || SafeArrayGetDim(psa) != 1)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) hr = SafeArrayGetLBound(psa, 1, &lower);
    if (SUCCEEDED(hr)) hr = SafeArrayGetUBound(psa, 1, &upper);
    return hr;
}

// The element as an interface of the FDT value object; null when it is none.
template <class Itf>
HRESULT ElementAs(SAFEARRAY* psa, LONG index, _com_ptr_t<Itf>& item) {
    IUnknown* unknown = nullptr;
    const HRESULT hr = SafeArrayGetElement(psa, &index, &unknown);  // IDispatch derives from IUnknown
    if (FAILED(hr)) return hr;
    // SafeArrayGetElement hands out a reference of its own; the holder takes it over without
    // adding another and releases it on every return.
    IUnknownPtr holder(unknown, false);
    item = nullptr;
    // The result is not looked at, as a null item covers both cases: an empty element and an
    // object without the interface. Either gives E_INVALIDARG.
    if (unknown) unknown->QueryInterface(Itf::iid, reinterpret_cast<void**>(&item));
    return item ? S_OK : E_INVALIDARG;
}

// The elements of a one-dimensional VT_DISPATCH or VT_UNKNOWN array as the FDT value objects.
template <class Itf>
HRESULT ReadObjects(SAFEARRAY* list, std::vector<_com_ptr_t<Itf>>& objects) {
    objects.clear();
    if (!list) return S_OK;
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    HRESULT hr = Shape(list, VT_DISPATCH, VT_UNKNOWN, vt, lower, upper);
    // Runs over the array's own index range: bounds 1 and 3 read three elements, and an empty
    // array, with its upper bound one below the lower, reads none.
    for (LONG i = lower; SUCCEEDED(hr) && i <= upper; ++i) {
        _com_ptr_t<Itf> object;
        hr = ElementAs(list, i, object);
        if (SUCCEEDED(hr)) objects.push_back(object);
    }
    // All or nothing: one bad element discards the objects read before it.
    if (FAILED(hr)) objects.clear();
    return hr;
}

template <class Itf>
HRESULT ReadItems(SAFEARRAY* list, FdtItemList& items, HRESULT (Itf::*getValue)(VARIANT*)) {
    items.reset();
    if (!list) return S_OK;
    std::vector<_com_ptr_t<Itf>> objects;
    HRESULT hr = ReadObjects(list, objects);
    if (FAILED(hr)) return hr;
    // Collected apart from the result, so a failure halfway leaves items reset rather than partly
    // filled. An existing array without elements gives an empty list, unlike a null array, which
    // leaves items reset.
    std::vector<FdtItem> read;
    for (const _com_ptr_t<Itf>& object : objects) {
        FdtItem item;
        VARIANT value;
        VariantInit(&value);
        hr = object->get_m_type(&item.type);
        if (SUCCEEDED(hr)) hr = (object.GetInterfacePtr()->*getValue)(&value);
        if (FAILED(hr)) return hr;
        // Attach takes over what the getter put into value, so value must not be cleared here as
        // well.
        item.value.Attach(value);
        read.push_back(std::move(item));
    }
    items = std::move(read);
    return S_OK;
}

}  // namespace

// Detach moves the new array out of the temporary, whose destructor would otherwise destroy it.
CSafeArray::CSafeArray(const CSafeArray& other) : m_psa(CopyOf(other.m_psa).Detach()) {}

CSafeArray CSafeArray::CopyOf(SAFEARRAY* psa) {
    SAFEARRAY* copy = nullptr;
    plat::com::Check(SafeArrayCopy(psa, &copy));
    return CSafeArray(copy);
}

// Takes ownership of psa. Passing the array already held changes nothing, where destroying it
// first would leave a dangling pointer.
void CSafeArray::Reset(SAFEARRAY* psa) noexcept {
    if (m_psa && m_psa != psa) SafeArrayDestroy(m_psa);
    m_psa = psa;
}

HRESULT ReadBytes(SAFEARRAY* psa, std::vector<BYTE>& bytes) {
    bytes.clear();
    if (!psa) return S_OK;
    VARTYPE vt = VT_EMPTY;
    LONG lower = 0;
    LONG upper = -1;
    // Shape wants two allowed element types; bytes have only one, so it is given twice.
    HRESULT hr = Shape(psa, VT_UI1, VT_UI1, vt, lower, upper);
    if (FAILED(hr)) return hr;
    const ULONG count = plat::com::SafeArrayCount(psa);
    void* data = nullptr;
    if (count == 0) return S_OK;
    hr = SafeArrayAccessData(psa, &data);
    if (FAILED(hr)) return hr;
    // The data pointer stands at the first element whatever the lower bound: an array indexed 5 to
    // 7 gives three bytes from data[0] on.
    bytes.assign(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + count);
    SafeArrayUnaccessData(psa);
    return S_OK;
}

SAFEARRAY* NewByteArray(const BYTE* bytes, size_t count) {
    // The limit keeps the count exact in the cast to ULONG and the indexes within a signed 32-bit
    // LONG.
    if (count > 0x7fffffffu) return nullptr;
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, ULONG(count));
    // A count of 0 gives a valid empty array, not null, and bytes is not read, so it may be null
    // then.
    if (!psa || count == 0) return psa;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(psa, &data))) {
        SafeArrayDestroy(psa);
        return nullptr;
    }
    std::memcpy(data, bytes, count);
    SafeArrayUnaccessData(psa);
    return psa;
}

HRESULT ReadAddressList(SAFEARRAY* list, FdtItemList& items) {
    return ReadItems<IFdtAddress>(list, items, &IFdtAddress::get_m_address);
}

HRESULT ReadConnectList(SAFEARRAY* list, FdtItemList& items) {
    return ReadItems<IFdtConnectData>(list, items, &IFdtConnectData::get_m_data);
}

HRESULT ReadAddressObjects(SAFEARRAY* list, std::vector<IFdtAddressPtr>& objects) { return ReadObjects(list, objects); }

namespace {

template <class Itf, class Put>
HRESULT NewItems(const CLSID& clsid, const std::vector<FdtItem>& items, Put put, SAFEARRAY** list) {
    if (!list) return E_POINTER;
    *list = nullptr;
    // Owned by the wrapper, so each early return below destroys the array with the objects already
    // stored, and the caller's pointer stays null.
    CSafeArray array(SafeArrayCreateVector(VT_DISPATCH, 0, ULONG(items.size())));
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < items.size(); ++i) {
        _com_ptr_t<Itf> object;
        HRESULT hr = object.CreateInstance(clsid);
        if (SUCCEEDED(hr)) hr = object->put_m_type(items[i].type);
        if (SUCCEEDED(hr)) hr = (object.GetInterfacePtr()->*put)(items[i].value);
        LONG at = LONG(i);
        // For interface elements the pointer itself is passed, not its address. The array adds its
        // own reference, so object can release its one at the end of the round.
        if (SUCCEEDED(hr)) hr = SafeArrayPutElement(array.Get(), &at, static_cast<IDispatch*>(object.GetInterfacePtr()));
        if (FAILED(hr)) return hr;
    }
    *list = array.Detach();
    return S_OK;
}

}  // namespace

HRESULT NewAddressList(const std::vector<FdtItem>& items, SAFEARRAY** list) {
    return NewItems<IFdtAddress>(CLSID_FdtAddress, items, &IFdtAddress::put_m_address, list);
}

HRESULT NewConnectList(const std::vector<FdtItem>& items, SAFEARRAY** list) {
    return NewItems<IFdtConnectData>(CLSID_FdtConnectData, items, &IFdtConnectData::put_m_data, list);
}

}  // namespace hart
