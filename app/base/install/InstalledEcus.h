#pragma once
// The installed definitions as the installed-ECU lists show them: one map
// from ECU name to version key to installation record, whether it comes
// from the manifest or from a scan of the definitions folder; the texts of
// a record's File and Modified Date cells and of its tooltip; and the scan
// itself, which reads one identity per packed definition in the folder.
//
// No windows here; the scan runs on any thread and reports through the
// callable it is given.

#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace qvcore {

// ECU name, then version key (both as the identity holds them).
using InstalledEcuVersions = std::map<vorn::String, vorncom::EcuInstallation>;
using InstalledEcuMap = std::map<vorn::String, InstalledEcuVersions>;
using EcuNameAndVersion = std::pair<vorn::String, vorn::String>;

EcuNameAndVersion nameAndVersionKey(const vorncom::EcuIdentity& identity);
// Files under the same name and version key: the later one stays.
void addInstalledEcu(InstalledEcuMap& map, const vorncom::EcuInstallation& record);
// The manifest's records, brought up to date from the file first.
InstalledEcuMap installedEcuMap(vorncom::EcuInstallHandler& store);

// The stem without a trailing "-" and hexadecimal digits: "engine-0f3a9c"
// gives "engine"; "my-ecu" and "base-" stay whole.
vorn::String stripHexSuffix(const vorn::String& stem);
// The original file's name when the original path is known, else the
// installed file's name without the hexadecimal suffix the store adds.
vorn::String installedEcuFileText(const vorncom::EcuInstallation& record, const vorn::String& installedPath);
// "01/01/2044 12:00" in a help-generation run; else the local date and
// time of the file time, or empty without one.
vorn::String installedEcuDateText(uint64_t fileTime);
vorn::String installedEcuTooltip(const vorncom::EcuInstallation& record, const vorn::String& installedPath);

// Whether an automated help-generation run is going on: the application
// lends its check at start-up; unset, there is none.
void setHelpGenerationRunCheck(bool (*check)());
bool isHelpGenerationRun();

// The packed definitions ("*.ecudef") directly in the folder, each as a
// record whose file name and original path are the file's path. A file
// whose identity is empty or cannot be read is left out. stopListing ends
// the listing, cancel the reading before the next file; progress (may be
// empty) hears the share of files handled after each one.
std::vector<vorncom::EcuInstallation> scanStoreDefinitions(const vorn::String& folder,
                                                           const std::atomic<bool>& stopListing,
                                                           const std::atomic<bool>& cancel,
                                                           const std::function<void(double)>& progress);

}  // namespace qvcore
