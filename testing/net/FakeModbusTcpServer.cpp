/*
 * One thread accepts a connection, reads requests from it and sends what the script returns, until
 * the peer or the script ends the connection or the destructor sets the stop flag. Connections are
 * served one after another, so a second client waits until the first is done. The script and the
 * request journal are shared with the test's thread under m_mutex. CommUnit is a ready-made script
 * that builds its answers with ModbusReply.
 */
#include "testing/net/FakeModbusTcpServer.h"

#include <algorithm>
#include <cerrno>

namespace qz::testing {

namespace {
constexpr unsigned kStepMs = 10;  // how often the thread looks at the stop flag
}

Bytes ModbusReply::Frame(const Bytes& request, const Bytes& pdu) {
    // The length field counts the unit byte as well as the PDU: a two-byte exception PDU gives
    // length 3 and a frame of 9 bytes. The request must reach at least to its unit byte, index 6.
    const size_t length = pdu.size() + 1;
    Bytes b = {request[0], request[1], 0, 0, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xff),
               request[6]};
    b.insert(b.end(), pdu.begin(), pdu.end());
    return b;
}

ModbusReply FakeModbusTcpServer::CommUnit::operator()(const Bytes& request) const {
    const uint8_t function = request.size() > 7 ? request[7] : 0;
    if (function == 0x2B) {
        Bytes pdu = {0x2B, 0x0E, 1, 0x01, 0, 0, static_cast<uint8_t>(identification.size())};
        for (size_t i = 0; i < identification.size(); ++i) {
            // Each object is its index, its length and its text, so "8111" as the second one
            // becomes 1, 4 and the four characters.
            pdu.insert(pdu.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(identification[i].size())});
            pdu.insert(pdu.end(), identification[i].begin(), identification[i].end());
        }
        return ModbusReply::Whole(ModbusReply::Frame(request, pdu));
    }
    // 16 bytes reach just past the register count of the first record reference; further
    // references in the same request are not looked at.
    if ((function != 20 && function != 21) || request.size() < 16) return ModbusReply::Exception(request, 1);
    const uint16_t record = static_cast<uint16_t>((request[12] << 8) | request[13]);
    if (std::find(silent.begin(), silent.end(), record) != silent.end()) return {ModbusReply::Kind::Silent};
    if (function == 21) return ModbusReply::Whole(request);
    const Bytes bytes = section ? section(record) : Bytes();
    const size_t registers = (size_t(request[14]) << 8) | request[15];
    // A held record must match the requested length exactly, or it is refused like a missing one.
    // For 4 registers it has 8 bytes, and the two length bytes below become 10 and 9.
    if (bytes.size() != 2 * registers) return ModbusReply::Exception(request, 2);
    Bytes pdu = {20, static_cast<uint8_t>(2 + bytes.size()), static_cast<uint8_t>(1 + bytes.size()), 6};
    pdu.insert(pdu.end(), bytes.begin(), bytes.end());
    return ModbusReply::Whole(ModbusReply::Frame(request, pdu));
}

FakeModbusTcpServer::FakeModbusTcpServer(uint32_t address, uint16_t port) {
    m_ok = m_listener.Listen(address, port) == 0;
    if (!m_ok) return;
    m_port = m_listener.LocalPort();
    m_thread = std::thread([this] { Run(); });
}

FakeModbusTcpServer::~FakeModbusTcpServer() {
    m_stop = true;
    // The join can take longer than one step when the thread is inside a reply delay or waiting
    // for the rest of a request.
    if (m_thread.joinable()) m_thread.join();
}

void FakeModbusTcpServer::SetScript(Script script) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::move(script);
}

std::vector<Bytes> FakeModbusTcpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void FakeModbusTcpServer::Run() {
    while (!Stopping()) {
        plat::net::Socket connection;
        if (m_listener.Accept(connection, plat::net::DeadlineIn(kStepMs)) != 0) continue;
        ++m_connections;
        Serve(connection);
    }
}

void FakeModbusTcpServer::Serve(plat::net::Socket& connection) {
    while (!Stopping()) {
        // The first six bytes end with the length field, which tells how much is still to be read.
        Bytes request(6);
        int e = connection.ReceiveExactly(request, plat::net::DeadlineIn(kStepMs));
        if (e == ETIMEDOUT) continue;  // nothing came in this step (a request arrives whole)
        if (e != 0) return;
        const size_t length = (size_t(request[4]) << 8) | request[5];
        request.resize(6 + length);
        if (connection.ReceiveExactly(std::span(request).subspan(6), plat::net::DeadlineIn(1000)) != 0) return;
        Script script;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            // The script is copied and then run without the lock, so it may itself call SetScript
            // or Requests; a new script takes effect with the next request.
            script = m_script;
        }
        const ModbusReply reply = script ? script(request) : ModbusReply::Exception(request, 1);
        switch (reply.kind) {
            case ModbusReply::Kind::Whole: connection.Send(reply.bytes); break;
            case ModbusReply::Kind::Split: {
                // A split point past the end puts the whole frame into the first part and leaves
                // the second empty.
                const size_t at = std::min(reply.splitAt, reply.bytes.size());
                connection.Send(std::span(reply.bytes).first(at));
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                connection.Send(std::span(reply.bytes).subspan(at));
                break;
            }
            case ModbusReply::Kind::Late:
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
                connection.Send(reply.bytes);
                break;
            case ModbusReply::Kind::Silent: break;
            case ModbusReply::Kind::Close: return;
        }
    }
}

}  // namespace qz::testing
