/*
 * Stores fixed-size samples by index, in memory chunks or in one temporary file, and knows which
 * stretches of indexes are present. reserve picks the storage and may discard what was stored;
 * write places the bytes and then enters them through recordRun; read and readOne ask the runs
 * first, so a gap is reported as missing instead of being copied out. The lookups rely on m_runs
 * being sorted stretches that neither overlap nor touch. DecimatedSampleCache thins out the
 * indexes before they reach this storage, and firStep is an independent filter sum.
 */
#include "logdata/config/SampleCache.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/platform/DiskSpace.h"
#include "logdata/files/TemporaryFileNamer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

using vorn::String;

namespace yev {

namespace {

// A run's start is kept in 32 bits, so write refuses indexes from this value on and findRun does
// not find them.
constexpr uint64_t kIndexLimit = uint64_t(1) << 32;
// One system call moves at most this much.
constexpr uint64_t kTransferPiece = uint64_t(1) << 30;

// Gives /tmp for /tmp/a, / for /a, and . for a name without a slash.
String folderOf(const String& path) {
    const std::wstring p = vorn::toStdWString(path);
    const std::size_t slash = p.find_last_of(L'/');
    if (slash == std::wstring::npos) return String(L".");
    return String(p.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace

// A chunk holds as many whole elements as fit in 1 MiB: 131072 of 8 bytes, 349525 of 3 bytes. A
// larger element gets a chunk of its own, and size 0 counts as 1 so that the division is defined.
SampleCacheStore::SampleCacheStore(std::size_t elementSize)
    : m_elementSize(std::max<std::size_t>(elementSize, 1)), m_chunkLength(kMemoryLimit / m_elementSize) {
    if (m_chunkLength == 0) m_chunkLength = 1;
}

SampleCacheStore::~SampleCacheStore() { clear(); }

String SampleCacheStore::filePath() const { return m_file ? m_file->tempPath() : String(); }

// Leaves the runs alone, so a caller must also clear those that describe memory, or they would
// point at chunks that are gone.
void SampleCacheStore::resetMemory() {
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_used = 0;
}

void SampleCacheStore::growMemory(uint64_t count) {
    // Rounds up: 131073 elements of 8 bytes need 2 chunks. Chunks already there are kept, so
    // stored samples survive the growth.
    const uint64_t chunks = (count + m_chunkLength - 1) / m_chunkLength;
    if (chunks <= m_chunks.size()) return;
    // At least doubling the pointer array avoids reallocating it for each chunk when a cache grows
    // one chunk at a time.
    if (m_chunks.capacity() < chunks) m_chunks.reserve(std::max<std::size_t>(std::size_t(chunks), m_chunks.capacity() * 2));
    while (m_chunks.size() < chunks) m_chunks.emplace_back(new uint8_t[m_chunkLength * m_elementSize]());
}

void SampleCacheStore::reserve(uint64_t count) {
    // A product past 64 bits is held at the maximum; wrapped to a small number, it would pass for
    // a request that fits in memory.
    const uint64_t bytes = count > std::numeric_limits<uint64_t>::max() / m_elementSize
                               ? std::numeric_limits<uint64_t>::max()
                               : count * m_elementSize;
    if (bytes <= kMemoryLimit) {
        if (m_file) {
            // The samples were in the file: none are left.
            std::lock_guard<std::mutex> guard(m_fileLock);
            m_file.reset();
            m_runs.clear();
        }
        growMemory(count);
        return;
    }

    // The samples in memory go with it; runs over them would read chunks
    // that no longer exist.
    resetMemory();
    // In file mode the old file and its runs stay usable until the new file takes over, so a
    // failed space check loses nothing. Coming from memory mode, the samples are gone even if a
    // later step throws.
    if (!m_file) m_runs.clear();
    const String path = newTemporaryFile(String(L"SampleCache"));
    const String folder = folderOf(path);
    vorn::platform::DiskSpaceNumbers space;
    // No stream owns the path yet, so the failure branches up to the stream's creation remove it
    // themselves.
    if (!vorn::platform::diskSpace(vorn::toNativePath(folder), space)) {
        std::remove(vorn::toNativePath(path).c_str());
        throw vorn::Exception(vorn::tr("Error getting free space for temp folder: %0").arg(folder));
    }
    // The first test keeps the unsigned subtraction from wrapping. A request of 20 MiB needs 30
    // MiB free, as 10 MiB must remain; exactly 30 passes.
    if (space.freeToCaller < bytes || space.freeToCaller - bytes < kSpareSpace) {
        std::remove(vorn::toNativePath(path).c_str());
        throw vorn::Exception(vorn::tr("Insufficient space in temp folder: %0, Requested: %1MB, Free: (%2MB)")
                                  .arg(folder)
                                  .arg(double(bytes) / 1048576.0, 'g', 6)
                                  .arg(double(space.freeToCaller) / 1048576.0, 'g', 6));
    }

    std::unique_ptr<vorn::TempFileStream> file;
    try {
        file = vorn::createTempFileStream(path);
    } catch (const vorn::Exception&) {
        std::remove(vorn::toNativePath(path).c_str());
        throw vorn::Exception(
            vorn::tr("Failed to create temporary cache file of %0 bytes, '%1'.").arg(bytes).arg(path));
    }
    // The new file is adopted and the runs are dropped before a failed allocation is reported, so
    // after that exception the cache is empty and in file mode.
    const bool allocated = file->allocate(bytes);
    {
        std::lock_guard<std::mutex> guard(m_fileLock);
        m_file = std::move(file);
    }
    m_runs.clear();
    if (!allocated)
        throw vorn::Exception(
            vorn::tr("Failed to create temporary cache file of %0 bytes, '%1'.").arg(bytes).arg(path));
}

int64_t SampleCacheStore::findRun(uint64_t index) const {
    if (index >= kIndexLimit || m_runs.empty()) return -1;
    // The runs are sorted and apart: the last one starting at or before the
    // index is the only one that can hold it.
    auto at = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                               [](uint64_t i, const Run& run) { return i < run.start; });
    if (at == m_runs.begin()) return -1;
    --at;
    // With runs of 4 from 0 and 5 from 10, index 12 lands on the second run and 12 - 10 = 2 is
    // below 5, so the answer is 1. Index 7 lands on the first, 7 is not below 4, and the answer is
    // -1.
    return index - at->start < at->count ? int64_t(at - m_runs.begin()) : -1;
}

uint64_t SampleCacheStore::available(int64_t index) const {
    if (index < 0) return 0;
    const int64_t r = findRun(uint64_t(index));
    if (r < 0) return 0;
    const Run& run = m_runs[std::size_t(r)];
    // Index 12 in a run of 5 from 10 gives 3. The sum is widened because start plus count can pass
    // 32 bits.
    return uint64_t(run.start) + run.count - uint64_t(index);
}

// The chunks must exist already; write grows memory first. With 8-byte elements, 4 samples at
// index 131070 are split into 2 at the end of chunk 0 and 2 at the start of chunk 1.
void SampleCacheStore::copyToChunks(uint64_t index, const uint8_t* data, uint64_t n) {
    while (n > 0) {
        const uint64_t chunk = index / m_chunkLength;
        const uint64_t offset = index % m_chunkLength;
        const uint64_t take = std::min<uint64_t>(n, m_chunkLength - offset);
        std::memcpy(m_chunks[std::size_t(chunk)].get() + offset * m_elementSize, data, std::size_t(take * m_elementSize));
        data += take * m_elementSize;
        index += take;
        n -= take;
    }
}

void SampleCacheStore::copyFromChunks(uint64_t index, uint8_t* out, uint64_t n) const {
    while (n > 0) {
        const uint64_t chunk = index / m_chunkLength;
        const uint64_t offset = index % m_chunkLength;
        const uint64_t take = std::min<uint64_t>(n, m_chunkLength - offset);
        std::memcpy(out, m_chunks[std::size_t(chunk)].get() + offset * m_elementSize, std::size_t(take * m_elementSize));
        out += take * m_elementSize;
        index += take;
        n -= take;
    }
}

uint64_t SampleCacheStore::read(int64_t index, void* out, uint64_t n) const {
    // Clipped to the run that holds the index, so one call never crosses a gap; a caller continues
    // behind it with another call.
    const uint64_t m = std::min(n, available(index));
    if (m == 0) return 0;
    auto* bytes = static_cast<uint8_t*>(out);
    if (!m_file) {
        copyFromChunks(uint64_t(index), bytes, m);
        return m;
    }
    // Seek and transfer share the stream's one position, so the lock has to span both.
    std::lock_guard<std::mutex> guard(m_fileLock);
    if (!m_file->seek(int64_t(uint64_t(index) * m_elementSize), 0))
        throw vorn::Exception(vorn::tr("Seek failed in SampleCache read"));
    uint64_t left = m * m_elementSize;
    while (left > 0) {
        const uint32_t piece = uint32_t(std::min(left, kTransferPiece));
        const int32_t got = m_file->rawRead(bytes, piece);
        // For 10 samples of 8 bytes with 50 bytes still to come, 6 whole samples and part of a
        // seventh are lacking, so 3 are reported.
        if (got <= 0) {
            // What did arrive is whole samples only.
            return m - left / m_elementSize - (left % m_elementSize ? 1 : 0);
        }
        bytes += got;
        left -= uint64_t(got);
    }
    return m;
}

bool SampleCacheStore::readOne(int64_t index, void* out) const {
    if (index < 0 || findRun(uint64_t(index)) < 0) return false;
    if (!m_file) {
        // Random single reads are the memory mode's common use: one address
        // computation and one fixed-size copy.
        const uint64_t i = uint64_t(index);
        const uint8_t* from = m_chunks[std::size_t(i / m_chunkLength)].get() + (i % m_chunkLength) * m_elementSize;
        if (m_elementSize == 8)
            std::memcpy(out, from, 8);
        else
            std::memcpy(out, from, m_elementSize);
        return true;
    }
    // A file error looks to the caller like a missing sample.
    try {
        return read(index, out, 1) == 1;
    } catch (const vorn::Exception&) {
        return false;
    }
}

// Needs n above 0, which write ensures. The samples extend the run that holds the index or ends
// right before it, else a new run is inserted in order. With runs of 4 from 0 and 5 from 10,
// recording 6 samples at 4 stretches the first to 10, which touches the second, and both become
// one run of 15.
void SampleCacheStore::recordRun(uint64_t index, uint64_t n) {
    std::size_t r;
    const int64_t holding = findRun(index);
    if (holding >= 0) {
        r = std::size_t(holding);
    } else {
        const int64_t before = index > 0 ? findRun(index - 1) : -1;
        if (before >= 0) {
            r = std::size_t(before);
        } else {
            const auto at = std::upper_bound(m_runs.begin(), m_runs.end(), index,
                                             [](uint64_t i, const Run& run) { return i < run.start; });
            // The position is taken before the insert, which invalidates the iterator.
            r = std::size_t(at - m_runs.begin());
            m_runs.insert(at, Run{uint32_t(index), 0});
        }
    }
    Run& run = m_runs[r];
    // The maximum keeps a rewrite inside a run from shortening it: 2 samples at index 1 in a run
    // of 5 from 0 leave the count at 5.
    run.count = uint32_t(std::max<uint64_t>(run.count, index - run.start + n));
    // Joins the runs that now overlap or touch, after and before.
    while (r + 1 < m_runs.size() && uint64_t(m_runs[r + 1].start) <= uint64_t(m_runs[r].start) + m_runs[r].count) {
        const uint64_t end = std::max<uint64_t>(uint64_t(m_runs[r].start) + m_runs[r].count,
                                                uint64_t(m_runs[r + 1].start) + m_runs[r + 1].count);
        m_runs[r].count = uint32_t(end - m_runs[r].start);
        m_runs.erase(m_runs.begin() + std::ptrdiff_t(r + 1));
    }
    if (r > 0 && uint64_t(m_runs[r].start) <= uint64_t(m_runs[r - 1].start) + m_runs[r - 1].count) {
        const uint64_t end = std::max<uint64_t>(uint64_t(m_runs[r].start) + m_runs[r].count,
                                                uint64_t(m_runs[r - 1].start) + m_runs[r - 1].count);
        m_runs[r - 1].count = uint32_t(end - m_runs[r - 1].start);
        m_runs.erase(m_runs.begin() + std::ptrdiff_t(r));
    }
}

void SampleCacheStore::write(int64_t index, const void* values, uint64_t n) {
    if (n == 0) return;
    // The index is tested first so that the subtraction cannot wrap; together the tests keep index
    // + n from passing the limit.
    if (index < 0 || uint64_t(index) >= kIndexLimit || n > kIndexLimit - uint64_t(index))
        throw vorn::Exception(vorn::tr("Sample index out of range for the sample cache: %0").arg(index));
    const auto* bytes = static_cast<const uint8_t*>(values);
    if (m_file) {
        std::lock_guard<std::mutex> guard(m_fileLock);
        if (!m_file->seek(int64_t(uint64_t(index) * m_elementSize), 0))
            throw vorn::Exception(vorn::tr("Failed to seek sample cache file"));
        uint64_t left = n * m_elementSize;
        while (left > 0) {
            const uint32_t piece = uint32_t(std::min(left, kTransferPiece));
            const int32_t put = m_file->rawWrite(bytes, piece);
            if (put <= 0) throw vorn::Exception(vorn::tr("Failed to write sample cache file"));
            bytes += put;
            left -= uint64_t(put);
        }
    } else {
        // Memory grows to whatever index is written, gaps included: a single 8-byte sample at
        // index 1000000 needs 8 chunks. Switching to a file is left to reserve.
        if (m_used < uint64_t(index) + n) {
            growMemory(uint64_t(index) + n);
            m_used = uint64_t(index) + n;
        }
        copyToChunks(uint64_t(index), bytes, n);
    }
    recordRun(uint64_t(index), n);
}

// Gives the highest stored index below the given one, or -1. With runs of 4 from 0 and 5 from 10,
// index 12 gives 11, while 10 and 7 both give 3.
int64_t SampleCacheStore::lastBefore(int64_t index) const {
    if (index <= 0) return -1;
    int64_t found = -1;
    for (const Run& run : m_runs) {
        if (int64_t(run.start) >= index) break;
        found = std::min<int64_t>(int64_t(run.start) + run.count - 1, index - 1);
    }
    return found;
}

// Ends in empty memory mode, so a cache that had a file needs another reserve to get one.
void SampleCacheStore::clear() {
    m_runs.clear();
    m_runs.shrink_to_fit();
    resetMemory();
    std::lock_guard<std::mutex> guard(m_fileLock);
    m_file.reset();
}

// With mask 3 and shift 2, index 8 is read from slot 2 and index 9 is refused. The mask has to
// cover the bits shifted out, or several indexes would share a slot.
bool DecimatedSampleCache::get(int64_t index, uint64_t& out) const {
    if (skipped(index)) return false;
    return m_cache.readOne(int64_t(uint64_t(index) >> m_shift), out);
}

void DecimatedSampleCache::put(uint64_t value, int64_t index) {
    if (skipped(index)) return;
    m_cache.write(int64_t(uint64_t(index) >> m_shift), value);
}

int64_t DecimatedSampleCache::lastBefore(int64_t index) const {
    const int64_t shifted = int64_t(uint64_t(index) >> m_shift);
    // A skipped index lies after the kept sample of its own slot, so that slot must count as
    // before it. With mask 3 and shift 2, index 9 searches below slot 3 and can give 8, while
    // index 8 searches below slot 2 and gives 4 at most.
    const int64_t k = skipped(index) ? shifted + 1 : shifted;
    const int64_t r = m_cache.lastBefore(k);
    return r < 0 ? r : int64_t(uint64_t(r) << m_shift);
}

double firStep(const std::vector<double>& coefficients, const double* window) {
    const std::size_t n = coefficients.size();
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += window[i] * coefficients[n - 1 - i];
    return sum;
}

}  // namespace yev
