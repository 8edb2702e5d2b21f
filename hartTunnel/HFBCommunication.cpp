/*
 * Offers connect, disconnect and data exchange over a HART tunnel as pairs of request and response
 * calls, and builds the synchronous calls by polling those pairs. A request is checked, packed
 * into a container, assigned to the target of its station under the target lock and started as a
 * pass of that target's dispatcher. The response call builds a key from its own arguments and
 * takes the matching answer from the target's response queue, or says busy when there is none yet.
 * A connect creates the target and writes its reference into the caller's address list; later
 * requests have to bring that reference back.
 */
#include "hartTunnel/HFBCommunication.h"

#include <optional>

#include "hartTunnel/Connect.h"
#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/ExeModule.h"
#include "hartTunnel/QueueManager.h"
#include "hartTunnel/Target.h"
#include "hartTunnel/Timing.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"

// ---- Identity ----

namespace {

constexpr const char* kHFBCommunicationLocation = "HFBCommunication";
// raw_DataExchangeSync has no invoke id parameter, so its requests carry this fixed one.
constexpr BYTE kSyncInvokeId = 48;

// Declared ahead because the tables refer to each other: the interface entry points to the type
// library, and the library to the interface list.
extern const plat::com::TypeLibInfo kTypeLib;
const plat::com::InterfaceInfo kInterface = {"IHFBCommunication", IHFBCommunication::iid, "IHFBCommunication Interface",
                                             nullptr, 0, &kTypeLib};
const plat::com::InterfaceInfo* const kInterfaces[] = {&kInterface};
const plat::com::CoClassInfo kClasses[] = {{"HFBCommunication", hart::CLSID_HFBCommunication, hart::kClassDescription}};
const plat::com::TypeLibInfo kTypeLib = {
    "HARTTUNNELLib", hart::LIBID_HARTTUNNELLib, 1, 0, "HartTunnel 1.0 Type Library", kInterfaces, 1, kClasses, 1};

// Time and pauses come from the same replaceable clock, so the limits of the polling loops are
// measured on the clock they sleep on.
uint64_t Tick() { return plat::g_clock.Get().TickMs(); }
void Pause(uint32_t ms) { plat::g_clock.Get().Sleep(ms); }

// A caller's address list as HartTunnel takes it: none, or a one-dimensional array of
// IFdtAddress objects (else E_INVALIDARG) whose reference entries hold VT_I4 values (else
// FDT_E_COMM_INVALID_COMM_REF). `hasReference` tells whether there is a reference entry.
HRESULT CheckAddressList(SAFEARRAY** list, bool* hasReference = nullptr) {
    // Cleared before anything can fail, so the caller never reads an old value after an error.
    if (hasReference) *hasReference = false;
    hart::FdtItemList items;
    const HRESULT hr = hart::ReadAddressList(list ? *list : nullptr, items);
    // Whatever is wrong with the array reads as a bad argument to the caller; running out of
    // memory alone keeps its own code.
    if (FAILED(hr)) return hr == E_OUTOFMEMORY ? hr : E_INVALIDARG;
    // No list is acceptable at this point. A connect is turned down later because `hasReference`
    // stayed false, and other requests then carry reference 0.
    if (!items) return S_OK;
    for (const hart::FdtItem& item : *items) {
        if (item.type != FDT_COMMUNICATION_REFERENCE) continue;
        // The type must match exactly: a reference given as VT_I2 or as text is refused, even when
        // its value would be right. This lets the later code read `lVal` without converting.
        if (item.value.vt != VT_I4) return FDT_E_COMM_INVALID_COMM_REF;
        if (hasReference) *hasReference = true;
    }
    return S_OK;
}

// The targets of a station, found under the target lock.
struct StationTargets {
    std::shared_ptr<CTarget> regular;
    std::shared_ptr<CTarget> parallel;
};
StationTargets FindTargets(const std::u16string& station) {
    CExeModule& module = TheModule();
    StationTargets found;
    // Both lookups share one lock, so the pair fits together: no target can be added or removed
    // between them. The lock is re-entrant, which AynchronRequestCall needs because it already
    // holds it here. The returned pointers keep the targets alive after the lock is gone.
    auto lock = module.LockTargets();
    module.m_FindTargetWithRioInstanceID(station, CTarget::kRegular, found.regular);
    module.m_FindTargetWithRioInstanceID(station, CTarget::kParallel, found.parallel);
    return found;
}

// Takes the target out of the list; it goes when its last user lets it go.
void Drop(const std::shared_ptr<CTarget>& target) {
    // A target that another thread has already taken out is simply not found, so dropping twice
    // does no harm. The caller's own pointer still holds the target, so it is not destroyed inside
    // this call.
    if (target) TheModule().RemoveTarget(target.get());
}

// Makes the request the target's current one, queues its copy and starts the pass.
HRESULT Start(CTarget& target, CDataContainer& request) {
    // The dispatcher is entered before the request is passed on, so that both the connection's
    // current request and the queued one know it.
    request.SetDispatcher(target.GetDispatcher());
    target.GetConnect()->SetDataContainer(request);
    CQueueManager& queue = target.GetConnect()->GetRequestQueue();
    if (!queue.AddElement(request)) return E_OUTOFMEMORY;
    if (!target.GetDispatcher()->StartThread()) {
        // Without a pass nobody would work on the entry, and the next pass of this target would
        // meet a request whose caller was told it had failed.
        queue.RemoveCDC(request);
        return E_FAIL;
    }
    return S_OK;
}

// The trace names of a method.
struct MethodNames {
    FdtOperation method;
    const char* raw;    // "raw_ConnectRequest"
    const char* short_; // "ConnectRequest", for the result lines
};
const MethodNames kNames[] = {
    {foConnectRequest, "raw_ConnectRequest", "ConnectRequest"},
    {foConnectResponse, "raw_ConnectResponse", "Connect"},
    {foDisconnectRequest, "raw_DisconnectRequest", "DisconnectRequest"},
    {foDisconnectResponse, "raw_DisconnectResponse", "DisconnectResponse"},
    {foDataExchangeRequest, "raw_DataExchangeRequest", "DataExchangeRequest"},
    {foDataExchangeResponse, "raw_DataExchangeResponse", "DataExchangeResponse"},
};
// An operation that is not in the table gets the first entry, so the result can be used without a
// check. Response asks only for what ResponseOf returns, and those three are all listed.
const MethodNames& NamesOf(FdtOperation method) {
    for (const MethodNames& names : kNames)
        if (names.method == method) return names;
    return kNames[0];
}

// Anything but connect and disconnect counts as a data exchange here.
FdtOperation ResponseOf(FdtOperation request) {
    switch (request) {
        case foConnectRequest: return foConnectResponse;
        case foDisconnectRequest: return foDisconnectResponse;
        default: return foDataExchangeResponse;
    }
}

}  // namespace

