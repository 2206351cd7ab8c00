// The log files' per-sample work against bare loops over the same data, in
// one run:
// - raw decoding of 360 million 2-byte elements in blocks of 4,096 into
//   doubles, as a read into doubles decodes them, on each of its paths
//   (unsigned, signed, byte selection, linear scaling, mask, function
//   table: straight into the doubles, the table by way of the samples),
//   against a bare loop turning the same bytes into doubles;
// - computeStatistics over 100 million samples, against a bare minimum,
//   maximum, mean and deviation loop over the same values;
// - opening a log of 36,000 channels until LogLoaded and its channel list
//   have reached the GUI thread, against building the same 36,000
//   information records into a vector, and the process's first such open
//   (against the records too, and against 1 s); the GUI thread's longest
//   stall meanwhile is reported (counter "stall_ms");
// - the sample times of 1,920 distance-axis columns over a 1-hour 100 Hz
//   distance channel, with a cold cache (value index built first) and a
//   warm one, against the 16.7 ms frame.
//   build/bench/log_files_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "bench/LogLoadWatch.h"
#include "bench/WideLogSource.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/TimeSegments.h"
#include "framework/core/TextConversion.h"

#include <wx/app.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

constexpr uint32_t kBlock = 4096;

std::vector<uint8_t> randomBytes(size_t n) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random());
    return bytes;
}

enum DecodePath { Unsigned, Signed, ByteSelect, Linear, Masked, Tabled };

yev::LogSensorInformation sensorFor(DecodePath path) {
    yev::LogSensorInformation info;
    info.setSigned(path != Unsigned);
    if (path == ByteSelect) info.narrowing = 9;
    if (path == Linear || path == Masked) info.scaling = vorncom::RationalFunction(0.01, -40.0);
    if (path == Masked) info.bitmask = 0x0FFF;
    if (path == Tabled) {
        for (int k = -32768; k < 32768; k += 4096)
            info.functionTable.entries.push_back({vorncom::Var(double(k)), vorncom::Var(double(k) * 0.5)});
        info.functionTable.updateRanges();
        info.flags |= yev::LogSensorInformation::HasFunctionTable;
    }
    return info;
}

