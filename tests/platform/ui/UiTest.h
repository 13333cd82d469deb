#pragma once

#include <memory>

#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// A quiet platform plus a fresh UI state around each test.
class UiTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::resetUserInterfaceForTests();
    }
    void TearDown() override {
        platform::resetUserInterfaceForTests();
        PlatformTest::TearDown();
    }

    // A key window filling the screen with a plain root controller.
    std::shared_ptr<platform::Window> makeKeyWindow(std::shared_ptr<platform::ViewController> root = nullptr) {
        auto window = platform::Window::create();
        window->setRootViewController(root ? root : platform::ViewController::create());
        window->makeKeyAndVisible();
        return window;
    }
};

}  // namespace brontalzel::test
