// The scanner object: UDP discovery and configuration records on the device servers' port, and
// the Modbus TCP client. Nothing the network hands in is trusted: a datagram or an answer that
// does not fit what was asked is dropped or fails the call, traced with the peer's address, and
// the caller's data, the stored records and the reference id stay as they were.
#include "netScan/CoboxScan.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <span>
#include <vector>

#include "platform/base/Trace.h"
#include "platform/com/Object.h"
#include "platform/net/Interfaces.h"
#include "platform/net/NetSettings.h"
#include "platform/net/Socket.h"

namespace netscan {

namespace {

using plat::net::Deadline;
using plat::net::FormatIpv4;
using plat::net::NetInterface;
using Bytes = std::vector<uint8_t>;

// Each stored reply takes 128 bytes whatever the datagram's length, so in the data returned by
// GetCbxScanData record i starts at byte i * 128; three replies give 384 bytes.
constexpr size_t kRecordSize = 128;
constexpr LONG kMaxRecords = 32;
// The longest function 21 request just fits: 6 head bytes, 10 bytes from unit to register count
// and 64 registers of 2 bytes make 144.
constexpr size_t kMaxRequest = 144;     // a configuration record or a Modbus TCP request
// This is the 144-byte request limit less the 6-byte MBAP head that RawExchange puts in front.
constexpr size_t kMaxRawBytes = 138;    // the caller's bytes of a raw request
constexpr LONG kMaxWriteRegisters = 64;  // function 21
// The limit covers the whole TCP answer, head included, so the length field may name at most 506
// bytes.
constexpr size_t kMaxAnswer = 512;
// Goes into the requests built here, and Exchange then demands the same unit in the answer. Raw
// requests bring their own unit as the caller's first byte.
constexpr uint8_t kUnit = 0xFF;
// Stands in byte 3 of a record. SendRecord tests that byte to keep such a record from being
// broadcast.
constexpr uint8_t kSetRecord = 0xFD;

struct ErrorText {
    HRESULT hr;
    const char* text;
};
// NetScanErrorText searches this table before it tries the Modbus exception range, so a new result
// code needs a row here to get a text.
constexpr ErrorText kErrors[] = {
    {NETSCAN_E_NETWORK, "the network cannot be used (socket, bind, send or interface list)"},
    {NETSCAN_E_TIMEOUT, "no answer within the answer wait"},
    {NETSCAN_E_REFUSED, "the device refused the connection"},
    {NETSCAN_E_CLOSED, "the device closed the connection"},
    {NETSCAN_E_MALFORMED, "the answer does not match the request"},
};

// ---------------------------------------------------------------------------------------------
// Byte strings and arrays

Bytes BstrToBytes(BSTR s) {
    Bytes out(SysStringLen(s));
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(s[i] & 0xff);
    return out;
}

// Widens each byte to one character. Zero bytes are kept, so the receiver has to use the string's
// stored length and not look for a terminator. Null means the allocation failed.
BSTR BytesToBstr(std::span<const uint8_t> bytes) {
    BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(bytes.size()));
    if (s)
        for (size_t i = 0; i < bytes.size(); ++i) s[i] = bytes[i];
    return s;
}

// Replaces the caller's string by the bytes; the old string goes only when the new one exists.
HRESULT ReplaceBstr(BSTR* target, std::span<const uint8_t> bytes) {
    BSTR s = BytesToBstr(bytes);
    if (!s) return E_OUTOFMEMORY;
    SysFreeString(*target);
    *target = s;
    return S_OK;
}

// An empty span gives a valid array without elements, so null stands for failure alone. The caller
// owns the array.
SAFEARRAY* MakeByteArray(std::span<const uint8_t> bytes, LONG lbound) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, lbound, static_cast<ULONG>(bytes.size()));
    if (!a) return nullptr;
    if (!bytes.empty()) {
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(a, &data))) {
            // The array has not been handed to anyone yet, so it must be released here or it
            // leaks.
            SafeArrayDestroy(a);
            return nullptr;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(a);
    }
    return a;
}

// Lets an answer array start at the same index as the caller's array. It stays 0 for a null array
// or when the bound cannot be read.
LONG LowerBound(SAFEARRAY* a) {
    LONG lb = 0;
    if (a) SafeArrayGetLBound(a, 1, &lb);
    return lb;
}

// Replaces the caller's array by a byte vector of the bytes.
HRESULT ReplaceArray(SAFEARRAY** target, std::span<const uint8_t> bytes, LONG lbound) {
    // As with the string form, the new array is built first, so running out of memory leaves the
    // caller's array in place.
    SAFEARRAY* a = MakeByteArray(bytes, lbound);
    if (!a) return E_OUTOFMEMORY;
    SafeArrayDestroy(*target);
    *target = a;
    return S_OK;
}

// The first count bytes of the caller's array: E_FAIL without an array, E_INVALIDARG for another
// element type, another shape or fewer elements.
HRESULT ArrayBytes(SAFEARRAY** pp, LONG count, Bytes& out) {
    if (!pp || !*pp) return E_FAIL;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(*pp, &vt)) || vt != VT_UI1 || SafeArrayGetDim(*pp) != 1) return E_INVALIDARG;
    // A count of 0 is an error here, so callers that get S_OK can rely on at least one byte;
    // RawExchange needs that for its data[0].
    if (count <= 0 || static_cast<ULONG>(count) > plat::com::SafeArrayCount(*pp)) return E_INVALIDARG;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(*pp, &data))) return E_INVALIDARG;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The bytes are copied so that the caller's array is unlocked again before the network is used
    // and before ReplaceArray destroys it.
    out.assign(p, p + count);
    SafeArrayUnaccessData(*pp);
    return S_OK;
}

