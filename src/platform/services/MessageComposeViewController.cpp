/*
 * Holds a process-wide atomic switch for whether texts can be sent, and reports the outcome of a
 * sheet to its delegate.
 */
#include "platform/services/MessageComposeViewController.h"

#include <atomic>

namespace brontalzel::platform {
namespace {

std::atomic<bool>& textAvailable() {
    static std::atomic<bool> available{true};
    return available;
}

}  // namespace

bool MessageComposeViewController::canSendText() { return textAvailable().load(); }

std::shared_ptr<MessageComposeViewController> MessageComposeViewController::create() {
    // Unlike the mail sheet, this one is made whatever the switch says, so callers must ask
    // canSendText() themselves.
    return std::shared_ptr<MessageComposeViewController>(new MessageComposeViewController());
}

void MessageComposeViewController::setCanSendText(bool canSend) { textAvailable().store(canSend); }

void MessageComposeViewController::finishWithResult(int result) {
    // Locking the weak pointer keeps the delegate alive during the callback; if it is already
    // gone, nothing is reported.
    auto delegate = messageComposeDelegate_.lock();
    if (delegate && delegate->messageComposeViewControllerDidFinishWithResult) {
        delegate->messageComposeViewControllerDidFinishWithResult(
            std::static_pointer_cast<MessageComposeViewController>(sharedController()), result);
    }
}

void MessageComposeViewController::reset() { setCanSendText(true); }

}  // namespace brontalzel::platform
