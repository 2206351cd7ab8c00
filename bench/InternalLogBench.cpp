// Processing a type-5 internal log of about 64 MiB into a log document,
// against copying the file (reading its bytes and writing as many, written
// through to the disk and renamed into place as the document's save does;
// the document holds about as many bytes as the log), and against reading
// its bytes alone, in the same run. Then saving a 500 MB processed log with
// changed notes (the rewrite through the store) against copying the same
// file's bytes, its peak memory against the same save with empty notes
// (each save runs in a child process, whose peak resident size the system
// reports), and the move of that file on one file system. Last, the CAN
// telemetry of 98 messages of 8 slots in a definition of 5,000 options:
// reading the set-up from the options, writing its DBC file and reading
// the file back in one read, against one plain pass over the same options' values.
//   build-rel/bench/internal_log_bench --benchmark_repetitions=5
//   (add --benchmark_enable_random_interleaving=true on a busy machine)
#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleDbc.h"
#include "app/base/intlog/LogNotesRewrite.h"
#include "bench/BenchRatios.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/testsupport/operations/InternalLogFixtures.h"
#include "framework/core/FsPath.h"
#include "framework/platform/FileSystem.h"
#include "framework/services/system/AsyncFileMove.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        vorncom::InternalLogFile file(vorn::fromFsPath(s.log));
        vorncom::LogProcessor processor(file.type, uint64_t(file.size), nullptr, &delegate);
        processor.process(file.stream, vorn::fromFsPath(s.log), vorn::fromFsPath(s.output));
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

