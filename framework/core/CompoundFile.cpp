/*
 * Stores named byte streams in one file as chains of blocks, each block starting with an 8-byte
 * link to the next one; a zero link ends the chain. The directory is itself such a chain from
 * offset 0, holding a header and one record per stream. When writing, blocks are appended at the
 * file's end, and a Writer's finalize() puts its size into the directory, so stream writers must
 * be finalized before the directory writer. When reading, open() loads the directory once and
 * Readers follow the chains through a one-block cache. Failures pass through fail(), which records
 * them and may throw.
 */
#include "framework/core/CompoundFile.h"

#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/File.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace vorn {
namespace {

constexpr int32_t kDirectoryBlockSize = 4096;
constexpr int64_t kHeaderOffset = 8;        // the size copies follow the first link
// Three size copies (24), the block size (4) and the magic (26) make 54. The link of the first
// block lies in front and is not counted.
constexpr uint64_t kDirectoryHeaderSize = 54;
// 8 + 3 * 8 + 4 + 4 + 4 = 44; the name and its padding follow.
constexpr std::size_t kRecordFixedSize = 44;  // first block, three sizes, block size, tail, name length
constexpr int32_t kMaxTailLength = 0x10000000;
constexpr int32_t kMinPadRoom = 32;           // a record's fixed start never straddles a block
constexpr char kMagic[26] = {'V', 'O', 'R', 'N', ' ', 'C', 'O', 'M', 'P', 'O', 'U', 'N', 'D',
                             ' ', 'F', 'I', 'L', 'E', ' ', 'v', '0', '1', '.', '0', '0', 0x1A};
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorWriteFault = 29;
constexpr std::size_t kZeroChunk = 65536;

// Lowest byte first whatever the host's byte order: 0x1234 at width 4 is stored as 34 12 00 00.
void putLe(uint8_t* p, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Does not extend the sign: four FF bytes give 0xFFFFFFFF, which becomes -1 when the caller casts
// to int32_t.
uint64_t getLe(const uint8_t* p, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint64_t(p[i]) << (8 * i);
    return value;
}

// The size stored three times: the first copy when another agrees with it.
uint64_t majority(uint64_t a, uint64_t b, uint64_t c) { return (a == b || a == c) ? a : b; }

}  // namespace

// ---- exception ----

namespace {
// The system's text is added for real failures only, and an error the platform has no text for
// still gets a readable ending.
String compoundErrorMessage(int32_t code, uint32_t systemError) {
    String text = CompoundFile::errorText(code);
    if (code != 0) {
        std::wstring system = platform::systemErrorMessage(systemError);
        text += String(L".  System error: ") + (system.empty() ? String(L"unknown error") : String(system));
    }
    return text;
}
}  // namespace

CompoundFileException::CompoundFileException(int32_t code, uint32_t systemError)
    : Exception(compoundErrorMessage(code, systemError)), m_code(code), m_systemError(systemError) {}

String CompoundFile::errorText(int32_t code) {
    switch (code) {
    case NoError: return tr(L"No error");
    case SeekFailed: return tr(L"Failed to seek to specified file offset");
    case OffsetQueryFailed: return tr(L"Failed to obtain current file offset");
    case FlushFailed: return tr(L"Failed to flush file buffers");
    case ReadFailed: return tr(L"Read failure");
    case WriteFailed: return tr(L"Write failure");
    case StreamNotFound: return tr(L"Failed to find stream");
    case Damaged: return tr(L"Invalid or damaged compound file");
    default: return tr(L"Unknown Error");
    }
}

// ---- file ----

CompoundFile::CompoundFile() = default;

// Closing writes held bytes and sizes, so a caller that needs to know whether this worked must
// call close() itself.
CompoundFile::~CompoundFile() {
    try {
        close();
    } catch (const std::exception&) {
        // Already recorded (and logged); a destructor cannot report it further.
    }
}

// Reads the platform's last error, so it must run straight after the failed call, before another
// one can replace the value.
bool CompoundFile::fail(int32_t code) { return fail(code, platform::lastError()); }

// Returns false so that callers can write "return fail(...)". Codes outside OffsetQueryFailed to
// WriteFailed are recorded but do not throw, even with m_throwOnError set.
bool CompoundFile::fail(int32_t code, uint32_t systemError) {
    m_errorCode = code;
    m_systemError = systemError;
    if (m_throwOnError && code >= OffsetQueryFailed && code <= WriteFailed)
        throw CompoundFileException(code, systemError);
    return false;
}

bool CompoundFile::seekTo(int64_t offset) {
    if (offset < 0 || !m_file.seek(offset, 0)) return fail(SeekFailed);
    return true;
}

bool CompoundFile::readAt(int64_t offset, void* buffer, int32_t count) {
    if (offset < 0) return fail(SeekFailed);
    if (count < 0) {
        // No system call has run at this point; without this fail() would record an error left
        // over from earlier work.
        platform::setLastError(87);
        return fail(ReadFailed);
    }
    // One positioned read instead of a seek and a read: every access names
    // its offset, so nothing depends on where the file pointer is left.
    const auto n = static_cast<int32_t>(
        platform::fileReadAt(readHandle(), static_cast<uint64_t>(offset), buffer, static_cast<std::size_t>(count)));
    if (n < 0) return fail(ReadFailed);
    // A short read is no system error, so the end-of-file code is supplied here. open() relies on
    // it to tell a truncated file from a failing device.
    if (n != count) return fail(ReadFailed, kErrorHandleEof);
    return true;
}

// Unlike readAt() this moves the file pointer. A short write counts as a failure, with its own
// error code because the system reports none.
bool CompoundFile::writeAt(int64_t offset, const void* buffer, int32_t count) {
    if (!seekTo(offset)) return false;
    const int32_t n = m_file.write(buffer, count);
    if (n < 0) return fail(WriteFailed);
    if (n != count) return fail(WriteFailed, kErrorWriteFault);
    return true;
}

// Reads the link from the file itself, past the cache; the Writer uses it when the next block is
// not known.
bool CompoundFile::readLink(int64_t block, int64_t& link) {
    uint8_t bytes[8];
    if (!readAt(block, bytes, 8)) return false;
    link = static_cast<int64_t>(getLe(bytes, 8));
    return true;
}

// Keeps the last block used in memory, so that a run of small reads costs one file access. Files
// being written bypass it because writeAt() does not update the cache, and blocks over 64 KiB or
// reaching past the file's end are read directly.
bool CompoundFile::readInBlock(int64_t block, int32_t blockSize, int32_t at, void* buffer, int32_t count) {
    constexpr int32_t kLargestCachedBlock = 1 << 16;
    if (!m_readOnly || blockSize <= 0 || blockSize > kLargestCachedBlock || at < 0 || count < 0 ||
        count > blockSize - at || block < 0 || block > m_fileSize - blockSize)
        return readAt(block + at, buffer, count);
    if (m_cachedBlock != block || m_blockCache.size() != static_cast<std::size_t>(blockSize)) {
        // Marked empty before the buffer is overwritten, so a failed or short read cannot leave
        // old contents valid under the former offset.
        m_cachedBlock = -1;
        m_blockCache.resize(static_cast<std::size_t>(blockSize));
        const int64_t n = platform::fileReadAt(readHandle(), static_cast<uint64_t>(block), m_blockCache.data(),
                                               m_blockCache.size());
        if (n < 0) return fail(ReadFailed);
        // A block the file ends inside is read as asked, with that read's outcome.
        if (n != blockSize) return readAt(block + at, buffer, count);
        m_cachedBlock = block;
    }
    if (count > 0) std::memcpy(buffer, m_blockCache.data() + at, static_cast<std::size_t>(count));
    return true;
}

// Gives a pointer into the block cache, which holds until another block is loaded through this
// object, by whichever reader. Null records no error; the caller is expected to take another way
// to the bytes.
const uint8_t* CompoundFile::viewInBlock(int64_t block, int32_t blockSize, int32_t at, int32_t count) {
    constexpr int32_t kLargestCachedBlock = 1 << 16;
    if (!m_readOnly || blockSize <= 0 || blockSize > kLargestCachedBlock || at < 0 || count <= 0 ||
        count > blockSize - at || block < 0 || block > m_fileSize - blockSize)
        return nullptr;
    if (m_cachedBlock != block || m_blockCache.size() != static_cast<std::size_t>(blockSize)) {
        m_cachedBlock = -1;
        m_blockCache.resize(static_cast<std::size_t>(blockSize));
        const int64_t n = platform::fileReadAt(readHandle(), static_cast<uint64_t>(block), m_blockCache.data(),
                                               m_blockCache.size());
        if (n != blockSize) return nullptr;
        m_cachedBlock = block;
    }
    return m_blockCache.data() + at;
}

// Loads the whole block where the cache allows it, so the payload read that usually follows needs
// no further file access.
bool CompoundFile::readLinkInBlock(int64_t block, int32_t blockSize, int64_t& link) {
    uint8_t bytes[8];
    if (!readInBlock(block, blockSize, 0, bytes, 8)) return false;
    link = static_cast<int64_t>(getLe(bytes, 8));
    return true;
}

// Appends a block of zeros, whose link therefore already marks the end of a chain. Writing it in
// full means that later writes into it stay inside the file.
bool CompoundFile::allocateBlock(int32_t blockSize, int64_t& offset) {
    if (!m_file.seek(0, 2)) return fail(SeekFailed);
    const int64_t end = m_file.position();
    if (end < 0) return fail(OffsetQueryFailed);
    if (m_zeros.empty()) m_zeros.assign(kZeroChunk, 0);
    for (int64_t done = 0; done < blockSize;) {
        // Zeros go out in pieces of at most 64 KiB: a block of 100000 bytes takes 65536 and then
        // 34464. m_zeros thus need not grow with the block size.
        const auto chunk = static_cast<int32_t>(std::min<int64_t>(blockSize - done, kZeroChunk));
        if (!writeAt(end + done, m_zeros.data(), chunk)) return false;
        done += chunk;
    }
    offset = end;
    return true;
}

// An open file is closed first, so errors from finishing that file can surface here, before the
// new one is touched.
bool CompoundFile::create(const String& path) {
    close();
    m_errorCode = NoError;
    m_systemError = 0;
    if (!m_file.tryOpen(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Write | StreamOpenMode::Create))
        return fail(OpenFailed);
    m_readOnly = false;
    m_path = path;

    if (m_zeros.empty()) m_zeros.assign(kZeroChunk, 0);
    if (!writeAt(0, m_zeros.data(), kDirectoryBlockSize)) return false;

    // The directory describes itself: its size copies are its first bytes.
    m_directoryWriter.reset(new Writer(*this, kDirectoryBlockSize, -1, 0));
    // The cursor is placed on block 0 by hand. No record links to the directory, so letting
    // nextBlock() allocate its first block would write that link to offset -1.
    Cursor& c = m_directoryWriter->m_cursor;
    c.firstBlock = c.block = 0;
    c.blockIndex = 0;
    c.next = 0;
    m_directoryWriter->m_blocks.push_back(0);
    uint8_t header[kDirectoryHeaderSize] = {};
    putLe(header + 24, kDirectoryBlockSize, 4);
    std::memcpy(header + 28, kMagic, sizeof kMagic);
    if (!m_directoryWriter->write(header, sizeof header)) return false;
    // The header went out with zero size copies; this overwrites them with 54, which makes an
    // empty file readable from now on.
    m_directoryWriter->finalize();
    return true;
}

bool CompoundFile::open(const String& path) {
    close();
    m_errorCode = NoError;
    m_systemError = 0;
    if (!m_file.tryOpen(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Share | StreamOpenMode::OpenRead))
        return fail(OpenFailed);
    m_readOnly = true;
    m_path = path;

    // A damaged directory makes the whole open fail with a code, never throw.
    const bool throwing = m_throwOnError;
    m_throwOnError = false;
    // The file size is needed before the directory is read: the checks on offsets and sizes and
    // the block cache all compare with it.
    bool ok = m_file.seek(0, 2) && (m_fileSize = m_file.position()) >= 0;
    if (!ok)
        fail(OffsetQueryFailed);
    else
        ok = readDirectory();
    m_throwOnError = throwing;
    if (!ok) {
        // Running out of file while following the directory means that the file is cut short, so
        // it is reported as damage and not as a read failure.
        if (m_errorCode == ReadFailed && m_systemError == kErrorHandleEof) m_errorCode = Damaged;
        const int32_t code = m_errorCode;
        const uint32_t system = m_systemError;
        closeFile();
        m_errorCode = code;
        m_systemError = system;
        return false;
    }
    return true;
}

// Loads the records into m_directory and builds the name index. Every number is checked against
// the file size or the rest of the directory before it is used to allocate or to seek.
bool CompoundFile::readDirectory() {
    uint8_t header[kDirectoryHeaderSize];
    if (!readAt(kHeaderOffset, header, sizeof header)) return false;
    // One bad copy is outvoted: 100, 100, 54 gives 100 and 7, 100, 100 gives 100. If all three
    // differ the second is taken, and the range check below has to catch it.
    const uint64_t directorySize = majority(getLe(header, 8), getLe(header + 8, 8), getLe(header + 16, 8));
    const auto blockSize = static_cast<int32_t>(getLe(header + 24, 4));
    if (std::memcmp(header + 28, kMagic, sizeof kMagic) != 0) return fail(Damaged, 0);
    // Every size must fit in the file that holds it.
    const auto fileSize = static_cast<uint64_t>(m_fileSize);
    // A block of 8 bytes or less would hold nothing but its link and leave no payload to divide
    // by.
    if (blockSize <= 8 || static_cast<uint64_t>(blockSize) > fileSize || directorySize < kDirectoryHeaderSize ||
        directorySize > fileSize)
        return fail(Damaged, 0);

    // Just the header means a file without streams, which is valid.
    if (directorySize == kDirectoryHeaderSize) return true;
    // Reads the directory like any stream, from block 0 on. The header was fetched directly
    // because the block size this needs is stored in it.
    Reader directory(*this, 0, blockSize, directorySize);
    if (!directory.seek(kDirectoryHeaderSize)) return false;
    std::string tail;
    while (directory.position() < directorySize) {
        const uint64_t remaining = directorySize - directory.position();
        uint8_t record[kRecordFixedSize];
        if (remaining < sizeof record) return fail(Damaged, 0);
        if (!directory.read(record, sizeof record)) return false;
        DirectoryEntry entry;
        entry.firstBlock = static_cast<int64_t>(getLe(record, 8));
        entry.size = majority(getLe(record + 8, 8), getLe(record + 16, 8), getLe(record + 24, 8));
        entry.blockSize = static_cast<int32_t>(getLe(record + 32, 4));
        const auto tailLength = static_cast<int32_t>(getLe(record + 36, 4));
        const auto nameLength = static_cast<int32_t>(getLe(record + 40, 4));
        // The tail holds the name length field and the name; anything that
        // claims more than the directory has left is damage, not a reason to
        // allocate.
        if (nameLength < 0 || tailLength > kMaxTailLength || int64_t(tailLength) < int64_t(nameLength) + 4 ||
            uint64_t(tailLength - 4) > remaining - sizeof record)
            return fail(Damaged, 0);
        // A first block of -1 marks a stream that was never written to; other values must lie
        // inside the file.
        if (entry.blockSize <= 8 || entry.size > fileSize ||
            (entry.firstBlock != -1 && (entry.firstBlock < 0 || uint64_t(entry.firstBlock) >= fileSize)))
            return fail(Damaged, 0);
        tail.resize(static_cast<std::size_t>(tailLength - 4));
        if (!tail.empty() && !directory.read(tail.data(), tail.size())) return false;
        // The tail may end in padding, so the name is cut at its own length and not at the tail's.
        entry.name.assign(tail, 0, static_cast<std::size_t>(nameLength));
        m_directory.push_back(std::move(entry));
    }
    m_directoryIndex.reserve(m_directory.size());
    // emplace() refuses a name that is already there, so the first of several equal names is the
    // one found. The flags let entryOf() give the same answer without the index.
    m_firstOfName.assign(m_directory.size(), false);
    for (std::size_t i = 0; i < m_directory.size(); ++i)
        m_firstOfName[i] = m_directoryIndex.emplace(m_directory[i].name, i).second;
    m_nextEntry = 0;
    return true;
}

// A view has its own readers and block cache but uses the source's directory, so the source must
// stay open while the view is in use. A view of a view attaches to the original source, which
// keeps the chain one step long.
std::unique_ptr<CompoundFile> CompoundFile::openView() const {
    if (!isOpen() || !m_readOnly) return nullptr;
    auto view = std::make_unique<CompoundFile>();
    view->m_source = m_source ? m_source : this;
    view->m_readOnly = true;
    view->m_path = m_path;
    view->m_fileSize = m_fileSize;
    view->m_throwOnError = m_throwOnError;
    return view;
}

// Finalizes nothing, so bytes still held by writers are not saved here; close() does that first.
// Pointers to readers and writers given out earlier are invalid afterwards.
void CompoundFile::closeFile() {
    m_source = nullptr;
    m_writers.clear();
    m_directoryWriter.reset();
    m_readers.clear();
    m_directory.clear();
    m_directoryIndex.clear();
    m_firstOfName.clear();
    m_nextEntry = 0;
    m_file.close();
    m_path.clear();
    m_fileSize = 0;
    m_cachedBlock = -1;
    m_blockCache = {};
}

void CompoundFile::close() {
    // A view owns nothing of the file but its readers.
    if (m_source) return closeFile();
    if (!m_file.isOpen()) return;
    // The file is closed whatever fails on the way; the first failure is
    // reported afterwards.
    std::exception_ptr failure;
    // Runs a step and keeps the first exception, so that one stream that cannot be finished does
    // not stop the others from being finished.
    auto attempt = [&failure](auto&& step) {
        try {
            step();
        } catch (...) {  // kept, and rethrown once the file is closed
            if (!failure) failure = std::current_exception();
        }
    };
    attempt([this] { flush(); });
    // Not a structured binding: clang before 16 cannot capture one.
    for (auto& entry : m_writers) attempt([&entry] { entry.second->finalize(); });
    m_writers.clear();
    // Comes after the stream writers, since each of their finalize() calls writes through the
    // directory writer.
    if (m_directoryWriter) attempt([this] { m_directoryWriter->finalize(); });
    closeFile();
    if (failure) std::rethrow_exception(failure);
}

// Pushes held bytes to the file but leaves the size copies alone; a stream's recorded size stays
// at its last finalize().
bool CompoundFile::flush() {
    if (!m_file.isOpen() || m_readOnly) return true;
    for (auto& [key, writer] : m_writers)
        if (!writer->flushPending()) return false;
    if (m_directoryWriter && !m_directoryWriter->flushPending()) return false;
    if (!m_file.flush()) return fail(FlushFailed);
    return true;
}

// Adds a directory record and a writer for it. The stream gets no block until something is
// written, so an unused stream costs its record alone. The file owns the writer returned.
CompoundFile::Writer* CompoundFile::createStream(const char* name, int32_t blockSize) {
    if (!name || blockSize <= 8 || !m_file.isOpen() || m_readOnly || !m_directoryWriter) return nullptr;
    const std::size_t nameLength = std::strlen(name);
    // Leaves room for the 4-byte length field and up to 31 bytes of padding, so the tail stays
    // below the limit that readDirectory() enforces.
    if (nameLength > std::size_t(kMaxTailLength) - 4 - kMinPadRoom) return nullptr;

    Writer& directory = *m_directoryWriter;
    if (!directory.seek(directory.size())) return nullptr;
    Cursor& c = directory.m_cursor;
    // At the end of a full block the record will start in the next one; the cursor has to be there
    // before linkField is worked out from it.
    if (c.block == -1 || c.inBlock == c.payload) {
        if (!directory.nextBlock()) return nullptr;
    }
    // Padding keeps the next record's first 32 bytes inside one block, so
    // its first-block field and size copies can be rewritten in place.
    const uint64_t nameEnd = directory.size() + kRecordFixedSize + nameLength;
    // Where the name would end within its block. With a payload of 4088, a directory size of 4000
    // and a name of 20 bytes this is 4064; the 24 bytes left are fewer than 32, so they become
    // padding and the next record starts a new block.
    const auto inPayload = static_cast<int32_t>(nameEnd % static_cast<uint64_t>(c.payload));
    const int32_t padding = (inPayload != 0 && c.payload - inPayload < kMinPadRoom) ? c.payload - inPayload : 0;

    // A place in the file, as nextBlock() writes the link there directly. The size copies are
    // instead addressed by position in the directory stream, because writeSizeCopies() seeks in
    // it. Both are taken before write() moves the cursor.
    const int64_t linkField = c.block + 8 + c.inBlock;
    const uint64_t sizeCopies = directory.position() + 8;
    std::vector<uint8_t> record(kRecordFixedSize + nameLength + static_cast<std::size_t>(padding), 0);
    putLe(record.data(), ~uint64_t(0), 8);
    putLe(record.data() + 32, static_cast<uint32_t>(blockSize), 4);
    // The tail length counts its own name length field, hence the 4, and the padding, so a reader
    // can step over bytes it has no use for.
    putLe(record.data() + 36, static_cast<uint32_t>(nameLength + padding + 4), 4);
    putLe(record.data() + 40, static_cast<uint32_t>(nameLength), 4);
    if (nameLength) std::memcpy(record.data() + kRecordFixedSize, name, nameLength);
    if (!directory.write(record.data(), record.size())) return nullptr;
    // The record must be in the file before the stream is written to: the first block's link goes
    // straight to the file, and a record still held here would later overwrite it with -1.
    directory.finalize();

    std::unique_ptr<Writer> owned(new Writer(*this, blockSize, linkField, sizeCopies));
    Writer* writer = owned.get();
    m_writers.emplace(writer, std::move(owned));
    return writer;
}

CompoundFile::Reader* CompoundFile::openStream(const char* name) { return openStreamAt(entryOf(name)); }

// Returns the directory's size when the name is not found or nothing is open; openStreamAt() turns
// that into StreamNotFound.
std::size_t CompoundFile::entryOf(const char* name) const {
    const CompoundFile& owner = shared();
    const std::vector<DirectoryEntry>& directory = owner.m_directory;
    if (!name || !isOpen()) return directory.size();
    const std::string_view wanted(name);
    // Logs open their streams in the directory's order: the entry after
    // the last one opened is looked at before the index.
    const std::size_t at = m_nextEntry;
    // The flag keeps the shortcut in line with the index: a later entry with a repeated name is
    // passed over, and the lookup finds the first one.
    if (at < owner.m_firstOfName.size() && owner.m_firstOfName[at] && directory[at].name == wanted) return at;
    const auto found = owner.m_directoryIndex.find(wanted);
    return found == owner.m_directoryIndex.end() ? directory.size() : found->second;
}

CompoundFile::Reader* CompoundFile::openStreamAt(std::size_t entry) {
    const std::vector<DirectoryEntry>& directory = shared().m_directory;
    if (isOpen() && entry < directory.size()) {
        // Sets the guess for the next lookup. It may point past the last entry, which entryOf()
        // checks for.
        m_nextEntry = entry + 1;
        const DirectoryEntry& found = directory[entry];
        return m_readers.insert(std::unique_ptr<Reader>(new Reader(*this, found.firstBlock, found.blockSize, found.size)));
    }
    fail(StreamNotFound, 0);
    return nullptr;
}

void CompoundFile::closeStream(Writer* writer) {
    // A writer that is not this file's (or closed already) is left alone.
    auto it = m_writers.find(writer);
    if (it == m_writers.end()) return;
    // Taken out of the map first, so the writer is destroyed even when finalize() throws.
    std::unique_ptr<Writer> owned = std::move(it->second);
    m_writers.erase(it);
    owned->finalize();
}

void CompoundFile::closeStream(Reader* reader) {
    // A reader that is not this file's (or closed already) is left alone.
    m_readers.erase(reader);
}

// ---- writer ----

CompoundFile::Writer::Writer(CompoundFile& file, int32_t blockSize, int64_t linkField, uint64_t sizeCopiesOffset)
    : m_file(file), m_linkField(linkField), m_sizeCopiesOffset(sizeCopiesOffset) {
    m_cursor.blockSize = blockSize;
    // The payload is what a block holds after its link: 4088 bytes of 4096. Stream positions count
    // payload bytes only.
    m_cursor.payload = blockSize - 8;
}

namespace {
// Held bytes go out at the latest at this size, whatever the block size.
constexpr std::size_t kMaxPending = 64 * 1024;
}  // namespace

// The held bytes are cleared only after they were written, so after a failure a later call tries
// the same bytes at the same offset again.
bool CompoundFile::Writer::flushPending() {
    if (m_pending.empty()) return true;
    if (!m_file.writeAt(m_pendingOffset, m_pending.data(), static_cast<int32_t>(m_pending.size()))) return false;
    m_pending.clear();
    return true;
}

// Moves the cursor to the start of the following block, appending one if the chain ends here. In
// next, -1 means that the link has not been read and 0 that there is no further block.
bool CompoundFile::Writer::nextBlock() {
    Cursor& c = m_cursor;
    // Held bytes never span two blocks.
    if (!flushPending()) return false;
    if (c.block != -1) {
        if (c.next == -1 && !m_file.readLink(c.block, c.next)) return false;
        if (c.next != 0) {
            // Rewriting after a seek: the chain goes on through existing blocks.
            if (c.next <= c.block) return m_file.fail(Damaged, 0);
            c.block = c.next;
            ++c.blockIndex;
            c.inBlock = 0;
            c.next = -1;
            return true;
        }
    }
    int64_t offset = 0;
    // The block is in the file before a link to it is written, so a failure in between leaves an
    // unused block and not a link to nowhere.
    if (!m_file.allocateBlock(c.blockSize, offset)) return false;
    uint8_t link[8];
    putLe(link, static_cast<uint64_t>(offset), 8);
    // The first block is linked from the directory record, later ones from
    // the block before.
    if (!m_file.writeAt(c.block == -1 ? m_linkField : c.block, link, 8)) return false;
    if (c.block == -1) {
        c.firstBlock = offset;
        c.blockIndex = 0;
    } else {
        ++c.blockIndex;
    }
    // Remembered so that seek() can find a block by its index without reading links.
    m_blocks.push_back(offset);
    c.block = offset;
    c.inBlock = 0;
    c.next = 0;
    return true;
}

// Splits the bytes over blocks: 5000 bytes from the start with a payload of 4088 put 4088 in the
// first block and 912 in the second. Small writes are gathered in m_pending and reach the file
// later.
bool CompoundFile::Writer::write(const void* bytes, uint64_t length) {
    Cursor& c = m_cursor;
    const auto* in = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        if (c.block == -1 || c.inBlock == c.payload) {
            if (!nextBlock()) return false;
        }
        const auto chunk = static_cast<int32_t>(std::min<uint64_t>(length, uint64_t(c.payload - c.inBlock)));
        const int64_t at = c.block + 8 + c.inBlock;
        // Held bytes must form one run in the file, so a jump in the offset sends them out first.
        // The size is tested before appending, so the buffer can grow past 64 KiB by the piece
        // added last.
        if (!m_pending.empty() &&
            (at != m_pendingOffset + static_cast<int64_t>(m_pending.size()) || m_pending.size() >= kMaxPending)) {
            if (!flushPending()) return false;
        }
        if (m_pending.empty()) m_pendingOffset = at;
        m_pending.insert(m_pending.end(), in, in + chunk);
        c.inBlock += chunk;
        c.position += static_cast<uint64_t>(chunk);
        // Overwriting after a seek back leaves the size alone; it grows only when the position
        // passes the old end.
        m_size = std::max(m_size, c.position);
        in += chunk;
        length -= static_cast<uint64_t>(chunk);
    }
    // A write that fills its block starts the next one at once.
    if (c.block != -1 && c.inBlock == c.payload) return nextBlock();
    return true;
}

