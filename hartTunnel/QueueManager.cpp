/*
 * Passes request copies between threads in two stages: AddElement drops a copy into the add list,
 * and the manager's own thread moves it into the queue list. AddElement needs the add lock alone,
 * and nothing here waits for the queue lock while holding it, so a long walk under LockQueue does
 * not hold up callers that add. The watchdog walks the request queue in the same way and turns
 * each outdated request into an answer in the response queue.
 */
#include "hartTunnel/QueueManager.h"

#include <algorithm>

#include "hartTunnel/DumpTrace.h"
#include "hartTunnel/Timing.h"

namespace {

constexpr const char* kQueueLocation = "CQueueMan";

// The first copy of the same request with the same creation time, from the front.
std::list<CDataContainer>::iterator FindRequest(std::list<CDataContainer>& list, const CDataContainer& request) {
    // IsSameRequest alone could also match a repeat of the request made at another time; the
    // creation tick and time tell the two apart.
    return std::find_if(list.begin(), list.end(), [&](const CDataContainer& entry) {
        return entry.GetCreationTick() == request.GetCreationTick() &&
               entry.GetCreationTime() == request.GetCreationTime() && entry.IsSameRequest(request);
    });
}

}  // namespace

// ---- CQueueManager ----

CQueueManager::CQueueManager() : m_waitTimeMs(hart::timing::kQueueWaitMs) {
    // Counters and wait time are set before the thread starts, because that thread uses them at
    // once.
    ResetCounters();
    m_counters.waitTimeMs = m_waitTimeMs;
    m_thread = std::thread(&CQueueManager::AddElementThread, this);
    DumpTrace(1, nullptr, 0, "TRACE: AddElementThread started!\n");
}

CQueueManager::~CQueueManager() {
    DumpTrace(1, nullptr, 0, "TRACE: AddElementThread stopping!\n");
    // The flag goes first, so that the thread woken by the event finds it set. The thread then
    // leaves before its next move, and copies still in the add list are destroyed with the
    // manager.
    m_stop = true;
    m_newElement.Set();
    m_thread.join();
    DumpTrace(1, nullptr, 0, "TRACE: AddElementThread successfully stopped!\n");
}

// Needs the queue lock held. The maximum grows only at the moments of counting, so callers count
// before and after they change the list.
void CQueueManager::CountQueue() {
    m_counters.queueCurrent = uint32_t(m_queue.size());
    m_counters.queueMaximum = std::max(m_counters.queueMaximum, m_counters.queueCurrent);
}

void CQueueManager::CountAdd() {
    m_counters.addCurrent = uint32_t(m_add.size());
    m_counters.addMaximum = std::max(m_counters.addMaximum, m_counters.addCurrent);
}

bool CQueueManager::AddElement(const CDataContainer& request) {
    try {
        // Copied before the lock is taken, so other threads do not wait for the copying, and an
        // exception from it leaves the list as it was.
        CDataContainer copy(request);
        std::lock_guard lock(m_addLock);
        CountAdd();
        m_add.push_front(std::move(copy));
        CountAdd();
    } catch (...) {
        hart::TraceUnspecifiedError("CQueueManager::AddElement", kQueueLocation, __LINE__);
        return false;
    }
    m_newElement.Set();
    return true;
}

// Returns with the lock held, so each call needs one UnlockQueue on the same thread.
CQueueManager* CQueueManager::LockQueue() {
    m_queueLock.lock();
    CountQueue();
    return this;
}

void CQueueManager::UnlockQueue() {
    CountQueue();
    m_queueLock.unlock();
}

bool CQueueManager::RemoveCDC(const CDataContainer& request) {
    std::lock_guard queueLock(m_queueLock);
    auto found = FindRequest(m_queue, request);
    std::list<CDataContainer>* list = &m_queue;
    // Both locks are held across both searches; otherwise the thread could move the copy from the
    // add list to the queue list in between, and it would be missed.
    std::lock_guard addLock(m_addLock);
    if (found == m_queue.end()) {
        found = FindRequest(m_add, request);
        // list changes together with found, so that the end test and the erase below use the list
        // the iterator belongs to.
        list = &m_add;
    }
    if (found == list->end()) {
        if (m_queue.empty() && m_add.empty())
            DumpTrace(1, nullptr, 0, "CQueueManager::RemoveCDC: CDC not found! (Queue was empty!)");
        else
            DumpTrace(1, nullptr, 0, "CQueueManager::RemoveCDC: CDC not found!");
        return false;
    }
    DumpTrace(1, nullptr, 0, "CQueueManager::RemoveCDC: Deleted this CDC...");
    found->TraceData();
    list->erase(found);
    CountQueue();
    CountAdd();
    return true;
}

