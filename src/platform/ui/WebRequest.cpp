/*
 * Keeps a navigation's addresses as plain text and reads them as a Url or a scheme only when
 * asked, so an address that forms no URL can still pass through a load.
 */
#include "platform/ui/WebRequest.h"

#include <cctype>

namespace brontalzel::platform {

WebRequest::WebRequest(const Url& url, int cachePolicy, double timeoutInterval)
    : urlText(url.absoluteString()),
      mainDocumentURLText(url.absoluteString()),
      cachePolicy(cachePolicy),
      timeoutInterval(timeoutInterval) {}

WebRequest::WebRequest(std::string urlText, std::string mainDocumentURLText)
    : urlText(std::move(urlText)), mainDocumentURLText(std::move(mainDocumentURLText)) {}

std::optional<Url> WebRequest::url() const { return Url::parse(urlText); }

std::optional<Url> WebRequest::mainDocumentURL() const { return Url::parse(mainDocumentURLText); }

std::string WebRequest::scheme() const {
    const auto colon = urlText.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    if (!std::isalpha(static_cast<unsigned char>(urlText[0]))) return {};
    for (size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(urlText[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return urlText.substr(0, colon);
}

}  // namespace brontalzel::platform