// The end itself is a valid target here, unlike for a Reader, because appending starts there.
bool CompoundFile::Writer::seek(uint64_t position) {
    Cursor& c = m_cursor;
    if (!flushPending()) return false;
    if (position > m_size) return false;
    if (c.firstBlock == -1) {
        c.position = 0;
        return true;  // nothing written: only position 0 exists
    }
    const auto payload = static_cast<uint64_t>(c.payload);
    int64_t index = static_cast<int64_t>(position / payload);
    auto inBlock = static_cast<int32_t>(position % payload);
    // With a payload of 4088, position 4088 becomes offset 4088 of block 0 rather than offset 0 of
    // block 1, so the seek does not depend on a second block being there.
    if (inBlock == 0 && position > 0) {
        // The end of a block: the next write moves on from there.
        --index;
        inBlock = c.payload;
    }
    if (index < static_cast<int64_t>(m_blocks.size())) {
        const auto i = static_cast<std::size_t>(index);
        c.block = m_blocks[i];
        c.blockIndex = index;
        // The chain ends at the last block this writer appended.
        c.next = i + 1 < m_blocks.size() ? m_blocks[i + 1] : 0;
        c.inBlock = inBlock;
        c.position = position;
        return true;
    }
    // For a block not in the list the links are followed, from the current block if the target
    // lies ahead and otherwise from the first. Local copies are used so that a failed walk leaves
    // the cursor's place as it was.
    int64_t block = c.block, at = c.blockIndex, next = c.next;
    if (block == -1 || index < at) {
        block = c.firstBlock;
        at = 0;
        next = -1;
    }
    while (at < index) {
        if (next == -1 && !m_file.readLink(block, next)) return false;
        if (next <= block) return m_file.fail(Damaged, 0);
        block = next;
        next = -1;
        ++at;
    }
    c.block = block;
    c.blockIndex = at;
    c.next = next;
    c.inBlock = inBlock;
    c.position = position;
    return true;
}

