// The log-context configuration's heavy paths against plain peers, in one
// run:
// - the sample cache in file mode: 360 million 8-byte samples written in
//   order and read back in blocks of 4,096, against a plain write and read
//   of a temporary file of the same 2.88 GB; the growth of the resident
//   memory over the pass is reported (counter "rss_mb", goal under 64 MB);
// - the sample cache in memory mode: 100 million random readOne calls,
//   against the same reads from a flat array;
// - the channels model's rebuild with 10 open logs of 500 channels each and
//   with one log of 36,000 channels, every log a layer, against a bare walk
//   of the same channel records into a name map;
// - the XY plot's density image of two channels of 360 million 2-byte
//   samples each (1 kHz for 100 h, streamed from a temporary file of
//   1.44 GB), request to final image through the plot's worker, against a
//   bare loop decoding the same two channels into column arrays; counters:
//   "rss_mb" (the growth of the resident memory over the pass) against
//   "image_mb" (image, time map and hit counts), "gui_max_ms" (the longest
//   call of the GUI thread into the worker while it runs); and the time
//   from a newer request to its image while a full pass runs, against 50 ms;
// - a GPS track of 1 h at 100 Hz (360,000 fixes) built from a loaded log,
//   against a bare read of its latitude and longitude channels;
// - 10 million evaluations of a two-input 16 x 16 function table at random
//   inputs, against a hand-written bilinear loop over the same table.
//   build/bench/log_config_bench [--scale=0.1] [--xy-scale=0.01] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth: 36 million cache samples,
// 3,600 channels, 36,000 fixes and a million table evaluations); --xy-scale,
// when given, those of the XY plot instead (CI: a hundredth, 1 h at 1 kHz).
#include "bench/BenchRatios.h"
#include "bench/FixedRateLogSource.h"
#include "bench/WideLogSource.h"
#include "framework/core/Signal.h"
#include "framework/core/TextConversion.h"
#include "framework/services/units/UnitId.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Layers.h"
#include "logdata/config/Palette.h"
#include "logdata/config/SampleCache.h"
#include "logdata/config/TableInterpolation.h"
#include "logdata/config/LogFileTrackSource.h"
#include "logdata/config/Track.h"
#include "logdata/config/XYPlotThread.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DistanceSettings.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/LogContext.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"

#include <wx/app.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double g_scale = 1.0;
double g_xyScale = -1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

constexpr uint64_t kBlock = 4096;

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// ---- the sample cache ----

void BM_CacheFile(benchmark::State& state) {
    const uint64_t n = scaled(360e6);
    std::vector<double> block(kBlock);
    double rss = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        yev::SampleCache<double> cache;
        cache.reserve(n);
        for (uint64_t at = 0; at < n; at += kBlock) {
            const uint64_t count = std::min(kBlock, n - at);
            for (uint64_t k = 0; k < count; ++k)
                block[k] = double(at + k);
            cache.write(int64_t(at), block.data(), count);
        }
        double sum = 0;
        for (uint64_t at = 0; at < n; at += kBlock) {
            const uint64_t got = cache.read(int64_t(at), block.data(), std::min(kBlock, n - at));
            sum += block[got - 1];
        }
        benchmark::DoNotOptimize(sum);
        rss = residentMegabytes() - before;
        if (!cache.store().inFileMode()) state.SkipWithError("the cache stayed in memory");
    }
    state.counters["rss_mb"] = rss;
}

void BM_BareFile(benchmark::State& state) {
    const uint64_t n = scaled(360e6);
    std::vector<double> block(kBlock);
    for (auto _ : state) {
        char path[] = "/tmp/calvix-bench-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) {
            state.SkipWithError("no temporary file");
            return;
        }
        unlink(path);
        bool ok = true;
        for (uint64_t at = 0; at < n && ok; at += kBlock) {
            const uint64_t count = std::min(kBlock, n - at);
            for (uint64_t k = 0; k < count; ++k)
                block[k] = double(at + k);
            ok = pwrite(fd, block.data(), count * 8, off_t(at * 8)) == ssize_t(count * 8);
        }
        double sum = 0;
        for (uint64_t at = 0; at < n && ok; at += kBlock) {
            const uint64_t count = std::min(kBlock, n - at);
            ok = pread(fd, block.data(), count * 8, off_t(at * 8)) == ssize_t(count * 8);
            sum += block[count - 1];
        }
        close(fd);
        if (!ok) state.SkipWithError("the temporary file failed");
        benchmark::DoNotOptimize(sum);
    }
}

