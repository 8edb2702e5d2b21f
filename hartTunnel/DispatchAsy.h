#pragma once
// CDispatchAsy: the dispatcher that carries the requests of one target out on the DP master's
// channel, one pass of its own thread per request: connect to the station's comm unit over
// DPV1 and identify the HART field device by its tag (command 11), exchange one HART command as
// a DPV1 write and read, or disconnect. At its end a pass takes the request's copy out of the
// request queue and, when it found it there, puts its answer into the response queue, so that
// each request gets exactly one answer (the watchdog answers the ones it times out, and cancels
// their pass).
//
// Every wait of a pass is a cancellable pause on the installed clock; StopThread and the
// destructor cancel the pass and join its thread. A pass closes every DPV1 connection it opened
// and did not hand over, and never reconnects after a cancel. No lock is held while it waits.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "hartTunnel/Convert.h"
#include "hartTunnel/DataContainer.h"
#include "platform/base/Event.h"

class CConnect;
class CQueueManager;

class CDispatchAsy {
public:
    // A dispatcher over the target's connection (not owned; it outlives the dispatcher). No pass
    // runs until StartThread.
    explicit CDispatchAsy(CConnect& connection);
    virtual ~CDispatchAsy();
    CDispatchAsy(const CDispatchAsy&) = delete;
    CDispatchAsy& operator=(const CDispatchAsy&) = delete;

    // Joins the last pass, clears the cancel flag, sets running and starts a pass for the
    // connection's current request. False (traced) when no thread can be started or the last
    // pass has not ended.
    bool StartThread();
    // Cancels the running pass and waits for its end, at most kThreadStopMs of the clock, then
    // joins it; true. A pass that does not end in that time is traced and left running (false):
    // the caller is answered, the pass is joined by the next stop or the destructor. Starts and
    // stops from several threads are serialised; no thread error leaves them.
    bool StopThread();
    // The same; a pass that the cancel made fail answers `answer` instead of its own failure
    // (unless the watchdog answered it already).
    bool StopThread(HRESULT answer);
    // Stops the pass only while it runs the request of that sequence number, as StopThread with
    // `answer` does; true when that pass is over. No other request's pass can start between the
    // check and the stop.
    bool StopPass(uint64_t sequence, HRESULT answer);
    bool IsRunning() const { return m_running; }
    // The end of a target: stops the pass (once more within kThreadStopMs, unless a stop
    // already waited for it in vain) and frees the dispatcher and its connection. A pass that
    // still runs then takes both over and frees them at its end; its thread is not joined.
    static void Abandon(std::unique_ptr<CDispatchAsy> dispatcher, std::unique_ptr<CConnect> connection);
    // Pass threads alive in the process (from their start until their last statement).
    static size_t LivePasses() { return s_livePasses; }
    // Cancels the pass when it runs this request (same creation time): the watchdog's time-out.
    void Cancel(const CDataContainer& request);
    CQueueManager& GetRequestQueue();
    CQueueManager& GetResponseQueue();

    // ---- Steps of a pass, on the master's channel for the station
    // WriteRequest of the record, then WriteResponse every 100 ms while busy, at most 40 s
    // (FDT_E_COMM_TIMEOUT).
    HRESULT WriteHart(IFbCommunication* channel, CDataContainer& request, BSTR station, SAFEARRAY* addressList,
                      SAFEARRAY* record);
    // ReadRequest, then ReadResponse into the request's CommunicationData every 200 ms while
    // busy, at most 40 s; HART mode 1 judges the answer's status (busy: a new ReadRequest while
    // the window lasts), HART mode 0 checks the answer (FDT_E_COMM_FAIL when refused).
    HRESULT ReadHart(IFbCommunication* channel, CDataContainer& request, BSTR station, int hartMode,
                     SAFEARRAY* addressList);
    // The reconnect of a data exchange: ConnectRequest and ConnectResponse, and
    // DisconnectRequest and DisconnectResponse; more than 40 s of polling gives
    // FDT_E_COMM_TIMEOUT whatever the last answer was.
    HRESULT DPV1Connect(IFbCommunication* channel, CDataContainer& request, BSTR station);
    HRESULT DPV1Disconnect(IFbCommunication* channel, CDataContainer& request, BSTR station);

