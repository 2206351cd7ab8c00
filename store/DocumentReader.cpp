#include "store/DocumentReader.h"

#include "store/Cipher.h"
#include "store/Exception.h"
#include "store/FileAccess.h"
#include "store/FileRef.h"
#include "store/FileType.h"
#include "store/LegacyImport.h"
#include "store/Parallel.h"
#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"

#include <xxhash.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace corvane {
namespace {

constexpr uint32_t kErrorInvalidData = 13;

// Small values are taken from the file as one little-endian word.
static_assert(std::endian::native == std::endian::little);

[[noreturn]] void damaged() { throw FileError(kErrorInvalidData); }
[[noreturn]] void pastTheEnd() { throw FileError(kErrorHandleEof); }

uint16_t load16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// How the entry of each 16-bit id is laid out: a value of a fixed size (the
// number itself, 0 to 8), a text with a 1- or 2-byte length prefix, the data
// block, a group, or the end of the entries.
enum : uint8_t { kShortText = 0xF0, kLongText, kDataBlock, kGroup, kEnd };

const uint8_t* entryCodes() {
    static const auto table = [] {
        static uint8_t codes[65536];
        for (uint32_t id = 0; id < 65536; ++id) {
            if (id == 0) {
                codes[id] = kEnd;
                continue;
            }
            if (!isVid(uint16_t(id))) {
                codes[id] = kGroup;
                continue;
            }
            switch (vidKind(uint16_t(id))) {
            case VidKind::ShortText: codes[id] = kShortText; break;
            case VidKind::LongText: codes[id] = kLongText; break;
            case VidKind::Data: codes[id] = kDataBlock; break;
            case VidKind::Fixed: codes[id] = uint8_t(fixedSize(uint16_t(id))); break;
            }
        }
        return codes;
    }();
    return table;
}

// The document's bytes at one address (a file read into memory, or the
// caller's memory): reading is a bounds check and a load.
class SpanCursor {
public:
    // bytes holds the source from offset 0; reading runs from start to limit.
    SpanCursor(const uint8_t* bytes, uint64_t start, uint64_t limit)
        : m_base(bytes), m_at(bytes + start), m_end(bytes + limit) {}

    uint64_t position() const { return uint64_t(m_at - m_base); }
    uint64_t remaining() const { return uint64_t(m_end - m_at); }
    // Makes n bytes (n <= 8) readable at data(); false past the end.
    bool ensure(size_t n) { return size_t(m_end - m_at) >= n; }
    const uint8_t* data() const { return m_at; }
    void advance(size_t n) { m_at += n; }
    // Passes over a value's stored bytes, prefix of them its length prefix.
    void passValue(uint32_t size, uint32_t) { m_at += size; }

    void read(void* out, size_t n) {
        if (n > remaining())
            pastTheEnd();
        std::memcpy(out, m_at, n);
        m_at += n;
    }
    void skip(uint64_t n) {
        if (n > remaining())
            pastTheEnd();
        m_at += n;
    }
    uint16_t u16() {
        if (!ensure(2))
            pastTheEnd();
        uint16_t v = load16(m_at);
        m_at += 2;
        return v;
    }
    uint32_t u32() {
        if (!ensure(4))
            pastTheEnd();
        uint32_t v = le32(m_at);
        m_at += 4;
        return v;
    }

private:
    const uint8_t* m_base;
    const uint8_t* m_at;
    const uint8_t* m_end;
};

// The document's bytes read from the file into one block of memory (the
// one the opened document keeps) as a checking pass reaches them, a piece
// of the file at a time: the pass reads what was just copied in, while it
// is still in the processor's caches, and the copy and the check of one
// stretch run on one thread. Reads never pass the stretch's limit, so
// passes over different stretches fill different bytes. Serves the
// checking pass only.
class FillingCursor {
public:
    FillingCursor(FileContext& file, uint8_t* bytes, uint64_t start, uint64_t limit)
        : m_file(file), m_base(bytes), m_at(bytes + start), m_end(bytes + limit), m_filled(m_at) {}

    uint64_t position() const { return uint64_t(m_at - m_base); }
    uint64_t remaining() const { return uint64_t(m_end - m_at); }
    bool ensure(size_t n) {
        if (size_t(m_end - m_at) < n)
            return false;
        if (m_at + n > m_filled)
            fillTo(m_at + n, false);
        return true;
    }
    const uint8_t* data() const { return m_at; }
    void advance(size_t n) { m_at += n; }
    void passValue(uint32_t size, uint32_t) { m_at += size; }
    uint16_t u16() {
        if (!ensure(2))
            pastTheEnd();
        uint16_t v = load16(m_at);
        m_at += 2;
        return v;
    }
    uint32_t u32() {
        if (!ensure(4))
            pastTheEnd();
        uint32_t v = le32(m_at);
        m_at += 4;
        return v;
    }
    // Every byte before the cursor is in the block, also those of values
    // passed over at the end.
    void fillPassed() {
        if (m_at > m_filled)
            fillTo(m_at, true);
    }

private:
    static constexpr size_t kPiece = size_t(1) << 17;
    // Reads on to to at least, in pieces of kPiece where exact is false.
    void fillTo(uint8_t* to, bool exact) {
        uint8_t* want = exact ? to : std::max(to, m_filled + std::min<size_t>(kPiece, size_t(m_end - m_filled)));
        m_file.read(uint64_t(m_filled - m_base), m_filled, size_t(want - m_filled));
        m_filled = want;
    }

