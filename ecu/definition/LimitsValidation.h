#pragma once
// What a calibration makes of a value written to one of its objects before
// the bytes change: the value to write, whether it differs from the one
// requested, and whether a limit was applied. The session object takes a
// validator from the application; a calibration without one writes what it
// is given.

#include "ecu/definition/Var.h"

#include <functional>

namespace vorncom {

class EcuObject;
class SiteIndex;

struct LimitsValidatorResult {
    Var value;
    bool changed = false;
    bool limited = false;
};

// The requested raw value, the object it goes to and its site.
using LimitsValidator = std::function<LimitsValidatorResult(const Var&, const EcuObject&, const SiteIndex&)>;

}  // namespace vorncom
