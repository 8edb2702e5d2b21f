#pragma once
// A Wayland display that takes connections and never speaks: a Unix socket listening in a
// runtime folder of its own (for XDG_RUNTIME_DIR), as a Wayland desktop's socket looks from
// outside. Header only.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace qz::testing {

class FakeWaylandDisplay {
public:
    // The socket's name in the folder (WAYLAND_DISPLAY).
    static constexpr const char* kName = "wayland-qz";

    FakeWaylandDisplay() {
        char folder[] = "/tmp/qz-wayland-XXXXXX";
        if (::mkdtemp(folder) == nullptr) return;
        m_runtimeDir = folder;
        const std::string path = m_runtimeDir + "/" + kName;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Connections are never accepted: the queue is long enough for every one of a test.
        if (m_fd >= 0 && (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                          ::listen(m_fd, SOMAXCONN) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FakeWaylandDisplay() {
        if (m_fd >= 0) ::close(m_fd);
        std::error_code ignored;
        if (!m_runtimeDir.empty()) std::filesystem::remove_all(m_runtimeDir, ignored);
    }
    FakeWaylandDisplay(const FakeWaylandDisplay&) = delete;
    FakeWaylandDisplay& operator=(const FakeWaylandDisplay&) = delete;

    bool Listening() const { return m_fd >= 0; }
    const std::string& RuntimeDir() const { return m_runtimeDir; }

private:
    std::string m_runtimeDir;
    int m_fd = -1;
};

}  // namespace qz::testing
