/*
 * Derives the tick and the wall time from one counter of elapsed milliseconds, which Advance
 * moves. In plain mode Sleep and unsatisfied timed waits call Advance themselves; in threaded mode
 * they register a Waiter and block until Advance passes its deadline. RunUntil waits until enough
 * threads are blocked, then advances to the nearest deadline. Locks are taken in the order waiter
 * guard, waiter's own mutex, m_mutex, and the callback runs with none of them held by Advance.
 */
#include "testing/platform/VirtualClock.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace {

// Counts the fields as they stand, without a time zone, and ignores wDayOfWeek: 2000-01-01
// 00:00:00.000 gives 946684800000.
int64_t WallMsFromSystemTime(const SYSTEMTIME& t) {
    using namespace std::chrono;
    const sys_days date = year{t.wYear} / month{t.wMonth} / day{t.wDay};
    const auto ms = date.time_since_epoch() + hours{t.wHour} + minutes{t.wMinute} + seconds{t.wSecond} +
                    milliseconds{t.wMilliseconds};
    return duration_cast<milliseconds>(ms).count();
}

SYSTEMTIME SystemTimeFromWallMs(int64_t wallMs) {
    using namespace std::chrono;
    const milliseconds total{wallMs};
    // Rounding down rather than towards zero keeps times before 1970 right: -1 ms falls on
    // 1969-12-31 with 23:59:59.999 left as time of day.
    const sys_days date = floor<days>(sys_time<milliseconds>(total));
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> tod{total - date.time_since_epoch()};
    SYSTEMTIME t{};
    t.wYear = WORD(int(ymd.year()));
    t.wMonth = WORD(unsigned(ymd.month()));
    t.wDay = WORD(unsigned(ymd.day()));
    t.wDayOfWeek = WORD(weekday{date}.c_encoding());
    t.wHour = WORD(tod.hours().count());
    t.wMinute = WORD(tod.minutes().count());
    t.wSecond = WORD(tod.seconds().count());
    t.wMilliseconds = WORD(tod.subseconds().count());
    return t;
}

}  // namespace

// The third value is the day of the week (6, Saturday) and the fourth the day of the month.
VirtualClock::VirtualClock(uint64_t startTickMs)
    : VirtualClock(startTickMs, SYSTEMTIME{2000, 1, 6, 1, 0, 0, 0, 0}) {}

VirtualClock::VirtualClock(uint64_t startTickMs, const SYSTEMTIME& startLocalTime)
    : m_startTick(startTickMs), m_startWallMs(WallMsFromSystemTime(startLocalTime)) {}

void VirtualClock::Advance(uint64_t ms) {
    Callback callback;
    uint64_t now = 0;
    std::vector<std::shared_ptr<Waiter>> waiters;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_elapsed += ms;
        // Makes every registered waiter's seen value stale, so none counts as blocked until it has
        // looked at the new time.
        ++m_advances;
        now = m_startTick + m_elapsed;
        // The copy lets the waiters be locked after m_mutex is released. ThreadedWait takes
        // m_mutex while holding its caller's lock, so the opposite order here could deadlock.
        waiters = m_waiters;
        if (!m_inCallback && m_callback) {
            callback = m_callback;
            m_inCallback = true;
        }
    }
    // Wake every blocked thread to look at the new time; taking its lock first means none can
    // be between its look at the time and its wait.
    for (const auto& waiter : waiters) {
        std::lock_guard<std::mutex> guard(waiter->guard);
        // Once alive is false, the mutex and condition may be gone: Sleep keeps both on its stack.
        // Holding the guard keeps a live waiter from returning before the notify is done.
        if (!waiter->alive) continue;
        std::lock_guard<std::mutex> lock(*waiter->mutex);
        waiter->cv->notify_all();
    }
    m_waitersChanged.notify_all();
    if (!callback) return;
    callback(now);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inCallback = false;
}

void VirtualClock::SetCallback(Callback callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
}

uint64_t VirtualClock::TickMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_startTick + m_elapsed;
}

void VirtualClock::SetThreaded(bool threaded) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threaded = threaded;
}

void VirtualClock::Sleep(uint32_t ms) {
    bool threaded = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threaded = m_threaded;
    }
    if (!threaded) {
        Advance(ms);
        return;
    }
    // Nobody else knows this condition and the predicate stays false, so only the deadline ends
    // the sleep.
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    ThreadedWait(lock, cv, ms, [] { return false; });
}