// Writes the high byte first, as Modbus does: 0x1234 is stored as 0x12, 0x34. There is no bounds
// check, so the vector must already reach at + 1.
void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>((v >> 8) & 0xff);
    b[at + 1] = static_cast<uint8_t>(v & 0xff);
}

// Reads back what Put16 writes: bytes 0x01, 0x02 give 258. The vector must hold byte at + 1.
uint32_t Get16(const Bytes& b, size_t at) { return (uint32_t(b[at]) << 8) | b[at + 1]; }

// The 124-byte default setup record of the Modbus TCP comm units.
Bytes DefaultRecord() {
    Bytes r(124, 0);
    // This marks the record as a setup record, so SendRecord refuses it when the target address is
    // 0.
    r[3] = kSetRecord;
    r[10] = 8;
    const uint8_t settings[] = {0x4C, 0x00, 0xC0, 0xFF, 0x26, 0x00, 0x00, 0x08};
    std::copy(std::begin(settings), std::end(settings), r.begin() + 20);
    r[101] = 0x0A;
    // The tag fills bytes 106 to 109; everything not set in this function stays zero.
    std::copy(kDefaultRecordTag, kDefaultRecordTag + 4, r.begin() + 106);
    return r;
}

// Takes an errno value, turns it into trace text and folds it into the one network HRESULT, so the
// exact cause is found only in the trace.
HRESULT NetworkFailure(const char* what, int error) {
    TraceMessage(3, nullptr, 0, "CoboxScan: %s failed: %s", what, std::strerror(error));
    return NETSCAN_E_NETWORK;
}

// The selected entries of the list: every entry, or the one whose address is hostIp.
std::vector<NetInterface> Select(const std::vector<NetInterface>& list, uint32_t hostIp) {
    if (hostIp == 0) return list;
    std::vector<NetInterface> out;
    for (const NetInterface& e : list)
        if (e.address == hostIp) out.push_back(e);
    return out;
}

// A UDP socket bound to any address and an ephemeral port, and the selected interfaces.
struct UdpSession {
    plat::net::Socket socket;
    std::vector<NetInterface> interfaces;
    // The settings are copied once per session, so port and scan wait stay the same through one
    // send and its receive loop.
    plat::net::NetScanSettings settings = plat::net::g_netScanSettings.Get().Get();

    // Succeeds even when no interface matches hostIp. SendRecord therefore tests the interfaces
    // itself before it sends to a single address.
    HRESULT Open(uint32_t hostIp) {
        if (const int e = socket.OpenUdp()) return NetworkFailure("UDP socket", e);
        std::vector<NetInterface> all;
        if (const int e = plat::net::g_interfaceList.Get().Read(all)) return NetworkFailure("interface list", e);
        interfaces = Select(all, hostIp);
        return S_OK;
    }

    // Sends to the directed broadcast address of every selected entry that has one. Fails only
    // when every send failed; a failing one is traced.
    HRESULT Broadcast(std::span<const uint8_t> bytes, int& sent) {
        int tried = 0;
        for (const NetInterface& e : interfaces) {
            const auto to = plat::net::DirectedBroadcast(e);
            if (!to) continue;
            ++tried;
            if (const int err = socket.SendTo(*to, settings.udpPort, bytes))
                TraceMessage(3, nullptr, 0, "CoboxScan: send to %s:%u failed: %s", FormatIpv4(*to).c_str(),
                             unsigned(settings.udpPort), std::strerror(err));
            else
                ++sent;
        }
        // With three usable entries and one success the call succeeds; with three failures it
        // gives NETSCAN_E_NETWORK. If no entry has a broadcast address, tried is 0 and the call
        // succeeds with sent still 0.
        return tried > 0 && sent == 0 ? NETSCAN_E_NETWORK : S_OK;
    }

    // Reads and drops datagrams for the scan wait: a steady stream of them does not prolong it.
    void Drain() {
        // The deadline is fixed before the loop and never renewed, unlike the one in Scan. The
        // caller is held until it passes or a receive fails.
        const Deadline deadline = plat::net::DeadlineIn(settings.scanWaitMs);
        plat::net::Datagram d;
        while (socket.ReceiveFrom(d, deadline) == 0) {
        }
    }
};

