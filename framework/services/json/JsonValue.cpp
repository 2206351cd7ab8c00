/*
 * Implements a JSON value that holds one of several kinds in shared storage, the ordered object
 * made of such values, and a writer that turns them into text. The kind decides which content is
 * alive in the storage, so construction, copying and release all branch on it and must stay in
 * step when a kind is added. Objects keep their members in insertion order and search them one by
 * one. The writer walks the tree recursively and appends to a caller's string, as compact JSON, as
 * indented JSON or in the looser jsonx form.
 */
#include "framework/services/json/JsonValue.h"

#include "framework/core/JsonNumber.h"
#include "framework/services/json/JsonxParser.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vorn {

// Strings, arrays and objects are constructed in place inside m_storage, so the language does not
// destroy them on its own; release does that by calling their destructors.
JsonValue::JsonValue(Kind kind) : m_kind(kind) {
    switch (kind) {
    case None: case Null: break;
    case Bool: m_bool = false; break;
    case Number: m_double = 0.0; break;
    case String: new (m_storage) std::string(); break;
    case Array: new (m_storage) JsonArray(); break;
    case Object: new (m_storage) JsonObject(); break;
    default: m_kind = None; throw JsonUnhandledType();
    }
}

JsonValue::JsonValue(const JsonObject& object) : m_kind(Object) { new (m_storage) JsonObject(object); }

JsonValue::JsonValue(const JsonValue& other) { copyFrom(other); }

JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        // The copy is complete before the old content goes. If copying throws, this value is
        // unchanged, and assigning a value from inside its own tree works, because the source is
        // still alive while it is read.
        JsonValue copy(other);
        release();
        takeFrom(copy);
    }
    return *this;
}



// Ends the life of whatever the storage holds and leaves the kind None with cleared number bits. A
// second call then finds nothing to destroy.
void JsonValue::release() {
    switch (m_kind) {
    case String: text().~basic_string(); break;
    // The elements go from the last to the first, the reverse of the order a
    // reader or a copy allocated them in: the allocator then takes each one
    // back beside the room already returned, up to the end of the heap,
    // rather than sorting a tree's worth of scattered blocks into its lists
    // (the next read then gets its room there, in one piece).
    case Array: {
        JsonArray& array = elements();
        while (!array.empty()) array.pop_back();
        array.~JsonArray();
        break;
    }
    case Object: {
        JsonObject& object = members();
        while (!object.empty()) object.pop_back();
        object.~JsonObject();
        break;
    }
    default: break;
    }
    m_kind = None;
    m_numberKind = DoubleNumber;
    m_uint = 0;
}

// Constructs straight into m_storage without destroying anything there, so it may only be called
// on a value that holds no string, array or object. The kind is set after the content exists, so a
// copy that throws does not leave a kind whose content was never built.
void JsonValue::copyFrom(const JsonValue& other) {
    switch (other.m_kind) {
    case String: new (m_storage) std::string(other.text()); break;
    case Array: new (m_storage) JsonArray(other.elements()); break;
    case Object: new (m_storage) JsonObject(other.members()); break;
    // Boolean and number share their storage with m_uint, so copying its 64 bits carries over
    // whichever of them is held, a double bit for bit.
    default: m_uint = other.m_uint; break;
    }
    m_kind = other.m_kind;
    m_numberKind = other.m_numberKind;
}


// These setters build the new value first and then assign it, replacing content of whatever kind
// was there before. The make functions therefore also empty a value that already is an array or
// object.
void JsonValue::setString(const std::string& utf8) { *this = JsonValue(utf8); }
void JsonValue::setBool(bool value) { *this = JsonValue(value); }
void JsonValue::makeArray() { *this = JsonValue(Array); }
void JsonValue::makeObject() { *this = JsonValue(Object); }

