// A definition of 5,000 and of 50,000 ECU objects (options and channels of
// 1, 2 and 4 bytes) spread over 200 regions: building it, then looking up
// every object by name (exact and case-folded), by address (the address
// index) and by comm code (the resolver). The counter per_lookup is the time of one lookup, so the
// two sizes show how a lookup grows; the linear scan over all objects is the
// peer of the address lookup.
//   build-perf/bench/definition_bench 
#include "ecu/definition/EcuComCodeResolver.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorncom;

constexpr int kRegions = 200;

struct Definition {
    std::unique_ptr<Vyn> vyn = std::make_unique<Vyn>();
    std::vector<EcuObject*> objects;
    std::vector<vorn::String> names, foldedNames;
};

// Objects alternate between options and channels; each region holds the
// same share of them, packed one after the other.
Definition buildDefinition(int count) {
    Definition d;
    Vyn& vyn = *d.vyn;
    const int perRegion = (count + kRegions - 1) / kRegions;
    for (int r = 0; r < kRegions; ++r) {
        vyn.regions().append(std::make_unique<Region>(&vyn, uint32_t(perRegion * 4 + 1),
                                                      EcuDataRef{uint32_t(0x100000 * (r + 1)), 1, 0},
                                                      EcuDataRef{kNoEcuAddress, 1, 0},
                                                      vorn::String(("region" + std::to_string(r)).c_str()), 0));
    }
    std::vector<uint32_t> next(kRegions);
    for (int i = 0; i < count; ++i) {
        const int r = i % kRegions;
        const uint32_t size = 1u << (i % 3);
        const EcuDataRef ref{uint32_t(0x100000 * (r + 1)) + next[std::size_t(r)], size, 0};
        next[std::size_t(r)] += size;
        const std::string name = (i % 2 ? "Channel " : "Option ") + std::to_string(i);
        EcuObject* object = nullptr;
        if (i % 2)
            object = vyn.channels().append(std::make_unique<Parameter>(&vyn, vorn::String(name.c_str()), ref))->asEcuObject();
        else
            object = vyn.options().append(std::make_unique<Option>(&vyn, vorn::String(name.c_str()), ref))->asEcuObject();
        d.objects.push_back(object);
        d.names.push_back(vorn::String(name.c_str()));
        vorn::String upper(name.c_str());
        upper.MakeUpper();
        d.foldedNames.push_back(upper);
    }
    return d;
}

// Seconds per lookup, shown beside the iteration time.
void perLookup(benchmark::State& state, int64_t lookupsPerIteration) {
    state.counters["per_lookup"] = benchmark::Counter(double(lookupsPerIteration),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

Definition& definitionOf(int count) {
    static Definition small = buildDefinition(5000);
    static Definition large = buildDefinition(50000);
    Definition& d = count == 5000 ? small : large;
    // The first lookup builds the indexes, outside the timed loops.
    d.vyn->objectsOverlapping({0, 1, 0});
    d.vyn->findObject(kObjOption, d.names[0]);
    d.vyn->findObject(kObjChannel, d.names[1]);
    return d;
}

void BM_Build(benchmark::State& state) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        Definition d = buildDefinition(count);
        d.vyn->objectsOverlapping({0, 1, 0});
        d.vyn->findObject(kObjOption, d.names[0]);
        benchmark::DoNotOptimize(d.vyn.get());
    }
    perLookup(state, count);
}

void BM_ByName(benchmark::State& state) {
    Definition& d = definitionOf(int(state.range(0)));
    const bool folded = state.range(1) != 0;
    const auto& names = folded ? d.foldedNames : d.names;
    const NameMatch match{!folded, false};
    for (auto _ : state)
        for (std::size_t i = 0; i < names.size(); ++i) {
            VynItem* item = d.vyn->findObject(i % 2 ? kObjChannel : kObjOption, names[i], match);
            if (item != d.objects[i]) state.SkipWithError("wrong object found");
            benchmark::DoNotOptimize(item);
        }
    perLookup(state, int64_t(names.size()));
}

void BM_ByAddress(benchmark::State& state) {
    Definition& d = definitionOf(int(state.range(0)));
    std::vector<EcuObject*> out;
    for (auto _ : state)
        for (EcuObject* object : d.objects) {
            d.vyn->objectsOverlapping(object->dataRef(), out);
            if (out.size() != 1 || out[0] != object) state.SkipWithError("wrong objects found");
        }
    perLookup(state, int64_t(d.objects.size()));
}

void BM_ByCommCode(benchmark::State& state) {
    Definition& d = definitionOf(int(state.range(0)));
    for (auto _ : state)
        for (EcuObject* object : d.objects) {
            const auto result = EcuComCodeResolver::resolve(EcuComCode::fromDataRef(object->dataRef()), d.vyn.get());
            if (result.matches.size() != 1 || result.matches[0].object != object)
                state.SkipWithError("wrong objects found");
            benchmark::DoNotOptimize(result.matches.data());
        }
    perLookup(state, int64_t(d.objects.size()));
}

// The peer: every object compared with the range, over the first 1,000
// objects' ranges (a full pass would take minutes at 50,000).
void BM_ByAddressLinearScan(benchmark::State& state) {
    Definition& d = definitionOf(int(state.range(0)));
    const std::size_t probes = std::min<std::size_t>(1000, d.objects.size());
    std::vector<EcuObject*> out;
    for (auto _ : state)
        for (std::size_t p = 0; p < probes; ++p) {
            out.clear();
            const EcuDataRef range = d.objects[p]->dataRef();
            for (EcuObject* object : d.objects)
                if (object->fullDataRef().overlaps(range)) out.push_back(object);
            benchmark::DoNotOptimize(out.data());
        }
    perLookup(state, int64_t(probes));
}

}  // namespace

BENCHMARK(BM_Build)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByName)->Args({5000, 0})->Args({50000, 0})->Args({5000, 1})->Args({50000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByAddress)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByCommCode)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByAddressLinearScan)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
