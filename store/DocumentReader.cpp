#include "store/DocumentReader.h"

#include "store/Cipher.h"
#include "store/Exception.h"
#include "store/FileAccess.h"
#include "store/FileRef.h"
#include "store/FileType.h"
#include "store/LegacyImport.h"
#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace corvane {
namespace {

constexpr uint32_t kErrorInvalidData = 13;

[[noreturn]] void damaged() { throw FileError(kErrorInvalidData); }

// Grows a vector so that one more element fits, geometrically, so that the
// push_back that follows cannot fail.
template <class T>
void roomForOne(std::vector<T>& v) {
    if (v.size() == v.capacity())
        v.reserve(std::max<size_t>(4, v.capacity() * 2));
}

class Reader {
public:
    Reader(FileContext& file, uint64_t position, uint64_t limit)
        : m_file(file), m_pos(position), m_limit(limit), m_buffer(kBuffer) {}

    uint64_t position() const { return m_pos; }
    uint64_t remaining() const { return m_limit - std::min(m_pos, m_limit); }

    void read(void* out, size_t n) {
        if (n > remaining())
            throw FileError(kErrorHandleEof);
        auto* to = static_cast<uint8_t*>(out);
        while (n > 0) {
            if (m_pos >= m_start + m_length || m_pos < m_start) {
                if (n >= kBuffer) {
                    m_file.read(m_pos, to, n);
                    m_pos += n;
                    return;
                }
                fill();
            }
            size_t at = size_t(m_pos - m_start);
            size_t take = std::min(n, m_length - at);
            std::memcpy(to, m_buffer.data() + at, take);
            to += take;
            m_pos += take;
            n -= take;
        }
    }
    void skip(uint64_t n) {
        if (n > remaining())
            throw FileError(kErrorHandleEof);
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
            roomForOne(item->groups);
            item->groups.push_back(s->newGroup(item, id));
            counts.push_back(count);
            continue;
        }
        if (item->findValue(id))
            damaged();
        uint64_t offset = r.position();
        uint8_t prefix[2] = {};
        uint32_t prefixLength = 0;
        uint32_t size = 0;
        switch (vidKind(id)) {
        case VidKind::Fixed:
            size = fixedSize(id);
            break;
        case VidKind::ShortText:
            prefixLength = 1;
            r.read(prefix, 1);
            size = 1 + prefix[0];
            break;
        case VidKind::LongText:
            prefixLength = 2;
            r.read(prefix, 2);
            size = 2 + uint32_t(prefix[0] | prefix[1] << 8);
            break;
        case VidKind::Data:
            size = dataSize;
            break;
        }
        if (size - prefixLength > r.remaining())
            throw FileError(kErrorHandleEof);
        roomForOne(item->values);
        ValueHandle* v = s->newValue(id);
        item->values.push_back(v);
        if (size > 4 && keepInSource) {
            v->setStreamed(int64_t(offset), size);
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
    Reader r(file, start, limit);
    Item* root = s->newItem(nullptr);
    try {
        root->storedBlockSize = r.u32();
        // The group counts of every item on the stack, in one list: each
        // frame owns the slice from its first count on.
        struct Frame {
            Item* item;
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
                counts.resize(f.firstCount);
                stack.pop_back();
                continue;
            }
            if (f.index == counts[f.firstCount + f.group]) {
                ++f.group;
                f.index = 0;
                continue;
            }
            ++f.index;
            ItemGroup* g = f.item->groups[f.group];
            uint32_t size = r.u32();
            roomForOne(g->items);
            Item* child = s->newItem(g);
            g->items.push_back(child);
            child->blockPosition = r.position();
            child->storedBlockSize = size;
            size_t first = counts.size();
            readEntries(r, child, keepInSource, counts);
            stack.push_back({child, first});
        }
    } catch (...) {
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
int readEncipheredHeader(FileContext& file, const FileOptions& options, Opened& out) {
    Reader r(file, 19, file.size());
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
        Item* root = readTree(s, *file, opened.start, opened.limit, keep);
        s->adoptRoot(root);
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
