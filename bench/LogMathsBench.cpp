// The maths machine against bare loops over the same samples, in one run:
// - 'a' * 2 + 'b' / 3 - 1 over two channels of one rate, 64 lanes a run;
// - the same through a variable, which forces one lane a run;
// - the same with 'b' read in a second layer (another log);
// each peer reads the same samples into column arrays through the
// channels' sample reader and computes the expression in a plain loop.
// Built-ins against bare loops over the same column: filter_lp with 51 and
// 501 taps against a plain FIR loop, integrate and prev against plain
// loops.
//   build/bench/log_maths_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "framework/core/FilterKernels.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(64, static_cast<uint64_t>(n * g_scale)); }

constexpr int64_t kPeriod = 1000000;  // 1 ms

// Samples held in memory, at a fixed period from time 0.
class ColumnChannel : public yev::LogChannel {
public:
    ColumnChannel(yev::LogChannelInfoPtr info, std::vector<double> values)
        : LogChannel(std::move(info), nullptr), m_values(std::move(values)) {}
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t size = m_values.size(), first = block.start;
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) block.samples[k] = yev::doubleSample(m_values[first + k]);
        next = first + n;
        return n;
    }
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const int64_t i = t.count <= 0 ? 0 : t.count / kPeriod;
        index = std::min<uint64_t>(uint64_t(i), m_values.empty() ? 0 : m_values.size() - 1);
        return uint64_t(i) < m_values.size();
    }
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * kPeriod); }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_values.size()) * kPeriod); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    std::vector<double> m_values;
};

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

const Log& log10M() {
    static const Log log = [] {
        const uint64_t n = scaled(10e6);
        return Log{column("a", n, 0.5), column("b", n, 0.25), column("b", n, 0.125)};
    }();
    return log;
}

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
    yev::MathVM vm;
    yev::ChannelSampleReader& base = *program.timeBase()->reader;
    const uint64_t n = base.sampleCount();
    double sum = 0;
    for (uint64_t i = 0; i < n; i += lanes) {
        base.loadBlockFor(i);
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(lanes, n - i));
        const yev::MathValueBlock block = vm.run(program, count);
        for (uint32_t k = 0; k < block.count; ++k) sum += block.lanes[k].real();
    }
    return sum;
}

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

void BM_BareExpressionTwoLogs(benchmark::State& state) {
    const Log& log = log10M();
    for (auto _ : state) benchmark::DoNotOptimize(bareLoop(log.a, log.b2));
}

// A program over 'a' with the built-in functions.
std::unique_ptr<yev::MathProgram> linkedWithBuiltins(const char* text) {
    yev::MathCataloguePtr catalogue(new yev::MathCatalogue());
    for (const yev::BuiltinDescriptor& d : yev::builtinDescriptors())
        catalogue->functions.push_back(yev::MathFunction{vorn::String(d.name), d.argumentCount, d.flags, true, d.operation});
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
    const vorn::FilterKernel kernel = vorn::FilterKernel::lowPass(taps, 10.0 / 1000.0);
    const int64_t n = int64_t(x.size()), half = taps / 2;
    double sum = 0;
    for (int64_t m = 0; m < n; ++m) {
        double acc = 0;
        for (int64_t j = 0; j < taps; ++j) {
            const int64_t i = m - half + j;
            if (i >= 0 && i < n) acc += x[std::size_t(i)] * kernel.taps[std::size_t(taps - 1 - j)];
        }
        sum += acc;
    }
    return sum;
}

void BM_FilterLp51(benchmark::State& state) {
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
        for (std::size_t i = 1; i < x.size(); ++i) sum += x[i - 1];
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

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

int main(int argc, char** argv) {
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
         {"prev / bare loop", "BM_Prev", "BM_BarePrev", 3.0}});
}
