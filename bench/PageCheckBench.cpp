// The page check codes over 64 MiB of logger pages (262,144 blocks of 256
// bytes with 3 check bytes each, all clean, so every block is computed and
// compared), beside a plain copy of the same 64 MiB as the yardstick.
//   build/bench/page_check_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include "bench/BenchRatios.h"

#include "framework/services/crypto/PageCheckCode.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Must stay a multiple of 8 and of the block size: the fill below writes whole 8-byte words, and
// the codes are computed on whole blocks.
constexpr std::size_t kBytes = 64u << 20;

struct Pages {
    std::vector<uint8_t> data;
    std::vector<uint8_t> codes;
    std::vector<uint8_t> copy;

    Pages() : data(kBytes), copy(kBytes) {
        // The fixed seed gives the same bytes on every run, so timings compare like with like.
        std::mt19937_64 rng(64);
        for (std::size_t i = 0; i < kBytes; i += 8) {
            const uint64_t word = rng();
            std::memcpy(data.data() + i, &word, 8);
        }
        codes.reserve(kBytes / vorn::kPageCheckBlockSize * 3);
        for (std::size_t i = 0; i < kBytes; i += vorn::kPageCheckBlockSize) {
            // Codes are appended in block order, so the block at offset 512 has its three bytes at
            // 6 to 8.
            const std::array<uint8_t, 3> code = vorn::computeCheckBytes(data.data() + i);
            codes.insert(codes.end(), code.begin(), code.end());
        }
    }
};

// Built on the first call, which both benchmarks make before their timed loop, so filling and
// coding are not measured. Code that changes data must also recompute codes, or the check stops
// being clean.
Pages& pages() {
    static Pages p;
    return p;
}

void BM_CheckBlocks64MiB(benchmark::State& state) {
    Pages& p = pages();
    for (auto _ : state) {
        const int result = vorn::checkBlocks(kBytes, p.data.data(), p.codes.data());
        if (result != vorn::PageCheckClean) state.SkipWithError("pages not clean");
        benchmark::DoNotOptimize(result);
    }
    // Counts the page data only, not the 786,432 check bytes also read, so the rate compares
    // directly with the copy's.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_CheckBlocks64MiB)->Unit(benchmark::kMillisecond);

void BM_PlainCopy64MiB(benchmark::State& state) {
    Pages& p = pages();
    for (auto _ : state) {
        std::memcpy(p.copy.data(), p.data.data(), kBytes);
        // Nothing reads the copy, so without this barrier the compiler could drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_PlainCopy64MiB)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // These strings repeat the registered function names, so renaming a benchmark means changing
    // them too.
    return bench::runWithRatios(argc, argv, {{"checkBlocks over 64 MiB vs a plain copy", "BM_CheckBlocks64MiB",
                                              "BM_PlainCopy64MiB", 0}});
}
