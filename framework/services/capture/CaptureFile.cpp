#include "framework/services/capture/CaptureFile.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/StreamErrors.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"
#include "framework/platform/MappedViewGuard.h"
#include "framework/services/streams/Xz.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vorn::vcap {

namespace {

constexpr char kBlockMagic[4] = {'V', 'C', 'P', '2'};
constexpr uint64_t kMaxAutomaticSize = 268435456;  // 256 MiB
// What a record running past a block end skips: the block's end less the
// next block's header.
constexpr uint64_t kBlockPayload = kBlockSize - kBlockHeaderSize;

uint32_t readU32At(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t readU64At(const uint8_t* p) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

void writeBlockHeader(uint8_t* block, uint32_t firstOffset, uint64_t firstIndex) {
    std::memcpy(block, kBlockMagic, 4);
    for (int i = 0; i < 4; ++i) block[4 + i] = static_cast<uint8_t>(firstOffset >> (8 * i));
    for (int i = 0; i < 8; ++i) block[8 + i] = static_cast<uint8_t>(firstIndex >> (8 * i));
}

// One sixteenth of the free space where the capture goes, at most 256 MiB;
// 0 when the free space cannot be read.
uint64_t automaticMaxSize(const String& path) {
    std::error_code error;
    std::filesystem::path folder = toFsPath(path).parent_path();
    if (folder.empty()) folder = std::filesystem::current_path(error);
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error) return 0;
    return std::min<uint64_t>(space.available / 16, kMaxAutomaticSize);
}

// The binary-search step of locating a record: the first block in [lo, hi)
// whose first index is not less than index, or hi. Written out so that
// first indices read from a damaged file (not rising) cannot mislead it
// outside the range.
uint64_t firstNotLess(const std::deque<uint64_t>& firstIndex, uint64_t lo, uint64_t hi, uint64_t index) {
    while (lo < hi) {
        const uint64_t mid = lo + (hi - lo) / 2;
        if (firstIndex[mid] < index)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

[[noreturn]] void throwChanged() { throw Exception(tr("vcap: the capture file changed while it was open")); }

// Runs work over a mapped view of a recording. Another program may cut the
// file short under the mapping; the fault that gives ends the work, which
// then throws instead of the process dying. The work allocates nothing.
template <class Work>
void overMappedView(const uint8_t* view, std::size_t length, Work work) {
    if (!platform::runOverMappedView(view, length, work)) throwChanged();
}

// A whole mapped recording as a stream for the compressor: every read copies
// inside the guard, so a recording cut short under it throws.
class GuardedViewStream : public TConstMemRefStream {
public:
    GuardedViewStream(const uint8_t* view, uint32_t size) : TConstMemRefStream(view, size), m_view(view) {}

    void read(void* buffer, uint32_t count) override {
        // Past the end the stream throws as it always does, outside the guard.
        if (position() + count > size()) {
            TConstMemRefStream::read(buffer, count);
            return;
        }
        const uint8_t* from = m_view + position();
        overMappedView(m_view, static_cast<std::size_t>(size()), [&] { std::memcpy(buffer, from, count); });
        seek(count, 1);
    }

private:
    const uint8_t* m_view;
};

}  // namespace

// ---- Span ----

Record Span::record(std::size_t i) const {
    // Offsets are only kept for records that parsed.
    const std::size_t offset = m_offsets.at(i);
    return *Record::parse(m_bytes.data() + offset, m_bytes.size() - offset);
}

void Span::clear() {
    m_bytes.clear();
    m_offsets.clear();
    m_first = m_end = 0;
    m_valid = false;
}

// ---- File ----

File::File(const Options& options) : m_options(options) { open(); }

File::~File() {
    try {
        close();
    } catch (const std::exception&) {
        // Closing a mapping only fails when the system is in trouble; there
        // is nobody to tell from a destructor.
    }
}

void File::open() {
    m_firstIndex.clear();
    m_write = View{};
    m_read = View{};
    m_writePos = 0;
    m_records = 0;
    m_oldest = 0;
    m_newest = 0;
    m_writing = false;
    m_failed = false;
    m_failure.clear();
    if (m_options.mode == ModeRecord)
        openForRecording();
    else if (m_options.mode == ModeRead)
        openForReading();
    else
        throw Exception(tr("vcap: Invalid mode"));
}

void File::openForRecording() {
    uint64_t maxSize = m_options.maxSize;
    if (maxSize == 0) maxSize = automaticMaxSize(m_options.path);
    m_maxBlocks = (maxSize + kBlockSize - 1) / kBlockSize;

    m_mapped.open(toStdWString(m_options.path), StreamOpenMode::Read | StreamOpenMode::Create |
                                                     StreamOpenMode::NoDeleteShare |
                                                     StreamOpenMode::DeleteOnClose);
    m_mapped.resize(kBlockSize);
    m_blockCount = 1;
    mapView(m_write, 0, false);
    overMappedView(m_write.address, m_write.length, [&] { writeBlockHeader(m_write.address, kBlockHeaderSize, 0); });
    m_write.offsets.assign(1, kBlockHeaderSize);
    m_writePos = kBlockHeaderSize;
    m_firstIndex.assign(1, 0);
    m_newest = 0;
    m_oldest = 0;
    m_writing = true;
}

void File::openForReading() {
    m_reader.open(toStdWString(m_options.path), StreamOpenMode::Read | StreamOpenMode::OpenRead |
                                                    StreamOpenMode::NoDeleteShare);
    const uint64_t size = m_reader.size();
    m_readerSize = size;
    m_maxBlocks = (std::max(m_options.maxSize, size) + kBlockSize - 1) / kBlockSize;
    // A file cut short keeps its last, partial block readable.
    m_blockCount = (size + kBlockSize - 1) / kBlockSize;
    if (size < kBlockHeaderSize) throw Exception(tr("vcap: invalid block type detected"));

    bool valid = true;
    uint8_t header[kBlockHeaderSize];
    for (uint64_t block = 0; block < m_blockCount && valid; ++block) {
        const uint64_t at = block * kBlockSize;
        if (size - at < kBlockHeaderSize) {
            valid = false;
            break;
        }
        readAt(at, header, kBlockHeaderSize);
        if (std::memcmp(header, kBlockMagic, 4) != 0)
            valid = false;
        else
            m_firstIndex.push_back(readU64At(header + 8));
    }
    if (!valid) throw Exception(tr("vcap: invalid block type detected"));

    m_oldest = 0;
    for (uint64_t block = 1; block < m_blockCount; ++block)
        if (m_firstIndex[block] < m_firstIndex[block - 1]) m_oldest = block;
    m_newest = m_oldest == 0 ? m_blockCount - 1 : m_oldest - 1;
    mapView(m_write, m_newest, true);
    mapView(m_read, m_oldest, true);
    m_records = m_firstIndex[m_newest] + (m_write.offsets.size() - 1);
}

void File::readAt(uint64_t offset, void* buffer, std::size_t length) {
    // The size the blocks were laid out for must still hold: a file cut or
    // grown under the reader no longer has the records it was opened with.
    if (m_reader.size() != m_readerSize) throwChanged();
    const int64_t got = platform::fileReadAt(m_reader.handle(), offset, buffer, length);
    if (got < 0) {
        const uint32_t code = platform::lastError();
        throw EReadError(tr("Failed to read from stream: ") + winErrorText(code),
                         static_cast<int32_t>(code));
    }
    if (static_cast<uint64_t>(got) != length) throwChanged();
}

void File::mapView(View& view, uint64_t block, bool loadOffsets) {
    unmapView(view);
    const uint64_t at = block * kBlockSize;
    const uint64_t size = isReading() ? m_readerSize : m_mapped.size();
    if (at >= size) throw Exception(tr("vcap: memory mapping failure"));
    const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, size - at));
    void* address = nullptr;
    if (isReading()) {
        view.copy.resize(length);
        readAt(at, view.copy.data(), length);
        address = view.copy.data();
    } else {
        address = m_mapped.map(at, length, false);
        if (address == nullptr) throw Exception(tr("vcap: memory mapping failure"));
    }
    view.block = block;
    view.address = static_cast<uint8_t*>(address);
    view.length = length;
    view.offsets.clear();
    if (!loadOffsets) return;

