// The log view's work off the GUI thread against bare loops over the same
// file-backed samples (one channel of 2-byte samples in a temporary file):
// - the raw plotting path into 1920 columns for 10^5, 10^7 and 360 million
//   samples, against a bare min/max loop into column arrays;
// - the peak path over 360 million samples after their limits, against one
//   60 Hz frame;
// - a zoom to 1/1000 of the 360 million samples, request to final points
//   through a view's worker, against the raw path over the samples in view;
// - the first partial result of a 360-million-sample raw plot, against the
//   one-second partial period;
// - the limits of 360 million samples, against a bare min/max/sum loop
//   (counter "rss_mb": the growth of the resident memory, goal 64 MB);
// - 20 views plotting one 10^7-sample channel at once, against one view's
//   time x 20 / processors, and beside it the same for the bare min/max loop
//   (no goal: what the machine's free processors allow);
// - the paint of 20 lanes x 3 traces at 1920 x 1080 with the points ready
//   (background, alarm columns, three anti-aliased strokes per lane), against
//   one 60 Hz frame; the goal is half a frame.
//   build/bench/log_view_bench [--benchmark_filter=...] [--benchmark_repetitions=3]
// CI runs the 10^5 and 10^7 rows, the 20-view rows and the lane paint (see
// bench/CMakeLists.txt); the 360-million rows write a 720 MB file under /tmp,
// removed at exit.
#include "bench/BenchRatios.h"
#include "bench/FixedRateLogSource.h"
#include "framework/core/Signal.h"
#include "framework/platform/CurrentProcess.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/view/LaneStroke.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/LogViewAsync.h"
#include "logdata/view/TracePlot.h"

#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kPeriod = 1000000;  // 1 kHz
constexpr int32_t kColumns = 1920;
constexpr int64_t kFull = 360000000;

using bench::FileChannel;
using bench::SampleFile;

// The temporary file of n samples, written once per size.
const SampleFile& sampleFile(int64_t n) {
    static std::map<int64_t, std::unique_ptr<SampleFile>> files;
    auto& f = files[n];
    if (!f) {
        f.reset(new SampleFile("/tmp/log_view_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".raw", n, 1,
                               bench::noisyWave()));
        if (!f->ok()) std::abort();
    }
    return *f;
}

// A fixed-rate channel over the file, decoding its 2-byte elements.
yev::LogChannelPtr fileChannel(const SampleFile& file) {
    return yev::LogChannelPtr(new FileChannel(file, 0, "bench", kPeriod, true));
}

std::vector<yev::TimeValue> columnTimes(int64_t first, int64_t last, int32_t columns) {
    std::vector<yev::TimeValue> times;
    for (int32_t k = 0; k <= columns; ++k)
        times.emplace_back((first + (last - first) * k / columns) * kPeriod);
    return times;
}

yev::TracePlotRequest plotRequest(const yev::LogChannelPtr& channel, int64_t first, int64_t last, bool peaks) {
    yev::TracePlotRequest r;
    r.channel = channel;
    r.columns = kColumns;
    r.viewRange = yev::RangeVariant(yev::TimeRange(yev::TimeValue(first * kPeriod), yev::TimeValue(last * kPeriod)));
    r.columnTimes = columnTimes(first, last, kColumns);
    r.usePeakData = peaks ? 1 : 0;
    return r;
}

bool evenSegments(yev::TimeSegmentQuery& r, yev::LogFile*) {
    const yev::TimeRange t = *r.viewRange.time();
    r.columnTimes.clear();
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(t.start + yev::TimeValue((t.end - t.start).count * k / r.columns));
    return true;
}

// The same samples into per-column minimum and maximum arrays, no reader.
void bareColumns(const SampleFile& file, int64_t first, int64_t last, std::vector<double>& lo, std::vector<double>& hi) {
    lo.assign(kColumns, 1e300);
    hi.assign(kColumns, -1e300);
    std::vector<int16_t> chunk(1 << 16);
    const int64_t span = last - first;
    int32_t column = 0;
    int64_t columnEnd = first + span / kColumns;
    for (int64_t at = first; at < last;) {
        const int64_t k = std::min<int64_t>(int64_t(chunk.size()), last - at);
        if (::pread(file.fd(), chunk.data(), size_t(k) * 2, off_t(at * 2)) != k * 2) std::abort();
        for (int64_t i = 0; i < k; ++i) {
            while (at + i >= columnEnd && column < kColumns - 1) {
                ++column;
                columnEnd = first + span * (column + 1) / kColumns;
            }
            const double v = double(chunk[size_t(i)]);
            if (v < lo[size_t(column)]) lo[size_t(column)] = v;
            if (v > hi[size_t(column)]) hi[size_t(column)] = v;
        }
        at += k;
    }
}

