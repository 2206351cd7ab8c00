// C interface: values and value-id classification.

#include "store/Api.h"
#include "store/Streams.h"
#include "store/Values.h"
#include "store/framework/StoreText.h"

#include <cstring>
#include <string>

using namespace corvane;

namespace {

// Reads a value's content for the text getters; 0 with the code recorded when
// there is none.
bool textOf(QX5_Item* item, int vid, std::string* utf8, const uint8_t** content, uint32_t* size) {
    SessionImpl* s = item->session;
    int code = 0;
    *size = contentSizeOf(item, id16(vid), &code);
    if (code || *size == 0) {
        s->setError(code);
        return false;
    }
    *content = contentBytes(item, item->findValue(id16(vid)), *size, &code);
    if (!*content) {
        s->setError(code);
        return false;
    }
    *utf8 = contentText(*content, *size);
    return true;
}

} // namespace

extern "C" {

QX5_API int QX5_setValue(QX5_Item* item, int vid, const void* data, uint32_t size) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->setValue(h, item, vid, data, size);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return storeValue(item, id16(vid), data, size); }));
}

QX5_API uint32_t QX5_getValue(QX5_Item* item, int vid, void* buffer, uint32_t capacity) {
    if (!item)
        return 0;
    SessionImpl* s = item->session;
    int code = 0;
    uint32_t size = contentSizeOf(item, id16(vid), &code);
    if (code || size == 0) {
        s->setError(code);
        return 0;
    }
    if (!buffer || capacity < size) {
        s->setError(QX5_INSUFFICIENT_BUFFER);
        return size;
    }
    ValueHandle* v = item->findValue(id16(vid));
    // A data block may hold fewer bytes than its size value says.
    uint32_t available = v->size() - std::min(v->contentOffset(), v->size());
    uint32_t n = std::min(size, available);
    const uint8_t* content = contentBytes(item, v, n, &code);
    if (!content) {
        s->setError(code);
        return 0;
    }
    if (n)
        std::memcpy(buffer, content, n);
    s->setError(0);
    return size;
}

QX5_API uint64_t QX5_getValueSize(QX5_Item* item, int vid) {
    if (!item)
        return 0;
    int code = 0;
    uint32_t size = contentSizeOf(item, id16(vid), &code);
    item->session->setError(code);
    return size;
}

QX5_API const void* QX5_getValuePtr(QX5_Item* item, int vid) {
    if (!item)
        return nullptr;
    SessionImpl* s = item->session;
    ValueHandle* v = item->findValue(id16(vid));
    if (!v) {
        s->setError(QX5_VALUE_NOT_FOUND);
        return nullptr;
    }
    if (v->isStreamed()) {
        s->setError(QX5_VALUE_STREAMED);
        return nullptr;
    }
    s->setError(0);
    return v->region() ? nullptr : v->bytes();
}

QX5_API int QX5_deleteValue(QX5_Item* item, int vid) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->deleteValue(h, item, vid);
    return record(s, deleteValue(item, id16(vid)));
}

QX5_API uint16_t QX5_getValueList(QX5_Item* item, uint16_t* buffer, uint32_t capacity) {
    if (!item)
        return 0;
    return listIds(item->session, item->values(), [](ValueHandle* v) { return v->vid(); }, buffer, capacity);
}

QX5_API uint16_t QX5_getValueListItem(QX5_Item* item, uint32_t index) {
    if (!item)
        return 0;
    if (index >= item->values().size()) {
        item->session->setError(QX5_INVALID_PARAMETER);
        return 0;
    }
    item->session->setError(0);
    return item->values()[index]->vid();
}

QX5_API int QX5_setUtf8(QX5_Item* item, int vid, const char* text) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->setUtf8(h, item, vid, text);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return storeUtf8(item, id16(vid), text); }));
}

QX5_API int QX5_setUtf16(QX5_Item* item, int vid, const char16_t* text) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->setUtf16(h, item, vid, text);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] {
        std::string utf8 = text ? vorn::utf16ToUtf8(text, std::char_traits<char16_t>::length(text)) : std::string();
        return storeUtf8(item, id16(vid), utf8.c_str());
    }));
}

QX5_API uint32_t QX5_getUtf8(QX5_Item* item, int vid, char* buffer, uint32_t capacity) {
    if (!item)
        return 0;
    SessionImpl* s = item->session;
    return guarded(s, uint32_t(0), [&]() -> uint32_t {
        std::string text;
        const uint8_t* content;
        uint32_t size;
        if (!textOf(item, vid, &text, &content, &size))
            return 0;
        auto needed = uint32_t(text.size() + 1);
        if (!buffer || capacity < needed) {
            s->setError(QX5_INSUFFICIENT_BUFFER);
            return needed;
        }
        std::memcpy(buffer, text.c_str(), needed);
        s->setError(0);
        return needed;
    });
}

QX5_API uint32_t QX5_getUtf16(QX5_Item* item, int vid, char16_t* buffer, uint32_t capacity) {
    if (!item)
        return 0;
    SessionImpl* s = item->session;
    return guarded(s, uint32_t(0), [&]() -> uint32_t {
        std::string utf8;
        const uint8_t* content;
        uint32_t size;
        if (!textOf(item, vid, &utf8, &content, &size))
            return 0;
        std::u16string text = vorn::utf8ToUtf16(utf8);
        auto needed = uint32_t(text.size() + 1);
        if (!buffer || capacity < needed) {
            s->setError(QX5_INSUFFICIENT_BUFFER);
            return needed;
        }
        std::memcpy(buffer, text.c_str(), needed * sizeof(char16_t));
        s->setError(0);
        return needed;
    });
}

