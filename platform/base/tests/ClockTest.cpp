/*
 * Checks that the Win32 time calls read whichever clock is installed in g_clock, and that the
 * virtual and real clocks keep time by their own rules. A ScopedInstall routes GetTickCount, Sleep
 * and GetLocalTime to a local clock until its scope ends, so that clock is declared first and
 * outlives it. Virtual time moves by the amounts a test passes in and is compared exactly; real
 * time is compared by bounds.
 */
#include "platform/base/Clock.h"
#include "testing/platform/VirtualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/Event.h"

namespace plat {
namespace {

TEST(VirtualClock, SleepAndAdvanceMoveTimeAtOnce) {
    VirtualClock clock(1000);
    ScopedInstall<IClock> scoped(g_clock, clock);
    EXPECT_EQ(GetTickCount(), 1000u);
    ::Sleep(250);
    EXPECT_EQ(GetTickCount(), 1250u);
    clock.Advance(750);
    EXPECT_EQ(clock.TickMs(), 2000u);
}

TEST(VirtualClock, WallTimeFollowsTheTicks) {
    // The third field is the day of the week, left at 0: the Thursday expected below has to be
    // worked out from the date.
    const SYSTEMTIME start{2024, 2, 0, 28, 23, 59, 59, 500};
    VirtualClock clock(0, start);
    ScopedInstall<IClock> scoped(g_clock, clock);
    clock.Advance(1000);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_EQ(now.wYear, 2024);
    EXPECT_EQ(now.wMonth, 2);
    EXPECT_EQ(now.wDay, 29);       // leap day
    EXPECT_EQ(now.wDayOfWeek, 4);  // Thursday
    EXPECT_EQ(now.wHour, 0);
    EXPECT_EQ(now.wMinute, 0);
    EXPECT_EQ(now.wSecond, 0);
    EXPECT_EQ(now.wMilliseconds, 500);
    clock.Advance(uint64_t(2) * 24 * 3600 * 1000);
    GetLocalTime(&now);
    EXPECT_EQ(now.wMonth, 3);
    EXPECT_EQ(now.wDay, 2);
}

TEST(VirtualClock, CallbackSeesEverySleepAndAdvanceOnce) {
    VirtualClock clock(0);
    std::vector<uint64_t> seen;
    clock.SetCallback([&](uint64_t tick) {
        seen.push_back(tick);
        if (tick == 100) {
            clock.Sleep(5);  // a peer that waits inside the callback does not recurse
        }
    });
    clock.Sleep(100);
    clock.Advance(10);
    // Sleep(100) reports 100, the nested Sleep(5) moves the time to 105 without a report, and
    // Advance(10) reports 115.
    EXPECT_EQ(seen, (std::vector<uint64_t>{100, 115}));
    EXPECT_EQ(clock.TickMs(), 115u);
}

TEST(VirtualClock, TickCountWrapsAt32Bits) {
    // The clock counts in 64 bits: 0xFFFFFFF0 + 0x20 is 0x100000010, of which GetTickCount keeps
    // the low 32 bits, 0x10.
    VirtualClock clock(0xFFFFFFF0ull);
    ScopedInstall<IClock> scoped(g_clock, clock);
    ::Sleep(0x20);
    EXPECT_EQ(GetTickCount(), 0x10u);
}

TEST(Clock, TheWin32NamesUseTheInstalledClockAndTheRealOneWithout) {
    IClock& real = g_clock.Get();
    EXPECT_EQ(&real, &g_clock.Default());
    VirtualClock outer(5), inner(7);
    {
        ScopedInstall<IClock> a(g_clock, outer);
        {
            ScopedInstall<IClock> b(g_clock, inner);
            EXPECT_EQ(GetTickCount(), 7u);
        }
        EXPECT_EQ(GetTickCount(), 5u);
    }
    EXPECT_EQ(&g_clock.Get(), &real);
    const uint64_t t1 = real.TickMs();
    EXPECT_GE(real.TickMs(), t1);
    const SYSTEMTIME now = real.LocalTime();
    EXPECT_GE(now.wYear, 2024);
}

TEST(Clock, TheRateComesFromTheEnvironmentWithinItsRange) {
    // Text that is not wholly a number from 1 to 1000 gives rate 1; 1001 falls back too, it is not
    // clamped to 1000.
    const struct {
        const char* text;  // nullptr: not set
        uint32_t rate;
    } cases[] = {{nullptr, 1}, {"", 1}, {"20", 20}, {"1000", 1000}, {"1001", 1}, {"0", 1}, {"-5", 1}, {"3x", 1}};
    const char* before = std::getenv("QZ_CLOCK_RATE");
    // Copied because setenv and unsetenv may invalidate the text getenv points to.
    const std::string saved = before ? before : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(not set)");
        if (c.text)
            setenv("QZ_CLOCK_RATE", c.text, 1);
        else
            unsetenv("QZ_CLOCK_RATE");
        EXPECT_EQ(RealClock::RateFromEnvironment(), c.rate);
    }
    if (before)
        setenv("QZ_CLOCK_RATE", saved.c_str(), 1);
    else
        unsetenv("QZ_CLOCK_RATE");
}

// A clock 50 times faster: a sleep and a timed wait of 2000 ms pass 2000 ms on its ticks in
// about 40 ms of real time.
TEST(Clock, AFasterRealClockSleepsAndWaitsItsOwnTime) {
    RealClock fast(50);
    ScopedInstall<IClock> install(g_clock, fast);
    const auto realStart = std::chrono::steady_clock::now();
    uint64_t start = fast.TickMs();
    fast.Sleep(2000);
    EXPECT_GE(fast.TickMs() - start, 2000u);
    start = fast.TickMs();
    Event never;
    EXPECT_FALSE(never.Wait(2000));
    EXPECT_GE(fast.TickMs() - start, 2000u);
    // Both waits take about 80 ms at rate 50; at rate 1 they would take 4 s, so the limit tells
    // them apart with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2));
}

}  // namespace
}  // namespace plat
