/*
 * Converts a set of option bits to and from names through one lookup table that serves both
 * directions. Archives take the number in binary form and the names in text form, so names may be
 * added, but changing a registered one makes older text archives lose that option.
 */
#include "app/core/FullScreenOptions.h"

#include "framework/core/Archive.h"

#include <wx/tokenzr.h>

#include <map>
#include <utility>

using vorn::String;

namespace full_screen {

namespace {

struct Registry {
    std::map<uint32_t, String> names;
    // Keys in lower case, so that lookups ignore case.
    std::map<String, uint32_t> bits;
};

const Registry& registry() {
    // Built once, on first use, for the whole process.
    static const Registry instance = [] {
        Registry r;
        const std::pair<uint32_t, const char*> entries[] = {
            {StatusBar, "StatusBar"}, {MenuBar, "MenuBar"}, {ToolBar, "ToolBar"}, {DockedWindows, "DockedWindows"}};
        for (const auto& [bit, name] : entries) {
            r.names[bit] = String(name);
            r.bits[String(name).Lower()] = bit;
        }
        return r;
    }();
    return instance;
}

}  // namespace

String optionName(uint32_t bit) {
    const auto& names = registry().names;
    const auto it = names.find(bit);
    return it == names.end() ? String() : it->second;
}

uint32_t optionOfName(const String& name) {
    const auto& bits = registry().bits;
    // Lowercasing here matches the keys made in registry(), so "toolbar" and "TOOLBAR" both give
    // 4.
    const auto it = bits.find(String(name).Lower());
    return it == bits.end() ? 0 : it->second;
}

String toText(uint32_t options) {
    String text;
    // Shifting the top bit out of the 32-bit value leaves 0, which ends the loop after all 32
    // bits.
    for (uint32_t bit = 1; bit != 0; bit <<= 1) {
        if (!(options & bit)) continue;
        const String name = optionName(bit);
        // Bits without a name are dropped from the text: 20 (16 + 4) is written as "ToolBar" and
        // reads back as 4.
        if (name.empty()) continue;
        if (!text.empty()) text += "|";
        text += name;
    }
    return text;
}

uint32_t fromText(const String& text) {
    uint32_t options = 0;
    wxStringTokenizer pieces(text, "|", wxTOKEN_RET_EMPTY_ALL);
    while (pieces.HasMoreTokens()) {
        wxString piece = pieces.GetNextToken();
        piece.Trim(true).Trim(false);
        // Empty or unknown pieces add 0, and repeated names set the same bit again, so
        // "ToolBar||menubar|ToolBar" gives 6.
        options |= optionOfName(piece);
    }
    return options;
}

bool archiveOptions(vorn::Archive& archive, uint32_t& options) {
    if (archive.isBinary()) {
        // Binary archives have no elements: the value stands in its place.
        vorn::Archive::transferValue(archive, options);
        return true;
    }
    vorn::ArchiveElement element(archive, L"fullscreenopt");
    if (!element) return false;
    String text;
    // The text is filled before the transfer when saving and parsed after it when loading; the one
    // transfer call serves both directions.
    if (!archive.isLoading()) text = toText(options);
    vorn::Archive::transferValue(archive, text);
    if (archive.isLoading()) options = fromText(text);
    return true;
}

}  // namespace full_screen
