#pragma once
// An event object for threads that wait for each other: set, reset and a timed wait, with the
// time running on the installed clock (plat::g_clock), so that a test's virtual clock decides
// when a timed wait gives up.
//
// An auto-reset event lets exactly one wait through per Set and is reset by it; a manual-reset
// event stays set until Reset and lets every wait through.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/base/Clock.h"

namespace plat {

class Event {
public:
    enum class Kind { AutoReset, ManualReset };

    explicit Event(Kind kind = Kind::AutoReset, bool initiallySet = false) : m_kind(kind), m_set(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was set within `ms` on the clock (0: only a look; kWaitForever: no
    // limit); an auto-reset event is reset by the wait that sees it.
    bool Wait(uint32_t ms);
    // Whether it is set, without consuming it.
    bool IsSet() const;

private:
    const Kind m_kind;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set;
};

}  // namespace plat
