#pragma once

#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStorage.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Reachability.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// The platform fixture plus the network layer's own state: an empty cookie
// storage in this test's data folder and no forced reachability.
class NetTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::CookieStorage::shared().reset();
        platform::Reachability::forceStatus(std::nullopt);
    }
    void TearDown() override {
        platform::Reachability::forceStatus(std::nullopt);
        platform::CookieStorage::shared().reset();
        PlatformTest::TearDown();
    }

    // Sends on the main queue and pumps the loop until the completion ran.
    static platform::HttpResult load(platform::HttpRequest request) {
        std::optional<platform::HttpResult> result;
        platform::HttpClient::shared().sendAsync(std::move(request),
                                                 [&](platform::HttpResult answer) { result = std::move(answer); });
        platform::RunLoop::main().runUntil([&] { return result.has_value(); }, 30);
        return result.value_or(platform::HttpResult{});
    }

    static platform::HttpResult load(const std::string& url) { return load(platform::HttpRequest(url)); }
};

}  // namespace brontalzel::test
