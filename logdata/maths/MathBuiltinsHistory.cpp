// The built-ins that need their arguments at other samples: the previous
// value, changes, values at a sample or a time, derivatives, integrals and
// the removal of clicks. They re-run the call's argument code there and
// keep what they computed in the call's state, so that a channel read from
// start to end costs about one extra evaluation per sample.

#include "logdata/maths/MathBuiltinOps.h"
#include "logdata/maths/MathBuiltinSupport.h"
#include "logdata/maths/MathCallState.h"
#include "logdata/maths/MathMessages.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace yev::builtin {

namespace {

using mathtext::decimal;
using mathtext::fill;

// The checkpoint store holds 64-bit words, so a double travels as its bit pattern. memcpy is used
// because reading it through a cast pointer would be undefined. realOf is the inverse.
uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

double realOf(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The counts are subtracted as integers and only the difference becomes a double, so short
// intervals late in a long log keep their precision. Counts 2000000000 and 3500000000 give 1.5.
double secondsBetween(TimeValue a, TimeValue b) { return static_cast<double>(b.count - a.count) / 1e9; }

// Each cache is sized for the time base on first use, only by the
// functions that use it: the value cache of a long log lives in a file.
void sizeSamples(MathVM& vm, MathCallState& state) {
    if (state.sized) return;
    state.samples.reserve(vm.sampleCount());
    state.sized = true;
}

void sizeCheckpoints(MathVM& vm, MathCallState& state) {
    if (state.checkpointsSized) return;
    state.checkpoints.reserve(vm.sampleCount());
    state.checkpointsSized = true;
}

bool checkpoint(const MathCallState& state, int64_t index, double& value) {
    uint64_t bits = 0;
    if (!state.checkpoints.get(index, bits)) return false;
    value = realOf(bits);
    return true;
}

void storeCheckpoint(MathCallState& state, int64_t index, double value) {
    // Only indices divisible by 128 are kept (0, 128, 256), so callers can offer every sample
    // without a test. The number is an integral for the integrators but the argument's value for
    // declick.
    if ((index & 127) == 0) state.checkpoints.put(bitsOf(value), index);
}

// The value of the first argument at sample j: from the sample cache, or
// a probe whose value the cache keeps.
bool previousValue(MathVM& vm, MathCallState& state, uint64_t j, double& out) {
    PackedSample s;
    if (state.samples.readOne(int64_t(j), s)) {
        out = valueOfSample(s).kind == Real ? valueOfSample(s).real() : double(valueOfSample(s).integer());
        return true;
    }
    if (!probeReal(vm, j, 0, out)) return false;
    state.samples.write(int64_t(j), sampleOfValue(MathValue::ofReal(out)));
    return true;
}

// The absolute value of the low 32 bits, in 64 bits so the most negative
// has one.
int64_t lowMagnitude(const MathValue& v) { return std::llabs(int64_t(int32_t(uint32_t(v.bits)))); }

// How one interval adds to the integral. With values 2 then 4, half a second apart, Trapezoid adds
// 0.5 * (4 + 2) * 0.5 = 1.5, Later adds 0.5 * 4 = 2, and Sum adds 4 whatever the time between.
enum class Step { Trapezoid, Later, Sum };
// What sets the integral back to 0: nothing, a true second argument, or the start of a lap.
enum class Reset { None, Argument, Lap };

double stepped(Step kind, double integral, double before, TimeValue tBefore, double value, TimeValue t) {
    // Time must advance strictly. Two samples of equal time end in this error even for Sum, which
    // makes no use of the interval.
    if (t.count <= tBefore.count) throw MathVMException("Integration time ordering error.");
    switch (kind) {
    case Step::Trapezoid: return integral + secondsBetween(tBefore, t) * (value + before) * 0.5;
    case Step::Later: return integral + secondsBetween(tBefore, t) * value;
    default: return integral + value;
    }
}

// Carries an integral from sample w (value vw, integral iw) on to the
// sample before `to`, re-running the argument code 64 samples at a time and
// keeping a checkpoint every 128 samples. vw is unknown when known is false:
// the first chunk then starts at w itself.
bool integrateForward(MathVM& vm, MathCallState& state, Step kind, Reset reset, uint64_t w, bool known, double vw,
                      double iw, uint64_t to, double& integral, double& last, TimeValue& lastTime) {
    const uint32_t count = callArguments(vm);
    // These three start as the state at w. If w is known and lies just before `to`, the loop does
    // not run and they go back unchanged, which makes reading in order cheap.
    integral = iw;
    last = vw;
    lastTime = vm.timeOfSample(w);
    uint64_t j = known ? w + 1 : w;
    while (j < to) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(kMathLanes, to - j));
        const uint32_t depth = vm.depth();
        if (!vm.probe(j, chunk)) return false;
        MathValueBlock& values = arg(vm, count, 0);
        vm.castF64(values);
        bool resets[kMathLanes] = {};
        if (reset == Reset::Argument) {
            MathValueBlock& r = arg(vm, count, 1);
            vm.castBool(r);
            for (uint32_t l = 0; l < chunk && l < r.count; ++l) resets[l] = r.lanes[l].bits != 0;
        }
        double v[kMathLanes];
        for (uint32_t l = 0; l < chunk; ++l) v[l] = values.lanes[l].real();
        vm.popTo(depth);
        if (reset == Reset::Lap) {
            // isLapStart takes a lane counted from the machine's position, so the machine first
            // moves to the chunk's start.
            vm.returnTo(j);
            for (uint32_t l = 0; l < chunk; ++l) resets[l] = vm.isLapStart(l);
        }
        for (uint32_t l = 0; l < chunk; ++l) {
            const uint64_t s = j + l;
            const TimeValue t = vm.timeOfSample(s);
            // Only possible when w was unknown, as j otherwise starts past w. No step is taken
            // into w, since iw already counts everything up to it.
            if (s == w) {
                // The start: its integral is known, its value was not.
                if (resets[l]) integral = 0.0;
            } else if (resets[l]) {
                integral = 0.0;
            } else {
                integral = stepped(kind, integral, last, lastTime, v[l], t);
            }
            last = v[l];
            lastTime = t;
            storeCheckpoint(state, int64_t(s), integral);
        }
        j += chunk;
    }
    return true;
}

