#pragma once

#include <memory>
#include <string>
#include <vector>

#include "delivery/DeliveryTest.h"
#include "platform/ui/WebView.h"
#include "richmedia/XMRAIDEventEmitter.h"

namespace brontalzel::test {

// The rich-media fixture: the delivery reset, a fresh headless web view of a
// 320 by 50 banner and an emitter that writes into it.
class RichMediaTest : public DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::WebView::reset();
        webView = platform::WebView::create(platform::Rect(0, 0, 320, 50));
        emitter = XMRAIDEventEmitter::create();
    }

    // The statements the web view was asked to evaluate, in order.
    std::vector<std::string> sent() const { return webView->evaluatedScripts(); }

    XMRAIDEventEmitter::WebViewPtr webView;
    std::shared_ptr<XMRAIDEventEmitter> emitter;
};

}  // namespace brontalzel::test
