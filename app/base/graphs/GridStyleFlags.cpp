/*
 * Converts style bits to layout text and back through one shared name table, and archives a style
 * in that form. The constructor fills the table on the first call of instance(), and it is const
 * from then on. Saving takes its text from text(), and loading hands the text it read to flags().
 */
#include "app/base/graphs/GridStyleFlags.h"

#include "framework/core/Archive.h"

using vorn::String;

MetaGridStyleNames::MetaGridStyleNames() {
    add(L"MetaGridStyleDisplayAxes", kMetaGridStyleDisplayAxes);
    add(L"MetaGridStyleGradient", kMetaGridStyleGradient);
    add(L"MetaGridStyleAutoSize", kMetaGridStyleAutoSize);
}

const MetaGridStyleNames& MetaGridStyleNames::instance() {
    static const MetaGridStyleNames names;
    return names;
}

void MetaGridStyleNames::add(const wchar_t* name, int value) { m_entries.push_back(Entry{String(name), value}); }

int MetaGridStyleNames::value(const String& name) const {
    for (const Entry& e : m_entries)
        if (e.name == name) return e.value;
    return 0;
}

String MetaGridStyleNames::text(int flags) const {
    String out;
    // The unsigned bit becomes 0 once shifted past the top, which ends the loop. Flags 5 give
    // "MetaGridStyleDisplayAxes|MetaGridStyleAutoSize".
    for (unsigned bit = 1; bit != 0; bit <<= 1) {
        if (!(unsigned(flags) & bit)) continue;
        for (const Entry& e : m_entries) {
            if (unsigned(e.value) != bit) continue;
            if (!out.empty()) out += L"|";
            out += e.name;
            break;
        }
    }
    return out;
}

int MetaGridStyleNames::flags(const String& text) const {
    int out = 0;
    size_t start = 0;
    const size_t length = size_t(text.length());
    // The last part has no "|" after it: end becomes length, start becomes length + 1 and the loop
    // stops. An empty part adds 0.
    while (start <= length) {
        size_t end = text.find(L'|', start);
        if (end == String::npos) end = length;
        out |= value(String(text.substr(start, end - start)).trimmed());
        start = end + 1;
    }
    return out;
}

void serializeMetaGridStyle(vorn::Archive& archive, const char* key, int& style) {
    const MetaGridStyleNames& names = MetaGridStyleNames::instance();
    String text = archive.isLoading() ? String() : names.text(style);
    const String name(key);
    if (archive.isLoading()) {
        style = 0;
        if (vorn::archiveStringAttribute(archive, name, text)) style = names.flags(text);
    } else {
        vorn::archiveStringAttribute(archive, name, text);
    }
}