// The integral at sample i with argument value x and time t: from a
// checkpoint, or carried on from the nearest known sample before it.
bool integralAt(MathVM& vm, MathCallState& state, Step kind, Reset reset, uint64_t i, double x, TimeValue t,
                double& out) {
    // Sources are tried from the cheapest on: a checkpoint at i, the integral just before it in
    // slot B, an earlier checkpoint, and failing these sample 0 with integral 0. With a checkpoint
    // at 256 and no use from the slots, i = 300 re-runs samples 256 to 299 in one chunk of 44,
    // then steps to 300.
    if (checkpoint(state, int64_t(i), out)) return true;
    if (i == 0) {
        out = 0.0;
        storeCheckpoint(state, 0, out);
        return true;
    }
    uint64_t w = 0;
    double iw = 0.0;
    if (state.slotB == int64_t(i) - 1) {
        w = i - 1;
        iw = state.valueB;
    } else {
        const int64_t c = state.checkpoints.lastBefore(int64_t(i) + 1);
        if (c >= 0 && checkpoint(state, c, iw)) {
            w = uint64_t(c);
        } else {
            w = 0;
            iw = 0.0;
            storeCheckpoint(state, 0, 0.0);
        }
    }
    // The integral at w is not enough, as the next step also needs the argument there. Slot A has
    // it only if w was the last sample the integrator finished; otherwise integrateForward
    // evaluates w again.
    const bool known = state.slotA == int64_t(w);
    double integral = 0, last = 0;
    TimeValue lastTime;
    if (!integrateForward(vm, state, kind, reset, w, known, known ? state.valueA : 0.0, iw, i, integral, last, lastTime))
        return false;
    out = stepped(kind, integral, last, lastTime, x, t);
    return true;
}

