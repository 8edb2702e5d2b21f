/*
 * Runs the requests of one connection against an IFbCommunication master, one thread per request.
 * StartThread records which request is running and launches DispatchAsynchronThread, whose Pass
 * fetches the channel and station text and branches on the request's method. Connecting and
 * exchanging data both build on WriteHart and ReadHart, which leave the answer in the request's
 * CommunicationData and wait through Poll. The outcome is stored in the request, which is then
 * moved from the request queue to the response queue. m_cancel breaks the waits, m_threadLock
 * orders starts, stops and joins, and m_orphanLock settles with Abandon who frees the objects.
 */
#include "hartTunnel/DispatchAsy.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>

#include "hartTunnel/Connect.h"
#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/ExeModule.h"
#include "hartTunnel/QueueManager.h"
#include "hartTunnel/Timing.h"
#include "platform/base/Clock.h"
#include "platform/base/CodePage.h"

namespace {

constexpr const char* kDispatchAsyLocation = "DispatchAsy";
constexpr int kChannelAttempts = 6;
// Shared by Identify and DataExchange. In DataExchange it also fixes where the reconnect happens,
// namely after failed read number kAttempts - 1, so changing it moves that point too.
constexpr int kAttempts = 3;
// Write and read use the same id; a pass has only one of the two pending at a time.
constexpr BYTE kInvokeId = 0;

uint64_t Now() { return plat::g_clock.Get().TickMs(); }

// Both ends are inclusive. HRESULT is signed, so the failure codes compare as negative numbers
// that rise from the first constant to the last.
bool IsFdtCommError(HRESULT hr) { return hr >= FDT_E_COMM_BUSY && hr <= FDT_E_COMM_NO_REQUEST; }

// An answer of the master that is neither busy nor S_OK (S_FALSE included) is a failure: a write
// it did not confirm carried no request (the pass does not read an answer never asked for), a
// connection it did not confirm was not made, a disconnect it did not confirm not done.
HRESULT Unconfirmed(HRESULT hr, const char* call, const char* what) {
    // A real failure keeps its code, so E_ABORT or FDT_E_COMM_TIMEOUT from Poll still reaches the
    // caller. Only success codes go on to become FDT_E_COMM_FAIL, for example S_FALSE.
    if (FAILED(hr)) return hr;
    DumpTrace(5, nullptr, 0, "DPV1<-raw_%s = %X: %s\r\n", call, unsigned(hr), what);
    return FDT_E_COMM_FAIL;
}
// To be called only once the answer is known not to be S_OK: unlike the two helpers below, it
// would turn S_OK into a failure as well.
HRESULT WriteFailure(HRESULT hr) { return Unconfirmed(hr, "WriteResponse", "not written"); }
HRESULT ConnectAnswer(HRESULT hr) { return hr == S_OK ? hr : Unconfirmed(hr, "ConnectResponse", "not connected"); }
HRESULT DisconnectAnswer(HRESULT hr) {
    return hr == S_OK ? hr : Unconfirmed(hr, "DisconnectResponse", "not disconnected");
}

// The address and connect lists of one step; freed with it.
struct Lists {
    hart::CSafeArray address;
    hart::CSafeArray connect;
    // Both arrays are emptied first, so one Lists object can be built again, as DataExchange does
    // after a reconnect. The lists depend on the connection's state at the time of the call and go
    // stale when its reference changes.
    HRESULT Build(const CConnect& connection, int kind, const CDataContainer& request, BSTR station) {
        address.Reset();
        connect.Reset();
        return connection.GetAdrAndConInfo(request.GetContext(), kind, station, address.Address(), connect.Address());
    }
};

}  // namespace

// ---- Passes ----

CDispatchAsy::CDispatchAsy(CConnect& connection) : m_connection(connection) {}

// Members are destroyed in reverse order, so the connection goes before the dispatcher.
// ~CDispatchAsy must therefore not touch m_connection.
struct CDispatchAsy::Orphan {
    std::unique_ptr<CDispatchAsy> dispatcher;
    std::unique_ptr<CConnect> connection;
};

CDispatchAsy::~CDispatchAsy() {
    StopThread();
    // A pass that outlived its stop still uses this dispatcher: it is waited for here (a target
    // hands such a pass its dispatcher instead, Abandon).
    const std::lock_guard<std::mutex> lock(m_threadLock);
    // Returns at once when StopThread has already joined the thread. Otherwise this join has no
    // time limit, unlike the wait inside StopThread.
    JoinPass();
}

