// Editing many cells at once, fill and interpolation, the scaling modes,
// the display range and the overlay values of an object model, over the
// table "Boost" (raw bytes 16 .. 23, real = raw, limits 0 .. 200).

#include "app/base/browser/DisplayRange.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/tests/BrowserFixture.h"
#include "ecu/definition/FuelScalar.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace browser_test {
namespace {

using vorn::ModelIndex;
using vorncom::Var;

// Reads row 0 only, which is the whole of a one-row table. The values come through getRaw and not
// from the cache, so a test sees what was stored.
std::vector<int> rawsOf(IMetaObjectModel& model) {
    std::vector<int> out;
    for (int column = 0; column < model.columnCount(ModelIndex()); ++column) {
        Var raw;
        model.getRaw(raw, ModelIndex(0, column), nullptr);
        out.push_back(raw.toInt());
    }
    return out;
}

// Builds a weight grid of one row in which entry i is the weight of cell (0, i). The list should
// be as long as the table is wide.
CellWeights weightsOf(std::vector<float> row) {
    CellWeights w(1, int(row.size()));
    for (std::size_t i = 0; i < row.size(); ++i) w.set(0, int(i), row[i]);
    return w;
}

TEST(ModelEdits, WeightedEditsMoveEachCellByItsWeight) {
    struct Case {
        const char* what;
        std::vector<float> weights;
        std::function<void(IMetaObjectModel&, const CellWeights&)> edit;
        std::vector<int> raws;
    };
    // The results come from the start values 16 to 23. Half weight adds half the amount: 17 + 10 *
    // 0.5 = 22. Scaling by 1000 percent adds ten times the value, 23 + 230 = 253, past the limit
    // of 200, whereas adding stops there. Scaling to 50 percent gives 16 * 0.5 = 8. Setting moves
    // part of the way to the target: 16 + (100 - 16) * 0.5 = 58.
    const Case cases[] = {
        {"add, full and half weight",
         {1, 0.5f, 0, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.addWeighted(w, 10.0f); },
         {26, 22, 18, 19, 20, 21, 22, 23}},
        {"add stops at the maximum",
         {1, 1, 0, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.addWeighted(w, 500.0f); },
         {200, 200, 18, 19, 20, 21, 22, 23}},
        {"a weight below the float epsilon does nothing",
         {0.0000001f, 0, 0, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.addWeighted(w, 100.0f); },
         {16, 17, 18, 19, 20, 21, 22, 23}},
        {"scale by a percentage, not clamped",
         {0, 0, 0, 0, 0, 0, 0, 1},
         [](IMetaObjectModel& m, const CellWeights& w) { m.scaleWeighted(w, 1000.0, false); },
         {16, 17, 18, 19, 20, 21, 22, 253}},
        {"scale to a percentage",
         {1, 0, 0, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.scaleWeighted(w, 50.0, true); },
         {8, 17, 18, 19, 20, 21, 22, 23}},
        {"set toward a target by the weight",
         {0.5f, 1, 0, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.setWeighted(w, Var(100.0)); },
         {58, 100, 18, 19, 20, 21, 22, 23}},
        {"step by raw steps at full weight",
         {0, 0, 1, 0, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.stepWeighted(w, 3); },
         {16, 17, 21, 19, 20, 21, 22, 23}},
        {"step down",
         {0, 0, 0, 1, 0, 0, 0, 0},
         [](IMetaObjectModel& m, const CellWeights& w) { m.stepWeighted(w, -2); },
         {16, 17, 18, 17, 20, 21, 22, 23}},
    };
    for (const Case& c : cases) {
        // The expected rows all assume the stored start values, so no edit may see the result of
        // another.
        BrowserWorld world;
        IMetaObjectModel* boost = world.model(world.boost);
        c.edit(*boost, weightsOf(c.weights));
        EXPECT_EQ(rawsOf(*boost), c.raws) << c.what;
        // The cache holds what was written.
        for (int column = 0; column < 8; ++column)
            EXPECT_DOUBLE_EQ(*concrete(boost).getRVal(ModelIndex(0, column)), double(c.raws[std::size_t(column)]))
                << c.what << " column " << column;
    }
}

// The edits that keep the value they write in the cache before the
// calibration reports the write: the report then finds nothing new, so the
// views hear of the written cells from the edit itself. Each edit runs twice
// over cells whose state a view has read (as a grid does when it paints):
// the second finds them changed already, so their state stays too.
TEST(ModelEdits, EveryEditTellsTheViewsTheCellsItWroteAlsoWhenTheirStateStays) {
    struct Case {
        const char* what;
        // The round lets an edit pick a different target each time. With the same target, the
        // second round would write nothing new and there would be no change to report. Steps need
        // no such help, as each one moves the cell again.
        std::function<void(MetaObjectModel&, int round)> edit;
        // Only cells written by the edit under test belong here. A source or end cell that the
        // case prepares with setReal is left out.
        std::vector<int> cells;  // the columns written
    };
    // Selects two separate cells without those between them, which a selection made from two
    // corners would include.
    const auto two = [](int a, int b) {
        vorn::ModelSelection s;
        s.add(ModelIndex(0, a));
        s.add(ModelIndex(0, b));
        return s;
    };
    const Case cases[] = {
        {"set toward a target",
         [](MetaObjectModel& m, int round) { m.setWeighted(weightsOf({0, 1, 0, 0, 0, 0, 0, 0}), Var(50.0 + round)); },
         {1}},
        {"step by raw steps",
         [](MetaObjectModel& m, int) { m.stepWeighted(weightsOf({0, 0, 1, 0, 0, 1, 0, 0}), 2); },
         {2, 5}},
        {"step the selected cells",
         [two](MetaObjectModel& m, int) { m.stepSelection(two(3, 6), 1); },
         {3, 6}},
        {"fill from the first selected cell",
         [](MetaObjectModel& m, int round) {
             // The source cell gets 90 and then 91, so the copy into column 5 is a real change in
             // both rounds.
             m.setReal(Var(90.0 + round), ModelIndex(0, 4), 2);
             m.fillSelection(vorn::ModelSelection(ModelIndex(0, 4), ModelIndex(0, 5)), 32);
         },
         {5}},
        {"interpolate between the ends",
         [](MetaObjectModel& m, int round) {
             // Moving the right end from 100 to 110 moves the midpoint too. With 21 in column 5,
             // the value for column 6 is 60.5 in the first round and 65.5 in the second, before it
             // is stored as a raw byte.
             m.setReal(Var(100.0 + 10 * round), ModelIndex(0, 7), 2);
             m.interpolateSelection(vorn::ModelSelection(ModelIndex(0, 5), ModelIndex(0, 7)), 1);
         },
         {6}},
    };
    for (const Case& c : cases) {
        BrowserWorld world;
        MetaObjectModel& boost = concrete(world.model(world.boost));
        for (int round = 0; round < 2; ++round) {
            // The results are dropped on purpose: the call matters because it makes the model work
            // out the state of each cell before the edit.
            for (int column = 0; column < 8; ++column) boost.cellStatus(ModelIndex(0, column));
            const std::vector<int> before = rawsOf(boost);
            ChangeLog log;
            log.attach(boost);
            c.edit(boost, round);
            const std::vector<int> after = rawsOf(boost);
            for (int column : c.cells) {
                // Without a real change in the cell, a missing notice would prove nothing, so this
                // condition is checked first.
                ASSERT_NE(after[std::size_t(column)], before[std::size_t(column)])
                    << c.what << " round " << round << " writes column " << column;
                // A notice counts if it names the cell or if its list is empty, which stands for
                // the whole grid. Any of the notices raised during the edit will do, since an edit
                // may raise several.
                const bool told = std::any_of(log.raised.begin(), log.raised.end(), [&](const auto& cells) {
                    return cells.empty() || std::find(cells.begin(), cells.end(), std::make_pair(0, column)) != cells.end();
                });
                EXPECT_TRUE(told) << c.what << " round " << round << ": column " << column << " was not told";
            }
        }
    }
}

TEST(ModelEdits, EditsOfAReadOnlyObjectWriteNothing) {
    BrowserWorld world;
    // The object is locked and not the model, so both the weighted edit and the step must ask the
    // object before they write. They are expected to do nothing, without an exception.
    world.boost->setReadOnly(true);
    IMetaObjectModel* boost = world.model(world.boost);
    boost->addWeighted(weightsOf({1, 1, 1, 1, 1, 1, 1, 1}), 5.0f);
    // Two corners select everything between them, here all eight cells.
    vorn::ModelSelection all(ModelIndex(0, 0), ModelIndex(0, 7));
    boost->stepSelection(all, 1);
    EXPECT_EQ(rawsOf(*boost), (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23}));
}

