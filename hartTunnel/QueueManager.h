#pragma once
// The request queue and the response queue of a station connection (CQueueManager), and the
// watchdog that answers requests that outlive their lifetime (CWatchdog).
//
// A queue manager keeps two lists of request copies, both newest first: the add list, which
// AddElement fills from any thread without waiting for the queue lock, and the queue list,
// into which its own thread moves the added copies within the wait time (20 ms). Readers and
// writers of the queue list work between LockQueue and UnlockQueue. Lock order: the queue lock
// before the add lock; across managers the request queue's queue lock before the response
// queue's add lock. No lock is held while a thread waits.
//
// Every thread of these classes ends by a stop flag and is joined by the destructor.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "hartTunnel/DataContainer.h"
#include "platform/base/Event.h"

class CQueueManager {
public:
    struct Counters {
        uint32_t addCurrent = 0, addMaximum = 0, queueCurrent = 0, queueMaximum = 0, waitTimeMs = 0;
    };

    CQueueManager();
    ~CQueueManager();
    CQueueManager(const CQueueManager&) = delete;
    CQueueManager& operator=(const CQueueManager&) = delete;

    // Puts a copy of the request at the front of the add list and wakes the thread (any
    // thread; never waits for the queue lock). False when the copy cannot be made.
    bool AddElement(const CDataContainer& request);
    // Enters the queue lock (re-entrant) for a walk over QueueList; returns this manager.
    CQueueManager* LockQueue();
    void UnlockQueue();
    // The queue list, newest first; only between LockQueue and UnlockQueue.
    std::list<CDataContainer>& QueueList() { return m_queue; }
    // Removes the first copy, from the front, of the same request (IsSameRequest) with the same
    // creation time: from the queue list, or from the add list when the thread has not moved
    // it yet. False (traced) when there is none.
    bool RemoveCDC(const CDataContainer& request);

    void ResetCounters();
    void TraceCounters();
    Counters GetCounters();
    // Set once per moved request (none: nothing).
    void SetNotifyEvent(plat::Event* event);
    void SetWaitTime(uint32_t ms) { m_waitTimeMs = ms; }

private:
    void AddElementThread();
    void CountQueue();
    void CountAdd();

    std::list<CDataContainer> m_queue;  // newest first
    std::list<CDataContainer> m_add;    // newest first
    std::recursive_mutex m_queueLock;
    std::recursive_mutex m_addLock;
    std::atomic<uint32_t> m_waitTimeMs;
    plat::Event m_newElement;
    std::atomic<bool> m_stop{false};
    std::atomic<plat::Event*> m_notify{nullptr};
    Counters m_counters;  // add counts under the add lock, queue counts under the queue lock
    uint32_t m_snapshotAdd = 0, m_snapshotQueue = 0;
    std::thread m_thread;  // last: starts when everything else is made
};

class CWatchdog {
public:
    // Called for each request the watchdog times out, with its request queue's lock held; once
    // SetTimeoutHandler has replaced it, the old one is not called again.
    using TimeoutHandler = std::function<void(const CDataContainer& request)>;

    // Scans the request queue every `periodMs` (0: only when woken) and answers each outdated
    // request into the response queue with state mdTimeouted.
    CWatchdog(CQueueManager& requestQueue, CQueueManager& responseQueue, uint32_t periodMs);
    ~CWatchdog();
    CWatchdog(const CWatchdog&) = delete;
    CWatchdog& operator=(const CWatchdog&) = delete;

    void SetTimeoutHandler(TimeoutHandler handler);
    uint32_t GetPeriod() const { return m_periodMs; }
    bool SetPeriod(uint32_t ms) {
        m_periodMs = ms;
        return true;
    }
    uint32_t GetTimeoutCount() const { return m_timeouts; }
    void ResetTimeoutCount() { m_timeouts = 0; }

private:
    void WatchdogThread();
    void Scan();

    CQueueManager& m_requestQueue;
    CQueueManager& m_responseQueue;
    std::atomic<uint32_t> m_periodMs;
    std::atomic<uint32_t> m_timeouts{0};
    plat::Event m_wake;
    std::atomic<bool> m_stop{false};
    std::mutex m_handlerLock;
    TimeoutHandler m_handler;
    std::thread m_thread;  // last: starts when everything else is made
};
