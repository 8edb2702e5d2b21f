// The request and response queues and the watchdog, on the threaded virtual clock: the order in
// which added requests stand, their removal, and the time-out of outdated requests.
#include <gtest/gtest.h>

#include <algorithm>

#include "hartTunnel/QueueManager.h"
#include "hartTunnel/tests/HartTestSupport.h"
#include "testing/platform/VirtualClock.h"

namespace hart::testing {
namespace {

class QueueTest : public HartTunnelTest {
protected:
    QueueTest() { clock.SetThreaded(true); }

    // A request of the instance with this lifetime (no context, no lists).
    static CDataContainer Named(const char* instance, uint32_t lifetimeMs = 0) {
        _bstr_t id(instance);
        return CDataContainer(lifetimeMs, foDataExchangeRequest, mdAsynchron, nullptr, id, id, id, 0, nullptr, nullptr,
                              nullptr, nullptr);
    }
    // The InstanceIDs of the queue list, front first.
    static std::vector<std::string> Ids(CQueueManager& queue) {
        std::vector<std::string> ids;
        CQueueManager* locked = queue.LockQueue();
        for (const CDataContainer& entry : locked->QueueList())
            ids.push_back(plat::Utf8FromUtf16(entry.GetInstanceID()));
        locked->UnlockQueue();
        return ids;
    }
    // Runs the clock until the queue list holds `count` entries (threads: those of the test).
    bool RunUntilQueued(CQueueManager& queue, size_t count, size_t threads) {
        return clock.RunUntil([&] { return Ids(queue).size() == count; }, [threads] { return threads; }, 1000);
    }
    std::vector<std::string> OutputTexts() const { return output.Texts(); }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
};

// Requests added while the thread cannot move them stand newest first, ahead of older ones.
TEST_F(QueueTest, RequestsAddedInOnePeriodStandNewestFirstAheadOfOlderOnes) {
    CQueueManager queue;
    queue.AddElement(Named("old"));
    ASSERT_TRUE(RunUntilQueued(queue, 1, 1));
    CQueueManager* locked = queue.LockQueue();
    for (const char* id : {"A", "B", "C"}) queue.AddElement(Named(id));
    locked->UnlockQueue();
    ASSERT_TRUE(RunUntilQueued(queue, 4, 1));
    EXPECT_EQ(Ids(queue), (std::vector<std::string>{"C", "B", "A", "old"}));
    const CQueueManager::Counters counters = queue.GetCounters();
    EXPECT_EQ(counters.queueCurrent, 4u);
    EXPECT_EQ(counters.queueMaximum, 4u);
    EXPECT_EQ(counters.addMaximum, 3u);
    EXPECT_EQ(counters.addCurrent, 0u);
    EXPECT_EQ(counters.waitTimeMs, 20u);
}

// RemoveCDC takes out exactly the request with its creation time, also before the thread moved
// it; a request it does not hold is reported.
TEST_F(QueueTest, RemoveFindsTheSameRequestOnlyAndReportsAMiss) {
    CQueueManager queue;
    const CDataContainer empty = Named("A");
    EXPECT_FALSE(queue.RemoveCDC(empty));
    EXPECT_EQ(OutputTexts().back(), "CQueueManager::RemoveCDC: CDC not found! (Queue was empty!)");

    const CDataContainer first = Named("A");
    clock.Advance(5);
    const CDataContainer second = Named("A");  // the same request, made later
    CQueueManager* held = queue.LockQueue();  // the thread cannot move it now
    queue.AddElement(first);
    EXPECT_TRUE(queue.RemoveCDC(first)) << "found in the add list before the thread moved it";
    held->UnlockQueue();
    queue.AddElement(first);
    queue.AddElement(second);
    ASSERT_TRUE(RunUntilQueued(queue, 2, 1));
    EXPECT_TRUE(queue.RemoveCDC(first));
    EXPECT_FALSE(queue.RemoveCDC(first));
    EXPECT_EQ(OutputTexts().back(), "CQueueManager::RemoveCDC: CDC not found!");
    EXPECT_FALSE(queue.RemoveCDC(Named("B")));
    ASSERT_EQ(Ids(queue).size(), 1u);
    EXPECT_TRUE(queue.RemoveCDC(second));
}

// The watchdog answers each outdated request once, as mdTimeouted, and leaves the younger ones
// and those without a lifetime.
TEST_F(QueueTest, WatchdogTimesOutOnlyOutdatedRequests) {
    CQueueManager requests;
    CQueueManager responses;
    CWatchdog watchdog(requests, responses, 20);
    std::vector<std::string> handled;
    watchdog.SetTimeoutHandler([&](const CDataContainer& r) { handled.push_back(plat::Utf8FromUtf16(r.GetInstanceID())); });
    requests.AddElement(Named("forever", 0));
    requests.AddElement(Named("short", 1000));
    requests.AddElement(Named("long", 5000));
    const auto threads = [] { return size_t(3); };

    clock.Run(1000, threads);
    EXPECT_EQ(Ids(requests).size(), 3u) << "not older than its lifetime yet";
    clock.Run(40, threads);
    EXPECT_EQ(Ids(requests), (std::vector<std::string>{"long", "forever"}));
    ASSERT_TRUE(RunUntilQueued(responses, 1, 3));
    CQueueManager* locked = responses.LockQueue();
    EXPECT_EQ(locked->QueueList().front().GetState(), mdTimeouted);
    EXPECT_EQ(locked->QueueList().front().GetResult(), S_OK);
    locked->UnlockQueue();
    EXPECT_EQ(watchdog.GetTimeoutCount(), 1u);

    clock.Run(10000, threads);
    EXPECT_EQ(Ids(requests), (std::vector<std::string>{"forever"}));
    EXPECT_EQ(Ids(responses), (std::vector<std::string>{"long", "short"}));
    EXPECT_EQ(watchdog.GetTimeoutCount(), 2u);
    EXPECT_EQ(handled, (std::vector<std::string>{"short", "long"}));
}

}  // namespace
}  // namespace hart::testing