    // Every record is at least a header long: the room reserved here is all
    // the scan can need, so it allocates nothing while it reads the view.
    view.offsets.reserve(length / kRecordHeaderSize + 2);
    auto scan = [&] {
        uint64_t offset = readU32At(view.address + 4);
        view.offsets.push_back(offset);
        while (offset + kRecordHeaderSize <= length) {
            const uint32_t recordLength = readU32At(view.address + offset);
            if (recordLength == 0) break;
            offset += recordLength;
            view.offsets.push_back(offset);
            if (offset >= length) break;
        }
    };
    if (isReading()) {
        scan();
        return;
    }
    try {
        overMappedView(view.address, length, scan);
    } catch (const Exception&) {  // the view is dropped before the error goes on
        unmapView(view);
        throw;
    }
}

void File::unmapView(View& view) {
    if (view.address && view.copy.empty()) m_mapped.unmap(view.address);
    view.copy.clear();
    view.address = nullptr;
    view.block = UINT64_MAX;
    view.offsets.clear();
}

File::View& File::viewOf(uint64_t block) {
    if (block == m_write.block && m_write.address) return m_write;
    if (block == m_read.block && m_read.address) return m_read;
    mapView(m_read, block, true);
    return m_read;
}

void File::write(const uint8_t* buffer, std::size_t length) {
    Mutex::Lock lock(m_mutex);
    if (!m_writing) throw Exception(tr("vcap file not opened for writing"));
    if (m_failed) return;
    try {
        while (length >= kRecordHeaderSize) {
            const uint32_t recordLength = readU32At(buffer);
            if (recordLength == 0 || recordLength > length) break;
            appendOne(buffer, recordLength);
            buffer += recordLength;
            length -= recordLength;
        }
    } catch (const std::exception& e) {
        m_failed = true;
        m_failure = String(e.what());
        logging::error(String(L"vcap: recording stopped: ") + m_failure);
    }
    ++m_changes;
}