    // ---- The record layout's steps
    // Writes the HART header of a data-exchange record from the link and the request (its
    // command from GetHartCommand). A record of the wrong size or kind gives E_INVALIDARG and a
    // request without a command number its HRESULT, both leaving the record as it was. With a
    // long address of five zeros (no identification has succeeded) the record is filled and
    // E_FAIL returned; otherwise S_OK.
    static HRESULT FillCommunicationDataHeaderWithHartSpecificHeader(SAFEARRAY* record, const CHartLink& link,
                                                                     const CDataContainer& request);
    // The status of a HART-mode-1 answer by the low three bits of byte 0: 4 or 5 S_OK, 2 or 3
    // FDT_E_COMM_BUSY, else FDT_E_COMM_FAIL; FDT_E_COMM_FAIL too for no array or fewer than 2
    // bytes.
    static HRESULT GetHResult(SAFEARRAY* answer);
    // True when a HART-mode-0 answer is acceptable (CConvert::CheckAnswer).
    static bool CheckHartFrame(SAFEARRAY* answer);

private:
    void DispatchAsynchronThread();
    // Joins the pass thread when there is one (under m_threadLock); false when it cannot be.
    bool JoinPass();
    // StopThread's work, under m_threadLock.
    bool StopLocked();
    HRESULT Pass(CDataContainer& request);
    HRESULT ConnectRoad(IFbCommunication* channel, CDataContainer& request, BSTR station);
    HRESULT Identify(IFbCommunication* channel, CDataContainer& request, BSTR station);
    HRESULT Disconnect(IFbCommunication* channel, CDataContainer& request, BSTR station);
    HRESULT DataExchange(IFbCommunication* channel, CDataContainer& request, BSTR station);
    HRESULT Abort(IFbCommunication* channel, CDataContainer& request, BSTR station);
    // Calls `call` every `periodMs` while it answers busy; more than the poll window gives
    // FDT_E_COMM_TIMEOUT (with `overlongFails` also after a last answer that was not busy). A
    // cancel gives E_ABORT.
    HRESULT Poll(uint32_t periodMs, bool overlongFails, const std::function<HRESULT()>& call);
    // Closes the connection that this pass opened and failed with; after a cancel only the
    // request is sent, without waiting for its answer.
    void CloseOpened(IFbCommunication* channel, CDataContainer& request, BSTR station);
    // The disconnect of the connection's reference: DisconnectRequest, then DisconnectResponse
    // while busy (with `overlongFails` as Poll takes it; after a cancel only once). A connection
    // whose disconnect went out already answers S_OK without a call.
    HRESULT CloseConnection(IFbCommunication* channel, CDataContainer& request, BSTR station, bool overlongFails);
    // Waits `ms` on the clock; false when the pass is cancelled.
    bool Pause(uint32_t ms);
    bool Cancelled() const { return m_cancel.IsSet(); }

    CConnect& m_connection;
    std::atomic<bool> m_running{false};
    plat::Event m_cancel{plat::Event::Kind::ManualReset};
    std::atomic<HRESULT> m_cancelAnswer{S_OK};
    std::atomic<uint64_t> m_runningTick{0};
    std::atomic<uint64_t> m_runningTime{0};
    std::atomic<uint64_t> m_runningSequence{0};
    std::thread m_thread;
    std::mutex m_threadLock;  // serialises the start, stop and join of m_thread
    plat::Event m_passEnded{plat::Event::Kind::ManualReset};  // set by a pass as its last step
    std::atomic<bool> m_stopFailed{false};  // a stop waited for the running pass in vain
    // The dispatcher and connection a pass frees at its end (Abandon), under m_orphanLock.
    struct Orphan;
    std::mutex m_orphanLock;
    std::unique_ptr<Orphan> m_orphan;
    static inline std::atomic<size_t> s_livePasses{0};
};