const plat::com::InterfaceInfo& IHFBCommunication::TypeInfo() { return kInterface; }

namespace hart {

const plat::com::TypeLibInfo& HartTunnelTypeLib() { return kTypeLib; }

const plat::com::ClassEntry& HFBCommunicationClassEntry() {
    // Built once at the first call and kept until the process ends, so the returned reference
    // stays valid.
    static const plat::com::ClassEntry entry{&kClasses[0], kProgId, kIndependentProgId, nullptr,
                                             &CHFBCommunication::CreateInstance};
    return entry;
}

}  // namespace hart

// ---- Request methods ----

HRESULT CHFBCommunication::Request(FdtOperation method, IFdtContext* context, BSTR instanceId, BYTE invokeId,
                                   SAFEARRAY** addressInformation, SAFEARRAY** communicationData, LONG* reference,
                                   uint64_t* sequence) {
    // Common front of the three request methods: it refuses bad arguments before a target is
    // looked up, then hands a finished container to AynchronRequestCall. Nothing is queued on any
    // error path in here.
    bool hasReference = false;
    HRESULT hr = CheckAddressList(addressInformation, &hasReference);
    // A connect needs the entry that takes its reference; without one nothing is queued.
    if (SUCCEEDED(hr) && method == foConnectRequest && !hasReference) hr = E_FAIL;
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "HartTunnel %s refused: address list (%X)\r\n", OperationName(method), unsigned(hr));
        return hr;
    }
    // The container is built inside the guard because its construction can throw; the optional
    // lets it outlive the lambda and be moved on afterwards.
    std::optional<CDataContainer> request;
    hr = hart::GuardedCall("CHFBCommunication::AynchronRequestCall", kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        request.emplace(hart::timing::kRequestLifetimeMs, method, mdAsynchron, context, instanceId, nullptr, nullptr,
                        invokeId, nullptr, addressInformation, communicationData, nullptr);
        if (method != foDataExchangeRequest) return S_OK;
        // A data exchange names its HART command.
        BYTE command = 0;
        // The byte itself is not used. The call serves as a check, so that data without a readable
        // HART command is refused now and not in the middle of a pass.
        return request->GetHartCommand(&command);
    });
    if (FAILED(hr)) return hr;
    return AynchronRequestCall(std::move(*request), reference, sequence);
}

