#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

class MessageComposeViewController;

enum MessageComposeResult : int {
    kMessageComposeResultCancelled = 0,
    kMessageComposeResultSent = 1,
    kMessageComposeResultFailed = 2,
};

// What the sheet tells its delegate (held weakly); an empty member is not implemented.
struct MessageComposeViewControllerDelegate {
    // The user is done; the delegate dismisses the sheet.
    std::function<void(const std::shared_ptr<MessageComposeViewController>&, int result)>
        messageComposeViewControllerDidFinishWithResult;
};

// The text-message sheet, prefilled by the app and finished by the user.
// Nothing is sent anywhere.
class MessageComposeViewController : public ViewController {
public:
    static bool canSendText();
    static std::shared_ptr<MessageComposeViewController> create();

    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    const std::optional<std::string>& body() const { return body_; }
    void setBody(std::optional<std::string> body) { body_ = std::move(body); }

    std::shared_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate() const {
        return messageComposeDelegate_.lock();
    }
    void setMessageComposeDelegate(std::weak_ptr<MessageComposeViewControllerDelegate> delegate) {
        messageComposeDelegate_ = std::move(delegate);
    }

    // ---- Environment face (host shell, demo, tests) ----
    static void setCanSendText(bool canSend);  // true by default
    // The user sends or cancels: the delegate hears the result.
    void finishWithResult(int result);
    static void reset();

private:
    MessageComposeViewController() = default;

    std::vector<std::string> recipients_;
    std::optional<std::string> body_;
    std::weak_ptr<MessageComposeViewControllerDelegate> messageComposeDelegate_;
};

}  // namespace brontalzel::platform
