/*
 * Stores style values as text under interned keys and resolves them from a sheet up through its
 * parents. Storing a Length or Factor text also parses its number and unit, so that a layout
 * request merely multiplies by the context's factor. The set functions emit changed after a real
 * change, whereas fromText and a loading serialize replace the entries silently. Keys come from
 * one registry shared by all sheets, which is why the entry maps can hash and compare pointers
 * without touching the names.
 */
#include "framework/gui/controls/StyleSheet.h"

#include "framework/core/Archive.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/StyleContext.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/services/parsers/ParserText.h"
#include "framework/services/parsers/SourceInput.h"

#include <xxhash.h>

#include <array>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <locale>
#include <memory>
#include <sstream>
#include <vector>

namespace vorn::gui::wx {

namespace {

// The process-wide key registry: a fixed table of chains, a new key at the
// head of its chain; keys live until the process ends.
class KeyRegistry {
public:
    // Must stay a power of two: hash & (kBuckets - 1) picks the bucket from the low bits, here the
    // lowest ten.
    static constexpr std::size_t kBuckets = 1024;

    // A name gets a numeric kind only through this table. Names interned later are Text, and their
    // number stays 0.
    KeyRegistry() {
        static const std::pair<const char*, StyleKind> builtIn[] = {
            {"best_width", StyleKind::Length},      {"best_height", StyleKind::Length},
            {"min_width", StyleKind::Length},       {"min_height", StyleKind::Length},
            {"max_width", StyleKind::Length},       {"max_height", StyleKind::Length},
            {"layout_grow_x", StyleKind::Factor},   {"layout_shrink_x", StyleKind::Factor},
            {"layout_grow_y", StyleKind::Factor},   {"layout_shrink_y", StyleKind::Factor},
            {"layout_spacing", StyleKind::Length},  {"padding", StyleKind::Length},
        };
        for (const auto& [name, kind] : builtIn) add(name, kind, hashOf(name));
    }

    static uint32_t hashOf(std::string_view name) { return XXH32(name.data(), name.size(), 0); }

    const StyleKey* find(std::string_view name, uint32_t hash) const {
        for (const StyleKey* key = m_buckets[hash & (kBuckets - 1)]; key; key = key->next)
            if (key->hash == hash && key->name == name) return key;
        return nullptr;
    }

    // Does not look for duplicates; the caller must have searched first. A second record for one
    // name would break comparison by pointer.
    const StyleKey* add(std::string_view name, StyleKind kind, uint32_t hash) {
        auto key = std::make_unique<StyleKey>();
        key->name.assign(name);
        key->kind = kind;
        key->hash = hash;
        // A reference to the bucket's slot, so assigning head links the new key in. It is also
        // what gets returned, since key is null after the move.
        const StyleKey*& head = m_buckets[hash & (kBuckets - 1)];
        key->next = head;
        head = key.get();
        // The vector holds pointers, so its growth does not move the keys and the StyleKey
        // addresses kept by sheets stay valid.
        m_keys.push_back(std::move(key));
        return head;
    }

