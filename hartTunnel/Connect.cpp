/*
 * Turns a request that names a channel group into a connection object and builds the address and
 * connect lists for the bus calls made over it. Create first reads slot, channel, HART mode and
 * preambles from the reference name and the instance data store, and constructs the object only if
 * that worked. Disconnect and record lists carry the communication reference that SetComRef took
 * from an address list, so SetComRef has to succeed before they are built. The field device's long
 * address comes later, from a command-11 answer, and is shared under a lock with GetLink, which
 * joins it to the mode and preambles.
 */
#include "hartTunnel/Connect.h"

#include <algorithm>
#include <cstdio>

#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/Timing.h"

namespace {

constexpr const char* kConnectLocation = "Connect";
constexpr int kMaxSlot = 48;
// Channels count from 0 here, so 3 is the fourth; the store's parameter names count from 1, which
// is why ReadPreambles adds one.
constexpr int kMaxChannel = 3;
constexpr LONG kMaxNetworkAddress = 126;

// The value of a store parameter as a 32-bit integer: the store's HRESULT when it gives none,
// DISP_E_TYPEMISMATCH when it is no integer.
HRESULT ReadInteger(IFbInstanceData* store, IFdtContext* context, BSTR station, const std::string& name, LONG& value) {
    _bstr_t bname(name.c_str());
    _variant_t read;
    HRESULT hr = store->raw_ReadParameter(context, station, bname, &read);
    if (FAILED(hr)) return hr;
    // The type is tested before the conversion because VariantChangeType would also accept texts,
    // floating-point numbers and booleans, and a parameter of such a type must be refused.
    switch (read.vt) {
        case VT_I1: case VT_I2: case VT_I4: case VT_UI1: case VT_UI2: case VT_UI4: case VT_INT: case VT_UINT: break;
        default: return DISP_E_TYPEMISMATCH;
    }
    _variant_t number;
    hr = VariantChangeType(&number, &read, 0, VT_I4);
    // An unsigned value above 2147483647 does not fit VT_I4 and ends here too; the caller's value
    // is written only on success.
    if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
    value = number.lVal;
    return S_OK;
}

// Both numbers are always passed; a format with a single placeholder ignores the second. The text
// is cut at 63 characters.
std::string Name(const char* format, unsigned a, unsigned b = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

// The watchdog receives references to both queues, so they must exist before it. Members are
// initialized in the order the class declares them, not in the order of this list. The request is
// copied, so the caller's container need not outlive the connection.
CConnect::CConnect(const CDataContainer& request, const StationData& station)
    : m_context(request.GetContext()),
      m_request(std::make_unique<CDataContainer>(request)),
      m_requestQueue(std::make_unique<CQueueManager>()),
      m_responseQueue(std::make_unique<CQueueManager>()),
      m_watchdog(std::make_unique<CWatchdog>(*m_requestQueue, *m_responseQueue, hart::timing::kQueueWaitMs)),
      m_slot(station.slot),
      m_channel(station.channel),
      m_hartMode(station.hartMode),
      m_preambles(station.preambles) {}

// The watchdog goes first because it refers to both queues.
CConnect::~CConnect() {
    m_watchdog.reset();
    m_requestQueue.reset();
    m_responseQueue.reset();
    m_request.reset();
}

HRESULT CConnect::Create(const CDataContainer& request, std::unique_ptr<CConnect>& connection) {
    connection.reset();
    StationData station;
    const HRESULT hr = ReadStation(request, station);
    if (FAILED(hr)) return hr;
    return Make(request, station, connection);
}

// Takes station data already read, so the store is not asked again. The result is emptied first
// and stays empty if the construction throws.
HRESULT CConnect::Make(const CDataContainer& request, const StationData& station,
                       std::unique_ptr<CConnect>& connection) {
    connection.reset();
    return hart::GuardedCall("CConnect::CConnect", kConnectLocation, __LINE__, [&]() -> HRESULT {
        connection.reset(new CConnect(request, station));
        return S_OK;
    });
}

namespace {

// The decimal number at a position as the C library reads one: blanks, a sign, then the digits up
// to the first other character (0 without digits). Large numbers stop growing past any slot.
long DecimalAt(const std::u16string& text, size_t at) {
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
    long value = 0;
    // For "03_AI" the value goes 0, 3 and stops at the underscore. The cap is applied at each
    // digit, so the next step reaches at most 1000009 and cannot overflow a 32-bit long.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) value = std::min(value * 10 + (text[at] - u'0'), 100000L);
    return negative ? -value : value;
}

}  // namespace

// "M05_AO_2_GR" gives slot 5 and channel 2. Only the two numbers are checked, not the letters
// around them, and the outputs are written only when both are in range.
bool CConnect::ParseReferenceName(const std::u16string& name, uint16_t& slot, uint16_t& channel) {
    // "M03_AI_1_GR", "M05_AO_2_GR": the slot from the 2nd character, the channel from the 8th.
    constexpr size_t kSlotAt = 1;
    constexpr size_t kChannelAt = 7;
    // DecimalAt answers 0 beyond the end of the text and 0 is a valid channel, so a name too short
    // to hold a channel has to be refused by its length.
    if (name.size() <= kChannelAt) return false;
    const long s = DecimalAt(name, kSlotAt);
    const long c = DecimalAt(name, kChannelAt);
    if (s < 1 || s > kMaxSlot || c < 0 || c > kMaxChannel) return false;
    slot = uint16_t(s);
    channel = uint16_t(c);
    return true;
}

// The reference name is checked before the store is touched. On failure the data may already hold
// slot and channel, so it counts only when the result is a success.
HRESULT CConnect::ReadStation(const CDataContainer& request, StationData& data) {
    return hart::GuardedCall("CConnect::CConnect", kConnectLocation, __LINE__, [&]() -> HRESULT {
        data = StationData{};
        if (!ParseReferenceName(request.GetReferenceName(), data.slot, data.channel)) {
            DumpTrace(5, nullptr, 0, "CConnect::CConnect refused: reference name '%S' is no channel group\r\n",
                      request.GetReferenceName().c_str());
            return E_INVALIDARG;
        }
        if (request.GetRioInstanceID().empty()) {
            DumpTrace(5, nullptr, 0, "CConnect::CConnect refused: no station InstanceID\r\n");
            return E_INVALIDARG;
        }
        IFdtContext* context = request.GetContext();
        if (!context) return E_INVALIDARG;
        IFbInstanceDataPtr store = context->Getm_instanceDataHandle();
        if (!store) return E_POINTER;
        _bstr_t station(request.GetRioInstanceID().c_str());

        LONG ident = 0;
        const HRESULT hr = ReadInteger(store, context, station, "B01PB-DP ID", ident);
        if (FAILED(hr)) {
            DumpTrace(5, nullptr, 0, "CConnect::CConnect refused: 'B01PB-DP ID' of %S: %X\r\n",
                      request.GetRioInstanceID().c_str(), unsigned(hr));
            return hr;
        }
        // Only the low 16 bits decide; an ident that differs there selects mode 0 and is not an
        // error. Preambles are read for mode 1 alone, otherwise the default of StationData stays.
        data.hartMode = (ident & 0xFFFF) == kHartModeIdent ? 1 : 0;
        if (data.hartMode == 1) data.preambles = ReadPreambles(store, context, station, data.slot, data.channel);
        DumpTrace(5, nullptr, 0, "CConnect::CConnect   Slot = %u, Channel = %u , HartMode = %u, Praeambeln = %u\r\n",
                  unsigned(data.slot), unsigned(data.channel), unsigned(data.hartMode), unsigned(data.preambles));
        return S_OK;
    });
}

BYTE CConnect::ReadPreambles(IFbInstanceData* store, IFdtContext* context, BSTR station, uint16_t slot,
                             uint16_t channel) {
    // Failures are traced in the dump file only: the 15 preambles taken instead work with every
    // field device.
    constexpr const char* kFunction = "CConnect::GetNoOfHartPraeamble";
    std::string name = Name("M%02uHART Praeamble Ch%u", slot, channel + 1u);
    LONG count = 0;
    HRESULT hr = ReadInteger(store, context, station, name, count);
    // Only an unknown name leads to the second try: for slot 3, channel 1 first "M03HART Praeamble
    // Ch2", then "M03HART Praeamble" for the whole module. Other failures, such as a wrong type,
    // take the default at once.
    if (hr == E_INVALIDARG || hr == FDT_E_INVALID_NAME) {
        name = Name("M%02uHART Praeamble", slot);
        hr = ReadInteger(store, context, station, name, count);
        if (FAILED(hr)) {
            hart::TraceUnspecifiedError(kFunction, kConnectLocation, __LINE__, hart::kDumpLevel);
            return kDefaultPreambles;
        }
    } else if (FAILED(hr)) {
        hart::TraceComError(kFunction, hr, kConnectLocation, __LINE__, hart::kDumpLevel);
        return kDefaultPreambles;
    }
    // Checked for either name before narrowing, since 256 would become 0 as a BYTE.
    if (count < 1 || count > 255) {
        DumpTrace(5, nullptr, 0, "CConnect::GetNoOfHartPraeamble: '%s' = %d is out of 1..255, 15 taken\r\n",
                  name.c_str(), int(count));
        return kDefaultPreambles;
    }
    return BYTE(count);
}

HRESULT CConnect::ReadNetworkAddress(IFdtContext* context, BSTR station, BYTE& address) {
    if (!context) return E_POINTER;
    IFbInstanceDataPtr store = context->Getm_instanceDataHandle();
    if (!store) return E_POINTER;
    LONG number = 0;
    HRESULT hr = ReadInteger(store, context, station, "FDT_NETWORK_PARTICIPANT_NUMBER", number);
    // The range check keeps the narrowing to BYTE lossless and sends a bad number down the same
    // traced path as a failed read; the address is then left unchanged.
    if (SUCCEEDED(hr) && (number < 0 || number > kMaxNetworkAddress)) hr = E_INVALIDARG;
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "CConnect::GetAdrAndConInfo: 'FDT_NETWORK_PARTICIPANT_NUMBER' of %S: %X\r\n",
                  hart::TextOf(station).c_str(), unsigned(hr));
        return hr;
    }
    address = BYTE(number);
    return S_OK;
}