// Resolves the station first, then decides under the target lock. Without a target only a connect
// is accepted; with one, a connect is refused and other requests need the matching reference. A
// busy target accepts just a disconnect or abort, which gets a parallel target. The loop exists
// because reading the station data gives up the lock, after which the whole decision has to be
// made again.
HRESULT CHFBCommunication::AynchronRequestCall(CDataContainer request, LONG* reference, uint64_t* sequence) {
    // Targets that leave the list go after the lock is released.
    std::vector<std::shared_ptr<CTarget>> leaving;
    return hart::GuardedCall("CHFBCommunication::AynchronRequestCall", kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        BSTR station = nullptr;
        BSTR referenceName = nullptr;
        IFbCommunication* master = nullptr;
        _bstr_t instanceId(request.GetInstanceID().c_str());
        HRESULT hr = CExeModule::GetIFBCommunicationPtr(request.GetContext(), instanceId, &station, &referenceName, &master);
        // The second argument false makes the _bstr_t take over the text instead of copying it.
        // This happens before `hr` is checked, so the texts are freed on each way out, including
        // the failed lookup.
        _bstr_t stationText(station, false);
        _bstr_t referenceText(referenceName, false);
        // The dispatcher gets a channel of its own.
        if (master) master->Release();
        if (FAILED(hr)) return hr;
        request.SetRioInstanceID(hart::TextOf(stationText));
        request.SetReferenceName(hart::TextOf(referenceText));
        const FdtOperation method = request.GetMethod();
        const std::u16string& rio = request.GetRioInstanceID();

        CExeModule& module = TheModule();
        // What a new connection needs from the frame is read without the target lock (a slow
        // frame would hold up every station, and the frame's store may activate objects); the
        // decision is then taken again under the lock.
        std::optional<CConnect::StationData> stationData;
        HRESULT stationRead = S_OK;
        // A new connection from the station's data; S_FALSE (the lock released) when they are
        // still to be read.
        const auto NewConnection = [&](std::unique_lock<std::recursive_mutex>& lock,
                                       std::unique_ptr<CConnect>& connection) -> HRESULT {
            if (!stationData) {
                lock.unlock();
                // Filled before the read, so the next round finds it set even when the read
                // failed; the station is read at most once per request.
                stationData.emplace();
                // The result is stored and not returned at once. Another request may have
                // connected the station meanwhile, and then the next round answers from that
                // target instead.
                stationRead = CConnect::ReadStation(request, *stationData);
                return S_FALSE;
            }
            if (FAILED(stationRead)) return stationRead;
            return CConnect::Make(request, *stationData, connection);
        };
        for (;;) {
            auto lock = module.LockTargets();
            // Looked up anew in each round, as the list may have changed while the lock was
            // released.
            StationTargets targets = FindTargets(rio);
            std::shared_ptr<CTarget>& target = targets.regular;
            // A target whose connection was ended beside it goes once its last pass is over.
            if (target && target->IsDisconnected() && !targets.parallel &&
                (target->ClearResponseQueue() || !target->GetDispatcher()->IsRunning())) {
                leaving.push_back(module.RemoveTarget(target.get()));
                // From here on the station counts as unconnected, so a connect goes straight on to
                // make a new target in this same call, while other requests get "no connection".
                target.reset();
            }

            if (!target) {
                if (method != foConnectRequest && method != foConnect) {
                    DumpTrace(5, nullptr, 0, "HartTunnel %s refused: no connection to station %S\r\n",
                              OperationName(method), rio.c_str());
                    return FDT_E_COMM_NO_CONNECTION;
                }
                std::unique_ptr<CConnect> connection;
                hr = NewConnection(lock, connection);
                // The lock was released inside, so what was found above may be outdated; start
                // over.
                if (hr == S_FALSE) continue;
                if (FAILED(hr)) return hr;
                // Drawn only once the connection exists, so a failed connect uses up no number.
                // After Setup the first station gets 2 and the next one 3.
                const LONG comRef = module.NextComRef();
                request.SetComRef(comRef);
                request.ClearAddressInformation();
                request.SetSequence(module.NextSequence());
                auto made = std::make_shared<CTarget>(request.GetContext(), std::move(connection), rio);
                made->SetComRef(comRef);
                made->SetOutstanding(method, request.GetSequence());
                // The target is not in the list yet. If the start fails, it goes away with `made`
                // and the station stays free for another connect.
                hr = Start(*made, request);
                if (FAILED(hr)) return hr;
                // The lock has been held since the lookup, so no second connect could add a target
                // for the same station in between, and no response call sees this one before it is
                // listed.
                module.AddTarget(made);
                if (reference) *reference = comRef;
                if (sequence) *sequence = request.GetSequence();
                return S_OK;
            }

            // The station's connection is being ended beside its busy target.
            if (targets.parallel) return FDT_E_COMM_ACCESS_DENIED;
            // There is one connection per station: a second connect is refused even when it comes
            // from another device instance behind the same station.
            if (method == foConnectRequest || method == foConnect) return FDT_E_COMM_ACCESS_DENIED;
            const LONG given = GetHartDtmChannelNoFromAdressInfo(request.GetAddressInformation());
            // With a target that was given 2, a list holding 3 is refused. A list without a
            // reference entry reads as 0, which does not match either, since the references handed
            // out start at 2.
            if (given != target->GetComRef()) {
                DumpTrace(5, nullptr, 0, "*** Ung\u00fcltige Kommunikationsreferenz! Gefordert: %u Erhalten: %u:\r\n",
                          unsigned(target->GetComRef()), unsigned(given));
                return FDT_E_COMM_INVALID_COMM_REF;
            }
            request.SetComRef(given);
            if (target->GetDispatcher()->IsRunning()) {
                // Just one pass runs per target. An exchange sent while another is under way is
                // refused and not queued behind it; the caller has to fetch the first answer
                // before sending again.
                if (method != foDisconnectRequest && method != foAbort) return FDT_E_COMM_ACCESS_DENIED;
                std::unique_ptr<CConnect> connection;
                hr = NewConnection(lock, connection);
                if (hr == S_FALSE) continue;
                if (FAILED(hr)) return hr;
                request.ClearAddressInformation();
                request.SetSequence(module.NextSequence());
                auto made = std::make_shared<CTarget>(request.GetContext(), std::move(connection), rio);
                // Set before the target is listed, otherwise a lookup for the regular kind could
                // return it.
                made->SetKind(CTarget::kParallel);
                // It ends the same connection, so the reference the caller holds has to fit this
                // target as well.
                made->SetComRef(target->GetComRef());
                made->SetOutstanding(method, request.GetSequence());
                // Listed at once, so that the station's other requests are refused meanwhile; the
                // busy pass is stopped without the target lock, which other stations need.
                module.AddTarget(made);
                lock.unlock();
                // The busy pass ends first (its request answers "no connection" and it does not
                // reconnect); then its DPV1 reference is the one to close.
                if (!target->GetDispatcher()->StopThread(FDT_E_COMM_NO_CONNECTION)) {
                    // Left in the list, this target would make every later request to the station
                    // fail with access denied.
                    Drop(made);
                    return FDT_E_COMM_TIMEOUT;
                }
                // Done before the start, because the new pass closes the connection under the
                // reference it finds here.
                made->GetConnect()->TakeComRef(*target->GetConnect());
                hr = Start(*made, request);
                if (FAILED(hr)) Drop(made);
                else if (sequence) *sequence = request.GetSequence();
                return hr;
            }
            request.SetSequence(module.NextSequence());
            // Recorded before the pass starts. SearchResponse throws away answers whose number
            // differs from the recorded one, so a quick answer could otherwise be taken for a late
            // one and lost.
            target->SetOutstanding(method, request.GetSequence());
            hr = Start(*target, request);
            if (SUCCEEDED(hr) && sequence) *sequence = request.GetSequence();
            return hr;
        }
    });
}