// Whether a datagram is a device server's reply to the query code: from the device servers' port,
// byte 3 the code plus 1, at least 30 bytes (identification) or 20 (setup record).
const char* ReplyFault(const plat::net::Datagram& d, uint8_t code, uint16_t port) {
    if (d.fromPort != port) return "from another port";
    const size_t minimum = code == 0xF6 ? 30 : 20;
    // Has to come before the next test, which reads byte 3 of a datagram that may be shorter than
    // that.
    if (d.bytes.size() < minimum) return "too short";
    if (d.bytes[3] != code + 1) return "not a reply to the query";
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Modbus TCP requests and answers

// The MBAP head: transaction id, protocol 0, the length of what follows the head.
Bytes MbapHead(uint16_t tid, size_t following) {
    Bytes b(6, 0);
    Put16(b, 0, tid);
    Put16(b, 4, static_cast<uint32_t>(following));
    return b;
}

// Builds a request with a single sub-request. data is empty for a read and holds two bytes per
// register for a write. A read of 2 registers takes 16 bytes with length field 10; a write of 2
// registers takes 20 bytes with length field 14.
Bytes FileRecordRequest(uint16_t tid, uint8_t function, LONG fileNo, LONG recNo, LONG registers,
                        std::span<const uint8_t> data) {
    Bytes b = MbapHead(tid, 10 + data.size());
    b.resize(16 + data.size());
    b[6] = kUnit;
    b[7] = function;
    // Counts the bytes behind it: 7 for reference type, file, record and register count, plus the
    // data. The 64-register limit keeps it within one byte, as 7 + 128 is 135.
    b[8] = static_cast<uint8_t>(7 + data.size());
    // Modbus fixes the reference type of a file-record sub-request at 6; the answer to a read must
    // repeat it.
    b[9] = 6;
    Put16(b, 10, static_cast<uint32_t>(fileNo) & 0xffff);
    Put16(b, 12, static_cast<uint32_t>(recNo) & 0xffff);
    Put16(b, 14, static_cast<uint32_t>(registers) & 0xffff);
    std::copy(data.begin(), data.end(), b.begin() + 16);
    return b;
}

// A file-record answer: a read holds exactly the registers asked for behind its byte count,
// sub-response length and reference type; a write is the exact echo of the request.
bool FileRecordAnswerValid(const Bytes& request, const Bytes& answer) {
    // The echo includes the transaction id and the data, so comparing whole vectors checks every
    // byte of a write's answer.
    if (request[7] == 21) return answer == request;
    const size_t n = answer.size();
    // For 2 registers the answer has 15 bytes: byte 8 is 6, byte 9 is 5, byte 10 is 6, and 4 data
    // bytes follow. Since byte 8 holds at most 255, no read of more than 126 registers can pass.
    // The test n >= 11 comes first because it guards the indexes and the subtractions.
    return n >= 11 && answer[8] == n - 9 && answer[9] == n - 10 && answer[10] == 6 && n - 11 == 2 * Get16(request, 14);
}

// A device identification answer: MEI type 14, the code asked for, and objects that fill the
// answer exactly.
bool DeviceIdentValid(const Bytes& request, const Bytes& answer) {
    // Byte 9 is the read code in request and answer alike. The size test must stay first, since
    // byte 13, the number of objects, is read below.
    if (answer.size() < 14 || answer[8] != 0x0E || answer[9] != request[9]) return false;
    // Objects start at byte 14, each with an id, a length and that many value bytes. One object
    // with 3 value bytes moves the position to 19, so the answer must have 19 bytes.
    size_t at = 14;
    for (unsigned i = 0; i < answer[13]; ++i) {
        // Checked before the length byte is read. A length that leads past the end is caught here
        // on the next round, or by the final comparison after the last object.
        if (at + 2 > answer.size()) return false;
        at += 2 + answer[at + 1];
    }
    return at == answer.size();
}

}  // namespace

// Gives an empty string for a result that is neither in the table nor a Modbus exception, so the
// caller can tell that there is no text.
std::string NetScanErrorText(HRESULT hr) {
    for (const ErrorText& e : kErrors)
        if (e.hr == hr) return e.text;
    if (IsModbusException(hr))
        return "Modbus exception " + std::to_string(hr - NETSCAN_E_EXCEPTION_BASE);
    return {};
}

namespace {

class CoboxScan : public plat::com::ComObject<CoboxScan, plat::com::DispatchImpl<ICoboxScan>> {
public:
    // Releasing the object ends an open connection, even if the client never called
    // CbxTCPDisconnect.
    ~CoboxScan() override { CloseConnection(); }

    // --- scan records and the interface list ---------------------------------------------

    HRESULT raw_GetCbxScanData(BSTR* bstrData, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        if (const HRESULT hr = ReplaceBstr(bstrData, StoredRecords()); FAILED(hr)) return hr;
        *pRetVal = static_cast<SHORT>(m_lScanCount);
        return S_OK;
    }

    // Same data as the string form, as a byte array that starts at index 0 whatever the bound of
    // the caller's old array.
    HRESULT raw_GetCbxScanDataArray(SAFEARRAY** ppData, SHORT* pRetVal) override {
        if (!ppData || !pRetVal) return E_POINTER;
        if (const HRESULT hr = ReplaceArray(ppData, StoredRecords(), 0); FAILED(hr)) return hr;
        *pRetVal = static_cast<SHORT>(m_lScanCount);
        return S_OK;
    }

    HRESULT raw_GetNetworkInterfaces(BSTR* bstrData, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        std::vector<NetInterface> list;
        if (const int e = plat::net::g_interfaceList.Get().Read(list)) return NetworkFailure("interface list", e);
        std::string text;
        for (const NetInterface& i : list) {
            char flags[16];
            std::snprintf(flags, sizeof flags, "%x", unsigned(i.flags));
            // One entry per interface: address, broadcast, netmask and the flags in hex without
            // prefix, each closed by a semicolon, then line feed and carriage return in that
            // order.
            text += FormatIpv4(i.address) + ";" + FormatIpv4(i.broadcast) + ";" + FormatIpv4(i.netmask) + ";" + flags +
                    ";\n\r";
        }
        // Without interfaces the caller's string is left alone, though the result is still 1.
        if (!text.empty()) {
            const HRESULT hr = ReplaceBstr(bstrData, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
            if (FAILED(hr)) return hr;
        }
        // Listing the interfaces also empties the scan store, so the records must be fetched
        // before this call. The failure returns above leave them in place.
        m_lScanCount = 0;
        *pRetVal = 1;
        return S_OK;
    }

    // --- discovery ---------------------------------------------------------------------------

    HRESULT raw_CbxScanDevices(LONG lngFctCode, LONG lngHostIP, BSTR* bstrData, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        std::string list;
        if (const HRESULT hr = Scan(lngFctCode, lngHostIP, list); FAILED(hr)) return hr;
        // When no device answered, the caller's string keeps its old content; result 0 is what
        // tells that nothing was found.
        if (!list.empty()) {
            const HRESULT hr = ReplaceBstr(bstrData, std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()));
            if (FAILED(hr)) return hr;
        }
        *pRetVal = static_cast<SHORT>(list.size());
        return S_OK;
    }

