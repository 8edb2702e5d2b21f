// CModulList: the DPV1 channel through the frame. Connect and disconnect by the comm unit's
// PROFIBUS address, reads of one record with the response polled, the guard against
// overlapping reads and the repair-and-retry rule, the comm unit's status block and the
// station's part of ending the DTM.
#include <algorithm>
#include <vector>

#include "model/AppState.h"
#include "model/Dpv1Host.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListDpv1.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/Clock.h"
#include "platform/base/Trace.h"

using model::store::SafeArrayHolder;

namespace {

// Also sets the pace at which DisconnectReference polls for its response.
constexpr DWORD kConnectPollMs = 100;
constexpr DWORD kReadPollMs = 300;
// Slept after a refused connect or read request, before the code decides whether to go on, so a
// frame that refuses at once is not asked again without a pause.
constexpr DWORD kRequestFailurePauseMs = 200;
constexpr DWORD kBusyWaitStepMs = 100;  // the disconnect's wait for a running read
// Upper bound only: once it has passed, the disconnect goes ahead even if the read still holds the
// busy flag.
constexpr DWORD kDisconnectWaitMs = 3000;
// Counts connect attempts whose request was accepted but whose response failed; a refused request
// ends the connect without using up the rest.
constexpr int kConnectTries = 3;
constexpr int kReadPaintMessages = 5;

// What every call of the channel needs: the kept context, its channel and the InstanceID.
struct Frame {
    // A plain pointer, so a Frame holds no reference of its own on the context; it is built for
    // one operation and not kept beyond it.
    IFdtContext* context;
    IFbCommunicationPtr channel;
    _bstr_t instanceId;
};

// Builds the set afresh for each operation from the current application state. Creating the
// _bstr_t can throw a _com_error, so callers call this inside their try blocks, where the failure
// becomes an HRESULT.
Frame TheFrame() {
    const model::IAppState& app = model::g_appState.Get();
    IFdtContext* context = app.GetFdtContext();
    return Frame{context, model::store::ChannelOf(context), _bstr_t(app.GetInstanceID().GetString())};
}

unsigned ComRef() { return unsigned(model::g_appState.Get().Dpv1Link().Current()); }

// The list of a connect or disconnect: participant number, API 0, communication reference.
SAFEARRAY* NewConnectionAddress(int busAddress, int comRef) {
    // The order is fixed: TakeComRef reads the reference back by position, as element 2, so an
    // entry added or moved here must be matched there.
    return model::store::NewAddressList({{FDT_NETWORKPARTICIPANTNUMBER, LONG(busAddress)},
                                         {FDT_API, 0},
                                         {FDT_COMMUNICATION_REFERENCE, LONG(comRef)}});
}

// The connect information: one FdtConnectData, FDT_MASTER with a VT_I2 0.
SAFEARRAY* NewConnectInformation() {
    // The holder owns the array until Release hands it to the caller, so an exception on the way
    // still frees it.
    SafeArrayHolder info(SafeArrayCreateVector(VT_DISPATCH, 0, 1));
    if (info.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
    IFdtConnectDataPtr data;
    const HRESULT hr = data.CreateInstance(CLSID_FdtConnectData, nullptr,
                                           CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER);
    if (FAILED(hr) || !data) _com_issue_error(FAILED(hr) ? hr : E_NOINTERFACE);
    data->Putm_type(BYTE(FDT_MASTER));
    data->Putm_data(_variant_t(short(0)));
    LONG element = 0;
    // For a VT_DISPATCH array SafeArrayPutElement takes the interface pointer itself, not its
    // address, and adds its own reference. The smart pointer may therefore drop its reference at
    // the end of the function.
    IDispatch* dispatch = data.GetInterfacePtr();
    plat::com::Check(SafeArrayPutElement(info.Get(), &element, dispatch));
    return info.Release();
}

// The communication reference the frame put into element 2 of the list (its 32-bit value).
int TakeComRef(SAFEARRAY* addresses) {
    // Zero-based: 0 is the participant number, 1 the API and 2 the communication reference, as
    // NewConnectionAddress lists them.
    LONG element = 2;
    IDispatch* dispatch = nullptr;
    plat::com::Check(SafeArrayGetElement(addresses, &element, &dispatch));
    IFdtAddressPtr address(dispatch);
    // SafeArrayGetElement returned a counted reference and the smart pointer took its own, so the
    // first one is given back here.
    if (dispatch != nullptr) dispatch->Release();
    if (!address) _com_issue_error(E_NOINTERFACE);
    _variant_t value(address->Getm_address());
    return int(LONG(value));
}

// The unsigned subtraction stays right when the tick counter wraps after about 49.7 days: a start
// of 0xFFFFFFF0 and a current tick of 0x10 give 0x20, that is 32 ms.
DWORD Since(DWORD start) { return GetTickCount() - start; }

}  // namespace

namespace model::dpv1 {

// Compares the upper half of the code, which holds the failure bit and the facility: 0x80010005
// gives 0x8001 and matches, while E_FAIL, 0x80004005, gives 0x8000 and does not.
bool IsRpcFacility(HRESULT hr) { return (DWORD(hr) >> 16) == 0x8001; }

// Chooses by what is left of the connection. Reconnect closes the old reference first, Connect is
// for codes that say there is no valid one to close. A time-out asks for a reconnect only after a
// read; codes not named here need no repair.
Repair RepairFor(HRESULT hr, bool read) {
    if (hr == FDT_E_COMM_FAIL || (read && hr == FDT_E_COMM_TIMEOUT)) return Repair::Reconnect;
    if (hr == FDT_E_COMM_NO_CONNECTION || hr == FDT_E_COMM_INVALID_COMM_REF) return Repair::Connect;
    return Repair::None;
}

}  // namespace model::dpv1

// Takes the address from the coupler parameters of the list's head; an empty list or a head
// without them gives 0.
int CModulList::CouplerBusAddress() const {
    CModul* head = IsEmpty() ? nullptr : GetHead();
    CBkParameter* coupler = head != nullptr ? head->GetBkParameter1() : nullptr;
    return coupler != nullptr ? coupler->GetBusAddress() : 0;
}

// TRUE means that the caller may try again, which includes failures that need no repair: the retry
// then uses the connection as it is. FALSE comes only from a connect that failed.
BOOL CModulList::RepairChannel(HRESULT failure, BOOL read) {
    const int busAddress = CouplerBusAddress();
    switch (model::dpv1::RepairFor(failure, read != FALSE)) {
        case model::dpv1::Repair::Reconnect:
            // The result is not looked at, so a failed close does not hold back the new connect.
            // The read flag goes in as noWait: the read that asks for the repair still holds the
            // busy flag, and waiting for it would just use up the full disconnect wait.
            DTMSyncDisconnect(busAddress, read);
            return SUCCEEDED(DTMSyncConnect(busAddress)) ? TRUE : FALSE;
        case model::dpv1::Repair::Connect:
            return SUCCEEDED(DTMSyncConnect(busAddress)) ? TRUE : FALSE;
        case model::dpv1::Repair::None:
            break;
    }
    return TRUE;
}

// Runs while another failure is being handled, so exceptions stop here and become a trace line;
// the caller's own HRESULT is not replaced.
void CModulList::NotifyCommError() {
    try {
        IFbUIPtr ui = model::store::UiOf(model::g_appState.Get().GetFdtContext());
        ui->raw_Notify(model::g_appState.Get().GetFdtContext(), FDT_COMM_ERROR,
                       _bstr_t(model::ids::LoadText(model::dpv1::kCommError).GetString()));
    } catch (...) {
        TraceMessage(5, nullptr, 0, "CModulList: the frame could not be told of the communication error\r\n");
    }
}

// Sends a connect request, books the reference the frame returns, then polls for the response,
// with up to kConnectTries rounds. Success sets the online state and opens the link; each failing
// way out marks the link as failed.
HRESULT CModulList::DTMSyncConnect(int busAddress) {
    model::IAppState& app = model::g_appState.Get();
    const model::StationsInUse inUse;
    try {
        const Frame frame = TheFrame();
        SafeArrayHolder info(NewConnectInformation());
        SafeArrayHolder addresses(NewConnectionAddress(busAddress, 0));
        // Each attempt gets a fifth of the response time-out. With 10000 ms that is 2000 ms per
        // attempt, so at 100 ms a poll about 20 polls, and some 6 seconds for three attempts.
        const DWORD limit = DWORD(app.GetDpv1ResponseTimeout()) / 5;
        HRESULT hr = E_FAIL;
        for (int attempt = 0; attempt < kConnectTries; ++attempt) {
            hr = frame.channel->raw_ConnectRequest(frame.context, frame.instanceId, info.Address(), addresses.Address());
            if (FAILED(hr)) {
                TraceMessage(5, nullptr, 0, "CModulList::DTMSyncConnect   DPV1<-raw_ConnectRequest = %X ComRef = %u\r\n",
                             unsigned(hr), ComRef());
                Sleep(kRequestFailurePauseMs);
                // An RPC failure skips the remaining attempts but still goes through the common
                // failure path below, which sets kConnectFailed as well.
                if (model::dpv1::IsRpcFacility(hr)) break;
                // Any other refusal ends the connect at once; the online state stays.
                app.Dpv1Link().Failed();
                return hr;
            }
            // Booked before the response is polled, so that the link state and the traces already
            // carry the reference while the connect is pending.
            app.Dpv1Link().Connecting(TakeComRef(addresses.Get()));
            const DWORD start = GetTickCount();
            for (int poll = 0;; ++poll) {
                Sleep(kConnectPollMs);
                TraceMessage(5, nullptr, 0, "CModulList::DTMSyncConnect: Starting ConnectResponse ComRef = %u, PB-Adr = %u\r\n",
                             ComRef(), unsigned(busAddress));
                hr = frame.channel->raw_ConnectResponse(frame.context, frame.instanceId, addresses.Address());
                if (poll > 0) model::g_dpv1Host.Get().PumpTimersAndCalls(1);
                if (hr != FDT_E_COMM_BUSY || Since(start) > limit) break;
            }
            // A failure seen after the limit, including a frame still busy, is reported as a
            // time-out. A success that arrives late remains a success.
            if (FAILED(hr) && Since(start) > limit) hr = FDT_E_COMM_TIMEOUT;
            if (SUCCEEDED(hr)) break;
        }
        if (FAILED(hr)) {
            SetOnlineState(kConnectFailed);
            TraceMessage(5, nullptr, 0, "CModulList::DTMSyncConnect: hr = %X\r\n", unsigned(hr));
            app.Dpv1Link().Failed();
            return hr;
        }
        SetOnlineState(kOnline);
        app.Dpv1Link().Opened(busAddress, app.Dpv1Link().Current());
        model::g_dpv1Host.Get().UpdateCommandUi();
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncConnect SUCCEEDED: ComRef %u\r\n", ComRef());
        return hr;
    } catch (const _com_error& e) {
        // An exception jumps over the common failure path, so the link is marked failed here; the
        // online state is not changed.
        app.Dpv1Link().Failed();
        return e.Error();
    } catch (...) {
        app.Dpv1Link().Failed();
        return E_ABORT;
    }
}

namespace {

// One disconnect of a reference: the request, then its response polled for at most the DPV1
// response time-out. The state follows the answer: closed on success, closing failed otherwise.
HRESULT DisconnectReference(const Frame& frame, int busAddress, int comRef) {
    model::IAppState& app = model::g_appState.Get();
    SafeArrayHolder addresses(NewConnectionAddress(busAddress, comRef));
    HRESULT hr = frame.channel->raw_DisconnectRequest(frame.context, frame.instanceId, addresses.Address());
    if (FAILED(hr)) {
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect   DPV1<-raw_DisconnectRequest = %X ComRef = %u\r\n",
                     unsigned(hr), unsigned(comRef));
    } else {
        // A disconnect has one attempt and gets the whole response time-out, where a connect
        // attempt gets a fifth of it.
        const DWORD limit = DWORD(app.GetDpv1ResponseTimeout());
        const DWORD start = GetTickCount();
        for (;;) {
            Sleep(kConnectPollMs);
            TraceMessage(5, nullptr, 0,
                         "CModulList::DTMSyncDisconnect: Starting DisconnectResponse ComRef = %u, PB-Adr = %u\r\n",
                         unsigned(comRef), unsigned(busAddress));
            hr = frame.channel->raw_DisconnectResponse(frame.context, frame.instanceId, addresses.Address());
            // When the host returns false the polling stops at once, and the last response decides
            // the outcome: still busy then counts as a failed close.
            if (!model::g_dpv1Host.Get().PumpTimersAndCalls(-1)) break;
            if (hr != FDT_E_COMM_BUSY || Since(start) > limit) break;
        }
        if (FAILED(hr) && Since(start) > limit) hr = FDT_E_COMM_TIMEOUT;
    }
    if (FAILED(hr)) {
        app.Dpv1Link().ClosingFailed(comRef);
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect: FEHLER HRESULT = %X ComRef %u\r\n", unsigned(hr),
                     unsigned(comRef));
    } else {
        app.Dpv1Link().Closed(comRef);
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect SUCCEEDED: ComRef %u\r\n", unsigned(comRef));
    }
    return hr;
}

}  // namespace