void BM_DecodeRaw(benchmark::State& state, DecodePath path) {
    const uint64_t elements = scaled(360e6);
    const yev::LogSensorInformation info = sensorFor(path);
    yev::SampleBlock block;
    yev::SampleBlock::Descriptor d;
    d.rawType = 0x82;
    d.elementSize = 2;
    block.applyDescriptor(d);
    block.start = 0;
    const std::vector<uint8_t> bytes = randomBytes(kBlock * 2);
    block.samples.resize(kBlock);
    std::vector<double> out(kBlock);
    for (auto _ : state) {
        double sum = 0;
        for (uint64_t done = 0; done < elements; done += kBlock) {
            block.raw = bytes;
            block.count = uint32_t(std::min<uint64_t>(kBlock, elements - done));
            // As ChannelSampleReader::readValues decodes a block.
            if (!info.decodeRawValues(block, 0, block.count, out.data())) {
                info.decodeRawBlock(block);
                yev::samplesToDoubles(block.samples.data(), block.count, out.data());
            }
            sum += out[block.count - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BareDecodeRaw(benchmark::State& state) {
    const uint64_t elements = scaled(360e6);
    const std::vector<uint8_t> bytes = randomBytes(kBlock * 2);
    std::vector<uint8_t> raw(bytes.size());
    std::vector<double> out(kBlock);
    for (auto _ : state) {
        double sum = 0;
        for (uint64_t done = 0; done < elements; done += kBlock) {
            raw = bytes;
            const uint32_t n = uint32_t(std::min<uint64_t>(kBlock, elements - done));
            for (uint32_t k = 0; k < n; ++k)
                out[k] = double(int16_t(uint16_t(raw[2 * k] | raw[2 * k + 1] << 8)));
            sum += out[n - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A fixed-rate channel whose values are made from the index as they are read.
double generated(uint64_t i) { return double((i * 2654435761u >> 7) & 0xFFFF) * 0.25 - 1000.0; }

class GeneratedChannel : public yev::LogChannel {
public:
    GeneratedChannel(yev::LogChannelInfoPtr info, uint64_t count) : LogChannel(std::move(info), nullptr), m_count(count) {}
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        const uint32_t n = first >= m_count ? 0 : uint32_t(std::min<uint64_t>(block.count, m_count - first));
        for (uint32_t k = 0; k < n; ++k)
            block.samples[k] = yev::doubleSample(generated(first + k));
        next = first + n;
        return n;
    }
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        index = uint64_t(std::max<int64_t>(0, t.count / 1000));
        return index < m_count;
    }
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * 1000); }
    bool hasSamples() override { return m_count != 0; }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_count) * 1000); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    uint64_t m_count;
};

void BM_ComputeStatistics(benchmark::State& state) {
    const uint64_t count = scaled(100e6);
    for (auto _ : state) {
        state.PauseTiming();
        yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
        info->setFlag(yev::LogChannelInfo::FieldDecode, false);
        info->layout.setRawType(0x48);
        info->setFlag(yev::LogChannelInfo::OwnData, true);
        info->setFlag(yev::LogChannelInfo::AutoRange, true);
        info->rate = yev::SampleRate::fromNanoseconds(1000);
        info->sampleCount = count;
        vorn::RCPtr<GeneratedChannel> channel(new GeneratedChannel(info, count));
        state.ResumeTiming();
        if (!channel->computeStatistics()) state.SkipWithError("nothing computed");
        benchmark::DoNotOptimize(channel->info()->mean);
    }
}

void BM_BareStatistics(benchmark::State& state) {
    const uint64_t count = scaled(100e6);
    std::vector<double> block(kBlock);
    for (auto _ : state) {
        double low = INFINITY, high = -INFINITY, mean = 0, squares = 0;
        uint64_t n = 0;
        for (uint64_t first = 0; first < count; first += kBlock) {
            const uint32_t m = uint32_t(std::min<uint64_t>(kBlock, count - first));
            for (uint32_t k = 0; k < m; ++k)
                block[k] = generated(first + k);
            for (uint32_t k = 0; k < m; ++k) {
                const double x = block[k];
                low = std::min(low, x);
                high = std::max(high, x);
                ++n;
                const double delta = x - mean;
                mean += delta / double(n);
                squares += delta * (x - mean);
            }
        }
        benchmark::DoNotOptimize(low + high + mean + std::sqrt(squares / double(n)));
    }
}

// ---- distance-axis time segments ----

// A vehicle's distance at 100 Hz: 30 m/s, standing for 5 s each minute.
double travelled(uint64_t i) {
    const uint64_t minute = i / 6000, into = i % 6000;
    return double(minute * 5500 + (into > 500 ? into - 500 : 0)) * 0.3;
}

class DistanceRamp : public yev::LogChannel {
public:
    static constexpr int64_t kPeriod = 10000000;
    explicit DistanceRamp(uint64_t count) : LogChannel(infoFor(count), nullptr), m_count(count) {}
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        const uint32_t n = first >= m_count ? 0 : uint32_t(std::min<uint64_t>(block.count, m_count - first));
        for (uint32_t k = 0; k < n; ++k)
            block.samples[k] = yev::doubleSample(travelled(first + k));
        next = first + n;
        return n;
    }
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        index = uint64_t(std::max<int64_t>(0, t.count / kPeriod));
        return index < m_count;
    }
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * kPeriod); }
    bool hasSamples() override { return m_count != 0; }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_count) * kPeriod); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    static yev::LogChannelInfoPtr infoFor(uint64_t count) {
        yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
        info->setFlag(yev::LogChannelInfo::FieldDecode, false);
        info->layout.setRawType(0x48);
        info->setFlag(yev::LogChannelInfo::OwnData, true);
        info->rate = yev::SampleRate::fromNanoseconds(uint64_t(kPeriod));
        info->sampleCount = count;
        info->interpolation = 1;
        return info;
    }
    uint64_t m_count;
};

constexpr int32_t kColumns = 1920;

void BM_TimeSegmentsCold(benchmark::State& state) {
    const uint64_t count = scaled(360000);
    const double end = travelled(count - 1);
    for (auto _ : state) {
        state.PauseTiming();
        yev::LogChannelPtr channel(new DistanceRamp(count));
        yev::TimeSegmentCache cache([channel] { return channel; });
        yev::TimeSegmentRequest request = yev::TimeSegmentRequest::distanceRange(kColumns, 0.0, end);
        state.ResumeTiming();
        cache.fill(request);
        if (request.result.size() != size_t(kColumns) + 1) state.SkipWithError("columns missing");
        benchmark::DoNotOptimize(request.result.data());
    }
}

void BM_TimeSegmentsWarm(benchmark::State& state) {
    const uint64_t count = scaled(360000);
    const double end = travelled(count - 1);
    yev::LogChannelPtr channel(new DistanceRamp(count));
    yev::TimeSegmentCache cache([channel] { return channel; });
    yev::TimeSegmentRequest first = yev::TimeSegmentRequest::distanceRange(kColumns, 0.0, end / 2);
    cache.fill(first);
    double shift = 0;
    for (auto _ : state) {
        // Another window each time, so that the cache never answers.
        shift += 1.0;
        yev::TimeSegmentRequest request = yev::TimeSegmentRequest::distanceRange(kColumns, shift, end - 1000.0 + shift);
        cache.fill(request);
        benchmark::DoNotOptimize(request.result.data());
    }
}

