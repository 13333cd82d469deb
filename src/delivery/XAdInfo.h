#pragma once

#include "platform/net/HttpRequest.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace brontalzel {

// The member names of an ad object in the ad server's JSON answer.
inline constexpr const char* posKey = "Pos";
inline constexpr const char* impUrlKey = "ImpUrl";
inline constexpr const char* clkUrlKey = "ClkUrl";
inline constexpr const char* heightKey = "H";
inline constexpr const char* widthKey = "W";
inline constexpr const char* adTypeKey = "AdType";
inline constexpr const char* fileUrlKey = "FileUrl";
inline constexpr const char* textKey = "Text";
inline constexpr const char* altKey = "Alt";
inline constexpr const char* extraHTKey = "ExtraHT";
inline constexpr const char* extraTXKey = "ExtraTx";
inline constexpr const char* targWKey = "TargW";
inline constexpr const char* accCampIdKey = "AccCampId";
inline constexpr const char* ioKey = "IO";
inline constexpr const char* creIdKey = "CreId";
inline constexpr const char* advIdKey = "AdvId";
inline constexpr const char* cpmKey = "CPM";
inline constexpr const char* cpcKey = "CPC";
inline constexpr const char* cpaKey = "CPA";
inline constexpr const char* eCpmKey = "eCPM";
inline constexpr const char* btSegKey = "BTSeg";
inline constexpr const char* refKey = "Ref";
inline constexpr const char* campKey = "CampKey";
inline constexpr const char* exclCampKey = "ExclCamp";

// The ad record: the first ad of an answer as texts, plus four facts of the
// HTTP exchange that the server communicator fills in.
//
// A text field is nil when the answer had no usable ad array; otherwise it
// holds the member's description, "(null)" for a missing member and "<null>"
// for JSON null.
struct XAdInfo {
    std::optional<std::string> clickTrackingURL;
    std::optional<std::string> impressionTrackingURL;
    std::optional<std::string> adPosition;
    std::optional<std::string> adHeight;
    std::optional<std::string> adWidth;
    std::optional<std::string> adType;
    std::optional<std::string> fileURL;
    std::optional<std::string> text;
    std::optional<std::string> extraHT;
    std::optional<std::string> extraTx;
    std::optional<std::string> targW;
    std::optional<std::string> accCampId;
    std::optional<std::string> creId;
    std::optional<std::string> advId;
    std::optional<std::string> cpm;
    std::optional<std::string> cpc;
    std::optional<std::string> cpa;
    std::optional<std::string> eCpm;
    std::optional<std::string> btSeg;
    std::optional<std::string> ref;
    std::optional<std::string> campKey;
    std::optional<std::string> exclCamp;
    std::optional<std::string> io;

    int httpResponseCode = 0;
    // The request that was answered, as built before its cookie header.
    std::optional<platform::HttpRequest> httpRequestURL;
    // The whole body as UTF-8; nil when the body is not valid UTF-8.
    std::optional<std::string> responseContent;
    std::optional<std::string> MIMEType;

    // A record with its text fields read from `headers` (the parsed answer);
    // none is set when there is no value or it has another shape.
    static std::shared_ptr<XAdInfo> create(const std::optional<nlohmann::json>& headers = std::nullopt);
};

}  // namespace brontalzel
