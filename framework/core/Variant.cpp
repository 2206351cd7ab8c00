/*
 * A Variant is a type tag beside a union: small kinds sit in the union itself, larger ones behind
 * an owning pointer that release frees and copyFrom duplicates. Text of a few characters is packed
 * into the union too, and m_shortText tells the two forms apart. The set overloads replace the
 * value, and the conversions branch on the tag, with text-bearing kinds going through numberText
 * to the string parsers. compare and operator== fall back on text when two kinds have no closer
 * rule. VariantKey, the map key, keeps short narrow text inline and other text in the same kind of
 * block as Variant.
 */
#include "framework/core/Variant.h"

#include "framework/core/FromString.h"
#include "framework/core/Translator.h"
#include "framework/core/TextConversion.h"
#include "framework/core/SourceText.h"
#include "framework/platform/CodePage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <ostream>
#include <utility>

namespace vorn {

namespace {

using platform::kCpAnsi;
using platform::kCpUtf8;
// Powers of two are exact as doubles, whereas the largest 64-bit integers are not, so range tests
// compare against these with a strict upper bound.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;

// The processor's truncating conversions: out-of-range values give the
// integer-indefinite value instead of undefined behaviour.
int32_t truncateToInt32(double d) {
    // Written as a negated range so that NaN, which fails both comparisons, also takes this
    // branch. The lower bound is one below INT32_MIN because -2147483648.5 still truncates into
    // range.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

int64_t truncateToInt64(double d) {
    if (!(d >= -kTwo63 && d < kTwo63)) return INT64_MIN;
    return static_cast<int64_t>(d);
}

uint64_t truncateToUInt64(double d) {
    if (d >= 0.0 && d < kTwo64) return static_cast<uint64_t>(d);
    // Negative values wrap as a signed conversion would: -1.0 gives 0xFFFFFFFFFFFFFFFF. Casting a
    // negative double straight to an unsigned type would be undefined.
    if (d < 0.0 && d > -kTwo63) return static_cast<uint64_t>(static_cast<int64_t>(d));
    return 0x8000000000000000ULL;
}

// The stream's default floating format: six significant digits.
std::string generalText(double d) {
    // Six significant digits turn 1234567.0 into 1.23457e+06.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string decimalText(int64_t v) { return std::to_string(v); }
std::string decimalText(uint64_t v) { return std::to_string(v); }

std::string hexText(uint64_t v, int minDigits) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v, 16);
    std::string s(buf, r.ptr);
    // std::to_chars writes lower-case letters, which lie 32 above the upper-case ones. With
    // minDigits 8, 0x1F becomes 0000001F.
    std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'a' && c <= 'f' ? char(c - 32) : c; });
    if (static_cast<int>(s.size()) < minDigits) s.insert(0, static_cast<std::size_t>(minDigits) - s.size(), '0');
    return s;
}

// Doubles that equal their 64-bit truncation print as that integer.
std::string doubleText(double d) {
    // The range test must come first, since it keeps the cast defined. NaN and infinity fail it
    // and go to generalText. So 1234567.0 prints in full and -0.0 prints as 0.
    if (d >= -kTwo63 && d < kTwo63 && d == static_cast<double>(static_cast<int64_t>(d)))
        return decimalText(static_cast<int64_t>(d));
    return generalText(d);
}

String ascii(const std::string& s) { return String(s.c_str(), s.size()); }

String utf8Text(const char* bytes, std::size_t count) { return detail::decodeUtf8(bytes, count); }

// Bytes that hold text end at the first NUL or at the end of the vector.
std::size_t textLength(const std::vector<uint8_t>& bytes) {
    auto nul = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return static_cast<std::size_t>(nul - bytes.begin());
}

std::vector<uint8_t> withNul(const std::string& s) {
    std::vector<uint8_t> out(s.begin(), s.end());
    out.push_back(0);
    return out;
}

uint32_t packColour(ColourRgba c) {
    // Layout is 0xAARRGGBB, and unpackColour is the exact inverse.
    return (uint32_t(c.alpha) << 24) | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | uint32_t(c.blue);
}

ColourRgba unpackColour(uint32_t v) {
    return ColourRgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
}

// Ordinal order of UTF-16 code units: characters above U+FFFF sort as their
// surrogates do, below U+E000..U+FFFF.
uint32_t utf16Order(wchar_t c) {
    uint32_t v = static_cast<uint32_t>(c);
    // Maps a character to its high surrogate: U+1F600 gives 0xD83D. Characters from U+E000 to
    // U+FFFF are lifted above the whole surrogate range, so they sort after it.
    if (v >= 0x10000) return 0xD800 + ((v - 0x10000) >> 10);
    if (v >= 0xE000) return v + 0x100000;
    return v;
}

int compareText(const wchar_t* pa, std::size_t na, const wchar_t* pb, std::size_t nb) {
    const std::size_t n = std::min(na, nb);
    for (std::size_t i = 0; i < n; ++i) {
        if (pa[i] == pb[i]) continue;
        const uint32_t x = utf16Order(pa[i]), y = utf16Order(pb[i]);
        if (x != y) return x < y ? -1 : 1;
        // Two characters above U+FFFF with the same high surrogate.
        return static_cast<uint32_t>(pa[i]) < static_cast<uint32_t>(pb[i]) ? -1 : 1;
    }
    // One text is a prefix of the other, or they are equal, so the shorter goes first.
    if (na == nb) return 0;
    return na < nb ? -1 : 1;
}