HRESULT CHFBCommunication::raw_ConnectRequest(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** /*ConnectInformation*/,
                                              SAFEARRAY** AddressInformation) {
    const unsigned count = ++m_connectCount;
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_ConnectRequest'\r\n");
    LONG reference = 0;
    // The connect information of the caller is not passed on, and a connect carries neither invoke
    // id nor data.
    HRESULT hr = Request(foConnectRequest, Context, InstanceID, 0, AddressInformation, nullptr, &reference);
    // The caller learns its reference through its own address list, which it has to send along
    // with each later request. A connect whose reference cannot be delivered is reported as
    // failed.
    if (hr == S_OK && !AssignHartDtmChannelNoToFdtAdressInfo(reference, AddressInformation)) hr = E_FAIL;
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_ConnectRequest'\n");
    DumpTrace(5, nullptr, 0, "HartTunnel ConnectRequest: HRESULT = %X \r\n", unsigned(hr));
    DumpTrace(5, nullptr, 0, "HartTunnel ConnectRequest: Count = %u \r\n", count);
    return hr;
}

HRESULT CHFBCommunication::raw_DisconnectRequest(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_DisconnectRequest'\r\n");
    const HRESULT hr = Request(foDisconnectRequest, Context, InstanceID, 0, AddressInformation, nullptr, nullptr);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_DisconnectRequest'\n");
    DumpTrace(5, nullptr, 0, "<-- End of function  DisconnectRequest: HRESULT = %X , ID = %S \r\n", unsigned(hr),
              hart::TextOf(InstanceID).c_str());
    DumpTrace(5, nullptr, 0, "HartTunnel DisconnectRequest: %u positive DataExchangeResponses \r\n",
              m_foundExchanges.load());
    return hr;
}

HRESULT CHFBCommunication::raw_DataExchangeRequest(IFdtContext* Context, BSTR InstanceID, BYTE InvokeID,
                                                   SAFEARRAY** AddressInformation, SAFEARRAY** CommunicationData) {
    // The caller polls for the answer itself, so it does not need the sequence number.
    return ExchangeRequest(Context, InstanceID, InvokeID, AddressInformation, CommunicationData, nullptr);
}

// Shared by the asynchronous and the synchronous exchange. The sequence number goes out so that
// raw_DataExchangeSync can later stop its own pass and no other.
HRESULT CHFBCommunication::ExchangeRequest(IFdtContext* context, BSTR instanceId, BYTE invokeId,
                                           SAFEARRAY** addressInformation, SAFEARRAY** communicationData,
                                           uint64_t* sequence) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_DataExchangeRequest'\r\n");
    const HRESULT hr = Request(foDataExchangeRequest, context, instanceId, invokeId, addressInformation,
                               communicationData, nullptr, sequence);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_DataExchangeRequest'\n");
    DumpTrace(5, nullptr, 0, "HartTunnel DataExchangeRequest: HRESULT = %X \r\n", unsigned(hr));
    return hr;
}

// ---- Response methods ----

