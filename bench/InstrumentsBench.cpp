// Forty gauges of a work page following live values, against their peer in
// the same run: 20 number and 20 bar gauges of 200 x 60 px, each on its own
// channel; a fake comms thread changes the values of 30 of them every
// millisecond (the other 10 get the same bytes again) and queues the
// replies, which the GUI thread hands to the listeners at each animation
// tick, as the comms engine's replies reach them. One tick: the queued
// replies delivered, the tick raised and the windows painted.
// Peer: the same 40 windows repainted from their back buffers alone.
// Goals: the 99th percentile of a tick under one 60 Hz frame, at most 3x the
// peer's, and no repaint of a gauge whose value did not change.
//   xvfb-run -a build/bench/instruments_bench [--ticks=600]
// With --tacho, the round gauge instead: one dial at 400 x 400 and at
// 1920 x 1080 with bezels, gloss and 100 minor ticks, a new value every tick
// (the dynamic layer drawn over a copy of the static one and put into the
// window's bitmap; static and dynamic together), beside its peer, the cached
// static layer put into the bitmap alone; then a page of 12 dials of
// 300 x 300 following live values, beside the same windows repainted from
// their back buffers. Goals: the dynamic layer under 4 ms, both layers under
// one 60 Hz frame and at most 4x the peer; the page's p99 under one frame
// and at most 4x its peer.
// With --scope-page, a page of 4 oscilloscope views of 1920 px (8 channels
// each) and 20 number gauges, every channel sampled at 1 kHz with the
// samples' read times (a frame's 17 samples handed to the listeners before
// each tick), beside its peer, the same windows repainted from their back
// buffers. Goals: each frame's repaints under one 60 Hz frame at the 99th
// percentile and at most 4x the peer.
// With --scope, the oscilloscope: 16 channels sampled at 10 kHz for 60 s of
// stamps folded into a scope 1920 px wide, each sample timed (in batches of
// one stamp for all channels), beside its peer, a bare loop merging the same
// samples into column arrays; resident memory after 10 s and after 60 s of
// samples. Goals: the 99th percentile under 1 us a sample, at most 3x the
// peer, and memory flat in the run's length.
// With --checkboxes, 50 check boxes on one page, each with a value script
// whose onGetValue reads its own channel, all 50 changing at 1 kHz: the live
// bytes go into the session and each change runs the script again. One
// tick: the replies delivered, the scripts' re-runs and the boxes painted.
// Peer: the same boxes without scripts, each set from its channel's live
// bytes by a plain listener. Goals: the p99 of a tick under one 60 Hz frame
// and at most 3x the peer's.
// With --aspects, an aspect selector of 200 items over 2,000 options (each
// item holds 10 of them), one calibration value written per tick for the
// run's ticks: the follow step (the write and the selector's following it)
// beside its peer, the same write with the selector unbound followed by a
// bare byte comparison of every item's values with the calibration; and the
// full rebuild of the selector's patterns (a requirement's change). Goals: the follow step's p99
// under 1 ms and at most 3x the peer's, the rebuild under one 60 Hz frame.
// With --dials, 20 dials and 20 number edits on one page, each with a value
// script whose onGetValue reads its own channel, all 40 channels changing at
// 1 kHz (the live bytes go into the session; each change runs the scripts
// that read it again). Peer: the same views without scripts, the dials bound
// to their channels and the edits set from their channels' live bytes by a
// plain listener. Goals: the p99 of a tick under one 60 Hz frame and at most
// 3x the peer's.
// Needs a display.
#include "bench/BenchToolkit.h"

#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/controls/ScriptCheckableControl.h"
#include "app/gui/instruments/AspectSelectorView.h"
#include "app/gui/instruments/BarView.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/ScopeConfigDialog.h"
#include "app/gui/instruments/TachoView.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/grids/AnimTimer.h"

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGauges = 40;
constexpr int kSteady = 10;  // the last gauges: their bytes never change
constexpr uint32_t kBase = 0x9000;
constexpr double kFrameMs = 1000.0 / 60;

struct Reply {
    uint32_t address;
    uint8_t bytes[2];
};

// The comms thread's side: every millisecond one reply per channel.
class FakeComms {
public:
    explicit FakeComms(int channels = kGauges, int steady = kSteady) : m_channels(channels), m_steady(steady) {}
    void start() {
        m_thread = std::thread([this] { run(); });
    }
    void stop() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
    }
    std::vector<Reply> take() {
        std::vector<Reply> out;
        std::lock_guard<std::mutex> lock(m_mutex);
        out.swap(m_queue);
        return out;
    }
    uint64_t rounds() const { return m_rounds; }