// Frees both objects at once when the pass is over, otherwise parks them in m_orphan for the pass
// to free. The caller gives up ownership either way and must not use the dispatcher afterwards.
void CDispatchAsy::Abandon(std::unique_ptr<CDispatchAsy> dispatcher, std::unique_ptr<CConnect> connection) {
    CDispatchAsy* const self = dispatcher.get();
    if (self) {
        self->m_cancel.Set();
        bool ended = true;
        {
            const std::lock_guard<std::mutex> lock(self->m_threadLock);
            if (self->m_thread.joinable()) {
                // Called from the pass's own thread, this counts as not ended without waiting,
                // since the pass cannot wait for itself. After a stop that already timed out, the
                // event is only looked at, so the caller does not sit through the full wait twice.
                ended = self->m_thread.get_id() != std::this_thread::get_id() &&
                        (self->m_stopFailed ? self->m_passEnded.IsSet()
                                            : self->m_passEnded.Wait(hart::timing::kThreadStopMs));
            }
        }
        const std::lock_guard<std::mutex> lock(self->m_orphanLock);
        // The event is tested again under m_orphanLock because the pass may have ended since the
        // wait. The pass sets it under the same lock, so an orphan is stored only while the pass
        // is still certain to pick it up.
        if (!ended && !self->m_passEnded.IsSet()) {
            DumpTrace(4, kDispatchAsyLocation, __LINE__,
                      "*** Error 'CDispatchAsy': the pass did not stop within %u ms; it ends on its own\n",
                      unsigned(hart::timing::kThreadStopMs));
            self->m_orphan.reset(new Orphan{std::move(dispatcher), std::move(connection)});
            return;
        }
    }
    // Reached only after both locks have been released, since they are members of the object freed
    // here. The dispatcher goes first because it holds a reference to the connection.
    dispatcher.reset();
    connection.reset();
}

CQueueManager& CDispatchAsy::GetRequestQueue() { return m_connection.GetRequestQueue(); }
CQueueManager& CDispatchAsy::GetResponseQueue() { return m_connection.GetResponseQueue(); }

// Needs m_threadLock held. No thread to join counts as success; after a false return m_thread is
// still joinable, so a later call can try again.
bool CDispatchAsy::JoinPass() {
    if (!m_thread.joinable()) return true;
    if (m_thread.get_id() == std::this_thread::get_id()) return false;  // a pass never joins itself
    try {
        m_thread.join();
    } catch (const std::system_error& e) {
        DumpTrace(4, kDispatchAsyLocation, __LINE__, "*** Error 'CDispatchAsy': the pass could not be joined: %s\n", e.what());
        return false;
    }
    DumpTrace(1, nullptr, 0, "--> DispatchAsynchronThread finished!\n");
    return true;
}

bool CDispatchAsy::StartThread() {
    const std::lock_guard<std::mutex> lock(m_threadLock);
    // The last pass may be in its last steps (its answer posted, running already clear).
    if (m_thread.joinable() && !m_passEnded.Wait(hart::timing::kThreadStopMs)) {
        DumpTrace(4, kDispatchAsyLocation, __LINE__, "*** Error 'CDispatchAsy::StartThread': the last pass has not ended!\n");
        return false;
    }
    if (!JoinPass()) return false;
    // Everything the pass or a stop reads is set before the thread exists. Setting m_running or
    // clearing m_passEnded after the launch could overwrite what a very short pass had already
    // written at its end.
    m_stopFailed = false;
    m_cancel.Reset();
    m_passEnded.Reset();
    m_cancelAnswer = S_OK;
    const CDataContainer& request = m_connection.GetDataContainer();
    m_runningTick = request.GetCreationTick();
    m_runningTime = request.GetCreationTime();
    m_runningSequence = request.GetSequence();
    m_running = true;
    // Counted before the launch because the pass decrements it on its own; the other order could
    // take the unsigned counter below zero.
    ++s_livePasses;
    try {
        m_thread = std::thread(&CDispatchAsy::DispatchAsynchronThread, this);
    } catch (...) {
        --s_livePasses;
        DumpTrace(4, kDispatchAsyLocation, __LINE__, "*** Error 'CDispatchAsy::StartThread': Can\u00b4t create Thread!\n");
        // Undoes the preparation above, so that the dispatcher again looks like one whose pass has
        // ended.
        m_passEnded.Set();
        m_running = false;
        return false;
    }
    return true;
}

bool CDispatchAsy::StopThread() {
    const std::lock_guard<std::mutex> lock(m_threadLock);
    return StopLocked();
}

bool CDispatchAsy::StopThread(HRESULT answer) {
    const std::lock_guard<std::mutex> lock(m_threadLock);
    // Stored before StopLocked sets the cancel event, so a pass that notices the cancel also finds
    // the answer to give. The overload without an argument leaves S_OK or an earlier stop's answer
    // in place; with S_OK the pass reports its own failure.
    m_cancelAnswer = answer;
    return StopLocked();
}

