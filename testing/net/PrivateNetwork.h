#pragma once
// A network of the test's own: moves the calling process into a user and network namespace of
// its own (as "unshare -rn" does: the caller's user is root inside, over nothing but its own
// files), turns IPv6 off, and runs /usr/sbin/ip with each argument list in it. Nothing sent
// there can leave it: its only links are the loopback and what the commands make, and they die
// with the process. The loopback guard of platform/net (QZ_NET_LOOPBACK_ONLY) is switched off
// inside, since no address there reaches another machine, and QZ_NET_PRIVATE=1 tells so.
//
// The call must come while the process has one thread (unshare refuses a user namespace to a
// threaded process): from a child just forked, or before main.

#include <functional>
#include <string>
#include <vector>

namespace qz::testing {

// "" when the network is made; otherwise "SKIP: why" where this machine refuses namespaces or
// lacks the tool, "ERROR: why" where a step failed that should not.
std::string EnterPrivateNetwork(const std::vector<std::vector<std::string>>& ipCommands);

// Runs `work` in a child process (one thread, so it may enter a namespace) inside the private
// network the commands make; what `work` answers, else EnterPrivateNetwork's "SKIP: ..." or
// "ERROR: ..." text, or "ERROR: ..." when the child did not end normally.
std::string RunInPrivateNetwork(const std::vector<std::vector<std::string>>& ipCommands,
                                const std::function<std::string()>& work);

}  // namespace qz::testing
