/*
 * Runs the correction of a base map from logged readings end to end, along with the settings that
 * steer it. A log map's model creates its CorrectionSettings on first request, and LogMapCorrector
 * combines them with the logged cells to give an error, a correction and a new base value per
 * site. The apply step then writes the fuel map, scaled by a WeightedSelection, and can clear the
 * readings it used. Fixture helpers take x before y while ModelIndex takes the row first, so (2,
 * 1) in one is ModelIndex(1, 2) in the other.
 */
#include "app/base/browser/CorrectionSettings.h"
#include "app/base/tables/LogMapCorrector.h"
#include "app/base/tables/WeightedSelection.h"

#include "app/base/tables/tests/TablesFixture.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::Var;

namespace {

// Undefined maps to a number far from every expected value, so a missing result cannot pass for a
// computed 0.
double valueOf(const Var& v) { return v.isDefined() ? v.toDouble() : -999.0; }

}  // namespace

TEST(CorrectionSettings, PropertiesCarryTheirKeysLabelsAndDefaults) {
    CorrectionSettings settings;
    vorn::PropertyModel& model = settings.propertyModel();
    struct Row {
        const wchar_t* key;
        const wchar_t* label;
        const wchar_t* value;
    } const rows[] = {
        {L"preview", L"Preview", L"1"},
        {L"selected_only", L"Selected Sites Only", L"1"},
        {L"interpolate_missing", L"Interpolate Missing Sites", L"1"},
        {L"reset_applied_sites", L"Reset Applied Sites", L"1"},
        {L"weight_limit", L"Weight >", L"0"},
        {L"error_as_percent", L"Error as Percentage", L"1"},
        {L"multiplier", L"Multiplier", L"-1"},
        {L"adjust_by_percent", L"Adjust by Percentage", L"1"},
    };
    for (const Row& r : rows) {
        vorn::Property* p = model.findProperty(vorn::String(r.key));
        ASSERT_NE(p, nullptr) << vorn::String(r.key);
        EXPECT_EQ(p->label(), vorn::String(r.label));
        EXPECT_EQ(p->valueText(), vorn::String(r.value)) << vorn::String(r.key);
        EXPECT_FALSE(p->helpText().IsEmpty());
    }
    EXPECT_NE(model.findProperty(vorn::String(L"multiplier"))->helpText().Find(L"inverted feedback"), wxNOT_FOUND);
    EXPECT_NE(model.findProperty(vorn::String(L"sites")), nullptr);
    EXPECT_NE(model.findProperty(vorn::String(L"correction")), nullptr);

    // Editing through the property reaches the field and tells the listeners.
    int told = 0;
    // Counts notifications, so the edit below has to emit exactly once as well as reach the typed
    // field.
    vorn::SignalConnection c = settings.changed.connect([&] { ++told; });
    model.findProperty(vorn::String(L"multiplier"))->setValue(vorn::String(L"-0.5"));
    EXPECT_DOUBLE_EQ(settings.multiplier(), -0.5);
    EXPECT_EQ(told, 1);
}

