// The socket layer on loopback: the guard, waits to a deadline, datagrams and streams; the
// scanner's settings from the registry.
#include <gtest/gtest.h>

#include <cerrno>

#include "platform/base/Trace.h"
#include "platform/net/NetSettings.h"
#include "platform/net/Socket.h"
#include "platform/registry/Registry.h"
#include "testing/platform/TempRegistry.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

TEST(Guard, OnlyLoopbackWhileSet) {
    using namespace plat::net;
    // ASSERT ends the test here when the guard is off, so the broadcast below is never sent to a
    // real network.
    ASSERT_TRUE(LoopbackOnly()) << "the tests run with QZ_NET_LOOPBACK_ONLY=1";
    EXPECT_TRUE(AddressAllowed(kLoopback));
    EXPECT_TRUE(AddressAllowed(0x7FFFFFFF));
    EXPECT_FALSE(AddressAllowed(0xFFFFFFFF));
    EXPECT_FALSE(AddressAllowed(0xC0A80005));
    EXPECT_FALSE(AddressAllowed(0));
    Socket s;
    // Opening and binding to any address is allowed; the guard acts on sends and connects.
    ASSERT_EQ(s.OpenUdp(), 0);
    const uint8_t byte = 1;
    EXPECT_EQ(s.SendTo(0xFFFFFFFF, 9, std::span(&byte, 1)), EACCES);
    EXPECT_EQ(s.Connect(0x0A000001, 9, DeadlineIn(10)), EACCES);
    // The socket was open from OpenUdp, so a refused Connect must also leave it closed.
    EXPECT_FALSE(s.IsOpen());
}

TEST(Sockets, DatagramsAndWaits) {
    using namespace plat::net;
    Socket a, b;
    ASSERT_EQ(a.OpenUdp(kLoopback), 0);
    ASSERT_EQ(b.OpenUdp(kLoopback), 0);
    Datagram d;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(b.ReceiveFrom(d, DeadlineIn(30)), ETIMEDOUT);
    // The bound lies 5 ms under the 30 ms deadline, which tolerates a wait that ends slightly
    // early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
    const uint8_t bytes[] = {1, 2, 3};
    // Both sockets got ephemeral ports, so the target has to be asked from b.
    ASSERT_EQ(a.SendTo(kLoopback, b.LocalPort(), bytes), 0);
    ASSERT_EQ(b.ReceiveFrom(d, DeadlineIn(1000)), 0);
    EXPECT_EQ(d.bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(d.from, kLoopback);
    EXPECT_EQ(d.fromPort, a.LocalPort());
}

TEST(Sockets, StreamsReadWholeOrReportThePeer) {
    using namespace plat::net;
    Socket listener, client, server;
    ASSERT_EQ(listener.Listen(kLoopback, 0), 0);
    // Connect can finish before Accept is called because the kernel completes the handshake for a
    // listening socket; one thread is enough.
    ASSERT_EQ(client.Connect(kLoopback, listener.LocalPort(), DeadlineIn(1000)), 0);
    ASSERT_EQ(listener.Accept(server, DeadlineIn(1000)), 0);
    const uint8_t first[] = {1, 2};
    const uint8_t second[] = {3, 4, 5};
    ASSERT_EQ(server.Send(first), 0);
    ASSERT_EQ(server.Send(second), 0);
    uint8_t got[5] = {};
    // Two sends of 2 and 3 bytes are read as one run of 5: a stream keeps no message boundaries.
    ASSERT_EQ(client.ReceiveExactly(got, DeadlineIn(1000)), 0);
    EXPECT_EQ(got[4], 5);
    // Nothing is left to read but the peer is still open, so this is a timeout; the same read
    // after server.Close() reports the peer instead.
    EXPECT_EQ(client.ReceiveExactly(std::span(got, 1), DeadlineIn(20)), ETIMEDOUT);
    server.Close();
    EXPECT_EQ(client.ReceiveExactly(std::span(got, 1), DeadlineIn(1000)), ECONNRESET);
    // The port must be read while the listener is still open; afterwards there is no socket to
    // ask.
    const uint16_t closed = listener.LocalPort();
    listener.Close();
    EXPECT_EQ(client.Connect(kLoopback, closed, DeadlineIn(1000)), ECONNREFUSED);
}

class CapturedTrace : public plat::ITraceSink {
public:
    std::string text;
    void Write(unsigned, const CString& message) override { text += std::string((LPCTSTR)message) + "\n"; }
};

void SetDword(const char* name, DWORD value, DWORD type = REG_DWORD) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Halvern\\NetScan", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // The four bytes of value are stored under any type, which lets a test write a value of the
    // right size but the wrong type.
    ASSERT_EQ(RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(Settings, DefaultsValuesAndBadValues) {
    using namespace plat::net;
    // Has to stand before the first Read: the defaults expected below hold only while no value is
    // set.
    qz::testing::TempRegistry registry;
    NetScanSettings s = RegistryNetScanSettings::Read();
    EXPECT_EQ(s.udpPort, 30718);
    EXPECT_EQ(s.modbusTcpPort, 502);
    EXPECT_EQ(s.scanWaitMs, 3000u);
    EXPECT_EQ(s.answerWaitMs, 2000u);

    SetDword("UDP Port", 40000);
    // 70000 is above 65535, the highest port number.
    SetDword("Modbus TCP Port", 70000);
    SetDword("Scan Wait ms", 0);
    SetDword("Answer Wait ms", 750, REG_BINARY);
    CapturedTrace trace;
    // Declared after trace, so it is destroyed first and the sink is never left installed after
    // its object is gone.
    plat::ScopedInstall<plat::ITraceSink> install(plat::g_traceSink, trace);
    s = RegistryNetScanSettings::Read();
    EXPECT_EQ(s.udpPort, 40000);
    EXPECT_EQ(s.modbusTcpPort, 502) << "out of range: the default stays";
    EXPECT_EQ(s.scanWaitMs, 3000u);
    EXPECT_EQ(s.answerWaitMs, 2000u) << "not a DWORD";
    EXPECT_NE(trace.text.find("\"Modbus TCP Port\""), std::string::npos) << trace.text;
    EXPECT_NE(trace.text.find("\"Scan Wait ms\""), std::string::npos);
    EXPECT_NE(trace.text.find("\"Answer Wait ms\""), std::string::npos);
    // A value that was accepted must not be traced.
    EXPECT_EQ(trace.text.find("\"UDP Port\""), std::string::npos);
}

}  // namespace
