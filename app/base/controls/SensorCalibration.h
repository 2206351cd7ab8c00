#pragma once
// Turns a sensor characteristic into the contents of a sensor table: units
// converted (a resistance read through a pull-up first becomes a voltage),
// the characteristic resampled onto the table's axis, the table's output
// scaling optionally fitted again with the items that share it rescaled,
// the points written and their error against what the data types can hold
// checked. One short-lived object per apply or preset comparison.

#include "app/base/controls/SensorCalibrationSettings.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/units/UnitId.h"
#include "logdata/maths/MathCompiler.h"

#include <memory>
#include <vector>

namespace vorn::units {
class UnitsModel;
}
namespace vorncom {
class Calibration;
class ICalibration;
class MetaObject;
class Table;
class UserScalar;
}  // namespace vorncom
namespace yev {
class MathProgram;
class MathVM;
}  // namespace yev

namespace vorn {

struct SensorTablePoint {
    vorncom::Var axis;   // in axis units
    vorncom::Var value;  // in table units; type 0 is empty
};

// The headroom at one end of the output range; all zero is none.
struct SensorMargin {
    double value = 0.0;
    bool percent = false;
    bool outputUnits = false;

    bool isNone() const { return value == 0.0; }
    // "5%", "2.5" (output units), "0x10", "$10", "10h", "0b101", "16" (raw);
    // throws vorn::Exception "Invalid sensor margin: <text>" when nothing reads.
    static SensorMargin parse(const String& text);
};

struct SensorCalibrationResult {
    bool ok = true;
    String message;
    static SensorCalibrationResult success() { return {}; }
    static SensorCalibrationResult failure(const String& message) { return {false, message}; }
};

// The Function characteristic on the log maths language: one program per
// text, its input the first of "x" and "$1" it reads ("X" counts as "x").
class SensorCalibrationMathData {
public:
    SensorCalibrationMathData();
    ~SensorCalibrationMathData();
    SensorCalibrationMathData(const SensorCalibrationMathData&) = delete;
    SensorCalibrationMathData& operator=(const SensorCalibrationMathData&) = delete;

    yev::MathCompileResult compile(const String& text);
    // x itself without a program; NaN for a result that is not a number or
    // a run the machine refuses.
    double evaluate(double x);
    bool hasProgram() const { return bool(m_program); }
    int inputIndex() const { return m_inputIndex; }

private:
    std::unique_ptr<yev::MathProgram> m_program;
    std::unique_ptr<yev::MathVM> m_vm;
    int m_inputIndex = -1;
};

class SensorCalibration {
public:
    struct Fit {
        bool ok = false;
        vorncom::Var multiplier, offset;
        String message;
    };

    // Throws vorn::Exception "SensorCalibration: sensor_table is null" for
    // no table. cal null: the definition's attached calibration.
    SensorCalibration(vorncom::Table* table, std::shared_ptr<const units::UnitsModel> units,
                      vorncom::ICalibration* cal = nullptr);
    ~SensorCalibration();

    // ---- configuration ----
    void setFunctionTable(const RCPtr<vorncom::FunctionTable>& table);
    void setInputUnit(const units::UnitID& unit);
    void setOutputUnit(const units::UnitID& unit);

    vorncom::MetaObject* outputChannel = nullptr;
    vorncom::MetaObject* outputChannel2 = nullptr;
    bool interpolateOutput = true;
    bool optimizeScaling = true;
    SensorMargin lowerHeadroom, upperHeadroom;
    double acceptableAxisError = 5.0;
    double acceptableTableError = 5.0;
    bool pullup = false;
    double pullupResistance = 0.0;
    std::vector<vorncom::MetaObject*> dependents;

    // ---- conversions ----
    vorncom::Var inputToAxis(const vorncom::Var& x);
    vorncom::Var axisToInput(const vorncom::Var& y);
    vorncom::Var inputLowOnAxis() { return inputToAxis(m_inputLow); }
    vorncom::Var inputHighOnAxis() { return inputToAxis(m_inputHigh); }
    bool inputConversionValid();
    bool outputConversionValid() const { return m_outputConversionValid; }

    // ---- computation and writing ----
    // The points the table would get. An axis counted, started and stepped
    // by options needs them set first for its sites: Write sets them (Apply
    // does), Compare leaves the calibration alone and notes whether they
    // would change (a point's axis then reads the options as they are).
    enum class AxisOptions { Compare, Write };
    SensorCalibrationResult computePoints(AxisOptions options = AxisOptions::Compare);
    bool canOptimizeScaling() const;
    Fit computeScaling();
    std::vector<vorncom::MetaObject*> itemsToRescale();
    SensorCalibrationResult optimizeScalingNow();
    SensorCalibrationResult apply();
    bool differsFromCalibration();

    const std::vector<SensorTablePoint>& points() const { return m_points; }
    double supplyVoltage() const { return m_supplyVoltage; }

private:
    void setUpInputConversion();
    void applyHeadroom(vorncom::Var& rawLow, vorncom::Var& rawHigh, const vorncom::Var& outLow,
                       const vorncom::Var& outHigh) const;
    vorncom::Calibration& scratch();
    void copyRawInto(const vorncom::MetaObject& object, vorncom::ICalibration& target, int depth);
    bool inRegions(const vorncom::MetaObject& object) const;
    bool scalingDiffers(const Fit& fit) const;

    vorncom::Table* m_table;
    std::shared_ptr<const units::UnitsModel> m_units;
    vorncom::ICalibration* m_cal;
    units::UnitID m_inputUnit, m_outputUnit, m_axisUnit, m_tableUnit;
    RCPtr<vorncom::FunctionTable> m_functionTable;
    vorncom::UserScalar* m_userScalar = nullptr;
    vorncom::MetaObject* m_scalarMultiplier = nullptr;
    vorncom::MetaObject* m_scalarOffset = nullptr;
    vorncom::RationalFunction m_scaling;
    vorncom::Var m_zeroValue;
    LinearTransform m_inputConversion, m_outputConversion, m_voltageConversion;
    bool m_inputConversionDirty = true;
    bool m_inputConversionValid = true;
    bool m_outputConversionValid = true;
    const double m_supplyVoltage = 5.0;
    vorncom::Var m_inputLow, m_inputHigh, m_outputLow, m_outputHigh;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_scratch;
    std::vector<SensorTablePoint> m_points;
    bool m_axisOptionsDiffer = false;
};

// The characteristic of the Linear and Function kinds over n sites:
// x_i = lo + i / (n - 1) x (hi - lo), y_i = x_i x multiplier + offset, or
// the compiled function of x_i (a text that does not compile throws
// "Error in maths script: <message>").
RCPtr<vorncom::FunctionTable> linearCharacteristic(int n, double lo, double hi, double multiplier, double offset);
RCPtr<vorncom::FunctionTable> functionCharacteristic(int n, double lo, double hi, const String& text);

}  // namespace vorn
