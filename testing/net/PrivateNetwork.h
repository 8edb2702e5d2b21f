#pragma once
// A network of the test's own: moves the calling process into a user and network namespace of
// its own (as "unshare -rn" does: the caller's user is root inside, over nothing but its own
// files), turns IPv6 off, and runs /usr/sbin/ip with each argument list in it. Nothing sent
// there can leave it: its only links are the loopback and what the commands make, and they die
// with the process. The loopback guard of platform/net (QZ_NET_LOOPBACK_ONLY) is switched off
// inside, since no address there reaches another machine.
//
// The call must come while the process has one thread (unshare refuses a user namespace to a
// threaded process): from a child just forked, or before main.

#include <string>
#include <vector>

namespace qz::testing {

// "" when the network is made; otherwise "SKIP: why" where this machine refuses namespaces or
// lacks the tool, "ERROR: why" where a step failed that should not.
std::string EnterPrivateNetwork(const std::vector<std::vector<std::string>>& ipCommands);

}  // namespace qz::testing