    HRESULT raw_CbxScanDevicesArray(LONG lngFctCode, LONG lngHostIP, SAFEARRAY** ppData, SHORT* pRetVal) override {
        if (!ppData || !pRetVal) return E_POINTER;
        std::string list;
        if (const HRESULT hr = Scan(lngFctCode, lngHostIP, list); FAILED(hr)) return hr;
        if (!list.empty()) {
            const HRESULT hr =
                ReplaceArray(ppData, std::span(reinterpret_cast<const uint8_t*>(list.data()), list.size()), 0);
            if (FAILED(hr)) return hr;
        }
        *pRetVal = static_cast<SHORT>(list.size());
        return S_OK;
    }

    // --- configuration records ---------------------------------------------------------------

    HRESULT raw_CbxSendConfigData(LONG lngIP, LONG lngHostIP, BSTR* bstrData, LONG lngDataLen, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        // A length of 0 or less is accepted as nothing to do and leaves the result unwritten. The
        // array form answers the same length with E_INVALIDARG from ArrayBytes.
        if (lngDataLen <= 0) return S_OK;
        const Bytes all = BstrToBytes(*bstrData);
        // The conversion gives one byte per character, so lngDataLen is checked against
        // characters. Without this the span would reach past the vector.
        if (static_cast<size_t>(lngDataLen) > all.size()) return Refuse("record longer than the caller's bytes");
        return SendRecord(lngIP, lngHostIP, std::span(all.data(), static_cast<size_t>(lngDataLen)), pRetVal);
    }

    HRESULT raw_CbxSendConfigDataArray(LONG lngIP, LONG lngHostIP, SAFEARRAY** ppData, LONG lngDataLen,
                                       SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        Bytes record;
        if (const HRESULT hr = ArrayBytes(ppData, lngDataLen, record); FAILED(hr)) return hr;
        return SendRecord(lngIP, lngHostIP, record, pRetVal);
    }

    // Needs a single target: with lngIP 0 SendRecord refuses this record because of its byte 3.
    HRESULT raw_CbxSend8X11DefaultConfigData(LONG lngIP, LONG lngHostIP, SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        return SendRecord(lngIP, lngHostIP, DefaultRecord(), pRetVal);
    }

    // --- Modbus TCP ----------------------------------------------------------------------------

    HRESULT raw_CbxTCPConnect(LONG lngIP, LONG lngHostIP, LONG lngPort, SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        // One object holds one connection. A second connect succeeds without doing anything, even
        // for another address, and leaves the result unwritten, so a client must disconnect first
        // to change the device.
        if (m_socket.IsOpen()) return S_OK;
        if (lngIP == 0) return Refuse("connect to no address (a broadcast)");
        if (lngPort <= 0 || lngPort > 0xffff) return Refuse("connect to port 0 or beyond 65535");
        std::vector<NetInterface> all;
        if (const int e = plat::net::g_interfaceList.Get().Read(all)) return NetworkFailure("interface list", e);
        // lngHostIP serves only as a condition, that this host has such an interface; it is not
        // passed to Connect. Result 0 with S_OK means the condition failed.
        if (Select(all, static_cast<uint32_t>(lngHostIP)).empty()) {
            *pRetVal = 0;
            return S_OK;
        }
        const uint32_t ip = static_cast<uint32_t>(lngIP);
        const uint16_t port = static_cast<uint16_t>(lngPort);
        // The connect runs on a local socket, so m_socket, m_peer and the reference id change only
        // after it has succeeded.
        plat::net::Socket s;
        const int e = s.Connect(ip, port, plat::net::DeadlineIn(plat::net::g_netScanSettings.Get().Get().answerWaitMs));
        if (e != 0) {
            TraceMessage(3, nullptr, 0, "CoboxScan: connect to %s:%u failed: %s", FormatIpv4(ip).c_str(), unsigned(port),
                         std::strerror(e));
            return e == ECONNREFUSED ? NETSCAN_E_REFUSED : e == ETIMEDOUT ? NETSCAN_E_TIMEOUT : NETSCAN_E_NETWORK;
        }
        m_socket = std::move(s);
        m_peer = FormatIpv4(ip) + ":" + std::to_string(port);
        *pRetVal = static_cast<SHORT>(++m_lRefID);
        return S_OK;
    }

    // The reference id is ignored: whatever connection is open gets closed. The result is not
    // written, and a call without a connection succeeds too.
    HRESULT raw_CbxTCPDisconnect(SHORT, SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        CloseConnection();
        return S_OK;
    }

