// The proxies over large sources: the sort proxy's first sort and its sort
// after a whole-model change beside std::stable_sort over the same
// comparisons, a single-row change of the source followed by the next
// mapping, mapping every row; the hide proxy; and expanding every branch of
// a tree proxy over a fold proxy and over a two-level tree at three sizes,
// whose ratios show how the time grows.
//   build/bench/proxy_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench/BenchRatios.h"
#include "framework/core/ModelProxyFold.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelProxyTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// A flat list of numbers whose sort key is the number. With wholeChange set
// (as the list models do) every insertion and removal is followed by a
// whole-model change; without it only the rows are announced.
class NumberModel : public vorn::Model {
public:
    explicit NumberModel(int rows) {
        std::mt19937 random(42);
        values.resize(static_cast<std::size_t>(rows));
        for (auto& v : values) v = static_cast<int64_t>(random() % 1000000);
    }
    int rowCount(const vorn::ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(values.size()) : 0;
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::invalidIndex(); }
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::SortRole || index.row() < 0 || index.row() >= static_cast<int>(values.size()))
            return vorn::Variant();
        return vorn::Variant(values[static_cast<std::size_t>(index.row())]);
    }
    void setValue(int row, int64_t value) {
        values[static_cast<std::size_t>(row)] = value;
        notifyChanged(vorn::ModelSelection(vorn::ModelIndex(row, 0)));
    }
    void insertValue(int row, int64_t value) {
        values.insert(values.begin() + row, value);
        rowsInserted(vorn::rootIndex(), row, row);
        if (wholeChange) notifyAllChanged();
    }
    void removeValue(int row) {
        values.erase(values.begin() + row);
        rowsRemoved(vorn::rootIndex(), row, row);
        if (wholeChange) notifyAllChanged();
    }

    std::vector<int64_t> values;
    bool wholeChange = true;
};

// A flat list of names without sort keys: rows compare by their texts,
// ignoring case.
class NameModel : public vorn::Model {
public:
    explicit NameModel(int rows) {
        std::mt19937 random(42);
        names.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            std::wstring name = random() % 2 ? L"Sensor " : L"channel ";
            name += std::to_wstring(random() % 1000000);
            names.emplace_back(name.c_str());
        }
    }
    int rowCount(const vorn::ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(names.size()) : 0;
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::invalidIndex(); }
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::DisplayRole || index.row() < 0 || index.row() >= static_cast<int>(names.size()))
            return vorn::String();
        return names[static_cast<std::size_t>(index.row())];
    }

    std::vector<vorn::String> names;
};

// Rows whose display texts fall into folds of about ten: the fold key is
// the letters before the number.
class FoldedNamesModel : public vorn::Model {
public:
    explicit FoldedNamesModel(int rows) {
        names.reserve(static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            std::wstring key;
            for (int group = i / 10; group > 0 || key.empty(); group /= 26) key += static_cast<wchar_t>(L'a' + group % 26);
            names.emplace_back((key + L" " + std::to_wstring(i % 10)).c_str());
        }
    }
    int rowCount(const vorn::ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(names.size()) : 0;
    }
    vorn::ModelIndex parent(const vorn::ModelIndex&) const override { return vorn::invalidIndex(); }
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        if (role != vorn::DisplayRole || index.row() < 0 || index.row() >= static_cast<int>(names.size()))
            return vorn::String();
        return names[static_cast<std::size_t>(index.row())];
    }

    std::vector<vorn::String> names;
};

// A tree of parents with a hundred children each, answering every query
// without a search.
class TwoLevelModel : public vorn::Model {
public:
    class Parent : public vorn::ModelPrivate {
    public:
        explicit Parent(int row) : row(row) {}
        bool equals(const vorn::ModelPrivate* other) const override { return other == this; }
        int row;
    };

    static constexpr int kChildren = 100;

    explicit TwoLevelModel(int items) {
        const int parentCount = std::max(1, items / (kChildren + 1));
        for (int row = 0; row < parentCount; ++row) parents.emplace_back(new Parent(row));
    }
    int rowCount(const vorn::ModelIndex& parent) const override {
        if (parent.isInvalid()) return static_cast<int>(parents.size());
        return parent.ownsNode() ? 0 : kChildren;
    }
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        if (parent.isInvalid()) return vorn::ModelIndex(row, column);
        if (parent.ownsNode() || parent.row() < 0 || parent.row() >= static_cast<int>(parents.size()))
            return vorn::invalidIndex();
        return vorn::ModelIndex(row, column, parents[static_cast<std::size_t>(parent.row())].get());
    }
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override {
        if (const auto* p = dynamic_cast<const Parent*>(index.privateNode())) return vorn::ModelIndex(p->row, 0);
        return vorn::invalidIndex();
    }
    bool hasChildren(const vorn::ModelIndex& index) const override { return rowCount(index) > 0; }
    bool mayHaveChildren(const vorn::ModelIndex& index) const override { return hasChildren(index); }

    std::vector<vorn::RCPtr<Parent>> parents;
};

