#pragma once
// The PC's IPv4 interfaces as the scanner sees them: address, broadcast address and netmask
// (host order, first octet in the most significant byte) and the flags up, broadcast-capable
// and loopback. The list comes from the installed service; the default reads getifaddrs.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/Seam.h"

namespace plat::net {

enum InterfaceFlags : uint32_t {
    IFACE_UP = 1,
    IFACE_BROADCAST = 2,
    IFACE_LOOPBACK = 4,
};

struct NetInterface {
    uint32_t address = 0;
    uint32_t broadcast = 0;
    uint32_t netmask = 0;
    uint32_t flags = 0;
};

class IInterfaceList {
public:
    virtual ~IInterfaceList() = default;
    // The list in the system's order; 0, or the errno value of the failure.
    virtual int Read(std::vector<NetInterface>& out) = 0;
};

// The IPv4 entries of getifaddrs, with their flags mapped to the values above.
class SystemInterfaceList : public IInterfaceList {
public:
    int Read(std::vector<NetInterface>& out) override;
};

extern Seam<IInterfaceList> g_interfaceList;

// The directed broadcast address of an entry that has an address, is up and broadcast-capable
// and is no loopback: (address AND netmask) OR (NOT netmask); none for every other entry.
std::optional<uint32_t> DirectedBroadcast(const NetInterface& entry);

}  // namespace plat::net