    std::size_t count() const { return m_keys.size(); }

private:
    std::array<const StyleKey*, kBuckets> m_buckets{};
    std::vector<std::unique_ptr<StyleKey>> m_keys;
};

KeyRegistry& registry() {
    static KeyRegistry instance;  // thread-safe on first use
    return instance;
}

constexpr std::pair<std::string_view, StyleUnit> kUnitSuffixes[] = {
    {"dp", StyleUnit::Dp},   {"px", StyleUnit::Px},   {"ch", StyleUnit::Ch},
    {"em", StyleUnit::Em},   {"rem", StyleUnit::Rem}, {"vw", StyleUnit::Vw},
    {"vh", StyleUnit::Vh},   {"vmin", StyleUnit::Vmin}, {"vmax", StyleUnit::Vmax},
    {"%", StyleUnit::Percent},
};

// The cast through unsigned char keeps bytes above 0x7F from turning into negative values when
// widened.
bool isSpaceByte(char c) { return std::iswspace(static_cast<wint_t>(static_cast<unsigned char>(c))) != 0; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpaceByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpaceByte(text.back())) text.remove_suffix(1);
    return text;
}

// A comma belongs to the number part although the C locale stops at it: "1,5px" splits into "1,5"
// and "px" and is read as 1 px.
bool isNumberPart(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; }

// strtod in the C locale, whatever locale the program runs in: a decimal
// point is always ".".
bool readNumber(std::string_view text, double& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char buffer[64];
    // strtod needs a terminated string, which a string_view does not promise; the copy takes at
    // most 63 characters and ignores the rest.
    const std::size_t n = std::min<std::size_t>(text.size(), 63);
    text.copy(buffer, n);
    buffer[n] = '\0';
    char* end = buffer;
    const double value = strtod_l(buffer, &end, cLocale);
    if (end == buffer) return false;
    number = value;
    return true;
}

// Keeps the archive's whitespace mode while the sheet's text passes.
class WhitespaceModeOff {
public:
    explicit WhitespaceModeOff(Archive& archive) : m_archive(archive), m_saved(archive.encodeWhitespace()) {
        m_archive.setEncodeWhitespace(false);
    }
    // Restoring in the destructor also covers a read or write that throws.
    ~WhitespaceModeOff() { m_archive.setEncodeWhitespace(m_saved); }
    WhitespaceModeOff(const WhitespaceModeOff&) = delete;
    WhitespaceModeOff& operator=(const WhitespaceModeOff&) = delete;

private:
    Archive& m_archive;
    bool m_saved;
};

// A string, a number or another scalar (not a container).
bool acceptScalar(parsers::JsonxParser& reader) {
    namespace jx = parsers::lang_jsonx;
    for (jx::Symbol symbol : {jx::StringLiteral, jx::Identifier, jx::IntegerLiteral, jx::DoubleLiteral, jx::True,
                              jx::False, jx::Null})
        if (reader.acceptValue(symbol)) return true;
    return false;
}

}  // namespace

// Splits behind the last digit, point or comma: "12.5 dp" gives "12.5" and "dp". A sign or
// exponent stays with the number, as in "-5px" or "1e+06px". Suffixes must match exactly, so
// "12pt" and "12PX" change nothing.
void parseLength(std::string_view text, double& number, StyleUnit& unit) {
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    text = trimmed(text);
    if (text.empty()) return;
    std::size_t split = text.size();
    while (split > 0 && !isNumberPart(text[split - 1])) --split;
    const std::string_view numberPart = trimmed(text.substr(0, split));
    const std::string_view suffix = trimmed(text.substr(split));
    if (numberPart.empty()) return;
    double value = 0.0;
    if (!readNumber(numberPart, value)) return;
    // The unit is left alone here: an entry changed from "2em" to "3" now means 3 em.
    if (suffix.empty()) {
        number = value;
        return;
    }
    for (const auto& [name, suffixUnit] : kUnitSuffixes) {
        if (suffix == name) {
            number = value;
            unit = suffixUnit;
            return;
        }
    }
}

double StyleValue::toPixels(StyleContext& context) const { return number * context.factor(unit); }

StyleSheet::StyleSheet() = default;
StyleSheet::~StyleSheet() = default;

const StyleKey* StyleSheet::findKey(std::string_view name) {
    if (name.empty()) return nullptr;
    return registry().find(name, KeyRegistry::hashOf(name));
}

// Hashes once for both the search and the insertion, and searches first as add requires.
const StyleKey* StyleSheet::internKey(std::string_view name) {
    KeyRegistry& keys = registry();
    const uint32_t hash = KeyRegistry::hashOf(name);
    if (const StyleKey* key = keys.find(name, hash)) return key;
    return keys.add(name, StyleKind::Text, hash);
}

std::size_t StyleSheet::keyCount() { return registry().count(); }

// An empty text counts as no entry, which lets a reset value fall through to the parent. The
// returned pointer goes into the map: it survives the insertion of other keys, but not the removal
// of this entry or a fromText.
const StyleValue* StyleSheet::lookupOwn(const StyleKey* key) const {
    if (!key) return nullptr;
    const auto it = m_entries.find(key);
    return it != m_entries.end() && !it->second.text.empty() ? &it->second : nullptr;
}

const StyleValue* StyleSheet::lookup(const StyleKey* key) const {
    // A sheet never is its own ancestor; the bound only stops a broken chain.
    std::size_t depth = 0;
    for (const StyleSheet* sheet = this; sheet && depth < 1000; sheet = sheet->m_parent, ++depth)
        if (const StyleValue* value = sheet->lookupOwn(key)) return value;
    return nullptr;
}

