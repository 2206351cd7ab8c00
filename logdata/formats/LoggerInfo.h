#pragma once
// The information text a data logger writes about itself: a title line,
// then "key: value" lines with its serial number, versions, memory page
// layout and odometer. The logger record decoder reads it before the
// records, to report the logger and lay out its pages.

#include "framework/core/String.h"

#include <cstdint>
#include <string>

namespace yev {

struct LoggerInfo {
    std::string serialNumber;
    std::string version;
    std::string title;
    std::string bootVersion;
    std::string identity;
    int32_t lifeTimer = 0;
    int32_t pageSize = 2048;
    int32_t eccSize = 0;
    int32_t recordTableMaximum = 0;
    int32_t recordMaximum = 0;
    double odometerKm = 0.0;
    bool vlr = false;
};

// Fills info from the text (in the ANSI code page). Page size and ECC size
// go back to 2048 and 0 first; other fields whose key is missing keep their
// values. An empty text throws vorn::Exception "Could not read logger info."
// and changes nothing.
void parseLoggerInfo(LoggerInfo& info, const vorn::String& text);

}  // namespace yev