private:
    void run() {
        auto next = Clock::now();
        uint16_t step = 0;
        while (!m_stop) {
            next += std::chrono::milliseconds(1);
            ++step;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (int k = 0; k < m_channels; ++k) {
                    const uint16_t raw =
                        k >= m_channels - m_steady ? uint16_t(100 + k) : uint16_t((step * 7 + k * 13) % 400);
                    m_queue.push_back({kBase + uint32_t(2 * k), {uint8_t(raw >> 8), uint8_t(raw)}});
                }
            }
            ++m_rounds;
            std::this_thread::sleep_until(next);
        }
    }

    int m_channels;
    int m_steady;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Reply> m_queue;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_rounds{0};
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? 0 : sum / double(values.size());
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int run(int ticks) {
    tables_test::ItemGridWorld world;
    vorncom::Vyn* d = world.definition.get();
    d->regions().append(new vorncom::Region(d, 2 * kGauges, vorncom::EcuDataRef{kBase, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Bench"), 5));
    std::vector<vorncom::Parameter*> channels;
    for (int k = 0; k < kGauges; ++k) {
        auto* p = static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(
            d, vorn::String(("Channel " + std::to_string(k)).c_str()), {kBase + uint32_t(2 * k), 2, 0})));
        p->setMultiplier(vorncom::Var(0.5));
        channels.push_back(p);
    }
    Session session{&world.ecu, nullptr, Session::kPrivate};

    wxFrame* frame = bench::sceneFrame(wxSize(1000, 480));
    auto* grid = new wxGridSizer(8, 5, 0, 0);
    const wxSize size(200, 60);
    std::vector<vorn::GaugeView*> gauges;
    std::vector<int> paints(kGauges, 0);
    for (int k = 0; k < kGauges; ++k) {
        vorn::GaugeView* gauge = k % 2 ? static_cast<vorn::GaugeView*>(new vorn::BarView(frame))
                                       : static_cast<vorn::GaugeView*>(new vorn::NumberView(frame));
        gauge->setSession(&session);
        gauge->SetMinSize(size);
        gauge->SetSize(size);
        gauge->setChannel(channels[std::size_t(k)]);
        // Counts the window's paints; the gauge's own handler still draws.
        gauge->Bind(wxEVT_PAINT, [&paints, k](wxPaintEvent& event) {
            ++paints[std::size_t(k)];
            event.Skip();
        });
        grid->Add(gauge, 0);
        gauges.push_back(gauge);
    }
    frame->SetSizer(grid);
    bench::showLaidOut(frame, wxSize(1000, 480));
    world.runDeferred();
    for (vorn::GaugeView* g : gauges)
        if (!g->IsShownOnScreen() || !g->handler().isListening()) {
            std::fprintf(stderr, "instruments_bench: a gauge is not shown or not listening\n");
            frame->Destroy();
            return 1;
        }

    vorn::gui::wx::AnimTimer* timer = vorn::gui::wx::AnimTimer::instance().get();
    auto deliver = [&world](const std::vector<Reply>& replies) {
        for (const Reply& r : replies) world.deliver(r.address, {r.bytes[0], r.bytes[1]});
    };
    auto paintAll = [&] {
        for (vorn::GaugeView* g : gauges) g->Update();
    };

    FakeComms comms;
    comms.start();
    // One round so that every gauge has its first live value drawn.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    deliver(comms.take());
    timer->tick();
    paintAll();
    bench::settle();

    std::vector<int> repaintsBefore, paintsBefore = paints;
    for (vorn::GaugeView* g : gauges) repaintsBefore.push_back(g->repaintCount());

    std::vector<double> tickMs, peerMs, deliverMs;
    uint64_t delivered = 0;
    int ticksLost = 0;
    for (int t = 0; t < ticks; ++t) {
        // The GUI thread between ticks: a frame's worth of replies arrives.
        const auto frameStart = Clock::now();
        std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
        const auto start = Clock::now();
        const std::vector<Reply> replies = comms.take();
        deliver(replies);
        deliverMs.push_back(msSince(start));
        timer->tick();
        paintAll();
        tickMs.push_back(msSince(start));
        delivered += replies.size();
        if (replies.empty()) ++ticksLost;
    }
    comms.stop();

    std::vector<int> changedRepaints(kGauges), changedPaints(kGauges);
    for (int k = 0; k < kGauges; ++k) {
        changedRepaints[std::size_t(k)] = gauges[std::size_t(k)]->repaintCount() - repaintsBefore[std::size_t(k)];
        changedPaints[std::size_t(k)] = paints[std::size_t(k)] - paintsBefore[std::size_t(k)];
    }

    // The peer: the same windows copying their back buffers alone.
    for (int t = 0; t < ticks; ++t) {
        const auto start = Clock::now();
        for (vorn::GaugeView* g : gauges) {
            g->Refresh(false);
            g->Update();
        }
        peerMs.push_back(msSince(start));
    }
    int peerRepaints = 0;
    for (int k = 0; k < kGauges; ++k)
        peerRepaints += gauges[std::size_t(k)]->repaintCount() - repaintsBefore[std::size_t(k)] -
                        changedRepaints[std::size_t(k)];

    int liveRepaints = 0, livePaints = 0, steadyRepaints = 0, steadyPaints = 0, mostRepaints = 0;
    for (int k = 0; k < kGauges; ++k) {
        const bool steady = k >= kGauges - kSteady;
        (steady ? steadyRepaints : liveRepaints) += changedRepaints[std::size_t(k)];
        (steady ? steadyPaints : livePaints) += changedPaints[std::size_t(k)];
        mostRepaints = std::max(mostRepaints, changedRepaints[std::size_t(k)]);
    }

    const double p99 = percentile(tickMs, 0.99), peerP99 = percentile(peerMs, 0.99);
    const double ratio = peerP99 > 0 ? p99 / peerP99 : 0;
    std::printf("instruments_bench: %d gauges (%d number, %d bar) of %dx%d px, %d changing at 1 kHz, %d steady\n",
                kGauges, (kGauges + 1) / 2, kGauges / 2, size.x, size.y, kGauges - kSteady, kSteady);
    std::printf("ticks %d, replies delivered %llu (%.0f per tick), comms rounds %llu, ticks without replies %d\n", ticks,
                static_cast<unsigned long long>(delivered), double(delivered) / ticks,
                static_cast<unsigned long long>(comms.rounds()), ticksLost);
    std::printf("GUI time per tick:       mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f\n", mean(tickMs),
                percentile(tickMs, 0.5), p99, percentile(tickMs, 1.0));
    std::printf("  of which delivery:     mean %7.3f ms  p50 %7.3f  p99 %7.3f\n", mean(deliverMs),
                percentile(deliverMs, 0.5), percentile(deliverMs, 0.99));
    std::printf("peer (back buffer copy): mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f\n", mean(peerMs),
                percentile(peerMs, 0.5), peerP99, percentile(peerMs, 1.0));
    std::printf("p99 / one frame (%.1f ms): %.3f (goal < 1)\n", kFrameMs, p99 / kFrameMs);
    std::printf("p99 / peer p99: %.2fx (goal <= 3)\n", ratio);
    std::printf("repaints (canvas redraws) of the %d changing gauges: %d (at most %d per gauge, %d ticks)\n",
                kGauges - kSteady, liveRepaints, mostRepaints, ticks);
    std::printf("window paints of the changing gauges: %d\n", livePaints);
    std::printf("repaints of the %d steady gauges: %d, their window paints: %d (goal 0)\n", kSteady, steadyRepaints,
                steadyPaints);
    std::printf("repaints during the peer's run: %d (goal 0)\n", peerRepaints);
    const bool ok = p99 < kFrameMs && ratio <= 3.0 && steadyRepaints == 0 && steadyPaints == 0 && peerRepaints == 0 &&
                    mostRepaints <= ticks;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

// A dial drawn as the view draws it, at a size of its own: the static layer
// into the face bitmap's pixels; for a new value, the face copied into the
// frame bitmap, the moving parts drawn into its pixels and the frame put
// into the window's bitmap (the canvas's two layers and its paint).
struct DialTimes {
    std::vector<double> dynamicMs, bothMs, peerMs;
};

DialTimes timeDial(vorn::TachoRenderer& renderer, const wxSize& size, int ticks,
                   const std::function<void(int)>& nextValue) {
    DialTimes times;
    wxBitmap face(size, 24), frame(size, 24), window(size, 24);
    const auto copy = [&size](wxBitmap& from, wxBitmap& to) {
        wxMemoryDC source(from);
        wxMemoryDC target(to);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0, wxCOPY);
    };
    const auto drawFace = [&] {
        vorn::drawIntoBitmap(face, size, [&renderer](const vorn::GaugePixels& p) { renderer.drawStatic(p); });
    };
    const auto drawFrame = [&] {
        copy(face, frame);
        vorn::drawIntoBitmap(frame, size, [&renderer](const vorn::GaugePixels& p) { renderer.drawDynamic(p); });
        copy(frame, window);
    };
    drawFace();
    for (int t = 0; t < ticks; ++t) {
        nextValue(t);
        auto start = Clock::now();
        drawFrame();
        times.dynamicMs.push_back(msSince(start));
        start = Clock::now();
        drawFace();
        drawFrame();
        times.bothMs.push_back(msSince(start));
        start = Clock::now();
        copy(face, window);
        times.peerMs.push_back(msSince(start));
    }
    return times;
}

int runTacho(int ticks) {
    tables_test::ItemGridWorld world;
    vorncom::Vyn* d = world.definition.get();
    constexpr int kDials = 12;
    d->regions().append(new vorncom::Region(d, 2 * kDials, vorncom::EcuDataRef{kBase, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Bench"), 5));
    std::vector<vorncom::Parameter*> channels;
    for (int k = 0; k < kDials; ++k)
        channels.push_back(static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(
            d, vorn::String(("Channel " + std::to_string(k)).c_str()), {kBase + uint32_t(2 * k), 2, 0}))));
    Session session{&world.ecu, nullptr, Session::kPrivate};
    const auto valueOf = [](int t, int k) { return uint16_t((t * 37 + k * 101) % 4000); };
    const auto deliverTo = [&world](int k, uint16_t raw) {
        world.deliver(kBase + uint32_t(2 * k), {uint8_t(raw >> 8), uint8_t(raw)});
    };
    bool ok = true;

    // One dial, its layers timed apart from any window.
    {
        wxFrame* frame = bench::sceneFrame(wxSize(300, 300));
        auto* view = new vorn::TachoView(frame);
        view->setSession(&session);
        view->setChannel(channels[0]);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        bench::showLaidOut(frame, wxSize(300, 300));
        world.runDeferred();
        vorn::TachoRenderer& r = view->renderer();
        r.setMinimum(vorncom::Var(0.0));
        r.setMaximum(vorncom::Var(4000.0));
        r.style().bezelWidthOuter = 0.05;
        r.style().bezelWidthInner = 0.05;
        r.style().glossOpacity = 0.5;
        r.style().majorTicks = 11;
        r.style().minorTicks = 10;  // 10 x 10 intervals: 101 minor ticks
        for (const wxSize size : {wxSize(400, 400), wxSize(1920, 1080)}) {
            const DialTimes times = timeDial(r, size, ticks, [&](int t) { deliverTo(0, valueOf(t, 0)); });
            const double dynamic = percentile(times.dynamicMs, 0.99), both = percentile(times.bothMs, 0.99),
                         peer = percentile(times.peerMs, 0.99);
            const double ratio = peer > 0 ? dynamic / peer : 0;
            std::printf("one tacho %dx%d, %d ticks: dynamic p99 %7.3f ms (mean %.3f), static+dynamic p99 %7.3f ms "
                        "(mean %.3f), peer (static layer put alone) p99 %7.3f ms; dynamic / peer %.2fx\n",
                        size.x, size.y, ticks, dynamic, mean(times.dynamicMs), both, mean(times.bothMs), peer, ratio);
            ok = ok && dynamic < 4.0 && both < kFrameMs && ratio <= 4.0;
        }
        frame->Destroy();
        bench::settle();
    }

    // A page of 12 live dials.
    {
        wxFrame* frame = bench::sceneFrame(wxSize(1200, 900));
        auto* grid = new wxGridSizer(3, 4, 0, 0);
        std::vector<vorn::TachoView*> dials;
        for (int k = 0; k < kDials; ++k) {
            auto* view = new vorn::TachoView(frame);
            view->setSession(&session);
            view->SetMinSize(wxSize(300, 300));
            view->SetSize(wxSize(300, 300));
            view->setChannel(channels[std::size_t(k)]);
            view->renderer().setMinimum(vorncom::Var(0.0));
            view->renderer().setMaximum(vorncom::Var(4000.0));
            grid->Add(view, 0);
            dials.push_back(view);
        }
        frame->SetSizer(grid);
        bench::showLaidOut(frame, wxSize(1200, 900));
        world.runDeferred();
        vorn::gui::wx::AnimTimer* timer = vorn::gui::wx::AnimTimer::instance().get();
        std::vector<double> tickMs, peerMs;
        for (int t = 0; t < ticks; ++t) {
            for (int k = 0; k < kDials; ++k) deliverTo(k, valueOf(t, k));
            const auto start = Clock::now();
            timer->tick();
            for (vorn::TachoView* v : dials) v->Update();
            tickMs.push_back(msSince(start));
        }
        for (int t = 0; t < ticks; ++t) {
            const auto start = Clock::now();
            for (vorn::TachoView* v : dials) {
                v->Refresh(false);
                v->Update();
            }
            peerMs.push_back(msSince(start));
        }
        const double p99 = percentile(tickMs, 0.99), peer = percentile(peerMs, 0.99);
        const double ratio = peer > 0 ? p99 / peer : 0;
        std::printf("a page of %d tachos of 300x300, %d ticks: repaint p99 %7.3f ms (mean %.3f), peer (back buffers "
                    "alone) p99 %7.3f ms; ratio %.2fx\n",
                    kDials, ticks, p99, mean(tickMs), peer, ratio);
        ok = ok && p99 < kFrameMs && ratio <= 4.0;
        frame->Destroy();
        bench::settle();
    }
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    return ok ? 0 : 2;
}

long residentKb() {
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int runScope() {
    constexpr int kChannels = 16;
    constexpr uint64_t kStepUs = 100;  // 10 kHz
    constexpr uint64_t kSamples = 60ull * 1000 * 1000 / kStepUs;
    constexpr uint32_t kBatch = 64;  // stamps timed together
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "scope bench", wxPoint(0, 0), wxSize(1940, 400));
    frame->SetClientSize(wxSize(1920, 360));
    auto* scope = new vorn::Scope(frame);
    scope->SetSize(wxSize(1920, 360));
    frame->Show();
    bench::settle();
    std::vector<vorn::ScopeChannelInfo> channels(kChannels);
    for (vorn::ScopeChannelInfo& c : channels) {
        c.minimum = vorncom::Var(-1.0);
        c.maximum = vorncom::Var(1.0);
    }
    scope->setChannels(channels);
    (void)scope->snapshot();
    const uint32_t n = scope->bucketCount();
    const uint64_t interval = scope->bucketInterval();
    auto value = [](uint64_t i, int c) { return std::sin(double(i) * 0.001 * (c + 1)); };

    std::vector<double> perSampleNs;
    perSampleNs.reserve(kSamples / kBatch + 1);
    long rssAt10s = 0;
    const uint64_t t0 = 1'000'000;
    for (uint64_t i = 0; i < kSamples; i += kBatch) {
        const auto start = Clock::now();
        for (uint64_t k = i; k < i + kBatch && k < kSamples; ++k)
            for (int c = 0; c < kChannels; ++c) scope->addSample(std::size_t(c), t0 + k * kStepUs, value(k, c));
        perSampleNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                              double(kBatch * kChannels));
        if (rssAt10s == 0 && i >= kSamples / 6) rssAt10s = residentKb();
    }
    const long rssAt60s = residentKb();

    // Peer: the same samples merged into plain column arrays.
    struct Column {
        double minimum, maximum, first, last;
        bool has;
    };
    std::vector<std::vector<Column>> columns(kChannels, std::vector<Column>(n, Column{0, 0, 0, 0, false}));
    std::vector<double> peerNs;
    peerNs.reserve(kSamples / kBatch + 1);
    uint64_t lastColumn = 0;
    for (uint64_t i = 0; i < kSamples; i += kBatch) {
        const auto start = Clock::now();
        for (uint64_t k = i; k < i + kBatch && k < kSamples; ++k) {
            const uint64_t d = (k * kStepUs) / interval;
            const uint32_t index = uint32_t(d % n);
            const bool fresh = d != lastColumn;
            lastColumn = d;
            for (int c = 0; c < kChannels; ++c) {
                Column& col = columns[std::size_t(c)][index];
                const double v = value(k, c);
                if (fresh || !col.has) {
                    col = Column{v, v, v, v, true};
                } else {
                    col.minimum = std::min(col.minimum, v);
                    col.maximum = std::max(col.maximum, v);
                    col.last = v;
                }
            }
        }
        peerNs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
                         double(kBatch * kChannels));
    }
    double check = 0;
    for (const std::vector<Column>& ring : columns) check += ring[n / 2].last;

    const double p99 = percentile(perSampleNs, 0.99), peer = percentile(peerNs, 0.99);
    const double ratio = peer > 0 ? p99 / peer : 0;
    std::printf("scope of %u columns, %d channels at 10 kHz, 60 s of samples: addSample p99 %.1f ns (mean %.1f), "
                "peer (bare column merge) p99 %.1f ns (mean %.1f); ratio %.2fx (check %.3f)\n",
                n, kChannels, p99, mean(perSampleNs), peer, mean(peerNs), ratio, check);
    std::printf("resident memory after 10 s of samples %ld kB, after 60 s %ld kB\n", rssAt10s, rssAt60s);
    const bool ok = p99 < 1000.0 && ratio <= 3.0 && rssAt60s <= rssAt10s + 1024;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

int runScopePage(int ticks) {
    constexpr int kScopes = 4;
    constexpr int kPerScope = 8;
    constexpr int kChannels = kScopes * kPerScope;
    constexpr int kGauges = 20;
    constexpr int kSamplesPerFrame = 17;  // 1 kHz over a 60 Hz frame
    tables_test::ItemGridWorld world;
    vorncom::Vyn* d = world.definition.get();
    d->regions().append(new vorncom::Region(d, 2 * kChannels, vorncom::EcuDataRef{kBase, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Bench"), 5));
    std::vector<vorncom::Parameter*> channels;
    for (int k = 0; k < kChannels; ++k)
        channels.push_back(static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(
            d, vorn::String(("Channel " + std::to_string(k)).c_str()), {kBase + uint32_t(2 * k), 2, 0}))));
    Session session{&world.ecu, nullptr, Session::kPrivate};

    const wxSize size(1940, 4 * 220 + 2 * 80);
    wxFrame* frame = bench::sceneFrame(size);
    auto* column = new wxBoxSizer(wxVERTICAL);
    std::vector<vorn::ScopePanel*> scopes;
    for (int s = 0; s < kScopes; ++s) {
        auto* view = new vorn::ScopePanel(frame);
        view->setSession(&session);
        std::vector<vorn::ScopeChannelInfo> list(kPerScope);
        for (int c = 0; c < kPerScope; ++c) {
            list[std::size_t(c)].parameter.set(channels[std::size_t(s * kPerScope + c)]);
            list[std::size_t(c)].minimum = vorncom::Var(0.0);
            list[std::size_t(c)].maximum = vorncom::Var(4000.0);
            list[std::size_t(c)].colour = vorn::SmartColour(vorn::ScopeConfigDialog::palette()[std::size_t(c)]);
        }
        view->setChannels(list);
        view->SetMinSize(wxSize(1920 + 20, 220));
        column->Add(view, 0, wxEXPAND);
        scopes.push_back(view);
    }
    auto* gaugeGrid = new wxGridSizer(2, kGauges / 2, 0, 0);
    std::vector<vorn::NumberView*> gauges;
    for (int k = 0; k < kGauges; ++k) {
        auto* view = new vorn::NumberView(frame);
        view->setSession(&session);
        view->SetMinSize(wxSize(190, 80));
        view->setChannel(channels[std::size_t(k)]);
        gaugeGrid->Add(view, 0);
        gauges.push_back(view);
    }
    column->Add(gaugeGrid, 0);
    frame->SetSizer(column);
    bench::showLaidOut(frame, size);
    world.runDeferred();

    uint64_t t = 1'000'000;
    std::vector<std::vector<uint8_t>> bytes(kChannels, std::vector<uint8_t>(2));
    auto feed = [&](int tick) {
        for (int s = 0; s < kSamplesPerFrame; ++s) {
            t += 1000;
            for (int k = 0; k < kChannels; ++k) {
                const uint16_t raw = uint16_t(2000 + 1900 * std::sin((tick * kSamplesPerFrame + s) * 0.01 + k));
                bytes[std::size_t(k)] = {uint8_t(raw >> 8), uint8_t(raw)};
                const vorncom::EcuDataRef block{kBase + uint32_t(2 * k), 2, 0};
                world.comms.listeners().deliver(block, 0, reinterpret_cast<uintptr_t>(bytes[std::size_t(k)].data()),
                                                0, nullptr, t);
            }
        }
    };
    vorn::gui::wx::AnimTimer* timer = vorn::gui::wx::AnimTimer::instance().get();
    std::vector<double> tickMs, peerMs;
    for (int tick = 0; tick < ticks; ++tick) {
        feed(tick);
        const auto start = Clock::now();
        timer->tick();
        for (vorn::ScopePanel* v : scopes) v->scope()->Update();
        for (vorn::NumberView* v : gauges) v->Update();
        tickMs.push_back(msSince(start));
    }
    for (int tick = 0; tick < ticks; ++tick) {
        const auto start = Clock::now();
        for (vorn::ScopePanel* v : scopes) {
            v->scope()->Refresh(false);
            v->scope()->Update();
        }
        for (vorn::NumberView* v : gauges) {
            v->Refresh(false);
            v->Update();
        }
        peerMs.push_back(msSince(start));
    }
    const double p99 = percentile(tickMs, 0.99), peer = percentile(peerMs, 0.99);
    const double ratio = peer > 0 ? p99 / peer : 0;
    uint64_t drawn = 0;
    for (vorn::ScopePanel* v : scopes) drawn += uint64_t(v->scope()->renderCount());
    std::printf("a page of %d scopes of %u columns (%d channels each) and %d number gauges, samples at 1 kHz, %d "
                "ticks: repaint p99 %7.3f ms (mean %.3f), peer (back buffers alone) p99 %7.3f ms; ratio %.2fx; "
                "%llu scope renders\n",
                kScopes, scopes.front()->scope()->bucketCount(), kPerScope, kGauges, ticks, p99, mean(tickMs), peer,
                ratio, static_cast<unsigned long long>(drawn));
    const bool ok = p99 < kFrameMs && ratio <= 4.0;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

constexpr int kBoxes = 50;
constexpr int kBoxThreshold = 200;

int runCheckBoxes(int ticks) {
    // The program's script engine: its contexts on the main-thread isolate.
    if (!jscript::scriptPlatformRunning()) {
        jscript::initScriptPlatform();
        std::atexit([] { jscript::shutdownScriptPlatform(); });
    }
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::registerEcuScriptClass();
    tables_test::ItemGridWorld world;
    // The channels live outside the calibration regions, in the session's
    // volatile memory, as live values do.
    vorncom::Vyn* d = world.definition.get();
    std::vector<vorncom::Parameter*> channels;
    for (int k = 0; k < kBoxes; ++k)
        channels.push_back(static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(
            d, vorn::String(("Channel " + std::to_string(k)).c_str()), {kBase + uint32_t(2 * k), 2, 0}))));

    wxFrame* frame = bench::sceneFrame(wxSize(1000, 480));
    auto* grid = new wxGridSizer(10, 5, 0, 0);
    std::vector<vorn::ScriptCheckBox*> boxes;
    for (int k = 0; k < kBoxes; ++k) {
        auto* box = new vorn::ScriptCheckBox(frame, wxString::Format("Box %d", k), nullptr);
        box->SetMinSize(wxSize(200, 40));
        box->setScriptSession(world.session.get());
        box->setScript(vorn::String(("function onGetValue(checked) { return ecu.channel('Channel " + std::to_string(k) +
                                     "').getRaw() > " + std::to_string(kBoxThreshold) + "; }\n")
                                        .c_str()));
        grid->Add(box, 0);
        boxes.push_back(box);
    }
    frame->SetSizer(grid);
    bench::showLaidOut(frame, wxSize(1000, 480));
    world.runDeferred();
    for (vorn::ScriptCheckBox* box : boxes)
        if (!box->IsShownOnScreen() || !box->valueScript() || box->valueScript()->watchCount() != 1) {
            std::fprintf(stderr, "instruments_bench: a check box is not shown or its script watches no channel\n");
            frame->Destroy();
            return 1;
        }

    auto deliver = [&world](const std::vector<Reply>& replies) {
        for (const Reply& r : replies) world.deliver(r.address, {r.bytes[0], r.bytes[1]});
    };
    auto paintAll = [&] {
        for (vorn::ScriptCheckBox* box : boxes) box->Update();
    };
    // Times ticks of one binding: a frame's worth of replies, then the
    // deferred work (the scripts' re-runs) and the paints.
    std::vector<double> latest(kBoxes, 0);
    bool bound = false;
    auto timeTicks = [&](FakeComms& comms, std::vector<double>& tickMs, int& flips) {
        std::vector<bool> before;
        for (vorn::ScriptCheckBox* box : boxes) before.push_back(box->GetValue());
        for (int t = 0; t < ticks; ++t) {
            const auto frameStart = Clock::now();
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
            const auto start = Clock::now();
            deliver(comms.take());
            world.runDeferred();
            if (bound)
                for (std::size_t k = 0; k < boxes.size(); ++k) boxes[k]->SetValue(latest[k] > kBoxThreshold);
            paintAll();
            tickMs.push_back(msSince(start));
            for (std::size_t k = 0; k < boxes.size(); ++k)
                if (boxes[k]->GetValue() != before[k]) {
                    ++flips;
                    before[k] = boxes[k]->GetValue();
                }
        }
    };

    std::vector<double> scriptMs, peerMs;
    int scriptFlips = 0, peerFlips = 0;
    {
        FakeComms comms(kBoxes, 0);
        comms.start();
        timeTicks(comms, scriptMs, scriptFlips);
        comms.stop();
    }
    // The peer: no scripts; each channel's latest live value, decoded by the
    // channel, sets its box once a tick, as a bound view takes its value at
    // the animation tick.
    for (vorn::ScriptCheckBox* box : boxes) box->setScript(vorn::String());
    world.runDeferred();
    bound = true;
    std::vector<std::shared_ptr<vorncom::DataListenerCallback>> callbacks;
    std::vector<vorncom::DataListener> listeners;
    for (int k = 0; k < kBoxes; ++k) {
        const vorncom::Parameter* channel = channels[std::size_t(k)];
        double* value = &latest[std::size_t(k)];
        callbacks.push_back(
            std::make_shared<vorncom::DataListenerCallback>([value, channel](const vorncom::DataNotification& n) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(n.u) + n.offset;
                *value = channel->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, 2)).toDouble();
            }));
        vorncom::DataListener listener;
        listener.callback = callbacks.back();
        listener.range = vorncom::EcuDataRef{kBase + uint32_t(2 * k), 2, 0};
        world.comms.listeners().add(listener);
        listeners.push_back(listener);
    }
    {
        FakeComms comms(kBoxes, 0);
        comms.start();
        timeTicks(comms, peerMs, peerFlips);
        comms.stop();
    }
    for (const vorncom::DataListener& l : listeners) world.comms.listeners().remove(l);

    const double p99 = percentile(scriptMs, 0.99), peerP99 = percentile(peerMs, 0.99);
    const double ratio = peerP99 > 0 ? p99 / peerP99 : 0;
    std::printf("instruments_bench: %d check boxes with value scripts, each channel changing at 1 kHz, %d ticks\n",
                kBoxes, ticks);
    std::printf("scripted tick:  mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f  state changes %d\n", mean(scriptMs),
                percentile(scriptMs, 0.5), p99, percentile(scriptMs, 1.0), scriptFlips);
    std::printf("peer (bound):   mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f  state changes %d\n", mean(peerMs),
                percentile(peerMs, 0.5), peerP99, percentile(peerMs, 1.0), peerFlips);
    std::printf("p99 / one frame (%.1f ms): %.3f (goal < 1)\n", kFrameMs, p99 / kFrameMs);
    std::printf("p99 / peer p99: %.2fx (goal <= 3)\n", ratio);
    const bool ok = p99 < kFrameMs && ratio <= 3.0 && scriptFlips > 0;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

