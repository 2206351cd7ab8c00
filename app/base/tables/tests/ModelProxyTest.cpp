/*
 * Checks the proxy that stands between a table view and an object's model: it turns indexes, keeps
 * finished cell texts and replaces values by mode. The tests build a fresh world, put a proxy over
 * one of its models and compare what the view would read with the source or the calibration. Two
 * small models derived from the real one make hidden things visible, namely how often a text is
 * made and what a session is compared with. World helpers take the column first while model
 * indexes take the row first, so fuelReal(5, 1) is site (1, 5).
 */
#include "app/base/tables/MetaObjectModelProxy.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/base/tables/tests/TablesFixture.h"
#include "app/testsupport/editors/FakeLogMapHandler.h"

#include <gtest/gtest.h>

#include <set>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// The counted pointer is returned by value, so a temporary proxy lives to the end of the statement
// that calls it. The default orientation of 0 leaves rows and columns as they are in the source.
vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxyOver(IMetaObjectModel* source, uint32_t orientation = 0) {
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> proxy(new MetaObjectModelProxy());
    proxy->setSource(source, orientation);
    return proxy;
}

// Reads through cellText, the path that uses the proxy's text cache, so calling this twice for a
// site also tests the cache.
vorn::String display(const IMetaObjectModel& model, int row, int column) {
    vorn::String out;
    model.cellText(out, ModelIndex(row, column));
    return out;
}

std::string utf8(const vorn::String& text) { return std::string(text.utf8_str()); }

// A source that counts how often a value text is made.
class CountingModel : public MetaObjectModel {
public:
    using MetaObjectModel::MetaObjectModel;
    // Counts and then hands over to the real model, so the text itself stays the same. A text
    // served from the proxy's cache never gets here.
    void valueText(vorn::String& out, const ModelIndex& index, int precision, uint8_t* status) const override {
        ++made;
        MetaObjectModel::valueText(out, index, precision, status);
    }
    // Mutable because valueText is const. Tests may set it back to 0 to count one step alone.
    mutable int made = 0;
};

// A source whose session reference values are those of another
// calibration.
class ReferenceModel : public MetaObjectModel {
public:
    // The reference is kept as a plain pointer and not owned, so it must outlive the model; the
    // tests declare the calibration first for that reason.
    ReferenceModel(vorncom::MetaObject* object, ObjectModelSession* session, vorncom::ICalibration* reference)
        : MetaObjectModel(object, session), m_reference(reference) {}
    void getCalibrationRaw(Var& out, const ModelIndex& index) const override {
        out = object()->getRaw(siteOf(index), nullptr, m_reference);
    }
    // The raw value is put into out first and then converted in place. Both steps use the
    // reference calibration, so the result does not mix in the session's values.
    void getCalibrationReal(Var& out, const ModelIndex& index) const override {
        getCalibrationRaw(out, index);
        out = object()->rawToReal(out, siteOf(index), m_reference);
    }

private:
    vorncom::ICalibration* m_reference;
};

}  // namespace

// Mirroring applies to the view's own rows and columns, before the exchange. With transposed and
// mirrored rows, proxy (0, 2) becomes row 15 - 0 = 15, then the exchange gives source (2, 15).
TEST(MetaObjectModelProxy, OrientationMapsIndexesBothWays) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);  // 12 rows x 16 columns
    struct Case {
        uint32_t flags;
        int rows, columns;
        ModelIndex proxy, source;
    } const cases[] = {
        {0, 12, 16, {3, 5}, {3, 5}},
        {kOrientMirrorColumns, 12, 16, {0, 0}, {0, 15}},
        {kOrientMirrorRows, 12, 16, {0, 0}, {11, 0}},
        {kOrientTransposed, 16, 12, {1, 0}, {0, 1}},
        {kOrientTransposed | kOrientMirrorColumns | kOrientMirrorRows, 16, 12, {0, 0}, {11, 15}},
        {kOrientTransposed | kOrientMirrorRows, 16, 12, {0, 2}, {2, 15}},
    };
    for (const Case& c : cases) {
        auto proxy = proxyOver(fuel, c.flags);
        const ModelIndex root;
        EXPECT_EQ(proxy->rowCount(root), c.rows) << c.flags;
        EXPECT_EQ(proxy->columnCount(root), c.columns) << c.flags;
        EXPECT_EQ(proxy->mapToSource(c.proxy), c.source) << c.flags;
        EXPECT_EQ(proxy->mapFromSource(c.source), c.proxy) << c.flags;
        EXPECT_TRUE(proxy->mapToSource(ModelIndex()).isInvalid());
        Var through, direct;
        proxy->getReal(through, c.proxy, nullptr);
        fuel->getReal(direct, c.source, nullptr);
        EXPECT_EQ(through, direct) << c.flags;
        // Every site of the proxy reaches a distinct site of the source.
        std::set<std::pair<int, int>> reached;
        // Valid and distinct targets for all 192 sites, with the way back checked for each, prove
        // the mapping is one to one. A few sample cells could miss an error at an edge.
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) {
                const ModelIndex s = proxy->mapToSource(ModelIndex(r, col));
                ASSERT_TRUE(fuel->isValidIndex(s)) << c.flags;
                reached.emplace(s.row(), s.column());
                ASSERT_EQ(proxy->mapFromSource(s), ModelIndex(r, col));
            }
        EXPECT_EQ(reached.size(), std::size_t(12 * 16));
    }
}

