/*
 * Wraps IPv4 UDP and TCP sockets so that connecting, accepting and receiving end at a deadline,
 * with errors returned as errno values and 0 for success. A Socket owns one descriptor, -1 when
 * closed, and the opening methods close the previous one first. Waiting goes through WaitFor,
 * which polls until the socket is ready or the deadline has passed; the system call then follows.
 * Outgoing connects and datagrams first pass Guard, which can limit them to loopback addresses.
 * Callers use host byte order throughout, and conversion happens at the system calls.
 */
#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/Trace.h"

namespace plat::net {

namespace {

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

// Milliseconds left to the deadline for poll (0 when it has passed).
int MsLeft(Deadline deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return 0;
    // Fractions of a millisecond are cut off, so 1.9 ms left becomes 1. The upper limit keeps a
    // far deadline from overflowing the int that poll takes, where a negative value would wait
    // forever.
    return left.count() > 0x7fffffff ? 0x7fffffff : static_cast<int>(left.count());
}

NetError Guard(const char* what, uint32_t address, uint16_t port) {
    if (AddressAllowed(address)) return 0;
    TraceMessage(3, nullptr, 0, "plat::net: %s to %s:%u refused: only loopback addresses while QZ_NET_LOOPBACK_ONLY is 1",
                 what, FormatIpv4(address).c_str(), unsigned(port));
    return EACCES;
}

}  // namespace

Deadline DeadlineIn(uint32_t ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

std::string FormatIpv4(uint32_t address) {
    // Fits the longest result, four octets of three digits with three dots, 15 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff, (address >> 8) & 0xff,
                  address & 0xff);
    return text;
}

bool LoopbackOnly() {
    // Read anew on each call, and only the exact text "1" switches the limit on.
    const char* v = std::getenv("QZ_NET_LOOPBACK_ONLY");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

bool AddressAllowed(uint32_t address) { return !LoopbackOnly() || (address >> 24) == 127; }

Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken over, and the source is left at
        // -1, so no descriptor has two owners.
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

NetError Socket::OpenUdp(uint32_t bindAddress, uint16_t bindPort, bool reuse) {
    Close();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return errno;
    const int on = 1;
    if (::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        (reuse && ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)) {
        // Saved first, because closing may overwrite errno.
        const int e = errno;
        Close();
        return e;
    }
    // The options are set before this point because SO_REUSEADDR has to be in place when bind
    // runs.
    const sockaddr_in a = MakeAddress(bindAddress, bindPort);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        const int e = errno;
        Close();
        return e;
    }
    return 0;
}

NetError Socket::Connect(uint32_t address, uint16_t port, Deadline deadline) {
    Close();
    if (const NetError e = Guard("connect", address, port)) return e;
    // Non-blocking, because a blocking connect would follow the system's own timeout instead of
    // the deadline.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) return errno;
    const sockaddr_in a = MakeAddress(address, port);
    int e = 0;
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        e = errno;
        if (e == EINPROGRESS) {
            e = WaitFor(POLLOUT, deadline);
            if (e == 0) {
                // Writable only means that the attempt has ended. SO_ERROR tells how: 0 for
                // connected, otherwise the reason, such as a refusal.
                socklen_t len = sizeof e;
                if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &e, &len) != 0) e = errno;
            }
        }
    }
    if (e == 0) {
        // Back to blocking mode, since Send has no handling for EAGAIN and relies on send waiting
        // for buffer space.
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0) e = errno;
    }
    if (e != 0) Close();
    return e;
}

NetError Socket::Listen(uint32_t address, uint16_t port) {
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) return errno;
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = MakeAddress(address, port);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(m_fd, 8) != 0) {
        const int e = errno;
        Close();
        return e;
    }
    return 0;
}

NetError Socket::Accept(Socket& connection, Deadline deadline) {
    if (const NetError e = WaitFor(POLLIN, deadline)) return e;
    const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return errno;
    // The caller's previous connection is closed only once a new one exists; a timeout or error
    // leaves it untouched.
    connection.Close();
    connection.m_fd = fd;
    return 0;
}

