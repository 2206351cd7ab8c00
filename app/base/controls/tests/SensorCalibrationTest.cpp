/*
 * Runs sensor calibrations against a small ECU definition held in memory and checks what they
 * compute, refuse and write. A world struct builds the definition and a zeroed calibration, and
 * hands out SensorCalibration objects that work on the same sensor table. A test gives such an
 * object a characteristic, a list of input and output points, then asks for the points or applies
 * them, and reads the result back as raw counts or real values. Because the objects share one
 * calibration, what one of them applies is seen by the next. Questions such as
 * differsFromCalibration must leave the bytes alone, and refused laws must do so too.
 */
#include "app/base/controls/SensorCalibration.h"

#include "ecu/definition/Axis.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using vorncom::EcuDataRef;
using vorncom::SiteIndex;
using vorncom::Var;

// A new model is made for each call, so no two calibrations here share one.
std::shared_ptr<const units::UnitsModel> builtIn() {
    return std::make_shared<units::UnitsModel>(units::builtinUnits());
}

// A coolant sensor: a u16 table of temperatures (0.1 a step) over an axis
// table of u16 volts (0.01 a step), 11 sites each, in one region.
struct SensorWorld {
    // The definition holds the objects appended to its lists, and the bare pointers below merely
    // refer to them. They can be used as long as this member lives.
    RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    vorncom::Parameter* volts = nullptr;
    vorncom::Table* axis = nullptr;
    vorncom::Table* sensor = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> cal;

    // With up to 16 sites the axis table takes 32 bytes, 0x1040 to 0x105F, and the sensor table
    // 0x1100 to 0x111F, so the two stay apart and end below the options that some tests place from
    // 0x1200 on.
    explicit SensorWorld(int sites = 11) {
        vyn->regions().append(new vorncom::Region(vyn.get(), 0x1000, EcuDataRef{0x1000, 1, 0},
                                                  EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String("Main"), 0));
        // The breakpoints of a sensor table are read through the sensor's
        // channel: its scaling gives them their volts.
        volts = static_cast<vorncom::Parameter*>(
            vyn->channels().append(new vorncom::Parameter(vyn.get(), String("Coolant Volts"), {0x8000, 2, 0})));
        volts->setMultiplier(Var(0.01));
        volts->setFloatingPoint(true);
        volts->setUnits(units::UnitID("V", "voltage"));
        axis = static_cast<vorncom::Table*>(
            vyn->tables().append(new vorncom::Table(vyn.get(), String("Coolant Axis"), {0x1040, 2, 0})));
        axis->xAxis().setCount(sites);
        // Start 0 and step 1 make the axis table's own x equal to the site number.
        axis->xAxis().setFixedStart(Var(0.0));
        axis->xAxis().setFixedOffset(Var(1.0));
        axis->xAxis().setSourceIndex(volts->vynIndex());
        axis->setMultiplier(Var(0.01));
        axis->setFloatingPoint(true);
        axis->setUnits(units::UnitID("V", "voltage"));
        sensor = static_cast<vorncom::Table*>(
            vyn->tables().append(new vorncom::Table(vyn.get(), String("Coolant"), {0x1100, 2, 0})));
        // The sensor's breakpoints are not stored with it but are the values of the axis table,
        // named here by its index. Both tables therefore need the same number of sites.
        sensor->xAxis().setKind(vorncom::Axis::kFlagged | vorncom::Axis::kTableAxis);
        sensor->xAxis().setSourceIndex(axis->vynIndex());
        sensor->xAxis().setCount(sites);
        // At 0.1 a step a reading of 21.0 is stored as 210, and the largest u16 count, 65535,
        // stands for 6553.5.
        sensor->setMultiplier(Var(0.1));
        sensor->setFloatingPoint(true);
        sensor->setUnits(units::UnitID("C", "temperature"));
        cal = vorncom::Calibration::create(vyn.get());
        // Filling all 0x1000 bytes of the region gives every later read a known starting value of
        // zero.
        std::vector<uint8_t> blank(0x1000, 0);
        cal->writeWithState(EcuDataRef{0x1000, 0x1000, 0}, blank.data(), nullptr, 1);
    }