// Called on the directory writer, with offset as a position in the directory stream. The seek back
// at the end also flushes the copies to the file and lets the next record continue where it left
// off.
bool CompoundFile::Writer::writeSizeCopies(uint64_t offset, uint64_t size) {
    const uint64_t back = position();
    uint8_t copies[24];
    putLe(copies, size, 8);
    putLe(copies + 8, size, 8);
    putLe(copies + 16, size, 8);
    return seek(offset) && write(copies, sizeof copies) && seek(back);
}

// The size is written only if it changed since the last time. When that write fails
// m_finalizedSize stays as it was, so the next call tries again. The directory writer comes
// through here too and then updates its own size at position 0.
void CompoundFile::Writer::finalize() {
    if (!flushPending()) return;
    if (m_size == m_finalizedSize || !m_file.m_directoryWriter) return;
    if (m_file.m_directoryWriter->writeSizeCopies(m_sizeCopiesOffset, m_size)) m_finalizedSize = m_size;
}

// ---- reader ----

CompoundFile::Reader::Reader(CompoundFile& file, int64_t firstBlock, int32_t blockSize, uint64_t size)
    : m_file(file), m_size(size) {
    // The page is allocated by the first paged read: an opened log holds a
    // reader per channel, most of which are never read.
    m_cursor.blockSize = blockSize;
    m_cursor.payload = blockSize - 8;
    m_cursor.firstBlock = firstBlock;
}

