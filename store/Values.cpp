#include "store/Values.h"

#include "store/Session.h"
#include "store/Streams.h"
#include "store/Tree.h"
#include "store/framework/StoreText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane {
namespace {

enum class Fill { Copy, KeepOld, Zero };

// Gives item a record of vid holding size stored bytes.
int put(Item* item, uint16_t vid, const uint8_t* stored, uint32_t size, Fill fill) {
    SessionImpl* s = item->session;
    ValueHandle* v = item->findValue(vid);
    if (!v && !isVid(vid))
        return QX5_INVALID_PARAMETER;
    std::vector<uint8_t> copy;
    if (v && fill == Fill::Copy && size && v->inMemory()) {
        // The caller may hand back bytes of this very value.
        const uint8_t* own = v->bytes();
        if (stored + size > own && stored < own + v->size()) {
            copy.assign(stored, stored + size);
            stored = copy.data();
        }
    }
    valuesChanged(item);
    bool isNew = !v;
    if (isNew) {
        item->values().roomForOne(s->arena());
        v = s->newValue(vid);
    } else {
        s->index.valueAboutToChange(item, vid);
    }
    try {
        // Copied bytes replace the value whole.
        uint8_t* bytes = v->resize(s->arena(), size, !(fill == Fill::Copy && size));
        if (fill == Fill::Copy && size)
            std::memcpy(bytes, stored, size);
        else if (fill == Fill::Zero && size)
            std::memset(bytes, 0, size);
    } catch (...) {  // rethrown without the new value
        if (isNew)
            s->releaseValue(v);
        throw;
    }
    v->hash = 0;
    if (isNew)
        item->values().push_back(s->arena(), v);
    s->index.valueChanged(item, vid);
    return 0;
}

int putRegion(Item* item, uint16_t vid, std::unique_ptr<FileRegion> region, uint32_t size) {
    SessionImpl* s = item->session;
    ValueHandle* v = item->findValue(vid);
    valuesChanged(item);
    bool isNew = !v;
    if (isNew) {
        item->values().roomForOne(s->arena());
        v = s->newValue(vid);
    } else {
        s->index.valueAboutToChange(item, vid);
    }
    v->setRegion(s->arena(), std::move(region), size);
    v->hash = 0;
    if (isNew)
        item->values().push_back(s->arena(), v);
    s->index.valueChanged(item, vid);
    return 0;
}

uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void writeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

bool sameRegion(const FileRegion& a, const FileRegion& b) {
    return a.narrowPath == b.narrowPath && a.widePath == b.widePath && a.start == b.start &&
           a.length == b.length;
}

bool sameBytes(SessionImpl* sa, const ValueHandle* a, SessionImpl* sb, const ValueHandle* b) {
    if (a->size() != b->size())
        return false;
    if (a->region() || b->region())
        return a->region() && b->region() && sameRegion(*a->region(), *b->region());
    if (a->inMemory() && b->inMemory())
        return a->size() == 0 || std::memcmp(a->bytes(), b->bytes(), a->size()) == 0;
    // Values left in a file are compared piecewise.
    constexpr uint32_t kChunk = 4096;
    std::vector<uint8_t> ca(kChunk), cb(kChunk);
    for (uint32_t at = 0; at < a->size(); at += kChunk) {
        uint32_t n = std::min(kChunk, a->size() - at);
        if (readStored(sa, a, at, ca.data(), n) || readStored(sb, b, at, cb.data(), n))
            return false;
        if (std::memcmp(ca.data(), cb.data(), n) != 0)
            return false;
    }
    return true;
}

} // namespace

int storeValue(Item* item, uint16_t vid, const void* data, uint32_t size) {
    const auto* in = static_cast<const uint8_t*>(data);
    VidKind kind = vidKind(vid);
    switch (kind) {
    case VidKind::ShortText:
    case VidKind::LongText: {
        uint32_t max = maxContent(kind);
        uint32_t prefix = prefixSize(kind);
        uint32_t n = 0;
        if (in) {
            if (size == 0) {
                n = uint32_t(strnlen(reinterpret_cast<const char*>(in), max));
                if (n < max)
                    ++n; // the NUL belongs to the content
            } else {
                n = std::min(size, max);
            }
        }
        std::vector<uint8_t> stored(prefix + n);
        stored[0] = uint8_t(n);
        if (prefix == 2)
            stored[1] = uint8_t(n >> 8);
        if (n)
            std::memcpy(stored.data() + prefix, in, n);
        return put(item, vid, stored.data(), uint32_t(stored.size()), Fill::Copy);
    }
    case VidKind::Data:
        return put(item, vid, in, size, in ? Fill::Copy : Fill::Zero);
    case VidKind::Fixed:
        break;
    }
    uint32_t fixed = fixedSize(vid);
    if (!in)
        return put(item, vid, nullptr, fixed, Fill::KeepOld);
    // Never more than the caller said it gave; the rest is zero.
    uint8_t stored[8] = {};
    uint32_t n = size == 0 ? fixed : std::min(size, fixed);
    if (n)
        std::memcpy(stored, in, n);
    return put(item, vid, stored, fixed, Fill::Copy);
}

