// STF logs against the store library and plain reads of the same files, in
// one run (the files are generated once per run in a temporary folder):
// - opening a log of about 170 MB with 36,000 outputs as a data source, its
//   channel set built with every channel, against the store library's own
//   walk over the document's items (each item's name read, no sample block);
// - reading 100 channels x 1 kHz x 1 h (360 million one-byte samples)
//   through the sample reader into plain doubles, streamed and activated,
//   against reading the file's bytes with pread in 1 MiB pieces; the
//   activated run holds three such logs and reports the resident memory
//   (counter "rss_mb");
//   and against the floor of that read: the same pread, each byte widened
//   into a double a block at a time and summed by the same sink;
// - readers on 1, 2, 8, 16 and 64 threads, each reading its own channel of one
//   streamed log: the time of N threads over the time of one thread reading
//   one channel (at most 2 for 8 threads means at least 4 times the rate).
//   build/bench/stf_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies the sizes: the outputs of the open and the samples of
// the read (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/StfFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace ids = vorncom::stf;

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

constexpr uint32_t kReadChannels = 100;
constexpr uint32_t kBlock = 4096;

class NullHost : public yev::LogDataSourceHost {
public:
    void notifyChannelChanged(yev::LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(yev::LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

// A QF7 log of one-byte channels "C<n>", each with its source, rate group,
// data block and output. rateIndex 0 is 1 ms, 3 is 10 ms.
void writeLog(const std::string& path, uint32_t channels, uint64_t samples, int rateIndex, uint32_t runTimeMs) {
    yev::stf::File file;
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    std::vector<uint8_t> bytes(samples);
    for (uint32_t c = 0; c < channels; ++c) {
        const vorn::String name = vorn::String("C") + vorn::String::number(c);
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, name);
        Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
        group.setUtf16(ids::VID_NAME, name);
        group.setValue<uint8_t>(ids::VID_RATE_INDEX, uint8_t(rateIndex));
        group.setValue<uint8_t>(ids::VID_NARROW, 1);
        for (uint64_t i = 0; i < samples; ++i) bytes[i] = uint8_t(i + c);
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, name);
        if (data.setData(bytes) != 0) std::abort();
        Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
        output.setUtf16(ids::VID_NAME, name);
        output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
    }
    logger.setValue<uint32_t>(ids::VID_TIME_MS, runTimeMs);
    if (file.session()->save(vorn::fromNativePath(path)) != 0) std::abort();
}

// The generated files, removed with their folder at exit.
class BenchFiles {
public:
    static BenchFiles& instance() {
        static BenchFiles files;
        return files;
    }
    // 36,000 outputs of 2,360 samples at 10 ms: about 170 MB.
    const std::string& wide() {
        if (m_wide.empty()) {
            m_wideChannels = uint32_t(scaled(36000));
            m_wide = m_folder + "/wide.stf";
            writeLog(m_wide, m_wideChannels, 4720, 3, 47200);
            bench::settlePageCache(m_wide);
        }
        return m_wide;
    }
    uint32_t wideChannels() const { return m_wideChannels; }
    // 100 channels x 1 kHz x 1 h.
    const std::string& long_() {
        if (m_long.empty()) {
            m_samples = scaled(3.6e6);
            m_long = m_folder + "/long.stf";
            writeLog(m_long, kReadChannels, m_samples, 0, uint32_t(m_samples));
            bench::settlePageCache(m_long);
        }
        return m_long;
    }
    uint64_t samples() const { return m_samples; }

