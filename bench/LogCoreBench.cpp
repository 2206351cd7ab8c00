// The base of the logs against bare loops over the same data, in one run:
// - the sample reader over 360 million 2-byte samples (720 MB) read from a
//   flat file, against decoding the same bytes into doubles by hand; the
//   resident memory it adds is reported (counter "rss_added_MiB");
// - 10 million random values at a time (linear) over a channel of 10
//   million stamped samples, against a binary search and interpolation over
//   the same decoded arrays;
// - the data sources' read lock taken and released 10 million times by
//   each of 1, 8 and 64 threads, against std::shared_mutex (64 threads wait
//   for the 32 reader permits).
//   build/bench/log_core_bench [--scale=0.1] [--lock-scale=0.01] [--benchmark_repetitions=3]
// --scale multiplies every size (CI runs a tenth); --lock-scale, when given,
// the lock rows' rounds instead (CI: a hundredth, under its sanitizers).
#include "bench/BenchRatios.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/ReadWriteLock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Times library code and hand-written loops in pairs, each pair working on the same input. main
// takes its own options out of the arguments, sets the scales and only then runs the registered
// rows, whose names tie the two halves of a pair together. FlatFile and Stamped are built on first
// use, before the timed loop of the row that asks, and are then shared by both rows of the pair.
// Two channel classes present that data to ChannelSampleReader, while the bare rows go straight to
// the descriptor or the vectors. The lock rows share no data: each makes its own lock and has
// lockRounds hammer it from several threads.
double g_scale = 1.0;
// The lock rows' own scale: 64 threads queueing for 32 permits cost far more
// than the rest, and a sanitizer build multiplies that.
double g_lockScale = -1.0;

// The floor of 1 keeps a tiny or zero scale from giving an empty data set, which the back() and
// size() - 1 calls on the stamps rely on. A scale of 0.1 turns 360e6 into about 36 million.
uint64_t scaled(double n) { return std::max<uint64_t>(1, static_cast<uint64_t>(n * g_scale)); }
// A negative g_lockScale means the option was not given, so the lock rows follow g_scale. With
// --lock-scale=0.01, 10e6 becomes about 100,000 rounds for each thread.
uint64_t lockScaled(double n) {
    return std::max<uint64_t>(1, static_cast<uint64_t>(n * (g_lockScale < 0 ? g_scale : g_lockScale)));
}

// The second field of statm is the resident size in pages; the first is read only to get past it.
// If the file can't be opened, both stay 0 and so does the result.
double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// ---- a channel of raw 16-bit elements over a flat file ----

class FlatFileChannel : public yev::LogChannel {
public:
    // The descriptor is borrowed: the channel never closes it, so the owner has to keep it open
    // for as long as the channel is read.
    FlatFileChannel(yev::LogChannelInfoPtr info, int fd, uint64_t count, int64_t period)
        : LogChannel(std::move(info), nullptr), m_fd(fd), m_count(count), m_period(period) {}
    // Fills block.raw with undecoded bytes, so the caller must have sized it for two bytes per
    // requested element. The request is cut at the end of the channel: with 100 elements, a start
    // of 96 and a count of 10 give 4. From the end on, n is 0 and next stays at the start.
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start;
        const uint32_t n = first >= m_count ? 0 : uint32_t(std::min<uint64_t>(block.count, m_count - first));
        // pread takes its own offset and leaves the descriptor's position alone, so the reader and
        // the bare loop can share one descriptor.
        const ssize_t got = ::pread(m_fd, block.raw.data(), size_t(n) * 2, off_t(first * 2));
        // A failed read (-1) counts as no elements, and an odd last byte is dropped: 7 bytes give
        // 3 elements. As next moves on by whole elements only, the split one is read again from
        // its first byte.
        const uint32_t whole = got > 0 ? uint32_t(got / 2) : 0;
        next = first + whole;
        return whole;
    }
    // Rounds down to the sample at or before t: with a period of 100000, a time of 250000 gives
    // index 2. Negative times give 0. Past the end the index is still written, but the result is
    // false.
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        index = uint64_t(std::max<int64_t>(0, t.count / m_period));
        return index < m_count;
    }
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(int64_t(i) * m_period); }
    bool hasSamples() override { return m_count != 0; }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(int64_t(m_count) * m_period); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    int m_fd;
    uint64_t m_count;
    int64_t m_period;
};

