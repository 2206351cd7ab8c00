// The shared model of one object: its grid, its reads and writes, the
// notifications of calibration changes by memory range, live data while a
// view is active, and the log-map handler it gets from the logging layer.

#include "app/base/browser/LogMapHandler.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/tests/BrowserFixture.h"
#include "ecu/definition/DataListeners.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

namespace browser_test {
namespace {

using vorn::ModelIndex;
using vorncom::Var;
using Cells = std::vector<std::pair<int, int>>;

// The first axis of an object sets the columns and the second the rows, so a scalar has one cell,
// a table one row and a map a full grid. The model must give these counts for the invalid index,
// which stands for the top level.
TEST(MetaObjectModel, GridsFollowTheObjectsAxes) {
    BrowserWorld world;
    struct Case {
        vorncom::MetaObject* object;
        int rows, columns;
    };
    const Case cases[] = {{world.idle, 1, 1}, {world.boost, 1, 8}, {world.fuel, 3, 4}};
    for (const Case& c : cases) {
        IMetaObjectModel* m = world.model(c.object);
        EXPECT_EQ(m->rowCount(ModelIndex()), c.rows) << c.object->name();
        EXPECT_EQ(m->columnCount(ModelIndex()), c.columns) << c.object->name();
        // The last cell is valid and one step past it in either direction is not. For the 3 by 4
        // map that means (2, 3) is accepted, while (2, 4) and (3, 0) are refused.
        EXPECT_TRUE(m->isValidIndex(ModelIndex(c.rows - 1, c.columns - 1)));
        EXPECT_FALSE(m->isValidIndex(ModelIndex(c.rows - 1, c.columns)));
        EXPECT_FALSE(m->isValidIndex(ModelIndex(c.rows, 0)));
    }
    // A model with no object must answer these reads with an empty grid and an empty text instead
    // of failing, unlike getModelID, which throws in the same state.
    MetaObjectModel detached;
    EXPECT_EQ(detached.rowCount(ModelIndex()), 0);
    EXPECT_EQ(detached.columnCount(ModelIndex()), 0);
    EXPECT_EQ(detached.text(ModelIndex(0, 0), vorn::DisplayRole), vorn::String());
    EXPECT_EQ(detached.cellStatus(ModelIndex(0, 0)), 7);
}

TEST(MetaObjectModel, CellsBecomeSitesAndTheCacheIsColumnMajorInMemoryOrder) {
    BrowserWorld world;
    // Sites and the cache are reached through the concrete class, since the test looks below the
    // interface that the views use.
    MetaObjectModel& fuel = concrete(world.model(world.fuel));
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 3; ++row) {
            const ModelIndex cell(row, column);
            const vorncom::SiteIndex site = fuel.siteOf(cell);
            ASSERT_EQ(site.count(), 2);
            // A site lists the x position first and the y position second, the reverse of a
            // ModelIndex. Cell (2, 1) becomes site {1, 2}, and its address is 0x1040 + (1 * 3 + 2)
            // * 2 = 0x104A. Swapping the two would still look right on the diagonal but read other
            // cells elsewhere.
            EXPECT_EQ(site[0], uint32_t(column));
            EXPECT_EQ(site[1], uint32_t(row));
            // The cache position of a cell is also its element in memory.
            EXPECT_EQ(world.fuel->dataRef(site).address, 0x1040u + uint32_t(column * 3 + row) * 2);
            Var real;
            fuel.getReal(real, cell, nullptr);
            EXPECT_DOUBLE_EQ(*fuel.getRVal(cell), real.toDouble());
        }
    // A site has one index per axis: one for the table and none for the scalar, whose only cell
    // needs no position.
    EXPECT_EQ(concrete(world.model(world.boost)).siteOf(ModelIndex(0, 5)).count(), 1);
    EXPECT_TRUE(concrete(world.model(world.idle)).siteOf(ModelIndex(0, 0)).isEmpty());
}

TEST(MetaObjectModel, ReadsGiveTheStoredCalibrationsValues) {
    BrowserWorld world;
    IMetaObjectModel* boost = world.model(world.boost);
    for (int column = 0; column < 8; ++column) {
        Var raw;
        uint8_t status = 0;
        boost->getRaw(raw, ModelIndex(0, column), &status);
        EXPECT_EQ(raw.toInt(), 0x10 + column);
        // The display text is the value in decimal, so the byte 0x10 in column 0 must show as
        // "16".
        EXPECT_EQ(boost->text(ModelIndex(0, column), vorn::DisplayRole), vorn::String::number(unsigned(0x10 + column)));
    }
    Var real;
    world.model(world.idle)->getReal(real, ModelIndex(0, 0), nullptr);
    EXPECT_DOUBLE_EQ(real.toDouble(), 0.0);
    // The second read must see the new byte, so a value read earlier may not be kept past a memory
    // change. Raw 7 gives 70.0 here, which also shows that the real value is converted and not
    // just the raw one.
    world.poke(0x1000, {7});
    world.model(world.idle)->getReal(real, ModelIndex(0, 0), nullptr);
    EXPECT_DOUBLE_EQ(real.toDouble(), 70.0);
    EXPECT_EQ(world.model(world.fuel)->title(), vorn::String(L"Fuel ") + world.fuel->text(2));
}

TEST(MetaObjectModel, AxisLabelsCarryTheUnitSymbolWhenThereIsOne) {
    BrowserWorld world;
    // Only the x axis gets a unit, so one object covers both forms of the label: axis 0 with
    // brackets and axis 1 without.
    world.fuel->xAxis().setUnits(vorn::units::UnitID(vorn::String(L"rpm")));
    IMetaObjectModel* fuel = world.model(world.fuel);
    vorn::String x, y;
    // The bare titles are read from the model and used to build the expected labels, so the test
    // holds whatever the axes are called.
    fuel->axisTitle(x, 0);
    fuel->axisTitle(y, 1);
    EXPECT_EQ(fuel->axisLabel(0), x + L" [rpm]");
    EXPECT_EQ(fuel->axisLabel(1), y) << "no unit, no brackets";
}

TEST(MetaObjectModel, FailuresCarryTheirTexts) {
    BrowserWorld world;
    MetaObjectModel& fuel = concrete(world.model(world.fuel));
    try {
        // Row 3 is the first one past the three rows of the map. FAIL returns from the test body
        // without throwing, so the handler below sees only what getRVal raised.
        fuel.getRVal(ModelIndex(3, 0));
        FAIL() << "a row past the grid was accepted";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(L"Invalid Axes in MetaObjectModel::getRVal"));
    }
    MetaObjectModel detached;
    try {
        detached.getModelID();
        FAIL() << "a detached model named an object";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(L"IMetaObjectModel::getModelID() - no object"));
    }
    const MetaObjectDescription id = fuel.getModelID();
    EXPECT_EQ(id.name, vorn::String(L"Fuel"));
    EXPECT_EQ(id.type, world.fuel->text(2));
}

