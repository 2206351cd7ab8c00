/*
 * Opens a calibration file only to learn which definition it refers to, turning every failure into
 * an error box and a null result.
 */
#include "app/gui/install/ConversionSources.h"

#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"

#include <wx/defs.h>

#include <exception>

namespace vorncom {

vorn::RefCountedGuardedPtr<Vyn> loadDefinitionOfCalibrationFile(const vorn::String& path, wxWindow* parent) {
    try {
        CalibrationMessages messages;
        vorn::RefCountedGuardedPtr<Calibration> calibration = Calibration::loadFile(path, messages);
        // The returned pointer is built while calibration still holds the file's object.
        if (calibration) return vorn::RefCountedGuardedPtr<Vyn>(calibration->vyn());
        return {};
    } catch (...) {
        vorn::appErrorBox(vorn::exceptionText(std::current_exception()), wxOK, parent);
    }
    return {};
}

}  // namespace vorncom
