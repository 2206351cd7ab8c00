#include "store/FileRef.h"

#include "store/framework/StoreText.h"

#include <cstring>

namespace corvane {

uint32_t firstKind(uint32_t flags) {
    for (uint32_t bit : {QX5_FILE_NARROW_PATH, QX5_FILE_WIDE_PATH, QX5_FILE_HANDLE, QX5_FILE_MEMORY})
        if (flags & bit)
            return bit;
    return 0;
}

std::string utf8PathOf(uint32_t kind, const QX5_FileRef& ref) {
    if (kind == QX5_FILE_NARROW_PATH && ref.target.narrowPath)
        return vorn::ansiToUtf8(ref.target.narrowPath, std::strlen(ref.target.narrowPath));
    if (kind == QX5_FILE_WIDE_PATH && ref.target.widePath)
        return vorn::utf16ToUtf8(ref.target.widePath, std::char_traits<char16_t>::length(ref.target.widePath));
    return {};
}

FileOptions readOptions(const QX5_FileOptionList* list) {
    FileOptions o;
    if (!list)
        return o;
    if (list->count && !list->entries) {
        o.valid = false;
        return o;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        const QX5_FileOption& e = list->entries[i];
        const QX5_FileOption** slot = e.kind == QX5_OPTION_HEADER_TEXT ? &o.header
                                      : e.kind == QX5_OPTION_PASSWORD  ? &o.password
                                      : e.kind == QX5_OPTION_ENCIPHER  ? &o.encipher
                                                                       : nullptr;
        if (!slot || *slot)
            continue;
        if (e.kind != QX5_OPTION_ENCIPHER && e.length && !e.data)
            o.valid = false;
        *slot = &e;
    }
    return o;
}

bool hasPassword(const FileOptions& o) { return o.password && o.password->length != 0; }

} // namespace corvane
