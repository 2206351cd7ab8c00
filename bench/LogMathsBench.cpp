// The maths machine against bare loops over the same samples, in one run:
// - 'a' * 2 + 'b' / 3 - 1 over two channels of one rate, 64 lanes a run;
// - the same through a variable, which forces one lane a run;
// - the same with 'b' read in a second layer (another log);
// each peer reads the same samples into column arrays through the
// channels' sample reader and computes the expression in a plain loop.
// Built-ins against bare loops over the same column: filter_lp with 51 and
// 501 taps against a plain FIR loop, integrate and prev against plain
// loops. The same expression over 360 million samples streamed from an STF
// log, against a plain loop over the same samples read in chunks.
//   build/bench/log_maths_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "framework/core/Files.h"
#include "framework/core/FilterKernels.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/files/TemporaryFileNamer.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/StfFile.h"
#include "ecu/session/base/StfIds.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathChannel.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Times compiled maths programs, math channels and built-in functions beside hand-written loops
// that pay for the same sample reading. The 10M-sample rows share one log held in memory and built
// on first use, while the 360M-sample rows make samples from their index, write temporary files or
// stream a log written once per run. A maths row prepares its program or channel outside the timed
// part and passes a sum of its results to DoNotOptimize, so the evaluation can't be dropped as
// unused. main sets the scale before any row runs, because the shared logs fix their sizes on
// first use.
double g_scale = 1.0;
// The fraction is cut off and the result never falls below 64, so even a tiny scale leaves one
// full run of 64 lanes. At --scale=0.1, 10e6 becomes 1,000,000.
uint64_t scaled(double n) { return std::max<uint64_t>(64, static_cast<uint64_t>(n * g_scale)); }

// In nanoseconds, the unit of TimeValue's count here: index and time convert by this factor alone,
// and the bare integral divides it by 1e9 to get seconds.
constexpr int64_t kPeriod = 1000000;  // 1 ms

// Samples held in memory, at a fixed period from time 0.
class ColumnChannel : public yev::LogChannel {
public:
    ColumnChannel(yev::LogChannelInfoPtr info, std::vector<double> values)
        : LogChannel(std::move(info), nullptr), m_values(std::move(values)) {}
    // Copies what is left from block.start, up to block.count samples, and sets next to the index
    // after the last one copied. A start at or past the end gives 0 samples and leaves next at the
    // start; testing that first keeps size - first from wrapping round.
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t size = m_values.size(), first = block.start;
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) block.samples[k] = yev::doubleSample(m_values[first + k]);
        next = first + n;
        return n;
    }
    // Rounds down to the sample at or before t and clamps to the last one; the result says whether
    // t lay inside the data. With 10 samples, 2.5 ms gives index 2 and true, while 12 ms gives
    // index 9 and false. Negative times count as 0, and an empty column gives index 0 and false.
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const int64_t i = t.count <= 0 ? 0 : t.count / kPeriod;
        index = std::min<uint64_t>(uint64_t(i), m_values.empty() ? 0 : m_values.size() - 1);
        return uint64_t(i) < m_values.size();
    }
    // Works from the index alone without looking at m_values, so the subclasses that pass an empty
    // column can inherit it as it stands.
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * kPeriod); }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_values.size()) * kPeriod); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    std::vector<double> m_values;
};

