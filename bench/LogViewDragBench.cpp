// The log view on the screen while its workers plot one big file-backed
// channel (360 million 2-byte samples at 1 kHz, a 720 MB file under /tmp,
// removed at exit), shown in one lane of a 1920 x 1080 panel:
// - a zoom-bar drag by real pointer input for 5 s over a tenth of the log,
//   each step timed from the pointer's move to the view painted over the new
//   range (a paint hook on the trace panel counts the frames), against the
//   60 Hz frame: the median, the 95th percentile and the longest; and
//   against the toolkit's floor in the same run, a bare panel of the lane's
//   size repainted at each move: the 95th percentile's goal is 1.2x the
//   floor's where the floor takes more than a frame under the display, else
//   the frame;
// - one wheel notch over the whole log, timed from the wheel to the final
//   points painted (the peak path), against the peak-path plot of the same
//   range of the same channel alone (the goal is at most 1.5x), and against
//   a bare panel's paint at a notch (1.2x that floor, or a frame).
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/log_view_drag_bench
//     [--samples=N] [--drag-seconds=S] [--benchmark_filter=...]
// CI runs the drag over 10^7 samples (see bench/CMakeLists.txt).
#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"
#include "bench/FixedRateLogSource.h"
#include "bench/WideLogSource.h"

#include "framework/core/FsPath.h"
#include "framework/core/Signal.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/shell/DragDrop.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/TracePlot.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// Xlib's macro would shadow the plot path's enumerator of that name.
#undef None

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCode = 89;
constexpr int64_t kPeriod = 1000000;  // 1 kHz

int64_t g_samples = 360000000;
// Rows that could not measure: the program then fails, so that CI notices.
int g_failures = 0;

void fail(benchmark::State& state, const char* why) {
    ++g_failures;
    state.SkipWithError(why);
}
double g_dragSeconds = 5.0;

// The file as a log of one fixed-rate channel "Big"; the process's limits
// threads compute its range and peak data, as a format's are.
yev::LogDataSourcePtr bigLog(yev::LogDataSourceHost* host, bench::KindsFactory& factory, const bench::SampleFile& file) {
    using Log = bench::FixedRateLog;
    return yev::LogDataSourcePtr(new Log(host, factory, &yev::LimitsQueue::instance(), "big", kPeriod, uint64_t(file.count()),
                                         {Log::Channel{"Big", 0, Log::fileReader(file, 0)}}));
}

// Runs the toolkit's loop until done, at most limit.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        wxTheApp->Yield();
        if (wxTheApp->Pending()) continue;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// One notch of the wheel at the pointer: X button 4 (up), through a
// connection opened before the clock starts, so that the row times the view
// and not the bench's connecting to the server.
void turnWheelUp(Display* display) {
    XTestFakeButtonEvent(display, 4, 1, 0);
    XTestFakeButtonEvent(display, 4, 0, 0);
    XFlush(display);
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(std::ceil(share * double(values.size()))) - 1);
    return values[at];
}

// The big log in a context, one lane with its one trace, in a frame whose
// panel is 1920 x 1080; the limits and peak data are done before anything
// is timed.
struct DragScene {
    bench::KindsFactory kinds;
    // n samples of a slow wave with noise, written once.
    bench::SampleFile file{"/tmp/log_view_drag_bench_" + std::to_string(::getpid()) + ".raw", g_samples, 1,
                           bench::noisyWave()};
    std::unique_ptr<yev::LogContextImpl> context;
    wxFrame* frame = nullptr;
    std::unique_ptr<yev::LogViewImpl> view;
    yev::LogFilePtr log;
    yev::LogChannelPtr channel;
    int paints = 0;
    int readies = 0;
    int readiesAtIdlePaint = -1;
    vorn::SignalConnection ready;
    const std::string path = "/tmp/log_view_drag_bench_" + std::to_string(::getpid()) + ".log";