void hideOdd(vorn::ModelProxyHide& proxy) {
    proxy.hideFilter = [](vorn::Model* source, int row) {
        return static_cast<NumberModel*>(source)->values[static_cast<std::size_t>(row)] % 2 == 1;
    };
}

// Time per single-row change of the source, next to the time per iteration.
void perChange(benchmark::State& state, int changesPerIteration) {
    state.counters["per_change"] = benchmark::Counter(static_cast<double>(state.iterations()) * changesPerIteration,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- Sort proxy ----------------------------------------------------------------

template <class Source>
void sortBuild(benchmark::State& state, int rows) {
    Source source(rows);
    for (auto _ : state) {
        vorn::ModelProxySort proxy;
        proxy.setSourceModel(&source);
        proxy.setSort(0, vorn::SortAscending);
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
    }
}

// The yardstick of the first sort: the standard library's stable sort of the
// rows with the proxy's comparison (the source's compare of the two rows'
// indexes in the sort column).
template <class Source>
void stableSortPeer(benchmark::State& state, int rows) {
    Source source(rows);
    for (auto _ : state) {
        std::vector<int> order(static_cast<std::size_t>(rows));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&source](int a, int b) {
            return source.compare(source.index(a, 0, vorn::rootIndex()), source.index(b, 0, vorn::rootIndex())) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
}

// A whole-model change after which every row holds a new value: the proxy
// sorts again, from the order it showed. Only the update is timed.
void BM_SortWholeChange(benchmark::State& state, int rows) {
    NumberModel source(rows);
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));
    std::mt19937 random(11);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t& v : source.values) v = static_cast<int64_t>(random() % 1000000);
        state.ResumeTiming();
        source.notifyAllChanged();
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
    }
}

// Its yardstick: the standard library's stable sort of the same rows from
// the order shown before, with the proxy's comparison; and, as a floor, with
// the values compared straight from the source's vector.
template <bool bare>
void stableSortAfterWholeChange(benchmark::State& state, int rows) {
    NumberModel source(rows);
    auto viaModel = [&source](int a, int b) {
        return source.compare(source.index(a, 0, vorn::rootIndex()), source.index(b, 0, vorn::rootIndex())) < 0;
    };
    auto bareValues = [&source](int a, int b) {
        return source.values[static_cast<std::size_t>(a)] < source.values[static_cast<std::size_t>(b)];
    };
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), bareValues);
    std::mt19937 random(11);
    for (auto _ : state) {
        state.PauseTiming();
        for (int64_t& v : source.values) v = static_cast<int64_t>(random() % 1000000);
        state.ResumeTiming();
        if constexpr (bare)
            std::stable_sort(order.begin(), order.end(), bareValues);
        else
            std::stable_sort(order.begin(), order.end(), viaModel);
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_StableSortPeerWholeChange(benchmark::State& state, int rows) { stableSortAfterWholeChange<false>(state, rows); }
void BM_StableSortBareWholeChange(benchmark::State& state, int rows) { stableSortAfterWholeChange<true>(state, rows); }

void BM_SortBuild(benchmark::State& state, int rows) { sortBuild<NumberModel>(state, rows); }
void BM_StableSortPeer(benchmark::State& state, int rows) { stableSortPeer<NumberModel>(state, rows); }
void BM_SortBuildTexts(benchmark::State& state, int rows) { sortBuild<NameModel>(state, rows); }
void BM_StableSortPeerTexts(benchmark::State& state, int rows) { stableSortPeer<NameModel>(state, rows); }

void BM_SortChangeThenMap(benchmark::State& state, int rows) {
    NumberModel source(rows);
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));
    std::mt19937 random(7);
    for (auto _ : state) {
        source.setValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapFromSource(vorn::ModelIndex(static_cast<int>(random() % rows), 0)));
    }
    perChange(state, 1);
}

// wholeChange: the source follows each insertion and removal with a
// whole-model change, as the list models do.
void BM_SortInsertRemoveThenMap(benchmark::State& state, int rows, bool wholeChange) {
    NumberModel source(rows);
    source.wholeChange = wholeChange;
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));
    std::mt19937 random(7);
    for (auto _ : state) {
        source.insertValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
        source.removeValue(static_cast<int>(random() % rows));
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
    }
    perChange(state, 2);
}

// Every row there and back: a view asking for all of them.
void BM_SortMapAllRows(benchmark::State& state, int rows) {
    NumberModel source(rows);
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));  // the build is measured above
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(proxy.mapFromSource(proxy.mapToSource(vorn::ModelIndex(row, 0))));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// ---- Hide proxy ----------------------------------------------------------------

void BM_HideBuild(benchmark::State& state, int rows) {
    NumberModel source(rows);
    for (auto _ : state) {
        vorn::ModelProxyHide proxy;
        hideOdd(proxy);
        proxy.setSourceModel(&source);
        benchmark::DoNotOptimize(proxy.rowCount(vorn::rootIndex()));
    }
}

