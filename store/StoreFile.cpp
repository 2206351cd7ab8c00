/*
 * Reads a document from a file, descriptor or memory into a tree and writes a tree back, plain or
 * enciphered. An item is stored as a 4-byte body size, its groups and values as entries with
 * 2-byte ids, a zero id, and then its children's blocks in group order. openDocument builds the
 * tree apart and gives it to the session when it is complete; saveDocument settles the mode and
 * the sink and runs writeDocument. bodySizeOf has to run before an item's head is written, and
 * sizing and writing both take a value's length from writtenSize, so the two must stay in step.
 * Saving onto the session's own source takes a separate way through a temporary file.
 */
#include "store/StoreFile.h"

#include "store/Cipher.h"
#include "store/FileAccess.h"
#include "store/FileType.h"
#include "store/Global.h"
#include "store/LegacyImport.h"
#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"
#include "store/framework/StoreText.h"
#include "store/framework/Exception.h"

#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {
namespace {

// The six low bits; opening and saving refuse a reference with any other bit set.
constexpr uint32_t kKnownFlags = 0x3F;
// Windows system error numbers, carried by FileError and turned into result codes by
// fileErrorCode.
constexpr uint32_t kErrorInvalidData = 13;
constexpr uint32_t kErrorHandleEof = 38;
constexpr uint32_t kErrorArithmeticOverflow = 534;
constexpr size_t kCopyPiece = 4096;
// Also counted by documentSize, so the salt made in saveDocument has to keep this length.
constexpr size_t kSaltSize = 16;
// Marks a value the current save has not written; no real offset gets this high.
constexpr uint64_t kNotWritten = UINT64_MAX;

[[noreturn]] void damaged() { throw vorn::FileError(kErrorInvalidData); }

// Each byte is widened before the shift, as p[3] << 24 could overflow an int. Bytes 10 27 00 00
// give 10000.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Grows a vector so that one more element fits, geometrically, so that the
// push_back that follows cannot fail.
template <class T>
void roomForOne(std::vector<T>& v) {
    // Capacity goes 0, 4, 8, 16.
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(4, v.capacity() * 2));
}

// With several kind bits set, the first in this order wins.
uint32_t firstKind(uint32_t flags) {
    for (uint32_t bit : {QX5_FILE_NARROW_PATH, QX5_FILE_WIDE_PATH, QX5_FILE_HANDLE, QX5_FILE_MEMORY})
        if (flags & bit)
            return bit;
    return 0;
}

// The path of a reference as the system takes it; empty when it has none.
std::string utf8PathOf(uint32_t kind, const QX5_FileRef& ref) {
    if (kind == QX5_FILE_NARROW_PATH && ref.target.narrowPath)
        return vorn::ansiToUtf8(ref.target.narrowPath, std::strlen(ref.target.narrowPath));
    if (kind == QX5_FILE_WIDE_PATH && ref.target.widePath)
        return vorn::utf16ToUtf8(ref.target.widePath, std::char_traits<char16_t>::length(ref.target.widePath));
    return {};
}

// Points into the caller's option list, so it is good for the length of the call.
struct Options {
    bool valid = true;
    const QX5_FileOption* header = nullptr;
    const QX5_FileOption* password = nullptr;
    const QX5_FileOption* encipher = nullptr;
};

Options readOptions(const QX5_FileOptionList* list) {
    Options o;
    if (!list)
        return o;
    if (list->count && !list->entries) {
        o.valid = false;
        return o;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        const QX5_FileOption& e = list->entries[i];
        const QX5_FileOption** slot = e.kind == QX5_OPTION_HEADER_TEXT ? &o.header
                                      : e.kind == QX5_OPTION_PASSWORD  ? &o.password
                                      : e.kind == QX5_OPTION_ENCIPHER  ? &o.encipher
                                                                       : nullptr;
        // Unknown kinds are passed over, and of several options of one kind the first counts.
        if (!slot || *slot)
            continue;
        // The encipher option is exempt because just its length is looked at, as an on/off switch.
        if (e.kind != QX5_OPTION_ENCIPHER && e.length && !e.data)
            o.valid = false;
        *slot = &e;
    }
    return o;
}

bool hasPassword(const Options& o) { return o.password && o.password->length != 0; }

// ---- Reading

class Reader {
public:
    // Reads forward through a 64 KB window and refuses to go past limit. The window starts empty,
    // so the first small read fills it.
    Reader(FileContext& file, uint64_t position, uint64_t limit)
        : m_file(file), m_pos(position), m_limit(limit), m_buffer(kBuffer) {}

