#include "app/base/session/CalibrationFileNames.h"

#include "ecu/definition/FileHash.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"

#include <wx/datetime.h>
#include <wx/filename.h>

#include <exception>
#include <filesystem>

using vorn::String;

namespace vorn {

String nextVersionName(const String& path, const std::function<bool(const String&)>& exists) {
    const wxFileName parts(path);
    const wxString folder = parts.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    const wxString name = parts.GetFullName();
    // Every extension stays: "car.a.ZolTune" keeps ".a.ZolTune".
    const size_t dot = name.find('.');
    const wxString stem = dot == wxString::npos ? name : name.substr(0, dot);
    const wxString suffix = dot == wxString::npos ? wxString() : name.substr(dot);
    size_t digits = stem.length();
    while (digits > 0 && wxIsdigit(stem[digits - 1])) --digits;
    const wxString prefix = stem.substr(0, digits);
    unsigned long long number = 0;
    if (digits < stem.length()) {
        // A run too long for a number starts again from 0 rather than wrap.
        if (stem.substr(digits).ToULongLong(&number)) ++number;
        else number = 0;
    }
    const auto taken = [&exists](const String& candidate) {
        return exists ? exists(candidate) : vorn::fileExists(candidate);
    };
    for (;; ++number) {
        const wxString numberText = number < 100 ? wxString::Format("%03llu", number) : wxString::Format("%llu", number);
        const String candidate(folder + prefix + numberText + suffix);
        if (!taken(candidate)) return candidate;
    }
}

}  // namespace vorn

namespace calibration_files {

bool isLegacyCalibration(const String& path) { return wxFileName(path).GetExt().IsSameAs("cal", false); }

String convertedName(const String& path) { return String(wxFileName(path).GetName()) + vorn::kCalibrationExtension; }

String mergeBackupPath(const String& calibrationsFolder, std::time_t when) {
    const wxString stamp = wxDateTime(when).Format("%Y%m%dT%H%M%S");
    return vorn::joinPath(vorn::joinPath(calibrationsFolder, String("backup")),
                          String(stamp + "-merged" + vorn::kCalibrationExtension));
}

FileStamp fileStamp(const String& path) {
    namespace fs = std::filesystem;
    FileStamp stamp;
    if (path.empty()) return stamp;
    const fs::path file = vorn::toFsPath(path);
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return stamp;
    stamp.exists = true;
    stamp.size = fs::file_size(file, error);
    if (error) return stamp;
    const auto written = fs::last_write_time(file, error);
    if (error) return stamp;
    stamp.modified = static_cast<int64_t>(written.time_since_epoch().count());
    try {
        stamp.digest = vorncom::digestHex(vorncom::fileHashSha256(path));
        stamp.readable = true;
    } catch (const std::exception&) {
        // Left unreadable: the caller treats the file as changed.
    }
    return stamp;
}

bool changedSince(const FileStamp& taken, const FileStamp& now) {
    if (!now.exists) return false;
    if (!taken.exists || !taken.readable || !now.readable) return true;
    return now.size != taken.size || now.modified != taken.modified || now.digest != taken.digest;
}

}  // namespace calibration_files
