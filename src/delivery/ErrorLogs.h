#pragma once

#include <string>

namespace brontalzel {

// One record of the error log store: what the host reported and when.
struct ErrorLogs {
    std::string errorId;
    std::string errorDesc;
    double timeStamp = 0;  // seconds since the epoch

    bool operator==(const ErrorLogs&) const = default;
};

}  // namespace brontalzel
