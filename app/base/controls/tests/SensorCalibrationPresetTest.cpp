// Sensor presets without a window: the data store's keys and JSON texts,
// and the list a preset combo shows.
#include "app/base/controls/SensorCalibrationPreset.h"

#include "framework/core/Archive.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

// The strings are copied into a shared preset, since the code under test passes presets around as
// shared pointers.
SensorCalibrationPresetPtr preset(const char* name, const char* data) {
    return std::make_shared<SensorCalibrationPreset>(SensorCalibrationPreset{String(name), String(data)});
}

// Joining name and data into one text lets a single comparison check both the order of a list and
// which of two equal names survived.
std::vector<String> namesAndData(const std::vector<SensorCalibrationPresetPtr>& list) {
    std::vector<String> out;
    for (const auto& p : list) out.push_back(p->name + "=" + p->data);
    return out;
}

TEST(SensorCalibrationPresetData, KeysAreStoredRemovedByNullAndWrittenInKeyOrder) {
    SensorCalibrationPresetData data;
    // setValue answers whether the store changed, so writing the same text a second time gives
    // false.
    EXPECT_TRUE(data.setValue(String("sensor_cal/T/method"), Variant(String("Linear"))));
    EXPECT_FALSE(data.setValue(String("sensor_cal/T/method"), Variant(String("Linear")))) << "unchanged";
    EXPECT_TRUE(data.setValue(String("sensor_cal/T/convert_resistance"), Variant(false)));
    EXPECT_TRUE(data.setValue(String("sensor_cal/T/input_max"), Variant(10.5)));
    // Setting a null value leaves no entry under the key: the lookup falls back to the caller's
    // default "none", and the key is missing from the JSON below.
    data.setValue(String("sensor_cal/T/table"), Variant());
    EXPECT_EQ(data.value(String("sensor_cal/T/table"), Variant(String("none"))).toString(), String("none"));
    // "method" went in first but is written last, because the text follows the order of the keys
    // and not of the calls.
    const String text = data.toJson();
    EXPECT_EQ(text, String("{\"sensor_cal/T/convert_resistance\":false,\"sensor_cal/T/input_max\":10.5,"
                           "\"sensor_cal/T/method\":\"Linear\"}"));

    SensorCalibrationPresetData back;
    back.fromJson(text);
    EXPECT_EQ(back.toJson(), text) << "the same description gives the same text";
    EXPECT_EQ(back.value(String("sensor_cal/T/convert_resistance")).toBool(), false);
    EXPECT_DOUBLE_EQ(back.value(String("sensor_cal/T/input_max")).toDouble(), 10.5);
    // Of the three keys read back, removing one leaves two.
    back.remove(String("sensor_cal/T/method"));
    EXPECT_EQ(back.values().size(), 2u);
}

TEST(SensorCalibrationPresetData, TextThatIsNotAnObjectIsRefused) {
    SensorCalibrationPresetData data;
    data.fromJson(String());
    EXPECT_TRUE(data.isEmpty()) << "an empty text reads nothing";
    // The first text is valid JSON but an array, the other two do not parse at all; all three end
    // in the same message.
    for (const char* text : {"[1,2]", "not json", "{\"a\":"}) {
        SCOPED_TRACE(text);
        try {
            data.fromJson(String(text));
            ADD_FAILURE() << "accepted";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.message(), String("SensorCalibrationPresetData: Failed to parse JSON"));
        }
    }
}

TEST(SensorPresetChoices, TheBlankEntryComesFirstThenNamesInOrderTheLastOfEachName) {
    const SensorCalibrationPresetPtr blank = preset("", "");
    // "a" comes twice and the later data "4" wins, while "B" and "b" count as two names. Capitals
    // sort before small letters, hence B, a, b in the result.
    const std::vector<SensorCalibrationPresetPtr> kept{preset("b", "1"), preset("a", "2"), preset("B", "3"),
                                                       preset("a", "4")};
    EXPECT_EQ(namesAndData(sensorPresetChoices(kept, blank)),
              (std::vector<String>{String("="), String("B=3"), String("a=4"), String("b=1")}));
    // This compares pointers: with nothing kept, the list still starts with the very blank preset
    // that was passed in.
    EXPECT_EQ(sensorPresetChoices({}, blank).front(), blank);
}

}  // namespace
}  // namespace vorn