    bool build() {
        if (!file.ok()) return false;
        yev::LimitsThread::install();
        yev::registerLogDataSource(kCode, [this](yev::LogDataSourceHost* host) -> yev::LogDataSourcePtr {
            return bigLog(host, kinds, file);
        });
        yev::setLogTypeDetector([](const vorn::String&) { return kCode; });
        context = std::make_unique<yev::LogContextImpl>();
        frame = bench::sceneFrame(wxSize(1920, 1080));
        auto* host = new wxPanel(frame);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(host, 1, wxEXPAND);
        frame->SetSizer(column);
        view = std::make_unique<yev::LogViewImpl>(host);
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fputs("log", f);
            std::fclose(f);
        }
        log = context->openFiles().openLogFile(vorn::fromNativePath(path));
        if (!log || !waitFor([&] { return log->isOpen(); })) return false;
        channel = log->findChannel(vorn::String("Big"));
        if (!channel) return false;
        view->setLogContext(context.get());
        frame->Move(0, 0);
        bench::showLaidOut(frame, wxSize(1920, 1080));
        const wxSize panel = view->lanePanel()->GetClientSize();
        frame->SetClientSize(frame->GetClientSize() + (wxSize(1920, 1080) - panel));
        frame->Layout();
        bench::settle();
        if (view->laneCount() == 0) view->addLane();
        yev::LogTraceInfoConfig c;
        c.channel = vorn::String("Big");
        if (!view->lane(0)->addTrace(c)) return false;
        // A paint that starts with no plot running after a plot came back
        // shows that plot's final points.
        view->lanePanel()->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            ++paints;
            if (!plotting()) readiesAtIdlePaint = readies;
            e.Skip();
        });
        ready = view->worker().tracesReady.connect([this] { ++readies; });
        if (!waitFor([&] { return channel->peakDataSamplesPerEntry() != 0; }, std::chrono::minutes(10))) return false;
        if (!waitIdle()) return false;
        view->repaint();
        frame->Update();
        return waitFor([&] { return !plotting(); });
    }
    // The process's other threads are done (the limits of the log's other
    // channels), so that the timed rows do not share the processors with
    // them: less than a fifth of a processor used over 200 ms.
    static bool waitIdle() {
        const auto until = Clock::now() + std::chrono::minutes(10);
        while (Clock::now() < until) {
            const double before = cpuSeconds();
            const auto start = Clock::now();
            waitFor([&] { return Clock::now() - start > std::chrono::milliseconds(200); });
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            if (cpuSeconds() - before < 0.2 * wall) return true;
        }
        return false;
    }
    static double cpuSeconds() {
        std::timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
    bool plotting() const {
        for (std::size_t k = 0; k < view->laneCount(); ++k)
            if (view->lane(k)->isPlotting()) return true;
        return false;
    }
    // The view shows the final points of plots asked for after readiesBefore
    // plots had come back.
    // The panel draws a plot that comes back at once and sends only the
    // lanes that changed to the screen, so the plot's own paint can come
    // before its ready signal: a plot back and nothing plotting, with the
    // queued work done and the pending paints made, is settled too.
    bool settledAfter(int readiesBefore, std::chrono::milliseconds limit = std::chrono::seconds(120)) {
        frame->Update();
        const bool settled =
            waitFor([&] { return (readiesAtIdlePaint > readiesBefore || readies > readiesBefore) && !plotting(); }, limit);
        wxTheApp->ProcessPendingEvents();
        frame->Update();
        return settled && !plotting();
    }
    // Shows range and waits for its final points.
    bool show(const yev::TimeRange& range) {
        const int before = readies;
        const bool change = !(shown() == range);
        view->setViewRange(yev::RangeVariant(range));
        return change ? settledAfter(before) : waitFor([&] { return !plotting(); });
    }
    yev::TimeRange shown() const { return *view->viewRange().time(); }
    ~DragScene() {
        ready.disconnect();
        view.reset();
        channel.reset();
        log.reset();
        if (context) context->openFiles().closeAll();
        context.reset();
        if (frame) frame->Destroy();
        std::remove(path.c_str());
        yev::registerLogDataSource(kCode, {});
        yev::setLogTypeDetector({});
    }
};

DragScene* g_scene = nullptr;

// Moves the pointer and waits until the server has it there.
bool pointerTo(wxUIActionSimulator& input, const wxPoint& at) {
    input.MouseMove(at);
    return waitFor([&] { return wxGetMousePosition() == at; }, std::chrono::seconds(5));
}

// The frame times of one drag, made once for the three rows that report them.
struct DragFrames {
    std::vector<double> ms;
    int paints = 0;
    int readies = 0;
    int readiesAtIdlePaint = -1;
    vorn::SignalConnection ready;
    std::string error;
};

