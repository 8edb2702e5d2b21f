#pragma once
// CTarget: one station instance that HART device DTMs reach through HartTunnel. It ties the
// connection (CConnect, with the request and response queues and their watchdog) to the
// dispatcher (CDispatchAsy) that runs the station's requests. Targets are held by
// std::shared_ptr, so that a target one thread found stays alive while it uses it.
//
// Kind 0 is the regular target of a station; kind 5 a target made only to run a disconnect
// that arrives while the regular one is busy.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "hartTunnel/Connect.h"
#include "hartTunnel/DispatchAsy.h"

class CTarget {
public:
    static constexpr int32_t kRegular = 0;
    static constexpr int32_t kParallel = 5;

    // Takes the connection and makes its dispatcher; the watchdog's time-out of a request
    // cancels the dispatcher's pass of it. The context gets no reference of its own.
    CTarget(IFdtContext* context, std::unique_ptr<CConnect> connection, std::u16string rioInstanceId);
    // Stops the dispatcher, then the connection's threads; a pass that does not stop in time
    // takes both over and frees them at its end (CDispatchAsy::Abandon).
    virtual ~CTarget();
    CTarget(const CTarget&) = delete;
    CTarget& operator=(const CTarget&) = delete;

    // Targets alive in the process, their threads included (a target being destroyed counts
    // until its threads are joined).
    static size_t LiveCount() { return s_live; }

    // Erases every entry of the response queue; true when there was one.
    bool ClearResponseQueue();

    IFdtContext* GetContext() const { return m_context; }
    CConnect* GetConnect() const { return m_connection.get(); }
    const std::u16string& GetRioInstanceID() const { return m_rioInstanceId; }
    CDispatchAsy* GetDispatcher() const { return m_dispatcher.get(); }
    void SetDispatcher(std::unique_ptr<CDispatchAsy> dispatcher);

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    bool IsDisconnected() const { return m_disconnected; }
    void SetDisconnected(bool disconnected) { m_disconnected = disconnected; }
    int32_t GetComRef() const { return m_comRef; }
    void SetComRef(int32_t comRef) { m_comRef = comRef; }
    // The sequence number of the request of the method's kind (connect, disconnect or data
    // exchange) the target accepted last: the one whose answer a Response of that kind hands
    // back. A request of another kind accepted meanwhile leaves it as it is.
    uint64_t GetOutstanding(FdtOperation method) const { return m_outstanding[KindOf(method)]; }
    void SetOutstanding(FdtOperation method, uint64_t sequence) { m_outstanding[KindOf(method)] = sequence; }

    // The end of a server: cancels the running pass and joins it, waiting at most kThreadStopMs;
    // then a regular target whose DPV1 connection is open (connected and not disconnected since)
    // sends the DP master its disconnect. A pass that did not stop gets nothing sent. The target
    // stays usable for destruction only.
    void Close();

private:
    // The watchdog's time-out of a request cancels the dispatcher's pass of it.
    void WatchTimeouts();
    static size_t KindOf(FdtOperation method) {
        switch (method) {
            case foConnectRequest:
            case foConnect: return 0;
            case foDisconnectRequest:
            case foAbort: return 1;
            default: return 2;
        }
    }

    std::atomic<int32_t> m_kind{kRegular};
    std::atomic<bool> m_disconnected{false};
    std::atomic<int32_t> m_comRef{0};
    std::atomic<uint64_t> m_outstanding[3]{};
    IFdtContext* m_context;
    std::unique_ptr<CConnect> m_connection;
    std::u16string m_rioInstanceId;
    std::unique_ptr<CDispatchAsy> m_dispatcher;
    static inline std::atomic<size_t> s_live{0};
};