int compareText(const String& a, const String& b) {
    return compareText(a.wc_str(), a.wxString::length(), b.wc_str(), b.wxString::length());
}

// Colour, CanId and the Hex kinds are left out although they also hold a 32-bit number, so compare
// and operator== do not mix them with numbers by value.
bool isNumeric(uint32_t t) {
    switch (t) {
    case Variant::Bool: case Variant::Int32: case Variant::UInt32: case Variant::Int64:
    case Variant::UInt64: case Variant::Double: case Variant::Float:
        return true;
    default:
        return false;
    }
}

bool isFloating(uint32_t t) { return t == Variant::Double || t == Variant::Float; }
bool isText(uint32_t t) { return t == Variant::String || t == Variant::Utf8; }
bool isToolkitObject(uint32_t t) { return t == Variant::Bitmap || t == Variant::Font || t == Variant::Icon; }

template <class T>
int threeWay(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

void setOk(bool* ok, bool value) {
    if (ok) *ok = value;
}

// A String value's characters in one block rather than a String object and
// its buffer apart.
detail::VariantText* makeText(const wchar_t* chars, std::size_t count) {
    using detail::VariantText;
    // Guards the size computation below against wrapping round to a small block. The characters
    // follow the header in the same allocation and no terminator is stored, so readers must go by
    // length.
    if (count > (SIZE_MAX - sizeof(VariantText)) / sizeof(wchar_t)) throw std::bad_alloc();
    auto* text = static_cast<VariantText*>(::operator new(sizeof(VariantText) + count * sizeof(wchar_t)));
    text->length = count;
    std::memcpy(text->chars(), chars, count * sizeof(wchar_t));
    return text;
}

// Matches the raw operator new of makeText. A plain delete of the typed pointer would not pair
// with it.
void freeText(detail::VariantText* text) { ::operator delete(text); }

String stringOf(std::wstring_view text) { return String(text.data(), text.size()); }

// Any Unicode character, at most 0x10FFFF, fits in 21 bits, so three of them take 63 bits of the
// 64-bit payload.
constexpr unsigned kShortTextBits = 21;
constexpr uint64_t kShortTextMask = (uint64_t(1) << kShortTextBits) - 1;

}  // namespace

String detail::decodeUtf8(const char* bytes, std::size_t count) {
    // Written straight into the string (no more characters than bytes), and
    // runs of ASCII, most of any program's output, sixteen bytes at a time.
    String out;
    {
        // The inner scope matters: the buffer hands its contents to out when destroyed, which has
        // to happen before out is returned.
        wxStringBufferLength buffer(out, count);
        wchar_t* to = buffer;
        std::size_t n = 0;
        const char* p = bytes;
        const char* end = bytes + count;
        while (p < end) {
            while (end - p >= 16) {
                // OR-ing the block shows in a single test whether any byte has its top bit set. If
                // one does, characters are taken singly and the block test is tried again after
                // each.
                unsigned char any = 0;
                for (int k = 0; k < 16; ++k) any |= static_cast<unsigned char>(p[k]);
                if (any & 0x80) break;
                for (int k = 0; k < 16; ++k) to[n + std::size_t(k)] = static_cast<wchar_t>(p[k]);
                n += 16;
                p += 16;
            }
            if (p < end && !(static_cast<unsigned char>(*p) & 0x80))
                to[n++] = static_cast<wchar_t>(*p++);
            else if (p < end)
                to[n++] = static_cast<wchar_t>(parsers::utf8Decode(p, end));
        }
        // Multi-byte sequences yield fewer characters than bytes, so the string must be told its
        // real length.
        buffer.SetLength(n);
    }
    return out;
}

// ---- map keys ------------------------------------------------------------

VariantKey::VariantKey(const wxString& text) { assign(text.wc_str(), text.length()); }
VariantKey::VariantKey(const wchar_t* text) {
    // A null pointer makes the same key as an empty text.
    if (text)
        assign(text, std::wcslen(text));
    else
        clear();
}
VariantKey::VariantKey(const char* ansi) : VariantKey(static_cast<const wxString&>(vorn::String(ansi))) {}

// Texts of at most kInline characters, all below 0x100, are stored as one byte per character with
// the count at kCountAt. Others go to a heap block whose address is written into the same bytes,
// with kHeld at kCountAt as the marker. A short text with one character such as U+0416 therefore
// needs a block.
void VariantKey::assign(const wchar_t* chars, std::size_t count) {
    clear();
    if (count <= kInline) {
        bool narrow = true;
        for (std::size_t i = 0; i < count; ++i) {
            const auto c = static_cast<uint32_t>(chars[i]);
            narrow &= c < 0x100;
            m_bytes[i] = static_cast<unsigned char>(c);
        }
        if (narrow) {
            m_bytes[kCountAt] = static_cast<unsigned char>(count);
            return;
        }
        // The loop has already overwritten some bytes with truncated characters, so they are
        // cleared before the other form is built.
        clear();
    }
    detail::VariantText* text = makeText(chars, count);
    std::memcpy(m_bytes, &text, sizeof text);
    m_bytes[kCountAt] = kHeld;
}

