#pragma once
// The definition a calibration file belongs to, for the conversion's
// calibration page: the file opened with the installed definition its
// identity names. A failure is shown in an error box over the parent (the
// automation's last error while an automation call runs) and gives null.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

class wxWindow;

namespace vorncom {

class Vyn;

vorn::RefCountedGuardedPtr<Vyn> loadDefinitionOfCalibrationFile(const vorn::String& path, wxWindow* parent);

}  // namespace vorncom