bool CHFBCommunication::SearchResponse(CDataContainer& key, CDataContainer& result, HRESULT* hr) {
    DumpTrace(1, nullptr, 0, "--> Starting function 'CHFBCommunication::SearchResponse'\n");
    bool found = false;
    std::shared_ptr<CTarget> target;
    const HRESULT outcome = hart::GuardedCall("CHFBCommunication::SearchResponse", kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        BSTR station = nullptr;
        BSTR referenceName = nullptr;
        _bstr_t instanceId(key.GetInstanceID().c_str());
        // A response call names just the device instance, so the station is resolved through the
        // frame again on each poll.
        const HRESULT lookup = CExeModule::GetRioInstanceID(key.GetContext(), instanceId, &station, &referenceName);
        _bstr_t stationText(station, false);
        _bstr_t referenceText(referenceName, false);
        // Raised after the _bstr_t objects own the texts, so nothing leaks when it throws.
        plat::com::Check(lookup);
        key.SetRioInstanceID(hart::TextOf(stationText));
        key.SetReferenceName(hart::TextOf(referenceText));
        key.SetComRef(GetHartDtmChannelNoFromAdressInfo(key.GetAddressInformation()));

        const StationTargets targets = FindTargets(key.GetRioInstanceID());
        // A disconnect sent beside a busy pass is answered in the parallel target's queue. All
        // other answers, and a disconnect of an idle target, come through the regular one.
        target = key.GetMethod() == foDisconnectRequest && targets.parallel ? targets.parallel : targets.regular;
        if (!target) {
            // Not found: the Response method answers busy, and the device manager asks again.
            DumpTrace(1, nullptr, 0, "Trace: SearchResponse: Target not found by InstanceID!\n");
            return S_OK;
        }
        CQueueManager* queue = target->GetConnect()->GetResponseQueue().LockQueue();
        // Unlocks on every way out, including the exception that Check raises when the answer
        // cannot be copied. A queue left locked would block the pass that wants to add its
        // answers.
        struct Unlock {
            CQueueManager* queue;
            ~Unlock() { queue->UnlockQueue(); }
        } unlock{queue};
        std::list<CDataContainer>& answers = queue->QueueList();
        if (answers.empty()) DumpTrace(3, nullptr, 0, "WARNING: SearchResponse: Empty ResponseQueue!\n");
        const uint64_t outstanding = target->GetOutstanding(key.GetMethod());
        for (auto it = answers.begin(); it != answers.end();) {
            if (!it->IsSameRequest(key)) {
                ++it;
                continue;
            }
            // An answer can arrive after its caller gave up. If request 7 was abandoned and 8
            // accepted since, the answer numbered 7 looks like the same request but belongs to old
            // data; it is removed and the search goes on for 8.
            if (it->GetSequence() != outstanding) {
                DumpTrace(3, nullptr, 0, "*** SearchResponse: late answer of request %u dropped (waiting for %u)\n",
                          unsigned(it->GetSequence()), unsigned(outstanding));
                it = answers.erase(it);
                continue;
            }
            DumpTrace(1, nullptr, 0, "Found matching Response in ResponseQueue: InstanceID %S\n",
                      it->GetInstanceID().c_str());
            DumpTrace(5, nullptr, 0, "Container gefunden\r\n");
            // Copied before it is erased: if the copy fails, the answer stays queued and can be
            // fetched by the next call.
            plat::com::Check(result.Assign(*it));
            // The search does not stop at the hit, so outdated answers further back in the queue
            // are cleared in the same run.
            it = answers.erase(it);
            found = true;
            const char* name = OperationName(result.GetMethod());
            switch (result.GetState()) {
                case mdAsynchron: DumpTrace(1, nullptr, 0, "### Method %s: Communication to HART succeeded!\n", name); break;
                case mdTimeouted:
                    DumpTrace(3, nullptr, 0, "*** Method %s: CDC was timeouted!\n", name);
                    // Whatever HRESULT the container held, the caller sees the time-out. The other
                    // failure states are only traced and keep the HRESULT that came with the
                    // answer.
                    result.SetResult(FDT_E_COMM_TIMEOUT);
                    break;
                case mdDPV1ConnectFailed: DumpTrace(3, nullptr, 0, "*** Method %s: DPV1-Connect failed!\n", name); break;
                case mdHARTConnectFailed: DumpTrace(3, nullptr, 0, "*** Method %s: HART-Connect failed!\n", name); break;
                case mdDataExchangeFailed: DumpTrace(3, nullptr, 0, "*** Method %s: DataExchange failed!\n", name); break;
                default:
                    if (int(result.GetState()) == 6) DumpTrace(3, nullptr, 0, "*** Method %s: DPV1-Abort!\n", name);
                    else DumpTrace(3, nullptr, 0, "*** Method %s: No switch!\n", name);
                    break;
            }
        }
        if (!found)
            DumpTrace(1, nullptr, 0, "Cannot find matching Response in ResponseQueue for CDC with InstanceID %S\n",
                      key.GetRioInstanceID().c_str());
        return S_OK;
    });
    if (hr) *hr = outcome;
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::SearchResponse'\r\n");
    DumpTrace(5, nullptr, 0, "<-- End of function 'CHFBCommunication::SearchResponse' Target = %X; ComRef = %u\r\n",
              static_cast<const void*>(target.get()), unsigned(target ? target->GetComRef() : 0));
    return found;
}

