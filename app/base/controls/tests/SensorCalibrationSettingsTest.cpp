/*
 * Checks the settings that describe a sensor calibration, from single values up to a whole save
 * and load. The calibration kind and its method text are two views of one setting, so the tests
 * set one and read the other. The table is kept both as the text given and as a parsed function
 * table, which the tests compare as plain pairs of numbers. The last test binds a list of named
 * properties to one settings object, saves it to an in-memory store and loads that store into a
 * second object.
 */
#include "app/base/controls/SensorCalibrationSettings.h"

#include "framework/testsupport/MemorySettings.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vorn {
namespace {

using Points = std::vector<std::pair<double, double>>;

// A null table gives no points, just as an empty one does, so the cases with unreadable text need
// not tell the two apart.
Points pointsOf(const RCPtr<vorncom::FunctionTable>& table) {
    Points out;
    if (table)
        for (const auto& e : table->entries) out.emplace_back(e.key.toDouble(), e.value.toDouble());
    return out;
}

TEST(SensorCalibrationSettings, KindsAndMethodTextsMapBothWaysAndUnknownNamesFallBack) {
    SensorCalibrationSettings settings;
    settings.setType(SensorCalibrationLinear);
    EXPECT_EQ(settings.method().toString(), "Linear");
    settings.setMethod(Variant(String("Function")));
    EXPECT_EQ(settings.type(), SensorCalibrationFunction);
    EXPECT_EQ(settings.method().toString(), "Function");
    settings.setMethod(Variant(String("linear")));
    EXPECT_EQ(settings.type(), SensorCalibrationNone) << "names are matched with their case";
    EXPECT_EQ(settings.method().toString(), "linear") << "and an unknown one is kept as given";
    // 7 is outside the named kinds, so there is no name to give and the method text becomes empty.
    settings.setType(SensorCalibrationType(7));
    EXPECT_EQ(settings.method().toString(), "");

    // Starting from None, a value the lookup does not give for either name, shows that it writes
    // its result even when it returns false.
    SensorCalibrationType found = SensorCalibrationNone;
    EXPECT_TRUE(sensorCalibrationTypeFromName("Function", found));
    EXPECT_EQ(found, SensorCalibrationFunction);
    EXPECT_FALSE(sensorCalibrationTypeFromName("Spline", found));
    EXPECT_EQ(found, SensorCalibrationTable) << "an unknown name gives the default";
    EXPECT_EQ(sensorCalibrationTypeName(SensorCalibrationTable), "Table");

    std::vector<String> listed;
    // byName walks the names in alphabetical order, whatever the numeric order of the kinds.
    for (const auto& [name, value] : SensorCalibrationTypeNames::instance().byName()) listed.push_back(name);
    EXPECT_EQ(listed, (std::vector<String>{"Function", "Linear", "Table"}));
    EXPECT_EQ(SensorCalibrationTypeNames::instance().defaultValue(), SensorCalibrationTable);
}

TEST(SensorCalibrationSettings, TheTableTextKeepsPairsSortsAtTwoPointsAndWritesBack) {
    struct Case {
        const char* text;
        Points points;
    };
    // A row counts only with exactly two entries, so [3] and [1,2,3] are dropped while their
    // neighbours stay. The points left are ordered by key: [5,6] and [0.5,-40] come out with 0.5
    // first. In the last case the row with a text as its key adds no point of its own, and two
    // remain.
    const Case cases[] = {
        {"[[3,4],[1,2]]", {{1, 2}, {3, 4}}},
        {"[[1,2],[3]]", {{1, 2}}},
        {"[[5,6],[1,2,3],[0.5,-40]]", {{0.5, -40}, {5, 6}}},
        {"[[4,1],[2]]", {{4, 1}}},
        {"not a list", {}},
        {"", {}},
        {"[[\"a\",1],[2,3],[0,1]]", {{0, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each text keeps the table of one case from showing up in the next.
        SensorCalibrationSettings settings;
        settings.setTable(Variant(String(c.text)));
        EXPECT_EQ(settings.table().toString(), c.text) << "the text is kept as given";
        EXPECT_EQ(pointsOf(settings.functionTable()), c.points);
    }

    SensorCalibrationSettings settings;
    // The keys are given in falling order, so the smallest and largest key below can't simply be
    // the first and last ones written.
    settings.setTable(Variant(String("[[4.5,-40],[0.5,120]]")));
    ASSERT_EQ(settings.functionTable()->entries.size(), 2u);
    EXPECT_EQ(settings.functionTable()->minKey().toDouble(), 0.5) << "two points set the ranges";
    EXPECT_EQ(settings.functionTable()->maxKey().toDouble(), 4.5);
    // The written text is parsed again and compared as points, so the test does not depend on how
    // numbers are formatted, only on there being no blanks.
    const String written = sensorTableText(*settings.functionTable());
    EXPECT_EQ(written.Find(' '), wxNOT_FOUND);
    EXPECT_EQ(pointsOf(parseSensorTableText(written)), (Points{{0.5, 120}, {4.5, -40}}));
}

TEST(SensorCalibrationSettings, TheNamedListStoresElevenKeysMethodFirstAndLoadsOnlyWhatAStoreHolds) {
    // The table and the function are left unset on purpose: their null values are what the load at
    // the end must skip.
    SensorCalibrationSettings source;
    source.setMethod(Variant(String("Linear")));
    source.setInputUnit(Variant(String("voltage:V:")));
    source.setOutputUnit(Variant(String("temperature:degC:")));
    source.setInputMin(Variant(0.5));
    source.setInputMax(Variant(4.5));
    source.setMultiplier(Variant(2.0));
    source.setOffset(Variant(1.0));
    source.setConvertResistance(Variant(false));

    const String prefix = sensorCalibrationKeyPrefix("Coolant Sensor");
    EXPECT_EQ(prefix, "sensor_cal/Coolant Sensor/");
    // The list works on the settings object it was made for: save reads from it and load writes
    // into it, so that object has to outlive the list.
    SettingsProperties list = sensorCalibrationSettingsList(prefix, source);
    std::vector<String> keys;
    for (const auto& property : list) keys.push_back(property->key);
    EXPECT_EQ(keys, (std::vector<String>{prefix + "method", prefix + "input_unit", prefix + "input_unit_resistance",
                                         prefix + "output_unit", prefix + "table", prefix + "input_min",
                                         prefix + "input_max", prefix + "function", prefix + "multiplier",
                                         prefix + "offset", prefix + "convert_resistance"}));
    testing_support::MemorySettings store;
    list.save(store);
    EXPECT_EQ(store.value(prefix + "multiplier", Variant()).toDouble(), 2.0);
    // This makes two different gaps in the store: input_min has no key at all, while function was
    // saved from a source that never had one.
    store.remove(prefix + "input_min");

    SensorCalibrationSettings target;
    // Both values differ from what the source holds, so it shows if the load overwrites them.
    target.setInputMin(Variant(-7.0));
    target.setFunction(Variant(String("x * x")));
    SettingsProperties targetList = sensorCalibrationSettingsList(prefix, target);
    targetList.load(store);
    EXPECT_EQ(target.type(), SensorCalibrationLinear);
    EXPECT_EQ(target.inputMin().toDouble(), -7.0) << "a key the store lacks keeps the old value";
    EXPECT_EQ(target.inputMax().toDouble(), 4.5);
    EXPECT_EQ(target.offset().toDouble(), 1.0);
    EXPECT_EQ(target.inputUnit().toString(), "voltage:V:");
    EXPECT_EQ(target.function().toString(), "x * x") << "a null stored value is not applied";
}

}  // namespace
}  // namespace vorn
