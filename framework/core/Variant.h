#pragma once
// The framework's tagged value: one typed value carried through interfaces
// that do not know its type in advance (settings, properties, model data,
// JSON documents). It owns its payload, copies deeply, converts between
// kinds, orders and compares values, and has a text and a JSON text form.
//
// Bitmaps, fonts and icons belong to the GUI layer; their kinds are held
// through a type-erased box so that this header needs none of their headers.
// The accessors for them are templates that instantiate where the caller has
// the complete type; the kind a type is boxed as is VariantObjectKind, which
// the GUI layer specialises for its icon.

#include "framework/core/Exception.h"
#include "framework/core/String.h"
#include "framework/core/CanId.h"

#include <boost/container/flat_map.hpp>

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class wxBitmap;
class wxFont;

namespace vorn {

class Variant;
class VariantMap;
using VariantArray = std::vector<Variant>;

// The framework's 4-byte colour value.
struct ColourRgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    friend bool operator==(const ColourRgba&, const ColourRgba&) = default;
};

// A typed access to a variant of another kind.
class VariantTypeException : public Exception {
public:
    VariantTypeException();
};

// Two variants that cannot be ordered.
class ComparisonException : public Exception {
public:
    ComparisonException();
};

// The kind (Variant::Type) a toolkit object is boxed as; defined for the
// bitmap and the font below, and by the GUI layer for its icon.
template <class T>
struct VariantObjectKind;

template <class T>
concept VariantToolkitObject = requires { VariantObjectKind<T>::type; };

namespace detail {

// Every character of the UTF-8 text, NULs included; malformed sequences
// read as U+FFFD.
String decodeUtf8(const char* bytes, std::size_t count);

// The characters of a String value in one block: their count, then the
// characters (NULs included).
struct VariantText {
    std::size_t length;
    const wchar_t* chars() const { return reinterpret_cast<const wchar_t*>(this + 1); }
    wchar_t* chars() { return reinterpret_cast<wchar_t*>(this + 1); }
};

class VariantObject {
public:
    virtual ~VariantObject() = default;
    virtual VariantObject* clone() const = 0;
    virtual bool equals(const VariantObject& other) const = 0;
};

template <class T>
class VariantBox final : public VariantObject {
public:
    explicit VariantBox(const T& v) : value(v) {}
    VariantObject* clone() const override { return new VariantBox(value); }
    bool equals(const VariantObject& other) const override {
        if constexpr (std::equality_comparable<T>)
            return value == static_cast<const VariantBox&>(other).value;
        else
            return false;
    }
    T value;
};

}  // namespace detail

// The key of a Map variant's entry: text that converts to and from String
// and orders and compares as String does (by the characters' values).
// Keys of up to kInline characters, all below U+0100, are held in the key
// itself: a map's keys, mostly short names, cost no allocation of their
// own. Longer keys hold their characters in one block.
class VariantKey {
public:
    static constexpr std::size_t kInline = 30;

    VariantKey() noexcept { clear(); }
    VariantKey(const wxString& text);
    VariantKey(const wchar_t* text);
    VariantKey(const wchar_t* chars, std::size_t count) { assign(chars, count); }
    VariantKey(std::wstring_view text) { assign(text.data(), text.size()); }
    VariantKey(const std::wstring& text) { assign(text.data(), text.size()); }
    // ANSI text, as String reads it.
    VariantKey(const char* ansi);
    VariantKey(const std::string&) = delete;  // say which encoding, as for String