TEST(MetaObjectModelProxy, AxesFollowTheOrientation) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    vorn::String text;
    // Position 0 of the mirrored view is position 15 of the source. The precision of -1 requests
    // no particular number of decimals.
    proxyOver(fuel, kOrientMirrorColumns)->axisValueText(text, 0, 0, -1);
    EXPECT_EQ(text, vorn::String(L"8000")) << "the last X breakpoint";
    auto transposed = proxyOver(fuel, kOrientTransposed);
    transposed->axisValueText(text, 0, 0, -1);
    EXPECT_EQ(text, vorn::String(L"10")) << "the first Y breakpoint";
    EXPECT_EQ(transposed->axis(0), fuel->axis(1));
    // The axis number is passed in and changed: source axis 1 becomes view axis 0, and position 2
    // of its 12 becomes 11 - 2 = 9.
    int axis = 1;
    EXPECT_EQ(proxyOver(fuel, kOrientTransposed | kOrientMirrorColumns)->mapAxisPositionFromSource(axis, 2), 9);
    EXPECT_EQ(axis, 0);

    // Keyboard steps turn with the view: mirrored columns move the other way.
    auto mirrored = proxyOver(fuel, kOrientMirrorColumns | kOrientTransposed);
    WeightedSelection s;
    // Sized as 16 columns by 12 rows, like the source and not like the turned view, because the
    // steps are applied in source directions.
    s.resize(16, 12);
    s.setCurrent(ModelIndex(4, 4));
    EXPECT_TRUE(mirrored->moveSelection(s, 1, 2));  // dx -1, then exchanged: rows -1, columns +2
    EXPECT_EQ(s.current(), ModelIndex(3, 6));
}

// The reference is loaded from the file while the edits go into the session's calibration, so each
// shown text is the current value minus the value in the file.
TEST(MetaObjectModelProxy, SessionChangesAndRawTexts) {
    TablesWorld world;
    // The reference values: the calibration as it was read.
    vorn::RefCountedGuardedPtr<vorncom::Calibration> reference = vorncom::Calibration::create(world.definition.get());
    ASSERT_EQ(reference->loadFile(vorn::String(wxString::FromUTF8((world.folder.str() + "/values.cal").c_str())), 0),
              vorncom::kCalibrationOk);
    world.setFuelReal(0, 0, 12.3);  // from 10.0
    world.setFuelReal(2, 0, 8.0);   // from 10.2
    // One-byte values give two hexadecimal digits: 0x06 - 0x0A = -4 is "-04h" and 0x2E - 0x14 =
    // 0x1A is "+1Ah". The sign is written in front instead of a wrapped byte such as FC.
    ASSERT_TRUE(world.boost->setRaw(Var(uint8_t(0x06)), SiteIndex{1}, 2, &world.ecu));  // from 0x0A
    ASSERT_TRUE(world.boost->setRaw(Var(uint8_t(0x2E)), SiteIndex{2}, 2, &world.ecu));  // from 0x14

    vorn::RefCountedGuardedPtr<ReferenceModel> fuelModel(
        new ReferenceModel(world.fuel, world.session.get(), reference.get()));
    vorn::RefCountedGuardedPtr<ReferenceModel> boostModel(
        new ReferenceModel(world.boost, world.session.get(), reference.get()));
    auto fuel = proxyOver(fuelModel.get());
    auto boost = proxyOver(boostModel.get());
    EXPECT_TRUE(fuel->canShowSessionChanges());
    fuel->setPrecision(2);
    fuel->setShowSessionChanges(true);
    boost->setShowSessionChanges(true);
    boost->setShowRaw(true);
    struct Case {
        const IMetaObjectModel* model;
        int row, column;
        const char* text;
    } const cases[] = {
        {fuel.get(), 0, 0, "+2.30"}, {fuel.get(), 0, 2, "-2.20"}, {fuel.get(), 0, 3, "="},
        {boost.get(), 0, 1, "-04h"}, {boost.get(), 0, 2, "+1Ah"}, {boost.get(), 0, 3, "="},
    };
    for (const Case& c : cases) EXPECT_EQ(utf8(display(*c.model, c.row, c.column)), c.text);

    // With changes off the same sites show their values again. Site (1, 0) holds 10.0 + 0.1 x 16 =
    // 11.6, which is raw 116 or 0x74.
    fuel->setShowSessionChanges(false);
    fuel->setShowRaw(true);
    EXPECT_EQ(utf8(display(*fuel, 1, 0)), "0074h") << "raw 116, two bytes";
    fuel->setShowRaw(false);
    EXPECT_EQ(utf8(display(*fuel, 1, 0)), "11.60");
}

