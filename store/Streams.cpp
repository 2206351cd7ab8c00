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