    FileContext& m_file;
    uint8_t* m_base;
    uint8_t* m_at;
    uint8_t* m_end;
    uint8_t* m_filled; // the block holds the file's bytes up to here
};

// The document read in windows of 64 KB through the file context (which
// deciphers an enciphered file); larger pieces are read straight into place.
class WindowCursor {
public:
    // window: the most one read takes; small for a walk that reads a few
    // bytes here and there.
    WindowCursor(FileContext& file, uint64_t position, uint64_t limit, size_t window = size_t(1) << 16)
        : m_file(file), m_pos(position), m_limit(limit), m_window(window), m_buffer(new uint8_t[window]) {}

    uint64_t position() const { return m_pos; }
    uint64_t remaining() const { return m_limit - std::min(m_pos, m_limit); }
    bool ensure(size_t n) {
        if (m_pos >= m_start && m_pos + n <= m_start + m_length)
            return true;
        if (n > remaining())
            return false;
        fill();
        return true;
    }
    const uint8_t* data() const { return m_buffer.get() + (m_pos - m_start); }
    void advance(size_t n) { m_pos += n; }
    void passValue(uint32_t size, uint32_t) { m_pos += size; }

    void read(void* out, size_t n) {
        if (n > remaining())
            pastTheEnd();
        auto* to = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (m_pos >= m_start + m_length || m_pos < m_start) {
                if (n >= m_window) {
                    m_file.read(m_pos, to, n);
                    m_pos += n;
                    return;
                }
                fill();
            }
            size_t at = size_t(m_pos - m_start);
            size_t take = std::min(n, m_length - at);
            std::memcpy(to, m_buffer.get() + at, take);
            to += take;
            m_pos += take;
            n -= take;
        }
    }
    void skip(uint64_t n) {
        if (n > remaining())
            pastTheEnd();
        m_pos += n;
    }
    uint16_t u16() {
        if (!ensure(2))
            pastTheEnd();
        uint16_t v = load16(data());
        m_pos += 2;
        return v;
    }
    uint32_t u32() {
        if (!ensure(4))
            pastTheEnd();
        uint32_t v = le32(data());
        m_pos += 4;
        return v;
    }

private:
    void fill() {
        m_start = m_pos;
        m_length = size_t(std::min<uint64_t>(m_window, remaining()));
        m_file.read(m_start, m_buffer.get(), m_length);
    }

    FileContext& m_file;
    uint64_t m_pos;
    uint64_t m_limit;
    size_t m_window;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_start = 0;
    size_t m_length = 0;
};

// A value whose bytes after the length prefix are this many or more is left
// out of a compact copy: a document whose large values stay in the file
// keeps only its structure and small values in memory.
constexpr uint32_t kCutBytes = 64;

// The bytes a compacting pass kept of one stretch of the document, and the
// cut runs of value bytes it left in the file.
struct Compacted {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> gapAt;     // file position of each cut run, rising
    std::vector<uint64_t> gapLength; // its length
};

// Reads a stretch of the document in windows through the file context, as
// WindowCursor does, and copies what it passes into a Compacted, except the
// large values' bytes, which it does not read at all when they run past the
// window. Serves the checking pass only.
class CompactingCursor {
public:
    CompactingCursor(FileContext& file, uint64_t position, uint64_t limit)
        : m_file(file), m_start(position), m_limit(limit),
          m_window(size_t(std::clamp<uint64_t>(limit - std::min(position, limit), 64, kWindow))),
          m_buffer(new uint8_t[m_window]) {
        // Room for the whole stretch at once: growing by copies would move
        // what was kept again and again. Room never written to costs no
        // memory.
        m_out.bytes.reserve(size_t(limit - std::min(position, limit)));
    }

    uint64_t position() const { return m_start + m_off; }
    uint64_t remaining() const { return m_limit - std::min(m_start + m_off, m_limit); }
    bool ensure(size_t n) { return m_off + n <= m_length || refill(n); }
    const uint8_t* data() const { return m_buffer.get() + m_off; }
    // Within the bytes ensure made readable.
    void advance(size_t n) { m_off += n; }
    uint16_t u16() {
        if (!ensure(2))
            pastTheEnd();
        uint16_t v = load16(data());
        m_off += 2;
        return v;
    }
    uint32_t u32() {
        if (!ensure(4))
            pastTheEnd();
        uint32_t v = le32(data());
        m_off += 4;
        return v;
    }
    // The reader made the prefix readable and checked that size bytes remain.
    void passValue(uint32_t size, uint32_t prefix) {
        if (size - prefix >= kCutBytes) {
            m_off += prefix;
            flush();
            m_out.gapAt.push_back(position());
            m_out.gapLength.push_back(size - prefix);
            m_off += size - prefix;
            m_copied = m_off;
            return;
        }
        if (m_off + size <= m_length) {
            m_off += size;
            return;
        }
        flush();
        const size_t at = m_out.bytes.size();
        m_out.bytes.resize(at + size);
        uint8_t* to = m_out.bytes.data() + at;
        size_t n = size;
        if (m_off < m_length) {
            const size_t take = m_length - m_off;
            std::memcpy(to, data(), take);
            to += take;
            n -= take;
            m_off += take;
        }
        if (n)
            m_file.read(position(), to, n);
        m_off += n;
        m_copied = m_off;
    }
    // What the pass kept, once it is over.
    void finish(Compacted& out) {
        flush();
        out = std::move(m_out);
        m_out = Compacted();
    }

private:
    static constexpr uint64_t kWindow = 1 << 18;
    bool refill(size_t n) {
        if (n > remaining())
            return false;
        flush();
        fill();
        return true;
    }
    // The bytes passed since the last copy all lie in the window.
    void flush() {
        if (m_off > m_copied) {
            const uint8_t* from = m_buffer.get() + m_copied;
            m_out.bytes.insert(m_out.bytes.end(), from, from + (m_off - m_copied));
        }
        m_copied = m_off;
    }
    // The next window starts at the cursor.
    void fill() {
        m_start += m_off;
        m_off = 0;
        m_copied = 0;
        m_length = size_t(std::min<uint64_t>(m_window, remaining()));
        m_file.read(m_start, m_buffer.get(), m_length);
    }

