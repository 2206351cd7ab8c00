// Folded maths and the GPS smoothing cursor against their peers, in one run:
// - a 40-instruction program, a third of its operands constant, over 10
//   million samples (64 lanes a run), folded; peer: the same program as
//   compiled, unfolded;
// - the smoothing cursor (w = 5) over a one-hour 10 Hz GPS track of 36,000
//   points; peer: the latitude and longitude read through the sample reader
//   and smoothed by a bare moving-mean loop.
//   build/bench/log_maths_fold_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"
#include "logdata/files/TrackCursors.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathFolding.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Must hold its final value before folding() or track() is first called: each sizes its data once
// and keeps it for the life of the process, so a later change would have no effect.
double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(64, static_cast<uint64_t>(n * g_scale)); }

// Samples held in memory, at a fixed period from time 0.
class ColumnChannel : public yev::LogChannel {
public:
    ColumnChannel(yev::LogChannelInfoPtr info, std::vector<double> values, int64_t period)
        : LogChannel(std::move(info), nullptr), m_values(std::move(values)), m_period(period) {}
    // Copies as much of the requested range as exists and reports where the next read begins. With
    // 100 values, a block starting at 64 and asking for 64 gets n = 36 and next = 100.
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t size = m_values.size(), first = block.start;
        // The test on first comes before the subtraction because both are unsigned: a start past
        // the end would wrap to a huge count instead of giving 0.
        const uint32_t n = first >= size ? 0 : static_cast<uint32_t>(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) block.samples[k] = yev::doubleSample(m_values[first + k]);
        next = first + n;
        return n;
    }
    // Rounds down to the sample at or before t; times at or below zero map to index 0. Past the
    // end the index is still clamped to the last sample, but the result is false. With 64 values
    // and a period of 1,000,000, t = 2,500,000 gives index 2 and true, while t = 64,000,000 gives
    // index 63 and false. An empty column gives 0 and false.
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const int64_t i = t.count <= 0 ? 0 : t.count / m_period;
        index = std::min<uint64_t>(uint64_t(i), m_values.empty() ? 0 : m_values.size() - 1);
        return uint64_t(i) < m_values.size();
    }
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * m_period); }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    // Ends one full period after the time of the last sample, so n samples last n periods.
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_values.size()) * m_period); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    std::vector<double> m_values;
    int64_t m_period;
};

