#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel::platform {

class AlertView;

// What an alert tells its delegate (held weakly); an empty member is not implemented.
struct AlertViewDelegate {
    std::function<void(const std::shared_ptr<AlertView>&, int64_t buttonIndex)> alertViewClickedButtonAtIndex;
    std::function<void(const std::shared_ptr<AlertView>&, int64_t buttonIndex)> alertViewDidDismissWithButtonIndex;
};

// A modal message with buttons, answered by button index: the cancel button (when there is
// one) is 0, the other buttons follow in order. Several alerts may be pending at once; a
// shown alert stays alive until it is answered or dismissed.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    static std::shared_ptr<AlertView> create(std::optional<std::string> title, std::optional<std::string> message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::optional<std::string> buttonTitleAtIndex(int64_t index) const;
    int64_t cancelButtonIndex() const { return cancelIndex_; }  // -1 without one
    int64_t firstOtherButtonIndex() const;                      // -1 without one
    int64_t addButtonWithTitle(const std::string& title);

    void show();
    bool isVisible() const { return visible_; }
    // Closes the alert as if the button were chosen, without telling the delegate of a click.
    void dismissWithClickedButtonIndex(int64_t index, bool animated);

    // ---- Environment face ----
    // The alerts on screen, oldest first.
    static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
    // The user picks a button: clicked, then dismissed. False for an index without a button
    // or an alert that is not shown.
    bool clickButtonAtIndex(int64_t index);
    // Tests: no alert on screen.
    static void reset();

private:
    AlertView() = default;
    void close(int64_t index, bool tellClick);

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    int64_t cancelIndex_ = -1;
    bool visible_ = false;
};

}  // namespace brontalzel::platform
