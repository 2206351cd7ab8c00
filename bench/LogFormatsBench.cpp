// The PC-log data source against bare reads of the same files, in one run;
// the files are written once per run, through the PC-log writer, into a
// temporary folder:
// - opening a PC log of 36,000 channels through the log file until LogLoaded
//   with every channel listed, against the compound file's directory walk
//   plus reading the 36,000 channel-format streams' bytes, and the process's
//   first such open (against the walk too, and against 1 s);
// - reading a PC log of 100 channels x 1 kHz x 1 h (360 million 2-byte
//   samples) through the channel sample reader into plain doubles, against
//   reading the file's bytes;
// - 100,000 random seeks by time with one 256-sample block each, against one
//   pread of 4 KiB at a random offset of the same file.
//   build/bench/log_formats_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "bench/WidePcLog.h"
#include "framework/core/CompoundFile.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/DataChannels.h"
#include "logdata/files/InternalChannels.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/LogDataSourceVlo.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <wx/app.h>
#include <wx/init.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

// The run's folder, removed at exit.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "log-formats-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    vorn::String file(const char* name) const { return vorn::fromFsPath(path / name); }
};

Folder& folder() {
    static Folder f;
    return f;
}

// 36,000 channels of ten samples each.
const vorn::String& wideLog() {
    static const vorn::String path = [] {
        const vorn::String p = folder().file("wide.ZolPcLog");
        bench::writeWidePcLog(p, scaled(36000));
        bench::settlePageCache(vorn::toNativePath(p));
        return p;
    }();
    return path;
}

constexpr uint64_t kLongChannels = 100;

uint64_t longSamples() { return scaled(3600000); }

// 100 channels at 1 kHz for an hour, written round-robin as a logger would.
const vorn::String& longLog() {
    static const vorn::String path = [] {
        const vorn::String p = folder().file("long.ZolPcLog");
        vorn::VloWriter writer;
        writer.open(p);
        for (uint64_t c = 0; c < kLongChannels; ++c) writer.addChannel(bench::pcLogSpecFor("Long" + std::to_string(c)));
        const uint64_t n = longSamples();
        for (uint64_t t = 0; t < n; ++t)
            for (uint64_t c = 0; c < kLongChannels; ++c) {
                const auto v = static_cast<uint16_t>(t + c);
                writer.channel(c).writeSample(t, &v);
            }
        writer.close();
        bench::settlePageCache(vorn::toNativePath(p));
        return p;
    }();
    return path;
}

vorn::RCPtr<yev::LogFile> openLog(const vorn::String& path, std::size_t expected, std::string& error) {
    return bench::openPcLog(path, expected, error);
}

// The process's first open also grows the allocator's thread heaps for the
// records (a page at a time, about 100 ms at full size), which the rows
// after it, the peer's among them, find grown: it has a row of its own, run
// first, and the open row beside the peer comes after it.
void BM_OpenPcLog(benchmark::State& state) {
    const vorn::String& path = wideLog();
    const std::size_t expected = scaled(36000);
    for (auto _ : state) {
        std::string error;
        vorn::RCPtr<yev::LogFile> file = openLog(path, expected, error);
        if (!file) {
            state.SkipWithError(error.c_str());
            break;
        }
        // The log is closed and dropped outside the timing: freeing its
        // channels belongs to the close, not to the next open.
        state.PauseTiming();
        file->close();
        file = nullptr;
        state.ResumeTiming();
    }
}