// Integrates the block lane by lane, writing each result over the argument. Lane 0 connects to
// earlier samples through integralAt; without resets the others step on from the lane before.
// After each lane the slots hold its value and integral, so a block that follows directly, or the
// next lane when resets are in play, continues without another probe.
bool integrator(MathVM& vm, Step kind, Reset reset) {
    const uint32_t count = callArguments(vm);
    MathValueBlock& values = arg(vm, count, 0);
    vm.castF64(values);
    MathCallState& state = vm.callState();
    sizeCheckpoints(vm, state);
    PositionScope position(vm);
    const uint64_t first = position.first();
    const uint32_t n = values.count;
    bool resets[kMathLanes] = {};
    if (reset == Reset::Argument) {
        MathValueBlock& r = arg(vm, count, 1);
        vm.castBool(r);
        for (uint32_t k = 0; k < n && k < r.count; ++k) resets[k] = r.lanes[k].bits != 0;
    } else if (reset == Reset::Lap) {
        for (uint32_t k = 0; k < n; ++k) resets[k] = vm.isLapStart(k);
    }
    // Values and times are taken first: results overwrite the lanes below, while the step into
    // lane k still needs the argument of lane k - 1.
    double x[kMathLanes];
    TimeValue t[kMathLanes];
    for (uint32_t k = 0; k < n; ++k) {
        x[k] = values.lanes[k].real();
        t[k] = vm.laneTime(k);
    }
    double integral = 0.0;
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t i = first + k;
        // The reset sample itself reads 0, but its value still enters the next trapezoid as the
        // earlier side.
        if (resets[k]) {
            integral = 0.0;
        } else if (k == 0 || reset != Reset::None) {
            if (!integralAt(vm, state, kind, reset, i, x[k], t[k], integral)) return false;
        } else {
            integral = stepped(kind, integral, x[k - 1], t[k - 1], x[k], t[k]);
        }
        storeCheckpoint(state, int64_t(i), integral);
        values.lanes[k] = MathValue::ofReal(integral);
        state.slotA = int64_t(i);
        state.valueA = x[k];
        state.slotB = int64_t(i);
        state.valueB = integral;
    }
    return finish(vm, count);
}

// Subtracts from each lane the value one sample before. Only lane 0 looks outside the block, so a
// block costs at most one probe. Values 3, 5, 4 at the start of the log give 0, 2, -1, or 0, 2, 1
// with magnitude.
bool change(MathVM& vm, bool magnitude) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    MathCallState& state = vm.callState();
    sizeSamples(vm, state);
    PositionScope position(vm);
    double x[kMathLanes];
    for (uint32_t k = 0; k < b.count; ++k) x[k] = b.lanes[k].real();
    for (uint32_t k = 0; k < b.count; ++k) {
        double d = 0;
        if (k > 0) {
            d = x[k] - x[k - 1];
        } else if (position.first() > 0) {
            double before = 0;
            if (!previousValue(vm, state, position.first() - 1, before)) return false;
            d = x[0] - before;
        } else {
            // Not a plain 0: NaN or an infinity minus itself is NaN, so such a first value still
            // shows in the result.
            d = x[0] - x[0];
        }
        b.lanes[k] = MathValue::ofReal(magnitude ? std::fabs(d) : d);
    }
    return true;
}