    FileContext& m_file;
    uint64_t m_start; // the file position of the window's first byte
    uint64_t m_limit;
    size_t m_off = 0;    // the cursor, from m_start; past the window after a cut run
    size_t m_copied = 0; // from m_start; the bytes before it are in m_out or cut
    size_t m_length = 0; // of the window
    size_t m_window;
    std::unique_ptr<uint8_t[]> m_buffer;
    Compacted m_out;
};

// Reads the compact copy of a checked document by the file's positions:
// position() and the sizes the reader steps by are the file's, the bytes
// come from the copy. Only structure and values of up to 4 bytes are read
// from it; larger values stay in the file, where their runs were cut.
class CompactCursor {
public:
    CompactCursor(const CompactDocument& d, uint64_t start, uint64_t limit) : m_doc(d), m_limit(limit) { seek(start); }

    uint64_t position() const { return m_pos; }
    uint64_t remaining() const { return m_limit - std::min(m_pos, m_limit); }
    // Bytes readable at data() without leaving the stretch.
    bool ensure(size_t n) { return n <= remaining() && n <= size_t(m_end - m_at); }
    const uint8_t* data() const { return m_at; }
    void advance(size_t n) {
        const uint64_t to = m_pos + n;
        const CompactDocument::Stretch& s = m_doc.stretches[m_stretch];
        if (to >= s.end) {
            seek(to);
            return;
        }
        const size_t gap = size_t(std::lower_bound(s.gapAt.begin() + std::ptrdiff_t(m_gap), s.gapAt.end(), to) -
                                  s.gapAt.begin());
        m_at += n - (s.cutBefore[gap] - s.cutBefore[m_gap]);
        m_gap = gap;
        m_pos = to;
    }
    void passValue(uint32_t size, uint32_t) { advance(size); }
    void read(void* out, size_t n) {
        if (n > remaining())
            pastTheEnd();
        // Never the bytes of a cut run: those are read from the file.
        const CompactDocument::Stretch& s = m_doc.stretches[m_stretch];
        if ((m_gap < s.gapAt.size() && s.gapAt[m_gap] < m_pos + n) || !ensure(n))
            damaged();
        std::memcpy(out, m_at, n);
        advance(n);
    }
    void skip(uint64_t n) {
        if (n > remaining())
            pastTheEnd();
        advance(size_t(n));
    }
    uint16_t u16() {
        if (!ensure(2))
            pastTheEnd();
        uint16_t v = load16(m_at);
        advance(2);
        return v;
    }
    uint32_t u32() {
        if (!ensure(4))
            pastTheEnd();
        uint32_t v = le32(m_at);
        advance(4);
        return v;
    }

private:
    // Positions at or past the last stretch's end have no bytes.
    void seek(uint64_t to) {
        m_pos = to;
        const std::vector<uint64_t>& b = m_doc.begins;
        const size_t after = size_t(std::upper_bound(b.begin(), b.end(), to) - b.begin());
        m_stretch = after ? after - 1 : 0;
        const CompactDocument::Stretch& s = m_doc.stretches[m_stretch];
        m_end = s.bytes.data() + s.bytes.size();
        if (to < s.begin || to >= s.end) {
            m_gap = s.gapAt.size();
            m_at = m_end;
            return;
        }
        m_gap = size_t(std::lower_bound(s.gapAt.begin(), s.gapAt.end(), to) - s.gapAt.begin());
        m_at = s.bytes.data() + (to - s.begin - s.cutBefore[m_gap]);
    }

    const CompactDocument& m_doc;
    uint64_t m_limit;
    uint64_t m_pos = 0;
    size_t m_stretch = 0;
    const uint8_t* m_at = nullptr;
    const uint8_t* m_end = nullptr;
    size_t m_gap = 0; // the first cut run of the stretch at or after m_pos
};

// Builds a tree apart from the session's in one pass over the document:
// each item's entries, then its children's blocks depth first, from a work
// list (a file's nesting must not become the stack's). Values of up to 4
// bytes, and all values unless they are to stay in the file, are read into
// memory. Throws on any failure, leaving nothing behind.
//
// A document read at one address can instead be checked in a pass that
// builds nothing (regular()) and then be read item by item as the items are
// reached (readUnread()): the root first, any other item when its values or
// groups are first asked for.
template <class Cursor>
class TreeReader {
public:
    TreeReader(SessionImpl* session, Cursor& cursor, bool keepInSource, ReadScratch& scratch)
        : s(session), m_arena(session->arena()), c(cursor), m_keep(keepInSource), m_codes(entryCodes()),
          m_seen(scratch.seen), m_ids(scratch.ids), m_values(scratch.values), m_groups(scratch.groups),
          m_counts(scratch.counts) {}

