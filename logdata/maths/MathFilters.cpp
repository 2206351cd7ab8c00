// The signal filters: finite-impulse-response kernels centred on the
// current sample, over the values of the call's first argument at the
// samples around it. They need a fixed rate, since their frequencies are in
// hertz. The window slides from one output to the next, so reading a
// channel from start to end evaluates the argument once more per sample.

#include "framework/core/FilterKernels.h"
#include "logdata/config/SampleCache.h"
#include "logdata/maths/MathBuiltinOps.h"
#include "logdata/maths/MathBuiltinSupport.h"
#include "logdata/maths/MathCallState.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace yev::builtin {

namespace {

enum class Kind { LowPass, HighPass, BandStop, BandPass, Gaussian, Average };

// Larger kernels would let a stored expression exhaust memory when its
// log opens; real filters stay far below.
constexpr int64_t kMaxTaps = 65537;

struct Shape {
    const char* name;
    uint32_t frequencies;  // 0, 1 or 2 after expr
    int32_t defaultTaps;
};

Shape shapeOf(Kind kind) {
    switch (kind) {
    case Kind::LowPass: return {"filter_lp", 1, 51};
    case Kind::HighPass: return {"filter_hp", 1, 51};
    case Kind::BandStop: return {"filter_bs", 2, 51};
    case Kind::BandPass: return {"filter_bp", 2, 51};
    case Kind::Gaussian: return {"filter_gaussian", 0, 5};
    default: return {"filter_avg", 0, 5};
    }
}

// The output when the frequencies leave nothing to filter: set and true.
bool passThrough(Kind kind, double x, double a, double b, double nyquist, double& out) {
    switch (kind) {
    case Kind::LowPass:
        if (a >= nyquist) return out = x, true;
        if (a <= 0) return out = 0, true;
        return false;
    case Kind::HighPass:
        if (a >= nyquist) return out = 0, true;
        if (a <= 0) return out = x, true;
        return false;
    case Kind::BandStop:
        if (a >= nyquist && b > nyquist) return out = x, true;
        if (a < 0 && b < 0) return out = x, true;
        if (a <= 0 && b >= nyquist) return out = 0, true;
        return false;
    case Kind::BandPass:
        if (a >= nyquist && b > nyquist) return out = 0, true;
        if (a < 0 && b < 0) return out = 0, true;
        if (a <= 0 && b >= nyquist) return out = x, true;
        return false;
    default: return false;
    }
}

vorn::FilterKernel design(Kind kind, int n, double fa, double fb) {
    switch (kind) {
    case Kind::LowPass: return vorn::FilterKernel::lowPass(n, fa);
    case Kind::HighPass: return vorn::FilterKernel::highPass(n, fa);
    case Kind::BandStop: return vorn::FilterKernel::bandStop(n, fa, fb);
    case Kind::BandPass: return vorn::FilterKernel::bandPass(n, fa, fb);
    case Kind::Gaussian: return vorn::FilterKernel::gaussian(n);
    default: return vorn::FilterKernel::movingAverage(n);
    }
}

bool sameKernel(Kind kind, const MathCallState& state, std::size_t n, double fa, double fb) {
    if (!state.hasKernel || state.kernel.taps.size() != n) return false;
    switch (kind) {
    case Kind::LowPass:
    case Kind::HighPass: return state.kernel.f1 == fa;
    case Kind::BandStop:
    case Kind::BandPass: return state.kernel.f1 == fa && state.kernel.f2 == fb;
    default: return true;
    }
}

bool filter(MathVM& vm, Kind kind) {
    const Shape shape = shapeOf(kind);
    const uint32_t count = callArguments(vm);
    const double rate = vm.sampleRateHz();
    if (!(rate > 0))
        throw MathVMException("Cannot filter variable rate maths.  Channels can be resampled to enable filtering features.");
    const bool hasTaps = count == shape.frequencies + 2;
    MathValueBlock& values = arg(vm, count, 0);
    if (hasTaps) vm.castInt(arg(vm, count, count - 1));
    for (uint32_t f = 0; f < shape.frequencies; ++f) vm.castF64(arg(vm, count, 1 + f));
    vm.castF64(values);
    uint32_t n = values.count;
    for (uint32_t k = 1; k < count; ++k) n = n < arg(vm, count, k).count ? n : arg(vm, count, k).count;
    MathCallState& state = vm.callState();
    PositionScope position(vm);
    const uint64_t first = position.first();
    const uint64_t samples = vm.sampleCount();
    const double nyquist = rate * 0.5;
    double x[kMathLanes];
    for (uint32_t k = 0; k < n; ++k) x[k] = values.lanes[k].real();
    for (uint32_t k = 0; k < n; ++k) {
        double a = shape.frequencies > 0 ? arg(vm, count, 1).lanes[k].real() : 0.0;
        double b = shape.frequencies > 1 ? arg(vm, count, 2).lanes[k].real() : a;
        if (b < a) std::swap(a, b);
        double out = 0;
        if (passThrough(kind, x[k], a, b, nyquist, out)) {
            values.lanes[k] = MathValue::ofReal(out);
            continue;
        }
        int64_t taps = hasTaps ? int64_t(int32_t(uint32_t(arg(vm, count, count - 1).lanes[k].bits))) : shape.defaultTaps;
        if (taps < 0) taps = 51;
        if (taps % 2 == 0) ++taps;
        if (taps > kMaxTaps) throw MathVMInvalidArgument(vorn::String(shape.name));
        const double fa = a / rate, fb = b / rate;
        if (!sameKernel(kind, state, std::size_t(taps), fa, fb)) {
            state.kernel = design(kind, int(taps), fa, fb);
            state.hasKernel = true;
        }
        // The window of inputs centred on this sample; what lies before
        // the start or after the end of the log counts as 0. The inputs
        // are kept in one run by sample index that slides along, so the
        // window is a slice of it and a reading in order evaluates the
        // argument for the new samples only, 64 at a time.
        const int64_t m = int64_t(first + k);
        const int64_t start = m - taps / 2;
        std::vector<double>& held = state.window;
        if (held.empty() || start < state.windowStart || start > state.windowStart + int64_t(held.size())) {
            held.clear();
            state.windowStart = start;
        } else if (start - state.windowStart > int64_t(held.size()) / 2 && start - state.windowStart > 4096) {
            held.erase(held.begin(), held.begin() + (start - state.windowStart));
            state.windowStart = start;
        }
        const int64_t end = start + taps;
        while (state.windowStart + int64_t(held.size()) < end) {
            const int64_t j = state.windowStart + int64_t(held.size());
            if (j < 0 || uint64_t(j) >= samples) {
                held.push_back(0.0);
                continue;
            }
            const uint32_t chunk = uint32_t(std::min<uint64_t>(kMathLanes, samples - uint64_t(j)));
            const uint32_t depth = vm.depth();
            if (!vm.probe(uint64_t(j), chunk)) return false;
            MathValueBlock& there = arg(vm, count, 0);
            vm.castF64(there);
            for (uint32_t l = 0; l < chunk && l < there.count; ++l) held.push_back(there.lanes[l].real());
            if (there.count == 0) held.push_back(0.0);
            vm.popTo(depth);
        }
        // The sample itself as the main flow computed it.
        held[std::size_t(m - state.windowStart)] = x[k];
        values.lanes[k] = MathValue::ofReal(firStep(state.kernel.taps, held.data() + (start - state.windowStart)));
    }
    values.uniform = true;
    return finish(vm, count);
}

}  // namespace

bool filterLowPass(MathVM& vm) { return filter(vm, Kind::LowPass); }
bool filterHighPass(MathVM& vm) { return filter(vm, Kind::HighPass); }
bool filterBandStop(MathVM& vm) { return filter(vm, Kind::BandStop); }
bool filterBandPass(MathVM& vm) { return filter(vm, Kind::BandPass); }
bool filterGaussian(MathVM& vm) { return filter(vm, Kind::Gaussian); }
bool filterAverage(MathVM& vm) { return filter(vm, Kind::Average); }

}  // namespace yev::builtin
