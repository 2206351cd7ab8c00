#pragma once
// The value records of the in-memory CAN database (DBC) model: attribute
// values and definitions, the attribute list of a database object and the
// description of one signal. All texts are narrow.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qvcore {

struct CanDbAttributeValue {
    enum Kind : int32_t { Integer = 0, Float = 1, Text = 2 };

    explicit CanDbAttributeValue(int32_t kind = Integer) : kind(kind) {}
    explicit CanDbAttributeValue(int64_t value) : kind(Integer) { setInteger(value); }
    explicit CanDbAttributeValue(std::string value) : kind(Text), text(std::move(value)) {}

    int64_t integer() const;
    double real() const;
    void setInteger(int64_t value);
    void setReal(double value);

    int32_t kind;
    std::string text;
    uint8_t number[8] = {};  // a 64-bit integer (kind 0) or a double (kind 1)
};

struct CanDbAttributeDefinition {
    CanDbAttributeDefinition(int32_t objectKind, std::string name, int32_t valueKind)
        : name(std::move(name)), objectKind(objectKind), defaultValue(valueKind), rangeKind(valueKind) {}
    // The range as the two raw 8-byte words given.
    CanDbAttributeDefinition(int32_t objectKind, std::string name, int32_t valueKind, uint64_t minimumWord,
                             uint64_t maximumWord)
        : CanDbAttributeDefinition(objectKind, std::move(name), valueKind) {
        minimum = minimumWord;
        maximum = maximumWord;
    }

    std::string name;
    int32_t objectKind;
    CanDbAttributeValue defaultValue;
    int32_t rangeKind;
    uint64_t minimum = 0;
    uint64_t maximum = 0;
    std::vector<std::string> enumValues;  // only for enumeration definitions
};

// The attributes a database object carries; the definitions belong to the
// database, the values to the list. The first few entries are held in the
// list itself: a database of many signals, each with a handful of
// attributes, then makes no allocation of its own for each signal's list.
class CanDbAttributeList {
public:
    struct Entry {
        const CanDbAttributeDefinition* definition = nullptr;
        CanDbAttributeValue value;
    };

    // Replaces the value of the definition's entry, or appends one.
    void set(const CanDbAttributeDefinition* definition, const CanDbAttributeValue& value);
    // The same, taking the value over (its text is not copied).
    void set(const CanDbAttributeDefinition* definition, CanDbAttributeValue&& value);
    // The value of the definition's entry, appended (an integer 0) when
    // there is none, to be filled in place.
    CanDbAttributeValue& valueFor(const CanDbAttributeDefinition* definition);
    // Room for this many entries, so that filling a new list moves none.
    void reserve(std::size_t count);
    // The value of the first entry whose definition has exactly this name.
    std::optional<CanDbAttributeValue> find(const std::string& name) const;
    // A boolean attribute: a non-zero number or the text "1" or "true" (any
    // case); false when the attribute is missing.
    bool flag(const std::string& name) const;
    // In the order they were first set.
    std::span<const Entry> entries() const {
        return m_spilled ? std::span<const Entry>(m_more) : std::span<const Entry>(m_inline.data(), m_count);
    }

private:
    static constexpr std::size_t kInline = 5;
    Entry* findEntry(const CanDbAttributeDefinition* definition);
    // A new last entry for the definition, its value still to be given.
    Entry& append(const CanDbAttributeDefinition* definition);
    // Moves the entries held in place to the vector, with room for count.
    void spill(std::size_t count);

    std::array<Entry, kInline> m_inline;
    std::size_t m_count = 0;  // entries in m_inline while not spilled
    bool m_spilled = false;   // the entries are in m_more
    std::vector<Entry> m_more;
};

struct CanDbSignal {
    enum Flags : uint8_t { BigEndian = 0x1, Signed = 0x2 };
    enum ValueType : uint8_t { IntegerValue = 0, FloatValue = 1, DoubleValue = 2 };

    std::string name;
    uint16_t startBit = 0;
    uint16_t length = 0;
    uint8_t flags : 4 = 0;  // bits 2 and 3 are kept as they come
    uint8_t valueType = IntegerValue;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    int32_t reserved = 0;
    std::string unit;
    std::string comment;
    std::vector<std::string> receivers;
    std::vector<std::pair<int32_t, std::string>> extras;
    std::map<int64_t, std::string> valueDescriptions;

    bool isBigEndian() const { return (flags & BigEndian) != 0; }
    bool isSigned() const { return (flags & Signed) != 0; }
};

}  // namespace qvcore