// Unlike objectMembers, the as functions do not convert between kinds: a mismatch throws and the
// value stays as it is.
JsonObject& JsonValue::asObject() {
    if (m_kind != Object) throw JsonInvalidType();
    return members();
}
const JsonObject& JsonValue::asObject() const {
    if (m_kind != Object) throw JsonInvalidType();
    return members();
}
JsonArray& JsonValue::asArray() {
    if (m_kind != Array) throw JsonInvalidType();
    return elements();
}
const JsonArray& JsonValue::asArray() const {
    if (m_kind != Array) throw JsonInvalidType();
    return elements();
}
bool JsonValue::asBool() const {
    if (m_kind != Bool) throw JsonInvalidType();
    return m_bool;
}
const std::string& JsonValue::asString() const {
    if (m_kind != String) throw JsonInvalidType();
    return text();
}
double JsonValue::asDouble() const {
    if (m_kind != Number) throw JsonInvalidType();
    switch (m_numberKind) {
    // Integers beyond 2^53 may be rounded here, since a double holds only 53 significant bits.
    case SignedNumber: return static_cast<double>(m_int);
    case UnsignedNumber: return static_cast<double>(m_uint);
    default: return m_double;
    }
}
int64_t JsonValue::asInt64() const {
    if (m_kind != Number) throw JsonInvalidType();
    if (m_numberKind != DoubleNumber) return m_int;
    // The condition is negated so that NaN, for which both comparisons are false, is refused too.
    // The upper bound is excluded because 2^63 does not fit an int64_t, and converting a double
    // out of range is undefined. Within the range the fraction is cut off: -2.7 gives -2.
    if (!(m_double >= -9223372036854775808.0 && m_double < 9223372036854775808.0)) throw JsonInvalidType();
    return static_cast<int64_t>(m_double);
}
uint64_t JsonValue::asUInt64() const {
    if (m_kind != Number) throw JsonInvalidType();
    if (m_numberKind != DoubleNumber) return m_uint;
    // Negative fractions such as -0.5 are refused even though cutting them off would give zero.
    // The upper bound is 2^64, itself excluded.
    if (!(m_double >= 0.0 && m_double < 18446744073709551616.0)) throw JsonInvalidType();
    return static_cast<uint64_t>(m_double);
}

JsonObject& JsonValue::objectMembers() {
    // A value of another kind loses its content and becomes an empty object, so callers can add
    // members without asking first.
    if (m_kind != Object) makeObject();
    return members();
}

