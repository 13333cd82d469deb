/*
 * Runs the life of an alert from creation through show to a single closing step. Shown alerts sit
 * in a process-wide list of shared pointers, which keeps them alive without another owner. Clicks
 * and programmatic dismissals both end in close, which takes the alert off the list before it
 * calls the delegate.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

namespace brontalzel::platform {

namespace {

std::vector<std::shared_ptr<AlertView>>& shownAlerts() {
    static std::vector<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

}  // namespace

std::shared_ptr<AlertView> AlertView::create(std::optional<std::string> title, std::optional<std::string> message,
                                             std::weak_ptr<AlertViewDelegate> delegate,
                                             std::optional<std::string> cancelButtonTitle,
                                             std::vector<std::string> otherButtonTitles) {
    auto alert = std::shared_ptr<AlertView>(new AlertView());
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->delegate_ = std::move(delegate);
    if (cancelButtonTitle) {
        alert->buttons_.push_back(*cancelButtonTitle);
        alert->cancelIndex_ = 0;
    }
    for (auto& other : otherButtonTitles) alert->buttons_.push_back(std::move(other));
    return alert;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(int64_t index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttons_[static_cast<size_t>(index)];
}

// With a cancel button the others start at 1, otherwise at 0. An alert with only a cancel button
// gives first = 1 against a count of 1, hence -1.
int64_t AlertView::firstOtherButtonIndex() const {
    const int64_t first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

int64_t AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return numberOfButtons() - 1;
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    shownAlerts().push_back(shared_from_this());
}

void AlertView::dismissWithClickedButtonIndex(int64_t index, bool) { close(index, false); }

bool AlertView::clickButtonAtIndex(int64_t index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    close(index, true);
    return true;
}

// Does nothing on an alert that is not visible, so a delegate that dismisses the alert again from
// its callback causes no second round of calls.
void AlertView::close(int64_t index, bool tellClick) {
    if (!visible_) return;
    // The list may hold the last reference, so this one keeps the alert alive through the erase
    // and the delegate calls.
    auto self = shared_from_this();
    visible_ = false;
    std::erase(shownAlerts(), self);
    auto d = delegate();
    if (tellClick && d && d->alertViewClickedButtonAtIndex) d->alertViewClickedButtonAtIndex(self, index);
    if (d && d->alertViewDidDismissWithButtonIndex) d->alertViewDidDismissWithButtonIndex(self, index);
}

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() { return shownAlerts(); }

// Takes alerts off screen without telling their delegates.
void AlertView::reset() {
    auto alerts = std::move(shownAlerts());
    shownAlerts().clear();
    for (const auto& alert : alerts) alert->visible_ = false;
}

}  // namespace brontalzel::platform
