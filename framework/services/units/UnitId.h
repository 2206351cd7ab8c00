#pragma once
// Names of units and the linear conversions between them. A unit is named by
// its quantity, its own short name and an optional variant; the units of one
// quantity convert into each other by factor-and-offset transforms kept in
// their unit records.

#include "framework/core/String.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vorn {

class Archive;

// y = factor * x + offset.
struct LinearTransform {
    double factor = 1.0;
    double offset = 0.0;

    LinearTransform() = default;
    LinearTransform(double factor, double offset) : factor(factor), offset(offset) {}

    // NaN in either field is never the identity.
    bool isIdentity() const { return factor == 1.0 && offset == 0.0; }
    double apply(double x) const { return factor * x + offset; }
    // other first, then this one.
    LinearTransform compose(const LinearTransform& other) const;
    // A zero factor inverts as if it were 1, so the result stays finite.
    LinearTransform inverse() const;
    LinearTransform composeInverse(const LinearTransform& other) const { return compose(other.inverse()); }

    friend bool operator==(const LinearTransform&, const LinearTransform&) = default;
};

namespace units {

class UnitID {
public:
    String unit;
    String quantity;
    String variant;

    UnitID() = default;
    UnitID(const String& unit, const String& quantity) : unit(unit), quantity(quantity) {}
    // The text form quantity:unit[:variant], or a bare unit.
    explicit UnitID(const String& text) { parse(text); }

    void parse(const String& text);
    String toString() const;

    friend bool operator==(const UnitID&, const UnitID&) = default;
};

using AttributeMap = std::map<String, String>;

// One unit of a quantity.
struct Unit {
    UnitID id;                  // its quantity part names the owning quantity
    String name;                // long name
    String unitText;            // the symbol shown after values
    LinearTransform transform;  // root unit -> this unit
    LinearTransform relTransform;  // the unit named by rel (or the root) -> this unit
    std::vector<String> aliases;
    String rel;                 // unit part of the base unit; empty: defined against the root
    int userDefined = 0;        // from a units file rather than the built-in table
    AttributeMap attributes;
    String description;

    Unit() = default;
    // A table row: the relative transform is the absolute one.
    Unit(const String& name, const String& unitText, const String& id, double m, double c = 0.0)
        : id(id, String()), name(name), unitText(unitText), transform(m, c), relTransform(m, c) {}
    // A row whose symbol is its identifier ("G", "rpm", "K").
    Unit(const String& name, const String& id, double m, double c) : Unit(name, id, id, m, c) {}

    // A copy with the alias list replaced (the table chains it after a
    // constructor).
    Unit withAliases(std::vector<String> newAliases) const {
        Unit copy(*this);
        copy.aliases = std::move(newAliases);
        return copy;
    }

    bool isRelative() const { return !rel.isEmpty(); }
    // A zero factor (either sign) on either side means that side is still to
    // be computed from the other; NaN is not zero.
    bool isUnresolved() const { return relTransform.factor == 0.0 || transform.factor == 0.0; }
    bool isResolved() const { return !isUnresolved(); }
    // The unit the relative transform is given against, in this unit's
    // quantity; empty for a unit defined against the root.
    UnitID relativeUnitId() const { return rel.isEmpty() ? UnitID() : UnitID(rel, id.quantity); }
};

// The archive forms of a unit's attribute map and alias list: "item" elements
// in structured archives, a count and the entries otherwise.
void archiveAttributes(Archive& archive, const wchar_t* element, AttributeMap& attributes);
void archiveAliases(Archive& archive, std::vector<String>& aliases);

}  // namespace units
}  // namespace vorn
