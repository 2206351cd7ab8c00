// The PC logging engine against a bare buffered writer of the same records,
// in one run: a fake comms thread hands 500 locations at 1 kHz for 60 s
// (30 million 2-byte values) to the handler's data callback, and the worker
// writes them into a PC log; the run ends when the worker has drained. The
// peer writes each value's time and bytes with one buffered fwrite. Counters:
// the callback's 99th percentile against an empty callback's, and the drain
// (from the last value handed over until the worker is joined).
//   build/bench/pclog_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies the run's length (CI runs a hundredth).
//
// The export: a log of 360 channels of 2-byte values every millisecond
// (36 million samples, written once, untimed) exported to STF at 20 ms and
// at 1 ms; the peer reads the log's bytes and decodes its records into
// column arrays with a bare loop. Counters: the export's peak resident
// memory (flat in the log's length, since samples are read in blocks and
// output spills to files) and 360 million samples extrapolated in minutes.
//
// The automapping engine: its five data listeners (the logged value, the
// map's two axis inputs and two gates) called at 1 kHz each for 60 s of
// sample time as the comms thread calls them, every call timed, against an
// empty callback called and timed alike; after each 1/60 s of samples the
// GUI side works the queue through (sites, weights, corrections into the
// calibration), timed per frame. Counters: the callbacks' 99th percentile
// and the GUI side's 99th percentile and maximum per frame.
//
// Playback: a PC log of 200 channels of 2-byte samples every millisecond
// (360 million samples, 30 minutes; written once, untimed) played whole at
// 1x and at 16x into an ECU session's comms facade through 200 mappings,
// round by round on a clock that moves 40 ms per round: the rounds' reads
// and the updates that scale and deliver the values, against a bare
// channel sample reader loop over the same samples (goal 3x). Counters: the
// mean and the longest update (the GUI thread's share; goal under 2 ms).
// Then 100 seeks while playing, each to the first update there (goal under
// 100 ms), and the drift of the playing thread on the real clock against the
// wall clock over a few seconds, per minute (goal under 50 ms).
#include "app/base/pclog/LiveLogMapHandler.h"
#include "app/base/pclog/LogChannelMappings.h"
#include "app/base/pclog/LogPlaybackHandler.h"
#include "app/base/pclog/PcLogExportChannels.h"
#include "app/base/pclog/PcLogStfExport.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "bench/BenchRatios.h"
#include "bench/WidePcLog.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Axis.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/FsPath.h"
#include "framework/services/threads/Timer.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <wx/app.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double g_scale = 1.0;
constexpr int kLocations = 500;
uint64_t milliseconds() { return std::max<uint64_t>(1, uint64_t(60000 * g_scale)); }

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pclog-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

Folder& folder() {
    static Folder f;
    return f;
}

// A source that registers nothing: the bench calls the callback itself.
class NoSource : public vorn::PCLoggingSource {
public:
    vorn::String ecuType() override { return vorn::String("BENCH"); }
    vorn::String ecuVersion() override { return vorn::String("1.0"); }
    bool needsByteSwap() override { return false; }
    int addListener(const vorncom::DataListener&) override { return 0; }
    void removeListener(const vorncom::DataListener&) override {}
};

using Clock = std::chrono::steady_clock;

double p99(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::size_t(double(v.size() - 1) * 0.99)];
}

// Hands every location's value for each millisecond to call, timing every
// 97th call.
template <class F>
std::vector<double> produce(F&& call) {
    std::vector<double> timings;
    const uint64_t ms = milliseconds();
    timings.reserve(std::size_t(ms * kLocations / 97 + 1));
    uint8_t bytes[2] = {0, 0};
    vorncom::DataNotification n;
    n.bytes = bytes;
    uint64_t count = 0;
    for (uint64_t t = 0; t < ms; ++t) {
        n.timeUs = 36000000000ull + t * 1000;
        for (int i = 0; i < kLocations; ++i) {
            n.range = vorncom::EcuDataRef{0x1000u + 2u * uint32_t(i), 2, 0};
            bytes[0] = uint8_t(t);
            bytes[1] = uint8_t(i);
            if (++count % 97 == 0) {
                const auto start = Clock::now();
                call(n);
                timings.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            } else {
                call(n);
            }
        }
    }
    return timings;
}

