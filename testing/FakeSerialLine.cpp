/*
 * Simulates a serial line as a queue of byte chunks with arrival times on the platform clock.
 * Write hands each frame to the responder before it returns, so an answer injected there is
 * already queued for the next Read. Read and DiscardInput look at the front chunk first and depend
 * on the queue staying sorted.
 */
#include "testing/FakeSerialLine.h"

#include <algorithm>

#include "platform/base/Clock.h"

namespace qz::testing {

void FakeSerialLine::Inject(const Bytes& bytes, uint64_t afterMs) {
    // An empty chunk would make Read return 0 as if the wait had run out.
    if (bytes.empty()) return;
    const uint64_t arrival = plat::g_clock.Get().TickMs() + afterMs;
    // Kept in order of arrival.
    auto at = std::find_if(m_input.begin(), m_input.end(), [&](const Chunk& c) { return c.arrival > arrival; });
    m_input.insert(at, Chunk{arrival, bytes});
}

size_t FakeSerialLine::Pending() const {
    size_t n = 0;
    for (const Chunk& c : m_input) n += c.bytes.size();
    return n;
}

bool FakeSerialLine::Open(const plat::serial::LineSettings& settings) {
    m_settings = settings;
    if (m_openFails) {
        m_error = settings.device + ": cannot be opened";
        return false;
    }
    m_open = true;
    ++m_openCount;
    return true;
}

void FakeSerialLine::Close() {
    if (m_open) ++m_closeCount;
    m_open = false;
}

void FakeSerialLine::DiscardInput() {
    const uint64_t now = plat::g_clock.Get().TickMs();
    while (!m_input.empty() && m_input.front().arrival <= now) m_input.pop_front();
}

bool FakeSerialLine::Write(const uint8_t* data, size_t count) {
    if (!m_open || m_writeFails) {
        m_error = "write refused";
        return false;
    }
    m_sent.emplace_back(data, data + count);
    if (m_responder) m_responder(*this, m_sent.back());
    return true;
}

size_t FakeSerialLine::Read(uint8_t* buffer, size_t max, uint32_t waitMs) {
    if (!m_open || max == 0) return 0;
    plat::IClock& clock = plat::g_clock.Get();
    const uint64_t now = clock.TickMs();
    // Nothing arrives in time, so the whole wait passes on the clock, as with a silent peer.
    if (m_input.empty() || m_input.front().arrival > now + waitMs) {
        clock.Sleep(waitMs);
        return 0;
    }
    if (m_input.front().arrival > now) clock.Sleep(uint32_t(m_input.front().arrival - now));
    Chunk& c = m_input.front();
    const size_t n = std::min(max, c.bytes.size());
    std::copy(c.bytes.begin(), c.bytes.begin() + long(n), buffer);
    // The rest keeps its arrival time: reading 4 of 10 bytes leaves 6 that the next Read gets
    // without waiting.
    c.bytes.erase(c.bytes.begin(), c.bytes.begin() + long(n));
    if (c.bytes.empty()) m_input.pop_front();
    return n;
}

}  // namespace qz::testing