// Closes the link's current reference. Without noWait it first gives a running read a bounded time
// to finish. A failed close is returned and also booked under its reference, which
// CloseOpenConnections can meet again when it goes through what is still open.
HRESULT CModulList::DTMSyncDisconnect(int busAddress, BOOL noWait) {
    model::IAppState& app = model::g_appState.Get();
    TraceMessage(5, nullptr, 0, "--> CModulList::DTMSyncDisconnect\r\n");
    const model::StationsInUse inUse;
    HRESULT hr = S_OK;
    // Taken once before the wait, which pumps messages: the request and the booking of its result
    // then name the same reference, whatever changes the link meanwhile.
    const int comRef = app.Dpv1Link().Current();
    if (comRef == 0) {
        // No connect handed out a reference (the frame refused the request itself, or the last
        // one was closed): the frame holds nothing to close.
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect: no reference, nothing to close\r\n");
        TraceMessage(5, nullptr, 0, "<-- CModulList::DTMSyncDisconnect\r\n");
        return S_OK;
    }
    try {
        const Frame frame = TheFrame();
        if (!noWait) {
            const DWORD start = GetTickCount();
            // Ends when the read clears its flag, when the limit has passed or when PumpOne
            // returns false. In each case the disconnect below still follows.
            while (IsUploadBusy() && Since(start) < kDisconnectWaitMs) {
                TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect: Waiting Time = %u ms\r\n", unsigned(Since(start)));
                if (!model::g_dpv1Host.Get().PumpOne()) break;
                Sleep(kBusyWaitStepMs);
            }
        }
        hr = DisconnectReference(frame, busAddress, comRef);
    } catch (const _com_error& e) {
        hr = e.Error();
        app.Dpv1Link().ClosingFailed(comRef);
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect: FEHLER HRESULT = %X ComRef %u\r\n", unsigned(hr), ComRef());
    } catch (...) {
        hr = E_FAIL;
        app.Dpv1Link().ClosingFailed(comRef);
        TraceMessage(5, nullptr, 0, "CModulList::DTMSyncDisconnect: FEHLER HRESULT = %X ComRef %u\r\n", unsigned(hr), ComRef());
    }
    TraceMessage(5, nullptr, 0, "<-- CModulList::DTMSyncDisconnect\r\n");
    return hr;
}