    HRESULT raw_CbxModbusTCPTransactionArray(SHORT RefID, LONG lngFctCode, LONG lngFileNo, LONG lngRecNo,
                                             SAFEARRAY** ppData, LONG lngDataLen, SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        Bytes answer;
        const HRESULT hr = FileRecordTransaction(RefID, lngFctCode, lngFileNo, lngRecNo, lngDataLen, pRetVal, answer,
                                                 [&](Bytes& data) { return ArrayBytes(ppData, 2 * lngDataLen, data); });
        // An empty answer with S_OK means that nothing was exchanged; FileRecordTransaction has
        // then already settled the result.
        if (FAILED(hr) || answer.empty()) return hr;
        if (ppData) {
            const LONG lbound = *ppData ? LowerBound(*ppData) : 0;
            // In a read's answer the register bytes start at offset 11, behind head, unit,
            // function, byte count, sub-response length and reference type. The caller's lower
            // bound is kept.
            if (const HRESULT r = ReplaceArray(ppData, std::span(answer).subspan(11), lbound); FAILED(r)) return r;
        }
        *pRetVal = static_cast<SHORT>(answer.size() - 11);
        return S_OK;
    }

    HRESULT raw_CbxModbusTCPTransaction(SHORT RefID, LONG lngFctCode, LONG lngFileNo, LONG lngRecNo, BSTR* bstrData,
                                        LONG lngDataLen, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        Bytes answer;
        const HRESULT hr =
            FileRecordTransaction(RefID, lngFctCode, lngFileNo, lngRecNo, lngDataLen, pRetVal, answer, [&](Bytes& data) {
                // Runs only for function 21, so a read never looks at what the caller's string
                // holds.
                const Bytes all = BstrToBytes(*bstrData);
                if (lngDataLen <= 0 || 2 * static_cast<size_t>(lngDataLen) > all.size())
                    return Refuse("write of no registers or of more than the caller's bytes");
                data.assign(all.begin(), all.begin() + 2 * lngDataLen);
                return S_OK;
            });
        if (FAILED(hr) || answer.empty()) return hr;
        if (const HRESULT r = ReplaceBstr(bstrData, std::span(answer).subspan(11)); FAILED(r)) return r;
        *pRetVal = static_cast<SHORT>(answer.size() - 11);
        return S_OK;
    }

    HRESULT raw_CbxSendModbusTCPDataArray(SHORT RefID, SAFEARRAY** ppData, LONG lngDataLen, SHORT* pRetVal) override {
        if (!pRetVal) return E_POINTER;
        *pRetVal = 0;
        // Comes before the data is looked at: a wrong reference id gives S_OK with result 0 even
        // when the array is missing or malformed.
        if (!Names(RefID)) return S_OK;
        Bytes data;
        // The data is checked before NextTransaction, so a refused array uses up no transaction
        // id. The string form takes its id first.
        if (const HRESULT hr = ArrayBytes(ppData, lngDataLen, data); FAILED(hr)) return hr;
        if (data.size() > kMaxRawBytes) return Refuse("raw request of more than 138 bytes");
        const uint16_t tid = NextTransaction();
        Bytes answer;
        if (const HRESULT hr = RawExchange(tid, data, answer); FAILED(hr)) return hr;
        // Drops the MBAP head and returns the rest, starting with the unit and the function, in
        // the same layout as the bytes the caller passed in.
        if (const HRESULT hr = ReplaceArray(ppData, std::span(answer).subspan(6), LowerBound(*ppData)); FAILED(hr))
            return hr;
        *pRetVal = static_cast<SHORT>(answer.size() - 6);
        return S_OK;
    }

    HRESULT raw_CbxSendModbusTCPData(SHORT RefID, BSTR* bstrData, LONG lngDataLen, SHORT* pRetVal) override {
        if (!bstrData || !pRetVal) return E_POINTER;
        *pRetVal = 0;
        if (!Names(RefID)) return S_OK;
        const uint16_t tid = NextTransaction();
        // Nothing is sent and the result stays 0, but the transaction id taken above is used up.
        if (lngDataLen <= 0) return S_OK;
        const Bytes all = BstrToBytes(*bstrData);
        if (static_cast<size_t>(lngDataLen) > kMaxRawBytes || static_cast<size_t>(lngDataLen) > all.size())
            return Refuse("raw request of more than 138 bytes or more than the caller's bytes");
        Bytes answer;
        const Bytes data(all.begin(), all.begin() + lngDataLen);
        if (const HRESULT hr = RawExchange(tid, data, answer); FAILED(hr)) return hr;
        if (const HRESULT hr = ReplaceBstr(bstrData, std::span(answer).subspan(6)); FAILED(hr)) return hr;
        *pRetVal = static_cast<SHORT>(answer.size() - 6);
        return S_OK;
    }

    HRESULT raw_CbxReadMBDeviceIdent(SHORT RefID, SHORT ReadDevIDCode, SHORT ObjID, SAFEARRAY** pRetVal) override {
        if (!pRetVal) return E_POINTER;
        if (!Names(RefID)) {
            // With no matching connection the caller gets an array of one zero byte and S_OK, so
            // success alone does not mean that a device answered.
            const uint8_t zero = 0;
            *pRetVal = MakeByteArray(std::span(&zero, 1), 0);
            return *pRetVal ? S_OK : E_FAIL;
        }
        // Five bytes follow the head: unit, function 0x2B, MEI type 0x0E, read code and object id,
        // 11 bytes in all. The read code thus lands at byte 9, where DeviceIdentValid looks for
        // it.
        Bytes request = MbapHead(NextTransaction(), 5);
        request.insert(request.end(), {kUnit, 0x2B, 0x0E, static_cast<uint8_t>(ReadDevIDCode & 0xff),
                                       static_cast<uint8_t>(ObjID & 0xff)});
        Bytes answer;
        if (const HRESULT hr = Exchange(request, kUnit, 0x2B, answer); FAILED(hr)) return hr;
        if (!DeviceIdentValid(request, answer)) return Malformed("a device identification that does not add up");
        *pRetVal = MakeByteArray(std::span(answer).subspan(8), 0);
        return *pRetVal ? S_OK : E_FAIL;
    }

private:
    // Joins the records from index 0 to m_lScanCount - 1; slots beyond that may still hold data of
    // an earlier scan.
    Bytes StoredRecords() const {
        Bytes all;
        for (LONG i = 0; i < m_lScanCount; ++i) all.insert(all.end(), m_byScanData[i].begin(), m_byScanData[i].end());
        return all;
    }