TEST(CorrectionSettings, DefaultsFollowTheLogMapsNameAndAttributes) {
    TablesWorld world;
    CorrectionSettings* oxygen = world.model(world.oxygen)->correctionSettings();
    ASSERT_NE(oxygen, nullptr);
    EXPECT_DOUBLE_EQ(oxygen->multiplier(), -0.01);
    EXPECT_FALSE(oxygen->errorAsPercent());
    EXPECT_FALSE(oxygen->errorAsPercentEnabled());
    // The setter is refused here because the property is disabled for this map, which is why the
    // tests that switch the error mode work on the lambda map.
    oxygen->setErrorAsPercent(true);
    EXPECT_FALSE(oxygen->errorAsPercent()) << "a disabled property keeps its value";
    vorn::Property* percent = oxygen->propertyModel().findProperty(vorn::String(L"error_as_percent"));
    EXPECT_FALSE(percent->isEnabled());

    CorrectionSettings* lambda = world.model(world.lambda)->correctionSettings();
    ASSERT_NE(lambda, nullptr);
    EXPECT_EQ(world.model(world.lambda)->correctionSettings(), lambda) << "made once";
    EXPECT_DOUBLE_EQ(lambda->multiplier(), -1.0);
    EXPECT_TRUE(lambda->errorAsPercent());
    EXPECT_EQ(world.model(world.fuel)->correctionSettings(), nullptr) << "only log maps have them";

    // The settings object already exists at this point, so these attributes take effect through
    // resetDefaults. The third text is no boolean and covers the path where parsing fails.
    world.lambda->setAttribute(vorn::String(L"correction_mul"), vorn::String(L"-0.25"));
    world.lambda->setAttribute(vorn::String(L"adjust_by_percentage"), vorn::String(L"false"));
    world.lambda->setAttribute(vorn::String(L"error_as_percentage"), vorn::String(L"perhaps"));
    // A limit other than the default shows that a reset also restores a field for which no
    // attribute was set. The count is read after this setter, so a notification from it is not
    // mistaken for one from the reset.
    lambda->setWeightLimit(4.0);
    const int before = lambda->changeCount();
    lambda->resetDefaults(world.lambda);
    EXPECT_EQ(lambda->changeCount(), before + 1) << "one notification";
    EXPECT_DOUBLE_EQ(lambda->multiplier(), -0.25);
    EXPECT_FALSE(lambda->adjustByPercent());
    EXPECT_TRUE(lambda->errorAsPercent()) << "an attribute that does not parse leaves the field";
    EXPECT_DOUBLE_EQ(lambda->weightLimit(), 0.0);
}

TEST(LogMapCorrector, ErrorsCorrectionsAndNewBaseValuesPerSite) {
    // With target 1.00 and reading 1.05 the error is 1.00 - 1.05 = -0.05, divided by the target in
    // percentage mode, which changes nothing for a target of 1. The default multiplier -1 turns it
    // into a correction of 0.05. Applied as a percentage to base 10 that gives 10 + 10 * 0.05 =
    // 10.5, applied as an absolute amount 10.05. A zero target cannot be divided by, so error and
    // correction are a defined 0 and the base stays.
    struct Case {
        const char* what;
        bool errorAsPercent, adjustByPercent;
        double target, reading, base;
        double error, correction, newValue;
    } const cases[] = {
        {"percentage error, percentage change", true, true, 1.00, 1.05, 10.0, -0.05, 0.05, 10.5},
        {"absolute error, absolute change", false, false, 1.00, 1.05, 10.0, -0.05, 0.05, 10.05},
        {"a target of 0 gives no error", true, true, 0.0, 1.05, 10.0, 0.0, 0.0, 10.0},
    };
    for (const Case& c : cases) {
        TablesWorld world;
        IMetaObjectModel* model = world.model(world.lambda);
        CorrectionSettings* settings = model->correctionSettings();
        settings->setErrorAsPercent(c.errorAsPercent);
        settings->setAdjustByPercent(c.adjustByPercent);
        world.setFuelReal(2, 1, c.base);
        world.logCell(world.lambda, 2, 1, float(c.reading), 3.0f, c.target);
        LogMapCorrector corrector(settings, model);
        ASSERT_TRUE(corrector.isReady()) << c.what;
        const ModelIndex site(1, 2);
        // The reading is stored as a float, and 1.05f is off by about 5e-8. Multiplied by the base
        // of 10 that stays just inside the tolerance of 1e-6.
        EXPECT_NEAR(valueOf(corrector.targetError(site)), c.error, 1e-6) << c.what;
        EXPECT_NEAR(valueOf(corrector.absoluteCorrection(site)), c.correction, 1e-6) << c.what;
        EXPECT_NEAR(valueOf(corrector.newBaseValue(site, 1.0)), c.newValue, 1e-6) << c.what;
        EXPECT_FALSE(corrector.targetError(ModelIndex(0, 0)).isDefined()) << "a site without readings";
    }
}

