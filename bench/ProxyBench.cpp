// The sort and hide proxies over large flat sources: building the mapping, a
// change of the source followed by the next mapping, and mapping every row.
//   build/bench/proxy_bench
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A flat list of numbers whose sort key is the number.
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
        notifyAllChanged();
    }
    void removeValue(int row) {
        values.erase(values.begin() + row);
        rowsRemoved(vorn::rootIndex(), row, row);
        notifyAllChanged();
    }

    std::vector<int64_t> values;
};

void hideOdd(vorn::ModelProxyHide& proxy) {
    proxy.hideFilter = [](vorn::Model* source, int row) {
        return static_cast<NumberModel*>(source)->values[static_cast<std::size_t>(row)] % 2 == 1;
    };
}

void BM_SortBuild(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vorn::ModelProxySort proxy;
        proxy.setSourceModel(&source);
        proxy.setSort(0, vorn::SortAscending);
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
    }
}

void BM_SortChangeThenMap(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));
    std::mt19937 random(7);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        source.setValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapFromSource(vorn::ModelIndex(static_cast<int>(random() % rows), 0)));
    }
}

void BM_SortInsertRemoveThenMap(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));
    std::mt19937 random(7);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        source.insertValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
        source.removeValue(static_cast<int>(random() % rows));
        benchmark::DoNotOptimize(proxy.mapToSource(vorn::ModelIndex(0, 0)));
    }
}

// Every row there and back: a view asking for all of them.
void BM_SortMapAllRows(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    vorn::ModelProxySort proxy;
    proxy.setSourceModel(&source);
    proxy.setSort(0, vorn::SortAscending);
    proxy.mapToSource(vorn::ModelIndex(0, 0));  // the build is measured above
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(proxy.mapFromSource(proxy.mapToSource(vorn::ModelIndex(row, 0))));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_HideBuild(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        vorn::ModelProxyHide proxy;
        hideOdd(proxy);
        proxy.setSourceModel(&source);
        benchmark::DoNotOptimize(proxy.rowCount(vorn::rootIndex()));
    }
}

void BM_HideInsertThenMap(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    vorn::ModelProxyHide proxy;
    hideOdd(proxy);
    proxy.setSourceModel(&source);
    std::mt19937 random(7);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        source.insertValue(static_cast<int>(random() % rows), static_cast<int64_t>(random() % 1000000));
        benchmark::DoNotOptimize(proxy.mapFromSource(vorn::ModelIndex(static_cast<int>(random() % rows), 0)));
        source.removeValue(static_cast<int>(random() % rows));
    }
}

void BM_HideMapAllRows(benchmark::State& state) {
    NumberModel source(static_cast<int>(state.range(0)));
    vorn::ModelProxyHide proxy;
    hideOdd(proxy);
    proxy.setSourceModel(&source);
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int row = 0; row < rows; ++row)
            benchmark::DoNotOptimize(proxy.mapToSource(proxy.mapFromSource(vorn::ModelIndex(row, 0))));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

}  // namespace

BENCHMARK(BM_SortBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortChangeThenMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortInsertRemoveThenMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortMapAllRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideInsertThenMap)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideMapAllRows)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
