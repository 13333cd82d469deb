#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Url.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

class MoviePlayerController;

// A full-screen controller around a movie player of its own. The video plays
// as soon as the controller appears and stops when it disappears; when its
// player finishes (the end, an error, the user's Done) the controller
// dismisses itself.
class MoviePlayerViewController : public ViewController {
public:
    static std::shared_ptr<MoviePlayerViewController> create(std::optional<Url> contentURL);
    ~MoviePlayerViewController() override;

    const std::shared_ptr<MoviePlayerController>& moviePlayer() const { return moviePlayer_; }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    explicit MoviePlayerViewController(std::optional<Url> contentURL);
    void observeFinish();

    std::shared_ptr<MoviePlayerController> moviePlayer_;
};

}  // namespace brontalzel::platform