    Item* read() {
        Item* root = s->newItem(nullptr);
        try {
            root->storedBlockSize = c.u32();
            m_stack.push_back({root, 0, readEntries<true>(root)});
            while (!m_stack.empty()) {
                Frame& f = m_stack.back();
                if (f.group == f.item->heldGroups().size()) {
                    settleBodySize(f);
                    dropCounts(f.firstCount);
                    m_stack.pop_back();
                    continue;
                }
                if (f.index == m_counts[f.firstCount + f.group]) {
                    ++f.group;
                    f.index = 0;
                    continue;
                }
                ++f.index;
                ItemGroup* g = f.item->heldGroups()[f.group];
                uint32_t size = c.u32();
                g->items.roomForOne(m_arena);
                Item* child = s->newItem(g);
                g->items.push_back(m_arena, child);
                child->blockPosition = c.position();
                child->storedBlockSize = size;
                if (g->tid == TID_REFERENCE)
                    references.push_back(child);
                const size_t firstCount = m_counts.size();
                const uint64_t valueBytes = readEntries<true>(child);
                m_stack.push_back({child, firstCount, valueBytes});
            }
        } catch (...) {  // rethrown once the half-read document is released
            for (ValueHandle* v : m_values)
                s->releaseValue(v);
            for (ItemGroup* g : m_groups)
                s->releaseGroup(g);
            clearScratch();
            s->destroyItem(root);
            throw;
        }
        return root;
    }

    // Walks the whole document as read() would and tells whether it can be
    // read item by item instead with the same result: it reads without a
    // failure, every item's block ends where its size says (so that a
    // child's block is found from its elder sibling's), and there are no
    // reference items (which the value index enters at once).
    //
    // topEnd is where the top item's block must end; UINT64_MAX for the
    // root, whose end is not checked.
    bool regular(uint64_t topEnd = UINT64_MAX) {
        try {
            c.u32();
            readEntries<false>(nullptr);
            if (m_sawReference)
                return fail();
            m_checks.push_back({0, topEnd});
            while (!m_checks.empty()) {
                Check& f = m_checks.back();
                if (f.group == m_counts.size() - f.firstCount) {
                    if (f.end != UINT64_MAX && c.position() != f.end)
                        return fail();
                    dropCounts(f.firstCount);
                    m_checks.pop_back();
                    continue;
                }
                if (f.index == m_counts[f.firstCount + f.group]) {
                    ++f.group;
                    f.index = 0;
                    continue;
                }
                ++f.index;
                const uint32_t size = c.u32();
                const uint64_t end = c.position() + size;
                const size_t firstCount = m_counts.size();
                readEntries<false>(nullptr);
                if (m_sawReference)
                    return fail();
                m_checks.push_back({firstCount, end});
            }
        } catch (const FileError&) {
            return fail();
        }
        return !m_sawReference;
    }

    // Checks the size word and the entries of the item whose block starts
    // at the cursor, as regular() would, and gives the declared item counts
    // of its groups; the cursor is left where its children begin.
    bool entriesOf(std::vector<uint16_t>& counts) {
        try {
            c.u32();
            readEntries<false>(nullptr);
        } catch (const FileError&) {
            return fail();
        }
        if (m_sawReference)
            return fail();
        counts.assign(m_counts.begin(), m_counts.end());
        m_counts.clear();
        return true;
    }

    // Reads the entries of an item whose body starts at the cursor, and
    // makes its children as unread records of their blocks, counted in u.
    // On a failure the item is left with nothing, as it was.
    void readUnread(Item* item, UnreadDocument& u) {
        try {
            readEntries<true>(item);
            size_t group = 0;
            for (ItemGroup* g : item->heldGroups()) {
                const uint16_t count = m_counts[group++];
                g->items.reserve(m_arena, count);
                for (uint16_t i = 0; i < count; ++i) {
                    const uint32_t size = c.u32();
                    Item* child = s->newItem(g);
                    g->items.push_back(m_arena, child);
                    child->blockPosition = c.position();
                    child->storedBlockSize = size;
                    child->unread = true;
                    ++u.items;
                    c.skip(size);
                }
            }
            m_counts.clear();
        } catch (...) {  // rethrown with the item emptied again
            for (ValueHandle* v : m_values)
                s->releaseValue(v);
            for (ItemGroup* g : m_groups)
                s->releaseGroup(g);
            clearScratch();
            for (ItemGroup* g : item->heldGroups()) {
                for (Item* child : g->items) {
                    u.items -= child->unread ? 1 : 0;
                    child->unread = false;
                    s->destroyItem(child);
                }
                g->items.clear();
                s->releaseGroup(g);
            }
            item->heldGroups().release(m_arena);
            for (ValueHandle* v : item->heldValues())
                s->releaseValue(v);
            item->heldValues().release(m_arena);
            throw;
        }
    }

    // The reference items read, for the value index.
    std::vector<Item*> references;

private:
    struct Frame {
        Item* item;
        size_t firstCount;   // where the item's group counts start in m_counts
        uint64_t valueBytes; // what the item's values take in its body
        size_t group = 0;
        uint32_t index = 0;
    };
    struct Check {
        size_t firstCount;
        uint64_t end; // where the item's block must end
        size_t group = 0;
        uint32_t index = 0;
    };