constexpr int kDialViews = 20;  // dials, and as many number edits

int runDials(int ticks) {
    if (!jscript::scriptPlatformRunning()) {
        jscript::initScriptPlatform();
        std::atexit([] { jscript::shutdownScriptPlatform(); });
    }
    jscript::setContextMaker(jscript::applicationContextMaker());
    jscript::registerEcuScriptClass();
    tables_test::ItemGridWorld world;
    constexpr int kChannels = 2 * kDialViews;
    vorncom::Vyn* d = world.definition.get();
    std::vector<vorncom::Parameter*> channels;
    for (int k = 0; k < kChannels; ++k)
        channels.push_back(static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(
            d, vorn::String(("Channel " + std::to_string(k)).c_str()), {kBase + uint32_t(2 * k), 2, 0}))));

    wxFrame* frame = bench::sceneFrame(wxSize(1600, 900));
    auto* grid = new wxGridSizer(5, 8, 0, 0);
    std::vector<vorn::PotView*> dials;
    std::vector<vorn::NumberEditView*> edits;
    auto readChannel = [](int k) {
        return "ecu.channel('Channel " + std::to_string(k) + "').getRaw()";
    };
    for (int k = 0; k < kDialViews; ++k) {
        auto* dial = new vorn::PotView(frame);
        dial->SetMinSize(wxSize(200, 180));
        dial->setObjectSession(world.session.get());
        dial->setScript(vorn::String(("function onGetValue() { return " + readChannel(k) +
                                      "; }\nfunction onGetMin() { return 0; }\nfunction onGetMax() { return 400; }\n")
                                         .c_str()));
        dial->enableScript(true);
        grid->Add(dial, 0);
        dials.push_back(dial);
    }
    for (int k = 0; k < kDialViews; ++k) {
        auto* edit = new vorn::NumberEditView(frame);
        edit->SetMinSize(wxSize(200, 40));
        edit->setObjectSession(world.session.get());
        edit->setScript(
            vorn::String(("function onGetValue() { return " + readChannel(kDialViews + k) + "; }\n").c_str()));
        grid->Add(edit, 0);
        edits.push_back(edit);
    }
    frame->SetSizer(grid);
    bench::showLaidOut(frame, wxSize(1600, 900));
    world.runDeferred();
    for (vorn::PotView* dial : dials)
        if (!dial->IsShownOnScreen() || !dial->valueScript() || dial->valueScript()->watchCount() != 1) {
            std::fprintf(stderr, "instruments_bench: a dial is not shown or its script watches no channel\n");
            frame->Destroy();
            return 1;
        }
    for (vorn::NumberEditView* edit : edits)
        if (!edit->IsShownOnScreen() || !edit->valueScript() || edit->valueScript()->watchCount() != 1) {
            std::fprintf(stderr, "instruments_bench: a number edit is not shown or its script watches no channel\n");
            frame->Destroy();
            return 1;
        }

    auto deliver = [&world](const std::vector<Reply>& replies) {
        for (const Reply& r : replies) world.deliver(r.address, {r.bytes[0], r.bytes[1]});
    };
    auto paintAll = [&] {
        for (vorn::PotView* dial : dials) dial->Update();
        for (vorn::NumberEditView* edit : edits) edit->Update();
    };
    std::vector<double> latest(kChannels, 0);
    bool bound = false;
    auto timeTicks = [&](std::vector<double>& tickMs, int& moves) {
        FakeComms comms(kChannels, 0);
        comms.start();
        std::vector<double> before;
        for (vorn::PotView* dial : dials) before.push_back(dial->value());
        for (int t = 0; t < ticks; ++t) {
            const auto frameStart = Clock::now();
            std::this_thread::sleep_until(frameStart + std::chrono::microseconds(16667));
            const auto start = Clock::now();
            deliver(comms.take());
            world.runDeferred();
            vorn::gui::wx::AnimTimer::instance()->tick();
            if (bound)
                for (std::size_t k = 0; k < edits.size(); ++k) edits[k]->setValue(latest[kDialViews + k]);
            paintAll();
            tickMs.push_back(msSince(start));
            for (std::size_t k = 0; k < dials.size(); ++k)
                if (dials[k]->value() != before[k]) {
                    ++moves;
                    before[k] = dials[k]->value();
                }
        }
        comms.stop();
    };

    std::vector<double> scriptMs, peerMs;
    int scriptMoves = 0, peerMoves = 0;
    timeTicks(scriptMs, scriptMoves);

    // The peer: no scripts; the dials follow their channels as bound views,
    // the edits take their channels' latest live values once a tick.
    for (vorn::PotView* dial : dials) {
        dial->enableScript(false);
        dial->setScript(vorn::String());
    }
    for (vorn::NumberEditView* edit : edits) edit->setScript(vorn::String());
    world.runDeferred();
    for (int k = 0; k < kDialViews; ++k) dials[std::size_t(k)]->setObject(channels[std::size_t(k)]);
    bound = true;
    std::vector<std::shared_ptr<vorncom::DataListenerCallback>> callbacks;
    std::vector<vorncom::DataListener> listeners;
    for (int k = kDialViews; k < kChannels; ++k) {
        const vorncom::Parameter* channel = channels[std::size_t(k)];
        double* value = &latest[std::size_t(k)];
        callbacks.push_back(
            std::make_shared<vorncom::DataListenerCallback>([value, channel](const vorncom::DataNotification& n) {
                const auto* bytes = reinterpret_cast<const uint8_t*>(n.u) + n.offset;
                *value = channel->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, 2)).toDouble();
            }));
        vorncom::DataListener listener;
        listener.callback = callbacks.back();
        listener.range = vorncom::EcuDataRef{kBase + uint32_t(2 * k), 2, 0};
        world.comms.listeners().add(listener);
        listeners.push_back(listener);
    }
    world.runDeferred();
    timeTicks(peerMs, peerMoves);
    for (const vorncom::DataListener& l : listeners) world.comms.listeners().remove(l);

    const double p99 = percentile(scriptMs, 0.99), peerP99 = percentile(peerMs, 0.99);
    const double ratio = peerP99 > 0 ? p99 / peerP99 : 0;
    std::printf("instruments_bench: %d dials and %d number edits with value scripts, each channel changing at 1 kHz, "
                "%d ticks\n",
                kDialViews, kDialViews, ticks);
    std::printf("scripted tick:  mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f  dial moves %d\n", mean(scriptMs),
                percentile(scriptMs, 0.5), p99, percentile(scriptMs, 1.0), scriptMoves);
    std::printf("peer (bound):   mean %7.3f ms  p50 %7.3f  p99 %7.3f  max %7.3f  dial moves %d\n", mean(peerMs),
                percentile(peerMs, 0.5), peerP99, percentile(peerMs, 1.0), peerMoves);
    std::printf("p99 / one frame (%.1f ms): %.3f (goal < 1)\n", kFrameMs, p99 / kFrameMs);
    std::printf("p99 / peer p99: %.2fx (goal <= 3)\n", ratio);
    const bool ok = p99 < kFrameMs && ratio <= 3.0 && scriptMoves > 0 && peerMoves > 0;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

