#pragma once
// Fixed services for the seams of platform/net: an interface list the test writes (never the
// host's) and settings with short waits.

#include <cerrno>
#include <vector>

#include "platform/net/Interfaces.h"
#include "platform/net/NetSettings.h"

namespace qz::testing {

constexpr uint32_t Ipv4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// The loopback entry that behaves like an Ethernet interface: 127.0.0.1/8, up and broadcast-capable,
// so its directed broadcast address is 127.255.255.255.
inline plat::net::NetInterface LoopbackAsEthernet(uint32_t address = Ipv4(127, 0, 0, 1)) {
    return {address, Ipv4(127, 255, 255, 255), Ipv4(255, 0, 0, 0), plat::net::IFACE_UP | plat::net::IFACE_BROADCAST};
}

class FixedInterfaceList : public plat::net::IInterfaceList {
public:
    std::vector<plat::net::NetInterface> entries;
    int error = 0;  // an errno value makes Read fail
    int reads = 0;
    int Read(std::vector<plat::net::NetInterface>& out) override {
        ++reads;
        if (error != 0) return error;
        out = entries;
        return 0;
    }
};

class FixedSettings : public plat::net::INetScanSettings {
public:
    plat::net::NetScanSettings settings;
    plat::net::NetScanSettings Get() override { return settings; }
};

}  // namespace qz::testing
