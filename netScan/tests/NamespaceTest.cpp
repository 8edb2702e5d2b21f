// Discovery over a real broadcast domain: a child process in a network namespace of its own
// (user and network namespace, as "unshare -rn" makes them) with a veth pair whose two ends
// are 10.77.0.1/24 and 10.77.0.2/24, the system's interface list and the loopback guard off.
// Nothing leaves the namespace. Skipped where user namespaces are refused.
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "netScan/tests/ScanFixture.h"
#include "testing/net/FakeDeviceServer.h"

namespace {

using namespace netscan::testing;

bool WriteFile(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

// Runs ip with the arguments; its exit status.
int Ip(std::vector<const char*> args) {
    args.insert(args.begin(), "/usr/sbin/ip");
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execv(args[0], const_cast<char* const*>(args.data()));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's work; what it reports, or "SKIP: why".
std::string InNamespace() {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return std::string("SKIP: user namespaces refused: ") + std::strerror(errno);
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n"))
        return "SKIP: the namespace's user map cannot be written";
    // No IPv6 before a link is up: the links then send nothing of their own.
    if (!WriteFile("/proc/sys/net/ipv6/conf/all/disable_ipv6", "1") ||
        !WriteFile("/proc/sys/net/ipv6/conf/default/disable_ipv6", "1"))
        return "ERROR: IPv6 cannot be turned off";
    if (access("/usr/sbin/ip", X_OK) != 0) return "SKIP: /usr/sbin/ip is missing";
    if (Ip({"link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}) != 0 ||
        Ip({"addr", "add", "10.77.0.1/24", "brd", "+", "dev", "veth0"}) != 0 ||
        Ip({"addr", "add", "10.77.0.2/24", "brd", "+", "dev", "veth1"}) != 0 ||
        Ip({"link", "set", "lo", "up"}) != 0 || Ip({"link", "set", "veth0", "up"}) != 0 ||
        Ip({"link", "set", "veth1", "up"}) != 0)
        return "SKIP: the veth pair cannot be made";
    unsetenv("QZ_NET_LOOPBACK_ONLY");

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
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(out[0]);
        const std::string report = InNamespace();
        (void)!write(out[1], report.data(), report.size());
        _exit(0);
    }
    close(out[1]);
    std::string report;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << report;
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
