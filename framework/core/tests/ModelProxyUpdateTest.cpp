// How the sort proxy keeps its order between queries (rows placed by binary
// search as the source announces them, whole sorts by keys read once) and
// how the tree proxy finds rows among many expanded branches, each checked
// against a plain reference: a stable sort of the previous order by item,
// std::stable_sort with the source's own comparison, a walk of the tree.

#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/core/ProxyRowMap.h"
#include "framework/testsupport/ProxyTestSupport.h"
#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::CorpusRandom;

// ---- A flat source of items with identities ---------------------------------------

// Every item has an id that never changes and five values, one per column,
// each with another kind of sort key: 0 a small signed number (many ties),
// 1 a real number, 2 a text key, 3 no key (rows compare by display text,
// ignoring case), 4 an unsigned number.
struct Item {
    int id = 0;
    int64_t small = 0;
    double real = 0;
    std::wstring key;
    std::wstring word;
    uint64_t big = 0;
};

class ItemTable : public Model {
public:
    std::vector<Item> items;
    // Announce insertions and removals as the list models do, followed by a
    // whole-model change.
    bool wholeChange = false;

    int rowCount(const ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(items.size()) : 0;
    }
    int columnCount(const ModelIndex&) const override { return 5; }
    ModelIndex parent(const ModelIndex&) const override { return invalidIndex(); }
    Variant data(const ModelIndex& index, int role) const override {
        const Item* item = at(index);
        if (!item || role != SortRole) return Variant();
        switch (index.column()) {
        case 0: return Variant(item->small);
        case 1: return Variant(item->real);
        case 2: return Variant(String(item->key.c_str()));
        case 4: return Variant(item->big);
        default: return Variant();
        }
    }
    String text(const ModelIndex& index, int role) const override {
        const Item* item = at(index);
        if (!item || role != DisplayRole) return String();
        return index.column() == 3 ? String(item->word.c_str()) : String();
    }

    void insert(int first, const std::vector<Item>& added) {
        items.insert(items.begin() + first, added.begin(), added.end());
        rowsInserted(rootIndex(), first, first + static_cast<int>(added.size()) - 1);
        if (wholeChange) notifyAllChanged();
    }
    void remove(int first, int last) {
        items.erase(items.begin() + first, items.begin() + last + 1);
        rowsRemoved(rootIndex(), first, last);
        if (wholeChange) notifyAllChanged();
    }

private:
    const Item* at(const ModelIndex& index) const {
        if (index.ownsNode() || index.row() < 0 || index.row() >= static_cast<int>(items.size())) return nullptr;
        return &items[static_cast<std::size_t>(index.row())];
    }
};

const wchar_t* const kWords[] = {L"boost", L"Boost", L"BOOST 2", L"fan", L"Fan speed", L"idle", L"Idle",
                                 L"knock", L"lambda", L"Lambda", L"torque", L"Cam", L"cam"};
const wchar_t* const kKeys[] = {L"a", L"b", L"B", L"ab", L"", L"z", L"\u00e9t\u00e9", L"\U0001F600"};

// The ids of the items in the proxy's order.
std::vector<int> shownIds(const ModelProxySort& proxy, const ItemTable& table) {
    std::vector<int> ids;
    const int rows = proxy.rowCount(rootIndex());
    for (int r = 0; r < rows; ++r) {
        const int source = proxy.mapToSource(ModelIndex(r, 0)).row();
        ids.push_back(source >= 0 && source < static_cast<int>(table.items.size())
                          ? table.items[static_cast<std::size_t>(source)].id
                          : -1);
    }
    return ids;
}

// The item order the sort proxy must show: a stable sort of the order it
// showed at the previous query, taken item by item, with the items inserted
// since after all others in the order they came.
class ReferenceOrder {
public:
    std::vector<int> ids;