// Builds a channel whose values are a sawtooth repeating every 1000 samples: with scale 0.5, index
// 1234 holds 234 * 0.5 = 117. A count of 0 is allowed and gives an empty channel, which the larger
// rows use as a source of a filled-in info to copy.
yev::LogChannelPtr column(const char* name, uint64_t count, double scale) {
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    info->setFlag(yev::LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(yev::LogChannelInfo::OwnData, true);
    info->rate = yev::SampleRate::fromNanoseconds(uint64_t(kPeriod));
    info->sampleCount = count;
    info->interpolation = 1;
    info->name = vorn::String(name);
    std::vector<double> values(count);
    for (uint64_t i = 0; i < count; ++i) values[i] = double(i % 1000) * scale;
    return yev::LogChannelPtr(new ColumnChannel(info, std::move(values)));
}

struct Log {
    yev::LogChannelPtr a, b, b2;
};

// All three columns have the same length, which bareLoop relies on. b2 shares the name "b" with b
// but has half its values, so only the layer a script names decides which of the two it reads.
const Log& log10M() {
    static const Log log = [] {
        const uint64_t n = scaled(10e6);
        return Log{column("a", n, 0.5), column("b", n, 0.25), column("b", n, 0.125)};
    }();
    return log;
}

// Compiles the script and binds its channel names to the shared log. The order of the layers
// matters: main comes first and the other log second, which is where layer(2) finds its 'b'. A
// script that fails to compile or link throws its own text, before any timing starts.
std::unique_ptr<yev::MathProgram> linked(const char* text, bool twoLayers) {
    const Log& log = log10M();
    auto p = std::make_unique<yev::MathProgram>();
    if (!yev::compileMaths(vorn::String(text), *p, nullptr, yev::MathInfoPtr()).ok) throw std::runtime_error(text);
    yev::MathLayerContext main, other;
    main.channels = {log.a, log.b};
    other.channels = {log.b2};
    std::vector<yev::MathLayerContext> layers = {main};
    if (twoLayers) layers.push_back(other);
    if (!p->link(layers)) throw std::runtime_error(text);
    return p;
}

// Evaluates the program over every sample of its time base, as a math
// channel fills its blocks.
double evaluateAll(yev::MathProgram& program, uint32_t lanes) {
    // The program's own time base drives the loop: its reader is moved to sample i before each
    // run, and the run then evaluates count lanes from there. The step must suit the program,
    // which is why the script with a variable is run with a step of 1.
    yev::MathVM vm;
    yev::ChannelSampleReader& base = *program.timeBase()->reader;
    const uint64_t n = base.sampleCount();
    double sum = 0;
    for (uint64_t i = 0; i < n; i += lanes) {
        base.loadBlockFor(i);
        // The last run is cut to what remains: 100,000 samples at 64 lanes make 1,562 full runs
        // and a final one of 32.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(lanes, n - i));
        const yev::MathValueBlock block = vm.run(program, count);
        for (uint32_t k = 0; k < block.count; ++k) sum += block.lanes[k].real();
    }
    return sum;
}

// Copies a whole channel into doubles, one sample at a time. loadBlockFor(0) has to come before
// the first currentValue, and next() follows each value taken. The peers call this inside their
// timed part, so that they too pay for reading the samples and not just for the arithmetic.
void readColumn(const yev::LogChannelPtr& channel, std::vector<double>& out) {
    yev::ChannelSampleReader reader(channel, 256);
    const uint64_t n = reader.sampleCount();
    out.resize(n);
    reader.loadBlockFor(0);
    for (uint64_t i = 0; i < n; ++i) {
        out[i] = reader.currentValue().toDouble();
        reader.next();
    }
}

// The loop runs over a's length and indexes b with it, so b must have at least as many samples as
// a.
double bareLoop(const yev::LogChannelPtr& a, const yev::LogChannelPtr& b) {
    std::vector<double> ca, cb;
    readColumn(a, ca);
    readColumn(b, cb);
    double sum = 0;
    for (std::size_t i = 0; i < ca.size(); ++i) sum += ca[i] * 2 + cb[i] / 3 - 1;
    return sum;
}

void BM_Maths64Lanes(benchmark::State& state) {
    auto p = linked("'a' * 2 + 'b' / 3 - 1", false);
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

// The variable keeps the script to one lane a run, so evaluateAll gets 1 here: loading the block
// and entering the machine are paid for every single sample, which the far higher limit in main's
// table allows for.
void BM_MathsVariable(benchmark::State& state) {
    auto p = linked("$v = 'a' * 2; $v + 'b' / 3 - 1", false);
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 1));
}

