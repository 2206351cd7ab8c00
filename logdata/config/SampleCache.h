#pragma once
// The samples of one channel by sample index, as they arrive: out of order
// and with gaps, so the cache keeps the sorted runs of indexes that hold
// data. Small caches live in memory in chunks of at most 1 MiB; one reserved
// for more than 1 MiB lives in a temporary file named "SampleCache" (through
// the log files' temporary-file namer), after a check of the free space,
// with its whole size allocated at once.
//
// The runs are updated only once the data is stored, so a failed write (a
// full disk, which the free-space check cannot rule out when another writer
// takes the space meanwhile) never leaves a run over bytes that were not
// written. File access runs under the cache's lock; the runs are not locked.

#include "framework/core/FileStream.h"
#include "framework/core/String.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace yev {

// The element-size-independent body of SampleCache.
class SampleCacheStore {
public:
    struct Run {
        uint32_t start;
        uint32_t count;
        friend bool operator==(const Run&, const Run&) = default;
    };

    static constexpr uint64_t kMemoryLimit = 1048576;  // bytes kept in memory at most
    static constexpr uint64_t kSpareSpace = 10485760;  // left free on the disk

    explicit SampleCacheStore(std::size_t elementSize);
    ~SampleCacheStore();
    SampleCacheStore(const SampleCacheStore&) = delete;
    SampleCacheStore& operator=(const SampleCacheStore&) = delete;

    // Throws vorn::Exception when the free space cannot be read or is short,
    // or the file cannot be made as large as asked.
    void reserve(uint64_t count);
    uint64_t available(int64_t index) const;
    uint64_t read(int64_t index, void* out, uint64_t n) const;
    bool readOne(int64_t index, void* out) const;
    // Throws vorn::Exception for an index past the 32-bit range and when the
    // file cannot be written; nothing is recorded as stored then.
    void write(int64_t index, const void* values, uint64_t n);
    int64_t lastBefore(int64_t index) const;
    void clear();

    bool inFileMode() const { return m_file != nullptr; }
    const std::vector<Run>& runs() const { return m_runs; }
    std::size_t elementSize() const { return m_elementSize; }
    std::size_t chunkLength() const { return m_chunkLength; }
    std::size_t chunkCount() const { return m_chunks.size(); }
    // The file's path, empty in memory mode.
    vorn::String filePath() const;

private:
    // The run that holds index, or -1.
    int64_t findRun(uint64_t index) const;
    void growMemory(uint64_t count);
    void resetMemory();
    void copyToChunks(uint64_t index, const uint8_t* data, uint64_t n);
    void copyFromChunks(uint64_t index, uint8_t* out, uint64_t n) const;
    void recordRun(uint64_t index, uint64_t n);

    std::size_t m_elementSize;
    std::size_t m_chunkLength;
    std::vector<Run> m_runs;
    std::vector<std::unique_ptr<uint8_t[]>> m_chunks;
    uint64_t m_used = 0;
    std::unique_ptr<vorn::TempFileStream> m_file;
    mutable std::mutex m_fileLock;
};

// The cache over an element type; only its size matters, its bytes are
// stored as given.
template <class T>
class SampleCache {
public:
    SampleCache() : m_store(sizeof(T)) {}

    void reserve(uint64_t count) { m_store.reserve(count); }
    uint64_t available(int64_t index) const { return m_store.available(index); }
    uint64_t read(int64_t index, T* out, uint64_t n) const { return m_store.read(index, out, n); }
    bool readOne(int64_t index, T& out) const { return m_store.readOne(index, &out); }
    void write(int64_t index, const T& value) { m_store.write(index, &value, 1); }
    void write(int64_t index, const T* values, uint64_t n) { m_store.write(index, values, n); }
    int64_t lastBefore(int64_t index) const { return m_store.lastBefore(index); }
    void clear() { m_store.clear(); }

    const SampleCacheStore& store() const { return m_store; }

private:
    SampleCacheStore m_store;
};

// Keeps only the samples whose index has no bit of the mask set, at
// index >> shift.
class DecimatedSampleCache {
public:
    DecimatedSampleCache(uint32_t mask, uint32_t shift) : m_mask(mask), m_shift(shift & 63) {}

    bool get(int64_t index, uint64_t& out) const;
    void put(uint64_t value, int64_t index);
    int64_t lastBefore(int64_t index) const;
    void reserve(uint64_t count) { m_cache.reserve(count >> m_shift); }
    const SampleCache<uint64_t>& cache() const { return m_cache; }

private:
    bool skipped(int64_t index) const { return (uint64_t(index) & m_mask) != 0; }

    uint32_t m_mask;
    uint32_t m_shift;
    SampleCache<uint64_t> m_cache;
};

// The sum of window[i] x coefficients[n - 1 - i] over the n coefficients.
double firStep(const std::vector<double>& coefficients, const double* window);

}  // namespace yev