// other must be a different key in the held form, because this key is cleared first and the bytes
// of other are then read as a pointer. The copy gets a block of its own.
void VariantKey::copyHeld(const VariantKey& other) {
    clear();
    const detail::VariantText* from = other.held();
    detail::VariantText* text = makeText(from->chars(), from->length);
    std::memcpy(m_bytes, &text, sizeof text);
    m_bytes[kCountAt] = kHeld;
}

void VariantKey::freeHeld() { freeText(held()); }

// The view points either into the held block or into room, so it must outlive neither the key nor
// the caller's array. The stored bytes are unsigned, so characters from 0x80 to 0xFF come back
// unchanged.
std::wstring_view VariantKey::chars(wchar_t (&room)[kInline]) const {
    if (!isInline()) return std::wstring_view(held()->chars(), held()->length);
    const std::size_t count = m_bytes[kCountAt];
    for (std::size_t i = 0; i < count; ++i) room[i] = static_cast<wchar_t>(m_bytes[i]);
    return std::wstring_view(room, count);
}

String VariantKey::toString() const {
    wchar_t room[kInline];
    return stringOf(chars(room));
}

// Orders keys by character value and reduces the result to -1, 0 or 1. This differs from
// compareText above U+FFFF: here U+10000 follows U+E000, there it precedes it.
int VariantKey::compareAny(const VariantKey& a, const VariantKey& b) {
    wchar_t roomA[kInline], roomB[kInline];
    const int c = a.chars(roomA).compare(b.chars(roomB));
    return c == 0 ? 0 : (c < 0 ? -1 : 1);
}

bool operator==(const VariantKey& a, const vorn::String& b) {
    wchar_t room[VariantKey::kInline];
    return a.chars(room) == std::wstring_view(b.wc_str(), b.wxString::length());
}
bool operator==(const VariantKey& a, const wchar_t* b) {
    wchar_t room[VariantKey::kInline];
    // A null pointer equals no key, not even the empty one, although constructing a key from null
    // gives the empty key.
    return b && a.chars(room) == std::wstring_view(b);
}
bool operator==(const VariantKey& a, const char* ansi) { return ansi && a == vorn::String(ansi); }

std::ostream& operator<<(std::ostream& os, const VariantKey& key) { return os << key.toString(); }

// The message is translated when the exception is constructed, that is, at the throw.
VariantTypeException::VariantTypeException() : Exception(tr("Invalid variant type")) {}
ComparisonException::ComparisonException() : Exception(tr("Invalid types for comparison")) {}

// ---- construction --------------------------------------------------------

Variant Variant::empty() {
    // Empty is a tag of its own, distinct from the Null of a default-constructed Variant.
    Variant v;
    v.m_type = Empty;
    return v;
}

Variant Variant::hex15(uint32_t value) {
    // The payload is a plain 32-bit number, and only the tag sets it apart from the other Hex
    // kinds. Its text is upper-case hexadecimal without a prefix.
    Variant v;
    v.m_type = Hex15;
    v.m_value.u32 = value;
    return v;
}

Variant Variant::hex16(uint32_t value) {
    Variant v;
    v.m_type = Hex16;
    v.m_value.u32 = value;
    return v;
}

Variant Variant::dateTimePlaceholder() { return Variant(vorn::String(L"%datetime%")); }

Variant::Variant(const Variant& other) { copyFrom(other); }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        // Copying first keeps the old value if an allocation throws. It also lets other lie inside
        // this value, as when an array variant is assigned one of its own elements.
        Variant copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Frees what the tag says is owned and leaves a Null with a zeroed payload, so a second call does
// nothing. References from asMap and asArray end here.
void Variant::release() {
    switch (m_type) {
    case String:
        // In the short form the payload is packed characters and not a pointer, so it must not be
        // freed.
        if (!m_shortText) freeText(m_value.text);
        break;
    case Utf8: delete m_value.utf8; break;
    case Bitmap: case Font: case Icon: delete m_value.object; break;
    case Bytes: delete m_value.bytes; break;
    case Map: delete m_value.map; break;
    case Array: delete m_value.array; break;
    default: break;
    }
    m_type = Null;
    m_shortText = 0;
    m_value.u64 = 0;
}

// Expects this object to own nothing, as it overwrites the payload without releasing it. Owned
// kinds are duplicated deeply, so two variants do not share a block.
void Variant::copyFrom(const Variant& other) {
    switch (other.m_type) {
    case String:
        if (other.m_shortText)
            m_value = other.m_value;
        else
            m_value.text = makeText(other.m_value.text->chars(), other.m_value.text->length);
        m_shortText = other.m_shortText;
        break;
    case Utf8: m_value.utf8 = new std::string(*other.m_value.utf8); break;
    case Bitmap: case Font: case Icon: m_value.object = other.m_value.object->clone(); break;
    case Bytes: m_value.bytes = new std::vector<uint8_t>(*other.m_value.bytes); break;
    case Map: m_value.map = new VariantMap(*other.m_value.map); break;
    case Array: m_value.array = new VariantArray(*other.m_value.array); break;
    default: m_value = other.m_value; break;
    }
    // The tag is set last: if an allocation above throws, this object does not claim a payload it
    // never got.
    m_type = other.m_type;
}