bool CDispatchAsy::StopPass(uint64_t sequence, HRESULT answer) {
    const std::lock_guard<std::mutex> lock(m_threadLock);
    // StartThread changes the sequence under the same lock, so the match holds until the stop is
    // done. When the request is no longer running there is nothing to cancel, which counts as
    // success.
    if (!m_running || m_runningSequence != sequence) return true;
    m_cancelAnswer = answer;
    return StopLocked();
}

// Waits on m_passEnded before joining because std::thread::join has no timeout. On a timeout
// m_running is left alone, as the pass is still at work and clears it itself. Called from the
// pass's own thread, it sets the cancel, skips the wait and returns false from JoinPass.
bool CDispatchAsy::StopLocked() {
    m_cancel.Set();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id() &&
        !m_passEnded.Wait(hart::timing::kThreadStopMs)) {
        m_stopFailed = true;
        DumpTrace(4, kDispatchAsyLocation, __LINE__, "*** Error 'CDispatchAsy::StopThread': the pass did not stop within %u ms!\n",
                  unsigned(hart::timing::kThreadStopMs));
        return false;
    }
    if (!JoinPass()) return false;
    m_running = false;
    return true;
}

// Takes no lock and waits for nothing: it only sets the event, and the thread is joined by a later
// start or stop. Tick and time must both match, so a late call for an older request leaves the
// current pass alone.
void CDispatchAsy::Cancel(const CDataContainer& request) {
    if (m_running && request.GetCreationTick() == m_runningTick && request.GetCreationTime() == m_runningTime)
        m_cancel.Set();
}

// Wait reports whether the event was set, hence the negation: true means the full time passed
// without a cancel.
bool CDispatchAsy::Pause(uint32_t ms) { return !m_cancel.Wait(ms); }

void CDispatchAsy::DispatchAsynchronThread() {
    CDataContainer& request = m_connection.GetDataContainer();
    DumpTrace(5, nullptr, 0, "CDispatchAsy--> StartThread = %X \r\n", unsigned(request.GetMethod()));
    HRESULT hr = E_FAIL;
    try {
        hr = Pass(request);
        // A failure code that Pass returned is handed to Check, so that it is traced by the same
        // handlers as one thrown inside Pass.
        if (FAILED(hr)) plat::com::Check(hr);
    } catch (const _com_error& e) {
        hr = e.Error();
        DumpTrace(5, nullptr, 0, "Catched Error von CDispatchAsy::DispatchAsynchronThread: COM-Fehler HRESULT = %X \r\n",
                  unsigned(hr));
        if (IsFdtCommError(hr)) {
            DumpTrace(3, nullptr, 0, "*** WARNING: Dispatch Thread (request-call) throws FDT-Error (hr=%lx)!\n",
                      unsigned(hr));
            DumpTrace(1, nullptr, 0, "*** WARNING: DispatchAsynchronThread ending after FDT-Error!\n");
        } else {
            hart::TraceComError("CDispatchAsy::DispatchAsynchronThread", hr, kDispatchAsyLocation, __LINE__);
            DumpTrace(1, nullptr, 0, "*** Error: DispatchAsynchronThread ending after COM-Error!\n");
        }
    } catch (...) {
        hr = E_FAIL;
        DumpTrace(4, kDispatchAsyLocation, __LINE__,
                  "*** Error CDispatchAsy::DispatchAsynchronThread: Unspecified error while asynchron calling "
                  "FDT::IFBCommunication!\n");
        DumpTrace(1, nullptr, 0, "*** Error: DispatchAsynchronThread ending after unspecified error!\n");
    }
    // Only a failed pass takes over the stop's answer. For example, a Poll broken off by StopPass
    // yields E_ABORT, which becomes the answer given to StopPass; a pass that succeeded despite
    // the cancel still reports success.
    if (FAILED(hr) && Cancelled() && m_cancelAnswer.load() != S_OK) hr = m_cancelAnswer.load();
    // On failure the state stays as the step left it, such as mdDataExchangeFailed, and so shows
    // how far the pass came. The result is normalised: any success code is stored as S_OK.
    if (SUCCEEDED(hr)) request.SetState(mdAsynchron);
    request.SetResult(SUCCEEDED(hr) ? S_OK : hr);
    // Whoever takes the copy out of the request queue answers: this pass, or the watchdog that
    // timed it out (and cancelled this pass).
    const bool answered = GetRequestQueue().RemoveCDC(request);
    std::optional<CDataContainer> answer;
    // Copied while m_running is still set, because request refers to the connection's own
    // container, which the next request may reuse.
    if (answered) answer.emplace(request);
    DumpTrace(1, nullptr, 0, "<-- DispatchAsynchronThread ending correctly!\n");
    DumpTrace(5, nullptr, 0, "CDispatchAsy<-- EndThread = %X \r\n", unsigned(request.GetMethod()));
    // The request is no longer touched: the next one may take its place once running is clear,
    // and running is clear before the answer can be found.
    m_running = false;
    if (answer) GetResponseQueue().AddElement(*answer);
    std::unique_ptr<Orphan> orphan;
    {
        // Setting the event and taking the orphan form one step under the lock. Abandon either
        // finds the event set and frees the objects itself, or has stored them before this point
        // and they are picked up here.
        const std::lock_guard<std::mutex> lock(m_orphanLock);
        m_passEnded.Set();
        orphan = std::move(m_orphan);
    }
    if (orphan) {
        // The target went while this pass ran: nobody joins this thread, and this pass frees the
        // dispatcher (itself) and the connection. Nothing of theirs is touched after that.
        m_thread.detach();
        // The detach has to come first: destroying a std::thread that is still joinable terminates
        // the process. With it detached, the dispatcher's destructor finds no thread to wait for
        // or join.
        orphan.reset();
    }
    // The counter is static, so it may still be changed after the dispatcher has been freed.
    --s_livePasses;
}

