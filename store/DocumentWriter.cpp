#include "store/DocumentWriter.h"

#include "store/Cipher.h"
#include "store/Exception.h"
#include "store/FileAccess.h"
#include "store/FileRef.h"
#include "store/FileType.h"
#include "store/Global.h"
#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"
#include "store/framework/StoreText.h"

#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

constexpr uint32_t kErrorArithmeticOverflow = 534;
// Data blocks held in a file (a region, or the session's own file) are
// copied in pieces this large: one read each, written on without a copy.
constexpr size_t kCopyPiece = size_t(1) << 20;
constexpr size_t kSaltSize = 16;

// Lays the document out in a buffer of 64 KB that goes to the sink whole:
// a put is a copy into the buffer. The XXH32 of the bytes as they stand in
// the target is kept only when the file ends with one (the enciphered form).
class Writer {
public:
    Writer(Sink& sink, bool checksum)
        : m_sink(sink), m_buffer(new uint8_t[kBuffer]),
          m_state(checksum ? XXH32_createState() : nullptr, XXH32_freeState) {
        if (checksum && !m_state)
            throw std::bad_alloc();
        if (m_state)
            XXH32_reset(m_state.get(), 0);
    }

    uint64_t offset() const { return m_flushed + m_used; }
    // Every byte from here on passes through the cipher.
    void encipherFromHere(const Cipher& cipher) {
        m_cipher = cipher;
        m_cipherFrom = offset();
    }

    void put(const void* bytes, size_t n) {
        if (n <= kBuffer - m_used) {
            if (n)
                std::memcpy(m_buffer.get() + m_used, bytes, n);
            m_used += n;
            return;
        }
        const auto* in = static_cast<const uint8_t*>(bytes);
        // A large piece outside the enciphered part goes to the sink as it
        // is, after what the buffer holds.
        if (n >= kBuffer && !m_cipher) {
            flush();
            if (m_state)
                XXH32_update(m_state.get(), in, n);
            m_sink.write(in, n);
            m_flushed += n;
            return;
        }
        while (n > 0) {
            size_t take = std::min(n, kBuffer - m_used);
            std::memcpy(m_buffer.get() + m_used, in, take);
            m_used += take;
            in += take;
            n -= take;
            if (m_used == kBuffer)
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
            size_t take = std::min(n, sizeof kZeros);
            put(kZeros, take);
            n -= take;
        }
    }
    // XXH32 of every byte so far as it stands in the target.
    uint32_t checksum() {
        flush();
        return XXH32_digest(m_state.get());
    }
    void finish() {
        flush();
        m_sink.finish();
    }
    // A buffer of at least n bytes for copying data blocks from files, one
    // for the whole save: a fresh one per block would cost fresh memory
    // for each.
    uint8_t* piece(size_t n) {
        if (m_piece.size() < n)
            m_piece.resize(n);
        return m_piece.data();
    }

private:
    static constexpr size_t kBuffer = 1 << 16;
    void flush() {
        if (m_used == 0)
            return;
        const uint64_t start = m_flushed;
        const uint64_t end = m_flushed + m_used;
        if (m_cipher && end > m_cipherFrom) {
            uint64_t from = std::max(start, m_cipherFrom);
            m_cipher->apply(from, m_buffer.get() + (from - start), size_t(end - from));
        }
        if (m_state)
            XXH32_update(m_state.get(), m_buffer.get(), m_used);
        m_sink.write(m_buffer.get(), m_used);
        m_flushed = end;
        m_used = 0;
    }

    Sink& m_sink;
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_used = 0;
    uint64_t m_flushed = 0;
    std::unique_ptr<XXH32_state_t, XXH_errorcode (*)(XXH32_state_t*)> m_state;
    std::optional<Cipher> m_cipher;
    uint64_t m_cipherFrom = 0;
    std::vector<uint8_t> m_piece;
};

// Streamed values a save over the session's own file wrote, with where:
// they are read from there once the new file is in place.
using WrittenValues = std::vector<std::pair<ValueHandle*, uint64_t>>;

