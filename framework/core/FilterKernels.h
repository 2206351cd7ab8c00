#pragma once
// Finite-impulse-response kernels (tap vectors) for the smoothing and
// filtering of log channels and tables; the users convolve with them.
// Frequencies are fractions of the sampling rate (0 to 0.5). Kernels sum to
// 1 unless said otherwise. Odd lengths give kernels symmetric about their
// middle tap; callers should prefer them (even lengths are built as
// described, with the spectral-inversion peak off the centre).

#include <vector>

namespace vorn {

struct FilterKernel {
    double f1 = 0;  // the frequencies the kernel was built with (0 when none)
    double f2 = 0;
    std::vector<double> taps;

    // n taps of 1/n (none for n <= 0).
    static FilterKernel movingAverage(int n);
    // Gaussian taps around tap n/2 with sigma (n/2)/3 (integer n/2).
    static FilterKernel gaussian(int n);
    // Blackman-windowed sinc.
    static FilterKernel lowPass(int n, double fc);
    static FilterKernel highPass(int n, double fc);
    // The band-stop kernel spectrally inverted around tap (n-1)/2; sums to 0
    // rather than 1 (not normalised again).
    static FilterKernel bandPass(int n, double fLow, double fHigh);
    static FilterKernel bandStop(int n, double fLow, double fHigh);
};

// A window fills n values.
using FilterWindow = void (*)(double* out, int n);
// A single-point window (n = 1) is 1.
void blackmanWindow(double* out, int n);
void hannWindow(double* out, int n);

// Builders on a caller's array of n doubles.
void sincTaps(double* out, int n, double fc);
void windowedLowPassTaps(double* out, int n, double fc, FilterWindow window);
// The Blackman low-pass negated, plus 1 at tap n/2.
void highPassTaps(double* out, int n, double fc);
// Low-pass of fLow plus high-pass of fHigh, normalised.
void bandStopTaps(double* out, int n, double fLow, double fHigh);
// The band-stop negated, plus 1 at tap (n-1)/2.
void bandPassTaps(double* out, int n, double fLow, double fHigh);
// Divides every value by their sum.
void normalise(double* values, int n);

}  // namespace vorn