HRESULT CDispatchAsy::Pass(CDataContainer& request) {
    // A cancel that arrives before any work ends the pass here. The E_FAIL is then replaced by the
    // stop's answer if one was given.
    if (Cancelled()) return E_FAIL;
    DumpTrace(1, nullptr, 0, "--> DispatchAsynchronThread starting for this CDC...\n");
    request.TraceData();
    _bstr_t instanceId(request.GetInstanceID().c_str());
    IFbCommunicationPtr channel;
    HRESULT hr = E_FAIL;
    for (int attempt = 1; attempt <= kChannelAttempts; ++attempt) {
        BSTR station = nullptr;
        BSTR reference = nullptr;
        IFbCommunication* master = nullptr;
        hr = CExeModule::GetIFBCommunicationPtr(request.GetContext(), instanceId, &station, &reference, &master);
        // Both strings are freed after each attempt, whatever its result; SysFreeString accepts
        // null. The station text used for the calls comes from GetRioInstanceID below.
        SysFreeString(station);
        SysFreeString(reference);
        if (SUCCEEDED(hr)) {
            // Attach takes over the reference already held by the raw pointer without adding
            // another, so the smart pointer releases it once when Pass returns.
            channel.Attach(master);
            break;
        }
        DumpTrace(5, nullptr, 0, "*** Fehler CoGetInterfaceAndReleaseStream *** hr = %X  Count = %u\r\n", unsigned(hr),
                  unsigned(attempt));
    }
    if (FAILED(hr)) return hr;
    BSTR stationText = nullptr;
    BSTR referenceText = nullptr;
    hr = CExeModule::GetRioInstanceID(request.GetContext(), instanceId, &stationText, &referenceText);
    // Constructed with false, the _bstr_t takes ownership of the string instead of copying it. It
    // is built before hr is tested so that the failure path frees it too.
    _bstr_t station(stationText, false);
    SysFreeString(referenceText);
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "*** Fehler GetRioInstanceID *** hr = %X \r\n", unsigned(hr));
        return hr;
    }
    switch (request.GetMethod()) {
        case foConnectRequest:
        case foConnect: return ConnectRoad(channel, request, station);
        case foDisconnectRequest: return Disconnect(channel, request, station);
        case foDataExchangeRequest: return DataExchange(channel, request, station);
        case foAbort: return Abort(channel, request, station);
        default:
            DumpTrace(3, nullptr, 0, "WARNING: Dispatch Thread cannot find request-switch for this Container\n");
            return E_FAIL;
    }
}

// Pauses before each call, the first included, so a response is never asked for right after its
// request. Say S_OK arrives once the window has passed: with overlongFails false it is returned as
// it is, with true it becomes FDT_E_COMM_TIMEOUT. A late busy gives the timeout in both cases. The
// window is tested only after a call, so unless cancelled at least one call is made.
HRESULT CDispatchAsy::Poll(uint32_t periodMs, bool overlongFails, const std::function<HRESULT()>& call) {
    const uint64_t start = Now();
    for (;;) {
        if (!Pause(periodMs)) return E_ABORT;
        const HRESULT hr = call();
        const bool overlong = Now() - start > hart::timing::kPollWindowMs;
        if (overlong && (overlongFails || hr == FDT_E_COMM_BUSY)) return FDT_E_COMM_TIMEOUT;
        if (hr != FDT_E_COMM_BUSY) return hr;
    }
}

