// Run All over a sequence of 10,000 Set Variable steps (JSON number values)
// on the console event loop, against 10,000 direct setVariable calls with
// the same JSON parses. The run reports how far the stack grew below its
// first step (stack_kb) and its resident memory growth (rss_growth_mb):
// both stay flat however long the sequence.
//   build/bench/sequencer_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "app/automation/sequencer/SeqController.h"
#include "app/automation/sequencer/SeqFlowItems.h"
#include "app/automation/sequencer/SequencerEnv.h"
#include "app/automation/sequencer/SequencerModel.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kSteps = 10000;

std::string valueText(int i) { return std::to_string(i) + ".5"; }
vorn::String variableName(int i) { return vorn::String("v") + vorn::String(std::to_string(i % 100).c_str()); }

double residentMb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_RunAllSetVariables(benchmark::State& state) {
    vorn::RefCountedGuardedPtr<vorn::SequencerEnv> env(new vorn::SequencerEnv());
    vorn::RefCountedGuardedPtr<vorn::SeqController> controller(new vorn::SeqController());
    vorn::RefCountedGuardedPtr<vorn::SequencerModel> model(new vorn::SequencerModel(env.get(), controller.get()));
    for (int i = 0; i < kSteps; ++i) {
        auto* step = new vorn::SeqItemSetVariable(model.get());
        step->setName(vorn::String("step") + vorn::String(std::to_string(i).c_str()));
        step->setVariableName(variableName(i));
        step->setValueText(vorn::String(valueText(i).c_str()));
        model->appendItem(vorn::SeqItemPtr(step));
    }
    std::uintptr_t first = 0;
    std::uintptr_t deepest = 0;
    vorn::GuardedObject receiver;
    model->stateChanged.connect([&](vorn::SeqItem*, vorn::SeqItemState) {
        char marker = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&marker);
        if (!first) first = here;
        if (here < first) deepest = std::max(deepest, first - here);
    }, &receiver);
    wxEventLoop loop;
    controller->runStateChanged.connect([&](vorn::SeqItemState) {
        if (!controller->running() && loop.IsRunning()) loop.Exit();
    }, &receiver);
    const double rssBefore = residentMb();
    for (auto _ : state) {
        first = 0;
        controller->runAll();
        if (controller->running()) loop.Run();
        if (controller->runState() != vorn::SeqItemState::Passed) state.SkipWithError("the run did not pass");
    }
    state.counters["stack_kb"] = double(deepest) / 1024.0;
    state.counters["rss_growth_mb"] = residentMb() - rssBefore;
    model->clear();
}

void BM_DirectSetVariables(benchmark::State& state) {
    vorn::RefCountedGuardedPtr<vorn::SequencerEnv> env(new vorn::SequencerEnv());
    std::vector<std::string> texts;
    std::vector<vorn::String> names;
    for (int i = 0; i < kSteps; ++i) {
        texts.push_back(valueText(i));
        names.push_back(variableName(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            bool ok = false;
            env->setVariable(names[std::size_t(i)], vorn::Variant::parseJson(texts[std::size_t(i)], &ok));
            benchmark::DoNotOptimize(ok);
        }
    }
}

}  // namespace

BENCHMARK(BM_RunAllSetVariables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSetVariables)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The run yields to the event loop through the timer service.
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    const int result = bench::runWithRatios(
        argc, argv,
        {{"Run All over 10,000 Set Variable steps / direct setVariable calls", "BM_RunAllSetVariables",
          "BM_DirectSetVariables", 20}});
    wxEntryCleanup();
    return result;
}
