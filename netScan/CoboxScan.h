#pragma once
// NetScan's scanner object: discovery of the Ethernet device servers of the Modbus TCP comm
// units by UDP broadcast, configuration records sent to them, and Modbus TCP transactions with
// one device at a time. ICoboxScan is a dual interface; every call blocks until its exchange
// has ended.

#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

struct ICoboxScan : IDispatch {
    static constexpr IID iid = plat::com::Guid("{6E3A41C2-5D7B-4F09-A1C8-3B2E9D40F611}");
    using Base = IDispatch;
    static const plat::com::InterfaceInfo& TypeInfo();

    // Dispatch ids 1 to 15, in this order.
    virtual HRESULT raw_GetCbxScanData(BSTR* bstrData, SHORT* pRetVal) = 0;
    virtual HRESULT raw_GetNetworkInterfaces(BSTR* bstrData, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxScanDevices(LONG lngFctCode, LONG lngHostIP, BSTR* bstrData, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxSendConfigData(LONG lngIP, LONG lngHostIP, BSTR* bstrData, LONG lngDataLen,
                                          SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxSend8X11DefaultConfigData(LONG lngIP, LONG lngHostIP, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxTCPConnect(LONG lngIP, LONG lngHostIP, LONG lngPort, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxTCPDisconnect(SHORT RefID, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxModbusTCPTransaction(SHORT RefID, LONG lngFctCode, LONG lngFileNo, LONG lngRecNo,
                                                BSTR* bstrData, LONG lngDataLen, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxSendModbusTCPData(SHORT RefID, BSTR* bstrData, LONG lngDataLen, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxModbusTCPTransactionArray(SHORT RefID, LONG lngFctCode, LONG lngFileNo, LONG lngRecNo,
                                                     SAFEARRAY** ppData, LONG lngDataLen, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxReadMBDeviceIdent(SHORT RefID, SHORT ReadDevIDCode, SHORT ObjID, SAFEARRAY** pRetVal) = 0;
    virtual HRESULT raw_GetCbxScanDataArray(SAFEARRAY** ppData, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxScanDevicesArray(LONG lngFctCode, LONG lngHostIP, SAFEARRAY** ppData, SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxSendConfigDataArray(LONG lngIP, LONG lngHostIP, SAFEARRAY** ppData, LONG lngDataLen,
                                               SHORT* pRetVal) = 0;
    virtual HRESULT raw_CbxSendModbusTCPDataArray(SHORT RefID, SAFEARRAY** ppData, LONG lngDataLen,
                                                  SHORT* pRetVal) = 0;
};
_COM_SMARTPTR_TYPEDEF(ICoboxScan, ICoboxScan::iid);

constexpr CLSID CLSID_CoboxScan = plat::com::Guid("{6E3A41C2-5D7B-4F09-A1C8-3B2E9D40F612}");
constexpr GUID LIBID_NETSCANLib = plat::com::Guid("{6E3A41C2-5D7B-4F09-A1C8-3B2E9D40F610}");

namespace netscan {

// The type library NETSCANLib: ICoboxScan and the class CoboxScan.
const plat::com::TypeLibInfo& TypeLib();

// Creates a scanner object (the class object's CreateInstance).
HRESULT CreateCoboxScan(REFIID riid, void** ppv);

// The failures of the network and of Modbus TCP answers, each with its own HRESULT.
constexpr HRESULT NETSCAN_E_NETWORK = MAKE_HRESULT(1, FACILITY_ITF, 0x0200);
constexpr HRESULT NETSCAN_E_TIMEOUT = MAKE_HRESULT(1, FACILITY_ITF, 0x0201);
constexpr HRESULT NETSCAN_E_REFUSED = MAKE_HRESULT(1, FACILITY_ITF, 0x0202);
constexpr HRESULT NETSCAN_E_CLOSED = MAKE_HRESULT(1, FACILITY_ITF, 0x0203);
constexpr HRESULT NETSCAN_E_MALFORMED = MAKE_HRESULT(1, FACILITY_ITF, 0x0204);
// A Modbus exception answer: the exception code in the low byte.
constexpr HRESULT NETSCAN_E_EXCEPTION_BASE = MAKE_HRESULT(1, FACILITY_ITF, 0x0300);
constexpr HRESULT ModbusExceptionResult(uint8_t code) { return NETSCAN_E_EXCEPTION_BASE + code; }
// Whether the HRESULT is a Modbus exception answer: the device answered and the connection stays
// open (a time-out, a closed connection or a malformed answer closes it).
constexpr bool IsModbusException(HRESULT hr) { return hr > NETSCAN_E_EXCEPTION_BASE && hr <= NETSCAN_E_EXCEPTION_BASE + 0xff; }

// The text of one of the HRESULTs above ("Modbus exception 2" for an exception); empty for
// any other.
std::string NetScanErrorText(HRESULT hr);

// The four characters of the device server setting at bytes 106-109 of the default record.
inline constexpr char kDefaultRecordTag[5] = "8X11";

}  // namespace netscan
