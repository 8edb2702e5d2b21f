#pragma once
// IPv4 datagram and stream sockets over POSIX: every socket is close-on-exec, sends never raise
// SIGPIPE, and every wait polls to a monotonic deadline. Addresses are host-order numbers with
// the first octet in the most significant byte. While the environment variable
// QZ_NET_LOOPBACK_ONLY is 1, sends and connects to any address outside 127.0.0.0/8 fail with
// EACCES and are traced.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat::net {

using Deadline = std::chrono::steady_clock::time_point;

// The deadline ms milliseconds from now.
Deadline DeadlineIn(uint32_t ms);

// "192.168.0.5"
std::string FormatIpv4(uint32_t address);

// Whether the loopback guard is on, and whether it lets an address through.
bool LoopbackOnly();
bool AddressAllowed(uint32_t address);

// A received datagram and its sender.
struct Datagram {
    std::vector<uint8_t> bytes;
    uint32_t from = 0;
    uint16_t fromPort = 0;
};

// Outcome of a wait or a transfer: 0, or the errno value; ETIMEDOUT when the deadline passed.
using NetError = int;

class Socket {
public:
    Socket() = default;
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Socket& operator=(Socket&& other) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // A datagram socket that may send to broadcast addresses, bound to bindAddress (0: any)
    // and bindPort (0: an ephemeral port).
    NetError OpenUdp(uint32_t bindAddress = 0, uint16_t bindPort = 0, bool reuse = false);
    // A stream socket, connected to address:port before the deadline.
    NetError Connect(uint32_t address, uint16_t port, Deadline deadline);
    // A stream socket listening on address:port (port 0: ephemeral).
    NetError Listen(uint32_t address, uint16_t port);
    // The next connection of a listening socket before the deadline.
    NetError Accept(Socket& connection, Deadline deadline);

    NetError SendTo(uint32_t address, uint16_t port, std::span<const uint8_t> bytes);
    // One datagram of at most maxBytes, waiting until the deadline.
    NetError ReceiveFrom(Datagram& datagram, Deadline deadline, size_t maxBytes = 512);
    // All bytes, or the error of the send that failed.
    NetError Send(std::span<const uint8_t> bytes);
    // Exactly out.size() bytes before the deadline; ECONNRESET when the peer closed first.
    NetError ReceiveExactly(std::span<uint8_t> out, Deadline deadline);
    // Whatever is there when the socket becomes readable (at most maxBytes); ECONNRESET when the
    // peer closed.
    NetError ReceiveSome(std::vector<uint8_t>& out, Deadline deadline, size_t maxBytes = 512);

    // The local address and port.
    uint32_t LocalAddress() const;
    uint16_t LocalPort() const;

    void Shutdown();
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

private:
    NetError WaitFor(short events, Deadline deadline) const;

    int m_fd = -1;
};

}  // namespace plat::net
