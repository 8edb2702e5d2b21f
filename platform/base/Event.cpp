/*
 * A mutex-guarded flag whose notifications and timed waits both go through the installed clock.
 */
#include "platform/base/Event.h"

namespace plat {

void Event::Set() {
    std::lock_guard lock(m_mutex);
    m_set = true;
    g_clock.Get().Notify(m_cv);
}

void Event::Reset() {
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool Event::Wait(uint32_t ms) {
    std::unique_lock lock(m_mutex);
    const bool set = m_set || (ms != 0 && g_clock.Get().WaitFor(lock, m_cv, ms, [this] { return m_set; }));
    // Cleared under the same lock that saw the flag, so one Set releases one waiter.
    if (set && m_kind == Kind::AutoReset) m_set = false;
    return set;
}

bool Event::IsSet() const {
    std::lock_guard lock(m_mutex);
    return m_set;
}

}  // namespace plat
