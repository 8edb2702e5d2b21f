/*
 * The constructor opens the sockets and only then starts the thread, which alone receives, adopts
 * setup records and sends. Run polls the sockets, journals each datagram and passes it to Answer,
 * which either stores a setup record or replies to a query. Journal, states and addresses are
 * shared with the test's thread under m_mutex, so the accessors hand out copies. When a socket or
 * the wake pipe cannot be opened, ok() is false and no thread runs.
 */
#include "testing/net/FakeDeviceServer.h"

#include <poll.h>
#include <unistd.h>

#include <fcntl.h>

namespace qz::testing {

FakeDevice FakeDevice::Standard(uint32_t address, uint8_t n) {
    FakeDevice d;
    d.address = address;
    d.identification.assign(30, 0);
    d.identification[3] = 0xF7;
    d.identification[6] = 3;  // firmware 5.3
    d.identification[7] = 5;
    d.identification[8] = '4';
    d.identification[9] = 'D';
    const uint8_t mac[] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, n};
    std::copy(std::begin(mac), std::end(mac), d.identification.begin() + 24);
    // The record names 192.168.0.n whatever address the device is bound to, so the two usually
    // differ until a setup record is adopted.
    d.setupRecord.assign(128, 0);
    d.setupRecord[3] = 0xF9;
    d.setupRecord[4] = 192;
    d.setupRecord[5] = 168;
    d.setupRecord[6] = 0;
    d.setupRecord[7] = n;
    d.setupRecord[10] = 8;
    return d;
}

FakeDeviceServer::FakeDeviceServer(uint32_t broadcast, std::vector<FakeDevice> devices)
    : m_devices(std::move(devices)), m_state(m_devices.size()) {
    // A port free on every address: the broadcast socket takes an ephemeral one, the devices
    // follow it; a taken port starts over.
    for (int attempt = 0; attempt < 20 && !m_ok; ++attempt) {
        // Sockets bound in a failed attempt hold the old port and must go before the next one is
        // tried.
        m_sockets.clear();
        if (m_broadcast.OpenUdp(broadcast, 0) != 0) continue;
        m_port = m_broadcast.LocalPort();
        m_ok = true;
        for (const FakeDevice& d : m_devices) {
            plat::net::Socket s;
            if (s.OpenUdp(d.address, m_port) != 0) {
                m_ok = false;
                break;
            }
            m_sockets.push_back(std::move(s));
        }
    }
    // Sized like m_devices so that one index serves both; only devices with the OtherPort fault
    // get an open socket here, bound to their own address.
    m_others.resize(m_devices.size());
    for (size_t i = 0; m_ok && i < m_devices.size(); ++i)
        if (m_devices[i].fault == FakeDevice::Fault::OtherPort && m_others[i].OpenUdp(m_devices[i].address, 0) != 0)
            m_ok = false;
    if (!m_ok || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_ok = false;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

FakeDeviceServer::~FakeDeviceServer() {
    if (m_thread.joinable()) {
        // The byte's value does not matter: Run returns as soon as the pipe is readable. The pipe
        // is closed only after the join, because poll still uses it until then.
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : m_wake)
        if (fd >= 0) ::close(fd);
}

std::vector<FakeDeviceServer::Entry> FakeDeviceServer::Journal() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_journal;
}

std::vector<uint8_t> FakeDeviceServer::StateOf(size_t device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.at(device);
}

uint32_t FakeDeviceServer::AddressOf(size_t device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.at(device).address;
}

void FakeDeviceServer::Run() {
    for (;;) {
        // Rebuilt on each pass because Answer may replace a device's socket. Slot 0 is the wake
        // pipe, slot 1 the broadcast socket and slot 2 + k device k, so slot 3 gives device 1 and
        // slot 1 gives -1.
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_broadcast.Fd(), POLLIN, 0});
        for (const plat::net::Socket& s : m_sockets) fds.push_back({s.Fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) return;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            const int device = static_cast<int>(i) - 2;
            plat::net::Socket& s = device < 0 ? m_broadcast : m_sockets[static_cast<size_t>(device)];
            plat::net::Datagram d;
            if (s.ReceiveFrom(d, plat::net::DeadlineIn(0)) != 0) continue;
            const Entry e{device, d.from, d.fromPort, d.bytes};
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_journal.push_back(e);
            }
            // A datagram of three bytes or fewer gets code 0, which Answer ignores; it is
            // journaled all the same.
            const uint8_t code = d.bytes.size() > 3 ? d.bytes[3] : 0;
            if (device < 0) {
                for (size_t k = 0; k < m_devices.size(); ++k) Answer(k, code, e);
            } else {
                Answer(static_cast<size_t>(device), code, e);
            }
        }
    }
}

void FakeDeviceServer::Answer(size_t device, uint8_t code, const Entry& query) {
    FakeDevice& d = m_devices[device];
    if (code == 0xFD || code == 0xFC) {
        // Held to the return, since StateOf and AddressOf read what is changed here. Setup records
        // get no reply.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state[device] = query.bytes;
        if (!d.adoptsSetup) return;
        const std::vector<uint8_t>& r = query.bytes;
        if (code == 0xFD && r.size() == d.setupRecord.size()) {
            d.setupRecord = r;
            // The stored record is sent as the reply to 0xF8, so the request's code 0xFD must not
            // stay in it.
            d.setupRecord[3] = 0xF9;
        } else if (code == 0xFC && r.size() == 20 && d.setupRecord.size() >= 8 && d.identification.size() >= 30 &&
                   r[14] == d.identification[28] &&
                   r[15] == d.identification[29]) {
            // Bytes 16 to 19 of the short record are the new address and land in bytes 4 to 7 of
            // the setup reply; the rest of the reply is kept.
            std::copy(r.begin() + 16, r.end(), d.setupRecord.begin() + 4);
        }
        if (d.followsAddress && d.setupRecord.size() >= 8) {
            // Most significant byte first: 192, 168, 0, 5 gives 0xC0A80005.
            const uint32_t taken = uint32_t(d.setupRecord[4]) << 24 | uint32_t(d.setupRecord[5]) << 16 |
                                   uint32_t(d.setupRecord[6]) << 8 | d.setupRecord[7];
            plat::net::Socket moved;
            // The new socket is opened before the old one is given up, so a failed bind leaves the
            // device reachable where it was.
            if (taken != d.address && moved.OpenUdp(taken, m_port) == 0) {
                m_sockets[device] = std::move(moved);
                d.address = taken;
            }
        }
        return;
    }
    if ((code != 0xF6 && code != 0xF8) || d.fault == FakeDevice::Fault::Silent) return;
    std::vector<uint8_t> reply = code == 0xF6 ? d.identification : d.setupRecord;
    // One byte less than the standard identification's 30, so 29; a setup reply is cut to 19.
    if (d.fault == FakeDevice::Fault::Short) reply.resize(code == 0xF6 ? 29 : 19);
    if (d.fault == FakeDevice::Fault::WrongCode && reply.size() > 3) reply[3] = code;
    plat::net::Socket& from = d.fault == FakeDevice::Fault::OtherPort ? m_others[device] : m_sockets[device];
    const int times = d.fault == FakeDevice::Fault::Twice ? 2 : 1;
    for (int i = 0; i < times; ++i) from.SendTo(query.from, query.fromPort, reply);
}

}  // namespace qz::testing