// On success the caller owns the arrays. For record lists the connect list stays null, and context
// and station are not used.
HRESULT CConnect::GetAdrAndConInfo(IFdtContext* context, int kind, BSTR station, SAFEARRAY** addressList,
                                   SAFEARRAY** connectList, int index) const {
    constexpr const char* kFunction = "CConnect::GetAdrAndConInfo";
    if (!addressList || !connectList) return E_POINTER;
    *addressList = nullptr;
    *connectList = nullptr;
    std::vector<hart::FdtItem> addresses;
    std::vector<hart::FdtItem> connect;
    const LONG reference = m_comRef;
    BYTE networkAddress = 0;
    switch (kind) {
        case kConnectLists:
        case kDisconnectLists: {
            // Read at every call: a station given another bus address is reached there.
            const HRESULT hr = ReadNetworkAddress(context, station, networkAddress);
            if (FAILED(hr)) {
                hart::TraceComError(kFunction, hr, kConnectLocation, __LINE__);
                return hr;
            }
            // A connect request has no reference yet and sends 0; a disconnect must name the
            // connection it ends.
            addresses = {{FDT_NETWORKPARTICIPANTNUMBER, _variant_t(LONG(networkAddress))},
                         {FDT_API, _variant_t(LONG(0))},
                         {FDT_COMMUNICATION_REFERENCE, _variant_t(kind == kConnectLists ? LONG(0) : reference)}};
            connect = {{FDT_MASTER, _variant_t(short(0))}};
            break;
        }
        case kRecordLists:
        case kRecordLists3:
            // In mode 1 slot and index follow from the channel group, channel 2 giving
            // kHartMode1FirstIndex + 2, and the index argument is ignored. Mode 0 uses one fixed
            // slot and the caller's index.
            addresses = {{FDT_SLOT, _variant_t(LONG(m_hartMode == 1 ? m_slot : kHartMode0Slot))},
                         {FDT_INDEX, _variant_t(LONG(m_hartMode == 1 ? kHartMode1FirstIndex + m_channel : index))},
                         {FDT_COMMUNICATION_REFERENCE, _variant_t(reference)}};
            break;
        default:
            DumpTrace(3, nullptr, 0, "WARNING CConnect::GetAdrAndConInfo: No Modus found!\n");
            return E_FAIL;
    }
    // Both lists are built locally and handed over only once both exist, so a failure leaves the
    // caller's pointers null.
    hart::CSafeArray address;
    hart::CSafeArray connection;
    HRESULT hr = hart::NewAddressList(addresses, address.Address());
    if (SUCCEEDED(hr) && !connect.empty()) hr = hart::NewConnectList(connect, connection.Address());
    if (FAILED(hr)) {
        hart::TraceComError(kFunction, hr, kConnectLocation, __LINE__);
        return hr;
    }
    *addressList = address.Detach();
    *connectList = connection.Detach();
    return S_OK;
}