    ~BenchFiles() {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

private:
    BenchFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "calvix-stf-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_folder = pattern;
    }
    std::string m_folder, m_wide, m_long;
    uint32_t m_wideChannels = 0;
    uint64_t m_samples = 0;
};

NullHost g_host;

vorn::RCPtr<yev::LogDataSourceStf> openSource(const std::string& path) {
    vorn::RCPtr<yev::LogDataSourceStf> source(new yev::LogDataSourceStf(&g_host, yev::formatSourceServices()));
    source->setStreaming(true);
    vorn::String error;
    if (!source->open(vorn::fromNativePath(path), &error)) std::abort();
    return source;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_StfOpen(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().wide();
    for (auto _ : state) {
        auto source = openSource(path);
        std::vector<vorn::String> names;
        source->channelNames(names);
        // The three internal channels and every output.
        if (names.size() < BenchFiles::instance().wideChannels()) state.SkipWithError("channels missing");
        // Closing is not opening: the store's teardown and the channels'
        // release stay out of the time, as the walk's session does.
        state.PauseTiming();
        source->close();
        source = nullptr;
        state.ResumeTiming();
    }
}

void BM_StoreWalk(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().wide();
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<Corvane5::LegacySession>();
        state.ResumeTiming();
        if (session->open(vorn::fromNativePath(path), QX5_FILE_KEEP_IN_SOURCE) != 0) std::abort();
        const Corvane5::Item logger = session->root().firstChild(25);
        size_t named = 0;
        for (const uint16_t tid : logger.childTypes())
            for (const Corvane5::Item& item : logger.children(tid)) named += item.getUtf16(ids::VID_NAME).size();
        benchmark::DoNotOptimize(named);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

// Every channel read to its end through its sample reader, a block at a
// time each into plain doubles, as a view of all of them reads (the trace
// plot's pass over a fixed-rate column).
uint64_t readAll(yev::LogDataSourceStf& source, double& sum) {
    std::vector<std::unique_ptr<yev::ChannelSampleReader>> readers;
    for (uint32_t c = 0; c < kReadChannels; ++c) {
        readers.push_back(std::make_unique<yev::ChannelSampleReader>(
            source.channelByName(vorn::String("C") + vorn::String::number(c)), kBlock));
        readers.back()->rewind();
    }
    std::vector<double> values(kBlock);
    uint64_t samples = 0;
    bool more = true;
    while (more) {
        more = false;
        for (auto& reader : readers) {
            if (reader->atEnd()) continue;
            const std::size_t n = reader->readValues(reader->position(), kBlock, values.data());
            sum += bench::sumOf(values.data(), n);
            samples += n;
            more = more || !reader->atEnd();
        }
    }
    return samples;
}

void BM_StfReadStreamed(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().long_();
    for (auto _ : state) {
        auto source = openSource(path);
        double sum = 0;
        const uint64_t samples = readAll(*source, sum);
        benchmark::DoNotOptimize(sum);
        state.counters["samples"] = double(samples);
        if (samples != BenchFiles::instance().samples() * kReadChannels) state.SkipWithError("samples missing");
        state.PauseTiming();
        source->close();
        state.ResumeTiming();
    }
}

void BM_StfReadActivated(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().long_();
    for (auto _ : state) {
        std::vector<vorn::RCPtr<yev::LogDataSourceStf>> logs;
        for (int k = 0; k < 3; ++k) {
            logs.push_back(openSource(path));
            logs.back()->setActivation(true);
        }
        double sum = 0;
        uint64_t samples = 0;
        for (auto& log : logs) samples += readAll(*log, sum);
        benchmark::DoNotOptimize(sum);
        state.counters["rss_mb"] = residentMb();
        state.counters["cached_mb"] = double(yev::StfCacheBudget::instance().used()) / (1024.0 * 1024.0);
        if (samples != 3 * BenchFiles::instance().samples() * kReadChannels) state.SkipWithError("samples missing");
        state.PauseTiming();
        for (auto& log : logs) log->close();
        state.ResumeTiming();
    }
}

// The file's bytes with pread in pieces of the buffer's size, each piece
// handed to take with its length.
template <class Take>
void readPieces(const std::string& path, std::vector<uint8_t>& buffer, Take&& take) {
    const uint64_t size = std::filesystem::file_size(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    for (uint64_t at = 0; at < size; at += buffer.size()) {
        const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
        if (n <= 0) break;
        take(std::size_t(n));
    }
    ::close(fd);
}

void BM_BareRead(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().long_();
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        uint64_t sum = 0;
        readPieces(path, buffer, [&](std::size_t n) {
            for (std::size_t k = 0; k < n; k += 64) sum += buffer[k];
        });
        benchmark::DoNotOptimize(sum);
    }
}

// The floor's widening at the processor's best, as the sample reader's is.
void widenLoop(const uint8_t* in, std::size_t n, double* out) {
    for (std::size_t j = 0; j < n; ++j) out[j] = double(in[j]);
}
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target("avx512f,avx512bw,avx512vl,prefer-vector-width=512"))) void widenWide(const uint8_t* in,
                                                                                            std::size_t n,
                                                                                            double* out) {
    for (std::size_t j = 0; j < n; ++j) out[j] = double(in[j]);
}
void widen(const uint8_t* in, std::size_t n, double* out) {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vl");
    if (wide)
        widenWide(in, n, out);
    else
        widenLoop(in, n, out);
}
#else
void widen(const uint8_t* in, std::size_t n, double* out) { widenLoop(in, n, out); }
#endif

void BM_BareDecode(benchmark::State& state) {
    const std::string& path = BenchFiles::instance().long_();
    std::vector<uint8_t> buffer(1 << 20);
    std::vector<double> values(kBlock);
    for (auto _ : state) {
        double sum = 0;
        readPieces(path, buffer, [&](std::size_t n) {
            for (std::size_t k = 0; k < n; k += kBlock) {
                const std::size_t m = std::min<std::size_t>(kBlock, n - k);
                widen(buffer.data() + k, m, values.data());
                sum += bench::sumOf(values.data(), m);
            }
        });
        benchmark::DoNotOptimize(sum);
    }
}

// N threads, each reading one channel of its own to the end.
template <int Threads>
void BM_StfThreads(benchmark::State& state) {
    const int threads = Threads;
    const std::string& path = BenchFiles::instance().long_();
    auto source = openSource(path);
    for (auto _ : state) {
        std::vector<std::thread> workers;
        std::vector<double> sums(size_t(threads), 0.0);
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                yev::ChannelSampleReader reader(
                    source->channelByName(vorn::String("C") + vorn::String::number(uint32_t(t) % kReadChannels)),
                    kBlock);
                reader.rewind();
                double sum = 0;
                for (; !reader.atEnd(); reader.next()) sum += reader.currentValue().toDouble();
                sums[size_t(t)] = sum;
            });
        for (auto& w : workers) w.join();
        benchmark::DoNotOptimize(sums.data());
    }
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    source->close();
}

