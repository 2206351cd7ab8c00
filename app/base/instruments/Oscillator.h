#pragma once
// The signal generator's wavetable oscillator: one period of a waveform and
// the step that yields one sample of it per call. Both outputs (the audio
// device and the ECU parameter) draw their samples from it.
#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <vector>

namespace vorn {

// One period of a waveform; read-only while a channel plays it.
struct Wavetable {
    bool interpolate = false;
    std::vector<float> samples;
};

// The moving part of one output channel.
struct Oscillator {
    // Phase step per sample: frequency divided by the sample rate.
    double increment = 0.001;
    // Position in the period, in [0, 1).
    double phase = 0;

    // The sample at the present phase, then moves the phase on by the
    // increment (whole periods dropped). A null or empty table is silence.
    float step(const Wavetable* table);
};

// The signal generator's failures.
class GeneratorException : public Exception {
public:
    explicit GeneratorException(const String& message) : Exception(message) {}
};

}  // namespace vorn