HRESULT CDispatchAsy::ConnectRoad(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    // Set in advance so that every early return leaves the fitting failure state. Identify
    // replaces it once the DPV1 part is through, and only a successful pass overwrites it with
    // mdAsynchron.
    request.SetState(mdDPV1ConnectFailed);
    IFdtContext* context = request.GetContext();
    Lists lists;
    HRESULT hr = lists.Build(m_connection, CConnect::kConnectLists, request, station);
    if (FAILED(hr)) return hr;
    // foConnectRequest uses the request and response pair with polling; foConnect makes a single
    // raw_Connect call and goes straight on to Identify.
    const bool polled = request.GetMethod() == foConnectRequest;
    hr = polled ? channel->raw_ConnectRequest(context, station, lists.connect.Address(), lists.address.Address())
                : channel->raw_Connect(context, station, lists.connect.Address(), lists.address.Address());
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, polled ? "DPV1<-raw_ConnectRequest = %X \r\n" : "DPV1<-raw_ConnectResponse = %X \r\n",
                  unsigned(hr));
        return hr;
    }
    // The master's call has filled in the address list, and the reference is taken from it before
    // anything is polled. CloseOpened needs it to disconnect if the response or the identification
    // fails.
    if (!m_connection.SetComRef(lists.address.Get())) {
        DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Connect: the master gave no communication reference\r\n");
        return E_FAIL;
    }
    if (polled) {
        DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Connect:DPV1Connect ComRef = %X \r\n",
                  unsigned(m_connection.GetComRef()));
        hr = ConnectAnswer(Poll(hart::timing::kPollMs, false, [&] {
            return channel->raw_ConnectResponse(context, station, lists.address.Address());
        }));
        if (FAILED(hr)) {
            DumpTrace(5, nullptr, 0, "DPV1<-raw_ConnectResponse = %X \r\n", unsigned(hr));
            CloseOpened(channel, request, station);
            return hr;
        }
    }
    hr = Identify(channel, request, station);
    // The result of the close is dropped, so the caller sees why the identification failed.
    if (FAILED(hr)) CloseOpened(channel, request, station);
    return hr;
}

HRESULT CDispatchAsy::Identify(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    request.SetState(mdHARTConnectFailed);
    Lists lists;
    HRESULT hr = lists.Build(m_connection, CConnect::kRecordLists3, request, station);
    if (FAILED(hr)) return hr;
    IFbInstanceDataPtr store = request.GetContext()->Getm_instanceDataHandle();
    if (!store) return E_POINTER;
    _variant_t tagValue;
    _bstr_t instanceId(request.GetInstanceID().c_str());
    hr = store->raw_ReadParameter(request.GetContext(), instanceId, _bstr_t("FDT_TAG"), &tagValue);
    if (FAILED(hr)) return hr;
    std::string tag;
    // A value of any other variant type leaves the tag empty, and the identification goes on with
    // that.
    if (tagValue.vt == VT_BSTR) tag = plat::com::Utf8FromBstr(tagValue.bstrVal);
    tag = tag.substr(0, CConvert::kTagLength);
    DumpTrace(5, nullptr, 0, "TAG f\u00fcr Connect %s \r\n", tag.c_str());
    // This is a copy: CutHeader below still works with the link as it was before
    // SetHartLongAdrAndRioSlot ran.
    const CHartLink link = m_connection.GetLink();
    hart::CSafeArray record(hart::NewByteArray(CConvert::IdentificationRecord(link, tag)));
    if (!record) return E_OUTOFMEMORY;
    // Only a failed read is repeated, each time with a new write of the same record. If the reads
    // fail at attempts 1 and 2, attempt 3 is the last and its error is returned; a failed write
    // ends the loop at once.
    for (int attempt = 1;; ++attempt) {
        hr = WriteHart(channel, request, station, lists.address.Get(), record.Get());
        if (hr != S_OK) return WriteFailure(hr);
        hr = ReadHart(channel, request, station, link.hartMode, lists.address.Get());
        if (SUCCEEDED(hr)) break;
        if (attempt == kAttempts || Cancelled()) return hr;
    }
    // Runs before CutHeader, while CommunicationData still holds the answer as it was read.
    hr = m_connection.SetHartLongAdrAndRioSlot(request);
    if (FAILED(hr)) return hr;
    hr = CConvert::CutHeader(link, request.CommunicationData().Get());
    return hr;
}

HRESULT CDispatchAsy::Disconnect(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    return CloseConnection(channel, request, station, false);
}