    void inserted(const std::vector<Item>& added) {
        for (const Item& item : added) ids.push_back(item.id);
    }
    void removed(const std::vector<Item>& gone) {
        for (const Item& item : gone) ids.erase(std::find(ids.begin(), ids.end(), item.id));
    }
    void sort(const ItemTable& table, int column, bool ascending) {
        std::vector<int> rowOf(table.items.size() * 4 + 64, -1);
        for (std::size_t r = 0; r < table.items.size(); ++r) {
            const int id = table.items[r].id;
            if (id >= static_cast<int>(rowOf.size())) rowOf.resize(static_cast<std::size_t>(id) * 2 + 1, -1);
            rowOf[static_cast<std::size_t>(id)] = static_cast<int>(r);
        }
        std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
            const int c = table.compare(table.index(rowOf[static_cast<std::size_t>(a)], column, rootIndex()),
                                        table.index(rowOf[static_cast<std::size_t>(b)], column, rootIndex()));
            return ascending ? c < 0 : c > 0;
        });
    }
};

class SortSequence {
public:
    explicit SortSequence(uint64_t seed) : random(seed) {}

    Item makeItem() {
        Item item;
        item.id = m_nextId++;
        randomise(item, -1);
        return item;
    }
    // column -1: every value.
    void randomise(Item& item, int column) {
        if (column < 0 || column == 0) item.small = static_cast<int64_t>(random.below(7)) - 3;
        if (column < 0 || column == 1) item.real = static_cast<double>(random.below(11)) * 0.25;
        if (column < 0 || column == 2) item.key = random.pick(kKeys);
        if (column < 0 || column == 3) item.word = random.pick(kWords);
        if (column < 0 || column == 4) item.big = random.percent(30) ? UINT64_MAX - random.below(3) : random.below(5);
    }

    CorpusRandom random;

private:
    int m_nextId = 0;
};

// Random inserts, removals, value changes (one, a few, many, all) and sort
// changes, with the proxy queried after each step, against the reference.
// Insertions, removals, whole-model changes and sort changes are only
// noted until the next query, so several of them make one update.
TEST(ModelProxySortUpdate, FollowsEveryAnnouncedChangeLikeAStableSortOfTheShownOrder) {
    const struct {
        uint64_t seed;
        int rows;
        bool wholeChange;
    } cases[] = {{101, 300, false}, {102, 700, false}, {103, 400, true}, {104, 50, false}, {105, 500, true}};

    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SortSequence sequence(c.seed);
        CorpusRandom& random = sequence.random;
        ItemTable table;
        table.wholeChange = c.wholeChange;
        for (int i = 0; i < c.rows; ++i) table.items.push_back(sequence.makeItem());
        ReferenceOrder reference;
        reference.inserted(table.items);
        ModelProxySort proxy;
        proxy.setSourceModel(&table);
        proxy.setSort(0, SortAscending);
        // The order exists from the first query on; rows that come before
        // it are simply in source order.
        reference.sort(table, 0, true);
        ASSERT_EQ(shownIds(proxy, table), reference.ids);
        // Announced with a selection, changes are mapped at once, which
        // brings the order up to date.
        auto sortNow = [&] {
            if (proxy.isSorting()) reference.sort(table, proxy.sortColumn(), proxy.sortMode() == SortAscending);
        };
        for (int step = 0; step < 300; ++step) {
          SCOPED_TRACE("step " + std::to_string(step));
          // Now and then several edits before the next query.
          const int edits = random.percent(20) ? 2 + static_cast<int>(random.below(3)) : 1;
          for (int edit = 0; edit < edits; ++edit) {
            const int n = static_cast<int>(table.items.size());
            const uint32_t what = random.below(100);
            if (what < 25) {
                const int count = random.percent(80) ? 1 : 2 + static_cast<int>(random.below(40));
                const int first = static_cast<int>(random.below(static_cast<uint32_t>(n + 1)));
                std::vector<Item> added;
                for (int i = 0; i < count; ++i) added.push_back(sequence.makeItem());
                reference.inserted(added);
                table.insert(first, added);
            } else if (what < 45 && n > 10) {
                const int count = random.percent(80) ? 1 : 2 + static_cast<int>(random.below(8));
                const int first = static_cast<int>(random.below(static_cast<uint32_t>(n - count + 1)));
                reference.removed(std::vector<Item>(table.items.begin() + first, table.items.begin() + first + count));
                table.remove(first, first + count - 1);
            } else if (what < 80 && n > 0) {
                // 1, a few, or (rarely) enough to make a whole sort the cheaper way.
                const uint32_t how = random.below(100);
                const int count = how < 60 ? 1 : (how < 95 ? 2 + static_cast<int>(random.below(60)) : n / 3 + 1);
                // Each single announcement costs the reference a sort.
                const bool together = count > 4 || random.percent(50);
                ModelSelection changed;
                for (int i = 0; i < count; ++i) {
                    const int row = static_cast<int>(random.below(static_cast<uint32_t>(n)));
                    const int column = static_cast<int>(random.below(5));
                    sequence.randomise(table.items[static_cast<std::size_t>(row)], column);
                    if (together) {
                        changed.add(ModelIndex(row, column));
                    } else {
                        table.notifyChanged(ModelSelection(ModelIndex(row, column)));
                        sortNow();
                    }
                }
                if (together) {
                    table.notifyChanged(changed);
                    sortNow();
                }
            } else if (what < 85 && n > 0) {
                for (int i = 0; i < 5; ++i)
                    sequence.randomise(table.items[random.below(static_cast<uint32_t>(n))], -1);
                table.notifyAllChanged();
            } else {
                const int column = static_cast<int>(random.below(5));
                const uint32_t mode = random.below(10);
                proxy.setSort(column, mode == 0 ? SortNone : (mode < 5 ? SortAscending : SortDescending));
            }
          }
            if (!proxy.isSorting()) continue;
            sortNow();
            ASSERT_EQ(shownIds(proxy, table), reference.ids);
            for (int r = 0; r < static_cast<int>(table.items.size()); ++r) {
                const ModelIndex shown = proxy.mapFromSource(ModelIndex(r, 0));
                ASSERT_EQ(proxy.mapToSource(shown).row(), r);
            }
        }
    }
}

