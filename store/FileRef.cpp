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
                                      : e.kind == QX5_OPTION_REGION    ? &o.region
                                                                       : nullptr;
        if (!slot || *slot)
            continue;
        if (e.kind != QX5_OPTION_ENCIPHER && e.length && !e.data)
            o.valid = false;
        if (e.kind == QX5_OPTION_REGION && (e.length != 16 || !e.data))
            o.valid = false;
        *slot = &e;
    }
    return o;
}

void regionOf(const QX5_FileOption& region, uint64_t* offset, uint64_t* length) {
    const auto* bytes = static_cast<const uint8_t*>(region.data);
    uint64_t words[2] = {0, 0};
    for (int w = 0; w < 2; ++w)
        for (int i = 7; i >= 0; --i)
            words[w] = words[w] << 8 | bytes[8 * w + i];
    *offset = words[0];
    *length = words[1];
}

bool hasPassword(const FileOptions& o) { return o.password && o.password->length != 0; }

} // namespace corvane
