#include "platform/base/Clock.h"
#include "testing/platform/VirtualClock.h"

#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_EQ(seen, (std::vector<uint64_t>{100, 115}));
    EXPECT_EQ(clock.TickMs(), 115u);
}

TEST(VirtualClock, TickCountWrapsAt32Bits) {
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

}  // namespace
}  // namespace plat
