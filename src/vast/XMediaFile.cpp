/*
 * Copies the attributes of one media file element into the record's fields, one keyed lookup per
 * field, with no number parsing or range check here.
 */
#include "vast/XMediaFile.h"

namespace brontalzel {

// Reassigns all twelve attribute fields on each call, so no value from an earlier call survives;
// `mediaFileURL` is left as it was.
void XMediaFile::setMediaFileAttributes(const std::optional<XVASTAttributes>& attributes) {
    delivery = xVASTAttributeValue(attributes, "delivery");
    identifier = xVASTAttributeValue(attributes, "id");
    type = xVASTAttributeValue(attributes, "type");
    bitrate = xVASTAttributeValue(attributes, "bitrate");
    minBitrate = xVASTAttributeValue(attributes, "minBitrate");
    maxBitrate = xVASTAttributeValue(attributes, "maxBitrate");
    width = xVASTAttributeValue(attributes, "width");
    height = xVASTAttributeValue(attributes, "height");
    scalable = xVASTAttributeValue(attributes, "scalable");
    maintainAspectRatio = xVASTAttributeValue(attributes, "maintainAspectRatio");
    codec = xVASTAttributeValue(attributes, "codec");
    apiFramework = xVASTAttributeValue(attributes, "apiFramework");
}

}  // namespace brontalzel
