/*
 * Copies the system's IPv4 interfaces into host-order entries and derives from such an entry the
 * address that reaches its whole subnet.
 */
#include "platform/net/Interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cerrno>

namespace plat::net {

namespace {
uint32_t HostOrder(const sockaddr* a) {
    // A null address, possible for a netmask, becomes 0 here.
    if (a == nullptr || a->sa_family != AF_INET) return 0;
    return ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
}

IInterfaceList& SystemList() {
    static SystemInterfaceList list;
    return list;
}
}  // namespace

Seam<IInterfaceList> g_interfaceList{&SystemList};

int SystemInterfaceList::Read(std::vector<NetInterface>& out) {
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) != 0) return errno;
    std::vector<NetInterface> list;
    for (const ifaddrs* i = all; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
        NetInterface e;
        e.address = HostOrder(i->ifa_addr);
        e.netmask = HostOrder(i->ifa_netmask);
        // The field shares storage with the peer address of point-to-point links, so it is a
        // broadcast address only under this flag.
        if (i->ifa_flags & IFF_BROADCAST) e.broadcast = HostOrder(i->ifa_broadaddr);
        if (i->ifa_flags & IFF_UP) e.flags |= IFACE_UP;
        if (i->ifa_flags & IFF_BROADCAST) e.flags |= IFACE_BROADCAST;
        if (i->ifa_flags & IFF_LOOPBACK) e.flags |= IFACE_LOOPBACK;
        list.push_back(e);
    }
    ::freeifaddrs(all);
    // Assigned only after a complete read, so a failure leaves the caller's list as it was.
    out = std::move(list);
    return 0;
}

std::optional<uint32_t> DirectedBroadcast(const NetInterface& entry) {
    const uint32_t needed = IFACE_UP | IFACE_BROADCAST;
    if (entry.address == 0 || (entry.flags & needed) != needed || (entry.flags & IFACE_LOOPBACK)) return std::nullopt;
    // The host bits become ones: with eight zero bits ending the mask, the last octet turns into
    // 255.
    return (entry.address & entry.netmask) | ~entry.netmask;
}

}  // namespace plat::net