// A text is written only if all of it parses as a number and that number differs from the present
// value. Blanks around the number are accepted, so " 40 " writes 40, while a decimal comma or a
// trailing unit makes the whole text invalid. Typing the present value, 18, counts as no edit and
// returns false.
TEST(MetaObjectModel, TypedTextWritesOnlyANewParsableValue) {
    struct Case {
        const wchar_t* text;
        bool written;
        int raw;  // the cell's raw value afterwards
    };
    // Boost (0, 2) holds 18.
    // A text that only starts with a number is none.
    const Case cases[] = {{L"18", false, 18},    {L"not a number", false, 18}, {L"", false, 18},
                          {L"40", true, 40},     {L"12abc", false, 18},        {L"25,5", false, 18},
                          {L"30 V", false, 18},  {L" 40 ", true, 40}};
    for (const Case& c : cases) {
        // Each case gets its own world, because a written 40 would otherwise be the starting value
        // of the next case.
        BrowserWorld world;
        IMetaObjectModel* boost = world.model(world.boost);
        ChangeLog log;
        log.attach(*boost);
        int calibrationChanges = 0;
        // The connection is declared after the counter its lambda captures by reference, so it is
        // destroyed before the counter.
        vorn::SignalConnection heard =
            world.ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++calibrationChanges; });
        const bool result = boost->setData(ModelIndex(0, 2), vorn::DisplayRole, vorn::Variant(vorn::String(c.text)));
        EXPECT_EQ(result, c.written) << c.text;
        Var raw;
        boost->getRaw(raw, ModelIndex(0, 2), nullptr);
        EXPECT_EQ(raw.toInt(), c.raw) << c.text;
        // The return value alone is not enough: a refused text must also leave the calibration
        // silent, and an accepted one must reach it.
        EXPECT_EQ(calibrationChanges > 0, c.written) << c.text;
        if (c.written) {
            // This has to stop the test when nothing was raised, because calling back() on an
            // empty vector is undefined.
            ASSERT_FALSE(log.raised.empty());
            EXPECT_EQ(log.raised.back(), (Cells{{0, 2}})) << c.text;
        } else {
            EXPECT_TRUE(log.raised.empty()) << c.text;
        }
    }
}

