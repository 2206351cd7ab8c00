/*
 * Drives LogMapCorrector over a logged map, Lambda, whose readings correct a base map, Fuel. A
 * test logs cells with a value and a weight, adjusts the shared CorrectionSettings and builds a
 * corrector, which may fill sites between readings in its grid. From a reading it derives a target
 * error, then a correction, then a corrected value; preview puts that value on Fuel's overlay, and
 * apply writes it and resets the readings used. The corrector keeps its grid until the settings
 * change, so cells are normally logged before it is built.
 */
#include "app/base/browser/CorrectionSettings.h"
#include "app/base/tables/LogMapCorrector.h"
#include "app/base/tables/WeightedSelection.h"

#include "app/base/tables/tests/TablesFixture.h"
#include "framework/core/Command.h"

#include <gtest/gtest.h>

#include <cmath>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::Var;

namespace {

// The log map "Lambda" over the 16 x 12 map "Fuel", with its corrector.
struct CorrectionWorld {
    // Relies on the declaration order below: world is built first, model is taken from it and
    // settings from model, so the three members must not be reordered.
    CorrectionWorld() : model(world.model(world.lambda)), settings(model->correctionSettings()) {}

    double grid(const LogMapCorrector& c, int x, int y) const {
        const std::vector<double>& g = c.readingGrid();
        // -999 means there is no grid at all, as opposed to NaN, which marks a site the grid has
        // no value for.
        return g.empty() ? -999.0 : g[std::size_t(y * 16 + x)];
    }
    int filled(const LogMapCorrector& c) const {
        int n = 0;
        for (double v : c.readingGrid()) n += std::isnan(v) ? 0 : 1;
        return n;
    }
    struct Cell {
        float value = -1.0f;
        int count = -1;
        uint8_t state = 0xff;
    };
    Cell cell(int x, int y) const {
        Cell out;
        world.ecu.getLogMapCell(world.lambda, x, y, &out.value, &out.count, &out.state);
        return out;
    }

    TablesWorld world;
    IMetaObjectModel* model;
    CorrectionSettings* settings;
};

double valueOf(const Var& v) { return v.isDefined() ? v.toDouble() : -999.0; }

}  // namespace

TEST(LogMapCorrectorGrid, ThreeReadingsAreTriangulatedForTheSitesBetweenThem) {
    CorrectionWorld w;
    w.world.logCell(w.world.lambda, 2, 1, 1.0f, 3.0f, 1.0);
    w.world.logCell(w.world.lambda, 8, 1, 1.6f, 3.0f, 1.0);
    w.world.logCell(w.world.lambda, 2, 7, 1.3f, 3.0f, 1.0);
    LogMapCorrector corrector(w.settings, w.model);
    ASSERT_TRUE(corrector.isReady());
    ASSERT_EQ(corrector.readingGrid().size(), 16u * 12u);
    EXPECT_NEAR(w.grid(corrector, 2, 1), 1.0, 1e-6) << "a reading keeps its own value";
    // Linear between the corners: column 5 is midway from 2 to 8, so (1.0 + 1.6) / 2 = 1.3, and
    // row 4, midway from 1 to 7, gives (1.0 + 1.3) / 2 = 1.15.
    EXPECT_NEAR(w.grid(corrector, 5, 1), 1.3, 0.01) << "half-way along the top edge";
    EXPECT_NEAR(w.grid(corrector, 2, 4), 1.15, 0.01) << "half-way down the left edge";
    EXPECT_TRUE(std::isnan(w.grid(corrector, 10, 10))) << "outside the triangle";
    // A site without a reading of its own now has one, and a target error.
    w.world.setTarget(w.world.lambda, 5, 1, 1.0);
    EXPECT_NEAR(valueOf(corrector.reading(ModelIndex(1, 5))), 1.3, 0.01);
    EXPECT_NEAR(valueOf(corrector.targetError(1.0, ModelIndex(1, 5))), (1.0 - 1.3) / 1.0, 0.01);
    EXPECT_FALSE(corrector.targetError(1.0, ModelIndex(10, 10)).isDefined());

    w.settings->setInterpolateMissing(false);
    // With an empty grid, readings come straight from the logged cells: (1, 2) has one, while (1,
    // 5) had just an interpolated value.
    EXPECT_TRUE(corrector.readingGrid().empty()) << "rebuilt for the new settings";
    EXPECT_FALSE(corrector.reading(ModelIndex(1, 5)).isDefined());
    EXPECT_TRUE(corrector.reading(ModelIndex(1, 2)).isDefined());
}