void BM_HideInsertThenMap(benchmark::State& state, int rows) {
    NumberModel source(rows);
    vorn::ModelProxyHide proxy;
    hideOdd(proxy);
    proxy.setSourceModel(&source);
    std::mt19937 random(7);
    for (auto _ : state) {
        source.insertValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapFromSource(vorn::ModelIndex(static_cast<int>(random() % rows), 0)));
        source.removeValue(static_cast<int>(random() % rows));
    }
}

void BM_HideMapAllRows(benchmark::State& state, int rows) {
    NumberModel source(rows);
    vorn::ModelProxyHide proxy;
    hideOdd(proxy);
    proxy.setSourceModel(&source);
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(proxy.mapToSource(proxy.mapFromSource(vorn::ModelIndex(row, 0))));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// ---- Tree proxy: expand all ------------------------------------------------------

// A fresh tree proxy over the source, all collapsed, is expanded throughout;
// only expandAll is timed. The trees stay until the run ends, so that every
// expansion, at every size, builds its nodes in fresh memory: freed between
// iterations, the small sizes would reuse memory still in the caches and
// the large ones not, which shows the caches rather than the growth.
void expandAllOf(benchmark::State& state, vorn::Model& source) {
    std::vector<std::unique_ptr<vorn::ModelProxyTree>> trees;
    for (auto _ : state) {
        state.PauseTiming();
        trees.push_back(std::make_unique<vorn::ModelProxyTree>());
        vorn::ModelProxyTree& tree = *trees.back();
        tree.setSourceModel(&source);
        state.ResumeTiming();
        tree.expandAll(true);
    }
    const int shown = trees.empty() ? 0 : trees.back()->rowCount(vorn::rootIndex());
    state.counters["rows"] = shown;
    state.SetItemsProcessed(state.iterations() * shown);
}

// The chain of a folding list: a flat list under a fold proxy, shown as a tree.
void BM_TreeExpandAllFold(benchmark::State& state, int rows) {
    FoldedNamesModel list(rows);
    vorn::ModelProxyFold fold;
    fold.setSourceModel(&list);
    expandAllOf(state, fold);
}

void BM_TreeExpandAllTree(benchmark::State& state, int items) {
    TwoLevelModel source(items);
    expandAllOf(state, source);
}

}  // namespace

BENCHMARK_CAPTURE(BM_SortBuild, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortPeer, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortBuild, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortPeer, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortBuildTexts, 200K, 200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortPeerTexts, 200K, 200000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortWholeChange, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortPeerWholeChange, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StableSortBareWholeChange, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortChangeThenMap, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortChangeThenMap, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortInsertRemoveThenMap, 100K, 100000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortInsertRemoveThenMap, 1M, 1000000, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortInsertRemoveThenMap, rows_only_100K, 100000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortInsertRemoveThenMap, rows_only_1M, 1000000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortMapAllRows, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortMapAllRows, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideBuild, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideBuild, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideInsertThenMap, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideInsertThenMap, 1M, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideMapAllRows, 100K, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HideMapAllRows, 1M, 1000000)->Unit(benchmark::kMillisecond);
// A fixed number of iterations, since every one keeps its tree.
BENCHMARK_CAPTURE(BM_TreeExpandAllFold, 10K, 10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TreeExpandAllFold, 100K, 100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TreeExpandAllFold, 1M, 1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TreeExpandAllTree, 10K, 10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TreeExpandAllTree, 100K, 100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TreeExpandAllTree, 1M, 1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"First sort, 100K numbers / std::stable_sort", "BM_SortBuild/100K",
          "BM_StableSortPeer/100K", 2},
         {"First sort, 1M numbers / std::stable_sort", "BM_SortBuild/1M",
          "BM_StableSortPeer/1M", 2},
         {"First sort, 200K texts / std::stable_sort", "BM_SortBuildTexts/200K",
          "BM_StableSortPeerTexts/200K", 2},
         {"Whole-model change, 1M numbers / std::stable_sort", "BM_SortWholeChange/1M",
          "BM_StableSortPeerWholeChange/1M", 1.5},
         {"Whole-model change, 1M numbers / bare-key stable_sort", "BM_SortWholeChange/1M",
          "BM_StableSortBareWholeChange/1M", 0},
         // Linear growth gives 10 for ten times the rows.
         {"Expand all, tree over fold: 100K / 10K rows", "BM_TreeExpandAllFold/100K", "BM_TreeExpandAllFold/10K", 12},
         {"Expand all, tree over fold: 1M / 100K rows", "BM_TreeExpandAllFold/1M", "BM_TreeExpandAllFold/100K", 12},
         {"Expand all, two-level tree: 100K / 10K items", "BM_TreeExpandAllTree/100K", "BM_TreeExpandAllTree/10K", 12},
         {"Expand all, two-level tree: 1M / 100K items", "BM_TreeExpandAllTree/1M", "BM_TreeExpandAllTree/100K", 12}});
}