// For kinds that live in the union nothing can fail, so the old value is released first. Releasing
// before writing matters, because the payload may still hold an owning pointer.
void Variant::set(bool value) {
    release();
    m_type = Bool;
    m_value.b = value;
}
void Variant::set(int32_t value) {
    release();
    m_type = Int32;
    m_value.i32 = value;
}
void Variant::set(uint32_t value) {
    release();
    m_type = UInt32;
    m_value.u32 = value;
}
void Variant::set(int64_t value) {
    release();
    m_type = Int64;
    m_value.i64 = value;
}
void Variant::set(uint64_t value) {
    release();
    m_type = UInt64;
    m_value.u64 = value;
}
void Variant::set(double value) {
    release();
    m_type = Double;
    m_value.d = value;
}
void Variant::set(float value) {
    release();
    m_type = Float;
    m_value.f = value;
}
void Variant::set(ColourRgba value) {
    release();
    m_type = Colour;
    m_value.u32 = packColour(value);
}
void Variant::set(vorn::CanId id) {
    release();
    m_type = CanId;
    m_value.u32 = id.value();
}
// Owned kinds allocate before releasing, so that a failed allocation leaves
// the old value in place.
void Variant::set(const vorn::String& value) { setText(value.wc_str(), value.wxString::length()); }
void Variant::set(vorn::String&& value) {
    // The characters are copied, since the value keeps them in its own layout and cannot adopt the
    // string's buffer. The swap then empties the caller's string and drops its buffer.
    setText(value.wc_str(), value.wxString::length());
    vorn::String().swap(value);
}
// Packs up to kShortText characters into the payload at 21 bits each, the first lowest. For AB the
// payload is 0x41 | 0x42 << 21 = 0x8400041 and m_shortText is 3. A character value beyond 21 bits
// sends the text to a block instead.
void Variant::setText(const wchar_t* chars, std::size_t count) {
    if (count <= kShortText) {
        uint64_t packed = 0;
        bool fits = true;
        for (std::size_t i = 0; i < count; ++i) {
            const uint64_t c = static_cast<uint32_t>(chars[i]);
            fits &= c <= kShortTextMask;
            packed |= c << (kShortTextBits * i);
        }
        if (fits) {
            // All characters are in the local by now, so chars may point into the block that
            // release frees.
            release();
            m_type = String;
            // Stored as count plus one, so that 0 can mean a heap block and an empty text still
            // counts as short, with 1.
            m_shortText = static_cast<uint32_t>(count + 1);
            m_value.u64 = packed;
            return;
        }
    }
    auto* p = makeText(chars, count);
    release();
    m_type = String;
    m_value.text = p;
}

// The inverse of the packing in setText. For short text the view points into room, otherwise into
// the block, so it is good only while room and this value both last unchanged.
std::wstring_view Variant::textChars(wchar_t (&room)[kShortText]) const {
    if (!m_shortText) return std::wstring_view(m_value.text->chars(), m_value.text->length);
    const std::size_t count = m_shortText - 1;
    for (std::size_t i = 0; i < count; ++i)
        room[i] = static_cast<wchar_t>((m_value.u64 >> (kShortTextBits * i)) & kShortTextMask);
    return std::wstring_view(room, count);
}
void Variant::set(const std::string& utf8) {
    // Copying before the release also covers an argument that belongs to this value. The other
    // owned kinds below follow the same order.
    auto* p = new std::string(utf8);
    release();
    m_type = Utf8;
    m_value.utf8 = p;
}
void Variant::set(const std::vector<uint8_t>& bytes) {
    auto* p = new std::vector<uint8_t>(bytes);
    release();
    m_type = Bytes;
    m_value.bytes = p;
}
void Variant::set(const VariantMap& map) {
    auto* p = new VariantMap(map);
    release();
    m_type = Map;
    m_value.map = p;
}
void Variant::set(const VariantArray& array) {
    auto* p = new VariantArray(array);
    release();
    m_type = Array;
    m_value.array = p;
}
void Variant::set(VariantMap&& map) {
    // The contents are moved out before the release, which matters when map is nested inside the
    // value being replaced.
    auto* p = new VariantMap(std::move(map));
    release();
    m_type = Map;
    m_value.map = p;
}
void Variant::set(VariantArray&& array) {
    auto* p = new VariantArray(std::move(array));
    release();
    m_type = Array;
    m_value.array = p;
}

// ---- typed access --------------------------------------------------------

VariantMap& Variant::asMap() {
    // No conversion takes place, so a String holding JSON throws as well. The reference points
    // into this value and ends when another value is set.
    if (m_type != Map) throw VariantTypeException();
    return *m_value.map;
}
const VariantMap& Variant::asMap() const {
    if (m_type != Map) throw VariantTypeException();
    return *m_value.map;
}
VariantArray& Variant::asArray() {
    if (m_type != Array) throw VariantTypeException();
    return *m_value.array;
}
const VariantArray& Variant::asArray() const {
    if (m_type != Array) throw VariantTypeException();
    return *m_value.array;
}

// ---- conversions ---------------------------------------------------------

