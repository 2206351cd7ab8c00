#include "app/base/conversion/DefaultCalibration.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Exception.h"

namespace vorncom {

vorn::RefCountedGuardedPtr<Calibration> defaultCalibrationFor(ICalibration* current) {
    Vyn* own = current ? current->vyn() : nullptr;
    if (!own) return {};
    vorn::RefCountedGuardedPtr<Vyn> definition;
    try {
        definition = openVyn(definitionIdentity(own));
    } catch (const vorn::Exception&) {
        return {};  // none installed, or it cannot be read
    }
    if (!definition) return {};
    vorn::RefCountedGuardedPtr<Calibration> defaults = Calibration::create(definition.get());
    // The opener may hand back the very definition the open calibration
    // works on: that one stays bound to the open calibration, or the
    // session's edits would go to the defaults.
    if (definition.get() != own) definition->setCalibration(defaults.get());
    applyDefinitionDefaults(defaults.get(), 0x1f);
    return defaults;
}

}  // namespace vorncom