    uint64_t position() const { return m_pos; }
    // The min keeps the unsigned difference from wrapping when the position lies past the limit:
    // position 19 with limit 10 leaves 0.
    uint64_t remaining() const { return m_limit - std::min(m_pos, m_limit); }

    void read(void* out, size_t n) {
        // Checked for the whole request first, so a short file fails before a byte is delivered.
        if (n > remaining())
            throw vorn::FileError(kErrorHandleEof);
        auto* to = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (m_pos >= m_start + m_length || m_pos < m_start) {
                // A request of a full window or more goes straight to its destination; the window
                // stays as it was and is refilled by the next small read that misses it.
                if (n >= kBuffer) {
                    m_file.read(m_pos, to, n);
                    m_pos += n;
                    return;
                }
                fill();
            }
            size_t at = size_t(m_pos - m_start);
            // A read may straddle the window's end: for 100 bytes with 30 left, it copies 30,
            // refills and copies 70.
            size_t take = std::min(n, m_length - at);
            std::memcpy(to, m_buffer.data() + at, take);
            to += take;
            m_pos += take;
            n -= take;
        }
    }
    void skip(uint64_t n) {
        if (n > remaining())
            throw vorn::FileError(kErrorHandleEof);
        // Nothing is read here; the next read finds the position outside the window and refills if
        // need be.
        m_pos += n;
    }
    uint8_t u8() {
        uint8_t b;
        read(&b, 1);
        return b;
    }
    uint16_t u16() {
        uint8_t b[2];
        read(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    uint32_t u32() {
        uint8_t b[4];
        read(b, 4);
        return le32(b);
    }

private:
    static constexpr size_t kBuffer = 1 << 16;
    void fill() {
        m_start = m_pos;
        // Cut at the limit, so what follows the tree, such as the checksum, is not drawn in.
        m_length = size_t(std::min<uint64_t>(kBuffer, remaining()));
        m_file.read(m_start, m_buffer.data(), m_length);
    }

    FileContext& m_file;
    uint64_t m_pos;
    uint64_t m_limit;
    std::vector<uint8_t> m_buffer;
    uint64_t m_start = 0;
    size_t m_length = 0;
};

// Reads an item's own entries; appends the declared count of each group
// created, in order. Values of up to 4 bytes, and all values unless they
// are to stay in the file, are read into memory.
void readEntries(Reader& r, Item* item, bool keepInSource, std::vector<uint16_t>& counts) {
    SessionImpl* s = item->session;
    // Set when the item's VID_DATA_SIZE is met; a data block that comes before its size is read as
    // 0 bytes.
    uint32_t dataSize = 0;
    for (;;) {
        uint16_t id = r.u16();
        if (id == 0)
            break;
        if (!isVid(id)) {
            uint16_t count = r.u16();
            // One group per tid: a second one could never be reached.
            if (item->findGroup(id))
                damaged();
            // Room is made before the group: were push_back to fail after newGroup, the record
            // would hang on no item and destroyItem could not reach it. Values and child items
            // below follow the same order.
            roomForOne(item->groups);
            item->groups.push_back(s->newGroup(item, id));
            // Pushed together with the group, so the k-th count of this call belongs to the item's
            // k-th group. readTree depends on it.
            counts.push_back(count);
            continue;
        }
        if (item->findValue(id))
            damaged();
        // Taken after the id and before a length prefix, as the prefix is part of the value.
        uint64_t offset = r.position();
        uint8_t prefix[2] = {};
        uint32_t prefixLength = 0;
        uint32_t size = 0;
        switch (vidKind(id)) {
        case VidKind::Fixed:
            size = fixedSize(id);
            break;
        // Size includes the length byte: a prefix of 5 makes a value of 6 bytes.
        case VidKind::ShortText:
            prefixLength = 1;
            r.read(prefix, 1);
            size = 1 + prefix[0];
            break;
        // Same with a 2-byte prefix: 2C 01 means 300 bytes of text and a size of 302.
        case VidKind::LongText:
            prefixLength = 2;
            r.read(prefix, 2);
            size = 2 + uint32_t(prefix[0] | prefix[1] << 8);
            break;
        case VidKind::Data:
            size = dataSize;
            break;
        }
        // Tested before resize, so that a damaged length of nearly 4 GB fails here and not in a
        // huge allocation.
        if (size - prefixLength > r.remaining())
            throw vorn::FileError(kErrorHandleEof);
        roomForOne(item->values);
        ValueHandle* v = s->newValue(id);
        item->values.push_back(v);
        // Values of 4 bytes or less are loaded even then, which keeps VID_DATA_SIZE in memory for
        // the test below and for writtenSize.
        if (size > 4 && keepInSource) {
            v->setStreamed(int64_t(offset), size);
            // The prefix has been read already, so only the rest is passed over.
            r.skip(size - prefixLength);
        } else {
            uint8_t* bytes = v->resize(size);
            std::memcpy(bytes, prefix, prefixLength);
            r.read(bytes + prefixLength, size - prefixLength);
        }
        if (id == VID_DATA_SIZE && size == 4)
            dataSize = le32(v->bytes());
    }
}

// Builds a tree apart from the session's; throws on any failure, leaving
// nothing behind.
Item* readTree(SessionImpl* s, FileContext& file, uint64_t start, uint64_t limit, bool keepInSource) {
    // Walks the blocks with an explicit stack, in the depth-first order writeTree puts them down.
    // Entries and counts steer the walk; the stored block sizes are recorded but not followed.
    Reader r(file, start, limit);
    Item* root = s->newItem(nullptr);
    try {
        root->storedBlockSize = r.u32();
        // The group counts of every item on the stack, in one list: each
        // frame owns the slice from its first count on.
        struct Frame {
            Item* item;
            // For a root with counts 2 and 1, its first child starts its slice at index 2.
            size_t firstCount;
            size_t group = 0;
            uint32_t index = 0;
        };
        std::vector<uint16_t> counts;
        std::vector<Frame> stack;
        readEntries(r, root, keepInSource, counts);
        stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.group == f.item->groups.size()) {
                // Drops this item's counts, so the next sibling's slice begins at the same place.
                counts.resize(f.firstCount);
                stack.pop_back();
                continue;
            }
            if (f.index == counts[f.firstCount + f.group]) {
                ++f.group;
                f.index = 0;
                continue;
            }
            // Stepped on before the push at the end of the loop, which may move the stack and
            // leave f dangling.
            ++f.index;
            ItemGroup* g = f.item->groups[f.group];
            uint32_t size = r.u32();
            roomForOne(g->items);
            Item* child = s->newItem(g);
            g->items.push_back(child);
            // The position just past the size field, where the child's entries begin.
            child->blockPosition = r.position();
            child->storedBlockSize = size;
            size_t first = counts.size();
            readEntries(r, child, keepInSource, counts);
            stack.push_back({child, first});
        }
    } catch (...) {
        // Each record was attached to the tree as soon as it was made, so destroying the root
        // takes everything read so far.
        s->destroyItem(root);
        throw;
    }
    return root;
}