bool Variant::numberText(vorn::String& out) const {
    // Fetches the text of the kinds that carry one, whether or not it reads as a number. False
    // means the kind has no text of its own and the caller must switch on the tag.
    switch (m_type) {
    case String: {
        wchar_t room[kShortText];
        out = stringOf(textChars(room));
        return true;
    }
    case Utf8: out = utf8Text(m_value.utf8->data(), m_value.utf8->size()); return true;
    case Bytes:
        // Bytes are read through the ANSI code page here, while toString reads them as UTF-8. Both
        // stop at the first NUL.
        out = decodeText(kCpAnsi, reinterpret_cast<const char*>(m_value.bytes->data()), textLength(*m_value.bytes));
        return true;
    default: return false;
    }
}

bool Variant::toBool(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return vorn::toBool(text, ok);
    bool result = false;
    switch (m_type) {
    case Bool: result = m_value.b; break;
    // A signed payload can be read through the unsigned member because only zero or non-zero
    // matters.
    case Int32: case UInt32: case CanId: result = m_value.u32 != 0; break;
    case Int64: case UInt64: result = m_value.u64 != 0; break;
    case Double: result = m_value.d != 0.0; break;
    case Float: result = m_value.f != 0.0f; break;
    default: setOk(ok, false); return false;
    }
    setOk(ok, true);
    return result;
}

// Text is parsed and numbers are converted without a range check: Int64 0x100000001 keeps its low
// 32 bits and gives 1, while Double 3e9 gives INT32_MIN. Callers who need the exact value use
// toExactInteger.
int32_t Variant::toInt(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromString<int>(text, ok, -1);
    int32_t result = 0;
    switch (m_type) {
    case Bool: result = m_value.b ? 1 : 0; break;
    case Int32: case UInt32: case CanId: case Colour: result = static_cast<int32_t>(m_value.u32); break;
    case Int64: case UInt64: result = static_cast<int32_t>(static_cast<uint32_t>(m_value.u64)); break;
    case Double: result = truncateToInt32(m_value.d); break;
    case Float: result = truncateToInt32(m_value.f); break;
    case Map: case Array: return 0;
    default: setOk(ok, false); return 0;
    }
    setOk(ok, true);
    return result;
}

uint32_t Variant::toUInt(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromString<unsigned int>(text, ok, -1);
    uint32_t result = 0;
    switch (m_type) {
    case Bool: result = m_value.b ? 1 : 0; break;
    case Int32: case UInt32: case CanId: case Colour: result = m_value.u32; break;
    case Int64: case UInt64: result = static_cast<uint32_t>(m_value.u64); break;
    // Going through 64 bits keeps values above INT32_MAX: 3e9 stays 3000000000, and -1.0 wraps to
    // 0xFFFFFFFF. Beyond 64 bits the low half of INT64_MIN is left, which is 0.
    case Double: result = static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt64(m_value.d))); break;
    case Float: result = static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt64(m_value.f))); break;
    case Map: case Array: return 0;
    default: setOk(ok, false); return 0;
    }
    setOk(ok, true);
    return result;
}

int64_t Variant::toInt64() const {
    vorn::String text;
    if (numberText(text)) return fromString<int64_t>(text, nullptr, -1);
    switch (m_type) {
    case Bool: return m_value.b ? 1 : 0;
    case Int32: return m_value.i32;
    // These are zero-extended, so 0xFFFFFFFF becomes 4294967295, while an Int32 of -1 stays -1.
    case UInt32: case CanId: case Colour: return m_value.u32;
    case Int64: case UInt64: return m_value.i64;
    case Double: return truncateToInt64(m_value.d);
    case Float: return truncateToInt64(m_value.f);
    default: return 0;
    }
}

uint64_t Variant::toUInt64() const {
    vorn::String text;
    if (numberText(text)) return fromString<uint64_t>(text, nullptr, -1);
    switch (m_type) {
    case Bool: return m_value.b ? 1 : 0;
    // Widened as signed first, so that -1 becomes 0xFFFFFFFFFFFFFFFF, the same pattern as an Int64
    // of -1.
    case Int32: return static_cast<uint64_t>(static_cast<int64_t>(m_value.i32));
    case UInt32: case CanId: case Colour: return m_value.u32;
    case Int64: case UInt64: return m_value.u64;
    case Double: return truncateToUInt64(m_value.d);
    case Float: return truncateToUInt64(m_value.f);
    default: return 0;
    }
}

double Variant::toDouble(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromString<double>(text, ok);
    double result = 0.0;
    switch (m_type) {
    case Bool: result = m_value.b ? 1.0 : 0.0; break;
    case Int32: result = m_value.i32; break;
    case UInt32: case CanId: case Colour: result = m_value.u32; break;
    // Integers beyond 2^53 in magnitude may be rounded here, and ok still reports true.
    case Int64: result = static_cast<double>(m_value.i64); break;
    case UInt64: result = static_cast<double>(m_value.u64); break;
    case Double: result = m_value.d; break;
    case Float: result = m_value.f; break;
    case Map: case Array: return 0.0;
    default: setOk(ok, false); return 0.0;
    }
    setOk(ok, true);
    return result;
}

// The Whole variants differ from their plain counterparts only for text-bearing kinds, which go to
// the whole-string parser. Other kinds are passed on.
bool Variant::toBoolWhole(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return vorn::toBoolWhole(text, ok);
    return toBool(ok);
}

