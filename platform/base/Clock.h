#pragma once
// One clock for all time the program reads or waits for, so that tests can run on virtual time
// (testing/platform/VirtualClock.h).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/base/Seam.h"
#include "platform/base/Types.h"

namespace plat {

// A wait without a time limit.
inline constexpr uint32_t kWaitForever = UINT32_MAX;

class IClock {
public:
    virtual ~IClock() = default;
    virtual uint64_t TickMs() = 0;  // monotonic milliseconds
    virtual void Sleep(uint32_t ms) = 0;
    // Monotonic microseconds and a sleep of microseconds, for waits shorter than a millisecond
    // (a serial line's frame gap). A clock that keeps whole milliseconds answers TickMs() x 1000
    // and sleeps the time rounded up to whole milliseconds.
    virtual uint64_t TickUs() { return TickMs() * 1000; }
    virtual void SleepUs(uint64_t us) { Sleep(uint32_t((us + 999) / 1000)); }
    virtual SYSTEMTIME LocalTime() = 0;
    // Whether time moves only when the program sleeps or a test moves it: the message loops
    // then move it on to the next due timer instead of waiting for it in real time.
    virtual bool IsVirtual() const { return false; }
    // The timed wait of a synchronisation object (plat::Event): blocks on `cv` with `lock` held,
    // as std::condition_variable::wait does, until `ready()` holds or `ms` have passed on this
    // clock (kWaitForever: no limit). Whoever makes `ready` true does so under the mutex of
    // `lock` and notifies `cv`. Returns ready() as it stands when the wait ends.
    virtual bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                         const std::function<bool()>& ready);
    // Wakes the waits on `cv` after `ready` was made true, with the mutex of their lock held: a
    // virtual clock then no longer counts them as blocked until they have looked again.
    virtual void Notify(std::condition_variable& cv) { cv.notify_all(); }
};

// The system's monotonic clock. A rate above 1 runs its ticks, sleeps and timed waits that many
// times faster (the wall time stays true): whole-program tests set it with QZ_CLOCK_RATE so that
// a program's own time-outs pass in a fraction of the real time.
class RealClock : public IClock {
public:
    explicit RealClock(uint32_t rate = 1);
    // The rate QZ_CLOCK_RATE sets (1 to 1000), otherwise 1.
    static uint32_t RateFromEnvironment();

    uint64_t TickMs() override;
    void Sleep(uint32_t ms) override;
    uint64_t TickUs() override;
    void SleepUs(uint64_t us) override;
    SYSTEMTIME LocalTime() override;
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                 const std::function<bool()>& ready) override;

private:
    uint32_t m_rate;
};

// The clock in use: the real one unless a test installed another.
extern Seam<IClock> g_clock;

}  // namespace plat

// Win32 names over the clock in use.
DWORD GetTickCount();
void Sleep(DWORD ms);
void GetLocalTime(SYSTEMTIME* time);