// A processed log of 500 MB: the log item with its notes and one data block.
struct BigLog {
    std::filesystem::path folder, log, target, copy, moved;
    BigLog() {
        folder = std::filesystem::temp_directory_path() / "calvix-internal-log-save-bench";
        std::filesystem::create_directories(folder);
        log = folder / "processed.log";
        target = folder / "saved.log";
        copy = folder / "copy.log";
        moved = folder / "moved.log";
        // Written by a child, so that this process (and the children forked
        // from it later) does not carry the 500 MB it takes.
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<uint8_t> data(std::size_t(500) * 1000 * 1000);
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 131 + (i >> 12));
            Corvane5::LegacySession document;
            Corvane5::Item item = document.root().appendChild(138);
            item.setUtf16(1135, vorn::String("Logger notes"));
            item.setData(data);
            _exit(document.save(vorn::fromFsPath(log)) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~BigLog() { std::filesystem::remove_all(folder); }
    static BigLog& get() {
        static BigLog log;
        return log;
    }
    bool ok = false;
};

// Runs the work in a child: its time and its peak resident size in MB.
template <class Work>
bool inChild(benchmark::State& state, Work work, double& peakMb) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    peakMb = std::max(peakMb, double(usage.ru_maxrss) / 1024.0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void saveWithNotes(benchmark::State& state, const char* notes) {
    BigLog& b = BigLog::get();
    if (!b.ok) return state.SkipWithError("the 500 MB log could not be written");
    double peak = 0;
    for (auto _ : state) {
        const bool done = inChild(
            state,
            [&] {
                try {
                    qvcore::rewriteLogNotes(vorn::fromFsPath(b.log), vorn::fromFsPath(b.target),
                                            vorn::String("Logger notes"), vorn::String(notes));
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            },
            peak);
        if (!done) state.SkipWithError("the save failed");
    }
    state.counters["peak_MB"] = peak;
}

void BM_SaveLogWithChangedNotes(benchmark::State& state) { saveWithNotes(state, "Wet track, second stint"); }
void BM_SaveLogWithEmptyNotes(benchmark::State& state) { saveWithNotes(state, ""); }

void BM_CopyLogBytes(benchmark::State& state) {
    BigLog& b = BigLog::get();
    if (!b.ok) return state.SkipWithError("the 500 MB log could not be written");
    double peak = 0;
    for (auto _ : state) {
        const bool done = inChild(
            state, [&] { return vorn::platform::copyFileWithProgress(b.log.string(), b.copy.string(), true, true, {}) == 0; },
            peak);
        if (!done) state.SkipWithError("copy failed");
    }
    state.counters["peak_MB"] = peak;
}

// The move the dialog runs when the notes are unchanged; moved back untimed.
void BM_MoveLogOnOneFileSystem(benchmark::State& state) {
    BigLog& b = BigLog::get();
    if (!b.ok) return state.SkipWithError("the 500 MB log could not be written");
    struct Listener : vorn::SimpleAsyncFileOperation {
        void onProgress(double) override {}
    } listener;
    for (auto _ : state) {
        const auto start = Clock::now();
        vorn::AsyncFileMove move(vorn::fromFsPath(b.log), vorn::fromFsPath(b.moved), &listener);
        move.start();
        move.stop();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!move.succeeded()) state.SkipWithError("move failed");
        std::filesystem::rename(b.moved, b.log);
    }
}

// 98 messages x 8 byte slots with identifiers, bytes and rates, each slot
// carrying a channel of its own; the rest of the 5,000 options are plain.
struct Telemetry {
    static constexpr int kOptions = 5000, kMessages = 98, kSlots = 8;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> cal;
    std::filesystem::path dbc = std::filesystem::temp_directory_path() / "calvix-can-tele-bench.dbc";
    Telemetry() {
        vyn->setName(vorn::String("BENCH"));
        cal = vorncom::Calibration::create(vyn.get());
        uint32_t address = 0x10000;
        auto option = [&](const std::string& name, uint32_t size, uint32_t raw) {
            auto* o = new vorncom::Option(vyn.get(), vorn::String(name.c_str()), vorncom::EcuDataRef{address, size, 0});
            address += 4;
            vyn->options().append(o);
            o->setRaw(vorncom::Var(raw), vorncom::SiteIndex::empty(), 2, cal.get());
        };
        for (int m = 1; m <= kMessages; ++m) {
            const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
            for (int p = 1; p <= kSlots; ++p) {
                const uint32_t channel = 0x100 + uint32_t((m * kSlots + p) * 2);
                vyn->channels().append(new vorncom::Parameter(
                    vyn.get(), vorn::String(("ch " + mm + "." + std::to_string(p)).c_str()), {channel, 1, 0}));
                option("ctele1 m" + mm + "b" + std::to_string(p), 2,
                       vorncom::EcuComCode::fromDataRef({channel, 1, 0}).toCc16());
            }
            option("ctele1 id" + mm, 2, uint32_t(0x100 + m) << 5);
            option("ctele1 m" + mm + " bytes", 1, kSlots);
            option("ctele1 m" + mm + " rate", 2, 10);
        }
        while (vyn->options().count() < kOptions) option("plain " + std::to_string(vyn->options().count()), 2, 7);
    }
    ~Telemetry() { std::filesystem::remove(dbc); }
    static Telemetry& get() {
        static Telemetry t;
        return t;
    }
};

void BM_CanTeleSetupAndDbc(benchmark::State& state) {
    Telemetry& t = Telemetry::get();
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto channels = buildCanTeleChannels(*t.vyn, t.cal.get());
        if (channels.size() != 1 || !exportCanTeleDbc(*channels.front(), vorn::fromFsPath(t.dbc)))
            state.SkipWithError("the DBC was not written");
        // The file's bytes in one read: a stream iterator's character at a
        // time was a quarter of the pass's instructions and measured only the bench.
        std::ifstream in(t.dbc, std::ios::binary | std::ios::ate);
        std::string text(std::size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(text.data(), std::streamsize(text.size()));
        if (!in || in.gcount() != std::streamsize(text.size())) state.SkipWithError("the DBC was not read back");
        benchmark::DoNotOptimize(text.data());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["dbc_kB"] = double(text.size()) / 1000;
    }
}

void BM_PlainPassOverOptions(benchmark::State& state) {
    Telemetry& t = Telemetry::get();
    for (auto _ : state) {
        const auto start = Clock::now();
        uint64_t sum = 0;
        for (int i = 0; i < t.vyn->options().count(); ++i)
            sum += t.vyn->option(i)->getRaw(vorncom::SiteIndex::empty(), nullptr, t.cal.get()).payload();
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

}  // namespace

BENCHMARK(BM_CanTeleSetupAndDbc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_PlainPassOverOptions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_SaveLogWithChangedNotes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SaveLogWithEmptyNotes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CopyLogBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MoveLogOnOneFileSystem)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ProcessLog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CopyBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"process a 64 MiB type-5 log / copy the file", "BM_ProcessLog", "BM_CopyBytes", 5.0},
                                 {"process a 64 MiB type-5 log / read its bytes", "BM_ProcessLog", "BM_ReadBytes"},
                                 {"save a 500 MB log with changed notes / copy its bytes",
                                  "BM_SaveLogWithChangedNotes", "BM_CopyLogBytes", 2.0},
                                 {"peak MB, changed notes above empty notes", "BM_SaveLogWithChangedNotes",
                                  "BM_SaveLogWithEmptyNotes", 0, 0, "peak_MB", 50},
                                 {"move the 500 MB log on one file system / 1 s", "BM_MoveLogOnOneFileSystem", "",
                                  1.0, 1000},
                                 {"CAN telemetry set-up and DBC, 98 x 8 slots / a pass over 5,000 options",
                                  "BM_CanTeleSetupAndDbc", "BM_PlainPassOverOptions", 5.0}});
}
