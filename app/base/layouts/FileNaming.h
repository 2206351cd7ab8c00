#pragma once
// The rules by which the program's own file choosers name and find the
// files of one ECU: the wildcard masks and default suffix of an ECU name
// and version filter, the completion of a typed name with a default
// extension, the save suffix of layouts, the calibration file kinds, the
// calibration browser's folder rules and the default calibration path.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <cstdint>
#include <map>

namespace vorn::layouts {

// The entry of the ECU name and version filters that stands for any.
inline constexpr const char* kAllEntry = "(All)";

// ";"-separated masks for an ECU name and version filter over the
// ";"-separated extensions (each with its dot); "(All)" counts as "*".
String ecuFileMasks(String name, String version, const String& extensions, bool trim);
// The default suffix for the filter: the extensions unchanged when either
// is "(All)", else ".name.version" followed by the extensions without
// their leading dot (an empty name or version left out).
String ecuFileSuffix(String name, String version, const String& extensions, bool trim);

// A typed path completed with the default extension (or ";"-list of them):
// a path that already ends with one of the extensions is kept; a path that
// ends with an extension's stem gets only its last part; otherwise the
// first extension is appended. Existing files and folders are kept as
// they are.
String completeFileName(const String& path, const String& defaultExtension);

// The suffix a saved layout gets: ".ECU.version.ZolLayout", an empty part
// left out; ".ZolLayout" alone when either part is "(All)".
String layoutSaveSuffix(const String& ecuPart, const String& versionPart);

// The name an installed tab file takes for another ECU: path without a
// ".name.version" part of 15 characters added before (with its dot), or else
// without its extension ext, then ".name.version" and ext.
String tabFileNameForEcu(const String& path, const String& extension, const String& name, const String& version);

// ---- calibration files ------------------------------------------------------

enum CalBrowserKind : uint32_t {
    CalBrowserCalibration = 0x01,
    CalBrowserProfile = 0x02,
    CalBrowserFolder = 0x04,
    CalBrowserAspectLegacy = 0x08,
    CalBrowserAspect = 0x10,
};

// The extensions of the kind bits joined with ";", in the order legacy
// aspect, aspect, profile, calibration.
String calBrowserExtensions(uint32_t kinds);

// What the kind bits choose: aspect before profile before calibration.
struct CalBrowserKindInfo {
    const char* word;           // "aspect", "profile", "calibration"
    const char* baseKey;        // "base_aspects", "base_profile", "base_cal"
    const char* defaultFolder;  // "Aspects", "Profiles", "Calibrations"
    const char* lastKey;        // "last_aspect", "last_profile", "last_cal"
};
const CalBrowserKindInfo& calBrowserKind(uint32_t kinds);

// The attributes of the "settings" element of a browser's state file; empty
// when the file is missing or damaged.
std::map<String, String> readBrowserState(const String& path);
// Sets the attributes of that element, keeping the others; a damaged file
// is replaced. Throws when the file cannot be written.
void writeBrowserState(const String& path, const std::map<String, String>& values);

// "calbrowser_settings.xml" in the user's application data folder.
String calBrowserSettingsPath();
// The folder rules, read from that file at every call; true when the file,
// its "settings" element or the attribute is missing.
bool useEcuFolders();
bool useVersionFolders();
// Sets one rule in the file, keeping everything else in it. A file that
// cannot be read is replaced; one that cannot be written throws the
// archive's exception.
void setUseEcuFolders(bool on);
void setUseVersionFolders(bool on);

// The default path of a calibration for the identity: folder (or the
// configured base calibration folder, "base_cal", with the ECU and version
// sub-folders the rules ask for) joined with baseName and the identity's
// ".ZolTune" suffix. Throws vorn::Exception when neither folder is set;
// no setting changes and no folder is created.
String calibrationPathFor(const String& folder, const String& baseName, const vorncom::EcuIdentity& identity);

// A calibration path typed for saving, completed with the identity's suffix
// unless it already matches one of the identity's calibration masks.
String completeCalibrationPath(const String& path, const vorncom::EcuIdentity& identity);

}  // namespace vorn::layouts
