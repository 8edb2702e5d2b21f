#pragma once
// Test support: a clock that runs on virtual time. Install it in plat::g_clock.

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/base/Clock.h"

namespace plat {

// Time moves only when told: Advance, or Sleep, which returns at once. The callback runs after
// every Sleep and Advance with the new tick, so that simulated peers can act; a Sleep or Advance
// made from inside the callback moves the time without calling it again.
class VirtualClock : public IClock {
public:
    using Callback = std::function<void(uint64_t tickMs)>;

    // Starts at 2000-01-01 00:00:00.000 (a Saturday) unless a wall time is given.
    explicit VirtualClock(uint64_t startTickMs = 0);
    VirtualClock(uint64_t startTickMs, const SYSTEMTIME& startLocalTime);

    void Advance(uint64_t ms);
    void SetCallback(Callback callback);

    uint64_t TickMs() override;
    void Sleep(uint32_t ms) override;
    SYSTEMTIME LocalTime() override;
    bool IsVirtual() const override { return true; }

private:
    std::mutex m_mutex;
    uint64_t m_startTick;
    int64_t m_startWallMs;  // milliseconds since 1970-01-01 of the start wall time
    uint64_t m_elapsed = 0;
    Callback m_callback;
    bool m_inCallback = false;
};

}  // namespace plat
