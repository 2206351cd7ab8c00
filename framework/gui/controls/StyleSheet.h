#pragma once
// The layout style of a window or layout item: a few named values kept as
// text (sizes with units such as 120dp, 2em or 50%, grow and shrink factors,
// spacing and padding), turned into pixels only when a layout asks, through
// a StyleContext. A sheet inherits every value it does not set from its
// parent, and is stored in layout archives as one JSONX text.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn {
class Archive;
}

namespace vorn::gui::wx {

class StyleContext;

enum class StyleKind : int32_t {
    Text = 0,    // stored as text only
    Length = 2,  // a number with an optional unit
    Factor = 3,  // a number without unit conversion
};

enum class StyleUnit : int32_t { None = 0, Dp, Px, Ch, Em, Rem, Vw, Vh, Vmin, Vmax, Percent };

// The interned name of a style value: one record per name for the life of
// the process, compared by identity.
struct StyleKey {
    std::string name;  // UTF-8
    StyleKind kind = StyleKind::Text;
    uint32_t hash = 0;  // XXH32 of the name, seed 0
    const StyleKey* next = nullptr;  // in its bucket of the registry
};

struct StyleValue {
    std::string text;  // UTF-8, exactly as set
    double number = 0.0;
    StyleUnit unit = StyleUnit::None;

    // number times the context's pixels per unit.
    double toPixels(StyleContext& context) const;
};

// Derives number and unit of a length or factor text as a sheet does when it
// stores the text: a text it cannot read leaves both as they were, and a
// number without unit keeps the unit.
void parseLength(std::string_view text, double& number, StyleUnit& unit);

class StyleSheet : public GuardedObject {
public:
    StyleSheet();
    ~StyleSheet() override;
    StyleSheet(const StyleSheet&) = delete;
    StyleSheet& operator=(const StyleSheet&) = delete;

    // The key registry: the twelve built-in keys (best_width ... padding) and
    // every name interned since. findKey gives null for an empty or unknown
    // name; internKey registers an unknown name as a Text key.
    static const StyleKey* findKey(std::string_view name);
    static const StyleKey* internKey(std::string_view name);
    static std::size_t keyCount();

    // The sheet's own entry (its text not empty), or with lookup the first
    // along the parent chain; null when there is none.
    const StyleValue* lookupOwn(const StyleKey* key) const;
    const StyleValue* lookup(const StyleKey* key) const;
    const StyleValue* lookupOwn(std::string_view name) const { return lookupOwn(findKey(name)); }
    const StyleValue* lookup(std::string_view name) const { return lookup(findKey(name)); }
    // The value shown is inherited (or empty).
    bool isInherited(const StyleKey* key) const { return lookupOwn(key) == nullptr; }

    // Each returns whether the sheet changed, and emits changed when it did.
    // A null key or an unknown name changes nothing.
    bool set(const StyleKey* key, const std::string& text);
    bool set(const StyleKey* key, const String& text);
    bool set(std::string_view name, const std::string& text) { return set(findKey(name), text); }
    // An empty text removes the entry.
    bool setOrRemove(const StyleKey* key, const std::string& text);
    bool setOrRemove(std::string_view name, const std::string& text) { return setOrRemove(findKey(name), text); }
    // pixels below 0 remove the entry; else the number as a stream writes a
    // double, and "px".
    bool setLength(std::string_view name, double pixels);
    // Not owned and not watched: the owner clears it before the parent goes.
    void setParent(StyleSheet* parent) { m_parent = parent; }
    StyleSheet* parent() const { return m_parent; }

    // The value in pixels, or the fallback when the chain has none.
    double length(StyleContext& context, std::string_view name, double fallback) const;
    // The number without conversion, or the fallback.
    double number(std::string_view name, double fallback) const;

    std::size_t size() const { return m_entries.size(); }

    // One JSONX object, one member per entry (empty ones too).
    std::string toText() const;
    // Replaces every entry by the members of the text, without emitting
    // changed. The reader's errors are thrown (vorn::parsers exceptions);
    // the members read before an error stay.
    void fromText(const char* begin, const char* end);
    void fromText(const std::string& text) { fromText(text.data(), text.data() + text.size()); }
    // The text as one string at the archive's current place; nothing is
    // written for a sheet without entries.
    void serialize(Archive& archive);

    Signal<> changed;

private:
    struct KeyHash {
        std::size_t operator()(const StyleKey* key) const { return key->hash; }
    };

    // Creates the entry when missing and stores the text; true when it
    // differs from the stored one.
    bool store(const StyleKey* key, const std::string& text);

    std::unordered_map<const StyleKey*, StyleValue, KeyHash> m_entries;
    StyleSheet* m_parent = nullptr;
};

}  // namespace vorn::gui::wx