// Averages the slopes between neighbouring samples from w before to w after the sample; w is 2
// unless given. At sample 10 that spans 8 to 12, four slopes. A window of 0 still reaches one
// sample back and gives the single slope into the sample. Near the ends of the log fewer slopes
// are averaged, and none at all gives 0.
bool derivativeOf(MathVM& vm, bool windowed) {
    int64_t windows[kMathLanes];
    std::fill(windows, windows + kMathLanes, 2);
    if (windowed) {
        MathValueBlock& w = vm.top();
        vm.castInt(w);
        for (uint32_t k = 0; k < w.count; ++k) windows[k] = lowMagnitude(w.lanes[k]);
        vm.pop();
    }
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    MathCallState& state = vm.callState();
    sizeSamples(vm, state);
    PositionScope position(vm);
    const uint64_t first = position.first();
    double x[kMathLanes];
    for (uint32_t k = 0; k < b.count; ++k) x[k] = b.lanes[k].real();
    for (uint32_t k = 0; k < b.count; ++k) {
        // Lane times count from the machine's position, which the work on the lane before has
        // moved.
        vm.returnTo(first);
        const uint64_t i = first + k;
        const TimeValue t = vm.laneLayerTime(k);
        const int64_t w = windows[k];
        const int64_t back = std::max<int64_t>(w, 1);
        const uint64_t s = int64_t(i) - back < 0 ? 0 : i - uint64_t(back);
        vm.returnTo(s);
        TimeValue before = vm.laneLayerTime(0);
        double vBefore = 0;
        if (!previousValue(vm, state, s, vBefore)) return false;
        double sum = 0;
        uint32_t slopes = 0;
        for (uint64_t j = s + 1; j <= i + uint64_t(w); ++j) {
            double v = 0;
            TimeValue tj;
            if (j == i) {
                v = x[k];
                tj = t;
            } else {
                // When the machine cannot move to j, the window ends early with the slopes found
                // so far.
                if (!vm.setPosition(j)) break;
                tj = vm.laneLayerTime(0);
                if (!previousValue(vm, state, j, v)) return false;
            }
            sum += (v - vBefore) / secondsBetween(before, tj);
            ++slopes;
            vBefore = v;
            before = tj;
        }
        b.lanes[k] = MathValue::ofReal(slopes ? sum / slopes : 0.0);
    }
    return true;
}

// One step of the edge searches of declick: the difference from the value
// before to the value after, steep when at least the threshold.
struct Edge {
    int64_t position = -1;
    double value = 0;
    bool up = false;
};

// Goes back from position `from` with `after` the value after it; the first
// steep step sets the edge, steep steps the same way move it back, a steep
// step the other way or a non-steep change ends the search.
Edge leadingEdge(const std::vector<double>& window, int64_t from, double after, double threshold) {
    // The edge marks the last sample before the jump, not the first one after it. In 1, 1, 9 with
    // threshold 5, searched back from the 9, it is position 1, value 1, up. Until an edge is
    // found, small changes do not end the search.
    Edge edge;
    for (int64_t p = from; p >= 0; --p) {
        const double d = after - window[std::size_t(p)];
        const bool steep = std::fabs(d) >= threshold;
        if (edge.position < 0) {
            if (steep) edge = Edge{p, window[std::size_t(p)], d > 0};
        } else if (steep) {
            if ((d > 0) != edge.up) break;
            edge.position = p;
            edge.value = window[std::size_t(p)];
        } else if (d != 0.0) {
            break;
        }
        after = window[std::size_t(p)];
    }
    return edge;
}

double interpolated(TimeValue t, TimeValue ta, double a, TimeValue tb, double b) {
    // Two anchors at one time would divide by zero, so the first value is taken. Otherwise a line
    // joins them: 10 at 1 s and 20 at 3 s give 15 at 2 s.
    if (tb.count == ta.count) return a;
    return double(t.count - ta.count) / double(tb.count - ta.count) * (b - a) + a;
}

// The window reaches two widths either way, so this limit allows up to 4194305 values, about 32
// MiB of doubles.
constexpr int64_t kMaxDeclickWidth = 1048576;

}  // namespace

bool integrate(MathVM& vm) { return integrator(vm, Step::Trapezoid, Reset::None); }
bool integrateReset(MathVM& vm) { return integrator(vm, Step::Trapezoid, Reset::Argument); }
bool integrateLap(MathVM& vm) { return integrator(vm, Step::Trapezoid, Reset::Lap); }
bool integrateAdd(MathVM& vm) { return integrator(vm, Step::Later, Reset::None); }
bool integrateSum(MathVM& vm) { return integrator(vm, Step::Sum, Reset::None); }
bool derivative(MathVM& vm) { return derivativeOf(vm, false); }
bool derivativeWindow(MathVM& vm) { return derivativeOf(vm, true); }
bool delta(MathVM& vm) { return change(vm, false); }
bool absDelta(MathVM& vm) { return change(vm, true); }

