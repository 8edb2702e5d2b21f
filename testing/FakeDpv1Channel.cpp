/*
 * Plays a communication channel in memory and journals each call made to it. The interface methods
 * all go through Run, which parses the address list, lets the scripted answers decide and then
 * runs the method's body under the recorder's lock. A request body only checks its arguments and
 * stores a pending entry; the matching response takes that entry out and does the work, so the
 * device is read or written at response time. The sync methods do both steps in one call. The
 * connection state and the pending entries are shared by the bodies, and a response without an
 * earlier request gets FDT_E_COMM_NO_REQUEST.
 */
#include "testing/FakeDpv1Channel.h"

#include <limits>

#include "testing/ComValues.h"

namespace qz::testing {

namespace {

// What each element of an address list must be: its type and the range of its VT_I4 value.
struct AddressRule {
    BYTE type;
    LONG min, max;
};
// The communication reference may be any LONG while the list is parsed. Whether it is the right
// one is decided later by CheckConnection, so a stale reference gets its own error code and not
// the one for a bad address.
constexpr LONG kAnyMin = std::numeric_limits<LONG>::min();
constexpr LONG kAnyMax = std::numeric_limits<LONG>::max();
// The order is part of the rule: ParseAddresses compares by position, and the bodies rely on
// values[0] being the slot, values[1] the index and values[2] the reference.
constexpr AddressRule kRecordList[3] = {
    {FDT_SLOT, 0, 255}, {FDT_INDEX, 0, 255}, {FDT_COMMUNICATION_REFERENCE, kAnyMin, kAnyMax}};
// Here values[2] and objects[2] are the reference as well, which the connect and disconnect bodies
// use.
constexpr AddressRule kConnectionList[3] = {
    {FDT_NETWORKPARTICIPANTNUMBER, 0, 126}, {FDT_API, 0, 255}, {FDT_COMMUNICATION_REFERENCE, kAnyMin, kAnyMax}};

// FdtAddressID and FdtConnectDataID names without their prefix, for the journal.
const char* const kAddressNames[] = {"", "NETWORKPARTICIPANTNUMBER", "TAG", "COMMANDNUMBER", "SHORTADDRESS",
                                     "LONGADDRESS", "API", "SLOT", "INDEX", "VFD", "OD",
                                     "COMMUNICATION_REFERENCE"};
// The type number is the index into these tables, so entries must keep their places; the empty
// entry 0 stands for no type.
const char* const kConnectDataNames[] = {"", "PREAMBLECOUNT", "MASTER", "LONGFRAME"};

template <size_t N>
std::string ItemName(const char* const (&names)[N], BYTE type) {
    // A type outside the table is shown by number: with the 12 entries of kAddressNames, type 12
    // gives "TYPE12".
    return type > 0 && type < N ? names[type] : "TYPE" + std::to_string(type);
}

// "SLOT=3" for a VT_I4 value, "SLOT=VT_I2 3" for any other.
template <size_t N>
std::string ItemText(const char* const (&names)[N], BYTE type, const VARIANT& value) {
    return ItemName(names, type) + "=" + (value.vt == VT_I4 ? std::to_string(value.lVal) : VariantText(value));
}

// Answer and Run both build their keys here. A scripted answer finds its record by comparing this
// text, "3/20" for slot 3 and index 20, so both sides must use the same form.
std::string RecordKey(long slot, long index) { return std::to_string(slot) + "/" + std::to_string(index); }

// Reads the items of an address list into `items` and checks them against `rules`.
HRESULT ParseAddresses(SAFEARRAY** list, const AddressRule (&rules)[3], std::vector<AddressItem>& items,
                       std::vector<IFdtAddressPtr>& objects, LONG (&values)[3]) {
    // A null argument is E_POINTER, while a null array behind a valid argument is a bad address.
    if (!list) return E_POINTER;
    std::vector<IDispatchPtr> elements;
    if (!*list || FAILED(ReadDispatchArray(*list, elements))) return FDT_E_COMM_INVALID_ADDRESS;
    // The items are all read before any is checked against the rules, so the journal can show a
    // list that is then refused. An element that cannot be read ends the loop, and the items
    // before it stay in the journal.
    for (const IDispatchPtr& element : elements) {
        // The constructor asks the element for this interface; address stays null when the element
        // is null or does not offer it.
        IFdtAddressPtr address(element.GetInterfacePtr());
        AddressItem item;
        VARIANT v;
        VariantInit(&v);
        if (!address || FAILED(address->get_m_type(&item.type)) || FAILED(address->get_m_address(&v)))
            return FDT_E_COMM_INVALID_ADDRESS;
        item.address.Attach(v);
        items.push_back(std::move(item));
        // The objects are kept because ConnectRequest writes the new reference back into the
        // caller's own address object.
        objects.push_back(address);
    }
    if (items.size() != 3) return FDT_E_COMM_INVALID_ADDRESS;
    for (size_t i = 0; i < 3; ++i) {
        const VARIANT& v = items[i].address;
        // Position, type and range must all fit. An index of 300 is refused as above 255, and a
        // slot passed as VT_I2 3 is refused although the number is in range.
        if (items[i].type != rules[i].type || v.vt != VT_I4 || v.lVal < rules[i].min || v.lVal > rules[i].max)
            return FDT_E_COMM_INVALID_ADDRESS;
        values[i] = v.lVal;
    }
    return S_OK;
}

// The bytes of a data argument: a null pointer is E_POINTER, anything but a byte array
// FDT_E_COMM_INVALID_PARAMETER.
HRESULT DataArgument(SAFEARRAY** data, std::vector<uint8_t>& bytes) {
    if (!data) return E_POINTER;
    // The dereferenced array is tested before it is read, so a null array and one of another type
    // give the same code.
    return *data && SUCCEEDED(ReadByteArray(*data, bytes)) ? S_OK : FDT_E_COMM_INVALID_PARAMETER;
}

// The connect information as text: "connect=[MASTER=VT_I2 0]".
HRESULT ConnectText(SAFEARRAY** info, std::string& text) {
    if (!info) return E_POINTER;
    std::vector<IDispatchPtr> elements;
    // An array with no elements is accepted and gives "connect=[]"; a null array is refused.
    if (!*info || FAILED(ReadDispatchArray(*info, elements))) return FDT_E_COMM_INVALID_PARAMETER;
    std::string items;
    for (const IDispatchPtr& element : elements) {
        IFdtConnectDataPtr data(element.GetInterfacePtr());
        BYTE type = 0;
        VARIANT v;
        VariantInit(&v);
        // The data object is optional at no position: one element that is null or fails to give
        // its type or value refuses the whole list, and text stays unset.
        if (!data || FAILED(data->get_m_type(&type)) || FAILED(data->get_m_data(&v))) return FDT_E_COMM_INVALID_PARAMETER;
        _variant_t value;
        value.Attach(v);
        items += (items.empty() ? "" : ", ") + ItemName(kConnectDataNames, type) + "=" + VariantText(value);
    }
    text = "connect=[" + items + "]";
    return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ChannelCall

long ChannelCall::Address(BYTE type) const {
    // The first item of the type decides. The result -1 stands both for a missing item and for one
    // that is not VT_I4.
    for (const AddressItem& item : addresses)
        if (item.type == type) return item.address.vt == VT_I4 ? item.address.lVal : -1;
    return -1;
}

std::string ChannelCall::Text() const {
    std::string text = method + " " + instanceId;
    // Methods without an invoke ID pass -1, which leaves this part out. A read request on an
    // instance "A" starts as "ReadRequest A invoke=1 [SLOT=3, INDEX=20,
    // COMMUNICATION_REFERENCE=1]".
    if (invokeId >= 0) text += " invoke=" + std::to_string(invokeId);
    std::string items;
    for (const AddressItem& item : addresses)
        items += (items.empty() ? "" : ", ") + ItemText(kAddressNames, item.type, item.address);
    text += " [" + items + "]";
    if (!detail.empty()) text += " " + detail;
    text += " -> " + plat::com::HResultText(result);
    if (!data.empty()) text += " data=" + HexBytes(data);
    return text;
}

// ---------------------------------------------------------------------------------------------
// Records and configuration

HRESULT FakeDpv1Channel::OwnRecords::ReadRecord(int slot, int index, std::vector<uint8_t>& data) {
    auto it = records.find({slot, index});
    // The code for an absent record is configurable through SetMissingRecordCode; data is not
    // touched in that case.
    if (it == records.end()) return missing;
    data = it->second;
    return S_OK;
}

HRESULT FakeDpv1Channel::OwnRecords::WriteRecord(int slot, int index, const std::vector<uint8_t>& data) {
    // Writing creates the record when it does not exist, so a later read of the same slot and
    // index finds it.
    records[{slot, index}] = data;
    return S_OK;
}

void FakeDpv1Channel::SetRecord(int slot, int index, std::vector<uint8_t> data) {
    std::lock_guard lock(m_mutex);
    // The record goes into the built-in store even while SetDevice has put another device in
    // place, and reads through the channel then do not see it.
    m_own.records[{slot, index}] = std::move(data);
}

std::optional<std::vector<uint8_t>> FakeDpv1Channel::Record(int slot, int index) const {
    std::lock_guard lock(m_mutex);
    auto it = m_own.records.find({slot, index});
    if (it == m_own.records.end()) return std::nullopt;
    return it->second;
}

std::map<std::pair<int, int>, std::vector<uint8_t>> FakeDpv1Channel::Records() const {
    std::lock_guard lock(m_mutex);
    return m_own.records;
}

void FakeDpv1Channel::SetMissingRecordCode(HRESULT hr) {
    std::lock_guard lock(m_mutex);
    m_own.missing = hr;
}

void FakeDpv1Channel::SetDevice(Dpv1Device* device) {
    std::lock_guard lock(m_mutex);
    // Null switches back to the built-in records. Only the pointer is kept, so the device must
    // stay alive as long as it is set.
    m_device = device ? device : &m_own;
}

void FakeDpv1Channel::SetBusy(const std::string& responseMethod, int count) {
    std::lock_guard lock(m_mutex);
    // The count is copied into a pending entry when its request arrives. It therefore applies anew
    // to each later request and leaves those already pending as they were.
    m_busy[responseMethod] = count;
}

void FakeDpv1Channel::Answer(const std::string& method, int nth, HRESULT hr, int slot, int index) {
    // A negative slot or index gives an empty key, which matches the method's calls for any
    // address. A record key can match only methods with a record list, because Run offers no keys
    // for connection lists.
    AddAnswer({method, slot < 0 || index < 0 ? std::string() : RecordKey(slot, index), nth, hr});
}

void FakeDpv1Channel::SetCheckConnection(bool on) {
    std::lock_guard lock(m_mutex);
    m_checkConnection = on;
}

bool FakeDpv1Channel::IsConnected() const {
    std::lock_guard lock(m_mutex);
    return m_connected;
}

std::vector<LONG> FakeDpv1Channel::OpenReferences() const {
    std::lock_guard lock(m_mutex);
    return {m_open.begin(), m_open.end()};
}

LONG FakeDpv1Channel::CommunicationReference() const {
    std::lock_guard lock(m_mutex);
    // This is the last reference handed out; disconnecting does not reset it.
    return m_lastReference;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the interface methods

template <class Body>
HRESULT FakeDpv1Channel::Run(const char* method, BSTR id, int invokeId, SAFEARRAY** list, ListKind kind, Body&& body) {
    ChannelCall call;
    call.method = method;
    call.instanceId = plat::com::Utf8FromBstr(id);
    call.invokeId = invokeId;
    // Both lambdas share this object: the first fills it while parsing, and the second reads it.
    // It must outlive RunRecorded, which runs them in that order.
    Address address;
    return RunRecorded(
        std::move(call),
        [&](ChannelCall& c, std::vector<std::string>& keys) {
            const HRESULT hr = ParseAddresses(list, kind == ListKind::Record ? kRecordList : kConnectionList,
                                              c.addresses, address.objects, address.values);
            // The key exists only after the whole list has passed. For a bad list, an answer tied
            // to one record does not fire, but an answer without a key still does and takes the
            // place of the address error.
            if (SUCCEEDED(hr) && kind == ListKind::Record) keys.push_back(RecordKey(address.values[0], address.values[1]));
            return hr;
        },
        [&](ChannelCall& c) { return body(c, address); });
}

HRESULT FakeDpv1Channel::CheckConnection(LONG reference) const {
    // With the check off, any reference passes, even when nothing is connected.
    if (!m_checkConnection) return S_OK;
    if (!m_connected) return FDT_E_COMM_NO_CONNECTION;
    // Only the current reference passes: once the connection has moved on to reference 5, a
    // request that still carries 4 gets FDT_E_COMM_INVALID_COMM_REF.
    return reference == m_reference ? S_OK : FDT_E_COMM_INVALID_COMM_REF;
}

FakeDpv1Channel::Pending& FakeDpv1Channel::AddPending(const std::string& responseMethod, int invokeId) {
    // Response method and invoke ID together form the key, so a read and a write may use the same
    // ID at once. A second request with the same key replaces the unanswered first one.
    Pending& p = m_pending[{responseMethod, invokeId}];
    // The entry may be an old one, so it is reset to keep its slot, data or reference out of the
    // new request.
    p = Pending{};
    auto it = m_busy.find(responseMethod);
    p.busyLeft = it == m_busy.end() ? 0 : it->second;
    return p;
}

HRESULT FakeDpv1Channel::TakePending(const std::string& responseMethod, int invokeId, Pending& out) {
    auto it = m_pending.find({responseMethod, invokeId});
    if (it == m_pending.end()) return FDT_E_COMM_NO_REQUEST;
    // A reference into the map, so that the countdown is kept for the next response. With
    // SetBusy("ReadResponse", 2), two responses get FDT_E_COMM_BUSY and the third takes the
    // request.
    int& busy = it->second.busyLeft;
    // Tested before the countdown, so that this value is never decremented and the entry stays
    // pending.
    if (busy == kBusyForever) return FDT_E_COMM_BUSY;
    if (busy > 0) {
        --busy;
        return FDT_E_COMM_BUSY;
    }
    // Copied before the erase, which destroys the entry that it and busy refer to.
    out = it->second;
    m_pending.erase(it);
    return S_OK;
}

HRESULT FakeDpv1Channel::ReadFromDevice(int slot, int index, ChannelCall& call, SAFEARRAY** out) {
    std::vector<uint8_t> bytes;
    const HRESULT hr = m_device->ReadRecord(slot, index, bytes);
    // On failure neither the caller's array pointer nor the journaled data is changed.
    if (FAILED(hr)) return hr;
    SAFEARRAY* psa = NewByteArray(bytes);
    if (!psa) return E_OUTOFMEMORY;
    // The bytes are moved only after the array was made from them; the journal then shows what the
    // caller received.
    call.data = std::move(bytes);
    *out = psa;
    // Returning hr instead of S_OK passes a success code of the device on to the caller.
    return hr;
}

HRESULT FakeDpv1Channel::WriteToDevice(int slot, int index, ChannelCall& call) {
    return m_device->WriteRecord(slot, index, call.data);
}

// ---------------------------------------------------------------------------------------------
// IFbCommunication

HRESULT FakeDpv1Channel::raw_ConnectRequest(IFdtContext*, BSTR InstanceID, SAFEARRAY** ConnectInformation,
                                            SAFEARRAY** AddressInformation) {
    return Run("ConnectRequest", InstanceID, -1, AddressInformation, ListKind::Connection,
               [&](ChannelCall& call, const Address& address) -> HRESULT {
                   HRESULT hr = ConnectText(ConnectInformation, call.detail);
                   if (FAILED(hr)) return hr;
                   m_device->ConnectRequested();
                   // The number is only a candidate until it has been written back. If the last
                   // reference was 4, this one is 5, and a failed write leaves 4 in place.
                   const LONG reference = m_lastReference + 1;
                   _variant_t value(reference);
                   // The caller learns its reference through its own address object, the third in
                   // the list.
                   hr = address.objects[2]->put_m_address(value);
                   if (FAILED(hr)) return hr;
                   // Updated by hand so that the journal shows the reference given out, not the
                   // value the caller passed in.
                   call.addresses[2].address = value;
                   m_lastReference = reference;
                   // The channel counts as unconnected until ConnectResponse. Entries in m_open
                   // stay, so references of earlier connections can still be closed.
                   m_connected = false;
                   AddPending("ConnectResponse", -1).reference = reference;
                   return S_OK;
               });
}

HRESULT FakeDpv1Channel::raw_ConnectResponse(IFdtContext*, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    return Run("ConnectResponse", InstanceID, -1, AddressInformation, ListKind::Connection,
               [&](ChannelCall&, const Address&) -> HRESULT {
                   Pending p;
                   const HRESULT hr = TakePending("ConnectResponse", -1, p);
                   // Comparing with S_OK ends the body on every other code, so p is used only when
                   // an entry was really taken.
                   if (hr != S_OK) return hr;
                   m_connected = true;
                   // The reference comes from the stored request; the one in the response's own
                   // list is parsed but not compared.
                   m_reference = p.reference;
                   m_open.insert(p.reference);
                   return S_OK;
               });
}

HRESULT FakeDpv1Channel::raw_DisconnectRequest(IFdtContext*, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    return Run("DisconnectRequest", InstanceID, -1, AddressInformation, ListKind::Connection,
               [&](ChannelCall&, const Address& address) -> HRESULT {
                   // An older reference still open may be closed too.
                   const HRESULT hr = m_open.count(address.values[2]) != 0 ? S_OK : CheckConnection(address.values[2]);
                   if (FAILED(hr)) return hr;
                   // Nothing is closed yet; the reference waits in the entry, and the connection
                   // remains usable until the response.
                   AddPending("DisconnectResponse", -1).reference = address.values[2];
                   return S_OK;
               });
}

HRESULT FakeDpv1Channel::raw_DisconnectResponse(IFdtContext*, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    return Run("DisconnectResponse", InstanceID, -1, AddressInformation, ListKind::Connection,
               [&](ChannelCall&, const Address&) -> HRESULT {
                   Pending p;
                   const HRESULT hr = TakePending("DisconnectResponse", -1, p);
                   if (hr != S_OK) return hr;
                   // An older reference still open closes alone; any other closes the current one.
                   const bool older = p.reference != m_reference && m_open.count(p.reference) != 0;
                   // With 1 and 2 open and 2 current, closing 1 removes just 1 and the channel
                   // stays connected. Closing 2 removes 2 and ends the connection, while 1 remains
                   // open.
                   m_open.erase(older ? p.reference : m_reference);
                   if (!older) m_connected = false;
                   return hr;
               });
}

HRESULT FakeDpv1Channel::raw_ReadRequest(IFdtContext*, BSTR InstanceID, BYTE InvokeID, SAFEARRAY** AddressInformation) {
    return Run("ReadRequest", InstanceID, InvokeID, AddressInformation, ListKind::Record,
               [&](ChannelCall&, const Address& address) -> HRESULT {
                   const HRESULT hr = CheckConnection(address.values[2]);
                   if (FAILED(hr)) return hr;
                   // Slot and index are stored here because the response works from the request's
                   // address, not from its own list.
                   Pending& p = AddPending("ReadResponse", InvokeID);
                   p.slot = address.values[0];
                   p.index = address.values[1];
                   return S_OK;
               });
}

HRESULT FakeDpv1Channel::raw_ReadResponse(IFdtContext*, BSTR InstanceID, BYTE InvokeID, SAFEARRAY** AddressInformation,
                                          SAFEARRAY** CommunicationData) {
    return Run("ReadResponse", InstanceID, InvokeID, AddressInformation, ListKind::Record,
               [&](ChannelCall& call, const Address&) -> HRESULT {
                   // Checked before the entry is taken, so a call with a null pointer does not use
                   // up the request.
                   if (!CommunicationData) return E_POINTER;
                   Pending p;
                   const HRESULT hr = TakePending("ReadResponse", InvokeID, p);
                   if (hr != S_OK) return hr;
                   // TakePending has already removed the entry, so a busy device needs it stored
                   // again. Assigning p also overwrites the fresh busy count with the used-up one,
                   // and the next response goes straight to the device.
                   const HRESULT read = ReadFromDevice(p.slot, p.index, call, CommunicationData);
                   // A slave that answers busy is asked again at the next response.
                   if (read == FDT_E_COMM_BUSY) AddPending("ReadResponse", InvokeID) = p;
                   return read;
               });
}

HRESULT FakeDpv1Channel::raw_ReadSync(IFdtContext*, BSTR InstanceID, SAFEARRAY** AddressInformation,
                                      SAFEARRAY** CommunicationData) {
    return Run("ReadSync", InstanceID, -1, AddressInformation, ListKind::Record,
               [&](ChannelCall& call, const Address& address) -> HRESULT {
                   if (!CommunicationData) return E_POINTER;
                   const HRESULT hr = CheckConnection(address.values[2]);
                   if (FAILED(hr)) return hr;
                   // No pending entry is involved, so SetBusy has no effect on this method.
                   return ReadFromDevice(address.values[0], address.values[1], call, CommunicationData);
               });
}

HRESULT FakeDpv1Channel::raw_WriteRequest(IFdtContext*, BSTR InstanceID, BYTE InvokeID, SAFEARRAY** AddressInformation,
                                          SAFEARRAY** CommunicationData) {
    return Run("WriteRequest", InstanceID, InvokeID, AddressInformation, ListKind::Record,
               [&](ChannelCall& call, const Address& address) -> HRESULT {
                   // The data is read before the connection is checked. A bad data argument is
                   // thus reported first, and the journal has the bytes even when the connection
                   // check refuses the call.
                   HRESULT hr = DataArgument(CommunicationData, call.data);
                   if (SUCCEEDED(hr)) hr = CheckConnection(address.values[2]);
                   if (FAILED(hr)) return hr;
                   Pending& p = AddPending("WriteResponse", InvokeID);
                   p.slot = address.values[0];
                   p.index = address.values[1];
                   // A copy, since call.data must stay in the call for the journal.
                   p.data = call.data;
                   return S_OK;
               });
}

HRESULT FakeDpv1Channel::raw_WriteResponse(IFdtContext*, BSTR InstanceID, BYTE InvokeID, SAFEARRAY** AddressInformation) {
    return Run("WriteResponse", InstanceID, InvokeID, AddressInformation, ListKind::Record,
               [&](ChannelCall& call, const Address&) -> HRESULT {
                   Pending p;
                   const HRESULT hr = TakePending("WriteResponse", InvokeID, p);
                   if (hr != S_OK) return hr;
                   // WriteToDevice takes its bytes from the call, so they must be restored from
                   // the request first; the journal line of the response shows them as well.
                   call.data = p.data;
                   return WriteToDevice(p.slot, p.index, call);
               });
}

HRESULT FakeDpv1Channel::raw_WriteSync(IFdtContext*, BSTR InstanceID, SAFEARRAY** AddressInformation,
                                       SAFEARRAY** CommunicationData) {
    return Run("WriteSync", InstanceID, -1, AddressInformation, ListKind::Record,
               [&](ChannelCall& call, const Address& address) -> HRESULT {
                   HRESULT hr = DataArgument(CommunicationData, call.data);
                   if (SUCCEEDED(hr)) hr = CheckConnection(address.values[2]);
                   if (FAILED(hr)) return hr;
                   return WriteToDevice(address.values[0], address.values[1], call);
               });
}

}  // namespace qz::testing