    // For calls turned down because of their arguments. Unlike Malformed and Failed it leaves an
    // open connection open.
    static HRESULT Refuse(const char* why) {
        TraceMessage(3, nullptr, 0, "CoboxScan: refused, nothing sent: %s", why);
        return E_INVALIDARG;
    }

    // Broadcasts the query, then keeps the device servers' replies until the scan wait passes
    // without a reply it takes: the first reply of each sender, at most 32. Dropped datagrams do
    // not restart the wait.
    HRESULT Scan(LONG fctCode, LONG hostIp, std::string& list) {
        if (fctCode != 0xF6 && fctCode != 0xF8) return Refuse("scan with a query code other than 0xF6 and 0xF8");
        const uint8_t code = static_cast<uint8_t>(fctCode);
        UdpSession udp;
        if (const HRESULT hr = udp.Open(static_cast<uint32_t>(hostIp)); FAILED(hr)) return hr;
        uint8_t query[18] = {};
        query[3] = code;
        int sent = 0;
        if (const HRESULT hr = udp.Broadcast(query, sent); FAILED(hr)) return hr;

        // Cleared only now, so a refused query code, a failed open or a failed broadcast keeps the
        // records of the previous scan.
        m_lScanCount = 0;
        std::set<uint32_t> senders;
        Deadline deadline = plat::net::DeadlineIn(udp.settings.scanWaitMs);
        for (;;) {
            plat::net::Datagram d;
            const int e = udp.socket.ReceiveFrom(d, deadline, kMaxAnswer);
            if (e != 0) {
                // A time-out is the normal end of a scan and is not traced. Any other receive
                // error also ends it, yet the replies taken so far are kept and the call succeeds.
                if (e != ETIMEDOUT) TraceMessage(3, nullptr, 0, "CoboxScan: scan ended by a receive failure: %s", std::strerror(e));
                break;
            }
            if (d.bytes.empty()) continue;
            const std::string from = FormatIpv4(d.from);
            const char* fault = ReplyFault(d, code, udp.settings.udpPort);
            // A sender is entered only when its datagram passed the earlier checks, so a faulty
            // first datagram does not shut out a proper reply from the same device.
            if (!fault && !senders.insert(d.from).second) fault = "a second reply of the same device";
            if (!fault && m_lScanCount == kMaxRecords) fault = "more than 32 replies";
            if (fault) {
                TraceMessage(3, nullptr, 0, "CoboxScan: reply of %s:%u dropped: %s", from.c_str(), unsigned(d.fromPort), fault);
                continue;
            }
            // Only a reply taken gives the next one a full wait: at most 32 waits in all.
            deadline = plat::net::DeadlineIn(udp.settings.scanWaitMs);
            auto& record = m_byScanData[m_lScanCount++];
            // Clears what an earlier scan left in the slot. A reply of 30 bytes is followed by 98
            // zeros, and one of 200 bytes is cut to its first 128.
            record.fill(0);
            std::copy_n(d.bytes.begin(), std::min(d.bytes.size(), kRecordSize), record.begin());
            list += from + "\n\r";
        }
        return S_OK;
    }

    // Sends a configuration record: to lngIP once, or with lngIP 0 to the directed broadcast
    // address of every selected interface; then drains the replies. The result is 1 when the
    // record went out.
    HRESULT SendRecord(LONG lngIP, LONG lngHostIP, std::span<const uint8_t> record, SHORT* pRetVal) {
        if (record.size() > kMaxRequest) return Refuse("record longer than 144 bytes");
        // The size test guards the access to byte 3. The refusal comes before a socket is opened,
        // so nothing goes out.
        if (lngIP == 0 && record.size() > 3 && record[3] == kSetRecord) return Refuse("setup record to every device (broadcast)");
        UdpSession udp;
        if (const HRESULT hr = udp.Open(static_cast<uint32_t>(lngHostIP)); FAILED(hr)) return hr;
        int sent = 0;
        if (lngIP != 0) {
            // An empty list means that lngHostIP names no interface of this host; the call then
            // sends nothing and ends with result 0 and S_OK.
            if (!udp.interfaces.empty()) {
                const uint32_t to = static_cast<uint32_t>(lngIP);
                if (const int e = udp.socket.SendTo(to, udp.settings.udpPort, record)) {
                    TraceMessage(3, nullptr, 0, "CoboxScan: send to %s:%u failed: %s", FormatIpv4(to).c_str(),
                                 unsigned(udp.settings.udpPort), std::strerror(e));
                    return NETSCAN_E_NETWORK;
                }
                sent = 1;
            }
        } else if (const HRESULT hr = udp.Broadcast(record, sent); FAILED(hr)) {
            return hr;
        }
        // Replies are read and thrown away, so the call lasts about one scan wait after a
        // successful send. The result says that the record was sent, not that a device took it.
        if (sent > 0) udp.Drain();
        *pRetVal = sent > 0 ? 1 : 0;
        return S_OK;
    }

