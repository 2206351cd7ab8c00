// The window-free parts of the table tools: the smoothing filter, the
// known-site choice of the sparse fill and the injector rescale.
#include "app/base/tables/InjectorResize.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/SparseFill.h"
#include "app/base/tables/TableSmoothing.h"
#include "app/base/tables/WeightedSelection.h"

#include "app/base/tables/tests/TablesFixture.h"
#include "ecu/definition/Option.h"
#include "framework/core/Command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using tables_test::TablesWorld;
using vorn::ModelIndex;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Lays the values out row by row, so cell (r, c) is at r * columns + c. The index sums in the
// tests below count on this.
std::vector<double> grid(int rows, int columns, double (*f)(int, int)) {
    std::vector<double> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) out.push_back(f(r, c));
    return out;
}

// An uneven surface, so that smoothing really changes it and an identity cannot pass by chance.
// For example (1, 1) gives 20 % 5 = 0 and so 0 + 1 = 1, while (2, 1) gives 27 % 5 = 2 and so 6 + 2
// = 8.
double bumpy(int r, int c) { return double((r * 7 + c * 13) % 5) * 3.0 + double(r * c); }

void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tolerance) {
    // The size check guards the indexing below. In a helper it ends only the helper, and the
    // calling test runs on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "at " << i;
}

// The proxy of a view over the fuel map (16 columns x 12 rows, real
// 10.0 + 0.1 x column + 1.6 x row).
struct FuelView {
    TablesWorld world;
    // Declared after the world, so it is also destroyed before it. The destructor clears its
    // source as well, while the model it points to still exists.
    MetaObjectModelProxy proxy;
    WeightedSelection selection;
    FuelView() {
        proxy.setSource(world.model(world.fuel), 0);
        // Takes the number of columns first and the number of rows second.
        selection.resize(16, 12);
    }
    ~FuelView() { proxy.setSource(nullptr, 0); }
    // Selects a rectangle with inclusive ends, given as both rows and then both columns, which is
    // not the order of the box helpers in other tests. The soft range stays as it was, and the
    // weights are rebuilt at the end because smoothing goes by them.
    void select(int minRow, int maxRow, int minColumn, int maxColumn) {
        selection.clear();
        for (int r = minRow; r <= maxRow; ++r)
            for (int c = minColumn; c <= maxColumn; ++c) selection.add(ModelIndex(r, c));
        selection.rebuildWeights();
    }
    double real(int row, int column) const {
        Var v;
        proxy.getReal(v, ModelIndex(row, column), nullptr);
        return v.toDouble();
    }
};

}  // namespace

// A kernel of depth n has 2n + 1 factors with the centre at index n. The checks fix what the
// smoothing needs of it: a sum of one, so that a level surface keeps its height, equal sides, so
// that values are not shifted, and the largest factor in the centre.
TEST(TableSmoothing, TheKernelIsAnIdentityAtDepthOneOrSmoothnessZeroAndSumsToOne) {
    EXPECT_EQ(smoothingKernel(1, 0.9), (std::vector<double>{0.0, 1.0, 0.0}));
    EXPECT_EQ(smoothingKernel(1, 0.3), (std::vector<double>{0.0, 1.0, 0.0}));
    for (int depth : {2, 5, 8, 40}) {
        const std::vector<double> k = smoothingKernel(depth, 0.0);
        ASSERT_EQ(k.size(), std::size_t(2 * depth + 1));
        // Smoothness zero puts the whole weight on the centre at any depth, with a small tolerance
        // as the factors are computed.
        for (int i = 0; i < int(k.size()); ++i) EXPECT_NEAR(k[std::size_t(i)], i == depth ? 1.0 : 0.0, 1e-12);
        const std::vector<double> soft = smoothingKernel(depth, 0.9);
        EXPECT_NEAR(std::accumulate(soft.begin(), soft.end(), 0.0), 1.0, 1e-12);
        for (int i = 0; i < depth; ++i) EXPECT_NEAR(soft[std::size_t(i)], soft[std::size_t(2 * depth - i)], 1e-15);
        EXPECT_GT(soft[std::size_t(depth)], soft[std::size_t(depth - 1)]);
    }
}