void BM_RawPlot(benchmark::State& state, int64_t samples) {
    const SampleFile& file = sampleFile(samples);
    yev::LogChannelPtr channel(fileChannel(file));
    const yev::TracePlotRequest r = plotRequest(channel, 0, file.count(), false);
    yev::TracePlotData out;
    for (auto _ : state) {
        yev::plotTrace(r, out, {});
        benchmark::DoNotOptimize(out.points.data());
    }
}

void BM_BareColumns(benchmark::State& state, int64_t samples) {
    const SampleFile& file = sampleFile(samples);
    std::vector<double> lo, hi;
    for (auto _ : state) {
        bareColumns(file, 0, file.count(), lo, hi);
        benchmark::DoNotOptimize(lo.data());
    }
}

// The full-size channel with its limits and peak data, made once.
yev::LogChannelPtr limitedFullChannel() {
    static yev::LogChannelPtr channel = [] {
        yev::LogChannelPtr c(fileChannel(sampleFile(kFull)));
        yev::LimitsJob(c).run();
        return c;
    }();
    return channel;
}

void BM_PeakPlot(benchmark::State& state) {
    const yev::LogChannelPtr channel = limitedFullChannel();
    const yev::TracePlotRequest r = plotRequest(channel, 0, kFull, true);
    yev::TracePlotData out;
    yev::TracePlotPath path = yev::TracePlotPath::None;
    for (auto _ : state) {
        yev::plotTrace(r, out, {}, &path);
        benchmark::DoNotOptimize(out.points.data());
    }
    if (path != yev::TracePlotPath::PeakData) state.SkipWithError("the peak path was not taken");
}

constexpr int64_t kZoomFirst = kFull / 2, kZoomLast = kFull / 2 + kFull / 1000;

void BM_ZoomRequest(benchmark::State& state) {
    const yev::LogChannelPtr channel = limitedFullChannel();
    yev::LogViewAsync view(yev::LogViewAsync::defaultPoolSize(), evenSegments);
    view.start();
    yev::TracePlotRequest r = plotRequest(channel, kZoomFirst, kZoomLast, true);
    r.columnTimes.clear();
    yev::TracePlotData out;
    for (auto _ : state) {
        const yev::LogTraceFuturePtr future = view.requestTrace(r);
        while (!view.takeTrace(future, out))
            std::this_thread::yield();
        benchmark::DoNotOptimize(out.points.data());
    }
}

void BM_RawInView(benchmark::State& state) {
    yev::LogChannelPtr channel(fileChannel(sampleFile(kFull)));
    const yev::TracePlotRequest r = plotRequest(channel, kZoomFirst, kZoomLast, false);
    yev::TracePlotData out;
    for (auto _ : state) {
        yev::plotTrace(r, out, {});
        benchmark::DoNotOptimize(out.points.data());
    }
}

void BM_FirstPartial(benchmark::State& state) {
    yev::LogChannelPtr channel(fileChannel(sampleFile(kFull)));
    const yev::TracePlotRequest r = plotRequest(channel, 0, kFull, false);
    yev::TracePlotData out;
    for (auto _ : state) {
        bool offered = false;
        yev::TracePlotControl control;
        control.partial = [&](const yev::TracePlotData&) { offered = true; };
        control.stopped = [&] { return offered; };
        yev::plotTrace(r, out, control);
    }
}

long residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

void BM_Limits(benchmark::State& state) {
    const SampleFile& file = sampleFile(kFull);
    double growth = 0;
    for (auto _ : state) {
        yev::LogChannelPtr channel(fileChannel(file));
        const long before = residentKb();
        yev::LimitsJob(channel).run();
        growth = std::max(growth, double(residentKb() - before) / 1024.0);
    }
    state.counters["rss_mb"] = growth;
}

