/*
 * Holds one communication request as a value that can be copied, compared, aged and traced. Copy
 * construction and assignment both go through the private tagged constructor, and assignment then
 * swaps the finished copy in, so a failed copy never leaves a half-changed target. Failures inside
 * travel as exceptions, which Assign and GetHartCommand turn into HRESULTs for callers that cannot
 * take a throw. Two clocks are read at creation: the steady tick decides the age, the system time
 * appears only in the trace.
 */
#include "hartTunnel/DataContainer.h"

#include <chrono>

#include "hartTunnel/DumpTrace.h"
#include "platform/base/Clock.h"

namespace {

constexpr const char* kDataContainerLocation = "CDContainer";
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;

// Indexed by the value of FdtOperation, so a new operation needs its name at the same position.
constexpr const char* kOperationNames[] = {
    "foRegister",          "foUnregister",           "foConnectRequest",       "foConnectResponse",
    "foConnect",           "foDisconnectRequest",    "foDisconnectResponse",   "foDisconnect",
    "foAbort",             "foReadRequest",          "foReadResponse",         "foReadSync",
    "foWriteRequest",      "foWriteResponse",        "foWriteSync",            "foDataExchangeRequest",
    "foDataExchangeResponse", "foDataExchangeSync",  "foInformationReport",    "foSequenceBegin",
    "foSequenceEnd",
};
// Indexed by the value of ContainerState, in the same order as the enum.
constexpr const char* kStateNames[] = {
    "mdAsynchron", "mdSynchron", "mdTimeouted", "mdDPV1ConnectFailed", "mdHARTConnectFailed", "mdDataExchangeFailed",
};

// The array's length is deduced from the argument, so the bound follows the table. The test for
// negative values comes first because the cast would turn them into huge indexes.
template <size_t N>
const char* NameOf(const char* const (&names)[N], int32_t value) {
    return value >= 0 && size_t(value) < N ? names[value] : "unknown";
}

}  // namespace

const char* OperationName(FdtOperation method) { return NameOf(kOperationNames, method); }
const char* StateName(ContainerState state) { return NameOf(kStateNames, state); }

CDataContainer::CDataContainer() : m_creationTime(Now()), m_creationTick(plat::g_clock.Get().TickMs()) {}

CDataContainer::CDataContainer(uint32_t lifetimeMs, FdtOperation method, ContainerState state, IFdtContext* context,
                               BSTR instanceId, BSTR rioInstanceId, BSTR referenceName, BYTE invokeId,
                               SAFEARRAY** connectInformation, SAFEARRAY** addressInformation,
                               SAFEARRAY** communicationData, CDispatchAsy* dispatcher) try
    : m_creationTime(Now()),
      m_creationTick(plat::g_clock.Get().TickMs()),
      m_lifetimeMs(lifetimeMs),
      m_method(method),
      m_state(state),
      m_context(context),
      m_instanceId(hart::TextOf(instanceId)),
      m_rioInstanceId(hart::TextOf(rioInstanceId)),
      m_referenceName(hart::TextOf(referenceName)),
      m_invokeId(invokeId),
      m_communicationData(hart::CSafeArray::CopyOf(communicationData ? *communicationData : nullptr)),
      m_dispatcher(dispatcher) {
    // The lists are read in the body because their readers report by HRESULT; Check turns a
    // failure into the exception handled below.
    plat::com::Check(hart::ReadConnectList(connectInformation ? *connectInformation : nullptr, m_connectInformation));
    plat::com::Check(hart::ReadAddressList(addressInformation ? *addressInformation : nullptr, m_addressInformation));
} catch (const _com_error& e) {
    // A handler of a constructor's function try block rethrows by itself when it ends, so the
    // caller gets the exception and no object. The members are already destroyed here and must not
    // be used.
    hart::TraceComError("CDataContainer::CDataContainer", e.Error(), kDataContainerLocation, __LINE__);
} catch (...) {
    hart::TraceUnspecifiedError("CDataContainer::CDataContainer()", kDataContainerLocation, __LINE__);
}

// Copies without tracing, so that the copy constructor and the assignment can each report a
// failure under their own name. Every field has to be listed: one left out would compile and
// silently take its default value in each copy.
CDataContainer::CDataContainer(const CDataContainer& source, CopyTag)
    : m_creationTime(source.m_creationTime),
      m_creationTick(source.m_creationTick),
      m_lifetimeMs(source.m_lifetimeMs),
      m_method(source.m_method),
      m_state(source.m_state),
      m_context(source.m_context),
      m_instanceId(source.m_instanceId),
      m_rioInstanceId(source.m_rioInstanceId),
      m_referenceName(source.m_referenceName),
      m_invokeId(source.m_invokeId),
      m_connectInformation(source.m_connectInformation),
      m_addressInformation(source.m_addressInformation),
      m_communicationData(source.m_communicationData),
      m_dispatcher(source.m_dispatcher),
      m_result(source.m_result),
      m_comRef(source.m_comRef),
      m_sequence(source.m_sequence) {}

// Delegates inside a function try block, so a failure in any member's copy is traced here and then
// rethrown without an explicit throw.
CDataContainer::CDataContainer(const CDataContainer& source) try : CDataContainer(source, CopyTag{}) {
} catch (const _com_error& e) {
    hart::TraceComError("CDataContainer::CDataContainer(...)", e.Error(), kDataContainerLocation, __LINE__);
} catch (...) {
    hart::TraceUnspecifiedError("CDataContainer::CDataContainer(const CDataContainer& rSourceContainer)", kDataContainerLocation,
                                __LINE__);
}