// A stream without blocks gives false and records no error. The link is read along with entering
// the block, so next is known from here on.
bool CompoundFile::Reader::enterFirstBlock() {
    Cursor& c = m_cursor;
    if (c.firstBlock < 0) return false;
    // Checked for files opened for reading only, since m_fileSize is not kept up to date while
    // writing.
    if (m_file.m_readOnly && c.firstBlock >= m_file.m_fileSize) return m_file.fail(Damaged, 0);
    c.block = c.firstBlock;
    c.blockIndex = 0;
    c.inBlock = 0;
    c.position = 0;
    c.next = -1;
    if (m_blocks.empty()) m_blocks.push_back(c.block);
    return m_file.readLinkInBlock(c.block, c.blockSize, c.next);
}

// Since each link must point further into the file than the block it is in, a damaged chain cannot
// send the reader round in a circle.
bool CompoundFile::Reader::enterNextBlock() {
    Cursor& c = m_cursor;
    // A chain ends at a zero link and never goes backwards.
    if (c.next <= c.block) return m_file.fail(Damaged, 0);
    if (m_file.m_readOnly && c.next >= m_file.m_fileSize) return m_file.fail(Damaged, 0);
    c.block = c.next;
    ++c.blockIndex;
    c.inBlock = 0;
    c.next = -1;
    // The list grows by one when the walk reaches a block for the first time, so entry i is the
    // block with index i.
    if (c.blockIndex == static_cast<int64_t>(m_blocks.size())) m_blocks.push_back(c.block);
    // A block walked before has its link in the list already.
    if (c.blockIndex + 1 < static_cast<int64_t>(m_blocks.size())) {
        c.next = m_blocks[static_cast<std::size_t>(c.blockIndex + 1)];
        return true;
    }
    return m_file.readLinkInBlock(c.block, c.blockSize, c.next);
}

