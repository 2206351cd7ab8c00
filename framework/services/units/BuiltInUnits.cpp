// The built-in catalogue of quantities and units that every unit system
// starts from. Factors are relative to each quantity's first unit, its root:
// value in the unit = m * value in the root + c.

#include "framework/core/Translator.h"
#include "framework/services/units/Units.h"

#include <initializer_list>

namespace vorn::units {

namespace {

// Fills a model through calls that depend on their order: quantity() opens a quantity, and each
// unit() after it goes into that one until the next quantity(). A line moved past a quantity()
// line therefore changes what it measures. The first unit of each group is the root and has m = 1
// and c = 0, which the other factors of the group rely on.
class BuiltinUnitTableBuilder {
public:
    explicit BuiltinUnitTableBuilder(UnitsModel& model) : m_model(model) {}

    // The id is stored as written and only the name goes through tr(), so ids stay the same in
    // every language.
    void quantity(const wchar_t* id, const wchar_t* name) {
        // Only the newest quantity is written through this pointer, so nothing here depends on an
        // earlier quantity keeping its address while the model grows.
        m_quantity = &m_model.addQuantity(String(id), tr(String(name)));
    }

    template <class... Aliases>
    void unit(const wchar_t* id, const wchar_t* symbol, const wchar_t* name, double m, double c,
              Aliases... aliases) {
        // The constructor takes name, symbol and id, the reverse of this method's order. All three
        // are strings, so a mix-up would still compile.
        Unit unit(tr(String(name)), String(symbol), String(id), m, c);
        // Naming the element type lets an empty pack compile as well: without aliases the list is
        // empty and the loop does nothing.
        for (const wchar_t* alias : std::initializer_list<const wchar_t*>{aliases...}) unit.aliases.push_back(String(alias));
        m_quantity->addUnit(unit);
    }