    bool fail() {
        clearScratch();
        return false;
    }
    // Forgets the group counts from first on (a shrink: never the growing
    // path of resize, which the compiler keeps out of line).
    void dropCounts(size_t first) { m_counts.erase(m_counts.begin() + std::ptrdiff_t(first), m_counts.end()); }
    void clearScratch() {
        forgetIds();
        m_values.clear();
        m_groups.clear();
        m_counts.clear();
    }

    // The item's body size as the writer lays it out, from its values and
    // its children's sizes; left to be computed later (0) when a child's is
    // or when it does not fit 32 bits.
    static void settleBodySize(const Frame& f) {
        uint64_t body = 2 + f.valueBytes;
        for (ItemGroup* g : f.item->heldGroups()) {
            body += 4;
            for (Item* child : g->items) {
                if (!child->bodySize)
                    return;
                body += 4 + uint64_t(child->bodySize);
            }
        }
        if (body <= UINT32_MAX)
            f.item->bodySize = uint32_t(body);
    }

    // An item's own entries; its values and groups are gathered aside and
    // given to the item in arrays of their exact size (Build), or only
    // checked and passed over. Returns what the values take in the item's
    // body: each its id and its stored bytes, a data block as many bytes as
    // the item's size value says.
    template <bool Build>
    uint64_t readEntries(Item* item) {
        uint32_t dataSize = 0;
        uint64_t valueBytes = 0;
        bool hasDataSize = false;
        bool hasDataBlock = false;
        // The tables in locals, and the item's first ids in a list of its
        // own: the loop's stores cannot make them be loaded again.
        const uint8_t* const codes = m_codes;
        uint64_t* const seen = m_seen.data();
        uint16_t first[kFirstIds];
        size_t firstCount = 0;
        try {
            for (;;) {
                const uint16_t id = c.u16();
                const uint8_t code = codes[id];
                if (code == kEnd)
                    break;
                // One entry per id: a second group could never be reached, a
                // second value would shadow the first.
                const uint64_t bit = uint64_t(1) << (id & 63);
                if (seen[id >> 6] & bit)
                    damaged();
                seen[id >> 6] |= bit;
                if (firstCount < kFirstIds)
                    first[firstCount++] = id;
                else
                    m_ids.push_back(id);
                if (code == kGroup) {
                    uint16_t count = c.u16();
                    roomForOne(m_counts);
                    if constexpr (Build) {
                        roomForOne(m_groups);
                        m_groups.push_back(s->newGroup(item, id));
                    } else if (id == TID_REFERENCE) {
                        m_sawReference = true;
                    }
                    m_counts.push_back(count);
                    continue;
                }
                const uint64_t offset = c.position();
                uint32_t size;
                if (code <= 8) {
                    size = code;
                } else if (code == kShortText) {
                    if (!c.ensure(1))
                        pastTheEnd();
                    size = 1 + uint32_t(c.data()[0]);
                } else if (code == kLongText) {
                    if (!c.ensure(2))
                        pastTheEnd();
                    size = 2 + uint32_t(load16(c.data()));
                } else {
                    size = dataSize;
                }
                if (size > c.remaining())
                    pastTheEnd();
                if (id == VID_DATA_SIZE && size == 4) {
                    c.ensure(4);
                    dataSize = le32(c.data());
                    hasDataSize = true;
                }
                if constexpr (Build) {
                    readValue(id, offset, size);
                } else {
                    c.passValue(size, code == kShortText ? 1 : code == kLongText ? 2 : 0);
                }
                if (id == VID_DATA)
                    hasDataBlock = true;
                else
                    valueBytes += 2 + size;
            }
        } catch (...) {  // the scratch is left clear of this item's ids
            for (size_t i = 0; i < firstCount; ++i)
                seen[first[i] >> 6] = 0;
            throw;
        }
        for (size_t i = 0; i < firstCount; ++i)
            seen[first[i] >> 6] = 0;
        if (hasDataBlock)
            valueBytes += 2 + uint64_t(hasDataSize ? dataSize : 0);
        forgetIds();
        if constexpr (Build) {
            give(item->heldValues(), m_values);
            give(item->heldGroups(), m_groups);
        }
        return valueBytes;
    }

    // One value's record, its stored bytes at the cursor (size of them).
    void readValue(uint16_t id, uint64_t offset, uint32_t size) {
        roomForOne(m_values);
        ValueHandle* v = s->newValue(id);
        m_values.push_back(v);
        if (size > 4 && m_keep) {
            v->holdStreamed(int64_t(offset), size);
            c.advance(size);
        } else if (size <= 8) {
            if (c.ensure(8)) {
                // A whole word is there to read: no copy of a variable length.
                uint64_t word;
                std::memcpy(&word, c.data(), sizeof word);
                v->holdInlineWord(word, size);
            } else if (size) {
                c.ensure(size);
                v->holdInline(c.data(), size);
            }
            c.advance(size);
        } else {
            size_t capacity = 0;
            auto* bytes = static_cast<uint8_t*>(m_arena.allocate(size, &capacity));
            v->holdBuffer(bytes, size, capacity);
            c.read(bytes, size);
        }
    }

    // Grows a list geometrically so that one more element fits: the
    // push_back that follows a record's making cannot fail and lose it.
    template <class T>
    static void roomForOne(std::vector<T>& v) {
        if (v.size() == v.capacity())
            v.reserve(std::max<size_t>(16, v.capacity() * 2));
    }

