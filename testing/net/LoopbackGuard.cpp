// Linked into every test program that opens sockets: the loopback guard of platform/net is on
// from before main, however the program is started (ctest sets it as well; a program started
// by hand would otherwise reach whatever address a test names). Only a process inside a network
// namespace of the test's own (PrivateNetwork, which may come first, before main, and sets
// QZ_NET_PRIVATE) goes without it: nothing sent there leaves.
#include <cstdlib>

namespace {

const bool kLoopbackGuardOn = [] {
    return std::getenv("QZ_NET_PRIVATE") != nullptr || ::setenv("QZ_NET_LOOPBACK_ONLY", "1", 1) == 0;
}();

}  // namespace
