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
        // the start or after the end of the log counts as 0.
        const int64_t m = int64_t(first + k);
        const int64_t start = m - taps / 2;
        std::vector<double>& window = state.spare;
        window.resize(std::size_t(taps));
        const bool held = !state.window.empty();
        const int64_t previousEnd = state.windowStart + int64_t(state.window.size());
        for (int64_t j = start; j < start + taps; ++j) {
            double v = 0;
            if (j < 0) {
                v = 0;
            } else if (j == m) {
                v = x[k];
            } else if (held && j >= state.windowStart && j < previousEnd) {
                v = state.window[std::size_t(j - state.windowStart)];
            } else if (uint64_t(j) < samples) {
                if (!probeReal(vm, uint64_t(j), 0, v)) return false;
            }
            window[std::size_t(j - start)] = v;
        }
        std::swap(state.window, state.spare);
        state.windowStart = start;
        values.lanes[k] = MathValue::ofReal(firStep(state.kernel.taps, state.window.data()));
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
