// The test program started bare (without QZ_NET_LOOPBACK_ONLY in its environment, as by hand
// outside ctest) keeps its sockets on loopback: a copy of it, so started, finds the guard on and
// has a send and a connect to an address off loopback refused. That address lies in a network
// namespace the copy makes (a link of its own, where the machine allows namespaces), so that
// nothing could leave even if the guard did not hold.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/net/Socket.h"
#include "testing/net/PrivateNetwork.h"
#include "testing/platform/CommandOutput.h"

namespace {

constexpr uint32_t kOffLoopback = (10u << 24) | (78u << 16) | 2;  // 10.78.0.2, on the copy's own link

// What the bare copy checks; runs only there.
void ProbeBareStart() {
    // A program that makes a network of its own before main (started without QZ_NET_PRIVATE,
    // the copy has it only so) sends nothing off it.
    if (std::getenv("QZ_NET_PRIVATE") != nullptr) return;
    ASSERT_NE(std::getenv("QZ_NET_LOOPBACK_ONLY"), nullptr) << "the program set the guard itself";
    ASSERT_TRUE(plat::net::LoopbackOnly());
    // The tries run in a child inside a network namespace of its own, whose link holds
    // 10.78.0.0/24; the guard, which PrivateNetwork turns off there, is put back as the program
    // set it, to see it refuse.
    const std::string report = qz::testing::RunInPrivateNetwork(
        {{"link", "add", "qz0", "type", "dummy"}, {"addr", "add", "10.78.0.1/24", "dev", "qz0"}, {"link", "set", "qz0", "up"}},
        [] {
            ::setenv("QZ_NET_LOOPBACK_ONLY", "1", 1);
            plat::net::Socket udp;
            if (udp.OpenUdp() != 0) return std::string("ERROR: no socket");
            const std::vector<uint8_t> bytes = {1, 2, 3};
            plat::net::Socket tcp;
            return std::string("send ") + std::to_string(udp.SendTo(kOffLoopback, 30718, bytes)) + ", connect " +
                   std::to_string(tcp.Connect(kOffLoopback, 502, plat::net::DeadlineIn(100)));
        });
    // Where namespaces are refused nothing off loopback is tried: the guard was seen on.
    if (report.rfind("SKIP: ", 0) == 0) return;
    EXPECT_EQ(report, "send " + std::to_string(EACCES) + ", connect " + std::to_string(EACCES));
}

TEST(LoopbackGuard, TheProgramStartedBareSendsNothingOffLoopback) {
    if (std::getenv("QZ_LOOPBACK_GUARD_PROBE") != nullptr) {
        ProbeBareStart();
        return;
    }
    char self[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const qz::testing::CommandOutput run = qz::testing::RunCommandLine(
        "env -u QZ_NET_LOOPBACK_ONLY -u QZ_NET_PRIVATE -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE -u GTEST_OUTPUT "
        "QZ_LOOPBACK_GUARD_PROBE=1 '" + std::string(self) +
        "' --gtest_filter=LoopbackGuard.TheProgramStartedBareSendsNothingOffLoopback 2>&1 </dev/null");
    EXPECT_EQ(run.exitCode, 0) << run.text;
    EXPECT_NE(run.text.find("[  PASSED  ] 1 test"), std::string::npos) << run.text;
}

}  // namespace
