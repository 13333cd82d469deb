#include "platform/net/PublicSuffix.h"

#include <string>

#include <libpsl.h>

namespace brontalzel::platform {

namespace {

// The newest list libpsl can find: the system's file or its built-in copy.
const psl_ctx_t* suffixList() {
    static const psl_ctx_t* list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return list;
}

}  // namespace

bool isPublicSuffix(std::string_view domain) {
    if (domain.empty()) return true;
    const psl_ctx_t* list = suffixList();
    std::string text(domain);
    // Without any list only the implicit rule is left: a single label is a suffix.
    if (!list) return text.find('.') == std::string::npos;
    return psl_is_public_suffix(list, text.c_str()) != 0;
}

std::string registrableDomain(std::string_view domain) {
    std::string text(domain);
    const psl_ctx_t* list = suffixList();
    // An address is its own site (the list would take its last numbers for a name).
    if (!list || text.empty() || text.find(':') != std::string::npos ||
        text.find_first_not_of("0123456789.") == std::string::npos) {
        return text;
    }
    const char* registrable = psl_registrable_domain(list, text.c_str());
    return registrable ? std::string(registrable) : text;
}

}  // namespace brontalzel::platform
