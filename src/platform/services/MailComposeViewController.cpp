/*
 * Holds a process-wide switch for whether mail can be sent, and reports the outcome of a sheet to
 * its delegate. The switch is atomic, so it can be read and set from different threads.
 */
#include "platform/services/MailComposeViewController.h"

#include <atomic>

namespace brontalzel::platform {
namespace {

std::atomic<bool>& mailAvailable() {
    static std::atomic<bool> available{true};
    return available;
}

}  // namespace

bool MailComposeViewController::canSendMail() { return mailAvailable().load(); }

std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    // Checked only at creation: turning mail off later leaves existing sheets usable.
    if (!canSendMail()) return nullptr;
    return std::shared_ptr<MailComposeViewController>(new MailComposeViewController());
}

void MailComposeViewController::setCanSendMail(bool canSend) { mailAvailable().store(canSend); }

void MailComposeViewController::finishWithResult(int result, std::optional<Error> error) {
    // Without a living delegate, or with its member empty, the result is dropped silently.
    auto delegate = mailComposeDelegate_.lock();
    if (delegate && delegate->mailComposeControllerDidFinishWithResultError) {
        delegate->mailComposeControllerDidFinishWithResultError(
            std::static_pointer_cast<MailComposeViewController>(sharedController()), result, error);
    }
}

void MailComposeViewController::reset() { setCanSendMail(true); }

}  // namespace brontalzel::platform
