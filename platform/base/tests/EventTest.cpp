#include "platform/base/Event.h"
#include "testing/platform/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {
namespace {

// The kinds of event: what a second wait after one Set sees.
TEST(Event, AutoResetLetsOneWaitThroughManualResetAll) {
    VirtualClock clock(0);
    ScopedInstall<IClock> scoped(g_clock, clock);
    struct Case {
        Event::Kind kind;
        bool secondWait;
    };
    for (const Case& c : {Case{Event::Kind::AutoReset, false}, Case{Event::Kind::ManualReset, true}}) {
        Event event(c.kind);
        EXPECT_FALSE(event.Wait(0));
        event.Set();
        EXPECT_TRUE(event.IsSet());
        EXPECT_TRUE(event.Wait(0));
        EXPECT_EQ(event.Wait(0), c.secondWait);
        event.Reset();
        EXPECT_FALSE(event.IsSet());
    }
    Event initially(Event::Kind::ManualReset, true);
    EXPECT_TRUE(initially.Wait(0));
}

// On the plain virtual clock a timed wait that nobody satisfies moves the time by its limit.
TEST(Event, TimedWaitOnThePlainVirtualClockMovesTheTime) {
    VirtualClock clock(100);
    ScopedInstall<IClock> scoped(g_clock, clock);
    Event event;
    EXPECT_FALSE(event.Wait(20));
    EXPECT_EQ(clock.TickMs(), 120u);
    event.Set();
    EXPECT_TRUE(event.Wait(20));
    EXPECT_EQ(clock.TickMs(), 120u);
}

// The real clock: a Set from another thread ends a wait without limit.
TEST(Event, SetFromAnotherThreadEndsAWaitOnTheRealClock) {
    Event event;
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait(kWaitForever));
    setter.join();
}

// Threaded virtual clock: a sleeping thread stays blocked until Advance passes its deadline.
TEST(VirtualClockThreaded, SleepBlocksUntilAdvancePassesTheDeadline) {
    VirtualClock clock(0);
    clock.SetThreaded(true);
    ScopedInstall<IClock> scoped(g_clock, clock);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        ::Sleep(100);
        woke = true;
    });
    ASSERT_TRUE(clock.WaitUntilBlocked(1));
    clock.Advance(99);
    ASSERT_TRUE(clock.WaitUntilBlocked(1));  // still before its deadline
    EXPECT_FALSE(woke);
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.TickMs(), 100u);
}

// Threaded virtual clock: a timed wait ends by its event or by the time, whichever comes first.
TEST(VirtualClockThreaded, TimedWaitEndsBySetOrByTime) {
    VirtualClock clock(0);
    clock.SetThreaded(true);
    ScopedInstall<IClock> scoped(g_clock, clock);
    Event event;
    std::atomic<int> result{-1};
    std::thread waiter([&] { result = event.Wait(500); });
    ASSERT_TRUE(clock.WaitUntilBlocked(1));
    event.Set();
    waiter.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(clock.TickMs(), 0u);

    std::thread timeout([&] { result = event.Wait(500); });
    ASSERT_TRUE(clock.WaitUntilBlocked(1));
    clock.Advance(500);
    timeout.join();
    EXPECT_EQ(result, 0);
}

// A waiter woken by its condition runs, it is not blocked: until it has looked again, the clock
// does not count it as blocked (else RunUntil would give up, seeing no deadline). Holding its mutex keeps it from
// running in between.
TEST(VirtualClockThreaded, AWokenWaiterIsNotBlockedUntilItLooksAgain) {
    VirtualClock clock(0);
    clock.SetThreaded(true);
    ScopedInstall<IClock> scoped(g_clock, clock);
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false;
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        clock.WaitFor(lock, cv, kWaitForever, [&] { return ready; });
    });
    ASSERT_TRUE(clock.WaitUntilBlocked(1));
    {
        std::lock_guard<std::mutex> lock(mutex);
        ready = true;
        clock.Notify(cv);
        EXPECT_FALSE(clock.WaitUntilBlocked([] { return size_t(1); }, std::chrono::milliseconds(50)));
    }
    waiter.join();
    EXPECT_EQ(clock.TickMs(), 0u);
}

// RunUntil moves from deadline to deadline: two pollers of different periods each see every
// one of their periods.
TEST(VirtualClockThreaded, RunGoesFromDeadlineToDeadline) {
    VirtualClock clock(0);
    clock.SetThreaded(true);
    ScopedInstall<IClock> scoped(g_clock, clock);
    std::atomic<bool> stop{false};
    std::vector<uint64_t> fast, slow;
    auto poller = [&](uint32_t period, std::vector<uint64_t>& seen) {
        while (!stop) {
            ::Sleep(period);
            seen.push_back(clock.TickMs());
        }
    };
    std::thread a(poller, 20, std::ref(fast));
    std::thread b(poller, 50, std::ref(slow));
    clock.Run(200, [] { return 2; });
    stop = true;
    clock.Advance(50);  // both wake, see the stop and end
    a.join();
    b.join();
    ASSERT_GE(fast.size(), 10u);
    ASSERT_GE(slow.size(), 4u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(fast[i], 20 * (i + 1));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(slow[i], 50 * (i + 1));
}

}  // namespace
}  // namespace plat