TEST(TableSmoothing, IdentitiesLeaveTheValuesAloneAndDepthTwoSmoothsABump) {
    const std::vector<double> values = grid(6, 7, bumpy);
    expectNear(smoothGrid(values, 6, 7, 1, 0.9), values, 1e-12);
    expectNear(smoothGrid(values, 6, 7, 12, 0.0), values, 1e-12);
    // A depth of 8 reaches far beyond a grid of one cell. The edge handling has to supply the
    // missing neighbours and still return the cell's own value.
    expectNear(smoothGrid({42.0}, 1, 1, 8, 0.9), {42.0}, 1e-12);
    expectNear(smoothGrid({42.0}, 1, 1, 1, 0.0), {42.0}, 1e-12);

    std::vector<double> spike(7 * 7, 0.0);
    // The spike sits in the middle of the 7 x 7 grid. Depth 2 spreads it over rows and columns 1
    // to 5, so nothing reaches an edge, and the total must remain 49 because the factors sum to
    // one.
    spike[3 * 7 + 3] = 49.0;
    const std::vector<double> smoothed = smoothGrid(spike, 7, 7, 2, 0.9);
    EXPECT_LT(smoothed[3 * 7 + 3], 49.0);
    EXPECT_GT(smoothed[3 * 7 + 2], 0.0);
    EXPECT_GT(smoothed[2 * 7 + 3], 0.0);
    EXPECT_NEAR(std::accumulate(smoothed.begin(), smoothed.end(), 0.0), 49.0, 1e-9);
}

TEST(TableSmoothing, FixedCornersKeepTheirValuesAndTheRestFollowsLinearly) {
    const std::vector<double> values = grid(6, 8, bumpy);
    std::vector<double> smoothed = smoothGrid(values, 6, 8, 3, 0.8);
    // The corners are fixed in place, so a copy is needed to measure how far each cell was moved.
    const std::vector<double> before = smoothed;
    // The last four arguments are the first and last row and the first and last column, so the
    // corners are (1, 2), (1, 6), (4, 2) and (4, 6).
    fixCorners(smoothed, values, 6, 8, 1, 4, 2, 6);
    for (auto [r, c] : {std::pair{1, 2}, {1, 6}, {4, 2}, {4, 6}}) EXPECT_NEAR(smoothed[r * 8 + c], values[r * 8 + c], 1e-12);
    // Midway along the top edge the correction is the mean of the two
    // corners' corrections.
    const double topLeft = values[1 * 8 + 2] - before[1 * 8 + 2];
    const double topRight = values[1 * 8 + 6] - before[1 * 8 + 6];
    EXPECT_NEAR(smoothed[1 * 8 + 4] - before[1 * 8 + 4], (topLeft + topRight) / 2.0, 1e-12);
    // One site: the whole grid moves by that site's difference.
    std::vector<double> single = smoothGrid(values, 6, 8, 3, 0.8);
    // First and last row are equal, and so are the columns. The four corners fall on one site, and
    // there is no distance to divide by. The correction is then constant, also at cell 0 outside
    // the rectangle.
    fixCorners(single, values, 6, 8, 2, 2, 3, 3);
    EXPECT_NEAR(single[2 * 8 + 3], values[2 * 8 + 3], 1e-12);
    EXPECT_NEAR(single[0] - before[0], values[2 * 8 + 3] - before[2 * 8 + 3], 1e-12);
}

