// The built-ins that place a sample in the log: its time and index, the
// sample count and rate, the distance, the lap with its start, end and
// duration, the time and distance into the layer, and the distance
// travelled since the previous sample.

#include "framework/core/Geodesy.h"
#include "logdata/files/SampleRate.h"
#include "logdata/maths/MathBuiltinOps.h"
#include "logdata/maths/MathBuiltinSupport.h"
#include "logdata/maths/MathCallState.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace yev::builtin {

namespace {

// The duration given for a lap that can't be looked up. NaN carries on through later arithmetic,
// so it can't pass for a lap of zero length.
constexpr double kNoDuration = std::numeric_limits<double>::quiet_NaN();

// Pushes a block and fills each lane from its index.
template <class F>
bool pushLanes(MathVM& vm, F value) {
    MathValueBlock& b = vm.pushEmpty();
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = value(i);
    // The flag says whether the lanes share one kind, not one value. The callback chooses the kind
    // of each lane, so the flag is recomputed once the last lane is written.
    b.uniform = true;
    vm.recomputeUniform(b);
    return true;
}

// Times count nanoseconds: 1500000000 becomes 1.5. A double holds such counts exactly up to 2^53,
// about 104 days; beyond that the last digits round.
MathValue secondsOf(TimeValue t) { return MathValue::ofReal(static_cast<double>(t.count) / 1e9); }

// The period in seconds of a fixed rate; -1 for any other.
double periodSeconds(const SampleRate& rate) {
    const int64_t period = rate.period().count;
    // A fixed rate with a period of zero or less also gives -1, so a positive answer can be
    // divided by: 10000000 ns gives 0.01.
    return rate.kind() == SampleRate::Fixed && period > 0 ? static_cast<double>(period) / 1e9 : -1.0;
}

// Inverts positive periods only. The markers 0 and -1 pass through unchanged, so 0.01 gives 100
// and -1 stays -1.
double hertz(double seconds) { return seconds > 0 ? 1.0 / seconds : seconds; }

double timeBaseSeconds(MathVM& vm) {
    MathChannelInput* base = vm.program() ? vm.program()->timeBase() : nullptr;
    // 0 means there is no time base at all, which keeps it apart from the -1 of a time base
    // without a fixed rate.
    if (!base || !base->channel) return 0.0;
    return periodSeconds(base->channel->sampleRate());
}

// The channel each lane of the argument references; anything else is not
// an argument these functions take.
template <class F>
bool ofChannel(MathVM& vm, const char* name, F value) {
    MathValueBlock& b = vm.top();
    for (uint32_t i = 0; i < b.count; ++i) {
        const MathValue lane = b.lanes[i];
        if (lane.kind != ChannelNameValue && lane.kind != ChannelValue) throw MathVMInvalidArgument(vorn::String(name));
        MathChannelInput* input = vm.channelOf(lane, i);
        // With this check the callbacks may use input.channel without testing it.
        if (!input || !input->channel) throw MathVMInvalidArgument(vorn::String(name));
        // The result replaces the reference in place, so nothing is pushed or popped. If a later
        // lane throws, the earlier ones are already overwritten.
        b.lanes[i] = value(*input);
    }
    b.uniform = true;
    vm.recomputeUniform(b);
    return true;
}

double lapDurationSeconds(const MathLayerState* layer, int64_t lap) {
    // Laps count from 0: with three laps in the table, 0 to 2 have a duration, while -1 and 3 give
    // NaN.
    if (!layer || !layer->hasLapTable || lap < 0 || static_cast<uint64_t>(lap) >= layer->laps.size()) return kNoDuration;
    const LogDataLap& l = layer->laps[static_cast<std::size_t>(lap)];
    // The subtraction is done on the whole counts, before the conversion, so a late start time
    // costs the duration no precision.
    return static_cast<double>(l.end.count - l.start.count) / 1e9;
}

}  // namespace

bool seconds(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return secondsOf(vm.laneTime(i)); });
}

bool msecs(MathVM& vm) {
    // The division comes before the conversion and drops the fraction: 1234567890 ns gives 1234,
    // where seconds gives 1.23456789.
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(static_cast<double>(vm.laneTime(i).count / 1000000)); });
}

bool usecs(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(static_cast<double>(vm.laneTime(i).count / 1000)); });
}

bool samplePos(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofInt(static_cast<int64_t>(vm.laneSampleIndex(i))); });
}

bool sampleCount(MathVM& vm) {
    const int64_t n = static_cast<int64_t>(vm.sampleCount());
    return pushLanes(vm, [&](uint32_t) { return MathValue::ofInt(n); });
}

bool sampleCountOf(MathVM& vm) {
    return ofChannel(vm, "sample_count", [](MathChannelInput& input) {
        return MathValue::ofInt(static_cast<int64_t>(input.reader->sampleCount()));
    });
}

bool rateSeconds(MathVM& vm) {
    const double s = timeBaseSeconds(vm);
    return pushLanes(vm, [&](uint32_t) { return MathValue::ofReal(s); });
}

bool rateHz(MathVM& vm) {
    // The markers survive hertz, so this gives 0 without a time base and -1 for a rate that isn't
    // fixed, just as rateSeconds does.
    const double hz = hertz(timeBaseSeconds(vm));
    return pushLanes(vm, [&](uint32_t) { return MathValue::ofReal(hz); });
}

