#pragma once
// A small units model: two quantities with a few units, an alias, and a
// quantity without units.
#include "framework/services/units/Units.h"

namespace yev::testing {

inline vorn::units::UnitsModel smallUnits() {
    using vorn::units::Unit;
    vorn::units::UnitsModel model;
    vorn::units::UnitQuantity& pressure = model.addQuantity(L"pressure", L"Pressure");
    pressure.addUnit(Unit(L"Pascal", L"Pa", L"Pa", 1.0));
    pressure.addUnit(Unit(L"Kilopascal", L"kPa", L"kPa", 0.001).withAliases({L"kpa", L"KPA"}));
    pressure.addUnit(Unit(L"Bar", L"bar", L"bar", 1e-5));
    vorn::units::UnitQuantity& temperature = model.addQuantity(L"temperature", vorn::String());
    temperature.addUnit(Unit(L"Kelvin", L"K", L"K", 1.0));
    temperature.addUnit(Unit(L"Bob's <odd> degree", L"B&d", L"bob", 2.0, 1.0));
    model.addQuantity(L"empty", L"Nothing");
    return model;
}

}  // namespace yev::testing