constexpr int kAspectItems = 200;
constexpr int kAspectObjects = 2000;
constexpr int kObjectsPerItem = kAspectObjects / kAspectItems;
constexpr uint32_t kAspectBase = 0x2000;

// Item k's value of its j-th option.
uint8_t aspectValue(int item, int j) { return uint8_t((item * 3 + j) % 5); }

int runAspects(int ticks) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn());
    vorncom::Vyn* d = definition.get();
    d->setName(vorn::String(L"AspectBench"));
    d->regions().append(new vorncom::Region(d, kAspectObjects, vorncom::EcuDataRef{kAspectBase, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
    std::vector<vorncom::Option*> options;
    for (int k = 0; k < kAspectObjects; ++k)
        options.push_back(static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(
            d, vorn::String(("Option " + std::to_string(k)).c_str()), {kAspectBase + uint32_t(k), 1, 0}))));
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration = vorncom::Calibration::create(d);
    vorncom::Ecu ecu(std::make_unique<vorncom::CommsApi>());
    ecu.setVyn(d);
    ecu.setCalibration(calibration.get());
    Session session{&ecu, nullptr, Session::kPrivate};
    const auto set = [&](int object, uint8_t value) {
        options[std::size_t(object)]->setReal(vorncom::Var(double(value)), vorncom::SiteIndex::empty(), 2, &ecu);
    };

    // Every item's values, read from the calibration as the program makes them.
    std::vector<vorn::AspectSelectorItem> items;
    std::vector<vorn::AspectRequirement> requirements;
    for (int k = 0; k < kAspectItems; ++k) {
        vorn::AspectSelectorItem item{vorn::String(("Item " + std::to_string(k)).c_str()), std::string(),
                                      std::make_shared<vorncom::CalibrationAspect>()};
        for (int j = 0; j < kObjectsPerItem; ++j) {
            const int object = k * kObjectsPerItem + j;
            set(object, aspectValue(k, j));
            item.aspect->add(vorncom::kObjOption, options[std::size_t(object)]->name());
            requirements.push_back(vorn::AspectRequirement::make(vorncom::kObjOption, options[std::size_t(object)]->name()));
        }
        std::vector<vorn::String> warnings;
        item.aspect->readValues(d, &ecu, warnings);
        items.push_back(std::move(item));
    }

    wxFrame* frame = bench::sceneFrame(wxSize(400, 80));
    auto* view = new vorn::AspectSelectorView(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 0, wxEXPAND);
    frame->SetSizer(sizer);
    bench::showLaidOut(frame, wxSize(400, 80));
    view->setSession(&session);
    view->setRequirements(requirements);
    view->setItems(items);
    // A full rebuild: every item's patterns built again, as a requirement's
    // change does (here the last one's flexible flag, back and forth).
    std::vector<double> rebuildMs;
    for (int r = 0; r < 20; ++r) {
        requirements.back().flexible = !requirements.back().flexible;
        const int before = view->rebuildCount();
        const auto start = Clock::now();
        view->setRequirements(requirements);
        rebuildMs.push_back(msSince(start));
        if (view->rebuildCount() != before + kAspectItems) {
            std::fprintf(stderr, "instruments_bench: a requirement's change did not rebuild every item\n");
            frame->Destroy();
            return 1;
        }
    }
    if (view->shownRow() < 0) {
        std::fprintf(stderr, "instruments_bench: the selector shows no item for a calibration that holds them all\n");
        frame->Destroy();
        return 1;
    }

    // Tick t writes one option: its own item's value, then a different one.
    const auto tickWrite = [&](int t) {
        const int object = (t / 2 * 37) % kAspectObjects;
        const int item = object / kObjectsPerItem, j = object % kObjectsPerItem;
        set(object, t % 2 ? aspectValue(item, j) : uint8_t(aspectValue(item, j) + 1));
    };
    std::vector<double> followMs;
    int shownChanges = 0;
    for (int t = 0, shown = view->shownRow(); t < ticks; ++t) {
        const auto start = Clock::now();
        tickWrite(t);
        followMs.push_back(msSince(start));
        if (view->shownRow() != shown) {
            ++shownChanges;
            shown = view->shownRow();
        }
        wxYield();
    }

    // The peer: the same writes, the selector unbound, then every item's
    // bytes compared with the calibration's.
    view->setSession(nullptr);
    std::vector<std::vector<uint8_t>> patterns;
    for (int k = 0; k < kAspectItems; ++k) {
        std::vector<uint8_t> bytes;
        for (int j = 0; j < kObjectsPerItem; ++j) bytes.push_back(aspectValue(k, j));
        patterns.push_back(std::move(bytes));
    }
    std::vector<double> peerMs;
    int peerMatched = 0;
    std::vector<uint8_t> current(kObjectsPerItem);
    for (int t = 0; t < ticks; ++t) {
        const auto start = Clock::now();
        tickWrite(t);
        int matched = 0;
        for (int k = 0; k < kAspectItems; ++k) {
            ecu.peek(vorncom::EcuDataRef{kAspectBase + uint32_t(k * kObjectsPerItem), uint32_t(kObjectsPerItem), 0},
                     current.data(), nullptr);
            if (std::memcmp(current.data(), patterns[std::size_t(k)].data(), current.size()) == 0) ++matched;
        }
        peerMs.push_back(msSince(start));
        peerMatched += matched;
        wxYield();
    }

    const double p99 = percentile(followMs, 0.99), peerP99 = percentile(peerMs, 0.99);
    const double ratio = peerP99 > 0 ? p99 / peerP99 : 0;
    const double rebuild = percentile(rebuildMs, 0.5);
    std::printf("instruments_bench: aspect selector, %d items over %d options, one value written per tick, %d ticks\n",
                kAspectItems, kAspectObjects, ticks);
    std::printf("follow step:   mean %7.4f ms  p50 %7.4f  p99 %7.4f  max %7.4f  shown item changes %d\n",
                mean(followMs), percentile(followMs, 0.5), p99, percentile(followMs, 1.0), shownChanges);
    std::printf("peer (bytes):  mean %7.4f ms  p50 %7.4f  p99 %7.4f  max %7.4f  matches %d\n", mean(peerMs),
                percentile(peerMs, 0.5), peerP99, percentile(peerMs, 1.0), peerMatched);
    std::printf("full rebuild:  p50 %7.3f ms  max %7.3f (20 runs)\n", rebuild, percentile(rebuildMs, 1.0));
    std::printf("follow p99 / 1 ms: %.3f (goal < 1)\n", p99);
    std::printf("follow p99 / peer p99: %.2fx (goal <= 3)\n", ratio);
    std::printf("rebuild / one frame (%.1f ms): %.3f (goal < 1)\n", kFrameMs, rebuild / kFrameMs);
    const bool ok = p99 < 1.0 && ratio <= 3.0 && rebuild < kFrameMs && shownChanges > 0;
    std::printf("%s\n", ok ? "within the goals" : "OUTSIDE THE GOALS");
    view->setSession(nullptr);
    frame->Destroy();
    bench::settle();
    return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    int ticks = 600;
    bool tacho = false;
    bool scopeRun = false;
    bool scopePage = false;
    bool checkBoxes = false;
    bool aspects = false;
    bool dialsRun = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ticks=", 8) == 0) ticks = std::max(1, std::atoi(argv[i] + 8));
        if (std::strcmp(argv[i], "--tacho") == 0) tacho = true;
        if (std::strcmp(argv[i], "--scope") == 0) scopeRun = true;
        if (std::strcmp(argv[i], "--scope-page") == 0) scopePage = true;
        if (std::strcmp(argv[i], "--checkboxes") == 0) checkBoxes = true;
        if (std::strcmp(argv[i], "--aspects") == 0) aspects = true;
        if (std::strcmp(argv[i], "--dials") == 0) dialsRun = true;
    }
    // The gauges read the user's settings: a folder of the run's own stands in.
    std::string pattern = (std::filesystem::temp_directory_path() / "instruments-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    if (!bench::startBareApp(argv)) {
        std::fprintf(stderr, "instruments_bench needs a display (xvfb-run -a)\n");
        return 1;
    }
    appSettings();
    int result = dialsRun     ? runDials(ticks)
                 : aspects    ? runAspects(ticks)
                 : scopePage  ? runScopePage(ticks)
                 : checkBoxes ? runCheckBoxes(ticks)
                 : scopeRun   ? runScope()
                 : tacho      ? runTacho(ticks)
                              : run(ticks);
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
}
