#pragma once
// CDataContainer: one FDT communication request inside HartTunnel, with its age and lifetime,
// its progress state and, once a dispatcher has run it, the answer and the result.
//
// Containers travel by value between threads: every copy is deep and owns its strings, lists
// and arrays (the address and connect lists are held as their values); only the caller's
// context is shared, with a reference of each copy's own. A container has no lock of its own.
//
// The age runs on the installed clock's ticks (plat::g_clock, steady); the creation time as a
// file time (100-ns intervals since 1601, UTC) serves the trace only. A copy carries both.

#include <cstdint>
#include <string>

#include "hartTunnel/SafeArray.h"

class CDispatchAsy;

// The FDT operation of a request, in the order of the IFbCommunication methods.
enum FdtOperation : int32_t {
    foRegister = 0,
    foUnregister,
    foConnectRequest,
    foConnectResponse,
    foConnect,
    foDisconnectRequest,
    foDisconnectResponse,
    foDisconnect,
    foAbort,
    foReadRequest,
    foReadResponse,
    foReadSync,
    foWriteRequest,
    foWriteResponse,
    foWriteSync,
    foDataExchangeRequest,
    foDataExchangeResponse,
    foDataExchangeSync,
    foInformationReport,
    foSequenceBegin,
    foSequenceEnd,
};

// Progress or failure of a request; 3 to 5 name the step at which a request stopped.
enum ContainerState : int32_t {
    mdAsynchron = 0,
    mdSynchron,
    mdTimeouted,
    mdDPV1ConnectFailed,
    mdHARTConnectFailed,
    mdDataExchangeFailed,
};

// "foConnectRequest", "mdTimeouted"; "unknown" for a value without a name.
const char* OperationName(FdtOperation method);
const char* StateName(ContainerState state);

class CDataContainer {
public:
    // An empty container (the one that receives a found response): created now, lifetime 0,
    // method foRegister, state mdAsynchron, no context, strings, lists or arrays.
    CDataContainer();
    // A request. Strings and lists are copied (a null string or list pointer, or a pointer to a
    // null array, gives none), the context gets a reference. A copy that fails is traced at
    // level 4 and throws _com_error (E_INVALIDARG for a list of the wrong kind),
    // so that the caller refuses the request.
    CDataContainer(uint32_t lifetimeMs, FdtOperation method, ContainerState state, IFdtContext* context,
                   BSTR instanceId, BSTR rioInstanceId, BSTR referenceName, BYTE invokeId,
                   SAFEARRAY** connectInformation, SAFEARRAY** addressInformation, SAFEARRAY** communicationData,
                   CDispatchAsy* dispatcher);
    // Deep copies of every field, creation time and lifetime included. A copy that fails is
    // traced at level 4 and throws _com_error; an assignment that fails leaves the target as it
    // was. Self-assignment is harmless.
    CDataContainer(const CDataContainer& source);
    CDataContainer& operator=(const CDataContainer& source);
    CDataContainer(CDataContainer&& source) noexcept = default;
    CDataContainer& operator=(CDataContainer&& source) noexcept = default;
    ~CDataContainer() = default;

    // The assignment as an HRESULT: S_OK, or the failure (the target then stays as it was).
    HRESULT Assign(const CDataContainer& source) noexcept;
    void swap(CDataContainer& other) noexcept;

    // True when the lifetime is not 0 and more than the lifetime has passed since creation.
    bool IsOutdated() const;
    // Same method, RioInstanceID, reference name and communication reference (traced at
    // level 5 when true); InstanceID, InvokeID, age and data are not compared.
    bool IsSameRequest(const CDataContainer& other) const;
    // The low byte of the value of the first FDT_COMMANDNUMBER entry of the address list.
    // E_INVALIDARG when the list holds none (traced at level 4), the conversion's HRESULT when
    // its value is no number.
    HRESULT GetHartCommand(BYTE* command) const;
    // Writes the request's data at level 1.
    void TraceData() const;
    // The system time as a file time (100-ns intervals since 1601, UTC).
    static uint64_t Now();

    FdtOperation GetMethod() const { return m_method; }
    ContainerState GetState() const { return m_state; }
    void SetState(ContainerState state) { m_state = state; }
    IFdtContext* GetContext() const { return m_context; }
    const std::u16string& GetInstanceID() const { return m_instanceId; }
    const std::u16string& GetRioInstanceID() const { return m_rioInstanceId; }
    void SetRioInstanceID(std::u16string id) { m_rioInstanceId = std::move(id); }
    const std::u16string& GetReferenceName() const { return m_referenceName; }
    void SetReferenceName(std::u16string name) { m_referenceName = std::move(name); }
    BYTE GetInvokeID() const { return m_invokeId; }
    const hart::FdtItemList& GetConnectInformation() const { return m_connectInformation; }
    const hart::FdtItemList& GetAddressInformation() const { return m_addressInformation; }
    // The request data on entry, the HART answer after the dispatcher has run.
    hart::CSafeArray& CommunicationData() { return m_communicationData; }
    const hart::CSafeArray& CommunicationData() const { return m_communicationData; }
    CDispatchAsy* GetDispatcher() const { return m_dispatcher; }
    void SetDispatcher(CDispatchAsy* dispatcher) { m_dispatcher = dispatcher; }
    HRESULT GetResult() const { return m_result; }
    void SetResult(HRESULT result) { m_result = result; }
    int32_t GetComRef() const { return m_comRef; }
    void SetComRef(int32_t comRef) { m_comRef = comRef; }
    // The number HartTunnel gave the request when it accepted it (0 before): the answer a
    // Response hands back is the one of the caller's outstanding request.
    uint64_t GetSequence() const { return m_sequence; }
    void SetSequence(uint64_t sequence) { m_sequence = sequence; }
    // Drops the copy of the caller's address list.
    void ClearAddressInformation() { m_addressInformation.reset(); }
    uint64_t GetCreationTime() const { return m_creationTime; }
    uint64_t GetCreationTick() const { return m_creationTick; }
    uint32_t GetLifetimeMs() const { return m_lifetimeMs; }

private:
    struct CopyTag {};
    CDataContainer(const CDataContainer& source, CopyTag);

    uint64_t m_creationTime = 0;  // file time, for the trace
    uint64_t m_creationTick = 0;  // plat::g_clock tick, for the age
    uint32_t m_lifetimeMs = 0;
    FdtOperation m_method = foRegister;
    ContainerState m_state = mdAsynchron;
    IFdtContextPtr m_context;
    std::u16string m_instanceId;
    std::u16string m_rioInstanceId;
    std::u16string m_referenceName;
    BYTE m_invokeId = 0;
    hart::FdtItemList m_connectInformation;
    hart::FdtItemList m_addressInformation;
    hart::CSafeArray m_communicationData;
    CDispatchAsy* m_dispatcher = nullptr;  // not owned
    HRESULT m_result = S_OK;
    int32_t m_comRef = 0;
    uint64_t m_sequence = 0;
};

inline void swap(CDataContainer& a, CDataContainer& b) noexcept { a.swap(b); }
