/*
 * Builds the reader's failures. The two named ones take their message from the shared error table,
 * while a walk failure carries its own text.
 */
#include "vast/XVASTException.h"

#include <utility>

#include "delivery/XAdError.h"

namespace brontalzel {

XVASTException::XVASTException(std::string name, std::string reason, std::string message)
    : name_(std::move(name)), reason_(std::move(reason)), message_(std::move(message)) {}

XVASTException XVASTException::invalidXMLFound() {
    return XVASTException(XVASTInvalidXMLFoundName, XVASTInvalidXMLFormatReason,
                          xAdErrorEntry(XAdErrorMessage::InvalidXMLFormat).text);
}

XVASTException XVASTException::invalidURL() {
    return XVASTException(XVASTInvalidURLName, XVASTInvalidURLReason, xAdErrorEntry(XAdErrorMessage::InvalidXMLURL).text);
}

XVASTException XVASTException::invalidArgument(std::string reason) {
    // Copied before `reason` is moved from below, because one text has to fill both fields.
    std::string message = reason;
    return XVASTException(XVASTInvalidArgumentName, std::move(reason), std::move(message));
}

}  // namespace brontalzel
