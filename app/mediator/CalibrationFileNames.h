#pragma once
// The names the calibration files take: the next version of a file, the
// name an older-generation ".cal" file carries once converted, and the
// merge backup's name. Window-free, so the rules are tested alone.

#include "framework/core/String.h"

#include <ctime>
#include <functional>

namespace vorn {

// The calibration file extension of the program.
inline constexpr const char* kCalibrationExtension = ".ZolTune";

// The path with a version number put before its extensions: a run of
// digits at the end of the name goes up by one (without one the number
// starts at 0), written with three digits below 100, and goes on up while a
// file of that name exists. exists() decides; by default the file system.
String nextVersionName(const String& path, const std::function<bool(const String&)>& exists = {});

}  // namespace vorn

namespace calibration_files {

// Whether the path ends in ".cal" (an older product generation's file),
// in any case.
bool isLegacyCalibration(const vorn::String& path);
// The name a converted ".cal" file carries: its file name without folder
// and extension, followed by ".ZolTune".
vorn::String convertedName(const vorn::String& path);
// "yyyyMMddThhmmss-merged.ZolTune" in "backup" under the calibrations
// folder, for the local time given.
vorn::String mergeBackupPath(const vorn::String& calibrationsFolder, std::time_t when);

}  // namespace calibration_files
