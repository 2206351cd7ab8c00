#pragma once
// The rescaling of a fuel calibration for new injectors or a new fuel
// pressure: the flow and pressure unit tables, the ratios of the old and
// new ratings, and the rescale itself (the base fuel map and the crank fuel
// and crank pulse tables divided by the total ratio, the secondary option
// multiplied by the flow ratio), written in one change batch of the
// calibration and one undo step. A wrong factor harms an engine: the
// ratios refuse any input of 0.
//
// GUI thread only.

#include "framework/core/String.h"

#include <vector>

class IMetaObjectModel;

namespace vorncom {
class MetaObject;
}

struct InjectorUnit {
    const wchar_t* name;
    // The amount of the unit in one base unit (cc/min, bar).
    double factor;
};
// "cc/min", "fl. oz/min", "lb/h".
const std::vector<InjectorUnit>& injectorFlowUnits();
// "bar", "psi", "lb/ft2", "kPa".
const std::vector<InjectorUnit>& injectorPressureUnits();

struct InjectorRating {
    double flow = 0.0;
    int flowUnit = 0;
    double pressure = 0.0;
    int pressureUnit = 0;
};

struct InjectorRatios {
    double flow = 1.0;      // q
    double pressure = 1.0;  // p
    double total = 1.0;     // k = q x p
};

// False (ratios untouched) when any of the four numbers is 0 or not a
// finite positive number, or a unit index is out of range.
bool injectorRatios(const InjectorRating& oldRating, const InjectorRating& newRating, InjectorRatios& out);

// Whether the object is a base fuel map: a map with the attribute "fuel" or
// named "fuel" or "fuel throttle" (any case).
bool isBaseFuelMapObject(const vorncom::MetaObject* object);

struct InjectorResizeResult {
    bool secondaryFound = false;
    bool crankFuelFound = false;
    bool crankPulseFound = false;
    // Sites written, over every object.
    int written = 0;
};

// Rescales through the model of the fuel map and the models its session's
// manager gives for the other objects (found by name in the map's
// definition). Nothing is written without a calibration or when the
// model's object is not a map.
InjectorResizeResult resizeInjectors(IMetaObjectModel& fuelModel, const InjectorRatios& ratios);