TEST(MetaObjectModelProxy, DisplayTextsAreCachedPerSiteUntilTheSiteChanges) {
    TablesWorld world;
    vorn::RefCountedGuardedPtr<CountingModel> source(new CountingModel(world.fuel, world.session.get()));
    auto proxy = proxyOver(source.get());
    EXPECT_EQ(utf8(display(*proxy, 0, 1)), "10.1");
    EXPECT_EQ(utf8(display(*proxy, 0, 2)), "10.2");
    EXPECT_EQ(utf8(display(*proxy, 0, 1)), "10.1");
    // Three reads but two texts made: the second read of (0, 1) came from the cache.
    EXPECT_EQ(source->made, 2);

    // A change of one site empties only its entry and reaches the view's
    // listeners for that site.
    std::vector<std::vector<std::pair<int, int>>> raised;
    vorn::SignalConnection c = proxy->dataChanged->connect([&](const vorn::ModelSelection& sites, const vorn::Model*) {
        std::vector<std::pair<int, int>> list;
        for (const ModelIndex& i : sites) list.emplace_back(i.row(), i.column());
        raised.push_back(list);
    });
    ASSERT_TRUE(source->setReal(Var(20.0), ModelIndex(0, 1), 2));
    ASSERT_FALSE(raised.empty());
    // One edit may raise more than one signal, so the number is left open, but none of them may
    // name another site.
    for (const auto& sites : raised) EXPECT_EQ(sites, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(utf8(display(*proxy, 0, 1)), "20.0");
    EXPECT_EQ(utf8(display(*proxy, 0, 2)), "10.2");
    // Only the edited site was made again, which takes the count from 2 to 3; its neighbour still
    // came from the cache.
    EXPECT_EQ(source->made, 3);
    // Display settings make everything again.
    proxy->setPrecision(2);
    EXPECT_EQ(utf8(display(*proxy, 0, 2)), "10.20");
    EXPECT_EQ(source->made, 4);
}

TEST(MetaObjectModelProxy, ChangeListsThatNameNoSingleSiteEmptyTheWholeCache) {
    TablesWorld world;
    vorn::RefCountedGuardedPtr<CountingModel> source(new CountingModel(world.fuel, world.session.get()));
    auto proxy = proxyOver(source.get());
    // Reads the first three columns, so afterwards the count equals the number of cache entries
    // that had been dropped.
    auto fill = [&] {
        for (int c = 0; c < 3; ++c) display(*proxy, 0, c);
    };
    fill();
    ASSERT_EQ(source->made, 3);
    struct Case {
        ModelIndex changed;
        int madeAgain;
    } const cases[] = {
        {ModelIndex(0, 1), 1},                        // one site
        {ModelIndex(0, int(0x80000000u | 2u)), 1},    // the top bit is masked off
        {ModelIndex(0, 5000), 0},                     // beyond the table: ignored
        {ModelIndex(-1, 0), 3},                       // a negative row: everything
        {ModelIndex(0, int(0x40000000u)), 3},         // bit 30: everything
    };
    // Each round ends with all three texts cached again, so the cases do not influence one
    // another. No value changes here; the notification alone must empty the entries.
    for (const Case& c : cases) {
        source->made = 0;
        source->notifyChanged(vorn::ModelSelection(c.changed));
        fill();
        EXPECT_EQ(source->made, c.madeAgain) << c.changed.row() << "," << c.changed.column();
    }
}

TEST(MetaObjectModelProxy, WordDifferencesInHexadecimalArePaddedToTheirBytes) {
    TablesWorld world;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> reference = vorncom::Calibration::create(world.definition.get());
    ASSERT_EQ(reference->loadFile(vorn::String(wxString::FromUTF8((world.folder.str() + "/values.cal").c_str())), 0),
              vorncom::kCalibrationOk);
    // The fuel map stores two bytes, so a difference of 2 is padded to four digits. An unchanged
    // site shows "=" in both number forms.
    world.setFuelReal(1, 0, 10.3);  // raw 103 from 101
    vorn::RefCountedGuardedPtr<ReferenceModel> fuelModel(
        new ReferenceModel(world.fuel, world.session.get(), reference.get()));
    auto fuel = proxyOver(fuelModel.get());
    fuel->setShowSessionChanges(true);
    fuel->setShowRaw(true);
    EXPECT_EQ(utf8(display(*fuel, 0, 1)), "+0002h");
    EXPECT_EQ(utf8(display(*fuel, 0, 4)), "=");
    fuel->setShowRaw(false);
    EXPECT_EQ(utf8(display(*fuel, 0, 4)), "=");
}

TEST(MetaObjectModelProxy, PreviewTextsShowUnappliedValuesWithoutTouchingTheCache) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    auto proxy = proxyOver(fuel);
    EXPECT_EQ(utf8(display(*proxy, 2, 3)), "13.5");
    // The overlay holds a value that is typed but not applied. It must show in the preview only,
    // while the normal text stays at 13.5 = 10.0 + 0.1 x (3 + 32).
    fuel->setOverlayValue(Var(33.3), ModelIndex(2, 3));
    vorn::String text;
    uint8_t status = 0;
    proxy->previewDisplayText(text, ModelIndex(2, 3), 2, &status);
    EXPECT_EQ(utf8(text), "33.30");
    EXPECT_EQ(status, 3);
    EXPECT_EQ(utf8(display(*proxy, 2, 3)), "13.5");
    proxy->setShowRaw(true);
    proxy->previewDisplayText(text, ModelIndex(2, 3), 2, &status);
    EXPECT_EQ(utf8(text), "014Dh") << "raw 333";
    proxy->setShowRaw(false);
    // An undefined value removes the overlay. The preview then falls back to the cell's normal
    // text, so the requested two decimals no longer apply and "13.5" returns.
    fuel->setOverlayValue(Var(), ModelIndex(2, 3));
    proxy->previewDisplayText(text, ModelIndex(2, 3), 2, &status);
    EXPECT_EQ(utf8(text), "13.5");
    EXPECT_NE(status, 3);
}

