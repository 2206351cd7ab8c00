#include "store/Find.h"

#include "store/Session.h"
#include "store/Values.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane {
namespace {

bool matches(Item* child, const FindQuery& q) {
    ValueHandle* v = child->findValue(q.vid);
    if (!v) {
        // Recorded, and the search goes on.
        child->session->setError(QX5_VALUE_NOT_FOUND);
        return false;
    }
    VidKind kind = v->kind();
    const auto* given = static_cast<const uint8_t*>(q.value);
    if (isTextKind(kind)) {
        int code = 0;
        uint32_t size = v->contentSize();
        const uint8_t* content = contentBytes(child, v, size, &code);
        if (!content)
            return false;
        const char* text = reinterpret_cast<const char*>(given);
        size_t givenLength = std::strlen(text);
        if (q.form == FindForm::Utf8 && !isUtf8Marked(content, size)) {
            std::string stored = contentText(content, size);
            return stored.size() == givenLength && std::memcmp(stored.data(), text, givenLength) == 0;
        }
        const void* nul = size ? std::memchr(content, 0, size) : nullptr;
        size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - content) : size;
        return length == givenLength && std::memcmp(content, text, length) == 0;
    }
    uint32_t n = fixedSize(q.vid);
    if (n == 0)
        return true;
    if (!v->inMemory() || v->size() < n)
        return false;
    uint8_t wanted[8] = {};
    if (q.form == FindForm::Raw) {
        std::memcpy(wanted, given, n);
    } else {
        // A text given for a number: its bytes and NUL, never read past them.
        const char* text = reinterpret_cast<const char*>(given);
        std::memcpy(wanted, text, std::min<size_t>(n, strnlen(text, n) + 1));
    }
    return std::memcmp(wanted, v->bytes(), n) == 0;
}

} // namespace

Item* findShallow(Item* item, const FindQuery& query) {
    ItemGroup* g = item->findGroup(query.tid);
    if (!g || g->items.empty())
        return nullptr;
    if (query.vid == 0)
        return g->items.front();
    for (Item* child : g->items)
        if (matches(child, query))
            return child;
    return nullptr;
}

Item* findDeep(Item* item, const FindQuery& query) {
    if (Item* found = findShallow(item, query))
        return found;
    // Iterative, so that a deep tree cannot exhaust the stack.
    struct Frame {
        Item* item;
        size_t group;
        size_t index;
    };
    std::vector<Frame> stack{{item, 0, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.group >= f.item->groups().size()) {
            stack.pop_back();
            continue;
        }
        ItemGroup* g = f.item->groups()[f.group];
        if (f.index >= g->items.size()) {
            ++f.group;
            f.index = 0;
            continue;
        }
        Item* child = g->items[f.index++];
        if (Item* found = findShallow(child, query))
            return found;
        stack.push_back({child, 0, 0});
    }
    return nullptr;
}

} // namespace corvane
