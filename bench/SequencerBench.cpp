// Run All over a sequence of 10,000 Set Variable steps (JSON number values)
// on the event loop, against 10,000 direct setVariable calls with the same
// JSON parses. The run reports how far the stack grew below its first step
// (stack_kb) and its resident memory growth (rss_growth_mb): both stay flat
// however long the sequence.
// A child writing 3 MiB of text lines through a run process step of a
// sequencer view on the screen, until its trace shows the whole output,
// against a bare process reading the same child; goal at most 3x. The view's row reports the
// longest gap between the ticks of a 5 ms timer while it ran (stall_ms):
// the goal is under 50 ms.
//   xvfb-run -a build/bench/sequencer_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Needs a display.

#include "app/base/sequencer/SeqController.h"
#include "app/base/sequencer/SeqFlowItems.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/base/sequencer/SequencerEnv.h"
#include "app/base/sequencer/SequencerModel.h"
#include "app/gui/sequencer/SequencerView.h"
#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"
#include "framework/core/FsPath.h"
#include "framework/services/system/Process.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// ---- a child writing 3 MiB ----

constexpr std::size_t kChildBytes = 3u << 20;

// The writer script in a folder of its own: lines of 127 characters.
struct Writer {
    Writer() {
        char pattern[] = "/tmp/sequencer-bench-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        folder = pattern;
        path = folder + "/writer.sh";
        std::ofstream out(path);
        out << "#!/bin/sh\nyes '" << std::string(127, 'x') << "' | head -c " << kChildBytes << "\n";
        out.close();
        namespace fs = std::filesystem;
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
    ~Writer() {
        if (path.empty()) return;
        ::unlink(path.c_str());
        ::rmdir(folder.c_str());
    }
    std::string folder;
    std::string path;
};

Writer& writer() {
    static Writer made;
    return made;
}

// The longest gap between the ticks of a 5 ms timer while it runs.
class StallWatch : public wxTimer {
public:
    void begin() {
        m_last = std::chrono::steady_clock::now();
        m_longest = 0;
        Start(5);
    }
    double end() {
        Stop();
        Notify();
        return m_longest;
    }
    void Notify() override {
        const auto now = std::chrono::steady_clock::now();
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }

private:
    std::chrono::steady_clock::time_point m_last;
    double m_longest = 0;
};

// Ends the loop once the view's trace holds everything queued.
class TraceDrain : public wxTimer {
public:
    TraceDrain(vorn::SequencerView& view, wxEventLoop& loop) : m_view(view), m_loop(loop) {}
    void Notify() override {
        if (m_view.pendingTraceLength() == 0 && m_loop.IsRunning()) m_loop.Exit();
    }

private:
    vorn::SequencerView& m_view;
    wxEventLoop& m_loop;
};

void BM_RunProcessStepInView(benchmark::State& state) {
    if (writer().path.empty()) {
        state.SkipWithError("no writer script");
        return;
    }
    wxFrame* frame = bench::sceneFrame(wxSize(900, 640));
    auto* view = new vorn::SequencerView(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    bench::showLaidOut(frame, wxSize(900, 640));
    auto* step = new vorn::SeqItemRunProcess(&view->stepModel());
    vorn::SeqItemPtr held(step);
    step->setProgram(vorn::fromNativePath(writer().path));
    view->placeStep(held, vorn::SequencerView::Placement::End, vorn::ModelIndex());
    bench::settle();
    vorn::GuardedObject receiver;
    wxEventLoop loop;
    view->controller().runStateChanged.connect([&](vorn::SeqItemState) {
        if (!view->controller().running() && loop.IsRunning()) loop.Exit();
    }, &receiver);
    StallWatch watch;
    TraceDrain drain(*view, loop);
    double stall = 0;
    for (auto _ : state) {
        watch.begin();
        view->runSingleStep(view->stepModel().indexOf(step));
        if (view->controller().running()) loop.Run();
        // The run ends once the trace shows the whole output: the trace
        // takes what is left batch by batch on the event loop.
        if (view->pendingTraceLength() > 0) {
            drain.Start(1);
            loop.Run();
            drain.Stop();
        }
        stall = std::max(stall, watch.end());
        if (step->state() != vorn::SeqItemState::Passed) state.SkipWithError("the step did not pass");
        state.PauseTiming();
        view->clearTrace();
        bench::settle();
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChildBytes));
    frame->Destroy();
    bench::settle();
}

void BM_BareProcess(benchmark::State& state) {
    if (writer().path.empty()) {
        state.SkipWithError("no writer script");
        return;
    }
    vorn::GuardedObject receiver;
    wxEventLoop loop;
    for (auto _ : state) {
        vorn::RefCountedGuardedPtr<vorn::Process> process(new vorn::Process());
        std::size_t read = 0;
        bool ended = false;
        process->outputAvailable().connect([&] { read += process->takeOutput().size(); }, &receiver);
        process->statusChanged().connect([&](int, vorn::ProcessStatus status) {
            if (status == vorn::ProcessStatus::Exited || status == vorn::ProcessStatus::Crashed ||
                status == vorn::ProcessStatus::Killed || status == vorn::ProcessStatus::FailedToStart) {
                read += process->takeOutput().size();
                ended = true;
                if (loop.IsRunning()) loop.Exit();
            }
        }, &receiver);
        process->startWithNotifications({vorn::fromNativePath(writer().path)});
        if (!ended) loop.Run();
        if (read != kChildBytes) state.SkipWithError("the child's output was not read whole");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kChildBytes));
}

}  // namespace

BENCHMARK(BM_RunAllSetVariables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectSetVariables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunProcessStepInView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    // The run yields to the event loop through the timer service; the view
    // needs a display.
    if (!bench::startBareApp(argv)) {
        std::fprintf(stderr, "%s: needs a display (xvfb-run -a)\n", argv[0]);
        return 1;
    }
    const int result = bench::runWithRatios(
        argc, argv,
        {{"Run All over 10,000 Set Variable steps / direct setVariable calls", "BM_RunAllSetVariables",
          "BM_DirectSetVariables", 20},
         {"3 MiB child through a run process step in a shown view / bare process", "BM_RunProcessStepInView",
          "BM_BareProcess", 3}});
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