void BM_MathsLayer(benchmark::State& state) {
    auto p = linked("'a' * 2 + layer(2) 'b' / 3 - 1", true);
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

void BM_BareExpression(benchmark::State& state) {
    const Log& log = log10M();
    for (auto _ : state) benchmark::DoNotOptimize(bareLoop(log.a, log.b));
}

// Reads b2, the column that layer(2) 'b' resolves to, so both rows of this pair evaluate the same
// numbers.
void BM_BareExpressionTwoLogs(benchmark::State& state) {
    const Log& log = log10M();
    for (auto _ : state) benchmark::DoNotOptimize(bareLoop(log.a, log.b2));
}

// A program over 'a' with the built-in functions.
std::unique_ptr<yev::MathProgram> linkedWithBuiltins(const char* text) {
    const yev::MathInfoPtr catalogue = yev::newBuiltinMathInfo(nullptr);
    auto p = std::make_unique<yev::MathProgram>(catalogue);
    if (!yev::compileMaths(vorn::String(text), *p, nullptr, catalogue).ok) throw std::runtime_error(text);
    yev::MathLayerContext main;
    main.channels = {log10M().a};
    if (!p->link({main})) throw std::runtime_error(text);
    return p;
}

// The low-pass of 10 Hz at the log's 1 kHz, centred, zeros outside.
double bareFir(int taps) {
    std::vector<double> x;
    readColumn(log10M().a, x);
    // The cut-off is given as a fraction of the sample rate: 10 Hz at 1000 Hz is 0.01.
    const vorn::FilterKernel kernel = vorn::FilterKernel::lowPass(taps, 10.0 / 1000.0);
    const int64_t n = int64_t(x.size()), half = taps / 2;
    double sum = 0;
    for (int64_t m = 0; m < n; ++m) {
        double acc = 0;
        for (int64_t j = 0; j < taps; ++j) {
            // Output m is centred on input m: with 51 taps, half is 25 and j runs over inputs m -
            // 25 to m + 25. Inputs before the start or past the end are skipped, which equals
            // padding with zeros. The taps are walked backwards against the input, as a
            // convolution requires. An odd tap count is needed for an exact centre.
            const int64_t i = m - half + j;
            if (i >= 0 && i < n) acc += x[std::size_t(i)] * kernel.taps[std::size_t(taps - 1 - j)];
        }
        sum += acc;
    }
    return sum;
}

void BM_FilterLp51(benchmark::State& state) {
    // The tap count is left to the built-in's default, and the row is set against the 51-tap loop;
    // the 501-tap row passes its count explicitly.
    auto p = linkedWithBuiltins("filter_lp('a', 10)");
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

void BM_FilterLp501(benchmark::State& state) {
    auto p = linkedWithBuiltins("filter_lp('a', 10, 501)");
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

void BM_BareFir51(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bareFir(51));
}

void BM_BareFir501(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bareFir(501));
}

void BM_Integrate(benchmark::State& state) {
    auto p = linkedWithBuiltins("integrate('a')");
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

// The trapezoidal integral with the column's times.
void BM_BareIntegrate(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> x;
        readColumn(log10M().a, x);
        double integral = 0, sum = 0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            // Each step adds the mean of two neighbours times 0.001 s: the first two samples of
            // 'a' are 0 and 0.5, so the first step adds 0.00025. The running integral is summed as
            // well, to match evaluateAll, which adds up every output and not just the last.
            integral += double(kPeriod) / 1e9 * (x[i] + x[i - 1]) * 0.5;
            sum += integral;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_Prev(benchmark::State& state) {
    auto p = linkedWithBuiltins("prev('a')");
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(*p, 64));
}

void BM_BarePrev(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> x;
        readColumn(log10M().a, x);
        double sum = 0;
        // Sums each sample's predecessor. It starts at 1 because sample 0 has none, so the last
        // sample never enters the sum.
        for (std::size_t i = 1; i < x.size(); ++i) sum += x[i - 1];
        benchmark::DoNotOptimize(sum);
    }
}

// ---- math channels ----

// Samples made from their index, so that a channel of hundreds of millions
// of samples needs no memory of its own.
class GeneratedChannel : public ColumnChannel {
public:
    // The base class gets an empty column, so every method that depends on the length has to be
    // overridden here to use m_count; otherwise the channel would report itself empty.
    GeneratedChannel(yev::LogChannelInfoPtr info, uint64_t count) : ColumnChannel(std::move(info), {}), m_count(count) {}
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        const uint32_t n = first >= m_count ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, m_count - first));
        // The value depends only on the index and matches column() with a scale of 0.5, so blocks
        // can be read in any order without shared state.
        for (uint32_t k = 0; k < n; ++k) block.samples[k] = yev::doubleSample(double((first + k) % 1000) * 0.5);
        next = first + n;
        return n;
    }
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const int64_t i = t.count <= 0 ? 0 : t.count / kPeriod;
        index = std::min<uint64_t>(uint64_t(i), m_count ? m_count - 1 : 0);
        return uint64_t(i) < m_count;
    }
    bool hasSamples() override { return m_count != 0; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_count) * kPeriod); }