    void build();

private:
    // Held by reference, so the model must outlive the builder.
    UnitsModel& m_model;
    // Null until the first quantity() call. unit() dereferences it unchecked, so build() has to
    // open with a quantity.
    UnitQuantity* m_quantity = nullptr;
};

// A factor says how many of the unit make up one root unit, so smaller units have larger factors:
// 1 m is 1000 mm but 0.001 km. Two other units convert through the root: 36 km/h / 3.6 is 10 m/s,
// and 10 * 2.23693629 is about 22.37 mph. When adding a unit, enter the count per root unit, not
// the size of the unit in root units.
void BuiltinUnitTableBuilder::build() {
    quantity(L"unitless", L"-");
    unit(L"", L"", L"Unitless", 1.0, 0.0);
    quantity(L"acceleration", L"Acceleration / Gravity");
    unit(L"m/s/s", L"m/s²", L"Metres / Second Squared", 1.0, 0.0);
    // 1 / 9.80665, standard gravity, so 9.80665 m/s² reads as 1 G. The next two are the same
    // digits times 1000 and 1000000.
    unit(L"G", L"G", L"G Force", 0.101971621, 0.0);
    unit(L"mG", L"mG", L"Milli G Force", 101.971621, 0.0);
    unit(L"uG", L"µG", L"Micro G Force", 101971.621, 0.0);
    unit(L"mm/s/s", L"mm/s²", L"Millimetres / Second Squared", 1000.0, 0.0);
    // 1 / 0.3048. The same factor serves feet under distance and speed.
    unit(L"ft/s/s", L"ft/s²", L"Feet / Second Squared", 3.2808399, 0.0);
    unit(L"in/s/s", L"in/s²", L"Inches / Second Squared", 39.3700787, 0.0);
    quantity(L"afr", L"Air Fuel Ratio");
    unit(L"LA", L"λ", L"Lambda", 1.0, 0.0);
    // Shows the same number as lambda; only the entries for a named fuel scale it.
    unit(L"AFR", L"AFR (λ)", L"AFR (Lambda)", 1.0, 0.0);
    // From here on the factor is the fuel's stoichiometric air-to-fuel ratio, and the value shown
    // is lambda times that ratio. Lambda 0.85 on gasoline gives 0.85 * 14.7 = 12.495.
    unit(L"AFR Ethanol", L"AFR Ethanol", L"AFR Ethanol", 9.0, 0.0);
    unit(L"AFR Methanol", L"AFR Methanol", L"AFR Methanol", 6.4, 0.0);
    unit(L"AFR Gasoline", L"AFR Gasoline", L"AFR Gasoline", 14.7, 0.0);
    unit(L"AFR Diesel", L"AFR Diesel", L"AFR Diesel", 14.5, 0.0);
    unit(L"AFR Propane", L"AFR Propane", L"AFR Propane", 15.5, 0.0);
    unit(L"AFR H2", L"AFR H2", L"AFR Hydrogen", 34.0, 0.0);
    unit(L"AFR GNG", L"AFR GNG", L"AFR CNG", 17.2, 0.0);
    // Phi is the reciprocal of lambda, which m * value + c cannot express, so this is a quantity
    // of its own and not more units under afr.
    quantity(L"far", L"Fuel Air Ratio");
    unit(L"phi", L"ϕ", L"Phi", 1.0, 0.0);
    // The reciprocals of the afr factors: phi 1 on gasoline gives 1 / 14.7, about 0.068. The 1.0
    // keeps the division in floating point where the divisor is a whole number; 1 / 9 would be 0.
    unit(L"FAR Ethanol", L"FAR Ethanol", L"FAR Ethanol", 1.0 / 9, 0.0);
    unit(L"FAR Methanol", L"FAR Methanol", L"FAR Methanol", 1.0 / 6.4, 0.0);
    unit(L"FAR Gasoline", L"FAR Gasoline", L"FAR Gasoline", 1.0 / 14.7, 0.0);
    unit(L"FAR Diesel", L"FAR Diesel", L"FAR Diesel", 1.0 / 14.5, 0.0);
    unit(L"FAR Propane", L"FAR Propane", L"FAR Propane", 1.0 / 15.5, 0.0);
    unit(L"FAR H2", L"FAR H2", L"FAR Hydrogen", 1.0 / 34, 0.0);
    unit(L"FAR GNG", L"FAR GNG", L"FAR CNG", 1.0 / 17.2, 0.0);
    quantity(L"angle", L"Angle");
    unit(L"rad", L"rad", L"Radian", 1.0, 0.0);
    // 180 / pi; the revolution below is 1 / (2 * pi).
    unit(L"deg", L"°", L"Degree", 57.2957795, 0.0);
    unit(L"rev", L"rev", L"Revolution", 0.159154943, 0.0);
    quantity(L"angular_accel", L"Angular Acceleration");
    unit(L"rad/s/s", L"rad/s²", L"Radians / Second Squared", 1.0, 0.0);
    unit(L"deg/s/s", L"deg/s²", L"Degrees / Second Squared", 57.2957795, 0.0);
    unit(L"rev/s/s", L"rev/s²", L"Revolutions / Second Squared", 0.15915494309, 0.0);
    // Revolutions per second times 60: 0.15915494309 * 60 is 9.5492965.
    unit(L"rpm/s", L"rpm/s", L"RPM / Second", 9.54929658551, 0.0);
    quantity(L"angular_speed", L"Angular Speed");
    unit(L"rad/s", L"ω", L"Radians / Second", 1.0, 0.0);
    unit(L"deg/s", L"°/s", L"Degrees / Second", 57.2957795, 0.0);
    unit(L"rps", L"rps", L"Revolutions / Second", 0.159154943, 0.0);
    // Arguments after c become aliases, here a second spelling beside the id.
    unit(L"rpm", L"rpm", L"Revolutions / Minute", 9.54929659, 0.0, L"RPM");
    unit(L"rph", L"rph", L"Revolutions / Hour", 572.957795, 0.0);
    // One revolution counts as one cycle, so the factor equals that of rps. The id Hz also occurs
    // under frequency, heart_rate and respiratory_rate, where its factor is 1, so an id identifies
    // a unit only together with its quantity.
    unit(L"Hz", L"Hz", L"Hertz", 0.159154943, 0.0);
    quantity(L"area", L"Area");
    unit(L"m2", L"m²", L"Square Metres", 1.0, 0.0);
    // Area factors are the squares of the distance factors: 0.001 squared is 1e-06, and 3.2808399
    // squared gives the 10.7639104 for square feet.
    unit(L"km2", L"km²", L"Square Kilometres", 1e-06, 0.0);
    unit(L"mm2", L"mm²", L"Square Millimetres", 1000000.0, 0.0);
    unit(L"ft2", L"ft²", L"Square Feet", 10.7639104, 0.0);
    quantity(L"current", L"Current");
    unit(L"A", L"A", L"Amp", 1.0, 0.0);
    unit(L"kA", L"kA", L"Kiloamp", 0.001, 0.0);
    // Differs from the milliamp id below only in case, yet the factors are 1e9 apart. Ids must be
    // compared with case intact; MW and mW, and MV and mV, form similar pairs.
    unit(L"MA", L"MA", L"Megaamp", 1e-06, 0.0);
    unit(L"mA", L"mA", L"Milliamp", 1000.0, 0.0);
    unit(L"uA", L"µA", L"Microamp", 1000000.0, 0.0);
    quantity(L"data_size", L"Data Size");
    unit(L"B", L"B", L"Byte", 1.0, 0.0);
    // The units up to TB go in steps of 1000 and those with an i in steps of 1024, so 1536 B is
    // 1.536 kB but 1.5 KiB.
    unit(L"kB", L"kB", L"Kilobyte", 0.001, 0.0);
    unit(L"MB", L"MB", L"Megabyte", 1e-06, 0.0);
    unit(L"GB", L"GB", L"Gigabyte", 1e-09, 0.0);
    unit(L"TB", L"TB", L"Terabyte", 1e-12, 0.0);
    unit(L"KiB", L"KiB", L"Kibibyte", 0.0009765625, 0.0);
    unit(L"MiB", L"MiB", L"Mebibyte", 9.53674316406251e-07, 0.0);
    unit(L"GiB", L"GiB", L"Gibibyte", 9.313225746154785e-10, 0.0);
    unit(L"TiB", L"TiB", L"Tebibyte", 9.094947017729282e-13, 0.0);
    quantity(L"distance", L"Distance");
    unit(L"m", L"m", L"Metre", 1.0, 0.0);
    unit(L"km", L"km", L"Kilometre", 0.001, 0.0);
    unit(L"cm", L"cm", L"Centimetre", 100.0, 0.0);
    unit(L"mm", L"mm", L"Millimetre", 1000.0, 0.0);
    unit(L"mi", L"mi", L"Mile", 0.000621371192, 0.0);
    unit(L"yd", L"yd", L"Yard", 1.0936133, 0.0);
    unit(L"ft", L"ft", L"Foot", 3.2808399, 0.0);
    unit(L"in", L"in", L"Inch", 39.3700787, 0.0);
    unit(L"ly", L"ly", L"Light Year", 1.05702341e-16, 0.0);
    quantity(L"energy", L"Energy");
    unit(L"J", L"J", L"Joule", 1.0, 0.0);
    unit(L"kJ", L"kJ", L"Kilojoule", 0.001, 0.0);
    unit(L"MJ", L"MJ", L"Megajoule", 1e-06, 0.0);
    // 1 / 4.184, the thermochemical calorie. The calorie units under power use the same value.
    unit(L"cal", L"cal", L"Calorie", 0.239005736, 0.0);
    unit(L"kcal", L"kcal", L"Kilocalorie", 0.000239005736, 0.0);
    unit(L"W.s", L"W.s", L"Watt Second", 1.0, 0.0);
    // 1 / 3600, as a watt hour is 3600 J.
    unit(L"W.h", L"W.h", L"Watt Hour", 0.000277777778, 0.0);
    unit(L"kW.h", L"kW.h", L"Kilowatt Hour", 2.77777778e-07, 0.0);
    quantity(L"force", L"Force");
    unit(L"N", L"N", L"Newton", 1.0, 0.0);
    unit(L"lbf", L"lbf", L"Pounds Force", 0.224808943, 0.0);
    quantity(L"frequency", L"Frequency");
    unit(L"Hz", L"Hz", L"Hertz", 1.0, 0.0);
    unit(L"kHz", L"kHz", L"Kilohertz", 0.001, 0.0);
    unit(L"MHz", L"MHz", L"Megahertz", 1e-06, 0.0);
    unit(L"GHz", L"GHz", L"Gigahertz", 1e-09, 0.0);
    unit(L"THz", L"THz", L"Terahertz", 1e-12, 0.0);
    quantity(L"fraction", L"Fraction / Percent");
    unit(L"frac", L"frac", L"Fraction", 1.0, 0.0);
    // The root is the plain fraction, so 0.25 shows as 25.
    unit(L"%", L"%", L"Percent", 100.0, 0.0);
    quantity(L"fuel_economy", L"Fuel Economy");
    unit(L"km/L", L"km/L", L"Kilometres / Litre", 1.0, 0.0);
    // Kilometres to miles times litres per gallon: 0.621371192 * 4.54609. The US gallon of
    // 3.785411784 litres gives the smaller factor below.
    unit(L"mpg UK", L"mpg UK", L"Miles / UK Gallon", 2.82481053, 0.0);
    unit(L"mpg US", L"mpg US", L"Miles / US Gallon", 2.35214583, 0.0);
    // Consumption is the reciprocal of economy, and a linear formula cannot turn one into the
    // other, so the two are separate quantities. For example, 12.5 km/L corresponds to 0.08 L/km,
    // which this group shows as 8 L/100km.
    quantity(L"fuel_consumption", L"Fuel Consumption");
    unit(L"L/km", L"L/km", L"Litres / Kilometre", 1.0, 0.0);
    unit(L"L/100km", L"L/100km", L"Litres / 100 Kilometres", 100.0, 0.0);
    // 1.609344 km per mile / 4.54609 litres per gallon.
    unit(L"UKgal/mile", L"UKgal/mile", L"UK Gallons / Mile", 0.354006044, 0.0, L"UK g/mile");
    unit(L"USgal/mile", L"USgal/mile", L"US Gallons / Mile", 0.425143707, 0.0, L"US g/mile");
    quantity(L"heart_rate", L"Heart Rate");
    unit(L"Beats/s", L"Beats/s", L"Beats / Second", 1.0, 0.0);
    unit(L"bpm", L"bpm", L"Beats / Minute", 60.0, 0.0);
    unit(L"Beats/h", L"Beats/h", L"Beats / Hour", 3600.0, 0.0);
    unit(L"Hz", L"Hz", L"Hertz", 1.0, 0.0);
    quantity(L"rel_humidity", L"Humidity (Relative)");
    // The root itself is percent here, whereas % under fraction is 100 times its root. A raw 0.5
    // means half a percent in this quantity and 50 % in the other.
    unit(L"%", L"%", L"Percent", 1.0, 0.0);
    quantity(L"mass", L"Mass");
    // The gram is the root, not the SI kilogram, so a mass held in kilograms must be multiplied by
    // 1000 before it is treated as a root value. Mass flow is based on grams per second in the
    // same way.
    unit(L"g", L"g", L"Gram", 1.0, 0.0);
    unit(L"kg", L"kg", L"Kilogram", 0.001, 0.0);
    unit(L"t", L"t", L"Metric Tonne", 1e-06, 0.0);
    unit(L"mg", L"mg", L"Milligram", 1000.0, 0.0);
    unit(L"ug", L"µg", L"Microgram", 1000000.0, 0.0);
    unit(L"oz", L"oz", L"Ounce", 0.0352739619, 0.0);
    unit(L"lb", L"lb", L"Pound", 0.00220462262, 0.0);
    quantity(L"mass_flow", L"Mass Flow");
    unit(L"g/s", L"g/s", L"Grams / Second", 1.0, 0.0);
    unit(L"g/min", L"g/min", L"Grams / Minute", 60.0, 0.0);
    unit(L"g/h", L"g/h", L"Grams / Hour", 3600.0, 0.0);
    unit(L"kg/s", L"kg/s", L"Kilograms / Second", 0.001, 0.0);
    // 60 seconds per minute / 1000 grams per kilogram. The hourly factor is 3600 / 1000 = 3.6.
    unit(L"kg/min", L"kg/min", L"Kilograms / Minute", 0.06, 0.0);
    unit(L"kg/h", L"kg/h", L"Kilograms / Hour", 3.6, 0.0);
    unit(L"lb/s", L"lb/s", L"Pounds / Second", 0.00220462262, 0.0);
    unit(L"lb/min", L"lb/min", L"Pounds / Minute", 0.132277357, 0.0);
    unit(L"lb/h", L"lb/h", L"Pounds / Hour", 7.93664144, 0.0);
    unit(L"oz/s", L"oz/s", L"Ounce / Second", 0.03527396192, 0.0);
    unit(L"oz/min", L"oz/min", L"Ounce / Minute", 2.11643772, 0.0);
    unit(L"oz/h", L"oz/h", L"Ounce / Hour", 126.986263, 0.0);
    quantity(L"power", L"Power");
    unit(L"W", L"W", L"Watt", 1.0, 0.0);
    unit(L"mW", L"mW", L"Milliwatt", 1000.0, 0.0);
    unit(L"kW", L"kW", L"Kilowatt", 0.001, 0.0);
    unit(L"MW", L"MW", L"Megawatt", 1e-06, 0.0);
    unit(L"GW", L"GW", L"Gigawatt", 1e-09, 0.0);
    // 1 / 745.699872, mechanical horsepower. The metric one, about 735.5 W, would need a different
    // factor.
    unit(L"hp", L"hp", L"Horsepower", 0.00134102209, 0.0);
    unit(L"J/s", L"J/s", L"Joules / Second", 1.0, 0.0);
    unit(L"cal/s", L"cal/s", L"Calories / Second", 0.239005736, 0.0);
    // 0.239005736 * 60; the hourly entry is the same value times 3600.
    unit(L"cal/min", L"cal/min", L"Calories / Minute", 14.340344, 0.0);
    unit(L"cal/hour", L"cal/hour", L"Calories / Hour", 860.42065, 0.0);
    unit(L"kcal/s", L"kcal/s", L"Kilocalories / Second", 0.000239005736, 0.0);
    unit(L"kcal/min", L"kcal/min", L"Kilocalories / Minute", 0.014340344, 0.0);
    unit(L"kcal/hour", L"kcal/hour", L"Kilocalories / Hour", 0.86042065, 0.0);
    quantity(L"pressure", L"Pressure");
    unit(L"Pa", L"Pa", L"Pascal", 1.0, 0.0);
    unit(L"kPa", L"kPa", L"Kilopascal", 0.001, 0.0, L"kpa");
    unit(L"MPa", L"MPa", L"Megapascal", 1e-06, 0.0);
    unit(L"bar", L"bar", L"Bar", 1e-05, 0.0);
    unit(L"mbar", L"mbar", L"Millibar", 0.01, 0.0);
    // One kilogram-force per square centimetre, hence the same factor as kg/cm2 further down. The
    // standard atmosphere is the larger unit, 101325 Pa.
    unit(L"at", L"at", L"Atmosphere (Technical)", 1.0197e-05, 0.0);
    // Rounded to five digits: 101325 Pa comes out as about 0.9999967, so results need a tolerance
    // when compared.
    unit(L"atm", L"atm", L"Atmosphere (Standard)", 9.8692e-06, 0.0);
    // 760 / 101325. mmHg has the same factor, so the two units show equal numbers.
    unit(L"torr", L"torr", L"Torr", 0.00750061683, 0.0);
    unit(L"mtorr", L"mtorr", L"Millitorr", 7.50061683, 0.0);
    unit(L"psi", L"psi", L"Pounds / Square Inch", 0.000145037738, 0.0);
    unit(L"mmHg", L"mmHg", L"Millimetres of Mercury", 0.00750061683, 0.0);
    unit(L"inHg", L"inHg", L"Inches of Mercury", 0.000295333727, 0.0);
    unit(L"inH2O", L"inH2O", L"Inches of Water", 0.00402, 0.0);
    unit(L"mmH2O", L"mmH2O", L"Millimetres of Water", 0.101974, 0.0);
    unit(L"cmH2O", L"cmH2O", L"Centimetres of Water", 0.0101974, 0.0);
    unit(L"mH2O", L"mH2O", L"Metres of Water", 0.000101974, 0.0);
    unit(L"kg/cm2", L"kg/cm²", L"Kilograms per Square Centimetre", 1.0197e-05, 0.0);
    // Gauge values are measured from ambient pressure, and c is 0 in each of these units, so no
    // conversion here adds or removes the atmosphere. Absolute and gauge readings must stay in
    // their own quantities: 200 kPa absolute is roughly 100 kPa(g) at sea level.
    quantity(L"pressure_gauge", L"Pressure (Gauge)");
    unit(L"Pa(g)", L"Pa(g)", L"Pascal (gauge)", 1.0, 0.0);
    unit(L"kPa(g)", L"kPa(g)", L"Kilopascal (gauge)", 0.001, 0.0);
    unit(L"bar(g)", L"bar(g)", L"Bar (gauge)", 1e-05, 0.0);
    unit(L"mbar(g)", L"mbar(g)", L"Millibar (gauge)", 0.01, 0.0);
    unit(L"at(g)", L"at(g)", L"Atmosphere (Technical) (gauge)", 1.0197e-05, 0.0);
    unit(L"atm(g)", L"atm(g)", L"Atmosphere (gauge)", 9.8692e-06, 0.0);
    unit(L"torr(g)", L"torr(g)", L"Torr (gauge)", 0.0075006, 0.0);
    unit(L"mtorr(g)", L"mtorr(g)", L"Millitorr (gauge)", 7.50061683, 0.0);
    unit(L"psi(g)", L"psi(g)", L"Pounds / Square Inch (gauge)", 0.000145037738, 0.0);
    unit(L"mmHg(g)", L"mmHg(g)", L"Millimetres of Mercury (gauge)", 0.00750061683, 0.0);
    unit(L"inHg(g)", L"inHg(g)", L"Inches of Mercury (gauge)", 0.000295333727, 0.0);
    unit(L"inH2O(g)", L"inH2O(g)", L"Inches of Water (gauge)", 0.00402, 0.0);
    unit(L"mmH2O(g)", L"mmH2O(g)", L"Millimetres of Water (gauge)", 0.101974, 0.0);
    unit(L"cmH2O(g)", L"cmH2O(g)", L"Centimetres of Water (gauge)", 0.0101974, 0.0);
    unit(L"mH2O(g)", L"mH2O(g)", L"Metres of Water (gauge)", 0.000101974, 0.0);
    unit(L"kg/cm2(g)", L"kg/cm²(g)", L"Kilograms per Square Centimetre (gauge)", 1.0197e-05, 0.0);
    quantity(L"resistance", L"Resistance");
    // The ohm sign (U+2126), as pin-out texts write it; text lookups also
    // accept the Greek capital omega for these three.
    unit(L"ohm", L"\u2126", L"Ohm", 1.0, 0.0);
    unit(L"kohm", L"k\u2126", L"Kiloohm", 0.001, 0.0);
    unit(L"Mohm", L"M\u2126", L"Megaohm", 1e-06, 0.0);
    quantity(L"respiratory_rate", L"Respiratory Rate");
    unit(L"Breaths/s", L"Breaths/s", L"Breaths / Second", 1.0, 0.0);
    unit(L"Breaths/min", L"Breaths/min", L"Breaths / Minute", 60.0, 0.0);
    unit(L"Breaths/h", L"Breaths/h", L"Breaths / Hour", 3600.0, 0.0);
    unit(L"Hz", L"Hz", L"Hertz", 1.0, 0.0);
    quantity(L"speed", L"Speed");
    unit(L"m/s", L"m/s", L"Metres / Second", 1.0, 0.0);
    // Several aliases may follow; each is added to the unit in the order given.
    unit(L"km/h", L"km/h", L"Kilometres / Hour", 3.6, 0.0, L"KPH", L"kph");
    unit(L"km/s", L"km/s", L"Kilometres / Second", 0.001, 0.0, L"kps");
    unit(L"mph", L"mph", L"Miles / Hour", 2.23693629, 0.0, L"MPH");
    unit(L"mi/s", L"mi/s", L"Miles / Second", 0.000621371192, 0.0);
    // 3600 / 1852, from the nautical mile of 1852 m.
    unit(L"kt", L"kt", L"Knots", 1.94384449, 0.0, L"knots");
    unit(L"ft/s", L"ft/s", L"Feet / Second", 3.2808399, 0.0);
    quantity(L"temperature", L"Temperature");
    unit(L"C", L"°C", L"Celsius", 1.0, 0.0);
    // Together with kelvin the only units whose c is not 0. The offset is added after scaling: 25
    // °C gives 1.8 * 25 + 32 = 77 °F. The way back must subtract first, (77 - 32) / 1.8 = 25.
    unit(L"F", L"°F", L"Fahrenheit", 1.8, 32.0);
    unit(L"K", L"K", L"Kelvin", 1.0, 273.15);
    // Differences carry no zero point, so they scale without an offset: a rise of 10 °C is a rise
    // of 18 °F, where the temperature quantity would give 50. Spans and tolerances belong here,
    // readings above.
    quantity(L"temperature_diff", L"Temperature Difference");
    unit(L"dC", L"Δ°C", L"Celsius", 1.0, 0.0);
    unit(L"dF", L"Δ°F", L"Fahrenheit", 1.8, 0.0);
    unit(L"dK", L"ΔK", L"Kelvin", 1.0, 0.0);
    quantity(L"throughput", L"Throughput");
    unit(L"Packets/s", L"Packets/s", L"Packets / Second", 1.0, 0.0);
    quantity(L"time", L"Time");
    unit(L"s", L"s", L"Second", 1.0, 0.0);
    unit(L"ms", L"ms", L"Millisecond", 1000.0, 0.0);
    unit(L"us", L"µs", L"Microsecond", 1000000.0, 0.0);
    unit(L"min", L"min", L"Minute", 0.016666666667, 0.0);
    unit(L"h", L"h", L"Hour", 0.000277777778, 0.0);
    // 1 / 86400, the seconds in a day.
    unit(L"day", L"day", L"Day", 1.15740741e-05, 0.0);
    quantity(L"torque", L"Torque");
    unit(L"N.m", L"N.m", L"Newton Metre", 1.0, 0.0);
    unit(L"N.cm", L"N.cm", L"Newton Centimetre", 100.0, 0.0);
    unit(L"ft.lb", L"ft.lb", L"Foot Pound", 0.7375621, 0.0);
    // A dyne centimetre is 1e-07 N.m.
    unit(L"dyn.cm", L"dyn.cm", L"Dyne Centimetre", 10000000.0, 0.0);
    quantity(L"voltage", L"Voltage");
    unit(L"V", L"V", L"Volt", 1.0, 0.0);
    unit(L"mV", L"mV", L"Millivolt", 1000.0, 0.0);
    unit(L"uV", L"µV", L"Microvolt", 1000000.0, 0.0);
    unit(L"kV", L"kV", L"Kilovolt", 0.001, 0.0, L"KV");
    unit(L"MV", L"MV", L"Megavolt", 1e-06, 0.0);
    quantity(L"volume", L"Volume");
    unit(L"m3", L"m³", L"Cubic Metre", 1.0, 0.0);
    unit(L"cc", L"cc", L"Cubic Centimetre", 1000000.0, 0.0);
    // A cubic metre is the root, so a litre has the factor 1000 and a 2 L volume is held as 0.002.
    // cc and ml are the same size and share one factor.
    unit(L"L", L"L", L"Litre", 1000.0, 0.0);
    unit(L"ml", L"ml", L"Millilitre", 1000000.0, 0.0);
    unit(L"ul", L"µl", L"Microlitre", 1000000000.0, 0.0);
    unit(L"cft", L"ft³", L"Cubic Foot", 35.31466672, 0.0);
    unit(L"cin", L"in³", L"Cubic Inch", 61023.74409, 0.0);
    // 1 / 0.00454609; the US gallon below is 1 / 0.003785411784.
    unit(L"UKgal", L"UKgal", L"UK Gallon", 219.969157, 0.0);
    unit(L"USgal", L"USgal", L"US Gallon", 264.172052, 0.0);
    quantity(L"volume_flow", L"Volume Flow");
    unit(L"m3/s", L"m³/s", L"Cubic Metre / Second", 1.0, 0.0);
    unit(L"cm3/s", L"cm³/s", L"Cubic Centimetre / Second", 1000000.0, 0.0);
    unit(L"L/s", L"L/s", L"Litre / Second", 1000.0, 0.0);
    unit(L"ml/s", L"ml/s", L"Millilitre / Second", 1000000.0, 0.0);
    // A longer period lets more volume through, so per-minute factors are 60 times the per-second
    // ones and hourly ones 3600 times: 0.001 m³/s is 1 L/s, 60 L/min or 3600 L/h. Under time it is
    // the other way round, with the minute at 1 / 60.
    unit(L"m3/min", L"m³/min", L"Cubic Metre / Minute", 60.0, 0.0);
    unit(L"cm3/min", L"cm³/min", L"Cubic Centimetre / Minute", 60000000.0, 0.0);
    unit(L"L/min", L"L/min", L"Litre / Minute", 60000.0, 0.0);
    unit(L"ml/min", L"ml/min", L"Millilitre / Minute", 60000000.0, 0.0);
    unit(L"m3/h", L"m³/h", L"Cubic Metre / Hour", 3600.0, 0.0);
    unit(L"L/h", L"L/h", L"Litre / Hour", 3600000.0, 0.0);
    unit(L"ml/h", L"ml/h", L"Millilitre / Hour", 3600000000.0, 0.0);
    // 219.969157 * 3600. The gallon flows reuse the two gallon factors from volume, so a change
    // there has to be repeated here.
    unit(L"UKgal/h", L"UKgal/h", L"UK Gallon / Hour", 791888.9652, 0.0);
    unit(L"USgal/h", L"USgal/h", L"US Gallon / Hour", 951019.3872, 0.0);
    unit(L"UKgal/min", L"UKgal/min", L"UK Gallon / Minute", 13198.14942, 0.0);
    unit(L"USgal/min", L"USgal/min", L"US Gallon / Minute", 15850.32312, 0.0);
    unit(L"UKgal/s", L"UKgal/s", L"UK Gallon / Second", 219.969157, 0.0);
    unit(L"USgal/s", L"USgal/s", L"US Gallon / Second", 264.172052, 0.0);
}

}  // namespace

// Replaces the whole content of the model. Clearing first means a second call does not add the
// catalogue twice, but anything the caller had put in is lost, so additions of its own must come
// after this call.
void buildBuiltinUnitTable(UnitsModel& model) {
    model.clear();
    BuiltinUnitTableBuilder(model).build();
}

// The table is built by the first call and then shared. C++ initialises a local static once, even
// when several threads arrive together. The names are those tr() returned during that first call,
// and a later change of language does not rebuild them. The reference is const; a caller that
// wants to alter units fills its own model with buildBuiltinUnitTable().
const UnitsModel& builtinUnits() {
    static const UnitsModel table = [] {
        UnitsModel model;
        buildBuiltinUnitTable(model);
        return model;
    }();
    return table;
}

}  // namespace vorn::units
