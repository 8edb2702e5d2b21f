#pragma once
// The DPV1 connection through the frame as one state: every communication reference the
// station's channel opened (whichever station or transfer opened it), the one record accesses
// use now, and the connected flag the menus follow. A reference leaves the state only when its
// disconnect succeeded, so the end of the DTM finds every one the frame still holds open.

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

    // A connect succeeded: the reference is open and the current one.
    void Opened(int busAddress, int comRef) {
        Forget(comRef);
        m_references.push_back({busAddress, comRef, State::Open});
        m_current = comRef;
        m_connected = true;
    }
    // Its disconnect succeeded: the frame holds it no longer.
    void Closed(int comRef) {
        Forget(comRef);
        if (comRef == m_current) m_connected = false;
    }
    // Its disconnect failed or never answered: the frame may still hold it.
    void ClosingFailed(int comRef) {
        for (Reference& r : m_references)
            if (r.comRef == comRef) r.state = State::ClosingFailed;
    }
    // Every reference not closed yet, the oldest first.
    const std::vector<Reference>& StillOpen() const { return m_references; }
    bool AnyOpen() const { return !m_references.empty(); }

    // The reference record accesses and the next disconnect use (0: none yet).
    int Current() const { return m_current; }
    void SetCurrent(int comRef) { m_current = comRef; }
    // The flag the menus and the online state follow: a transfer that gives up clears it, the
    // reference stays open until its disconnect succeeds.
    bool IsConnected() const { return m_connected; }
    void SetConnected(bool connected) { m_connected = connected; }

private:
    void Forget(int comRef) {
        m_references.erase(std::remove_if(m_references.begin(), m_references.end(),
                                          [comRef](const Reference& r) { return r.comRef == comRef; }),
                           m_references.end());
    }

    std::vector<Reference> m_references;
    int m_current = 0;
    bool m_connected = false;
};

}  // namespace model