private:
    uint64_t m_count;
};

// The empty column serves only to get its info filled in. The info is copied before sampleCount is
// changed, since the copied one still says 0 samples.
yev::LogChannelPtr generated(const char* name, uint64_t count) {
    yev::LogChannelPtr base = column(name, 0, 1.0);
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo(*base->info()));
    info->sampleCount = count;
    return yev::LogChannelPtr(new GeneratedChannel(info, count));
}

// Sets the function catalogue and the layer first and compiles last; a script that fails throws
// its own text. A flags value of 0 leaves the info's flags as they are. The rows call detach() on
// the channel when they have finished with it.
vorn::RCPtr<yev::MathChannel> mathChannel(const char* name, const char* script, uint32_t flags,
                                          std::vector<yev::LogChannelPtr> channels) {
    yev::LogChannelInfoPtr d(new yev::LogChannelInfo());
    d->name = vorn::String(name);
    d->script = vorn::String(script);
    if (flags) d->setFlag(flags, true);
    vorn::RCPtr<yev::MathChannel> c(new yev::MathChannel(d, nullptr));
    c->setMathInfo(yev::newBuiltinMathInfo(nullptr));
    yev::MathLayerContext layer;
    layer.channels = std::move(channels);
    c->setLayers({layer}, 0);
    if (!c->compileMaths().ok) throw std::runtime_error(script);
    return c;
}

// Reads [first, first + count) in blocks of 4096, as a plotting thread does.
double readRange(yev::LogChannel& c, uint64_t first, uint64_t count) {
    yev::SampleBlock block;
    block.size(4096, false);
    double sum = 0;
    // Advances by the number of samples returned, not the number asked for, so a short read is
    // simply continued. A read of 0 ends the loop, which keeps a channel shorter than the range
    // from looping forever. A range of 10,000 is asked for as 4096, 4096 and 1808.
    for (uint64_t at = first; at < first + count;) {
        block.start = at;
        block.count = static_cast<uint32_t>(std::min<uint64_t>(4096, first + count - at));
        uint64_t next = 0;
        const uint32_t n = c.readSamples(block, next);
        if (n == 0) break;
        for (uint32_t k = 0; k < n; ++k) sum += yev::sampleAsDouble(block.samples[k]);
        at += n;
    }
    return sum;
}

void BM_MathChannelReadByAnother(benchmark::State& state) {
    const Log& log = log10M();
    // The outer channel finds the inner one by its name, 'inner', in its layer, so each outer
    // sample costs two evaluations. The outer channel is detached first, as it is the one reading
    // the other.
    auto inner = mathChannel("inner", "'a' * 2 + 'b' / 3 - 1", 0, {log.a, log.b});
    auto outer = mathChannel("outer", "'inner' + 1", 0, {yev::LogChannelPtr(inner.get())});
    for (auto _ : state) benchmark::DoNotOptimize(readRange(*outer, 0, outer->sampleCount()));
    outer->detach();
    inner->detach();
}

// The same work split over threads, each reading its share of the channel.
template <int Threads>
void BM_DirectReads(benchmark::State& state) {
    const Log& log = log10M();
    auto m = mathChannel("m", "'a' * 2 + 'b' / 3 - 1", 0, {log.a, log.b});
    const uint64_t n = m->sampleCount();
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // Sized before the threads start, so no element moves while they run; each thread writes
        // only its own slot and needs no lock.
        std::vector<double> sums(Threads);
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&, t] {
                // Neighbouring shares use the same formula for their common border, so they meet
                // without gap or overlap whatever the remainder. Ten samples over 4 threads split
                // into 0-2, 2-5, 5-7 and 7-10, each end excluded.
                const uint64_t first = n * uint64_t(t) / Threads, last = n * uint64_t(t + 1) / Threads;
                sums[std::size_t(t)] = readRange(*m, first, last - first);
            });
        for (auto& t : threads) t.join();
        benchmark::DoNotOptimize(sums.data());
    }
    m->detach();
}

// Resident memory of the whole process, not of one channel, so the callers use only differences
// between two readings. Reads word by word and skips the rest of a line whose key doesn't match; 0
// means the entry was not found.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

uint64_t orderedCount() { return scaled(360e6); }