// Shifts the block by one lane, so that 7, 8, 9 becomes p, 7, 8. p comes from a probe of the
// sample before the block, or is a real 0 at the start of the log. The lanes are resolved but not
// cast, so integers stay integers.
bool prevOf(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.resolve(b);
    const MathValueBlock copy = b;
    PositionScope position(vm);
    if (b.count == 0) return true;
    if (position.first() == 0) {
        b.lanes[0] = MathValue::ofReal(0.0);
    } else {
        const uint32_t depth = vm.depth();
        if (!vm.probe(position.first() - 1, 1)) return false;
        MathValueBlock& there = vm.top();
        vm.resolve(there);
        const MathValue v = there.lanes[0];
        vm.popTo(depth);
        b.lanes[0] = v;
    }
    for (uint32_t k = 1; k < b.count; ++k) b.lanes[k] = copy.lanes[k - 1];
    // Lane 0 comes from elsewhere and may differ in kind from the others, so the flag is worked
    // out again.
    b.uniform = true;
    vm.recomputeUniform(b);
    return true;
}

// Gives the whole program's own result at the sample before, as a real, and 0 at sample 0. It
// looks in slot A, then in the sample cache, and only then evaluates the program at the samples
// still missing.
bool prev(MathVM& vm) {
    MathCallState& state = vm.callState();
    sizeSamples(vm, state);
    PositionScope position(vm);
    const uint64_t first = position.first();
    const uint32_t n = vm.laneCount();
    MathValueBlock& out = vm.pushEmpty();
    for (uint32_t k = 0; k < n; ++k) {
        const uint64_t i = first + k;
        double value = 0.0;
        PackedSample stored;
        if (i == 0) {
            value = 0.0;
        } else if (state.slotA == int64_t(i) - 1) {
            value = state.valueA;
        } else if (state.samples.readOne(int64_t(i) - 1, stored)) {
            const MathValue v = valueOfSample(stored);
            value = v.kind == Real ? v.real() : v.kind == Int ? double(v.integer()) : double(v.bits);
        } else {
            // Evaluate this very program at the samples not yet known, in
            // order, each finding its own previous value in slot A.
            const int64_t c = state.samples.lastBefore(int64_t(i));
            // Ascending order is essential: the program at j runs prev itself and must find the
            // value of j - 1 stored, or it would start this loop again, nested. With samples up to
            // 40 cached and i = 50, it runs 41 to 49, and the value of 49 is the answer.
            for (uint64_t j = c < 0 ? 0 : uint64_t(c) + 1; j < i; ++j) {
                const uint32_t depth = vm.depth();
                if (!vm.probeProgram(j)) return false;
                vm.castF64(vm.top());
                value = vm.top().lanes[0].real();
                vm.popTo(depth);
                state.samples.write(int64_t(j), sampleOfValue(MathValue::ofReal(value)));
                state.slotA = int64_t(j);
                state.valueA = value;
            }
        }
        out.lanes[k] = MathValue::ofReal(value);
    }
    out.uniform = true;
    return true;
}

// Reads the first argument at the sample numbers the second one gives; a number below 0 counts as
// 0. Slot A remembers the last sample looked up, so a number that stays the same across the block
// costs at most one probe.
bool atSample(MathVM& vm) {
    MathValueBlock& samples = vm.top();
    vm.castInt(samples);
    const MathValueBlock wanted = samples;
    vm.pop();
    MathValueBlock& b = vm.top();
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    for (uint32_t k = 0; k < b.count && k < wanted.count; ++k) {
        const int64_t s = std::max<int64_t>(wanted.lanes[k].integer(), 0);
        if (state.slotA != s) {
            if (!probeReal(vm, uint64_t(s), 0, state.valueA)) return false;
            // Set only after the probe has succeeded, so that a stopped run does not mark the slot
            // as filled.
            state.slotA = s;
        }
        b.lanes[k] = MathValue::ofReal(state.valueA);
    }
    b.uniform = true;
    return true;
}