void CQueueManager::ResetCounters() {
    {
        std::lock_guard queueLock(m_queueLock);
        std::lock_guard addLock(m_addLock);
        // The current counts become 0 even when the lists hold entries; the next count restores
        // the real sizes.
        m_counters.addCurrent = m_counters.addMaximum = m_counters.queueCurrent = m_counters.queueMaximum = 0;
    }
    DumpTrace(2, nullptr, 0, "CQueueManager::Called ResetCounters\n");
}

void CQueueManager::TraceCounters() {
    std::lock_guard queueLock(m_queueLock);
    std::lock_guard addLock(m_addLock);
    m_snapshotAdd = uint32_t(m_add.size());
    m_snapshotQueue = uint32_t(m_queue.size());
    DumpTrace(2, nullptr, 0, "CQueueManager %p: AddList: %d, QueueList: %d CDCs", static_cast<const void*>(this),
              int(m_snapshotAdd), int(m_snapshotQueue));
}

CQueueManager::Counters CQueueManager::GetCounters() {
    std::lock_guard queueLock(m_queueLock);
    std::lock_guard addLock(m_addLock);
    Counters counters = m_counters;
    // SetWaitTime changes only the atomic, so the value in m_counters may be old and is replaced
    // here.
    counters.waitTimeMs = m_waitTimeMs;
    return counters;
}

// The event is borrowed, not owned, and has to outlive its use by the thread.
void CQueueManager::SetNotifyEvent(plat::Event* event) { m_notify = event; }

void CQueueManager::AddElementThread() {
    while (!m_stop) {
        m_newElement.Wait(m_waitTimeMs);
        if (m_stop) break;
        std::lock_guard queueLock(m_queueLock);
        CountQueue();
        std::lock_guard addLock(m_addLock);
        CountAdd();
        // Oldest first, each to the front: the batch keeps its order ahead of older entries.
        while (!m_add.empty()) {
            // With the add list C, B, A (A oldest) and the queue list X, the moves give A X, then
            // B A X, then C B A X.
            m_queue.push_front(std::move(m_add.back()));
            m_add.pop_back();
            // Set while both locks are held: a reader woken by it waits in LockQueue until the
            // whole batch has been moved.
            if (plat::Event* notify = m_notify.load()) notify->Set();
        }
        CountAdd();
        CountQueue();
    }
}

// ---- CWatchdog ----

CWatchdog::CWatchdog(CQueueManager& requestQueue, CQueueManager& responseQueue, uint32_t periodMs)
    : m_requestQueue(requestQueue), m_responseQueue(responseQueue), m_periodMs(periodMs) {
    DumpTrace(1, nullptr, 0, "TRACE: Starting WatchdogThread...\n");
    m_thread = std::thread(&CWatchdog::WatchdogThread, this);
}

CWatchdog::~CWatchdog() {
    DumpTrace(1, nullptr, 0, "TRACE: Stopping WatchdogThread...\n");
    m_stop = true;
    m_wake.Set();
    m_thread.join();
    DumpTrace(1, nullptr, 0, "TRACE: WatchdogThread successfully finished! \n");
}

// Waits for a running scan to finish. The lock is not re-entrant and Scan holds it while the
// handler runs, so the handler must not call this itself.
void CWatchdog::SetTimeoutHandler(TimeoutHandler handler) {
    std::lock_guard lock(m_handlerLock);
    m_handler = std::move(handler);
}

void CWatchdog::WatchdogThread() {
    DumpTrace(1, nullptr, 0, "TRACE: WatchdogThread running!\n");
    while (!m_stop) {
        // Read anew in each round, so a changed period counts from the next wait on.
        const uint32_t period = m_periodMs;
        m_wake.Wait(period == 0 ? plat::kWaitForever : period);
        if (m_stop) break;
        Scan();
    }
    DumpTrace(1, nullptr, 0, "TRACE: WatchdogThread ending!\n");
}

void CWatchdog::Scan() {
    // Held while the handler runs, so that a handler taken away is never called afterwards.
    std::lock_guard handlerLock(m_handlerLock);
    const TimeoutHandler& handler = m_handler;
    CQueueManager* queue = m_requestQueue.LockQueue();
    std::list<CDataContainer>& list = queue->QueueList();
    for (auto it = list.begin(); it != list.end();) {
        if (!it->IsOutdated()) {
            ++it;
            continue;
        }
        DumpTrace(3, nullptr, 0,
                  "CWatchdog.WatchdogThread: Outdated CDC found - Method %s, Context: %p, InstanceID %S\n",
                  OperationName(it->GetMethod()), static_cast<const void*>(it->GetContext()),
                  it->GetInstanceID().c_str());
        ++m_timeouts;
        // Set before the copy is made, so that both the response and the handler see the timed-out
        // state.
        it->SetState(mdTimeouted);
        // Takes the response queue's add lock only, so holding the request queue here cannot block
        // on a walk of the response queue.
        m_responseQueue.AddElement(*it);
        if (handler) handler(*it);
        // Erased last, since the response copy and the handler both read the entry; erase returns
        // the next one to look at.
        it = list.erase(it);
    }
    queue->UnlockQueue();
}