BENCHMARK(BM_StfOpen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StoreWalk)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StfReadStreamed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StfReadActivated)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StfThreads<1>)->Name("BM_StfThreads1")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StfThreads<2>)->Name("BM_StfThreads2")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StfThreads<8>)->Name("BM_StfThreads8")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StfThreads<16>)->Name("BM_StfThreads16")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StfThreads<64>)->Name("BM_StfThreads64")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    return bench::runWithRatios(
        n, rest.data(),
        {{"STF open, 36,000 outputs, channel set / store walk", "BM_StfOpen", "BM_StoreWalk", 3.0},
         {"STF read, 100 ch x 1 kHz x 1 h, streamed / pread", "BM_StfReadStreamed", "BM_BareRead", 3.0},
         {"STF read, streamed / pread widened into doubles and summed", "BM_StfReadStreamed", "BM_BareDecode", 0},
         {"STF read, three logs activated / pread of one", "BM_StfReadActivated", "BM_BareRead", 0},
         {"STF readers, 2 threads / 1 thread", "BM_StfThreads2", "BM_StfThreads1", 0},
         {"STF readers, 8 threads / 1 thread (8x the work)", "BM_StfThreads8", "BM_StfThreads1", 2.0},
         {"STF readers, 16 threads / 1 thread", "BM_StfThreads16", "BM_StfThreads1", 0},
         {"STF readers, 64 threads / 1 thread", "BM_StfThreads64", "BM_StfThreads1", 0}});
}