    // Each call gives a new object with its own settings but on the same tables, so a test can try
    // several variants on one world. The object gets bare pointers from the world and must not
    // outlive it.
    SensorCalibration calibration() { return SensorCalibration(sensor, builtIn(), cal.get()); }
};

// Gives the stored count before any scaling, which tells a wrong write apart from a wrong
// conversion.
double rawAt(const vorncom::MetaObject& object, uint32_t site, vorncom::ICalibration* cal) {
    return object.getRaw(SiteIndex({site}), nullptr, cal).toDouble();
}

TEST(SensorMargin, TextsReadAsPercentOutputUnitsOrRawCounts) {
    struct Case {
        const char* text;
        double value;
        bool percent, outputUnits;
    };
    // A percent sign makes a percentage, and a decimal point or comma makes output units.
    // Everything else is a raw count: hex with 0x, $ or a trailing h, binary with 0b, or plain
    // digits. So "16" is 16 counts, but "2.5" is 2.5 in the unit of the table. An empty text is a
    // margin of 0, and "12z" reads as the digits before the stray letter.
    const Case cases[] = {
        {"", 0, false, false},     {"5%", 5, true, false},    {"0x10", 16, false, false},
        {"10h", 16, false, false}, {"10H", 16, false, false}, {"$10", 16, false, false},
        {"0b101", 5, false, false}, {"2.5", 2.5, false, true}, {"2,5", 2.5, false, true},
        {"16", 16, false, false},  {"12z", 12, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SensorMargin m = SensorMargin::parse(c.text);
        EXPECT_EQ(m.value, c.value);
        EXPECT_EQ(m.percent, c.percent);
        EXPECT_EQ(m.outputUnits, c.outputUnits);
    }
    // A marker without digits is as wrong as a word, and the message repeats the whole text the
    // user typed.
    for (const char* bad : {"abc", "%", "0x", "h"}) {
        SCOPED_TRACE(bad);
        try {
            SensorMargin::parse(bad);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String("Invalid sensor margin: ") + bad);
        }
    }
}