TEST(MetaObjectModel, AMemoryChangeNotifiesOnlyTheCellsUnderIt) {
    struct Case {
        const char* what;
        uint32_t address;
        std::vector<uint8_t> bytes;
        // The objects belong to a world that is built anew for each case, so the table stores a
        // function that picks the object later. The lambdas capture nothing and therefore convert
        // to a plain function pointer.
        vorncom::MetaObject* (*object)(BrowserWorld&);
        Cells cells;
    };
    // The expected cells follow from the offset into the object. Address 0x1047 is byte 7 of the
    // map at 0x1040, thus the second byte of element 3, which is row 0 of column 1. Four bytes
    // from 0x1044 cover elements 2 and 3, the bottom of column 0 and the top of column 1.
    const Case cases[] = {
        {"the second half of the table", 0x1014, {1, 2, 3, 4}, [](BrowserWorld& w) -> vorncom::MetaObject* { return w.boost; }, {{0, 4}, {0, 5}, {0, 6}, {0, 7}}},
        {"one byte of a two-byte map cell", 0x1047, {0xEE}, [](BrowserWorld& w) -> vorncom::MetaObject* { return w.fuel; }, {{0, 1}}},
        {"two map cells across a column", 0x1044, {9, 9, 9, 9}, [](BrowserWorld& w) -> vorncom::MetaObject* { return w.fuel; }, {{2, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        BrowserWorld world;
        IMetaObjectModel* model = world.model(c.object(world));
        ChangeLog log;
        log.attach(*model);
        world.poke(c.address, c.bytes);
        // The vectors compare in order, so the cells must be reported in memory order: (2, 0)
        // comes before (0, 1).
        EXPECT_EQ(log.only(), c.cells) << c.what;
        // The cache follows.
        for (const auto& [row, column] : c.cells) {
            Var real;
            model->getReal(real, ModelIndex(row, column), nullptr);
            EXPECT_DOUBLE_EQ(*concrete(model).getRVal(ModelIndex(row, column)), real.toDouble()) << c.what;
        }
    }
}

TEST(MetaObjectModel, ChangesThatLeaveTheValuesOrMissTheObjectNotifyNothing) {
    BrowserWorld world;
    IMetaObjectModel* boost = world.model(world.boost);
    IMetaObjectModel* fuel = world.model(world.fuel);
    ChangeLog boostLog, fuelLog;
    boostLog.attach(*boost);
    fuelLog.attach(*fuel);
    // Columns 4 and 5 hold 0x14 and 0x15, so this write lies inside the table but changes no
    // value. The next one changes values but lies outside the table; the table's log must stay
    // empty after both.
    world.poke(0x1014, {0x14, 0x15});  // the bytes it already holds
    world.poke(0x1040, {1, 2});        // the map's first cell only
    EXPECT_TRUE(boostLog.raised.empty());
    EXPECT_EQ(fuelLog.only(), (Cells{{0, 0}}));
}

// The model registers its memory range while at least one view is active. Adding a view is not
// enough, a second active view adds no second range, and the range goes when the last active view
// is switched off or removed.
TEST(MetaObjectModel, LiveDataRunsFromTheFirstActiveViewToTheLast) {
    BrowserWorld world(true);
    vorncom::AddressIntervalSet& live = *world.liveData();
    IMetaObjectModel* rpm = world.model(world.rpm);
    RecordingView first, second;
    rpm->addView(&first);
    rpm->addView(&second);
    EXPECT_TRUE(live.isEmpty()) << "registered before any view is active";
    rpm->setViewActive(&first, true);
    EXPECT_EQ(live.nodeCount(), 1);
    // Still one node: the range belongs to the model and is shared by its active views.
    rpm->setViewActive(&second, true);
    EXPECT_EQ(live.nodeCount(), 1);
    EXPECT_EQ(concrete(rpm).liveDataRecordCount(), 1);

    // A delivered block reaches the calibration and the model's cell.
    ChangeLog log;
    log.attach(*rpm);
    // The block must both raise a notice and end up in the calibration, which the peek below reads
    // back byte by byte.
    world.deliver(0x8000, {0x34, 0x12});
    EXPECT_EQ(log.raised.size(), 1u);
    uint8_t bytes[2] = {};
    world.calibration->peek({0x8000, 2, 0}, bytes, nullptr);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    world.deliver(0x8000, {0x34, 0x12});  // the same again: no change
    EXPECT_EQ(log.raised.size(), 1u);

    // One active view remains, so the range has to stay until the second is switched off as well.
    rpm->setViewActive(&first, false);
    EXPECT_EQ(live.nodeCount(), 1);
    rpm->setViewActive(&second, false);
    EXPECT_TRUE(live.isEmpty());
    // Registration must work again after it was dropped. The view is then removed while still
    // active, which has to release the range just as switching it off does.
    rpm->setViewActive(&second, true);
    EXPECT_EQ(live.nodeCount(), 1);
    rpm->removeView(&second);
    EXPECT_TRUE(live.isEmpty()) << "the last active view left";
    rpm->removeView(&first);
}

TEST(MetaObjectModel, AModelThatGoesAsksItsViewsToLeaveTheirPages) {
    BrowserWorld world;
    RecordingView view;
    IMetaObjectModel* boost = world.model(world.boost);
    boost->addView(&view);
    // Adding the view has already told it one state. The check ensures that the view is really
    // attached before the object is taken away.
    ASSERT_EQ(view.states.size(), 1u);
    // Removing the object ends its model, which must ask the attached view to leave exactly once.
    // The model pointer is not used after this call.
    world.manager().removeObject(world.boost);
    EXPECT_EQ(view.removals, 1);
}

class FakeHandler : public LogMapHandler {
public:
    explicit FakeHandler(std::vector<bool>& switches) : m_switches(switches) {}
    void setActive(bool on) override {
        // Repeated calls with the same state are dropped, so the list holds real transitions. As
        // the state starts at off, a first call with false records nothing.
        if (on == m_on) return;
        m_on = on;
        m_switches.push_back(on);
    }
    bool isActive() const override { return m_on; }
    void serialize(vorn::Archive& archive) override {
        vorn::String mark(L"fake");
        vorn::archiveStringAttribute(archive, L"kind", mark);
    }

private:
    std::vector<bool>& m_switches;
    bool m_on = false;
};

TEST(MetaObjectModel, ALogMapsModelOwnsTheHandlerTheLoggingLayerMakes) {
    std::vector<bool> switches;
    // The factory is shared by all models and captures a local list by reference. It is therefore
    // set before the world exists and cleared before the list goes out of scope.
    setLogMapHandlerFactory([&](vorncom::LogMap&, vorncom::ICalibration&) { return std::make_unique<FakeHandler>(switches); });
    {
        BrowserWorld world;
        IMetaObjectModel* lambda = world.model(world.lambda);
        ASSERT_NE(lambda->logMapHandler(), nullptr);
        EXPECT_TRUE(lambda->isLogMapModel());
        EXPECT_EQ(world.model(world.fuel)->logMapHandler(), nullptr);

        RecordingView view;
        lambda->addView(&view);
        lambda->setViewActive(&view, true);
        lambda->setViewActive(&view, false);
        // The first active view switches the handler on and the last one switches it off, the same
        // rule that governs live data.
        EXPECT_EQ(switches, (std::vector<bool>{true, false}));

        ChangeLog log;
        log.attach(*lambda);
        // The handler names a cell by column and then row, so (2, 1) must arrive at the views as
        // row 1, column 2. A negative position names no single cell and arrives as an empty list.
        lambda->logMapHandler()->cellChanged(2, 1);
        lambda->logMapHandler()->cellChanged(-1, 0);
        ASSERT_EQ(log.raised.size(), 2u);
        EXPECT_EQ(log.raised[0], (Cells{{1, 2}}));
        EXPECT_TRUE(log.raised[1].empty());

        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            // The element lives in its own block so that it is closed before the archive is turned
            // into text.
            vorn::ArchiveElement data(archive, L"data");
            lambda->serializeData(archive);
        }
        vorn::String text;
        archive.toString(text, true);
        EXPECT_NE(text.Find(L"<log_map_handler kind=\"fake\""), wxNOT_FOUND) << text;
        lambda->removeView(&view);
    }
    setLogMapHandlerFactory({});
    // A new world is needed here, because the handler is looked for on a model made after the
    // factory was cleared.
    BrowserWorld world;
    EXPECT_EQ(world.model(world.lambda)->logMapHandler(), nullptr) << "without a factory there is no handler";
}

}  // namespace
}  // namespace browser_test