// A request reaching past the end fails before a byte is copied. A failure further on may leave
// part of the buffer filled and the cursor moved.
bool CompoundFile::Reader::read(void* bytes, uint64_t length) {
    Cursor& c = m_cursor;
    if (length == 0) return true;
    // Written as a subtraction because position + length could overflow for a huge length.
    if (c.firstBlock < 0 || c.position > m_size || length > m_size - c.position) return false;
    auto* out = static_cast<uint8_t*>(bytes);
    while (length > 0) {
        if (c.block == -1) {
            if (!enterFirstBlock()) return false;
        } else if (c.inBlock == c.payload) {
            if (!enterNextBlock()) return false;
        }
        const auto chunk = static_cast<int32_t>(std::min<uint64_t>(length, uint64_t(c.payload - c.inBlock)));
        if (!m_file.readInBlock(c.block, c.blockSize, 8 + c.inBlock, out, chunk)) return false;
        c.inBlock += chunk;
        c.position += static_cast<uint64_t>(chunk);
        out += chunk;
        length -= static_cast<uint64_t>(chunk);
    }
    return true;
}

// The position must lie before the end. Within the current block just the offset changes and no
// file access is needed.
bool CompoundFile::Reader::seek(uint64_t position) {
    Cursor& c = m_cursor;
    if (position >= m_size || c.firstBlock < 0) return false;
    const auto payload = static_cast<uint64_t>(c.payload);
    const auto index = static_cast<int64_t>(position / payload);
    if (c.block == -1 || index != c.blockIndex) {
        if (m_blocks.empty() && !enterFirstBlock()) return false;
        // The chain links only forwards: a seek starts from the block
        // already walked that is nearest before the target, not from the
        // chain's start or the current block, so random access does not
        // walk the chain each time.
        const auto known = std::min<int64_t>(index, static_cast<int64_t>(m_blocks.size()) - 1);
        if (known != c.blockIndex || c.block == -1) {
            c.block = m_blocks[static_cast<std::size_t>(known)];
            c.blockIndex = known;
            c.inBlock = 0;
            c.next = known + 1 < static_cast<int64_t>(m_blocks.size()) ? m_blocks[static_cast<std::size_t>(known + 1)] : -1;
            if (c.next == -1 && !m_file.readLinkInBlock(c.block, c.blockSize, c.next)) return false;
        }
    }
    while (c.blockIndex < index) {
        if (!enterNextBlock()) return false;
    }
    c.inBlock = static_cast<int32_t>(position % payload);
    c.position = position;
    return true;
}