void File::appendOne(const uint8_t* record, uint32_t length) {
    ++m_records;
    uint64_t inBlock = m_writePos - m_write.block * kBlockSize;
    m_write.offsets.push_back(inBlock + length);
    uint64_t remaining = length;
    while (remaining > 0) {
        if (!m_write.address) throw Exception(tr("Invalid block"));
        const uint64_t room = kBlockSize - inBlock;
        const uint64_t n = std::min(room, remaining);
        overMappedView(m_write.address, m_write.length,
                       [&] { std::memcpy(m_write.address + inBlock, record, static_cast<std::size_t>(n)); });
        record += n;
        remaining -= n;
        m_writePos += n;
        inBlock += n;
        if (inBlock == kBlockSize) {
            startNextBlock();
            const uint64_t firstOffset = kBlockHeaderSize + remaining;
            overMappedView(m_write.address, m_write.length, [&] {
                writeBlockHeader(m_write.address, static_cast<uint32_t>(std::min<uint64_t>(firstOffset, UINT32_MAX)),
                                 m_records);
            });
            m_write.offsets.assign(1, firstOffset);
            inBlock = kBlockHeaderSize;
        }
    }
}

void File::startNextBlock() {
    uint64_t next = m_write.block + 1;
    if (next >= m_maxBlocks) next = 0;
    if (m_read.block == next) unmapView(m_read);
    m_oldest = next + 1;
    unmapView(m_write);
    if (m_blockCount < next + 1) {
        unmapView(m_read);
        m_mapped.resize((next + 1) * kBlockSize);
        m_blockCount = (m_mapped.size() + kBlockSize - 1) / kBlockSize;
    }
    mapView(m_write, next, false);
    overMappedView(m_write.address, m_write.length, [&] {
        std::memset(m_write.address, 0, m_write.length);
        writeBlockHeader(m_write.address, kBlockHeaderSize, m_records);
    });
    m_write.offsets.assign(1, kBlockHeaderSize);
    m_writePos = next * kBlockSize + kBlockHeaderSize;
    if (m_firstIndex.size() < next + 1) m_firstIndex.resize(next + 1);
    m_firstIndex[next] = m_records;
    m_newest = next;
}

uint32_t File::recordCount() const {
    Mutex::Lock lock(m_mutex);
    return static_cast<uint32_t>(m_records);
}

bool File::hasFailed() const {
    Mutex::Lock lock(m_mutex);
    return m_failed;
}

String File::failure() const {
    Mutex::Lock lock(m_mutex);
    return m_failure;
}