TEST(TableSmoothing, OverAModelTheSelectionWeightsTheChangeAndZeroWeightsGiveNothing) {
    FuelView view;
    // A plane: the interior stays, clamped edges bend.
    view.select(0, 11, 0, 15);
    SmoothingOptions options;
    options.depth = 3;
    // The corner correction is switched off because it would hide the bending at the table's edges
    // that is checked here.
    options.fixSelectionCorners = false;
    std::vector<Var> result = smoothModel(view.proxy, view.selection, options);
    ASSERT_EQ(result.size(), std::size_t(16 * 12));
    // This site is more than three rows and columns from each edge, so a symmetric kernel of depth
    // 3 averages a plane back to its own value. At the corner the missing neighbours are replaced
    // by edge values and the others are higher, so the result moves.
    EXPECT_NEAR(result[5 * 16 + 7].toDouble(), view.real(5, 7), 1e-6);
    EXPECT_GT(std::fabs(result[0].toDouble() - view.real(0, 0)), 0.05);

    // Applying to a selection: sites outside it get nothing, hard
    // selected sites the whole change, soft ones a part of it.
    options.depth = 8;
    view.select(0, 0, 0, 0);
    view.selection.setSoftRange(2.0);
    // select already built the weights, but with the earlier soft range. They must be built again
    // after the range changes.
    view.selection.rebuildWeights();
    result = smoothModel(view.proxy, view.selection, options);
    // The same smoothing without the limit to the selection gives the full change at each site. It
    // is the yardstick for the weighted result: a site of weight 0.5 should move half as far as it
    // does here.
    const std::vector<Var> whole = [&] {
        SmoothingOptions all = options;
        all.applyToSelection = false;
        return smoothModel(view.proxy, view.selection, all);
    }();
    int empty = 0;
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) {
            const std::size_t at = std::size_t(r * 16 + c);
            const double w = view.selection.weightAt(r, c);
            if (w == 0.0) {
                // A site of weight zero yields an undefined value and not its present one. Whoever
                // applies the result can thus tell "leave alone" from "write the same number".
                EXPECT_FALSE(result[at].isDefined());
                ++empty;
                continue;
            }
            const double expected = view.real(r, c) + (whole[at].toDouble() - view.real(r, c)) * w;
            EXPECT_NEAR(result[at].toDouble(), expected, 0.011) << r << "," << c;
        }
    // Every site in reach of the soft range moved by its part.
    EXPECT_LT(empty, 16 * 12);
    // A hard selection: the sites outside it are left alone.
    view.selection.setSoftRange(0.0);
    // The soft range is cleared before the selection is made, so the weights built by select are
    // hard ones. Only the nine sites of the rectangle may then have a result.
    view.select(3, 5, 4, 6);
    result = smoothModel(view.proxy, view.selection, options);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(result[std::size_t(r * 16 + c)].isDefined(), r >= 3 && r <= 5 && c >= 4 && c <= 6) << r << "," << c;

    // A 1 x 1 selection with fixed corners keeps its own value.
    options.fixSelectionCorners = true;
    // On a single site the correction cancels its entire change, so smoothing one cell with fixed
    // corners does nothing.
    view.select(0, 0, 0, 0);
    result = smoothModel(view.proxy, view.selection, options);
    EXPECT_NEAR(result[0].toDouble(), view.real(0, 0), 1e-6);

    // Nothing selected: every site empty when limited to the selection, the
    // corners left unfixed otherwise.
    view.selection.clear();
    // Clearing the selection does not do for the weights what select does, so they are rebuilt by
    // hand before smoothing.
    view.selection.rebuildWeights();
    result = smoothModel(view.proxy, view.selection, options);
    for (const Var& v : result) EXPECT_FALSE(v.isDefined());
    options.applyToSelection = false;
    // Corner fixing is still switched on, but an empty selection has no corners to hold. The
    // smoothing must go ahead without them, and the table's corner moves as in the first case.
    result = smoothModel(view.proxy, view.selection, options);
    EXPECT_GT(std::fabs(result[0].toDouble() - view.real(0, 0)), 0.05);
}