namespace {

// max(seconds, 0) in nanoseconds, truncated; NaN counts as 0.
TimeValue lookupTime(double seconds) {
    const double ns = (seconds > 0 ? seconds : 0.0) * 1e9;
    // Casting a double beyond the range of int64_t is undefined, so huge times, infinity included,
    // stop at 9.2e18 ns, some 291 years. 1.5 s becomes 1500000000.
    return TimeValue(ns < 9.2e18 ? static_cast<int64_t>(ns) : int64_t(9200000000000000000));
}

// Either slot can answer; intoB only chooses which one a probe overwrites.
bool valueNear(MathVM& vm, MathCallState& state, uint64_t s, bool intoB, double& out) {
    if (state.slotA == int64_t(s)) {
        out = state.valueA;
        return true;
    }
    if (state.slotB == int64_t(s)) {
        out = state.valueB;
        return true;
    }
    if (!probeReal(vm, s, 0, out)) return false;
    (intoB ? state.slotB : state.slotA) = int64_t(s);
    (intoB ? state.valueB : state.valueA) = out;
    return true;
}

}  // namespace

bool atSeconds(MathVM& vm) {
    MathValueBlock& times = vm.top();
    vm.castF64(times);
    const MathValueBlock wanted = times;
    vm.pop();
    MathValueBlock& b = vm.top();
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    for (uint32_t k = 0; k < b.count && k < wanted.count; ++k) {
        const TimeValue t = lookupTime(wanted.lanes[k].real());
        const int32_t layer = vm.laneLayer(k);
        // The key is the layer and the time, not the sample, so a repeat saves both the index
        // search and the probe. A negative slot A means nothing has been looked up yet.
        if (!(state.slotA >= 0 && state.lookupLayer == layer && state.lookupTime == t.count)) {
            const uint64_t s = vm.indexOfTime(t);
            if (!probeReal(vm, s, 0, state.valueA)) return false;
            state.slotA = int64_t(s);
            state.lookupLayer = layer;
            state.lookupTime = t.count;
        }
        b.lanes[k] = MathValue::ofReal(state.valueA);
    }
    b.uniform = true;
    return true;
}

bool atSecondsLerp(MathVM& vm) {
    MathValueBlock& times = vm.top();
    vm.castF64(times);
    const MathValueBlock wanted = times;
    vm.pop();
    MathValueBlock& b = vm.top();
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    for (uint32_t k = 0; k < b.count && k < wanted.count; ++k) {
        const TimeValue t = lookupTime(wanted.lanes[k].real());
        const uint64_t s = vm.indexOfTime(t);
        double ya = 0, yb = 0;
        // Reading onward costs one probe per new sample: with samples 10 and 11 in slots A and B,
        // the pair 11 and 12 finds 11 in B, and 12 then replaces it there. ya has its copy by
        // then.
        if (!valueNear(vm, state, s, false, ya)) return false;
        if (!valueNear(vm, state, s + 1, true, yb)) return false;
        b.lanes[k] = MathValue::ofReal(interpolated(t, vm.timeOfSample(s), ya, vm.timeOfSample(s + 1), yb));
    }
    b.uniform = true;
    return true;
}

