#pragma once
// A scripted NetScan for the control's tests: registered under NetScan's class id (found before
// the registry) while it lives, it answers each UDP pass, connect and identification from its
// script and journals every call. No packet leaves the process.

#include <functional>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "netScan/CoboxScan.h"
#include "platform/com/Object.h"

namespace ipassign::testing {

class ScriptedScanner final : public plat::com::PlainObject<ICoboxScan> {
public:
    // One UDP pass: the senders' addresses and their records (128 bytes each), or a failure.
    struct Pass {
        std::vector<std::string> senders;
        std::vector<std::vector<uint8_t>> records;
        HRESULT failure = S_OK;
    };
    std::map<LONG, Pass> passes;  // by function code
    // The Modbus device identification answer of each address (from the MEI type on); an
    // address without one answers a single byte (no objects).
    std::map<std::string, std::vector<uint8_t>> identifications;
    // The comm unit's configuration file: its sections by record number (a read answers the
    // bytes held, a Modbus exception 2 for a record it does not hold); writes taken into it and
    // journaled as "record" or "49:command"; a write named in `refused` is refused. A read of a
    // record in `silent` gets no answer: it fails as NetScan's answer wait does, which closes
    // the connection. Addresses in `refusing` refuse the TCP connection.
    std::map<LONG, std::vector<uint8_t>> sections;
    std::vector<LONG> silent;
    std::vector<std::string> writes;
    std::vector<std::string> refused;
    std::vector<std::string> refusing;
    // The setup records sent: the address (0 for the broadcast) and the bytes.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> sent;
    std::vector<std::string> calls;
    std::function<void(const std::string& call)> onCall;  // after each call is journaled

    // Records of the two passes.
    static std::vector<uint8_t> IdentificationRecord(const char* type, uint8_t macLast, uint8_t major = 5,
                                                     uint8_t minor = 3);
    static std::vector<uint8_t> SetupRecord(uint32_t ip, uint8_t hostBits, uint32_t gateway);
    // A basic identification answer with the object values given.
    static std::vector<uint8_t> Identification(const std::vector<std::string>& values);

    HRESULT GetTypeInfoCount(UINT* n) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

    HRESULT raw_GetCbxScanData(BSTR*, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_GetNetworkInterfaces(BSTR*, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxScanDevices(LONG lngFctCode, LONG lngHostIP, BSTR* bstrData, SHORT* pRetVal) override;
    HRESULT raw_CbxSendConfigData(LONG, LONG, BSTR*, LONG, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxSend8X11DefaultConfigData(LONG, LONG, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxTCPConnect(LONG lngIP, LONG lngHostIP, LONG lngPort, SHORT* pRetVal) override;
    HRESULT raw_CbxTCPDisconnect(SHORT RefID, SHORT* pRetVal) override;
    HRESULT raw_CbxModbusTCPTransaction(SHORT, LONG, LONG, LONG, BSTR*, LONG, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxSendModbusTCPData(SHORT, BSTR*, LONG, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxModbusTCPTransactionArray(SHORT, LONG, LONG, LONG, SAFEARRAY**, LONG, SHORT*) override;
    HRESULT raw_CbxReadMBDeviceIdent(SHORT RefID, SHORT ReadDevIDCode, SHORT ObjID, SAFEARRAY** pRetVal) override;
    HRESULT raw_GetCbxScanDataArray(SAFEARRAY** ppData, SHORT* pRetVal) override;
    HRESULT raw_CbxScanDevicesArray(LONG, LONG, SAFEARRAY**, SHORT*) override { return E_NOTIMPL; }
    HRESULT raw_CbxSendConfigDataArray(LONG lngIP, LONG lngHostIP, SAFEARRAY** ppData, LONG lngDataLen,
                                       SHORT* pRetVal) override;
    HRESULT raw_CbxSendModbusTCPDataArray(SHORT, SAFEARRAY**, LONG, SHORT*) override { return E_NOTIMPL; }

private:
    void Note(const std::string& call) {
        calls.push_back(call);
        if (onCall) onCall(call);
    }
    std::vector<uint8_t> m_stored;
    SHORT m_count = 0;
    std::string m_connected;
};

// Makes the scanner what "NetScan.CoboxScan" creates while it lives.
class ScannerRegistration {
public:
    explicit ScannerRegistration(ScriptedScanner* scanner);
    ~ScannerRegistration();
    ScannerRegistration(const ScannerRegistration&) = delete;
    ScannerRegistration& operator=(const ScannerRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

}  // namespace ipassign::testing
