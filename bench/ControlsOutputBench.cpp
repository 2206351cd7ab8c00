// The signal generator's audio callback: 8 channels of 4096 frames each,
// every channel playing an interpolated 37-sample waveform, 10,000 buffers,
// against copying as many buffers of the same size (the floor of any
// callback that fills them). The callback must stay under 1 % of a
// buffer's period at 44100 Hz (92.9 ms) and at most 5 times the copy.
// controlsOutputBench is a mode of controls_bench; run by hand.

#include "bench/BenchRatios.h"

#include "app/base/controls/AudioDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kChannels = 8;
constexpr unsigned long kFrames = vorn::kGeneratorFramesPerBuffer;
constexpr int kBuffers = 10000;
// One buffer's period at 44100 Hz, in milliseconds.
constexpr double kBufferPeriodMs = 1000.0 * double(kFrames) / 44100.0;

struct OutputBuffers {
    std::vector<std::vector<float>> channels{std::size_t(kChannels), std::vector<float>(kFrames, 0.0f)};
    std::vector<float*> pointers;
    OutputBuffers() {
        for (auto& c : channels) pointers.push_back(c.data());
    }
};

void BM_GeneratorCallback(benchmark::State& state) {
    vorn::RefCountedGuardedPtr<vorn::AudioDevice> device = vorn::AudioDevice::forDevice(0);
    vorn::GeneratorWaveform wave;
    wave.interpolate = true;
    for (int i = 0; i < 37; ++i) wave.samples.push_back(float(std::sin(2.0 * M_PI * i / 37.0)));
    for (int c = 0; c < kChannels; ++c) {
        device->setFrequency(110.0 * (c + 1), std::size_t(c));
        device->setWaveform(std::size_t(c), wave);
        device->setChannelEnabled(std::size_t(c), true);
    }
    OutputBuffers out;
    for (auto _ : state) {
        for (int b = 0; b < kBuffers; ++b) {
            device->fillBuffers(out.pointers.data(), kFrames);
            benchmark::DoNotOptimize(out.pointers[b % kChannels][b % kFrames]);
        }
        benchmark::ClobberMemory();
    }
}

void BM_CopyBuffers(benchmark::State& state) {
    OutputBuffers source;
    for (int c = 0; c < kChannels; ++c)
        for (unsigned long f = 0; f < kFrames; ++f) source.channels[c][f] = float(c + f) * 1e-4f;
    OutputBuffers out;
    for (auto _ : state) {
        for (int b = 0; b < kBuffers; ++b) {
            for (int c = 0; c < kChannels; ++c) std::memcpy(out.pointers[c], source.pointers[c], kFrames * sizeof(float));
            benchmark::DoNotOptimize(out.pointers[b % kChannels][b % kFrames]);
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

// Registered here, not statically, so that the program's other modes do
// not run these rows.
int controlsOutputBench(int argc, char** argv) {
    benchmark::RegisterBenchmark("BM_GeneratorCallback", BM_GeneratorCallback)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_CopyBuffers", BM_CopyBuffers)->Unit(benchmark::kMillisecond);
    return bench::runWithRatios(
        argc, argv,
        {{"10,000 generator callbacks (4096 frames x 8 channels, interpolated) / copying the buffers",
          "BM_GeneratorCallback", "BM_CopyBuffers", 5},
         {"10,000 generator callbacks / 1 % of 10,000 buffer periods at 44100 Hz", "BM_GeneratorCallback", "", 1,
          0.01 * kBufferPeriodMs * kBuffers}});
}
