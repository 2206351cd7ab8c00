#pragma once
// A calibration that holds the defaults of a calibration's definition, for
// comparing the calibration with them.

#include "framework/core/GuardedPtr.h"

namespace vorncom {

class Calibration;
class ICalibration;

// A new calibration of the installed definition for the calibration's
// identity, every object at its default; empty when the calibration has no
// definition or none can be opened for its identity.
vorn::RefCountedGuardedPtr<Calibration> defaultCalibrationFor(ICalibration* current);

}  // namespace vorncom
