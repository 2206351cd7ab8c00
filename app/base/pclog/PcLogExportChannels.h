#pragma once
// The sampling half of the PC-log export: the output buffer of one channel
// (values in memory up to 128 KiB, then spilled to a "DataChan" temporary
// file in writes of at least 4 KiB, finally handed to the store), the
// resampler that fills it from the channel's reader stream by sample and
// hold, and the export thread that runs one export off the GUI thread.

#include "app/base/pclog/PcLogStfExport.h"
#include "framework/core/FileStream.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace Corvane5 {
class Item;
}

namespace vorn {

class VloReaderStream;

namespace types {
// A 24-bit unsigned value as three little-endian bytes.
struct uint24 {
    uint8_t bytes[3] = {0, 0, 0};
    uint32_t value() const { return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16; }
    friend bool operator<(const uint24& a, const uint24& b) { return a.value() < b.value(); }
    friend bool operator==(const uint24& a, const uint24& b) { return a.value() == b.value(); }
};
static_assert(sizeof(uint24) == 3);
}  // namespace types

// What every typed channel offers the export.
class DataChannelBase : public RCObjectBase<thread::Atomic<int>> {
public:
    ~DataChannelBase() override;
    // Hands the values to the item: from memory as one data block, or the
    // spill file as the data's source. True when the store answered 0.
    virtual bool store(Corvane5::Item& item) = 0;
    // Writes what is still buffered to the spill file, when there is one.
    virtual void finish() = 0;

    // The spill file; empty while the values fit in memory.
    const String& tempPath() const { return m_tempPath; }
    uint64_t valuesWritten() const { return m_written; }
    uint64_t blocksWritten() const { return m_blocks; }

protected:
    // Makes the "DataChan" file and opens it; vorn::Exception when it cannot.
    void openSpillFile();
    // Writes bytes to the spill file, counts values and the file's blocks.
    void writeSpill(const void* data, std::size_t bytes, std::size_t values);
    void closeSpillFile();
    bool storeFromFile(Corvane5::Item& item, std::size_t valueSize);
    static bool storeFromMemory(Corvane5::Item& item, const void* data, std::size_t bytes);

    std::unique_ptr<TFileStream> m_file;
    String m_tempPath;
    uint64_t m_written = 0;
    uint64_t m_blocks = 0;
    // The spill file's size: it is new and only ever written on at its end.
    uint64_t m_spilledBytes = 0;
};

inline constexpr std::size_t kDataChannelMemoryBytes = 128 * 1024;
inline constexpr std::size_t kDataChannelFlushBytes = 4096;

template <class T>
class DataChannel final : public DataChannelBase {
public:
    DataChannel() { m_buffer.reserve(kDataChannelMemoryBytes / sizeof(T)); }

    void append(const T& v) { append(&v, 1); }

    // n values in order, as n single appends would take them: the same
    // minimum and maximum, and the spill file written at the same points.
    void append(const T* values, std::size_t n) {
        if (n == 0) return;
        std::size_t from = 0;
        if (m_buffer.empty() && m_written == 0) {
            m_min = m_max = values[0];
            from = 1;
        }
        T lo = m_min, hi = m_max;
        for (std::size_t i = from; i < n; ++i) {
            if (values[i] < lo) lo = values[i];
            if (hi < values[i]) hi = values[i];
        }
        m_min = lo;
        m_max = hi;
        m_last = values[n - 1];
        while (n > 0) {
            // The buffer always lies below its limit between appends: the
            // append that reaches the limit writes it out.
            const std::size_t limit = m_file ? kDataChannelFlushBytes : kDataChannelMemoryBytes;
            const std::size_t bytes = m_buffer.size() * sizeof(T);
            const std::size_t toLimit = bytes >= limit ? 1 : (limit - bytes + sizeof(T) - 1) / sizeof(T);
            const std::size_t take = std::min(n, toLimit);
            m_buffer.insert(m_buffer.end(), values, values + take);
            values += take;
            n -= take;
            if (take < toLimit) break;
            if (!m_file) openSpillFile();
            flushBuffer();
        }
    }

    // The spill file is not forced to the disk: the store reads it back in
    // this process before it is deleted, and a sync per channel would make
    // the export wait on the disk for files nobody keeps.
    void finish() override {
        if (m_file) flushBuffer();
    }

    bool store(Corvane5::Item& item) override {
        if (m_tempPath.empty()) return storeFromMemory(item, m_buffer.data(), m_buffer.size() * sizeof(T));
        return storeFromFile(item, sizeof(T));
    }

    // Closes the spill file once filled, so that the store may read it. A
    // channel that spilled gives its buffer back then: the export keeps
    // every channel until the save, and their buffers would otherwise add
    // up to 128 KiB a channel.
    void closeStream() {
        closeSpillFile();
        if (!m_tempPath.empty()) std::vector<T>().swap(m_buffer);
    }

    uint64_t count() const { return m_written + m_buffer.size(); }
    const std::vector<T>& buffer() const { return m_buffer; }
    const T& last() const { return m_last; }
    const T& minimum() const { return m_min; }
    const T& maximum() const { return m_max; }

private:
    void flushBuffer() {
        if (m_buffer.empty()) return;
        writeSpill(m_buffer.data(), m_buffer.size() * sizeof(T), m_buffer.size());
        m_buffer.clear();
    }

