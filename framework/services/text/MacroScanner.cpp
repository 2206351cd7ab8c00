#include "framework/services/text/MacroScanner.h"

namespace vorn {

namespace {

std::vector<MacroMatch>& matchList() {
    static std::vector<MacroMatch> list;
    return list;
}

bool isAscii(wchar_t c) { return static_cast<uint32_t>(c) < 128; }

}  // namespace

const std::vector<MacroMatch>& macroMatches() { return matchList(); }

bool scanMacros(const wchar_t* begin, const wchar_t* end) {
    std::vector<MacroMatch>& list = matchList();
    list.clear();
    const wchar_t* p = begin;
    while (p < end) {
        if (*p == L'$' && p + 1 < end && p[1] == L'$') {
            // The first dollar sign is dropped, the second shown.
            list.push_back({p + 1, p + 2, p + 2, p + 2});
            p += 2;
            continue;
        }
        if (*p == L'$' && p + 1 < end && p[1] == L'[') {
            const wchar_t* name = p + 2;
            const wchar_t* q = name;
            while (q < end && *q != L']' && isAscii(*q)) ++q;
            if (q < end && *q == L']') {
                list.push_back({p, q + 1, name, q});
                p = q + 1;
                continue;
            }
        }
        ++p;  // plain text, whatever the character
    }
    return true;
}

bool scanMacros(const String& text) {
    const wchar_t* begin = text.wc_str();
    return scanMacros(begin, begin + text.length());
}

}  // namespace vorn