    VariantKey(const VariantKey& other) {
        if (other.isInline())
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        else
            copyHeld(other);
    }
    VariantKey(VariantKey&& other) noexcept {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.clear();
    }
    VariantKey& operator=(const VariantKey& other) {
        if (this != &other) {
            VariantKey copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    VariantKey& operator=(VariantKey&& other) noexcept {
        if (this != &other) {
            if (!isInline()) freeHeld();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.clear();
        }
        return *this;
    }
    ~VariantKey() {
        if (!isInline()) freeHeld();
    }

    operator vorn::String() const { return toString(); }
    vorn::String toString() const;

    int length() const { return static_cast<int>(size()); }
    std::size_t size() const { return isInline() ? m_bytes[kCountAt] : held()->length; }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return size() == 0; }

    // The characters: where the block holds them, or widened into room when
    // the key holds them itself.
    std::wstring_view chars(wchar_t (&room)[kInline]) const;

    // -1, 0 or 1, as String's compare orders the two texts.
    static int compare(const VariantKey& a, const VariantKey& b) {
        return a.isInline() && b.isInline() ? compareInline(a, b) : compareAny(a, b);
    }
    friend bool operator==(const VariantKey& a, const VariantKey& b) {
        // Equal texts have the same form, and an inline key's unused bytes are zero.
        if (a.isInline() || b.isInline()) return std::memcmp(a.m_bytes, b.m_bytes, sizeof a.m_bytes) == 0;
        return compareAny(a, b) == 0;
    }
    friend bool operator<(const VariantKey& a, const VariantKey& b) { return compare(a, b) < 0; }
    friend bool operator>(const VariantKey& a, const VariantKey& b) { return compare(a, b) > 0; }
    friend bool operator<=(const VariantKey& a, const VariantKey& b) { return compare(a, b) <= 0; }
    friend bool operator>=(const VariantKey& a, const VariantKey& b) { return compare(a, b) >= 0; }

private:
    static constexpr std::size_t kCountAt = kInline;
    // The count byte of a key whose characters are in a block.
    static constexpr unsigned char kHeld = 0xFF;

    bool isInline() const { return m_bytes[kCountAt] != kHeld; }
    void clear() noexcept { std::memset(m_bytes, 0, sizeof m_bytes); }
    void assign(const wchar_t* chars, std::size_t count);
    detail::VariantText* held() const {
        detail::VariantText* text;
        std::memcpy(&text, m_bytes, sizeof text);
        return text;
    }
    void copyHeld(const VariantKey& other);
    void freeHeld();
    // Two inline keys: their bytes, as big-endian words. Characters below
    // U+0100 order as their bytes; past the shorter text's end its zeros
    // order it first, or tie where the longer one has NULs, and then the
    // count, the next byte, decides.
    static int compareInline(const VariantKey& a, const VariantKey& b) {
        for (std::size_t at = 0; at < sizeof a.m_bytes; at += 8) {
            uint64_t x, y;
            std::memcpy(&x, a.m_bytes + at, 8);
            std::memcpy(&y, b.m_bytes + at, 8);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little) {
                    x = __builtin_bswap64(x);
                    y = __builtin_bswap64(y);
                }
                return x < y ? -1 : 1;
            }
        }
        return 0;
    }
    static int compareAny(const VariantKey& a, const VariantKey& b);

    // Inline: the characters, zeros, their count at kCountAt and a zero;
    // otherwise the block's pointer in front and kHeld at kCountAt.
    alignas(8) unsigned char m_bytes[kInline + 2];
};

bool operator==(const VariantKey& a, const vorn::String& b);
bool operator==(const VariantKey& a, const wchar_t* b);
bool operator==(const VariantKey& a, const char* ansi);
inline bool operator<(const VariantKey& a, const vorn::String& b) { return a < VariantKey(b); }
inline bool operator<(const vorn::String& a, const VariantKey& b) { return VariantKey(a) < b; }
// Writes the ANSI form, as for String.
std::ostream& operator<<(std::ostream& os, const VariantKey& key);

class Variant {
public:
    // The tag values are shared by every component that inspects them.
    enum Type : uint32_t {
        Null = 0,
        Empty = 1,
        Bool = 3,
        Int32 = 4,
        UInt32 = 5,
        Int64 = 6,
        UInt64 = 7,
        Double = 9,
        Float = 10,
        Hex13 = 13,
        Colour = 14,
        Hex15 = 15,
        Hex16 = 16,
        String = 17,
        Utf8 = 18,
        Bitmap = 19,
        Font = 20,
        Icon = 21,
        Bytes = 22,
        Map = 23,
        Array = 24,
        CanId = 25,
    };

    Variant() = default;
    static Variant empty();
    static Variant hex15(uint32_t value);
    static Variant hex16(uint32_t value);
    // The String value that date-time defaults carry in place of a time.
    static Variant dateTimePlaceholder();

