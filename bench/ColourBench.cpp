// One change of a system colour reaching 10,000 smart colours that follow
// it in chains of depth 1 to 5 (each colour follows the one before it, the
// first follows System/ButtonFace). Every iteration moves the colour and
// back, so each pass notifies every colour twice.
//   build/bench/colour_bench
#include "framework/core/ColourGroups.h"
#include "framework/core/SmartColour.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace vorn;

constexpr int kColours = 10000;
constexpr int kButtonFace = 15;

void BM_SystemColourChange(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<SmartColour>> colours;
    colours.reserve(kColours);
    for (int i = 0; i < kColours; ++i) {
        if (i % depth == 0)
            colours.push_back(std::make_unique<SmartColour>(kButtonFace));
        else
            colours.push_back(std::make_unique<SmartColour>(colours.back().get()));
    }
    const vorn::ColourRgba dark{20, 20, 20, 255};
    for (auto _ : state) {
        setSystemColourOverride(kButtonFace, dark);
        systemColoursChanged()();
        setSystemColourOverride(kButtonFace, vorn::ColourRgba{0, 0, 0, 0});
        systemColoursChanged()();
        benchmark::DoNotOptimize(colours.back()->value());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kColours);
    // The newest go first, so each leaves the end of its source's list.
    while (!colours.empty()) colours.pop_back();
}
BENCHMARK(BM_SystemColourChange)->DenseRange(1, 5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