    template <class T>
    void give(PtrArray<T>& to, std::vector<T*>& from) {
        if (from.empty())
            return;
        size_t capacity = 0;
        auto** data = static_cast<T**>(m_arena.allocate(from.size() * sizeof(T*), &capacity));
        std::memcpy(data, from.data(), from.size() * sizeof(T*));
        to.adopt(data, uint32_t(from.size()), uint32_t(capacity / sizeof(T*)));
        from.clear();
    }

    void forgetIds() {
        for (uint16_t id : m_ids)
            m_seen[id >> 6] = 0;
        m_ids.clear();
    }

    // The ids of an item a local list holds; any further ones go to m_ids.
    static constexpr size_t kFirstIds = 24;

    SessionImpl* s;
    Arena& m_arena;
    Cursor& c;
    bool m_keep;
    const uint8_t* m_codes;
    std::vector<uint64_t>& m_seen;
    std::vector<uint16_t>& m_ids;
    std::vector<ValueHandle*>& m_values;
    std::vector<ItemGroup*>& m_groups;
    std::vector<uint16_t>& m_counts; // declared item counts of the groups on the stack
    std::vector<Frame> m_stack;
    std::vector<Check> m_checks;
    bool m_sawReference = false;
};

// ---- Checking a large document in pieces ----------------------------------
//
// The item blocks of a regular document chain by their size words, so the
// blocks of an item's children are found from the item's entries alone and
// each can be checked apart from the others. A large document is taken
// apart so, from the root down until there are pieces enough, and the
// pieces are checked on several threads; the document is regular when
// every piece is, which is what the one-pass check finds.

// A stretch of the document: the parsed head of an item (its size word and
// entries), or the whole block of an item still to be checked.
struct Piece {
    uint64_t begin = 0;
    uint64_t end = 0;
    bool task = false;
    Compacted out; // for a compacting pass: what it kept of the stretch
};

// The document at one address: nothing is kept.
struct SpanPieces {
    const uint8_t* bytes;
    SpanCursor parse(uint64_t begin, uint64_t end) const { return SpanCursor(bytes, begin, end); }
    SpanCursor chain(uint64_t begin, uint64_t end) const { return SpanCursor(bytes, begin, end); }
    static void finish(SpanCursor&, Compacted&) {}
};

// The document read through the file context, kept compact.
// The document read from the file into one block of memory as it is
// checked; the block holds, after a pass that succeeded, the bytes of
// every stretch checked.
struct FillPieces {
    FileContext& file;
    uint8_t* bytes;
    FillingCursor parse(uint64_t begin, uint64_t end) const { return FillingCursor(file, bytes, begin, end); }
    // The children's size words only: small windows straight from the file.
    WindowCursor chain(uint64_t begin, uint64_t end) const { return WindowCursor(file, begin, end, 4096); }
    static void finish(FillingCursor& c, Compacted&) { c.fillPassed(); }
};

struct FilePieces {
    FileContext& file;
    CompactingCursor parse(uint64_t begin, uint64_t end) const { return CompactingCursor(file, begin, end); }
    // The children's size words only: small windows.
    WindowCursor chain(uint64_t begin, uint64_t end) const { return WindowCursor(file, begin, end, 4096); }
    static void finish(CompactingCursor& c, Compacted& out) { c.finish(out); }
};

// Parses the head of the item whose block starts at begin and ends at end
// (UINT64_MAX for the root, whose end is not checked) into a piece, and
// appends its children's blocks as pieces to check; they must fill the
// block. False when the document is not regular there.
template <class Bytes>
bool splitItem(SessionImpl* s, const Bytes& bytes, uint64_t begin, uint64_t end, uint64_t limit,
               std::vector<Piece>& out) {
    const uint64_t stop = std::min(end, limit);
    ReadScratch scratch;
    auto c = bytes.parse(begin, stop);
    std::vector<uint16_t> counts;
    if (!TreeReader<decltype(c)>(s, c, true, scratch).entriesOf(counts))
        return false;
    Piece head;
    head.begin = begin;
    head.end = c.position();
    try {
        Bytes::finish(c, head.out);
    } catch (const FileError&) {
        return false;
    }
    out.push_back(std::move(head));
    auto w = bytes.chain(c.position(), stop);
    try {
        for (uint16_t count : counts) {
            for (uint16_t i = 0; i < count; ++i) {
                Piece child;
                child.begin = w.position();
                const uint32_t size = w.u32();
                if (size > w.remaining())
                    return false;
                w.skip(size);
                child.end = w.position();
                child.task = true;
                out.push_back(std::move(child));
            }
        }
    } catch (const FileError&) {
        return false;
    }
    return end == UINT64_MAX || w.position() == end;
}