    Variant(bool value) { set(value); }
    Variant(int32_t value) { set(value); }
    Variant(uint32_t value) { set(value); }
    Variant(int64_t value) { set(value); }
    Variant(uint64_t value) { set(value); }
    Variant(double value) { set(value); }
    Variant(float value) { set(value); }
    Variant(ColourRgba value) { set(value); }
    Variant(const vorn::String& value) { set(value); }
    // Leaves value empty.
    Variant(vorn::String&& value) { set(std::move(value)); }
    Variant(const std::string& utf8) { set(utf8); }
    Variant(const std::vector<uint8_t>& bytes) { set(bytes); }
    Variant(const VariantMap& map) { set(map); }
    Variant(VariantMap&& map) { set(std::move(map)); }
    Variant(const VariantArray& array) { set(array); }
    Variant(VariantArray&& array) { set(std::move(array)); }
    Variant(vorn::CanId id) { set(id); }
    // A pointer would otherwise turn into a Bool.
    template <class T>
    Variant(const T*) = delete;

    template <VariantToolkitObject T>
    Variant(const T& value) {
        set(value);
    }

    Variant(const Variant& other);
    Variant(Variant&& other) noexcept : m_type(other.m_type), m_shortText(other.m_shortText), m_value(other.m_value) {
        other.m_type = Null;
        other.m_shortText = 0;
        other.m_value.u64 = 0;
    }
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            if (ownsPayload()) release();
            m_type = other.m_type;
            m_shortText = other.m_shortText;
            m_value = other.m_value;
            other.m_type = Null;
            other.m_shortText = 0;
            other.m_value.u64 = 0;
        }
        return *this;
    }
    ~Variant() {
        if (ownsPayload()) release();
    }

    void setNull() { release(); }
    void setEmpty() {
        release();
        m_type = Empty;
    }
    void set(bool value);
    void set(int32_t value);
    void set(uint32_t value);
    void set(int64_t value);
    void set(uint64_t value);
    void set(double value);
    void set(float value);
    void set(ColourRgba value);
    void set(const vorn::String& value);
    void set(vorn::String&& value);
    // The String value of the characters [chars, chars + count), NULs included.
    void setText(const wchar_t* chars, std::size_t count);
    void set(const std::string& utf8);
    void set(const std::vector<uint8_t>& bytes);
    void set(const VariantMap& map);
    void set(VariantMap&& map);
    void set(const VariantArray& array);
    void set(VariantArray&& array);
    void set(vorn::CanId id);
    template <class T>
    void set(const T*) = delete;
    template <VariantToolkitObject T>
    void set(const T& value) {
        auto* box = new detail::VariantBox<T>(value);
        release();
        m_type = VariantObjectKind<T>::type;
        m_value.object = box;
    }

    Type type() const { return static_cast<Type>(m_type); }

    // Throw VariantTypeException for any other kind.
    VariantMap& asMap();
    const VariantMap& asMap() const;
    VariantArray& asArray();
    const VariantArray& asArray() const;

    template <class T = wxFont>
    T toFont() const {
        return m_type == Font ? boxed<T>() : T();
    }
    template <class T = wxBitmap>
    T toBitmap() const {
        return m_type == Bitmap ? boxed<T>() : T();
    }
    template <class T>
    T toIcon() const {
        return m_type == Icon ? boxed<T>() : T();
    }
    template <class T = wxBitmap>
    bool getBitmap(T& out) const {
        if (m_type != Bitmap) return false;
        out = boxed<T>();
        return true;
    }
    template <class T>
    bool getIcon(T& out) const {
        if (m_type != Icon) return false;
        out = boxed<T>();
        return true;
    }

    // Numbers from text are read in automatic base (a leading "0x" selects
    // hexadecimal); without an ok pointer unreadable text throws
    // BadStringConversion. Kinds without a number set *ok false, except maps
    // and arrays, which leave it alone.
    bool toBool(bool* ok = nullptr) const;
    int32_t toInt(bool* ok = nullptr) const;
    uint32_t toUInt(bool* ok = nullptr) const;
    int64_t toInt64() const;
    uint64_t toUInt64() const;
    double toDouble(bool* ok = nullptr) const;
    float toFloat() const;
    // The same for a value a person, a script or a client gives: a text must
    // be wholly the number, white space around it aside ("12abc" and "1,5"
    // are none); other kinds convert as above.
    bool toBoolWhole(bool* ok = nullptr) const;
    int32_t toIntWhole(bool* ok = nullptr) const;
    uint32_t toUIntWhole(bool* ok = nullptr) const;
    double toDoubleWhole(bool* ok = nullptr) const;
    // An integer of T (int32_t, uint32_t, int64_t or uint64_t) exactly as it
    // was given: a text read whole as toIntWhole reads it, within T's range;
    // a number only when it is that integer (1.5, 4294967296 for 32 bits and
    // -1 for an unsigned type are none, rather than cut or wrapped); a truth
    // value as 0 or 1. False, and out unchanged, for anything else.
    template <class T>
    bool toExactInteger(T& out) const;
    vorn::String toString(bool* ok = nullptr) const;
    // The text form as bytes, always ending with one NUL byte; empty and
    // *ok false for kinds without one.
    std::vector<uint8_t> toBytes(bool* ok = nullptr) const;
    ColourRgba toColour() const;
    vorn::CanId toCanId() const;
    VariantArray toArray(bool* ok = nullptr) const;

    // -1, 0 or 1; throws ComparisonException for pairs that cannot be ordered.
    static int compare(const Variant& a, const Variant& b);
    friend bool operator<(const Variant& a, const Variant& b) { return compare(a, b) < 0; }
    // Never throws.
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

    // Compact JSON text; empty with *ok false when a value has no JSON form.
    vorn::String toJson(bool* ok = nullptr) const;
    // The value a JSON text describes; *ok is true only when the whole text
    // read without error. A number with a point or an exponent is a Double;
    // an integer is an Int32 or Int64 when negative, else a UInt64, and a
    // Double when 64 bits do not hold it.
    static Variant parseJson(const vorn::String& text, bool* ok = nullptr);
    static Variant parseJson(const std::string& utf8, bool* ok = nullptr);
    // *ok tells whether the root is an object (an array) and the text read
    // without error; what was read before an error is kept.
    static VariantMap parseJsonObject(const vorn::String& text, bool* ok = nullptr);
    static VariantMap parseJsonObject(const std::string& utf8, bool* ok = nullptr);
    static VariantArray parseJsonArray(const vorn::String& text, bool* ok = nullptr);
    static VariantArray parseJsonArray(const std::string& utf8, bool* ok = nullptr);
    // As parseJson, with every number read as a Double.
    static Variant parseJsonDoubles(const std::string& utf8, bool* ok = nullptr);

