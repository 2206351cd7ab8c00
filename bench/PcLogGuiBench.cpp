// The windows of log playback and the comms monitor on the screen, each
// against its peer in the same run:
// - the transport panel opening the 36,000-channel PC log, from the choice of
//   the file to its first lane painted, against opening the same log through
//   the log file until LogLoaded with every channel listed (the PC-log open
//   row of log_formats_bench, with its writer); goal 1.5x;
// - the comms monitor at 1920 x 1080 following the tail of a live capture of
//   1,000,000 records while 5,000 new records arrive each second: one refresh
//   takes the records of its 50 ms interval, lays out the scroll bars and
//   draws the visible rows; peer: the list copying its back buffer to the
//   screen alone; goals: one 60 Hz frame and 3x the peer.
//   xvfb-run -a build/bench/pclog_gui_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies the log's channels and the records held. Needs a display.
#include "bench/BenchRatios.h"
#include "bench/BenchToolkit.h"
#include "bench/WidePcLog.h"

#include "app/base/core/StatusMessages.h"
#include "app/gui/pclog/CommsLogPanel.h"
#include "app/gui/pclog/CommsMonitorPanel.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureRecord.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/view/LimitsThread.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

// The run's folder (the logs and the program's own settings), removed at exit.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pclog-gui-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    vorn::String file(const char* name) const { return vorn::fromFsPath(path / name); }
};

Folder& folder() {
    static Folder f;
    return f;
}

bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        wxTheApp->ProcessPendingEvents();
        std::this_thread::yield();
    }
    return true;
}

const vorn::String& wideLog() {
    static const vorn::String path = [] {
        const vorn::String p = folder().file("wide.ZolPcLog");
        bench::writeWidePcLog(p, scaled(36000));
        return p;
    }();
    return path;
}

// ---- the transport panel's open ----

wxFrame* g_transportFrame = nullptr;

