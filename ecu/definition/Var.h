#pragma once
// The typed number that carries every ECU value: an 8-byte payload and a
// data-type code that says how to read it. The code's low four bits are the
// width in bytes, 0x80 marks signed, 0x40 floating point, 0x20 a comm code
// and 0x10 a boolean. Conversions, arithmetic and comparisons never throw and
// never report loss; every case that C++ leaves undefined (float-to-integer
// overflow, integer division by zero, shifts past the width) has a defined
// result here.

#include "framework/core/String.h"

#include <cstdint>
#include <type_traits>

namespace vorn {
class Archive;
class Variant;
}  // namespace vorn

namespace vorncom {

class EcuComCode;

using DataType = int32_t;

enum : DataType {
    kTypeUndefined = 0,
    kTypeUInt8 = 1,
    kTypeUInt16 = 2,
    kTypeUInt24 = 3,
    kTypeUInt32 = 4,
    kTypeUInt64 = 8,
    kTypeBool = 17,
    kTypeCc16 = 34,
    kTypeCc24 = 35,
    kTypeCc32 = 36,
    kTypeHalf = 66,
    kTypeFloat = 68,
    kTypeDouble = 72,
    kTypeInt8 = 129,
    kTypeInt16 = 130,
    kTypeInt24 = 131,
    kTypeInt32 = 132,
    kTypeInt64 = 136,
};

inline constexpr DataType kTypeSizeMask = 0x0F;
inline constexpr DataType kTypeBoolBit = 0x10;
inline constexpr DataType kTypeCommCodeBit = 0x20;
inline constexpr DataType kTypeFloatingBit = 0x40;
inline constexpr DataType kTypeSignedBit = 0x80;

constexpr int dataTypeSize(DataType type) { return type & kTypeSizeMask; }
constexpr bool isFloatingType(DataType type) { return (type & kTypeFloatingBit) != 0; }
constexpr bool isSignedType(DataType type) { return (type & kTypeSignedBit) != 0; }
constexpr bool isCommCodeType(DataType type) { return (type & kTypeCommCodeBit) != 0; }
// Neither floating nor undefined: booleans and comm codes count as unsigned
// integers.
constexpr bool isIntegerType(DataType type) { return type != kTypeUndefined && !isFloatingType(type); }
// The signed type of the same size.
constexpr DataType signedTypeOf(DataType type) { return (type & kTypeSizeMask) | kTypeSignedBit; }
// The unsigned integer type of a size (1, 2, 3, 4 or 8 bytes).
constexpr DataType unsignedTypeOfSize(int size) { return size & kTypeSizeMask; }

// "uint8_t", "cc16", "double", ...; "error" for codes not in use.
const char* dataTypeName(DataType type);

// The one-byte codes under which calibration and log files store the type
// of a raw value; the byte order of multi-byte values is part of the code.
// 255 for a type without a code.
uint8_t toStoreValueType(DataType type, bool bigEndian = false);
// The type of a stored code, undefined for unknown codes; *bigEndian (when
// given) tells whether it was a big-endian code.
DataType fromStoreValueType(uint8_t code, bool* bigEndian = nullptr);

class Var;
// The Var that a stored type code and its 64-bit payload describe.
Var varFromStore(uint8_t storeCode, uint64_t payload);

class Var {
public:
    constexpr Var() = default;
    Var(bool value) : m_payload(value ? 1 : 0), m_type(kTypeBool) {}
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    Var(T value) {
        if constexpr (std::is_signed_v<T>) {
            m_payload = static_cast<uint64_t>(static_cast<int64_t>(value));
            m_type = signedTypeOf(sizeof(T) > 8 ? 8 : int(sizeof(T)));
        } else {
            m_payload = static_cast<uint64_t>(value);
            m_type = unsignedTypeOfSize(sizeof(T) > 8 ? 8 : int(sizeof(T)));
        }
    }
    Var(float value);
    Var(double value);

    // A Var of the type with the payload as it is (no conversion).
    static constexpr Var fromPayload(DataType type, uint64_t payload) {
        Var v;
        v.m_type = type;
        v.m_payload = payload;
        return v;
    }
    // The Var that a stored type code and its payload describe.
    static Var fromStore(uint8_t storeCode, uint64_t payload) {
        return fromPayload(fromStoreValueType(storeCode), payload);
    }