TEST(SparseFill, KnownSitesComeFromTheSelectionOrTheCalibratedStateAndNeverChange) {
    FuelView view;
    IMetaObjectModel* fuel = view.world.model(view.world.fuel);
    // Calibrated sites are those whose state is 1 (the lock bit aside).
    ASSERT_TRUE(fuel->setReal(Var(30.0), ModelIndex(2, 3), 1));
    ASSERT_TRUE(fuel->setReal(Var(40.0), ModelIndex(8, 12), 1 | 0x80));
    ASSERT_TRUE(fuel->setReal(Var(50.0), ModelIndex(4, 4), 2));
    vorn::ModelSelection selection;
    selection.add(ModelIndex(1, 1));
    vorn::ModelSelection calibrated = knownFillSites(view.proxy, selection, false, true);
    // The fixture's cells start in state 1; those written with 2 leave it.
    EXPECT_TRUE(calibrated.contains(ModelIndex(2, 3)));
    EXPECT_TRUE(calibrated.contains(ModelIndex(8, 12)));
    EXPECT_FALSE(calibrated.contains(ModelIndex(4, 4)));
    // With both flags set the selection alone is used and not joined with the calibrated sites;
    // the count would be far above one otherwise. With neither flag there are no known sites.
    EXPECT_EQ(knownFillSites(view.proxy, selection, true, true).count(), 1);
    EXPECT_TRUE(knownFillSites(view.proxy, selection, false, false).isEmpty());

    selection.add(ModelIndex(10, 14));
    // State 2 keeps these two sites from counting as calibrated. They are known only because they
    // are selected, and their values 20 and 60 are far enough apart to see which one a filled cell
    // came from.
    ASSERT_TRUE(fuel->setReal(Var(20.0), ModelIndex(1, 1), 2));
    ASSERT_TRUE(fuel->setReal(Var(60.0), ModelIndex(10, 14), 2));
    NearestFill nearest;
    IdwFill idw;
    Linear1dFill linear;
    DelaunayFill delaunay;
    // The four methods have different types, so the list is given the interface's pointer type
    // explicitly.
    for (IFillMethod* method : std::initializer_list<IFillMethod*>{&nearest, &idw, &linear, &delaunay}) {
        const std::vector<Var> values = sparseFill(*method, view.proxy, selection);
        ASSERT_EQ(values.size(), std::size_t(16 * 12));
        // A known site comes back undefined, meaning there is nothing to write. This is how the
        // sites the fill starts from keep their value, whichever method computes the rest.
        EXPECT_FALSE(values[1 * 16 + 1].isDefined()) << method->name();
        EXPECT_FALSE(values[10 * 16 + 14].isDefined()) << method->name();
    }
    const std::vector<Var> near = sparseFill(nearest, view.proxy, selection);
    // Cell (0, 0) is next to the known site (1, 1), and cell (11, 15) is next to (10, 14), so each
    // takes the value of its neighbour unchanged.
    EXPECT_NEAR(near[0].toDouble(), 20.0, 1e-9);
    EXPECT_NEAR(near[11 * 16 + 15].toDouble(), 60.0, 1e-9);
}

TEST(SparseFill, NoKnownSiteFillsNothingWhicheverTheMethod) {
    FuelView view;
    NearestFill nearest;
    IdwFill idw;
    Linear1dFill linear;
    DelaunayFill delaunay;
    for (IFillMethod* method : std::initializer_list<IFillMethod*>{&nearest, &idw, &linear, &delaunay}) {
        const std::vector<Var> values = sparseFill(*method, view.proxy, vorn::ModelSelection());
        // The result still has one element for each of the 192 sites, so a caller can index it as
        // usual even when nothing was filled.
        ASSERT_EQ(values.size(), std::size_t(16 * 12));
        for (const Var& v : values) EXPECT_FALSE(v.isDefined()) << method->name();
    }
}