struct Opened {
    uint64_t start = 0;
    uint64_t limit = 0;
    std::unique_ptr<Encipherment> encipherment;
    std::string headerText;
};

// The clear header, the password check and the checksum of an enciphered
// file; returns 0 or the code.
int readEncipheredHeader(FileContext& file, const Options& options, Opened& out) {
    // Starts behind the 19-byte signature. The 4 bytes skipped next are the ones writeDocument
    // fills with zero.
    Reader r(file, 19, file.size());
    r.skip(4);
    uint16_t headerLength = r.u16();
    std::string header(headerLength, '\0');
    r.read(header.data(), headerLength);
    uint16_t saltLength = r.u16();
    std::vector<uint8_t> salt(saltLength);
    r.read(salt.data(), saltLength);
    // A missing password is told apart from a wrong one, which gives QX5_BAD_PASSWORD below.
    if (!hasPassword(options))
        return QX5_INVALID_PARAMETER;
    auto e = std::make_unique<Encipherment>(
        Encipherment::make(options.password->data, options.password->length));
    // The key depends on the salt, so the one stored in the file has to go in before the cipher is
    // used.
    e->rekey(std::move(salt));
    file.setCipher(e->cipher);

    // From here on r serves for its position alone: its window was filled before the cipher was
    // set, while file.read now deciphers.
    uint64_t checkAt = r.position();
    uint64_t size = file.size();
    if (size < checkAt + sizeof kCheckBlock + 4)
        return QX5_BAD_PASSWORD;
    uint8_t check[sizeof kCheckBlock];
    file.read(checkAt, check, sizeof check);
    // The writer enciphers this known block first, so a wrong password shows here without reading
    // the whole file.
    if (std::memcmp(check, kCheckBlock, sizeof check) != 0)
        return QX5_BAD_PASSWORD;

    XXH32_state_t* state = XXH32_createState();
    if (!state)
        throw std::bad_alloc();
    // Frees the state on each way out, a throw from a read included.
    std::unique_ptr<XXH32_state_t, XXH_errorcode (*)(XXH32_state_t*)> hold(state, XXH32_freeState);
    XXH32_reset(state, 0);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint64_t at = 0; at < size - 4;) {
        size_t n = size_t(std::min<uint64_t>(chunk.size(), size - 4 - at));
        // Read from the source itself, without deciphering: the checksum covers the bytes as they
        // stand in the file, from the signature up to its own 4 bytes.
        file.source().readAt(at, chunk.data(), n);
        XXH32_update(state, chunk.data(), n);
        at += n;
    }
    uint8_t stored[4];
    // Read through the cipher, as the writer appends the checksum while enciphering. A mismatch
    // gives the same code as a wrong password.
    file.read(size - 4, stored, 4);
    if (le32(stored) != XXH32_digest(state))
        return QX5_BAD_PASSWORD;

    // The tree lies between the check block and the checksum.
    out.start = checkAt + sizeof kCheckBlock;
    out.limit = size - 4;
    out.encipherment = std::move(e);
    out.headerText = std::move(header);
    return 0;
}