bool rateSecondsOf(MathVM& vm) {
    return ofChannel(vm, "rate_seconds", [](MathChannelInput& input) {
        return MathValue::ofReal(periodSeconds(input.channel->sampleRate()));
    });
}

bool rateHzOf(MathVM& vm) {
    return ofChannel(vm, "rate_hz", [](MathChannelInput& input) {
        return MathValue::ofReal(hertz(periodSeconds(input.channel->sampleRate())));
    });
}

bool metresAbs(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(vm.laneDistance(i)); });
}

bool lap(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofInt(vm.lapIndex(i)); });
}

bool lapStartSeconds(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return secondsOf(vm.lapStartTime(i)); });
}

bool lapEndSeconds(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return secondsOf(vm.lapEndTime(i)); });
}

bool lapSeconds(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return secondsOf(vm.lapSeconds(i)); });
}

bool lapStartMetres(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(vm.lapStartDistance(i)); });
}

bool lapEndMetres(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(vm.lapEndDistance(i)); });
}

bool lapMetres(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(vm.lapDistance(i)); });
}

bool layerSeconds(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return secondsOf(vm.layerSeconds(i)); });
}

bool layerMetres(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofReal(vm.layerDistance(i)); });
}

bool isLapStart(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) { return MathValue::ofInt(vm.isLapStart(i) ? 1 : 0); });
}

bool lapDuration(MathVM& vm) {
    return pushLanes(vm, [&](uint32_t i) {
        // The lap is looked up for each lane, so a block that runs across a lap boundary gets both
        // durations.
        const int64_t l = vm.lapIndex(i);
        return MathValue::ofReal(lapDurationSeconds(vm.program() ? vm.program()->currentLayer() : nullptr, l));
    });
}

bool lapDurationOf(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    const MathLayerState* layer = vm.program() ? vm.program()->currentLayer() : nullptr;
    for (uint32_t i = 0; i < b.count; ++i) {
        const double x = b.lanes[i].real();
        // Truncated toward zero to a 32-bit lap number; what does not fit
        // names no lap.
        const int64_t k = x > -2147483649.0 && x < 2147483648.0 ? static_cast<int64_t>(x) : -1;
        b.lanes[i] = MathValue::ofReal(lapDurationSeconds(layer, k));
    }
    return true;
}

bool haversineDelta(MathVM& vm) {
    MathValueBlock& lon = arg(vm, 3, 0);
    MathValueBlock& lat = arg(vm, 3, 1);
    MathValueBlock& limit = arg(vm, 3, 2);
    vm.castF64(lon);
    vm.castF64(lat);
    vm.castF64(limit);
    // Carries the last sample number and position from one block to the next. Only lane 0 is asked
    // for its sample index below, so the lanes must be consecutive samples.
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    const uint32_t n = lanes(lon, lat, limit);
    if (n == 0) return finish(vm, 3);
    const int64_t m = static_cast<int64_t>(vm.laneSampleIndex(0));
    // Sample 0 has nothing before it and keeps this start, so its distance is measured from
    // itself.
    vorn::GeoPoint previous{lon.lanes[0].real(), lat.lanes[0].real(), 0.0};
    // The block follows straight on from the last one: if that ended at sample 63 and this begins
    // at 64, the stored position is the previous one.
    if (m > 0 && m == state.lastIndex + 1) {
        previous.longitude = state.lastLongitude;
        previous.latitude = state.lastLatitude;
    } else if (m > 0) {
        const uint32_t depth = vm.depth();
        // After a jump the arguments are evaluated again for sample m - 1 alone, on top of the
        // stack. If that fails, the stored state is left as it was.
        if (!vm.probe(uint64_t(m - 1), 1)) return false;
        MathValueBlock& lonThere = arg(vm, 3, 0);
        MathValueBlock& latThere = arg(vm, 3, 1);
        vm.castF64(lonThere);
        vm.castF64(latThere);
        previous.longitude = lonThere.lanes[0].real();
        previous.latitude = latThere.lanes[0].real();
        // Takes the probed blocks off again once their values are copied, because finish expects
        // the three original arguments on top.
        vm.popTo(depth);
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Both coordinates must be read before the result is stored, since the results overwrite
        // the longitude block.
        const vorn::GeoPoint here{lon.lanes[i].real(), lat.lanes[i].real(), 0.0};
        const double d = vorn::distance(previous, here);
        // A step beyond the limit counts as 0: with a limit of 50, 120 gives 0 and 50 stays 50. A
        // NaN distance is not above the limit and stays NaN.
        lon.lanes[i] = MathValue::ofReal(d > limit.lanes[i].real() ? 0.0 : d);
        // Moves on even when the step was dropped, so one jump in position costs one step and the
        // next is measured from the new place.
        previous = here;
    }
    // The number of the block's last sample: m = 64 with 64 lanes stores 127, so a block starting
    // at 128 continues from here.
    state.lastIndex = m + int64_t(n) - 1;
    state.lastLongitude = previous.longitude;
    state.lastLatitude = previous.latitude;
    return finish(vm, 3);
}

}  // namespace yev::builtin