DragFrames runDrag() {
    DragFrames result;
    DragScene& s = *g_scene;
    yev::LogViewImpl& view = *s.view;
    vorn::gui::wx::ZoomScrollBar2* bar = view.zoomBar();
    const yev::TimeRange all = s.shown();
    const int64_t tenth = (all.end.count - all.start.count) / 10;
    if (!s.show(yev::TimeRange(all.start, all.start + yev::TimeValue(tenth))) || !waitFor([&] {
            bar->Update();
            return bar->thumbRect().width > 0;
        })) {
        result.error = "the view did not settle on a tenth of the log (plots back " + std::to_string(s.readies) +
                       ", the last idle paint after " + std::to_string(s.readiesAtIdlePaint) + ", paints " +
                       std::to_string(s.paints) + (s.plotting() ? ", still plotting)" : ", not plotting)");
        return result;
    }
    wxUIActionSimulator input;
    const wxRect thumb = bar->thumbRect();
    const wxPoint from = bar->ClientToScreen(wxPoint(thumb.x + thumb.width / 2, thumb.y + thumb.height / 2));
    // Back and forth over most of the track, a few pixels a step.
    const int travel = std::max(40, bar->GetClientSize().x - thumb.width - 40);
    if (!pointerTo(input, from) ||
        !waitFor([&] { return bar->hoverPart() == vorn::gui::wx::ZoomScrollBar2::Body; }, std::chrono::seconds(5))) {
        result.error = "the pointer did not reach the zoom bar's thumb";
        return result;
    }
    input.MouseDown();
    if (!waitFor([&] { return vorn::gui::wx::DragEventHandler::instance().handler() != nullptr; },
                 std::chrono::seconds(5))) {
        input.MouseUp();
        result.error = "the press did not start a drag";
        return result;
    }
    // The tracker's first move only starts the drag.
    vorn::gui::wx::DragEventHandler& tracker = vorn::gui::wx::DragEventHandler::instance();
    input.MouseMove(from + wxPoint(1, 0));
    if (!waitFor([&] { return tracker.info().started; }, std::chrono::seconds(5))) {
        input.MouseUp();
        result.error = "the drag did not start";
        return result;
    }
    int dx = 1, step = 4;
    const int paintsBefore = s.paints;
    const auto end = Clock::now() + std::chrono::duration<double>(g_dragSeconds);
    while (Clock::now() < end) {
        if (dx + step > travel || dx + step < 0) step = -step;
        dx += step;
        const int64_t before = s.shown().start.count;
        const int paints = s.paints;
        const auto start = Clock::now();
        input.MouseMove(from + wxPoint(dx, 0));
        // The bar has taken the move once the range moved; the frame is done
        // once the panel painted it.
        if (!waitFor([&] { return s.shown().start.count != before; }, std::chrono::seconds(5))) {
            result.error = "a drag step did not move the range (step " + std::to_string(result.ms.size()) +
                           ", " + std::to_string(dx) + " px)";
            break;
        }
        s.frame->Update();
        if (!waitFor([&] { return s.paints > paints; }, std::chrono::seconds(5))) {
            result.error = "a drag step was not painted";
            break;
        }
        result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    input.MouseUp();
    waitFor([] { return vorn::gui::wx::DragEventHandler::instance().handler() == nullptr; }, std::chrono::seconds(5));
    result.paints = s.paints - paintsBefore;
    s.show(all);
    return result;
}

const DragFrames& dragFrames() {
    static const DragFrames frames = runDrag();
    return frames;
}

void reportDrag(benchmark::State& state, double share) {
    if (!g_scene) {
        state.SkipWithError("the scene did not build");
        return;
    }
    const DragFrames& frames = dragFrames();
    if (!frames.error.empty() || frames.ms.empty()) {
        fail(state, frames.error.empty() ? "no frames" : frames.error.c_str());
        return;
    }
    const double ms = share >= 1.0 ? *std::max_element(frames.ms.begin(), frames.ms.end())
                                   : percentile(frames.ms, share);
    for (auto _ : state)
        state.SetIterationTime(ms / 1e3);
    state.counters["frames"] = double(frames.ms.size());
    state.counters["paints"] = frames.paints;
    state.counters["samples"] = double(g_samples);
}

void BM_DragFrameMedian(benchmark::State& state) { reportDrag(state, 0.5); }
void BM_DragFrameP95(benchmark::State& state) { reportDrag(state, 0.95); }
void BM_DragFrameMax(benchmark::State& state) { reportDrag(state, 1.0); }

// The toolkit's own floor for the drag and the wheel: a bare panel of the
// lane's size in a frame of its own, filled with one shade at each paint and
// repainted at each pointer move or wheel notch over it.
struct BarePanel {
    wxFrame* frame = bench::sceneFrame(wxSize(1920, 1080));
    wxPanel* panel = new wxPanel(frame);
    int paints = 0;
    unsigned char shade = 0;
    BarePanel() {
        panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(panel, 1, wxEXPAND);
        frame->SetSizer(column);
        panel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(panel);
            dc.SetBackground(wxBrush(wxColour(shade, shade, shade)));
            dc.Clear();
            ++paints;
        });
        const auto change = [this](wxMouseEvent& e) {
            shade = static_cast<unsigned char>(shade + 8);
            panel->Refresh();
            e.Skip();
        };
        panel->Bind(wxEVT_MOTION, change);
        panel->Bind(wxEVT_MOUSEWHEEL, change);
        frame->Move(0, 0);
        bench::showLaidOut(frame, wxSize(1920, 1080));
        bench::settle();
    }
    ~BarePanel() {
        frame->Destroy();
        bench::settle();
    }
    BarePanel(const BarePanel&) = delete;
    BarePanel& operator=(const BarePanel&) = delete;
};