void BM_PcLogEngine(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = (folder().path / "engine.ZolPcLog").string();
        vorn::PCLoggingHandler handler;
        handler.setSource(std::make_shared<NoSource>());
        for (int i = 0; i < kLocations; ++i)
            handler.addChannel(vorncom::EcuDataRef{0x1000u + 2u * uint32_t(i), 2, 0}, 0, 0x02, vorn::String());
        const auto start = Clock::now();
        if (!handler.start(vorn::fromNativePath(path))) {
            state.SkipWithError("cannot create the log");
            return;
        }
        std::vector<double> timings;
        std::thread comms([&] { timings = produce([&](const vorncom::DataNotification& n) { handler.onData(n); }); });
        comms.join();
        const auto handed = Clock::now();
        handler.stop();
        std::unique_ptr<vorn::VloWriter> writer = handler.takeWriter();
        const auto drained = Clock::now();
        if (writer) writer->close();
        const auto end = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.counters["callback_p99_us"] = p99(timings);
        state.counters["drain_ms"] = std::chrono::duration<double, std::milli>(drained - handed).count();
        state.counters["samples"] = double(milliseconds() * kLocations);
        std::filesystem::remove(path);
    }
}

void BM_PcLogEnginePeer(benchmark::State& state) {
    for (auto _ : state) {
        const std::string path = (folder().path / "peer.bin").string();
        const auto start = Clock::now();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            state.SkipWithError("cannot create the file");
            return;
        }
        std::vector<char> buffer(1 << 16);
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        produce([&](const vorncom::DataNotification& n) {
            const uint64_t ms = n.timeUs / 1000;
            std::fwrite(&ms, 8, 1, file);
            std::fwrite(n.bytes, n.range.size, 1, file);
        });
        std::fclose(file);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        std::filesystem::remove(path);
    }
}

// An empty callback's 99th percentile, the floor of the timing itself.
void BM_PcLogEmptyCallback(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t sink = 0;
        std::vector<double> timings = produce([&](const vorncom::DataNotification& n) { sink += n.range.address; });
        benchmark::DoNotOptimize(sink);
        state.counters["callback_p99_us"] = p99(timings);
    }
}

constexpr int kExportChannels = 360;
uint64_t exportSamplesPerChannel() { return std::max<uint64_t>(10, uint64_t(100000 * g_scale)); }

// The log every export row reads, written once.
const std::string& exportLog() {
    static std::string path;
    if (!path.empty()) return path;
    path = (folder().path / "export.ZolPcLog").string();
    vorn::VloWriter writer;
    if (!writer.open(vorn::fromNativePath(path))) {
        path.clear();
        return path;
    }
    for (int c = 0; c < kExportChannels; ++c) {
        vorn::VloChannelSpec spec;
        spec.typeCode = 2;
        spec.source.srcName = vorn::String::Format("Channel %d", c);
        spec.source.size = 2;
        vorn::VloOutputChannel out;
        out.name = spec.source.srcName;
        out.size = 2;
        spec.source.outputs.push_back(out);
        spec.description = spec.source.toXml();
        writer.addChannel(spec);
    }
    const uint64_t n = exportSamplesPerChannel();
    for (uint64_t t = 0; t < n; ++t)
        for (int c = 0; c < kExportChannels; ++c) {
            const uint16_t v = uint16_t(t * 7 + c);
            writer.channel(std::size_t(c)).writeSample(t, &v);
        }
    writer.close();
    return path;
}

// Peak resident memory since the last reset, in MiB.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

