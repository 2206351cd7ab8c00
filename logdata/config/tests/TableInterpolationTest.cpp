#include "logdata/config/TableInterpolation.h"

#include <gtest/gtest.h>

#include <vector>

using yev::AxisPosition;
using yev::TableInterpolation;

namespace {

double at(TableInterpolation& t, const std::vector<uint32_t>& sizes, const std::vector<double>& values,
          const std::vector<AxisPosition>& where) {
    std::vector<AxisPosition>& positions = t.positions(where.size());
    for (std::size_t k = 0; k < where.size(); ++k) positions[k] = where[k];
    return t.evaluate(sizes, values.data(), values.size());
}

}  // namespace

TEST(TableInterpolation, MultilinearRows) {
    // Two inputs, 3 x 2 sites: value 10 i + 100 j, the first axis fastest.
    const std::vector<double> grid{0, 10, 20, 100, 110, 120};
    struct Row {
        const char* what;
        std::vector<uint32_t> sizes;
        std::vector<double> values;
        std::vector<AxisPosition> where;
        double expected;
    };
    const Row rows[] = {
        {"one input, a quarter up", {2}, {0, 100}, {{0, 0.25}}, 25},
        {"one input, below the first site", {2}, {0, 100}, {{0, 0.0}}, 0},
        {"one input, on the last site", {2}, {0, 100}, {{1, 0.0}}, 100},
        {"lower index past the end clamps", {2}, {0, 100}, {{7, 0.5}}, 100},
        {"on a grid point", {3, 2}, grid, {{1, 0.0}, {1, 0.0}}, 110},
        {"between points on both axes", {3, 2}, grid, {{1, 0.5}, {0, 0.5}}, 65},
        {"last site of both axes", {3, 2}, grid, {{2, 0.0}, {1, 0.0}}, 120},
        {"missing corner reads 0.0", {2, 2}, {1, 2, 3}, {{0, 1.0}, {0, 1.0}}, 0},
        {"missing corner blended", {2, 2}, {1, 2, 3}, {{0, 0.5}, {0, 0.5}}, 1.5},
        {"an empty axis has no grid", {2, 0}, {1, 2}, {{0, 0.5}, {0, 0.5}}, 0},
        {"no axes", {}, {5}, {}, 0},
    };
    TableInterpolation t;
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(at(t, r.sizes, r.values, r.where), r.expected) << r.what;
}

TEST(TableInterpolation, ScratchIsResetBetweenEvaluations) {
    TableInterpolation t;
    const std::vector<uint32_t> sizes{3, 2};
    const std::vector<double> grid{0, 10, 20, 100, 110, 120};
    EXPECT_DOUBLE_EQ(at(t, sizes, grid, {{2, 0.0}, {1, 0.0}}), 120);
    // An axis left unplaced (its lookup gave nothing) sits at the first site.
    t.positions(2)[0] = AxisPosition{1, 0.0};
    EXPECT_DOUBLE_EQ(t.evaluate(sizes, grid.data(), grid.size()), 10);
    // Fewer positions than axes: the rest count as unplaced.
    t.positions(1)[0] = AxisPosition{2, 0.0};
    EXPECT_DOUBLE_EQ(t.evaluate(sizes, grid.data(), grid.size()), 20);
    EXPECT_DOUBLE_EQ(t.evaluate(sizes, nullptr, 6), 0);
}

TEST(TableInterpolation, InputsAreLocatedOnTheirOwnAxes) {
    auto axis = [](std::vector<double> sites) {
        yev::SiteAxis a;
        a.setSites(std::move(sites));
        return a;
    };
    TableInterpolation t;
    const std::vector<yev::SiteAxis> one{axis({0, 10})};
    const std::vector<double> ramp{0, 100};
    struct Row {
        double input, expected;
    };
    for (const Row& r : {Row{2.5, 25}, Row{-1, 0}, Row{0, 0}, Row{10, 100}, Row{12, 100}, Row{5, 50}})
        EXPECT_DOUBLE_EQ(t.evaluate(one, &r.input, 1, ramp.data(), ramp.size()), r.expected) << r.input;

    // Two inputs, a rising and a falling axis: value 10 i + 100 j.
    const std::vector<yev::SiteAxis> two{axis({0, 1, 2}), axis({50, 0})};
    const std::vector<double> grid{0, 10, 20, 100, 110, 120};
    const double between[] = {1.5, 25};
    EXPECT_DOUBLE_EQ(t.evaluate(two, between, 2, grid.data(), grid.size()), 65);
    const double corner[] = {2, 0};
    EXPECT_DOUBLE_EQ(t.evaluate(two, corner, 2, grid.data(), grid.size()), 120);
    // A flat axis places nothing; a missing input sits at the first site.
    const std::vector<yev::SiteAxis> flat{axis({1, 2, 3}), axis({4, 4})};
    EXPECT_DOUBLE_EQ(t.evaluate(flat, between, 2, grid.data(), grid.size()), 5);
    EXPECT_DOUBLE_EQ(t.evaluate(two, between, 1, grid.data(), grid.size()), 15);
}

TEST(TableInterpolation, SmallTablesAgreeWithTheGeneralWalk) {
    // The one- and two-input tables take a shorter road; a third axis of one
    // site sends the same grid through the general walk, which must give the
    // very same numbers, on repeated and falling sites and past both ends.
    auto axis = [](std::vector<double> sites) {
        yev::SiteAxis a;
        a.setSites(std::move(sites));
        return a;
    };
    const std::vector<yev::SiteAxis> two{axis({0, 10, 10, 25, 40}), axis({90, 60, 30, 0})};
    std::vector<yev::SiteAxis> three = two;
    three.push_back(axis({7}));
    std::vector<double> grid;
    for (int i = 0; i < 5 * 4; ++i) grid.push_back(i * 1.75 - (i % 3) * 4.5);
    TableInterpolation small, general;
    int checked = 0;
    for (double x = -5; x <= 45; x += 1.25)
        for (double y = -10; y <= 100; y += 3.5) {
            const double in[] = {x, y, 7};
            const double expected = general.evaluate(three, in, 3, grid.data(), grid.size());
            ASSERT_EQ(small.evaluate(two, in, 2, grid.data(), grid.size()), expected) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
    // One input against the same walk, short of values (the missing read 0.0).
    const std::vector<yev::SiteAxis> one{axis({0, 10, 10, 25, 40})};
    const std::vector<yev::SiteAxis> oneAndFlat{axis({0, 10, 10, 25, 40}), axis({3})};
    for (double x = -5; x <= 45; x += 0.5) {
        const double in[] = {x, 3};
        EXPECT_EQ(small.evaluate(one, in, 1, grid.data(), 4), general.evaluate(oneAndFlat, in, 2, grid.data(), 4))
            << x;
    }
}