// Common part of the three response methods. `method` is the request's operation, not the
// response's, since the key has to match the request as it was queued. Besides fetching the answer
// it does the housekeeping of the target list, so a connect or disconnect is finished only when
// its answer has been fetched.
HRESULT CHFBCommunication::Response(FdtOperation method, IFdtContext* context, BSTR instanceId,
                                    SAFEARRAY** addressInformation, SAFEARRAY** communicationData) {
    const MethodNames& names = NamesOf(ResponseOf(method));
    HRESULT hr = CheckAddressList(addressInformation);
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "HartTunnel %s refused: address list (%X)\r\n", names.short_, unsigned(hr));
        return hr;
    }
    // Slows down a client that asks in a tight loop. In raw_DataExchangeSync this pause comes on
    // top of the loop's own.
    if (method == foDataExchangeRequest) Pause(hart::timing::kReadPollMs);
    hr = hart::GuardedCall((std::string("CHFBCommunication::") + names.raw).c_str(), kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        // The key is used for comparing only and is not queued, so it has a lifetime of 0, no data
        // and no invoke id.
        CDataContainer key(0, method, mdAsynchron, context, instanceId, nullptr, nullptr, 0, nullptr, addressInformation,
                           nullptr, nullptr);
        CDataContainer result;
        HRESULT searched = S_OK;
        if (!SearchResponse(key, result, &searched)) {
            if (FAILED(searched)) return searched;
            DumpTrace(1, nullptr, 0, "CHFBCommunication::%s returns FDT_E_COMM_BUSY!\n", names.raw);
            return FDT_E_COMM_BUSY;
        }
        const HRESULT answer = result.GetResult();
        // SearchResponse does not return its target, so the pair is looked up again by the station
        // it wrote into the key.
        const StationTargets targets = FindTargets(key.GetRioInstanceID());
        switch (method) {
            case foConnectRequest:
                // A target whose connect failed is of no use, and as long as it stayed listed, a
                // new connect to the station would get access denied.
                if (FAILED(answer)) Drop(targets.regular);
                break;
            case foDisconnectRequest:
                // A failed disconnect is traced, but the target is removed all the same; the
                // caller counts as disconnected either way.
                if (answer != S_OK)
                    DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                              "*** Error: 'CHFBCommunication::raw_DisconnectResponse'\n HRESULT=%lx\n, slave will be "
                              "disconnected!",
                              unsigned(answer));
                if (targets.parallel) {
                    Drop(targets.parallel);
                    // The regular target stays listed, only marked, because its last pass may
                    // still be ending. The next request to the station removes it in
                    // AynchronRequestCall once that pass is over.
                    if (targets.regular) targets.regular->SetDisconnected(true);
                } else {
                    Drop(targets.regular);
                }
                break;
            default:
                if (communicationData) {
                    // The array is an in/out argument: an old one is freed first so that it does
                    // not leak, and the pointer is null when the answer brings no data. The new
                    // array belongs to the caller.
                    if (*communicationData) SafeArrayDestroy(*communicationData);
                    *communicationData = nullptr;
                    if (result.CommunicationData()) *communicationData = hart::CSafeArray(result.CommunicationData()).Detach();
                }
                // Counts each exchange answer handed out, whatever its HRESULT;
                // raw_DisconnectRequest traces the total. A failed exchange leaves the target
                // listed, so the caller can try again on the same connection.
                ++m_foundExchanges;
                break;
        }
        return answer;
    }, [method](HRESULT caught) {
        // Runs only after an exception. The normal result of a disconnect is traced by
        // raw_DisconnectResponse.
        if (method == foDisconnectRequest)
            DumpTrace(5, nullptr, 0, "HartTunnel DisconnectResponse: HRESULT = %X \r\n", unsigned(caught));
    });
    return hr;
}

HRESULT CHFBCommunication::raw_ConnectResponse(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_ConnectResponse'\r\n");
    const HRESULT hr = Response(foConnectRequest, Context, InstanceID, AddressInformation, nullptr);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_ConnectResponse'\n");
    DumpTrace(5, nullptr, 0, "HartTunnel Connect: HRESULT = %X \r\n", unsigned(hr));
    return hr;
}

HRESULT CHFBCommunication::raw_DisconnectResponse(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_DisconnectResponse'\n");
    DumpTrace(5, nullptr, 0, "--> Start of function  DisconnectResponse\r\n");
    const HRESULT hr = Response(foDisconnectRequest, Context, InstanceID, AddressInformation, nullptr);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_DisconnectResponse'\n");
    DumpTrace(5, nullptr, 0, "<-- End of function  DisconnectResponse: HRESULT = %X , ID = %S \r\n", unsigned(hr),
              hart::TextOf(InstanceID).c_str());
    return hr;
}

HRESULT CHFBCommunication::raw_DataExchangeResponse(IFdtContext* Context, BSTR InstanceID, BYTE /*InvokeID*/,
                                                    SAFEARRAY** AddressInformation, SAFEARRAY** CommunicationData) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_DataExchangeResponse'\r\n");
    const HRESULT hr = Response(foDataExchangeRequest, Context, InstanceID, AddressInformation, CommunicationData);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_DataExchangeResponse'\n");
    DumpTrace(5, nullptr, 0, "HartTunnel DataExchangeResponse: HRESULT = %X \r\n", unsigned(hr));
    return hr;
}

// ---- Synchronous methods ----