// The key must not be null; callers check it. A new entry starts with an empty text, so storing an
// empty text under a missing key leaves an empty entry and reports no change.
bool StyleSheet::store(const StyleKey* key, const std::string& text) {
    StyleValue& value = m_entries[key];
    if (value.text == text) return false;
    value.text = text;
    // The old number and unit are passed in and survive an unreadable text: after "10px", storing
    // "auto" still leaves 10 and Px.
    if (key->kind == StyleKind::Length || key->kind == StyleKind::Factor) parseLength(text, value.number, value.unit);
    return true;
}

bool StyleSheet::set(const StyleKey* key, const std::string& text) {
    if (!key || !store(key, text)) return false;
    // Emitted after the store, so listeners that look the value up see the new one.
    changed();
    return true;
}

bool StyleSheet::set(const StyleKey* key, const String& text) { return set(key, toUtf8(text)); }

bool StyleSheet::setOrRemove(const StyleKey* key, const std::string& text) {
    if (!key) return false;
    if (!text.empty()) return set(key, text);
    // Unlike set with an empty text, this takes the entry out of size() and toText(). Erasing an
    // entry whose text was already empty counts as a change too.
    if (m_entries.erase(key) == 0) return false;
    changed();
    return true;
}

// Zero is a value, not a removal: it stores "0px" and hides the parent's entry. The stream's
// default six significant digits apply, so 1234.567 becomes "1234.57px".
bool StyleSheet::setLength(std::string_view name, double pixels) {
    if (pixels < 0) return setOrRemove(name, std::string());
    std::wostringstream out;
    // Without the classic locale, a global one with digit grouping could write "1,234", which
    // readNumber would take as 1.
    out.imbue(std::locale::classic());
    out << pixels;
    return set(name, toUtf8(String(out.str())) + "px");
}

// An unknown name ends at the fallback as well, because findKey gives null and no sheet has an
// entry for a null key.
double StyleSheet::length(StyleContext& context, std::string_view name, double fallback) const {
    const StyleValue* value = lookup(name);
    return value ? value->toPixels(context) : fallback;
}

// Ignores the unit: "50%" gives 50. A Text key gives 0, as its text is never parsed.
double StyleSheet::number(std::string_view name, double fallback) const {
    const StyleValue* value = lookup(name);
    return value ? value->number : fallback;
}

// Members follow the hash map's iteration order, so sheets with equal entries may produce
// differently ordered texts. Number and unit are not written; loading derives them again.
std::string StyleSheet::toText() const {
    JsonObject object;
    for (const auto& [key, value] : m_entries) object.append(key->name, JsonValue(value.text));
    std::string text;
    JsonValueWriter::jsonx(4).write(object, text);
    while (!text.empty() && isSpaceByte(text.back())) text.pop_back();
    return text;
}

void StyleSheet::fromText(const char* begin, const char* end) {
    // Cleared before parsing, so a null or empty text results in an empty sheet.
    m_entries.clear();
    if (!begin || begin == end) return;
    // A text of its own, named as the first text of an input is (source0),
    // read without a reporter: every error is thrown.
    parsers::SourceInput input;
    const std::shared_ptr<parsers::SourceFile> file = input.addText(std::string(begin, end));
    parsers::JsonxParser reader(file->begin(), file->end(), nullptr, parsers::utf8ToString(file->name()));
    reader.start();
    reader.expectBeginObject();
    while (!reader.endObject()) {
        reader.expectKey();
        // Copied because reader.item() is read again below, then for the value.
        const std::string name = reader.item().text;
        if (!acceptScalar(reader)) {
            reader.reportErrorAtCurrent(parsers::kSyntaxError, "Expected a value");  // throws
            return;
        }
        // internKey keeps names the registry does not know, so they survive loading and saving. If
        // a name occurs twice, the later member wins.
        store(internKey(name), reader.item().text);
    }
}

void StyleSheet::serialize(Archive& archive) {
    const bool loading = archive.isLoading();
    if (!loading && m_entries.empty()) return;
    std::string text = loading ? std::string() : toText();
    {
        WhitespaceModeOff mode(archive);
        if (loading)
            archive.readUtf8(text);
        else
            archive.writeUtf8(text);
    }
    // Parsed after the block has ended, with the archive's whitespace mode already restored.
    if (loading) fromText(text);
}

}  // namespace vorn::gui::wx