private:
    // The kinds from String to Array hold their payload through a pointer;
    // the others have nothing to release.
    bool ownsPayload() const { return m_type - String <= Array - String; }
    void release();
    void copyFrom(const Variant& other);
    template <class T>
    const T& boxed() const {
        return static_cast<const detail::VariantBox<T>*>(m_value.object)->value;
    }
    // A String value's characters: where its block holds them, or unpacked
    // into room when the payload holds them itself.
    static constexpr std::size_t kShortText = 3;
    std::wstring_view textChars(wchar_t (&room)[kShortText]) const;
    // The text that numbers are read from; false for kinds without text.
    bool numberText(vorn::String& out) const;
    // The JSON writer (VariantJson.cpp) reads payloads in place.
    friend class VariantJsonWriter;

    uint32_t m_type = Null;
    // A String value of up to kShortText characters below U+200000 is held
    // in the payload itself, 21 bits a character: this is then its length
    // plus one; 0 otherwise.
    uint32_t m_shortText = 0;
    union Payload {
        bool b;
        int32_t i32;
        uint32_t u32;
        int64_t i64;
        uint64_t u64;
        double d;
        float f;
        // A String value's characters, unless they are few (m_shortText).
        detail::VariantText* text;
        std::string* utf8;
        std::vector<uint8_t>* bytes;
        VariantMap* map;
        VariantArray* array;
        detail::VariantObject* object;
    } m_value{.u64 = 0};
};

// The entries of a Map variant in key order, held in one sorted array: a
// map's entries lie together and cost one allocation rather than one each,
// short keys included (VariantKey).
// As in any sorted array, inserting or erasing an entry moves the entries
// after it: iterators and references into the map do not survive either.
class VariantMap : public boost::container::flat_map<VariantKey, Variant> {
    using Base = boost::container::flat_map<VariantKey, Variant>;

public:
    VariantMap() = default;
    // Of equal keys the first is kept.
    VariantMap(std::initializer_list<std::pair<const vorn::String, Variant>> entries) {
        reserve(entries.size());
        for (const auto& entry : entries) emplace(entry.first, entry.second);
    }
    template <class Iterator>
    VariantMap(Iterator first, Iterator last) : Base(first, last) {}
};

template <>
struct VariantObjectKind<wxBitmap> {
    static constexpr Variant::Type type = Variant::Bitmap;
};
template <>
struct VariantObjectKind<wxFont> {
    static constexpr Variant::Type type = Variant::Font;
};

}  // namespace vorn