std::unique_ptr<FileContext> attachSource(uint32_t kind, const QX5_FileRef& ref, int* code) {
    *code = 0;
    switch (kind) {
    case QX5_FILE_NARROW_PATH:
    case QX5_FILE_WIDE_PATH: {
        std::string path = utf8PathOf(kind, ref);
        // Leaving the switch by break ends in QX5_INVALID_PARAMETER.
        if (path.empty())
            break;
        return std::make_unique<FileContext>(openFileSource(path), path);
    }
    case QX5_FILE_HANDLE:
        return std::make_unique<FileContext>(handleSource(int(ref.target.handle)), std::string());
    case QX5_FILE_MEMORY:
        // A null buffer is accepted if its length is 0.
        if (!ref.target.buffer && ref.lengthLow)
            break;
        return std::make_unique<FileContext>(memorySource(ref.target.buffer, ref.lengthLow),
                                             std::string());
    default:
        break;
    }
    *code = QX5_INVALID_PARAMETER;
    return nullptr;
}

bool isLegacyLogger(uint16_t type) {
    return type == 1 || type == 2 || type == 12 || type == 13 || type == 14;
}

// ---- Writing

class Writer {
public:
    // Collects output in a 64 KB buffer; flush enciphers it, adds it to the checksum and passes it
    // to the sink, in that order. Bytes still in the buffer reach the sink through finish, so a
    // save has to end with it.
    explicit Writer(Sink& sink) : m_sink(sink), m_state(XXH32_createState(), XXH32_freeState) {
        if (!m_state)
            throw std::bad_alloc();
        XXH32_reset(m_state.get(), 0);
        m_buffer.reserve(kBuffer);
    }

    uint64_t offset() const { return m_offset; }
    // Every byte from here on passes through the cipher.
    void encipherFromHere(const Cipher& cipher) {
        m_cipher = cipher;
        // Bytes put before this offset stay clear, even those still waiting in the buffer.
        m_cipherFrom = m_offset;
    }

    void put(const void* bytes, size_t n) {
        const auto* in = static_cast<const uint8_t*>(bytes);
        while (n > 0) {
            size_t take = std::min(n, kBuffer - m_buffer.size());
            m_buffer.insert(m_buffer.end(), in, in + take);
            in += take;
            n -= take;
            // Counts bytes as they are accepted, flushed or not, so offset() is the place in the
            // target of the next byte.
            m_offset += take;
            if (m_buffer.size() == kBuffer)
                flush();
        }
    }
    void put16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        put(b, 2);
    }
    void put32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        put(b, 4);
    }
    void zeros(size_t n) {
        static const uint8_t kZeros[256] = {};
        while (n > 0) {
            // 600 zeros go out as 256, 256 and 88.
            size_t take = std::min(n, sizeof kZeros);
            put(kZeros, take);
            n -= take;
        }
    }
    // XXH32 of every byte so far as it stands in the target.
    uint32_t checksum() {
        // The waiting bytes have to be enciphered and counted first.
        flush();
        return XXH32_digest(m_state.get());
    }
    void finish() {
        flush();
        m_sink.finish();
    }

private:
    static constexpr size_t kBuffer = 1 << 16;
    void flush() {
        if (m_buffer.empty())
            return;
        // The target offset of the buffer's first byte.
        uint64_t start = m_offset - m_buffer.size();
        if (m_cipher && m_offset > m_cipherFrom) {
            // One buffer may hold clear and enciphered bytes. With start 0, m_cipherFrom 50 and
            // m_offset 1000, the cipher is applied to 950 bytes from offset 50.
            uint64_t from = std::max(start, m_cipherFrom);
            m_cipher->apply(from, m_buffer.data() + (from - start), size_t(m_offset - from));
        }
        XXH32_update(m_state.get(), m_buffer.data(), m_buffer.size());
        m_sink.write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

    Sink& m_sink;
    std::unique_ptr<XXH32_state_t, XXH_errorcode (*)(XXH32_state_t*)> m_state;
    std::vector<uint8_t> m_buffer;
    uint64_t m_offset = 0;
    std::optional<Cipher> m_cipher;
    uint64_t m_cipherFrom = 0;
};

