/*
 * Tests the units services from the bottom up: id parsing, transform arithmetic, the built-in
 * catalogue, conversion through relative units, the merge of user units and the list models. The
 * expected catalogue is typed out as plain data and serves two tests, one comparing it field by
 * field and one using its factors as the reference for real conversions. Small builders make
 * quantities whose units refer to each other, so that the expected numbers can be worked out by
 * hand. Errors are compared as whole texts, so rewording a message means changing the test that
 * quotes it. The built-in catalogue is shared and constant; tests that need to change something
 * work on a copy or on a model of their own.
 */
#include "framework/services/units/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace vorn::units {
namespace {

String S(const wchar_t* text) { return String(text); }

// Takes the quantity first, in the order of the printed form, whereas the UnitID constructor takes
// the unit first. Both are plain texts, so swapping them compiles and only shows up as a failed
// lookup.
UnitID id(const wchar_t* quantity, const wchar_t* unit) { return UnitID(S(unit), S(quantity)); }

// A unit defined against another unit of its quantity, as a units file gives it.
Unit relativeUnit(const wchar_t* unitId, const wchar_t* base, double relM, double relC) {
    // The absolute factor 0 marks that side as unresolved, so it has to be worked out through the
    // base. The constructor fills both sides, which is why the relative transform is assigned only
    // afterwards.
    Unit unit(S(unitId), S(unitId), S(unitId), 0.0, 0.0);
    unit.rel = S(base);
    unit.relTransform = LinearTransform(relM, relC);
    unit.userDefined = 1;
    return unit;
}

// Turns a throw into text, so that one comparison checks both that the action threw and what it
// said. An action that doesn't throw yields the placeholder, which matches no expected message.
// Exceptions of other types pass through and fail the test.
String messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return S(L"(no exception)");
}