int storeRaw(Item* item, uint16_t vid, const void* data, uint32_t size) {
    if (!isVid(vid))
        return QX5_INVALID_PARAMETER;
    const auto* in = static_cast<const uint8_t*>(data);
    VidKind kind = vidKind(vid);
    switch (kind) {
    case VidKind::Fixed:
        if (size != fixedSize(vid))
            return QX5_INVALID_PARAMETER;
        break;
    case VidKind::ShortText:
    case VidKind::LongText: {
        uint32_t prefix = prefixSize(kind);
        if (!in || size < prefix)
            return QX5_INVALID_PARAMETER;
        uint32_t declared = prefix == 1 ? in[0] : uint32_t(in[0]) | uint32_t(in[1]) << 8;
        if (declared + prefix != size)
            return QX5_INVALID_PARAMETER;
        break;
    }
    case VidKind::Data:
        break;
    }
    return put(item, vid, in, size, in ? Fill::Copy : Fill::Zero);
}

int storeUtf8(Item* item, uint16_t vid, const char* text) {
    if (!text)
        text = "";
    VidKind kind = vidKind(vid);
    size_t length;
    bool cut = false;
    if (isTextKind(kind)) {
        // Room for the text, its NUL and the UTF-8 mark.
        size_t limit = maxContent(kind) - 2;
        length = strnlen(text, limit + 1);
        if (length > limit) {
            length = limit;
            cut = true;
        }
    } else {
        length = std::strlen(text);
    }
    std::vector<uint8_t> content(length + 2);
    std::memcpy(content.data(), text, length);
    content[length] = 0;
    content[length + 1] = 3;
    int code = storeValue(item, vid, content.data(), uint32_t(content.size()));
    return code == 0 && cut ? QX5_SIZE_UNKNOWN : code;
}

int deleteValue(Item* item, uint16_t vid) {
    int pos = item->valuePosition(vid);
    if (pos < 0)
        return QX5_VALUE_NOT_FOUND;
    SessionImpl* s = item->session;
    valuesChanged(item);
    s->index.valueAboutToChange(item, vid);
    ValueHandle* v = item->values()[size_t(pos)];
    item->values().erase(size_t(pos));
    s->releaseValue(v);
    return 0;
}

int copyStoredValue(const ValueHandle* from, SessionImpl* fromSession, Item* target) {
    if (const FileRegion* region = from->region())
        return putRegion(target, from->vid(), std::make_unique<FileRegion>(*region), from->size());
    if (from->inMemory())
        return put(target, from->vid(), from->bytes(), from->size(), Fill::Copy);
    std::vector<uint8_t> stored(from->size());
    if (int code = readStored(fromSession, from, 0, stored.data(), from->size()))
        return code;
    return put(target, from->vid(), stored.data(), from->size(), Fill::Copy);
}

int allocData(Item* item, uint32_t size) {
    deleteValue(item, VID_DATA);
    deleteValue(item, VID_DATA_SIZE);
    uint8_t le[4];
    writeLe32(le, size);
    storeRaw(item, VID_DATA_SIZE, le, 4);
    return storeRaw(item, VID_DATA, nullptr, size);
}

int insertData(Item* item, uint32_t flags, const void* source, uint64_t length, uint64_t offset) {
    uint8_t le[4];
    writeLe32(le, uint32_t(length));
    if (flags & QX5_FILE_MEMORY) {
        storeRaw(item, VID_DATA_SIZE, le, 4);
        return storeRaw(item, VID_DATA, source, uint32_t(length));
    }
    if (flags & (QX5_FILE_NARROW_PATH | QX5_FILE_WIDE_PATH)) {
        auto region = std::make_unique<FileRegion>();
        if (flags & QX5_FILE_NARROW_PATH)
            region->narrowPath = static_cast<const char*>(source);
        else
            region->widePath = static_cast<const char16_t*>(source);
        region->start = offset;
        region->length = length;
        storeRaw(item, VID_DATA_SIZE, le, 4);
        return putRegion(item, VID_DATA, std::move(region), uint32_t(length));
    }
    return QX5_NO_REFERENCE;
}

int readStored(SessionImpl* session, const ValueHandle* value, uint64_t offset, void* buffer,
               uint32_t length) {
    if (offset + length > value->size())
        return QX5_INVALID_COUNT;
    if (length == 0)
        return 0;
    if (value->isStreamed())
        return readStreamed(session->file.get(), value, offset, buffer, length);
    // A data block still in its file region is read only by a save.
    if (!value->inMemory())
        return QX5_FILE_ERROR;
    std::memcpy(buffer, value->bytes() + offset, length);
    return 0;
}