TEST(ModelEdits, StepSelectionMovesEverySelectedCell) {
    BrowserWorld world;
    IMetaObjectModel* boost = world.model(world.boost);
    vorn::ModelSelection cells;
    cells.add(ModelIndex(0, 1));
    cells.add(ModelIndex(0, 6));
    // Columns 1 and 6 go from 17 to 21 and from 22 to 26. The cells between them must stay, as the
    // selection is a set of cells and not a range.
    boost->stepSelection(cells, 4);
    EXPECT_EQ(rawsOf(*boost), (std::vector<int>{16, 21, 18, 19, 20, 21, 26, 23}));
}

TEST(ModelEdits, FillCopiesTheFirstSelectedCellAlongTheDirection) {
    struct Case {
        int direction;
        std::vector<int> raws;
    };
    // The direction decides which end is the source. With 32, column 3 gives its 19 to columns 4
    // to 6; with 16, column 6 gives its 22 to columns 5 to 3. The source keeps its value, and an
    // unknown direction leaves the row as it was.
    const Case cases[] = {
        {32, {16, 17, 18, 19, 19, 19, 19, 23}},  // left to right from column 3
        {16, {16, 17, 18, 22, 22, 22, 22, 23}},  // right to left from column 6
        {8, {16, 17, 18, 19, 20, 21, 22, 23}},   // no such direction
    };
    for (const Case& c : cases) {
        BrowserWorld world;
        MetaObjectModel& boost = concrete(world.model(world.boost));
        boost.fillSelection(vorn::ModelSelection(ModelIndex(0, 3), ModelIndex(0, 6)), c.direction);
        EXPECT_EQ(rawsOf(boost), c.raws) << c.direction;
    }
}

