#pragma once
// The limits a value written to an ECU object must keep: hard limits that
// always hold and normal limits that hold unless the user enabled extended
// limits. The live session's mediator shows what a clamp means to the user;
// the calibration converters keep the limits too.
//
// An object's normal limits are its stored limit pair (both ends set), its
// hard limits the ends of its extended pair that are set: the wider range
// the definition allows once the user asked for it.

#include "ecu/definition/LimitsValidation.h"
#include "ecu/definition/Var.h"

namespace vorncom {

class EcuObject;
class ICalibration;

// Four optional raw limits; an undefined one is not set.
struct ObjectLimits {
    Var hardMin, hardMax, normalMin, normalMax;
};

ObjectLimits objectLimits(const EcuObject& object);

// The requested raw value against the limits, compared in real units with
// the object's scaling: the hard ones first, then, unless extended, the
// normal ones. A value that cannot be scaled passes unchanged.
LimitsValidatorResult applyLimits(const Var& requested, const EcuObject& object, const ObjectLimits& limits,
                                  bool extendedLimits, ICalibration* calibration = nullptr);

}  // namespace vorncom