namespace {

// A fuel calibration: "Fuel" (16 x 12, x 0.1), optionally "Crank Fuel" and
// "Crank Pulse" (4 points, x 0.1), and the option "Secondary" (raw 50).
struct InjectorWorld {
    // The tables are added to the definition before the calibration is created from it, and the
    // values are written before the history is attached. The history therefore starts without the
    // fixture's own writes. Objects left out by the flags keep their null pointer.
    explicit InjectorWorld(bool crankTables, bool secondaryOption = true)
        : definition(new vorncom::Vyn()), ecuObject(std::make_unique<vorncom::Ecu>()), ecu(*ecuObject) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"InjectorTest"));
        // The values are written little-endian before the session reads them;
        // the definition says so.
        d->setBigEndian(false);
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        fuel = editors_test::addFuelMap(*d, inputs);
        if (crankTables) {
            crankFuel = editors_test::addCurveTable(*d, inputs, L"Crank Fuel", 0x1200, {0, 10, 20, 30});
            crankPulse = editors_test::addCurveTable(*d, inputs, L"Crank Pulse", 0x1220, {0, 10, 20, 30});
        }
        if (secondaryOption)
            secondary = static_cast<vorncom::Option*>(
                d->options().append(new vorncom::Option(d, vorn::String(L"Secondary"), {0x1240, 1, 0})));
        calibration = vorncom::Calibration::create(d);
        editors_test::fillFuelMap(*fuel, *calibration);
        // Raw 200, 240, 280 and 320 at x 0.1 make the points 20, 24, 28 and 32. Tables that were
        // not asked for are null and are skipped.
        for (vorncom::Table* table : {crankFuel, crankPulse})
            if (table)
                for (uint32_t i = 0; i < 4; ++i) table->setRaw(Var(uint16_t(200 + 40 * i)), SiteIndex{i}, 1, calibration.get());
        // An option has a single value and no axes, so it is written with the empty site index.
        if (secondary) secondary->setRaw(Var(uint8_t(50)), SiteIndex::empty(), 1, calibration.get());
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        ecu.setUndoHandler(&history);
        session = std::make_unique<editors_test::TestSession>(&ecu);
    }
    ~InjectorWorld() {
        // The session uses the ECU and goes first. The handler and the calibration are detached
        // next, because the history member is destroyed before the ECU object and must not be
        // reached through it.
        session.reset();
        ecu.setUndoHandler(nullptr);
        ecu.setCalibration(nullptr);
    }
    // Takes the column before the row, the reverse of ModelIndex, so that a curve or an option can
    // be read with the column alone.
    double real(vorncom::MetaObject* object, int column, int row = 0) const {
        Var value;
        session->modelManager()->model(object)->getReal(value, ModelIndex(row, column), nullptr);
        return value.toDouble();
    }
    IMetaObjectModel& fuelModel() const { return *session->modelManager()->model(fuel); }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Map* fuel = nullptr;
    vorncom::Table* crankFuel = nullptr;
    vorncom::Table* crankPulse = nullptr;
    vorncom::Option* secondary = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject;
    // Refers to the object owned by the member above it. The owner must stay declared first, since
    // members are initialised in the order of their declaration.
    vorncom::Ecu& ecu;
    vorn::CommandHistory history;
    std::unique_ptr<editors_test::TestSession> session;
};

// Finds a unit by its exact name, so the tests do not depend on the order of the unit lists. An
// unknown name gives -1, which is no valid index.
int unitIndex(const std::vector<InjectorUnit>& units, const wchar_t* name) {
    for (std::size_t i = 0; i < units.size(); ++i)
        if (std::wstring(units[i].name) == name) return int(i);
    return -1;
}

InjectorRating rating(double flow, const wchar_t* flowUnit, double pressure, const wchar_t* pressureUnit) {
    return InjectorRating{flow, unitIndex(injectorFlowUnits(), flowUnit), pressure,
                          unitIndex(injectorPressureUnits(), pressureUnit)};
}

}  // namespace

