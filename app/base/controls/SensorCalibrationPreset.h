#pragma once
// Named sensor descriptions kept with a layout: a preset holds the view's
// settings as one JSON object text, so that two descriptions compare as
// texts. The data form reads and writes that object as a settings store;
// the list a preset combo shows is derived from the presets in the order
// they were kept.

#include "framework/core/ListModel.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <memory>
#include <vector>

namespace vorn {

struct SensorCalibrationPreset {
    String name;
    // The description as a JSON object; empty for the blank preset.
    String data;
};
using SensorCalibrationPresetPtr = std::shared_ptr<SensorCalibrationPreset>;

// A settings store over an ordered map: a null removes its key.
class SensorCalibrationPresetData final : public ISettings {
public:
    bool setValue(const String& key, const Variant& value) override;
    Variant value(const String& key, const Variant& defaultValue = Variant()) const override;
    void remove(const String& key) override { m_values.erase(key); }

    // An empty text reads nothing; a text that is not a JSON object throws
    // vorn::ArchiveException "SensorCalibrationPresetData: Failed to parse JSON".
    void fromJson(const String& text);
    // The keys in ascending order; throws vorn::ArchiveException
    // "SensorCalibrationPresetData: Failed to serialize to JSON" when a value
    // has no JSON form.
    String toJson() const;
    bool isEmpty() const { return m_values.empty(); }
    void clear() { m_values.clear(); }
    const VariantMap& values() const { return m_values; }

private:
    VariantMap m_values;
};

struct SensorCalibrationPresetModelTraits
    : FieldTraits<SensorCalibrationPresetModelTraits, SensorCalibrationPresetPtr> {
    SensorCalibrationPresetModelTraits();
};
using SensorCalibrationPresetModel = DequeModel<SensorCalibrationPresetPtr, SensorCalibrationPresetModelTraits>;

// The blank preset first, then one preset per distinct name ascending by
// name (case-sensitive), the last kept of each name.
std::vector<SensorCalibrationPresetPtr> sensorPresetChoices(const std::vector<SensorCalibrationPresetPtr>& kept,
                                                            const SensorCalibrationPresetPtr& blank);

}  // namespace vorn