TEST(MetaObjectModelProxy, WeightAndCorrectionModesOfALogMap) {
    TablesWorld world;
    IMetaObjectModel* lambda = world.model(world.lambda);
    auto proxy = proxyOver(lambda);
    const ModelIndex root;
    EXPECT_EQ(proxy->rowCount(root), 12) << "the base map's cells";
    EXPECT_EQ(proxy->columnCount(root), 16);
    world.setFuelReal(2, 1, 10.0);
    // Arguments after the site are the logged value, its weight and the target. This cell gives an
    // error of 1.00 - 1.05 = -0.05; the next one has a weight of 5.4 to show that weights appear
    // without decimals.
    world.logCell(world.lambda, 2, 1, 1.05f, 5.0f, 1.0);
    world.logCell(world.lambda, 3, 1, 1.00f, 5.4f, 1.0);

    proxy->setValueMode(ValueMode::Weight);
    EXPECT_EQ(proxy->displayRange().mode(), kRangeUser);
    EXPECT_EQ(proxy->displayRange().shown(0), (RangePair{0, 100}));
    EXPECT_EQ(utf8(display(*proxy, 1, 2)), "5") << "without an automapping handler: the weight itself";
    EXPECT_EQ(utf8(display(*proxy, 1, 3)), "5");
    EXPECT_EQ(utf8(display(*proxy, 0, 0)), "0");

    struct Case {
        ValueMode mode;
        const char* text;
        RangePair scale;
    } const cases[] = {
        {ValueMode::TargetError, "-0.05", {-1, 1}},
        {ValueMode::CorrectionPercent, "5.00", {-200, 200}},
        {ValueMode::CorrectionAbsolute, "0.05", {-100, 100}},
        {ValueMode::Target, "1.00", {0, 1}},
    };
    // The same cell is read in every mode, so a text left in the cache from the mode before would
    // fail here. The scale shown must change together with the mode.
    for (const Case& c : cases) {
        proxy->setValueMode(c.mode);
        EXPECT_EQ(utf8(display(*proxy, 1, 2)), c.text) << utf8(valueModeText(c.mode));
        EXPECT_EQ(proxy->displayRange().shown(0), c.scale) << utf8(valueModeText(c.mode));
        if (c.mode != ValueMode::Target) {
            EXPECT_EQ(utf8(display(*proxy, 5, 5)), "") << "a site without readings shows nothing";
        }
    }
    // The settings' changes reach the shown corrections.
    proxy->setValueMode(ValueMode::CorrectionPercent);
    // The target error of -5 percent times -2 gives 10.00. The cell was already shown as 5.00, so
    // the change of a setting must also drop cached texts.
    lambda->correctionSettings()->setMultiplier(-2.0);
    EXPECT_EQ(utf8(display(*proxy, 1, 2)), "10.00");

    // A logged cell that changes repaints the view.
    int changes = 0;
    vorn::SignalConnection c = proxy->dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });
    world.logCell(world.lambda, 4, 4, 1.2f, 3.0f, 1.0);
    EXPECT_GT(changes, 0);
}

