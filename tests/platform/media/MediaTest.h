/*
 * Gives the movie player tests a recorder and a fixture. The recorder subscribes to one player's
 * notifications and stores an event for each as it arrives, adding the state and position it reads
 * from the player at that moment. Tests then compare the stored events, or the lists filtered from
 * them, with the expected sequence. The fixture resets the shared media, application and screen
 * state around each test.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "support/PlatformTest.h"

namespace brontalzel::test {

// What a movie player told the notification centre, with the player's state
// as a handler reads it when the notification arrives.
struct PlayerEvent {
    std::string name;
    // State and position stay 0 if the player is already gone when the notification arrives.
    int state = 0;
    double position = 0;
    // Filled from the notification's user info, so both stay empty where it carries no such entry.
    std::optional<int64_t> reason;
    std::optional<std::string> error;
};

class PlayerRecorder {
public:
    // Passing the player as the sender filters out other players' notifications. The callbacks
    // hold this, so a recorder must stay at its address while registered. Tests that hand one on
    // move a unique_ptr, not the object.
    explicit PlayerRecorder(const std::shared_ptr<platform::MoviePlayerController>& player) : player_(player) {
        for (const char* name : kNames) {
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, player.get(), [this](const platform::Notification& n) { record(n); });
        }
    }
    // Drops the registrations made under this, so no callback can reach a destroyed recorder.
    ~PlayerRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

    // A live reference: later notifications and clear() change what it shows.
    const std::vector<PlayerEvent>& events() const { return events_; }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& event : events_) names.push_back(event.name);
        return names;
    }
    std::vector<int> states() const {
        std::vector<int> states;
        for (const auto& event : events_) {
            if (event.name == platform::kMoviePlayerPlaybackStateDidChangeNotification) states.push_back(event.state);
        }
        return states;
    }
    // Returns copies, which stay valid after clear().
    std::vector<PlayerEvent> finishes() const {
        std::vector<PlayerEvent> finished;
        for (const auto& event : events_) {
            if (event.name == platform::kMoviePlayerPlaybackDidFinishNotification) finished.push_back(event);
        }
        return finished;
    }
    void clear() { events_.clear(); }

private:
    // A notification missing from this list is not recorded, so the exact sequences that tests
    // expect cover these names alone.
    static constexpr const char* kNames[] = {
        platform::kMovieDurationAvailableNotification,
        platform::kMoviePlayerLoadStateDidChangeNotification,
        platform::kMoviePlayerNowPlayingMovieDidChangeNotification,
        platform::kMoviePlayerPlaybackDidFinishNotification,
        platform::kMoviePlayerScalingModeDidChangeNotification,
        platform::kMoviePlayerPlaybackStateDidChangeNotification,
        platform::kMoviePlayerWillEnterFullscreenNotification,
        platform::kMoviePlayerDidEnterFullscreenNotification,
        platform::kMoviePlayerWillExitFullscreenNotification,
        platform::kMoviePlayerDidExitFullscreenNotification,
    };

    void record(const platform::Notification& notification) {
        PlayerEvent event{notification.name, 0, 0, {}, {}};
        // The weak pointer lets a test destroy the player while its recorder lives on.
        if (auto player = player_.lock()) {
            event.state = player->playbackState();
            event.position = player->currentPlaybackTime();
        }
        event.reason = notification.userInfo.integer(platform::kMoviePlayerPlaybackDidFinishReasonUserInfoKey);
        event.error = notification.userInfo.text(platform::kMoviePlayerPlaybackDidFinishErrorUserInfoKey);
        events_.push_back(std::move(event));
    }

    std::weak_ptr<platform::MoviePlayerController> player_;
    std::vector<PlayerEvent> events_;
};

// The platform reset plus the media catalogue and the UI state a
// presentation touches.
class MediaTest : public PlatformTest {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, so the media reset runs inside the
        // platform's lifetime both times.
        PlatformTest::SetUp();
        resetMedia();
    }
    void TearDown() override {
        resetMedia();
        PlatformTest::TearDown();
    }

private:
    // These objects are shared by the whole process, so a medium registered or a screen changed by
    // one test would otherwise reach the next.
    static void resetMedia() {
        platform::MoviePlayerController::resetMediaCatalogue();
        platform::Application::sharedApplication().reset();
        platform::Screen::mainScreen().reset();
    }
};

}  // namespace brontalzel::test