// A single call without polling. The connection is marked closed only when the call succeeds, and
// one already closed counts as done without asking the master.
HRESULT CDispatchAsy::Abort(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    if (m_connection.IsClosed()) return S_OK;
    Lists lists;
    HRESULT hr = lists.Build(m_connection, CConnect::kDisconnectLists, request, station);
    if (FAILED(hr)) return hr;
    hr = channel->raw_Abort(request.GetContext(), station, lists.address.Address());
    if (SUCCEEDED(hr)) m_connection.SetClosed();
    return hr;
}

HRESULT CDispatchAsy::DataExchange(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    DumpTrace(5, nullptr, 0, "CDispatchAsy--> CDataContainer::foDataExchangeRequest: START\r\n");
    request.SetState(mdDataExchangeFailed);
    const CHartLink link = m_connection.GetLink();
    // The record is kept apart from CommunicationData because ReadHart overwrites that with
    // answers, while each retry has to send the same request again.
    hart::CSafeArray record;
    HRESULT hr = CConvert::ConvertFrame(CConvert::kHeaderWord, link, request.CommunicationData().Address(),
                                        record.Address());
    if (FAILED(hr)) return hr;
    hr = FillCommunicationDataHeaderWithHartSpecificHeader(record.Get(), link, request);
    if (FAILED(hr)) return hr;
    Lists lists;
    hr = lists.Build(m_connection, CConnect::kRecordLists3, request, station);
    if (FAILED(hr)) return hr;
    for (int attempt = 1;; ++attempt) {
        DumpTrace(5, nullptr, 0, "CDispatchAsy--> CDataContainer::foDataExchangeRequest: WRITEHART\r\n");
        hr = WriteHart(channel, request, station, lists.address.Get(), record.Get());
        if (hr != S_OK) return WriteFailure(hr);
        DumpTrace(1, nullptr, 0, "CDispatchAsy--> CDataContainer::foDataExchangeRequest: READHART\r\n");
        hr = ReadHart(channel, request, station, link.hartMode, lists.address.Get());
        if (SUCCEEDED(hr)) break;
        if (attempt == kAttempts || Cancelled()) return hr;
        // With kAttempts at 3, a failed first read is retried on the same connection, a failed
        // second read leads here to a disconnect and reconnect, and the third read is the last.
        // The device is not identified again; the record keeps the long address it was filled
        // with.
        if (attempt == kAttempts - 1) {
            // The result is ignored, as the reconnect is tried even when the old connection could
            // not be closed properly.
            DPV1Disconnect(channel, request, station);
            // Checked again because the disconnect may have taken long: a cancelled pass must not
            // open a new connection. The read's error is returned.
            if (Cancelled()) return hr;
            const HRESULT reconnect = DPV1Connect(channel, request, station);
            if (FAILED(reconnect)) return reconnect;
            // The new connection has a new reference: the record lists carry it.
            hr = lists.Build(m_connection, CConnect::kRecordLists3, request, station);
            if (FAILED(hr)) return hr;
        }
    }
    return CConvert::CutHeader(link, request.CommunicationData().Get());
}

// Returns the last answer as it came, so S_FALSE can get out; callers must compare with S_OK and
// not just test for failure.
HRESULT CDispatchAsy::WriteHart(IFbCommunication* channel, CDataContainer& request, BSTR station,
                                SAFEARRAY* addressList, SAFEARRAY* record) {
    IFdtContext* context = request.GetContext();
    // Local pointers, because the calls take the address of a SAFEARRAY pointer while the caller's
    // objects keep ownership of the arrays.
    SAFEARRAY* address = addressList;
    SAFEARRAY* data = record;
    HRESULT hr = channel->raw_WriteRequest(context, station, kInvokeId, &address, &data);
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "DPV1<-raw_WriteRequest = %X \r\n", unsigned(hr));
        return hr;
    }
    hr = Poll(hart::timing::kPollMs, false, [&] { return channel->raw_WriteResponse(context, station, kInvokeId, &address); });
    if (FAILED(hr)) DumpTrace(5, nullptr, 0, "DPV1<-raw_WriteResponse = %X \r\n", unsigned(hr));
    return hr;
}