TEST(InjectorResize, TheRatiosOfTheWorkedExamplesAndTheRefusedZeros) {
    const struct {
        InjectorRating from, to;
        // The expected flow ratio, pressure ratio and total. The flow ratio is new over old in a
        // common unit. The pressure ratio is the square root of new over old: 12 bar over 3 bar is
        // 4, which gives 2. In these rows the total is the product of the two.
        double q, p, k;
    } cases[] = {
        {rating(440, L"cc/min", 3, L"bar"), rating(880, L"cc/min", 3, L"bar"), 2.0, 1.0, 2.0},
        {rating(440, L"cc/min", 3, L"bar"), rating(440, L"cc/min", 43.51131, L"psi"), 1.0, 1.0, 1.0},
        {rating(42, L"lb/h", 3, L"bar"), rating(440, L"cc/min", 3, L"bar"), 440.0 / 42.0 * 0.095238, 1.0,
         440.0 / 42.0 * 0.095238},
        {rating(440, L"cc/min", 3, L"bar"), rating(440, L"cc/min", 12, L"bar"), 1.0, 2.0, 2.0},
        {rating(440, L"cc/min", 300, L"kPa"), rating(14.87844, L"fl. oz/min", 3, L"bar"), 14.87844 / 440.0 / 0.03381402,
         1.0, 14.87844 / 440.0 / 0.03381402},
        {rating(440, L"cc/min", 2088.543, L"lb/ft2"), rating(440, L"cc/min", 4, L"bar"), 1.0, 2.0, 2.0},
    };
    // Several rows state the same quantity in another unit, so they test the unit factors:
    // 43.51131 psi is 3 bar, and 14.87844 fl. oz/min is 440 cc/min, both giving a ratio of 1.
    for (const auto& c : cases) {
        InjectorRatios r;
        ASSERT_TRUE(injectorRatios(c.from, c.to, r));
        EXPECT_NEAR(r.flow, c.q, 1e-6);
        EXPECT_NEAR(r.pressure, c.p, 1e-6);
        EXPECT_NEAR(r.total, c.k, 1e-6);
    }
    InjectorRatios r;
    // The comma operator finishes the call before r.flow is read, so the value compared is the
    // fresh one.
    EXPECT_NEAR((injectorRatios(rating(42, L"lb/h", 3, L"bar"), rating(440, L"cc/min", 3, L"bar"), r), r.flow), 0.9977,
                1e-4);
    InjectorRatios untouched;
    // The total is set to a value that none of the calls would produce. A refused call must leave
    // it there, so a caller never sees half-computed ratios. The four pairs put a zero in each
    // flow and each pressure in turn.
    untouched.total = 7.0;
    for (const auto& [from, to] : {std::pair{rating(0, L"cc/min", 3, L"bar"), rating(440, L"cc/min", 3, L"bar")},
                                  {rating(440, L"cc/min", 0, L"bar"), rating(440, L"cc/min", 3, L"bar")},
                                  {rating(440, L"cc/min", 3, L"bar"), rating(0, L"cc/min", 3, L"bar")},
                                  {rating(440, L"cc/min", 3, L"bar"), rating(440, L"cc/min", 0, L"bar")}}) {
        EXPECT_FALSE(injectorRatios(from, to, untouched));
        EXPECT_EQ(untouched.total, 7.0);
    }
}

TEST(InjectorResize, DoublingTheFlowHalvesTheFuelAndCrankTablesAndDoublesTheSecondaryInOneUndoStep) {
    InjectorWorld world(true);
    // Read before the rescale, which overwrites these cells.
    const double fuelBefore = world.real(world.fuel, 5, 7);
    const double crankBefore = world.real(world.crankFuel, 2);
    const double pulseBefore = world.real(world.crankPulse, 3);
    InjectorRatios ratios;
    // The ratios are needed by the call below, so the test ends here if they are refused.
    ASSERT_TRUE(injectorRatios(rating(440, L"cc/min", 3, L"bar"), rating(880, L"cc/min", 3, L"bar"), ratios));
    const int undoBefore = world.history.position();
    const InjectorResizeResult result = resizeInjectors(world.fuelModel(), ratios);
    EXPECT_TRUE(result.secondaryFound);
    EXPECT_TRUE(result.crankFuelFound);
    EXPECT_TRUE(result.crankPulseFound);
    // The map's 192 sites, two curves of four points and one option make 201 values.
    EXPECT_EQ(result.written, 16 * 12 + 4 + 4 + 1);
    // The cells are stored in steps of 0.1, so a halved value such as 5.05 has to be rounded. Half
    // a step is 0.05, and the tolerance lies just above it.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 16; ++c) EXPECT_NEAR(world.real(world.fuel, c, r), (10.0 + 0.1 * c + 1.6 * r) / 2.0, 0.051);
    EXPECT_NEAR(world.real(world.fuel, 5, 7), fuelBefore / 2.0, 0.051);
    EXPECT_NEAR(world.real(world.crankFuel, 2), crankBefore / 2.0, 0.051);
    EXPECT_NEAR(world.real(world.crankPulse, 3), pulseBefore / 2.0, 0.051);
    // The option goes the other way: 50 is multiplied by the ratio 2 where the tables are divided
    // by it.
    EXPECT_NEAR(world.real(world.secondary, 0), 100.0, 1e-9);
    // Every site written carries state 5.
    uint8_t status = 0;
    world.fuel->getRaw(SiteIndex{3, 4}, &status, &world.ecu);
    // The mask keeps the state bits of the status byte and leaves out the lock bit.
    EXPECT_EQ(status & 0x1f, 5);
    world.crankFuel->getRaw(SiteIndex{1}, &status, &world.ecu);
    EXPECT_EQ(status & 0x1f, 5);
    // Four objects were written, but the history moves by one position, so a single undo takes
    // back the entire rescale.
    EXPECT_EQ(world.history.position(), undoBefore + 1);
}