TEST(ModelProxySortUpdate, RowsComingAndGoingInTheMiddleLeaveTheTiesInTheirShownOrder) {
    // Four items p, q, r, s shown as s r q p; then all read "a", so they
    // tie ("A" ties with them too: texts compare ignoring case) and keep
    // that order.
    auto source = std::unique_ptr<proxy_test::TableModel>(
        proxy_test::TableModel::ofTexts({L"a1", L"a2", L"a3", L"a4"}));
    ModelProxySort proxy;
    proxy.setSourceModel(source.get());
    proxy.setSort(0, SortDescending);
    ASSERT_EQ(proxy_test::topTexts(proxy), proxy_test::texts({L"a4", L"a3", L"a2", L"a1"}));
    for (auto& row : source->cells) row[0] = String(L"a");
    source->notifyAllChanged();
    ASSERT_EQ(proxy.order(), (std::vector<int>{3, 2, 1, 0}));

    // New item t at source row 1 (p t q r s): after the items shown, not
    // at the place its row number had.
    source->insertTexts(1, proxy_test::texts({L"A"}));
    EXPECT_EQ(proxy.order(), (std::vector<int>{4, 3, 2, 0, 1}));
    // r leaves (p t q s): the others keep their order.
    source->removeTexts(3, 3);
    EXPECT_EQ(proxy.order(), (std::vector<int>{3, 2, 0, 1}));
    // u and v come first in the source (u v p t q s) and last in the proxy.
    source->insertTexts(0, proxy_test::texts({L"a", L"A"}));
    EXPECT_EQ(proxy.order(), (std::vector<int>{5, 4, 2, 3, 0, 1}));
}

