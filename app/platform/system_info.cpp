/*
 * Reads the online processor count, and picks one hardware address by walking the AF_PACKET
 * entries that getifaddrs returns.
 */
#include "app/platform/system_info.h"

#include <cstring>
#include <string>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

int platformCpuCount()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // A count above 2^20 (1,048,576) is treated as unreadable, the same as -1 from sysconf.
    if (count <= 0 || count > 1 << 20)
        return 0;
    return int(count);
}

bool platformPrimaryMacAddress(unsigned char mac[6])
{
    struct ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    std::string bestName;
    unsigned char best[6];
    bool found = false;
    for (struct ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || !it->ifa_name)
            continue;
        if ((it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_UP))
            continue;
        const struct sockaddr_ll *ll = reinterpret_cast<const struct sockaddr_ll *>(it->ifa_addr);
        if (ll->sll_halen != 6)
            continue;
        static const unsigned char zero[6] = {0, 0, 0, 0, 0, 0};
        if (std::memcmp(ll->sll_addr, zero, 6) == 0)
            continue;
        // Keeps the entry whose name is smallest in byte order, so eth0 beats wlan0. An equal
        // name, such as a second entry for the same interface, keeps the first address.
        if (found && bestName <= it->ifa_name)
            continue;
        bestName = it->ifa_name;
        std::memcpy(best, ll->sll_addr, 6);
        found = true;
    }
    ::freeifaddrs(list);
    // The caller's buffer is written only when an address was found.
    if (found)
        std::memcpy(mac, best, 6);
    return found;
}