HRESULT CDispatchAsy::ReadHart(IFbCommunication* channel, CDataContainer& request, BSTR station, int hartMode,
                               SAFEARRAY* addressList) {
    IFdtContext* context = request.GetContext();
    SAFEARRAY* address = addressList;
    for (;;) {
        HRESULT hr = channel->raw_ReadRequest(context, station, kInvokeId, &address);
        if (FAILED(hr)) {
            DumpTrace(5, nullptr, 0, "DPV1<-raw_ReadRequest = %X \r\n", unsigned(hr));
            return hr;
        }
        const uint64_t window = Now();
        hr = Poll(hart::timing::kReadPollMs, false, [&] {
            DumpTrace(5, nullptr, 0, "Polling HartResponse\r\n");
            // Emptied before each call so that the array from an earlier poll is not still held
            // when the master hands over a new one.
            request.CommunicationData().Reset();
            return channel->raw_ReadResponse(context, station, kInvokeId, &address, request.CommunicationData().Address());
        });
        if (FAILED(hr)) {
            DumpTrace(5, nullptr, 0, "DPV1<-raw_ReadResponse = %X \r\n", unsigned(hr));
            return hr;
        }
        // Mode 0 checks the frame once and never reads again. In the other modes busy can also be
        // reported inside the answer's data, which Poll cannot see because the call itself
        // succeeded; that case leads to a new ReadRequest.
        if (hartMode == 0) return CheckHartFrame(request.CommunicationData().Get()) ? S_OK : FDT_E_COMM_FAIL;
        hr = GetHResult(request.CommunicationData().Get());
        if (hr != FDT_E_COMM_BUSY) return hr;
        request.CommunicationData().Reset();
        if (Now() - window > hart::timing::kPollWindowMs) return FDT_E_COMM_BUSY;
    }
}

// The polled half of ConnectRoad without the identification. It leaves the request's state alone,
// so a failure here still shows as mdDataExchangeFailed.
HRESULT CDispatchAsy::DPV1Connect(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    IFdtContext* context = request.GetContext();
    Lists lists;
    HRESULT hr = lists.Build(m_connection, CConnect::kConnectLists, request, station);
    if (FAILED(hr)) return hr;
    hr = channel->raw_ConnectRequest(context, station, lists.connect.Address(), lists.address.Address());
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Connect:DPV1<-raw_ConnectRequest = %X \r\n", unsigned(hr));
        return hr;
    }
    // Stored before polling, so that CloseOpened can address the connection when the response
    // fails, comes too late or is cut off by a cancel.
    if (!m_connection.SetComRef(lists.address.Get())) return E_FAIL;
    hr = ConnectAnswer(Poll(hart::timing::kPollMs, true, [&] {
        return channel->raw_ConnectResponse(context, station, lists.address.Address());
    }));
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "DPV1<-raw_ConnectResponse = %X \r\n", unsigned(hr));
        CloseOpened(channel, request, station);
    }
    DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Connect:DPV1Connect ComRef = %X \r\n",
              unsigned(m_connection.GetComRef()));
    return hr;
}

HRESULT CDispatchAsy::DPV1Disconnect(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    return CloseConnection(channel, request, station, true);
}

HRESULT CDispatchAsy::CloseConnection(IFbCommunication* channel, CDataContainer& request, BSTR station,
                                      bool overlongFails) {
    IFdtContext* context = request.GetContext();
    DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Disconnect:DPV1Disconnect ComRef = %X \r\n",
              unsigned(m_connection.GetComRef()));
    if (m_connection.IsClosed()) {
        // A cancelled pass closed it already: the master would refuse a second disconnect.
        DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Disconnect: ComRef %X is closed already\r\n",
                  unsigned(m_connection.GetComRef()));
        return S_OK;
    }
    Lists lists;
    HRESULT hr = lists.Build(m_connection, CConnect::kDisconnectLists, request, station);
    if (FAILED(hr)) return hr;
    hr = channel->raw_DisconnectRequest(context, station, lists.address.Address());
    // Marked closed as soon as the request is accepted, whatever the response brings, or when the
    // master no longer knows the connection. A later close then returns S_OK without a call. The
    // two error codes are still returned as failures this time.
    if (SUCCEEDED(hr) || hr == FDT_E_COMM_NO_CONNECTION || hr == FDT_E_COMM_INVALID_COMM_REF) m_connection.SetClosed();
    if (FAILED(hr)) {
        DumpTrace(5, nullptr, 0, "CDispatchAsy::DPV1Disconnect:DPV1<-raw_DisconnectRequest = %X \r\n", unsigned(hr));
        return hr;
    }
    // Poll would return E_ABORT at its first pause without making the call, so the response is
    // fetched directly, once, and even a busy answer goes back unchanged.
    if (Cancelled()) {
        // Cancelled: the request is sent; its answer is not waited for.
        return channel->raw_DisconnectResponse(context, station, lists.address.Address());
    }
    hr = DisconnectAnswer(Poll(hart::timing::kPollMs, overlongFails, [&] {
        return channel->raw_DisconnectResponse(context, station, lists.address.Address());
    }));
    if (FAILED(hr)) DumpTrace(5, nullptr, 0, "DPV1<-raw_DisconnectResponse = %X \r\n", unsigned(hr));
    return hr;
}