TEST(UnitIdTest, ParsesAndPrintsTheTextForms) {
    // A text without a colon is a unit, not a quantity. Only the first two colons separate parts;
    // later ones stay in the variant, so "a:b:c:d" has the variant "c:d". "q:" must print its
    // colon again, or it would read back as a unit named q.
    struct Case {
        const wchar_t* text;
        const wchar_t* quantity;
        const wchar_t* unit;
        const wchar_t* variant;
        const wchar_t* printed;
    } cases[] = {
        {L"pressure:kPa", L"pressure", L"kPa", L"", L"pressure:kPa"},
        {L"kPa", L"", L"kPa", L"", L"kPa"},
        {L"a:b:c:d", L"a", L"b", L"c:d", L"a:b:c:d"},
        {L"q:", L"q", L"", L"", L"q:"},
        {L":u:v", L"", L"u", L"v", L":u:v"},
        {L"", L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        const UnitID parsed(S(c.text));
        EXPECT_EQ(parsed.quantity, S(c.quantity));
        EXPECT_EQ(parsed.unit, S(c.unit));
        EXPECT_EQ(parsed.variant, S(c.variant));
        EXPECT_EQ(parsed.toString(), S(c.printed));
    }
    EXPECT_EQ(id(L"temperature", L"C"), UnitID(S(L"temperature:C")));
    // Equality covers the variant too, so two ids for the same unit can still differ.
    EXPECT_NE(id(L"temperature", L"C"), UnitID(S(L"temperature:C:x")));
}

TEST(LinearTransformTest, ComposesAndInvertsByItsArithmetic) {
    // A factor of zero can't be divided by. The expected inverse treats it as 1 and only negates
    // the offset, giving (1, -5), so no infinity gets into later results.
    const LinearTransform zeroFactor(0.0, 5.0);
    EXPECT_EQ(zeroFactor.inverse(), LinearTransform(1.0, -5.0));
    // The argument is applied first: 2 * (x + 3) = 2x + 6. The other order would give 2x + 3, so
    // this line pins down the direction on which chained conversions depend.
    EXPECT_EQ(LinearTransform(2.0, 0.0).compose(LinearTransform(1.0, 3.0)), LinearTransform(2.0, 6.0));
    // y = 4x + 1 turned round is x = 0.25y - 0.25. These values are exact in binary, so plain
    // equality is good enough.
    EXPECT_EQ(LinearTransform(4.0, 1.0).inverse(), LinearTransform(0.25, -0.25));
    EXPECT_EQ(LinearTransform().inverse(), LinearTransform());

    // NaN is unequal even to itself, so the results are checked with isnan; a comparison with
    // EXPECT_EQ would fail even for the right answer.
    const LinearTransform nanFactor(std::numeric_limits<double>::quiet_NaN(), 0.0);
    EXPECT_FALSE(nanFactor.isIdentity());
    EXPECT_TRUE(std::isnan(nanFactor.compose(LinearTransform(2.0, 1.0)).factor));
    // The identity on either side returns the other transform untouched.
    EXPECT_TRUE(std::isnan(LinearTransform().compose(nanFactor).factor));
}

// The built-in catalogue as it must be, row for row. Characters outside ASCII
// are written as escapes so that a look-alike (the Greek capital omega for
// the ohm sign, the Greek mu for the micro sign) cannot pass unnoticed.
struct TableUnit {
    const wchar_t* id;
    const wchar_t* symbol;
    const wchar_t* name;
    // The factor says how many of this unit make up one root unit, so kPa has 0.001 and not 1000.
    // The offset is added after scaling: 100 °C gives 100 * 1.8 + 32 = 212 °F.
    double m;
    double c;
    std::vector<const wchar_t*> aliases;
};

// The first unit listed has to be the root, with factor 1 and offset 0. The row test expects
// rootUnit() to return it, and the conversion test uses it as the reference for all the others.
struct TableQuantity {
    const wchar_t* id;
    const wchar_t* name;
    std::vector<TableUnit> units;
};

const std::vector<TableQuantity>& expectedBuiltinTable() {
    // Order counts, because quantities and units are compared by index; an entry added to the
    // built-in table belongs at the same place here. Order also decides which quantity wins when a
    // text fits several. The fuel-air factors are written as quotients such as 1.0 / 14.7, since a
    // shortened decimal would be a different double and fail the exact comparison.
    static const std::vector<TableQuantity> table = {
        {L"unitless", L"-", {
            {L"", L"", L"Unitless", 1.0, 0.0, {}},
        }},
        {L"acceleration", L"Acceleration / Gravity", {
            {L"m/s/s", L"m/s\u00b2", L"Metres / Second Squared", 1.0, 0.0, {}},
            {L"G", L"G", L"G Force", 0.101971621, 0.0, {}},
            {L"mG", L"mG", L"Milli G Force", 101.971621, 0.0, {}},
            {L"uG", L"\u00b5G", L"Micro G Force", 101971.621, 0.0, {}},
            {L"mm/s/s", L"mm/s\u00b2", L"Millimetres / Second Squared", 1000.0, 0.0, {}},
            {L"ft/s/s", L"ft/s\u00b2", L"Feet / Second Squared", 3.2808399, 0.0, {}},
            {L"in/s/s", L"in/s\u00b2", L"Inches / Second Squared", 39.3700787, 0.0, {}},
        }},
        {L"afr", L"Air Fuel Ratio", {
            {L"LA", L"\u03bb", L"Lambda", 1.0, 0.0, {}},
            {L"AFR", L"AFR (\u03bb)", L"AFR (Lambda)", 1.0, 0.0, {}},
            {L"AFR Ethanol", L"AFR Ethanol", L"AFR Ethanol", 9.0, 0.0, {}},
            {L"AFR Methanol", L"AFR Methanol", L"AFR Methanol", 6.4, 0.0, {}},
            {L"AFR Gasoline", L"AFR Gasoline", L"AFR Gasoline", 14.7, 0.0, {}},
            {L"AFR Diesel", L"AFR Diesel", L"AFR Diesel", 14.5, 0.0, {}},
            {L"AFR Propane", L"AFR Propane", L"AFR Propane", 15.5, 0.0, {}},
            {L"AFR H2", L"AFR H2", L"AFR Hydrogen", 34.0, 0.0, {}},
            {L"AFR GNG", L"AFR GNG", L"AFR CNG", 17.2, 0.0, {}},
        }},
        {L"far", L"Fuel Air Ratio", {
            {L"phi", L"\u03d5", L"Phi", 1.0, 0.0, {}},
            {L"FAR Ethanol", L"FAR Ethanol", L"FAR Ethanol", 1.0 / 9, 0.0, {}},
            {L"FAR Methanol", L"FAR Methanol", L"FAR Methanol", 1.0 / 6.4, 0.0, {}},
            {L"FAR Gasoline", L"FAR Gasoline", L"FAR Gasoline", 1.0 / 14.7, 0.0, {}},
            {L"FAR Diesel", L"FAR Diesel", L"FAR Diesel", 1.0 / 14.5, 0.0, {}},
            {L"FAR Propane", L"FAR Propane", L"FAR Propane", 1.0 / 15.5, 0.0, {}},
            {L"FAR H2", L"FAR H2", L"FAR Hydrogen", 1.0 / 34, 0.0, {}},
            {L"FAR GNG", L"FAR GNG", L"FAR CNG", 1.0 / 17.2, 0.0, {}},
        }},
        {L"angle", L"Angle", {
            {L"rad", L"rad", L"Radian", 1.0, 0.0, {}},
            {L"deg", L"\u00b0", L"Degree", 57.2957795, 0.0, {}},
            {L"rev", L"rev", L"Revolution", 0.159154943, 0.0, {}},
        }},
        {L"angular_accel", L"Angular Acceleration", {
            {L"rad/s/s", L"rad/s\u00b2", L"Radians / Second Squared", 1.0, 0.0, {}},
            {L"deg/s/s", L"deg/s\u00b2", L"Degrees / Second Squared", 57.2957795, 0.0, {}},
            {L"rev/s/s", L"rev/s\u00b2", L"Revolutions / Second Squared", 0.15915494309, 0.0, {}},
            {L"rpm/s", L"rpm/s", L"RPM / Second", 9.54929658551, 0.0, {}},
        }},
        {L"angular_speed", L"Angular Speed", {
            {L"rad/s", L"\u03c9", L"Radians / Second", 1.0, 0.0, {}},
            {L"deg/s", L"\u00b0/s", L"Degrees / Second", 57.2957795, 0.0, {}},
            {L"rps", L"rps", L"Revolutions / Second", 0.159154943, 0.0, {}},
            {L"rpm", L"rpm", L"Revolutions / Minute", 9.54929659, 0.0, {L"RPM"}},
            {L"rph", L"rph", L"Revolutions / Hour", 572.957795, 0.0, {}},
            {L"Hz", L"Hz", L"Hertz", 0.159154943, 0.0, {}},
        }},
        {L"area", L"Area", {
            {L"m2", L"m\u00b2", L"Square Metres", 1.0, 0.0, {}},
            {L"km2", L"km\u00b2", L"Square Kilometres", 1e-06, 0.0, {}},
            {L"mm2", L"mm\u00b2", L"Square Millimetres", 1000000.0, 0.0, {}},
            {L"ft2", L"ft\u00b2", L"Square Feet", 10.7639104, 0.0, {}},
        }},
        {L"current", L"Current", {
            {L"A", L"A", L"Amp", 1.0, 0.0, {}},
            {L"kA", L"kA", L"Kiloamp", 0.001, 0.0, {}},
            {L"MA", L"MA", L"Megaamp", 1e-06, 0.0, {}},
            {L"mA", L"mA", L"Milliamp", 1000.0, 0.0, {}},
            {L"uA", L"\u00b5A", L"Microamp", 1000000.0, 0.0, {}},
        }},
        {L"data_size", L"Data Size", {
            {L"B", L"B", L"Byte", 1.0, 0.0, {}},
            {L"kB", L"kB", L"Kilobyte", 0.001, 0.0, {}},
            {L"MB", L"MB", L"Megabyte", 1e-06, 0.0, {}},
            {L"GB", L"GB", L"Gigabyte", 1e-09, 0.0, {}},
            {L"TB", L"TB", L"Terabyte", 1e-12, 0.0, {}},
            {L"KiB", L"KiB", L"Kibibyte", 0.0009765625, 0.0, {}},
            {L"MiB", L"MiB", L"Mebibyte", 9.53674316406251e-07, 0.0, {}},
            {L"GiB", L"GiB", L"Gibibyte", 9.313225746154785e-10, 0.0, {}},
            {L"TiB", L"TiB", L"Tebibyte", 9.094947017729282e-13, 0.0, {}},
        }},
        {L"distance", L"Distance", {
            {L"m", L"m", L"Metre", 1.0, 0.0, {}},
            {L"km", L"km", L"Kilometre", 0.001, 0.0, {}},
            {L"cm", L"cm", L"Centimetre", 100.0, 0.0, {}},
            {L"mm", L"mm", L"Millimetre", 1000.0, 0.0, {}},
            {L"mi", L"mi", L"Mile", 0.000621371192, 0.0, {}},
            {L"yd", L"yd", L"Yard", 1.0936133, 0.0, {}},
            {L"ft", L"ft", L"Foot", 3.2808399, 0.0, {}},
            {L"in", L"in", L"Inch", 39.3700787, 0.0, {}},
            {L"ly", L"ly", L"Light Year", 1.05702341e-16, 0.0, {}},
        }},
        {L"energy", L"Energy", {
            {L"J", L"J", L"Joule", 1.0, 0.0, {}},
            {L"kJ", L"kJ", L"Kilojoule", 0.001, 0.0, {}},
            {L"MJ", L"MJ", L"Megajoule", 1e-06, 0.0, {}},
            {L"cal", L"cal", L"Calorie", 0.239005736, 0.0, {}},
            {L"kcal", L"kcal", L"Kilocalorie", 0.000239005736, 0.0, {}},
            {L"W.s", L"W.s", L"Watt Second", 1.0, 0.0, {}},
            {L"W.h", L"W.h", L"Watt Hour", 0.000277777778, 0.0, {}},
            {L"kW.h", L"kW.h", L"Kilowatt Hour", 2.77777778e-07, 0.0, {}},
        }},
        {L"force", L"Force", {
            {L"N", L"N", L"Newton", 1.0, 0.0, {}},
            {L"lbf", L"lbf", L"Pounds Force", 0.224808943, 0.0, {}},
        }},
        {L"frequency", L"Frequency", {
            {L"Hz", L"Hz", L"Hertz", 1.0, 0.0, {}},
            {L"kHz", L"kHz", L"Kilohertz", 0.001, 0.0, {}},
            {L"MHz", L"MHz", L"Megahertz", 1e-06, 0.0, {}},
            {L"GHz", L"GHz", L"Gigahertz", 1e-09, 0.0, {}},
            {L"THz", L"THz", L"Terahertz", 1e-12, 0.0, {}},
        }},
        {L"fraction", L"Fraction / Percent", {
            {L"frac", L"frac", L"Fraction", 1.0, 0.0, {}},
            {L"%", L"%", L"Percent", 100.0, 0.0, {}},
        }},
        {L"fuel_economy", L"Fuel Economy", {
            {L"km/L", L"km/L", L"Kilometres / Litre", 1.0, 0.0, {}},
            {L"mpg UK", L"mpg UK", L"Miles / UK Gallon", 2.82481053, 0.0, {}},
            {L"mpg US", L"mpg US", L"Miles / US Gallon", 2.35214583, 0.0, {}},
        }},
        {L"fuel_consumption", L"Fuel Consumption", {
            {L"L/km", L"L/km", L"Litres / Kilometre", 1.0, 0.0, {}},
            {L"L/100km", L"L/100km", L"Litres / 100 Kilometres", 100.0, 0.0, {}},
            {L"UKgal/mile", L"UKgal/mile", L"UK Gallons / Mile", 0.354006044, 0.0, {L"UK g/mile"}},
            {L"USgal/mile", L"USgal/mile", L"US Gallons / Mile", 0.425143707, 0.0, {L"US g/mile"}},
        }},
        {L"heart_rate", L"Heart Rate", {
            {L"Beats/s", L"Beats/s", L"Beats / Second", 1.0, 0.0, {}},
            {L"bpm", L"bpm", L"Beats / Minute", 60.0, 0.0, {}},
            {L"Beats/h", L"Beats/h", L"Beats / Hour", 3600.0, 0.0, {}},
            {L"Hz", L"Hz", L"Hertz", 1.0, 0.0, {}},
        }},
        {L"rel_humidity", L"Humidity (Relative)", {
            {L"%", L"%", L"Percent", 1.0, 0.0, {}},
        }},
        {L"mass", L"Mass", {
            {L"g", L"g", L"Gram", 1.0, 0.0, {}},
            {L"kg", L"kg", L"Kilogram", 0.001, 0.0, {}},
            {L"t", L"t", L"Metric Tonne", 1e-06, 0.0, {}},
            {L"mg", L"mg", L"Milligram", 1000.0, 0.0, {}},
            {L"ug", L"\u00b5g", L"Microgram", 1000000.0, 0.0, {}},
            {L"oz", L"oz", L"Ounce", 0.0352739619, 0.0, {}},
            {L"lb", L"lb", L"Pound", 0.00220462262, 0.0, {}},
        }},
        {L"mass_flow", L"Mass Flow", {
            {L"g/s", L"g/s", L"Grams / Second", 1.0, 0.0, {}},
            {L"g/min", L"g/min", L"Grams / Minute", 60.0, 0.0, {}},
            {L"g/h", L"g/h", L"Grams / Hour", 3600.0, 0.0, {}},
            {L"kg/s", L"kg/s", L"Kilograms / Second", 0.001, 0.0, {}},
            {L"kg/min", L"kg/min", L"Kilograms / Minute", 0.06, 0.0, {}},
            {L"kg/h", L"kg/h", L"Kilograms / Hour", 3.6, 0.0, {}},
            {L"lb/s", L"lb/s", L"Pounds / Second", 0.00220462262, 0.0, {}},
            {L"lb/min", L"lb/min", L"Pounds / Minute", 0.132277357, 0.0, {}},
            {L"lb/h", L"lb/h", L"Pounds / Hour", 7.93664144, 0.0, {}},
            {L"oz/s", L"oz/s", L"Ounce / Second", 0.03527396192, 0.0, {}},
            {L"oz/min", L"oz/min", L"Ounce / Minute", 2.11643772, 0.0, {}},
            {L"oz/h", L"oz/h", L"Ounce / Hour", 126.986263, 0.0, {}},
        }},
        {L"power", L"Power", {
            {L"W", L"W", L"Watt", 1.0, 0.0, {}},
            {L"mW", L"mW", L"Milliwatt", 1000.0, 0.0, {}},
            {L"kW", L"kW", L"Kilowatt", 0.001, 0.0, {}},
            {L"MW", L"MW", L"Megawatt", 1e-06, 0.0, {}},
            {L"GW", L"GW", L"Gigawatt", 1e-09, 0.0, {}},
            {L"hp", L"hp", L"Horsepower", 0.00134102209, 0.0, {}},
            {L"J/s", L"J/s", L"Joules / Second", 1.0, 0.0, {}},
            {L"cal/s", L"cal/s", L"Calories / Second", 0.239005736, 0.0, {}},
            {L"cal/min", L"cal/min", L"Calories / Minute", 14.340344, 0.0, {}},
            {L"cal/hour", L"cal/hour", L"Calories / Hour", 860.42065, 0.0, {}},
            {L"kcal/s", L"kcal/s", L"Kilocalories / Second", 0.000239005736, 0.0, {}},
            {L"kcal/min", L"kcal/min", L"Kilocalories / Minute", 0.014340344, 0.0, {}},
            {L"kcal/hour", L"kcal/hour", L"Kilocalories / Hour", 0.86042065, 0.0, {}},
        }},
        {L"pressure", L"Pressure", {
            {L"Pa", L"Pa", L"Pascal", 1.0, 0.0, {}},
            {L"kPa", L"kPa", L"Kilopascal", 0.001, 0.0, {L"kpa"}},
            {L"MPa", L"MPa", L"Megapascal", 1e-06, 0.0, {}},
            {L"bar", L"bar", L"Bar", 1e-05, 0.0, {}},
            {L"mbar", L"mbar", L"Millibar", 0.01, 0.0, {}},
            {L"at", L"at", L"Atmosphere (Technical)", 1.0197e-05, 0.0, {}},
            {L"atm", L"atm", L"Atmosphere (Standard)", 9.8692e-06, 0.0, {}},
            {L"torr", L"torr", L"Torr", 0.00750061683, 0.0, {}},
            {L"mtorr", L"mtorr", L"Millitorr", 7.50061683, 0.0, {}},
            {L"psi", L"psi", L"Pounds / Square Inch", 0.000145037738, 0.0, {}},
            {L"mmHg", L"mmHg", L"Millimetres of Mercury", 0.00750061683, 0.0, {}},
            {L"inHg", L"inHg", L"Inches of Mercury", 0.000295333727, 0.0, {}},
            {L"inH2O", L"inH2O", L"Inches of Water", 0.00402, 0.0, {}},
            {L"mmH2O", L"mmH2O", L"Millimetres of Water", 0.101974, 0.0, {}},
            {L"cmH2O", L"cmH2O", L"Centimetres of Water", 0.0101974, 0.0, {}},
            {L"mH2O", L"mH2O", L"Metres of Water", 0.000101974, 0.0, {}},
            {L"kg/cm2", L"kg/cm\u00b2", L"Kilograms per Square Centimetre", 1.0197e-05, 0.0, {}},
        }},
        {L"pressure_gauge", L"Pressure (Gauge)", {
            {L"Pa(g)", L"Pa(g)", L"Pascal (gauge)", 1.0, 0.0, {}},
            {L"kPa(g)", L"kPa(g)", L"Kilopascal (gauge)", 0.001, 0.0, {}},
            {L"bar(g)", L"bar(g)", L"Bar (gauge)", 1e-05, 0.0, {}},
            {L"mbar(g)", L"mbar(g)", L"Millibar (gauge)", 0.01, 0.0, {}},
            {L"at(g)", L"at(g)", L"Atmosphere (Technical) (gauge)", 1.0197e-05, 0.0, {}},
            {L"atm(g)", L"atm(g)", L"Atmosphere (gauge)", 9.8692e-06, 0.0, {}},
            {L"torr(g)", L"torr(g)", L"Torr (gauge)", 0.0075006, 0.0, {}},
            {L"mtorr(g)", L"mtorr(g)", L"Millitorr (gauge)", 7.50061683, 0.0, {}},
            {L"psi(g)", L"psi(g)", L"Pounds / Square Inch (gauge)", 0.000145037738, 0.0, {}},
            {L"mmHg(g)", L"mmHg(g)", L"Millimetres of Mercury (gauge)", 0.00750061683, 0.0, {}},
            {L"inHg(g)", L"inHg(g)", L"Inches of Mercury (gauge)", 0.000295333727, 0.0, {}},
            {L"inH2O(g)", L"inH2O(g)", L"Inches of Water (gauge)", 0.00402, 0.0, {}},
            {L"mmH2O(g)", L"mmH2O(g)", L"Millimetres of Water (gauge)", 0.101974, 0.0, {}},
            {L"cmH2O(g)", L"cmH2O(g)", L"Centimetres of Water (gauge)", 0.0101974, 0.0, {}},
            {L"mH2O(g)", L"mH2O(g)", L"Metres of Water (gauge)", 0.000101974, 0.0, {}},
            {L"kg/cm2(g)", L"kg/cm\u00b2(g)", L"Kilograms per Square Centimetre (gauge)", 1.0197e-05, 0.0, {}},
        }},
        {L"resistance", L"Resistance", {
            {L"ohm", L"\u2126", L"Ohm", 1.0, 0.0, {}},
            {L"kohm", L"k\u2126", L"Kiloohm", 0.001, 0.0, {}},
            {L"Mohm", L"M\u2126", L"Megaohm", 1e-06, 0.0, {}},
        }},
        {L"respiratory_rate", L"Respiratory Rate", {
            {L"Breaths/s", L"Breaths/s", L"Breaths / Second", 1.0, 0.0, {}},
            {L"Breaths/min", L"Breaths/min", L"Breaths / Minute", 60.0, 0.0, {}},
            {L"Breaths/h", L"Breaths/h", L"Breaths / Hour", 3600.0, 0.0, {}},
            {L"Hz", L"Hz", L"Hertz", 1.0, 0.0, {}},
        }},
        {L"speed", L"Speed", {
            {L"m/s", L"m/s", L"Metres / Second", 1.0, 0.0, {}},
            {L"km/h", L"km/h", L"Kilometres / Hour", 3.6, 0.0, {L"KPH", L"kph"}},
            {L"km/s", L"km/s", L"Kilometres / Second", 0.001, 0.0, {L"kps"}},
            {L"mph", L"mph", L"Miles / Hour", 2.23693629, 0.0, {L"MPH"}},
            {L"mi/s", L"mi/s", L"Miles / Second", 0.000621371192, 0.0, {}},
            {L"kt", L"kt", L"Knots", 1.94384449, 0.0, {L"knots"}},
            {L"ft/s", L"ft/s", L"Feet / Second", 3.2808399, 0.0, {}},
        }},
        {L"temperature", L"Temperature", {
            {L"C", L"\u00b0C", L"Celsius", 1.0, 0.0, {}},
            {L"F", L"\u00b0F", L"Fahrenheit", 1.8, 32.0, {}},
            {L"K", L"K", L"Kelvin", 1.0, 273.15, {}},
        }},
        {L"temperature_diff", L"Temperature Difference", {
            {L"dC", L"\u0394\u00b0C", L"Celsius", 1.0, 0.0, {}},
            {L"dF", L"\u0394\u00b0F", L"Fahrenheit", 1.8, 0.0, {}},
            {L"dK", L"\u0394K", L"Kelvin", 1.0, 0.0, {}},
        }},
        {L"throughput", L"Throughput", {
            {L"Packets/s", L"Packets/s", L"Packets / Second", 1.0, 0.0, {}},
        }},
        {L"time", L"Time", {
            {L"s", L"s", L"Second", 1.0, 0.0, {}},
            {L"ms", L"ms", L"Millisecond", 1000.0, 0.0, {}},
            {L"us", L"\u00b5s", L"Microsecond", 1000000.0, 0.0, {}},
            {L"min", L"min", L"Minute", 0.016666666667, 0.0, {}},
            {L"h", L"h", L"Hour", 0.000277777778, 0.0, {}},
            {L"day", L"day", L"Day", 1.15740741e-05, 0.0, {}},
        }},
        {L"torque", L"Torque", {
            {L"N.m", L"N.m", L"Newton Metre", 1.0, 0.0, {}},
            {L"N.cm", L"N.cm", L"Newton Centimetre", 100.0, 0.0, {}},
            {L"ft.lb", L"ft.lb", L"Foot Pound", 0.7375621, 0.0, {}},
            {L"dyn.cm", L"dyn.cm", L"Dyne Centimetre", 10000000.0, 0.0, {}},
        }},
        {L"voltage", L"Voltage", {
            {L"V", L"V", L"Volt", 1.0, 0.0, {}},
            {L"mV", L"mV", L"Millivolt", 1000.0, 0.0, {}},
            {L"uV", L"\u00b5V", L"Microvolt", 1000000.0, 0.0, {}},
            {L"kV", L"kV", L"Kilovolt", 0.001, 0.0, {L"KV"}},
            {L"MV", L"MV", L"Megavolt", 1e-06, 0.0, {}},
        }},
        {L"volume", L"Volume", {
            {L"m3", L"m\u00b3", L"Cubic Metre", 1.0, 0.0, {}},
            {L"cc", L"cc", L"Cubic Centimetre", 1000000.0, 0.0, {}},
            {L"L", L"L", L"Litre", 1000.0, 0.0, {}},
            {L"ml", L"ml", L"Millilitre", 1000000.0, 0.0, {}},
            {L"ul", L"\u00b5l", L"Microlitre", 1000000000.0, 0.0, {}},
            {L"cft", L"ft\u00b3", L"Cubic Foot", 35.31466672, 0.0, {}},
            {L"cin", L"in\u00b3", L"Cubic Inch", 61023.74409, 0.0, {}},
            {L"UKgal", L"UKgal", L"UK Gallon", 219.969157, 0.0, {}},
            {L"USgal", L"USgal", L"US Gallon", 264.172052, 0.0, {}},
        }},
        {L"volume_flow", L"Volume Flow", {
            {L"m3/s", L"m\u00b3/s", L"Cubic Metre / Second", 1.0, 0.0, {}},
            {L"cm3/s", L"cm\u00b3/s", L"Cubic Centimetre / Second", 1000000.0, 0.0, {}},
            {L"L/s", L"L/s", L"Litre / Second", 1000.0, 0.0, {}},
            {L"ml/s", L"ml/s", L"Millilitre / Second", 1000000.0, 0.0, {}},
            {L"m3/min", L"m\u00b3/min", L"Cubic Metre / Minute", 60.0, 0.0, {}},
            {L"cm3/min", L"cm\u00b3/min", L"Cubic Centimetre / Minute", 60000000.0, 0.0, {}},
            {L"L/min", L"L/min", L"Litre / Minute", 60000.0, 0.0, {}},
            {L"ml/min", L"ml/min", L"Millilitre / Minute", 60000000.0, 0.0, {}},
            {L"m3/h", L"m\u00b3/h", L"Cubic Metre / Hour", 3600.0, 0.0, {}},
            {L"L/h", L"L/h", L"Litre / Hour", 3600000.0, 0.0, {}},
            {L"ml/h", L"ml/h", L"Millilitre / Hour", 3600000000.0, 0.0, {}},
            {L"UKgal/h", L"UKgal/h", L"UK Gallon / Hour", 791888.9652, 0.0, {}},
            {L"USgal/h", L"USgal/h", L"US Gallon / Hour", 951019.3872, 0.0, {}},
            {L"UKgal/min", L"UKgal/min", L"UK Gallon / Minute", 13198.14942, 0.0, {}},
            {L"USgal/min", L"USgal/min", L"US Gallon / Minute", 15850.32312, 0.0, {}},
            {L"UKgal/s", L"UKgal/s", L"UK Gallon / Second", 219.969157, 0.0, {}},
            {L"USgal/s", L"USgal/s", L"US Gallon / Second", 264.172052, 0.0, {}},
        }},
    };
    return table;
}

// Keeps the order of the items, so an alias list with the right texts in another order does not
// match.
std::vector<String> texts(const std::vector<const wchar_t*>& items) {
    std::vector<String> out;
    for (const wchar_t* item : items) out.push_back(S(item));
    return out;
}

TEST(BuiltInUnitsTest, MatchesTheUnitTableRowForRow) {
    const std::vector<TableQuantity>& expected = expectedBuiltinTable();
    // The typed table itself: 35 quantities, 221 units, 10 alias texts on 9 units.
    int expectedUnits = 0;
    int expectedAliases = 0;
    int expectedUnitsWithAliases = 0;
    for (const TableQuantity& q : expected) {
        expectedUnits += static_cast<int>(q.units.size());
        for (const TableUnit& u : q.units) {
            expectedAliases += static_cast<int>(u.aliases.size());
            expectedUnitsWithAliases += u.aliases.empty() ? 0 : 1;
        }
    }
    // The totals guard the expectation itself: a row dropped from both tables would otherwise go
    // unnoticed. There is one more alias than there are units with aliases because km/h has two,
    // "KPH" and "kph". Adding a unit means changing these numbers as well.
    ASSERT_EQ(expected.size(), 35u);
    ASSERT_EQ(expectedUnits, 221);
    ASSERT_EQ(expectedAliases, 10);
    ASSERT_EQ(expectedUnitsWithAliases, 9);

    const UnitsModel& table = builtinUnits();
    // This has to stop the test rather than just record a failure, because the loop below uses the
    // expected row numbers to index the catalogue. The check of the unit count inside the loop is
    // there for the same reason.
    ASSERT_EQ(table.quantityCount(), static_cast<int>(expected.size()));
    for (std::size_t row = 0; row < expected.size(); ++row) {
        const TableQuantity& want = expected[row];
        const UnitQuantity& q = table.quantity(static_cast<int>(row));
        // Names the quantity in any failure below it, since the assertions alone would not say
        // which of the 35 was being compared.
        SCOPED_TRACE(testing::Message() << "quantity " << row << " " << String(want.id));
        EXPECT_EQ(q.id(), S(want.id));
        EXPECT_EQ(q.name(), S(want.name));
        EXPECT_EQ(q.data().override, 0);
        EXPECT_TRUE(q.data().attributes.empty());
        EXPECT_TRUE(q.data().description.isEmpty());
        ASSERT_EQ(q.unitCount(), static_cast<int>(want.units.size()));
        // The first row is the root.
        EXPECT_EQ(q.rootUnit(), &q.units().front());
        for (std::size_t i = 0; i < want.units.size(); ++i) {
            const TableUnit& w = want.units[i];
            const Unit& unit = q.units()[i];
            SCOPED_TRACE(testing::Message() << "unit " << i << " " << String(w.id));
            EXPECT_EQ(unit.id.unit, S(w.id));
            // Every unit takes its quantity's id, except the all-empty id of the unitless unit.
            EXPECT_EQ(unit.id.quantity, *w.id ? q.id() : String());
            EXPECT_TRUE(unit.id.variant.isEmpty());
            EXPECT_EQ(unit.unitText, S(w.symbol));
            EXPECT_EQ(unit.name, S(w.name));
            // The exact doubles of the decimal values, not merely close ones.
            EXPECT_EQ(unit.transform.factor, w.m);
            EXPECT_EQ(unit.transform.offset, w.c);
            // Absolute units carry the same transform on both sides, so the built-in table is
            // fully resolved as it stands.
            EXPECT_EQ(unit.relTransform, LinearTransform(w.m, w.c));
            EXPECT_EQ(unit.aliases, texts(w.aliases));
            EXPECT_TRUE(unit.rel.isEmpty());
            EXPECT_EQ(unit.userDefined, 0);
            EXPECT_TRUE(unit.attributes.empty());
            EXPECT_TRUE(unit.description.isEmpty());
        }
    }
}

// Every unit goes to its root and back, and agrees with the table's
// definition of the unit (unit = m * root + c).
TEST(BuiltInUnitsTest, EveryUnitConvertsToItsRootAndBack) {
    const UnitsModel& table = builtinUnits();
    // At 0 the factor drops out and only the offset is left, and 1 adds the factor once. The
    // negative and the fractional sample catch mistakes that those two would hide.
    const double samples[] = {-40.0, 0.0, 1.0, 123.5};
    for (const TableQuantity& want : expectedBuiltinTable()) {
        const UnitQuantity* q = table.findQuantity(S(want.id));
        ASSERT_NE(q, nullptr) << String(want.id);
        // Relies on the typed table listing the root first. The catalogue is then asked through
        // ids, so the lookup is tested along with the arithmetic.
        const UnitID rootId(S(want.units.front().id), S(want.id));
        for (const TableUnit& w : want.units) {
            const UnitID unitId(S(w.id), S(want.id));
            SCOPED_TRACE(testing::Message() << String(want.id) << " " << String(w.id));
            LinearTransform toRoot;
            LinearTransform fromRoot;
            ASSERT_TRUE(table.convert(unitId, rootId, toRoot));
            ASSERT_TRUE(table.convert(rootId, unitId, fromRoot));
            for (double rootValue : samples) {
                // Worked out from the typed row and not from the catalogue's transform, so that a
                // wrong value there can't confirm itself.
                const double inUnit = w.m * rootValue + w.c;
                // The tolerance grows with the result. 123.5 cubic metres are 1.235e11
                // microlitres, where neighbouring doubles lie further apart than 1e-9, so a fixed
                // tolerance would demand more than a double can hold. The lower limit of 1 keeps
                // the tolerance from shrinking to nothing for results near zero.
                EXPECT_NEAR(fromRoot.apply(rootValue), inUnit, 1e-9 * std::max(1.0, std::fabs(inUnit)));
                EXPECT_NEAR(toRoot.apply(inUnit), rootValue, 1e-9 * std::max(1.0, std::fabs(rootValue)));
            }
            // Converting a unit to itself is compared with a tolerance, because a factor
            // multiplied by its rounded reciprocal need not come out as exactly 1.
            LinearTransform self;
            ASSERT_TRUE(table.convert(unitId, unitId, self));
            EXPECT_NEAR(self.factor, 1.0, 1e-12);
            EXPECT_NEAR(self.offset, 0.0, 1e-9);
        }
    }
}

TEST(BuiltInUnitsTest, ConvertsBetweenNonRootUnits) {
    const UnitsModel& table = builtinUnits();
    // Neither unit has to be the root. 100 kPa / 0.001 = 100000 Pa, and 100000 * 0.000145037738 =
    // 14.5037738 psi. With offsets the order matters: 273.15 K gives 273.15 - 273.15 = 0 °C first,
    // and then 0 * 1.8 + 32 = 32 °F.
    struct Case {
        UnitID from;
        UnitID to;
        double input;
        double output;
    } cases[] = {
        {id(L"pressure", L"kPa"), id(L"pressure", L"psi"), 100.0, 14.5037738},
        {id(L"temperature", L"C"), id(L"temperature", L"F"), 100.0, 212.0},
        {id(L"temperature", L"K"), id(L"temperature", L"F"), 273.15, 32.0},
        {id(L"temperature", L"K"), id(L"temperature", L"C"), 0.0, -273.15},
        {id(L"temperature", L"F"), id(L"temperature", L"K"), 212.0, 373.15},
        {id(L"afr", L"AFR Gasoline"), id(L"afr", L"AFR Ethanol"), 14.7, 9.0},
        {id(L"far", L"phi"), id(L"afr", L"LA"), 1.0, 1.0},
        {id(L"speed", L"km/h"), id(L"speed", L"m/s"), 36.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.toString() << " -> " << c.to.toString());
        LinearTransform out;
        // One row crosses from "far" to "afr" on purpose. Both units have factor 1, so the
        // arithmetic would work, but units of different quantities must not convert.
        if (c.from.quantity != c.to.quantity) {
            EXPECT_FALSE(table.convert(c.from, c.to, out));
            continue;
        }
        ASSERT_TRUE(table.convert(c.from, c.to, out));
        EXPECT_NEAR(out.apply(c.input), c.output, 1e-9);
    }
    LinearTransform out;
    ASSERT_TRUE(table.convert(id(L"pressure", L"kPa"), id(L"pressure", L"psi"), out));
    // The factor is 0.000145037738 / 0.001. The division may round in the last place, so the
    // comparison allows a few units there, while the offset must be exactly zero.
    EXPECT_DOUBLE_EQ(out.factor, 0.145037738);
    EXPECT_EQ(out.offset, 0.0);
    ASSERT_TRUE(table.convert(id(L"temperature", L"K"), id(L"temperature", L"C"), out));
    EXPECT_DOUBLE_EQ(out.factor, 1.0);
    EXPECT_DOUBLE_EQ(out.offset, -273.15);
    // Three ways to be refused without an exception: two different quantities, a unit its quantity
    // doesn't have, and a quantity that doesn't exist. In the last case even two equal ids don't
    // convert, because the quantity has to be known.
    EXPECT_FALSE(table.convert(id(L"pressure", L"kPa"), id(L"speed", L"kph"), out));
    EXPECT_FALSE(table.convert(id(L"pressure", L"kPa"), id(L"pressure", L"furlong"), out));
    EXPECT_FALSE(table.canConvert(id(L"nowhere", L"a"), id(L"nowhere", L"a")));
}

TEST(BuiltInUnitsTest, TextLookupsAcceptSymbolsAndAliasesButIdLookupsDoNot) {
    const UnitsModel& table = builtinUnits();
    // These texts come without a quantity, so the first match in catalogue order wins: "Hz" is
    // found under angular_speed although frequency has it as its root, and "%" under fraction
    // before rel_humidity. "Kilopascal" matches only as a name, the last thing tried.
    struct Case {
        const wchar_t* text;
        const wchar_t* canonical;
    } cases[] = {
        {L"kph", L"speed:km/h"},       {L"KPH", L"speed:km/h"},  {L"MPH", L"speed:mph"},
        {L"knots", L"speed:kt"},       {L"kpa", L"pressure:kPa"}, {L"RPM", L"angular_speed:rpm"},
        {L"KV", L"voltage:kV"},        {L"kps", L"speed:km/s"},  {L"UK g/mile", L"fuel_consumption:UKgal/mile"},
        {L"US g/mile", L"fuel_consumption:USgal/mile"},
        {L"°C", L"temperature:C"},     {L"Hz", L"angular_speed:Hz"}, {L"%", L"fraction:%"},
        {L"Kilopascal", L"pressure:kPa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.text));
        ASSERT_NE(table.findUnitByText(UnitID(S(c.text), String())), nullptr);
        EXPECT_EQ(table.canonicalUnitId(UnitID(S(c.text), String())).toString(), S(c.canonical));
    }
    // "kpa" is an alias of kPa and neither an id nor a name, so the strict lookup must miss it. It
    // also shows that letter case counts.
    EXPECT_EQ(table.findUnit(UnitID(S(L"kpa"), String())), nullptr);
    EXPECT_EQ(table.findUnit(UnitID(S(L"Hz"), String()))->id.quantity, S(L"angular_speed"));
    EXPECT_EQ(table.findUnit(id(L"frequency", L"Hz"))->id.quantity, S(L"frequency"));
    // A quantity part that is given is binding. An unknown quantity finds nothing, although
    // several others have a unit "Hz".
    EXPECT_EQ(table.findUnit(id(L"nowhere", L"Hz")), nullptr);

    // Resolving rewrites the quantity and the unit in place and leaves the variant alone, so "kph"
    // with the variant "v" becomes "speed:km/h:v".
    UnitID resolved(S(L"kph"), String());
    resolved.variant = S(L"v");
    ASSERT_NE(table.resolveUnitId(resolved), nullptr);
    EXPECT_EQ(resolved.toString(), S(L"speed:km/h:v"));

    std::vector<String> quantities;
    // Collects every quantity that has the unit, not just the first. The result follows catalogue
    // order, and the comparison depends on that.
    table.quantitiesForUnit(UnitID(S(L"Hz"), String()), quantities);
    EXPECT_EQ(quantities, (std::vector<String>{S(L"angular_speed"), S(L"frequency"), S(L"heart_rate"),
                                                S(L"respiratory_rate")}));
    EXPECT_EQ(table.unitSymbol(id(L"temperature", L"C")), S(L"°C"));
    // For a unit that isn't found, the id's own unit part comes back, so there is still something
    // to show.
    EXPECT_EQ(table.unitSymbol(id(L"temperature", L"Q")), S(L"Q"));
}

// The id of the unit that a text lookup finds, or "(none)".
String foundByText(const UnitsModel& model, const wchar_t* text, const wchar_t* quantity = L"") {
    const Unit* unit = model.findUnitByText(UnitID(S(text), S(quantity)));
    return unit ? unit->id.toString() : S(L"(none)");
}

// The resistance symbols are the ohm sign (U+2126); text written with the
// Greek capital omega (U+03A9), which looks the same, names the same units.
TEST(BuiltInUnitsTest, OhmUnitsAreFoundByTheOhmSignAndByTheGreekOmega) {
    const UnitsModel& table = builtinUnits();
    struct Case {
        const wchar_t* text;
        const wchar_t* canonical;
    } cases[] = {
        {L"\u2126", L"resistance:ohm"},  {L"k\u2126", L"resistance:kohm"}, {L"M\u2126", L"resistance:Mohm"},
        {L"\u03a9", L"resistance:ohm"},  {L"k\u03a9", L"resistance:kohm"}, {L"M\u03a9", L"resistance:Mohm"},
    };
    // Every entry point for text is tried with each spelling, with and without a quantity, because
    // they all have to agree on the unit. The variant is there to show that it survives the change
    // of spelling.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << String(c.canonical) << " by " << String(c.text));
        EXPECT_EQ(foundByText(table, c.text), S(c.canonical));
        EXPECT_EQ(foundByText(table, c.text, L"resistance"), S(c.canonical));
        EXPECT_EQ(table.canonicalUnitId(UnitID(S(c.text), String())).toString(), S(c.canonical));
        UnitID resolved(S(c.text), String());
        resolved.variant = S(L"v");
        EXPECT_NE(table.resolveUnitId(resolved), nullptr);
        EXPECT_EQ(resolved.toString(), S(c.canonical) + S(L":v"));
    }
    // The symbol handed out is the ohm sign, whichever of the two characters a text was written
    // with.
    EXPECT_EQ(table.unitSymbol(UnitID(S(L"kohm"), S(L"resistance"))), S(L"k\u2126"));

    // Only those three texts, and a quantity part still has to match.
    EXPECT_EQ(foundByText(table, L"m\u03a9"), S(L"(none)"));
    // The second try with the ohm sign keeps the quantity part, so an omega asked for under
    // voltage does not turn into a unit of resistance.
    EXPECT_EQ(foundByText(table, L"\u03a9", L"voltage"), S(L"(none)"));
    EXPECT_EQ(foundByText(table, L"\u03a9", L"nowhere"), S(L"(none)"));

    // A unit whose own symbol is the Greek letter keeps it: the exact text wins.
    UnitsModel model(table);
    // Appended after resistance, so catalogue order would favour the ohm. The new unit wins only
    // because the text as written is tried in all quantities before the omega is exchanged for the
    // ohm sign.
    UnitQuantity& sound = model.addQuantity(S(L"sound"), S(L"Sound"));
    sound.addUnit(Unit(S(L"Omega"), S(L"\u03a9"), S(L"omega"), 1.0));
    EXPECT_EQ(foundByText(model, L"\u03a9"), S(L"sound:omega"));
    EXPECT_EQ(foundByText(model, L"\u2126"), S(L"resistance:ohm"));
    // Within resistance nothing carries the Greek letter itself, so the second try still applies
    // there.
    EXPECT_EQ(foundByText(model, L"\u03a9", L"resistance"), S(L"resistance:ohm"));
}

// A quantity with a root, one absolute unit and a chain of relative units
// given child first, as a user's file may list them.
UnitQuantity chainQuantity() {
    UnitQuantity q(S(L"q"), S(L"Q"));
    // The tests address these units by row: 0 is r, 1 is t, 2 is c, 3 is b and 4 is a. As c comes
    // before its base b, and b before a, one pass from top to bottom could not resolve them all.
    q.addUnit(Unit(S(L"Root"), S(L"r"), S(L"r"), 1.0));
    q.addUnit(Unit(S(L"Ten"), S(L"t"), S(L"t"), 10.0));
    q.addUnit(relativeUnit(L"c", L"b", 3.0, 0.0));   // c = 3 b
    q.addUnit(relativeUnit(L"b", L"a", 1.0, 5.0));   // b = a + 5
    q.addUnit(relativeUnit(L"a", L"t", 2.0, 0.0));   // a = 2 t
    return q;
}

TEST(UnitGraphTest, ConvertsAlongRelativeUnitsAndResolvesThemInAnyOrder) {
    UnitQuantity q = chainQuantity();
    // These references point into the quantity's own vector, so no unit may be added or removed
    // while they are in use.
    const Unit& root = q.units()[0];
    const Unit& c = q.units()[2];
    const Unit& ten = q.units()[1];

    // Root 1 -> t 10 -> a 20 -> b 25 -> c 75.
    LinearTransform out;
    ASSERT_TRUE(q.convert(root, c, out));
    EXPECT_DOUBLE_EQ(out.apply(1.0), 75.0);
    // The chain is walked backwards here, undoing each step in turn: 75 / 3 = 25, 25 - 5 = 20, 20
    // / 2 = 10.
    ASSERT_TRUE(q.convert(c, ten, out));
    EXPECT_DOUBLE_EQ(out.apply(75.0), 10.0);
    ASSERT_TRUE(q.convert(c, c, out));
    EXPECT_TRUE(out.isIdentity());

    // The result says whether there was anything to resolve, not whether it worked. Three units
    // are waiting on the first call and none on the second, which therefore returns false.
    EXPECT_TRUE(q.resolveRelativeUnits());
    for (const Unit& unit : q.units()) EXPECT_TRUE(unit.isResolved()) << unit.id.toString();
    // Once resolved, the absolute transform leads straight from the root: c = 3 * (20r + 5) = 60r
    // + 15, which is 75 for r = 1, and a = 2 * 10r = 20r.
    EXPECT_DOUBLE_EQ(q.units()[2].transform.apply(1.0), 75.0);
    EXPECT_DOUBLE_EQ(q.units()[4].transform.apply(1.0), 20.0);
    EXPECT_FALSE(q.resolveRelativeUnits());
}

TEST(UnitGraphTest, MissingRootOrBaseIsReportedWithTheQuantity) {
    UnitQuantity noRoot(S(L"flow"), S(L"Flow"));
    // The only absolute unit has the factor 2, so nothing qualifies as the root. The graph is
    // refused for that alone, although the two units are linked directly by x = 3 two.
    noRoot.addUnit(Unit(S(L"Two"), S(L"2"), S(L"two"), 2.0));
    noRoot.addUnit(relativeUnit(L"x", L"two", 3.0, 0.0));
    EXPECT_EQ(messageOf([&] {
                  LinearTransform out;
                  noRoot.convert(noRoot.units()[0], noRoot.units()[1], out);
              }),
              S(L"UnitGraph: Root (identity scaled) unit not defined for quantity 'flow' (\"Flow\")"));

    // A root is present this time, so only the missing base can fail. The quantity has no name, so
    // the message shows its id in that place as well, and the base is printed in full as
    // "flow:gone".
    UnitQuantity noBase(S(L"flow"), String());
    noBase.addUnit(Unit(S(L"One"), S(L"1"), S(L"one"), 1.0));
    noBase.addUnit(relativeUnit(L"x", L"gone", 3.0, 0.0));
    EXPECT_EQ(messageOf([&] {
                  LinearTransform out;
                  noBase.convert(noBase.units()[0], noBase.units()[1], out);
              }),
              S(L"UnitGraph: Relative unit 'flow:gone' not found for quantity 'flow' (\"flow\")"));
}

TEST(UnitGraphTest, UnitsThatOnlyReachEachOtherEndInTheLoopError) {
    UnitQuantity q(S(L"q"), S(L"Q"));
    q.addUnit(Unit(S(L"Root"), S(L"r"), S(L"r"), 1.0));
    // a and b are defined only by each other and "self" only by itself, so no chain from any of
    // the three leads to the root. Their bases do exist, which means that building the graph
    // succeeds and it is the walk that has to fail.
    q.addUnit(relativeUnit(L"a", L"b", 2.0, 0.0));
    q.addUnit(relativeUnit(L"b", L"a", 0.5, 0.0));
    q.addUnit(relativeUnit(L"self", L"self", 1.0, 0.0));
    // Starts with values that no conversion here would give. The comparison after the two failures
    // then shows that a conversion that throws leaves its output alone.
    LinearTransform out(7.0, 7.0);
    EXPECT_EQ(messageOf([&] { q.convert(q.units()[1], q.units()[0], out); }),
              S(L"UnitGraph::pathConversion: Infinite loop detected converting q:a to q:r"));
    EXPECT_EQ(messageOf([&] { q.convert(q.units()[0], q.units()[3], out); }),
              S(L"UnitGraph::pathConversion: Infinite loop detected converting q:r to q:self"));
    EXPECT_EQ(out, LinearTransform(7.0, 7.0));
    // The two reach each other, and the resolution gives up within its allowance.
    ASSERT_TRUE(q.convert(q.units()[1], q.units()[2], out));
    // b = 0.5 a, so 2 a make 1 b. A pair cut off from the root can still be converted within
    // itself.
    EXPECT_DOUBLE_EQ(out.apply(2.0), 1.0);
    // True means only that unresolved units were found. With no way to the root, a stays
    // unresolved afterwards, so a caller can't take the result for success.
    EXPECT_TRUE(q.resolveRelativeUnits());
    EXPECT_FALSE(q.units()[1].isResolved());

    UnitsModel model;
    model.addQuantity(q);
    // convert throws the loop error for this pair; canConvert has to turn that into a plain false.
    EXPECT_FALSE(model.canConvert(id(L"q", L"a"), id(L"q", L"r")));
}

// The braces and addQuantity both copy, so a test can go on using its own quantities without
// affecting the model.
UnitsModel userModel(std::initializer_list<UnitQuantity> quantities) {
    UnitsModel model;
    for (const UnitQuantity& q : quantities) model.addQuantity(q);
    return model;
}

TEST(UnitSystemTest, MergesUserUnitsOverTheDefaults) {
    UnitSystem system;
    int changes = 0;
    system.changed->connect([&changes] { ++changes; });

    // The four quantities stand for the four outcomes of a merge: a known id adds its units to the
    // built-in ones, a known id with override set replaces them, a new id is appended, and a
    // quantity left without a root is dropped from the current list.
    UnitQuantity extraPressure(S(L"pressure"), S(L"Pressure"));
    extraPressure.addUnit(relativeUnit(L"kPa(a)", L"kPa", 1.0, 100.0));
    UnitQuantity replacedTime(S(L"time"), S(L"My Time"));
    replacedTime.data().override = 1;
    replacedTime.addUnit(Unit(S(L"Tick"), S(L"tick"), S(L"tick"), 1.0));
    UnitQuantity fresh(S(L"beans"), S(L"Beans"));
    fresh.addUnit(Unit(S(L"Bean"), S(L"bean"), S(L"bean"), 1.0));
    UnitQuantity rootless(S(L"rootless"), String());
    // Factor 0.5 is not an identity, so this quantity has no root and nothing its units could be
    // measured against.
    rootless.addUnit(Unit(S(L"Half"), S(L"h"), S(L"h"), 0.5));

    system.setUserUnits(userModel({extraPressure, replacedTime, fresh, rootless}));
    // One merge raises the signal once, however many quantities it brings in.
    EXPECT_EQ(changes, 1);
    const UnitsModel& current = system.current();
    const UnitQuantity* pressure = current.findQuantity(S(L"pressure"));
    ASSERT_NE(pressure, nullptr);
    // The expected count comes from the catalogue, so adding a built-in pressure unit doesn't
    // break this test. The user's unit goes behind the built-in ones, where the next line looks
    // for it.
    EXPECT_EQ(pressure->unitCount(), builtinUnits().findQuantity(S(L"pressure"))->unitCount() + 1);
    EXPECT_EQ(pressure->units().back().id, id(L"pressure", L"kPa(a)"));
    EXPECT_TRUE(pressure->units().back().isResolved());
    LinearTransform out;
    ASSERT_TRUE(current.convert(id(L"pressure", L"Pa"), id(L"pressure", L"kPa(a)"), out));
    // 1000 Pa * 0.001 = 1 kPa, and 1 + 100 = 101 on the shifted scale. The conversion starts at
    // the root and passes through the user's base unit.
    EXPECT_DOUBLE_EQ(out.apply(1000.0), 101.0);

    const UnitQuantity* time = current.findQuantity(S(L"time"));
    ASSERT_NE(time, nullptr);
    // Only the tick is left: with override set, none of the six built-in time units is carried
    // over, and the user's name replaces the built-in one.
    EXPECT_EQ(time->unitCount(), 1);
    EXPECT_EQ(time->name(), S(L"My Time"));
    // The last place belongs to beans although "rootless" was listed after it, because that one
    // was taken out again.
    EXPECT_EQ(current.quantity(current.quantityCount() - 1).id(), S(L"beans"));
    EXPECT_EQ(current.findQuantity(S(L"rootless")), nullptr);
    // The stored user units carry the resolved values.
    EXPECT_TRUE(system.user().findQuantity(S(L"pressure"))->units().front().isResolved());
    // Merging must not touch the defaults. They still hold all six time units, so applying user
    // units without the override brings these back.
    EXPECT_EQ(system.defaults().findQuantity(S(L"time"))->unitCount(), 6);
}

TEST(UnitSystemTest, AMissingBaseLeavesTheSystemAsItWas) {
    UnitSystem system;
    UnitQuantity good(S(L"beans"), S(L"Beans"));
    good.addUnit(Unit(S(L"Bean"), S(L"bean"), S(L"bean"), 1.0));
    // A first merge that works provides the state that has to survive. The counter is connected
    // only afterwards, so it counts nothing but the failing call.
    system.setUserUnits(userModel({good}));
    int changes = 0;
    system.changed->connect([&changes] { ++changes; });

    UnitQuantity bad(S(L"speed"), String());
    // The unit's base does not exist in the speed quantity. This user quantity has no name, yet
    // the expected message says "Speed", so it is the merged quantity that gets checked.
    bad.addUnit(relativeUnit(L"warp", L"nothing", 2.0, 0.0));
    EXPECT_EQ(messageOf([&] { system.setUserUnits(userModel({bad})); }),
              S(L"UnitGraph: Relative unit 'speed:nothing' not found for quantity 'speed' (\"Speed\")"));
    // A failed merge must leave no trace: no signal, the beans of the earlier merge still in both
    // lists, and speed with its seven built-in units and no "warp".
    EXPECT_EQ(changes, 0);
    EXPECT_NE(system.current().findQuantity(S(L"beans")), nullptr);
    EXPECT_EQ(system.current().findQuantity(S(L"speed"))->unitCount(), 7);
    EXPECT_NE(system.user().findQuantity(S(L"beans")), nullptr);
}

TEST(UnitSystemTest, DefaultQuantitiesAndCopiesShareTheChangedSignal) {
    UnitSystem system;
    UnitQuantity ecu(S(L"lambda_x"), S(L"Lambda X"));
    ecu.addUnit(Unit(S(L"X"), S(L"x"), S(L"x"), 1.0));
    // Changes the defaults only. The second call with the same id has to throw, since two defaults
    // of one id would make lookups depend on their order.
    system.addDefaultQuantity(ecu);
    EXPECT_EQ(messageOf([&] { system.addDefaultQuantity(ecu); }),
              S(L"Can't add predefined quantity (lambda_x) - a default quantity of that type already exists."));
    EXPECT_EQ(system.current().findQuantity(S(L"lambda_x")), nullptr);  // until user units are applied
    // An empty set of user units is enough to rebuild the current list from the defaults.
    system.setUserUnits(UnitsModel());
    EXPECT_NE(system.current().findQuantity(S(L"lambda_x")), nullptr);

    int changes = 0;
    system.changed->connect([&changes] { ++changes; });
    // The copy has lists of its own but shares the signal. Applying user units to the copy
    // therefore notifies the listener that was connected to the original, and the count goes to 1.
    UnitSystem copy(system);
    EXPECT_NE(copy.current().findQuantity(S(L"lambda_x")), nullptr);
    copy.setUserUnits(UnitsModel());
    EXPECT_EQ(changes, 1);
}

TEST(UnitsModelTest, SortsAndMovesRowsAsAList) {
    // Reads the display name, which is the id for a quantity without a name. That is why the lists
    // filled below can be compared by their ids.
    auto names = [](const UnitsModel& model) {
        std::vector<String> out;
        for (int row = 0; row < model.quantityCount(); ++row) out.push_back(model.quantity(row).displayName());
        return out;
    };
    auto fill = [](UnitsModel& model, std::initializer_list<const wchar_t*> ids) {
        model.clear();
        for (const wchar_t* text : ids) model.addQuantity(S(text), String());
    };
    auto selection = [](std::initializer_list<int> rows) {
        ModelSelection s;
        for (int row : rows) s.add(ModelIndex(row, 0));
        return s;
    };
    using V = std::vector<String>;

    UnitsModel model;
    model.addQuantity(S(L"speed_id"), S(L"Speed"));
    model.addQuantity(S(L"pressure"), String());
    model.addQuantity(S(L"angle_id"), S(L"Angle"));
    // Sorting rearranges these row numbers, so the result reads as "row 2 first". The order Angle,
    // pressure, Speed ignores letter case: by character codes the capital S would come before the
    // small p.
    std::vector<int> order{0, 1, 2};
    model.sort(&model, order, 0, SortAscending);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
    model.sort(&model, order, 0, SortDescending);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(model.text(ModelIndex(1, 0), DisplayRole), S(L"pressure"));
    EXPECT_EQ(model.flags(ModelIndex(1, 0)), 7u);
    // Row 3 is one past the last of the three rows, and a row that doesn't exist has no flags.
    EXPECT_EQ(model.flags(ModelIndex(3, 0)), 0u);
    EXPECT_EQ(model.data(ModelIndex(1, 0), TagRole).type(), Variant::Null);
    // The list takes no edits through the model interface; a quantity is changed through its
    // data(), as done with the copy at the end of this test.
    EXPECT_FALSE(model.setData(ModelIndex(1, 0), DisplayRole, Variant(S(L"x"))));

    fill(model, {L"A", L"B", L"C"});
    // A move is all or nothing. Row 0 can't go up, so row 2 stays put as well, and in the next
    // line row 2 at the bottom holds back row 1.
    EXPECT_FALSE(model.moveRowsBy(selection({0, 2}), -1));
    EXPECT_FALSE(model.moveRowsBy(selection({1, 2}), 1));
    EXPECT_EQ(names(model), (V{S(L"A"), S(L"B"), S(L"C")}));
    // Kept across the move to show what a pointer to a quantity means: it stays with the row, so
    // afterwards it refers to B and no longer to A.
    UnitQuantity* first = &model.quantity(0);
    EXPECT_TRUE(model.moveRowsBy(selection({1, 2}), -1));
    EXPECT_EQ(names(model), (V{S(L"B"), S(L"C"), S(L"A")}));
    EXPECT_EQ(&model.quantity(0), first);  // the data moved, the quantity objects stayed

    fill(model, {L"A", L"B", L"C", L"D", L"E"});
    // The target -1 stands for the end of the list. B and D keep their order behind A, C and E,
    // and the result is the new row of the first one moved, 3.
    EXPECT_EQ(model.moveRows(selection({1, 3}), -1), 3);
    EXPECT_EQ(names(model), (V{S(L"A"), S(L"C"), S(L"E"), S(L"B"), S(L"D")}));
    fill(model, {L"A", L"B", L"C", L"D", L"E"});
    // With target 0 the selected rows go to the front, C before E, and the first of them ends up
    // in row 0.
    EXPECT_EQ(model.moveRows(selection({2, 4}), 0), 0);
    EXPECT_EQ(names(model), (V{S(L"C"), S(L"E"), S(L"A"), S(L"B"), S(L"D")}));

    std::vector<std::pair<int, int>> removed;
    // Connected only now, so the clearing and refilling above isn't recorded.
    model.rowsRemoved->connect([&removed](const ModelIndex&, int a, int b) { removed.emplace_back(a, b); });
    EXPECT_TRUE(model.removeRows(selection({1, 3})));
    // Rows go from the highest to the lowest, each with a signal of its own. Removing row 1 first
    // would shift the old row 3 to 2, and the second removal would hit the wrong quantity.
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{3, 3}, {1, 1}}));
    EXPECT_EQ(names(model), (V{S(L"C"), S(L"A"), S(L"D")}));
    EXPECT_FALSE(model.removeRow(5, rootIndex()));

    UnitsModel copy(model);
    // Copies are deep, so renaming a quantity in the copy leaves the original with C.
    copy.quantity(0).data().name = S(L"changed");
    EXPECT_EQ(model.quantity(0).displayName(), S(L"C"));
    // The last argument makes the search case-sensitive: "a" finds "A" in row 1 without it and
    // nothing with it. Row 0 now reads "changed", which contains an a, and yet it is not expected
    // to match, so a letter somewhere inside the text is not enough.
    EXPECT_EQ(copy.find(S(L"a"), DisplayRole, false).row(), 1);
    EXPECT_TRUE(copy.find(S(L"a"), DisplayRole, true).isInvalid());
}

