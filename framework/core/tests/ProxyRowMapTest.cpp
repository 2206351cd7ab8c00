#include "framework/core/ProxyRowMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vorn {
namespace {

ProxyRowMap mapOf(std::vector<int> rows, int sourceCount) {
    ProxyRowMap map;
    map.rows() = std::move(rows);
    map.rebuild(sourceCount);
    return map;
}

// Every shown row maps back to its proxy row, and every source row maps to
// -1 or to a proxy row that shows it.
void expectConsistent(const ProxyRowMap& map) {
    for (int proxy = 0; proxy < map.count(); ++proxy) {
        const int source = map.toSource(proxy);
        if (source >= 0 && source < map.sourceCount()) {
            EXPECT_EQ(map.fromSource(source), proxy) << "proxy row " << proxy;
        }
    }
    for (int source = 0; source < map.sourceCount(); ++source) {
        const int proxy = map.fromSource(source);
        if (proxy >= 0) {
            EXPECT_EQ(map.toSource(proxy), source) << "source row " << source;
        }
    }
}

TEST(ProxyRowMapTest, MapsBothWaysAndAnswersMinusOneOutside) {
    // Source rows 0..5; 1 and 4 hidden, the others in an order of the proxy's.
    const ProxyRowMap map = mapOf({3, 0, 5, 2}, 6);
    EXPECT_EQ(map.count(), 4);
    EXPECT_EQ(map.sourceCount(), 6);
    EXPECT_EQ(map.rows(), (std::vector<int>{3, 0, 5, 2}));
    const struct {
        int source;
        int proxy;
    } cases[] = {{0, 1}, {1, -1}, {2, 3}, {3, 0}, {4, -1}, {5, 2}, {-1, -1}, {6, -1}, {1000, -1}};
    for (const auto& c : cases) EXPECT_EQ(map.fromSource(c.source), c.proxy) << "source row " << c.source;
    EXPECT_EQ(map.toSource(-1), -1);
    EXPECT_EQ(map.toSource(4), -1);
    expectConsistent(map);

    // A row the source no longer has stays listed but maps back from nothing.
    const ProxyRowMap stale = mapOf({0, 7, 1}, 2);
    EXPECT_EQ(stale.toSource(1), 7);
    EXPECT_EQ(stale.fromSource(1), 2);
    EXPECT_EQ(stale.fromSource(7), -1);

    ProxyRowMap cleared = map;
    cleared.clear();
    EXPECT_EQ(cleared.count(), 0);
    EXPECT_EQ(cleared.sourceCount(), 0);
    EXPECT_EQ(cleared.fromSource(0), -1);
}

TEST(ProxyRowMapTest, SourceInsertsAndRemovalsRenumberTheShownRows) {
    ProxyRowMap map = mapOf({3, 0, 5, 2}, 6);

    map.insertSourceRows(2, 2);  // new source rows 2 and 3, not shown yet
    EXPECT_EQ(map.rows(), (std::vector<int>{5, 0, 7, 4}));
    EXPECT_EQ(map.sourceCount(), 8);
    EXPECT_EQ(map.fromSource(2), -1);
    EXPECT_EQ(map.fromSource(3), -1);
    EXPECT_EQ(map.fromSource(4), 3);
    expectConsistent(map);

    map.insertSourceRows(8, 1);  // at the end
    EXPECT_EQ(map.sourceCount(), 9);
    EXPECT_EQ(map.rows(), (std::vector<int>{5, 0, 7, 4}));

    for (const auto& [first, count] : std::vector<std::pair<int, int>>{{-1, 1}, {10, 1}, {0, 0}, {0, -3}}) {
        map.insertSourceRows(first, count);
        EXPECT_EQ(map.sourceCount(), 9) << first << ", " << count;
        EXPECT_EQ(map.rows(), (std::vector<int>{5, 0, 7, 4}));
    }

    map.removeSourceRows(3, 2);  // source rows 3 and 4 go; 4 was shown
    EXPECT_EQ(map.rows(), (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(map.sourceCount(), 7);
    EXPECT_EQ(map.fromSource(0), 1);
    EXPECT_EQ(map.fromSource(3), 0);
    EXPECT_EQ(map.fromSource(5), 2);
    expectConsistent(map);

    map.removeSourceRows(5, 100);  // cut to the source's rows
    EXPECT_EQ(map.rows(), (std::vector<int>{3, 0}));
    EXPECT_EQ(map.sourceCount(), 5);
    map.removeSourceRows(-2, 3);  // rows 0 only
    EXPECT_EQ(map.rows(), (std::vector<int>{2}));
    EXPECT_EQ(map.sourceCount(), 4);
    map.removeSourceRows(0, 0);
    map.removeSourceRows(9, 1);
    EXPECT_EQ(map.sourceCount(), 4);
    expectConsistent(map);
}

TEST(ProxyRowMapTest, ShowingAndHidingSingleRows) {
    ProxyRowMap map = mapOf({4, 1}, 5);

    EXPECT_TRUE(map.insertRow(1, 2));
    EXPECT_EQ(map.rows(), (std::vector<int>{4, 2, 1}));
    EXPECT_TRUE(map.insertRow(3, 0));  // appends
    EXPECT_TRUE(map.insertRow(0, 3));
    EXPECT_EQ(map.rows(), (std::vector<int>{3, 4, 2, 1, 0}));
    expectConsistent(map);

    ProxyRowMap refused = mapOf({4, 1}, 5);
    const struct {
        int proxy;
        int source;
    } bad[] = {{-1, 0}, {3, 0}, {0, -1}, {0, 5}, {0, 4}};
    for (const auto& b : bad) {
        EXPECT_FALSE(refused.insertRow(b.proxy, b.source)) << b.proxy << ", " << b.source;
        EXPECT_EQ(refused.rows(), (std::vector<int>{4, 1}));
    }

    EXPECT_TRUE(map.removeRow(1));
    EXPECT_EQ(map.rows(), (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(map.fromSource(4), -1);
    EXPECT_EQ(map.fromSource(0), 3);
    EXPECT_FALSE(map.removeRow(4));
    EXPECT_FALSE(map.removeRow(-1));
    expectConsistent(map);
}

// Random edits against a plain list of shown rows renumbered by hand: the
// map must equal a map rebuilt from that list at every step.
TEST(ProxyRowMapTest, EditsMatchARebuildFromScratch) {
    std::mt19937 random(20240611);
    ProxyRowMap map;
    map.rebuild(0);
    std::vector<int> shown;
    int sourceCount = 0;
    for (int step = 0; step < 2000; ++step) {
        const int what = static_cast<int>(random() % 4);
        if (what == 0) {
            const int first = static_cast<int>(random() % static_cast<unsigned>(sourceCount + 1));
            const int count = 1 + static_cast<int>(random() % 3);
            map.insertSourceRows(first, count);
            for (int& row : shown)
                if (row >= first) row += count;
            sourceCount += count;
        } else if (what == 1 && sourceCount > 0) {
            const int first = static_cast<int>(random() % static_cast<unsigned>(sourceCount));
            const int count = 1 + static_cast<int>(random() % 3);
            const int end = std::min(sourceCount, first + count);
            map.removeSourceRows(first, count);
            shown.erase(std::remove_if(shown.begin(), shown.end(), [&](int row) { return row >= first && row < end; }),
                        shown.end());
            for (int& row : shown)
                if (row >= end) row -= end - first;
            sourceCount -= end - first;
        } else if (what == 2 && sourceCount > 0) {
            const int source = static_cast<int>(random() % static_cast<unsigned>(sourceCount));
            const int proxy = static_cast<int>(random() % static_cast<unsigned>(shown.size() + 1));
            const bool isShown = std::find(shown.begin(), shown.end(), source) != shown.end();
            EXPECT_EQ(map.insertRow(proxy, source), !isShown);
            if (!isShown) shown.insert(shown.begin() + proxy, source);
        } else if (what == 3 && !shown.empty()) {
            const int proxy = static_cast<int>(random() % static_cast<unsigned>(shown.size()));
            EXPECT_TRUE(map.removeRow(proxy));
            shown.erase(shown.begin() + proxy);
        }
        const ProxyRowMap expected = mapOf(shown, sourceCount);
        ASSERT_EQ(map.rows(), expected.rows()) << "step " << step;
        ASSERT_EQ(map.sourceCount(), sourceCount) << "step " << step;
        for (int source = 0; source < sourceCount; ++source)
            ASSERT_EQ(map.fromSource(source), expected.fromSource(source)) << "step " << step << ", source row " << source;
    }
}

}  // namespace
}  // namespace vorn
