#!/usr/bin/env python3
# Writes filter_cases.inc: a test signal sampled at 100 Hz and the output of
# each maths filter over it, worked out here apart from the program. The
# low-pass kernels are scipy's firwin with the Blackman window (unit gain
# at 0 Hz); the high-pass, band-stop and band-pass kernels are built from
# them by spectral inversion, as the filters' help describes; the Gaussian
# and average kernels from their formulas. Inputs before the start and
# after the end of the log count as 0 (numpy's "same" convolution).
# Run: /usr/bin/python3 filters.py > filter_cases.inc
import numpy as np
from scipy.signal import firwin

RATE = 100.0
N = 150
t = np.arange(N) / RATE
signal = np.sin(2 * np.pi * 3 * t) + 0.5 * np.sin(2 * np.pi * 30 * t) + 0.25 * np.cos(2 * np.pi * 41 * t + 0.3)
signal = np.round(signal, 6)


def lowpass(taps, hz):
    return firwin(taps, hz, window="blackman", fs=RATE)


def highpass(taps, hz):
    h = -lowpass(taps, hz)
    h[taps // 2] += 1.0
    return h


def bandstop(taps, a, b):
    h = lowpass(taps, a) + highpass(taps, b)
    return h / h.sum()


def bandpass(taps, a, b):
    h = -bandstop(taps, a, b)
    h[(taps - 1) // 2] += 1.0
    return h


def gaussian(taps):
    c = taps // 2
    sigma = c / 3.0
    h = np.exp(-0.5 * ((np.arange(taps) - c) / sigma) ** 2)
    return h / h.sum()


def average(taps):
    return np.full(taps, 1.0 / taps)


cases = [
    ("filter_lp('a', 10)", lowpass(51, 10)),
    ("filter_lp('a', 10, 11)", lowpass(11, 10)),
    ("filter_lp('a', 7.5, 10)", lowpass(11, 7.5)),
    ("filter_hp('a', 10)", highpass(51, 10)),
    ("filter_hp('a', 20, 15)", highpass(15, 20)),
    ("filter_bs('a', 20, 35)", bandstop(51, 20, 35)),
    ("filter_bs('a', 20, 35, 21)", bandstop(21, 20, 35)),
    ("filter_bp('a', 20, 35, 21)", bandpass(21, 20, 35)),
    ("filter_bp('a', 35, 20, 21)", bandpass(21, 20, 35)),
    ("filter_bp('a', 2, 8)", bandpass(51, 2, 8)),
    ("filter_gaussian('a')", gaussian(5)),
    ("filter_gaussian('a', 9)", gaussian(9)),
    ("filter_avg('a')", average(5)),
    ("filter_avg('a', 6)", average(7)),
]
print("// Made by filters.py.")
print("static const double kFilterInput[] = {%s};" % ", ".join(repr(float(v)) for v in signal))
print("static const FilterCase kFilterCases[] = {")
for text, kernel in cases:
    out = np.convolve(signal, kernel, mode="same")
    print('    {"%s", {%s}},' % (text, ", ".join("%.17g" % v for v in out)))
print("};")