// The share of a file's pages held in the page cache, in percent.
double residentPercent(const std::string& path) {
    // Mapping the file does not bring its pages in, so the measurement leaves the cache as it
    // found it. An empty file can't be mapped and is left out beforehand. Failures return 0 too,
    // so 0 can also mean that nothing was measured.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    struct stat st {};
    double percent = 0;
    if (::fstat(fd, &st) == 0 && st.st_size > 0) {
        const std::size_t length = std::size_t(st.st_size);
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            const long page = ::sysconf(_SC_PAGESIZE);
            // mincore fills one byte per page, with a partly used last page counted as whole:
            // 10,000 bytes at 4096 a page need 3 entries. Only the lowest bit says whether the
            // page is resident.
            std::vector<unsigned char> pages((length + std::size_t(page) - 1) / std::size_t(page));
            if (::mincore(map, length, pages.data()) == 0)
                percent = 100.0 * double(std::count_if(pages.begin(), pages.end(), [](unsigned char c) { return c & 1; })) /
                          double(pages.size());
            ::munmap(map, length);
        }
    }
    ::close(fd);
    return percent;
}

// Both the cached read and its peer read a file of some gigabytes that was
// just written. Timed as written, the reads measured the disk and the
// kernel's write-back of those bytes as much as the reading, and varied from
// run to run with what else the machine held. So each file is first written
// through to the disk and read once untimed: the timed read then reads warm,
// clean pages in both rows alike, and resident_pct says how many were held.
void settleFile(const std::string& path) {
    // Only the write to disk happens here; the untimed warming read is left to the callers, which
    // do it right after this call. On Linux a read-only descriptor is enough for fdatasync.
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::close(fd);
}

// Notes the path of each sample cache file made while it lives.
class SampleCachePaths {
public:
    SampleCachePaths() {
        // The namer is set for the whole process and captures this, so the object must live until
        // the destructor has cleared it. It names every temporary file but remembers only those
        // with the sample cache prefix, and of these just the newest.
        yev::setTemporaryFileNamer([this](const vorn::String& prefix) {
            const vorn::String path = vorn::GenerateTemporaryFileName(prefix, yev::defaultTemporaryFolder() + L"/");
            if (prefix == vorn::String(L"SampleCache")) m_last = vorn::toNativePath(path);
            return path;
        });
    }
    ~SampleCachePaths() { yev::setTemporaryFileNamer({}); }
    const std::string& last() const { return m_last; }

private:
    std::string m_last;
};

// An ordered channel read whole again after a first read computed every
// sample in order into its cache, which at this size is a temporary file;
// the resident growth covers the reads.
void BM_OrderedCachedToFile(benchmark::State& state) {
    const uint64_t n = orderedCount();
    const yev::LogChannelPtr a = generated("a", n);
    SampleCachePaths paths;
    long growth = 0;
    double computeMs = 0, resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Taken before the channel exists, so the growth includes the channel itself as well as
        // all three reads of it.
        const long before = residentKiB();
        auto m = mathChannel("m", "'a' * 2 - 1", yev::LogChannelInfo::OrderedEvaluation, {a});
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readRange(*m, 0, n));
        computeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        // The steps below need a file path, so a cache held in memory is reported as an error and
        // not timed as if it were on disk. This is checked after the first full read, since that
        // read is what fills the cache.
        if (!m->engine().valueCacheInFile()) state.SkipWithError("the cache is not a file");
        settleFile(paths.last());
        benchmark::DoNotOptimize(readRange(*m, 0, n));
        state.ResumeTiming();
        benchmark::DoNotOptimize(readRange(*m, 0, n));
        state.PauseTiming();
        // Measured while the channel still holds its cache, so before detach().
        resident = residentPercent(paths.last());
        growth = std::max(growth, residentKiB() - before);
        m->detach();
        state.ResumeTiming();
    }
    state.counters["rss_growth_MiB"] = double(growth) / 1024.0;
    state.counters["first_read_ms"] = computeMs;
    state.counters["resident_pct"] = resident;
}