// How many bytes a value takes in the file. A data block always takes what
// the item's VID_DATA_SIZE says, as that is all a reader will take.
uint32_t dataBlockSize(const ValueHandle* dataSize) {
    return dataSize && dataSize->inMemory() && dataSize->size() == 4 ? le32(dataSize->bytes()) : 0;
}

uint32_t writtenSize(const Item* item, const ValueHandle* v) {
    if (v->vid() != VID_DATA)
        return v->size();
    return dataBlockSize(item->findValue(VID_DATA_SIZE));
}

// Values in the order they are written: the item's order, except that a data
// block's size goes before the data block, where a reader looks for it. One
// pass; only an item with a data block looks for its size.
template <class F>
void forEachWrittenValue(const Item* item, F&& f) {
    bool sizeDone = false;
    for (ValueHandle* v : item->values()) {
        if (v->vid() == VID_DATA_SIZE) {
            if (!sizeDone)
                f(v, v);
            sizeDone = true;
            continue;
        }
        if (v->vid() != VID_DATA) {
            f(v, nullptr);
            continue;
        }
        ValueHandle* dataSize = item->findValue(VID_DATA_SIZE);
        if (dataSize && !sizeDone) {
            f(dataSize, dataSize);
            sizeDone = true;
        }
        f(v, dataSize);
    }
}

void copyRegion(Writer& w, const FileRegion& region, uint32_t size) {
    std::string path = !region.widePath.empty()
                           ? vorn::utf16ToUtf8(region.widePath)
                           : vorn::ansiToUtf8(region.narrowPath.data(), region.narrowPath.size());
    std::unique_ptr<Source> source = openFileSource(path);
    uint32_t available = uint32_t(std::min<uint64_t>(size, region.length));
    uint8_t* const piece = w.piece(std::min<size_t>(kCopyPiece, available));
    for (uint32_t at = 0; at < available;) {
        uint32_t n = uint32_t(std::min<size_t>(kCopyPiece, available - at));
        source->readAt(region.start + at, piece, n);
        w.put(piece, n);
        at += n;
    }
    w.zeros(size - available);
}

void writeValueBytes(Writer& w, Item* item, ValueHandle* v, const ValueHandle* dataSize,
                     WrittenValues* written) {
    if (v->inMemory() && v->vid() != VID_DATA) {
        w.put(v->bytes(), v->size()); // the common case: bytes as held
        return;
    }
    SessionImpl* s = item->session;
    const uint32_t size = v->vid() == VID_DATA ? dataBlockSize(dataSize) : v->size();
    if (v->isStreamed() && size != v->size() && !loadValue(s, v))
        throw FileError(kErrorHandleEof);
    if (const FileRegion* region = v->region()) {
        copyRegion(w, *region, size);
        return;
    }
    if (v->isStreamed()) {
        if (written) {
            written->emplace_back(v, w.offset());
            v->setWritten(true);
        }
        uint8_t* const piece = w.piece(std::min<size_t>(kCopyPiece, size));
        for (uint32_t at = 0; at < size;) {
            uint32_t n = uint32_t(std::min<size_t>(kCopyPiece, size - at));
            if (readStored(s, v, at, piece, n))
                throw FileError(kErrorHandleEof);
            w.put(piece, n);
            at += n;
        }
        return;
    }
    uint32_t held = std::min(size, v->size());
    w.put(v->bytes(), held);
    w.zeros(size - held);
}

void writeItemHead(Writer& w, Item* item, WrittenValues* written) {
    w.put32(item->bodySize);
    for (ItemGroup* g : item->groups()) {
        w.put16(g->tid);
        w.put16(g->count());
    }
    forEachWrittenValue(item, [&](ValueHandle* v, const ValueHandle* dataSize) {
        w.put16(v->vid());
        writeValueBytes(w, item, v, dataSize, written);
    });
    w.put16(0);
}

// The item's block and all its descendants', depth first.
void writeTree(Writer& w, Item* top, WrittenValues* written) {
    bodySizeOf(top);
    struct Frame {
        Item* item;
        size_t group = 0;
        size_t index = 0;
    };
    std::vector<Frame> stack;
    writeItemHead(w, top, written);
    stack.push_back({top});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.group == f.item->groups().size()) {
            stack.pop_back();
            continue;
        }
        ItemGroup* g = f.item->groups()[f.group];
        if (f.index == g->items.size()) {
            ++f.group;
            f.index = 0;
            continue;
        }
        Item* child = g->items[f.index++];
        writeItemHead(w, child, written);
        stack.push_back({child});
    }
}