// Owns the temporary file and its descriptor. The process id in the name keeps runs going on at
// the same time from overwriting each other's data.
struct FlatFile {
    std::filesystem::path path;
    uint64_t count = 0;
    int fd = -1;
    FlatFile() {
        count = scaled(360e6);
        path = std::filesystem::temp_directory_path() / ("calvix-log-core-bench-" + std::to_string(getpid()) + ".raw");
        // About a million elements (2 MiB) are made at a time, so the whole data set is never held
        // in memory.
        std::vector<uint16_t> chunk(1 << 20);
        std::ofstream out(path, std::ios::binary);
        for (uint64_t done = 0; done < count;) {
            const size_t n = size_t(std::min<uint64_t>(chunk.size(), count - done));
            // The value depends on the position in the whole file, done + k, not on the place in
            // the chunk, so the chunk size doesn't affect the contents.
            for (size_t k = 0; k < n; ++k)
                chunk[k] = uint16_t((done + k) * 2654435761u >> 7);
            out.write(reinterpret_cast<const char*>(chunk.data()), std::streamsize(n * 2));
            done += n;
        }
        // Closing flushes the stream's buffer; without it the descriptor opened next could see a
        // file missing its tail.
        out.close();
        fd = ::open(path.c_str(), O_RDONLY);
    }
    ~FlatFile() {
        ::close(fd);
        std::filesystem::remove(path);
    }
    // The file is written on the first call, with the scale of that moment. A call before main has
    // read the options would fix the full size.
    static FlatFile& get() {
        static FlatFile file;
        return file;
    }
};

void BM_ReaderFlatFile(benchmark::State& state) {
    FlatFile& file = FlatFile::get();
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());  // raw unsigned 16-bit, decoded by the reader
    info->setFlag(yev::LogChannelInfo::OwnData, true);
    // 100 microseconds is the same period as the 100000 nanoseconds given to the channel below;
    // change the two together.
    info->rate = yev::SampleRate::fromMicroseconds(100);
    info->sampleCount = file.count;
    vorn::RCPtr<FlatFileChannel> channel(new FlatFileChannel(info, file.fd, file.count, 100000));
    double added = 0;
    for (auto _ : state) {
        // Measured before the reader exists, so that the reader's own buffers count as added
        // memory.
        const double before = residentMiB();
        yev::ChannelSampleReader reader(channel, 4096);
        double sum = 0;
        double peak = before;
        uint64_t n = 0;
        for (reader.rewind(); !reader.atEnd(); reader.next(), ++n) {
            sum += reader.currentValue().toDouble();
            // Looks at the memory once every 1,048,576 samples, the first included, because
            // opening statm for each sample would swamp the decoding being timed.
            if ((n & 0xFFFFF) == 0) peak = std::max(peak, residentMiB());
        }
        benchmark::DoNotOptimize(sum);
        // A reader that stopped early would look fast, so a wrong count fails the row instead of
        // giving a time.
        if (n != file.count) state.SkipWithError("the reader lost samples");
        added = std::max(added, peak - before);
    }
    state.counters["rss_added_MiB"] = added;
}