bool CompoundFile::Reader::atEnd() const { return m_cursor.firstBlock < 0 || m_cursor.position >= m_size; }

// Loads the page that holds m_pagePosition, cut off at the stream's end. It moves the cursor
// shared with read() and seek(), so a caller who mixes direct and paged reading must seek again
// before the next direct read.
void CompoundFile::Reader::fillPage() {
    const uint64_t start = m_pagePosition & kPageMask;
    const uint64_t len = start < m_size ? std::min<uint64_t>(kPageSize, m_size - start) : 0;
    m_validCount = static_cast<uint32_t>(len);
    if (m_page.size() < len) m_page.resize(len);
    if (len == 0) return;
    // A damaged chain must not throw out of a paged read: the read below
    // fails and the page is given up.
    const bool throwing = m_file.m_throwOnError;
    m_file.m_throwOnError = false;
    const bool ok = seek(start) && read(m_page.data(), len);
    m_file.m_throwOnError = throwing;
    // A count of zero marks the page as empty, which is how readPaged() and peekPaged() learn of
    // the failure.
    if (!ok) m_validCount = 0;
}

// Copies page by page. When the stream ends before n bytes, the bytes there are have been copied
// and the position has moved, but the result is false.
bool CompoundFile::Reader::readPaged(void* destination, uint32_t n) {
    auto k = static_cast<uint32_t>(m_pagePosition & kInPageMask);
    if (k >= m_validCount) {
        fillPage();
        if (k >= m_validCount) return false;
    }
    if (n == 0) return true;
    auto* out = static_cast<uint8_t*>(destination);
    for (;;) {
        const uint32_t chunk = std::min(n, m_validCount - k);
        std::memcpy(out, m_page.data() + k, chunk);
        out += chunk;
        n -= chunk;
        m_pagePosition += chunk;
        if (n == 0) break;
        if (m_pagePosition >= m_size) return false;
        fillPage();
        // Getting here means that the former page was used up to its boundary, so the position is
        // at the start of the new one.
        k = 0;
        if (m_validCount == 0) return false;  // the page could not be read
    }
    // At a page boundary the buffer holds the page behind the position.
    if ((m_pagePosition & kInPageMask) == 0) m_validCount = 0;
    return true;
}

