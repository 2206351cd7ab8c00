#pragma once
// The test waveform one channel of the ECU simulator follows: a shape
// between a minimum and a maximum, advanced by a step once per period. The
// simulator calls advance with the elapsed milliseconds every tick and
// writes output() to the channel. Window-free; no thread of its own.

#include "framework/core/String.h"

#include <functional>

enum WaveShape : int {
    kWaveNone = 0,
    kWaveSine = 1,
    kWaveSawUp = 2,
    kWaveSawDown = 3,
    kWaveTriangle = 4,
    kWaveSquare = 5,
    kWaveRandom = 6,
};
constexpr int kWaveShapeCount = 7;

// "None", "Sine", "Saw Up", "Saw Down", "Triangle", "Square", "Random";
// empty for other values.
vorn::String waveShapeName(int shape);

// x wrapped into [lo, hi]: below lo gives lo, past hi wraps round from lo.
double wrapWave(double x, double lo, double hi);

struct ChannelWaveform {
    int shape = kWaveNone;
    double minimum = 0.0;
    double maximum = 100.0;
    double step = 1.0;
    double periodMs = 100.0;
    double phase = 0.0;
    double elapsedMs = 0.0;
    double outputValue = 0.0;

    double output() const { return outputValue; }
    // Adds the time; each whole period moves the phase by one step. r gives
    // the Random shape's integer in 0 .. 32767 (the C library's rand when
    // empty).
    void advance(double dtMs, const std::function<int()>& random = {});
};