int32_t Variant::toIntWhole(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromWholeString<int>(text, ok, -1);
    return toInt(ok);
}

uint32_t Variant::toUIntWhole(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromWholeString<unsigned int>(text, ok, -1);
    return toUInt(ok);
}

double Variant::toDoubleWhole(bool* ok) const {
    vorn::String text;
    if (numberText(text)) return fromWholeString<double>(text, ok);
    return toDouble(ok);
}

// Succeeds only if the value is an integer that T can hold, and leaves out untouched otherwise.
// Colour, CanId and the Hex kinds are refused, although toInt accepts the first two.
template <class T>
bool Variant::toExactInteger(T& out) const {
    vorn::String text;
    if (numberText(text)) {
        // A NUL is no white space for the trim to take: "-3\0" is no number.
        const wchar_t* const chars = text.wc_str();
        if (std::find(chars, chars + text.length(), L'\0') != chars + text.length()) return false;
        // Trimmed first: the automatic base is told by the first character.
        bool ok = false;
        const T v = fromWholeString<T>(text.trimmed(), &ok, -1);
        if (ok) out = v;
        return ok;
    }
    const auto fits = [&out](auto v) {
        // std::in_range compares by mathematical value across signedness, so -1 does not slip into
        // an unsigned T.
        if (!std::in_range<T>(v)) return false;
        out = static_cast<T>(v);
        return true;
    };
    const auto whole = [&fits](double d) {
        // 2^63 and 2^64 are exact doubles; the bounds keep the casts defined.
        if (!std::isfinite(d) || std::trunc(d) != d) return false;
        // Negative values go through int64_t and the others through uint64_t, so the full range of
        // both is reachable. For T = uint32_t, 4294967296.0 passes the cast and is then refused by
        // fits.
        if (d < 0) return d >= -9223372036854775808.0 && fits(static_cast<int64_t>(d));
        return d < 18446744073709551616.0 && fits(static_cast<uint64_t>(d));
    };
    switch (m_type) {
    // The conditional turns the bool into an int, because std::in_range does not accept bool.
    case Bool: return fits(m_value.b ? 1 : 0);
    case Int32: return fits(m_value.i32);
    case UInt32: return fits(m_value.u32);
    case Int64: return fits(m_value.i64);
    case UInt64: return fits(m_value.u64);
    case Double: return whole(m_value.d);
    case Float: return whole(double(m_value.f));
    default: return false;
    }
}

// The template body exists only in this source file, so other sources can link against just these
// four types.
template bool Variant::toExactInteger<int32_t>(int32_t&) const;
template bool Variant::toExactInteger<uint32_t>(uint32_t&) const;
template bool Variant::toExactInteger<int64_t>(int64_t&) const;
template bool Variant::toExactInteger<uint64_t>(uint64_t&) const;

float Variant::toFloat() const {
    vorn::String text;
    if (numberText(text)) return fromString<float>(text, nullptr);
    switch (m_type) {
    case Map: case Array: return 0.0f;
    case Double: return static_cast<float>(m_value.d);
    default: {
        bool ok = false;
        return static_cast<float>(toDouble(&ok));
    }
    }
}

vorn::String Variant::toString(bool* ok) const {
    // Success is assumed up front. The default case and the JSON conversion below overwrite the
    // flag.
    setOk(ok, true);
    switch (m_type) {
    case Bool: return m_value.b ? L"1" : L"0";
    case Int32: return ascii(decimalText(int64_t(m_value.i32)));
    case UInt32: return ascii(decimalText(uint64_t(m_value.u32)));
    case Int64: return ascii(decimalText(m_value.i64));
    case UInt64: return ascii(decimalText(m_value.u64));
    case Double: return ascii(doubleText(m_value.d));
    case Float: return ascii(doubleText(m_value.f));
    case Hex13: case Hex15: case Hex16: return ascii(hexText(m_value.u32, 1));
    // Padded to eight digits so that alpha keeps its place: 0x0A102030 gives #0A102030. A CanId is
    // not padded, so 26 gives 0x1A.
    case Colour: return ascii(std::string("#").append(hexText(m_value.u32, 8)));
    case CanId: return ascii(std::string("0x").append(hexText(m_value.u32, 1)));
    case String: {
        wchar_t room[kShortText];
        return stringOf(textChars(room));
    }
    case Utf8: return utf8Text(m_value.utf8->data(), m_value.utf8->size());
    case Bytes: return utf8Text(reinterpret_cast<const char*>(m_value.bytes->data()), textLength(*m_value.bytes));
    case Map: case Array: return toJson(ok);
    default: setOk(ok, false); return vorn::String();
    }
}