struct SaveMode {
    bool encipher = false;
    Encipherment encipherment;
    std::string headerText;
};

// Save options: the session's own unless the reference asks otherwise.
// False for what the caller must be told is invalid.
bool saveModeOf(SessionImpl* s, const FileOptions& o, bool passwordRequired, SaveMode& m) {
    m.encipher = s->encipherment != nullptr;
    if (m.encipher)
        m.encipherment = *s->encipherment;
    m.headerText = s->headerText;
    if (o.encipher) {
        m.encipher = o.encipher->length != 0;
        if (hasPassword(o))
            m.encipherment = Encipherment::make(o.password->data, o.password->length);
        else if (passwordRequired)
            return false;
        m.headerText = o.header ? std::string(static_cast<const char*>(o.header->data), o.header->length)
                                : std::string();
    }
    return m.headerText.size() <= 0xFFFF;
}

void writeDocument(Writer& w, Item* root, const SaveMode& m, bool noSignature,
                   WrittenValues* written = nullptr) {
    bool encipher = m.encipher && !noSignature;
    if (!noSignature) {
        if (encipher) {
            w.put(kEncipheredSignature, sizeof kEncipheredSignature);
            w.put32(0);
            w.put16(uint16_t(m.headerText.size()));
            w.put(m.headerText.data(), m.headerText.size());
            w.put16(uint16_t(m.encipherment.salt.size()));
            w.put(m.encipherment.salt.data(), m.encipherment.salt.size());
            w.encipherFromHere(m.encipherment.cipher);
            w.put(kCheckBlock, sizeof kCheckBlock);
        } else {
            w.put(kPlainSignature, sizeof kPlainSignature);
        }
    }
    writeTree(w, root, written);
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
    std::string uuid = newUuidText();
    if (uuid.empty())
        return QX5_FILE_ERROR;
    std::string temp = tempPathIn(globalTempDir(), uuid);
    WrittenValues written;
    // The marks of the values written go again however the save ends.
    struct Unmark {
        WrittenValues& list;
        ~Unmark() {
            for (auto& [v, at] : list)
                v->setWritten(false);
        }
    } unmark{written};
    try {
        std::unique_ptr<Sink> sink = createFileSink(temp);
        Writer w(*sink, m.encipher && !noSignature);
        writeDocument(w, root, m, noSignature, &written);
        w.finish();
    } catch (...) {  // rethrown once the temporary file is gone
        vorn::platform::removeFile(temp);
        throw;
    }
    // Values the new file does not hold (outside the saved item, detached,
    // set aside) must not depend on the old file once it is replaced.
    bool loaded = true;
    forEachOwnedItem(s, [&](Item* item) {
        for (ValueHandle* v : item->values())
            if (v->isStreamed() && !v->written())
                loaded = loadValue(s, v) && loaded;
    });
    if (!loaded) {
        vorn::platform::removeFile(temp);
        return QX5_FILE_ERROR;
    }
    // The new file is opened before it is moved: once it is in place nothing
    // is left to fail, and a failure before leaves the target and every value
    // readable from the old one (the session keeps its source until then).
    std::unique_ptr<FileContext> reopened;
    try {
        reopened = std::make_unique<FileContext>(openFileSource(temp), target);
    } catch (const FileError&) {
        vorn::platform::removeFile(temp);
        return QX5_FILE_ERROR;
    }
    vorn::platform::MoveOptions move;
    move.replaceExisting = true;
    move.copyAllowed = true;
    move.writeThrough = true;
    if (vorn::platform::moveFile(temp, target, move) != 0) {
        reopened.reset();
        vorn::platform::removeFile(temp);
        return QX5_FILE_ERROR;
    }
    bool encipher = m.encipher && !noSignature;
    if (encipher)
        reopened->setCipher(m.encipherment.cipher);
    for (auto& [v, at] : written)
        v->repoint(int64_t(at));
    s->file = std::move(reopened);
    renewStreams(s);
    s->encipherment = encipher ? std::make_unique<Encipherment>(m.encipherment) : nullptr;
    s->headerText = encipher ? m.headerText : std::string();
    s->fileType = encipher ? kFileEnciphered : kFileNative;
    return 0;
}

} // namespace

