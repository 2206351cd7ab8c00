/*
 * Does the arithmetic of linear conversions, splits and joins the colon-separated text of a unit's
 * name, and moves attribute maps and alias lists through an archive. Each archive function serves
 * both saving and loading: isStructured chooses the form and isLoading the direction. Loading
 * replaces the old entries, except that an absent holder element leaves them as they were.
 */
#include "framework/services/units/UnitId.h"

#include "framework/core/Archive.h"

namespace vorn {

LinearTransform LinearTransform::compose(const LinearTransform& other) const {
    if (isIdentity()) return other;
    if (other.isIdentity()) return *this;
    // Substituting other into this gives factor * (other.factor * x + other.offset) + offset. With
    // 2x + 3 as this and 5x + 1 as other the result is 10x + 5; swapped operands would give 10x +
    // 16.
    return LinearTransform(factor * other.factor, factor * other.offset + offset);
}

LinearTransform LinearTransform::inverse() const {
    if (isIdentity()) return *this;
    const double f = factor == 0.0 ? 1.0 : factor;
    // Solves y = f * x + offset for x, so 2x + 3 inverts to 0.5y - 1.5.
    return LinearTransform(1.0 / f, -offset / f);
}

namespace units {

// The fields are cleared before text is read, so text must not be one of this object's own
// strings.
void UnitID::parse(const String& text) {
    unit.clear();
    quantity.clear();
    variant.clear();
    // Only the first two colons split: "length:m:us:x" gives quantity "length", unit "m" and
    // variant "us:x".
    const int first = text.indexOf(String(L":"));
    if (first < 0) {
        unit = text;
        return;
    }
    quantity = text.mid(0, first);
    const String rest = text.mid(first + 1);
    const int second = rest.indexOf(String(L":"));
    if (second < 0) {
        unit = rest;
        return;
    }
    unit = rest.mid(0, second);
    variant = rest.mid(second + 1);
}

String UnitID::toString() const {
    if (quantity.isEmpty() && variant.isEmpty()) return unit;
    // An empty quantity still writes its colon when there is a variant: ":m:us" parses back
    // correctly, while "m:us" would read as unit "us" of quantity "m".
    String text = quantity + L":" + unit;
    if (!variant.isEmpty()) text += L":" + variant;
    return text;
}

// The text of a child element; an absent element leaves the text.
static void archiveTextElement(Archive& archive, const wchar_t* name, String& text) {
    ArchiveElement element(archive, name);
    if (element.entered()) Archive::transferValue(archive, text);
}

void archiveAttributes(Archive& archive, const wchar_t* element, AttributeMap& attributes) {
    if (!archive.isStructured()) {
        unsigned int count = static_cast<unsigned int>(attributes.size());
        Archive::transferValue(archive, count);
        if (!archive.isLoading()) {
            for (auto& [key, value] : attributes) {
                String k = key;
                archive.writeValue(k);
                archive.writeValue(value);
            }
            return;
        }
        attributes.clear();
        // The count is not trusted with an allocation: entries arrive one by one.
        for (unsigned int i = 0; i < count; ++i) {
            String key;
            String value;
            archive.readValue(key);
            archive.readValue(value);
            attributes[key] = value;
        }
        return;
    }
    ArchiveElement holder(archive, element);
    if (!holder.entered()) return;
    if (!archive.isLoading()) {
        for (auto& [key, value] : attributes) {
            ArchiveElement item(archive, L"item");
            String k = key;
            String v = value;
            archiveTextElement(archive, L"key", k);
            archiveTextElement(archive, L"value", v);
        }
        return;
    }
    attributes.clear();
    ArchiveElementIterator items(archive, String(L"item"));
    while (items.next()) {
        // Fresh strings for each item, so a missing key or value child gives an empty string and
        // not the text of the item before. When a key repeats, the later value wins.
        String key;
        String value;
        archiveTextElement(archive, L"key", key);
        archiveTextElement(archive, L"value", value);
        attributes[key] = value;
    }
}

// Unlike the attribute map, the list keeps its order and duplicates, and a structured item holds
// its text directly, without key and value children.
void archiveAliases(Archive& archive, std::vector<String>& aliases) {
    if (!archive.isStructured()) {
        unsigned int count = static_cast<unsigned int>(aliases.size());
        Archive::transferValue(archive, count);
        if (!archive.isLoading()) {
            for (String& alias : aliases) archive.writeValue(alias);
            return;
        }
        aliases.clear();
        for (unsigned int i = 0; i < count; ++i) {
            String alias;
            archive.readValue(alias);
            aliases.push_back(alias);
        }
        return;
    }
    ArchiveElement holder(archive, L"aliases");
    if (!holder.entered()) return;
    if (!archive.isLoading()) {
        for (String& alias : aliases) {
            ArchiveElement item(archive, L"item");
            Archive::transferValue(archive, alias);
        }
        return;
    }
    aliases.clear();
    ArchiveElementIterator items(archive, String(L"item"));
    while (items.next()) {
        String alias;
        Archive::transferValue(archive, alias);
        aliases.push_back(alias);
    }
}

}  // namespace units
}  // namespace vorn
