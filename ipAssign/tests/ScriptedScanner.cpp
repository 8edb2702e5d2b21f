/*
 * Plays the NetScan COM object from tables that a test fills, so the control can scan, identify
 * and configure devices without a network. A scan call looks up its pass by function code and
 * keeps the records for the array call that follows. A connect remembers the address, and
 * identification and Modbus transactions answer for that address until the connection ends. Each
 * scripted call is noted before it acts, which lets tests check the order of calls. The
 * registration at the end offers the scanner to COM for as long as it exists.
 */
#include "ipAssign/tests/ScriptedScanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ipAssign/GolbalFunctions.h"
#include "ipAssign/tests/IpAssignFixture.h"
#include "platform/com/Activation.h"

namespace ipassign::testing {
namespace {

// The new array belongs to whoever receives it. Access has to be ended before it is handed over,
// as a locked array cannot be destroyed.
SAFEARRAY* NewBytes(const std::vector<uint8_t>& bytes) {
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, ULONG(bytes.size()));
    void* data = nullptr;
    SafeArrayAccessData(a, &data);
    std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data));
    SafeArrayUnaccessData(a);
    return a;
}

void Put32(std::vector<uint8_t>& r, size_t at, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) r[at + k] = uint8_t(v >> (24 - 8 * k));
}

}  // namespace

// Builds the 128-byte reply to the F6 pass. The firmware is stored minor first, so 5.03 is 03 05,
// and exactly two characters of the type are read.
std::vector<uint8_t> ScriptedScanner::IdentificationRecord(const char* type, uint8_t macLast, uint8_t major,
                                                           uint8_t minor) {
    std::vector<uint8_t> r(128, 0);
    r[3] = 0xF7;
    r[6] = minor;
    r[7] = major;
    r[8] = uint8_t(type[0]);
    r[9] = uint8_t(type[1]);
    const uint8_t mac[6] = {0x00, 0x20, 0x4A, 0x12, 0x34, macLast};
    std::copy(mac, mac + 6, r.begin() + 24);
    return r;
}

std::vector<uint8_t> ScriptedScanner::SetupRecord(uint32_t ip, uint8_t hostBits, uint32_t gateway) {
    std::vector<uint8_t> r(128, 0);
    r[3] = 0xF9;
    Put32(r, 4, ip);
    r[10] = hostBits;
    Put32(r, 16, gateway);
    // Each byte has its own index as its value, so a byte that gets moved or lost on the way shows
    // in a comparison.
    for (size_t i = 20; i < 128; ++i) r[i] = uint8_t(i);  // the device server's own bytes
    return r;
}

// The ids are the positions in the list, and count and lengths are single bytes, so neither may
// exceed 255. {"Vendor"} gives 14 bytes: the header ending in 1, then 0, 6 and the six letters.
std::vector<uint8_t> ScriptedScanner::Identification(const std::vector<std::string>& values) {
    std::vector<uint8_t> a = {0x0E, 1, 1, 0, 0, uint8_t(values.size())};
    for (size_t i = 0; i < values.size(); ++i) {
        a.push_back(uint8_t(i));
        a.push_back(uint8_t(values[i].size()));
        a.insert(a.end(), values[i].begin(), values[i].end());
    }
    return a;
}

