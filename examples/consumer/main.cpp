// The smallest host: a window, a banner slot, one load, the loop pumped until
// the host hears how the load ended. Usage: consumer [ad-server-host[:port]]
#include <BrontalZelSDK.h>

#include <cstdio>

using namespace brontalzel;

int main(int argc, char** argv) {
    auto window = platform::Window::create();
    window->setRootViewController(platform::ViewController::create());
    window->makeKeyAndVisible();
    auto banner = XAdView::create(platform::Rect(0, 0, 320, 50));
    window->rootViewController()->view()->addSubview(banner);

    int outcome = -1;  // 0 loaded, 1 failed
    auto host = std::make_shared<XAdViewDelegate>();
    host->xAdViewDidLoad = [&](XAdView*) { outcome = 0; };
    host->xAdViewDidFailWithError = [&](XAdView*, std::optional<platform::Error> error) {
        std::printf("failed: %s\n", error ? error->localizedDescription.c_str() : "(no error)");
        outcome = 1;
    };
    banner->setDelegate(host);
    banner->loadWithDomainName(argc > 1 ? argv[1] : "127.0.0.1:9", "consumer", "top");

    platform::RunLoop::main().runUntil([&] { return outcome >= 0; }, 30);
    std::printf("%s\n", outcome == 0 ? "loaded" : outcome == 1 ? "failed" : "no answer");
    return outcome;
}
