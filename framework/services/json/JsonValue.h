#pragma once
// JSON documents held in memory, and their writer (compact or indented).
// Strings and keys are UTF-8 bytes. The documents are read by the JSONX
// parser (JsonxParser.h).

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

namespace parsers {
struct ErrorRecord;
}

// The exceptions of the JSON tree; not logged.
class JsonException : public std::runtime_error {
public:
    explicit JsonException(const char* what) : std::runtime_error(what) {}
};
class JsonInvalidType : public JsonException {
public:
    JsonInvalidType() : JsonException("JsonInvalidType") {}
};
class JsonUnhandledType : public JsonException {
public:
    JsonUnhandledType() : JsonException("JsonUnhandledType") {}
};
class JsonUnhandledValueType : public JsonException {
public:
    JsonUnhandledValueType() : JsonException("JsonUnhandledValueType") {}
};

class JsonValue;
class JsonObject;
using JsonArray = std::vector<JsonValue>;

class JsonValue {
public:
    enum Kind : int32_t { None = 0, Null = 1, Bool = 2, Number = 3, String = 4, Array = 5, Object = 6 };
    enum NumberKind : int32_t { DoubleNumber = 0, SignedNumber = 1, UnsignedNumber = 2 };

    JsonValue() = default;
    // An empty value of the kind; kinds outside the table throw JsonUnhandledType.
    explicit JsonValue(Kind kind);
    JsonValue(bool value) : m_kind(Bool) { m_bool = value; }
    JsonValue(double value) : m_kind(Number), m_numberKind(DoubleNumber), m_double(value) {}
    JsonValue(int64_t value) : m_kind(Number), m_numberKind(SignedNumber), m_int(value) {}
    JsonValue(uint64_t value) : m_kind(Number), m_numberKind(UnsignedNumber), m_uint(value) {}
    JsonValue(const std::string& utf8) : m_kind(String) { new (m_storage) std::string(utf8); }
    JsonValue(std::string&& utf8) noexcept : m_kind(String) { new (m_storage) std::string(std::move(utf8)); }
    JsonValue(const JsonObject& object);
    // A pointer would otherwise turn into a bool.
    template <class T>
    JsonValue(const T*) = delete;

    // Copies do not carry the source offset; moves do, so that offsets survive
    // the growth of the arrays and objects holding the values. A move leaves
    // the source of kind None.
    JsonValue(const JsonValue& other);
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other);
    [[gnu::always_inline]] inline JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue() {
        if (hasPayload()) release();
    }

    Kind kind() const { return m_kind; }
    NumberKind numberKind() const { return m_numberKind; }

    void setString(const std::string& utf8);
    void setBool(bool value);
    void makeArray();
    void makeObject();

    // Throw JsonInvalidType for any other kind.
    JsonObject& asObject();
    const JsonObject& asObject() const;
    JsonArray& asArray();
    const JsonArray& asArray() const;
    bool asBool() const;
    const std::string& asString() const;
    // Any number, converted.
    double asDouble() const;
    int64_t asInt64() const;
    uint64_t asUInt64() const;

    // Makes the value an empty object first when it is not one.
    JsonObject& objectMembers();

    // A short text: "" for none, "null", "true"/"false", the number, the
    // string itself, "array" or "object".
    std::string toString() const;

    bool operator==(const JsonValue& other) const;
    bool operator!=(const JsonValue& other) const { return !(*this == other); }

    // Reads a JSON or JSONX text into value; errors are returned, never
    // thrown, and value is set only when the report's code is 0.
    static parsers::ErrorRecord parse(std::string_view text, JsonValue& value);

    // Byte offset of the value's token in the text it was read from.
    std::size_t offset = 0;

