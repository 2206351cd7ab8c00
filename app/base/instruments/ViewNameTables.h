#pragma once
// The enumerations that views show and set by name in their property
// panels (the scope's drawing mode, a label's vertical alignment), each
// with its process-wide text table, and the enumeration policy that also
// reads a text variant by name, as scripts and layouts hand texts over.
// The texts are stored in layouts untranslated: never change one. An
// unknown text reads as the table's fallback value.

#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

// How the scope sweeps: a cursor running left to right over the old trace,
// or the newest column at the right edge with the trace scrolling left.
enum ScopeType : int { kScopeNormal = 0, kScopeScrollFromRight = 1 };

// A label's vertical text alignment (the horizontal one is UserTextAlign of
// the display modes).
enum UserTextVAlign : int { kTextVAlignTop = 0, kTextVAlignCenter = 1, kTextVAlignBottom = 2 };

namespace vorn {
template <>
EnumTable<ScopeType>& EnumRegistry<ScopeType>::instance();
template <>
EnumTable<UserTextVAlign>& EnumRegistry<UserTextVAlign>::instance();
}  // namespace vorn

// An enumeration property that takes a text variant as a name (unknown
// names giving the fallback value) and any other variant as its number.
template <class E>
struct NamedEnumPolicy : vorn::EnumPolicy<E> {
    using vorn::EnumPolicy<E>::EnumPolicy;
    vorn::Variant toVariant(E value) const { return vorn::Variant(this->toText(value)); }
    bool fromVariant(const vorn::Variant& value, E& out) const {
        if (value.type() == vorn::Variant::String || value.type() == vorn::Variant::Utf8)
            return this->parseText(value.toString(), out);
        return vorn::EnumPolicy<E>::fromVariant(value, out);
    }
};
