#pragma once
// Folders and names of the files that belong to one ECU definition, from the
// folder settings the program keeps in the registry below its own key
// ("Dir" and "Defaults").

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

namespace vorncom {

// 0 "Template", 1 "Dash", 2 "Fin", 3 "Vyn", 4 "Cal", 5 "Log", 6 "Export",
// anything else empty.
vorn::String typeFolderName(int kind);
// The calibration folder ("Dir" value "Cal", written as "/Calibrations/"
// when missing), or the last folder used when "Defaults" says so, with the
// ECU name and version folders appended when "Defaults" asks for them.
vorn::String defaultCalibrationFolder(const vorn::String& name, const vorn::String& version);
// folder/base + "." + name + "." + version + suffix ("." + name + suffix
// without a version); name and version trimmed; an empty folder is the
// default calibration folder.
vorn::String calibrationFileName(const vorn::String& folder, const vorn::String& base, const vorn::String& name,
                                 const vorn::String& version, const vorn::String& suffix);
vorn::String calibrationFileName(const vorn::String& folder, const vorn::String& base, const EcuIdentity& identity,
                                 const vorn::String& suffix);
// The "Dir" value "Vyn"; empty when missing or on any registry error.
vorn::String legacyDefinitionFolder();

}  // namespace vorncom