// Tries each open reference once, going on after a failure, and returns the first one: results of
// S_OK, time-out, communication failure give the time-out. An exception ends the loop and its code
// replaces an earlier one.
HRESULT CModulList::CloseOpenConnections() {
    model::IAppState& app = model::g_appState.Get();
    // A copy: each disconnect changes the state.
    const std::vector<model::Dpv1Connection::Reference> open = app.Dpv1Link().StillOpen();
    if (open.empty()) return S_OK;
    HRESULT first = S_OK;
    try {
        const Frame frame = TheFrame();
        for (const model::Dpv1Connection::Reference& r : open) {
            TraceMessage(5, nullptr, 0, "CModulList::CloseOpenConnections: ComRef %u, PB-Adr = %u%s\r\n", unsigned(r.comRef),
                         unsigned(r.busAddress),
                         r.state == model::Dpv1Connection::State::ClosingFailed ? ", its disconnect failed before" : "");
            const HRESULT hr = DisconnectReference(frame, r.busAddress, r.comRef);
            if (FAILED(hr) && SUCCEEDED(first)) first = hr;
        }
    } catch (const _com_error& e) {
        first = e.Error();
        TraceMessage(5, nullptr, 0, "CModulList::CloseOpenConnections: no channel, HRESULT = %X\r\n", unsigned(first));
    } catch (...) {
        first = E_FAIL;
    }
    // Reached after failures and exceptions too, so the link is told to give up whatever the
    // single disconnects returned.
    app.Dpv1Link().GaveUp();
    return first;
}