// A step is timed as the drag's are, from the move until the panel has
// painted, and the next move follows at once.
DragFrames runBareSteps() {
    DragFrames result;
    BarePanel bare;
    wxPanel* panel = bare.panel;
    int& paints = bare.paints;
    wxUIActionSimulator input;
    const wxPoint from = panel->ClientToScreen(wxPoint(100, panel->GetClientSize().y / 2));
    const int travel = std::max(40, panel->GetClientSize().x - 200);
    if (!pointerTo(input, from)) {
        result.error = "the pointer did not reach the bare panel";
    } else {
        waitFor([&] { return false; }, std::chrono::milliseconds(200));
        int dx = 0, step = 4;
        const auto end = Clock::now() + std::chrono::duration<double>(g_dragSeconds);
        while (Clock::now() < end) {
            if (dx + step > travel || dx + step < 0) step = -step;
            dx += step;
            const int before = paints;
            const auto start = Clock::now();
            input.MouseMove(from + wxPoint(dx, 0));
            if (!waitFor([&] { return paints > before; }, std::chrono::seconds(5))) {
                result.error = "a move over the bare panel was not painted";
                break;
            }
            result.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    result.paints = paints;
    return result;
}

void reportBare(benchmark::State& state, double share) {
    static const DragFrames frames = runBareSteps();
    if (!frames.error.empty() || frames.ms.empty()) {
        fail(state, frames.error.empty() ? "no steps" : frames.error.c_str());
        return;
    }
    const double ms = percentile(frames.ms, share);
    for (auto _ : state)
        state.SetIterationTime(ms / 1e3);
    state.counters["steps"] = double(frames.ms.size());
}

void BM_BareStepMedian(benchmark::State& state) { reportBare(state, 0.5); }
void BM_BareStepP95(benchmark::State& state) { reportBare(state, 0.95); }

// The range one notch of the wheel zooms the whole log to, for the peer.
yev::TimeRange g_zoomed;
int32_t g_zoomColumns = 0;

// The pointer over a window's top middle and the connection the wheel's
// notches go through; none, the row failed, when either is not to be had.
using WheelDisplay = std::unique_ptr<Display, int (*)(Display*)>;
WheelDisplay wheelOver(benchmark::State& state, wxWindow* window) {
    wxUIActionSimulator input;
    if (!pointerTo(input, window->ClientToScreen(wxPoint(window->GetClientSize().x / 2, 40)))) {
        fail(state, "the pointer did not reach the panel");
        return WheelDisplay(nullptr, XCloseDisplay);
    }
    WheelDisplay display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display) fail(state, "no display for the wheel");
    return display;
}

void BM_WheelZoom(benchmark::State& state) {
    if (!g_scene) {
        state.SkipWithError("the scene did not build");
        return;
    }
    DragScene& s = *g_scene;
    yev::LogViewImpl& view = *s.view;
    const yev::TimeRange all = s.shown();
    view.setCursorAt(yev::AxisValue(yev::TimeValue((all.start.count + all.end.count) / 2)));
    const WheelDisplay display = wheelOver(state, view.lanePanel());
    if (!display) return;
    int replotted = 0;
    for (auto _ : state) {
        if (!s.show(all)) {
            fail(state, "the whole log did not settle");
            return;
        }
        const int before = s.readies;
        const auto start = Clock::now();
        turnWheelUp(display.get());
        if (!waitFor([&] { return !(s.shown() == all); }, std::chrono::seconds(10))) {
            fail(state, "the wheel did not zoom");
            return;
        }
        if (!s.settledAfter(before, std::chrono::seconds(30))) {
            fail(state, "the zoomed range did not settle");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        ++replotted;
    }
    g_zoomed = s.shown();
    g_zoomColumns = view.lane(0)->drawRect().width;
    state.counters["zooms"] = replotted;
    state.counters["columns"] = g_zoomColumns;
    state.counters["shown_samples"] = double((g_zoomed.end - g_zoomed.start).count / kPeriod);
}

// A wheel notch over the bare panel until its paint, timed as the wheel row.
void BM_BareWheel(benchmark::State& state) {
    BarePanel bare;
    const WheelDisplay display = wheelOver(state, bare.panel);
    if (!display) return;
    waitFor([] { return false; }, std::chrono::milliseconds(200));
    for (auto _ : state) {
        // The wheel row starts each notch from a settled view.
        waitFor([] { return false; }, std::chrono::milliseconds(50));
        const int before = bare.paints;
        const auto start = Clock::now();
        turnWheelUp(display.get());
        if (!waitFor([&] { return bare.paints > before; }, std::chrono::seconds(10))) {
            fail(state, "a wheel notch over the bare panel was not painted");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_PeakPlotInView(benchmark::State& state) {
    if (!g_scene || g_zoomColumns <= 0) {
        fail(state, "the wheel row gave no range");
        return;
    }
    yev::TracePlotRequest r;
    r.channel = g_scene->channel;
    r.columns = g_zoomColumns;
    r.viewRange = yev::RangeVariant(g_zoomed);
    for (int32_t k = 0; k <= r.columns; ++k)
        r.columnTimes.push_back(g_zoomed.start + yev::TimeValue((g_zoomed.end - g_zoomed.start).count * k / r.columns));
    r.usePeakData = 1;
    yev::TracePlotData out;
    yev::TracePlotPath path = yev::TracePlotPath::None;
    for (auto _ : state) {
        const auto start = Clock::now();
        yev::plotTrace(r, out, {}, &path);
        benchmark::DoNotOptimize(out.points.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (path != yev::TracePlotPath::PeakData) fail(state, "the peak path was not taken");
}

}  // namespace

BENCHMARK(BM_DragFrameMedian)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrameP95)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrameMax)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepMedian)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareStepP95)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WheelZoom)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakPlotInView)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWheel)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--samples=", 10) == 0)
            g_samples = std::max<int64_t>(1000000, std::atoll(argv[i] + 10));
        else if (std::strncmp(argv[i], "--drag-seconds=", 15) == 0)
            g_dragSeconds = std::max(0.1, std::atof(argv[i] + 15));
        else
            args.push_back(argv[i]);
    }
    if (!bench::startBareApp(argv)) {
        std::fprintf(stderr, "%s: needs a display (xvfb-run -a)\n", argv[0]);
        return 1;
    }
    int result = 0;
    {
        DragScene scene;
        if (scene.build())
            g_scene = &scene;
        else
            std::fprintf(stderr, "%s: the scene did not build\n", argv[0]);
        result = bench::runWithRatios(
            int(args.size()), args.data(),
            {{"zoom-bar drag, frame median / one frame", "BM_DragFrameMedian", "", 0, bench::kFrameMs},
             {"zoom-bar drag, frame 95th percentile / one frame", "BM_DragFrameP95", "", 0, bench::kFrameMs},
             {"zoom-bar drag, longest frame / one frame", "BM_DragFrameMax", "", 0, bench::kFrameMs},
             {"zoom-bar drag, frame median / a bare panel's step", "BM_DragFrameMedian", "BM_BareStepMedian", 0},
             // The frame's goal: 1.2x the toolkit's floor where the floor
             // takes more than a frame under this display, else the frame.
             {"zoom-bar drag, 95th percentile / a bare panel's", "BM_DragFrameP95", "BM_BareStepP95", 1.2, 0, "", 0,
              bench::kFrameMs},
             {"wheel zoom to final peak points / peak plot alone", "BM_WheelZoom", "BM_PeakPlotInView", 1.5},
             {"wheel zoom to final peak points / a bare panel's paint", "BM_WheelZoom", "BM_BareWheel", 1.2, 0, "", 0,
              bench::kFrameMs}});
        if (!g_scene || g_failures > 0) result = 1;
        g_scene = nullptr;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
