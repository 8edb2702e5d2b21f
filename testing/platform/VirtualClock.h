#pragma once
// Test support: a clock that runs on virtual time. Install it in plat::g_clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Clock.h"

namespace plat {

// Time moves only when told. Two modes:
// - plain (the default, for code on one thread): Advance, or Sleep, which moves the time and
//   returns at once; a timed wait that is not satisfied at once moves the time by its limit;
// - threaded (SetThreaded): Sleep and every timed wait (plat::Event) block the calling thread
//   until a test's Advance passes their deadline; the test sees how many threads are blocked
//   (WaitUntilBlocked) and can run the time on from deadline to deadline (RunUntil).
// The callback runs after every Sleep and Advance with the new tick, so that simulated peers can
// act; a Sleep or Advance made from inside the callback moves the time without calling it again.
class VirtualClock : public IClock {
public:
    using Callback = std::function<void(uint64_t tickMs)>;
    using Count = std::function<size_t()>;

    // Starts at 2000-01-01 00:00:00.000 (a Saturday) unless a wall time is given.
    explicit VirtualClock(uint64_t startTickMs = 0);
    VirtualClock(uint64_t startTickMs, const SYSTEMTIME& startLocalTime);

    void Advance(uint64_t ms);
    void SetCallback(Callback callback);
    void SetThreaded(bool threaded);

    // Threaded mode: waits (in real time, at most `realLimit`) until at least count() threads
    // are blocked in Sleep or a timed wait whose deadline has not passed (or that has none),
    // each having looked at the time since the last Advance: a thread woken but not yet run
    // is not blocked, so time cannot run on past it.
    // count is asked again while waiting, so it may follow threads that come and go.
    bool WaitUntilBlocked(const Count& count, std::chrono::milliseconds realLimit = std::chrono::seconds(20));
    bool WaitUntilBlocked(size_t count) {
        return WaitUntilBlocked([count] { return count; });
    }
    // Threaded mode: until done() holds, waits for `threads` blocked threads and moves the time
    // to the earliest of their deadlines, at most `limitMs` in all. False when the limit is
    // reached first, the threads never block, or no blocked thread has a deadline.
    bool RunUntil(const std::function<bool()>& done, const Count& threads, uint64_t limitMs);
    // RunUntil that runs the whole `ms`.
    void Run(uint64_t ms, const Count& threads) { RunUntil([] { return false; }, threads, ms); }

    uint64_t TickMs() override;
    void Sleep(uint32_t ms) override;
    SYSTEMTIME LocalTime() override;
    bool IsVirtual() const override { return true; }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& ready) override;
    void Notify(std::condition_variable& cv) override;

private:
    static constexpr uint64_t kNoDeadline = UINT64_MAX;
    // A thread blocked in a threaded wait: the lock and condition it waits on, while alive.
    struct Waiter {
        std::mutex guard;  // guards alive
        bool alive = true;
        std::mutex* mutex = nullptr;
        std::condition_variable* cv = nullptr;
        uint64_t deadline = kNoDeadline;
        uint64_t seen = 0;  // the last Advance this waiter looked at the time after (m_mutex)
        bool woken = false;  // notified and not yet looked again (m_mutex)
    };

    bool ThreadedWait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                      const std::function<bool()>& ready);
    size_t BlockedLocked() const;
    uint64_t NextDeadlineLocked() const;

    std::mutex m_mutex;
    std::condition_variable m_waitersChanged;
    uint64_t m_startTick;
    int64_t m_startWallMs;  // milliseconds since 1970-01-01 of the start wall time
    uint64_t m_elapsed = 0;
    Callback m_callback;
    bool m_inCallback = false;
    uint64_t m_advances = 0;  // Advance calls so far
    bool m_threaded = false;
    std::vector<std::shared_ptr<Waiter>> m_waiters;
};

}  // namespace plat