// On return n is the number of bytes at the pointer, which may be fewer than asked for, so callers
// have to loop. The position does not move, and the pointer holds only until the next read through
// this file.
const uint8_t* CompoundFile::Reader::peekPaged(uint32_t& n) {
    const auto k = static_cast<uint32_t>(m_pagePosition & kInPageMask);
    if (m_pagePosition >= m_size || n == 0) {
        n = 0;
        return nullptr;
    }
    // Straight from the block that holds the position, as the file keeps
    // it: no copy into the page. A chain that does not hold together throws
    // nothing here; the page's read below gives its outcome.
    {
        const bool throwing = m_file.m_throwOnError;
        m_file.m_throwOnError = false;
        const uint8_t* view = nullptr;
        uint32_t take = 0;
        if (seek(m_pagePosition)) {
            const Cursor& c = m_cursor;
            // The view ends with the block or the stream, whichever comes first: at offset 4000 of
            // a 4088-byte payload a request for 200 bytes gives 88.
            take = static_cast<uint32_t>(
                std::min<uint64_t>({uint64_t(n), uint64_t(c.payload - c.inBlock), m_size - m_pagePosition}));
            view = m_file.viewInBlock(c.block, c.blockSize, 8 + c.inBlock, static_cast<int32_t>(take));
        }
        m_file.m_throwOnError = throwing;
        if (view) {
            n = take;
            return view;
        }
    }
    if (k >= m_validCount) {
        fillPage();
        if (k >= m_validCount) {
            n = 0;
            return nullptr;
        }
    }
    n = std::min(n, m_validCount - k);
    return m_page.data() + k;
}