TEST(SensorCalibrationMathData, TheFunctionReadsItsInputAndBadTextIsAnErrorNotACrash) {
    struct Case {
        const char* text;
        double x, y;
    };
    // x, X and $1 all name the one input, and a text without any of them gives the same number for
    // every input.
    const Case cases[] = {
        {"x * 2 + 1", 3, 7},
        {"$1 * $1", 3, 9},
        {"(1.0 * X) + 0.0", 4.5, 4.5},
        {"42", 3, 42},
        {"sqrt(x)", 16, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SensorCalibrationMathData maths;
        ASSERT_TRUE(maths.compile(c.text).ok);
        EXPECT_DOUBLE_EQ(maths.evaluate(c.x), c.y);
        EXPECT_DOUBLE_EQ(maths.evaluate(c.x), c.y) << "the machine is reused";
    }
    SensorCalibrationMathData constant;
    ASSERT_TRUE(constant.compile("7").ok);
    EXPECT_EQ(constant.inputIndex(), -1) << "a text that reads no input is a constant";

    SensorCalibrationMathData none;
    EXPECT_EQ(none.evaluate(2.5), 2.5) << "without a program the input comes back";
    for (const char* bad : {"x +", "nosuchfunction(x)", "(((("}) {
        SCOPED_TRACE(bad);
        SensorCalibrationMathData maths;
        // A failed compile is reported through the result with a message, and leaves the object
        // without a program instead of a half-built one.
        const yev::MathCompileResult r = maths.compile(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_FALSE(maths.hasProgram());
    }
    // Here the caller asks for finished points and gets no compile result to look at, so the same
    // bad text has to arrive as an exception.
    EXPECT_THROW(functionCharacteristic(11, 0, 10, "x +"), Exception);
}

TEST(SensorCalibration, APullUpDividerTurnsOhmsIntoVoltsAndBack) {
    SensorWorld world;
    SensorCalibration c = world.calibration();
    // The sensor is the lower half of a divider fed with 5 V: volts = 5 * R / (R + pull-up). With
    // 1000 ohm on both sides that is 5 * 1000 / 2000 = 2.5. Backwards, R = pull-up * V / (5 - V),
    // which has no value at 5 V, hence the undefined result there.
    c.pullup = true;
    c.pullupResistance = 1000.0;
    c.setInputUnit(units::UnitID("ohm", "resistance"));
    EXPECT_DOUBLE_EQ(c.inputToAxis(Var(1000.0)).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(c.axisToInput(Var(2.5)).toDouble(), 1000.0);
    EXPECT_EQ(c.axisToInput(Var(5.0)).type(), vorncom::kTypeUndefined) << "the supply voltage has no resistance";

    SensorCalibration kilo = world.calibration();
    kilo.pullup = true;
    kilo.pullupResistance = 1000.0;
    kilo.setInputUnit(units::UnitID("kohm", "resistance"));
    EXPECT_DOUBLE_EQ(kilo.inputToAxis(Var(1.0)).toDouble(), 2.5) << "1 kohm is 1000 ohm";

    SensorCalibration same = world.calibration();
    // Without a pull-up the input is a voltage like the axis, so the value passes straight
    // through, or from mV divided by 1000.
    same.setInputUnit(units::UnitID("V", "voltage"));
    EXPECT_DOUBLE_EQ(same.inputToAxis(Var(3.3)).toDouble(), 3.3);
    SensorCalibration milli = world.calibration();
    milli.setInputUnit(units::UnitID("mV", "voltage"));
    EXPECT_DOUBLE_EQ(milli.inputToAxis(Var(3300.0)).toDouble(), 3.3);
    // Degrees can't be turned into volts. The conversion gives an undefined value instead of
    // throwing, and inputConversionValid answers the same question without a value at hand.
    SensorCalibration wrong = world.calibration();
    wrong.setInputUnit(units::UnitID("C", "temperature"));
    EXPECT_EQ(wrong.inputToAxis(Var(1.0)).type(), vorncom::kTypeUndefined);
    EXPECT_FALSE(wrong.inputConversionValid());
}

TEST(SensorCalibration, ALinearLawIsWrittenOnBothTablesAndSurvivesTheStoreFile) {
    SensorWorld world;
    SensorCalibration c = world.calibration();
    // 11 points over 0 to 10 lie exactly 1 apart, so point i has x = i and y = 2 * i + 1.
    c.setFunctionTable(linearCharacteristic(11, 0, 10, 2, 1));
    // With the scaling left at 0.01 and 0.1 a step, the raw counts checked at the end are known in
    // advance.
    c.optimizeScaling = false;
    const SensorCalibrationResult r = c.apply();
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(c.points().size(), 11u);
    for (uint32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(c.points()[i].axis.toDouble(), double(i));
        EXPECT_DOUBLE_EQ(c.points()[i].value.toDouble(), 2.0 * i + 1);
    }
    EXPECT_FALSE(c.differsFromCalibration()) << "what was written is what it would write";

    testing_support::TempFolder folder;
    const String path = String::FromUTF8(folder.file("sensor.cal"));
    ASSERT_EQ(world.cal->save(path), vorncom::kCalibrationOk);
    // Loading into a second calibration makes sure the counts come from the file and not from the
    // memory that was just written.
    RefCountedGuardedPtr<vorncom::Calibration> back = vorncom::Calibration::create(world.vyn.get());
    ASSERT_EQ(back->loadFile(path, 0), vorncom::kCalibrationOk);
    // For site 3 the axis holds 3.00 V / 0.01 = 300 and the sensor 7.0 degrees / 0.1 = 70.
    for (uint32_t i = 0; i < 11; ++i) {
        EXPECT_EQ(rawAt(*world.axis, i, back.get()), 100.0 * i);
        EXPECT_EQ(rawAt(*world.sensor, i, back.get()), 10.0 * (2 * i + 1));
    }
}

TEST(SensorCalibration, TwoPointsFillTheAxisResampledOrRepeated) {
    SensorWorld world(16);
    RCPtr<vorncom::FunctionTable> twoPoints(new vorncom::FunctionTable());
    // The entries are filled in directly here, so updateRanges has to follow to bring the table's
    // smallest and largest key in line with them.
    twoPoints->entries = {{Var(0.5), Var(120.0)}, {Var(4.5), Var(-40.0)}};
    twoPoints->updateRanges();

    SensorCalibration kept = world.calibration();
    // Without resampling the given points go to the first sites as they are, and the last one is
    // repeated to fill the rest: site 0 gets 120, sites 1 to 15 get -40.
    kept.interpolateOutput = false;
    kept.setFunctionTable(twoPoints);
    ASSERT_TRUE(kept.computePoints().ok);
    ASSERT_EQ(kept.points().size(), 16u);
    EXPECT_DOUBLE_EQ(kept.points()[0].axis.toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(kept.points()[0].value.toDouble(), 120.0);
    for (std::size_t i = 1; i < 16; ++i) EXPECT_DOUBLE_EQ(kept.points()[i].value.toDouble(), -40.0) << i;

    SensorCalibration resampled = world.calibration();
    resampled.setFunctionTable(twoPoints);
    ASSERT_TRUE(resampled.computePoints().ok);
    ASSERT_EQ(resampled.points().size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // 16 sites have 15 gaps, so x moves by 4/15 V from 0.5 to 4.5. The value falls by 160 over
        // those 4 V, or 40 per volt, which gives 120 - 40 * 4 = -40 at the last site.
        const double x = 0.5 + 4.0 * double(i) / 15.0;
        EXPECT_NEAR(resampled.points()[i].axis.toDouble(), x, 1e-9);
        EXPECT_NEAR(resampled.points()[i].value.toDouble(), 120.0 - 40.0 * (x - 0.5), 1e-9);
    }

    // This world has 16 sites like the first. What is too short is the characteristic with its
    // single point, and the two modes refuse it with different messages.
    SensorWorld tiny(16);
    SensorCalibration one = tiny.calibration();
    RCPtr<vorncom::FunctionTable> single(new vorncom::FunctionTable());
    single->entries = {{Var(1.0), Var(2.0)}};
    one.interpolateOutput = false;
    one.setFunctionTable(single);
    const SensorCalibrationResult r = one.computePoints();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "The sensor table has less than 2 steps and cannot be calibrated.");

    SensorCalibration spreadOne = tiny.calibration();
    spreadOne.setFunctionTable(single);
    const SensorCalibrationResult spread = spreadOne.computePoints();
    EXPECT_FALSE(spread.ok) << "one point has no segment to resample";
    EXPECT_EQ(spread.message, "The calibration table needs at least 2 points.");
    // When no points can be computed there is nothing to compare, and the answer is that the table
    // differs.
    EXPECT_TRUE(spreadOne.differsFromCalibration());
}

TEST(SensorCalibration, AComputedAxisGetsItsCountStartAndStepWrittenOnlyByApply) {
    SensorWorld world;
    // Makes a four-byte option that stores a float. The axis below finds the start and the step by
    // counting on from the index of the first option, so the three calls must keep their order:
    // count, start, step.
    auto option = [&](const char* name, uint32_t address, double multiplier) {
        auto* o = static_cast<vorncom::Option*>(
            world.vyn->options().append(new vorncom::Option(world.vyn.get(), String(name), EcuDataRef{address, 4, 0})));
        o->setFloatingPoint(true);
        o->setFloatingRaw(true);
        o->setMultiplier(Var(multiplier));
        return o;
    };
    // A sensor table without a breakpoint table: its axis counts, starts and
    // steps from three options.
    auto* count = option("Points", 0x1200, 1.0);
    // A count is a whole number, so this option goes back to integer storage.
    count->setFloatingPoint(false);
    count->setFloatingRaw(false);
    option("Start", 0x1204, 1.0);
    option("Step", 0x1208, 1.0);
    auto* table = static_cast<vorncom::Table*>(
        world.vyn->tables().append(new vorncom::Table(world.vyn.get(), String("Pressure"), {0x1300, 2, 0})));
    vorncom::Axis& axis = table->xAxis();
    axis.setKind(vorncom::Axis::kFlagged | vorncom::Axis::kCountFromOption | vorncom::Axis::kStartFromOption |
                 vorncom::Axis::kOffsetFromOption);
    axis.setCountOption(count->vynIndex());
    axis.setStartOption(count->vynIndex() + 1);
    axis.setOffsetOption(count->vynIndex() + 2);
    // The region starts out as zeros, so without this write the axis would read a count of 0
    // instead of 11.
    count->setReal(Var(11.0), SiteIndex::empty(), 2, world.cal.get());
    axis.setMaxCount(32);

    SensorCalibration c(table, builtIn(), world.cal.get());
    // The law runs from 0 to 5 and so asks for a start of 0, unlike the 1.5 stored in the option
    // below.
    c.setFunctionTable(linearCharacteristic(11, 0, 5, 1, 0));
    c.optimizeScaling = false;
    vorncom::MetaObject* startOption = world.vyn->option(count->vynIndex() + 1);
    vorncom::MetaObject* stepOption = world.vyn->option(count->vynIndex() + 2);
    auto real = [&](const vorncom::MetaObject* o) {
        Var v;
        o->getReal(v, SiteIndex::empty(), nullptr, world.cal.get());
        return v.toDouble();
    };
    // Neither 1.5 nor 0.25 is what the law calls for, so an unwanted write of the start or step
    // would show.
    startOption->setReal(Var(1.5), SiteIndex::empty(), 2, world.cal.get());
    stepOption->setReal(Var(0.25), SiteIndex::empty(), 2, world.cal.get());

    // Asking whether the table differs, or what its points would be, leaves
    // the options as they are, though the answer is that they would change.
    // The options' bytes and their states, as a write of any kind would change them.
    auto optionBytes = [&] {
        // The 12 bytes from 0x1200 cover the three options. Their 12 states are appended, so even
        // a write that stores the same value but changes a state is caught by comparing the 24
        // entries.
        std::vector<uint8_t> bytes(12), states(12);
        EXPECT_TRUE(world.cal->peek(EcuDataRef{0x1200, 12, 0}, bytes.data(), states.data()));
        bytes.insert(bytes.end(), states.begin(), states.end());
        return bytes;
    };
    const std::vector<uint8_t> before = optionBytes();
    EXPECT_TRUE(c.differsFromCalibration());
    ASSERT_TRUE(c.computePoints().ok);
    EXPECT_EQ(real(startOption), 1.5);
    EXPECT_EQ(real(stepOption), 0.25);
    EXPECT_EQ(optionBytes(), before) << "a question wrote to the calibration";

    // Passing Write is what lets computePoints store the start and step. The call above, without
    // it, worked out the points and left both options alone.
    ASSERT_TRUE(c.computePoints(SensorCalibration::AxisOptions::Write).ok);
    EXPECT_EQ(real(count), 11.0);
    // The start is the lower end of the law. The step is 5 / 11, about 0.4545, and not 5 / 10; the
    // tolerance allows for the option storing it as a four-byte float.
    EXPECT_DOUBLE_EQ(real(startOption), 0.0);
    EXPECT_NEAR(real(stepOption), 5.0 / 11.0, 1e-6) << "the divisor is the point count";

    // Applied, the same question finds nothing to change and still writes nothing.
    ASSERT_TRUE(c.apply().ok);
    // Taken again after apply, because the options now hold new values and the second question is
    // measured against those.
    const std::vector<uint8_t> applied = optionBytes();
    EXPECT_FALSE(c.differsFromCalibration());
    EXPECT_EQ(optionBytes(), applied);
}

TEST(SensorCalibration, FailuresAreReportedAsMessagesAndAFloatTableNeverRescales) {
    // Without a sensor table there is no object that could carry a result, so the constructor
    // throws instead.
    EXPECT_THROW(SensorCalibration(nullptr, builtIn()), Exception);

    SensorWorld world;
    SensorCalibration pull = world.calibration();
    pull.pullup = true;
    // A divider can't be worked out with a pull-up of 0 ohm, so apply stops with a message about
    // the resistance.
    pull.pullupResistance = 0.0;
    pull.setInputUnit(units::UnitID("ohm", "resistance"));
    pull.setFunctionTable(linearCharacteristic(11, 0, 10, 2, 1));
    EXPECT_EQ(pull.apply().message, "Error applying sensor table - invalid pullup resistance value.");

    // The sensor table holds temperatures, and no conversion leads from volts to those.
    SensorCalibration output = world.calibration();
    output.setOutputUnit(units::UnitID("V", "voltage"));
    output.setFunctionTable(linearCharacteristic(11, 0, 10, 2, 1));
    EXPECT_EQ(output.apply().message, "Error applying sensor table - failed to convert output units.");

    SensorCalibration fahrenheit = world.calibration();
    // The law gives 18 * x + 32 in Fahrenheit, so x = 1 gives 50 F. The points hold the value
    // after conversion to the table's Celsius, which is (50 - 32) / 1.8 = 10.
    fahrenheit.setOutputUnit(units::UnitID("F", "temperature"));
    fahrenheit.setFunctionTable(linearCharacteristic(11, 0, 10, 18, 32));
    ASSERT_TRUE(fahrenheit.apply().ok);
    EXPECT_NEAR(fahrenheit.points()[1].value.toDouble(), 10.0, 1e-9) << "50 F is 10 C";

    SensorCalibration big = world.calibration();
    // At x = 10 the law asks for 20000, which at 0.1 a step would be count 200000, far above
    // 65535. The result has to say so instead of quietly storing a clipped value.
    big.setFunctionTable(linearCharacteristic(11, 0, 10, 2000, 0));
    const SensorCalibrationResult r = big.apply();
    EXPECT_FALSE(r.ok) << "values past the u16 range cannot be held";
    // The text goes on with the size of the error, so just its fixed beginning is compared.
    EXPECT_TRUE(r.message.StartsWith("Error applying sensor table - there are significant errors (up to ")) << r.message;

    world.sensor->setFloatingPoint(true);
    SensorWorld floating;
    // Raw floats have no range of counts to spread values over. There is nothing to fit and
    // nothing else to rescale, and asking for the fit anyway counts as a success.
    floating.sensor->setFloatingRaw(true);
    SensorCalibration f = floating.calibration();
    EXPECT_FALSE(f.canOptimizeScaling());
    EXPECT_TRUE(f.itemsToRescale().empty());
    EXPECT_TRUE(f.optimizeScalingNow().ok);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// A u8 coolant table shown in degrees through an option user scalar (gain
// and offset in two float options) that a fan threshold option shares.
struct ScaledWorld : SensorWorld {
    // Shown degrees are raw * gain + offset, with both numbers read from calibration memory.
    // Changing them moves the reading of everything that uses this scalar, here the sensor table
    // and the fan option.
    vorncom::UserScalar* scalar = nullptr;
    vorncom::Option* gain = nullptr;
    vorncom::Option* offset = nullptr;
    vorncom::Option* fan = nullptr;

    ScaledWorld() {
        // The gain and offset are stored as raw floats, so a fitted step such as 160 / 255 can be
        // kept without rounding to whole counts.
        auto floatOption = [&](const char* name, uint32_t address) {
            auto* o = static_cast<vorncom::Option*>(
                vyn->options().append(new vorncom::Option(vyn.get(), String(name), EcuDataRef{address, 4, 0})));
            o->setFloatingRaw(true);
            o->setFloatingPoint(true);
            return o;
        };
        gain = floatOption("Temp Gain", 0x1200);
        offset = floatOption("Temp Offset", 0x1204);
        scalar = static_cast<vorncom::UserScalar*>(vyn->userScalars().append(new vorncom::UserScalar(vyn.get())));
        scalar->setName(String("Temp"));
        scalar->setEnabled(true);
        scalar->setScalarOptionIndex(gain->vynIndex());
        scalar->setOffsetOptionIndex(offset->vynIndex());
        fan = static_cast<vorncom::Option*>(
            vyn->options().append(new vorncom::Option(vyn.get(), String("Fan On"), EcuDataRef{0x1208, 1, 0})));
        fan->setUserScalarIndex(scalar->vynIndex());
        fan->setFloatingPoint(true);
        // The sensor table becomes one byte per site with a multiplier of 1, which leaves the
        // shared scalar as its only scaling and 0 to 255 as its range.
        sensor->setDataRef(EcuDataRef{0x1100, 1, 0});
        sensor->setMultiplier(Var(1.0));
        sensor->setUserScalarIndex(scalar->vynIndex());
        // A gain of 1 and an offset of 0 make raw and degrees equal at first, so the raw 90 of the
        // fan reads as 90 degrees. Without this write the zeroed memory would give a gain of 0.
        gain->setReal(Var(1.0), SiteIndex::empty(), 2, cal.get());
        offset->setReal(Var(0.0), SiteIndex::empty(), 2, cal.get());
        fan->setRaw(Var(uint8_t(90)), SiteIndex::empty(), 2, cal.get());
    }
    // The value is read through the current gain and offset, so it changes when either the raw
    // byte or the scaling does.
    double realOf(const vorncom::MetaObject& o) {
        Var v;
        o.getReal(v, SiteIndex::empty(), nullptr, cal.get());
        return v.toDouble();
    }
};

TEST(SensorCalibration, AFittedScalingRescalesWhatSharesItSoItsValuesStay) {
    ScaledWorld world;
    SensorCalibration c = world.calibration();
    // Over 0 to 5 the law runs from -40 to 120. Spreading these 160 degrees over the 255 steps of
    // a byte gives about 0.627 a step, with raw 0 at -40.
    c.setFunctionTable(linearCharacteristic(11, 0, 5, 32, -40));
    ASSERT_TRUE(c.canOptimizeScaling());
    const SensorCalibration::Fit fit = c.computeScaling();
    ASSERT_TRUE(fit.ok) << fit.message;
    EXPECT_NEAR(fit.multiplier.toDouble(), 160.0 / 255.0, 1e-9);
    EXPECT_NEAR(fit.offset.toDouble(), -40.0, 1e-9);
    EXPECT_TRUE(c.differsFromCalibration());

    // Finding the sharers must be a pure question: the fan still reads 90 afterwards.
    const std::vector<vorncom::MetaObject*> rescale = c.itemsToRescale();
    ASSERT_EQ(rescale, std::vector<vorncom::MetaObject*>{world.fan}) << "the fan threshold shares the scaling";
    EXPECT_DOUBLE_EQ(world.realOf(*world.fan), 90.0) << "asking changed nothing";

    // The dependents have to be handed over before apply, which changes the scaling and rewrites
    // their raw values together. For the fan, (90 + 40) / 0.627 is about 207.2, stored as 207,
    // which reads back as about 89.9 degrees. That is why the check allows one step of error.
    c.dependents = rescale;
    const SensorCalibrationResult r = c.apply();
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NEAR(world.realOf(*world.gain), 160.0 / 255.0, 1e-6);
    EXPECT_NEAR(world.realOf(*world.offset), -40.0, 1e-6);
    EXPECT_NEAR(world.realOf(*world.fan), 90.0, 160.0 / 255.0) << "the threshold keeps its degrees";
    EXPECT_NE(world.fan->getRaw(SiteIndex::empty(), nullptr, world.cal.get()).toDouble(), 90.0);
    // The fit puts the lowest point on raw 0 and the highest on raw 255, so the whole byte is
    // used.
    EXPECT_NEAR(rawAt(*world.sensor, 0, world.cal.get()), 0.0, 0.5);
    EXPECT_NEAR(rawAt(*world.sensor, 10, world.cal.get()), 255.0, 0.5);
    EXPECT_FALSE(c.differsFromCalibration());

    SensorCalibration headroom = world.calibration();
    headroom.setFunctionTable(linearCharacteristic(11, 0, 5, 32, -40));
    headroom.lowerHeadroom = SensorMargin::parse("0x10");
    headroom.upperHeadroom = SensorMargin::parse("5%");
    const SensorCalibration::Fit roomy = headroom.computeScaling();
    ASSERT_TRUE(roomy.ok);
    // Raw 16 .. 255 - 12 (5 % of 255 in u8) now spans -40 .. 120.
    EXPECT_NEAR(roomy.multiplier.toDouble(), 160.0 / (243.0 - 16.0), 1e-9);
    // Raw 16 has to read -40, so the offset lies 16 steps lower: 16 * 160 / 227 is about 11.28,
    // which gives -51.28. Raw 243 then reads 171.28 - 51.28 = 120.
    EXPECT_NEAR(roomy.offset.toDouble(), -40.0 - 16.0 * 160.0 / 227.0, 1e-9);
}

// A law, the input range it is laid over, and the text that the error must contain to name the bad
// site.
struct NonFiniteLaw {
    const char* law;
    double lo, hi;
    const char* site;
};

// Applies a good law, then the bad one: the bad one must fail naming its
// site and leave every byte of the calibration as the good one left it.
void expectRefusedUntouched(SensorWorld& world, bool fitted, const NonFiniteLaw& law) {
    // Applying a good law first leaves real values in the tables, so a partial write of the bad
    // law could not hide among zeros.
    SensorCalibration good = world.calibration();
    good.setFunctionTable(linearCharacteristic(11, 0, 10, 2, 1));
    good.optimizeScaling = false;
    ASSERT_TRUE(good.apply().ok);
    // This copies the bytes. Holding on to the pointer would compare the live memory with itself.
    const std::vector<uint8_t> before = *world.cal->mutableData(0);

    SensorCalibration bad = world.calibration();
    bad.setFunctionTable(functionCharacteristic(11, law.lo, law.hi, String(law.law)));
    bad.optimizeScaling = fitted;
    const SensorCalibrationResult r = bad.apply();
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.Find(String(law.site)), wxNOT_FOUND) << r.message;
    EXPECT_TRUE(*world.cal->mutableData(0) == before) << "nothing was written";
}

// A law with no finite value at a site is refused before anything is
// written, with the scaling left alone and with it fitted.
TEST(SensorCalibration, ALawThatIsNotFiniteAtASiteIsRefusedAndWritesNothing) {
    // 11 points over a range of 10 lie 1 apart. The first law is 0 / 0 at x = 5 and the second
    // divides by zero at x = 2, each at the site of that number. The third has no real root from x
    // = -10 to -1, and the first of those sites is the one named.
    const NonFiniteLaw laws[] = {
        {"(x - 5) / (x - 5)", 0, 10, "site 5"},
        {"1 / (x - 2)", 0, 10, "site 2"},
        {"sqrt(x)", -10, 0, "site 0"},
    };
    for (const NonFiniteLaw& law : laws) {
        SCOPED_TRACE(law.law);
        // New worlds for each law keep the bytes of one case out of the next. The plain one tests
        // a fixed scaling, the scaled one a fitted scaling, which would also have to write its
        // gain and offset.
        SensorWorld plain;
        expectRefusedUntouched(plain, false, law);
        ScaledWorld scaled;
        ASSERT_TRUE(scaled.calibration().canOptimizeScaling());
        expectRefusedUntouched(scaled, true, law);
    }
}

}  // namespace
}  // namespace vorn