// How many bytes a value takes in the file. A data block always takes what
// the item's VID_DATA_SIZE says, as that is all a reader will take.
uint32_t writtenSize(const Item* item, const ValueHandle* v) {
    if (v->vid() != VID_DATA)
        return v->size();
    const ValueHandle* size = item->findValue(VID_DATA_SIZE);
    // With a stated size of 10 and 6 bytes held this gives 10, and the writer adds 4 zeros.
    // Without a usable 4-byte size it gives 0.
    return size && size->inMemory() && size->size() == 4 ? le32(size->bytes()) : 0;
}

// Values in the order they are written: the item's order, except that a data
// block's size goes before the data block, where a reader looks for it.
template <class F>
void forEachWrittenValue(const Item* item, F&& f) {
    // Values in the order data, size, text come out as size, data, text; sizeDone keeps the size
    // from being written again at its own place.
    const ValueHandle* dataSize = item->findValue(VID_DATA_SIZE);
    bool sizeDone = false;
    for (ValueHandle* v : item->values) {
        if (v == dataSize && sizeDone)
            continue;
        if (v->vid() == VID_DATA && dataSize && !sizeDone) {
            f(const_cast<ValueHandle*>(dataSize));
            sizeDone = true;
        }
        if (v == dataSize)
            sizeDone = true;
        f(v);
    }
}

void copyRegion(Writer& w, const FileRegion& region, uint32_t size) {
    std::string path = !region.widePath.empty()
                           ? vorn::utf16ToUtf8(region.widePath)
                           : vorn::ansiToUtf8(region.narrowPath.data(), region.narrowPath.size());
    std::unique_ptr<Source> source = openFileSource(path);
    std::vector<uint8_t> piece(kCopyPiece);
    // The region may be shorter than the value. For size 5000 and a region of 4500, pieces of 4096
    // and 404 are copied and 500 zeros follow.
    uint32_t available = uint32_t(std::min<uint64_t>(size, region.length));
    for (uint32_t at = 0; at < available;) {
        uint32_t n = uint32_t(std::min<size_t>(kCopyPiece, available - at));
        source->readAt(region.start + at, piece.data(), n);
        w.put(piece.data(), n);
        at += n;
    }
    w.zeros(size - available);
}

// Writes exactly writtenSize bytes whichever way the value is held, since that is what bodySizeOf
// counted for it.
void writeValueBytes(Writer& w, Item* item, ValueHandle* v) {
    SessionImpl* s = item->session;
    uint32_t size = writtenSize(item, v);
    // A data block whose length differs from its stated size has to be in memory to be cut or
    // padded at the end of this function.
    if (v->isStreamed() && size != v->size() && !loadValue(s, v))
        throw vorn::FileError(kErrorHandleEof);
    if (const FileRegion* region = v->region()) {
        copyRegion(w, *region, size);
        return;
    }
    if (v->isStreamed()) {
        // The value's place in the new file, just past its id as in readEntries; saveOverSource
        // repoints the value to it.
        v->writtenOffset = w.offset();
        // Copied in small pieces, so a large value in the source does not have to fit in memory.
        std::vector<uint8_t> piece(kCopyPiece);
        for (uint32_t at = 0; at < size;) {
            uint32_t n = uint32_t(std::min<size_t>(kCopyPiece, size - at));
            if (readStored(s, v, at, piece.data(), n))
                throw vorn::FileError(kErrorHandleEof);
            w.put(piece.data(), n);
            at += n;
        }
        return;
    }
    uint32_t held = std::min(size, v->size());
    if (held)
        w.put(v->bytes(), held);
    w.zeros(size - held);
}

// Expects bodySize to be worked out already. The count goes out with each group, an empty one
// included, because the children's blocks carry no tid.
void writeItemHead(Writer& w, Item* item) {
    w.put32(item->bodySize);
    for (ItemGroup* g : item->groups) {
        w.put16(g->tid);
        w.put16(g->count());
    }
    forEachWrittenValue(item, [&](ValueHandle* v) {
        w.put16(v->vid());
        writeValueBytes(w, item, v);
    });
    // The zero id that ends the entries; bodySizeOf counts it as its first 2 bytes.
    w.put16(0);
}

