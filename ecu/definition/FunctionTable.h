#pragma once
// A piecewise-linear (or stepped) function given by points: entries of key
// and value in ascending key order, an interpolation switch, and a rule for
// keys outside the table (an undefined value when an error text is set, else
// the error value when defined, else the nearer end). Scaled objects whose
// scaling is a table, channel scalings and the function-table editor use it.
// Shared by reference count.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorn {
class Archive;
}
namespace Corvane5 {
class Item;
}

namespace vorncom {

class FunctionTable : public vorn::RCObject {
public:
    struct Entry {
        Var key;
        Var value;
        bool operator==(const Entry& other) const { return key == other.key && value == other.value; }
    };

    std::vector<Entry> entries;
    // The value range (lowraw, highraw) and the key range (lowreal,
    // highreal); undefined until updateRanges or a stored form sets them.
    Var lowraw, highraw, lowreal, highreal;
    bool interpolate = true;
    bool isSigned = false;
    // When not empty, keys outside the table give an undefined value.
    vorn::String errorText;
    // When defined (and errorText empty), keys outside the table give it.
    Var error;

    FunctionTable() = default;
    // The entry arrays of an old definition record: n + 2 int32 numbers
    // (lowreal, highreal, then the keys) and n + 2 floats (lowraw, highraw,
    // then the values).
    FunctionTable(uint16_t count, const int32_t* numbers, const float* floats);

    // The value at the key (entries in ascending key order).
    Var lookup(const Var& key) const;
    // The key at which the function takes the value, for monotonic tables:
    // the first pair of neighbouring entries whose values enclose it,
    // interpolated (or the nearer of the two keys without interpolation);
    // values beyond the ends give the key of the nearer end; highreal for an
    // empty table.
    Var lookupInverse(const Var& value) const;

    void sort();
    void updateRanges();
    // Sorts, drops repeated entries and removes entries that lie on the line
    // through their neighbours.
    void simplify();

    // An index beyond the entries gives highreal or highraw.
    Var keyAt(uint16_t index) const;
    Var valueAt(uint16_t index) const;
    Var maxKey() const;
    Var minKey() const;
    Var maxValue() const;
    Var minValue() const;

    // The XML form (fields "lowreal", "highreal", "lowraw", "highraw",
    // "error", "interpolate", "signed", "error_text", then one "map" per
    // entry with "raw" and "real").
    void serializeXml(vorn::Archive& archive);
    // The store form: flags and error in the item, one child of type 108
    // per entry. More than 65535 entries throw vorn::narrow_cast_error
    // before the item is changed.
    void storeInto(Corvane5::Item& item) const;
    // The store form back: missing values keep their defaults, an entry's
    // key its 16-bit form when it has no typed one.
    void readFrom(const Corvane5::Item& item);
};

}  // namespace vorncom