void exportAt(benchmark::State& state, int rate) {
    const std::string& log = exportLog();
    if (log.empty()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    for (auto _ : state) {
        vorn::PCLoggingExportSettings settings;
        settings.logPath = vorn::fromNativePath(log);
        settings.outputPath = vorn::fromFsPath(folder().path / "export.stf");
        settings.channels.resize(kExportChannels);
        for (auto& c : settings.channels) c.rateIndex = rate;
        resetPeakMemory();
        const auto start = Clock::now();
        vorn::PCLoggingExporterImpl impl(settings);
        if (!impl.exportLog()) {
            state.SkipWithError("the export failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        const double samples = double(exportSamplesPerChannel()) * kExportChannels;
        state.counters["samples"] = samples;
        state.counters["peak_rss_mb"] = peakMemoryMb();
        state.counters["min_for_360M"] = seconds * 360e6 / samples / 60;
        std::filesystem::remove(folder().path / "export.stf");
    }
}

void BM_PcLogExport20ms(benchmark::State& state) { exportAt(state, 4); }
void BM_PcLogExport1ms(benchmark::State& state) { exportAt(state, 0); }

// Reads the log's bytes and decodes 4-byte records (a 2-byte time step and
// a 2-byte value) into per-channel columns of times and values.
void BM_PcLogExportPeer(benchmark::State& state) {
    const std::string& log = exportLog();
    if (log.empty()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* file = std::fopen(log.c_str(), "rb");
        if (!file) {
            state.SkipWithError("cannot open the log");
            return;
        }
        std::vector<uint8_t> block(1 << 20);
        std::vector<std::vector<uint64_t>> times(kExportChannels, std::vector<uint64_t>(1024));
        std::vector<std::vector<uint16_t>> values(kExportChannels, std::vector<uint16_t>(1024));
        std::vector<uint64_t> clock(kExportChannels, 0);
        uint64_t record = 0, sum = 0;
        std::size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), file)) > 0) {
            for (std::size_t i = 0; i + 4 <= got; i += 4, ++record) {
                const std::size_t c = std::size_t(record % kExportChannels);
                const std::size_t k = std::size_t(record / kExportChannels) & 1023;
                clock[c] += uint16_t(block[i] | block[i + 1] << 8);
                times[c][k] = clock[c];
                values[c][k] = uint16_t(block[i + 2] | block[i + 3] << 8);
                sum += values[c][k];
            }
        }
        std::fclose(file);
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// ---- the automapping engine's callbacks ----

// Keeps what the handler registers; the bench calls the callbacks itself.
class ListenerSource : public vorn::PCLoggingSource {
public:
    vorn::String ecuType() override { return vorn::String(); }
    vorn::String ecuVersion() override { return vorn::String(); }
    bool needsByteSwap() override { return false; }
    int addListener(const vorncom::DataListener& listener) override {
        listeners.push_back(listener);
        return 0;
    }
    void removeListener(const vorncom::DataListener& listener) override { std::erase(listeners, listener); }
    std::vector<vorncom::DataListener> listeners;
};

// A 16 x 16 map over RPM and Load, the log map "Lambda" logging AFR, gated
// by Coolant and Oil, automapping on.
struct AutomapWorld {
    AutomapWorld() : definition(new vorncom::Vyn()) {
        vorncom::Vyn* d = definition.get();
        d->setName(vorn::String(L"AutomapBench"));
        const vorncom::EcuDataRef none{vorncom::kNoEcuAddress, 1, 0};
        d->regions().append(new vorncom::Region(d, 1024, {0x1000, 1, 0}, none, vorn::String(L"Main"), 0));
        d->regions().append(new vorncom::Region(d, 64, {0x8000, 1, 0}, none, vorn::String(L"Ram"), 5));
        const auto channel = [d](const wchar_t* name, uint32_t address) {
            return static_cast<vorncom::Parameter*>(
                d->channels().append(new vorncom::Parameter(d, vorn::String(name), {address, 2, 0})));
        };
        rpm = channel(L"RPM", 0x8000);
        load = channel(L"Load", 0x8002);
        afr = channel(L"AFR", 0x8004);
        coolant = channel(L"Coolant", 0x8006);
        oil = channel(L"Oil", 0x8008);
        // 16 x 16 cells of 2 bytes (x 0.1) over RPM 500 by 500 and Load 10 by 10.
        map = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d, vorn::String(L"Fuel"), {0x1000, 2, 0})));
        map->xAxis().setCount(16);
        map->xAxis().setFixedStart(vorncom::Var(500.0));
        map->xAxis().setFixedOffset(vorncom::Var(500.0));
        map->xAxis().setSourceIndex(rpm->vynIndex());
        map->yAxis().setCount(16);
        map->yAxis().setFixedStart(vorncom::Var(10.0));
        map->yAxis().setFixedOffset(vorncom::Var(10.0));
        map->yAxis().setSourceIndex(load->vynIndex());
        map->setMultiplier(vorncom::Var(0.1));
        map->setFloatingPoint(true);
        logMap = static_cast<vorncom::LogMap*>(d->logMaps().append(new vorncom::LogMap(d, vorn::String(L"Lambda"))));
        logMap->baseMapIndex = map->vynIndex();
        logMap->logParam = afr->vynIndex();
        logMap->secondaryInUse = true;
        logMap->secondaryParam = coolant->vynIndex();
        logMap->secondaryMin = 0;
        logMap->secondaryMax = 60000;
        logMap->tertiaryInUse = true;
        logMap->tertiaryParam = oil->vynIndex();
        logMap->tertiaryMin = 0;
        logMap->tertiaryMax = 60000;
        calibration = vorncom::Calibration::create(d);
        std::vector<uint8_t> blank(1024, 0);
        calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
        for (uint32_t r = 0; r < 16; ++r)
            for (uint32_t c = 0; c < 16; ++c)
                map->setRaw(vorncom::Var(uint16_t(100 + c + 16 * r)), vorncom::SiteIndex{c, r}, 1, calibration.get());
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        handler = std::make_unique<vorn::LiveLogMapHandler>(logMap, &ecu, source);
        handler->setPlaybackQuery([] { return false; });
        handler->weightBeforeChange = 20;
        handler->setAutomapping(true);
        handler->setCapturing(true);
    }
    ~AutomapWorld() {
        handler.reset();
        ecu.setCalibration(nullptr);
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Map* map = nullptr;
    vorncom::Parameter* afr = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::Parameter* oil = nullptr;
    vorncom::LogMap* logMap = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::shared_ptr<ListenerSource> source = std::make_shared<ListenerSource>();
    std::unique_ptr<vorn::LiveLogMapHandler> handler;
};

