/*
 * Writes a sensor's characteristic, its output against its input, into an ECU table and the
 * table's axis, and can tell beforehand whether that would change anything. The characteristic
 * arrives through setFunctionTable and the unit setters prepare the conversions; computePoints
 * then turns both into one axis and value pair per site. apply checks the entries, refits the user
 * scalar, computes the points, writes them and reads them back, while differsFromCalibration goes
 * through the same calculations and only compares. The refit has to come before the points,
 * because the scaling decides their raw values. A scratch calibration, made on first need, takes
 * trial writes and keeps old values during a refit.
 */
#include "app/base/controls/SensorCalibration.h"

#include "ecu/definition/Axis.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/units/Units.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace vorn {

using vorncom::FunctionTable;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// kWriteMode goes with the writes to the scalar's settings, the axis and the sensor table.
// kScratchMode goes with writes to the scratch copy, and also with the rewriting of dependents in
// the calibration itself.
constexpr int kWriteMode = 2;
constexpr int kScratchMode = 31;

SiteIndex site(uint32_t i) { return SiteIndex({i}); }

// Site i of an object with one axis; a scalar has only its default site.
SiteIndex siteOf(const MetaObject& object, uint32_t i, vorncom::ICalibration* cal) {
    return object.axisCount(cal) > 0 ? site(i) : SiteIndex::empty();
}

// Counts 1 for an object without an axis, so that a loop over siteOf visits its default site
// exactly once.
int sitesOf(const MetaObject& object, vorncom::ICalibration* cal) {
    return object.axisCount(cal) > 0 ? vorncom::intSites(object.siteCount(cal)) : 1;
}

// A unit counts as unset only when both texts are empty; the conversions then keep their default
// transform.
bool unitEmpty(const units::UnitID& u) { return u.unit.isEmpty() && u.quantity.isEmpty(); }

Var realOf(const MetaObject& object, const SiteIndex& at, vorncom::ICalibration* cal) {
    Var out;
    object.getReal(out, at, nullptr, cal);
    return out;
}

// The real span of everything the object's data type can hold.
double realSpan(const MetaObject& object, vorncom::ICalibration* cal) {
    const vorncom::DataType type = object.dataType(cal);
    const double a = object.realFromRaw(Var::minOf(type), SiteIndex::empty(), cal).toDouble();
    const double b = object.realFromRaw(Var::maxOf(type), SiteIndex::empty(), cal).toDouble();
    // A negative factor in the scaling makes the raw maximum the lower real end, hence the
    // distance without sign. Raw 0 to 255 at 0.5 per count spans 127.5.
    return std::fabs(b - a);
}

// Whether a value is a number to write: an empty value is not one yet (the
// computation fills it from a neighbour); NaN and infinity never are.
bool isFiniteOrEmpty(const Var& value) {
    return value.type() == vorncom::kTypeUndefined || std::isfinite(value.toDouble());
}

SensorCalibrationResult notFiniteAt(std::size_t site, const Var& input) {
    return SensorCalibrationResult::failure(
        tr("Error applying sensor table - the law has no finite value at site %0 (input %1); nothing was written.")
            .arg(String(String::Format("%zu", site)))
            .arg(String(String::Format("%g", input.toDouble()))));
}

// Rounds to whole percent: an error of 3 on a span of 200 is 1.5 and prints as 2. A span of zero
// prints 0 instead of dividing by it.
String percentText(double error, double span) {
    const double percent = span > 0.0 ? std::round(error / span * 100.0) : 0.0;
    return String::Format("%g", percent);
}

// "X" and "x" both name the input: the language reads only the small letter.
std::string withSmallInputName(const String& text) {
    std::string utf8 = toUtf8(text);
    const std::vector<yev::MathToken> tokens = yev::tokenizeMaths(utf8);
    for (std::size_t i = tokens.size(); i-- > 0;) {
        const yev::MathToken& t = tokens[i];
        // A name followed by a parenthesis is a function call and keeps its capital. Working on
        // tokens also leaves an X inside a longer name alone, and swapping one byte for one byte
        // keeps the other tokens' offsets valid.
        const bool call = i + 1 < tokens.size() && tokens[i + 1].kind == yev::LeftParen;
        if (t.kind == yev::IdentifierToken && t.text == "X" && !call && t.end - t.begin == 1)
            utf8[std::size_t(t.begin)] = 'x';
    }
    return utf8;
}

}  // namespace

// ---- SensorMargin ----

