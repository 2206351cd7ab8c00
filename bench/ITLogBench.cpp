// ITLog files against plain reads of the same file, in one run:
// - reading 100 channels x 1 kHz x 1 h (360 million 32-bit samples in
//   records of 102 words) through the sample reader into plain doubles, the
//   channels side by side a block of 256 at a time, against reading the
//   file's bytes with pread in 1 MiB pieces; the growth of the resident
//   memory over the read is reported (counter "rss_growth_mb"); and
//   against the floor of that read: the same pread in pieces of whole
//   records, each block of 256 records' floats gathered channel by channel
//   from their columns into doubles and summed by the same sink;
// - 100,000 random seeks (indexAtTime and the block that answers the seek,
//   the records the search read) on random channels and the value there,
//   against one 4 KiB pread at a random offset of the file.
// The file is generated once per run in a temporary folder.
//   build/bench/itlog_bench [--scale=0.1] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth).
#include "bench/BenchRatios.h"
#include "framework/core/FsPath.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/ITLogFile.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double g_scale = 1.0;
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }

constexpr uint32_t kChannels = 100;
constexpr uint32_t kColumns = kChannels + 2;
constexpr uint32_t kBlock = 256;

void putWord(std::string& out, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out.push_back(char(uint8_t(v >> (8 * k))));
}

// The generated file, removed with its folder at exit.
class BenchFile {
public:
    static BenchFile& instance() {
        static BenchFile file;
        return file;
    }
    const std::string& path() const { return m_path; }
    uint64_t records() const { return m_records; }
    uint64_t size() const { return m_size; }
    uint64_t dataStart() const { return m_dataStart; }
    int64_t lastTime() const { return int64_t(m_records - 1) * 1000000; }

    ~BenchFile() {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

private:
    BenchFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "calvix-itlog-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        m_folder = pattern;
        m_path = pattern + "/run.itlog";
        m_records = scaled(3.6e6);
        std::string head = "L-LE";
        putWord(head, 516);
        head.push_back(char(kColumns & 0xFF));
        head.push_back(char(kColumns >> 8));
        head.append(2, '\0');
        auto label = [&head](const std::string& text) {
            head.push_back(char(text.size()));
            head += text;
        };
        label("TimeHigh [100ns]");
        label("TimeLow [100ns]");
        for (uint32_t c = 0; c < kChannels; ++c) {
            // Appended rather than prefixed: GCC 12 at -O3 takes a literal
            // inserted before a string for an overlapping copy (-Wrestrict).
            std::string text("C");
            text += std::to_string(c);
            text += " [V]";
            label(text);
        }
        head.push_back('\0');
        m_dataStart = head.size();
        std::ofstream out(m_path, std::ios::binary);
        out.write(head.data(), std::streamsize(head.size()));
        std::string chunk;
        for (uint64_t i = 0; i < m_records; ++i) {
            const uint64_t stamp = i * 10000;  // 1 ms in 100 ns units
            putWord(chunk, uint32_t(stamp >> 32));
            putWord(chunk, uint32_t(stamp));
            for (uint32_t c = 0; c < kChannels; ++c) {
                const float v = float(i % 1000) + float(c);
                uint32_t w;
                std::memcpy(&w, &v, 4);
                putWord(chunk, w);
            }
            if (chunk.size() > (1u << 22)) {
                out.write(chunk.data(), std::streamsize(chunk.size()));
                chunk.clear();
            }
        }
        out.write(chunk.data(), std::streamsize(chunk.size()));
        out.close();
        m_size = std::filesystem::file_size(m_path);
        bench::settlePageCache(m_path);
    }

    std::string m_folder;
    std::string m_path;
    uint64_t m_records = 0;
    uint64_t m_size = 0;
    uint64_t m_dataStart = 0;
};

vorn::RCPtr<yev::LogDataSourceITLog> openSource() {
    vorn::RCPtr<yev::LogDataSourceITLog> source(new yev::LogDataSourceITLog(nullptr, yev::formatSourceServices()));
    vorn::String error;
    if (!source->open(vorn::fromNativePath(BenchFile::instance().path()), &error)) std::abort();
    return source;
}

