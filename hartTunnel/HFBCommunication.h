#pragma once
// CHFBCommunication, the COM object behind the class HFBCommunication: the HART communication
// channel the FDT frame gives the HART device type managers below a remote I/O station. A HART
// DTM connects to its field device, exchanges HART commands with it and disconnects through
// IFbCommunication; Register and Unregister enter HartTunnel in the frame's registry.
//
// Every request is wrapped in a request container and handed to the target of the device's
// station (one per station: a station has one HART connection at a time); the target's
// dispatcher carries it out on the DP master's channel and leaves the answer in the target's
// response queue, where the Response methods look for it. Each accepted request gets a sequence
// number; a Response hands back the answer of the caller's outstanding request and drops older
// answers of the same kind. The synchronous methods poll the Response methods on the clock.

#include <atomic>
#include <cstdint>
#include <string>

#include "fdt/FdtModel.h"
#include "hartTunnel/DataContainer.h"
#include "platform/com/Object.h"

// The object's own dual interface: no methods of its own.
struct IHFBCommunication : IDispatch {
    static constexpr IID iid = plat::com::Guid("{3C8A51E2-6F47-4B0D-9A13-C2E4F7A90B61}");
    using Base = IDispatch;
    static const plat::com::InterfaceInfo& TypeInfo();
};
_COM_SMARTPTR_TYPEDEF(IHFBCommunication, IHFBCommunication::iid);

namespace hart {

constexpr CLSID CLSID_HFBCommunication = plat::com::Guid("{3C8A51E3-6F47-4B0D-9A13-C2E4F7A90B61}");
constexpr GUID LIBID_HARTTUNNELLib = plat::com::Guid("{3C8A51E1-6F47-4B0D-9A13-C2E4F7A90B61}");
constexpr GUID APPID_HartTunnel = plat::com::Guid("{3C8A51E4-6F47-4B0D-9A13-C2E4F7A90B61}");
inline constexpr const char* kProgId = "HartTunnel.HFBCommunication.1";
inline constexpr const char* kIndependentProgId = "HartTunnel.HFBCommunication";
inline constexpr const char* kClassDescription = "HFBCommunication Class";

// The name under which HartTunnel registers with the frame (StationDtm names its stations' HART
// communication alike), and its category FDT_HART.
inline constexpr const char* kCommunicationName = "Mirex HartTunnel";
inline constexpr BYTE kCommunicationCategory = 3;

// The texts of the program's version block (its English string table).
struct VersionTexts {
    static constexpr const char* internalName = "HartTunnel";
    static constexpr const char* fileDescription = "Mirex Qel/Zun Remote I/O: HART communication module ";
    static constexpr const char* companyName = "Mirex GmbH";
    static constexpr const char* fileVersion = "1, 0, 1, 0";
};

// The file name of the program, whose last-write date is the registered date; it lies beside
// the module library.
inline constexpr const char* kProgramName = "harttunnel";
inline constexpr const char* kServerLibraryName = "libHartTunnelServer.so";

const plat::com::TypeLibInfo& HartTunnelTypeLib();
const plat::com::ClassEntry& HFBCommunicationClassEntry();

// The last-write date of the file as "d.m.yyyy" (UTC, no leading zeros); empty when it cannot
// be read.
std::string FileDate(const std::string& path);
// The program beside the binary that holds this code.
std::string ProgramPath();

// Writes the registration of the local server: the application id ("AppID\{id}" = "HartTunnel",
// "AppID\HartTunnel.EXE" naming it), the ProgIDs and the class key (LocalServer32 = the program,
// its value "Library" = the module library, AppID, TypeLib) and the type library. The first
// write that fails ends it with its HRESULT. `unregister` removes them all (the keys "AppID" and
// "CLSID" themselves stay), going on past failures; the first failure is answered.
HRESULT UpdateRegistration(bool unregister, const std::string& programPath, const std::string& libraryPath);

}  // namespace hart

class CHFBCommunication final
    : public plat::com::ComObject<CHFBCommunication, plat::com::DispatchImpl<IHFBCommunication>,
                                  fdt::NotImplemented<IFbCommunication>> {
public:
    // ---- IFbCommunication
    HRESULT raw_Register() override;
    HRESULT raw_Unregister() override;
    HRESULT raw_ConnectRequest(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** ConnectInformation,
                               SAFEARRAY** AddressInformation) override;
    HRESULT raw_ConnectResponse(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) override;
    HRESULT raw_Connect(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** ConnectInformation,
                        SAFEARRAY** AddressInformation) override;
    HRESULT raw_DisconnectRequest(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) override;
    HRESULT raw_DisconnectResponse(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) override;
    HRESULT raw_Disconnect(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) override;
    HRESULT raw_Abort(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) override;
    HRESULT raw_DataExchangeRequest(IFdtContext* Context, BSTR InstanceID, BYTE InvokeID, SAFEARRAY** AddressInformation,
                                    SAFEARRAY** CommunicationData) override;
    HRESULT raw_DataExchangeResponse(IFdtContext* Context, BSTR InstanceID, BYTE InvokeID,
                                     SAFEARRAY** AddressInformation, SAFEARRAY** CommunicationData) override;
    HRESULT raw_DataExchangeSync(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation,
                                 SAFEARRAY** CommunicationData, SAFEARRAY** CommunicationDataOut) override;
    // Read, write, information report, sequence and slave-address services are not offered
    // (E_NOTIMPL from the defaults).

    // ---- Internal operations
    // The request entry: hands the request to its station's target (creating the target for a
    // connect); S_OK when it was accepted. A connect's new reference goes to `reference`, the
    // accepted request's sequence number to `sequence`.
    virtual HRESULT AynchronRequestCall(CDataContainer request, LONG* reference = nullptr, uint64_t* sequence = nullptr);
    // Looks for the answer of the key's request (method, station, reference) in the target's
    // response queue; true when found (copied into `result`). `hr` carries failures of the
    // lookup (FDT_E_COMM_NO_CONNECTION for a station without target).
    bool SearchResponse(CDataContainer& key, CDataContainer& result, HRESULT* hr);
    // Rebuilds the caller's list (same length and order, lower bound 0) and puts the reference
    // as VT_I4 into every FDT_COMMUNICATION_REFERENCE entry; true when one holds it now.
    static bool AssignHartDtmChannelNoToFdtAdressInfo(LONG reference, SAFEARRAY** addressList);
    // The reference of the list's first FDT_COMMUNICATION_REFERENCE entry (a request's address
    // list as read); 0 when there is none or no list.
    static LONG GetHartDtmChannelNoFromAdressInfo(const hart::FdtItemList& addressList);

    // Informational counters of the trace.
    unsigned ConnectCount() const { return m_connectCount; }
    unsigned FoundExchangeCount() const { return m_foundExchanges; }

private:
    HRESULT Request(FdtOperation method, IFdtContext* context, BSTR instanceId, BYTE invokeId,
                    SAFEARRAY** addressInformation, SAFEARRAY** communicationData, LONG* reference,
                    uint64_t* sequence = nullptr);
    HRESULT ExchangeRequest(IFdtContext* context, BSTR instanceId, BYTE invokeId, SAFEARRAY** addressInformation,
                            SAFEARRAY** communicationData, uint64_t* sequence);
    HRESULT Response(FdtOperation method, IFdtContext* context, BSTR instanceId, SAFEARRAY** addressInformation,
                     SAFEARRAY** communicationData);
    HRESULT Register(bool unregister);

    std::atomic<unsigned> m_connectCount{0};
    std::atomic<unsigned> m_foundExchanges{0};
};