TEST(UnitQuantityTest, ListsItsUnitsAsRows) {
    const UnitQuantity& temperature = *builtinUnits().findQuantity(S(L"temperature"));
    EXPECT_EQ(temperature.rowCount(rootIndex()), 3);
    // Each role shows a different form of the same unit: name and symbol for display, the full id
    // as the tooltip, and the bare unit part of the id as the user text. Fahrenheit suits this
    // because its symbol and its id differ.
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), DisplayRole), S(L"Fahrenheit [°F]"));
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), ToolTipRole), S(L"temperature:F"));
    EXPECT_EQ(temperature.text(ModelIndex(1, 0), UserTextRole), S(L"F"));
    EXPECT_EQ(temperature.flags(ModelIndex(2, 0)), 5u);
    EXPECT_EQ(temperature.flags(ModelIndex(3, 0)), 0u);

    // The catalogue is constant and shared, so the changes are made to a copy, which has signals
    // of its own to listen to.
    UnitQuantity copy(temperature);
    std::vector<std::pair<int, int>> inserted;
    copy.rowsInserted->connect([&inserted](const ModelIndex&, int a, int b) { inserted.emplace_back(a, b); });
    Unit rankine(S(L"Rankine"), S(L"°R"), S(L"R"), 1.8, 491.67);
    // A wrong quantity on purpose: addUnit has to overwrite it with the id of the quantity that
    // takes the unit in, or the unit's id would point somewhere else.
    rankine.id.quantity = S(L"elsewhere");
    copy.addUnit(rankine);
    EXPECT_EQ(copy.units().back().id, id(L"temperature", L"R"));
    // The signal carries the first and the last new row, both inclusive, so a single unit appended
    // behind three others is reported as 3 to 3.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{3, 3}}));
    EXPECT_EQ(temperature.unitCount(), 3);
    // Only the unit part of the id is compared, so the foreign quantity "x" doesn't prevent the
    // removal. The second attempt returns false because C is already gone.
    EXPECT_TRUE(copy.removeUnit(id(L"x", L"C")));
    EXPECT_EQ(copy.units().front().id.unit, S(L"F"));
    EXPECT_FALSE(copy.removeUnit(id(L"x", L"C")));
}

}  // namespace
}  // namespace vorn::units
