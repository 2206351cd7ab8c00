// Converting a logger memory image into an STF log: a generated RX36M image
// of about 64 MiB (32 two-byte values on every 1 ms tick, 2048-byte pages
// with check bytes), against reading the image's bytes and writing as many
// bytes as the converted log holds, in the same run. And decoding a 64 MiB
// Ethernet ECU log container (its header, the embedded document with the
// set-up's screen 0 and record table, and the recorded channels) into an
// STF log, against reading the container's bytes, and against the floor
// of writing a log: the container's bytes copied into a new file in 1 MiB
// pieces, written through and renamed into place. Two rows give the floor
// of the log's writing alone, against the read: its bytes from memory into
// a new file, written through and renamed, and the same without the
// write-through (the page cache alone).
//   build-rel/bench/logger_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies the image and container sizes (CI runs a tenth;
// --scale=10.73 with --benchmark_filter='Image|Bytes' gives the 720 MB
// image). The converting rows report their peak resident memory. The
// conversion's floor row does the input and output of its layout without
// decoding: the image read, each record's first MiB held in fresh memory and
// the rest staged in a file of its own in 64 KiB writes taking turns, then
// the staged bytes read back into the log, written through and renamed into
// place, and the staging files deleted.
#include "bench/BenchRatios.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/FsPath.h"
#include "framework/core/String.h"
#include "framework/services/crypto/PageCheckCode.h"
#include "logdata/formats/InternalLogDecoder.h"
#include "logdata/logger/EthernetEcuLogProcessor.h"
#include "logdata/testsupport/EthernetEcuLogBlockWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double g_scale = 1.0;

// The kernel's high-water mark of resident memory is reset, so that a row
// reports its own peak rather than the set-up's generated input.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The peers' read: the file's bytes in pieces of the buffer's size.
std::size_t readWhole(const std::filesystem::path& path, std::vector<char>& buffer) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return 0;
    std::size_t total = 0;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in)) total += n;
    std::fclose(in);
    return total;
}

constexpr uint32_t kPageSize = 2048;
constexpr uint32_t kEccSize = 24;
constexpr int kChannels = 32;

void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

std::vector<uint8_t> makeImage(uint64_t bytes) {
    std::vector<uint8_t> setup;
    for (const char c : std::string("RX36M LOG 01 LE")) setup.push_back(uint8_t(c));
    setup.push_back(0);
    put(setup, kPageSize, 2);
    put(setup, kEccSize, 2);
    put(setup, 1000, 4);
    put(setup, 0, 2);
    put(setup, kChannels, 2);
    for (int i = 0; i < kChannels; ++i) {
        put(setup, 0x02001000u + uint32_t(2 * i), 4);
        setup.push_back(0);
        put(setup, 0, 3);
    }
    std::vector<uint8_t> image;
    for (const char c : std::string("ECU LOG AND SETUP 00v01\x1A", 24)) image.push_back(uint8_t(c));
    put(image, 44, 8);
    put(image, 1, 4);
    put(image, 44 + setup.size(), 8);
    image.insert(image.end(), setup.begin(), setup.end());
    const uint64_t pages = std::max<uint64_t>(1, bytes / (kPageSize + kEccSize));
    image.reserve(image.size() + pages * (kPageSize + kEccSize));
    uint16_t value = 0;
    std::vector<uint8_t> page(kPageSize);
    for (uint64_t p = 0; p < pages; ++p) {
        page[0] = page[1] = 0;
        page[2] = page[3] = 0xFF;
        for (uint32_t at = 4; at + 1 < kPageSize; at += 2, ++value) {
            page[at] = uint8_t(value);
            page[at + 1] = uint8_t(value >> 8);
        }
        image.insert(image.end(), page.begin(), page.end());
        for (uint32_t block = 0; block < kPageSize; block += uint32_t(vorn::kPageCheckBlockSize)) {
            const std::array<uint8_t, 3> check = vorn::computeCheckBytes(page.data() + block);
            image.insert(image.end(), check.begin(), check.end());
        }
    }
    return image;
}

