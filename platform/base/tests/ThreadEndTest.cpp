#include "platform/base/ThreadEnd.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

bool Running(const std::string& name) {
    const auto names = plat::OtherThreadNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A thread named like one of the toolkit's that lives until told to end.
class NamedThread {
public:
    explicit NamedThread(const char* name)
        : m_thread([this, name] {
              pthread_setname_np(pthread_self(), name);
              m_named = true;
              while (!m_end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }) {
        while (!m_named) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~NamedThread() { End(); }
    void End() { m_end = true; }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    std::atomic<bool> m_named{false};
    std::atomic<bool> m_end{false};
    std::thread m_thread;
};

// The program's end waits for the toolkit's threads that are still leaving, not for threads of
// other names, and gives up after its cap on one that stays.
TEST(ThreadEnd, WaitsForTheNamedThreadsOnlyAndGivesUpOnOneThatStays) {
    using namespace std::chrono_literals;
    {
        // Detached, as the toolkit leaves its threads: it goes whenever it gets there.
        std::thread leaving([] {
            pthread_setname_np(pthread_self(), "Thread (pooled)");
            std::this_thread::sleep_for(150ms);
        });
        std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(Running("Thread (pooled)"));
        leaving.detach();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(plat::AwaitToolkitThreadsEnded());
        EXPECT_FALSE(Running("Thread (pooled)"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
    {
        NamedThread other("worker");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(plat::AwaitToolkitThreadsEnded());
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        EXPECT_TRUE(Running("worker"));
        other.End();
        other.Join();
    }
    {
        NamedThread staying("QXcbEventQueue");
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(plat::AwaitThreadsEnded(plat::kToolkitThreadNames, 100ms));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
        staying.End();
        staying.Join();
    }
}

// Set by the exit handler that stands for the toolkit's statics: the thread leaves then.
std::atomic<bool> g_staticsEnded{false};

// A thread that the toolkit's statics end after main has returned (as the D-Bus connection
// thread) takes a while to leave after they have told it to; the checks at exit that come after
// (the leak check, registered when the process started) run only once it has left.
TEST(ThreadEnd, TheWaitAtExitOutlastsTheThreadTheToolkitsStaticsEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Registered first, so run last, as the leak check: 3 while the thread is still there.
            std::atexit([] { std::_Exit(Running("QDBusConnection") ? 3 : 0); });
            plat::AwaitToolkitStaticThreadsAtExit();
            // The toolkit's statics come later, while the program runs: they end the thread at
            // exit and do not wait for it to leave.
            std::atexit([] { g_staticsEnded = true; });
            std::thread([] {
                pthread_setname_np(pthread_self(), "QDBusConnection");
                while (!g_staticsEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }).detach();
            while (!Running("QDBusConnection")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
