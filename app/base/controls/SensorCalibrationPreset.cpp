/*
 * Keeps a preset's settings as a map that loads from and saves to one JSON object text, and
 * derives the choices of a preset combo. Text enters through fromJson(), setValue() and value()
 * work on the map, and toJson() writes it back.
 */
#include "app/base/controls/SensorCalibrationPreset.h"

#include "framework/core/Archive.h"

#include <map>

namespace vorn {

bool SensorCalibrationPresetData::setValue(const String& key, const Variant& value) {
    if (value.type() == Variant::Null) {
        // The result tells whether a value was stored anew, so a null reports false even when it
        // removed a key.
        m_values.erase(key);
        return false;
    }
    const auto it = m_values.find(key);
    if (it != m_values.end() && it->second == value) return false;
    m_values[key] = value;
    return true;
}

Variant SensorCalibrationPresetData::value(const String& key, const Variant& defaultValue) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? defaultValue : it->second;
}

void SensorCalibrationPresetData::fromJson(const String& text) {
    if (text.IsEmpty()) return;
    bool ok = false;
    // Parsed into a local first: a text that fails leaves the stored values as they were, and
    // success replaces them whole without merging.
    VariantMap read = Variant::parseJsonObject(text, &ok);
    if (!ok) throw ArchiveException(String("SensorCalibrationPresetData: Failed to parse JSON"));
    m_values = std::move(read);
}

String SensorCalibrationPresetData::toJson() const {
    bool ok = false;
    const String text = Variant(m_values).toJson(&ok);
    if (!ok) throw ArchiveException(String("SensorCalibrationPresetData: Failed to serialize to JSON"));
    return text;
}

SensorCalibrationPresetModelTraits::SensorCalibrationPresetModelTraits() {
    auto& column = addColumn(String("Name"));
    column.displayTextFunction = [](const SensorCalibrationPresetPtr& p) { return p ? p->name : String(); };
}

std::vector<SensorCalibrationPresetPtr> sensorPresetChoices(const std::vector<SensorCalibrationPresetPtr>& kept,
                                                            const SensorCalibrationPresetPtr& blank) {
    // std::map over String orders by code points, the case-sensitive order.
    std::map<String, SensorCalibrationPresetPtr> byName;
    // A later preset overwrites an earlier one of its name: kept "A", "B", "A" gives the blank,
    // the second "A", then "B".
    for (const SensorCalibrationPresetPtr& p : kept)
        if (p) byName[p->name] = p;
    std::vector<SensorCalibrationPresetPtr> out{blank};
    for (const auto& [name, p] : byName) out.push_back(p);
    return out;
}

}  // namespace vorn