    // Every call that uses the connection passes through here first. After a failed exchange the
    // socket is closed, and the old id no longer matches until the client connects again.
    bool Names(SHORT refId) const { return m_socket.IsOpen() && refId == m_lRefID; }

    // The first id is 1, and the mask makes 65535 wrap to 0. The counter runs on across
    // reconnects.
    uint16_t NextTransaction() { return static_cast<uint16_t>(++m_lTransactionID & 0xffff); }

    void CloseConnection() {
        if (m_socket.IsOpen()) {
            m_socket.Shutdown();
            m_socket.Close();
        }
        // Also done when the socket was not open, so a closed connection and id 0 go together.
        // m_peer is left as it is and is overwritten by the next connect.
        m_lRefID = 0;
    }

    // For an answer that arrived but does not fit. The connection has to go, because the position
    // in the byte stream can no longer be relied on.
    HRESULT Malformed(const char* what) {
        TraceMessage(3, nullptr, 0, "CoboxScan: answer of %s refused: %s", m_peer.c_str(), what);
        CloseConnection();
        return NETSCAN_E_MALFORMED;
    }

    // For a send or receive that failed. The caller picks the HRESULT, and the errno value goes
    // into the trace.
    HRESULT Failed(HRESULT hr, const char* what, int error) {
        TraceMessage(3, nullptr, 0, "CoboxScan: %s %s failed: %s", what, m_peer.c_str(), std::strerror(error));
        CloseConnection();
        return hr;
    }

    // Sends the request and reads its answer whole (the MBAP head, then as many bytes as its
    // length field names) before the answer wait ends; checks transaction id, protocol, unit
    // and function (function < 0: not checked). A time-out, a close or a malformed answer closes
    // the connection, so no late answer serves a later request. A Modbus exception answer gives
    // its own HRESULT and leaves the connection open.
    HRESULT Exchange(const Bytes& request, uint8_t unit, int function, Bytes& answer) {
        if (const int e = m_socket.Send(request))
            return Failed(e == EPIPE || e == ECONNRESET ? NETSCAN_E_CLOSED : NETSCAN_E_NETWORK, "send to", e);
        // One deadline covers head and body together, so a device that sends byte by byte cannot
        // stretch the wait.
        const Deadline deadline = plat::net::DeadlineIn(plat::net::g_netScanSettings.Get().Get().answerWaitMs);
        answer.assign(6, 0);
        auto receive = [&](std::span<uint8_t> into) -> HRESULT {
            const int e = m_socket.ReceiveExactly(into, deadline);
            if (e == 0) return S_OK;
            return Failed(e == ETIMEDOUT ? NETSCAN_E_TIMEOUT : e == ECONNRESET ? NETSCAN_E_CLOSED : NETSCAN_E_NETWORK,
                          "answer of", e);
        };
        if (const HRESULT hr = receive(answer); FAILED(hr)) return hr;
        const size_t length = Get16(answer, 4);
        // At least 2 bytes, unit and function, must follow the head, so bytes 6 and 7 exist for
        // the checks below. The upper limit is tested before the resize, so the peer's length
        // field cannot force a large allocation.
        if (length < 2 || 6 + length > kMaxAnswer) return Malformed("its length field is out of range");
        answer.resize(6 + length);
        // The span is taken after the resize, which may have moved the vector's storage.
        if (const HRESULT hr = receive(std::span(answer).subspan(6)); FAILED(hr)) return hr;
        if (Get16(answer, 0) != Get16(request, 0)) return Malformed("another transaction id");
        if (Get16(answer, 2) != 0) return Malformed("another protocol id");
        if (answer[6] != unit) return Malformed("another unit");
        if (function >= 0 && answer[7] == (function | 0x80)) {
            // An exception answer is head, unit, function with the top bit set, and one code byte:
            // 9 bytes. Function 20 (0x14) comes back as 0x94.
            if (answer.size() != 9) return Malformed("an exception answer of the wrong length");
            TraceMessage(3, nullptr, 0, "CoboxScan: %s answered function %d with Modbus exception %u", m_peer.c_str(),
                         function, unsigned(answer[8]));
            // The answer was read whole and matched the request, so the stream is still in step
            // and the connection can serve the next call.
            return ModbusExceptionResult(answer[8]);
        }
        if (function >= 0 && answer[7] != function) return Malformed("another function");
        return S_OK;
    }

    // The steps both forms of a file-record transaction share: a RefID that names no connection
    // gives result 0, another function leaves the result, then the transaction id is used up,
    // the record data taken (function 21) and the request exchanged. answer stays empty when
    // nothing was exchanged.
    template <class TakeData>
    HRESULT FileRecordTransaction(SHORT refId, LONG fctCode, LONG fileNo, LONG recNo, LONG registers, SHORT* pRetVal,
                                  Bytes& answer, TakeData takeData) {
        if (!Names(refId)) {
            *pRetVal = 0;
            return S_OK;
        }
        if (fctCode != 20 && fctCode != 21) return S_OK;
        const uint16_t tid = NextTransaction();
        Bytes data;
        if (fctCode == 21) {
            // Has to come before takeData, as both callers double the register count there. A read
            // is not limited here; its answer is measured against the count in
            // FileRecordAnswerValid.
            if (registers < 1 || registers > kMaxWriteRegisters) return Refuse("write of no or of more than 64 registers");
            if (const HRESULT hr = takeData(data); FAILED(hr)) return hr;
        }
        const Bytes request = FileRecordRequest(tid, static_cast<uint8_t>(fctCode), fileNo, recNo, registers, data);
        return FileRecordExchange(request, answer);
    }

