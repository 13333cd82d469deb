#pragma once

#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// An ad extension. The reader visits extensions but keeps none.
struct XExtension {
    XVASTText type;

    // "type" -> type.
    void setExtensionAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