// A source that changes several values first and announces them one by one
// afterwards, while something queries the proxy between the announcements:
// each row moves when its change is announced, and once all are, the order
// is sorted again.
TEST(ModelProxySortUpdate, RowsChangedBeforeTheirAnnouncementEndInPlace) {
    CorpusRandom random(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ItemTable table;
        const int n = 20 + static_cast<int>(random.below(60));
        for (int i = 0; i < n; ++i) {
            Item item;
            item.id = i;
            item.small = static_cast<int64_t>(i) * 1000 + random.below(1000);
            table.items.push_back(item);
        }
        ModelProxySort proxy;
        proxy.setSourceModel(&table);
        proxy.setSort(0, random.percent(50) ? SortAscending : SortDescending);
        proxy.order();
        for (int batch = 0; batch < 10; ++batch) {
            std::vector<int> changed;
            const int count = 1 + static_cast<int>(random.below(6));
            for (int i = 0; i < count; ++i) {
                const int row = static_cast<int>(random.below(static_cast<uint32_t>(n)));
                table.items[static_cast<std::size_t>(row)].small = random.below(100000);
                changed.push_back(row);
            }
            for (int row : changed) {
                table.notifyChanged(ModelSelection(ModelIndex(row, 0)));
                proxy.order();
            }
            const std::vector<int>& order = proxy.order();
            for (std::size_t i = 1; i < order.size(); ++i) {
                const int64_t before = table.items[static_cast<std::size_t>(order[i - 1])].small;
                const int64_t after = table.items[static_cast<std::size_t>(order[i])].small;
                ASSERT_TRUE(proxy.sortMode() == SortAscending ? before <= after : before >= after) << i;
            }
        }
    }
}

// ---- A whole sort by keys read once ------------------------------------------------

// A table of one column whose sort keys are given as variants, or absent
// (rows then compare by their display texts), and whose comparison may be
// a source's own.
class KeyTable : public Model {
public:
    std::vector<Variant> keys;
    std::vector<String> texts;
    std::function<int(int, int)> ownCompare;

    int rowCount(const ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(std::max(keys.size(), texts.size())) : 0;
    }
    ModelIndex parent(const ModelIndex&) const override { return invalidIndex(); }
    Variant data(const ModelIndex& index, int role) const override {
        if (role != SortRole || index.row() < 0 || index.row() >= static_cast<int>(keys.size())) return Variant();
        return keys[static_cast<std::size_t>(index.row())];
    }
    String text(const ModelIndex& index, int role) const override {
        if (role != DisplayRole || index.row() < 0 || index.row() >= static_cast<int>(texts.size())) return String();
        return texts[static_cast<std::size_t>(index.row())];
    }
    int compare(const ModelIndex& a, const ModelIndex& b) const override {
        return ownCompare ? ownCompare(a.row(), b.row()) : Model::compare(a, b);
    }
};

