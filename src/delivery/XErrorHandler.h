#pragma once

#include <string>

namespace brontalzel {

// The host's way to keep an error in the error log store. The library itself
// never writes there.
class XErrorHandler {
public:
    // Appends one record with the current date and time, through a store
    // opened for this call. When the store cannot be set up or the save
    // fails, nothing is stored, the reason goes to the system log and the
    // call returns normally. Any thread; one store per call.
    static void addErrorWithErrorId(const std::string& errorId, const std::string& errorDescription);
};

}  // namespace brontalzel
