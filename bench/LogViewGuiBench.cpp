// The log view's trace panel on the screen: a full repaint of 8 lanes x 4
// traces x 2 layers at 1920 x 1080 with every trace's polylines already
// plotted (the gaps, margin, lane backgrounds, axes, legends and the
// anti-aliased traces of both layers), against one 60 Hz frame; the goal is
// under 8 ms. Counter "replots": lanes that asked their worker again while
// timed (0 when only painting was measured). Beside it, the toolkit's floor
// in the same run: a bare panel of the same size repainted the same way
// (goal 1.2x the floor where the floor takes more than a frame under the
// display, else the frame).
//   xvfb-run -a build/bench/log_view_gui_bench [--benchmark_repetitions=3]
// Needs a display.
#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"
#include "bench/FixedRateLogSource.h"
#include "bench/WideLogSource.h"

#include "framework/core/FsPath.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LimitsQueue.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kCode = 88;
constexpr int kLanes = 8, kTraces = 4;
constexpr int kSamples = 60000;       // 10 min at 100 Hz: more samples than columns
constexpr int64_t kPeriod = 10000000;  // 10 ms

// Four fixed-rate channels of slow waves with a little noise; the second
// log's are shifted, so that its layer draws other lines. The process's
// limits threads compute their ranges, as a format's are.
yev::LogDataSourcePtr waveLog(yev::LogDataSourceHost* host, bench::KindsFactory& factory, double shift) {
    using Log = bench::FixedRateLog;
    static const char* const kNames[kTraces] = {"Wave 0", "Wave 1", "Wave 2", "Wave 3"};
    std::vector<Log::Channel> channels;
    uint32_t noise = 7;
    for (int channel = 0; channel < kTraces; ++channel) {
        std::vector<double> values;
        for (int i = 0; i < kSamples; ++i) {
            noise = noise * 1103515245u + 12345u;
            values.push_back(50.0 + 40.0 * std::sin(double(i) / (300.0 + 170.0 * channel) + shift) +
                             double((noise >> 16) % 7) - 3.0);
        }
        channels.push_back(Log::Channel{kNames[channel], 1, Log::memoryReader(std::move(values))});
    }
    return yev::LogDataSourcePtr(
        new Log(host, factory, &yev::LimitsQueue::instance(), "waves", kPeriod, kSamples, std::move(channels)));
}

bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        wxTheApp->Yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Two logs in one context, both layers of a view of 8 lanes of 4 traces,
// in a frame whose panel is 1920 x 1080.
struct PanelScene {
    bench::KindsFactory kinds;
    std::unique_ptr<yev::LogContextImpl> context;
    wxFrame* frame = nullptr;
    std::unique_ptr<yev::LogViewImpl> view;
    std::vector<yev::LogFilePtr> files;
    int opened = 0;
    const std::vector<std::string> paths{"/tmp/log_view_gui_bench_" + std::to_string(::getpid()) + "_1.log",
                                         "/tmp/log_view_gui_bench_" + std::to_string(::getpid()) + "_2.log"};