// Gives the text of the value as bytes with a closing NUL, so Int32 42 becomes the three bytes 4,
// 2 and 0. A Bytes value is the exception and comes back as stored, with nothing appended. On
// failure the result is empty.
std::vector<uint8_t> Variant::toBytes(bool* ok) const {
    setOk(ok, true);
    switch (m_type) {
    case Bool: return withNul(m_value.b ? "1" : "0");
    case Int32: return withNul(decimalText(int64_t(m_value.i32)));
    case UInt32: return withNul(decimalText(uint64_t(m_value.u32)));
    case Int64: return withNul(decimalText(m_value.i64));
    case UInt64: return withNul(decimalText(m_value.u64));
    case Double: return withNul(generalText(m_value.d));
    case Float: return withNul(generalText(m_value.f));
    case Hex13: case Hex15: case Hex16: return withNul(hexText(m_value.u32, 1));
    case String: return withNul(toUtf8(toString()));
    case Utf8: return withNul(*m_value.utf8);
    case Bytes: return *m_value.bytes;
    case Colour: case Map: case Array: case CanId: {
        bool converted = false;
        vorn::String text = toString(&converted);
        // These kinds borrow their text from toString, and a failed conversion there falls through
        // to the failure return below.
        if (converted) return withNul(text.toAnsi());
        break;
    }
    default: break;
    }
    setOk(ok, false);
    return {};
}

ColourRgba Variant::toColour() const {
    if (isText(m_type)) {
        const vorn::String text = toString();
        // Text counts as a colour only with a leading #, otherwise the result is a default
        // ColourRgba. The digits are read as alpha, red, green, blue: #80FF0000 is red FF with
        // alpha 80.
        if (text.wxString::length() < 1 || text[0] != L'#') return ColourRgba{};
        uint32_t value = 0;
        const std::string digits = text.mid(1).toAnsi();
        // Reading stops at the first character that is not a hexadecimal
        // digit; a value too large for 32 bits fails like no digits at all.
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (r.ec != std::errc()) value = 0;
        return unpackColour(value);
    }
    // A Colour comes back through toUInt bit for bit. Kinds that toUInt cannot convert give 0 in
    // all four channels.
    return unpackColour(toUInt());
}

vorn::CanId Variant::toCanId() const {
    switch (m_type) {
    case CanId: case UInt32: return vorn::CanId(m_value.u32);
    // A fractional part is cut off and only the low 32 bits are kept.
    case Double: return vorn::CanId(static_cast<uint32_t>(static_cast<uint64_t>(truncateToInt64(m_value.d))));
    default: break;
    }
    // Remaining kinds take the detour over their text, so an Int64 of 5 is parsed from 5. Having
    // no text or failing to parse gives identifier 0, which the caller cannot tell from a real 0.
    bool ok = false;
    const vorn::String text = toString(&ok);
    if (!ok) return vorn::CanId(0);
    const int value = fromString<int>(text, &ok, -1);
    return vorn::CanId(ok ? static_cast<uint32_t>(value) : 0u);
}

VariantArray Variant::toArray(bool* ok) const {
    if (m_type == Array) {
        setOk(ok, true);
        return *m_value.array;
    }
    // Text is taken as a JSON array. Bytes are not parsed, even if they hold such text.
    if (m_type == String) return parseJsonArray(toString(), ok);
    if (m_type == Utf8) return parseJsonArray(*m_value.utf8, ok);
    setOk(ok, false);
    return {};
}

// ---- ordering and equality -----------------------------------------------

namespace {

// Bool counts as signed because it widens to 0 or 1 either way. Floating kinds must be ruled out
// before asking.
bool isSignedInteger(uint32_t t) { return t == Variant::Bool || t == Variant::Int32 || t == Variant::Int64; }

}  // namespace