TEST(MetaObjectModelProxy, TheWeightModeShowsPercentOfTheHandlersWeightBeforeChange) {
    // Declared before the world, so the factory is in place when the lambda model gets its handler
    // and is destroyed after the model. The two assertions below check that the model really uses
    // it.
    editors_test::FakeLogMapHandlerFactory handlers;
    TablesWorld world;
    IMetaObjectModel* lambda = world.model(world.lambda);
    ASSERT_NE(handlers.last, nullptr);
    ASSERT_EQ(lambda->logMapHandler(), handlers.last);
    world.logCell(world.lambda, 2, 1, 1.05f, 25.0f, 1.0);
    world.logCell(world.lambda, 3, 1, 1.05f, 1.0f / 3.0f, 1.0);
    auto proxy = proxyOver(lambda);
    proxy->setValueMode(ValueMode::Weight);
    // A positive limit gives weight / limit x 100, here 25 / 50 = 50 percent. A limit of zero or
    // less cannot divide, so the weight itself is shown.
    struct Case {
        double before;
        int column;
        double shown;
    } const cases[] = {
        {50.0, 2, 50.0},
        {0.0, 2, 25.0},
        {-5.0, 2, 25.0},
        // The quotient is rounded to single precision before the percent.
        {1.0, 3, double(float(double(1.0f / 3.0f) / 1.0)) * 100.0},
    };
    for (const Case& c : cases) {
        // Nothing is notified between the cases, so the proxy has to ask the handler for its limit
        // at every read.
        handlers.last->weightBeforeChange = c.before;
        Var v;
        proxy->getReal(v, ModelIndex(1, c.column), nullptr);
        EXPECT_DOUBLE_EQ(v.toDouble(), c.shown) << c.before;
    }
}

TEST(MetaObjectModelProxy, TheBaseMapModeEditsTheBaseMapUntilTheModeChanges) {
    TablesWorld world;
    IMetaObjectModel* fuelModel = world.model(world.fuel);
    // The transposed view makes a mix-up of the two index orders visible: an edit sent to site (5,
    // 1) would miss the fuel value checked below.
    auto proxy = proxyOver(world.model(world.lambda), kOrientTransposed);
    proxy->setValueMode(ValueMode::BaseMap);
    EXPECT_EQ(proxy->modeModel(), fuelModel);
    EXPECT_TRUE(proxy->isWritable());
    // The mode model is read at the base index: proxy (5, 1) is site (1, 5).
    EXPECT_EQ(utf8(display(*proxy, 5, 1)), "12.1");
    ASSERT_TRUE(proxy->setReal(Var(30.0), ModelIndex(5, 1), 2));
    EXPECT_DOUBLE_EQ(world.fuelReal(5, 1), 30.0);

    // Leaving the mode must let go of the base map's model; otherwise the next write would still
    // change the fuel map. The value of 30.0 proves it did not.
    proxy->setValueMode(ValueMode::Weight);
    EXPECT_EQ(proxy->modeModel(), nullptr);
    EXPECT_FALSE(proxy->setReal(Var(40.0), ModelIndex(5, 1), 2)) << "the log map itself takes no values";
    EXPECT_DOUBLE_EQ(world.fuelReal(5, 1), 30.0);
}