uint32_t bodySizeOf(Item* top) {
    if (top->bodySize)
        return top->bodySize;
    // As for hashes: a computed item's subtree is computed, so the walk stops
    // there, and working the list off in reverse puts children first.
    std::vector<Item*> order{top};
    for (size_t i = 0; i < order.size(); ++i)
        for (ItemGroup* g : order[i]->groups())
            for (Item* child : g->items)
                if (!child->bodySize)
                    order.push_back(child);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Item* item = *it;
        uint64_t body = 2;
        for (ItemGroup* g : item->groups()) {
            body += 4;
            for (Item* child : g->items)
                body += 4 + uint64_t(child->bodySize);
        }
        for (ValueHandle* v : item->values())
            body += 2 + uint64_t(writtenSize(item, v));
        if (body > UINT32_MAX)
            throw FileError(kErrorArithmeticOverflow);
        item->bodySize = uint32_t(body);
    }
    return top->bodySize;
}

int saveDocument(SessionImpl* s, const QX5_FileRef& ref) {
    if (ref.flags & ~kKnownFileFlags)
        return QX5_INVALID_PARAMETER;
    uint32_t kind = firstKind(ref.flags);
    FileOptions options = readOptions(ref.options);
    SaveMode mode;
    if (!kind || !options.valid || !saveModeOf(s, options, true, mode))
        return QX5_INVALID_PARAMETER;
    bool noSignature = (ref.flags & QX5_FILE_NO_SIGNATURE) != 0;
    if (mode.encipher && !noSignature) {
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
        uint64_t device = 0, inode = 0, sourceDevice = 0, sourceInode = 0;
        bool haveSource = s->file && s->file->source().identity(&sourceDevice, &sourceInode);
        switch (kind) {
        case QX5_FILE_NARROW_PATH:
        case QX5_FILE_WIDE_PATH: {
            std::string path = utf8PathOf(kind, ref);
            if (path.empty())
                return QX5_INVALID_PARAMETER;
            if (haveSource && pathIdentity(path, &device, &inode) && device == sourceDevice &&
                inode == sourceInode)
                return saveOverSource(s, root, mode, noSignature, path);
            sink = replaceFileSink(path);
            break;
        }
        case QX5_FILE_HANDLE: {
            const vorn::platform::NativeFile file(int(ref.target.handle));
            // Writing through a descriptor of the source itself: nothing
            // may be read from the file once it is being rewritten.
            if (haveSource && handleIdentity(file, &device, &inode) && device == sourceDevice &&
                inode == sourceInode && moveSessionToRam(s) != 0)
                return QX5_FILE_ERROR;
            sink = handleSink(file);
            break;
        }
        default:
            if (!ref.target.buffer && ref.lengthLow)
                return QX5_INVALID_PARAMETER;
            sink = memorySink(ref.target.buffer, ref.lengthLow);
            break;
        }
        Writer w(*sink, mode.encipher && !noSignature);
        writeDocument(w, root, mode, noSignature);
        w.finish();
        return 0;
    } catch (const FileError& e) {
        return fileErrorCode(e.code);
    } catch (const std::exception&) {
        return QX5_FILE_ERROR;
    }
}

uint64_t documentSize(SessionImpl* s, const QX5_FileRef& ref) {
    try {
        Item* root = ref.rootItem ? ref.rootItem : s->root();
        uint64_t body = uint64_t(bodySizeOf(root)) + 4;
        if (ref.flags & QX5_FILE_NO_SIGNATURE)
            return body;
        SaveMode mode;
        saveModeOf(s, readOptions(ref.options), false, mode);
        if (!mode.encipher)
            return 19 + body;
        return 19 + 4 + 2 + mode.headerText.size() + 2 + kSaltSize + sizeof kCheckBlock + body + 4;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace corvane