// The one-pass check of regular(), in pieces on several threads; pieces
// receives the document's stretches in file order.
template <class Bytes>
bool splitRegular(SessionImpl* s, const Bytes& bytes, uint64_t start, uint64_t limit, std::vector<Piece>& pieces) {
    pieces.clear();
    if (!splitItem(s, bytes, start, UINT64_MAX, limit, pieces))
        return false;
    const unsigned threads = workerCount();
    const size_t wanted = 4 * size_t(threads) + 4;
    const uint64_t target = std::max<uint64_t>(1, (limit - start) / wanted);
    // Taken apart level by level, the largest blocks first; a bounded
    // number of levels, however deep the document.
    for (int level = 0; level < 64; ++level) {
        const size_t tasks = size_t(std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.task; }));
        if (tasks >= wanted)
            break;
        std::vector<Piece> next;
        next.reserve(pieces.size());
        bool split = false;
        for (Piece& p : pieces) {
            if (p.task && p.end - p.begin > target) {
                if (!splitItem(s, bytes, p.begin, p.end, limit, next))
                    return false;
                split = true;
            } else {
                next.push_back(std::move(p));
            }
        }
        pieces.swap(next);
        if (!split)
            break;
    }
    // Small blocks go in runs of about the target size, one run to a call.
    std::vector<size_t> tasks;
    std::vector<size_t> runs{0};
    uint64_t runBytes = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].task)
            continue;
        tasks.push_back(i);
        runBytes += pieces[i].end - pieces[i].begin;
        if (runBytes >= target) {
            runs.push_back(tasks.size());
            runBytes = 0;
        }
    }
    if (runs.back() != tasks.size())
        runs.push_back(tasks.size());
    std::vector<char> regular(runs.size() - 1, 0);
    runParallel(runs.size() - 1, threads, [&](size_t r) {
        ReadScratch scratch;
        for (size_t t = runs[r]; t < runs[r + 1]; ++t) {
            Piece& p = pieces[tasks[t]];
            auto c = bytes.parse(p.begin, p.end);
            if (!TreeReader<decltype(c)>(s, c, true, scratch).regular(p.end))
                return;
            try {
                Bytes::finish(c, p.out);
            } catch (const FileError&) {
                return;
            }
        }
        regular[r] = 1;
    });
    return std::all_of(regular.begin(), regular.end(), [](char r) { return r != 0; });
}

// The compact copy of a document checked in pieces.
std::unique_ptr<CompactDocument> assembleCompact(std::vector<Piece>& pieces) {
    auto d = std::make_unique<CompactDocument>();
    d->begins.reserve(pieces.size());
    d->stretches.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        Piece& p = pieces[i];
        CompactDocument::Stretch& s = d->stretches[i];
        d->begins.push_back(p.begin);
        s.begin = p.begin;
        s.end = p.end;
        s.bytes = std::move(p.out.bytes);
        // Room reserved for the whole stretch and left unused is given back.
        if (s.bytes.capacity() > 2 * s.bytes.size() + 4096)
            s.bytes.shrink_to_fit();
        s.gapAt = std::move(p.out.gapAt);
        s.cutBefore.reserve(s.gapAt.size() + 1);
        s.cutBefore.push_back(0);
        for (uint64_t length : p.out.gapLength)
            s.cutBefore.push_back(s.cutBefore.back() + length);
    }
    return d;
}

struct Opened {
    uint64_t start = 0;
    uint64_t limit = 0;
    std::unique_ptr<Encipherment> encipherment;
    std::string headerText;
};

// The clear header, the password check and the checksum of an enciphered
// file; returns 0 or the code.
int readEncipheredHeader(FileContext& file, const FileOptions& options, Opened& out) {
    WindowCursor r(file, 19, file.size());
    r.skip(4);
    uint16_t headerLength = r.u16();
    std::string header(headerLength, '\0');
    r.read(header.data(), headerLength);
    uint16_t saltLength = r.u16();
    std::vector<uint8_t> salt(saltLength);
    r.read(salt.data(), saltLength);
    if (!hasPassword(options))
        return QX5_INVALID_PARAMETER;
    auto e = std::make_unique<Encipherment>(
        Encipherment::make(options.password->data, options.password->length));
    e->rekey(std::move(salt));
    file.setCipher(e->cipher);

    uint64_t checkAt = r.position();
    uint64_t size = file.size();
    if (size < checkAt + sizeof kCheckBlock + 4)
        return QX5_BAD_PASSWORD;
    uint8_t check[sizeof kCheckBlock];
    file.read(checkAt, check, sizeof check);
    if (std::memcmp(check, kCheckBlock, sizeof check) != 0)
        return QX5_BAD_PASSWORD;

    XXH32_state_t* state = XXH32_createState();
    if (!state)
        throw std::bad_alloc();
    std::unique_ptr<XXH32_state_t, XXH_errorcode (*)(XXH32_state_t*)> hold(state, XXH32_freeState);
    XXH32_reset(state, 0);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint64_t at = 0; at < size - 4;) {
        size_t n = size_t(std::min<uint64_t>(chunk.size(), size - 4 - at));
        file.source().readAt(at, chunk.data(), n);
        XXH32_update(state, chunk.data(), n);
        at += n;
    }
    uint8_t stored[4];
    file.read(size - 4, stored, 4);
    if (le32(stored) != XXH32_digest(state))
        return QX5_BAD_PASSWORD;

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
        if (path.empty())
            break;
        return std::make_unique<FileContext>(openFileSource(path), path);
    }
    case QX5_FILE_HANDLE:
        return std::make_unique<FileContext>(handleSource(vorn::platform::NativeFile(int(ref.target.handle))),
                                             std::string());
    case QX5_FILE_MEMORY:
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

} // namespace

void readUnreadItem(Item* item) {
    SessionImpl* s = item->session;
    UnreadDocument& u = *s->unread;
    // The open checked that the block lies within the bytes.
    const uint64_t end = item->blockPosition + item->storedBlockSize;
    if (u.compact) {
        CompactCursor cursor(*u.compact, item->blockPosition, end);
        TreeReader<CompactCursor>(s, cursor, true, u.scratch).readUnread(item, u);
    } else {
        SpanCursor cursor(u.bytes->bytes(), item->blockPosition, end);
        TreeReader<SpanCursor>(s, cursor, u.keepInSource, u.scratch).readUnread(item, u);
    }
    item->unread = false;
    s->forgetUnread();
}