TEST(ModelEdits, InterpolationSpansTheSelectionsBounds) {
    BrowserWorld world;
    MetaObjectModel& boost = concrete(world.model(world.boost));
    // The two ends fix the line: from 0 to 70 over seven steps gives 10 per column. The values
    // between them are overwritten, whatever they were.
    boost.setReal(Var(0.0), ModelIndex(0, 0), 2);
    boost.setReal(Var(70.0), ModelIndex(0, 7), 2);
    boost.interpolateSelection(vorn::ModelSelection(ModelIndex(0, 0), ModelIndex(0, 7)), 1);
    EXPECT_EQ(rawsOf(boost), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
    // A single column divides by one: every cell keeps its value.
    boost.interpolateSelection(vorn::ModelSelection(ModelIndex(0, 3)), 0);
    EXPECT_EQ(rawsOf(boost), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
    boost.interpolateSelection(vorn::ModelSelection(ModelIndex(0, 0), ModelIndex(0, 7)), 5);
    EXPECT_EQ(rawsOf(boost), (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70}));
}

TEST(ModelEdits, ScalingModesInstallTheirScalars) {
    BrowserWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    fuel->setScalingMode(kScalingDutyOne);
    // The cast gives null for any other kind of scalar, so it must be checked before the factor is
    // read.
    auto* duty = dynamic_cast<vorncom::DutyCycleScalar*>(world.fuel->userScalar());
    ASSERT_NE(duty, nullptr);
    EXPECT_DOUBLE_EQ(duty->dutyFactor(), 1.0);
    fuel->setScalingMode(0);  // no mode: nothing changes
    EXPECT_EQ(fuel->scalingMode(), kScalingDutyOne);
    // Comparing pointers shows that the very same scalar is still installed, not a new one of the
    // same kind.
    EXPECT_EQ(world.fuel->userScalar(), duty);
    fuel->setScalingMode(kScalingPulseWidth);
    EXPECT_NE(dynamic_cast<vorncom::PulseWidthScalar*>(world.fuel->userScalar()), nullptr);
    // Normal scaling means no user scalar at all, so the object goes back to null here.
    fuel->setScalingMode(kScalingNormal);
    EXPECT_EQ(world.fuel->userScalar(), nullptr);
    EXPECT_EQ(scalingModeText(3), vorn::String(L"Duty Cycle 1/2"));
    // A number that belongs to no mode gives an empty text and not an error.
    EXPECT_EQ(scalingModeText(6), vorn::String());
}

// Saves the range of a model inside an element of its own and returns the XML text. The flag
// receives what serializeRange returned, so the pointer must not be null. The inner block closes
// the element before the text is taken.
vorn::String savedRange(IMetaObjectModel& model, bool* wrote) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        vorn::ArchiveElement element(archive, L"model");
        *wrote = model.serializeRange(archive);
    }
    vorn::String text;
    archive.toString(text, true);
    return text;
}