void BM_OpenPcLogPeer(benchmark::State& state) {
    const vorn::String& path = wideLog();
    for (auto _ : state) {
        vorn::CompoundFile file;
        file.open(path);
        uint64_t bytes = 0;
        std::vector<uint8_t> buffer;
        for (const auto& entry : file.directory()) {
            if (entry.name.size() < 4 || entry.name.compare(entry.name.size() - 4, 4, ".vcf") != 0) continue;
            vorn::CompoundFile::Reader* r = file.openStream(entry.name.c_str());
            buffer.resize(r->size());
            if (!buffer.empty()) r->read(buffer.data(), buffer.size());
            bytes += buffer.size();
            file.closeStream(r);
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_ReadPcLog(benchmark::State& state) {
    const vorn::String& path = longLog();
    for (auto _ : state) {
        std::string error;
        state.PauseTiming();
        vorn::RCPtr<yev::LogFile> file = openLog(path, kLongChannels, error);
        state.ResumeTiming();
        if (!file) {
            state.SkipWithError(error.c_str());
            break;
        }
        double sum = 0;
        uint64_t count = 0;
        // Each channel into plain doubles a piece at a time, as the limits
        // and peak-data pass reads a channel.
        std::vector<double> values(4096);
        for (uint64_t c = 0; c < kLongChannels; ++c) {
            yev::ChannelSampleReader reader(file->findChannel(vorn::String(("Long" + std::to_string(c)).c_str())));
            reader.rewind();
            while (!reader.atEnd()) {
                const std::size_t n = reader.readValues(reader.position(), values.size(), values.data());
                sum += bench::sumOf(values.data(), n);
                count += n;
            }
        }
        benchmark::DoNotOptimize(sum);
        if (count != kLongChannels * longSamples()) state.SkipWithError("a channel read short");
        state.PauseTiming();
        file->close();
        state.ResumeTiming();
    }
}

void BM_ReadPcLogPeer(benchmark::State& state) {
    const std::string path = vorn::toNativePath(longLog());
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        uint64_t total = 0;
        while (in) {
            const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
            if (n == 0) break;
            total += n;
        }
        if (in) std::fclose(in);
        benchmark::DoNotOptimize(total);
    }
}

// The layout's own floor for a reader of one channel at a time: the log's
// streams take turns block by block, so a channel's 4 KiB blocks lie a
// hundred blocks apart and each costs a read of its own. The same number of
// 4 KiB preads at that stride, channel after channel, without decoding.
void BM_ReadPcLogBlocks(benchmark::State& state) {
    const std::string path = vorn::toNativePath(longLog());
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : 0;
    alignas(64) char buffer[4096];
    for (auto _ : state) {
        uint64_t total = 0;
        for (uint64_t c = 0; c < kLongChannels; ++c)
            for (off_t at = off_t(c * 4096); at + 4096 <= size; at += off_t(kLongChannels * 4096)) {
                const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
                total += n > 0 ? uint64_t(n) + uint8_t(buffer[8]) : 0;
            }
        benchmark::DoNotOptimize(total);
    }
    if (fd >= 0) ::close(fd);
}

void BM_SeekPcLog(benchmark::State& state) {
    const vorn::String& path = longLog();
    std::string error;
    vorn::RCPtr<yev::LogFile> file = openLog(path, kLongChannels, error);
    if (!file) {
        state.SkipWithError(error.c_str());
        return;
    }
    yev::ChannelSampleReader reader(file->findChannel(vorn::String("Long7")));
    const int64_t span = int64_t(longSamples()) * 1000000;  // ns
    for (auto _ : state) {
        std::mt19937_64 random(11);
        const uint64_t seeks = scaled(100000);
        uint64_t sum = 0;
        for (uint64_t i = 0; i < seeks; ++i) {
            const uint64_t index = reader.indexAtTime(yev::TimeValue(int64_t(random() % uint64_t(span))));
            reader.loadBlockFor(index);
            sum += index;
        }
        benchmark::DoNotOptimize(sum);
    }
    file->close();
}

void BM_SeekPcLogPeer(benchmark::State& state) {
    const std::string path = vorn::toNativePath(longLog());
    const int fd = ::open(path.c_str(), O_RDONLY);
    const off_t size = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : 0;
    char buffer[4096];
    for (auto _ : state) {
        std::mt19937_64 random(11);
        const uint64_t seeks = scaled(100000);
        uint64_t total = 0;
        for (uint64_t i = 0; i < seeks && size > 4096; ++i) {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(random() % uint64_t(size - 4096)));
            total += n > 0 ? uint64_t(n) : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    if (fd >= 0) ::close(fd);
}

}  // namespace

BENCHMARK(BM_OpenPcLog)->Name("BM_OpenPcLogFirst")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
// The open beside its peer and the peer: medians of fifteen, the heaps having
// settled after the first open's growth.
BENCHMARK(BM_OpenPcLog)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->UseRealTime();
BENCHMARK(BM_OpenPcLogPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
BENCHMARK(BM_ReadPcLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReadPcLogPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ReadPcLogBlocks)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SeekPcLog)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SeekPcLogPeer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    wxAppConsole::SetInstance(new wxAppConsole);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv)) return 1;
    yev::registerVloLogFormat(yev::formatSourceServices());
    yev::setLogTypeDetector([](const vorn::String&) { return 11; });
    const int result = bench::runWithRatios(
        n, rest.data(),
        {{"open a PC log of 36,000 channels / directory walk and descriptions", "BM_OpenPcLog", "BM_OpenPcLogPeer", 3.0},
         {"open a PC log of 36,000 channels, the process's first / directory walk and descriptions", "BM_OpenPcLogFirst",
          "BM_OpenPcLogPeer"},
         {"open a PC log of 36,000 channels, the process's first / 1 s", "BM_OpenPcLogFirst", "", 1.0, 1000.0},
         {"read 360M 2-byte PC-log samples / read the file's bytes", "BM_ReadPcLog", "BM_ReadPcLogPeer", 3.0},
         {"read 360M 2-byte PC-log samples / its channels' 4 KiB blocks read one by one", "BM_ReadPcLog",
          "BM_ReadPcLogBlocks", 1.5},
         {"100,000 PC-log seeks with a 256-sample block / 4 KiB preads", "BM_SeekPcLog", "BM_SeekPcLogPeer", 3.0}});
    for (int code : yev::kVloTypeCodes) yev::registerLogDataSource(code, {});
    yev::setLogTypeDetector({});
    wxEntryCleanup();
    return result;
}