    DataType type() const { return m_type; }
    uint64_t payload() const { return m_payload; }
    int64_t signedPayload() const { return static_cast<int64_t>(m_payload); }
    void setPayload(uint64_t payload) { m_payload = payload; }
    int size() const { return dataTypeSize(m_type); }
    bool isUndefined() const { return m_type == kTypeUndefined; }
    bool isDefined() const { return m_type != kTypeUndefined; }
    bool isFloating() const { return isFloatingType(m_type); }
    bool isSigned() const { return isSignedType(m_type); }
    bool isCommCode() const { return isCommCodeType(m_type); }
    bool isInteger() const { return isIntegerType(m_type); }

    // double as it is, float widened, signed types by their signed payload,
    // everything else (half included) by the unsigned payload.
    double toDouble() const;
    // The value as a single-precision number: double narrowed, signed types
    // from the signed payload, others from the unsigned payload.
    float toFloat() const;
    double doubleValue() const;
    float floatValue() const;

    // Converts in place; a target outside the table of codes changes nothing.
    void convertTo(DataType target);
    Var convertedTo(DataType target) const {
        Var v = *this;
        v.convertTo(target);
        return v;
    }
    // Sets the signed bit unless the type is floating or a comm code.
    void makeSigned();

    // Arithmetic with the left operand's type, promoted by a floating right
    // operand; integer division is signed only when both sides are signed,
    // and dividing an integer by zero gives an undefined Var.
    Var operator+(const Var& b) const;
    Var operator-(const Var& b) const;
    Var operator*(const Var& b) const;
    Var operator/(const Var& b) const;

    bool operator==(const Var& b) const;
    bool operator!=(const Var& b) const { return !(*this == b); }
    bool operator<(const Var& b) const;
    bool operator>(const Var& b) const;
    bool operator<=(const Var& b) const { return *this == b || *this < b; }
    bool operator>=(const Var& b) const { return *this == b || *this > b; }

    // The value at t between a (0) and b (1).
    static Var interpolate(const Var& a, const Var& b, double t);
    // t with x = a + (b - a) t; 0 when b equals a.
    static double interpolationFraction(const Var& x, const Var& a, const Var& b);

    static Var minOf(DataType type);
    static Var maxOf(DataType type);
    // Integers move by n and saturate at their type's range; float and double
    // move by n percent; comm codes stay.
    Var step(int64_t n) const;
    Var abs() const;
    Var negate() const;
    Var shiftLeft(int n) const;
    Var shiftRight(int n) const;
    Var shift(int n) const;
    // |a - b|, exact for integers (of a's type, widened when b is wider).
    static Var absDiff(const Var& a, const Var& b);
    // Becomes the first of int32, uint32, int64, uint64 that holds the value
    // exactly; false (unchanged) when none does.
    bool narrowToInteger();
    bool isFinite() const;
    bool isNaN() const;
    static Var nan();
    // The low 32 bits of the value (floating values truncated toward zero).
    int32_t toInt() const;

    // base 10, 16 ("0x", upper case, two digits per byte) or 2 ("0b", eight
    // digits per byte) of the payload.
    vorn::String toString(int base) const;
    // Floating values with up to 10 decimals and no trailing zeros; others
    // in decimal.
    vorn::String toString() const;
    vorn::String format(char formatChar, int precision) const;
    // "@<size><f|i|u>:<value>", or "undefined".
    vorn::String toTypedText() const;
    // The type follows the text: "@..." typed texts, hexadecimal and binary
    // as unsigned integers, decimals as doubles unless they are integers of
    // 2^48 and more. Undefined for text that does not read. Reading stops
    // where the number ends ("12abc" reads 12), as in documents.
    static Var parse(const vorn::String& text);
    // The text read into the type (no range check); *ok tells whether it read.
    static Var parseAs(const vorn::String& text, DataType type, bool* ok = nullptr);
    // The same for a text a person, a script or a client gives: only a text
    // that is wholly the number (white space around it aside) reads.
    static Var parseWhole(const vorn::String& text);
    static Var parseWholeAs(const vorn::String& text, DataType type, bool* ok = nullptr);

    vorn::Variant toVariant() const;
    static Var fromVariant(const vorn::Variant& value);

