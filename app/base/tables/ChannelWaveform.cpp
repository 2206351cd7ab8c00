/*
 * Steps a channel's test value through its shape once per whole period. advance() banks the
 * elapsed time, moves the phase by the whole periods it holds, and derives outputValue from the
 * phase, or from a random number; the wrap helpers keep the phase in range.
 */
#include "app/base/tables/ChannelWaveform.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

vorn::String waveShapeName(int shape) {
    switch (shape) {
    case kWaveNone: return vorn::String(L"None");
    case kWaveSine: return vorn::String(L"Sine");
    case kWaveSawUp: return vorn::String(L"Saw Up");
    case kWaveSawDown: return vorn::String(L"Saw Down");
    case kWaveTriangle: return vorn::String(L"Triangle");
    case kWaveSquare: return vorn::String(L"Square");
    case kWaveRandom: return vorn::String(L"Random");
    default: return vorn::String();
    }
}

double wrapWave(double x, double lo, double hi) {
    // An empty range has one value; without this the modulo divides by 0.
    if (!(hi > lo)) return lo;
    const double offset = x - lo;
    if (offset < 0.0) return lo;
    // In 0 to 100, 130 becomes 30, while exactly 100 stays 100, so the maximum is reached.
    if (offset > hi - lo) return lo + std::fmod(offset, hi - lo);
    return x;
}

namespace {

// The falling saw goes round too: past the minimum it carries on from the
// maximum, as the rising one carries on from the minimum.
double wrapDown(double x, double lo, double hi) {
    if (!(hi > lo)) return lo;
    if (x >= lo) return wrapWave(x, lo, hi);
    // In 0 to 100, -3 becomes 97.
    return hi - std::fmod(lo - x, hi - lo);
}

}  // namespace

void ChannelWaveform::advance(double dtMs, const std::function<int()>& random) {
    elapsedMs += dtMs;
    if (!(periodMs > 0.0)) return;
    // With a period of 100, 250 ms make two steps and leave 50 ms for the next call.
    const double n = std::floor(elapsedMs / periodMs);
    if (!(n > 0.0)) return;
    elapsedMs = std::max(0.0, elapsedMs - n * periodMs);
    const double c = n * step;
    const double range = maximum - minimum;
    switch (shape) {
    case kWaveSine:
        phase = wrapWave(phase + c, minimum, maximum);
        // The phase's place in the range is the angle: the minimum gives the middle value, a
        // quarter of the range the maximum.
        outputValue = range > 0.0
                          ? (0.5 * std::sin((phase - minimum) * 2.0 * std::numbers::pi / range) + 0.5) * range + minimum
                          : minimum;
        break;
    case kWaveSawUp:
        phase = wrapWave(phase + c, minimum, maximum);
        outputValue = phase;
        break;
    case kWaveSawDown:
        phase = wrapDown(phase - c, minimum, maximum);
        outputValue = phase;
        break;
    case kWaveTriangle:
        // The phase runs over twice the range and its second half is mirrored: in 0 to 100, phase
        // 130 gives 70.
        phase = wrapWave(phase + c, minimum, 2.0 * maximum - minimum);
        outputValue = phase > maximum ? 2.0 * maximum - phase : phase;
        break;
    case kWaveSquare:
        // The phase holds the last level, so each stepping call switches to the other.
        outputValue = phase == minimum ? maximum : minimum;
        phase = outputValue;
        break;
    case kWaveRandom: {
        // The mask keeps rand() within 0 to 32767, matching the divisor below.
        const int r = random ? random() : (std::rand() & 0x7fff);
        outputValue = range * double(r) / 32767.0 + minimum;
        break;
    }
    default: break;
    }
}