    // Exchange has checked head, unit and function by then; what remains is whether the body fits
    // this request.
    HRESULT FileRecordExchange(const Bytes& request, Bytes& answer) {
        if (const HRESULT hr = Exchange(request, kUnit, request[7], answer); FAILED(hr)) return hr;
        if (!FileRecordAnswerValid(request, answer))
            return Malformed(request[7] == 21 ? "not the echo of the write" : "not the registers asked for");
        return S_OK;
    }

    // A raw request: the head, then the caller's bytes (unit, then the PDU).
    HRESULT RawExchange(uint16_t tid, const Bytes& data, Bytes& answer) {
        Bytes request = MbapHead(tid, data.size());
        request.insert(request.end(), data.begin(), data.end());
        return Exchange(request, data[0], data.size() >= 2 ? data[1] : -1, answer);
    }

    // 0 while nothing is connected. Names compares the caller's id with it.
    LONG m_lRefID = 0;
    // Only the first m_lScanCount entries are valid. Scan writes them, and the two scan data
    // getters read them.
    std::array<std::array<uint8_t, kRecordSize>, kMaxRecords> m_byScanData{};
    LONG m_lScanCount = 0;
    LONG m_lTransactionID = 0;
    plat::net::Socket m_socket;  // open while connected
    std::string m_peer;
};

using plat::com::DispMember;
// Each of the fifteen raw_ methods of the class has its entry here, so a method added to the
// interface needs one as well.
const DispMember kMembers[] = {
    QZ_DISP_METHOD_I2(ICoboxScan, 1, GetCbxScanData, true, "method GetCbxScanData"),
    QZ_DISP_METHOD_I2(ICoboxScan, 2, GetNetworkInterfaces, true, "method GetNetworkInterfaces"),
    QZ_DISP_METHOD_I2(ICoboxScan, 3, CbxScanDevices, true, "method CbxScanDevices"),
    QZ_DISP_METHOD_I2(ICoboxScan, 4, CbxSendConfigData, true, "method CbxSendConfigData"),
    QZ_DISP_METHOD_I2(ICoboxScan, 5, CbxSend8X11DefaultConfigData, true, "method CbxSend8X11DefaultConfigData"),
    QZ_DISP_METHOD_I2(ICoboxScan, 6, CbxTCPConnect, true, "method CbxTCPConnect"),
    QZ_DISP_METHOD_I2(ICoboxScan, 7, CbxTCPDisconnect, true, "method CbxTCPDisconnect"),
    QZ_DISP_METHOD_I2(ICoboxScan, 8, CbxModbusTCPTransaction, true, "method CbxModbusTCPTransaction"),
    QZ_DISP_METHOD_I2(ICoboxScan, 9, CbxSendModbusTCPData, true, "method CbxSendModbusTCPData"),
    QZ_DISP_METHOD_I2(ICoboxScan, 10, CbxModbusTCPTransactionArray, true, "method CbxModbusTCPTransactionArray"),
    QZ_DISP_METHOD_I2(ICoboxScan, 11, CbxReadMBDeviceIdent, true, "method CbxReadMBDeviceIdent"),
    QZ_DISP_METHOD_I2(ICoboxScan, 12, GetCbxScanDataArray, true, "method GetCbxScanDataArray"),
    QZ_DISP_METHOD_I2(ICoboxScan, 13, CbxScanDevicesArray, true, "method CbxScanDevicesArray"),
    QZ_DISP_METHOD_I2(ICoboxScan, 14, CbxSendConfigDataArray, true, "method CbxSendConfigDataArray"),
    QZ_DISP_METHOD_I2(ICoboxScan, 15, CbxSendModbusTCPDataArray, true, "method CbxSendModbusTCPDataArray"),
};
// Initialising this calls TypeLib(), which in turn refers to the two tables below. That works
// because it passes on only their addresses and sizes and reads no entry.
const plat::com::InterfaceInfo kInfo = {"ICoboxScan", ICoboxScan::iid, "ICoboxScan-Schnittstelle", kMembers,
                                        std::size(kMembers), &TypeLib()};
const plat::com::InterfaceInfo* const kInterfaces[] = {&kInfo};
const plat::com::CoClassInfo kClasses[] = {{"CoboxScan", CLSID_CoboxScan, "CoboxScan Class"}};

}  // namespace

const plat::com::TypeLibInfo& TypeLib() {
    // A function-local static is built on the first call, so it is ready even when that call comes
    // from the initialiser of kInfo.
    static const plat::com::TypeLibInfo lib = {"NETSCANLib", LIBID_NETSCANLib, 1, 0, "NetScan 1.0 Typbibliothek",
                                               kInterfaces, std::size(kInterfaces), kClasses, std::size(kClasses)};
    return lib;
}

HRESULT CreateCoboxScan(REFIID riid, void** ppv) { return CoboxScan::CreateInstance(riid, ppv); }

}  // namespace netscan

// Defined outside the namespace because the interface is global. The qualified name still reaches
// kInfo inside the unnamed namespace, as this is the same source file.
const plat::com::InterfaceInfo& ICoboxScan::TypeInfo() { return netscan::kInfo; }