// Sends a read request, polls for the record and, on failure, repairs the channel and starts over
// with a new request. On success the caller owns the array in *data. It must be null on entry,
// because a failed attempt destroys whatever it points to.
HRESULT CModulList::DTMUpLoadDataSection(int slot, int index, SAFEARRAY** data) {
    if (data == nullptr) return E_POINTER;
    model::IAppState& app = model::g_appState.Get();
    model::IDpv1Host& host = model::g_dpv1Host.Get();

    // Only one read uses the channel at a time. Every wait pumps messages, so a timer can start
    // a second read while one polls, on the same thread: it cannot wait for the first one to
    // end, which only ends after it. It answers busy at once and never takes the first one's
    // flag.
    if (IsUploadBusy()) {
        TraceMessage(5, nullptr, 0,
                     "!!WAITING!! CModulList::DTMUpLoadDataSection: Slot = %d, Index = %d ComRef = %u Anzahl = %u\r\n",
                     slot, index, ComRef(), 0u);
        return FDT_E_COMM_BUSY;
    }
    SetUploadBusy(TRUE);
    const model::StationsInUse inUse;
    // Clears the flag on each return or exception from here on. A flag left set would make later
    // reads answer busy and the disconnect wait in vain.
    struct BusyGuard {
        CModulList& list;
        ~BusyGuard() { list.SetUploadBusy(FALSE); }
    } busyGuard{*this};
    TraceMessage(7, nullptr, 0, "--> CModulList::DTMUpLoadDataSection: Slot = %d, Index = %d ComRef = %u\r\n", slot,
                 index, ComRef());

    HRESULT hr = E_FAIL;
    try {
        const Frame frame = TheFrame();
        int failures = 0;
        for (;;) {
            SafeArrayHolder addresses(model::store::NewRecordAddress(slot, index));
            TraceMessage(7, nullptr, 0, "CModulList::DTMUpLoadDataSection: Starting ReadRequest ComRef = %u\r\n", ComRef());
            bool quit = false;
            try {
                hr = frame.channel->raw_ReadRequest(frame.context, frame.instanceId, 0, addresses.Address());
                if (FAILED(hr)) {
                    TraceMessage(5, nullptr, 0, "DPV1<-raw_ReadRequest = %X ComRef = %u\r\n", unsigned(hr), ComRef());
                    Sleep(kRequestFailurePauseMs);
                    // Leaves the retry loop, not just the try block: no repair, no message to the
                    // frame and no change of the online state. The RPC code goes straight to the
                    // caller.
                    if (model::dpv1::IsRpcFacility(hr)) break;
                } else {
                    const DWORD limit = DWORD(app.GetDpv1ResponseTimeout());
                    // The limit is checked after each poll, so the last one may fall beyond it:
                    // with a time-out of 1000 ms and quick calls, polls come at 300, 600, 900 and
                    // 1200 ms, and the one at 1200 is the last.
                    const DWORD start = GetTickCount();
                    for (int poll = 0;; ++poll) {
                        Sleep(kReadPollMs);
                        TraceMessage(7, nullptr, 0, "CModulList::DTMUpLoadDataSection: Starting ReadResponse ComRef = %u\r\n",
                                     ComRef());
                        hr = frame.channel->raw_ReadResponse(frame.context, frame.instanceId, 0, addresses.Address(), data);
                        // The first response is judged without pumping; from the second on, a
                        // false from the host ends the read with E_FAIL and skips repair and
                        // retry.
                        if (poll > 0 && !host.PumpTimersAndCalls(kReadPaintMessages)) {
                            quit = true;
                            hr = E_FAIL;
                            break;
                        }
                        if (hr != FDT_E_COMM_BUSY || Since(start) > limit) break;
                    }
                    if (!quit && FAILED(hr) && Since(start) > limit) hr = FDT_E_COMM_TIMEOUT;
                    if (SUCCEEDED(hr) || quit) break;
                    TraceMessage(5, nullptr, 0,
                                 "CModulList::DTMUpLoadDataSection:   DPV1<-raw_ReadResponse = %X Retry = %u  ComRef = %u\r\n",
                                 unsigned(hr), unsigned(failures), ComRef());
                }
                TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: COM-FEHLER HRESULT = %X  ComRef = %u\r\n",
                             unsigned(hr), ComRef());
            } catch (const _com_error&) {
                // Passed on to the outer handler, which ends the read with the exception's code.
                // Other exceptions become E_FAIL below and take the normal repair and retry.
                throw;
            } catch (...) {
                hr = E_FAIL;
                TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: FEHLER HRESULT = %X ComRef = %u\r\n",
                             unsigned(hr), ComRef());
            }
            if (*data != nullptr) {
                // A failed answer hands out nothing; whatever came is not the caller's record.
                SafeArrayDestroy(*data);
                *data = nullptr;
            }
            // COM does not allow outgoing calls at this point, and a repair would need them too,
            // so the read returns to its caller instead. From the request this code has already
            // left at the RPC check; here it comes from the response.
            if (hr == RPC_E_CANTCALLOUT_INEXTERNALCALL) {
                TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: Leaving hr = %X ComRef = %u\r\n",
                             unsigned(hr), ComRef());
                break;
            }
            host.PumpTimersAndCalls(kReadPaintMessages);
            TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: Kommunikationsfehler hr = %X ComRef = %u\r\n",
                         unsigned(hr), ComRef());
            ++failures;
            const BOOL connected = RepairChannel(hr, TRUE);
            // The retry setting counts attempts in all: with 3, the first and second failure start
            // over and the third gives up; with 0 or 1 the first failure does. A failed repair
            // gives up whatever the count. The repair runs before this test, so also after the
            // last failure.
            if (failures < app.GetDpv1Retry() && connected) continue;
            // Giving up.
            SetOnlineState(kConnectFailed);
            app.Dpv1Link().GaveUp();
            host.UpdateCommandUi();
            NotifyCommError();
            TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: Abbruch hr = %X ComRef = %u\r\n", unsigned(hr),
                         ComRef());
            break;
        }
    } catch (const _com_error& e) {
        hr = e.Error();
        TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: Allgemeiner COM-Fehler hr = %X ComRef = %u\r\n",
                     unsigned(hr), ComRef());
    } catch (...) {
        hr = E_FAIL;
        TraceMessage(5, nullptr, 0, "CModulList::DTMUpLoadDataSection: Allgemeiner Fehler hr = %X ComRef = %u\r\n",
                     unsigned(hr), ComRef());
    }
    // The loop is left on success and on several kinds of failure, so the result is tested again
    // before the station is shown as online.
    if (SUCCEEDED(hr)) {
        SetOnlineState(kOnline);
        app.Dpv1Link().Answered();
        host.UpdateCommandUi();
    }
    TraceMessage(7, nullptr, 0, "<-- CModulList::DTMUpLoadDataSection: Slot = %d, Index = %d ComRef = %u\r\n", slot,
                 index, ComRef());
    return hr;
}

