// Opening and saving a calibration of 16 MiB of region data (four 4 MiB
// regions) with 10,000 changed bytes, against copying the same file with
// cp(1) in the same run.
//   build-d5perf/bench/calibration_bench --benchmark_repetitions=5
//     --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/FsPath.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace vorncom;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kRegionBytes = 4u << 20;
constexpr int kRegions = 4;
constexpr int kChangedBytes = 10000;

struct Setup {
    std::filesystem::path folder;
    vorn::RefCountedGuardedPtr<Vyn> vyn{new Vyn()};
    std::string original, saved, copied;

    Setup() {
        folder = std::filesystem::temp_directory_path() / ("calvix-calbench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        original = (folder / "original.ZolTune").string();
        saved = (folder / "saved.ZolTune").string();
        copied = (folder / "copied.ZolTune").string();
        vyn->setName(vorn::String(L"BENCH"));
        for (int i = 0; i < kRegions; ++i)
            vyn->regions().append(new Region(vyn.get(), kRegionBytes, EcuDataRef{uint32_t(i) << 24, 1, 0},
                                             EcuDataRef{kNoEcuAddress, 1, 0},
                                             vorn::String(L"R") + vorn::String::number(unsigned(i)), 0));
        setDefinitionIdentity(vyn.get(), EcuIdentity::fromNameAndVersion(vorn::String(L"BENCH"), vorn::String(L"1.00")));
        auto cal = Calibration::create(vyn.get());
        std::mt19937 random(7);
        for (int i = 0; i < kRegions; ++i) {
            std::vector<uint8_t>& data = *cal->mutableData(i);
            for (uint8_t& b : data) b = uint8_t(random());
        }
        cal->markStored();
        if (cal->save(wide(original)) != kCalibrationOk) std::abort();
    }
    ~Setup() { std::filesystem::remove_all(folder); }

    static vorn::String wide(const std::string& path) { return vorn::fromNativePath(path); }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_Open(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = Clock::now();
        CalibrationMessages messages;
        auto cal = Calibration::loadIntoVyn(Setup::wide(s.original), s.vyn.get(), messages);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(cal.get());
    }
}

void BM_Save(benchmark::State& state) {
    Setup& s = setup();
    CalibrationMessages messages;
    auto cal = Calibration::loadIntoVyn(Setup::wide(s.original), s.vyn.get(), messages);
    std::mt19937 random(11);
    for (auto _ : state) {
        for (int i = 0; i < kChangedBytes; ++i) {
            const uint32_t address = (uint32_t(random() % kRegions) << 24) | (random() % kRegionBytes);
            cal->write(EcuDataRef{address, 1, 0}, EcuRaw(uint8_t(random()), 1), kStateKeep, 1);
        }
        const auto start = Clock::now();
        if (cal->save(Setup::wide(s.saved)) != kCalibrationOk) state.SkipWithError("save failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_CopyWithCp(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        const auto start = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execlp("cp", "cp", s.original.c_str(), s.copied.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cp failed");
    }
}

}  // namespace

BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_CopyWithCp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"open a 16 MiB calibration / cp", "BM_Open", "BM_CopyWithCp"},
                                 {"save it with 10,000 changed bytes / cp", "BM_Save", "BM_CopyWithCp"}});
}