vorn::LogTransportPanel* transportPanel() {
    if (vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing()) return panel;
    g_transportFrame = bench::sceneFrame(wxSize(1280, 800));
    vorn::LogTransportPanel* panel = vorn::LogTransportPanel::instance(g_transportFrame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    g_transportFrame->SetSizer(sizer);
    bench::showLaidOut(g_transportFrame, wxSize(1280, 800));
    return panel;
}

void BM_TransportPanelOpen(benchmark::State& state) {
    const vorn::String& path = wideLog();
    vorn::LogTransportPanel* panel = transportPanel();
    const std::size_t expected = scaled(36000);
    for (auto _ : state) {
        state.PauseTiming();
        panel->closeLog();
        bench::settle();
        state.ResumeTiming();
        panel->chooseLog(path);
        if (!waitFor([&] { return panel->isLogLoaded(); })) {
            state.SkipWithError("the log did not load");
            break;
        }
        // The user's first lane: the log's first channel.
        yev::LogLane* lane = panel->logView()->addLane();
        yev::LogTraceInfoConfig trace;
        trace.channel = vorn::String("Wide0");
        if (!lane || !lane->addTrace(trace)) {
            state.SkipWithError("no lane for the log's first channel");
            break;
        }
        panel->logView()->refreshLanes();
        yev::LogTracePanel* lanes = panel->logView()->view().lanePanel();
        lanes->Update();
        if (!waitFor([&] { return !lane->isPlotting(); })) {
            state.SkipWithError("the lane did not plot");
            break;
        }
        lanes->Refresh(false);
        lanes->Update();
        state.counters["channels"] = double(panel->channelNames().size());
        if (panel->channelNames().size() < expected) state.SkipWithError("channels are missing");
    }
    panel->closeLog();
}

void BM_OpenPcLog(benchmark::State& state) {
    const vorn::String& path = wideLog();
    const std::size_t expected = scaled(36000);
    for (auto _ : state) {
        std::string error;
        vorn::RCPtr<yev::LogFile> file = bench::openPcLog(path, expected, error);
        if (!file) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        file->close();
        state.ResumeTiming();
    }
}

// ---- the comms monitor's repaint ----

constexpr uint64_t kRecordsPerSecond = 5000;

// Alternating VCP requests and replies 200 us apart, as the live capture
// gets them from the comms thread.
class RecordFeed {
public:
    void append(vorn::vcap::File& file, uint64_t count) {
        m_bytes.clear();
        for (uint64_t k = 0; k < count; ++k, ++m_next) {
            vorn::vcap::RecordHeader header;
            const bool request = m_next % 2 == 0;
            header.type = request ? 1 : 2;
            header.format = 10;
            header.time = 1000 + m_next * (1000000 / kRecordsPerSecond);
            const uint8_t n = uint8_t(m_next);
            const uint8_t requestBytes[] = {0xC1, n, 0x10, 0x20};
            const uint8_t replyBytes[] = {0xC1, n, 0x00, n, 0x7F, 0x3C};
            const vorn::vcap::PayloadSpan span = request ? vorn::vcap::PayloadSpan{requestBytes, sizeof requestBytes}
                                                         : vorn::vcap::PayloadSpan{replyBytes, sizeof replyBytes};
            vorn::vcap::appendRecord(m_bytes, header, &span, 1);
        }
        file.write(m_bytes.data(), m_bytes.size());
    }

private:
    std::vector<uint8_t> m_bytes;
    uint64_t m_next = 0;
};

struct MonitorScene {
    wxFrame* frame = nullptr;
    vorn::CommsMonitorPanel* monitor = nullptr;
    RecordFeed feed;
    int64_t clock = 0;
    uint32_t held = 0;

    bool build() {
        vorn::vcap::File& capture = *commsCapture().file;
        const uint64_t records = scaled(1000000);
        for (uint64_t done = 0; done < records; done += 10000)
            feed.append(capture, std::min<uint64_t>(10000, records - done));
        capture.flush();
        held = capture.recordCount();
        frame = bench::sceneFrame(wxSize(1920, 1080));
        monitor = vorn::CommsMonitorPanel::instance(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(monitor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        monitor->setClock([this] { return clock; });
        bench::showLaidOut(frame, wxSize(1920, 1080));
        // The list itself is the size of the screen.
        const wxSize list = monitor->list()->GetClientSize();
        frame->SetClientSize(frame->GetClientSize() + (wxSize(1920, 1080) - list));
        frame->Layout();
        bench::settle();
        monitor->list()->setTopRow(-1);
        monitor->list()->Update();
        return held >= records && monitor->list()->IsShownOnScreen();
    }
    ~MonitorScene() {
        if (frame) frame->Destroy();
    }
};

MonitorScene* g_monitor = nullptr;

void BM_MonitorRepaint(benchmark::State& state) {
    if (!g_monitor) {
        state.SkipWithError("the monitor did not build");
        return;
    }
    vorn::vcap::File& capture = *commsCapture().file;
    vorn::CommsLogPanel* list = g_monitor->monitor->list();
    const uint64_t perRefresh = kRecordsPerSecond * uint64_t(vorn::CommsMonitorPanel::kRefreshIntervalMs) / 1000;
    int64_t drawnFirst = -1;
    for (auto _ : state) {
        state.PauseTiming();
        g_monitor->feed.append(capture, perRefresh);
        g_monitor->clock += vorn::CommsMonitorPanel::kRefreshIntervalMs + 1;
        state.ResumeTiming();
        g_monitor->monitor->refreshIfChanged();
        list->Update();
        if (list->firstDrawn() <= drawnFirst) {
            state.SkipWithError("the list did not follow the new records");
            break;
        }
        drawnFirst = list->firstDrawn();
    }
    state.counters["records"] = double(capture.recordCount());
    state.counters["new_per_refresh"] = double(perRefresh);
    state.counters["width"] = list->GetClientSize().x;
    state.counters["height"] = list->GetClientSize().y;
}

void BM_MonitorBackBufferCopy(benchmark::State& state) {
    if (!g_monitor) {
        state.SkipWithError("the monitor did not build");
        return;
    }
    vorn::CommsLogPanel* list = g_monitor->monitor->list();
    list->Update();
    for (auto _ : state) {
        list->Refresh(false);
        list->Update();
    }
}

}  // namespace

BENCHMARK(BM_TransportPanelOpen)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenPcLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_MonitorRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MonitorBackBufferCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    // The panels keep their settings in the user's folder: a folder of the
    // run's own stands in for it.
    const std::string home = (folder().path / "home").string();
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    if (!bench::startToolkit(new vorn::gui::wx::App, "pclog_gui_bench", " needs a display (xvfb-run -a)")) return 1;
    vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    wxInitAllImageHandlers();
    yev::LimitsThread::install();
    yev::registerLogFormats();
    int result = 0;
    {
        MonitorScene scene;
        if (scene.build()) g_monitor = &scene;
        result = bench::runWithRatios(
            n, rest.data(),
            {{"transport panel open of 36,000 channels / PC-log open", "BM_TransportPanelOpen", "BM_OpenPcLog", 1.5},
             {"monitor refresh, 1M records, 5,000/s / back buffer copy", "BM_MonitorRepaint",
              "BM_MonitorBackBufferCopy", 3.0},
             {"monitor refresh, 1M records, 5,000/s / one frame", "BM_MonitorRepaint", "", 1.0, bench::kFrameMs}});
        g_monitor = nullptr;
    }
    if (vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing()) delete panel;
    if (g_transportFrame) g_transportFrame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
