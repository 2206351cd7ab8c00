/*
 * Builds file extensions that carry a definition's name and version, and the wildcard patterns
 * that match them. The forms that take an identity turn its texts into strings and call the plain
 * forms, so the joining rules sit in taggedExtension alone.
 */
#include "ecu/definition/TaggedExtension.h"

#include "framework/core/TextConversion.h"

#include <vector>

namespace vorncom {

namespace {

// Removes one dot only, so "..x" becomes ".x".
vorn::String withoutLeadingDot(const vorn::String& base) { return base.StartsWith(".") ? vorn::String(base.Mid(1)) : base; }

vorn::String utf8(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

// The text itself, then with one, two, ... spaces appended while at most
// limit characters long; only the text when it is empty or holds "*".
std::vector<vorn::String> padded(const vorn::String& text, std::size_t limit) {
    std::vector<vorn::String> variants{text};
    // A "*" already matches trailing spaces, so padded forms of it would add nothing.
    if (text.empty() || text.find(L'*') != vorn::String::npos) return variants;
    for (vorn::String v = text + " "; static_cast<std::size_t>(v.length()) <= limit; v += " ") variants.push_back(v);
    return variants;
}

}  // namespace

vorn::String taggedExtension(const vorn::String& name, const vorn::String& version, const vorn::String& base) {
    const vorn::String b = withoutLeadingDot(base);
    // With neither tag the base stands alone. Otherwise "RX36", "3.10" and ".ZolTune" give
    // "RX36.3.10.ZolTune", and without the name "3.10.ZolTune".
    if (name.empty() && version.empty()) return b;
    vorn::String result;
    if (!name.empty()) result += name + ".";
    if (!version.empty()) result += version + ".";
    return result + b;
}

vorn::String taggedExtensionFor(const EcuIdentity& identity, const vorn::String& base) {
    return taggedExtension(utf8(identity.name()), utf8(identity.version()), base);
}

vorn::String taggedWildcard(const vorn::String& name, const vorn::String& version, const vorn::String& base,
                            bool variants) {
    if (base.find(L';') != vorn::String::npos) {
        vorn::String result;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = base.find(';', start);
            const vorn::String part = base.substr(start, end == vorn::String::npos ? vorn::String::npos : end - start);
            // Each part becomes its own pattern, without padded forms whatever variants says: base
            // "a;.b" gives "*.RX36.3.10.a;*.RX36.3.10.b".
            result += taggedWildcard(name, version, part, false);
            if (end == vorn::String::npos) break;
            result += ";";
            start = end + 1;
        }
        return result;
    }
    const vorn::String b = withoutLeadingDot(base);
    // Tags that restrict nothing shrink to "*." and the base; a name "*" with a real version keeps
    // both tags.
    if ((name == "*" && (version == "*" || version.empty())) || (name.empty() && version.empty())) return "*." + b;
    if (!variants) return "*." + taggedExtension(name, version, b);
    vorn::String result;
    // "3.10" has 2 forms within 5 characters and "RX36" has 5 within 8, which makes 10 patterns,
    // the unpadded pair first. A text already at its limit or longer gives only itself.
    for (const vorn::String& v : padded(version, 5)) {
        for (const vorn::String& n : padded(name, 8)) {
            if (!result.empty()) result += ";";
            result += "*." + taggedExtension(n, v, b);
        }
    }
    return result;
}

vorn::String taggedWildcardFor(const EcuIdentity& identity, const vorn::String& base) {
    return taggedWildcard(utf8(identity.name()), utf8(identity.version()), base, false);
}

}  // namespace vorncom
