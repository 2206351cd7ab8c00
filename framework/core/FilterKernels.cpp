#include "framework/core/FilterKernels.h"

#include <cmath>
#include <limits>

namespace vorn {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kFourPi = 12.566370614359172;
constexpr double kGaussScale = 0.3989422804014327;  // 1 / sqrt(2 pi)

std::vector<double> sized(int n) { return std::vector<double>(n > 0 ? static_cast<std::size_t>(n) : 0); }

}  // namespace

void blackmanWindow(double* out, int n) {
    if (n == 1) {
        out[0] = 1.0;  // (n - 1) would divide by zero
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = 0.42 - 0.5 * std::cos(kTwoPi * i / (n - 1)) + 0.08 * std::cos(kFourPi * i / (n - 1));
}

void hannWindow(double* out, int n) {
    if (n == 1) {
        out[0] = 1.0;
        return;
    }
    for (int i = 0; i < n; ++i) out[i] = (1.0 - std::cos(kTwoPi * i / (n - 1))) * 0.5;
}

void sincTaps(double* out, int n, double fc) {
    const double m = (n - 1) * 0.5;
    for (int i = 0; i < n; ++i) {
        const double x = i - m;
        out[i] = x == 0.0 ? 2.0 * fc : std::sin(kTwoPi * fc * x) / (kPi * x);
    }
}

void windowedLowPassTaps(double* out, int n, double fc, FilterWindow window) {
    if (n <= 0) return;
    std::vector<double> w = sized(n);
    sincTaps(out, n, fc);
    window(w.data(), n);
    for (int i = 0; i < n; ++i) out[i] *= w[static_cast<std::size_t>(i)];
    normalise(out, n);
}

void highPassTaps(double* out, int n, double fc) {
    if (n <= 0) return;
    windowedLowPassTaps(out, n, fc, blackmanWindow);
    for (int i = 0; i < n; ++i) out[i] = -out[i];
    out[n / 2] += 1.0;
}

void bandStopTaps(double* out, int n, double fLow, double fHigh) {
    if (n <= 0) return;
    std::vector<double> high = sized(n);
    windowedLowPassTaps(out, n, fLow, blackmanWindow);
    highPassTaps(high.data(), n, fHigh);
    for (int i = 0; i < n; ++i) out[i] += high[static_cast<std::size_t>(i)];
    normalise(out, n);
}

void bandPassTaps(double* out, int n, double fLow, double fHigh) {
    if (n <= 0) return;
    bandStopTaps(out, n, fLow, fHigh);
    for (int i = 0; i < n; ++i) out[i] = -out[i];
    out[(n - 1) / 2] += 1.0;
}

void normalise(double* values, int n) {
    if (n <= 0) return;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += values[i];
    for (int i = 0; i < n; ++i) values[i] /= sum;
}

FilterKernel FilterKernel::movingAverage(int n) {
    FilterKernel k;
    k.taps = sized(n);
    for (double& tap : k.taps) tap = 1.0 / n;
    return k;
}

FilterKernel FilterKernel::gaussian(int n) {
    FilterKernel k;
    k.taps = sized(n);
    if (n <= 0) return k;
    const int centre = n / 2;
    double sigma = centre / 3.0;
    if (!(sigma > 0.0)) sigma = std::numeric_limits<double>::epsilon();
    for (int i = 0; i < n; ++i) {
        const double z = (i - centre) / sigma;
        k.taps[static_cast<std::size_t>(i)] = kGaussScale * std::exp(-0.5 * z * z);
    }
    normalise(k.taps.data(), n);
    return k;
}

FilterKernel FilterKernel::lowPass(int n, double fc) {
    FilterKernel k;
    k.f1 = k.f2 = fc;
    k.taps = sized(n);
    windowedLowPassTaps(k.taps.data(), n, fc, blackmanWindow);
    return k;
}

FilterKernel FilterKernel::highPass(int n, double fc) {
    FilterKernel k;
    k.f1 = k.f2 = fc;
    k.taps = sized(n);
    highPassTaps(k.taps.data(), n, fc);
    return k;
}

FilterKernel FilterKernel::bandPass(int n, double fLow, double fHigh) {
    FilterKernel k;
    k.f1 = fLow;
    k.f2 = fHigh;
    k.taps = sized(n);
    bandPassTaps(k.taps.data(), n, fLow, fHigh);
    return k;
}

FilterKernel FilterKernel::bandStop(int n, double fLow, double fHigh) {
    FilterKernel k;
    k.f1 = fLow;
    k.f2 = fHigh;
    k.taps = sized(n);
    bandStopTaps(k.taps.data(), n, fLow, fHigh);
    return k;
}

}  // namespace vorn
