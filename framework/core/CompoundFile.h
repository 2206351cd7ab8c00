#pragma once
// Several named byte streams in one disk file. Each stream is written
// sequentially into a chain of fixed-size blocks appended at the end of the
// file, so that many streams can grow at once (the PC log writes its channel
// data, markers and notes this way), and a directory stream at the start of
// the file names them. New blocks are zero-filled, sizes are stored three
// times and read by majority, and block links only point forwards, so a file
// cut short by a crash still reads up to where it was consistent.
//
// A file is either created (streams are created and written) or opened
// (streams are found by name and read); it is never extended after reopening.

#include "framework/core/Exception.h"
#include "framework/core/String.h"
#include "framework/core/FileStream.h"
#include "framework/core/OwnedPointerSet.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

class CompoundFileException : public Exception {
public:
    CompoundFileException(int32_t code, uint32_t systemError);
    CompoundFileException(const CompoundFileException& other) = default;

    int32_t code() const { return m_code; }
    // The Windows error code of the failing call (0 when there was none).
    uint32_t systemError() const { return m_systemError; }

private:
    int32_t m_code;
    uint32_t m_systemError;
};

class CompoundFile {
public:
    enum ErrorCode : int32_t {
        NoError = 0,
        OpenFailed = 1,
        SeekFailed = 2,
        OffsetQueryFailed = 3,
        FlushFailed = 4,
        ReadFailed = 5,
        WriteFailed = 6,
        StreamNotFound = 7,
        // The file is no compound file, or its directory or a block chain is
        // inconsistent (bad magic, implausible sizes, a cut-off directory).
        Damaged = 8,
    };

    // One stream record of an opened file, in file order.
    struct DirectoryEntry {
        std::string name;
        uint64_t size = 0;
        int64_t firstBlock = -1;
        int32_t blockSize = 0;
    };

    class Writer;
    class Reader;

    CompoundFile();
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;
    ~CompoundFile();

    // Creates a new file (an existing one is truncated); false with
    // OpenFailed when it cannot be created.
    bool create(const String& path);
    // Opens an existing file for reading and reads its directory; false with
    // OpenFailed when the file cannot be opened and with Damaged when it is
    // no compound file or its directory does not hold together.
    bool open(const String& path);
    // A second reader of this opened file for another thread: its own
    // readers, block cache and error state over this file's handle and
    // directory, so streams can be read on several threads at once. Null
    // unless this file is opened for reading. This file must stay open, and
    // outlive the view; a view of a view reads the first file.
    std::unique_ptr<CompoundFile> openView() const;
    // Finalizes and deletes every writer and reader and closes the file.
    void close();
    bool flush();

    // A new stream with its own block size (more than 8 bytes: the link and
    // at least one payload byte); null for a smaller block size or a file
    // that is not being created. The writer belongs to the file.
    Writer* createStream(const char* name, int32_t blockSize);
    // A reader of the first stream of that exact name; null and
    // StreamNotFound when there is none. The reader belongs to the file.
    Reader* openStream(const char* name);
    // The directory position of the first stream of that exact name, as
    // openStream finds it; directory().size() when there is none.
    std::size_t entryOf(const char* name) const;
    // A reader of the stream at that directory position; null and
    // StreamNotFound past the directory's end.
    Reader* openStreamAt(std::size_t entry);
    void closeStream(Writer* writer);
    void closeStream(Reader* reader);

    const std::vector<DirectoryEntry>& directory() const { return shared().m_directory; }
    bool isOpen() const { return shared().m_file.isOpen(); }
    bool isReadOnly() const { return m_readOnly; }
    const String& path() const { return m_path; }

    int32_t errorCode() const { return m_errorCode; }
    uint32_t systemError() const { return m_systemError; }
    // When set (the default), failures of codes 3 to 6 throw
    // CompoundFileException besides being recorded.
    void setThrowOnError(bool on) { m_throwOnError = on; }
    bool throwOnError() const { return m_throwOnError; }
    // "No error", "Read failure", ...
    static String errorText(int32_t code);

private:
    friend class Writer;
    friend class Reader;