uint64_t File::oldestBlock() const {
    Mutex::Lock lock(m_mutex);
    return m_oldest;
}

uint64_t File::newestBlock() const {
    Mutex::Lock lock(m_mutex);
    return m_newest;
}

uint64_t File::locateBlock(uint64_t index) const {
    if (index >= m_firstIndex[m_newest]) return m_newest;
    const uint64_t oldestBlock = m_oldest < m_blockCount ? m_oldest : 0;
    if (index < m_firstIndex[oldestBlock]) return oldestBlock;

    uint64_t lo = 0;
    uint64_t hi = m_blockCount;
    if (m_oldest < m_blockCount) {
        hi = m_oldest;
        if (hi == 0 || index <= m_firstIndex[0]) {
            lo = m_oldest;
            hi = m_blockCount;
        }
    }
    const uint64_t found = firstNotLess(m_firstIndex, lo, hi, index);
    if (found == hi) return hi - 1;
    if (m_firstIndex[found] == index || found == lo) return found;
    return found - 1;
}

void File::readSpan(Span& span, uint32_t first, uint32_t end) {
    if (span.m_valid && span.m_first == first && span.m_end == end) return;
    Mutex::Lock lock(m_mutex);
    if (end > m_records) {
        end = static_cast<uint32_t>(m_records);
        if (first > end) throw InternalException("Span::setEnd: Invalid value for end");
    }
    if (first >= end) {
        span.clear();
        span.m_first = span.m_end = first;
        span.m_valid = true;
        return;
    }
    if (span.m_valid && span.m_first == first && span.m_end == end) return;
    if (!m_mapped.isOpen() && !m_reader.isOpen()) throw Exception(tr("Invalid block"));
    // Even a window held in memory is refused once the file changed: its
    // records may no longer be the file's.
    if (isReading() && m_reader.size() != m_readerSize) throwChanged();

    const uint64_t firstBlock = locateBlock(first);
    const uint64_t lastBlock = locateBlock(uint64_t(end) + 1);
    uint64_t blocks = (lastBlock >= firstBlock ? lastBlock - firstBlock : lastBlock + m_blockCount - firstBlock) + 1;
    blocks = std::min<uint64_t>(blocks, 16);

    std::vector<uint8_t>& bytes = span.m_bytes;
    bytes.clear();
    uint64_t block = firstBlock;
    uint64_t start;
    {
        View& view = viewOf(block);
        const uint64_t blockFirst = m_firstIndex[block];
        if (first < blockFirst) {
            // Records the ring has overwritten: one placeholder each.
            const uint64_t missing = std::min<uint64_t>(blockFirst - first, uint64_t(end) - first);
            std::vector<uint8_t> placeholder;
            RecordHeader header;
            header.type = kRecordPlaceholder;
            header.format = kFormatExpired;
            appendRecord(placeholder, header, nullptr, 0);
            for (uint64_t i = 0; i < missing; ++i) bytes.insert(bytes.end(), placeholder.begin(), placeholder.end());
            start = view.offsets.front();
        } else {
            const uint64_t k = first - blockFirst;
            start = k < view.offsets.size() ? view.offsets[k] : kBlockSize;
        }
    }

    for (uint64_t i = 0; i < blocks; ++i) {
        View& view = viewOf(block);
        const uint64_t next = block + 1 < m_blockCount ? block + 1 : 0;
        if (start >= view.length) {
            if (start < kBlockSize) break;  // the file was cut inside this block
            // The record runs on past this block.
            start -= kBlockPayload;
            block = next;
            continue;
        }
        const uint64_t blockFirst = m_firstIndex[block];
        if (blockFirst > end) break;
        uint64_t stop = view.length;
        bool done = false;
        if (uint64_t(end) < blockFirst + view.offsets.size()) {
            const uint64_t target = view.offsets[end - blockFirst];
            if (target <= view.length) {
                stop = target;
                done = true;
            }
        }
        if (stop > start) {
            const std::size_t at = bytes.size();
            const auto n = static_cast<std::size_t>(stop - start);
            bytes.resize(at + n);
            auto copy = [&] { std::memcpy(bytes.data() + at, view.address + start, n); };
            if (isReading())
                copy();
            else
                overMappedView(view.address, view.length, copy);
        }
        // A block cut short by the end of the file has no continuation.
        if (done || stop < start || view.length < kBlockSize) break;
        start = kBlockHeaderSize;
        block = next;
    }

    span.m_first = first;
    span.m_end = end;
    span.m_valid = true;
    span.m_offsets.clear();
    RecordRange range{bytes.data(), bytes.size()};
    for (;;) {
        const std::size_t offset = static_cast<std::size_t>(range.data - bytes.data());
        if (!nextRecord(range)) break;
        span.m_offsets.push_back(offset);
    }
}

