#pragma once

#include <exception>
#include <string>

namespace brontalzel {

// The names and reasons of the reader's two named failures.
inline constexpr const char* XVASTInvalidXMLFoundName = "INVALIDXMLFOUND";
inline constexpr const char* XVASTInvalidXMLFormatReason = "INVALIDXMLFORMAT";
inline constexpr const char* XVASTInvalidURLName = "INVALIDURL";
inline constexpr const char* XVASTInvalidURLReason = "INVALIDURL";
// The name of a failure met while walking a document (an element that has no
// text where one is read, or a missing value where a list needs one).
inline constexpr const char* XVASTInvalidArgumentName = "NSInvalidArgumentException";

// A failure of the VAST reader: a name, a reason and a readable message. The
// reader throws it; the ad manager catches it and turns the reason into an
// error code. It never leaves the library.
class XVASTException : public std::exception {
public:
    XVASTException(std::string name, std::string reason, std::string message);

    // "INVALIDXMLFOUND" / "INVALIDXMLFORMAT", with the message of error 1011.
    static XVASTException invalidXMLFound();
    // "INVALIDURL" / "INVALIDURL", with the message of error 1012.
    static XVASTException invalidURL();
    // A walk failure; `reason` says what was wrong and is the message too.
    static XVASTException invalidArgument(std::string reason);

    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }
    // The text an error made from this failure carries as its description.
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return reason_.c_str(); }

private:
    std::string name_;
    std::string reason_;
    std::string message_;
};

}  // namespace brontalzel
