#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/ui/ViewController.h"

namespace brontalzel::platform {

class MailComposeViewController;

enum MailComposeResult : int {
    kMailComposeResultCancelled = 0,
    kMailComposeResultSaved = 1,
    kMailComposeResultSent = 2,
    kMailComposeResultFailed = 3,
};

// What the sheet tells its delegate (held weakly); an empty member is not implemented.
struct MailComposeViewControllerDelegate {
    // The user is done; the delegate dismisses the sheet. A failure carries its error.
    std::function<void(const std::shared_ptr<MailComposeViewController>&, int result, const std::optional<Error>& error)>
        mailComposeControllerDidFinishWithResultError;
};

// The e-mail sheet, prefilled by the app and finished by the user. Nothing is
// sent anywhere. A device that cannot send mail makes none.
class MailComposeViewController : public ViewController {
public:
    static bool canSendMail();
    // None when the device cannot send mail.
    static std::shared_ptr<MailComposeViewController> create();

    const std::optional<std::string>& subject() const { return subject_; }
    void setSubject(std::optional<std::string> subject) { subject_ = std::move(subject); }
    const std::optional<std::string>& messageBody() const { return messageBody_; }
    bool isBodyHTML() const { return bodyIsHTML_; }
    void setMessageBody(std::optional<std::string> body, bool isHTML) {
        messageBody_ = std::move(body);
        bodyIsHTML_ = isHTML;
    }
    const std::vector<std::string>& toRecipients() const { return toRecipients_; }
    void setToRecipients(std::vector<std::string> recipients) { toRecipients_ = std::move(recipients); }

    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
        return mailComposeDelegate_.lock();
    }
    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
        mailComposeDelegate_ = std::move(delegate);
    }

    // ---- Environment face (host shell, demo, tests) ----
    static void setCanSendMail(bool canSend);  // true by default
    // The user sends, saves, cancels or the sending fails: the delegate hears it.
    void finishWithResult(int result, std::optional<Error> error = std::nullopt);
    static void reset();

private:
    MailComposeViewController() = default;

    std::optional<std::string> subject_;
    std::optional<std::string> messageBody_;
    bool bodyIsHTML_ = false;
    std::vector<std::string> toRecipients_;
    std::weak_ptr<MailComposeViewControllerDelegate> mailComposeDelegate_;
};

}  // namespace brontalzel::platform