// Returns a negative, zero or positive order and throws ComparisonException for kinds that cannot
// be ordered. The branches depend on their sequence: each one assumes that the pairs above it are
// gone.
int Variant::compare(const Variant& a, const Variant& b) {
    const uint32_t ta = a.m_type, tb = b.m_type;
    if (isNumeric(ta) && isNumeric(tb)) {
        if (isFloating(ta) || isFloating(tb)) {
            // One floating operand pulls the other into double, so an Int64 of 2^53 + 1 ties with
            // the Double 2^53.
            const double x = a.toDouble(nullptr), y = b.toDouble(nullptr);
            if (x < y) return -1;
            if (x == y) return 0;
            return 1;
        }
        const bool sa = isSignedInteger(ta), sb = isSignedInteger(tb);
        const int64_t ia = a.toInt64(), ib = b.toInt64();
        const uint64_t ua = a.toUInt64(), ub = b.toUInt64();
        if (sa && sb) return threeWay(ia, ib);
        if (!sa && !sb) return threeWay(ua, ub);
        // With mixed signedness the std::cmp functions compare by value, so Int32 -1 sorts below
        // every UInt64 instead of wrapping to the largest.
        if (sa) return std::cmp_less(ia, ub) ? -1 : (std::cmp_equal(ia, ub) ? 0 : 1);
        return std::cmp_less(ua, ib) ? -1 : (std::cmp_equal(ua, ib) ? 0 : 1);
    }
    if (ta == String && tb == String) {
        // Two String values are compared through views, which avoids building temporary strings.
        wchar_t roomA[kShortText], roomB[kShortText];
        const std::wstring_view x = a.textChars(roomA), y = b.textChars(roomB);
        return compareText(x.data(), x.size(), y.data(), y.size());
    }
    if (isText(ta) && isText(tb)) return compareText(a.toString(), b.toString());
    if (ta == Colour && tb == Colour) {
        // Ordered as the 24-bit number blue, green, red; alpha is not looked at.
        auto key = [](uint32_t v) { return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu); };
        return threeWay(key(a.m_value.u32), key(b.m_value.u32));
    }
    if ((ta == Hex13 && tb == Hex13) || (ta == CanId && tb == CanId)) return threeWay(a.m_value.u32, b.m_value.u32);
    // Null sorts before everything else. Testing it ahead of the toolkit objects means that Null
    // against a Bitmap is ordered and does not throw.
    if (ta == Null) return tb == Null ? 0 : -1;
    if (tb == Null) return 1;
    if (isToolkitObject(ta) || isToolkitObject(tb)) throw ComparisonException();
    if (ta == Bytes || tb == Bytes) {
        // Bytes are ordered only against Bytes, by unsigned byte value, and a prefix goes first.
        if (ta != tb) throw ComparisonException();
        const auto& x = *a.m_value.bytes;
        const auto& y = *b.m_value.bytes;
        if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) return -1;
        return x == y ? 0 : 1;
    }
    if (ta == Map && tb == Map) {
        const VariantMap& x = *a.m_value.map;
        const VariantMap& y = *b.m_value.map;
        auto i = x.begin();
        auto j = y.begin();
        // Entries are paired in map order, and the first difference in key, then in value,
        // decides. Nested values recurse, so an unorderable pair inside a map throws from here.
        for (; i != x.end() && j != y.end(); ++i, ++j) {
            wchar_t roomA[VariantKey::kInline], roomB[VariantKey::kInline];
            const std::wstring_view ka = i->first.chars(roomA), kb = j->first.chars(roomB);
            if (int c = compareText(ka.data(), ka.size(), kb.data(), kb.size())) return c;
            if (int c = compare(i->second, j->second)) return c;
        }
        if (i == x.end() && j != y.end()) return -1;
        if (i != x.end() && j == y.end()) return 1;
        // Values can tie in compare and still be unequal, as two colours that differ only in alpha
        // do, so operator== has the last word.
        return a == b ? 0 : 1;
    }
    if (ta == Array && tb == Array) {
        const VariantArray& x = *a.m_value.array;
        const VariantArray& y = *b.m_value.array;
        const std::size_t n = std::min(x.size(), y.size());
        for (std::size_t k = 0; k < n; ++k)
            if (int c = compare(x[k], y[k])) return c;
        // With a common prefix the shorter array goes first.
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        return a == b ? 0 : 1;
    }
    // Unlike kinds meet as text, even when one is a number: Int32 10 sorts before the String 9
    // because the character 1 comes before 9.
    bool okA = false, okB = false;
    const vorn::String sa = a.toString(&okA);
    const vorn::String sb = b.toString(&okB);
    if (!okA || !okB) throw ComparisonException();
    return compareText(sa, sb);
}

bool operator==(const Variant& a, const Variant& b) {
    using V = Variant;
    const uint32_t ta = a.m_type, tb = b.m_type;
    if (isNumeric(ta) && isNumeric(tb)) {
        // Uses the same double conversion as compare, so Int32 1 equals Float 1.0. NaN equals
        // nothing, itself included.
        if (isFloating(ta) || isFloating(tb)) return a.toDouble(nullptr) == b.toDouble(nullptr);
        return a.toUInt64() == b.toUInt64();
    }
    if (ta == V::String && tb == V::String) {
        wchar_t roomA[V::kShortText], roomB[V::kShortText];
        return a.textChars(roomA) == b.textChars(roomB);
    }
    if (isText(ta) && isText(tb)) return a.toString() == b.toString();
    if (ta == V::Colour && tb == V::Colour) return a.m_value.u32 == b.m_value.u32;
    if (ta == V::Hex13 && tb == V::Hex13) return a.m_value.u32 == b.m_value.u32;
    if (ta == V::Null || tb == V::Null) return ta == tb;
    // Images are not compared by content: the answer is false even for a value compared with
    // itself.
    if (ta == V::Bitmap || tb == V::Bitmap || ta == V::Icon || tb == V::Icon) return false;
    // The tag test must come first, since only then are both payloads known to be object pointers.
    if (ta == V::Font || tb == V::Font) return ta == tb && a.m_value.object->equals(*b.m_value.object);
    // Every byte counts, including those after a NUL, and Bytes never equal a text.
    if (ta == V::Bytes || tb == V::Bytes) return ta == tb && *a.m_value.bytes == *b.m_value.bytes;
    if (ta == V::Map && tb == V::Map) {
        const VariantMap& x = *a.m_value.map;
        const VariantMap& y = *b.m_value.map;
        // The size check must precede std::equal, which takes its length from x alone and would
        // otherwise run past the end of y.
        return x.size() == y.size() &&
               std::equal(x.begin(), x.end(), y.begin(), [](const auto& p, const auto& q) {
                   return p.first == q.first && p.second == q.second;
               });
    }
    if (ta == V::Array && tb == V::Array) return *a.m_value.array == *b.m_value.array;
    if (ta == V::CanId && tb == V::CanId) return a.m_value.u32 == b.m_value.u32;
    // As in compare, unlike kinds meet as text, so Int32 1 equals the String 1. A side without a
    // text form makes the result false where compare would throw.
    bool okA = false, okB = false;
    const vorn::String sa = a.toString(&okA);
    const vorn::String sb = b.toString(&okB);
    return okA && okB && sa == sb;
}

}  // namespace vorn