// Replaces a sample on a click, a jump of at least the threshold with one back within the width,
// by the line between the values on both sides. In 1, 1, 9, 1, 1 with threshold 5 and width 2, the
// 9 gets edges at positions 1 and 3 and becomes 1.
bool declick(MathVM& vm) {
    MathValueBlock& widths = arg(vm, 3, 2);
    MathValueBlock& thresholds = arg(vm, 3, 1);
    MathValueBlock& b = arg(vm, 3, 0);
    vm.castInt(widths);
    vm.castF64(thresholds);
    vm.castF64(b);
    MathCallState& state = vm.callState();
    sizeCheckpoints(vm, state);
    PositionScope position(vm);
    const uint64_t first = position.first();
    const int64_t n = static_cast<int64_t>(vm.sampleCount());
    const uint32_t count = lanes(b, thresholds, widths);
    double x[kMathLanes];
    for (uint32_t k = 0; k < count; ++k) x[k] = b.lanes[k].real();
    for (uint32_t k = 0; k < count; ++k) {
        vm.returnTo(first);
        const int64_t i = int64_t(first + k);
        const int64_t w = lowMagnitude(widths.lanes[k]);
        const double threshold = std::fabs(thresholds.lanes[k].real());
        if (w > kMaxDeclickWidth)
            throw MathVMException(fill("Maximum window size of %0 exceeded in declick() at sample %1",
                                       decimal(kMaxDeclickWidth), decimal(i)));
        // For width 3, sample 10 sees samples 4 to 16, clipped to the log. Sample 11 needs 5 to
        // 17, of which all but the last are in the window before.
        const int64_t s = std::max<int64_t>(i - 2 * w, 0);
        const int64_t e = std::min<int64_t>(i + 2 * w, n - 1);
        std::vector<double>& window = state.spare;
        window.clear();
        for (int64_t j = s; j <= e; ++j) {
            double v = 0;
            if (j == i) {
                v = x[k];
            } else if (state.windowStart >= 0 && j >= state.windowStart &&
                       j < state.windowStart + int64_t(state.window.size())) {
                v = state.window[std::size_t(j - state.windowStart)];
            } else if (!checkpoint(state, j, v)) {
                if (!probeReal(vm, uint64_t(j), 0, v)) return false;
                storeCheckpoint(state, j, v);
            }
            window.push_back(v);
        }
        // The new window was built in spare while the old one was still being read. The swap makes
        // it current and keeps the old storage for the next lane.
        std::swap(state.window, state.spare);
        state.windowStart = s;
        const std::vector<double>& win = state.window;
        const int64_t c = i - s;
        // The sample's own value is the default, so each continue below leaves it as it was.
        b.lanes[k] = MathValue::ofReal(x[k]);
        if (i == 0 || c >= int64_t(win.size())) continue;
        Edge lead = leadingEdge(win, c - 1, x[k], threshold);
        if (lead.position < 0) continue;
        // The trailing edge: back the other way within the width.
        int64_t r = -1;
        double rValue = 0;
        bool rUp = false;
        // The trailing edge is looked for at most w samples after the leading one. If the leading
        // edge lies w or more samples before the sample, no p is left to test and the sample
        // stays.
        const int64_t last = std::min<int64_t>(lead.position + w, e - s);
        double before = x[k];
        for (int64_t p = c + 1; p <= last && p < int64_t(win.size()); ++p) {
            const double d = win[std::size_t(p)] - before;
            const bool steep = std::fabs(d) >= threshold;
            if (r < 0) {
                if (steep && (d > 0) != lead.up) {
                    r = p;
                    rValue = win[std::size_t(p)];
                    rUp = d > 0;
                } else if (steep) {
                    // A further rise the same way: perhaps the click began
                    // earlier.
                    const Edge earlier = leadingEdge(win, lead.position - 1, lead.value, threshold);
                    // In 10, 0, 5, 10 with threshold 5 and width 3, the sample 5 has one rise
                    // behind it and another ahead. The search goes back past the first rise and
                    // finds the fall from 10 to 0, so the rise at p closes the dip.
                    if (earlier.position >= 0 && p - earlier.position <= w) {
                        lead = earlier;
                        if (earlier.up != (d > 0)) {
                            r = p;
                            rValue = win[std::size_t(p)];
                            rUp = d > 0;
                        }
                    }
                }
            } else if (steep) {
                if ((d > 0) != rUp) break;
                r = p;
                rValue = win[std::size_t(p)];
            } else if (d != 0.0) {
                break;
            }
            before = win[std::size_t(p)];
        }
        if (r < 0) continue;
        // Plausibility: the click's ends must lie nearer the settled level
        // than the sample itself.
        double sum = 0;
        // The settled level m is the mean of the samples reached by a step no larger than the
        // threshold. An end farther from m than the sample suggests that the sample is the good
        // one among clicks, so it stays. Without any such step the test is left out.
        int64_t settled = 0;
        for (std::size_t j = 1; j < win.size(); ++j)
            if (std::fabs(win[j - 1] - win[j]) <= threshold) {
                sum += win[j];
                ++settled;
            }
        if (settled > 0) {
            const double m = sum / double(settled);
            if (std::fabs(lead.value - m) > std::fabs(x[k] - m) || std::fabs(rValue - m) > std::fabs(x[k] - m)) continue;
        }
        const TimeValue t = vm.laneTime(k);
        // Edge positions count from the window's start; adding s turns them back into sample
        // numbers.
        b.lanes[k] = MathValue::ofReal(interpolated(t, vm.timeOfSample(uint64_t(s + lead.position)), lead.value,
                                                    vm.timeOfSample(uint64_t(s + r)), rValue));
    }
    b.uniform = true;
    return finish(vm, 3);
}