// At least one byte is demanded even when need is 0, so an empty record is refused in any case; a
// record of exactly the needed size passes. A refusal is also reported to the frame.
HRESULT CModulList::RefuseShortRecord(int slot, int index, size_t size, size_t need) {
    if (size >= std::max<size_t>(need, 1)) return S_OK;
    TraceMessage(5, nullptr, 0, "CModulList: record %d, %d of %u bytes refused, %u needed\r\n", slot, index,
                 unsigned(size), unsigned(std::max<size_t>(need, 1)));
    NotifyCommError();
    return FDT_E_COMM_INVALID_LENGTH;
}

// Fetches the block through the host when standalone and through DTMUpLoadDataSection otherwise.
// m_abyStatus is overwritten only after the length check, so a failed or short read leaves the
// previous block in place.
HRESULT CModulList::ReadCommUnitStatus() {
    CModul* head = IsEmpty() ? nullptr : GetHead();
    std::vector<BYTE> record;
    HRESULT hr = S_OK;
    if (model::g_appState.Get().IsStandalone()) {
        if (!model::g_dpv1Host.Get().ReadRecord(head, model::dpv1::kSlotStatus, record)) return E_FAIL;
        if (record.size() < size_t(kStatusBlockSize)) return E_FAIL;
    } else {
        // Owns the array the read hands out and frees it at the end of this branch; the bytes have
        // been copied into record by then.
        SafeArrayHolder data;
        hr = DTMUpLoadDataSection(model::dpv1::kSlotStatus, 0, data.Address());
        if (FAILED(hr)) return hr;
        if (!model::store::BytesOf(data.Get(), record)) return FDT_E_COMM_INVALID_LENGTH;
        hr = RefuseShortRecord(model::dpv1::kSlotStatus, 0, record.size(), size_t(kStatusBlockSize));
        if (FAILED(hr)) return hr;
    }
    std::copy(record.begin(), record.begin() + kStatusBlockSize, m_abyStatus);
    const int word = BigEndianWord(m_abyStatus);
    if (head != nullptr) {
        const int before = head->GetStatusWord1();
        head->SetStatusWord1(word);
        // The exclusive or marks the changed bits, and only the top three count. From 0x8000 to
        // 0x0000 the host is told; from 0x8000 to 0x8001 it is not. The word is stored before the
        // call, so the host finds the new value in the head.
        if (model::g_appState.Get().IsStandalone() && ((before ^ word) & 0xE000) != 0)
            model::g_dpv1Host.Get().CommUnitStatusChanged(head);
    }
    return hr;
}