// ---- opening a wide log ----

using bench::KindsFactory;
using bench::WideLog;
using bench::wideInfo;

using LoadWatch = bench::LogLoadWatch;

// The process's first open also grows the allocator's thread heaps for the
// records, which the rows after it, the peer's among them, find grown: it
// has a row of its own, run first, and the row beside the peer comes after.
void BM_OpenWideLog(benchmark::State& state) {
    const uint32_t count = uint32_t(scaled(36000));
    KindsFactory factory;
    yev::registerLogDataSource(79, [&](yev::LogDataSourceHost* host) {
        return yev::LogDataSourcePtr(new WideLog(host, factory, count));
    });
    yev::setLogTypeDetector([](const vorn::String&) { return 79; });
    double stall = 0;
    for (auto _ : state) {
        LoadWatch watch;
        vorn::RCPtr<yev::LogFile> file(new yev::LogFile());
        file->setFileName(vorn::String("/wide.log"));
        file->addEventHandler(&watch);
        file->open();
        auto last = std::chrono::steady_clock::now();
        while (watch.loaded == 0 || (watch.loaded > 0 && !watch.channels)) {
            wxTheApp->ProcessPendingEvents();
            const auto now = std::chrono::steady_clock::now();
            stall = std::max(stall, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            std::this_thread::yield();
        }
        if (watch.loaded < 0 || file->channels().size() < count) {
            state.SkipWithError(("the wide log did not open: " + watch.message).c_str());
            file->close();
            break;
        }
        // Closed and dropped outside the timing: freeing the channels
        // belongs to the close, as the peer's records go outside its own.
        state.PauseTiming();
        file->close();
        file = nullptr;
        state.ResumeTiming();
    }
    state.counters["stall_ms"] = stall;
    yev::registerLogDataSource(79, {});
    yev::setLogTypeDetector({});
}

void BM_BuildWideInfos(benchmark::State& state) {
    const uint32_t count = uint32_t(scaled(36000));
    for (auto _ : state) {
        std::vector<yev::LogChannelInfoPtr> infos;
        infos.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            infos.push_back(wideInfo(i));
        benchmark::DoNotOptimize(infos.data());
        state.PauseTiming();
        infos = {};
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_OpenWideLog)->Name("BM_OpenWideLogFirst")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The open beside its peer and the peer: medians of fifteen, the heaps having
// settled after the first open's growth.
BENCHMARK(BM_OpenWideLog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime();
BENCHMARK(BM_BuildWideInfos)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
BENCHMARK_CAPTURE(BM_DecodeRaw, unsigned, Unsigned)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DecodeRaw, signed, Signed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DecodeRaw, byte_select, ByteSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DecodeRaw, linear, Linear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DecodeRaw, masked, Masked)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_DecodeRaw, table, Tabled)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareDecodeRaw)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComputeStatistics)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareStatistics)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TimeSegmentsCold)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TimeSegmentsWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    // The log file reports to the GUI thread through the toolkit's queue.
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    const int result = bench::runWithRatios(
        n, rest.data(),
        {{"raw decode, 360M unsigned 2-byte / bare to double", "BM_DecodeRaw/unsigned", "BM_BareDecodeRaw", 1.5},
         {"raw decode, 360M signed 2-byte / bare to double", "BM_DecodeRaw/signed", "BM_BareDecodeRaw", 1.5},
         {"raw decode, 360M byte-selected / bare to double", "BM_DecodeRaw/byte_select", "BM_BareDecodeRaw", 1.5},
         {"raw decode, 360M linear-scaled / bare to double", "BM_DecodeRaw/linear", "BM_BareDecodeRaw", 1.5},
         {"raw decode, 360M masked and scaled / bare to double", "BM_DecodeRaw/masked", "BM_BareDecodeRaw", 0},
         {"raw decode, 360M through a table / bare to double", "BM_DecodeRaw/table", "BM_BareDecodeRaw", 0},
         {"statistics of 100M samples / bare min, max, mean, deviation", "BM_ComputeStatistics", "BM_BareStatistics",
          1.5},
         {"open a log of 36,000 channels / build their records", "BM_OpenWideLog", "BM_BuildWideInfos", 3.0},
         {"open a log of 36,000 channels, the process's first / build their records", "BM_OpenWideLogFirst",
          "BM_BuildWideInfos"},
         {"open a log of 36,000 channels, the process's first / 1 s", "BM_OpenWideLogFirst", "", 1.0, 1000.0},
         {"1920 distance columns over 1 h at 100 Hz, cold / frame", "BM_TimeSegmentsCold", "", 1.0, bench::kFrameMs},
         {"1920 distance columns over 1 h at 100 Hz, warm / frame", "BM_TimeSegmentsWarm", "", 1.0, bench::kFrameMs}});
    wxEntryCleanup();
    return result;
}
