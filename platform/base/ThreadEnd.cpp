/*
 * Finds the process's other threads by name in /proc and polls until the named ones are gone. Both
 * toolkit waits use the same loop with their own list and a cap of two seconds; one runs when
 * called, the other from an exit handler.
 */
#include "platform/base/ThreadEnd.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace plat {

// Linux keeps at most 15 characters of a thread name, and names are compared whole, so a longer
// entry here would never match.
const std::vector<std::string> kToolkitThreadNames = {"Thread (pooled)", "QXcbEventQueue"};

std::vector<std::string> OtherThreadNames() {
    std::vector<std::string> names;
    // The task folder is named by kernel thread ids, which std::thread::id does not give.
    const std::string self = std::to_string(static_cast<long>(::syscall(SYS_gettid)));
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (entry.path().filename() == self) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        // A thread that ended between the listing and the read has no name left to read.
        if (!std::getline(comm, name)) continue;
        names.push_back(name);
    }
    return names;
}

bool AwaitThreadsEnded(const std::vector<std::string>& names, std::chrono::milliseconds cap) {
    const auto deadline = std::chrono::steady_clock::now() + cap;
    for (;;) {
        const std::vector<std::string> left = OtherThreadNames();
        const bool any = std::any_of(left.begin(), left.end(), [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        });
        if (!any) return true;
        // Checked after a look at the threads, so even a cap of 0 looks once.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool AwaitToolkitThreadsEnded() { return AwaitThreadsEnded(kToolkitThreadNames, std::chrono::seconds(2)); }

const std::vector<std::string> kToolkitStaticThreadNames = {"QDBusConnection"};

void AwaitToolkitStaticThreadsAtExit() {
    static const bool registered =
        std::atexit([] { AwaitThreadsEnded(kToolkitStaticThreadNames, std::chrono::seconds(2)); }) == 0;
    (void)registered;
}

}  // namespace plat