HRESULT ScriptedScanner::GetTypeInfoCount(UINT* n) {
    if (n) *n = 0;
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxScanDevices(LONG code, LONG host, BSTR* data, SHORT* result) {
    Note("CbxScanDevices " + ByteToHex(code) + " " + std::to_string(host));
    const auto it = passes.find(code);
    // The former pass is forgotten before anything can return, so after an unscripted or failing
    // pass the array call has zero records to give.
    m_stored.clear();
    m_count = 0;
    *result = 0;
    if (it == passes.end()) return S_OK;
    if (FAILED(it->second.failure)) return it->second.failure;
    std::u16string list;
    for (const std::string& sender : it->second.senders) {
        list.append(sender.begin(), sender.end());
        // The separator follows the last address too, and the result is the length of the whole
        // text: three addresses of eight characters give 30.
        list += u"\n\r";
    }
    for (const auto& record : it->second.records) m_stored.insert(m_stored.end(), record.begin(), record.end());
    m_count = SHORT(it->second.records.size());
    if (list.empty()) return S_OK;
    // The caller's string is replaced, so the old one is freed first; a null string is accepted.
    SysFreeString(*data);
    *data = SysAllocStringLen(list.data(), UINT(list.size()));
    *result = SHORT(list.size());
    return S_OK;
}

// Returns the records as one run of bytes, but the result counts records: two of 128 bytes give
// 256 bytes and the result 2. An array passed in is destroyed and replaced.
HRESULT ScriptedScanner::raw_GetCbxScanDataArray(SAFEARRAY** data, SHORT* result) {
    Note("GetCbxScanDataArray");
    if (*data) SafeArrayDestroy(*data);
    *data = NewBytes(m_stored);
    *result = m_count;
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxTCPConnect(LONG ip, LONG host, LONG port, SHORT* result) {
    const std::string address = LongToIPString(ip);
    Note("CbxTCPConnect " + address + " " + std::to_string(host) + " " + std::to_string(port));
    *result = 0;
    // A refused connect still returns S_OK; only the result tells, 0 for refused and 1 for
    // connected. That 1 is the reference the later calls compare with.
    if (std::find(refusing.begin(), refusing.end(), address) == refusing.end()) {
        m_connected = address;
        *result = 1;
    }
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxTCPDisconnect(SHORT ref, SHORT* result) {
    Note("CbxTCPDisconnect " + std::to_string(ref));
    m_connected.clear();
    *result = 0;
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxReadMBDeviceIdent(SHORT ref, SHORT code, SHORT object, SAFEARRAY** result) {
    Note("CbxReadMBDeviceIdent " + std::to_string(ref) + " " + std::to_string(code) + " " +
                    std::to_string(object));
    // An address without a scripted answer, or a wrong reference, gets a single zero byte, too
    // short for an identification header.
    const auto it = identifications.find(m_connected);
    *result = NewBytes(ref == 1 && it != identifications.end() && !it->second.empty() ? it->second
                                                                                         : std::vector<uint8_t>{0});
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxModbusTCPTransactionArray(SHORT ref, LONG function, LONG file, LONG record,
                                                          SAFEARRAY** data, LONG length, SHORT* result) {
    Note("CbxModbusTCPTransactionArray " + std::to_string(ref) + " " + std::to_string(function) + " " +
         ByteToHex(file) + " " + std::to_string(record) + " " + std::to_string(length));
    *result = 0;
    if (ref != 1 || m_connected.empty() || file != 0x3001) return S_OK;
    if (function == 20) {
        const auto it = sections.find(record);
        // The caller's array is dropped before the outcome is known, so a timeout or an exception
        // leaves a null pointer and no stale data.
        if (*data) SafeArrayDestroy(*data);
        *data = nullptr;
        if (std::find(silent.begin(), silent.end(), record) != silent.end()) {
            // A silent section also costs the connection: further transactions give the result 0
            // until the next connect. A section that is merely not scripted answers with an
            // exception and keeps the connection.
            m_connected.clear();
            return netscan::NETSCAN_E_TIMEOUT;
        }
        if (it == sections.end()) return netscan::ModbusExceptionResult(2);
        *data = NewBytes(it->second);
        *result = SHORT(it->second.size());
        return S_OK;
    }
    std::vector<uint8_t> bytes;
    void* raw = nullptr;
    if (!data || !*data || FAILED(SafeArrayAccessData(*data, &raw))) return E_FAIL;
    bytes.assign(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + plat::com::SafeArrayCount(*data));
    SafeArrayUnaccessData(*data);
    // Writes to record 49 are told apart by their second byte: a 3 there makes the name "49:3".
    // Other records go by their number alone.
    const std::string name = record == 49 && bytes.size() > 1 ? "49:" + std::to_string(bytes[1]) : std::to_string(record);
    if (std::find(refused.begin(), refused.end(), name) != refused.end()) return S_OK;
    writes.push_back(name);
    // A written section is what the next read returns; record 49 is only listed in the writes.
    // Success reports twice the length, so 4 gives 8.
    if (record != 49) sections[record] = bytes;
    *result = SHORT(2 * length);
    return S_OK;
}

HRESULT ScriptedScanner::raw_CbxSendConfigDataArray(LONG ip, LONG host, SAFEARRAY** data, LONG length,
                                                    SHORT* result) {
    Note("CbxSendConfigDataArray " + LongToIPString(ip) + " " + std::to_string(host) + " " + std::to_string(length));
    void* raw = nullptr;
    if (!data || !*data || FAILED(SafeArrayAccessData(*data, &raw))) return E_FAIL;
    // Takes as many bytes as length says, not the array's own count, so the array must hold at
    // least that many.
    sent.emplace_back(LongToIPString(ip), std::vector<uint8_t>(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + length));
    SafeArrayUnaccessData(*data);
    *result = 1;
    return S_OK;
}

ScannerRegistration::ScannerRegistration(ScriptedScanner* scanner) {
    auto* factory = new SingleObjectFactory(static_cast<ICoboxScan*>(scanner));
    // This reference covers the registration and is given back below; COM's own then keeps the
    // factory until the class object is revoked.
    factory->AddRef();
    EXPECT_EQ(CoRegisterClassObject(CLSID_CoboxScan, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
              S_OK);
    factory->Release();
}

ScannerRegistration::~ScannerRegistration() {
    if (m_cookie != 0) CoRevokeClassObject(m_cookie);
}

}  // namespace ipassign::testing
