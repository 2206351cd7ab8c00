/*
 * Keeps the scanner's settings in one lazily created record and moves them to and from XML.
 * Loading and saving share a single transfer routine, so both use the same attribute names, and
 * file errors come back as false instead of exceptions.
 */
#include "app/base/conversion/CalScannerSettings.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"

#include <exception>

namespace vorncom {

namespace {
const wchar_t* const kFileName = L"calscanner_settings.xml";

template <class T>
void attribute(vorn::Archive& archive, const wchar_t* name, T& value) {
    vorn::ArchiveAttribute field(archive, vorn::String(name));
    // A field that tests false leaves the value alone, so on loading the earlier setting stays.
    if (field) vorn::Archive::transferValue(archive, value);
}

// Both directions: the archive's mode says which.
bool transfer(vorn::Archive& archive, CalScannerSettings& settings) {
    vorn::ArchiveElement element(archive, L"settings");
    if (!element) return false;
    attribute(archive, L"folder", settings.folder);
    attribute(archive, L"use_base_cal_folder", settings.useBaseCalFolder);
    attribute(archive, L"recursive", settings.recursive);
    return true;
}
}  // namespace

CalScannerSettings& CalScannerSettings::instance() {
    // The static is initialised once, and the result of load is ignored because a failure leaves
    // the defaults. The record is never deleted.
    static CalScannerSettings* settings = [] {
        auto* record = new CalScannerSettings();
        record->load(filePath());
        return record;
    }();
    return *settings;
}

vorn::String CalScannerSettings::filePath() {
    vorn::String folder = vorn::appFolder(1, false);
    if (!folder.empty() && !folder.EndsWith(L"/")) folder += L'/';
    return folder + kFileName;
}

bool CalScannerSettings::load(const vorn::String& path) {
    if (!vorn::fileExists(path)) return false;
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        // Reading goes into a copy, so an exception halfway through cannot leave a mixture of old
        // and new values.
        CalScannerSettings read = *this;
        if (!transfer(archive, read)) return false;
        *this = read;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool CalScannerSettings::save(const vorn::String& path) const {
    try {
        const vorn::String folder = vorn::parentPath(path);
        if (!folder.empty()) vorn::createDirectories(folder);
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        archive.setPrettyPrint(true);
        // transfer needs a modifiable record even for writing, hence the copy in this const
        // method.
        CalScannerSettings written = *this;
        transfer(archive, written);
        archive.finish();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vorncom