    bool build() {
        yev::LimitsThread::install();
        yev::registerLogDataSource(kCode, [this](yev::LogDataSourceHost* host) -> yev::LogDataSourcePtr {
            return waveLog(host, kinds, 1.3 * double(opened++));
        });
        yev::setLogTypeDetector([](const vorn::String&) { return kCode; });
        context = std::make_unique<yev::LogContextImpl>();
        frame = bench::sceneFrame(wxSize(1920, 1080));
        auto* host = new wxPanel(frame);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(host, 1, wxEXPAND);
        frame->SetSizer(column);
        view = std::make_unique<yev::LogViewImpl>(host);
        for (const std::string& path : paths) {
            if (FILE* f = std::fopen(path.c_str(), "w")) {
                std::fputs("log", f);
                std::fclose(f);
            }
            files.push_back(context->openFiles().openLogFile(vorn::fromNativePath(path)));
        }
        if (!waitFor([&] { return files[0]->isOpen() && files[1]->isOpen(); })) return false;
        context->layers().addLayer(files[1].get(), -1);
        view->setLogContext(context.get());
        bench::showLaidOut(frame, wxSize(1920, 1080));
        // The panel itself is the size of the screen the goal names.
        const wxSize panel = view->lanePanel()->GetClientSize();
        frame->SetClientSize(frame->GetClientSize() + (wxSize(1920, 1080) - panel));
        frame->Layout();
        bench::settle();
        while (view->laneCount() < std::size_t(kLanes))
            view->addLane();
        for (int l = 0; l < kLanes; ++l) {
            yev::LogLane* lane = view->lane(std::size_t(l));
            for (int t = 0; t < kTraces; ++t) {
                yev::LogTraceInfoConfig c;
                c.channel = vorn::String::Format("Wave %d", (l + t) % kTraces);
                if (!lane->addTrace(c)) return false;
            }
        }
        view->repaint();
        return waitFor([&] {
            wxTheApp->ProcessPendingEvents();
            return !plotting() && view->lanePanel()->IsShownOnScreen();
        });
    }
    bool plotting() const {
        for (std::size_t k = 0; k < view->laneCount(); ++k)
            if (view->lane(k)->isPlotting()) return true;
        return false;
    }
    ~PanelScene() {
        view.reset();
        files.clear();
        if (context) context->openFiles().closeAll();
        context.reset();
        if (frame) frame->Destroy();
        for (const std::string& path : paths)
            std::remove(path.c_str());
        yev::registerLogDataSource(kCode, {});
        yev::setLogTypeDetector({});
    }
};

PanelScene* g_scene = nullptr;

void BM_TracePanelRepaint(benchmark::State& state) {
    if (!g_scene) {
        state.SkipWithError("the scene did not build");
        return;
    }
    yev::LogTracePanel* panel = g_scene->view->lanePanel();
    int replots = 0;
    for (auto _ : state) {
        panel->repaint();
        panel->Update();
        if (g_scene->plotting()) ++replots;
    }
    state.counters["replots"] = replots;
    state.counters["width"] = panel->GetClientSize().x;
    state.counters["height"] = panel->GetClientSize().y;
    state.counters["layers"] = double(g_scene->context->layers().activeCount());
}

// The toolkit's floor for the row above under the same display: a bare
// panel of the same size in a frame of its own, filled with one shade at
// each paint, repainted as the trace panel is.
void BM_BarePanelRepaint(benchmark::State& state) {
    wxFrame* frame = bench::sceneFrame(wxSize(1920, 1080));
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(panel, 1, wxEXPAND);
    frame->SetSizer(column);
    unsigned char shade = 0;
    int paints = 0;
    panel->Bind(wxEVT_PAINT, [&](wxPaintEvent&) {
        wxPaintDC dc(panel);
        dc.SetBackground(wxBrush(wxColour(shade, shade, shade)));
        dc.Clear();
        ++paints;
    });
    bench::showLaidOut(frame, wxSize(1920, 1080));
    const int before = paints;
    int64_t repaints = 0;
    for (auto _ : state) {
        shade = static_cast<unsigned char>(shade + 8);
        panel->Refresh();
        panel->Update();
        ++repaints;
    }
    if (paints - before < repaints) state.SkipWithError("the bare panel did not paint at each repaint");
    state.counters["width"] = panel->GetClientSize().x;
    state.counters["height"] = panel->GetClientSize().y;
    frame->Destroy();
    bench::settle();
}

}  // namespace

BENCHMARK(BM_TracePanelRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePanelRepaint)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) {
        std::fprintf(stderr, "%s: needs a display (xvfb-run -a)\n", argv[0]);
        return 1;
    }
    int result = 0;
    {
        PanelScene scene;
        if (scene.build()) g_scene = &scene;
        result = bench::runWithRatios(
            argc, argv,
            {{"trace panel, 8 lanes x 4 traces x 2 layers, 1920x1080 / one frame", "BM_TracePanelRepaint", "",
              8.0 / bench::kFrameMs, bench::kFrameMs},
             {"trace panel, 8 lanes x 4 traces x 2 layers / a bare panel's", "BM_TracePanelRepaint",
              "BM_BarePanelRepaint", 1.2, 0, "", 0, bench::kFrameMs}});
        g_scene = nullptr;
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