private:
    bool hasPayload() const { return m_kind == String || m_kind == Array || m_kind == Object; }
    void release();
    void copyFrom(const JsonValue& other);
    // Inline, with the moves: trees move values often.
    [[gnu::always_inline]] inline void takeFrom(JsonValue& other) noexcept;
    // The payloads live in the value itself, so that a string, an array or
    // an object costs no block of its own beyond its contents.
    std::string& text() { return *std::launder(reinterpret_cast<std::string*>(m_storage)); }
    const std::string& text() const { return *std::launder(reinterpret_cast<const std::string*>(m_storage)); }
    JsonArray& elements() { return *std::launder(reinterpret_cast<JsonArray*>(m_storage)); }
    const JsonArray& elements() const { return *std::launder(reinterpret_cast<const JsonArray*>(m_storage)); }
    inline JsonObject& members();
    inline const JsonObject& members() const;

    static constexpr std::size_t kStorageSize = sizeof(std::string) > sizeof(std::vector<int>) ? sizeof(std::string) : sizeof(std::vector<int>);

    Kind m_kind = None;
    NumberKind m_numberKind = DoubleNumber;
    union {
        bool m_bool;
        double m_double;
        int64_t m_int;
        uint64_t m_uint = 0;
        alignas(std::string) unsigned char m_storage[kStorageSize];
    };
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

// Members in insertion order; a key may occur twice, look-ups find the first.
class JsonObject : public std::vector<JsonMember> {
public:
    using std::vector<JsonMember>::vector;

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    // Appends even when the key exists; returns the new member's value.
    JsonValue& append(const std::string& key, JsonValue value);
    // The first member's value, or a null member appended under the key.
    JsonValue& member(const std::string& key);
    // The first member's payload when it has that kind, else null.
    const JsonObject* findObject(std::string_view key) const;
    const JsonArray* findArray(std::string_view key) const;
    const std::string* findString(std::string_view key) const;
};

static_assert(sizeof(JsonObject) == sizeof(std::vector<int>) && alignof(JsonObject) <= alignof(std::string) &&
              alignof(JsonArray) <= alignof(std::string));

inline JsonObject& JsonValue::members() { return *std::launder(reinterpret_cast<JsonObject*>(m_storage)); }
inline const JsonObject& JsonValue::members() const { return *std::launder(reinterpret_cast<const JsonObject*>(m_storage)); }

[[gnu::always_inline]] inline void JsonValue::takeFrom(JsonValue& other) noexcept {
    m_kind = other.m_kind;
    m_numberKind = other.m_numberKind;
    switch (m_kind) {
    case String:
        new (m_storage) std::string(std::move(other.text()));
        other.text().~basic_string();
        break;
    case Array:
        new (m_storage) JsonArray(std::move(other.elements()));
        other.elements().~JsonArray();
        break;
    case Object:
        new (m_storage) JsonObject(std::move(other.members()));
        other.members().~JsonObject();
        break;
    default: m_uint = other.m_uint; break;
    }
    other.m_kind = None;
    other.m_numberKind = DoubleNumber;
    other.m_uint = 0;
}

inline JsonValue::JsonValue(JsonValue&& other) noexcept : offset(other.offset) { takeFrom(other); }

[[gnu::always_inline]] inline JsonValue& JsonValue::operator=(JsonValue&& other) noexcept {
    if (this != &other) {
        const std::size_t movedOffset = other.offset;
        if (hasPayload()) {
            // other may live inside this value's payload: take it out first.
            JsonValue taken;
            taken.takeFrom(other);
            release();
            takeFrom(taken);
        } else {
            takeFrom(other);
        }
        offset = movedOffset;
    }
    return *this;
}

class JsonValueWriter {
public:
    explicit JsonValueWriter(bool pretty = false) : m_pretty(pretty) {}
    // JSONX as people write it: each member on a line of its own, indented
    // by indentWidth spaces per level, without commas; keys and strings bare
    // where they are JSONX words (true, false and null stay quoted).
    static JsonValueWriter jsonx(int indentWidth);
    // Appends the JSON text of value; a value of kind None throws
    // JsonUnhandledType. Doubles are written so that they read back exactly.
    void write(const JsonValue& value, std::string& out);
    void write(const JsonObject& object, std::string& out);

private:
    void lineBreak(std::string& out) const;
    void writeText(const std::string& text, std::string& out) const;

    bool m_pretty;
    bool m_jsonx = false;
    int m_indentWidth = 2;
    int m_indent = 0;
};

std::string toJsonString(const JsonObject& object);
std::string toJsonStringPretty(const JsonObject& object);
std::string toJsonStringPretty(const JsonValue& value);

}  // namespace vorn
