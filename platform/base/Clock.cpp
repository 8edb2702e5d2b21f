/*
 * Answers the program's time calls through one replaceable clock object. The free functions at the
 * end ask g_clock for the clock in use, and RealClock serves them from the system's steady and
 * wall clocks. Its rate multiplies the ticks it reports and divides the time it really waits, so
 * the two stay consistent; local time is left unscaled.
 */
#include "platform/base/Clock.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

namespace plat {
namespace {

IClock& TheRealClock() {
    // Built on first use, so the environment is read once and later changes to it have no effect.
    static RealClock clock(RealClock::RateFromEnvironment());
    return clock;
}

}  // namespace

bool IClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                     const std::function<bool()>& ready) {
    using namespace std::chrono;
    if (ms == kWaitForever) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, milliseconds(ms), ready);
}

// ---- RealClock ----

RealClock::RealClock(uint32_t rate) : m_rate(rate == 0 ? 1 : rate) {}

uint32_t RealClock::RateFromEnvironment() {
    const char* text = std::getenv("QZ_CLOCK_RATE");
    if (text == nullptr || *text == '\0') return 1;
    char* end = nullptr;
    const unsigned long rate = std::strtoul(text, &end, 10);
    // The whole text must be a number: "10x" stops at the x and gives 1, as do 0 and 1001.
    return *end == '\0' && rate >= 1 && rate <= 1000 ? uint32_t(rate) : 1;
}

uint64_t RealClock::TickMs() { return TickUs() / 1000; }

void RealClock::Sleep(uint32_t ms) { SleepUs(uint64_t(ms) * 1000); }

uint64_t RealClock::TickUs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count()) * m_rate;
}

// The division rounds down: 500 us at rate 1000 asks for a sleep of 0.
void RealClock::SleepUs(uint64_t us) { using namespace std::chrono; std::this_thread::sleep_for(microseconds(us / m_rate)); }

bool RealClock::WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms,
                        const std::function<bool()>& ready) {
    using namespace std::chrono;
    if (ms == kWaitForever || m_rate == 1) return IClock::WaitFor(lock, cv, ms, ready);
    // Counted in microseconds so that short waits survive the division: 5 ms at rate 100 is 50 us,
    // which whole milliseconds would turn into 0.
    return cv.wait_for(lock, microseconds(uint64_t(ms) * 1000 / m_rate), ready);
}

SYSTEMTIME RealClock::LocalTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    SYSTEMTIME t{};
    t.wYear = WORD(tm.tm_year + 1900);
    t.wMonth = WORD(tm.tm_mon + 1);
    t.wDayOfWeek = WORD(tm.tm_wday);
    t.wDay = WORD(tm.tm_mday);
    t.wHour = WORD(tm.tm_hour);
    t.wMinute = WORD(tm.tm_min);
    t.wSecond = WORD(tm.tm_sec);
    // Taken from the same reading as the seconds, so both belong to one instant.
    t.wMilliseconds = WORD(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

constinit Seam<IClock> g_clock{&TheRealClock};

}  // namespace plat

// The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms (about 49.7 days at rate
// 1).
DWORD GetTickCount() { return DWORD(plat::g_clock.Get().TickMs()); }

void Sleep(DWORD ms) { plat::g_clock.Get().Sleep(ms); }

void GetLocalTime(SYSTEMTIME* time) {
    if (time != nullptr) {
        *time = plat::g_clock.Get().LocalTime();
    }
}
