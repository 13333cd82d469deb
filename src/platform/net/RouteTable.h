#pragma once

#include <optional>

namespace brontalzel::platform {

// Reads the kernel's routing state over rtnetlink.
class RouteTable {
public:
    // Whether a default route (IPv4 or IPv6) leaves through an interface
    // that is up and not loopback; none when rtnetlink cannot be read.
    static std::optional<bool> hasDefaultRoute();
};

// A socket that becomes readable when links or routes change.
class RouteChangeSocket {
public:
    RouteChangeSocket();
    ~RouteChangeSocket();
    RouteChangeSocket(const RouteChangeSocket&) = delete;
    RouteChangeSocket& operator=(const RouteChangeSocket&) = delete;

    bool isOpen() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    // Reads every queued change message; true when there was any (or the
    // kernel dropped some), so the state must be read again.
    bool drain();

private:
    int descriptor_ = -1;
};

}  // namespace brontalzel::platform