TEST(MetaObjectModelProxy, SelectionEditsReachTheSourceSitesAsOneBatch) {
    TablesWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    auto proxy = proxyOver(fuel, kOrientTransposed | kOrientMirrorRows);
    WeightedSelection view;
    view.resize(12, 16);  // the proxy's columns and rows
    view.setCurrent(ModelIndex(0, 2));  // source (2, 15)
    // The weights are built from the current cell before the selection is turned, and they are
    // what the next check reads on the source side.
    view.rebuildWeights();
    WeightedSelection source;
    proxy->makeSourceSelection(source, view);
    EXPECT_EQ(source.columns(), 16u);
    EXPECT_EQ(source.rows(), 12u);
    EXPECT_FLOAT_EQ(source.weightAt(2, 15), 1.0f);

    int deliveries = 0;
    vorn::SignalConnection c =
        world.ecu.calibrationDataChanged.connect([&](const vorncom::ICalibration::Changes&) { ++deliveries; });
    const double before = world.fuelReal(15, 2);
    // The selection is passed in view coordinates and the proxy turns it itself. Site (2, 15) has
    // a weight of 1, so it receives the full 1.5, going from 14.7 to 16.2, and the calibration
    // reports one change.
    proxy->addToSelection(view, 1.5f);
    EXPECT_DOUBLE_EQ(world.fuelReal(15, 2), before + 1.5);
    EXPECT_DOUBLE_EQ(world.fuelReal(14, 2), 10.0 + 0.1 * (14 + 32)) << "its neighbour is untouched";
    EXPECT_EQ(deliveries, 1);

    // A follow point turns with the view too.
    WeightedSelection follow;
    follow.resize(12, 16);
    // A follow point is given as x, y: column 2, row 0 of the view. Mirroring makes the row 15 and
    // the exchange makes it the source's x.
    follow.setFollowPoint(2.0, 0.0);
    proxy->makeSourceSelection(source, follow);
    EXPECT_DOUBLE_EQ(source.followX(), 15.0);
    EXPECT_DOUBLE_EQ(source.followY(), 2.0);
}

TEST(MetaObjectModelProxy, WithoutASourceEverythingIsEmpty) {
    MetaObjectModelProxy proxy;
    const ModelIndex root;
    EXPECT_EQ(proxy.rowCount(root), 0);
    EXPECT_EQ(proxy.columnCount(root), 0);
    // Starts with a value in it, so the check proves that the proxy clears the output and does not
    // merely leave it alone.
    Var v(5.0);
    uint8_t status = 0;
    proxy.getReal(v, ModelIndex(0, 0), &status);
    EXPECT_TRUE(v.isUndefined());
    EXPECT_EQ(status, 7);
    EXPECT_EQ(proxy.cellStatus(ModelIndex(0, 0)), 7);
    EXPECT_TRUE(display(proxy, 0, 0).IsEmpty());
    EXPECT_FALSE(proxy.setReal(Var(1.0), ModelIndex(0, 0), 2));
    EXPECT_EQ(proxy.object(), nullptr);
    EXPECT_EQ(proxy.decimalPlaces(), 0);
    vorn::String widest;
    // A filler text is returned, so a column width can still be measured when there is no value to
    // take it from.
    proxy.widestValueText(widest, 0);
    EXPECT_EQ(widest, vorn::String(L"888"));
    // Modes can be set without a source too, and the cells stay empty. A number that names no mode
    // gives an empty name.
    proxy.setValueMode(ValueMode::TargetError);
    EXPECT_TRUE(display(proxy, 0, 0).IsEmpty());
    EXPECT_EQ(valueModeText(ValueMode::CorrectionAbsolute), vorn::String(L"CorrectionAbsolute"));
    EXPECT_TRUE(valueModeText(ValueMode(7)).IsEmpty());
}
