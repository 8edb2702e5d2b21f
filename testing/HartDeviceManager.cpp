/*
 * Drives an IFbCommunication object as a device type manager would. Each connect, exchange or
 * disconnect builds a fresh address list around the stored reference, hands it with the frame's
 * context and the device id to a raw method, and frees it on return. A successful Connect or
 * ConnectRequest reads the reference back out of the list, and later calls send it. Activate or
 * the sharing constructor has to supply the communication object first; until then these calls
 * answer E_POINTER.
 */
#include "testing/HartDeviceManager.h"

#include "testing/ComValues.h"

namespace qz::testing {

namespace {

// Owns a caller's array for the length of a call.
struct ListHolder {
    // The raw methods get the address of psa, so the destructor frees whatever array it points to
    // after the call, including one the callee put there.
    SAFEARRAY* psa = nullptr;
    ~ListHolder() {
        if (psa) SafeArrayDestroy(psa);
    }
};

// Answers null if creating the object or setting either property fails; AddressList then gives up
// the whole list.
IFdtAddressPtr NewAddress(BYTE type, const _variant_t& value) {
    IFdtAddressPtr address;
    if (FAILED(address.CreateInstance(CLSID_FdtAddress))) return nullptr;
    if (FAILED(address->put_m_type(type)) || FAILED(address->put_m_address(value))) return nullptr;
    return address;
}

}  // namespace

HartDeviceManager::HartDeviceManager(IFdtContext* context, std::string deviceId)
    : m_context(context), m_deviceId(std::move(deviceId)) {}

HartDeviceManager::HartDeviceManager(IFdtContext* context, std::string deviceId, IFbCommunicationPtr communication)
    : m_context(context), m_deviceId(std::move(deviceId)), m_communication(std::move(communication)) {}

HRESULT HartDeviceManager::Activate(REFCLSID clsid) {
    // Dropping the old object first means that a failed activation leaves none behind. m_reference
    // keeps its value.
    m_communication = nullptr;
    return m_communication.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER);
}

// The reference entry comes first. Connect gets a list of one entry, Exchange(3, ...) one of two,
// the second holding 3. The caller owns the array.
SAFEARRAY* HartDeviceManager::AddressList(int command) const {
    std::vector<IFdtAddressPtr> objects;
    objects.push_back(NewAddress(BYTE(FDT_COMMUNICATION_REFERENCE), _variant_t(LONG(m_reference.load()))));
    if (command >= 0) objects.push_back(NewAddress(BYTE(FDT_COMMANDNUMBER), _variant_t(LONG(command))));
    // These are borrowed pointers; `objects` keeps the addresses alive until NewDispatchArray has
    // returned.
    std::vector<IDispatch*> items;
    for (const IFdtAddressPtr& object : objects) {
        if (!object) return nullptr;
        items.push_back(object.GetInterfacePtr());
    }
    return NewDispatchArray(items);
}

// The first reference entry decides. If the list can't be read, has no such entry, or the entry is
// not a VT_I4, the old reference stays.
void HartDeviceManager::TakeReference(SAFEARRAY* list) {
    std::vector<IDispatchPtr> items;
    if (FAILED(ReadDispatchArray(list, items))) return;
    for (const IDispatchPtr& item : items) {
        IFdtAddressPtr address = item;
        if (!address || address->Getm_type() != FDT_COMMUNICATION_REFERENCE) continue;
        _variant_t value = address->Getm_address();
        if (value.vt == VT_I4) m_reference = value.lVal;
        return;
    }
}

HRESULT HartDeviceManager::CallConnect(bool sync) {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    const _bstr_t id(m_deviceId.c_str());
    const HRESULT hr = sync ? m_communication->raw_Connect(m_context, id, nullptr, &list.psa)
                            : m_communication->raw_ConnectRequest(m_context, id, nullptr, &list.psa);
    // The list is read before its holder frees it.
    if (SUCCEEDED(hr)) TakeReference(list.psa);
    return hr;
}

HRESULT HartDeviceManager::Connect() { return CallConnect(true); }
HRESULT HartDeviceManager::ConnectRequest() { return CallConnect(false); }

// Sends the reference ConnectRequest stored, but takes none back from the list.
HRESULT HartDeviceManager::ConnectResponse() {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    return m_communication->raw_ConnectResponse(m_context, _bstr_t(m_deviceId.c_str()), &list.psa);
}

HRESULT HartDeviceManager::Exchange(uint8_t command, const std::vector<uint8_t>& data, std::vector<uint8_t>* answer) {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList(command)};
    // Empty data travels as a null array, so a null pointer means a failed allocation only when
    // there were bytes to send.
    ListHolder bytes{data.empty() ? nullptr : NewByteArray(data)};
    if (!list.psa || (!data.empty() && !bytes.psa)) return E_OUTOFMEMORY;
    ListHolder out;
    const HRESULT hr =
        m_communication->raw_DataExchangeSync(m_context, _bstr_t(m_deviceId.c_str()), &list.psa, &bytes.psa, &out.psa);
    // Written on failure too: without an array the caller's old bytes are replaced by an empty
    // vector.
    if (answer) *answer = out.psa ? Bytes(out.psa) : std::vector<uint8_t>();
    return hr;
}

HRESULT HartDeviceManager::ExchangeRequest(uint8_t command, const std::vector<uint8_t>& data, uint8_t invokeId) {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList(command)};
    ListHolder bytes{data.empty() ? nullptr : NewByteArray(data)};
    if (!list.psa || (!data.empty() && !bytes.psa)) return E_OUTOFMEMORY;
    return m_communication->raw_DataExchangeRequest(m_context, _bstr_t(m_deviceId.c_str()), invokeId, &list.psa,
                                                    &bytes.psa);
}

// The list carries no command number here; the invoke id has to match the one given to
// ExchangeRequest, and both default to 1.
HRESULT HartDeviceManager::ExchangeResponse(std::vector<uint8_t>* answer, uint8_t invokeId) {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    ListHolder out;
    const HRESULT hr =
        m_communication->raw_DataExchangeResponse(m_context, _bstr_t(m_deviceId.c_str()), invokeId, &list.psa, &out.psa);
    if (answer) *answer = out.psa ? Bytes(out.psa) : std::vector<uint8_t>();
    return hr;
}

// m_reference is not reset, so a later Connect sends the last value instead of 0.
HRESULT HartDeviceManager::Disconnect() {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    return m_communication->raw_Disconnect(m_context, _bstr_t(m_deviceId.c_str()), &list.psa);
}

HRESULT HartDeviceManager::Abort() {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    return m_communication->raw_Abort(m_context, _bstr_t(m_deviceId.c_str()), &list.psa);
}

HRESULT HartDeviceManager::DisconnectRequest() {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    return m_communication->raw_DisconnectRequest(m_context, _bstr_t(m_deviceId.c_str()), &list.psa);
}

HRESULT HartDeviceManager::DisconnectResponse() {
    if (!m_communication) return E_POINTER;
    ListHolder list{AddressList()};
    if (!list.psa) return E_OUTOFMEMORY;
    return m_communication->raw_DisconnectResponse(m_context, _bstr_t(m_deviceId.c_str()), &list.psa);
}

}  // namespace qz::testing