NetError Socket::SendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes) {
    if (m_fd < 0) return EBADF;
    if (const NetError e = Guard("send", address, port)) return e;
    const sockaddr_in a = MakeAddress(address, port);
    const ssize_t n = ::sendto(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    if (n < 0) return errno;
    // A datagram goes out whole or not at all, so a differing count is reported as an error and
    // the rest is not sent.
    return static_cast<size_t>(n) == bytes.size() ? 0 : EMSGSIZE;
}

NetError Socket::ReceiveFrom(Datagram& datagram, Deadline deadline, size_t maxBytes) {
    if (const NetError e = WaitFor(POLLIN, deadline)) return e;
    datagram.bytes.assign(maxBytes, 0);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    // MSG_DONTWAIT keeps to the deadline even if the datagram reported by poll is gone by now.
    // Bytes beyond maxBytes are cut off and lost.
    const ssize_t n = ::recvfrom(m_fd, datagram.bytes.data(), maxBytes, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        datagram.bytes.clear();
        return errno;
    }
    datagram.bytes.resize(static_cast<size_t>(n));
    datagram.from = ntohl(from.sin_addr.s_addr);
    datagram.fromPort = ntohs(from.sin_port);
    return 0;
}

NetError Socket::Send(std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the data, so the loop continues from done. MSG_NOSIGNAL turns
        // a connection closed by the peer into EPIPE instead of a signal that would end the
        // process.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

NetError Socket::ReceiveExactly(std::span<uint8_t> out, Deadline deadline) {
    size_t done = 0;
    while (done < out.size()) {
        // The one deadline covers the whole buffer, not each piece. After a timeout or error the
        // first done bytes of out have already been overwritten.
        if (const NetError e = WaitFor(POLLIN, deadline)) return e;
        const ssize_t n = ::recv(m_fd, out.data() + done, out.size() - done, MSG_DONTWAIT);
        if (n == 0) return ECONNRESET;
        if (n < 0) {
            // Readiness can vanish between poll and recv; waiting again is right, as the deadline
            // still bounds the loop.
            if (errno == EINTR || errno == EAGAIN) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

NetError Socket::ReceiveSome(std::vector<uint8_t>& out, Deadline deadline, size_t maxBytes) {
    if (const NetError e = WaitFor(POLLIN, deadline)) return e;
    out.assign(maxBytes, 0);
    const ssize_t n = ::recv(m_fd, out.data(), maxBytes, MSG_DONTWAIT);
    // A result of 0 means that the peer closed its side, reported as ECONNRESET so that success
    // always brings at least one byte when maxBytes is above 0.
    if (n <= 0) {
        out.clear();
        return n == 0 ? ECONNRESET : errno;
    }
    out.resize(static_cast<size_t>(n));
    return 0;
}

uint32_t Socket::LocalAddress() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohl(a.sin_addr.s_addr);
}

uint16_t Socket::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // Useful after binding to port 0, where the system picks the port; 0 here means no socket or a
    // failed query.
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

void Socket::Shutdown() {
    // Ends traffic both ways but keeps the descriptor, so its number cannot be reused until Close.
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
}

void Socket::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

NetError Socket::WaitFor(short events, Deadline deadline) const {
    if (m_fd < 0) return EBADF;
    for (;;) {
        pollfd p{m_fd, events, 0};
        // The time left is computed again after each interruption, so signals do not extend the
        // wait. With the deadline passed, poll still checks once and finds data that is already
        // there.
        const int r = ::poll(&p, 1, MsLeft(deadline));
        if (r < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (r == 0) return ETIMEDOUT;
        if (p.revents & POLLNVAL) return EBADF;
        return 0;  // readable, writable, or an error the next call reports
    }
}

}  // namespace plat::net