TEST(LogMapCorrectorGrid, TwoReadingsFillTheLineBetweenThemAndOneFillsNothing) {
    CorrectionWorld w;
    w.world.logCell(w.world.lambda, 1, 1, 1.0f, 3.0f, 1.0);
    {
        // Lives in a block of its own, since a corrector would keep the grid built for one
        // reading; the two-reading case uses a new object.
        LogMapCorrector one(w.settings, w.model);
        EXPECT_EQ(w.filled(one), 1) << "one reading fills nothing";
    }
    w.world.logCell(w.world.lambda, 7, 4, 1.6f, 3.0f, 1.0);
    LogMapCorrector corrector(w.settings, w.model);
    // x is the longer axis: one cell per column from 1 to 7, each with the
    // blend by its column.
    EXPECT_EQ(w.filled(corrector), 7);
    // From (1, 1) to (7, 4) the value rises by 0.6 over six columns, so x = 4 gives 1.3. The row
    // is left open between 1 and 4, with exactly one row per column.
    for (int x = 1; x <= 7; ++x) {
        int rowsFilled = 0;
        for (int y = 0; y < 12; ++y) {
            const double v = w.grid(corrector, x, y);
            if (std::isnan(v)) continue;
            ++rowsFilled;
            EXPECT_NEAR(v, 1.0 + 0.6 * (x - 1) / 6.0, 1e-6) << x << "," << y;
            EXPECT_GE(y, 1);
            EXPECT_LE(y, 4);
        }
        EXPECT_EQ(rowsFilled, 1) << x;
    }
    EXPECT_FALSE(std::isnan(w.grid(corrector, 7, 4)));

    // A third reading appears: the grid stays as built until the settings
    // change, then it is triangulated.
    w.world.logCell(w.world.lambda, 1, 9, 1.2f, 3.0f, 1.0);
    EXPECT_EQ(w.filled(corrector), 7);
    // The limit of 0.5 still admits the three weights of 3.0; the change itself triggers the
    // rebuild. The triangle (1, 1), (7, 4), (1, 9) covers 31 sites counting its edges, well above
    // 20.
    w.settings->setWeightLimit(0.5);
    EXPECT_GT(w.filled(corrector), 20);
}

TEST(LogMapCorrectorGrid, TheWeightLimitIsStrictAndAZeroWeightIsNoReading) {
    CorrectionWorld w;
    w.settings->setInterpolateMissing(false);
    w.settings->setWeightLimit(2.0);
    w.world.logCell(w.world.lambda, 1, 1, 1.1f, 2.0f, 1.0);
    w.world.logCell(w.world.lambda, 2, 1, 1.1f, 2.01f, 1.0);
    LogMapCorrector corrector(w.settings, w.model);
    EXPECT_FALSE(corrector.targetError(1.0, ModelIndex(1, 1)).isDefined()) << "equal to the limit";
    EXPECT_TRUE(corrector.targetError(1.0, ModelIndex(1, 2)).isDefined());
    EXPECT_FALSE(corrector.targetError(0.0, ModelIndex(1, 2)).isDefined()) << "weight 0";
    EXPECT_FALSE(corrector.correctedValue(-1.0, ModelIndex(1, 2)).isDefined());

    // Target error -0.1 (as a percentage of target 1.0), multiplier -1,
    // weight 0.5: fraction 0.05; absolute 0.1 whatever the weight.
    EXPECT_NEAR(valueOf(corrector.targetError(0.5, ModelIndex(1, 2))), -0.1, 1e-6);
    EXPECT_NEAR(valueOf(corrector.correctionFraction(0.5, ModelIndex(1, 2))), 0.05, 1e-6);
    EXPECT_NEAR(valueOf(corrector.correctionAbsolute(0.5, ModelIndex(1, 2))), 0.1, 1e-6);
    const double base = w.world.fuelReal(2, 1);
    // The base is raw 118, or 11.8, so the fraction gives 11.8 x 1.05 = 12.39.
    EXPECT_NEAR(valueOf(corrector.correctedValue(0.5, ModelIndex(1, 2))), base * 1.05, 1e-6);
    w.settings->setAdjustByPercent(false);
    // In absolute mode the weight enters here: 0.1 x 0.5 is added to 11.8, giving 11.85.
    EXPECT_NEAR(valueOf(corrector.correctedValue(0.5, ModelIndex(1, 2))), base + 0.05, 1e-6);

    // Target 0 with the error as a percentage: no error, the base value.
    w.world.setTarget(w.world.lambda, 2, 1, 0.0);
    // The error is relative to the target, so target 0 would mean dividing by zero. The result is
    // a defined 0, not an undefined value, which valueOf would show as -999.
    EXPECT_EQ(valueOf(corrector.targetError(1.0, ModelIndex(1, 2))), 0.0);
    EXPECT_NEAR(valueOf(corrector.correctedValue(1.0, ModelIndex(1, 2))), base, 1e-9);
}