// The item's block and all its descendants', depth first.
void writeTree(Writer& w, Item* top) {
    // Sizes the whole subtree before the first byte, as an item's size stands ahead of its
    // descendants. An oversized document thus fails here.
    bodySizeOf(top);
    struct Frame {
        Item* item;
        size_t group = 0;
        size_t index = 0;
    };
    std::vector<Frame> stack;
    writeItemHead(w, top);
    stack.push_back({top});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.group == f.item->groups.size()) {
            stack.pop_back();
            continue;
        }
        ItemGroup* g = f.item->groups[f.group];
        if (f.index == g->items.size()) {
            ++f.group;
            f.index = 0;
            continue;
        }
        // The index moves on before push_back, which may invalidate f.
        Item* child = g->items[f.index++];
        writeItemHead(w, child);
        stack.push_back({child});
    }
}

// How one save is to be written. It is a copy, so the fresh salt of a save does not touch the
// session's own Encipherment.
struct SaveMode {
    bool encipher = false;
    Encipherment encipherment;
    std::string headerText;
};

// Save options: the session's own unless the reference asks otherwise.
// False for what the caller must be told is invalid.
bool saveModeOf(SessionImpl* s, const Options& o, bool passwordRequired, SaveMode& m) {
    m.encipher = s->encipherment != nullptr;
    if (m.encipher)
        m.encipherment = *s->encipherment;
    m.headerText = s->headerText;
    // The option's presence overrides the session, its length says on or off. The header text then
    // comes from the options too, empty if none is given.
    if (o.encipher) {
        m.encipher = o.encipher->length != 0;
        if (hasPassword(o))
            m.encipherment = Encipherment::make(o.password->data, o.password->length);
        else if (passwordRequired)
            return false;
        m.headerText = o.header ? std::string(static_cast<const char*>(o.header->data), o.header->length)
                                : std::string();
    }
    // The header's length is written as 16 bits.
    return m.headerText.size() <= 0xFFFF;
}

void writeDocument(Writer& w, Item* root, const SaveMode& m, bool noSignature) {
    // Without a signature there is no place for the salt a reader would need, so the tree goes out
    // plain.
    bool encipher = m.encipher && !noSignature;
    if (!noSignature) {
        if (encipher) {
            w.put(kEncipheredSignature, sizeof kEncipheredSignature);
            w.put32(0);
            w.put16(uint16_t(m.headerText.size()));
            w.put(m.headerText.data(), m.headerText.size());
            w.put16(uint16_t(m.encipherment.salt.size()));
            w.put(m.encipherment.salt.data(), m.encipherment.salt.size());
            // Signature, header text and salt stay clear, as a reader needs them before it has the
            // key.
            w.encipherFromHere(m.encipherment.cipher);
            w.put(kCheckBlock, sizeof kCheckBlock);
        } else {
            w.put(kPlainSignature, sizeof kPlainSignature);
        }
    }
    writeTree(w, root);
    // The digest is taken before these 4 bytes are put, so it does not cover itself; they are
    // enciphered like the rest.
    if (encipher)
        w.put32(w.checksum());
}