void BM_BareLimits(benchmark::State& state) {
    const SampleFile& file = sampleFile(kFull);
    std::vector<int16_t> chunk(1 << 16);
    for (auto _ : state) {
        double lo = 1e300, hi = -1e300, sum = 0;
        for (int64_t at = 0; at < file.count();) {
            const int64_t k = std::min<int64_t>(int64_t(chunk.size()), file.count() - at);
            if (::pread(file.fd(), chunk.data(), size_t(k) * 2, off_t(at * 2)) != k * 2) std::abort();
            for (int64_t i = 0; i < k; ++i) {
                const double v = double(chunk[size_t(i)]);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                sum += v;
            }
            at += k;
        }
        benchmark::DoNotOptimize(lo + hi + sum);
    }
}

// The wall time of a timed part and the processor time the whole process
// spent in it, in seconds.
struct Spent {
    double wall = 0, cpu = 0;
};

double processCpuSeconds() {
    std::timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class SpentClock {
public:
    SpentClock() : m_wall(std::chrono::steady_clock::now()), m_cpu(processCpuSeconds()) {}
    Spent spent() const {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count(),
                processCpuSeconds() - m_cpu};
    }

private:
    std::chrono::steady_clock::time_point m_wall;
    double m_cpu;
};

// Over the runs of n threads: the processors they had on average, and the
// processor time of one thread's work in milliseconds. The 20 views meet
// their peer only when each plot costs what one alone does and the machine
// gives them about all of its processors.
void countSpent(benchmark::State& state, const std::vector<Spent>& runs, int n) {
    double wall = 0, cpu = 0;
    for (const Spent& s : runs) {
        wall += s.wall;
        cpu += s.cpu;
    }
    if (runs.empty() || wall <= 0) return;
    state.counters["processors"] = cpu / wall;
    state.counters["cpu_ms_each"] = cpu * 1e3 / double(runs.size()) / double(n);
}

// Every view asks for the same plot at once; waits for all of them as the
// GUI thread does, asleep in the event loop until a view posts that its
// plots are ready (a thread spinning on the results takes a processor the
// plots want).
Spent viewsPlot(int views) {
    const SampleFile& file = sampleFile(10000000);
    yev::LogChannelPtr channel(fileChannel(file));
    std::vector<std::unique_ptr<yev::LogViewAsync>> workers;
    for (int i = 0; i < views; ++i) {
        workers.push_back(std::make_unique<yev::LogViewAsync>(yev::LogViewAsync::defaultPoolSize(), evenSegments));
        workers.back()->start();
    }
    std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
    if (!loop) std::abort();
    wxEventLoopActivator active(loop.get());
    std::vector<yev::LogTraceFuturePtr> futures(static_cast<size_t>(views));
    std::vector<bool> taken(size_t(views), false);
    int left = views;
    yev::TracePlotData out;
    std::vector<vorn::SignalConnection> ready;
    for (int i = 0; i < views; ++i)
        ready.emplace_back(workers[size_t(i)]->tracesReady.connect([&, i] {
            if (taken[size_t(i)] || !workers[size_t(i)]->takeTrace(futures[size_t(i)], out)) return;
            taken[size_t(i)] = true;
            if (--left == 0) loop->Exit();
        }));
    yev::TracePlotRequest r = plotRequest(channel, 0, file.count(), false);
    r.columnTimes.clear();
    const SpentClock clock;
    for (int i = 0; i < views; ++i)
        futures[size_t(i)] = workers[size_t(i)]->requestTrace(r);
    loop->Run();
    return clock.spent();
}

void BM_TwentyViews(benchmark::State& state) {
    std::vector<Spent> runs;
    for (auto _ : state) {
        runs.push_back(viewsPlot(20));
        state.SetIterationTime(runs.back().wall);
    }
    countSpent(state, runs, 20);
}

void BM_OneViewTimesTwentyPerCore(benchmark::State& state) {
    const double share = 20.0 / double(vorn::platform::processorCount());
    std::vector<Spent> runs;
    for (auto _ : state) {
        runs.push_back(viewsPlot(1));
        state.SetIterationTime(runs.back().wall * share);
    }
    countSpent(state, runs, 1);
}

// The machine's own floor for the row above: the bare min/max loop on 20
// threads at once against one loop x 20 / processors. A plot is one thread's
// work, as each loop here is, so what the processors the machine has free
// allow this row bounds the views' row too.
Spent bareLoops(int threads) {
    const SampleFile& file = sampleFile(10000000);
    const SpentClock clock;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&file] {
            std::vector<double> lo, hi;
            bareColumns(file, 0, file.count(), lo, hi);
            benchmark::DoNotOptimize(lo.data());
        });
    for (auto& t : running)
        t.join();
    return clock.spent();
}