CDataContainer& CDataContainer::operator=(const CDataContainer& source) {
    try {
        // All that can fail happens on this local copy, before the target is touched. Assigning a
        // container to itself merely copies it and swaps equal contents.
        CDataContainer copy(source, CopyTag{});
        // The old contents move into the local copy and are released when it goes out of scope.
        swap(copy);
    } catch (const _com_error& e) {
        hart::TraceComError("CDataContainer::Operator=", e.Error(), kDataContainerLocation, __LINE__);
        // Needed here, unlike in the constructors: without it the function would go on to return
        // as if the assignment had worked.
        throw;
    } catch (...) {
        hart::TraceUnspecifiedError("CDataContainer::operator=(const CDataContainer& x)", kDataContainerLocation, __LINE__);
        throw;
    }
    return *this;
}

// Adds no trace of its own, since operator= has already written one. An exception other than
// _com_error, such as a failed string allocation, comes back as E_FAIL.
HRESULT CDataContainer::Assign(const CDataContainer& source) noexcept {
    try {
        *this = source;
        return S_OK;
    } catch (const _com_error& e) {
        return e.Error();
    } catch (...) {
        return E_FAIL;
    }
}

// Assignment depends on this list being complete: a field missing here would keep the target's old
// value.
void CDataContainer::swap(CDataContainer& other) noexcept {
    using std::swap;
    // The using declaration above is required, because without it the name would find this member
    // function, which takes one argument. It also lets a type's own swap be chosen over the std
    // one.
    swap(m_creationTime, other.m_creationTime);
    swap(m_creationTick, other.m_creationTick);
    swap(m_lifetimeMs, other.m_lifetimeMs);
    swap(m_method, other.m_method);
    swap(m_state, other.m_state);
    swap(m_context, other.m_context);
    swap(m_instanceId, other.m_instanceId);
    swap(m_rioInstanceId, other.m_rioInstanceId);
    swap(m_referenceName, other.m_referenceName);
    swap(m_invokeId, other.m_invokeId);
    swap(m_connectInformation, other.m_connectInformation);
    swap(m_addressInformation, other.m_addressInformation);
    m_communicationData.swap(other.m_communicationData);
    swap(m_dispatcher, other.m_dispatcher);
    swap(m_result, other.m_result);
    swap(m_comRef, other.m_comRef);
    swap(m_sequence, other.m_sequence);
}

bool CDataContainer::IsOutdated() const {
    // A lifetime of 0 means that the request does not expire.
    if (m_lifetimeMs == 0) return false;
    const uint64_t now = plat::g_clock.Get().TickMs();
    // The first test keeps the unsigned difference from wrapping. The limit itself still counts as
    // in time: created at tick 5000 with a lifetime of 1000, the container is current at 6000 and
    // outdated at 6001.
    return now > m_creationTick && now - m_creationTick > m_lifetimeMs;
}

// State, result and sequence number are left out as well, so a request and its answered copy still
// match as long as these four fields agree.
bool CDataContainer::IsSameRequest(const CDataContainer& other) const {
    const bool same = m_method == other.m_method && m_rioInstanceId == other.m_rioInstanceId &&
                      m_referenceName == other.m_referenceName && m_comRef == other.m_comRef;
    if (same) DumpTrace(5, nullptr, 0, "== Container ident.\r\n");
    return same;
}

HRESULT CDataContainer::GetHartCommand(BYTE* command) const {
    if (!command) return E_POINTER;
    try {
        if (m_addressInformation) {
            for (const hart::FdtItem& item : *m_addressInformation) {
                // The first entry of this type decides; if its value cannot be converted, later
                // ones are not tried.
                if (item.type != FDT_COMMANDNUMBER) continue;
                _variant_t number;
                // Converts into a separate variant, so the stored list stays unchanged. A failed
                // conversion throws and leaves through the handler below with its HRESULT, and
                // `command` is not written.
                plat::com::Check(VariantChangeType(&number, &item.value, 0, VT_I4));
                *command = BYTE(number.lVal & 0xFF);
                return S_OK;
            }
        }
        // Reached both when there is no address list and when the list has no such entry.
        DumpTrace(4, kDataContainerLocation, __LINE__,
                  "*** Error: Function 'CDataContainer::GetHartCommand': No FDT_COMMANDNUMBER in AddressInformation!\n");
        return E_INVALIDARG;
    } catch (const _com_error& e) {
        hart::TraceComError("CDataContainer::GetHartCommand", e.Error(), kDataContainerLocation, __LINE__);
        return e.Error();
    } catch (...) {
        hart::TraceUnspecifiedError("CDataContainer::GetHartCommand", kDataContainerLocation, __LINE__);
        return E_FAIL;
    }
}

void CDataContainer::TraceData() const {
    const uint64_t now = plat::g_clock.Get().TickMs();
    // Signed, so that the remaining lifetime can go below zero: a lifetime of 1000 at an age of
    // 1500 is traced as -500. A container with lifetime 0 shows its negated age.
    const int64_t age = now > m_creationTick ? int64_t(now - m_creationTick) : 0;
    DumpTrace(1, nullptr, 0,
              "CDC-DATA: \n Method: %s,\n InstanceID: %S,\n RioInstanceID: %S,\n Description: %s,\n "
              "ConstructionTime: %lld,\n Remaining lifetime: %lld \n",
              OperationName(m_method), m_instanceId.c_str(), m_rioInstanceId.c_str(), StateName(m_state),
              static_cast<long long>(m_creationTime), static_cast<long long>(int64_t(m_lifetimeMs) - age));
}

uint64_t CDataContainer::Now() {
    using namespace std::chrono;
    // The clock's own tick length depends on the platform, so the time is brought to nanoseconds
    // first and then divided into 100-ns steps.
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    // Shifts the count to the 1601 epoch: one second after the start of 1970 adds 10000000 steps
    // and gives 116444736010000000.
    return kFileTimeOf1970 + uint64_t(since1970);
}