SensorMargin SensorMargin::parse(const String& text) {
    // The spelling decides the kind of margin: "5%" is a share of the range, "2.5" or "2,5" is in
    // output units, and a whole number such as "12" is in raw counts. applyHeadroom turns all
    // three into raw counts. Empty text returns the margin as constructed.
    SensorMargin margin;
    if (text.isEmpty()) return margin;
    const std::string whole = toUtf8(text).substr(0, 63);
    // Does not return, whatever its signature says: it throws with the complete text, so the code
    // after a call can rely on having a number.
    auto fail = [&text]() -> SensorMargin {
        throw Exception(tr("Invalid sensor margin: %1").arg(text));
    };
    auto readReal = [&](const std::string& s) {
        std::size_t used = 0;
        double v = 0.0;
        // stod throws both for text without a number and for one out of range; each ends as used
        // == 0 and so in fail().
        try {
            v = std::stod(s, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0) fail();
        return v;
    };
    if (whole.back() == '%') {
        margin.percent = true;
        margin.value = readReal(whole.substr(0, whole.size() - 1));
        return margin;
    }
    // Tested before the whole-number forms, so a point or comma anywhere selects output units. The
    // comma serves as a decimal sign: "0,25" is read as 0.25.
    if (whole.find_first_of(".,") != std::string::npos) {
        std::string s = whole;
        std::replace(s.begin(), s.end(), ',', '.');
        margin.outputUnits = true;
        margin.value = readReal(s);
        return margin;
    }
    std::string digits = whole;
    int base = 10;
    // The prefix or suffix sets the base and is removed before the digits are read: "0x1F", "$1F"
    // and "1Fh" all give 31, "0b101" gives 5.
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    } else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        base = 2;
        digits = digits.substr(2);
    } else if (!digits.empty() && digits[0] == '$') {
        base = 16;
        digits = digits.substr(1);
    } else if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) {
        base = 16;
        digits.pop_back();
    }
    uint64_t value = 0;
    std::size_t read = 0;
    for (char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0 || d >= base) break;
        // The test stands before the multiplication so that value * base + d cannot wrap round.
        // For 18446744073709551616 the loop stops ahead of the final 6, since (max - 6) / 10 is
        // already below the value read so far.
        if (value > (std::numeric_limits<uint64_t>::max() - uint64_t(d)) / uint64_t(base)) break;
        value = value * uint64_t(base) + uint64_t(d);
        ++read;
    }
    // Counts digits instead of looking at the value, so "0" is a valid margin while "0x" or a lone
    // "h" is refused.
    if (read == 0) fail();
    margin.value = double(value);
    return margin;
}

// ---- SensorCalibrationMathData ----

SensorCalibrationMathData::SensorCalibrationMathData() = default;
SensorCalibrationMathData::~SensorCalibrationMathData() = default;

// Drops the previous program, machine and input index first. After a failed compile there is
// therefore no program, and evaluate hands its input back unchanged.
yev::MathCompileResult SensorCalibrationMathData::compile(const String& text) {
    m_program.reset();
    m_vm.reset();
    m_inputIndex = -1;
    yev::MathCompileResult result;
    try {
        const yev::MathInfoPtr info = yev::newBuiltinMathInfo(nullptr, {});
        auto program = std::make_unique<yev::MathProgram>(info);
        result = yev::compileMathsUtf8(withSmallInputName(text), *program, nullptr, info);
        if (!result.ok) return result;
        if (!program->link({yev::MathLayerContext{}})) {
            result.ok = false;
            result.message = tr("Failed to prepare program.");
            return result;
        }
        // Errors that the compiler put off also fail the compile, the first one being returned.
        // The program is still local here, so m_program is left empty.
        if (!program->deferredErrors().empty()) return program->deferredErrors().front();
        // Only a variable at index 0 under one of these names is the input. A text that does not
        // use it, such as a constant, leaves m_inputIndex at -1 and evaluate then passes no input.
        for (const auto& [index, name] : program->inputVariableTexts())
            if (index == 0 && (name == "x" || name == "$1" || name == "1")) m_inputIndex = 0;
        // Assigned last, so m_program only ever holds a program that compiled and linked without
        // deferred errors.
        m_program = std::move(program);
    } catch (const Exception& e) {
        result.ok = false;
        result.message = e.message();
    }
    return result;
}