QX5_API int QX5_maybeGetUtf8(QX5_Item* item, int vid, QX5_Utf8Range* range) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (!range)
        return record(s, QX5_INVALID_PARAMETER);
    ValueHandle* v = item->findValue(id16(vid));
    if (!v)
        return record(s, QX5_VALUE_NOT_FOUND);
    if (!guarded(s, false, [&] { return loadValue(s, v); }))
        return record(s, QX5_FILE_ERROR);
    if (!v->inMemory() || v->size() == 0)
        return record(s, QX5_INSUFFICIENT_BUFFER);
    if (!isTextKind(v->kind()))
        return record(s, QX5_INVALID_COUNT);
    const auto* content = reinterpret_cast<const char*>(v->bytes() + v->contentOffset());
    uint32_t size = v->contentSize();
    if (size == 0) {
        range->begin = range->end = content;
        return record(s, QX5_NOT_UTF8);
    }
    if (!isUtf8Marked(v->bytes() + v->contentOffset(), size))
        return record(s, QX5_NOT_UTF8);
    range->begin = content;
    range->end = static_cast<const char*>(std::memchr(content, 0, size));
    return record(s, 0);
}

QX5_API int QX5_allocData(QX5_Item* item, uint32_t size, uint32_t reserved) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->allocData(h, item, size, reserved);
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER, [&] { return allocData(item, size); }));
}

QX5_API int QX5_insertData(QX5_Item* item, const QX5_FileRef* source, uint32_t offsetLow,
                           uint32_t offsetHigh) {
    if (!item)
        return QX5_INVALID_PARAMETER;
    SessionImpl* s = item->session;
    if (UndoHook* h = s->activeHook())
        return h->ops->insertData(h, item, source, offsetLow, offsetHigh);
    s->setError(0);
    if (!source)
        return record(s, QX5_INVALID_PARAMETER);
    QX5_FileRef ref = *source;
    const void* from = nullptr;
    uint64_t length = uint64_t(ref.lengthHigh) << 32 | ref.lengthLow;
    if (ref.flags & QX5_FILE_MEMORY) {
        from = ref.target.buffer;
        length = ref.lengthLow;
        if (!from && length)
            return record(s, QX5_INVALID_PARAMETER);
    } else if (ref.flags & QX5_FILE_NARROW_PATH) {
        from = ref.target.narrowPath;
    } else if (ref.flags & QX5_FILE_WIDE_PATH) {
        from = ref.target.widePath;
    } else {
        return record(s, QX5_NO_REFERENCE);
    }
    if (!from && !(ref.flags & QX5_FILE_MEMORY))
        return record(s, QX5_INVALID_PARAMETER);
    uint64_t offset = uint64_t(offsetHigh) << 32 | offsetLow;
    return record(s, guarded(s, QX5_INSUFFICIENT_BUFFER,
                             [&] { return insertData(item, ref.flags, from, length, offset); }));
}

QX5_API QX5_Value* QX5_valueHandle(QX5_Item* item, int vid) {
    if (!item)
        return nullptr;
    ValueHandle* v = item->findValue(id16(vid));
    item->session->setError(v ? 0 : QX5_VALUE_NOT_FOUND);
    return v;
}

QX5_API int QX5_readValue(QX5_Session* session, QX5_Value* value, uint32_t offsetLow,
                          uint32_t offsetHigh, void* buffer, uint32_t length) {
    (void)offsetHigh; // offsets within a value fit 32 bits
    if (!session || !value || (!buffer && length))
        return QX5_INVALID_PARAMETER;
    return readStored(session, value, offsetLow, buffer, length);
}

QX5_API int QX5_writeValue(QX5_Session* session, QX5_Value* value, uint32_t offsetLow,
                           uint32_t offsetHigh, const void* source, uint32_t length) {
    if (!session || !value)
        return QX5_INVALID_PARAMETER;
    if (UndoHook* h = session->activeHook())
        return h->ops->writeValue(h, session, value, offsetLow, offsetHigh, source, length);
    if (!source && length)
        return QX5_INVALID_PARAMETER;
    return writeStored(session, value, offsetLow, source, length);
}

QX5_API bool QX5_areValuesEqual(QX5_Item* a, QX5_Item* b) {
    return a && b && areValuesEqual(a, b, false);
}

QX5_API bool QX5_areValuesEquivalent(QX5_Item* a, QX5_Item* b) {
    return a && b && areValuesEqual(a, b, true);
}

QX5_API bool QX5_isValueEqual(int vid, QX5_Item* a, QX5_Item* b) {
    return a && b && isValueEqual(id16(vid), a, b);
}

QX5_API bool QX5_isValueEquivalent(int vid, QX5_Item* a, QX5_Item* b) {
    return a && b && isValueEquivalent(id16(vid), a, b);
}

// ---- Classification

QX5_API uint32_t QX5_vidSize(int vid, uint32_t length) {
    return vidSize(id16(vid), length);
}

QX5_API uint16_t QX5_vidType(int vid) {
    return vidType(id16(vid));
}

QX5_API bool QX5_isVariableSize(int vid) {
    return vidKind(id16(vid)) == VidKind::ShortText;
}

QX5_API bool QX5_isLongVariableSize(int vid) {
    return vidKind(id16(vid)) == VidKind::LongText;
}

QX5_API bool QX5_isQuickFind(int tid) {
    return isQuickFind(id16(tid));
}

} // extern "C"