int writeStored(SessionImpl* session, ValueHandle* value, uint64_t offset, const void* source,
                uint32_t length) {
    value->hash = 0;
    if (offset + length > value->size())
        return QX5_INSUFFICIENT_BUFFER;
    if (value->isStreamed() && !loadValue(session, value))
        return QX5_FILE_ERROR;
    if (!value->inMemory())
        return QX5_FILE_ERROR;
    if (length) {
        std::memmove(value->bytes() + offset, source, length);
        session->index.valueRewritten(value);
        if (value->vid() == VID_DATA_SIZE)
            dataSizeRewritten(session, value);
    }
    return 0;
}

uint32_t contentSizeOf(Item* item, uint16_t vid, int* code) {
    ValueHandle* v = item->findValue(vid);
    if (!v) {
        *code = QX5_VALUE_NOT_FOUND;
        return 0;
    }
    if (vid == VID_DATA) {
        ValueHandle* sizeValue = item->findValue(VID_DATA_SIZE);
        uint8_t le[4];
        if (!sizeValue || readStored(item->session, sizeValue, 0, le, 4)) {
            *code = QX5_SIZE_UNKNOWN;
            return 0;
        }
        *code = 0;
        return readLe32(le);
    }
    *code = 0;
    return v->contentSize();
}

const uint8_t* contentBytes(Item* item, const ValueHandle* value, uint32_t size, int* code) {
    if (value->region()) {
        *code = QX5_VALUE_STREAMED;
        return nullptr;
    }
    uint32_t offset = value->contentOffset();
    if (size > value->size() - std::min(offset, value->size())) {
        *code = QX5_FILE_ERROR;
        return nullptr;
    }
    *code = 0;
    if (value->inMemory())
        return value->bytes() + offset;
    // A streamed value is read into the scratch buffer and stays streamed.
    SessionImpl* s = item->session;
    s->scratch.resize(std::max<size_t>(size, 1));
    *code = readStored(s, value, offset, s->scratch.data(), size);
    return *code ? nullptr : s->scratch.data();
}

bool isUtf8Marked(const uint8_t* content, uint32_t size) {
    const void* nul = size ? std::memchr(content, 0, size) : nullptr;
    if (!nul)
        return false;
    size_t at = size_t(static_cast<const uint8_t*>(nul) - content);
    return at + 1 < size && content[at + 1] == 3;
}

std::string contentText(const uint8_t* content, uint32_t size) {
    const void* nul = size ? std::memchr(content, 0, size) : nullptr;
    size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - content) : size;
    const char* text = reinterpret_cast<const char*>(content);
    if (isUtf8Marked(content, size))
        return std::string(text, length);
    return vorn::ansiToUtf8(text, length);
}

bool isValueEqual(uint16_t vid, Item* a, Item* b) {
    ValueHandle* va = a->findValue(vid);
    ValueHandle* vb = b->findValue(vid);
    return va && vb && sameBytes(a->session, va, b->session, vb);
}

bool isValueEquivalent(uint16_t vid, Item* a, Item* b) {
    ValueHandle* va = a->findValue(vid);
    ValueHandle* vb = b->findValue(vid);
    if (!va || !vb)
        return false;
    if (sameBytes(a->session, va, b->session, vb))
        return true;
    const ValueHandle* longer = va->size() > vb->size() ? va : vb;
    const ValueHandle* shorter = longer == va ? vb : va;
    if (longer->size() != shorter->size() + 1)
        return false;
    VidKind kind = vidKind(vid);
    if (!isTextKind(kind) || vid == 2006 || vid == 2009)
        return false;
    if (!loadValue(a->session, va) || !loadValue(b->session, vb))
        return false;
    if (!longer->inMemory() || !shorter->inMemory() || longer->size() <= 1)
        return false;
    const uint8_t* l = longer->bytes();
    uint32_t n = longer->size();
    if (l[n - 2] != 0 || l[n - 1] != 3)
        return false;
    uint32_t prefix = prefixSize(kind);
    if (shorter->size() < prefix)
        return false;
    uint32_t content = shorter->size() - prefix;
    return content == 0 || std::memcmp(shorter->bytes() + prefix, l + prefix, content) == 0;
}

bool areValuesEqual(Item* a, Item* b, bool equivalent) {
    if (a->values().size() != b->values().size())
        return false;
    for (ValueHandle* v : a->values()) {
        bool same = equivalent ? isValueEquivalent(v->vid(), a, b) : isValueEqual(v->vid(), a, b);
        if (!same)
            return false;
    }
    return true;
}

} // namespace corvane
