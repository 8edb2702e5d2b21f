// Test support of the HART communication object: the test frame with stations and HART devices
// (HartFrameTest), the threaded virtual clock, the communication object of this process and a
// HART device manager per device. Calls that wait on the clock run on threads of their own
// while the test moves the clock; the threads the clock waits for are counted from what lives:
// three per live target, its pass while it runs, and the calls under way.
#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <source_location>
#include <thread>

#include "hartTunnel/ExeModule.h"
#include "hartTunnel/HFBCommunication.h"
#include "hartTunnel/Target.h"
#include "hartTunnel/tests/HartFrame.h"
#include "testing/HartDeviceManager.h"
#include "testing/platform/VirtualClock.h"

namespace hart::testing {

class CommunicationTest : public HartFrameTest {
protected:
    static constexpr uint64_t kLimitMs = 600000;

    CommunicationTest() { clock.SetThreaded(true); }
    void SetUp() override {
        HartFrameTest::SetUp();
        TheModule().Setup();
        ASSERT_EQ(CHFBCommunication::CreateInstance(IFbCommunication::iid, reinterpret_cast<void**>(&comm)), S_OK);
    }
    void TearDown() override {
        TheModule().Term();
        managers.clear();
        comm = nullptr;
        HartFrameTest::TearDown();
    }

    // A HART device on the station (slot 3 unless given) and its manager, sharing the object.
    qz::testing::HartDeviceManager& AddDevice(HartStation& station, const std::string& tag, int slot = 3, int channel = 1) {
        const std::string id = AddHartDevice(station, slot, channel, tag);
        managers.push_back(std::make_unique<qz::testing::HartDeviceManager>(frame->context, id, comm));
        return *managers.back();
    }

    // The threads the clock waits for (counted without any lock of the server: the clock's
    // lock is held meanwhile).
    size_t Threads() { return 3 * CTarget::LiveCount() + CDispatchAsy::LivePasses() + calls; }
    // Runs the call on a thread of its own and the clock until it returns.
    HRESULT Call(const std::function<HRESULT()>& call, uint64_t limitMs = kLimitMs,
                 std::source_location where = std::source_location::current()) {
        ++calls;
        const uint64_t start = clock.TickMs();
        std::atomic<bool> done{false};
        HRESULT result = E_UNEXPECTED;
        std::thread thread([&] {
            result = call();
            // Done before it stops being counted: the clock must not find every counted thread
            // blocked without a deadline while the call has returned but is not yet done.
            done = true;
            --calls;
        });
        const bool ended = clock.RunUntil([&] { return done.load(); }, [&] { return Threads(); }, limitMs);
        thread.join();
        EXPECT_TRUE(ended) << "the call made on line " << where.line() << " did not end on the clock (ran "
                           << clock.TickMs() - start << " ms, " << Threads() << " threads)";
        return result;
    }
    // Moves the clock until `done` holds.
    bool RunUntil(const std::function<bool()>& done, uint64_t limitMs = kLimitMs) {
        return clock.RunUntil(done, [&] { return Threads(); }, limitMs);
    }
    std::shared_ptr<CTarget> Target(const HartStation& station, int kind = CTarget::kRegular) {
        std::shared_ptr<CTarget> target;
        TheModule().m_FindTargetWithRioInstanceID(plat::Utf16FromUtf8(station.id), kind, target);
        return target;
    }
    // Whether an answer stands in the response queue of the station's target.
    bool HasAnswer(const HartStation& station, int kind = CTarget::kRegular) {
        std::shared_ptr<CTarget> target = Target(station, kind);
        if (!target) return false;
        CQueueManager* queue = target->GetConnect()->GetResponseQueue().LockQueue();
        const bool any = !queue->QueueList().empty();
        queue->UnlockQueue();
        return any;
    }

    plat::VirtualClock clock{1000};
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
    IFbCommunicationPtr comm;
    std::vector<std::unique_ptr<qz::testing::HartDeviceManager>> managers;
    std::atomic<size_t> calls{0};
};

}  // namespace hart::testing
