#pragma once
// What describes one sensor calibration: the kind of characteristic (a
// table of points, a straight line or a maths expression), its units and
// the pull-up conversion, read and written as Variants through one
// interface, so that the view, a stored preset and the plain holder below
// share one list of named settings.

#include "ecu/definition/FunctionTable.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorn {

enum SensorCalibrationType : int32_t {
    SensorCalibrationNone = 0,
    SensorCalibrationTable = 1,
    SensorCalibrationLinear = 2,
    SensorCalibrationFunction = 3,
};

// The kinds by name, in registration order ("Table", "Linear", "Function");
// built once, kept until exit.
class SensorCalibrationTypeNames {
public:
    static const SensorCalibrationTypeNames& instance();

    // Registration order.
    const std::vector<std::pair<String, SensorCalibrationType>>& entries() const { return m_entries; }
    // Ascending by text, as a combo box lists them.
    std::vector<std::pair<String, SensorCalibrationType>> byName() const;
    SensorCalibrationType defaultValue() const { return SensorCalibrationTable; }
    // Exact, case-sensitive.
    bool find(const String& name, SensorCalibrationType& out) const;
    String name(SensorCalibrationType value) const;

private:
    SensorCalibrationTypeNames();
    std::vector<std::pair<String, SensorCalibrationType>> m_entries;
};

// True and the kind for a registered name; false and the default (Table)
// otherwise.
bool sensorCalibrationTypeFromName(const String& text, SensorCalibrationType& out);
// Empty for an unregistered value.
String sensorCalibrationTypeName(SensorCalibrationType value);

class ISensorCalibrationSettings {
public:
    virtual RCPtr<vorncom::FunctionTable> functionTable() = 0;
    virtual Variant inputUnit() = 0;
    virtual Variant inputUnitResistance() = 0;
    virtual Variant outputUnit() = 0;
    virtual void setInputUnit(const Variant& value) = 0;
    virtual void setInputUnitResistance(const Variant& value) = 0;
    virtual void setOutputUnit(const Variant& value) = 0;
    virtual Variant table() = 0;
    virtual void setTable(const Variant& value) = 0;
    virtual SensorCalibrationType type() = 0;
    virtual void setType(SensorCalibrationType value) = 0;
    virtual Variant method() = 0;
    virtual void setMethod(const Variant& value) = 0;
    virtual Variant inputMin() = 0;
    virtual Variant inputMax() = 0;
    virtual void setInputMin(const Variant& value) = 0;
    virtual void setInputMax(const Variant& value) = 0;
    virtual Variant function() = 0;
    virtual void setFunction(const Variant& value) = 0;
    virtual Variant multiplier() = 0;
    virtual void setMultiplier(const Variant& value) = 0;
    virtual Variant offset() = 0;
    virtual void setOffset(const Variant& value) = 0;
    virtual Variant convertResistance() = 0;
    virtual void setConvertResistance(const Variant& value) = 0;

protected:
    // Implementers are destroyed through their own type.
    ~ISensorCalibrationSettings() = default;
};

// The "table" text: points as [[input,output],...]. Elements that are not
// pairs are skipped; with two points or more the table is sorted by input
// and its ranges set, with fewer it keeps what was read as it is.
RCPtr<vorncom::FunctionTable> parseSensorTableText(const String& text);
String sensorTableText(const vorncom::FunctionTable& table);

// Defaults a view applies when a stored value is null.
namespace sensor_calibration_defaults {
constexpr double kInputMin = 0.0;
constexpr double kInputMax = 10.0;
constexpr double kMultiplier = 1.0;
constexpr double kOffset = 0.0;
inline const char* const kFunction = "(1.0 * X) + 0.0";
}  // namespace sensor_calibration_defaults

// The plain holder: stores what it is given, checks nothing.
class SensorCalibrationSettings final : public ISensorCalibrationSettings {
public:
    RCPtr<vorncom::FunctionTable> functionTable() override { return m_functionTable; }
    Variant inputUnit() override { return m_inputUnit; }
    Variant inputUnitResistance() override { return m_inputUnitResistance; }
    Variant outputUnit() override { return m_outputUnit; }
    void setInputUnit(const Variant& value) override { m_inputUnit = value; }
    void setInputUnitResistance(const Variant& value) override { m_inputUnitResistance = value; }
    void setOutputUnit(const Variant& value) override { m_outputUnit = value; }
    Variant table() override { return m_table; }
    void setTable(const Variant& value) override;
    SensorCalibrationType type() override { return m_type; }
    void setType(SensorCalibrationType value) override;
    Variant method() override { return m_method; }
    void setMethod(const Variant& value) override;
    Variant inputMin() override { return m_inputMin; }
    Variant inputMax() override { return m_inputMax; }
    void setInputMin(const Variant& value) override { m_inputMin = value; }
    void setInputMax(const Variant& value) override { m_inputMax = value; }
    Variant function() override { return m_function; }
    void setFunction(const Variant& value) override { m_function = value; }
    Variant multiplier() override { return m_multiplier; }
    void setMultiplier(const Variant& value) override { m_multiplier = value; }
    Variant offset() override { return m_offset; }
    void setOffset(const Variant& value) override { m_offset = value; }
    Variant convertResistance() override { return m_convertResistance; }
    void setConvertResistance(const Variant& value) override { m_convertResistance = value; }

private:
    Variant m_inputUnit, m_inputUnitResistance, m_outputUnit, m_table;
    RCPtr<vorncom::FunctionTable> m_functionTable;
    SensorCalibrationType m_type = SensorCalibrationNone;
    Variant m_method, m_inputMin, m_inputMax, m_function, m_multiplier, m_offset, m_convertResistance;
};

// One named setting of a target, read and written through its getter and
// setter.
template <Variant (ISensorCalibrationSettings::*Getter)(),
          void (ISensorCalibrationSettings::*Setter)(const Variant&)>
void defineSensorCalibrationSetting(SettingsProperties& list, const String& key, ISensorCalibrationSettings& target) {
    ISensorCalibrationSettings* t = &target;
    list.addLambda(key, [t] { return (t->*Getter)(); }, [t](const Variant& v) { (t->*Setter)(v); });
}

// The eleven stored settings under "sensor_cal/<object>/", "method" first
// so that the kind is known before the values of one kind are applied.
String sensorCalibrationKeyPrefix(const String& objectName);
SettingsProperties sensorCalibrationSettingsList(const String& prefix, ISensorCalibrationSettings& target);

}  // namespace vorn