TEST(ModelProxySortUpdate, WholeSortsMatchAStableSortWithTheSourcesComparison) {
    CorpusRandom random(99);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(KeyTable&, int row)> fill;
        std::function<int(const KeyTable&, int, int)> ownCompare;
        // NaN, or keys on some rows only, make a comparison that is not an
        // order. The first sort is still the standard library's stable
        // sort with it; after that any order that shows every row once.
        bool notAnOrder = false;
    };
    const Case cases[] = {
        {"signed", [&](KeyTable& t, int) { t.keys.emplace_back(static_cast<int64_t>(random.below(50)) - 25); }, {}},
        {"bool and int32",
         [&](KeyTable& t, int r) {
             if (r % 3 == 0)
                 t.keys.emplace_back(random.percent(50));
             else
                 t.keys.emplace_back(static_cast<int32_t>(random.below(4)) - 1);
         },
         {}},
        {"unsigned", [&](KeyTable& t, int) { t.keys.emplace_back(UINT64_MAX - random.below(20)); }, {}},
        {"real", [&](KeyTable& t, int) { t.keys.emplace_back(static_cast<double>(random.below(40)) / 8 - 2); }, {}},
        {"real with NaN",
         [&](KeyTable& t, int r) { t.keys.emplace_back(r % 50 == 7 ? nan : static_cast<double>(random.below(9))); },
         {},
         true},
        {"int and real mixed",
         [&](KeyTable& t, int r) {
             if (r % 2)
                 t.keys.emplace_back(static_cast<double>(random.below(20)) / 2);
             else
                 t.keys.emplace_back(static_cast<int64_t>(random.below(10)));
         },
         {}},
        {"text keys", [&](KeyTable& t, int) { t.keys.emplace_back(String(random.pick(kKeys))); }, {}},
        {"display texts", [&](KeyTable& t, int) { t.texts.emplace_back(random.pick(kWords)); }, {}},
        {"some rows without key",
         [&](KeyTable& t, int r) {
             t.keys.push_back(r % 4 == 0 ? Variant() : Variant(static_cast<int64_t>(random.below(9))));
             t.texts.emplace_back(random.pick(kWords));
         },
         {},
         true},
        // Keys that say one thing and a comparison of the source's own that
        // says another: the comparison decides.
        {"own comparison",
         [&](KeyTable& t, int) { t.keys.emplace_back(static_cast<int64_t>(random.below(100))); },
         [](const KeyTable& t, int a, int b) {
             const int64_t x = t.keys[static_cast<std::size_t>(a)].toInt64() % 7;
             const int64_t y = t.keys[static_cast<std::size_t>(b)].toInt64() % 7;
             return x < y ? 1 : (y < x ? -1 : 0);
         }},
        {"own comparison agreeing but for ties",
         [&](KeyTable& t, int) { t.keys.emplace_back(static_cast<int64_t>(random.below(30))); },
         [](const KeyTable& t, int a, int b) {
             const int64_t x = t.keys[static_cast<std::size_t>(a)].toInt64() / 3;
             const int64_t y = t.keys[static_cast<std::size_t>(b)].toInt64() / 3;
             return x < y ? -1 : (y < x ? 1 : 0);
         }},
    };
    for (const Case& c : cases) {
        for (const ModelSortMode mode : {SortAscending, SortDescending}) {
            SCOPED_TRACE(std::string(c.name) + (mode == SortAscending ? " ascending" : " descending"));
            KeyTable table;
            for (int r = 0; r < 500; ++r) c.fill(table, r);
            if (c.ownCompare) table.ownCompare = [&table, &c](int a, int b) { return c.ownCompare(table, a, b); };
            // The comparison the proxy uses, with a stable sort from the
            // order before: the source's order for the first sort, the
            // previous result after that.
            auto goesBefore = [&table, mode](int a, int b) {
                const int x = table.compare(table.index(a, 0, rootIndex()), table.index(b, 0, rootIndex()));
                return mode == SortAscending ? x < 0 : x > 0;
            };
            std::vector<int> expected(500);
            std::iota(expected.begin(), expected.end(), 0);

            ModelProxySort proxy;
            proxy.setSourceModel(&table);
            proxy.setSort(0, mode);
            std::stable_sort(expected.begin(), expected.end(), goesBefore);
            EXPECT_EQ(proxy.order(), expected);
            if (c.notAnOrder) {
                table.notifyAllChanged();
                std::vector<int> order = proxy.order();
                std::sort(order.begin(), order.end());
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(order, expected);
                continue;
            }
            // After a whole-model change the order is sorted again from the
            // one shown (which a consistent comparison leaves as it is).
            table.notifyAllChanged();
            std::stable_sort(expected.begin(), expected.end(), goesBefore);
            EXPECT_EQ(proxy.order(), expected);
        }
    }
}

