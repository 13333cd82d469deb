/*
 * Asks the kernel over rtnetlink for links and routes, and listens for changes to them. A query
 * opens a short-lived blocking socket, dumps the links to find usable interfaces, then dumps the
 * IPv4 and IPv6 routes and looks for a default route through one of them. The dumps share that
 * socket, so each has its own sequence number to tell its answers apart. The change socket is
 * separate, non-blocking and subscribed to multicast groups; its messages serve only as a signal
 * to query again.
 */
#include "platform/net/RouteTable.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <linux/if.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace brontalzel::platform {

namespace {

// Owns one descriptor and closes it on destruction unless release() has handed it over. A failed
// socket or bind call leaves it at -1, so callers check isOpen().
class NetlinkSocket {
public:
    explicit NetlinkSocket(unsigned groups = 0, bool nonBlocking = false) {
        int flags = SOCK_RAW | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0);
        descriptor_ = ::socket(AF_NETLINK, flags, NETLINK_ROUTE);
        if (descriptor_ < 0) return;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Zero groups suit plain request and answer; a group mask subscribes the socket to the
        // kernel's change broadcasts.
        address.nl_groups = groups;
        if (::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) close();
    }
    ~NetlinkSocket() { close(); }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    int release() {
        int descriptor = descriptor_;
        descriptor_ = -1;
        return descriptor;
    }
    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }

    void close() {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1;
};

// The two dumps differ only in the body after the header, and nlmsg_len tells the kernel how much
// of the union counts: 16 + 16 = 32 bytes for links, 16 + 12 = 28 for routes.
struct DumpRequest {
    nlmsghdr header;
    union {
        ifinfomsg link;
        rtmsg route;
    } body;
};

bool sendDump(int descriptor, uint16_t type, unsigned char family, uint32_t sequence) {
    DumpRequest request{};
    request.header.nlmsg_type = type;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    if (type == RTM_GETLINK) {
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
        request.body.link.ifi_family = family;
    } else {
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
        request.body.route.rtm_family = family;
    }
    // The port id stays zero, which addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    return ::sendto(descriptor, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
                    sizeof(kernel)) == static_cast<ssize_t>(request.header.nlmsg_len);
}

// Runs one dump and hands every answer message to `visit`; false on failure.
template <typename Visit>
bool readDump(int descriptor, uint16_t type, unsigned char family, uint32_t sequence, Visit visit) {
    if (!sendDump(descriptor, type, family, sequence)) return false;
    // A dump arrives as several datagrams, each holding several messages, so reading goes on until
    // NLMSG_DONE. The message given to `visit` points into this buffer and is overwritten by the
    // next recv; visitors must copy what they keep.
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t received = ::recv(descriptor, buffer.data(), buffer.size(), 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        auto length = static_cast<unsigned>(received);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(message, length);
             message = NLMSG_NEXT(message, length)) {
            // Skips answers that belong to another dump on the same socket.
            if (message->nlmsg_seq != sequence) continue;
            if (message->nlmsg_type == NLMSG_DONE) return true;
            if (message->nlmsg_type == NLMSG_ERROR) return false;
            visit(message);
        }
    }
}

std::set<int> usableInterfaces(int descriptor) {
    std::set<int> usable;
    readDump(descriptor, RTM_GETLINK, AF_UNSPEC, 1, [&](nlmsghdr* message) {
        // The length is checked before the payload is read as an ifinfomsg.
        if (message->nlmsg_type != RTM_NEWLINK || message->nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
        auto* link = static_cast<ifinfomsg*>(NLMSG_DATA(message));
        if ((link->ifi_flags & IFF_UP) && !(link->ifi_flags & IFF_LOOPBACK)) usable.insert(link->ifi_index);
    });
    return usable;
}

// The interfaces a default route of one family leaves through.
std::set<int> defaultRouteInterfaces(int descriptor, unsigned char family, uint32_t sequence) {
    std::set<int> interfaces;
    bool ok = readDump(descriptor, RTM_GETROUTE, family, sequence, [&](nlmsghdr* message) {
        if (message->nlmsg_type != RTM_NEWROUTE || message->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return;
        auto* route = static_cast<rtmsg*>(NLMSG_DATA(message));
        if (route->rtm_dst_len != 0 || route->rtm_type != RTN_UNICAST || route->rtm_table == RT_TABLE_LOCAL) return;
        int length = static_cast<int>(RTM_PAYLOAD(message));
        for (auto* attribute = RTM_RTA(route); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
            if (attribute->rta_type == RTA_OIF && RTA_PAYLOAD(attribute) >= sizeof(int)) {
                int index = 0;
                // Copied bytewise, so the attribute data needs no particular alignment.
                std::memcpy(&index, RTA_DATA(attribute), sizeof(index));
                interfaces.insert(index);
            } else if (attribute->rta_type == RTA_MULTIPATH) {
                // A multipath route lists its interfaces as a chain of hops, each with its own
                // length. Two 16-byte hops in a 32-byte payload take `remaining` from 32 to 16 to
                // 0. The length tests stop at a hop shorter than its header, which could otherwise
                // loop forever, or one running past the payload.
                auto* hop = static_cast<rtnexthop*>(RTA_DATA(attribute));
                auto remaining = static_cast<int>(RTA_PAYLOAD(attribute));
                while (remaining >= static_cast<int>(sizeof(rtnexthop)) && hop->rtnh_len >= sizeof(rtnexthop) &&
                       hop->rtnh_len <= remaining) {
                    interfaces.insert(hop->rtnh_ifindex);
                    remaining -= RTNH_ALIGN(hop->rtnh_len);
                    hop = RTNH_NEXT(hop);
                }
            }
        }
    });
    // A dump that broke off gives no interfaces rather than a partial set.
    if (!ok) interfaces.clear();
    return interfaces;
}

}  // namespace

std::optional<bool> RouteTable::hasDefaultRoute() {
    NetlinkSocket socket;
    if (!socket.isOpen()) return std::nullopt;
    std::set<int> usable = usableInterfaces(socket.descriptor());
    uint32_t sequence = 2;
    for (unsigned char family : {static_cast<unsigned char>(AF_INET), static_cast<unsigned char>(AF_INET6)}) {
        for (int index : defaultRouteInterfaces(socket.descriptor(), family, sequence++)) {
            if (usable.count(index)) return true;
        }
    }
    return false;
}

RouteChangeSocket::RouteChangeSocket() {
    // Non-blocking, because drain() reads until nothing is left and would otherwise hang there.
    // The local object gives up its descriptor below, or -1 if opening failed.
    NetlinkSocket socket(RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE, true);
    descriptor_ = socket.release();
}

RouteChangeSocket::~RouteChangeSocket() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool RouteChangeSocket::drain() {
    if (descriptor_ < 0) return false;
    bool changed = false;
    std::vector<char> buffer(16 * 1024);
    // The contents are ignored; only their arrival matters. Three queued messages give a single
    // true, so the caller reads the routes once. An empty queue makes recv fail with EAGAIN, which
    // ends the loop.
    for (;;) {
        ssize_t received = ::recv(descriptor_, buffer.data(), buffer.size(), 0);
        if (received > 0) {
            changed = true;
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else if (received < 0 && errno == ENOBUFS) {
            changed = true;  // the kernel dropped messages: read the state again
        } else {
            return changed;
        }
    }
}

}  // namespace brontalzel::platform
