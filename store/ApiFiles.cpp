// C interface: files, read streams, values left in the file, block
// information, hashes and LZRW1 compression.

#include "store/Api.h"
#include "store/DocumentReader.h"
#include "store/DocumentWriter.h"
#include "store/FileAccess.h"
#include "store/Hash.h"
#include "store/Lzrw1.h"
#include "store/Streams.h"
#include "store/Values.h"
#include "store/framework/StoreText.h"
#include "store/Exception.h"

#include <cstring>
#include <string>

using namespace corvane;

namespace {

} // namespace

extern "C" {

QX5_API bool QX5_isStreamed(QX5_Session* session) {
    return session && session->file != nullptr;
}

QX5_API int QX5_moveToRam(QX5_Session* session) {
    if (!session)
        return QX5_INVALID_PARAMETER;
    return record(session, guarded(session, QX5_INSUFFICIENT_BUFFER, [&] { return moveSessionToRam(session); }));
}

QX5_API int QX5_open(QX5_Session* session, const QX5_FileRef* source) {
    if (!session)
        return QX5_INVALID_PARAMETER;
    if (!source)
        return record(session, QX5_INVALID_PARAMETER);
    return record(session, openDocument(session, *source));
}

QX5_API int QX5_save(QX5_Session* session, const QX5_FileRef* target) {
    if (!session)
        return QX5_INVALID_PARAMETER;
    if (!target)
        return record(session, QX5_INVALID_PARAMETER);
    return record(session, saveDocument(session, *target));
}

QX5_API uint64_t QX5_saveSize(QX5_Session* session, const QX5_FileRef* target) {
    if (!session)
        return 0;
    QX5_FileRef none{};
    return documentSize(session, target ? *target : none);
}

QX5_API QX5_Stream* QX5_createStream(QX5_Session* session) {
    return session ? createStream(session) : nullptr;
}

QX5_API int QX5_readStream(QX5_Stream* stream, QX5_Value* value, uint32_t offsetLow,
                           uint32_t offsetHigh, void* buffer, uint32_t length) {
    if (!stream)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = stream->session;
    if (!value || (!buffer && length))
        return record(s, QX5_INVALID_PARAMETER);
    if (offsetHigh != 0 || uint64_t(offsetLow) + length > UINT32_MAX ||
        uint64_t(offsetLow) + length > value->size())
        return record(s, QX5_INVALID_COUNT);
    if (length == 0)
        return record(s, 0);
    if (value->isStreamed())
        return record(s, readStreamed(stream->context.get(), value, offsetLow, buffer, length));
    return record(s, readStored(s, value, offsetLow, buffer, length));
}

QX5_API void QX5_destroyStream(QX5_Stream* stream) {
    if (stream)
        destroyStream(stream);
}

QX5_API int QX5_getBlockInfo(QX5_Item* item, QX5_BlockInfo* info) {
    if (!item || !info)
        return QX5_INVALID_PARAMETER;
    *info = QX5_BlockInfo{};
    info->filePosition = item->isRoot() ? 0 : item->blockPosition;
    info->storedBlockSize = item->isRoot() ? 0 : item->storedBlockSize;
    try {
        uint32_t body = bodySizeOf(item);
        info->bodySize = body;
        info->blockSize = uint64_t(body) + 4;
        info->valuesHash = valuesHash(item);
        info->treeHash = treeHash(item);
    } catch (const std::exception&) {
    }
    return 0;
}

// ---- Hashes

QX5_API uint64_t QX5_getValueHash(QX5_Item* item, int vid) {
    if (!item)
        return 0;
    ValueHandle* v = item->findValue(id16(vid));
    return v ? guarded(nullptr, uint64_t(0), [&] { return valueHash(item, v); }) : 0;
}

QX5_API uint64_t QX5_getValuesHash(QX5_Item* item) {
    return item ? guarded(nullptr, uint64_t(0), [&] { return valuesHash(item); }) : 0;
}

QX5_API uint64_t QX5_getTreeHash(QX5_Item* item) {
    return item ? guarded(nullptr, uint64_t(0), [&] { return treeHash(item); }) : 0;
}

QX5_API uint64_t QX5_getTreeHashForTid(QX5_Item* item, int tid) {
    if (!item)
        return 0;
    ItemGroup* g = item->findGroup(id16(tid));
    return g ? guarded(nullptr, uint64_t(0), [&] { return groupTreeHash(g); }) : 0;
}

QX5_API uint64_t QX5_getRootHash(QX5_Session* session) {
    return session ? QX5_getTreeHash(session->root()) : 0;
}

QX5_API QX5_Value* QX5_invalidateValueHash(QX5_Item* item, int vid) {
    if (!item)
        return nullptr;
    ValueHandle* v = item->findValue(id16(vid));
    if (v)
        v->hash = 0;
    return v;
}

QX5_API uint64_t QX5_makeValueHash(int vid, const void* data, uint32_t length) {
    return makeValueHash(id16(vid), data, length);
}

QX5_API uint64_t QX5_makeValueHashUtf8(int vid, const char* text) {
    return makeValueHashUtf8(id16(vid), text);
}

QX5_API uint64_t QX5_makeValueHashUtf16(QX5_Session* session, int vid, const char16_t* text) {
    if (!isTextKind(vidKind(id16(vid))))
        return 0;
    return guarded(nullptr, uint64_t(0), [&] {
        std::string utf8 = text ? vorn::utf16ToUtf8(text, std::char_traits<char16_t>::length(text)) : std::string();
        if (session) {
            // The conversion is kept in the session's scratch buffer.
            session->scratch.assign(utf8.begin(), utf8.end());
            session->scratch.push_back(0);
        }
        return makeValueHashUtf8(id16(vid), utf8.c_str());
    });
}

// ---- LZRW1

QX5_API uint32_t QX5_compress(const void* source, void* destination, uint32_t length) {
    if (!destination || (!source && length))
        return 0;
    return lzrw1Compress(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination), length);
}

QX5_API uint32_t QX5_decompress(const void* source, void* destination, uint32_t length,
                                uint32_t capacity) {
    if (!source || (!destination && capacity))
        throw LZRW1Exception();
    return lzrw1Decompress(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(destination),
                           length, capacity);
}

} // extern "C"
