#pragma once

#include <cstdint>

namespace brontalzel {

// The action an ad asks for, offered to the host before it runs and accepted
// by performClickToAction. Any other value does nothing.
enum XClickToActionType : uint32_t {
    XClickToActionTypeCall = 1,
    XClickToActionTypeSMS = 2,
    XClickToActionTypeMail = 3,
    XClickToActionTypeFaceTime = 4,
    XClickToActionTypeStore = 5,
    XClickToActionTypeCalendar = 6,
};

// Keys of an action's parameters. The calendar keys drop "Calendar" in their
// values.
inline constexpr const char* XParameterCommandURL = "XParameterCommandURL";
inline constexpr const char* XParameterMailRecipient = "XParameterMailRecipient";
inline constexpr const char* XParameterMailSubject = "XParameterMailSubject";
inline constexpr const char* XParameterMailBody = "XParameterMailBody";
inline constexpr const char* XParameterCalendarStartDate = "XParameterStartDate";
inline constexpr const char* XParameterCalendarEndDate = "XParameterEndDate";
inline constexpr const char* XParameterCalendarSummary = "XParameterSummary";
inline constexpr const char* XParameterCalendarDescription = "XParameterDescription";
inline constexpr const char* XParameterCalendarLocation = "XParameterLocation";
inline constexpr const char* XParameterCalendarReminder = "XParameterReminder";

}  // namespace brontalzel