// Sources that announce most of their changes as whole-model changes: the
// proxy re-sorts from the order it showed, and must give exactly what a
// stable sort of that order with the source's comparison gives, for every
// kind of key, both directions, ties, and single-row changes between.
TEST(ModelProxySortUpdate, WholeModelChangesResortLikeAStableSortOfTheShownOrder) {
    CorpusRandom random(1675);
    const double inf = std::numeric_limits<double>::infinity();
    const double reals[] = {-0.0, 0.0, inf, -inf, 1e-300, -1e-300, 2.5, -2.5, 1e18, -7.0};
    struct Case {
        const char* name;
        // Gives the row a new value.
        std::function<void(KeyTable&, int row)> assign;
        std::function<int(const KeyTable&, int, int)> ownCompare;
        bool byText = false;
    };
    const Case cases[] = {
        {"signed, many ties",
         [&](KeyTable& t, int r) { t.keys[static_cast<std::size_t>(r)] = static_cast<int64_t>(random.below(60)) - 30; },
         {}},
        {"signed, whole range",
         [&](KeyTable& t, int r) {
             const int64_t edge[] = {INT64_MIN, INT64_MAX, -1, 0};
             t.keys[static_cast<std::size_t>(r)] =
                 random.percent(10) ? random.pick(edge) : static_cast<int64_t>(random.next());
         },
         {}},
        {"int32 and bool",
         [&](KeyTable& t, int r) {
             if (random.percent(30))
                 t.keys[static_cast<std::size_t>(r)] = random.percent(50);
             else
                 t.keys[static_cast<std::size_t>(r)] = static_cast<int32_t>(random.next());
         },
         {}},
        {"unsigned",
         [&](KeyTable& t, int r) {
             t.keys[static_cast<std::size_t>(r)] =
                 random.percent(50) ? UINT64_MAX - random.below(500) : static_cast<uint64_t>(random.below(500));
         },
         {}},
        {"real with signed zeros and infinities",
         [&](KeyTable& t, int r) {
             t.keys[static_cast<std::size_t>(r)] =
                 random.percent(40) ? random.pick(reals) : static_cast<double>(random.below(200)) / 8 - 12;
         },
         {}},
        {"int and real mixed",
         [&](KeyTable& t, int r) {
             if (random.percent(50))
                 t.keys[static_cast<std::size_t>(r)] = static_cast<double>(random.below(40)) / 2;
             else
                 t.keys[static_cast<std::size_t>(r)] = static_cast<int64_t>(random.below(20));
         },
         {}},
        {"text keys", [&](KeyTable& t, int r) { t.keys[static_cast<std::size_t>(r)] = String(random.pick(kKeys)); }, {}},
        {"display texts", [&](KeyTable& t, int r) { t.texts[static_cast<std::size_t>(r)] = random.pick(kWords); }, {},
         true},
        {"own comparison",
         [&](KeyTable& t, int r) { t.keys[static_cast<std::size_t>(r)] = static_cast<int64_t>(random.below(1000)); },
         [](const KeyTable& t, int a, int b) {
             const int64_t x = t.keys[static_cast<std::size_t>(a)].toInt64() % 13;
             const int64_t y = t.keys[static_cast<std::size_t>(b)].toInt64() % 13;
             return x < y ? 1 : (y < x ? -1 : 0);
         }},
    };
    const int rows = 2000;
    for (const Case& c : cases) {
        for (const ModelSortMode mode : {SortAscending, SortDescending}) {
            SCOPED_TRACE(std::string(c.name) + (mode == SortAscending ? " ascending" : " descending"));
            KeyTable table;
            if (c.byText)
                table.texts.resize(rows);
            else
                table.keys.resize(rows);
            for (int r = 0; r < rows; ++r) c.assign(table, r);
            if (c.ownCompare) table.ownCompare = [&table, &c](int a, int b) { return c.ownCompare(table, a, b); };
            auto goesBefore = [&table, mode](int a, int b) {
                const int x = table.compare(table.index(a, 0, rootIndex()), table.index(b, 0, rootIndex()));
                return mode == SortAscending ? x < 0 : x > 0;
            };
            std::vector<int> expected(rows);
            std::iota(expected.begin(), expected.end(), 0);
            ModelProxySort proxy;
            proxy.setSourceModel(&table);
            proxy.setSort(0, mode);
            for (int step = 0; step < 30; ++step) {
                const uint32_t what = random.below(100);
                if (what < 30) {
                    for (int r = 0; r < rows; ++r) c.assign(table, r);
                    table.notifyAllChanged();
                } else if (what < 50) {
                    for (int n = 0; n < rows / 50; ++n) c.assign(table, static_cast<int>(random.below(rows)));
                    table.notifyAllChanged();
                } else if (what < 60) {
                    table.notifyAllChanged();
                } else {
                    for (int n = 1 + static_cast<int>(random.below(3)); n > 0; --n) {
                        const int r = static_cast<int>(random.below(rows));
                        c.assign(table, r);
                        // Forwarding the change maps it, which brings the
                        // order up to date at once.
                        table.notifyChanged(ModelSelection(ModelIndex(r, 0)));
                        std::stable_sort(expected.begin(), expected.end(), goesBefore);
                    }
                }
                std::stable_sort(expected.begin(), expected.end(), goesBefore);
                ASSERT_EQ(proxy.order(), expected) << "step " << step;
                for (int p = 0; p < rows; ++p)
                    ASSERT_EQ(proxy.mapFromSource(table.index(expected[static_cast<std::size_t>(p)], 0, rootIndex())).row(),
                              p);
            }
        }
    }
}