std::string tempPathIn(const std::u16string& folder, const std::string& name) {
    std::string path = vorn::utf16ToUtf8(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// Saving onto the file the session reads from: the document goes to a
// temporary file that then replaces the source.
int saveOverSource(SessionImpl* s, Item* root, const SaveMode& m, bool noSignature,
                   const std::string& target) {
    // Goes in steps: write the temporary file, load what it lacks, move it over the target, open
    // it, then turn values and streams to it. The session is switched to the new file after the
    // last step that returns an error.
    std::string uuid = newUuidText();
    if (uuid.empty())
        return QX5_FILE_ERROR;
    std::string temp = tempPathIn(globalTempDir(), uuid);
    // Covers every item the session owns, not just those under root, so that values left out of
    // this save can be told afterwards.
    forEachOwnedItem(s, [](Item* item) {
        for (ValueHandle* v : item->values)
            v->writtenOffset = kNotWritten;
    });
    try {
        // Sink and writer live in this block, so they are gone before the file is moved or
        // removed.
        std::unique_ptr<Sink> sink = createFileSink(temp);
        Writer w(*sink);
        writeDocument(w, root, m, noSignature);
        w.finish();
    } catch (...) {
        vorn::platform::removeFile(temp);
        throw;
    }
    // Values the new file does not hold (outside the saved item, detached,
    // set aside) must not depend on the old file once it is replaced.
    bool loaded = true;
    // loadValue stands first in the expression, so the remaining values are still tried after one
    // has failed.
    forEachOwnedItem(s, [&](Item* item) {
        for (ValueHandle* v : item->values)
            if (v->isStreamed() && v->writtenOffset == kNotWritten)
                loaded = loadValue(s, v) && loaded;
    });
    if (!loaded) {
        vorn::platform::removeFile(temp);
        return QX5_FILE_ERROR;
    }
    vorn::platform::MoveOptions move;
    move.replaceExisting = true;
    move.copyAllowed = true;
    move.writeThrough = true;
    // The source stays open until the new file is in place and open, so a
    // failed move leaves every value readable from the old one.
    if (vorn::platform::moveFile(temp, target, move) != 0)
        return QX5_FILE_ERROR;
    std::unique_ptr<FileContext> reopened;
    try {
        reopened = std::make_unique<FileContext>(openFileSource(target), target);
    } catch (const vorn::FileError&) {
        return QX5_FILE_ERROR;
    }
    bool encipher = m.encipher && !noSignature;
    // The new file was written under this save's salt; the old file's cipher would not fit it.
    if (encipher)
        reopened->setCipher(m.encipherment.cipher);
    // A value still streamed here was written by this save, as the others were loaded above, so
    // its writtenOffset is a real position.
    forEachOwnedItem(s, [](Item* item) {
        for (ValueHandle* v : item->values)
            if (v->isStreamed())
                v->repoint(int64_t(v->writtenOffset));
    });
    s->file = std::move(reopened);
    // Comes after the file is replaced, so that the streams are renewed from the new one.
    renewStreams(s);
    s->encipherment = encipher ? std::make_unique<Encipherment>(m.encipherment) : nullptr;
    s->headerText = encipher ? m.headerText : std::string();
    s->fileType = encipher ? kFileEnciphered : kFileNative;
    return 0;
}

} // namespace

// Works out and stores the body size of top and of any descendant lacking one; an item's own
// 4-byte size field is not part of it. An item with one 4-byte value and one group holding an
// empty child has 2 + 4 + (4 + 2) + (2 + 4) = 18.
uint32_t bodySizeOf(Item* top) {
    // Zero means not worked out; it cannot be a result, as the closing id alone makes 2.
    if (top->bodySize)
        return top->bodySize;
    // As for hashes: a computed item's subtree is computed, so the walk stops
    // there, and working the list off in reverse puts children first.
    std::vector<Item*> order{top};
    // Goes by index because the list grows during the loop, which would invalidate iterators.
    for (size_t i = 0; i < order.size(); ++i)
        for (ItemGroup* g : order[i]->groups)
            for (Item* child : g->items)
                if (!child->bodySize)
                    order.push_back(child);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Item* item = *it;
        // Summed in 64 bits so that a body beyond the 32-bit field is noticed and not wrapped.
        uint64_t body = 2;
        for (ItemGroup* g : item->groups) {
            body += 4;
            for (Item* child : g->items)
                body += 4 + uint64_t(child->bodySize);
        }
        for (ValueHandle* v : item->values)
            body += 2 + uint64_t(writtenSize(item, v));
        if (body > UINT32_MAX)
            throw vorn::FileError(kErrorArithmeticOverflow);
        item->bodySize = uint32_t(body);
    }
    return top->bodySize;
}

int openDocument(SessionImpl* s, const QX5_FileRef& ref) {
    // A root item has a meaning for saving, not for opening.
    if ((ref.flags & ~kKnownFlags) || ref.rootItem)
        return QX5_INVALID_PARAMETER;
    Options options = readOptions(ref.options);
    if (!options.valid)
        return QX5_INVALID_PARAMETER;
    try {
        int code = 0;
        std::unique_ptr<FileContext> file = attachSource(firstKind(ref.flags), ref, &code);
        if (code)
            return code;
        Opened opened;
        // The defaults of Opened, start 0 and this limit, serve a file without a signature, which
        // is all tree.
        opened.limit = file->size();
        if (ref.flags & QX5_FILE_NO_SIGNATURE) {
            s->fileType = 0;
        } else {
            uint16_t type = detectFileType(file->source());
            s->fileType = type;
            if (type == kFileEnciphered) {
                if (int c = readEncipheredHeader(*file, options, opened))
                    return c;
            } else if (type == kFileNative) {
                // The tree follows the 19-byte signature.
                opened.start = 19;
            } else if (isLegacyLogger(type)) {
                // The imported tree holds everything; the source is not kept.
                int imported = importLegacyFile(s, *file, type);
                s->file = nullptr;
                renewStreams(s);
                s->encipherment = nullptr;
                s->headerText.clear();
                return imported;
            } else {
                return QX5_UNKNOWN_FILE_TYPE;
            }
        }
        bool keep = (ref.flags & QX5_FILE_KEEP_IN_SOURCE) != 0;
        // Throws before the session's tree is touched, so a damaged file leaves the old tree in
        // place.
        Item* root = readTree(s, *file, opened.start, opened.limit, keep);
        s->adoptRoot(root);
        // Values left in the source need the file to stay open; otherwise it is closed when this
        // function returns.
        s->file = keep ? std::move(file) : nullptr;
        renewStreams(s);
        s->encipherment = std::move(opened.encipherment);
        s->headerText = std::move(opened.headerText);
        return 0;
    } catch (const vorn::FileError& e) {
        return fileErrorCode(e.code);
    } catch (const std::exception&) {
        return QX5_FILE_ERROR;
    }
}