struct Setup {
    std::filesystem::path folder, image, output, copy, staged;
    uint64_t outputBytes = 0;
    Setup() {
        folder = std::filesystem::temp_directory_path() / ("calvix-logger-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        image = folder / "image.bin";
        output = folder / "image.stf";
        copy = folder / "copy.bin";
        staged = folder / "staged.stf";
        const std::vector<uint8_t> bytes = makeImage(uint64_t(64.0 * 1024 * 1024 * g_scale));
        std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     std::streamsize(bytes.size()));
        bench::settlePageCache(image.string());
        convert();
        outputBytes = std::filesystem::file_size(output);
    }
    ~Setup() { std::filesystem::remove_all(folder); }
    bool convert() const {
        yev::DecodeRX36M processor(nullptr);
        return processor.processCombinedFile(vorn::fromFsPath(image), vorn::fromFsPath(output));
    }
    static Setup& get() {
        static Setup setup;
        return setup;
    }
};

void BM_ConvertImage(benchmark::State& state) {
    Setup& s = Setup::get();
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!s.convert()) state.SkipWithError("conversion failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["image_MiB"] = double(std::filesystem::file_size(s.image)) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MiB"] = peakMemoryMiB();
}

void BM_ReadAndWriteBytes(benchmark::State& state) {
    Setup& s = Setup::get();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::size_t total = readWhole(s.image, buffer);
        std::FILE* out = std::fopen(s.copy.c_str(), "wb");
        for (uint64_t left = s.outputBytes; left > 0;) {
            const std::size_t n = std::size_t(std::min<uint64_t>(left, buffer.size()));
            std::fwrite(buffer.data(), 1, n, out);
            left -= n;
        }
        std::fclose(out);
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_StageAndWriteBytes(benchmark::State& state) {
    Setup& s = Setup::get();
    constexpr std::size_t kHeld = std::size_t(1) << 20, kPiece = std::size_t(64) * 1024;
    std::vector<char> buffer(1 << 20);
    const uint64_t perRecord = s.outputBytes / kChannels;
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::size_t total = readWhole(s.image, buffer);
        std::vector<std::unique_ptr<char[]>> held(kChannels);
        std::vector<int> files(kChannels, -1);
        std::vector<std::string> names(kChannels);
        for (int r = 0; r < kChannels; ++r) {
            held[r].reset(new char[kHeld + kPiece]);
            std::memset(held[r].get(), r, std::size_t(std::min<uint64_t>(kHeld, perRecord)));
            names[r] = (s.folder / ("record-" + std::to_string(r))).string();
            files[r] = ::open(names[r].c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
            if (perRecord > kHeld && ::write(files[r], held[r].get(), kHeld) != ssize_t(kHeld))
                state.SkipWithError("staging failed");
        }
        for (uint64_t at = kHeld; at < perRecord; at += kPiece)
            for (int r = 0; r < kChannels; ++r) {
                const std::size_t n = std::size_t(std::min<uint64_t>(kPiece, perRecord - at));
                if (::write(files[r], held[r].get(), n) != ssize_t(n)) state.SkipWithError("staging failed");
            }
        const std::string temporary = s.staged.string() + ".new";
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int r = 0; r < kChannels; ++r) {
            // A record that never outgrew its memory goes to the log from
            // there.
            if (perRecord <= kHeld) {
                if (::write(out, held[r].get(), std::size_t(perRecord)) != ssize_t(perRecord))
                    state.SkipWithError("writing failed");
                continue;
            }
            for (uint64_t at = 0; at < perRecord;) {
                const std::size_t n = std::size_t(std::min<uint64_t>(buffer.size(), perRecord - at));
                const ssize_t got = ::pread(files[r], buffer.data(), n, off_t(at));
                if (got <= 0 || ::write(out, buffer.data(), std::size_t(got)) != got) {
                    state.SkipWithError("writing failed");
                    break;
                }
                at += uint64_t(got);
            }
        }
        ::fsync(out);
        ::close(out);
        std::filesystem::rename(temporary, s.staged);
        for (int r = 0; r < kChannels; ++r) {
            ::close(files[r]);
            ::unlink(names[r].c_str());
        }
        held.clear();
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// ---- the Ethernet ECU log container ----

namespace ids = vorncom::stf;
using Processor = yev::EthernetEcuLogProcessor;

constexpr int kRecordedChannels = 16;

void putTable(std::vector<uint8_t>& out, uint16_t entry) {
    out.push_back(uint8_t(entry));
    out.push_back(uint8_t(entry >> 8));
}

// The ECU's document: the set-up with its sources, screen 0 and the record
// table of two frames, and the log's recorded channels, together about
// bytes long.
std::vector<uint8_t> ethernetDocument(uint64_t bytes) {
    Corvane5::Session document;
    Corvane5::Item logger = document.root().appendChild(32);
    const std::array<const char*, 4> names = {"Speed", "Load", "Lambda", "Boost"};
    std::vector<uint8_t> table;
    for (std::size_t i = 0; i < names.size(); ++i) {
        Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
        source.setUtf16(ids::VID_NAME, vorn::String(names[i]));
        source.setValue<uint16_t>(ids::VID_RECORD_ID, uint16_t(i + 1));
        source.setValue<uint32_t>(ids::VID_BYTE_MASK, 3u);
        putTable(table, uint16_t(0x1101 + i));
        if (i == 1) putTable(table, 0x00FF);
    }
    putTable(table, 0xFFFF);
    Corvane5::Item screen = logger.appendChild(Processor::kScreenType);
    screen.setValue<uint16_t>(Processor::kScreenNumber, uint16_t(0));
    Corvane5::Item record = screen.appendChild(Processor::kRecordTableType);
    record.setValue<uint16_t>(Processor::kTableKind, uint16_t(Processor::kRecordTableKind));
    record.setValue(Processor::kTableData, table.data(), uint32_t(table.size()));
    record.setValue<uint32_t>(Processor::kTableSize, uint32_t(table.size()));
    logger.setValue<uint32_t>(ids::VID_TIME_MS, 60000u);
    std::vector<uint8_t> samples(std::size_t(std::max<uint64_t>(1, bytes / kRecordedChannels)));
    for (int c = 0; c < kRecordedChannels; ++c) {
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + std::size_t(c));
        Corvane5::Item data = logger.appendChild(ids::TID_DATA);
        data.setUtf16(ids::VID_NAME, vorn::String(vorn::String::Format("Recorded %d", c)));
        data.setData(samples);
    }
    std::vector<uint8_t> out(std::size_t(document.saveSize()));
    if (document.save(out.data(), out.size()) != 0) out.clear();
    return out;
}

struct EthernetSetup {
    std::filesystem::path folder, container, output, copy;
    uint64_t containerBytes = 0;
    EthernetSetup() {
        folder = std::filesystem::temp_directory_path() / ("calvix-ethernet-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        container = folder / "container.bin";
        output = folder / "container.stf";
        copy = folder / "copy.stf";
        yev::testing::EthernetBlock block;
        block.identifiers = {0x1101, 0x1102, 0x1103, 0x1104};
        block.words = {{1}, {2}, {3}, {4}};
        block.periodCode = yev::EthernetEcuLogHeader::kMicrosecondsFlag | 500;
        block.records = std::vector<std::array<uint16_t, 3>>{{1, 0, 2}, {2, 0, 2}};
        block.document = ethernetDocument(uint64_t(64.0 * 1024 * 1024 * g_scale));
        const std::vector<uint8_t> bytes = yev::testing::ethernetBlock(block);
        containerBytes = bytes.size();
        std::ofstream(container, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         std::streamsize(bytes.size()));
        bench::settlePageCache(container.string());
    }
    ~EthernetSetup() { std::filesystem::remove_all(folder); }
    bool decode() const {
        Processor processor;
        return processor.processFile(vorn::fromFsPath(container), vorn::fromFsPath(output));
    }
    static EthernetSetup& get() {
        static EthernetSetup setup;
        return setup;
    }
};

void BM_DecodeEthernetContainer(benchmark::State& state) {
    EthernetSetup& s = EthernetSetup::get();
    resetPeakMemory();
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!s.decode()) state.SkipWithError("decoding failed");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["container_MiB"] = double(s.containerBytes) / (1024.0 * 1024.0);
    state.counters["log_MiB"] = double(std::filesystem::file_size(s.output)) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MiB"] = peakMemoryMiB();
}

void BM_ReadEthernetContainer(benchmark::State& state) {
    EthernetSetup& s = EthernetSetup::get();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        const std::size_t total = readWhole(s.container, buffer);
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_CopyEthernetContainer(benchmark::State& state) {
    EthernetSetup& s = EthernetSetup::get();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const auto start = Clock::now();
        const int in = ::open(s.container.c_str(), O_RDONLY);
        const std::string temporary = s.copy.string() + ".new";
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(in, buffer.data(), buffer.size(), at);
            if (got <= 0) break;
            if (::write(out, buffer.data(), std::size_t(got)) != got) {
                state.SkipWithError("writing failed");
                break;
            }
            at += got;
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
        std::filesystem::rename(temporary, s.copy);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// The floor of writing a log durably: the container's bytes, already in
// memory, written into a new file in 1 MiB pieces with the system asked to
// start writing each 4 MiB back (as the store's saves do), written through
// and renamed to a name that is free (the last round's file is removed
// before the clock starts). With through false, the bytes only go into the
// page cache: the floor without durability.
void writeNewFile(benchmark::State& state, bool through) {
    EthernetSetup& s = EthernetSetup::get();
    std::vector<char> bytes(std::size_t(s.containerBytes));
    {
        std::FILE* in = std::fopen(s.container.c_str(), "rb");
        if (!in || std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) state.SkipWithError("reading failed");
        if (in) std::fclose(in);
    }
    constexpr std::size_t kPiece = std::size_t(1) << 20, kWriteBack = std::size_t(4) << 20;
    const std::string target = (s.folder / "floor.stf").string();
    const std::string temporary = target + ".new";
    for (auto _ : state) {
        ::unlink(target.c_str());
        ::unlink(temporary.c_str());
        const auto start = Clock::now();
        const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::size_t hinted = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t n = std::min(kPiece, bytes.size() - at);
            if (::write(out, bytes.data() + at, n) != ssize_t(n)) {
                state.SkipWithError("writing failed");
                break;
            }
            at += n;
            if (through && at - hinted >= kWriteBack) {
                ::sync_file_range(out, off_t(hinted), off_t(at - hinted), SYNC_FILE_RANGE_WRITE);
                hinted = at;
            }
        }
        if (through) ::fsync(out);
        ::close(out);
        if (through) std::filesystem::rename(temporary, target);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    ::unlink(target.c_str());
    ::unlink(temporary.c_str());
}

void BM_WriteNewFileThrough(benchmark::State& state) { writeNewFile(state, true); }
void BM_WriteNewFileCached(benchmark::State& state) { writeNewFile(state, false); }

}  // namespace

BENCHMARK(BM_ConvertImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadAndWriteBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_StageAndWriteBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DecodeEthernetContainer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadEthernetContainer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CopyEthernetContainer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteNewFileThrough)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteNewFileCached)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    return bench::runWithRatios(int(rest.size()), rest.data(),
                                {{"convert a 64 MiB RX36M logger image / read it and write the log's bytes",
                                  "BM_ConvertImage", "BM_ReadAndWriteBytes", 3.0},
                                 {"convert a 64 MiB RX36M logger image / its layout's input and output alone",
                                  "BM_ConvertImage", "BM_StageAndWriteBytes", 0.0},
                                 {"decode a 64 MiB Ethernet ECU log container / read its bytes",
                                  "BM_DecodeEthernetContainer", "BM_ReadEthernetContainer", 3.0},
                                 {"decode a 64 MiB Ethernet ECU log container / copy it into a new file",
                                  "BM_DecodeEthernetContainer", "BM_CopyEthernetContainer", 0.0},
                                 {"write 64 MiB from memory into a new file, written through and renamed / read them",
                                  "BM_WriteNewFileThrough", "BM_ReadEthernetContainer", 0.0},
                                 {"write 64 MiB from memory into a new file, not written through / read them",
                                  "BM_WriteNewFileCached", "BM_ReadEthernetContainer", 0.0},
                                 {"decode a 64 MiB Ethernet ECU log container / write its bytes, written through",
                                  "BM_DecodeEthernetContainer", "BM_WriteNewFileThrough", 0.0}});
}
