/*
 * Base fixture for the VAST tests, with helpers to load sample documents and catch parser
 * failures. The root and the cookie storage are shared by the whole process, so both are reset
 * before a test and again after it, which keeps state from leaking either way.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "platform/net/CookieStorage.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTException.h"
#include "vast/XVASTXMLParser.h"

namespace brontalzel::test {

// The delivery fixture plus a fresh VAST root and an empty cookie storage
// (wrapper reads store the cookies they are sent).
class VastTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::CookieStorage::shared().reset();
        XVASTAd::resetInstance();
    }
    // Undoes SetUp in reverse, leaving the base fixture until last.
    void TearDown() override {
        XVASTAd::resetInstance();
        platform::CookieStorage::shared().reset();
        DeliveryTest::TearDown();
    }

    // The environment variable wins when set. Otherwise the folder is found from this header's own
    // path: tests/vast/VastTest.h, two parents up, gives tests/fixtures.
    static std::filesystem::path fixturePath(const std::string& name) {
        const char* folder = std::getenv("BRONTALZEL_FIXTURES");
        std::filesystem::path base = folder ? std::filesystem::path(folder)
                                            : std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures";
        return base / "vast" / name;
    }

    static std::string fixture(const std::string& name) {
        // Binary mode keeps line ends and byte counts exactly as on disk.
        std::ifstream file(fixturePath(name), std::ios::binary);
        // A missing file marks the test as failed but doesn't stop it; the text returned is then
        // empty.
        EXPECT_TRUE(file) << "missing fixture " << name;
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // Runs a read; the failure it raised, if any.
    template <typename Read>
    static std::optional<XVASTException> failureOf(Read&& read) {
        // Exceptions of other types pass through to the test framework.
        try {
            read();
        } catch (const XVASTException& failure) {
            return failure;
        }
        return std::nullopt;
    }
};

}  // namespace brontalzel::test