int saveDocument(SessionImpl* s, const QX5_FileRef& ref) {
    if (ref.flags & ~kKnownFlags)
        return QX5_INVALID_PARAMETER;
    uint32_t kind = firstKind(ref.flags);
    Options options = readOptions(ref.options);
    SaveMode mode;
    // Unlike opening, where attachSource refuses it, a missing kind has to be caught here: the
    // switch below would take it for memory.
    if (!kind || !options.valid || !saveModeOf(s, options, true, mode))
        return QX5_INVALID_PARAMETER;
    bool noSignature = (ref.flags & QX5_FILE_NO_SIGNATURE) != 0;
    if (mode.encipher && !noSignature) {
        // Each enciphered save gets a salt of its own, which writeDocument stores in the clear
        // part.
        std::vector<uint8_t> salt(kSaltSize);
        if (!randomBytes(salt.data(), salt.size()))
            return QX5_FILE_ERROR;
        mode.encipherment.rekey(std::move(salt));
    }
    if (s->fileType != kFileEnciphered)
        s->fileType = 0;
    Item* root = ref.rootItem ? ref.rootItem : s->root();
    try {
        std::unique_ptr<Sink> sink;
        // Files are compared by device and inode, so another path or a link to the source is
        // recognised as the same file.
        uint64_t device = 0, inode = 0, sourceDevice = 0, sourceInode = 0;
        bool haveSource = s->file && s->file->source().identity(&sourceDevice, &sourceInode);
        switch (kind) {
        case QX5_FILE_NARROW_PATH:
        case QX5_FILE_WIDE_PATH: {
            std::string path = utf8PathOf(kind, ref);
            if (path.empty())
                return QX5_INVALID_PARAMETER;
            // Decided before a sink is made on the path, as values may still have to be read from
            // that file.
            if (haveSource && pathIdentity(path, &device, &inode) && device == sourceDevice &&
                inode == sourceInode)
                return saveOverSource(s, root, mode, noSignature, path);
            sink = createFileSink(path);
            break;
        }
        case QX5_FILE_HANDLE: {
            int fd = int(ref.target.handle);
            // Writing through a descriptor of the source itself: nothing
            // may be read from the file once it is being rewritten.
            if (haveSource && handleIdentity(fd, &device, &inode) && device == sourceDevice &&
                inode == sourceInode && moveSessionToRam(s) != 0)
                return QX5_FILE_ERROR;
            sink = handleSink(fd);
            break;
        }
        default:
            if (!ref.target.buffer && ref.lengthLow)
                return QX5_INVALID_PARAMETER;
            sink = memorySink(ref.target.buffer, ref.lengthLow);
            break;
        }
        Writer w(*sink);
        writeDocument(w, root, mode, noSignature);
        // Flushes the last partly filled buffer, without which the end of the document would be
        // missing.
        w.finish();
        return 0;
    } catch (const vorn::FileError& e) {
        return fileErrorCode(e.code);
    } catch (const std::exception&) {
        return QX5_FILE_ERROR;
    }
}

// The size a save would have, without writing; 0 if it cannot be worked out. An empty root has
// body 2, which gives 6 bytes bare and 25 with the plain signature.
uint64_t documentSize(SessionImpl* s, const QX5_FileRef& ref) {
    try {
        Item* root = ref.rootItem ? ref.rootItem : s->root();
        // Adds the root's own size field, which its body size leaves out.
        uint64_t body = uint64_t(bodySizeOf(root)) + 4;
        if (ref.flags & QX5_FILE_NO_SIGNATURE)
            return body;
        SaveMode mode;
        // No password is asked for, as it does not affect the size.
        saveModeOf(s, readOptions(ref.options), false, mode);
        if (!mode.encipher)
            return 19 + body;
        // In file order: signature, zero field, header length and text, salt length and salt,
        // check block, tree, checksum. A change to writeDocument's layout has to be made here too.
        return 19 + 4 + 2 + mode.headerText.size() + 2 + kSaltSize + sizeof kCheckBlock + body + 4;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace corvane