namespace {

// "%.f" for whole numbers, "%f" otherwise: the display form.
std::string numberText(JsonValue::NumberKind kind, int64_t i, uint64_t u, double d) {
    if (kind == JsonValue::SignedNumber) return std::to_string(i);
    if (kind == JsonValue::UnsignedNumber) return std::to_string(u);
    // Infinities and NaN are answered here because the whole-number test below would treat an
    // infinity as whole.
    if (!std::isfinite(d)) return std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf");
    // The largest double has 309 digits before the point, and with a sign that still fits. Numbers
    // with a fraction are far shorter, so six decimals add no risk.
    char buf[400];
    // 3.0 gives "3" and 2.5 gives "2.500000". Small values lose digits, 0.0000001 becoming
    // "0.000000", which is why the writer formats doubles by another function.
    const int decimals = std::trunc(d) == d ? 0 : 6;
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

void writeEscaped(const std::string& s, std::string& out) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // The characters are taken as unsigned, so bytes from 0x80 up are not mistaken for control
    // characters and UTF-8 passes through unchanged.
    for (unsigned char c : s) {
        switch (c) {
        case 8: out += "\\b"; break;
        case 9: out += "\\t"; break;
        case 10: out += "\\n"; break;
        case 12: out += "\\f"; break;
        case 13: out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace

// Gives a text for display, not JSON: strings come without quotes or escapes, None is empty, and
// arrays and objects are only named. Use the writer for their content.
std::string JsonValue::toString() const {
    switch (m_kind) {
    case None: return std::string();
    case Null: return "null";
    case Bool: return m_bool ? "true" : "false";
    case Number: return numberText(m_numberKind, m_int, m_uint, m_double);
    case String: return text();
    case Array: return "array";
    case Object: return "object";
    }
    throw JsonUnhandledType();
}

bool JsonValue::operator==(const JsonValue& other) const {
    if (m_kind != other.m_kind) return false;
    switch (m_kind) {
    case None: case Null: return true;
    case Bool: return m_bool == other.m_bool;
    // Doubles compare by bit pattern.
    case Number: return m_numberKind == other.m_numberKind && m_uint == other.m_uint;
    case String: return text() == other.text();
    case Array: return elements() == other.elements();
    case Object: {
        const JsonObject& a = members();
        const JsonObject& b = other.members();
        if (a.size() != b.size()) return false;
        // Members are compared position by position, so two objects with the same members in a
        // different order are unequal.
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].key != b[i].key || a[i].value != b[i].value) return false;
        return true;
    }
    }
    throw JsonUnhandledType();
}

// ---- objects -------------------------------------------------------------

JsonObject::iterator JsonObject::find(std::string_view key) {
    // With repeated keys the first member is found; an unknown key gives end().
    for (auto it = begin(); it != end(); ++it)
        if (it->key == key) return it;
    return end();
}

JsonObject::const_iterator JsonObject::find(std::string_view key) const {
    for (auto it = begin(); it != end(); ++it)
        if (it->key == key) return it;
    return end();
}

// Does not look for the key first. A repeated key adds a second member, which find does not reach
// but the writer still puts out.
JsonValue& JsonObject::append(const std::string& key, JsonValue value) {
    push_back(JsonMember{key, std::move(value)});
    return back().value;
}

// Finds the member or adds it as Null, so merely asking for a key can make the object grow. Use
// find to look without changing it.
JsonValue& JsonObject::member(const std::string& key) {
    auto it = find(key);
    if (it != end()) return it->value;
    return append(key, JsonValue(JsonValue::Null));
}

// Gives null both for a missing key and for a member of another kind, so callers need a single
// test and the as function never throws here. The pointer leads into this object and lasts no
// longer than the member. The array and string forms below work alike.
const JsonObject* JsonObject::findObject(std::string_view key) const {
    auto it = find(key);
    return it != end() && it->value.kind() == JsonValue::Object ? &it->value.asObject() : nullptr;
}

const JsonArray* JsonObject::findArray(std::string_view key) const {
    auto it = find(key);
    return it != end() && it->value.kind() == JsonValue::Array ? &it->value.asArray() : nullptr;
}

const std::string* JsonObject::findString(std::string_view key) const {
    auto it = find(key);
    return it != end() && it->value.kind() == JsonValue::String ? &it->value.asString() : nullptr;
}

// ---- writer --------------------------------------------------------------

JsonValueWriter JsonValueWriter::jsonx(int indentWidth) {
    JsonValueWriter writer(true);
    writer.m_jsonx = true;
    // A negative width counts as zero, because lineBreak converts width times depth to an unsigned
    // size and a negative product would become enormous.
    writer.m_indentWidth = indentWidth < 0 ? 0 : indentWidth;
    return writer;
}

void JsonValueWriter::lineBreak(std::string& out) const {
    out += '\n';
    out.append(static_cast<std::size_t>(m_indentWidth * m_indent), ' ');
}

void JsonValueWriter::writeText(const std::string& text, std::string& out) const {
    // These three words are quoted even in jsonx; written bare, the string "true" could not be
    // told from the boolean.
    const bool keyword = text == "true" || text == "false" || text == "null";
    // Only jsonx leaves out quotes, and only for identifiers. Anything else is quoted and escaped
    // as in plain JSON.
    if (m_jsonx && !keyword && parsers::isIdentifier(text.data(), text.data() + text.size()))
        out += text;
    else
        writeEscaped(text, out);
}

void JsonValueWriter::write(const JsonValue& value, std::string& out) {
    switch (value.kind()) {
    case JsonValue::Null: out += "null"; return;
    case JsonValue::Bool: out += value.asBool() ? "true" : "false"; return;
    case JsonValue::Number:
        // Doubles so that they read back exactly; integers as they are.
        out += value.numberKind() == JsonValue::DoubleNumber ? jsonDoubleText(value.asDouble()) : value.toString();
        return;
    case JsonValue::String: writeText(value.asString(), out); return;
    case JsonValue::Array: {
        out += '[';
        bool first = true;
        for (const JsonValue& element : value.asArray()) {
            // Arrays stay on one line even in the indented forms; only objects inside them break
            // lines.
            if (!first) out += m_pretty ? ", " : ",";
            first = false;
            write(element, out);
        }
        out += ']';
        return;
    }
    case JsonValue::Object: write(value.asObject(), out); return;
    // None has no JSON form and ends here, whether it is the value passed in or one deep in the
    // tree.
    default: throw JsonUnhandledType();
    }
}

void JsonValueWriter::write(const JsonObject& object, std::string& out) {
    if (m_jsonx) {
        out += '{';
        ++m_indent;
        // In jsonx the line break alone separates members, with no comma. At a width of 2 a member
        // a with the value 1 gives a brace, then "  a: 1" on its own line, then the closing brace.
        for (const JsonMember& member : object) {
            lineBreak(out);
            writeText(member.key, out);
            out += ": ";
            write(member.value, out);
        }
        // The depth drops before the last line break, so the closing brace stands level with the
        // line that opened the object.
        --m_indent;
        lineBreak(out);
        out += '}';
        return;
    }
    out += '{';
    if (m_pretty) {
        ++m_indent;
        lineBreak(out);
    }
    bool first = true;
    for (const JsonMember& member : object) {
        // The comma goes before each member but the first, so none is left behind the last one.
        if (!first) {
            out += ',';
            if (m_pretty) lineBreak(out);
        }
        first = false;
        writeEscaped(member.key, out);
        out += m_pretty ? ": " : ":";
        write(member.value, out);
    }
    if (m_pretty) {
        --m_indent;
        lineBreak(out);
    }
    out += '}';
}

std::string toJsonString(const JsonObject& object) {
    std::string out;
    // Writes without spaces or line breaks, as in {"a":1,"b":[1,2]}.
    JsonValueWriter(false).write(object, out);
    return out;
}

std::string toJsonStringPretty(const JsonObject& object) {
    std::string out;
    JsonValueWriter(true).write(object, out);
    return out;
}

// Also takes values that are not objects, such as an array or a single number; one of kind None
// throws.
std::string toJsonStringPretty(const JsonValue& value) {
    std::string out;
    JsonValueWriter(true).write(value, out);
    return out;
}

}  // namespace vorn