    // The stream reader and writer share this block cursor.
    struct Cursor {
        int32_t blockSize = 0;
        int32_t payload = 0;
        int64_t firstBlock = -1;
        int64_t block = -1;      // file offset of the current block; -1 before the first
        int64_t blockIndex = -1; // its number in the chain
        int32_t inBlock = 0;     // offset inside the current block's payload
        int64_t next = -1;       // the current block's link; -1 while unknown
        uint64_t position = 0;   // logical position
    };

    // Records a failure; throws for codes 3 to 6 when throwOnError is set.
    // Always returns false.
    bool fail(int32_t code);
    // As fail, with the Windows error code given.
    bool fail(int32_t code, uint32_t systemError);
    bool seekTo(int64_t offset);
    // Exactly count bytes at offset; a short read is a read failure.
    bool readAt(int64_t offset, void* buffer, int32_t count);
    bool writeAt(int64_t offset, const void* buffer, int32_t count);
    bool readLink(int64_t block, int64_t& link);
    // count bytes at byte at of a block of blockSize bytes (link included).
    // A read-only file keeps the last block read whole, so a stream read in
    // order costs one read per block however its pages fall across blocks.
    bool readInBlock(int64_t block, int32_t blockSize, int32_t at, void* buffer, int32_t count);
    // The count bytes at byte at of a block as the kept block holds them,
    // the block read whole first where it is not the kept one; null, with
    // nothing recorded, where readInBlock would not keep it or the read
    // fails (readInBlock then gives the outcome).
    const uint8_t* viewInBlock(int64_t block, int32_t blockSize, int32_t at, int32_t count);
    bool readLinkInBlock(int64_t block, int32_t blockSize, int64_t& link);
    // Appends a zero-filled block at the end of the file.
    bool allocateBlock(int32_t blockSize, int64_t& offset);
    bool readDirectory();
    void closeFile();
    // The file whose handle, directory and name index this one reads: the
    // first file, for a view.
    const CompoundFile& shared() const { return m_source ? *m_source : *this; }
    platform::NativeFile readHandle() const { return shared().m_file.handle(); }

    FileHandle m_file;
    // Open writers by address, as the readers: a log creates two streams a
    // channel and closes them one by one.
    std::unordered_map<const Writer*, std::unique_ptr<Writer>> m_writers;
    // Open readers by address: a log keeps tens of thousands of streams
    // open, and closing one must not search the others.
    OwnedPointerSet<Reader> m_readers;
    std::vector<uint8_t> m_zeros;
    std::unique_ptr<Writer> m_directoryWriter;
    std::vector<DirectoryEntry> m_directory;
    // Name to the first entry of that name: logs hold tens of thousands of
    // streams, opened one by one. The keys are views of the entries' names,
    // made once the whole directory is read (it never changes after).
    std::unordered_map<std::string_view, std::size_t> m_directoryIndex;
    // Per entry, whether it is the first of its name (the one the index
    // gives); and the entry after the last one opened.
    std::vector<bool> m_firstOfName;
    std::size_t m_nextEntry = 0;
    String m_path;
    int64_t m_fileSize = 0;  // of an opened file
    std::vector<uint8_t> m_blockCache;
    int64_t m_cachedBlock = -1;
    int32_t m_errorCode = NoError;
    uint32_t m_systemError = 0;
    bool m_throwOnError = true;
    bool m_readOnly = false;
    // The file a view reads (its handle, directory and name index); null
    // for a file of its own.
    const CompoundFile* m_source = nullptr;
};

class CompoundFile::Writer {
public:
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool write(const void* bytes, uint64_t length);
    // Moves to a logical position not beyond the size; writing there
    // overwrites in place.
    bool seek(uint64_t position);
    // Writes what the stream holds back and stores the size in the
    // directory record when it changed.
    void finalize();
    uint64_t position() const { return m_cursor.position; }
    uint64_t size() const { return m_size; }

private:
    friend class CompoundFile;
    Writer(CompoundFile& file, int32_t blockSize, int64_t linkField, uint64_t sizeCopiesOffset);

    // Moves to the block after the current one, allocating it at the end of
    // the file when the chain ends there.
    bool nextBlock();
    bool writeSizeCopies(uint64_t offset, uint64_t size);
    // Writes the bytes held for the current block. A failed write keeps
    // them held, to go out with the next flush (a full disk may have room
    // again), so nothing the stream took is lost while the file is open.
    bool flushPending();

