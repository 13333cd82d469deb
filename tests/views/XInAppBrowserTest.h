#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "delivery/XGlobalConfiguration.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/ui/UserInterfaceReset.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "views/XInAppBrowser.h"
#include "views/XInAppBrowserDelegate.h"

namespace brontalzel::test {

// The browser's opener, writing down what it heard. Each entry also notes
// whether the browser was still presented at that moment.
class RecordingOpener {
public:
    RecordingOpener() : protocol_(std::make_shared<XInAppBrowserDelegate>()) {
        protocol_->XInAppBrowserDidFailLoadWithError = [this](XInAppBrowser* browser, const platform::Error& error) {
            note("fail", browser);
            errors.push_back(error);
        };
        protocol_->XInAppBrowserClose = [this](XInAppBrowser* browser) { note("close", browser); };
        protocol_->XInAppBrowserWillLeaveApplication = [this](XInAppBrowser* browser) { note("willLeave", browser); };
    }
    std::weak_ptr<XInAppBrowserDelegate> protocol() const { return protocol_; }

    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    std::vector<bool> browserPresented;
    std::vector<const XInAppBrowser*> senders;

private:
    void note(const char* event, XInAppBrowser* browser) {
        events.push_back(event);
        senders.push_back(browser);
        browserPresented.push_back(browser && browser->presentingViewController() != nullptr);
    }
    std::shared_ptr<XInAppBrowserDelegate> protocol_;
};

// A key window with a root controller from which the browser is presented.
// The UI platform starts afresh; the browser settings are the defaults.
class XInAppBrowserTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::resetUserInterfaceForTests();
        makeWindow();
    }
    void TearDown() override {
        browser.reset();
        root.reset();
        window.reset();
        platform::RunLoop::main().drain();
        platform::resetUserInterfaceForTests();
        DeliveryTest::TearDown();
    }

    // A new window filling the main screen as it is now.
    void makeWindow() {
        window = platform::Window::create();
        root = platform::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    static XBrowserConfiguration& settings() {
        return *XGlobalConfiguration::sharedInstance().browserConfiguration();
    }

    // A browser presented from the root controller, its view set up.
    std::shared_ptr<XInAppBrowser> openBrowser() {
        browser = XInAppBrowser::create(opener.protocol());
        root->presentViewController(browser, false, nullptr);
        platform::RunLoop::main().drain();
        return browser;
    }

    // The browser loads a page and finishes it.
    void showPage(const std::string& urlText) {
        browser->setURL(platform::Url::parse(urlText));
        platform::RunLoop::main().drain();
    }

    // A file in the host app's resources.
    void addHostResource(const std::string& fileName, const unsigned char* bytes, unsigned int length) {
        platform::Bundle::hostApp().setResourcePath(temporaryFolder());
        std::ofstream out(temporaryFolder() / fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), length);
    }

    // The detail messages of the debug entries, in order (the Start and End
    // lines of each operation are left out; the debug log sequence test
    // checks those).
    static std::vector<std::string> debugMessages() {
        std::vector<std::string> messages;
        for (const std::string& entry : debugLines()) {
            // "\nDebug:\n<file>:<line>\n<function> \n<message>"
            const size_t place = entry.find('\n', std::string("\nDebug:\n").size());
            const size_t start = place == std::string::npos ? place : entry.find(" \n", place);
            if (start == std::string::npos) continue;
            const std::string message = entry.substr(start + 2);
            if (message.rfind("\n\n\nStart: ", 0) == 0 || message.rfind("\n\n\nEnd: ", 0) == 0) continue;
            messages.push_back(message);
        }
        return messages;
    }

    RecordingOpener opener;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::ViewController> root;
    std::shared_ptr<XInAppBrowser> browser;
};

}  // namespace brontalzel::test
