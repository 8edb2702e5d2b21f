#pragma once
// A fake of the device servers inside the Modbus TCP comm units, on its own thread: one socket
// on the broadcast address (127.255.255.255 on loopback) and one per device on the device's
// address, all on the same UDP port. A discovery query (0xF6, 0xF8) that reaches the broadcast
// socket is answered by every device, one reaching a device's socket by that device, each from
// the device's own address and port; setup records (0xFD, 0xFC) are taken into the device's
// state (and, when the device adopts them, into its setup reply, and may move the device to the
// address they name). Everything received is journaled. Faults per device: answer from another
// port, a short answer, a wrong reply code, the answer twice, silence.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"

namespace qz::testing {

struct FakeDevice {
    enum class Fault { None, OtherPort, Short, WrongCode, Twice, Silent };

    uint32_t address = 0;
    std::vector<uint8_t> identification;  // the reply to 0xF6 (byte 3 0xF7)
    std::vector<uint8_t> setupRecord;     // the reply to 0xF8 (byte 3 0xF9)
    Fault fault = Fault::None;
    // Takes the setup records it receives, as a device does: a 0xFD record becomes its setup
    // reply, a 0xFC record naming the last two bytes of its MAC address sets the address in it.
    bool adoptsSetup = false;
    // With adoptsSetup: the device then answers on the address it took (its socket moves there,
    // same port), as a device server does after its restart; where that address is not one of
    // the machine's, it stays where it was.
    bool followsAddress = false;

    // A device with 30-byte identification and 128-byte setup replies; the identification names
    // the device in its MAC address (bytes 24-29: 00 0A 0B 0C 0D n).
    static FakeDevice Standard(uint32_t address, uint8_t n);
};

class FakeDeviceServer {
public:
    struct Entry {
        int device;  // the device whose socket received it; -1 for the broadcast socket
        uint32_t from;
        uint16_t fromPort;
        std::vector<uint8_t> bytes;
    };

    // Binds every socket on one free port; Port() is that port. Fails the test through ok().
    FakeDeviceServer(uint32_t broadcast, std::vector<FakeDevice> devices);
    ~FakeDeviceServer();
    FakeDeviceServer(const FakeDeviceServer&) = delete;
    FakeDeviceServer& operator=(const FakeDeviceServer&) = delete;

    bool ok() const { return m_ok; }
    uint16_t Port() const { return m_port; }
    std::vector<Entry> Journal() const;
    // The last setup record the device took (0xFD or 0xFC), empty when none.
    std::vector<uint8_t> StateOf(size_t device) const;
    // The address the device answers on now.
    uint32_t AddressOf(size_t device) const;

private:
    void Run();
    void Answer(size_t device, uint8_t code, const Entry& query);

    std::vector<FakeDevice> m_devices;
    plat::net::Socket m_broadcast;
    std::vector<plat::net::Socket> m_sockets;
    std::vector<plat::net::Socket> m_others;  // the sockets of the "other port" fault
    uint16_t m_port = 0;
    bool m_ok = false;
    int m_wake[2] = {-1, -1};
    mutable std::mutex m_mutex;
    std::vector<Entry> m_journal;
    std::vector<std::vector<uint8_t>> m_state;
    std::thread m_thread;
};

}  // namespace qz::testing