TEST(LogMapCorrector, ApplyScalesBySelectionWeightAndSkipsLightSites) {
    TablesWorld world;
    IMetaObjectModel* model = world.model(world.lambda);
    CorrectionSettings* settings = model->correctionSettings();
    settings->setWeightLimit(2.0);
    // The light site must stay without a reading here, not take one from
    // its neighbours.
    settings->setInterpolateMissing(false);
    // Four logged sites around (1.5, 2.5); one of them below the weight limit.
    for (int y = 1; y <= 2; ++y)
        for (int x = 2; x <= 3; ++x) {
            world.setFuelReal(x, y, 40.0);
            world.logCell(world.lambda, x, y, 1.05f, (x == 3 && y == 2) ? 1.5f : 3.0f, 1.0);
        }
    world.setFuelReal(5, 5, 40.0);
    world.logCell(world.lambda, 5, 5, 1.05f, 3.0f, 1.0);  // outside the selection
    WeightedSelection selection;
    selection.resize(16, 12);
    // The point lies midway between columns 2 and 3 and rows 1 and 2, so each of the four sites
    // gets 0.5 * 0.5.
    selection.setFollowPoint(2.5, 1.5);  // weight 0.25 on each of the four
    ASSERT_FLOAT_EQ(selection.weightAt(1, 2), 0.25f);

    LogMapCorrector corrector(settings, model);
    EXPECT_FALSE(corrector.reading(ModelIndex(2, 3)).isDefined()) << "weight 1.5 is not above 2";
    int deliveries = 0;
    vorn::SignalConnection c =
        world.ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++deliveries; });
    // Four sites are selected, but the one at column 3, row 2 has no usable reading, which leaves
    // three. Each moves by 40 * 0.05 * 0.25 = 0.5.
    EXPECT_EQ(corrector.apply(&selection), 3);
    EXPECT_EQ(deliveries, 1) << "one change batch";
    EXPECT_NEAR(world.fuelReal(2, 1), 40.5, 1e-9) << "a quarter of the change (2.0)";
    EXPECT_NEAR(world.fuelReal(3, 1), 40.5, 1e-9);
    EXPECT_NEAR(world.fuelReal(2, 2), 40.5, 1e-9);
    EXPECT_NEAR(world.fuelReal(3, 2), 40.0, 1e-9) << "below the weight limit";
    EXPECT_NEAR(world.fuelReal(5, 5), 40.0, 1e-9) << "weight 0 in the selection";
    // Applied sites lose their readings; the others keep them.
    float value = -1.0f;
    int count = -1;
    ASSERT_TRUE(world.ecu.getLogMapCell(world.lambda, 2, 1, &value, &count, nullptr));
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(count, 0);
    ASSERT_TRUE(world.ecu.getLogMapCell(world.lambda, 5, 5, &value, &count, nullptr));
    EXPECT_FLOAT_EQ(value, 1.05f);

    // Without "Selected Sites Only" every site with a reading takes all of it.
    settings->setSelectedOnly(false);
    settings->setResetAppliedSites(false);
    // The three sites written before lost their readings and the light one is still under the
    // limit, so column 5, row 5 alone remains. It takes the full change of 40 * 0.05 = 2.
    EXPECT_EQ(corrector.apply(&selection), 1);
    EXPECT_NEAR(world.fuelReal(5, 5), 42.0, 1e-9);
}

TEST(CorrectionSettings, TheModelArchivesThemOnceTheyExist) {
    // The element sits in a block of its own so that it is closed before the archive is turned
    // into text.
    auto saved = [](IMetaObjectModel* model) {
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            vorn::ArchiveElement element(archive, L"data");
            model->serializeData(archive);
        }
        vorn::String text;
        archive.toString(text, true);
        return text;
    };
    vorn::String text;
    {
        TablesWorld world;
        IMetaObjectModel* model = world.model(world.lambda);
        // This must come before the first call of correctionSettings(), because that call creates
        // the settings and they would then be archived.
        EXPECT_EQ(saved(model).Find(L"log_map_corrections"), wxNOT_FOUND);
        model->correctionSettings()->setMultiplier(-2.5);
        model->correctionSettings()->setWeightLimit(1.5);
        text = saved(model);
        EXPECT_NE(text.Find(L"log_map_corrections"), wxNOT_FOUND) << text;
    }
    TablesWorld world;
    IMetaObjectModel* model = world.model(world.lambda);
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    {
        vorn::ArchiveElement element(in, L"data");
        model->serializeData(in);
    }
    // The getter creates missing settings, so a non-null pointer alone proves little. The two
    // values differ from the defaults -1 and 0 and can come only from the loaded text.
    ASSERT_NE(model->correctionSettings(), nullptr);
    EXPECT_DOUBLE_EQ(model->correctionSettings()->multiplier(), -2.5);
    EXPECT_DOUBLE_EQ(model->correctionSettings()->weightLimit(), 1.5);
}