// Replaces the lanes whose condition is true. The anchors are the nearest samples on either side
// with a false condition: between two the value is interpolated by time, and with only one its
// value is held.
bool declickIf(MathVM& vm) {
    MathValueBlock& conditions = arg(vm, 2, 1);
    MathValueBlock& b = arg(vm, 2, 0);
    vm.castBool(conditions);
    vm.castF64(b);
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    const uint64_t first = position.first();
    const uint64_t n = vm.sampleCount();
    const uint32_t count = lanes(b, conditions);
    bool flagged[kMathLanes];
    double x[kMathLanes];
    // Taken aside because results overwrite the lanes while `at` must still see the arguments.
    for (uint32_t k = 0; k < count; ++k) {
        flagged[k] = conditions.lanes[k].bits != 0;
        x[k] = b.lanes[k].real();
    }
    // The condition and value at sample j: the block's own lanes, or a
    // probe elsewhere.
    auto at = [&](uint64_t j, bool& condition, double& value) {
        if (j >= first && j < first + count) {
            condition = flagged[j - first];
            value = x[j - first];
            return true;
        }
        const uint32_t depth = vm.depth();
        if (!vm.probe(j, 1)) return false;
        MathValueBlock& c = arg(vm, 2, 1);
        vm.castBool(c);
        condition = c.lanes[0].bits != 0;
        MathValueBlock& v = arg(vm, 2, 0);
        vm.castF64(v);
        value = v.lanes[0].real();
        vm.popTo(depth);
        return true;
    };
    for (uint32_t k = 0; k < count; ++k) {
        b.lanes[k] = MathValue::ofReal(x[k]);
        if (!flagged[k] || state.neverTrue) continue;
        const int64_t i = int64_t(first + k);
        // One pair of anchors serves a whole run of true conditions: if 3 to 7 are true, the
        // anchors are 2 and 8 and fit any sample strictly between. A side without an anchor is -1;
        // with none on the right, the left one serves to the end of the log.
        const bool reuse = state.anchored && state.leftAnchor < i &&
                           (state.rightAnchor > i || (state.leftAnchor >= 0 && state.rightAnchor < 0));
        if (!reuse) {
            state.leftAnchor = state.rightAnchor = -1;
            for (int64_t j = i - 1; j >= 0; --j) {
                bool condition = false;
                double value = 0;
                if (!at(uint64_t(j), condition, value)) return false;
                if (!condition) {
                    state.leftAnchor = j;
                    state.leftTime = vm.timeOfSample(uint64_t(j));
                    state.leftValue = value;
                    break;
                }
            }
            for (uint64_t j = uint64_t(i) + 1; j < n; ++j) {
                bool condition = false;
                double value = 0;
                if (!at(j, condition, value)) return false;
                if (!condition) {
                    state.rightAnchor = int64_t(j);
                    state.rightTime = vm.timeOfSample(j);
                    state.rightValue = value;
                    break;
                }
            }
            state.anchored = true;
        }
        if (state.leftAnchor >= 0 && state.rightAnchor >= 0) {
            // The searches may have moved the machine, and laneTime counts from its position.
            vm.returnTo(first);
            b.lanes[k] = MathValue::ofReal(
                interpolated(vm.laneTime(k), state.leftTime, state.leftValue, state.rightTime, state.rightValue));
        } else if (state.leftAnchor >= 0) {
            b.lanes[k] = MathValue::ofReal(state.leftValue);
        } else if (state.rightAnchor >= 0) {
            b.lanes[k] = MathValue::ofReal(state.rightValue);
        } else {
            state.neverTrue = true;
            throw MathVMException("declick_if: condition is never true");
        }
    }
    b.uniform = true;
    return finish(vm, 2);
}

}  // namespace yev::builtin