// The period is in nanoseconds: 1,000,000 makes a 1 kHz channel, 100,000,000 a 10 Hz one. The
// channel and its info must agree on it, so both are set from the same argument.
yev::LogChannelPtr column(const char* name, std::vector<double> values, int64_t period) {
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    info->setFlag(yev::LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(yev::LogChannelInfo::OwnData, true);
    info->rate = yev::SampleRate::fromNanoseconds(uint64_t(period));
    // Has to be read before values is moved into the channel below.
    info->sampleCount = values.size();
    info->interpolation = 1;
    info->name = vorn::String(name);
    return yev::LogChannelPtr(new ColumnChannel(info, std::move(values), period));
}

// ---- folding ----

struct Folding {
    std::unique_ptr<yev::MathProgram> program;
    std::vector<yev::MathInstruction> compiled, folded;
};

// The operand is passed as raw bits. A literal hands over the bit pattern of its double; operators
// and the end marker leave it 0.
yev::MathInstruction make(yev::MathOp op, uint64_t bits = 0) {
    yev::MathInstruction in;
    in.opcode = op;
    in.operand.unsignedValue = bits;
    return in;
}

// Built on the first call and shared by both programs, so they run over the same three columns. At
// full scale these hold 30 million doubles, about 240 MB, which is why the vectors are moved into
// the channels.
const Folding& folding() {
    static const Folding f = [] {
        const uint64_t n = scaled(10e6);
        std::vector<double> a(n), b(n), c(n);
        for (uint64_t i = 0; i < n; ++i) {
            a[i] = double(i % 1000) * 0.5;
            b[i] = double(i % 777) * 0.25;
            c[i] = double(i % 333) - 100.0;
        }
        Folding out;
        out.program = std::make_unique<yev::MathProgram>();
        // Compiled only to get a linked program with a, b and c as its inputs; evaluateAll()
        // replaces its code with the hand-built instructions.
        const char* text = "'a' + 'b' + 'c'";
        if (!yev::compileMaths(vorn::String(text), *out.program, nullptr, yev::MathInfoPtr()).ok)
            throw std::runtime_error(text);
        yev::MathLayerContext layer;
        layer.channels = {column("a", std::move(a), 1000000), column("b", std::move(b), 1000000),
                          column("c", std::move(c), 1000000)};
        if (!out.program->link({layer})) throw std::runtime_error(text);
        std::map<std::string, yev::MathInstruction> channels;
        for (const yev::MathChannelInput& input : out.program->channelInputs()) {
            yev::MathInstruction push = make(yev::BoundChannel);
            // Points into the program's own input list, so the instructions are valid only while
            // that program lives and its inputs stay in place. The unique_ptr keeps the program's
            // address the same when Folding is returned.
            push.operand.pointer = &input;
            channels[vorn::toStdString(input.channel->name())] = push;
        }
        // 20 operands (7 of them constant) and 19 operators, as compiled.
        const char* tokens[] = {"a", "2", "*", "b", "+", "c", "4", "/", "-", "a", "3", "1", "+", "*",
                                "+", "b", "c", "*", "b", "+", "-", "a", "b", "-", "2", "2", "*", "/",
                                "+", "c", "a", "*", "+", "b", "8", "/", "-", "c", "+"};
        // Postfix order: operands come before their operator. Only "3 1 +" and "2 2 *" work on
        // constants alone, each giving 4; the other constants meet a channel value. Divisors are
        // all non-zero constants. For sample 0 (a = 0, b = 0, c = -100) the result is 25 - 100 =
        // -75.
        for (const char* t : tokens) {
            const std::string s(t);
            if (channels.count(s)) {
                out.compiled.push_back(channels[s]);
            } else if (s == "+" || s == "-" || s == "*" || s == "/") {
                out.compiled.push_back(make(s == "+" ? yev::Add : s == "-" ? yev::Subtract : s == "*" ? yev::Multiply : yev::Divide));
            } else {
                const double d = std::stod(s);
                uint64_t bits;
                // Copies the bits rather than converting the value: a cast would store the integer
                // 2 for 2.0, not its floating-point pattern.
                std::memcpy(&bits, &d, sizeof bits);
                out.compiled.push_back(make(yev::RealLiteral, bits));
            }
        }
        out.compiled.push_back(make(yev::EndOfProgram));
        if (out.compiled.size() != 40) throw std::runtime_error("the program is not 40 instructions long");
        out.folded = out.compiled;
        yev::MathOptimiser optimiser;
        // The optimiser works in place and returns the new length, so the copy is cut to that
        // length and the compiled list stays intact for the peer.
        out.folded.resize(std::size_t(optimiser.optimise(out.folded.data(), int32_t(out.folded.size()))));
        return out;
    }();
    return f;
}

// Evaluates the code over every sample of the program's time base, as a
// math channel fills its blocks.
double evaluateAll(const std::vector<yev::MathInstruction>& code) {
    // The program is shared, and each call overwrites its code, so two evaluations must not
    // overlap.
    yev::MathProgram& program = *folding().program;
    program.code() = code;
    yev::MathVM vm;
    yev::ChannelSampleReader& base = *program.timeBase()->reader;
    const uint64_t n = base.sampleCount();
    double sum = 0;
    for (uint64_t i = 0; i < n; i += yev::kMathLanes) {
        // run() is given only a count, so the time base has to be moved to sample i first.
        base.loadBlockFor(i);
        // The last run may be short: 100 samples in 64 lanes are taken as 64 and then 36.
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(yev::kMathLanes, n - i));
        const yev::MathValueBlock block = vm.run(program, count);
        for (uint32_t k = 0; k < block.count; ++k) sum += block.lanes[k].real();
    }
    return sum;
}

void BM_FoldedProgram(benchmark::State& state) {
    // Fetched before the timed loop, so building the columns and folding the code are not
    // measured.
    const Folding& f = folding();
    state.counters["instructions"] = double(f.folded.size());
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(f.folded));
}

void BM_UnfoldedProgram(benchmark::State& state) {
    const Folding& f = folding();
    state.counters["instructions"] = double(f.compiled.size());
    for (auto _ : state) benchmark::DoNotOptimize(evaluateAll(f.compiled));
}

// ---- the GPS smoothing cursor ----

constexpr int32_t kHalfWidth = 5;

