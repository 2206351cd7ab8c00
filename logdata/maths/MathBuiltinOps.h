#pragma once
// The machine operations behind the built-in descriptors, by family. Each
// takes its arguments from the top blocks of the machine (the last on top),
// leaves its result in the first argument's block (or pushes one when it
// has none) and returns true; false ends the run.

#include "logdata/maths/MathVM.h"

namespace yev::builtin {

// Maths, conversions, lists, bits, CAN, noise and geometry.
bool abs(MathVM&);
bool sin(MathVM&);
bool cos(MathVM&);
bool tan(MathVM&);
bool asin(MathVM&);
bool acos(MathVM&);
bool atan(MathVM&);
bool atan2(MathVM&);
bool sinh(MathVM&);
bool cosh(MathVM&);
bool tanh(MathVM&);
bool asinh(MathVM&);
bool acosh(MathVM&);
bool atanh(MathVM&);
bool pow(MathVM&);
bool exp(MathVM&);
bool ln(MathVM&);
bool log10(MathVM&);
bool log2(MathVM&);
bool floor(MathVM&);
bool ceil(MathVM&);
bool frac(MathVM&);
bool sqr(MathVM&);
bool sqrt(MathVM&);
bool toInt(MathVM&);
bool toUInt(MathVM&);
bool toBool(MathVM&);
bool toReal(MathVM&);
bool toRaw(MathVM&);
bool round(MathVM&);
bool degToRad(MathVM&);
bool radToDeg(MathVM&);
bool max(MathVM&);
bool min(MathVM&);
bool sgn(MathVM&);
bool mod(MathVM&);
bool mask(MathVM&);
bool maskShifted(MathVM&);
bool combine(MathVM&);
bool combine8(MathVM&);
bool combine16(MathVM&);
bool combine16Float32(MathVM&);
bool reinterpretFloat32(MathVM&);
bool reinterpretFloat64(MathVM&);
bool reinterpretInt(MathVM&);
bool reinterpretUInt(MathVM&);
bool complement(MathVM&);
bool eswap16(MathVM&);
bool eswap32(MathVM&);
bool eswap64(MathVM&);
bool bitrev8(MathVM&);
bool bitrev16(MathVM&);
bool bitrev32(MathVM&);
bool bitrev64(MathVM&);
bool invalid(MathVM&);
bool isValid(MathVM&);
bool rational1(MathVM&);
bool canDecodeLe(MathVM&);
bool canDecodeBe(MathVM&);
bool avg(MathVM&);
bool avgNonzero(MathVM&);
bool choose(MathVM&);
bool haversineMetres(MathVM&);
bool noise(MathVM&);
bool noiseGaussian(MathVM&);
bool gCorrectX(MathVM&);
bool gCorrectY(MathVM&);
bool gCorrectZ(MathVM&);
// The layer construct is a keyword; its descriptor only documents it.
bool layer(MathVM&);

// Time, samples, rate, laps, distance and layers.
bool usecs(MathVM&);
bool msecs(MathVM&);
bool seconds(MathVM&);
bool samplePos(MathVM&);
bool sampleCount(MathVM&);
bool sampleCountOf(MathVM&);
bool rateHz(MathVM&);
bool rateHzOf(MathVM&);
bool rateSeconds(MathVM&);
bool rateSecondsOf(MathVM&);
bool metresAbs(MathVM&);
bool lap(MathVM&);
bool lapStartSeconds(MathVM&);
bool lapEndSeconds(MathVM&);
bool lapSeconds(MathVM&);
bool lapStartMetres(MathVM&);
bool lapEndMetres(MathVM&);
bool lapMetres(MathVM&);
bool layerSeconds(MathVM&);
bool layerMetres(MathVM&);
bool isLapStart(MathVM&);
bool lapDuration(MathVM&);
bool lapDurationOf(MathVM&);
bool haversineDelta(MathVM&);

// Sample history.
bool integrate(MathVM&);
bool integrateReset(MathVM&);
bool integrateLap(MathVM&);
bool integrateAdd(MathVM&);
bool integrateSum(MathVM&);
bool derivative(MathVM&);
bool derivativeWindow(MathVM&);
bool delta(MathVM&);
bool absDelta(MathVM&);
bool declick(MathVM&);
bool declickIf(MathVM&);
bool prevOf(MathVM&);
bool prev(MathVM&);
bool atSample(MathVM&);
bool atSeconds(MathVM&);
bool atSecondsLerp(MathVM&);

// Filters; each serves both forms of its name.
bool filterLowPass(MathVM&);
bool filterHighPass(MathVM&);
bool filterBandStop(MathVM&);
bool filterBandPass(MathVM&);
bool filterGaussian(MathVM&);
bool filterAverage(MathVM&);

}  // namespace yev::builtin
