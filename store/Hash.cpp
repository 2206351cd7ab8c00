#include "store/Hash.h"

#include "store/Session.h"
#include "store/Streams.h"
#include "store/Values.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace corvane {
namespace {

constexpr uint32_t kChunk = 4096;
constexpr uint32_t kLoadBelow = kHashLoadsBelow;

struct Hasher {
    Hasher() : state(XXH64_createState()) {
        if (!state)
            throw std::bad_alloc();
        XXH64_reset(state, 0);
    }
    ~Hasher() { XXH64_freeState(state); }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    void add(const void* bytes, size_t n) { XXH64_update(state, bytes, n); }
    void add16(uint16_t v) {
        uint8_t le[2] = {uint8_t(v), uint8_t(v >> 8)};
        add(le, 2);
    }
    void add64(uint64_t v) {
        uint8_t le[8];
        for (int i = 0; i < 8; ++i)
            le[i] = uint8_t(v >> (8 * i));
        add(le, 8);
    }
    uint64_t result() const { return nonZero(XXH64_digest(state)); }
    static uint64_t nonZero(uint64_t h) { return h ? h : 1; }

    XXH64_state_t* state;
};

// The bytes a text value's hash covers: its content without a final 0x03
// that follows a 0x00, so that a UTF-8-marked text and its legacy form agree.
size_t hashedLength(const uint8_t* content, size_t n) {
    return n >= 2 && content[n - 2] == 0 && content[n - 1] == 3 ? n - 1 : n;
}

uint64_t hashContent(uint16_t vid, const uint8_t* content, size_t n) {
    if (isTextKind(vidKind(vid)))
        n = hashedLength(content, n);
    return Hasher::nonZero(XXH64(n ? content : nullptr, n, 0));
}

uint64_t hashRegion(const FileRegion& r) {
    Hasher h;
    h.add64(r.length);
    h.add64(r.start);
    h.add(r.narrowPath.data(), r.narrowPath.size());
    for (char16_t c : r.widePath)
        h.add16(uint16_t(c));
    return h.result();
}

// A large streamed value is hashed in chunks read from the file; the last
// chunk keeps the last three bytes so the text rule can look at the end.
uint64_t hashStreamed(SessionImpl* s, ValueHandle* v) {
    VidKind kind = v->kind();
    uint32_t from = prefixSize(kind);
    uint32_t end = v->size();
    bool text = isTextKind(kind);
    Hasher h;
    std::vector<uint8_t> chunk(kChunk);
    uint32_t at = from;
    while (at < end) {
        uint32_t n = std::min(kChunk, end - at);
        if (text && end - (at + n) > 0 && end - (at + n) < 3)
            n -= 3 - (end - (at + n));
        if (readStored(s, v, at, chunk.data(), n))
            return 0;
        bool last = at + n == end;
        h.add(chunk.data(), last && text ? hashedLength(chunk.data(), n) : n);
        at += n;
    }
    return h.result();
}

} // namespace

uint64_t valueHash(Item* item, ValueHandle* v) {
    if (v->hash)
        return v->hash;
    SessionImpl* s = item->session;
    uint64_t h = 0;
    if (const FileRegion* r = v->region()) {
        h = hashRegion(*r);
    } else if (v->isStreamed() && v->size() >= kLoadBelow) {
        h = hashStreamed(s, v);
    } else if (loadValue(s, v)) {
        uint32_t from = std::min(prefixSize(v->kind()), v->size());
        h = hashContent(v->vid(), v->bytes() + from, v->size() - from);
    }
    v->hash = h;
    return h;
}

uint64_t valuesHash(Item* item) {
    if (item->valuesHash)
        return item->valuesHash;
    Hasher h;
    for (ValueHandle* v : item->values()) {
        uint64_t one = valueHash(item, v);
        if (!one)
            return 0;
        h.add16(v->vid());
        h.add64(one);
    }
    return item->valuesHash = h.result();
}

uint64_t groupTreeHash(ItemGroup* g) {
    if (g->treeHash)
        return g->treeHash;
    Hasher h;
    h.add16(g->tid);
    for (Item* child : g->items) {
        uint64_t one = treeHash(child);
        if (!one)
            return 0;
        h.add64(one);
    }
    return g->treeHash = h.result();
}

uint64_t treeHash(Item* top) {
    if (top->treeHash)
        return top->treeHash;
    // Items whose hash is missing, parents before children; a cached item's
    // subtree is cached too, so the walk stops there. Worked off in reverse,
    // children come first and nothing recurses.
    std::vector<Item*> order{top};
    for (size_t i = 0; i < order.size(); ++i)
        for (ItemGroup* g : order[i]->groups())
            if (!g->treeHash)
                for (Item* child : g->items)
                    if (!child->treeHash)
                        order.push_back(child);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Item* item = *it;
        uint64_t values = valuesHash(item);
        if (!values)
            return 0;
        Hasher h;
        h.add64(values);
        for (ItemGroup* g : item->groups()) {
            uint64_t one = groupTreeHash(g);
            if (!one)
                return 0;
            h.add64(one);
        }
        item->treeHash = h.result();
    }
    return top->treeHash;
}

uint64_t makeValueHash(uint16_t vid, const void* content, uint32_t length) {
    VidKind kind = vidKind(vid);
    if (kind == VidKind::ShortText)
        length %= 256;
    else if (kind == VidKind::LongText)
        length %= 65536;
    return hashContent(vid, static_cast<const uint8_t*>(content), content ? length : 0);
}

uint64_t makeValueHashUtf8(uint16_t vid, const char* text) {
    VidKind kind = vidKind(vid);
    if (!isTextKind(kind))
        return 0;
    if (!text)
        text = "";
    size_t n = strnlen(text, maxContent(kind) - 2);
    Hasher h;
    h.add(text, n);
    uint8_t nul = 0;
    h.add(&nul, 1);
    return h.result();
}

} // namespace corvane
