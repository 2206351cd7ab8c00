#pragma once
// The process-wide names and pictures the start-up hands the framework
// before the first window exists (the icons of the standard OK and Cancel
// buttons and of the list editors, the kind name of packed definition
// files), and the program's own log file kinds.

#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {

struct LogFileKind {
    int32_t id = 0;
    String key;  // the file extension, without the dot
    String displayName;
};

// The log formats' kinds (yev::logKinds): 10 "ZolLog" ("ZOL Log") and 11 "ZolPcLog" ("ZOL PC
// Log"); built once, on first use (from any thread).
const std::vector<LogFileKind>& logFileKinds();
// The kind with that key (case ignored) or id; null for none.
const LogFileKind* findLogFileKind(const String& key);
const LogFileKind* findLogFileKind(int32_t id);

// Sets the framework icons from the themed pictures ("tick.png" for OK,
// "cross.png" for Cancel; "plus.png", "delete.png", "arrow-up.png" and
// "arrow-down.png" for the list editors), so that under the dark theme the
// "dark-" variants are used where the resources have them. Call after the
// resources and the theme are set up.
void installFrameworkIcons();

}  // namespace vorn