constexpr int kAutomapParameters = 5;

// The raw value of each listener at millisecond t: the operating point
// walks the sites, a new one every 1.5 s, the logged value drifts.
uint16_t automapRaw(int role, uint64_t t) {
    const uint64_t site = t / 1500;
    switch (role) {
        case vorn::LiveLogMapHandler::kLogParam: return uint16_t(140 + (t / 7) % 20);
        case vorn::LiveLogMapHandler::kXSource: return uint16_t(500 + 500 * (site % 16));
        case vorn::LiveLogMapHandler::kYSource: return uint16_t(10 + 10 * ((site / 16) % 16));
        default: return uint16_t(200);
    }
}

// Calls each of the five callbacks once per millisecond of sample time,
// timing every call; after each 1/60 s of samples, frame() runs.
template <class Call, class Frame>
std::vector<double> callAtOneKilohertz(const std::vector<vorncom::DataListener>& listeners, Call&& call, Frame&& frame) {
    const uint64_t ms = milliseconds();
    std::vector<double> timings;
    timings.reserve(std::size_t(ms) * listeners.size());
    std::vector<std::array<uint8_t, 2>> bytes(listeners.size());
    vorncom::DataNotification n;
    uint64_t nextFrame = 1;
    for (uint64_t t = 0; t < ms; ++t) {
        for (std::size_t i = 0; i < listeners.size(); ++i) {
            const uint16_t raw = automapRaw(listeners[i].tag, t);
            bytes[i] = {uint8_t(raw), uint8_t(raw >> 8)};
            n.tag = listeners[i].tag;
            n.range = listeners[i].range;
            n.timeUs = 36000000000ull + t * 1000;
            n.bytes = bytes[i].data();
            const auto start = Clock::now();
            call(listeners[i], n);
            timings.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        if ((t + 1) * 60 >= nextFrame * 1000) {
            frame();
            ++nextFrame;
        }
    }
    return timings;
}

// What the comms engine does per listener and value: lock the receiver's
// callback and call it.
void deliver(const vorncom::DataListener& l, const vorncom::DataNotification& n) {
    if (auto callback = l.callback.lock()) (*callback)(n);
}

void BM_AutomapCallbacks(benchmark::State& state) {
    for (auto _ : state) {
        AutomapWorld world;
        if (world.source->listeners.size() != std::size_t(kAutomapParameters)) {
            state.SkipWithError("the handler did not register five listeners");
            return;
        }
        std::vector<double> frames;
        std::size_t handled = 0;
        // The GUI side takes the queue frame by frame, as the animation tick
        // does; both sides alternate here, so each is timed on its own.
        std::vector<double> timings = callAtOneKilohertz(world.source->listeners, deliver, [&] {
            const auto start = Clock::now();
            handled += world.handler->processPending();
            frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        });
        state.counters["callback_p99_us"] = p99(timings);
        state.counters["gui_frame_max_ms"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
        state.counters["gui_frame_p99_ms"] = p99(frames);
        state.counters["handled"] = double(handled);
        // The corrections automapping made, so that the GUI side is seen to
        // have done the whole of its work.
        int corrected = 0;
        for (uint32_t r = 0; r < 16; ++r)
            for (uint32_t c = 0; c < 16; ++c)
                if (world.map->getRaw(vorncom::SiteIndex{c, r}, nullptr, &world.ecu).toDouble() != 100 + c + 16 * r)
                    ++corrected;
        state.counters["sites_corrected"] = corrected;
    }
}

// The same calls and timing into an empty callback, the timing's own floor.
void BM_AutomapEmptyCallbacks(benchmark::State& state) {
    for (auto _ : state) {
        uint64_t sink = 0;
        auto empty = std::make_shared<vorncom::DataListenerCallback>(
            [&sink](const vorncom::DataNotification& n) { sink += n.bytes[0]; });
        std::vector<vorncom::DataListener> listeners(kAutomapParameters);
        for (int i = 0; i < kAutomapParameters; ++i) {
            listeners[std::size_t(i)].callback = empty;
            listeners[std::size_t(i)].tag = i;
            listeners[std::size_t(i)].range = vorncom::EcuDataRef{0x8000u + 2u * uint32_t(i), 2, 0};
        }
        std::vector<double> timings = callAtOneKilohertz(listeners, deliver, [] {});
        benchmark::DoNotOptimize(sink);
        state.counters["callback_p99_us"] = p99(timings);
    }
}


constexpr int kPlayChannels = 200;
uint64_t playSamplesPerChannel() { return std::max<uint64_t>(100, uint64_t(1800000 * g_scale)); }

// The played log, written once, round-robin as a logger writes.
const vorn::String& playbackLog() {
    static vorn::String path;
    if (!path.empty()) return path;
    path = vorn::fromFsPath(folder().path / "played.ZolPcLog");
    vorn::VloWriter writer;
    if (!writer.open(path)) {
        path.clear();
        return path;
    }
    for (int c = 0; c < kPlayChannels; ++c) writer.addChannel(bench::pcLogSpecFor("Play" + std::to_string(c)));
    const uint64_t n = playSamplesPerChannel();
    for (uint64_t t = 0; t < n; ++t)
        for (int c = 0; c < kPlayChannels; ++c) {
            const auto v = uint16_t(t + uint64_t(c));
            writer.channel(std::size_t(c)).writeSample(t, &v);
        }
    writer.close();
    return path;
}

class FakeTicks : public vorn::TickSource {
public:
    uint32_t milliseconds() const override { return ms.load(); }
    vorn::LocalTimeOfDay localTime() const override { return {10, 0, 0, 0}; }
    std::atomic<uint32_t> ms{1000};
};

// The log open, a session whose definition has a 2-byte channel for each of
// the log's, the mappings between them, and a listener on every channel.
struct PlaybackWorld {
    vorn::RCPtr<yev::LogFile> file;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    vorncom::CommsApi* api = nullptr;
    std::vector<std::shared_ptr<vorncom::DataListenerCallback>> callbacks;
    std::vector<vorncom::DataListener> listeners;
    vorn::LogChannelMappings mappings;
    uint64_t delivered = 0;
    std::string error;

    bool build() {
        const vorn::String& path = playbackLog();
        if (path.empty()) {
            error = "cannot write the log";
            return false;
        }
        file = bench::openPcLog(path, kPlayChannels, error);
        if (!file) return false;
        definition->setBigEndian(true);
        for (int c = 0; c < kPlayChannels; ++c)
            definition->channels().append(std::make_unique<vorncom::Parameter>(
                definition.get(), vorn::String::Format("Play%d", c), vorncom::EcuDataRef{0x8000u + 2u * uint32_t(c), 2, 0}));
        ecu.setVyn(definition.get());
        api = dynamic_cast<vorncom::CommsApi*>(ecu.comms());
        if (!api) {
            error = "no comms facade";
            return false;
        }
        for (int c = 0; c < kPlayChannels; ++c) {
            auto callback = std::make_shared<vorncom::DataListenerCallback>(
                [this](const vorncom::DataNotification& n) { delivered += n.bytes[0] != 0xFF ? 1 : 0; });
            callbacks.push_back(callback);
            vorncom::DataListener l;
            l.callback = callback;
            l.range = vorncom::EcuDataRef{0x8000u + 2u * uint32_t(c), 2, 0};
            l.passive = true;
            api->listeners().add(l);
            listeners.push_back(l);
            vorn::LogChannelMapping m;
            m.source = vorn::String::Format("Play%d", c);
            m.parameter = m.source;
            m.multiplier = 0.5;
            m.offset = 3;
            mappings.push_back(m);
        }
        api->updateListeners();
        return true;
    }
    ~PlaybackWorld() {
        if (api) {
            for (const vorncom::DataListener& l : listeners) api->listeners().remove(l);
            api->updateListeners();
        }
        if (file) file->close();
    }
};

PlaybackWorld* playbackWorld(benchmark::State& state) {
    static PlaybackWorld* world = [] {
        yev::registerLogFormats();
        auto* w = new PlaybackWorld;
        w->build();
        return w;
    }();
    if (!world->error.empty()) {
        state.SkipWithError(world->error.c_str());
        return nullptr;
    }
    return world;
}

// The handler in the session's facade with the mappings bound.
struct PlaybackRun {
    PlaybackRun(PlaybackWorld& world, const vorn::TickSource& ticks) : world(world), handler(ticks) {
        handler.setMappings(world.mappings);
        handler.bindMappings(&world.ecu);
        world.api->addCommsHandler(&handler);
    }
    ~PlaybackRun() {
        world.api->removeCommsHandler(&handler);
        handler.close();
        // The update requests the rounds posted.
        wxTheApp->ProcessPendingEvents();
    }
    PlaybackWorld& world;
    vorn::LogPlaybackHandler handler;
};

using Ms = std::chrono::duration<double, std::milli>;

// Plays the whole log at the rate, 40 ms of the clock a round.
void playWhole(benchmark::State& state, double rate) {
    PlaybackWorld* world = playbackWorld(state);
    if (!world) return;
    for (auto _ : state) {
        FakeTicks ticks;
        PlaybackRun run(*world, ticks);
        run.handler.load(world->file->dataSource(), &world->ecu);
        // After the load, which starts at the normal rate.
        run.handler.setRate(rate);
        run.handler.setLoop(false);
        run.handler.beginPlayback();
        world->delivered = 0;
        double rounds = 0, updates = 0, longest = 0;
        uint64_t count = 0;
        for (bool more = true; more; ++count) {
            ticks.ms += vorn::LogPlaybackHandler::kRoundMs;
            const auto start = Clock::now();
            more = run.handler.playRound();
            const auto read = Clock::now();
            run.handler.tick();
            const auto end = Clock::now();
            rounds += Ms(read - start).count();
            const double update = Ms(end - read).count();
            updates += update;
            longest = std::max(longest, update);
            if (count % 256 == 0) wxTheApp->ProcessPendingEvents();
        }
        state.SetIterationTime((rounds + updates) / 1000);
        state.counters["updates"] = double(count);
        state.counters["update_mean_ms"] = updates / double(std::max<uint64_t>(1, count));
        state.counters["update_max_ms"] = longest;
        state.counters["delivered"] = double(world->delivered);
        state.counters["samples"] = double(playSamplesPerChannel()) * kPlayChannels;
        if (world->delivered == 0) state.SkipWithError("nothing was delivered");
    }
}

void BM_Playback1x(benchmark::State& state) { playWhole(state, 1.0); }
void BM_Playback16x(benchmark::State& state) { playWhole(state, 16.0); }

// The same samples through bare readers, as the rounds read them: time and
// value of every sample of every channel.
void BM_PlaybackPeer(benchmark::State& state) {
    PlaybackWorld* world = playbackWorld(state);
    if (!world) return;
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        uint64_t count = 0;
        for (int c = 0; c < kPlayChannels; ++c) {
            yev::ChannelSampleReader reader(world->file->findChannel(vorn::String::Format("Play%d", c)));
            for (reader.rewind(); !reader.atEnd(); reader.next()) {
                sum += reader.currentValue().toDouble() + double(reader.currentTime().count);
                ++count;
            }
        }
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (count != playSamplesPerChannel() * kPlayChannels) state.SkipWithError("a channel read short");
    }
}

// 100 seeks to random times. Paused, the seek itself reads and delivers
// the values there; playing, the thread's next round moves its readers and
// the update delivers. The row's time is the slowest seek of either kind.
void BM_PlaybackSeek(benchmark::State& state) {
    PlaybackWorld* world = playbackWorld(state);
    if (!world) return;
    for (auto _ : state) {
        FakeTicks ticks;
        PlaybackRun run(*world, ticks);
        run.handler.load(world->file->dataSource(), &world->ecu);
        run.handler.setLoop(true);
        run.handler.beginPlayback();
        std::mt19937_64 random(7);
        const int64_t lastMs = int64_t(playSamplesPerChannel()) - 1;
        double pausedLongest = 0, playingLongest = 0, pausedTotal = 0, playingTotal = 0;
        for (int i = 0; i < 100; ++i) {
            ticks.ms += vorn::LogPlaybackHandler::kRoundMs;
            const int64_t to = int64_t(random() % uint64_t(lastMs));
            world->delivered = 0;
            const auto start = Clock::now();
            run.handler.seek(yev::TimeValue(to * 1000000));
            const auto sought = Clock::now();
            run.handler.playRound();
            run.handler.tick();
            const auto end = Clock::now();
            const double paused = Ms(sought - start).count(), playing = Ms(end - sought).count();
            pausedLongest = std::max(pausedLongest, paused);
            playingLongest = std::max(playingLongest, playing);
            pausedTotal += paused;
            playingTotal += playing;
            if (run.handler.position().count / 1000000 != to || world->delivered == 0) {
                state.SkipWithError("the seek did not land");
                break;
            }
        }
        wxTheApp->ProcessPendingEvents();
        state.SetIterationTime(std::max(pausedLongest, playingLongest) / 1000);
        state.counters["paused_mean_ms"] = pausedTotal / 100;
        state.counters["paused_max_ms"] = pausedLongest;
        state.counters["playing_mean_ms"] = playingTotal / 100;
        state.counters["playing_max_ms"] = playingLongest;
    }
}

// The playing thread on the real clock against the wall clock: the position
// after a few seconds over the wall time since the first round, in ms per
// minute of playing. The row's time is the larger drift of 1x and 16x.
void BM_PlaybackDrift(benchmark::State& state) {
    PlaybackWorld* world = playbackWorld(state);
    if (!world) return;
    const double seconds = std::clamp(30.0 * g_scale, 0.5, 4.0);
    for (auto _ : state) {
        double worst = 0;
        for (double rate : {1.0, 16.0}) {
            PlaybackRun run(*world, vorn::TickSource::system());
            run.handler.setLoop(true);
            const auto opened = Clock::now();
            run.handler.open(world->file->dataSource(), &world->ecu);
            run.handler.setRate(rate);
            // The clock is based on the thread's first round: the first
            // position after it, and then the last one, each with its time.
            int64_t firstPos = -1, lastPos = -1;
            Clock::time_point firstAt, lastAt;
            int64_t seen = 0;
            while (Clock::now() - opened < std::chrono::duration<double>(seconds)) {
                const int64_t pos = run.handler.position().count;
                if (pos != seen && pos > 0) {
                    seen = pos;
                    if (firstPos < 0) {
                        firstPos = pos;
                        firstAt = Clock::now();
                    }
                    lastPos = pos;
                    lastAt = Clock::now();
                }
                wxTheApp->ProcessPendingEvents();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            run.handler.close();
            const double wallMs = Ms(lastAt - firstAt).count();
            if (firstPos < 0 || wallMs <= 0) {
                state.SkipWithError("the thread did not play");
                return;
            }
            const double playedMs = double(lastPos - firstPos) / 1e6 / rate;
            const double perMinute = std::abs(playedMs - wallMs) * 60000.0 / wallMs;
            state.counters[rate == 1.0 ? "drift_1x_ms_per_min" : "drift_16x_ms_per_min"] = perMinute;
            worst = std::max(worst, perMinute);
        }
        state.SetIterationTime(worst / 1000);
    }
}
}  // namespace

BENCHMARK(BM_PcLogExport20ms)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PcLogExport1ms)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PcLogExportPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PcLogEngine)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PcLogEnginePeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PcLogEmptyCallback)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AutomapCallbacks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AutomapEmptyCallbacks)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Playback1x)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_Playback16x)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PlaybackPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PlaybackSeek)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PlaybackDrift)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    const int result = bench::runWithRatios(
        n, rest.data(),
        {{"PC logging 500 locations at 1 kHz / bare buffered writes", "BM_PcLogEngine", "BM_PcLogEnginePeer", 3.0},
         {"PC-log export at 20 ms / read and decode into columns", "BM_PcLogExport20ms", "BM_PcLogExportPeer", 4.0},
         {"PC-log export at 1 ms / read and decode into columns", "BM_PcLogExport1ms", "BM_PcLogExportPeer", 4.0},
         {"automapping callback p99 (us) / empty callback", "BM_AutomapCallbacks", "BM_AutomapEmptyCallbacks", 0, 0,
          "callback_p99_us", 5.0},
         {"automapping GUI work per frame, max (ms) / 1 ms", "BM_AutomapCallbacks", "", 1.0, 1.0,
          "gui_frame_max_ms"},
         {"playback of 200 mapped channels at 1x / bare sample readers", "BM_Playback1x", "BM_PlaybackPeer", 3.0},
         {"playback of 200 mapped channels at 16x / bare sample readers", "BM_Playback16x", "BM_PlaybackPeer", 3.0},
         {"slowest of 100 playback seeks / 100 ms", "BM_PlaybackSeek", "", 1.0, 100.0},
         {"playback drift per minute, worse of 1x and 16x / 50 ms", "BM_PlaybackDrift", "", 1.0, 50.0}});
    wxEntryCleanup();
    std::error_code ignored;
    std::filesystem::remove(folder().path / "export.ZolPcLog", ignored);
    std::filesystem::remove(folder().path / "played.ZolPcLog", ignored);
    return result;
}