void File::flushLocked() {
    if (!m_mapped.isOpen() || isReading()) return;
    const uint64_t block = m_write.block;
    unmapView(m_write);
    unmapView(m_read);
    m_mapped.flush();
    if (block == UINT64_MAX) return;
    try {
        mapView(m_write, block, true);
    } catch (const std::exception& e) {  // without its block the recording cannot go on
        if (m_writing && !m_failed) {
            m_failed = true;
            m_failure = String(e.what());
            logging::error(String(L"vcap: recording stopped: ") + m_failure);
        }
        throw;
    }
}

void File::flush() {
    Mutex::Lock lock(m_mutex);
    flushLocked();
}

void File::saveCopy(const String& path) {
    Mutex::Lock lock(m_mutex);
    flushLocked();
    ReplacingFileStream target(toStdWString(path), StreamOpenMode::Create | StreamOpenMode::Share);
    if (isReading()) {
        std::vector<uint8_t> piece;
        for (uint64_t at = 0; at < m_readerSize; at += kBlockSize) {
            piece.resize(static_cast<std::size_t>(std::min<uint64_t>(kBlockSize, m_readerSize - at)));
            readAt(at, piece.data(), piece.size());
            target.write(piece.data(), static_cast<uint32_t>(piece.size()));
        }
        target.commit();
        return;
    }
    const uint64_t size = m_mapped.size();
    for (uint64_t at = 0; at < size; at += kBlockSize) {
        const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(kBlockSize, size - at));
        void* piece = m_mapped.map(at, length, false);
        if (piece == nullptr) throw Exception(tr("vcap: memory mapping failure"));
        try {
            target.write(piece, length);
        } catch (...) {  // rethrown once the piece is unmapped
            m_mapped.unmap(piece);
            throw;
        }
        m_mapped.unmap(piece);
    }
    target.commit();
}

void File::saveCopyCompressed(const String& path) {
    Mutex::Lock lock(m_mutex);
    flushLocked();
    ReplacingFileStream target(toStdWString(path), StreamOpenMode::Create | StreamOpenMode::Share);
    if (isReading()) {
        // Straight from the file; a file cut meanwhile ends the read early
        // (it throws), one changed otherwise is caught by the size check.
        if (m_reader.size() != m_readerSize) throwChanged();
        if (!m_reader.seek(0, 0)) {
            const uint32_t code = platform::lastError();
            throw EReadError(tr("Failed to read from stream: ") + winErrorText(code), static_cast<int32_t>(code));
        }
        xzCompress(m_reader, target, 3);
        if (m_reader.size() != m_readerSize) throwChanged();
        target.commit();
        return;
    }
    // The file's own stream belongs to the mapping; a view of the whole file
    // reads the same bytes.
    const uint64_t size = m_mapped.size();
    if (size > UINT32_MAX) throw Exception(tr("vcap: memory mapping failure"));
    void* whole = m_mapped.mapWhole(false);
    if (whole == nullptr) throw Exception(tr("vcap: memory mapping failure"));
    try {
        GuardedViewStream source(static_cast<const uint8_t*>(whole), static_cast<uint32_t>(size));
        xzCompress(source, target, 3);
    } catch (...) {  // rethrown once the file is unmapped
        m_mapped.unmap(whole);
        throw;
    }
    m_mapped.unmap(whole);
    target.commit();
}

void File::reset() {
    Mutex::Lock lock(m_mutex);
    close();
    open();
}

void File::close() {
    Mutex::Lock lock(m_mutex);
    unmapView(m_write);
    unmapView(m_read);
    m_mapped.close();
    m_reader.close();
    m_writing = false;
    ++m_changes;
}

}  // namespace vorn::vcap