TEST(ModelEdits, TheDisplayRangeIsSavedOnlyWhenTheUserSetSomething) {
    BrowserWorld world;
    IMetaObjectModel* boost = world.model(world.boost);
    // Starting with true makes the later check meaningful: only the call itself can have turned it
    // to false.
    bool wrote = true;
    EXPECT_EQ(savedRange(*boost, &wrote).Find(L"range"), wxNOT_FOUND);
    EXPECT_FALSE(wrote);
    boost->setDisplayRangeMode(kRangeUser);
    vorn::String text = savedRange(*boost, &wrote);
    EXPECT_TRUE(wrote);
    EXPECT_NE(text.Find(L"mode=\"5\""), wxNOT_FOUND) << text;
    // The mode alone is saved so far. A user limit appears in the text only after it has been set,
    // as the minimum does below.
    EXPECT_EQ(text.Find(L"umin"), wxNOT_FOUND) << text;
    boost->setDisplayMinimum(Var(2.5));
    text = savedRange(*boost, &wrote);
    EXPECT_NE(text.Find(L"umin=\"2.5\""), wxNOT_FOUND) << text;

    // Read back into another model.
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    IMetaObjectModel* fuel = world.model(world.fuel);
    {
        vorn::ArchiveElement element(in, L"model");
        // The same method saves and loads; the mode of the archive decides which. The map had no
        // range of its own, so what it shows afterwards came from the text.
        fuel->serializeRange(in);
    }
    EXPECT_EQ(fuel->displayRange().mode(), kRangeUser);
    EXPECT_DOUBLE_EQ(fuel->displayRange().userMinimum(), 2.5);
    // The text holds no user maximum, so it reads as zero after loading.
    EXPECT_DOUBLE_EQ(fuel->displayRange().userMaximum(), 0.0);
}

TEST(ModelEdits, TheShownRangeFollowsTheModeInForce) {
    DisplayRange range;
    range.setLimits(255, 0);  // kept ordered
    range.setDefined(10, 200);
    range.setValues(20, 150);
    range.setUserMinimum(-5);
    range.setUserMaximum(5);
    struct Case {
        int mode, userSetting;
        RangePair shown;
    };
    // Each source has its own numbers, so the result tells which one was used. The default mode
    // first looks at the user setting passed in and falls back to Preferred if that is zero as
    // well. Preferred gives the defined range here because the values 20 to 150 lie inside 10 to
    // 200.
    const Case cases[] = {
        {kRangePreferred, 0, {10, 200}}, {kRangeNone, 0, {0, 255}}, {kRangeAuto, 0, {20, 150}},
        {kRangeFixed, 0, {10, 200}},     {kRangeUser, 0, {-5, 5}},  {kRangeDefault, kRangeAuto, {20, 150}},
        {kRangeDefault, 0, {10, 200}},  // Preferred when nothing says otherwise
    };
    for (const Case& c : cases) {
        range.setMode(c.mode);
        EXPECT_EQ(range.shown(c.userSetting), c.shown) << c.mode << " " << c.userSetting;
    }
    EXPECT_EQ(range.limits(), (RangePair{0, 255}));
    // The text of a mode must lead back to the same mode. A text that matches none, even by case
    // alone, falls back to the default mode.
    EXPECT_EQ(rangeModeFromText(rangeModeText(kRangePreferred)), kRangePreferred);
    EXPECT_EQ(rangeModeFromText(vorn::String(L"fixed")), kRangeDefault) << "texts compare exactly";
}

