#pragma once
// The DPV1 connection through the frame as one state, changed only by its transitions: a
// connect that got a reference and awaits its response (Connecting), that succeeded (Opened) or
// failed (Failed), a transfer that gave up (GaveUp) or succeeded (Answered), and a disconnect
// that succeeded (Closed) or failed (ClosingFailed). The reference record accesses use and the
// connected flag the menus follow are derived from it. Every reference the station's channel
// opened (whichever station or transfer opened it) is kept until its disconnect succeeded, so
// the end of the DTM finds every one the frame still holds open.

#include <algorithm>
#include <vector>

namespace model {

class Dpv1Connection {
public:
    // A closed reference leaves the state.
    enum class State { Open, ClosingFailed };
    struct Reference {
        int busAddress = 0;
        int comRef = 0;
        State state = State::Open;
    };

    // A connect request was answered with a reference; its response is awaited. The reference is
    // the current one, not connected yet.
    void Connecting(int comRef) {
        m_phase = Phase::Connecting;
        m_current = comRef;
    }
    // A connect succeeded: the reference is open, the current one and connected.
    void Opened(int busAddress, int comRef) {
        Forget(comRef);
        m_references.push_back({busAddress, comRef, State::Open});
        m_phase = Phase::Open;
        m_current = comRef;
    }
    // A connect failed: not connected. The reference the frame gave for it (or, when it gave
    // none, the one before) stays current, so that the next disconnect closes it: the frame may
    // hold it half open. A reference opened before stays held for its disconnect.
    void Failed() { m_phase = Phase::None; }
    // A transfer gave up: not connected; the current reference stays open and current until its
    // disconnect succeeds.
    void GaveUp() {
        if (m_phase == Phase::Open) m_phase = Phase::GivenUp;
    }
    // A transfer over the current reference succeeded: connected again after a give-up.
    void Answered() {
        if (m_phase == Phase::GivenUp) m_phase = Phase::Open;
    }
    // Its disconnect succeeded: the frame holds it no longer; when it was the current one,
    // nothing is current.
    void Closed(int comRef) {
        Forget(comRef);
        if (comRef == m_current) Clear();
    }
    // Its disconnect failed or never answered: the frame may still hold it.
    void ClosingFailed(int comRef) {
        for (Reference& r : m_references)
            if (r.comRef == comRef) r.state = State::ClosingFailed;
    }

    // Every reference not closed yet, the oldest first.
    const std::vector<Reference>& StillOpen() const { return m_references; }
    bool AnyOpen() const { return !m_references.empty(); }
    // The reference record accesses and the next disconnect use (0: none).
    int Current() const { return m_current; }
    // The flag the menus and the online state follow: an open reference no transfer gave up on.
    bool IsConnected() const { return m_phase == Phase::Open; }

private:
    enum class Phase { None, Connecting, Open, GivenUp };

    void Clear() {
        m_phase = Phase::None;
        m_current = 0;
    }
    void Forget(int comRef) {
        m_references.erase(std::remove_if(m_references.begin(), m_references.end(),
                                          [comRef](const Reference& r) { return r.comRef == comRef; }),
                           m_references.end());
    }

    std::vector<Reference> m_references;
    Phase m_phase = Phase::None;
    int m_current = 0;
};

}  // namespace model