int openDocument(SessionImpl* s, const QX5_FileRef& ref) {
    if ((ref.flags & ~kKnownFileFlags) || ref.rootItem)
        return QX5_INVALID_PARAMETER;
    FileOptions options = readOptions(ref.options);
    if (!options.valid)
        return QX5_INVALID_PARAMETER;
    try {
        int code = 0;
        std::unique_ptr<FileContext> file = attachSource(firstKind(ref.flags), ref, &code);
        if (code)
            return code;
        if (options.region) {
            uint64_t offset = 0, length = 0;
            regionOf(*options.region, &offset, &length);
            file->narrow(offset, length);
        }
        Opened opened;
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
        Item* root = nullptr;
        std::vector<Item*> references;
        std::unique_ptr<UnreadDocument> unread;
        // One pass over the bytes where they can be had at one address;
        // through the file context (and its cipher) in windows otherwise.
        // A file's bytes, ours to keep, that pass a check are read as their
        // items are reached; a caller's memory may be gone after the open.
        // A file whose large values stay in it is read in windows as well:
        // its data blocks are skipped, not copied in only to be dropped.
        //
        // A large document is checked in pieces on several threads; one
        // whose large values stay in the file is then kept compact, without
        // their bytes (read only where a window held them anyway).
        const bool windowed = file->cipher() || (keep && file->source().viewCopies());
        const bool split = opened.limit > opened.start && opened.limit - opened.start >= splitOpenBytes();
        // Reads the root of a checked document, its other items left unread.
        auto readRoot = [&](auto& cursor) {
            root = s->newItem(nullptr);
            try {
                root->storedBlockSize = cursor.u32();
                TreeReader<std::remove_reference_t<decltype(cursor)>>(s, cursor, keep, unread->scratch)
                    .readUnread(root, *unread);
            } catch (...) {  // rethrown once the new root is released
                s->destroyItem(root);
                root = nullptr;
                throw;
            }
        };
        if (windowed && keep && split && !file->cipher()) {
            std::vector<Piece> pieces;
            if (splitRegular(s, FilePieces{*file}, opened.start, opened.limit, pieces)) {
                unread = std::make_unique<UnreadDocument>();
                unread->compact = assembleCompact(pieces);
                unread->keepInSource = true;
                CompactCursor cursor(*unread->compact, opened.start, opened.limit);
                readRoot(cursor);
            }
        }
        // A large file whose values all come to memory is read into the
        // block the document keeps by the checking pass itself, piece by
        // piece as it reaches them; the block is whole once the pass is over.
        bool irregular = false;
        if (!windowed && split && file->source().readsWhole()) {
            const uint64_t size = file->size();
            std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(size)]);
            std::vector<Piece> pieces;
            if (bytes && splitRegular(s, FillPieces{*file, bytes.get()}, opened.start, opened.limit, pieces)) {
                // The stretches checked follow one another from the start;
                // what lies before and after them is read as it is.
                const uint64_t end = pieces.back().end;
                file->read(0, bytes.get(), size_t(opened.start));
                file->read(end, bytes.get() + end, size_t(size - end));
                unread = std::make_unique<UnreadDocument>();
                unread->bytes = std::make_unique<SourceView>(std::move(bytes));
                unread->keepInSource = keep;
                SpanCursor cursor(unread->bytes->bytes(), opened.start, opened.limit);
                readRoot(cursor);
            } else {
                irregular = bytes != nullptr;
            }
        }
        if (root) {
            // Read above.
        } else if (std::unique_ptr<SourceView> view = windowed ? nullptr : file->source().view()) {
            ReadScratch scratch;
            bool regular = false;
            if (view->owned() && !irregular) {
                if (split) {
                    std::vector<Piece> pieces;
                    regular = splitRegular(s, SpanPieces{view->bytes()}, opened.start, opened.limit, pieces);
                } else {
                    SpanCursor check(view->bytes(), opened.start, opened.limit);
                    regular = TreeReader<SpanCursor>(s, check, keep, scratch).regular();
                }
            }
            if (regular) {
                unread = std::make_unique<UnreadDocument>();
                unread->bytes = std::move(view);
                unread->keepInSource = keep;
                SpanCursor cursor(unread->bytes->bytes(), opened.start, opened.limit);
                readRoot(cursor);
            } else {
                SpanCursor cursor(view->bytes(), opened.start, opened.limit);
                TreeReader<SpanCursor> reader(s, cursor, keep, scratch);
                root = reader.read();
                references.swap(reader.references);
            }
        } else {
            ReadScratch scratch;
            WindowCursor cursor(*file, opened.start, opened.limit);
            TreeReader<WindowCursor> reader(s, cursor, keep, scratch);
            root = reader.read();
            references.swap(reader.references);
        }
        // The old tree goes first: its unread items count in the old bytes.
        s->adoptRoot(root, &references);
        s->unread = unread && unread->items ? std::move(unread) : nullptr;
        s->file = keep ? std::move(file) : nullptr;
        renewStreams(s);
        s->encipherment = std::move(opened.encipherment);
        s->headerText = std::move(opened.headerText);
        return 0;
    } catch (const FileError& e) {
        return fileErrorCode(e.code);
    } catch (const std::exception&) {
        return QX5_FILE_ERROR;
    }
}

} // namespace corvane
