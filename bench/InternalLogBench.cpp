// Processing a type-5 internal log of about 64 MiB into a log document,
// against copying the file (reading its bytes and writing as many, written
// through to the disk and renamed into place as the document's save does;
// the document holds about as many bytes as the log), and against reading
// its bytes alone, in the same run.
//   build-rel/bench/internal_log_bench --benchmark_repetitions=5
//   (add --benchmark_enable_random_interleaving=true on a busy machine)
#include "bench/BenchRatios.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/operations/internal_log/tests/LogFixtures.h"
#include "framework/platform/FileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct QuietDelegate : vorncom::IProcessLogDelegate {
    bool isAborted() override { return false; }
    void logMessage(const vorn::String&) override {}
    void setProgress(double) override {}
};

struct Setup {
    std::filesystem::path folder, log, output, copy;
    Setup() {
        folder = std::filesystem::temp_directory_path() / "calvix-internal-log-bench";
        std::filesystem::create_directories(folder);
        log = folder / "log.bin";
        output = folder / "log.vrn";
        copy = folder / "copy.bin";
        // 24 fast and 8 slow 2-byte channels: 8 x (48 + 2) + 2 = 402 bytes a
        // frame, one session.
        vorncom::log_fixtures::FrameLog fixture;
        fixture.type = 5;
        fixture.codes.assign(32, 0x2001);
        fixture.startMarker = 0x0101;
        fixture.frameBytes = vorncom::log_fixtures::frameBytes1245(std::vector<uint32_t>(32, 2));
        fixture.markers.assign(std::size_t(64) * 1024 * 1024 / (fixture.frameBytes + 2), 0x0101);
        const std::string bytes = fixture.build();
        std::ofstream(log, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    ~Setup() { std::filesystem::remove_all(folder); }
    static Setup& get() {
        static Setup setup;
        return setup;
    }
};

void BM_ProcessLog(benchmark::State& state) {
    Setup& s = Setup::get();
    QuietDelegate delegate;
    for (auto _ : state) {
        const auto start = Clock::now();
        vorncom::InternalLogFile file(vorn::String(s.log.c_str()));
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, vorn::String(s.log.c_str()), vorn::String(s.output.c_str()));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_ReadBytes(benchmark::State& state) {
    Setup& s = Setup::get();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* f = std::fopen(s.log.c_str(), "rb");
        std::size_t total = 0;
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f)) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_CopyBytes(benchmark::State& state) {
    Setup& s = Setup::get();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (vorn::platform::copyFileWithProgress(s.log.string(), s.copy.string(), true, true, {}) != 0)
            state.SkipWithError("copy failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(BM_ProcessLog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"process a 64 MiB type-5 log / copy the file", "BM_ProcessLog", "BM_CopyBytes", 5.0},
                                 {"process a 64 MiB type-5 log / read its bytes", "BM_ProcessLog", "BM_ReadBytes"}});
}
