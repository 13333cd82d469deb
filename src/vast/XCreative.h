#pragma once

#include <memory>
#include <string>

#include "vast/XCompanion.h"
#include "vast/XLinear.h"
#include "vast/XNonLinearAds.h"
#include "vast/XVASTRecordTypes.h"

namespace brontalzel {

// One Creative of an ad. It always has a linear record, an empty one when the
// document gives it no Linear.
struct XCreative {
    XVASTText identifier;
    XVASTText sequence;
    XVASTText adIdentifier;
    XVASTText apiFramework;
    XVASTList<std::string> creativeExtensionsArray;  // absent without CreativeExtensions
    std::shared_ptr<XLinear> linearAds = std::make_shared<XLinear>();
    XVASTList<std::shared_ptr<XCompanion>> companionads;  // absent without CompanionAds
    XVASTList<std::shared_ptr<XNonLinearAds>> nonLinearAdsArray;  // absent without NonLinearAds

    // "id" -> identifier, "sequence", "adIdentifier", "apiFramework".
    void setCreativeAttributes(const std::optional<XVASTAttributes>& attributes);
};

}  // namespace brontalzel