struct Track {
    std::map<vorn::String, yev::LogChannelPtr> channels;
};

const Track& track() {
    static const Track t = [] {
        const uint64_t n = scaled(36000);  // one hour at 10 Hz
        std::vector<double> lat(n), lon(n);
        for (uint64_t i = 0; i < n; ++i) {
            const double angle = double(i) * 0.001;
            // A slow circle plus a small sawtooth that repeats every 7 points here and every 5 in
            // longitude.
            lat[i] = 0.9 + 1e-4 * std::sin(angle) + 1e-7 * double(i % 7);
            lon[i] = -0.02 + 1e-4 * std::cos(angle) + 1e-7 * double(i % 5);
        }
        Track out;
        out.channels[vorn::String("Lat")] = column("Lat", std::move(lat), 100000000);
        out.channels[vorn::String("Lon")] = column("Lon", std::move(lon), 100000000);
        return out;
    }();
    return t;
}

void BM_SmoothingCursor(benchmark::State& state) {
    const Track& t = track();
    yev::TrackChannelSource source;
    // Capturing t by reference is sound because track() returns a static. An unknown name yields a
    // null channel.
    source.find = [&t](const vorn::String& name) {
        auto it = t.channels.find(name);
        return it == t.channels.end() ? yev::LogChannelPtr() : it->second;
    };
    yev::TrackSettings settings;
    settings.smoothing = true;
    settings.halfWidth = kHalfWidth;
    settings.latitudeChannel = vorn::String("Lat");
    settings.longitudeChannel = vorn::String("Lon");
    for (auto _ : state) {
        // A new cursor for each pass, since the loop below runs it to its end; its set-up is
        // therefore part of the time.
        yev::TrackSmoothingCursor cursor;
        cursor.init(source, settings, nullptr);
        double sum = 0;
        std::vector<yev::TrackPoint> points;
        while (cursor.advance()) {
            cursor.takeOutput(points);
            for (const yev::TrackPoint& p : points) sum += p.latitude + p.longitude;
            // The vector is reused between batches; emptying it keeps points already summed from
            // being counted again.
            points.clear();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void readColumn(const yev::LogChannelPtr& channel, std::vector<double>& out) {
    yev::ChannelSampleReader reader(channel, 256);
    const uint64_t n = reader.sampleCount();
    out.resize(n);
    // The first block must be loaded before currentValue() is read; next() then steps through the
    // rest.
    reader.loadBlockFor(0);
    for (uint64_t i = 0; i < n; ++i) {
        out[i] = reader.currentValue().toDouble();
        reader.next();
    }
}

void BM_BareMovingMean(benchmark::State& state) {
    const Track& t = track();
    // Five points either side plus the centre: 11 points.
    const std::size_t window = 2 * kHalfWidth + 1;
    for (auto _ : state) {
        std::vector<double> lat, lon;
        readColumn(t.channels.at(vorn::String("Lat")), lat);
        readColumn(t.channels.at(vorn::String("Lon")), lon);
        double sumLat = 0, sumLon = 0, sum = 0;
        for (std::size_t i = 0; i < lat.size(); ++i) {
            sumLat += lat[i];
            sumLon += lon[i];
            // Running sums make the cost per point independent of the width. The window trails the
            // point: at i = 11 the value at 0 drops out, leaving 1 to 11.
            if (i >= window) {
                sumLat -= lat[i - window];
                sumLon -= lon[i - window];
            }
            // Until the window is full, divides by the points seen so far: 1 at i = 0, 11 from i =
            // 10 on.
            const double count = double(std::min(i + 1, window));
            sum += sumLat / count + sumLon / count;
        }
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

// One iteration is already a pass over every sample, so the count is fixed rather than left to the
// library.
BENCHMARK(BM_FoldedProgram)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UnfoldedProgram)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmoothingCursor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMovingMean)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Takes --scale out of the arguments and sets g_scale before any benchmark builds its data;
    // the rest go on to the benchmark run.
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    return bench::runWithRatios(
        n, rest.data(),
        {{"40-instruction maths, a third constant, 10M samples, folded / unfolded", "BM_FoldedProgram",
          "BM_UnfoldedProgram", 1.0},
         {"GPS smoothing cursor, 36,000 points, w = 5 / bare moving mean", "BM_SmoothingCursor", "BM_BareMovingMean",
          2.0}});
}