double residentMb() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_ITLogRead(benchmark::State& state) {
    BenchFile::instance();
    for (auto _ : state) {
        auto source = openSource();
        std::vector<std::unique_ptr<yev::ChannelSampleReader>> readers;
        for (uint32_t c = 0; c < kChannels; ++c) {
            yev::LogChannelPtr channel = source->channelByName(vorn::String("C") + vorn::String::number(c));
            readers.push_back(std::make_unique<yev::ChannelSampleReader>(channel, kBlock));
            readers.back()->rewind();
        }
        const double before = residentMb();
        // A block at a time into plain doubles, as the limits and peak-data
        // pass reads each channel.
        std::vector<double> values(kBlock);
        double sum = 0;
        uint64_t samples = 0;
        bool more = true;
        while (more) {
            more = false;
            for (auto& reader : readers) {
                if (reader->atEnd()) continue;
                const std::size_t n = reader->readValues(reader->position(), kBlock, values.data());
                sum += bench::sumOf(values.data(), n);
                samples += n;
                more = more || !reader->atEnd();
            }
        }
        benchmark::DoNotOptimize(sum);
        state.counters["samples"] = double(samples);
        state.counters["rss_growth_mb"] = residentMb() - before;
        if (samples != BenchFile::instance().records() * kChannels) state.SkipWithError("samples missing");
    }
}

void BM_BareRead(benchmark::State& state) {
    const BenchFile& file = BenchFile::instance();
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        uint64_t sum = 0;
        for (uint64_t at = 0; at < file.size(); at += buffer.size()) {
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
            if (n <= 0) break;
            sum += buffer[size_t(n) - 1];
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BareDecode(benchmark::State& state) {
    const BenchFile& file = BenchFile::instance();
    constexpr std::size_t kRecord = std::size_t(kColumns) * 4;
    constexpr std::size_t kRecordsPerPiece = (std::size_t(1) << 20) / kRecord;
    std::vector<uint8_t> buffer(kRecordsPerPiece * kRecord);
    std::vector<double> values(kBlock);
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        double sum = 0;
        for (uint64_t at = file.dataStart(); at < file.size(); at += buffer.size()) {
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(at));
            if (n <= 0) break;
            const std::size_t records = std::size_t(n) / kRecord;
            // A block of records at a time, every channel's column of it
            // in turn, as the readers take them: a channel's pass over the
            // whole piece (a megabyte, this processor's whole L2) would
            // fetch each line again for every channel.
            for (std::size_t r = 0; r < records; r += kBlock) {
                const std::size_t m = std::min<std::size_t>(kBlock, records - r);
                for (uint32_t c = 0; c < kChannels; ++c) {
                    const uint8_t* column = buffer.data() + 4 * (2 + std::size_t(c)) + r * kRecord;
                    for (std::size_t j = 0; j < m; ++j) {
                        float v;
                        std::memcpy(&v, column + j * kRecord, 4);
                        values[j] = double(v);
                    }
                    sum += bench::sumOf(values.data(), m);
                }
            }
        }
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_ITLogSeek(benchmark::State& state) {
    const BenchFile& file = BenchFile::instance();
    auto source = openSource();
    std::vector<std::unique_ptr<yev::ChannelSampleReader>> readers;
    for (uint32_t c = 0; c < kChannels; ++c)
        readers.push_back(std::make_unique<yev::ChannelSampleReader>(
            source->channelByName(vorn::String("C") + vorn::String::number(c)), kBlock));
    const uint64_t seeks = scaled(1e5);
    for (auto _ : state) {
        std::mt19937_64 random(5);
        double sum = 0;
        for (uint64_t k = 0; k < seeks; ++k) {
            yev::ChannelSampleReader& reader = *readers[random() % kChannels];
            reader.seek(yev::TimeValue(int64_t(random() % uint64_t(file.lastTime()))));
            sum += reader.currentValue().toDouble();
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BareSeek(benchmark::State& state) {
    const BenchFile& file = BenchFile::instance();
    const uint64_t seeks = scaled(1e5);
    std::vector<uint8_t> buffer(4096);
    const int fd = ::open(file.path().c_str(), O_RDONLY);
    for (auto _ : state) {
        std::mt19937_64 random(5);
        uint64_t sum = 0;
        for (uint64_t k = 0; k < seeks; ++k) {
            const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), off_t(random() % (file.size() - 4096)));
            if (n > 0) sum += buffer[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    ::close(fd);
}

BENCHMARK(BM_ITLogRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ITLogSeek)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareSeek)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest = bench::takeScaleArgument(argc, argv, g_scale);
    int n = int(rest.size());
    return bench::runWithRatios(
        n, rest.data(),
        {{"ITLog read, 100 ch x 1 kHz x 1 h, sample reader / pread of the file", "BM_ITLogRead", "BM_BareRead", 3.0},
         {"ITLog read / pread, columns gathered into doubles and summed", "BM_ITLogRead", "BM_BareDecode", 0},
         {"ITLog seek, indexAtTime + the answer's block / one 4 KiB pread", "BM_ITLogSeek", "BM_BareSeek", 3.0}});
}