    std::vector<T> m_buffer;
    T m_last{};
    T m_min{};
    T m_max{};
};

// Reverses the bytes of one raw value of the channel's width in place, as a
// value of the other byte order reads.
void swapExportValue(uint8_t* value, uint32_t width);

// The part of the export's progress the fillers write.
struct ExportProgress {
    std::atomic<int32_t> percent{0};
    int currentChannel = 0;
    int channelCount = 0;
};

// Fills one channel with one value per output tick from start up to end:
// the last sample strictly before the tick, 0 before the first. The spill
// file is closed at the end so that the store can take it. Stops with
// vorn::Exception "Export cancelled." once keepRunning reads false.
template <class T>
class ExportChannelFiller {
public:
    static constexpr uint32_t kBlock = 1024;

    ExportChannelFiller(DataChannel<T>& channel, VloReaderStream& stream, uint64_t startUs, uint64_t endUs,
                        uint32_t periodMs, bool swap, ExportProgress& progress,
                        const std::atomic<bool>* keepRunning = nullptr)
        : m_channel(channel), m_stream(stream), m_start(startUs), m_end(endUs), m_step(uint64_t(periodMs) * 1000),
          m_swap(swap), m_progress(progress), m_keepRunning(keepRunning) {}

    void run();

private:
    uint32_t refill();
    T valueAt(uint32_t i) const {
        T v{};
        std::memcpy(&v, m_values.data() + std::size_t(i) * sizeof(T), sizeof(T));
        return v;
    }

    DataChannel<T>& m_channel;
    VloReaderStream& m_stream;
    uint64_t m_start, m_end, m_step;
    bool m_swap;
    ExportProgress& m_progress;
    const std::atomic<bool>* m_keepRunning;
    std::vector<uint8_t> m_values = std::vector<uint8_t>(std::size_t(kBlock) * sizeof(T));
    std::vector<uint64_t> m_times = std::vector<uint64_t>(kBlock);
    uint32_t m_count = 0;
    uint32_t m_position = 0;
};

// Throws "Export cancelled." (the cancel of a running export).
[[noreturn]] void throwExportCancelled();
uint32_t readExportBlock(VloReaderStream& stream, uint32_t width, void* values, uint64_t* times, uint32_t count);
void seekExportStream(VloReaderStream& stream, uint64_t startUs);

template <class T>
uint32_t ExportChannelFiller<T>::refill() {
    m_position = 0;
    m_count = readExportBlock(m_stream, uint32_t(sizeof(T)), m_values.data(), m_times.data(), kBlock);
    if (m_swap && sizeof(T) > 1)
        for (uint32_t i = 0; i < m_count; ++i) swapExportValue(m_values.data() + std::size_t(i) * sizeof(T), sizeof(T));
    return m_count;
}

template <class T>
void ExportChannelFiller<T>::run() {
    seekExportStream(m_stream, m_start);
    if (refill() != 0 && m_start < m_end) {
        // The ticks go out a chunk at a time, a chunk ending where the
        // cancel is looked at, and the progress word is written once a
        // chunk with the value of its last tick.
        constexpr uint32_t kChunk = 4096;
        std::vector<T> out(kChunk);
        const uint64_t tickCount = (m_end - m_start - 1) / m_step + 1;
        T current{};
        uint64_t t = m_start;
        for (uint64_t done = 0; done < tickCount;) {
            const auto chunk = static_cast<uint32_t>(std::min<uint64_t>(kChunk, tickCount - done));
            for (uint32_t k = 0; k < chunk;) {
                while (m_position < m_count && m_times[m_position] < t) {
                    current = valueAt(m_position);
                    if (++m_position == m_count) refill();
                }
                // Every tick up to the next sample's time holds the value.
                uint32_t run = chunk - k;
                if (m_position < m_count) {
                    const uint64_t gap = m_times[m_position] - t;
                    if (gap < m_step) run = 1;
                    else run = static_cast<uint32_t>(std::min<uint64_t>(run, gap / m_step + 1));
                }
                std::fill_n(out.data() + k, run, current);
                k += run;
                t += uint64_t(run) * m_step;
            }
            m_channel.append(out.data(), chunk);
            done += chunk;
            const uint64_t last = m_start + (done - 1) * m_step;
            m_progress.percent.store(int32_t((last - m_start) * 100 / (m_end - m_start)));
            if (chunk == kChunk && m_keepRunning && !m_keepRunning->load()) throwExportCancelled();
        }
    }
    m_channel.finish();
    m_channel.closeStream();
}

// Runs one export on a worker: progress, result and error for the GUI
// thread, the finished signal raised there once the worker has ended.
class PCLoggingExporter : public Thread {
public:
    explicit PCLoggingExporter(const PCLoggingExportSettings& settings);
    ~PCLoggingExporter() override;

    // 0.0 to 1.0 for the channel being filled; any thread.
    double progress() const;
    String errorText() const;
    bool isFinished() const { return m_finished.load() != 0; }
    bool succeeded() const { return m_result.load() != 0; }
    const PCLoggingExportSettings& settings() const { return m_settings; }
    PCLoggingExporterImpl& impl() { return *m_impl; }

    // Raised on the GUI thread after the worker has ended.
    Signal<> finished;

protected:
    void run() override;
    void stopRequest() override;

private:
    PCLoggingExportSettings m_settings;
    std::atomic<int32_t> m_finished{0};
    std::atomic<int32_t> m_result{0};
    mutable std::mutex m_mutex;
    String m_error;
    std::unique_ptr<PCLoggingExporterImpl> m_impl;
    std::atomic<bool> m_keepRunning{true};
};

}  // namespace vorn