TEST(LogMapCorrectorGrid, PreviewShowsTheCorrectedValueOrTheBaseValue) {
    CorrectionWorld w;
    w.settings->setInterpolateMissing(false);
    w.world.logCell(w.world.lambda, 2, 1, 1.1f, 3.0f, 1.0);
    w.world.logCell(w.world.lambda, 9, 9, 1.1f, 3.0f, 1.0);
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setFollowPoint(2.0, 1.0);  // all weight on (row 1, column 2)
    ASSERT_FLOAT_EQ(selection.weightAt(1, 2), 1.0f);
    IMetaObjectModel* fuel = w.world.model(w.world.fuel);
    const double base21 = w.world.fuelReal(2, 1);
    const double base99 = w.world.fuelReal(9, 9);
    LogMapCorrector corrector(w.settings, w.model);
    corrector.preview(selection);
    // The log map is the corrector's model, but the overlay sits on the base map: 11.8 x 1.1 =
    // 12.98 at the fully weighted site.
    EXPECT_NEAR(valueOf(fuel->overlayValue(ModelIndex(1, 2))), base21 * 1.1, 1e-6);
    EXPECT_NEAR(valueOf(fuel->overlayValue(ModelIndex(9, 9))), base99, 1e-9) << "weight 0 in the selection";
    EXPECT_NEAR(valueOf(fuel->overlayValue(ModelIndex(0, 0))), w.world.fuelReal(0, 0), 1e-9) << "no reading";
    EXPECT_DOUBLE_EQ(w.world.fuelReal(2, 1), base21) << "a preview writes nothing";

    // Without a model the corrector stays unready, and its calls answer with 0 or an undefined
    // value.
    LogMapCorrector notReady(w.settings, nullptr);
    EXPECT_FALSE(notReady.isReady());
    EXPECT_EQ(notReady.apply(selection), 0);
    EXPECT_FALSE(notReady.targetError(1.0, ModelIndex(1, 2)).isDefined());
}

TEST(LogMapCorrectorGrid, ApplyIsOneUndoStepAndResetsOnlyTheSitesItWrote) {
    CorrectionWorld w;
    vorn::CommandHistory history;
    w.world.ecu.setUndoHandler(&history);
    w.settings->setInterpolateMissing(false);
    w.settings->setWeightLimit(1.0);
    w.world.logCell(w.world.lambda, 2, 1, 1.1f, 3.0f, 1.0);  // selected: applied
    w.world.logCell(w.world.lambda, 3, 1, 1.1f, 0.5f, 1.0);  // selected, under the limit
    w.world.logCell(w.world.lambda, 9, 9, 1.1f, 3.0f, 1.0);  // not selected
    WeightedSelection selection;
    selection.resize(16, 12);
    selection.setFollowPoint(2.5, 1.0);  // half on columns 2 and 3 of row 1
    const double before21 = w.world.fuelReal(2, 1);
    const double before99 = w.world.fuelReal(9, 9);

    int deliveries = 0;
    vorn::SignalConnection c =
        w.world.ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++deliveries; });
    LogMapCorrector corrector(w.settings, w.model);
    EXPECT_EQ(corrector.apply(selection), 1);
    EXPECT_EQ(deliveries, 1);
    // Weight 0.5 halves the change: 11.8 x 1.05 = 12.39, which the map stores as 12.4.
    EXPECT_NEAR(w.world.fuelReal(2, 1), before21 * 1.05, 0.051) << "half the 10 % change (0.1 steps)";
    EXPECT_DOUBLE_EQ(w.world.fuelReal(9, 9), before99);

    const CorrectionWorld::Cell applied = w.cell(2, 1);
    // The reading is cleared along with the write; if kept, a second apply would correct the same
    // error again.
    EXPECT_EQ(applied.value, 0.0f);
    EXPECT_EQ(applied.count, 0);
    EXPECT_EQ(applied.state, 4);
    const CorrectionWorld::Cell light = w.cell(3, 1);
    EXPECT_FLOAT_EQ(light.value, 1.1f) << "under the limit: its readings stay";
    EXPECT_NE(light.state, 4);
    const CorrectionWorld::Cell unselected = w.cell(9, 9);
    EXPECT_FLOAT_EQ(unselected.value, 1.1f) << "not selected: its readings stay";
    EXPECT_NE(unselected.state, 4);

    history.undo();
    EXPECT_DOUBLE_EQ(w.world.fuelReal(2, 1), before21) << "one step takes the correction back";
    // history was declared after w and is destroyed first, so the handler must be cleared before
    // the test ends.
    w.world.ecu.setUndoHandler(nullptr);
}