// Reads nothing yet. A page already loaded is kept when the target lies in it, so short jumps back
// and forth cost no file access.
bool CompoundFile::Reader::seekPaged(uint64_t position) {
    if (position >= m_size) return false;
    if ((position & kPageMask) != (m_pagePosition & kPageMask)) m_validCount = 0;
    m_pagePosition = position;
    return true;
}

String decodeUtf16Le(const uint8_t* units, std::size_t count) {
    String text;
    if (count == 0) return text;
    // Written straight into the text's own storage: a wide log opens tens of
    // thousands of long channel descriptions, and a second copy of each (or
    // a character appended at a time) was a fifth of its open.
    wxStringBufferLength buffer(text, count);
    wchar_t* out = buffer;
    // Texts without surrogates, nearly all, in one loop without branches
    // that the compiler widens several units at a time.
    uint32_t surrogates = 0;
    // count is in 16-bit units, so units must hold twice as many bytes. Surrogates are noted here
    // and copied as they are; the second pass then redoes the text.
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t u = uint32_t(units[2 * i]) | (uint32_t(units[2 * i + 1]) << 8);
        surrogates |= uint32_t((u & 0xF800) == 0xD800);
        out[i] = static_cast<wchar_t>(u);
    }
    std::size_t n = count;
    // Rebuilds the text from the source units. n counts characters written and falls behind i with
    // each pair.
    if (surrogates) {
        n = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const uint32_t u = uint32_t(units[2 * i]) | (uint32_t(units[2 * i + 1]) << 8);
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
                const uint32_t v = uint32_t(units[2 * i + 2]) | (uint32_t(units[2 * i + 3]) << 8);
                if (v >= 0xDC00 && v < 0xE000) {
                    out[n++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                    ++i;
                    continue;
                }
            }
            // A surrogate without its partner becomes the replacement character: D83D followed by
            // 0041 gives FFFD and 0041.
            out[n++] = static_cast<wchar_t>(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
        }
    }
    // The length set here decides how much of the buffer becomes text: three units with one pair
    // among them leave two characters.
    buffer.SetLength(n);
    return text;
}

// The result is a 4-byte count of units followed by the units, low byte first: "A" becomes 01 00
// 00 00 41 00. The first four bytes are reserved now and filled in once the count is known.
std::vector<uint8_t> encodeUtf16String(const String& text) {
    std::vector<uint8_t> out(4);
    auto unit = [&out](uint32_t u) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const auto c = static_cast<uint32_t>(wxUniChar(*it).GetValue());
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // For 0x1F600 the remainder is 0xF600: its upper bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c > 0x10FFFF ? 0xFFFD : c);
        }
    }
    putLe(out.data(), (out.size() - 4) / 2, 4);
    return out;
}

namespace {

// Reads the count and then the units through whichever read the caller passes. remaining is
// measured before the count is read, hence the 4 taken off it. On failure out keeps its former
// text.
template <class ReadFn>
bool readUtf16With(ReadFn&& readBytes, uint64_t remaining, String& out) {
    uint8_t countBytes[4];
    if (!readBytes(countBytes, 4)) return false;
    const uint64_t count = uint64_t(countBytes[0]) | (uint64_t(countBytes[1]) << 8) | (uint64_t(countBytes[2]) << 16) |
                           (uint64_t(countBytes[3]) << 24);
    if (count == 0) {
        out.clear();
        return true;
    }
    // Never allocate for more than the stream still holds.
    if (remaining < 4 || count * 2 > remaining - 4) return false;
    std::vector<uint8_t> units(static_cast<std::size_t>(count * 2));
    if (!readBytes(units.data(), static_cast<uint32_t>(units.size()))) return false;
    out = decodeUtf16Le(units.data(), static_cast<std::size_t>(count));
    return true;
}

}  // namespace

// Starts at the paged position, which is separate from the one used by read(); the variant chosen
// must match how the caller moves through the stream.
bool readUtf16String(CompoundFile::Reader& reader, String& out) {
    const uint64_t at = reader.pagedPosition();
    const uint64_t remaining = at < reader.size() ? reader.size() - at : 0;
    return readUtf16With([&reader](void* d, uint32_t n) { return reader.readPaged(d, n); }, remaining, out);
}

// The same for callers that use read() and seek(); it leaves the paged position where it is.
bool readUtf16StringDirect(CompoundFile::Reader& reader, String& out) {
    const uint64_t at = reader.position();
    const uint64_t remaining = at < reader.size() ? reader.size() - at : 0;
    return readUtf16With([&reader](void* d, uint32_t n) { return reader.read(d, n); }, remaining, out);
}

}  // namespace vorn