void CDispatchAsy::CloseOpened(IFbCommunication* channel, CDataContainer& request, BSTR station) {
    // The result is discarded on purpose: callers go on to return the error that made them close.
    DPV1Disconnect(channel, request, station);
}

// ---- The record layout's steps ----

HRESULT CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader(SAFEARRAY* record, const CHartLink& link,
                                                                        const CDataContainer& request) {
    constexpr const char* kFunction = "CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader";
    return hart::GuardedCall(kFunction, kDispatchAsyLocation, __LINE__, [&]() -> HRESULT {
        // The header is written into a copy and moved back only when the size and the command are
        // accepted, so a refusal leaves the record as it was.
        std::vector<BYTE> bytes;
        HRESULT hr = hart::ReadBytes(record, bytes);
        const size_t minimum = CConvert::HeaderLength(link.hartMode) + CConvert::ChecksumLength(link.hartMode);
        // Both limits are allowed sizes: a record of exactly header plus checksum length passes,
        // and so does one of kMaxRecord bytes. The null test is separate because a missing array
        // need not make ReadBytes fail.
        if (SUCCEEDED(hr) && (!record || bytes.size() < minimum || bytes.size() > CConvert::kMaxRecord)) hr = E_INVALIDARG;
        if (FAILED(hr)) {
            hart::TraceRefused(kFunction, bytes, "no request record");
            return hr;
        }
        BYTE command = 0;
        hr = request.GetHartCommand(&command);
        if (FAILED(hr)) return hr;
        CConvert::WriteHartHeader(bytes, link, link.longAddress, command);
        void* data = nullptr;
        plat::com::Check(SafeArrayAccessData(record, &data));
        // The sizes match because bytes was read from this same array and its length was checked
        // above.
        std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(record);
        // Tested after the copy, so the record is filled even though the call fails. DataExchange
        // stops on the E_FAIL, and nothing is sent to the master.
        if (std::all_of(link.longAddress.begin(), link.longAddress.end(), [](BYTE b) { return b == 0; })) {
            DumpTrace(5, nullptr, 0, "CDispatchAsy::FillCommunicationDataHeaderWithHartSpecificHeader LongAdr = 0 \r\n");
            return E_FAIL;
        }
        return S_OK;
    });
}

HRESULT CDispatchAsy::GetHResult(SAFEARRAY* answer) {
    std::vector<BYTE> bytes;
    const HRESULT hr = hart::ReadBytes(answer, bytes);
    if (FAILED(hr)) {
        hart::TraceComError("CDispatchAsy::GetHResult", hr, kDispatchAsyLocation, __LINE__);
        return hr;
    }
    if (bytes.size() < 2) {
        hart::TraceRefused("CDispatchAsy::GetHResult", bytes, "no status");
        return FDT_E_COMM_FAIL;
    }
    // The upper five bits are ignored: 0x84 gives 4 and so S_OK, 0x0B gives 3 and so busy, 0x08
    // gives 0 and so a failure.
    switch (bytes[0] & 0x07) {
        case 2:
        case 3: return FDT_E_COMM_BUSY;
        case 4:
        case 5: return S_OK;
        default: return FDT_E_COMM_FAIL;
    }
}

bool CDispatchAsy::CheckHartFrame(SAFEARRAY* answer) {
    DumpTrace(1, nullptr, 0, "--> Start of function 'CDispatchAsy::CheckHartFrame'\r\n");
    std::vector<BYTE> bytes;
    const char* reason = "";
    HRESULT hr = hart::ReadBytes(answer, bytes);
    if (SUCCEEDED(hr)) hr = CConvert::CheckAnswer(0, bytes, &reason);
    if (SUCCEEDED(hr)) {
        DumpTrace(1, nullptr, 0, "<-- End of function 'CDispatchAsy::CheckHartFrame' OK\r\n");
        return true;
    }
    // These branches only choose an extra trace; the answer is refused in any case. Their order
    // keeps bytes[0] from being read in an empty vector. An answer of 17 bytes or more with bit 7
    // clear gets only the refusal trace below.
    if (bytes.size() <= 1) DumpTrace(5, nullptr, 0, "'CDispatchAsy::CheckHartFrame' Allgemeiner Fehler\r\n");
    else if (bytes.size() <= 16) DumpTrace(5, nullptr, 0, "'CDispatchAsy::CheckHartFrame' Exception von BK\r\n");
    else if (bytes[0] & 0x80) DumpTrace(5, nullptr, 0, " 'CDispatchAsy::CheckHartFrame' Fehlerhaftes Telegramm\r\n");
    hart::TraceRefused("CDispatchAsy::CheckHartFrame", bytes, reason);
    return false;
}
