#pragma once
// The names the calibration files take: the next version of a file, the
// name an older-generation ".cal" file carries once converted, and the
// merge backup's name. Window-free, so the rules are tested alone.

#include "framework/core/String.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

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

// What a calibration file was when it was opened or saved: its size, its
// last write and the SHA-256 of its bytes. Another instance of the program
// (or any other process) that writes the file in the meantime changes it,
// so a save can tell that it would overwrite someone else's work.
struct FileStamp {
    bool exists = false;
    bool readable = false;     // false: the digest could not be made
    uint64_t size = 0;
    int64_t modified = 0;      // the last write, in the file system's own ticks
    std::string digest;        // upper-case hexadecimal
    bool operator==(const FileStamp&) const = default;
};
// Never throws: a missing file gives a stamp that does not exist, one that
// cannot be read a stamp that is not readable.
FileStamp fileStamp(const vorn::String& path);
// Whether saving over the file now would replace what another process
// wrote since the stamp was taken. A file gone since then loses nothing;
// one that cannot be read any more counts as changed.
bool changedSince(const FileStamp& taken, const FileStamp& now);

}  // namespace calibration_files
