#include "testing/platform/VirtualClock.h"

#include <chrono>

namespace plat {
namespace {

using namespace std::chrono;

int64_t WallMsFromSystemTime(const SYSTEMTIME& t) {
    const sys_days date = year{t.wYear} / month{t.wMonth} / day{t.wDay};
    const auto ms = date.time_since_epoch() + hours{t.wHour} + minutes{t.wMinute} + seconds{t.wSecond} +
                    milliseconds{t.wMilliseconds};
    return duration_cast<milliseconds>(ms).count();
}

SYSTEMTIME SystemTimeFromWallMs(int64_t wallMs) {
    const milliseconds total{wallMs};
    const sys_days date = floor<days>(sys_time<milliseconds>(total));
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> tod{total - date.time_since_epoch()};
    SYSTEMTIME t{};
    t.wYear = WORD(int(ymd.year()));
    t.wMonth = WORD(unsigned(ymd.month()));
    t.wDay = WORD(unsigned(ymd.day()));
    t.wDayOfWeek = WORD(weekday{date}.c_encoding());
    t.wHour = WORD(tod.hours().count());
    t.wMinute = WORD(tod.minutes().count());
    t.wSecond = WORD(tod.seconds().count());
    t.wMilliseconds = WORD(tod.subseconds().count());
    return t;
}

}  // namespace

VirtualClock::VirtualClock(uint64_t startTickMs)
    : VirtualClock(startTickMs, SYSTEMTIME{2000, 1, 6, 1, 0, 0, 0, 0}) {}

VirtualClock::VirtualClock(uint64_t startTickMs, const SYSTEMTIME& startLocalTime)
    : m_startTick(startTickMs), m_startWallMs(WallMsFromSystemTime(startLocalTime)) {}

void VirtualClock::Advance(uint64_t ms) {
    Callback callback;
    uint64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_elapsed += ms;
        now = m_startTick + m_elapsed;
        if (m_inCallback || !m_callback) {
            return;
        }
        callback = m_callback;
        m_inCallback = true;
    }
    callback(now);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inCallback = false;
}

void VirtualClock::SetCallback(Callback callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = std::move(callback);
}

uint64_t VirtualClock::TickMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_startTick + m_elapsed;
}

void VirtualClock::Sleep(uint32_t ms) { Advance(ms); }

SYSTEMTIME VirtualClock::LocalTime() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return SystemTimeFromWallMs(m_startWallMs + int64_t(m_elapsed));
}

}  // namespace plat