TEST(ModelEdits, ARangeLeftAtDefaultFollowsValuesBeyondTheDefinedRange) {
    // Nothing chosen: the mode in force is Preferred, so a side where the
    // values pass the defined range follows the values instead of clipping
    // them, and the side that stays inside keeps the defined limit.
    DisplayRange range;
    EXPECT_EQ(range.defaultMode(), kRangePreferred);
    EXPECT_EQ(range.effectiveMode(kRangeDefault), kRangePreferred);
    range.setLimits(0, 255);
    range.setDefined(10, 200);
    // The upper value of 230 passes 200 and moves that side, while 20 lies inside and leaves the
    // lower side at 10. The next values test the other side: 5 moves the lower limit and 150
    // leaves the upper one at 200.
    range.setValues(20, 230);
    EXPECT_EQ(range.shown(kRangeDefault), (RangePair{10, 230}));
    range.setValues(5, 150);
    EXPECT_EQ(range.shown(kRangeDefault), (RangePair{5, 200}));

    // The same through a table's model: a value of 230 over the defined
    // maximum of 200 stays inside the shown range.
    BrowserWorld world;
    IMetaObjectModel* boost = world.model(world.boost);
    // All eight bytes are replaced, and only the last one passes the maximum. The range is then
    // updated explicitly before it is read.
    world.poke(0x1010, {20, 40, 60, 80, 100, 120, 140, 230});
    boost->updateDisplayRange();
    const DisplayRange& shown = boost->displayRange();
    EXPECT_EQ(shown.mode(), kRangeDefault);
    EXPECT_EQ(shown.defined(), (RangePair{0, 200}));
    // The check asks only that 230 fits, so a model may widen the range further without failing.
    EXPECT_GE(shown.shown(kRangeDefault).upper, 230.0);
}

TEST(ModelEdits, OverlayValuesAndUsers) {
    BrowserWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    std::vector<std::pair<int, int>> raised;
    vorn::SignalConnection c =
        fuel->overlaySignal().connect([&](const ModelIndex& i) { raised.emplace_back(i.row(), i.column()); });
    fuel->setOverlayValue(Var(1.5), ModelIndex(2, 3));
    fuel->setOverlayValue(Var(1.5), ModelIndex(2, 3));  // the same value: no second signal
    fuel->setOverlayValue(Var(1.0), ModelIndex(3, 0));  // outside the grid
    // Three calls give one signal: the repeat changes nothing, and row 3 lies outside the three
    // rows of the map.
    EXPECT_EQ(raised, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_DOUBLE_EQ(fuel->overlayValue(ModelIndex(2, 3)).toDouble(), 1.5);
    // A cell that was never given an overlay value reads as undefined, which keeps it apart from a
    // real zero.
    EXPECT_TRUE(fuel->overlayValue(ModelIndex(0, 0)).isUndefined());

    // Activation is counted and not just switched. Two users turn it on, so one leaving keeps it
    // active and only the second ends it.
    fuel->setOverlayActive(true);
    fuel->setOverlayActive(true);
    fuel->setOverlayActive(false);
    EXPECT_TRUE(fuel->isOverlayActive());
    fuel->setOverlayActive(false);
    EXPECT_FALSE(fuel->isOverlayActive());
    // One signal came from the value and four from the calls above, since each of them signals
    // even if the overlay stays active. Those carry the index (-1, -1), as they concern no single
    // cell.
    EXPECT_EQ(raised.size(), 5u);
    EXPECT_EQ(raised.back(), (std::pair<int, int>{-1, -1}));
}

}  // namespace
}  // namespace browser_test
