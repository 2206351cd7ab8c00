#pragma once
// Capture files of comms traffic (".vcap"): a ring of 256 KiB blocks in one
// file that keeps the most recent records within a size limit. Ports hand
// records to a Sink; the Logger sink (CaptureLogger.h) moves them to a
// writer thread that appends them to the File, while readers take windows
// of records (Span) under the file's lock.
//
// A recording (a file of this process's own) is written through memory
// mapped views. A capture opened for reading is read with plain file calls,
// block by block, and never mapped: another program may cut or change it
// while it is open, which would fault a mapped page; instead every read
// checks that the file is still the size it had when it was opened and
// throws "vcap: the capture file changed while it was open" when it is not.
//
// Every block starts with a 16-byte header: "VCP2", the offset of the first
// record that starts in it (past the block end when none does), and that
// record's index. A record that does not fit its block continues after the
// next block's header.

#include "framework/core/FileStream.h"
#include "framework/core/Mutex.h"
#include "framework/core/String.h"
#include "framework/services/capture/CaptureRecord.h"
#include "framework/services/streams/MemoryMappedFile.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace vorn::vcap {

inline constexpr uint32_t kBlockSize = 0x40000;
inline constexpr uint32_t kBlockHeaderSize = 16;

// A reader's window of records [first, end), copied out of the file.
class Span {
public:
    uint32_t first() const { return m_first; }
    uint32_t end() const { return m_end; }
    // The records the copy holds; fewer than end - first only where the file
    // is damaged.
    std::size_t count() const { return m_offsets.size(); }
    Record record(std::size_t i) const;
    void clear();

private:
    friend class File;
    uint32_t m_first = 0;
    uint32_t m_end = 0;
    bool m_valid = false;
    std::vector<uint8_t> m_bytes;
    std::vector<std::size_t> m_offsets;
};

class File {
public:
    enum Mode : int32_t { ModeRecord = 0, ModeRead = 1 };

    struct Options {
        int32_t mode = ModeRecord;
        String path;
        uint64_t maxSize = 0;  // bytes; 0 = automatic
    };

    // Opens as the options say; throws on failure. A recording (mode 0) is
    // deleted when it is closed: keeping it takes a copy.
    explicit File(const Options& options);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Appends a batch of serialised records. Throws when the file is not open
    // for writing. A failure while appending stops the recording: the
    // failure is logged and kept (hasFailed, failure), and later batches are
    // dropped until reset.
    void write(const uint8_t* buffer, std::size_t length);
    uint32_t recordCount() const;
    // Fills span with [first, end); end is clamped to the record count.
    void readSpan(Span& span, uint32_t first, uint32_t end);
    void flush();
    void saveCopy(const String& path);
    void saveCopyCompressed(const String& path);
    void reset();
    void close();

    uint32_t changeCounter() const { return m_changes.load(); }
    bool hasFailed() const;
    String failure() const;
    uint64_t maxBlocks() const { return m_maxBlocks; }
    // Block numbers of the time order's start and of the newest block.
    uint64_t oldestBlock() const;
    uint64_t newestBlock() const;

private:
    struct View {
        uint64_t block = UINT64_MAX;
        uint8_t* address = nullptr;
        uint32_t length = 0;  // the block's bytes in the file (short only for a cut file)
        std::vector<uint64_t> offsets;
        // A capture open for reading: the block's bytes, read from the file.
        std::vector<uint8_t> copy;
    };

    void open();
    void openForRecording();
    void openForReading();
    void appendOne(const uint8_t* record, uint32_t length);
    void startNextBlock();
    void mapView(View& view, uint64_t block, bool loadOffsets);
    void unmapView(View& view);
    View& viewOf(uint64_t block);
    uint64_t locateBlock(uint64_t index) const;
    void flushLocked();
    // A capture open for reading: length bytes at offset, read from the
    // file; throws when the file is no longer as it was opened.
    void readAt(uint64_t offset, void* buffer, std::size_t length);
    bool isReading() const { return m_options.mode == ModeRead; }

    mutable Mutex m_mutex;
    Options m_options;
    MemoryMappedFile m_mapped;
    // A capture open for reading, and its size when it was opened.
    TFileStream m_reader;
    uint64_t m_readerSize = 0;
    uint64_t m_maxBlocks = 0;
    uint64_t m_blockCount = 0;
    std::deque<uint64_t> m_firstIndex;
    View m_write;
    View m_read;
    uint64_t m_writePos = 0;
    uint64_t m_records = 0;
    uint64_t m_oldest = 0;
    uint64_t m_newest = 0;
    bool m_writing = false;
    bool m_failed = false;
    String m_failure;
    std::atomic<uint32_t> m_changes{0};
};

}  // namespace vorn::vcap
