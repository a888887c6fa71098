/*
 * Walks the system's interface list and stops at the first entry that is up, running and, unless
 * the caller counts it, not loopback.
 */
#include "app/settings/NetworkPath.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace px::NetworkPath {

bool usable(bool loopbackCounts) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return true; // nothing known: the requests themselves will tell
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if (!(flags & IFF_UP) || !(flags & IFF_RUNNING))
            continue;
        // With only the loopback up, the answer is false for a remote service and true for a local
        // one.
        if ((flags & IFF_LOOPBACK) && !loopbackCounts)
            continue;
        found = true;
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace px::NetworkPath
