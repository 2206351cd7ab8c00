#include "store/Streams.h"

#include "store/FileAccess.h"
#include "store/Session.h"
#include "store/Exception.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace corvane {

int readStreamed(FileContext* file, const ValueHandle* value, uint64_t offset, void* buffer,
                 uint32_t length) {
    if (!file)
        return QX5_FILE_ERROR;
    try {
        file->read(uint64_t(value->fileOffset()) + offset, buffer, length);
        return 0;
    } catch (const std::exception&) {
        return QX5_FILE_ERROR;
    }
}

bool loadValue(SessionImpl* session, ValueHandle* value) {
    if (!value->isStreamed())
        return true;
    // Read aside first: on a failure the value stays streamed.
    std::vector<uint8_t> bytes(value->size());
    if (readStreamed(session->file.get(), value, 0, bytes.data(), value->size()))
        return false;
    uint8_t* to = value->resize(session->arena(), value->size());
    if (!bytes.empty())
        std::memcpy(to, bytes.data(), bytes.size());
    return true;
}

void loadValuesTogether(SessionImpl* session, std::vector<ValueHandle*> values) {
    FileContext* file = session->file.get();
    if (!file || file->cipher())
        return;
    values.erase(std::remove_if(values.begin(), values.end(), [](const ValueHandle* v) { return !v->isStreamed(); }),
                 values.end());
    std::sort(values.begin(), values.end(),
              [](const ValueHandle* a, const ValueHandle* b) { return a->fileOffset() < b->fileOffset(); });
    constexpr uint64_t kPiece = 1 << 16;
    constexpr uint64_t kGap = 1 << 12; // more between two values and they are read apart
    std::vector<uint8_t> piece;
    for (size_t first = 0; first < values.size();) {
        const uint64_t start = uint64_t(values[first]->fileOffset());
        uint64_t end = start + values[first]->size();
        size_t last = first + 1;
        for (; last < values.size(); ++last) {
            const uint64_t at = uint64_t(values[last]->fileOffset());
            const uint64_t to = std::max(end, at + values[last]->size());
            if (at > end + kGap || to - start > kPiece)
                break;
            end = to;
        }
        // A value on its own is left to its own load.
        if (last - first > 1) {
            piece.resize(size_t(end - start));
            bool read = true;
            try {
                file->read(start, piece.data(), piece.size());
            } catch (const std::exception&) {
                read = false;
            }
            for (size_t k = first; read && k < last; ++k) {
                ValueHandle* v = values[k];
                const size_t at = size_t(uint64_t(v->fileOffset()) - start);
                const uint32_t size = v->size();
                uint8_t* to = v->resize(session->arena(), size);
                if (size)
                    std::memcpy(to, piece.data() + at, size);
            }
        }
        first = last;
    }
}

bool loadSubtree(Item* top) {
    SessionImpl* s = top->session;
    std::vector<Item*> work{top};
    bool ok = true;
    while (!work.empty()) {
        Item* item = work.back();
        work.pop_back();
        for (ValueHandle* v : item->values())
            ok = loadValue(s, v) && ok;
        // Reversed, so that children come off the stack in list order.
        for (auto g = item->groups().rbegin(); g != item->groups().rend(); ++g)
            for (auto i = (*g)->items.rbegin(); i != (*g)->items.rend(); ++i)
                work.push_back(*i);
    }
    return ok;
}

void forEachOwnedItem(SessionImpl* session, const std::function<void(Item*)>& visit) {
    std::vector<Item*> work{session->root()};
    while (!work.empty()) {
        Item* item = work.back();
        work.pop_back();
        visit(item);
        for (const PtrArray<ItemGroup>* groups : {&std::as_const(item->groups()), &item->spareGroups()})
            for (ItemGroup* g : *groups) {
                work.insert(work.end(), g->items.begin(), g->items.end());
                work.insert(work.end(), g->detached.begin(), g->detached.end());
            }
    }
}

int moveSessionToRam(SessionImpl* session) {
    if (!session->file)
        return 0;
    bool ok = true;
    forEachOwnedItem(session, [&](Item* item) {
        for (ValueHandle* v : item->values())
            ok = loadValue(session, v) && ok;
    });
    if (!ok)
        return QX5_FILE_ERROR;
    session->closeFile();
    return 0;
}

StreamHandle* createStream(SessionImpl* session) {
    if (!session->file)
        return nullptr;
    try {
        auto stream = std::make_unique<StreamHandle>(session);
        stream->context = session->file->duplicate();
        session->streams.push_back(stream.get());
        return stream.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void destroyStream(StreamHandle* stream) {
    auto& list = stream->session->streams;
    list.erase(std::remove(list.begin(), list.end(), stream), list.end());
    delete stream;
}

void renewStreams(SessionImpl* session) {
    for (StreamHandle* stream : session->streams) {
        try {
            stream->context = session->file ? session->file->duplicate() : nullptr;
        } catch (const std::exception&) {
            stream->context.reset();
        }
    }
}

} // namespace corvane
