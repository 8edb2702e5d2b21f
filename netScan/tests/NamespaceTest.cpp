// Discovery over a real broadcast domain: a child process in a network namespace of its own
// (user and network namespace, as "unshare -rn" makes them) with a veth pair whose two ends
// are 10.77.0.1/24 and 10.77.0.2/24, the system's interface list and the loopback guard off.
// Nothing leaves the namespace. Skipped where user namespaces are refused.
#include "netScan/tests/ScanFixture.h"
#include "testing/net/FakeDeviceServer.h"
#include "testing/net/PrivateNetwork.h"

namespace {

// The child's work; what it reports, or "SKIP: why".
std::string InNamespace() {
    using namespace netscan::testing;
    qz::testing::FakeDeviceServer server(qz::testing::Ipv4(10, 77, 0, 255),
                                         {qz::testing::FakeDevice::Standard(qz::testing::Ipv4(10, 77, 0, 2), 1)});
    if (!server.ok()) return "ERROR: the device server cannot bind";
    qz::testing::FixedSettings settings;
    settings.settings.udpPort = server.Port();
    settings.settings.scanWaitMs = 500;
    plat::ScopedInstall<plat::net::INetScanSettings> install(plat::net::g_netScanSettings, settings);

    std::string report;
    {
        ICoboxScanPtr scan;
        if (netscan::CreateCoboxScan(ICoboxScan::iid, reinterpret_cast<void**>(&scan)) != S_OK) return "ERROR: no object";
        BSTR s = nullptr;
        SHORT n = 0;
        const HRESULT hi = scan->raw_GetNetworkInterfaces(&s, &n);
        report += "interfaces " + std::to_string(hi) + "\n" + TextOf(s) + "|\n";
        const HRESULT hs = scan->raw_CbxScanDevices(0xF6, 0, &s, &n);
        report += "scan " + std::to_string(hs) + " " + std::to_string(n) + "\n" + TextOf(s) + "|\n";
        SysFreeString(s);
    }
    for (const auto& e : server.Journal())
        if (e.device == -1) report += "broadcast query\n";
    return report;
}

TEST(Namespace, ScanOverAVethPair) {
    const std::string report = qz::testing::RunInPrivateNetwork(
        {
            {"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"},
            {"addr", "add", "10.77.0.1/24", "brd", "+", "dev", "veth0"},
            {"addr", "add", "10.77.0.2/24", "brd", "+", "dev", "veth1"},
            {"link", "set", "lo", "up"},
            {"link", "set", "veth0", "up"},
            {"link", "set", "veth1", "up"},
        },
        InNamespace);
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report.substr(6);
    ASSERT_EQ(report.rfind("ERROR", 0), std::string::npos) << report;

    // getifaddrs: the loopback (up, loopback) and both ends (up, broadcast-capable), in some order.
    EXPECT_NE(report.find("interfaces 0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("127.0.0.1;0.0.0.0;255.0.0.0;5;\n\r"), std::string::npos) << report;
    EXPECT_NE(report.find("10.77.0.1;10.77.0.255;255.255.255.0;3;\n\r"), std::string::npos) << report;
    EXPECT_NE(report.find("10.77.0.2;10.77.0.255;255.255.255.0;3;\n\r"), std::string::npos) << report;
    // Both ends are on one subnet: the query goes to 10.77.0.255 twice, the device is listed once.
    EXPECT_NE(report.find("scan 0 11\n10.77.0.2\n\r|\n"), std::string::npos) << report;
    EXPECT_NE(report.find("broadcast query\n"), std::string::npos) << report;
}

}  // namespace
