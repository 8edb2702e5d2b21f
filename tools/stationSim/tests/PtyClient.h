#pragma once
// The client side of the simulator's pseudo-terminal in tests: opened raw, written and read
// with bounded waits.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/serial/SerialLine.h"
#include "tools/stationSim/StationSim.h"

namespace stationsim::test {

class PtyClient {
public:
    explicit PtyClient(const std::string& path) {
        m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0) return;
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~PtyClient() {
        if (m_fd >= 0) ::close(m_fd);
    }
    PtyClient(const PtyClient&) = delete;
    PtyClient& operator=(const PtyClient&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Send(const Bytes& bytes) const { return ::write(m_fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()); }

    // Reads until `count` bytes came or nothing more came for `quietMs` (the answer is
    // expected quickly; the bound only keeps a broken simulator from hanging the test).
    Bytes Receive(size_t count, int quietMs = 3000) const {
        Bytes got;
        uint8_t chunk[512];
        while (got.size() < count) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) break;
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n <= 0) break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }

private:
    int m_fd = -1;
};

// Pseudo-terminals opened, as other processes on a busy machine open them, until one is given
// the freed terminal `path` (the system gives the lowest free number); at most 64. They hold
// the name while they live.
inline std::vector<std::unique_ptr<plat::serial::Pty>> TakeTerminalName(const std::string& path) {
    std::vector<std::unique_ptr<plat::serial::Pty>> taken;
    while (taken.size() < 64 && (taken.empty() || taken.back()->SlavePath() != path)) {
        auto pty = std::make_unique<plat::serial::Pty>();
        if (!pty->Open()) break;
        taken.push_back(std::move(pty));
    }
    return taken;
}

}  // namespace stationsim::test
