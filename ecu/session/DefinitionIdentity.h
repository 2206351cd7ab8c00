#pragma once
// What the calibration model needs of definitions beyond the definition
// object itself: the identity each loaded definition has, the process-wide
// opener that finds the installed definition for an identity (registered by
// the application), and the checks and defaults that compare or prime a
// calibration for a definition.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"

#include <functional>

namespace vorncom {

class ICalibration;
class Vyn;

// The identity the definition carries; without one, a VYN identity of the
// definition's name and version.
EcuIdentity definitionIdentity(const Vyn* definition);
// Gives the definition the identity (Vyn::storeIdentity: it is also kept
// for the definition's file).
void setDefinitionIdentity(Vyn* definition, const EcuIdentity& identity);

// Finds (and may install) the definition of an identity; empty when none.
using VynOpener = std::function<vorn::RefCountedGuardedPtr<Vyn>(const EcuIdentity&)>;
// Registers the opener; an empty one unregisters.
void setVynOpener(VynOpener opener);
// The registered opener's answer; throws vorn::Exception when none is
// registered or it finds nothing.
vorn::RefCountedGuardedPtr<Vyn> openVyn(const EcuIdentity& identity);

// False when the calibration has no definition; otherwise whether the
// definition's identity matches that of the calibration's definition.
bool calibrationMatchesDefinition(const Vyn* definition, ICalibration* calibration);

// Writes the default of every ECU object of the calibration's definition
// that has one, with the given write flags (state), in one change batch.
void applyDefinitionDefaults(ICalibration* calibration, int flags);

}  // namespace vorncom