// Samples stored as they travel (9 bytes each) in a file, read with one
// pread a block: the bare read of the bytes a math channel's cache holds.
class FileSampleChannel : public ColumnChannel {
public:
    FileSampleChannel(yev::LogChannelInfoPtr info, const std::string& path, uint64_t count)
        : ColumnChannel(std::move(info), {}), m_fd(::open(path.c_str(), O_RDONLY)), m_count(count) {}
    ~FileSampleChannel() override {
        if (m_fd >= 0) ::close(m_fd);
    }
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        // pread writes straight into the block, so the count is bounded by the room in
        // block.samples as well as by the request and the samples left.
        const uint64_t n = first >= m_count ? 0 : std::min<uint64_t>({block.count, block.samples.size(), m_count - first});
        const ssize_t got = n ? ::pread(m_fd, block.samples.data(), n * sizeof(yev::PackedSample),
                                        off_t(first * sizeof(yev::PackedSample)))
                              : 0;
        // pread may stop in the middle of a sample, and only whole ones count: 100 bytes hold 11
        // samples of 9 bytes. readRange then resumes at the twelfth, re-reading the partial one.
        // An error gives 0 samples and ends the loop.
        const uint32_t whole = got > 0 ? uint32_t(uint64_t(got) / sizeof(yev::PackedSample)) : 0;
        next = first + whole;
        return whole;
    }
    bool hasSamples() override { return m_count != 0; }

private:
    int m_fd;
    uint64_t m_count;
};

// The peer: the same bytes, the channel's samples as its cache holds them,
// in a temporary file settled as the cache file is, read and summed by the
// same readRange.
void BM_ReadSameBytes(benchmark::State& state) {
    const uint64_t count = orderedCount();
    const std::string path = vorn::toNativePath(yev::newTemporaryFile(vorn::String("MathsBench")));
    {
        std::vector<yev::PackedSample> chunk(1 << 16);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        for (uint64_t done = 0; out && done < count;) {
            const std::size_t n = std::size_t(std::min<uint64_t>(chunk.size(), count - done));
            // The same values as 'a' * 2 - 1 over the generated channel: index 3 gives 3 * 0.5 * 2
            // - 1 = 2. The inner scope closes the file and frees the chunk before the file is
            // settled and read.
            for (std::size_t k = 0; k < n; ++k) chunk[k] = yev::doubleSample(double((done + k) % 1000) * 0.5 * 2 - 1);
            std::fwrite(chunk.data(), sizeof(yev::PackedSample), n, out);
            done += n;
        }
        if (out) std::fclose(out);
    }
    {
        yev::LogChannelPtr base = column("bytes", 0, 1.0);
        yev::LogChannelInfoPtr info(new yev::LogChannelInfo(*base->info()));
        info->sampleCount = count;
        FileSampleChannel file(info, path, count);
        settleFile(path);
        benchmark::DoNotOptimize(readRange(file, 0, count));
        for (auto _ : state) benchmark::DoNotOptimize(readRange(file, 0, count));
    }
    state.counters["resident_pct"] = residentPercent(path);
    std::remove(path.c_str());
}

// The bytes alone: the same file read in the same blocks with nothing done
// with them, for the cost of the summing above.
void BM_ReadBytesUnused(benchmark::State& state) {
    const uint64_t bytes = orderedCount() * sizeof(yev::PackedSample);
    const std::string path = vorn::toNativePath(yev::newTemporaryFile(vorn::String("MathsBench")));
    {
        std::vector<char> chunk(1 << 20, 1);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        for (uint64_t done = 0; out && done < bytes; done += chunk.size())
            std::fwrite(chunk.data(), 1, std::min<uint64_t>(chunk.size(), bytes - done), out);
        if (out) std::fclose(out);
    }
    // The size of one readRange block, 4096 packed samples, so the reads are cut up as in the row
    // above. Only the last byte of each piece is used, to give the loop a result that depends on
    // the data.
    std::vector<char> buffer(4096 * sizeof(yev::PackedSample));
    const auto readAll = [&] {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        uint64_t sum = 0;
        while (in) {
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
            if (got == 0) break;
            sum += uint8_t(buffer[got - 1]);
        }
        if (in) std::fclose(in);
        return sum;
    };
    settleFile(path);
    benchmark::DoNotOptimize(readAll());
    for (auto _ : state) benchmark::DoNotOptimize(readAll());
    state.counters["resident_pct"] = residentPercent(path);
    std::remove(path.c_str());
}

// ---- 360 million samples streamed from an STF log ----