// ---- Row map --------------------------------------------------------------------

TEST(ModelProxySortUpdate, RowMapReindexesARearrangedRange) {
    ProxyRowMap map;
    map.rows() = {4, 0, 3, 1};
    map.rebuild(6);
    std::swap(map.rows()[1], map.rows()[3]);  // 4 1 3 0
    map.rowsReordered(1, 3);
    const int expected[] = {3, 1, -1, 2, 0, -1};
    for (int source = 0; source < 6; ++source) EXPECT_EQ(map.fromSource(source), expected[source]) << source;
    map.rowsReordered(-5, 100);  // cut to the rows there are
    for (int source = 0; source < 6; ++source) EXPECT_EQ(map.fromSource(source), expected[source]) << source;
}

// ---- Tree proxy over many branches ------------------------------------------------

// Expanding everything shows the whole tree in pre-order, and every flat row
// maps there and back, also after branches close and open again in random
// order and rows come and go under them.
TEST(ModelProxyTreeUpdate, ManyBranchesMapLikeAWalkOfTheTree) {
    CorpusRandom random(5);
    proxy_test::TextTreeModel source;
    std::vector<RCPtr<proxy_test::TextNode>> tops;
    int next = 0;
    for (int i = 0; i < 400; ++i) {
        tops.push_back(source.add(std::to_wstring(next++).c_str()));
        const int children = static_cast<int>(random.below(6));
        for (int j = 0; j < children; ++j) {
            auto child = source.add(std::to_wstring(next++).c_str(), tops.back().get());
            if (random.percent(30)) source.add(std::to_wstring(next++).c_str(), child.get());
        }
    }
    ModelProxyTree proxy;
    proxy.setSourceModel(&source);

    // The texts a pre-order walk shows, descending only into open items.
    std::function<void(const ModelIndex&, std::vector<String>&)> walk = [&](const ModelIndex& parent,
                                                                             std::vector<String>& out) {
        const int rows = source.rowCount(parent);
        for (int r = 0; r < rows; ++r) {
            const ModelIndex item = source.index(r, 0, parent);
            out.push_back(source.text(item, DisplayRole));
            if (source.isExpanded(item)) walk(item, out);
        }
    };
    auto expectLikeTheWalk = [&] {
        std::vector<String> expected;
        walk(rootIndex(), expected);
        ASSERT_EQ(proxy.rowCount(rootIndex()), static_cast<int>(expected.size()));
        for (int r = 0; r < static_cast<int>(expected.size()); ++r) {
            const ModelIndex flat(r, 0);
            ASSERT_EQ(proxy.text(flat, DisplayRole), expected[static_cast<std::size_t>(r)]) << r;
            ASSERT_EQ(proxy.mapFromSource(proxy.mapToSource(flat)), flat) << r;
        }
    };

    proxy.expandAll(true);
    expectLikeTheWalk();
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int rows = proxy.rowCount(rootIndex());
        const ModelIndex flat(static_cast<int>(random.below(static_cast<uint32_t>(rows))), 0);
        const uint32_t what = random.below(10);
        if (what < 6) {
            proxy.toggleExpanded(flat);
        } else if (what < 8) {
            const ModelIndex item = proxy.mapToSource(flat);
            auto* node = source.itemNode(item);
            node->insertChild(static_cast<int>(random.below(static_cast<uint32_t>(node->childCount() + 1))),
                              RCPtr<proxy_test::TextNode>(new proxy_test::TextNode(String(std::to_wstring(next++).c_str()))),
                              &source);
        } else {
            const ModelIndex item = proxy.mapToSource(flat);
            auto* node = source.itemNode(item);
            std::function<void(const proxy_test::TextNode*)> forget = [&](const proxy_test::TextNode* n) {
                source.expanded.erase(n);
                for (const auto& child : n->children) forget(child.get());
            };
            forget(node);
            source.removeNode(node);
        }
        expectLikeTheWalk();
        if (step % 50 == 49) {
            proxy.expandAll(step % 100 == 99);
            expectLikeTheWalk();
        }
    }
}

}  // namespace
}  // namespace vorn