HRESULT CHFBCommunication::raw_Connect(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** ConnectInformation,
                                       SAFEARRAY** AddressInformation) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_Connect'\r\n");
    // This replaces the caller's address list by one with the new reference in it, and the polling
    // below passes that list on.
    HRESULT hr = raw_ConnectRequest(Context, InstanceID, ConnectInformation, AddressInformation);
    if (FAILED(hr)) {
        DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                  "*** Error: 'CHFBCommunication::raw_Connect: NoRequest'\n HRESULT=%lx\n, slave will be disconnected!",
                  unsigned(hr));
        return hr;
    }
    // The request's lifetime bounds the wait: the watchdog answers it then at the latest.
    const uint64_t start = Tick();
    do {
        Pause(hart::timing::kReadPollMs);
        hr = raw_ConnectResponse(Context, InstanceID, AddressInformation);
        // Changing busy into the time-out also ends the loop, since the condition below repeats on
        // busy alone. Any other answer, good or bad, is returned as it came.
        if (hr == FDT_E_COMM_BUSY && Tick() - start > hart::timing::kConnectLimitMs) hr = FDT_E_COMM_TIMEOUT;
    } while (hr == FDT_E_COMM_BUSY);
    if (FAILED(hr))
        DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                  "*** Error: 'CHFBCommunication::raw_Connect: Response'\n HRESULT=%lx\n, slave will be disconnected!",
                  unsigned(hr));
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_Connect'\n");
    return hr;
}

HRESULT CHFBCommunication::raw_Disconnect(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    DumpTrace(5, nullptr, 0, "--> Start of function  raw_Disconnect\r\n");
    DumpTrace(1, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_Disconnect'\n");
    // Sent to a busy target, this returns only after the running pass was stopped, so the call can
    // take longer than the polling below.
    HRESULT hr = raw_DisconnectRequest(Context, InstanceID, AddressInformation);
    if (FAILED(hr)) {
        DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                  "*** Error: 'CHFBCommunication::raw_Disconnect: NoRequest'\n HRESULT=%lx\n, slave will be disconnected!",
                  unsigned(hr));
        return hr;
    }
    hr = hart::GuardedCall("CHFBCommunication::raw_Disconnect", kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        HRESULT answer = S_OK;
        const uint64_t start = Tick();
        do {
            // The pause comes before the question, so even a disconnect that is answered at once
            // takes one poll interval.
            Pause(hart::timing::kDisconnectPollMs);
            answer = raw_DisconnectResponse(Context, InstanceID, AddressInformation);
        } while (answer == FDT_E_COMM_BUSY && Tick() - start <= hart::timing::kDisconnectLimitMs);
        // Response removes the target only when an answer was found. If none came for so long, the
        // target is taken out here, otherwise the station could not be connected again. A failure
        // that comes quickly skips this, and the caller still gets the last answer, busy for
        // example.
        if (answer != S_OK && Tick() - start > hart::timing::kPollWindowMs) {
            DumpTrace(5, nullptr, 0,
                      "*** Error: 'CHFBCommunication::raw_Disconnect: Response'\n HRESULT=%lx\n, slave will be disconnected!",
                      unsigned(FDT_E_COMM_TIMEOUT));
            BSTR station = nullptr;
            BSTR referenceName = nullptr;
            if (SUCCEEDED(CExeModule::GetRioInstanceID(Context, InstanceID, &station, &referenceName))) {
                const StationTargets targets = FindTargets(hart::TextOf(station));
                // When there is a parallel target, it is the one that carries the unanswered
                // disconnect.
                Drop(targets.parallel ? targets.parallel : targets.regular);
            }
            // Both are freed whether or not the lookup worked; after a failure they are still
            // null, which SysFreeString accepts.
            SysFreeString(station);
            SysFreeString(referenceName);
        }
        return answer;
    }, [](HRESULT caught) { DumpTrace(5, nullptr, 0, "HartTunnel Disconnect: HRESULT = %X \r\n", unsigned(caught)); });
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_Disconnect'\n");
    DumpTrace(5, nullptr, 0, "<-- End of function  raw_Disconnect: HRESULT = %X , ID = %S \r\n", unsigned(hr),
              hart::TextOf(InstanceID).c_str());
    return hr;
}

HRESULT CHFBCommunication::raw_Abort(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_Abort'\r\n");
    // An abort is a complete disconnect with the same polling and limits. It stops a running
    // exchange because a disconnect is accepted beside a busy pass.
    const HRESULT hr = raw_Disconnect(Context, InstanceID, AddressInformation);
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_Abort'\n");
    return hr;
}

