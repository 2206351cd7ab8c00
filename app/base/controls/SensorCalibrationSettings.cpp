/*
 * Translates sensor characteristics between stored Variants and the forms the code works with:
 * kinds to and from names, and point tables to and from JSON text. The plain holder keeps its kind
 * and its method text in step, and builds the function table as soon as a table text is set. The
 * settings list ties stored keys to the getters and setters of one target, so loading a setting
 * runs the same conversions as a direct call.
 */
#include "app/base/controls/SensorCalibrationSettings.h"

#include <algorithm>

namespace vorn {

SensorCalibrationTypeNames::SensorCalibrationTypeNames()
    : m_entries{{String("Table"), SensorCalibrationTable},
                {String("Linear"), SensorCalibrationLinear},
                {String("Function"), SensorCalibrationFunction}} {}

const SensorCalibrationTypeNames& SensorCalibrationTypeNames::instance() {
    static const SensorCalibrationTypeNames names;
    return names;
}

std::vector<std::pair<String, SensorCalibrationType>> SensorCalibrationTypeNames::byName() const {
    std::vector<std::pair<String, SensorCalibrationType>> sorted = m_entries;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first.Cmp(b.first) < 0; });
    return sorted;
}

bool SensorCalibrationTypeNames::find(const String& name, SensorCalibrationType& out) const {
    for (const auto& [text, value] : m_entries)
        if (text == name) {
            // Written on a match only; a caller's initial value survives an unknown name.
            out = value;
            return true;
        }
    return false;
}

String SensorCalibrationTypeNames::name(SensorCalibrationType value) const {
    for (const auto& [text, v] : m_entries)
        if (v == value) return text;
    return String();
}

bool sensorCalibrationTypeFromName(const String& text, SensorCalibrationType& out) {
    const SensorCalibrationTypeNames& names = SensorCalibrationTypeNames::instance();
    if (names.find(text, out)) return true;
    // Unlike find(), this overwrites the output on failure too, so an unknown name yields Table
    // here but None in setMethod().
    out = names.defaultValue();
    return false;
}

String sensorCalibrationTypeName(SensorCalibrationType value) {
    return SensorCalibrationTypeNames::instance().name(value);
}

RCPtr<vorncom::FunctionTable> parseSensorTableText(const String& text) {
    RCPtr<vorncom::FunctionTable> table(new vorncom::FunctionTable());
    bool ok = false;
    const Variant parsed = Variant::parseJson(text, &ok);
    // A text that is no JSON array gives an empty table, not a null pointer, so callers can read
    // its entries without a check.
    if (!ok || parsed.type() != Variant::Array) return table;
    for (const Variant& element : parsed.asArray()) {
        if (element.type() != Variant::Array || element.asArray().size() != 2) continue;
        bool keyOk = false, valueOk = false;
        const double key = element.asArray()[0].toDouble(&keyOk);
        const double value = element.asArray()[1].toDouble(&valueOk);
        // A bad element is dropped and reading goes on: [[3,30],[1],[1,10]] keeps (3,30) and
        // (1,10), which the sort below turns into (1,10), (3,30).
        if (!keyOk || !valueOk) continue;
        table->entries.push_back({vorncom::Var(key), vorncom::Var(value)});
    }
    if (table->entries.size() >= 2) {
        table->sort();
        table->updateRanges();
    }
    return table;
}

String sensorTableText(const vorncom::FunctionTable& table) {
    VariantArray points;
    points.reserve(table.entries.size());
    // Points are written in the order the entries have, in the shape parseSensorTableText() reads.
    for (const vorncom::FunctionTable::Entry& entry : table.entries)
        points.push_back(Variant(VariantArray{Variant(entry.key.toDouble()), Variant(entry.value.toDouble())}));
    return Variant(points).toJson();
}

void SensorCalibrationSettings::setTable(const Variant& value) {
    // The text is kept as given, so table() returns skipped elements too, while functionTable()
    // holds the points that could be read.
    m_table = value;
    m_functionTable = parseSensorTableText(value.toString());
}

void SensorCalibrationSettings::setType(SensorCalibrationType value) {
    m_type = value;
    // None has no registered name, so setting it leaves an empty method text.
    m_method = Variant(sensorCalibrationTypeName(value));
}

void SensorCalibrationSettings::setMethod(const Variant& value) {
    m_method = value;
    SensorCalibrationType type = SensorCalibrationNone;
    // A known name goes through setType(), which sets kind and text together. An unknown one keeps
    // its text and gets the kind None, so the stored method is not lost when the settings are
    // written back.
    if (SensorCalibrationTypeNames::instance().find(value.toString(), type))
        setType(type);
    else
        m_type = SensorCalibrationNone;
}

String sensorCalibrationKeyPrefix(const String& objectName) { return String("sensor_cal/") + objectName + "/"; }

SettingsProperties sensorCalibrationSettingsList(const String& prefix, ISensorCalibrationSettings& target) {
    using S = ISensorCalibrationSettings;
    // The entries hold a pointer to the target, which must outlive the list. The prefix is joined
    // as it is and needs its closing slash: "sensor_cal/map/" gives "sensor_cal/map/method".
    SettingsProperties list;
    defineSensorCalibrationSetting<&S::method, &S::setMethod>(list, prefix + "method", target);
    defineSensorCalibrationSetting<&S::inputUnit, &S::setInputUnit>(list, prefix + "input_unit", target);
    defineSensorCalibrationSetting<&S::inputUnitResistance, &S::setInputUnitResistance>(
        list, prefix + "input_unit_resistance", target);
    defineSensorCalibrationSetting<&S::outputUnit, &S::setOutputUnit>(list, prefix + "output_unit", target);
    defineSensorCalibrationSetting<&S::table, &S::setTable>(list, prefix + "table", target);
    defineSensorCalibrationSetting<&S::inputMin, &S::setInputMin>(list, prefix + "input_min", target);
    defineSensorCalibrationSetting<&S::inputMax, &S::setInputMax>(list, prefix + "input_max", target);
    defineSensorCalibrationSetting<&S::function, &S::setFunction>(list, prefix + "function", target);
    defineSensorCalibrationSetting<&S::multiplier, &S::setMultiplier>(list, prefix + "multiplier", target);
    defineSensorCalibrationSetting<&S::offset, &S::setOffset>(list, prefix + "offset", target);
    defineSensorCalibrationSetting<&S::convertResistance, &S::setConvertResistance>(
        list, prefix + "convert_resistance", target);
    return list;
}

}  // namespace vorn