class NullHost : public yev::LogDataSourceHost {
public:
    void notifyChannelChanged(yev::LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(yev::LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

// A log of two one-byte channels 'a' and 'b' at 1 ms sharing the samples:
// written once per run, removed at exit.
class StfLogFile {
public:
    static StfLogFile& instance() {
        static StfLogFile file;
        return file;
    }
    const std::string& path() const { return m_path; }
    uint64_t perChannel() const { return m_count; }
    ~StfLogFile() { std::remove(m_path.c_str()); }

private:
    StfLogFile() {
        // Per channel, so the two channels together make the 360 million samples that the rows
        // report.
        m_count = scaled(180e6);
        m_path = vorn::toNativePath(yev::newTemporaryFile(vorn::String("MathsBenchStf")));
        yev::stf::File file;
        file.ensureSession();
        Corvane5::Item logger = file.loggerItem();
        std::vector<uint8_t> bytes(m_count);
        // The remainder by 200 keeps each value within one byte. Both channels store this same
        // buffer, so it is filled only once.
        for (uint64_t i = 0; i < m_count; ++i) bytes[i] = uint8_t(i % 200);
        for (const char* name : {"a", "b"}) {
            namespace ids = vorncom::stf;
            Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
            source.setUtf16(ids::VID_NAME, vorn::String(name));
            Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
            group.setUtf16(ids::VID_NAME, vorn::String(name));
            group.setValue<uint8_t>(ids::VID_RATE_INDEX, 0);
            group.setValue<uint8_t>(ids::VID_NARROW, 1);
            Corvane5::Item data = logger.appendChild(ids::TID_DATA);
            data.setUtf16(ids::VID_NAME, vorn::String(name));
            if (data.setData(bytes) != 0) std::abort();
            Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
            output.setUtf16(ids::VID_NAME, vorn::String(name));
            // The source, rate group, data and output of a channel all carry its name. The output
            // also refers to its source by that name, so the source has to be appended and named
            // first.
            output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
        }
        // One sample per millisecond makes the sample count the duration too: 180 million ms is 50
        // hours, well within 32 bits.
        logger.setValue<uint32_t>(vorncom::stf::VID_TIME_MS, uint32_t(m_count));
        if (file.session()->save(vorn::fromNativePath(m_path)) != 0) std::abort();
    }
    std::string m_path;
    uint64_t m_count = 0;
};

// Lives for the whole process, because every source opened here is given a pointer to it.
NullHost g_stfHost;

vorn::RCPtr<yev::LogDataSourceStf> openStfLog() {
    vorn::RCPtr<yev::LogDataSourceStf> source(new yev::LogDataSourceStf(&g_stfHost, yev::formatSourceServices()));
    // Streaming is chosen before open(). Reading from the file is what these rows are meant to
    // time, and it keeps the samples out of the memory growth they report.
    source->setStreaming(true);
    vorn::String error;
    if (!source->open(vorn::fromNativePath(StfLogFile::instance().path()), &error)) std::abort();
    return source;
}

void BM_MathsFromFile(benchmark::State& state) {
    // Writes the log if this is its first use, so the cost falls outside the timed loop.
    StfLogFile::instance();
    auto source = openStfLog();
    const yev::LogChannelPtr a = source->channelByName(vorn::String("a"));
    const yev::LogChannelPtr b = source->channelByName(vorn::String("b"));
    auto p = std::make_unique<yev::MathProgram>();
    if (!yev::compileMaths(vorn::String("'a' * 2 + 'b' / 3 - 1"), *p, nullptr, yev::MathInfoPtr()).ok) std::abort();
    yev::MathLayerContext main;
    main.channels = {a, b};
    if (!p->link({main})) std::abort();
    long growth = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        benchmark::DoNotOptimize(evaluateAll(*p, 64));
        growth = std::max(growth, residentKiB() - before);
    }
    state.counters["samples"] = double(2 * StfLogFile::instance().perChannel());
    state.counters["rss_growth_MiB"] = double(growth) / 1024.0;
    // The program goes before the log is closed, since its readers work on that log's channels.
    p.reset();
    source->close();
}

// The peer: the same samples read through the sample reader into column
// arrays a chunk at a time (whole columns would not fit), and the same
// expression in a plain loop.
void BM_BareFromFile(benchmark::State& state) {
    StfLogFile::instance();
    auto source = openStfLog();
    constexpr uint64_t kChunk = 1 << 16;
    for (auto _ : state) {
        yev::ChannelSampleReader ra(source->channelByName(vorn::String("a")), 4096);
        yev::ChannelSampleReader rb(source->channelByName(vorn::String("b")), 4096);
        ra.rewind();
        rb.rewind();
        std::vector<double> ca(kChunk), cb(kChunk);
        double sum = 0;
        while (!ra.atEnd()) {
            uint64_t n = 0;
            // Fills one chunk from both readers in step and stops early at the end of either. 180
            // million samples give 2,746 full chunks of 65,536 and a last one of 38,144. The outer
            // loop watches only 'a', which relies on both channels being equally long, as
            // StfLogFile writes them.
            for (; n < kChunk && !ra.atEnd() && !rb.atEnd(); ++n, ra.next(), rb.next()) {
                ca[n] = ra.currentValue().toDouble();
                cb[n] = rb.currentValue().toDouble();
            }
            for (uint64_t i = 0; i < n; ++i) sum += ca[i] * 2 + cb[i] / 3 - 1;
        }
        benchmark::DoNotOptimize(sum);
    }
    source->close();
}

}  // namespace

// One iteration is a full pass over the samples, so repetitions come from the command line. main's
// table finds the rows by their registered names, so a renamed row has to be renamed there too.
BENCHMARK(BM_Maths64Lanes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MathsVariable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MathsLayer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareExpression)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareExpressionTwoLogs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterLp51)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FilterLp501)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareFir51)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareFir501)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Integrate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareIntegrate)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Prev)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BarePrev)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MathChannelReadByAnother)->Unit(benchmark::kMillisecond)->Iterations(1);
// Wall-clock time is needed here: the work runs on other threads while the benchmark's own thread
// mostly waits in join, so its CPU time would say little. Name() replaces the template spelling
// with the plain name used in main's table.
BENCHMARK(BM_DirectReads<1>)->Name("BM_DirectReads1")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DirectReads<4>)->Name("BM_DirectReads4")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DirectReads<8>)->Name("BM_DirectReads8")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DirectReads<16>)->Name("BM_DirectReads16")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OrderedCachedToFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadSameBytes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadBytesUnused)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MathsFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareFromFile)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    // Has to come before the rows run: log10M and StfLogFile take their sizes from g_scale once
    // and keep them for the rest of the process.
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    return bench::runWithRatios(
        n, rest.data(),
        {{"maths 'a'*2+'b'/3-1, 10M samples, 64 lanes / bare loop", "BM_Maths64Lanes", "BM_BareExpression", 3.0},
         {"the same through a $v variable, one lane a run / bare loop", "BM_MathsVariable", "BM_BareExpression", 80.0},
         {"the same with layer(2) over two logs / bare loop", "BM_MathsLayer", "BM_BareExpressionTwoLogs", 4.0},
         {"filter_lp, 51 taps / bare FIR loop", "BM_FilterLp51", "BM_BareFir51", 2.0},
         {"filter_lp, 501 taps / bare FIR loop", "BM_FilterLp501", "BM_BareFir501", 2.0},
         {"integrate / bare loop", "BM_Integrate", "BM_BareIntegrate", 3.0},
         {"prev / bare loop", "BM_Prev", "BM_BarePrev", 3.0},
         {"a math channel read by another / bare loop", "BM_MathChannelReadByAnother", "BM_BareExpression", 3.0},
         // Time over the one-thread time: 8 threads at least 4x as fast.
         {"direct channel reads, 4 threads / 1 thread", "BM_DirectReads4", "BM_DirectReads1", 0},
         {"direct channel reads, 8 threads / 1 thread", "BM_DirectReads8", "BM_DirectReads1", 0.25},
         {"direct channel reads, 16 threads / 1 thread", "BM_DirectReads16", "BM_DirectReads1", 0},
         {"ordered channel, 360M samples, cached read / same bytes", "BM_OrderedCachedToFile", "BM_ReadSameBytes",
          5.0},
         // The same read over the bytes left unused: the sum's share.
         {"ordered channel, 360M samples, cached read / the bytes unused", "BM_OrderedCachedToFile",
          "BM_ReadBytesUnused", 0},
         {"maths over 360M samples streamed from an STF log / bare loop", "BM_MathsFromFile", "BM_BareFromFile",
          4.0}});
}