// Without a program, or with one that has no code, the law is the identity and x comes back. A run
// that fails, or whose result is not a number, gives NaN, which apply later refuses.
double SensorCalibrationMathData::evaluate(double x) {
    if (!m_program || m_program->code().empty()) return x;
    try {
        // The machine is kept between calls, because functionCharacteristic evaluates the same
        // program once for every point.
        if (!m_vm) m_vm = std::make_unique<yev::MathVM>();
        if (m_inputIndex >= 0) {
            yev::MathValueBlock input;
            input.count = 1;
            input.uniform = true;
            input.lanes[0] = yev::MathValue::ofReal(x);
            m_vm->setInputVariable(uint32_t(m_inputIndex), input);
        }
        const yev::MathValueBlock out = m_vm->run(*m_program, 1);
        if (out.count == 0) return std::numeric_limits<double>::quiet_NaN();
        const yev::MathValue& v = out.lanes[0];
        switch (v.kind) {
        case yev::Real: return v.real();
        case yev::Int: return double(v.integer());
        case yev::UInt: return double(v.bits);
        default: return std::numeric_limits<double>::quiet_NaN();
        }
    } catch (const Exception&) {
        // A run the machine refuses (a stack overflow, a bad operand) is no
        // number; the machine starts afresh next time.
        m_vm.reset();
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// Spaces n inputs evenly with both ends included: n = 5 over 0 to 10 gives 0, 2.5, 5, 7.5 and 10.
// With n = 1 the divisor stays 1 and the single point lies at lo; with n = 0 the table is empty.
RCPtr<FunctionTable> linearCharacteristic(int n, double lo, double hi, double multiplier, double offset) {
    RCPtr<FunctionTable> table(new FunctionTable());
    const unsigned divisor = n > 1 ? unsigned(n - 1) : 1u;
    for (int i = 0; i < n; ++i) {
        const double x = lo + double(i) / double(divisor) * (hi - lo);
        table->entries.push_back({Var(x), Var(x * multiplier + offset)});
    }
    // Has to follow the last entry, since setFunctionTable takes the lowest and highest key and
    // value from these ranges.
    table->updateRanges();
    return table;
}

// Uses the same spacing as linearCharacteristic. A text that does not compile throws, but a point
// where the law has no number is stored as NaN and only turned down by apply.
RCPtr<FunctionTable> functionCharacteristic(int n, double lo, double hi, const String& text) {
    SensorCalibrationMathData maths;
    const yev::MathCompileResult compiled = maths.compile(text);
    if (!compiled.ok) throw Exception(tr("Error in maths script: ") + compiled.message);
    RCPtr<FunctionTable> table(new FunctionTable());
    const unsigned divisor = n > 1 ? unsigned(n - 1) : 1u;
    for (int i = 0; i < n; ++i) {
        const double x = lo + double(i) / double(divisor) * (hi - lo);
        table->entries.push_back({Var(x), Var(maths.evaluate(x))});
    }
    table->updateRanges();
    return table;
}

// ---- SensorCalibration ----

SensorCalibration::SensorCalibration(vorncom::Table* table, std::shared_ptr<const units::UnitsModel> units,
                                     vorncom::ICalibration* cal)
    : m_table(table), m_units(std::move(units)), m_cal(cal) {
    if (!table) throw Exception(String("SensorCalibration: sensor_table is null"));
    // Settled before the lines below, which read the table's type, scalar, axis and units through
    // m_cal. It may still be null when the table has no vyn.
    if (!m_cal && table->vyn()) m_cal = table->vyn()->calibration();
    // Carries the table's data type; canOptimizeScaling asks it whether the storage is floating.
    m_zeroValue = Var::fromPayload(table->dataType(m_cal), 0);
    m_scaling = table->scaling();
    if (MetaObject* scalar = table->activeUserScalar(m_cal)) m_userScalar = scalar->asUserScalar();
    if (m_userScalar) {
        // Dependencies 2 and 3 of the user scalar are taken as its multiplier and offset. Either
        // may be null, so each later use tests it first.
        m_scalarMultiplier = m_userScalar->dependency(2, m_cal);
        m_scalarOffset = m_userScalar->dependency(3, m_cal);
    }
    if (MetaObject* axis = table->axis(0, m_cal)) m_axisUnit = axis->unit(m_cal);
    m_tableUnit = table->unit(m_cal);
    if (m_units) {
        // Resolved in a copy, so that a unit the model cannot resolve stays as the table gave it.
        units::UnitID resolved = m_axisUnit;
        if (m_units->resolveUnitId(resolved)) m_axisUnit = resolved;
        resolved = m_tableUnit;
        if (m_units->resolveUnitId(resolved)) m_tableUnit = resolved;
    }
}

SensorCalibration::~SensorCalibration() = default;

// The output range taken here is what computeScaling fits the raw range to. A null table clears
// the pointer and leaves the ranges of the previous one in place.
void SensorCalibration::setFunctionTable(const RCPtr<FunctionTable>& table) {
    m_functionTable = table;
    if (!table) return;
    m_inputLow = table->minKey();
    m_inputHigh = table->maxKey();
    m_outputLow = table->minValue();
    m_outputHigh = table->maxValue();
}

// Only marks the conversion as out of date. setUpInputConversion renews it at the next use and
// reads pullup and pullupResistance at that moment, so both should be set before the first
// conversion that follows.
void SensorCalibration::setInputUnit(const units::UnitID& unit) {
    m_inputUnit = unit;
    m_inputConversionDirty = true;
}

// Worked out at once, unlike the input side. An unset unit, or the table's own, needs no
// conversion; any other one needs the units model, and without it the conversion is invalid and
// apply fails.
void SensorCalibration::setOutputUnit(const units::UnitID& unit) {
    m_outputUnit = unit;
    if (unitEmpty(unit) || unit == m_tableUnit) {
        m_outputConversion = LinearTransform();
        m_outputConversionValid = true;
        return;
    }
    m_outputConversionValid = m_units && m_units->convert(m_outputUnit, m_tableUnit, m_outputConversion);
}

void SensorCalibration::setUpInputConversion() {
    if (!m_inputConversionDirty) return;
    // Cleared before the work, so the early returns below keep their outcome too. A failed
    // conversion is not tried again until the flag is set anew.
    m_inputConversionDirty = false;
    m_inputConversion = LinearTransform();
    m_inputConversionValid = true;
    // Without an input unit the numbers are used as they come: as axis values, or with a pull-up
    // as ohms.
    if (unitEmpty(m_inputUnit)) return;
    if (!pullup) {
        if (m_inputUnit == m_axisUnit) return;
        m_inputConversionValid = m_units && m_units->convert(m_inputUnit, m_axisUnit, m_inputConversion);
        return;
    }
    if (pullupResistance == 0.0) {
        m_inputConversionValid = false;
        return;
    }
    // With a pull-up there are two steps: the input becomes ohms here, and the voltage calculated
    // from it becomes axis units through m_voltageConversion.
    m_inputConversionValid =
        m_units && m_units->convert(m_inputUnit, units::UnitID("ohm", "resistance"), m_inputConversion);
    if (m_inputConversionValid && !unitEmpty(m_axisUnit))
        m_inputConversionValid = m_units->convert(units::UnitID("V", "voltage"), m_axisUnit, m_voltageConversion);
}

bool SensorCalibration::inputConversionValid() {
    setUpInputConversion();
    return m_inputConversionValid;
}

// With a pull-up the sensor is the lower half of a voltage divider: 1000 ohms below a 1000 ohm
// pull-up at 5 V gives 2.5 V. An undefined input, an invalid conversion or a total resistance of
// zero gives an undefined value.
Var SensorCalibration::inputToAxis(const Var& x) {
    setUpInputConversion();
    if (!m_inputConversionValid || x.type() == vorncom::kTypeUndefined) return Var();
    const double r = m_inputConversion.apply(x.toDouble());
    if (!pullup) return Var(r);
    if (r + pullupResistance == 0.0) return Var();
    return Var(m_voltageConversion.apply(r / (r + pullupResistance) * m_supplyVoltage));
}

// Undoes inputToAxis step by step: 2.5 V of 5 V is c = 0.5, and 0.5 * 1000 / 0.5 gives 1000 ohms
// again. At the full supply voltage c is 1 and no finite resistance fits, so the result is
// undefined.
Var SensorCalibration::axisToInput(const Var& y) {
    setUpInputConversion();
    if (!m_inputConversionValid || y.type() == vorncom::kTypeUndefined) return Var();
    double r = y.toDouble();
    if (pullup) {
        const double v = m_voltageConversion.inverse().apply(r);
        const double c = v / m_supplyVoltage;
        if (1.0 - c == 0.0) return Var();
        r = c * pullupResistance / (1.0 - c);
    }
    return Var(m_inputConversion.inverse().apply(r));
}

// Fills m_points for every site. With a breakpoint table the characteristic's own points set the
// axis; without one the axis stays as it is, and each of its values is turned back into an input
// and looked up. Without a function table the points stay empty and the result is still success.
SensorCalibrationResult SensorCalibration::computePoints(AxisOptions options) {
    m_axisOptionsDiffer = false;
    Var lo = inputLowOnAxis(), hi = inputHighOnAxis();
    // A unit conversion or the pull-up can turn the order of the ends round.
    if (hi < lo) std::swap(lo, hi);
    auto* axis = m_table->axis(0, m_cal) ? m_table->axis(0, m_cal)->asAxis() : nullptr;
    MetaObject* breakpoints = axis ? axis->axisTable(m_cal) : nullptr;
    int sites = vorncom::intSites(axis ? axis->siteCount(m_cal) : m_table->siteCount(m_cal));
    // The breakpoint table may have more sites than the axis uses at present; all of them get a
    // point.
    if (breakpoints) sites = std::max(sites, vorncom::intSites(breakpoints->siteCount(m_cal)));
    const uint32_t n = uint32_t(std::max(sites, 0));
    m_points.clear();
    if (m_functionTable) {
        m_functionTable->updateRanges();
        const uint32_t m = uint32_t(m_functionTable->entries.size());
        // o is the number of sites that get points of their own. Without interpolateOutput it is
        // at most the number of entries: 10 sites and 6 entries give 6, and the other 4 repeat the
        // last point. The check for 2 also keeps o - 1, a divisor below, from being zero.
        const uint32_t o = interpolateOutput ? n : std::min(n, m);
        if (o < 2) return SensorCalibrationResult::failure(tr("The sensor table has less than 2 steps and cannot be calibrated."));
        // Resampling spreads the sites over the points' segments.
        if (m < 2) return SensorCalibrationResult::failure(tr("The calibration table needs at least 2 points."));
        if (axis) {
            // Only Apply writes the axis's options; a comparison notes that
            // one of them would change, which alone makes the table differ.
            auto option = [&](MetaObject* item, const Var& value) {
                if (!item) return;
                if (options == AxisOptions::Write)
                    item->setReal(value, SiteIndex::empty(), kWriteMode, m_cal);
                else if (!(item->rawFromReal(value, SiteIndex::empty(), m_cal) ==
                           item->getRaw(SiteIndex::empty(), nullptr, m_cal)))
                    m_axisOptionsDiffer = true;
            };
            option(axis->countOption(), Var(uint32_t(o)));
            MetaObject* start = axis->startOption();
            option(start, lo);
            if (MetaObject* step = axis->offsetOption()) {
                // The start is read back because storing it may have rounded it, which is why it
                // is written first. In a comparison nothing was written, and the present start is
                // read.
                const double first = start ? realOf(*start, SiteIndex::empty(), m_cal).toDouble()
                                           : axis->breakpointValue(0, m_cal).toDouble();
                option(step, Var((hi.toDouble() - first) / double(o)));
            }
        }
        const std::vector<FunctionTable::Entry>& e = m_functionTable->entries;
        m_points.resize(n);
        for (uint32_t i = 0; i < o; ++i) {
            SensorTablePoint& p = m_points[i];
            if (breakpoints) {
                double x = 0.0;
                Var y;
                if (o == m) {
                    x = e[i].key.toDouble();
                    y = e[i].value;
                } else if (m < o) {
                    // The last site is tied to the last entry, so that the whole-number divisions
                    // below cannot miss the end of the characteristic.
                    if (i == o - 1) {
                        x = e[m - 1].key.toDouble();
                        y = e[m - 1].value;
                    } else {
                        // j is the segment between two entries, a and b the sites where its ends
                        // fall. With 3 entries on 5 sites, site 1 gets j = 0, a = 0 and b = 2 and
                        // lies halfway between entries 0 and 1; site 2 gets j = 1 and a = 2 and
                        // takes entry 1 exactly.
                        const uint32_t j = std::min((m - 1) * i / (o - 1), m - 1);
                        const uint32_t a = j * (o - 1) / (m - 1);
                        const uint32_t b = (j + 1) * (o - 1) / (m - 1);
                        if (a == i) {
                            x = e[j].key.toDouble();
                            // Rounding down can leave an entry's site at the end of the segment
                            // before it: with 4 entries on 6 sites, site 3 gets j = 1, a = 1 and b
                            // = 3 and so takes entry 2.
                            y = e[j].value;
                        } else if (b == i) {
                            x = e[j + 1].key.toDouble();
                            y = e[j + 1].value;
                        } else {
                            const double t = b == a ? 0.0 : double(i - a) / double(b - a);
                            x = e[j].key.toDouble() + (e[j + 1].key.toDouble() - e[j].key.toDouble()) * t;
                            y = m_functionTable->lookup(Var(x));
                        }
                    }
                } else {
                    // More entries than sites: a selection of the keys is kept, with the first and
                    // last among them. For 9 entries on 3 sites these are entries 0, 4 and 8.
                    x = e[(m - 1) * i / (o - 1)].key.toDouble();
                    y = m_functionTable->lookup(Var(x));
                }
                p.axis = inputToAxis(Var(x));
                p.value = Var(m_outputConversion.apply(y.toDouble()));
            } else {
                // A table without an axis uses the site number as its axis value. Where
                // axisToInput finds no input, the value stays undefined and is filled in at the
                // end.
                p.axis = axis ? realOf(*axis, site(i), m_cal) : Var(double(i));
                const Var x = axisToInput(p.axis);
                p.value = x.type() == vorncom::kTypeUndefined
                              ? Var()
                              : Var(m_outputConversion.apply(m_functionTable->lookup(x).toDouble()));
            }
        }
        // The spare sites repeat the last computed point. This happens before the sort, so they
        // move with it when the axis turns out to be descending.
        for (uint32_t i = o; i < n; ++i) m_points[i] = m_points[o - 1];
        // Falling inputs or a conversion that reverses the order would leave the axis descending.
        // Whole points are sorted, so each value stays with its axis position, and equal positions
        // keep their order.
        std::stable_sort(m_points.begin(), m_points.end(),
                         [](const SensorTablePoint& a, const SensorTablePoint& b) { return a.axis < b.axis; });
    }
    const auto filled = std::find_if(m_points.begin(), m_points.end(),
                                     [](const SensorTablePoint& p) { return p.value.type() != vorncom::kTypeUndefined; });
    // Gaps take the value of the site before, and a gap at the front takes the first defined one:
    // undefined, 3, undefined, 7 becomes 3, 3, 3, 7. It has to run forwards, as a filled site
    // serves the next.
    if (filled != m_points.end()) {
        const Var first = filled->value;
        for (std::size_t i = 0; i < m_points.size(); ++i)
            if (m_points[i].value.type() == vorncom::kTypeUndefined) m_points[i].value = i == 0 ? first : m_points[i - 1].value;
    }
    return SensorCalibrationResult::success();
}

// Fitting needs a raw range with fixed ends, hence no floating storage, and a user scalar with a
// multiplier or an offset to adjust.
bool SensorCalibration::canOptimizeScaling() const {
    return optimizeScaling && !m_zeroValue.isFloating() && m_userScalar && (m_scalarMultiplier || m_scalarOffset);
}

// Moves both raw ends inwards, so that the fitted characteristic leaves part of the raw range
// unused.
void SensorCalibration::applyHeadroom(Var& rawLow, Var& rawHigh, const Var& outLow, const Var& outHigh) const {
    if (lowerHeadroom.isNone() && upperHeadroom.isNone()) return;
    const double rawSpan = std::fabs(rawHigh.toDouble() - rawLow.toDouble());
    const double outSpan = std::fabs(outHigh.toDouble() - outLow.toDouble());
    auto inRaw = [&](const SensorMargin& margin) {
        // On a raw span of 1000 and an output span of 50, "10%" is 100 counts, "2.5" in output
        // units is 50 counts and "12" is 12 counts.
        if (margin.percent) return margin.value * rawSpan / 100.0;
        if (margin.outputUnits) return outSpan != 0.0 ? margin.value * rawSpan / outSpan : 0.0;
        return margin.value;
    };
    double lower = inRaw(lowerHeadroom), upper = inRaw(upperHeadroom);
    // Keeps the lower margin at rawLow's end and the upper one at rawHigh's when the range is
    // reversed.
    if (rawHigh < rawLow) std::swap(lower, upper);
    Var& small = rawHigh < rawLow ? rawHigh : rawLow;
    Var& large = rawHigh < rawLow ? rawLow : rawHigh;
    // The margins take the raw type before they are applied, so the ends move by amounts that this
    // type can represent.
    const Var lowerRaw = Var(lower).convertedTo(small.type());
    const Var upperRaw = Var(upper).convertedTo(large.type());
    small = Var(small.toDouble() + lowerRaw.toDouble()).convertedTo(small.type());
    large = Var(large.toDouble() - upperRaw.toDouble()).convertedTo(large.type());
}

// Finds the multiplier and offset with which the raw range, less its headroom, covers the
// characteristic's output range. It only calculates; optimizeScalingNow writes the result.
SensorCalibration::Fit SensorCalibration::computeScaling() {
    Fit fit;
    if (!m_userScalar) {
        fit.message = tr("No user scalar defined for table %0").arg(m_table->name(m_cal));
        return fit;
    }
    const vorncom::DataType type = m_table->dataType(m_cal);
    Var rawLow = Var::minOf(type), rawHigh = Var::maxOf(type);
    applyHeadroom(rawLow, rawHigh, m_outputLow, m_outputHigh);
    const double realLow = m_outputConversion.apply(m_outputLow.toDouble());
    const double realHigh = m_outputConversion.apply(m_outputHigh.toDouble());
    // The user scalar works on what the table's own scaling makes of a raw value, so the raw ends
    // pass through m_scaling before they are paired with the wanted real ends.
    const double in1 = m_scaling.evaluate(rawLow).toDouble();
    const double in2 = m_scaling.evaluate(rawHigh).toDouble();
    const vorncom::UserScalar::OptionSolution s = m_userScalar->solveOptionValues(in1, in2, realLow, realHigh, m_cal);
    fit.ok = s.ok;
    fit.multiplier = Var(s.scalarValue);
    fit.offset = Var(s.offsetValue);
    fit.message = s.errorText;
    return fit;
}

// Compares raw values, so a fit that differs by less than the stored resolution does not count as
// a change. A missing multiplier or offset never differs.
bool SensorCalibration::scalingDiffers(const Fit& fit) const {
    auto differs = [this](const MetaObject* object, const Var& real) {
        if (!object) return false;
        const Var raw = object->rawFromReal(real, SiteIndex::empty(), m_cal);
        return !(raw == object->getRaw(SiteIndex::empty(), nullptr, m_cal));
    };
    return differs(m_scalarMultiplier, fit.multiplier) || differs(m_scalarOffset, fit.offset);
}

// Made once and reused, so it still holds what earlier calls wrote; callers copy in what they need
// before reading from it.
vorncom::Calibration& SensorCalibration::scratch() {
    if (!m_scratch) m_scratch = vorncom::Calibration::create(m_table->vyn());
    return *m_scratch;
}

bool SensorCalibration::inRegions(const MetaObject& object) const {
    vorncom::Vyn* vyn = m_table->vyn();
    if (!vyn) return false;
    const vorncom::EcuDataRef ref = object.dataRef(SiteIndex::empty(), m_cal);
    // An object without stored data belongs to no region. For the others only the start address is
    // tested.
    if (ref.size == 0) return false;
    for (int i = 0; vorncom::Region* region = vyn->region(i); ++i)
        if (region->contains(ref.address)) return true;
    return false;
}

void SensorCalibration::copyRawInto(const MetaObject& object, vorncom::ICalibration& target, int depth) {
    // The test below excludes an object that depends directly on itself; this limit ends longer
    // circles of dependencies.
    if (depth > 8) return;
    for (int d = 0; d < object.dependencyCount(m_cal); ++d) {
        const MetaObject* dependency = nullptr;
        try {
            dependency = object.dependency(d, m_cal);
        } catch (const std::out_of_range&) {
            // The count can be larger than what dependency() will deliver; the exception then ends
            // the list.
            break;
        }
        if (dependency && dependency != &object && inRegions(*dependency)) copyRawInto(*dependency, target, depth + 1);
    }
    const int sites = sitesOf(object, m_cal);
    for (int i = 0; i < sites; ++i) {
        const SiteIndex at = siteOf(object, uint32_t(i), m_cal);
        object.setRaw(object.getRaw(at, nullptr, m_cal), at, kScratchMode, &target);
    }
}

// Lists the objects whose raw values would have to change to keep their real values under the new
// fit. The trial runs in the scratch, and the calibration itself is not written. The list is empty
// when no refit is possible or needed.
std::vector<MetaObject*> SensorCalibration::itemsToRescale() {
    std::vector<MetaObject*> items;
    if (!canOptimizeScaling()) return items;
    const Fit fit = computeScaling();
    if (!fit.ok || !scalingDiffers(fit)) return items;
    vorncom::Vyn* vyn = m_table->vyn();
    if (!vyn) return items;
    std::vector<MetaObject*> candidates;
    // An object can qualify through the scalar and through a channel, or through several axes, but
    // is listed once. The sensor table is left out, since apply writes it anyway.
    auto addCandidate = [&](MetaObject* object) {
        if (object && object != m_table && inRegions(*object) &&
            std::find(candidates.begin(), candidates.end(), object) == candidates.end())
            candidates.push_back(object);
    };
    auto eachObject = [&](auto&& visit) {
        for (vorncom::EcuItemCollection* list : {&vyn->options(), &vyn->tables(), &vyn->maps(), &vyn->channelTables()})
            for (int i = 0; i < list->count(); ++i) visit(list->at(i));
    };
    eachObject([&](MetaObject* object) {
        if (object && object->activeUserScalar(m_cal) == m_userScalar) addCandidate(object);
    });
    // Objects with an axis fed by an output channel count as well. Channels are matched by the
    // data they refer to, so two objects for the same data are the same channel here.
    for (MetaObject* channel : {outputChannel, outputChannel2}) {
        if (!channel) continue;
        const vorncom::EcuDataRef ref = channel->dataRef(SiteIndex::empty(), m_cal);
        eachObject([&](MetaObject* object) {
            if (!object) return;
            for (int a = 0; a < object->axisCount(m_cal); ++a) {
                const MetaObject* input = object->axisChannel(a, m_cal);
                if (input && input->dataRef(SiteIndex::empty(), m_cal) == ref) addCandidate(object);
            }
        });
    }
    vorncom::Calibration& copy = scratch();
    for (MetaObject* candidate : candidates) {
        for (int d = 0; d < candidate->dependencyCount(m_cal); ++d) {
            const MetaObject* dependency = nullptr;
            try {
                dependency = candidate->dependency(d, m_cal);
            } catch (const std::out_of_range&) {
                break;
            }
            if (dependency && inRegions(*dependency)) copyRawInto(*dependency, copy, 0);
        }
        // Has to come after the copying above: the candidate's dependencies can include this very
        // multiplier and offset, and their old values would replace the fit. For the same reason
        // it is repeated for each candidate.
        if (m_scalarMultiplier) m_scalarMultiplier->setReal(fit.multiplier, SiteIndex::empty(), kScratchMode, &copy);
        if (m_scalarOffset) m_scalarOffset->setReal(fit.offset, SiteIndex::empty(), kScratchMode, &copy);
        // The user scalar keeps the scaling it last resolved; the scratch's
        // new options must be read again.
        m_userScalar->invalidateCache();
        bool changes = false;
        const int sites = sitesOf(*candidate, m_cal);
        for (int i = 0; i < sites && !changes; ++i) {
            const SiteIndex at = siteOf(*candidate, uint32_t(i), m_cal);
            // Stores the present real value under the new scaling and compares the raw values. A
            // value of 50 that is raw 100 at 0.5 per count becomes raw 200 at 0.25, so the object
            // is listed. One differing site is enough.
            candidate->setReal(realOf(*candidate, at, m_cal), at, kScratchMode, &copy);
            changes = !(candidate->getRaw(at, nullptr, &copy) == candidate->getRaw(at, nullptr, m_cal));
        }
        if (changes) items.push_back(candidate);
    }
    // The scalar may still hold the scaling it read from the scratch, which must not reach later
    // reads of the calibration.
    m_userScalar->invalidateCache();
    return items;
}

SensorCalibrationResult SensorCalibration::optimizeScalingNow() {
    // Having nothing to refit counts as success, so apply carries on with the scaling as it is.
    if (!canOptimizeScaling()) return SensorCalibrationResult::success();
    const Fit fit = computeScaling();
    if (!fit.ok) return SensorCalibrationResult::failure(tr("Error rescaling sensor table output\n\n%0").arg(fit.message));
    // The old multiplier, offset and dependents' raw values must be in the scratch before the new
    // fit overwrites the first two; afterwards the old real values could no longer be worked out
    // from the calibration.
    if (!dependents.empty()) {
        vorncom::Calibration& copy = scratch();
        for (MetaObject* scalar : {m_scalarMultiplier, m_scalarOffset})
            if (scalar) scalar->setRaw(scalar->getRaw(SiteIndex::empty(), nullptr, m_cal), SiteIndex::empty(), kScratchMode, &copy);
        for (MetaObject* dependent : dependents)
            if (dependent) copyRawInto(*dependent, copy, 0);
    }
    if (m_scalarMultiplier) m_scalarMultiplier->setReal(fit.multiplier, SiteIndex::empty(), kWriteMode, m_cal);
    if (m_scalarOffset) m_scalarOffset->setReal(fit.offset, SiteIndex::empty(), kWriteMode, m_cal);
    m_userScalar->invalidateCache();
    for (MetaObject* dependent : dependents) {
        if (!dependent) continue;
        const int sites = sitesOf(*dependent, m_cal);
        for (int i = 0; i < sites; ++i) {
            const SiteIndex at = siteOf(*dependent, uint32_t(i), m_cal);
            const Var kept = realOf(*dependent, at, m_scratch.get());
            m_userScalar->invalidateCache();
            dependent->setReal(kept, at, kScratchMode, m_cal);
        }
    }
    m_userScalar->invalidateCache();
    return SensorCalibrationResult::success();
}

// Success means that no site was found outside its tolerance when read back, not that each value
// was stored exactly.
SensorCalibrationResult SensorCalibration::apply() {
    // Every comparison with NaN is false, so the error check after the
    // writes would pass such a value: the law is checked before anything
    // (the scaling, the axis, the points) is written.
    if (m_functionTable)
        for (std::size_t i = 0; i < m_functionTable->entries.size(); ++i) {
            const FunctionTable::Entry& e = m_functionTable->entries[i];
            if (!isFiniteOrEmpty(e.key) || !isFiniteOrEmpty(e.value)) return notFiniteAt(i, e.key);
        }
    // Precedes the points, because setReal turns them into raw values with the scaling in force at
    // that time.
    SensorCalibrationResult result = optimizeScalingNow();
    if (!result.ok) return result;
    result = computePoints(AxisOptions::Write);
    if (!result.ok) return result;
    if (!inputConversionValid())
        return SensorCalibrationResult::failure(
            pullup && pullupResistance == 0.0 ? tr("Error applying sensor table - invalid pullup resistance value.")
                                              : tr("Error applying sensor table - failed to convert input units."));
    if (!m_outputConversionValid)
        return SensorCalibrationResult::failure(tr("Error applying sensor table - failed to convert output units."));
    // Finite entries can still become infinite or NaN in the conversions, so the computed points
    // are checked again before the loop writes them.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (!isFiniteOrEmpty(m_points[i].axis) || !isFiniteOrEmpty(m_points[i].value))
            return notFiniteAt(i, m_points[i].axis);
    auto* axis = m_table->axis(0, m_cal) ? m_table->axis(0, m_cal)->asAxis() : nullptr;
    MetaObject* breakpoints = axis ? axis->axisTable(m_cal) : nullptr;
    const double axisSpan = breakpoints ? realSpan(*breakpoints, m_cal) : 0.0;
    const double tableSpan = realSpan(*m_table, m_cal);
    // The tolerances are percentages of all that the data type can hold, not of the
    // characteristic's range: 1 percent of a span of 200 allows an error of 2.
    const double axisTolerance = axisSpan * acceptableAxisError / 100.0;
    const double tableTolerance = tableSpan * acceptableTableError / 100.0;
    double axisError = 0.0, tableError = 0.0;
    bool axisFailed = false, tableFailed = false;
    // The loop below has no early return, so endChanges is reached after a failed site too; an
    // exit added there would have to close the group itself.
    if (m_cal) m_cal->beginChanges();
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const SiteIndex at = site(uint32_t(i));
        if (breakpoints) {
            breakpoints->setReal(m_points[i].axis, at, kWriteMode, m_cal);
            // Reading back shows what storing did to the value, such as rounding or limiting it to
            // the type's range. Only errors beyond the tolerance go into the reported maximum.
            const double e = std::fabs(m_points[i].axis.toDouble() - realOf(*breakpoints, at, m_cal).toDouble());
            if (e > axisTolerance) {
                axisFailed = true;
                axisError = std::max(axisError, e);
            }
        }
        m_table->setReal(m_points[i].value, at, kWriteMode, m_cal);
        const double e = std::fabs(m_points[i].value.toDouble() - realOf(*m_table, at, m_cal).toDouble());
        if (e > tableTolerance) {
            tableFailed = true;
            tableError = std::max(tableError, e);
        }
    }
    if (m_cal) m_cal->endChanges();
    // Reported after the writes, so the values are in the calibration even when this fails. When
    // both the table and its axis are out of tolerance, the table's message is the one returned.
    if (tableFailed)
        return SensorCalibrationResult::failure(
            tr("Error applying sensor table - there are significant errors (up to %0%%) in the values that were set.")
                .arg(percentText(tableError, tableSpan)));
    if (axisFailed)
        return SensorCalibrationResult::failure(
            tr("Error applying sensor axis table - there are significant errors (up to %0%%) in the values that were set.")
                .arg(percentText(axisError, axisSpan)));
    return SensorCalibrationResult::success();
}

// Goes through the steps of apply without writing to the calibration. A fit or a set of points
// that cannot be computed counts as a difference.
bool SensorCalibration::differsFromCalibration() {
    if (canOptimizeScaling()) {
        const Fit fit = computeScaling();
        if (!fit.ok || scalingDiffers(fit)) return true;
    }
    if (!computePoints(AxisOptions::Compare).ok || m_axisOptionsDiffer) return true;
    auto* axis = m_table->axis(0, m_cal) ? m_table->axis(0, m_cal)->asAxis() : nullptr;
    MetaObject* breakpoints = axis ? axis->axisTable(m_cal) : nullptr;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const SiteIndex at = site(uint32_t(i));
        if (breakpoints &&
            !(breakpoints->rawFromReal(m_points[i].axis, at, m_cal) == breakpoints->getRaw(at, nullptr, m_cal)))
            return true;
        // Compared in raw form, so a value that rounds to what is already stored is no difference:
        // 10.1 at 0.5 per count is raw 20, the same as 10.
        if (!(m_table->rawFromReal(m_points[i].value, at, m_cal) == m_table->getRaw(at, nullptr, m_cal))) return true;
    }
    return false;
}

}  // namespace vorn