bool VirtualClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                           const std::function<bool()>& ready) {
    bool threaded = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        threaded = m_threaded;
    }
    if (threaded) return ThreadedWait(lock, cv, ms, ready);
    if (ready()) return true;
    if (ms == kWaitForever) {
        cv.wait(lock, ready);
        return true;
    }
    if (ms == 0) return false;
    // Advance runs the callback, which may need this lock to make the condition true.
    lock.unlock();
    Advance(ms);
    lock.lock();
    return ready();
}

bool VirtualClock::ThreadedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                                const std::function<bool()>& ready) {
    if (ready()) return true;
    if (ms == 0) return false;
    uint64_t deadline = kNoDeadline;
    // Fixed once, before the loop: a wait of 500 begun at tick 1000 ends at 1500 however often the
    // thread is woken in between.
    if (ms != kWaitForever) deadline = TickMs() + ms;
    for (;;) {
        auto waiter = std::make_shared<Waiter>();
        waiter->mutex = lock.mutex();
        waiter->cv = &cv;
        waiter->deadline = deadline;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_waiters.push_back(waiter);
        }
        bool timedOut = false;
        while (!ready()) {
            {
                // Looking at the time marks this waiter blocked again after an Advance; the
                // lock it waits with stays held until the wait, so no Advance slips between.
                std::lock_guard<std::mutex> guard(m_mutex);
                if (deadline != kNoDeadline && m_startTick + m_elapsed >= deadline) {
                    timedOut = true;
                    break;
                }
                waiter->seen = m_advances;
                waiter->woken = false;
            }
            m_waitersChanged.notify_all();
            cv.wait(lock);
        }
        // Leave the list without holding the waiter's lock: Advance takes the guard first.
        lock.unlock();
        {
            std::lock_guard<std::mutex> guard(waiter->guard);
            waiter->alive = false;
        }
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            std::erase(m_waiters, waiter);
        }
        m_waitersChanged.notify_all();
        lock.lock();
        // Asked before the timeout, so a condition met just at the deadline still counts as
        // success.
        if (ready()) return true;
        if (timedOut) return false;
        // Another thread took what woke this one while it left the list: wait on.
    }
}

void VirtualClock::Notify(std::condition_variable& cv) {
    {
        // A waiter woken by its condition is running, not blocked, until it looks again or
        // leaves: time must not run on past it meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Marked before the notify; a mark set afterwards could hit a waiter that had already
        // looked and blocked again, which would then not count as blocked.
        for (const auto& waiter : m_waiters)
            if (waiter->cv == &cv) waiter->woken = true;
    }
    cv.notify_all();
}

// The caller holds m_mutex. A waiter whose deadline has been reached is about to leave and does
// not count; one without a deadline does.
size_t VirtualClock::BlockedLocked() const {
    const uint64_t now = m_startTick + m_elapsed;
    size_t count = 0;
    for (const auto& waiter : m_waiters)
        if (waiter->deadline > now && waiter->seen == m_advances && !waiter->woken) ++count;
    return count;
}

uint64_t VirtualClock::NextDeadlineLocked() const {
    const uint64_t now = m_startTick + m_elapsed;
    uint64_t next = kNoDeadline;
    for (const auto& waiter : m_waiters)
        if (waiter->deadline > now && waiter->deadline < next) next = waiter->deadline;
    return next;
}

// count runs with m_mutex held, so it must not call back into this clock.
bool VirtualClock::WaitUntilBlocked(const Count& count, std::chrono::milliseconds realLimit) {
    const auto end = std::chrono::steady_clock::now() + realLimit;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (BlockedLocked() < count()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        // The count may change without a waiter coming or going: look again every millisecond.
        m_waitersChanged.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

bool VirtualClock::RunUntil(const std::function<bool()>& done, const Count& threads, uint64_t limitMs) {
    const uint64_t end = TickMs() + limitMs;
    while (!done()) {
        if (!WaitUntilBlocked(threads)) return false;
        if (done()) return true;
        uint64_t step = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A thread woken by its own condition (an event set) may have left since: look again.
            if (BlockedLocked() < threads()) continue;
            const uint64_t now = m_startTick + m_elapsed;
            if (now >= end) return false;
            const uint64_t next = NextDeadlineLocked();
            if (next == kNoDeadline) return false;
            // With now 1000, end 1250 and deadlines 1100 and 1400, the steps are 100 and then 150,
            // stopping at the limit.
            step = std::min(next, end) - now;
        }
        Advance(step);
    }
    return true;
}

SYSTEMTIME VirtualClock::LocalTime() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return SystemTimeFromWallMs(m_startWallMs + int64_t(m_elapsed));
}

}  // namespace plat