HRESULT CHFBCommunication::raw_DataExchangeSync(IFdtContext* Context, BSTR InstanceID, SAFEARRAY** AddressInformation,
                                                SAFEARRAY** CommunicationData, SAFEARRAY** CommunicationDataOut) {
    DumpTrace(5, nullptr, 0, "--> Start of function 'CHFBCommunication::raw_DataExchangeSync'\r\n");
    uint64_t sequence = 0;
    // The sequence number is kept for the case that the answer does not come in time.
    HRESULT hr = ExchangeRequest(Context, InstanceID, kSyncInvokeId, AddressInformation, CommunicationData, &sequence);
    if (FAILED(hr)) {
        DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                  "*** Error: 'CHFBCommunication::raw_DataExchangeSync: NoRequest'\n HRESULT=%lx\n, slave will be "
                  "disconnected!",
                  unsigned(hr));
        return hr;
    }
    const uint64_t start = Tick();
    do {
        Pause(hart::timing::kPollMs);
        // Each round fetches through the ordinary response call, so an answer found here is
        // removed from the queue and the output array is replaced.
        hr = raw_DataExchangeResponse(Context, InstanceID, kSyncInvokeId, AddressInformation, CommunicationDataOut);
    } while (hr == FDT_E_COMM_BUSY && Tick() - start < hart::timing::kPollWindowMs);
    if (hr == FDT_E_COMM_BUSY) {
        // No answer in time: the caller gets the last answer, busy, and may ask again. The pass
        // of this request ends (when it still runs: not the pass of a request accepted since);
        // its answer is then the time-out.
        std::shared_ptr<CTarget> target;
        BSTR station = nullptr;
        BSTR referenceName = nullptr;
        if (SUCCEEDED(CExeModule::GetRioInstanceID(Context, InstanceID, &station, &referenceName)))
            target = FindTargets(hart::TextOf(station)).regular;
        SysFreeString(station);
        SysFreeString(referenceName);
        // The number ties the stop to this request: if its pass is over and another thread's
        // exchange runs on the target by now, that one is left alone.
        if (target && !target->GetDispatcher()->StopPass(sequence, FDT_E_COMM_TIMEOUT))
            DumpTrace(4, kHFBCommunicationLocation, __LINE__, "*** Error: 'CHFBCommunication::raw_DataExchangeSync': the pass goes on\n");
    }
    if (FAILED(hr))
        DumpTrace(4, kHFBCommunicationLocation, __LINE__,
                  "*** Error: 'CHFBCommunication::raw_DataExchangeSync: Response'\n HRESULT=%lx\n, slave will be "
                  "disconnected!",
                  unsigned(hr));
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::raw_DataExchangeSync'\n");
    DumpTrace(5, nullptr, 0, "HartTunnel DataExchangeSync: HRESULT = %X \r\n", unsigned(hr));
    return hr;
}

// ---- Address lists ----

bool CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo(LONG reference, SAFEARRAY** addressList) {
    DumpTrace(1, nullptr, 0, "--> Starting function 'CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo'\n");
    bool assigned = false;
    hart::GuardedCall("CHFBCommunication::AssignToFdtAdressInfo", kHFBCommunicationLocation, __LINE__, [&]() -> HRESULT {
        if (!addressList || !*addressList) return S_OK;
        std::vector<IFdtAddressPtr> objects;
        if (FAILED(hart::ReadAddressObjects(*addressList, objects))) plat::com::Check(E_INVALIDARG);
        // The new list is as long as the caller's.
        hart::CSafeArray rebuilt(SafeArrayCreateVector(VT_DISPATCH, 0, ULONG(objects.size())));
        if (!rebuilt) plat::com::Check(E_OUTOFMEMORY);
        for (size_t i = 0; i < objects.size(); ++i) {
            LONG at = LONG(i);
            // SafeArrayPutElement adds a reference to the object, so old and new array can both be
            // released independently.
            plat::com::Check(SafeArrayPutElement(rebuilt.Get(), &at, static_cast<IDispatch*>(objects[i].GetInterfacePtr())));
        }
        // Starts only after the new array is complete, so running out of memory leaves the
        // caller's address objects unchanged.
        for (const IFdtAddressPtr& address : objects) {
            if (address->Getm_type() != FDT_COMMUNICATION_REFERENCE) continue;
            address->Putm_address(_variant_t(reference));
            // Read back because the object belongs to the caller and may not keep what was
            // written; only a VT_I4 with the same value counts.
            const _variant_t value = address->Getm_address();
            if (value.vt == VT_I4 && value.lVal == reference) assigned = true;
        }
        // The old list is given up last, after all steps that can throw. On an earlier failure the
        // caller keeps its list.
        SafeArrayDestroy(*addressList);
        *addressList = rebuilt.Detach();
        return S_OK;
    });
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::AssignHartDtmChannelNoToFdtAdressInfo'\n");
    return assigned;
}

// Returns the value of the first reference entry, or 0 when there is no list or no such entry. As
// NextComRef starts at 2, 0 serves as "none given" and fails the comparison in
// AynchronRequestCall.
LONG CHFBCommunication::GetHartDtmChannelNoFromAdressInfo(const hart::FdtItemList& addressList) {
    DumpTrace(1, nullptr, 0, "--> Starting function 'CHFBCommunication::GetHartDtmChannelNoFromAdressInfo'\n");
    LONG reference = 0;
    if (addressList) {
        for (const hart::FdtItem& item : *addressList) {
            if (item.type != FDT_COMMUNICATION_REFERENCE) continue;
            // The lists are checked on entry: a reference entry holds VT_I4.
            if (item.value.vt == VT_I4) reference = item.value.lVal;
            // Entries after the first reference are not looked at, even if they hold another
            // number.
            break;
        }
    }
    DumpTrace(1, nullptr, 0, "<-- End of function 'CHFBCommunication::GetHartDtmChannelNoFromAdressInfo'\n");
    return reference;
}
