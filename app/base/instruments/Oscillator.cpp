#include "app/base/instruments/Oscillator.h"

#include <cmath>
#include <cstddef>

namespace vorn {

float Oscillator::step(const Wavetable* table) {
    const double x = phase;
    phase += increment;
    // A huge increment would make a subtraction loop spin: dropping the
    // whole periods at once gives the same phase.
    if (phase >= 1) phase -= std::floor(phase);
    if (phase >= 1 || !(phase >= 0)) phase = 0;
    if (!table || table->samples.empty()) return 0.0f;
    const std::vector<float>& s = table->samples;
    const std::size_t n = s.size();
    const double position = double(n) * x;
    // A phase that rounds to the end of the period (or one set from outside
    // it) reads the first sample, and blends nothing past it.
    if (!(position >= 0 && position < double(n))) return s[0];
    const std::size_t i = std::size_t(position);
    if (!table->interpolate) return s[i];
    const std::size_t j = i + 1 < n ? i + 1 : 0;
    return float(double(s[i]) + (double(s[j]) - double(s[i])) * (position - double(i)));
}

}  // namespace vorn