void BM_TwentyBareLoops(benchmark::State& state) {
    std::vector<Spent> runs;
    for (auto _ : state) {
        runs.push_back(bareLoops(20));
        state.SetIterationTime(runs.back().wall);
    }
    countSpent(state, runs, 20);
}

void BM_OneBareLoopTimesTwentyPerCore(benchmark::State& state) {
    const double share = 20.0 / double(vorn::platform::processorCount());
    std::vector<Spent> runs;
    for (auto _ : state) {
        runs.push_back(bareLoops(1));
        state.SetIterationTime(runs.back().wall * share);
    }
    countSpent(state, runs, 1);
}

// One frame's worth of lane painting from points a plot already made.
void BM_LanePaint(benchmark::State& state) {
    constexpr int32_t kWidth = 1920, kHeight = 1080, kLanes = 20, kTraces = 3;
    constexpr int32_t kLaneHeight = kHeight / kLanes;
    std::vector<uint8_t> frame(std::size_t(kWidth) * kHeight * 4, 0);
    std::vector<std::vector<yev::TracePoint>> traces(kTraces);
    for (int32_t t = 0; t < kTraces; ++t)
        for (int32_t x = 0; x < kWidth; ++x)
            traces[std::size_t(t)].emplace_back(
                x, kLaneHeight * (0.5 + 0.45 * std::sin(x * (0.01 + 0.013 * t) + t)), false);
    std::vector<yev::TracePoint> alarms;
    for (int32_t x = 0; x < kWidth; x += 3) alarms.emplace_back(x, 0.0);
    yev::LaneStroker stroker;
    for (auto _ : state) {
        for (int32_t lane = 0; lane < kLanes; ++lane) {
            stroker.attach(frame.data() + std::size_t(lane) * kLaneHeight * kWidth * 4, kWidth, kLaneHeight,
                           kWidth * 4);
            stroker.fill(0xFFFFFFFFu, 255);
            for (std::size_t i = 0; i < alarms.size(); i += 40)
                stroker.fill(0xFF0000FFu, 127, alarms[i].column(), alarms[i].column() + 1);
            for (int32_t t = 0; t < kTraces; ++t)
                stroker.stroke(traces[std::size_t(t)], 0xFF2080E0u + uint32_t(t) * 0x3000u, 255, 1.0 + 0.5 * t);
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK_CAPTURE(BM_RawPlot, 100000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareColumns, 100000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawPlot, 10000000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareColumns, 10000000, 10000000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawPlot, 360000000, kFull)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BareColumns, 360000000, kFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPartial)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Limits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareLimits)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TwentyViews)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneViewTimesTwentyPerCore)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyBareLoops)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBareLoopTimesTwentyPerCore)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LanePaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The view workers post their signals through the toolkit's queue.
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    const int result = bench::runWithRatios(
        argc, argv,
        {{"raw plot, 10^5 samples / bare min-max columns", "BM_RawPlot/100000", "BM_BareColumns/100000", 2.0},
         {"raw plot, 10^7 samples / bare min-max columns", "BM_RawPlot/10000000", "BM_BareColumns/10000000", 2.0},
         {"raw plot, 360M samples / bare min-max columns", "BM_RawPlot/360000000", "BM_BareColumns/360000000", 2.0},
         {"peak plot, 360M samples / one frame", "BM_PeakPlot", "", 1.0, bench::kFrameMs},
         {"zoom to 1/1000 of 360M, request to points / raw in view", "BM_ZoomRequest", "BM_RawInView", 2.0},
         {"first partial of a 360M raw plot / 1 s", "BM_FirstPartial", "", 1.1, 1000.0},
         {"limits, 360M samples / bare min-max-sum", "BM_Limits", "BM_BareLimits", 2.0},
         {"20 views, one 10^7 channel / one view x 20 / cores", "BM_TwentyViews", "BM_OneViewTimesTwentyPerCore", 1.5},
         {"20 bare min-max loops at once / one x 20 / cores", "BM_TwentyBareLoops",
          "BM_OneBareLoopTimesTwentyPerCore", 0.0},
         {"paint 20 lanes x 3 traces, 1920x1080, points ready / one frame", "BM_LanePaint", "", 0.5, bench::kFrameMs}});
    wxEntryCleanup();
    return result;
}