// Reads in blocks of 4096 elements, the size given to the reader, so both rows ask for the file in
// equal pieces. The bytes are joined low one first: 0x34, 0x12 gives 0x1234, or 4660.
void BM_BareDecodeFlatFile(benchmark::State& state) {
    FlatFile& file = FlatFile::get();
    std::vector<uint8_t> buffer(4096 * 2);
    for (auto _ : state) {
        double sum = 0;
        for (uint64_t first = 0; first < file.count; first += 4096) {
            const size_t n = size_t(std::min<uint64_t>(4096, file.count - first));
            if (::pread(file.fd, buffer.data(), n * 2, off_t(first * 2)) != ssize_t(n * 2)) state.SkipWithError("short read");
            for (size_t k = 0; k < n; ++k)
                sum += double(uint16_t(buffer[2 * k] | buffer[2 * k + 1] << 8));
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ---- random values at a time over stamped samples ----

class StampedChannel : public yev::LogChannel {
public:
    StampedChannel(yev::LogChannelInfoPtr info, const std::vector<int64_t>& times, const std::vector<double>& values)
        : LogChannel(std::move(info), nullptr), m_times(times), m_values(values) {}
    uint32_t readSamples(yev::SampleBlock& block, uint64_t& next) override {
        const uint64_t first = block.start, size = m_values.size();
        const uint32_t n = first >= size ? 0 : uint32_t(std::min<uint64_t>(block.count, size - first));
        for (uint32_t k = 0; k < n; ++k) {
            block.samples[k] = yev::doubleSample(m_values[first + k]);
            // Times are written only if the caller gave the block room for them.
            if (!block.times.empty()) block.times[k] = yev::TimeValue(m_times[first + k]);
        }
        next = first + n;
        return n;
    }
    // Finds the last stamp not after t. With stamps 0, 10, 20, a time of 15 gives 1 and a time of
    // 10 also gives 1. A time before the first stamp gives 0. From the last stamp on, the index is
    // the last one and the result is false.
    bool indexAtTime(yev::TimeValue t, uint64_t& index) override {
        const auto it = std::upper_bound(m_times.begin(), m_times.end(), t.count);
        index = it == m_times.begin() ? 0 : uint64_t(it - m_times.begin() - 1);
        return it != m_times.end();
    }
    // An index past the end gets the last stamp. There must be at least one stamp, since size() -
    // 1 would wrap on an empty vector.
    yev::TimeValue timeAtIndex(uint64_t i) override { return yev::TimeValue(m_times[std::min<uint64_t>(i, m_times.size() - 1)]); }
    bool hasSamples() override { return !m_values.empty(); }
    bool onChannelChanged(yev::LogChannel&) override { return false; }
    yev::TimeValue duration() override { return yev::TimeValue(m_times.back()); }
    bool valueRange(double&, double&) override { return false; }
    bool isComputed() const override { return false; }

private:
    // References, not copies: both vectors must outlive the channel, keep their contents and be
    // equally long.
    const std::vector<int64_t>& m_times;
    const std::vector<double>& m_values;
};

struct Stamped {
    std::vector<int64_t> times;
    std::vector<double> values;
    std::vector<int64_t> queries;
    Stamped() {
        const uint64_t n = scaled(10e6);
        // The fixed seed gives the same stamps and queries on each run of a build.
        std::mt19937_64 random(7);
        int64_t t = 0;
        for (uint64_t i = 0; i < n; ++i) {
            times.push_back(t);
            values.push_back(std::sin(double(i) * 1e-3) * 100);
            // Gaps run from 500000 to 1499999. They are uneven, so an index can't be computed by
            // division, and never zero, so the stamps strictly rise and the bare interpolation
            // never divides by zero.
            t += 500000 + int64_t(random() % 1000000);
        }
        // Both bounds are included, so no query falls outside the stamps. BM_BareValueAt subtracts
        // 1 from its search result without a check because of this.
        std::uniform_int_distribution<int64_t> pick(0, times.back());
        for (uint64_t i = 0; i < n; ++i)
            queries.push_back(pick(random));
    }
    static Stamped& get() {
        static Stamped s;
        return s;
    }
};

void BM_ReaderValueAt(benchmark::State& state) {
    Stamped& s = Stamped::get();
    yev::LogChannelInfoPtr info(new yev::LogChannelInfo());
    // Unlike the flat file's channel, this one fills block.samples with finished doubles and
    // leaves block.raw alone.
    info->setFlag(yev::LogChannelInfo::FieldDecode, false);
    info->layout.setRawType(0x48);
    info->setFlag(yev::LogChannelInfo::OwnData, true);
    info->rate = yev::SampleRate(yev::SampleRate::Variable);
    info->sampleCount = s.values.size();
    info->interpolation = 1;
    vorn::RCPtr<StampedChannel> channel(new StampedChannel(info, s.times, s.values));
    for (auto _ : state) {
        // Random access reads the two samples around each time, not a block
        // of a forward walk.
        yev::ChannelSampleReader reader;
        reader.setChannelSmallBlocks(channel);
        double sum = 0;
        for (int64_t q : s.queries)
            sum += reader.valueAt(yev::TimeValue(q)).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}

void BM_BareValueAt(benchmark::State& state) {
    Stamped& s = Stamped::get();
    for (auto _ : state) {
        double sum = 0;
        for (int64_t q : s.queries) {
            const auto it = std::upper_bound(s.times.begin(), s.times.end(), q);
            const size_t i = size_t(it - s.times.begin()) - 1;
            // The last stamp has no right neighbour, and an exact hit needs no interpolation.
            if (i + 1 >= s.times.size() || s.times[i] == q) {
                sum += s.values[i];
                continue;
            }
            // For a query of 15 between stamps 10 and 20 with values 4 and 8, f is 0.5 and the
            // result 6.
            const double f = double(q - s.times[i]) / double(s.times[i + 1] - s.times[i]);
            sum += s.values[i] + (s.values[i + 1] - s.values[i]) * f;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// ---- the read lock ----

template <class Take>
void lockRounds(int threads, uint64_t rounds, Take take) {
    // Each thread does the full number of rounds, so 64 threads make 64 times as many calls. All
    // of them call the same take through a reference, which stays valid because the threads are
    // joined before the return. Starting and joining the threads is part of the measured time.
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (uint64_t i = 0; i < rounds; ++i)
                take();
        });
    for (auto& w : workers)
        w.join();
}

void BM_ReadLock(benchmark::State& state, int threads) {
    yev::ReadWriteLock lock;
    const uint64_t rounds = lockScaled(10e6);
    for (auto _ : state)
        lockRounds(threads, rounds, [&] {
            lock.lockRead();
            lock.unlockRead();
        });
    // Reported because contention depends on how many threads can really run at once; 0 means the
    // library couldn't tell.
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void BM_SharedMutex(benchmark::State& state, int threads) {
    std::shared_mutex lock;
    const uint64_t rounds = lockScaled(10e6);
    for (auto _ : state)
        lockRounds(threads, rounds, [&] {
            lock.lock_shared();
            lock.unlock_shared();
        });
}

}  // namespace

BENCHMARK(BM_ReaderFlatFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareDecodeFlatFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReaderValueAt)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareValueAt)->Unit(benchmark::kMillisecond)->Iterations(1);
// The first 1 becomes the row's name, BM_ReadLock/1, and the second is the thread count. Real time
// is used because the measuring thread mostly waits in join, and its own processor time would
// leave out the workers.
BENCHMARK_CAPTURE(BM_ReadLock, 1, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SharedMutex, 1, 1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadLock, 8, 8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SharedMutex, 8, 8)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_ReadLock, 64, 64)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_SharedMutex, 64, 64)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    // --scale=x is ours; the rest goes to the benchmark library.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // The lengths 8 and 13 are those of the prefixes and must change with them. The loop
        // starts at 0 so that the program name stays first in rest. Text that isn't a number reads
        // as 0, which the scaling helpers raise to a size of 1.
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            g_scale = std::atof(argv[i] + 8);
        else if (std::strncmp(argv[i], "--lock-scale=", 13) == 0)
            g_lockScale = std::atof(argv[i] + 13);
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    // The names in each row must match the registrations above, the measured side first and its
    // bare peer second.
    return bench::runWithRatios(
        n, rest.data(),
        {{"reader, 360M 2-byte samples from a file / bare decode", "BM_ReaderFlatFile", "BM_BareDecodeFlatFile", 2.0},
         {"10M random valueAt (linear) / bare search and lerp", "BM_ReaderValueAt", "BM_BareValueAt", 3.0},
         {"read lock, 1 thread / std::shared_mutex", "BM_ReadLock/1", "BM_SharedMutex/1", 2.0},
         {"read lock, 8 threads / std::shared_mutex", "BM_ReadLock/8", "BM_SharedMutex/8", 2.0},
         {"read lock, 64 threads / std::shared_mutex", "BM_ReadLock/64", "BM_SharedMutex/64", 0}});
}