    // The comm code the value stands for: an integer by its size (2: the
    // 16-bit form, 3: the 24-bit form, other: the 32-bit form), a floating
    // value truncated and read in the 32-bit form.
    EcuComCode toEcuComCode() const;
    // A comm code as a Var of width 2 (cc16), 3 (cc24) or other (cc32).
    static Var fromComCode(const EcuComCode& code, int width);
    // For n = 2, 3, 4: a comm code re-encoded in that width; any other value
    // keeps its low 16, 24 or 32 bits and becomes that comm-code type.
    void toCommCode(int n);

    // The value alone in the current element of a structured archive.
    void serializeXml(vorn::Archive& archive);
    // The value in element name and its type code in element name + "_t";
    // reading a file without the type element takes legacyType.
    static void serializeTypedPair(vorn::Archive& archive, const wchar_t* name, Var& value, DataType legacyType);
    // What those two read from an element's text: untyped, and as the type
    // a typed pair's type element names.
    static Var fromXmlText(const vorn::String& text);
    static Var fromXmlText(const vorn::String& text, DataType type);

    // Binary archive forms (definition files): the full form (type as a
    // 16-bit code, then the low size bytes), the form as a double, the form
    // as a 32-bit integer. Archive is any byte archive with isLoading(),
    // readBytes and writeBytes.
    template <class Archive>
    void transferBinary(Archive& archive);
    template <class Archive>
    void transferBinaryDouble(Archive& archive);
    template <class Archive>
    void transferBinaryInt32(Archive& archive);

    // Reads the low bytes of a full binary record into a Var of the type,
    // sign-extending signed integers.
    static Var fromBinaryBytes(DataType type, const uint8_t* bytes, int count);

private:
    static Var parseText(const vorn::String& text, bool whole);
    static Var parseText(const vorn::String& text, DataType type, bool* ok, bool whole);
    enum class Op { Add, Sub, Mul, Div };
    Var arithmetic(const Var& b, Op op) const;
    void setDouble(double d);
    void setFloat(float f);

    uint64_t m_payload = 0;
    DataType m_type = kTypeUndefined;
    int32_t m_spare = -1;
};

static_assert(sizeof(Var) == 16);

inline Var varFromStore(uint8_t storeCode, uint64_t payload) { return Var::fromStore(storeCode, payload); }

// Rounds half away from zero; a negative zero becomes +0. Doubles stay
// doubles, floats stay floats, halves become floats; integers are left alone.
Var roundHalfAwayFromZero(const Var& value);
double roundHalfAwayFromZero(double value);

// ---- binary archive forms --------------------------------------------------

template <class Archive>
void Var::transferBinary(Archive& archive) {
    if (archive.isLoading()) {
        uint8_t code[2] = {};
        archive.readBytes(code, 2);
        const DataType type = DataType(code[0] | (code[1] << 8));
        uint8_t bytes[8] = {};
        const int count = dataTypeSize(type) > 8 ? 8 : dataTypeSize(type);
        if (count > 0) archive.readBytes(bytes, count);
        *this = fromBinaryBytes(type, bytes, count);
        return;
    }
    const uint16_t type = static_cast<uint16_t>(m_type);
    const uint8_t code[2] = {uint8_t(type & 0xFF), uint8_t(type >> 8)};
    archive.writeBytes(code, 2);
    const int count = size() > 8 ? 8 : size();
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(m_payload >> (8 * i));
    if (count > 0) archive.writeBytes(bytes, count);
}

template <class Archive>
void Var::transferBinaryDouble(Archive& archive) {
    uint8_t bytes[8] = {};
    if (archive.isLoading()) {
        archive.readBytes(bytes, 8);
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
        *this = fromPayload(kTypeDouble, bits);
        return;
    }
    const Var d = Var(toDouble());
    for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(d.m_payload >> (8 * i));
    archive.writeBytes(bytes, 8);
}

template <class Archive>
void Var::transferBinaryInt32(Archive& archive) {
    uint8_t bytes[4] = {};
    if (archive.isLoading()) {
        archive.readBytes(bytes, 4);
        const uint32_t bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                              uint32_t(bytes[3]) << 24;
        *this = Var(static_cast<int32_t>(bits));
        return;
    }
    const uint32_t bits = static_cast<uint32_t>(convertedTo(kTypeInt32).payload());
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(bits >> (8 * i));
    archive.writeBytes(bytes, 4);
}

}  // namespace vorncom