TEST(InjectorResize, SamePressureInAnotherUnitChangesNothingAndMissingObjectsAreReported) {
    {
        InjectorWorld world(true);
        InjectorRatios ratios;
        ASSERT_TRUE(injectorRatios(rating(440, L"cc/min", 3, L"bar"), rating(440, L"cc/min", 43.51131, L"psi"), ratios));
        // The converted pressure makes a ratio of one only to within rounding. The cells must
        // still keep their stored values, which the narrow tolerance checks.
        resizeInjectors(world.fuelModel(), ratios);
        for (int c = 0; c < 16; ++c) EXPECT_NEAR(world.real(world.fuel, c, 11), 10.0 + 0.1 * c + 1.6 * 11, 1e-6);
        EXPECT_NEAR(world.real(world.crankFuel, 1), 24.0, 1e-6);
        EXPECT_NEAR(world.real(world.secondary, 0), 50.0, 1e-9);
    }
    {
        // Neither the crank tables nor the option exist in this definition. Their absence is
        // reported in the result and does not stop the fuel map from being rescaled, so only its
        // 192 sites are counted.
        InjectorWorld world(false, false);
        InjectorRatios ratios;
        ASSERT_TRUE(injectorRatios(rating(440, L"cc/min", 3, L"bar"), rating(880, L"cc/min", 3, L"bar"), ratios));
        const InjectorResizeResult result = resizeInjectors(world.fuelModel(), ratios);
        EXPECT_FALSE(result.secondaryFound);
        EXPECT_FALSE(result.crankFuelFound);
        EXPECT_FALSE(result.crankPulseFound);
        EXPECT_EQ(result.written, 16 * 12);
        EXPECT_NEAR(world.real(world.fuel, 0, 0), 5.0, 0.051);
    }
}

TEST(InjectorResize, OnlyMapsWithTheFuelAttributeOrNameAreBaseFuelMaps) {
    InjectorWorld world(true);
    EXPECT_TRUE(isBaseFuelMapObject(world.fuel));
    // "Fuel" within a name is not enough: this object is called "Crank Fuel" and is a curve, and
    // it is refused just like a null pointer.
    EXPECT_FALSE(isBaseFuelMapObject(world.crankFuel));
    EXPECT_FALSE(isBaseFuelMapObject(nullptr));
    // Without its name and without the attribute the same map no longer qualifies. Setting the
    // attribute then brings it back under the name "Ignition", so either sign is sufficient.
    world.fuel->setName(vorn::String(L"Ignition"));
    EXPECT_FALSE(isBaseFuelMapObject(world.fuel));
    world.fuel->setAttribute(vorn::String(L"fuel"), vorn::String(L"1"));
    EXPECT_TRUE(isBaseFuelMapObject(world.fuel));
    // The attribute is still set, so the map keeps qualifying when it is renamed once more.
    world.fuel->setName(vorn::String(L"Fuel Throttle"));
    EXPECT_TRUE(isBaseFuelMapObject(world.fuel));
}