// Bytes 14 and 15 of the status block serve as a cache, and both being zero counts as not yet
// read. With 0x12 and 0x34 the result is 0x1234. The version is written even when the read fails,
// then from the old bytes, so callers must check the HRESULT.
HRESULT CModulList::GetFwVersion(UINT* version, BOOL read) {
    if (version == nullptr) return E_POINTER;
    HRESULT hr = S_OK;
    if (read || (m_abyStatus[14] == 0 && m_abyStatus[15] == 0)) hr = ReadCommUnitStatus();
    *version = UINT(m_abyStatus[14]) * 256 + m_abyStatus[15];
    TraceMessage(5, nullptr, 0, "CModulList::GetFwVersion: Firmware Version %2X.%2X \r\n", unsigned(m_abyStatus[14]),
                 unsigned(m_abyStatus[15]));
    return hr;
}

// Reads the block anew on each call and takes the answer from the top bit of its first byte. On
// failure *active is left untouched.
HRESULT CModulList::IsCommUnitActive(int* active) {
    if (active == nullptr) return E_POINTER;
    const HRESULT hr = ReadCommUnitStatus();
    if (SUCCEEDED(hr)) *active = (m_abyStatus[0] & 0x80) != 0 ? 1 : 0;
    return hr;
}

// Closes the connections first, then releases the parameter lock. A failed close does not prevent
// the unlock, and its code takes precedence over that of the unlock.
HRESULT CModulList::ExitDTM(BOOL connected) {
    HRESULT hr = S_OK;
    try {
        if (connected) {
            TraceMessage(5, nullptr, 0, "--> CModulList::ExitDTM: Disconect\r\n");
            hr = CloseOpenConnections();
            TraceMessage(5, nullptr, 0, "<-- CModulList::ExitDTM: Disconected\r\n");
        }
        // The unlock goes through the head module, hence the test for an empty list; with
        // m_nDataLocked other than 0 it is skipped.
        if (m_nDataLocked == 0 && !IsEmpty()) {
            TraceMessage(5, nullptr, 0, "--> CModulList::ExitDTM: Parameter Unlock\r\n");
            const model::IAppState& app = model::g_appState.Get();
            const HRESULT hrUnlock = GetHead()->DTMLockParameter(_bstr_t(app.GetInstanceID().GetString()),
                                                                 app.GetFdtContext(), model::ids::kFdtBusMasterConfigurationPart, 0);
            if (SUCCEEDED(hr)) hr = hrUnlock;
            TraceMessage(5, nullptr, 0, "<-- CModulList::ExitDTM: Parameter unlocked\r\n");
        }
    } catch (const _com_error& e) {
        return e.Error();
    } catch (...) {
        return E_FAIL;
    }
    return hr;
}

// ---- the firmware version for the checks --------------------------------------------------

namespace model {

// TRUE forces a fresh read, so a check does not rely on version bytes left from an earlier status
// block.
HRESULT StationFwVersionProvider::ReadFwVersion(CModulList& station, UINT* version) {
    return station.GetFwVersion(version, TRUE);
}

}  // namespace model