    CompoundFile& m_file;
    Cursor m_cursor;
    // Consecutive bytes of the current block not yet in the file: small
    // writes (a PC log writes one value at a time) become one system call
    // per block instead of two per write.
    std::vector<uint8_t> m_pending;
    int64_t m_pendingOffset = 0;
    int64_t m_linkField;         // file offset of the record's first-block field
    uint64_t m_sizeCopiesOffset; // logical offset of the size copies in the directory
    uint64_t m_size = 0;
    uint64_t m_finalizedSize = 0;
    // File offsets of the chain's blocks, in order: the writer made every
    // one of them, so a seek back (the directory rewrites a stream's size
    // copies each time one closes) costs no walk along the chain.
    std::vector<int64_t> m_blocks;
};

class CompoundFile::Reader {
public:
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Exactly length bytes, or false; nothing is read when fewer remain.
    bool read(void* bytes, uint64_t length);
    // false unless position < size.
    bool seek(uint64_t position);
    bool atEnd() const;
    uint64_t position() const { return m_cursor.position; }
    uint64_t size() const { return m_size; }

    // ---- paged reading ----
    // Readers that walk a stream in small pieces (sample records, format
    // headers) go through one 4096-byte page kept in memory, with a position
    // of their own, so that sequential reading costs one stream read per page.
    static constexpr uint32_t kPageSize = 4096;
    static constexpr uint32_t kInPageMask = kPageSize - 1;
    static constexpr uint64_t kPageMask = ~uint64_t(kInPageMask);

    // Copies n bytes from the paged position and moves past them. At the end
    // of the stream: false and nothing changes (also for n == 0). A read that
    // runs past the end: false, the bytes up to the end copied and the
    // position at the end.
    bool readPaged(void* destination, uint32_t n);
    // The bytes at the paged position as the file's kept block or the page
    // holds them, without a copy: at most n of them (n is cut to what is
    // held from there on in one piece), null with n 0 at the end or when
    // they cannot be read. Good until the next read of the file. The
    // position stays; skipPaged moves past what was used.
    const uint8_t* peekPaged(uint32_t& n);
    // Moves past n bytes that peekPaged gave.
    void skipPaged(uint32_t n) {
        const uint64_t before = m_pagePosition;
        m_pagePosition += n;
        // The page held belongs to the position no more.
        if ((m_pagePosition & kInPageMask) == 0 || (before & kPageMask) != (m_pagePosition & kPageMask))
            m_validCount = 0;
    }
    // false, and nothing changes, at or past the stream's size.
    bool seekPaged(uint64_t position);
    uint64_t pagedPosition() const { return m_pagePosition; }
    // How many bytes of the page that holds the paged position are buffered
    // (0: none usable).
    uint32_t validCount() const { return m_validCount; }
    // Loads the page that holds the paged position.
    void fillPage();

private:
    friend class CompoundFile;
    Reader(CompoundFile& file, int64_t firstBlock, int32_t blockSize, uint64_t size);

    bool enterFirstBlock();
    bool enterNextBlock();

    CompoundFile& m_file;
    Cursor m_cursor;
    uint64_t m_size;
    std::vector<int64_t> m_blocks;  // file offsets of the chain's blocks walked so far, in order
    uint64_t m_pagePosition = 0;
    uint32_t m_validCount = 0;
    std::vector<uint8_t> m_page;
};

// The reader of one stream as the log formats name it.
using CompoundFileReader = CompoundFile::Reader;

// A length-prefixed UTF-16LE text: a 32-bit code-unit count, then the units
// (no terminator). Surrogate pairs are joined; a lone surrogate becomes
// U+FFFD. false, with out unchanged, when the count or the units cannot all
// be read. The paged form reads at the paged position; the other straight
// from the stream's position.
bool readUtf16String(CompoundFile::Reader& reader, String& out);
bool readUtf16StringDirect(CompoundFile::Reader& reader, String& out);
// The same form for writing: the count, then the units of text (characters
// above U+FFFF as surrogate pairs).
std::vector<uint8_t> encodeUtf16String(const String& text);
// The decoding step alone: count code units at units (little-endian pairs).
String decodeUtf16Le(const uint8_t* units, std::size_t count);

}  // namespace vorn
