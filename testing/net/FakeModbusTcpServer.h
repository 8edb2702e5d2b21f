#pragma once
// A fake Modbus TCP device on a loopback address and a free port, on its own thread. It reads
// each request whole (MBAP head and the length it names), journals it and answers as the test's
// script says: whole, split in two segments, late, not at all, or by closing the connection.
// Without a script a request is answered with an exception 1 (illegal function).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Socket.h"

namespace qz::testing {

using Bytes = std::vector<uint8_t>;

struct ModbusReply {
    enum class Kind { Whole, Split, Late, Silent, Close };
    Kind kind = Kind::Whole;
    Bytes bytes;           // the whole answer frame (MBAP head included)
    unsigned delayMs = 0;  // Late: before sending; Split: between the two segments
    size_t splitAt = 0;    // Split: bytes of the first segment

    // The answer frame to the request: its transaction id, protocol 0, its unit, then the PDU.
    static Bytes Frame(const Bytes& request, const Bytes& pdu);
    static ModbusReply Whole(Bytes frame) { return {Kind::Whole, std::move(frame)}; }
    static ModbusReply Exception(const Bytes& request, uint8_t code) {
        return Whole(Frame(request, {static_cast<uint8_t>(request[7] | 0x80), code}));
    }
};

class FakeModbusTcpServer {
public:
    using Script = std::function<ModbusReply(const Bytes& request)>;

    // On the address and the port (a free one for 0), so that units on several addresses can
    // share the one port a client asks.
    explicit FakeModbusTcpServer(uint32_t address, uint16_t port = 0);
    ~FakeModbusTcpServer();
    FakeModbusTcpServer(const FakeModbusTcpServer&) = delete;
    FakeModbusTcpServer& operator=(const FakeModbusTcpServer&) = delete;

    bool ok() const { return m_ok; }
    uint16_t Port() const { return m_port; }
    void SetScript(Script script);
    // Every request received, in order, and the connections accepted.
    std::vector<Bytes> Requests() const;
    int Connections() const { return m_connections.load(); }

    // A device that serves the configuration file's records (function 20: the script's
    // `sections`, a record it lacks answered with exception 2; function 21 echoed) and a basic
    // identification of three objects (vendor, product code, revision).
    struct CommUnit {
        std::function<Bytes(uint16_t record)> section;  // empty: the record is not held
        std::vector<std::string> identification = {"Vendor", "8111", "1.0"};
        std::vector<uint16_t> silent;  // requests for these records get no answer
        ModbusReply operator()(const Bytes& request) const;
    };

private:
    void Run();
    void Serve(plat::net::Socket& connection);
    bool Stopping() const { return m_stop.load(); }

    plat::net::Socket m_listener;
    uint16_t m_port = 0;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    Script m_script;
    std::vector<Bytes> m_requests;
    std::thread m_thread;
};

}  // namespace qz::testing