// The largest cache that stays in memory.
constexpr uint64_t kMemoryElements = yev::SampleCacheStore::kMemoryLimit / 8;

std::vector<int64_t> randomIndexes(uint64_t n) {
    std::mt19937_64 random(11);
    std::vector<int64_t> out(std::min<uint64_t>(n, 1 << 20));
    for (int64_t& i : out)
        i = int64_t(random() % kMemoryElements);
    return out;
}

void BM_CacheReadOne(benchmark::State& state) {
    const uint64_t n = scaled(100e6);
    yev::SampleCache<double> cache;
    cache.reserve(kMemoryElements);
    std::vector<double> values(kMemoryElements);
    for (uint64_t i = 0; i < kMemoryElements; ++i)
        values[i] = double(i);
    cache.write(0, values.data(), kMemoryElements);
    const std::vector<int64_t> indexes = randomIndexes(n);
    for (auto _ : state) {
        double sum = 0, value = 0;
        for (uint64_t k = 0; k < n; ++k)
            if (cache.readOne(indexes[k % indexes.size()], value)) sum += value;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FlatReadOne(benchmark::State& state) {
    const uint64_t n = scaled(100e6);
    std::vector<double> values(kMemoryElements);
    for (uint64_t i = 0; i < kMemoryElements; ++i)
        values[i] = double(i);
    const std::vector<int64_t> indexes = randomIndexes(n);
    for (auto _ : state) {
        double sum = 0;
        for (uint64_t k = 0; k < n; ++k)
            sum += values[size_t(indexes[k % indexes.size()])];
        benchmark::DoNotOptimize(sum);
    }
}

// ---- the channels model ----

class FileList : public yev::LogFileSource {
public:
    yev::LogFile* lookupLogFile(const vorn::String&) override { return nullptr; }
    vorn::String displayPath(const vorn::String& path) override { return path; }
    uint32_t logFileCount() override { return uint32_t(files.size()); }
    yev::LogFile* logFileAt(uint32_t i) override { return i < files.size() ? files[i].get() : nullptr; }
    std::vector<vorn::RCPtr<yev::LogFile>> files;
};

// Open logs of that many channels each, every one a layer.
struct OpenLogs {
    OpenLogs(uint32_t logs, uint32_t channels) {
        yev::registerLogDataSource(82, [this, channels](yev::LogDataSourceHost* host) {
            return yev::LogDataSourcePtr(new bench::WideLog(host, factory, channels));
        });
        yev::setLogTypeDetector([](const vorn::String&) { return 82; });
        for (uint32_t i = 0; i < logs; ++i) {
            vorn::RCPtr<yev::LogFile> file(new yev::LogFile());
            file->setFileName(vorn::String::Format("/log%u.log", i));
            file->open();
            list.files.push_back(file);
        }
        for (const auto& file : list.files)
            while (!file->isOpen()) {
                wxTheApp->ProcessPendingEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        wxTheApp->ProcessPendingEvents();
        layers = std::make_unique<yev::Layers>(&list);
        for (const auto& file : list.files)
            layers->addLayer(file.get(), -1);
    }
    ~OpenLogs() {
        layers.reset();
        for (const auto& file : list.files)
            file->close();
        yev::registerLogDataSource(82, {});
        yev::setLogTypeDetector({});
    }
    bench::KindsFactory factory;
    FileList list;
    std::unique_ptr<yev::Layers> layers;
    yev::Palette palette;
};

void rebuild(benchmark::State& state, uint32_t logs, uint32_t channels) {
    OpenLogs open(logs, channels);
    yev::ChannelsModel model(yev::ChannelsModel::Context{&open.list, open.layers.get(), &open.palette, nullptr});
    for (auto _ : state)
        model.rebuild();
    state.counters["rows"] = double(model.rowCount(vorn::invalidIndex()));
}

void walk(benchmark::State& state, uint32_t logs, uint32_t channels) {
    OpenLogs open(logs, channels);
    for (auto _ : state) {
        std::map<vorn::String, uint32_t> names;
        for (const auto& file : open.list.files) {
            const yev::LogDataSource::ChannelsState set = file->dataSource()->channels();
            for (const yev::LogChannelPtr& channel : set->all)
                ++names[channel->info()->name];
        }
        benchmark::DoNotOptimize(names.size());
    }
}

void BM_RebuildTenLogs(benchmark::State& state) { rebuild(state, 10, uint32_t(scaled(500))); }
void BM_WalkTenLogs(benchmark::State& state) { walk(state, 10, uint32_t(scaled(500))); }
void BM_RebuildWideLog(benchmark::State& state) { rebuild(state, 1, uint32_t(scaled(36000))); }
void BM_WalkWideLog(benchmark::State& state) { walk(state, 1, uint32_t(scaled(36000))); }

// ---- function tables ----

constexpr uint32_t kTableSide = 16;

struct FunctionTable {
    FunctionTable() {
        std::vector<double> xs, ys;
        for (uint32_t i = 0; i < kTableSide; ++i) {
            xs.push_back(500.0 * i);       // engine speed
            ys.push_back(10.0 + 6.0 * i);  // load, unevenly used below
        }
        axes.resize(2);
        axes[0].setSites(xs);
        axes[1].setSites(ys);
        for (uint32_t y = 0; y < kTableSide; ++y)
            for (uint32_t x = 0; x < kTableSide; ++x) values.push_back(double(x * 7 + y * 3) * 0.25 + double(x * y % 5));
        std::mt19937_64 random(42);
        std::uniform_real_distribution<double> speed(-100.0, 7600.0), load(5.0, 105.0);
        inputs.resize(2 * kInputPairs);
        for (std::size_t i = 0; i < kInputPairs; ++i) {
            inputs[2 * i] = speed(random);
            inputs[2 * i + 1] = load(random);
        }
    }
    static constexpr std::size_t kInputPairs = 4096;
    std::vector<yev::SiteAxis> axes;
    std::vector<double> values;
    std::vector<double> inputs;
};

const FunctionTable& functionTable() {
    static const FunctionTable table;
    return table;
}

void BM_FunctionTable(benchmark::State& state) {
    const FunctionTable& t = functionTable();
    const uint64_t evaluations = scaled(10e6);
    yev::TableInterpolation interpolation;
    for (auto _ : state) {
        double sum = 0.0;
        for (uint64_t i = 0; i < evaluations; ++i) {
            const double* in = &t.inputs[2 * (i % FunctionTable::kInputPairs)];
            sum += interpolation.evaluate(t.axes, in, 2, t.values.data(), t.values.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["evaluations"] = double(evaluations);
}

// The same table by hand: each input clamped and found by binary search on
// its sites, then the four corners blended.
void BM_BareBilinear(benchmark::State& state) {
    const FunctionTable& t = functionTable();
    const uint64_t evaluations = scaled(10e6);
    const std::vector<double>& xs = t.axes[0].sites();
    const std::vector<double>& ys = t.axes[1].sites();
    auto locate = [](const std::vector<double>& sites, double v, std::size_t& lower, double& fraction) {
        if (v <= sites.front()) {
            lower = 0, fraction = 0.0;
        } else if (v >= sites.back()) {
            lower = sites.size() - 2, fraction = 1.0;
        } else {
            lower = std::size_t(std::upper_bound(sites.begin(), sites.end(), v) - sites.begin()) - 1;
            fraction = (v - sites[lower]) / (sites[lower + 1] - sites[lower]);
        }
    };
    for (auto _ : state) {
        double sum = 0.0;
        for (uint64_t i = 0; i < evaluations; ++i) {
            const double* in = &t.inputs[2 * (i % FunctionTable::kInputPairs)];
            std::size_t x = 0, y = 0;
            double fx = 0.0, fy = 0.0;
            locate(xs, in[0], x, fx);
            locate(ys, in[1], y, fy);
            const double* row = &t.values[y * kTableSide];
            const double* next = row + kTableSide;
            const double low = row[x] + (row[x + 1] - row[x]) * fx;
            const double high = next[x] + (next[x + 1] - next[x]) * fx;
            sum += low + (high - low) * fy;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ---- the XY plot ----

constexpr int64_t kMillisecond = 1000000;
constexpr int32_t kPlotWidth = 1920, kPlotHeight = 1080;

// Two channels of n 2-byte samples in one temporary file, the first (an
// engine speed, 0 to 8,000) before the second (a load, 0 to 1,000); written
// once per size and removed at exit.
const bench::SampleFile& xySampleFile(int64_t n) {
    static std::map<int64_t, std::unique_ptr<bench::SampleFile>> files;
    auto& f = files[n];
    if (!f) {
        auto sample = [noise = uint32_t(1)](int channel, int64_t i) mutable {
            noise = noise * 1103515245u + 12345u;
            const double at = double(i);
            // A sensor's few counts of noise on slow sweeps, which cross the
            // plane on many paths.
            const double wobble = double((noise >> 16) % 9) - 4.0;
            return channel == 0 ? int16_t(4000.0 + 3500.0 * std::sin(at / 60000.0) + wobble)
                                : int16_t(500.0 + 400.0 * std::sin(at / 7919.0) + wobble);
        };
        f.reset(new bench::SampleFile("/tmp/log_config_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".raw",
                                      n, 2, sample));
        if (!f->ok()) std::abort();
    }
    return *f;
}

int64_t xySamples() { return std::max<int64_t>(1, int64_t(360e6 * (g_xyScale < 0 ? g_scale : g_xyScale))); }

yev::XYPlotRequest xyRequest(const bench::SampleFile& file, int32_t width, int32_t height) {
    yev::XYPlotRequest r;
    r.render.width = width;
    r.render.height = height;
    r.render.xMaximum = 8000;
    r.render.yMaximum = 1000;
    r.render.density = true;
    for (uint32_t i = 0; i < 256; ++i)
        r.render.colours[i] = 0xFF000000u | (i << 8) | (255 - i);
    const yev::LogChannelPtr x(new bench::FileChannel(file, 0, "Engine Speed", kMillisecond, false));
    const yev::LogChannelPtr y(new bench::FileChannel(file, 1, "Load", kMillisecond, false));
    r.find = [x, y](const vorn::String& name) {
        return name == x->info()->name ? x : name == y->info()->name ? y : yev::LogChannelPtr();
    };
    r.xChannel = x->info()->name;
    r.yChannel = y->info()->name;
    return r;
}

// The worker's image for the last request, handling the GUI thread's queue
// meanwhile as a window's event loop would; asks for the image every
// `askEveryMs` (0: never) as a panel painting the partial plot does, and
// keeps the longest such call and the resident memory's peak.
struct XYWait {
    double longestCallMs = 0;
    double peakMb = 0;
};

void waitForImage(yev::XYPlotThread& thread, const std::atomic<int>& updates, int before, int32_t width,
                  int32_t height, int askEveryMs, XYWait& wait) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point asked = Clock::now();
    yev::XYImage image;
    for (;;) {
        wxTheApp->ProcessPendingEvents();
        if (updates.load() > before && !thread.isBusy()) break;
        if (askEveryMs > 0 && Clock::now() - asked > std::chrono::milliseconds(askEveryMs)) {
            const Clock::time_point start = Clock::now();
            thread.image(image);
            asked = Clock::now();
            wait.longestCallMs =
                std::max(wait.longestCallMs, std::chrono::duration<double, std::milli>(asked - start).count());
            wait.peakMb = std::max(wait.peakMb, residentMegabytes());
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    wait.peakMb = std::max(wait.peakMb, residentMegabytes());
    if (!thread.image(image) || image.width != width || image.height != height) std::abort();
}

void BM_XYPlot(benchmark::State& state) {
    const bench::SampleFile& file = xySampleFile(xySamples());
    yev::XYPlotThread thread;
    std::atomic<int> updates{0};
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    XYWait wait;
    double growth = 0;
    for (auto _ : state) {
        const double before = residentMegabytes();
        wait.peakMb = before;
        const int seen = updates.load();
        thread.request(xyRequest(file, kPlotWidth, kPlotHeight));
        waitForImage(thread, updates, seen, kPlotWidth, kPlotHeight, 100, wait);
        growth = std::max(growth, wait.peakMb - before);
    }
    state.counters["rss_mb"] = growth;
    state.counters["image_mb"] = double(kPlotWidth) * kPlotHeight * (4 + 8 + 4) / 1048576.0;
    state.counters["gui_max_ms"] = wait.longestCallMs;
}

void BM_BareXYColumns(benchmark::State& state) {
    const bench::SampleFile& file = xySampleFile(xySamples());
    constexpr int64_t kChunk = 4096;
    std::vector<int16_t> raw(kChunk);
    std::vector<double> xs(kChunk), ys(kChunk);
    for (auto _ : state) {
        double sum = 0;
        for (int64_t at = 0; at < file.count(); at += kChunk) {
            const int64_t k = std::min(kChunk, file.count() - at);
            if (::pread(file.fd(), raw.data(), size_t(k) * 2, file.base(0) + off_t(at * 2)) != k * 2) std::abort();
            for (int64_t i = 0; i < k; ++i)
                xs[size_t(i)] = double(raw[size_t(i)]);
            if (::pread(file.fd(), raw.data(), size_t(k) * 2, file.base(1) + off_t(at * 2)) != k * 2) std::abort();
            for (int64_t i = 0; i < k; ++i)
                ys[size_t(i)] = double(raw[size_t(i)]);
            benchmark::DoNotOptimize(xs.data());
            benchmark::DoNotOptimize(ys.data());
            sum += xs[size_t(k - 1)] + ys[size_t(k - 1)];
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A full pass is running when a newer request comes: the time to the newer
// one's image (a pixel over the first millisecond of the log).
void BM_XYAbort(benchmark::State& state) {
    const bench::SampleFile& file = xySampleFile(xySamples());
    yev::XYPlotThread thread;
    std::atomic<int> updates{0};
    vorn::SignalConnection connection = thread.updated.connect([&] { ++updates; });
    XYWait wait;
    for (auto _ : state) {
        thread.request(xyRequest(file, kPlotWidth, kPlotHeight));
        while (!thread.isBusy())
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        yev::XYPlotRequest small = xyRequest(file, 1, 1);
        small.start = yev::TimeValue(0);
        small.end = yev::TimeValue(kMillisecond);
        const int seen = updates.load();
        const auto start = std::chrono::steady_clock::now();
        thread.request(std::move(small));
        waitForImage(thread, updates, seen, 1, 1, 0, wait);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// ---- the GPS track ----

constexpr int64_t kFixPeriod = 10 * kMillisecond;  // 100 Hz

// A log of two fixed-rate GPS channels in degrees: an hour's drive at
// 30 m/s along a winding road.
yev::LogDataSourcePtr gpsLog(yev::LogDataSourceHost* host, bench::KindsFactory& factory, uint64_t fixes) {
    std::vector<double> lats, lons;
    double lat = 47.0, lon = 8.0;
    constexpr double kStep = 0.3, kDegreeMetres = 111195.0;
    for (uint64_t i = 0; i < fixes; ++i) {
        const double t = double(i) * 0.01;
        const double heading = 0.8 * std::sin(t / 40.0) + t / 300.0;
        lats.push_back(lat);
        lons.push_back(lon);
        lat += kStep * std::cos(heading) / kDegreeMetres;
        lon += kStep * std::sin(heading) / (kDegreeMetres * std::cos(lat / 57.2957795));
    }
    using Log = bench::FixedRateLog;
    return yev::LogDataSourcePtr(new Log(host, factory, nullptr, "gps", kFixPeriod, fixes,
                                         {Log::Channel{"GPS Latitude", 1, Log::memoryReader(std::move(lats)), "deg"},
                                          Log::Channel{"GPS Longitude", 1, Log::memoryReader(std::move(lons)), "deg"}}));
}

// The drive's log, opened and loaded.
struct OpenGpsLog {
    OpenGpsLog() {
        const uint64_t fixes = scaled(360000);
        yev::registerLogDataSource(83, [this, fixes](yev::LogDataSourceHost* host) {
            return gpsLog(host, factory, fixes);
        });
        yev::setLogTypeDetector([](const vorn::String&) { return 83; });
        file = yev::LogFilePtr(new yev::LogFile());
        file->setFileName(vorn::String("/drive.log"));
        yev::DistanceSettings distance;
        distance.deriveFromSpeed = distance.deriveFromGps = false;
        file->setDistanceSettings(distance);
        file->open();
        while (!file->isOpen()) {
            wxTheApp->ProcessPendingEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        wxTheApp->ProcessPendingEvents();
        file->setActive(true);
        params.useGps = true;
        params.trackType = yev::TrackParams::kOpenPath;
        params.latitudeChannel = "GPS Latitude";
        params.longitudeChannel = "GPS Longitude";
        params.timeRange = {yev::TimeValue(0), yev::TimeValue(int64_t(fixes - 1) * kFixPeriod)};
    }
    ~OpenGpsLog() {
        file->close();
        yev::registerLogDataSource(83, {});
        yev::setLogTypeDetector({});
    }
    bench::KindsFactory factory;
    yev::LogFilePtr file;
    yev::TrackParams params;
};

void BM_GpsTrack(benchmark::State& state) {
    OpenGpsLog log;
    size_t points = 0;
    for (auto _ : state) {
        yev::LogFileTrackSource source(log.file, log.params);
        yev::Track track;
        track.params = log.params;
        if (!yev::buildTrack(source, yev::TrackBuildControl{}, track) || !track.isGood()) {
            state.SkipWithError(("no track: " + vorn::toUtf8(track.error)).c_str());
            return;
        }
        points = track.points.size();
    }
    state.counters["points"] = double(points);
}

void BM_BareGpsRead(benchmark::State& state) {
    OpenGpsLog log;
    for (auto _ : state) {
        double sum = 0;
        for (const char* name : {"GPS Latitude", "GPS Longitude"}) {
            yev::ChannelSampleReader reader(log.file->findChannel(vorn::String(name)));
            for (reader.rewind(); !reader.atEnd(); reader.next())
                sum += reader.currentValue().toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(BM_CacheFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CacheReadOne)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FlatReadOne)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RebuildTenLogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkTenLogs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWideLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkWideLog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FunctionTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XYPlot)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_BareXYColumns)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_XYAbort)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_GpsTrack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGpsRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (char* arg : bench::takeScaleArgument(argc, argv, g_scale)) {
        if (std::strncmp(arg, "--xy-scale=", 11) == 0)
            g_xyScale = std::atof(arg + 11);
        else
            rest.push_back(arg);
    }
    int n = int(rest.size());
    // The log files report their loads through the toolkit's queue.
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    const int result = bench::runWithRatios(
        n, rest.data(),
        {{"sample cache, 360M samples in a file / plain file", "BM_CacheFile", "BM_BareFile", 1.5},
         {"sample cache, 100M random readOne / flat array", "BM_CacheReadOne", "BM_FlatReadOne", 3.0},
         {"channels model, 10 logs x 500 channels / name map walk", "BM_RebuildTenLogs", "BM_WalkTenLogs", 10.0},
         {"channels model, 10 logs x 500 channels / 50 ms", "BM_RebuildTenLogs", "", 1.0, 50.0},
         {"channels model, 1 log x 36,000 channels / name map walk", "BM_RebuildWideLog", "BM_WalkWideLog", 10.0},
         {"channels model, 1 log x 36,000 channels / 1 s", "BM_RebuildWideLog", "", 1.0, 1000.0},
         {"function table 16 x 16, 10M evaluations / bare bilinear", "BM_FunctionTable", "BM_BareBilinear", 2.0},
         {"XY plot, 360M samples per channel / bare decode", "BM_XYPlot", "BM_BareXYColumns", 3.0},
         {"XY plot, newer request to its image / 50 ms", "BM_XYAbort", "", 1.0, 50.0},
         {"GPS track, 1 h at 100 Hz / bare channel read", "BM_GpsTrack", "BM_BareGpsRead", 3.0}});
    wxEntryCleanup();
    return result;
}
