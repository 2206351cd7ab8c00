/*
 * Converts UTF-8 to the program's string type one code point at a time, and splits comma-separated
 * lists in a single pass over the bytes.
 */
#include "framework/services/parsers/ParserText.h"

#include "framework/core/SourceText.h"

#include <cctype>

namespace vorn::parsers {

String utf8ToString(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        uint32_t cp = utf8Decode(p, end);
        // Surrogate values are not characters by themselves, so they must not reach the string.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
        out.push_back(static_cast<wchar_t>(cp));
    }
    return String(out);
}

std::vector<std::string> splitCommaList(std::string_view text) {
    std::vector<std::string> items;
    std::string item;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == ',') {
            items.push_back(std::move(item));
            // A moved-from string has an unspecified value, so it is emptied before the next item.
            item.clear();
        } else {
            item.push_back(c);
        }
    }
    if (!item.empty()) items.push_back(std::move(item));
    return items;
}

}  // namespace vorn::parsers
