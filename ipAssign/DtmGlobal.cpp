/*
 * Keeps window messages flowing while the calling thread waits, either for a number of seconds or
 * for work on a second thread.
 */
#include "ipAssign/DtmGlobal.h"

#include <atomic>
#include <exception>
#include <thread>

#include "platform/ui/MessageLoop.h"

namespace ipassign {

void Wait(LONG& seconds) {
    if (seconds <= 0) {
        plat::PumpMessages(0);
        return;
    }
    plat::PumpMessages(static_cast<DWORD>(seconds) * 1000u);
}

void RunWhileAnswering(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // The flag is set before the wake, so the woken loop finds it true.
        plat::WakeMessageLoop();
    });
    while (!done) {
        if (!plat::DispatchPending()) break;  // a quit: left pending for the outer loop
        if (done) break;
        plat::WaitForMessages();
    }
    // After the join, failure can be read without a lock.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace ipassign