// Takes the first communication reference in the list. When none is found or it is not
// convertible, the old reference and the closed flag stay as they were.
bool CConnect::SetComRef(SAFEARRAY* addressList) {
    DumpTrace(1, nullptr, 0, "--> Starting function 'CConnect::SetComRef'\n");
    hart::FdtItemList items;
    HRESULT hr = hart::ReadAddressList(addressList, items);
    bool found = false;
    if (FAILED(hr)) {
        hart::TraceComError("CConnect::SetComRef", hr, kConnectLocation, __LINE__);
    } else if (items) {
        for (const hart::FdtItem& item : *items) {
            if (item.type != FDT_COMMUNICATION_REFERENCE) continue;
            _variant_t number;
            hr = VariantChangeType(&number, &item.value, 0, VT_I4);
            if (FAILED(hr)) {
                hart::TraceComError("CConnect::SetComRef", hr, kConnectLocation, __LINE__);
                break;
            }
            m_comRef = number.lVal;
            m_closed = false;
            found = true;
            break;
        }
    }
    DumpTrace(1, nullptr, 0, "<-- End of function 'CConnect::SetComRef'\n");
    return found;
}

// Each failure is reported as FDT_E_COMM_FAIL and leaves the stored address unchanged.
HRESULT CConnect::SetHartLongAdrAndRioSlot(const CDataContainer& request) {
    std::vector<BYTE> answer;
    HRESULT hr = hart::ReadBytes(request.CommunicationData().Get(), answer);
    if (FAILED(hr)) {
        hart::TraceComError("CConnect::SetHartLongAdrAndRioSlot", hr, kConnectLocation, __LINE__);
        return FDT_E_COMM_FAIL;
    }
    // The command-11 answer's data field: response code, device status, 254, manufacturer,
    // device type, preambles, four revisions and flags, device id (3 bytes).
    constexpr size_t kIdentityLength = 14;
    const size_t header = CConvert::HeaderLength(m_hartMode);
    const size_t checksum = CConvert::ChecksumLength(m_hartMode);
    // The byte count is the header's last byte.
    const size_t countAt = header - 1;
    const char* refusal = nullptr;
    // The length test must come first, as the later ones index into the answer. With exactly 14
    // data bytes the count byte must be 14; longer data passes if its count matches.
    if (answer.size() < header + kIdentityLength + checksum) refusal = "too short";
    else if (answer[countAt] != answer.size() - header - checksum) refusal = "byte count";
    else if (answer[header] != 0) refusal = "response code";
    else if (answer[header + 2] != 254) refusal = "no identity";
    if (refusal) {
        hart::TraceRefused("CConnect::SetHartLongAdrAndRioSlot", answer, refusal);
        return FDT_E_COMM_FAIL;
    }
    std::lock_guard lock(m_addressLock);
    // The mask keeps the low six bits of the manufacturer, 0x97 becoming 0x17, because the top two
    // bits of a HART long address carry the master and burst flags.
    m_longAddress = {BYTE(answer[header + 3] & 0x3F), answer[header + 4], answer[header + 11], answer[header + 12],
                     answer[header + 13]};
    return S_OK;
}

// Returns a copy made under the lock, so the five bytes come from one answer.
std::array<BYTE, 5> CConnect::GetLongAddress() const {
    std::lock_guard lock(m_addressLock);
    return m_longAddress;
}

// The link is a snapshot: an address stored later does not reach it.
CHartLink CConnect::GetLink() const {
    CHartLink link;
    link.hartMode = m_hartMode;
    link.preambles = m_preambles;
    link.longAddress = GetLongAddress();
    return link;
}

// Only the stored request changes; context, slot, channel, mode and preambles remain those of the
// construction.
void CConnect::SetDataContainer(const CDataContainer& request) {
    if (&request == m_request.get()) return;
    *m_request = request;
}
