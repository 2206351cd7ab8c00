/*
 * Keeps a number of run-time type as a 64-bit payload plus a type code, and converts, calculates,
 * compares, interpolates, prints and reads it. Integers held in range are extended to 64 bits by
 * their sign, a float sits as bits in the low half, and a double fills the payload. Each reading
 * goes by the type code, so code and payload have to change together. Conversion reads floating
 * sources through the truncation helpers; integer arithmetic works straight on payloads. Text
 * parsing and archive reading follow separate rules, so the same text can come back with different
 * types.
 */
#include "ecu/definition/Var.h"

#include "ecu/definition/EcuComCode.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/JsonNumber.h"
#include "framework/core/Variant.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace vorncom {

namespace {

// Float-to-integer truncations with the results of the x86 truncating
// conversions where C++ leaves them undefined: a value outside the target's
// range (NaN included) gives the lowest integer of the width.
int64_t truncToInt64(double d) {
    // The upper bound is strict because 2^63 itself no longer fits an int64. NaN fails both
    // comparisons and so reaches the return below.
    if (d >= -0x1p63 && d < 0x1p63) return static_cast<int64_t>(d);
    return INT64_MIN;
}

int32_t truncToInt32(double d) {
    // The lower bound lies one below INT32_MIN because truncation goes toward zero: -2147483648.9
    // still becomes -2147483648. The 64-bit version needs no such margin, since no double lies
    // between -2^63 - 1 and -2^63.
    if (d > -2147483649.0 && d < 2147483648.0) return static_cast<int32_t>(d);
    return INT32_MIN;
}

// Negative values within the int64 range wrap as two's complement, as the
// 64-bit conversion routines do.
uint64_t truncToUInt64(double d) {
    if (d >= 0 && d < 0x1p64) return static_cast<uint64_t>(d);
    // Going through int64 makes the wrap defined: -1.0 becomes 0xFFFFFFFFFFFFFFFF, and -0.5
    // truncates to 0. NaN and values outside both ranges fall to the constant below.
    if (d < 0 && d >= -0x1p63) return static_cast<uint64_t>(static_cast<int64_t>(d));
    return 0x8000000000000000ull;
}

// IEEE narrowing: values beyond the largest float round to it or to
// infinity, without the undefined conversion C++ has for them.
float narrowToFloat(double d) {
    if (std::isnan(d) || std::isinf(d)) return static_cast<float>(d);
    // The last bit of FLT_MAX is worth 2^104, so half of it is 2^103. The sum is exact in a
    // double, and a value exactly on it goes to infinity, as round-half-to-even gives.
    const double limit = double(FLT_MAX) + 0x1p103;  // half an ulp above the largest float
    if (d >= limit) return std::numeric_limits<float>::infinity();
    if (d <= -limit) return -std::numeric_limits<float>::infinity();
    if (d > double(FLT_MAX)) return FLT_MAX;
    if (d < -double(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(d);
}

uint64_t lowBytes(uint64_t v, int size) {
    // Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined. Example:
    // 0x12345 cut to 2 bytes gives 0x2345.
    return size >= 8 ? v : (v & ((uint64_t(1) << (8 * size)) - 1));
}

// The bits pass through a 32-bit unsigned integer, so the upper half of the payload is zero for a
// float.
uint64_t floatBits(float f) { return std::bit_cast<uint32_t>(f); }
float bitsFloat(uint64_t payload) { return std::bit_cast<float>(static_cast<uint32_t>(payload)); }
double bitsDouble(uint64_t payload) { return std::bit_cast<double>(payload); }

bool isExactlyFloat(DataType t) { return t == kTypeFloat; }
bool isExactlyDouble(DataType t) { return t == kTypeDouble; }
bool isFloatOrDouble(DataType t) { return t == kTypeFloat || t == kTypeDouble; }

}  // namespace

// A code without a case gives "error", which keeps an unknown type apart from the valid code
// kTypeUndefined.
const char* dataTypeName(DataType type) {
    switch (type) {
    case kTypeUndefined: return "undefined";
    case kTypeUInt8: return "uint8_t";
    case kTypeUInt16: return "uint16_t";
    case kTypeUInt24: return "uint24_t";
    case kTypeUInt32: return "uint32_t";
    case kTypeUInt64: return "uint64_t";
    case kTypeBool: return "bool";
    case kTypeCc16: return "cc16";
    case kTypeCc24: return "cc24";
    case kTypeCc32: return "cc32";
    case kTypeHalf: return "half";
    case kTypeFloat: return "float";
    case kTypeDouble: return "double";
    case kTypeInt8: return "int8_t";
    case kTypeInt16: return "int16_t";
    case kTypeInt24: return "int24_t";
    case kTypeInt32: return "int32_t";
    case kTypeInt64: return "int64_t";
    default: return "error";
    }
}

namespace {

// One type with its two storage codes, one for each byte order. Single-byte types carry the same
// code twice, as byte order means nothing for them.
struct StoreCode {
    DataType type;
    uint8_t little;
    uint8_t big;
};

constexpr StoreCode kStoreCodes[] = {
    {kTypeDouble, 0, 33}, {kTypeFloat, 1, 34},   {kTypeUInt32, 3, 2},  {kTypeInt32, 5, 4},
    {kTypeUInt16, 7, 6},  {kTypeInt16, 9, 8},    {kTypeInt8, 10, 10},  {kTypeUInt8, 11, 11},
    {kTypeUInt64, 20, 19}, {kTypeInt64, 22, 21}, {kTypeUInt24, 24, 23}, {kTypeInt24, 26, 25},
    {kTypeCc16, 27, 30},  {kTypeCc24, 28, 31},   {kTypeCc32, 29, 32},  {kTypeBool, 35, 35},
};

}  // namespace

// Searches the table by type. A type without an entry, such as kTypeHalf, gives 255, which
// fromStoreValueType in turn reads as undefined.
uint8_t toStoreValueType(DataType type, bool bigEndian) {
    for (const StoreCode& c : kStoreCodes)
        if (c.type == type) return bigEndian ? c.big : c.little;
    return 255;
}

DataType fromStoreValueType(uint8_t code, bool* bigEndian) {
    for (const StoreCode& c : kStoreCodes) {
        if (c.little == code || c.big == code) {
            // Where both codes are equal the order cannot be told, so little-endian is reported:
            // code 33 gives a big-endian double, while code 10 gives an int8 with the flag false.
            if (bigEndian) *bigEndian = c.big == code && c.little != code;
            return c.type;
        }
    }
    if (bigEndian) *bigEndian = false;
    return kTypeUndefined;
}

// ---- construction and reading -----------------------------------------------

Var::Var(float value) : m_payload(floatBits(value)), m_type(kTypeFloat) {}
Var::Var(double value) : m_payload(std::bit_cast<uint64_t>(value)), m_type(kTypeDouble) {}

void Var::setDouble(double d) {
    m_type = kTypeDouble;
    m_payload = std::bit_cast<uint64_t>(d);
}

void Var::setFloat(float f) {
    m_type = kTypeFloat;
    m_payload = floatBits(f);
}

double Var::doubleValue() const { return bitsDouble(m_payload); }
float Var::floatValue() const { return bitsFloat(m_payload); }

// Types other than float and double are read as integers. The signed reading relies on the payload
// being sign-extended to 64 bits, so an int8 of -5 needs no look at its width.
double Var::toDouble() const {
    if (isExactlyDouble(m_type)) return bitsDouble(m_payload);
    if (isExactlyFloat(m_type)) return static_cast<double>(bitsFloat(m_payload));
    if (isSigned()) return static_cast<double>(static_cast<int64_t>(m_payload));
    return static_cast<double>(m_payload);
}

float Var::toFloat() const {
    if (isExactlyFloat(m_type)) return bitsFloat(m_payload);
    if (isExactlyDouble(m_type)) return narrowToFloat(bitsDouble(m_payload));
    if (isSigned()) return static_cast<float>(static_cast<int64_t>(m_payload));
    return static_cast<float>(m_payload);
}

// ---- conversion ------------------------------------------------------------

void Var::convertTo(DataType target) {
    // With an equal type nothing is touched, so a payload that arithmetic left wider than its type
    // is not cut here: a uint8 sum of 300 converted to uint8 remains 300.
    if (target == m_type) return;
    const bool floating = isFloatOrDouble(m_type);
    const double d = floating ? toDouble() : 0.0;
    auto asInt32 = [&]() -> int32_t {
        // Integer sources keep just their low 32 bits, while floating ones are truncated and give
        // INT32_MIN out of range. The int8 and int16 cases then cut this result down further.
        return floating ? truncToInt32(d) : static_cast<int32_t>(static_cast<uint32_t>(m_payload));
    };
    switch (target) {
    case kTypeUndefined:
        m_type = kTypeUndefined;
        return;
    case kTypeUInt8:
    case kTypeUInt16:
    case kTypeUInt24:
    case kTypeUInt32: {
        const uint64_t v = floating ? static_cast<uint64_t>(truncToInt64(d)) : m_payload;
        // The type code itself serves as the byte count, so the codes of these unsigned types must
        // equal their sizes. Example for uint8: 300.7 truncates to 300 (0x12C) and leaves 44; -1.0
        // leaves 255.
        m_payload = lowBytes(v, target);
        m_type = target;
        return;
    }
    case kTypeUInt64:
        // Integers keep their payload, so an int64 of -1 becomes 2^64 - 1.
        m_payload = floating ? truncToUInt64(d) : m_payload;
        m_type = target;
        return;
    case kTypeBool:
        m_payload = m_payload != 0 ? 1 : 0;
        m_type = target;
        return;
    case kTypeCc16:
    case kTypeCc24:
    case kTypeCc32: {
        // The value is decoded according to its present size and encoded again for the target
        // width, so the bytes may change. toCommCode treats plain integers differently and just
        // relabels their low bytes.
        const EcuComCode code = toEcuComCode();
        *this = fromComCode(code, dataTypeSize(target));
        return;
    }
    case kTypeFloat:
        // toFloat picks its reading by m_type, so the payload has to be computed before the type
        // is changed.
        m_payload = floatBits(toFloat());
        m_type = target;
        return;
    case kTypeDouble:
        setDouble(toDouble());
        return;
    case kTypeInt8:
        // The narrow cast wraps and the widening casts extend the sign again, which restores the
        // payload rule for signed types. Example: 200 becomes the int8 -56, stored as a 64-bit
        // -56.
        m_payload = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(asInt32())));
        m_type = target;
        return;
    case kTypeInt16:
        m_payload = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(asInt32())));
        m_type = target;
        return;
    case kTypeInt24: {
        uint32_t i = static_cast<uint32_t>(asInt32());
        if (static_cast<int32_t>(i) < 0)
            i |= 0xFF000000u;
        else
            i &= 0x00FFFFFFu;
        m_payload = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(i)));
        m_type = target;
        return;
    }
    case kTypeInt32:
        m_payload = static_cast<uint64_t>(static_cast<int64_t>(asInt32()));
        m_type = target;
        return;
    case kTypeInt64:
        m_payload = floating ? static_cast<uint64_t>(truncToInt64(d)) : m_payload;
        m_type = target;
        return;
    default:
        // A target without a case of its own, kTypeHalf among them, leaves type and payload as
        // they were, with no sign of failure to the caller.
        return;
    }
}

void Var::makeSigned() {
    // Changes the type code alone and leaves the payload to the caller; negate sets the type this
    // way before it flips the bits. Floating values and comm codes are left as they are.
    if (!isFloating() && !isCommCode()) m_type |= kTypeSignedBit;
}

// ---- arithmetic ------------------------------------------------------------

namespace {

// Used here for float and double alone, so a division by zero follows IEEE and gives infinity or
// NaN. The numbers must match the values of Var::Op, which arithmetic casts to int.
template <class T>
T apply(T a, T b, int op) {
    switch (op) {
    case 0: return a + b;
    case 1: return a - b;
    case 2: return a * b;
    default: return a / b;
    }
}

}  // namespace

Var Var::arithmetic(const Var& b, Op op) const {
    // The result type follows the operands: double if either is double, else float if either is
    // float, else the type of the left operand. A uint8 200 plus a uint8 100 thus gives 300, still
    // marked uint8.
    const int o = static_cast<int>(op);
    Var r = *this;
    // A comm code on the left is calculated as an unsigned integer of the same size, so the result
    // is a plain number and no longer a code.
    if (r.isCommCode()) r.convertTo(unsignedTypeOfSize(r.size()));
    if (isExactlyDouble(b.m_type)) {
        r.convertTo(kTypeDouble);
        r.setDouble(apply(r.doubleValue(), b.doubleValue(), o));
        return r;
    }
    if (isExactlyFloat(b.m_type)) {
        if (isExactlyDouble(r.m_type)) {
            r.setDouble(apply(r.doubleValue(), static_cast<double>(b.floatValue()), o));
        } else {
            // An integer combined with a float is rounded to float first and loses digits beyond
            // 24 bits: 16777217 + 0.0f gives 16777216.
            r.convertTo(kTypeFloat);
            r.setFloat(apply(r.floatValue(), b.floatValue(), o));
        }
        return r;
    }
    if (isExactlyFloat(r.m_type)) {
        r.setFloat(apply(r.floatValue(), b.toFloat(), o));
        return r;
    }
    if (isExactlyDouble(r.m_type)) {
        r.setDouble(apply(r.doubleValue(), b.toDouble(), o));
        return r;
    }
    // Two integers: 64-bit two's complement, the payload not wrapped to the
    // type's width. Unsigned arithmetic keeps overflow defined.
    const uint64_t x = r.m_payload, y = b.m_payload;
    switch (op) {
    case Op::Add: r.m_payload = x + y; break;
    case Op::Sub: r.m_payload = x - y; break;
    case Op::Mul: r.m_payload = x * y; break;
    case Op::Div:
        // Integer division by zero gives an undefined Var instead of a processor trap, so callers
        // can test the result for being defined.
        if (y == 0) return Var();
        // Add, subtract and multiply give the same bits for signed and unsigned operands; division
        // does not. It is done signed just when both operands are signed, and on the raw payloads
        // otherwise.
        if (r.isSigned() && b.isSigned()) {
            const int64_t sx = static_cast<int64_t>(x), sy = static_cast<int64_t>(y);
            // INT64_MIN / -1 has no int64 result and is undefined in C++. Returning the dividend
            // is what two's complement wrapping gives.
            r.m_payload = (sx == INT64_MIN && sy == -1) ? x : static_cast<uint64_t>(sx / sy);
        } else {
            r.m_payload = x / y;
        }
        break;
    }
    return r;
}

Var Var::operator+(const Var& b) const { return arithmetic(b, Op::Add); }
Var Var::operator-(const Var& b) const { return arithmetic(b, Op::Sub); }
Var Var::operator*(const Var& b) const { return arithmetic(b, Op::Mul); }
Var Var::operator/(const Var& b) const { return arithmetic(b, Op::Div); }

// ---- comparison ------------------------------------------------------------

bool Var::operator==(const Var& b) const {
    if (m_type == b.m_type) {
        // Floating values are compared as numbers, not bits, so NaN differs from itself and -0
        // equals +0.
        if (isExactlyDouble(m_type)) return doubleValue() == b.doubleValue();
        if (isExactlyFloat(m_type)) return floatValue() == b.floatValue();
        return m_payload == b.m_payload;
    }
    if (isCommCode()) return toEcuComCode() == b.toEcuComCode();
    if (isFloatOrDouble(m_type) || isFloatOrDouble(b.m_type)) return toDouble() == b.toDouble();
    return m_payload == b.m_payload;
}

bool Var::operator<(const Var& b) const {
    // One floating operand turns the comparison into one of doubles, where integers beyond 2^53
    // may be rounded and neighbours can look equal. Two integers are compared exactly below.
    if (isFloating() || b.isFloating()) return toDouble() < b.toDouble();
    const bool sa = isSigned(), sb = b.isSigned();
    const int64_t ia = static_cast<int64_t>(m_payload), ib = static_cast<int64_t>(b.m_payload);
    if (sa && sb) return ia < ib;
    if (!sa && !sb) return m_payload < b.m_payload;
    if (sa) return ib < 0 ? true : ia < ib;  // b unsigned at or above 2^63 exceeds every signed a
    return ia < 0 ? false : ia < ib;         // a unsigned at or above 2^63 exceeds every signed b
}

bool Var::operator>(const Var& b) const {
    if (isFloating() || b.isFloating()) return toDouble() > b.toDouble();
    return b < *this;
}

// ---- interpolation ---------------------------------------------------------

namespace {

bool exactIntegerPair(const Var& a, const Var& b) {
    // A double holds integers exactly up to 2^53, so pairs of at most 4 bytes can take the
    // floating path. One wider operand is enough to ask for 128-bit arithmetic.
    return !a.isFloating() && !b.isFloating() && (a.size() > 4 || b.size() > 4);
}

__int128 wideValue(const Var& v) {
    // A signed 128-bit integer holds the whole range of both int64 and uint64, so operands of
    // mixed sign can be subtracted without overflow.
    return v.isSigned() ? static_cast<__int128>(v.signedPayload()) : static_cast<__int128>(v.payload());
}

}  // namespace

Var Var::interpolate(const Var& a, const Var& b, double t) {
    if (exactIntegerPair(a, b)) {
        Var lo = a, hi = b;
        // Swapping the ends keeps the difference positive, and t is mirrored to match. Example:
        // from 1000 down to 0 at t = 0.25 becomes from 0 up to 1000 at 0.75, which gives 750.
        if (a > b) {
            lo = b;
            hi = a;
            t = 1.0 - t;
        }
        // The fraction becomes a fixed-point number with 32 fractional bits. Example: 0 to 1000 at
        // 0.25 gives f = 1073741824; the product divided by 2^32 is 250. The fraction of the
        // result is dropped.
        const int64_t f = truncToInt64(t * 4294967296.0);
        // (hi - lo) x f needs up to 97 bits; the product wraps (defined) only
        // for factors no interpolation asks for.
        const unsigned __int128 diff = static_cast<unsigned __int128>(wideValue(hi) - wideValue(lo));
        const __int128 product = static_cast<__int128>(diff * static_cast<unsigned __int128>(static_cast<__int128>(f)));
        const __int128 result = wideValue(lo) + product / (static_cast<__int128>(1) << 32);
        const bool signedResult = a.isSigned() || b.isSigned();
        return fromPayload(signedResult ? kTypeInt64 : kTypeUInt64, static_cast<uint64_t>(result));
    }
    const double A = a.toDouble(), B = b.toDouble();
    // For very large ends the calculation runs at a thousandth of the size, so that B - A does not
    // overflow: with ends of -1e308 and 1e308 the plain difference would already be infinite.
    if (B > 1e24) return Var(((B / 1000 - A / 1000) * t + A / 1000) * 1000);
    return Var((B - A) * t + A);
}

double Var::interpolationFraction(const Var& x, const Var& a, const Var& b) {
    // An empty interval gives 0, which avoids dividing by zero. The result is not limited to 0..1:
    // x = 15 between 0 and 10 gives 1.5, so a caller that must not extrapolate has to clamp it.
    if (b == a) return 0.0;
    if (exactIntegerPair(a, b)) {
        const bool sgn = x.isSigned() || b.isSigned();
        auto value = [sgn](const Var& v) -> __int128 {
            return sgn ? static_cast<__int128>(v.signedPayload()) : static_cast<__int128>(v.payload());
        };
        __int128 xv = value(x), av = value(a), bv = value(b);
        if (sgn && av <= -(static_cast<__int128>(1) << 62) && bv >= (static_cast<__int128>(1) << 62) - 1) {
            xv /= 2;
            av /= 2;
            bv /= 2;
        }
        __int128 dx = xv - av, db = bv - av;
        if (db == 0) return 0.0;
        const __int128 magnitude = db < 0 ? -db : db;
        // Dropping 12 bits from both differences keeps their ratio while bringing the divisor
        // within the 53 bits of a double. Example: a = 0, b = 2^53, x = 2^52 gives 2^40 / 2^41 =
        // 0.5.
        if (magnitude >= (static_cast<__int128>(1) << 52)) {
            dx >>= 12;
            db >>= 12;
        }
        return static_cast<double>(dx) / static_cast<double>(db);
    }
    double X = x.toDouble(), A = a.toDouble(), B = b.toDouble();
    if (B > 1e24) {
        X /= 1000;
        A /= 1000;
        B /= 1000;
    }
    return (X - A) / (B - A);
}

// ---- ranges and small operations -------------------------------------------

Var Var::maxOf(DataType type) {
    switch (type) {
    case kTypeUInt8: return fromPayload(type, 255);
    case kTypeUInt16: return fromPayload(type, 65535);
    case kTypeUInt24: return fromPayload(type, 16777215);
    case kTypeUInt32: return fromPayload(type, 4294967295ull);
    case kTypeUInt64: return fromPayload(type, ~uint64_t(0));
    case kTypeBool: return fromPayload(type, 1);
    case kTypeCc16: return fromPayload(type, 65535);
    case kTypeCc24: return fromPayload(type, 16777215);
    case kTypeCc32: return fromPayload(type, 4294967295ull);
    case kTypeFloat: return Var(FLT_MAX);
    case kTypeDouble: return Var(DBL_MAX);
    case kTypeInt8: return fromPayload(type, 127);
    case kTypeInt16: return fromPayload(type, 32767);
    case kTypeInt24: return fromPayload(type, 8388607);
    case kTypeInt32: return fromPayload(type, 2147483647);
    case kTypeInt64: return fromPayload(type, 0x7FFFFFFFFFFFFFFFull);
    default: return fromPayload(type, 0);
    }
}

Var Var::minOf(DataType type) {
    auto s = [type](int64_t v) { return fromPayload(type, static_cast<uint64_t>(v)); };
    switch (type) {
    // The lowest float is -FLT_MAX; FLT_MIN would be the smallest positive normal value. Types
    // without a case here, the unsigned ones included, start at 0.
    case kTypeFloat: return Var(-FLT_MAX);
    case kTypeDouble: return Var(-DBL_MAX);
    case kTypeInt8: return s(-128);
    case kTypeInt16: return s(-32768);
    case kTypeInt24: return s(-8388608);
    case kTypeInt32: return s(INT32_MIN);
    case kTypeInt64: return s(INT64_MIN);
    default: return fromPayload(type, 0);
    }
}

Var Var::step(int64_t n) const {
    if (n == 0 || isCommCode()) return *this;
    if (isExactlyDouble(m_type)) {
        const double v = doubleValue();
        // Floating values move by n percent of themselves: 200 with n = 3 gives 206. A value of 0
        // therefore does not move, and a negative value moves further down for a positive n.
        return Var(v + (v / 100) * static_cast<double>(n));
    }
    if (isExactlyFloat(m_type)) {
        const float v = floatValue();
        return Var(v + (v / 100) * static_cast<float>(n));
    }
    Var r = *this;
    if (isSigned()) {
        const int64_t lo = minOf(m_type).signedPayload(), hi = maxOf(m_type).signedPayload();
        const int64_t v = signedPayload();
        int64_t s;
        // A sum that overflows int64 is first set to the nearest 64-bit end, then limited to the
        // type's range. Example: int8 120 stepped by 10 gives 127.
        if (__builtin_add_overflow(v, n, &s)) s = n > 0 ? INT64_MAX : INT64_MIN;
        r.m_payload = static_cast<uint64_t>(s < lo ? lo : (s > hi ? hi : s));
    } else {
        const uint64_t hi = maxOf(m_type).m_payload;
        const uint64_t v = m_payload;
        uint64_t s;
        if (n > 0) {
            if (__builtin_add_overflow(v, static_cast<uint64_t>(n), &s)) s = ~uint64_t(0);
            if (s > hi) s = hi;
        } else {
            const uint64_t down = static_cast<uint64_t>(-(n + 1)) + 1;  // |n| without overflow
            // Stepping down stops at 0, since the unsigned subtraction would otherwise wrap to a
            // huge value. The upper limit is applied as well, because the payload may have been
            // above the type's range before the step.
            s = v < down ? 0 : v - down;
            if (s > hi) s = hi;
        }
        r.m_payload = s;
    }
    return r;
}

Var Var::abs() const {
    // Floating values just lose their sign bit, which also turns -0 into +0 and involves no
    // rounding. Negative integers are negated in two's complement, and the type stays the same.
    Var r = *this;
    if (isExactlyDouble(m_type))
        r.m_payload &= ~(uint64_t(1) << 63);
    else if (isExactlyFloat(m_type))
        r.m_payload &= ~(uint64_t(1) << 31);
    else if (isSigned() && signedPayload() < 0)
        r.m_payload = ~m_payload + 1;
    return r;
}

Var Var::negate() const {
    Var r = *this;
    if (isExactlyDouble(m_type)) {
        r.m_payload ^= uint64_t(1) << 63;
        return r;
    }
    if (isExactlyFloat(m_type)) {
        r.m_payload ^= uint64_t(1) << 31;
        return r;
    }
    // The type becomes signed first, so that the negated payload is read as a negative number: a
    // uint8 of 5 becomes an int8 of -5.
    r.makeSigned();
    r.m_payload = ~r.m_payload + 1;
    return r;
}

Var Var::shiftLeft(int n) const {
    if (n < 0) return shiftRight(-n);
    Var r = *this;
    // C++ leaves a shift by 64 or more undefined, so the result is set to 0 here. A negative count
    // shifts the other way.
    r.m_payload = n >= 64 ? 0 : m_payload << n;
    return r;
}

Var Var::shiftRight(int n) const {
    if (n < 0) return shiftLeft(-n);
    Var r = *this;
    if (isSigned()) {
        const int64_t v = signedPayload();
        // Signed values keep their sign while shifting: -8 by 1 gives -4, and 64 or more places
        // leave -1 for a negative value and 0 otherwise.
        r.m_payload = static_cast<uint64_t>(n >= 64 ? (v < 0 ? -1 : 0) : (v >> n));
    } else {
        r.m_payload = n >= 64 ? 0 : m_payload >> n;
    }
    return r;
}

Var Var::shift(int n) const {
    if (n > 0) return shiftLeft(n);
    if (n < 0) return shiftRight(-n);
    return *this;
}

Var Var::absDiff(const Var& a, const Var& b) {
    if (a.isFloating() || b.isFloating()) return Var(std::fabs(a.toDouble() - b.toDouble()));
    DataType type = a.m_type;
    // A wider right operand widens the result to 64 bits: uint8 10 against uint16 1000 gives 990
    // as uint64. A signed left operand against a uint64 also gives uint64, as the distance may
    // exceed the int64 range.
    if (b.size() > a.size()) type = a.isSigned() ? kTypeInt64 : kTypeUInt64;
    if (a.isSigned() && b.m_type == kTypeUInt64) type = kTypeUInt64;
    const __int128 d = wideValue(a) - wideValue(b);
    const unsigned __int128 m = static_cast<unsigned __int128>(d < 0 ? -d : d);
    return fromPayload(type, static_cast<uint64_t>(m));
}

bool Var::narrowToInteger() {
    // The candidates run from narrow to wide, and the first one that compares equal wins. Example:
    // 3e9 does not survive int32 but fits uint32; 3.5 equals none of its truncations, so the value
    // stays unchanged and the result is false.
    for (DataType t : {kTypeInt32, kTypeUInt32, kTypeInt64, kTypeUInt64}) {
        const Var converted = convertedTo(t);
        if (converted == *this) {
            *this = converted;
            return true;
        }
    }
    return false;
}

bool Var::isFinite() const {
    // Comparisons with NaN are false, so NaN counts as not finite here, just like the infinities.
    if (isExactlyDouble(m_type)) return std::fabs(doubleValue()) <= DBL_MAX;
    if (isExactlyFloat(m_type)) return std::fabs(floatValue()) <= FLT_MAX;
    return true;
}

bool Var::isNaN() const {
    if (isExactlyDouble(m_type)) return std::isnan(doubleValue());
    if (isExactlyFloat(m_type)) return std::isnan(floatValue());
    // An undefined value counts as NaN although isFinite accepts it, so testing isFinite alone
    // does not rule out undefined values.
    return m_type == kTypeUndefined;
}

Var Var::nan() { return fromPayload(kTypeDouble, 0x7FF8000000000000ull); }

int32_t Var::toInt() const {
    // Floating values go through int64 and keep the low 32 bits, unlike convertTo, which gives
    // INT32_MIN out of range. Example: 4294967297.0 gives 1 here.
    if (isFloatOrDouble(m_type)) return static_cast<int32_t>(static_cast<uint32_t>(truncToInt64(toDouble())));
    return static_cast<int32_t>(static_cast<uint32_t>(m_payload));
}

Var roundHalfAwayFromZero(const Var& value) {
    switch (value.type()) {
    case kTypeDouble: return Var(roundHalfAwayFromZero(value.doubleValue()));
    // Float values are rounded as doubles, where adding 0.5 is exact for more values, and then
    // narrowed again. Integer and undefined values come back unchanged.
    case kTypeFloat: return Var(narrowToFloat(roundHalfAwayFromZero(double(value.floatValue()))));
    case kTypeHalf: return Var(narrowToFloat(roundHalfAwayFromZero(double(value.toFloat()))));
    default: return value;
    }
}

double roundHalfAwayFromZero(double x) {
    // Negative values use ceil so that halves move away from zero on both sides: 2.5 gives 3 and
    // -2.5 gives -3. NaN takes the second branch and stays NaN.
    const double r = x >= 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    return r == 0.0 ? 0.0 : r;  // -0 becomes +0
}

// ---- comm codes ------------------------------------------------------------

EcuComCode Var::toEcuComCode() const {
    // The value's size picks the encoding it is read as: 2 bytes as cc16, 3 as cc24, other sizes
    // as cc32. Floating values are truncated to an int32 first.
    if (isFloatOrDouble(m_type)) return EcuComCode::fromCc32(static_cast<uint32_t>(truncToInt32(toDouble())));
    switch (size()) {
    case 2: return EcuComCode::fromCc16(static_cast<uint16_t>(m_payload));
    case 3: return EcuComCode::fromCc24(static_cast<uint32_t>(m_payload));
    default: return EcuComCode::fromCc32(static_cast<uint32_t>(m_payload));
    }
}

Var Var::fromComCode(const EcuComCode& code, int width) {
    switch (width) {
    case 2: return fromPayload(kTypeCc16, code.toCc16());
    case 3: return fromPayload(kTypeCc24, code.toCc24());
    default: return fromPayload(kTypeCc32, code.toCc32());
    }
}

void Var::toCommCode(int n) {
    if (n < 2 || n > 4) return;
    // An existing code is re-encoded for the new width, keeping the code it stands for. A plain
    // integer just has its low bytes relabelled: 0x12345678 with n = 2 becomes the cc16 0x5678.
    if (isCommCode()) {
        *this = fromComCode(toEcuComCode(), n);
        return;
    }
    m_payload = lowBytes(m_payload, n);
    m_type = kTypeCommCodeBit | n;
}

// ---- text ------------------------------------------------------------------

vorn::String Var::toString(int base) const {
    if (base == 16 || base == 2) {
        const int bitsPerDigit = base == 16 ? 4 : 1;
        const int width = size() * 8 / bitsPerDigit;
        std::wstring digits;
        uint64_t v = m_payload;
        // The loop body runs once even for 0, giving one digit. Short results are then padded to
        // the width of the type, so a uint8 of 10 prints as 0x0A.
        do {
            const int d = static_cast<int>(v & (base - 1));
            digits.insert(digits.begin(), static_cast<wchar_t>(d < 10 ? L'0' + d : L'A' + d - 10));
            v >>= bitsPerDigit;
        } while (v != 0);
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, std::size_t(width) - digits.size(), L'0');
        else if (static_cast<int>(digits.size()) > width)
            digits.resize(std::size_t(width));
        return vorn::String(base == 16 ? L"0x" : L"0b") + vorn::String(digits);
    }
    if (isSigned()) return vorn::String(std::to_wstring(signedPayload()));
    return vorn::String(std::to_wstring(m_payload));
}

vorn::String Var::toString() const {
    if (isFloating()) return format('f', -1);
    return toString(10);
}

vorn::String Var::format(char formatChar, int precision) const {
    if (isFloating()) return vorn::formatDouble(toDouble(), formatChar, precision);
    return toString(10);
}

vorn::String Var::toTypedText() const {
    if (m_type == kTypeUndefined) return vorn::String(L"undefined");
    // The prefix holds the size in bytes and the kind, for example @2i:-5 for an int16, which the
    // untyped parser reads back. Comm codes and bools are marked u, so they come back as plain
    // unsigned integers.
    const wchar_t kindLetter = isFloating() ? L'f' : (isSigned() ? L'i' : L'u');
    std::wstring prefix = L"@";
    prefix += static_cast<wchar_t>(L'0' + size());
    prefix += kindLetter;
    prefix += L':';
    return vorn::String(prefix) + toString();
}

namespace {

// The shared reader, or the whole-text one.
template <class T>
T readNumber(bool whole, const vorn::String& text, bool* ok, int base) {
    return whole ? vorn::fromWholeString<T>(text, ok, base) : vorn::fromString<T>(text, ok, base);
}

double readReal(bool whole, const vorn::String& text, bool* ok) {
    return whole ? vorn::fromWholeString<double>(text, ok) : vorn::fromString<double>(text, ok);
}

}  // namespace

Var Var::parseAs(const vorn::String& text, DataType type, bool* ok) { return parseText(text, type, ok, false); }

Var Var::parseWholeAs(const vorn::String& text, DataType type, bool* ok) { return parseText(text, type, ok, true); }

Var Var::parse(const vorn::String& text) { return parseText(text, false); }

Var Var::parseWhole(const vorn::String& text) { return parseText(text, true); }

Var Var::parseText(const vorn::String& text, DataType type, bool* ok, bool whole) {
    Var r = fromPayload(type, 0);
    bool read = false;
    const int base = vorn::numberBase(text);
    // Binary and hexadecimal digits give the payload bits directly, also for floating types:
    // 0x3F800000 read as a float is 1.0, not 1065353216.
    if (base == 2 || base == 16) {
        r.m_payload = readNumber<uint64_t>(whole, text, &read, -1);
    } else if (isFloatOrDouble(type)) {
        const double d = readReal(whole, text, &read);
        r.m_payload = type == kTypeFloat ? floatBits(narrowToFloat(d)) : std::bit_cast<uint64_t>(d);
    } else if (isSignedType(type)) {
        r.m_payload = static_cast<uint64_t>(readNumber<int64_t>(whole, text, &read, -1));
    } else {
        r.m_payload = readNumber<uint64_t>(whole, text, &read, -1);
    }
    // Empty text counts as a failure whatever the reader reported. On failure the returned Var
    // still carries the requested type, so callers have to look at ok and not at the type.
    if (text.isEmpty()) read = false;
    if (ok) *ok = read;
    return r;
}

Var Var::parseText(const vorn::String& text, bool whole) {
    if (text.isEmpty()) return Var();
    if (text[0] == L'@') {
        // The prefix must be an @, one size digit, a kind letter and a colon; the number starts at
        // index 4. An unknown size, kind or number gives an undefined Var, with no second try as
        // plain text.
        if (text.length() < 4 || text[3] != L':') return Var();
        const wchar_t sizeDigit = text[1], kindLetter = text[2];
        const int sz = sizeDigit >= L'0' && sizeDigit <= L'9' ? int(sizeDigit - L'0') : -1;
        DataType type = kTypeUndefined;
        if ((kindLetter == L'u' || kindLetter == L'i') && (sz == 1 || sz == 2 || sz == 3 || sz == 4 || sz == 8))
            type = kindLetter == L'u' ? unsignedTypeOfSize(sz) : signedTypeOf(sz);
        else if (kindLetter == L'f' && (sz == 4 || sz == 8))
            type = sz == 4 ? kTypeFloat : kTypeDouble;
        if (type == kTypeUndefined) return Var();
        bool ok = false;
        const Var v = parseText(text.mid(4), type, &ok, whole);
        return ok ? v : Var();
    }
    const int base = vorn::numberBase(text);
    if (base == 2 || base == 16) {
        bool ok = false;
        const uint64_t v = readNumber<uint64_t>(whole, text, &ok, -1);
        if (!ok) return Var();
        // Prefixed numbers become uint32 when they fit 32 bits and uint64 otherwise, while plain
        // decimal text below gives a double unless it is very large.
        return v <= 0xFFFFFFFFull ? Var(static_cast<uint32_t>(v)) : Var(v);
    }
    bool ok = false;
    const double d = readReal(whole, text, &ok);
    if (!ok) return Var();
    constexpr double k2p48 = 281474976710656.0;
    if (d < 0) {
        // The text is read a second time as an integer because a double may already have lost
        // digits. The integer is kept just from 2^48 in magnitude on: 12 gives the double 12.0,
        // and 281474976710656 gives a uint64.
        bool intOk = false;
        const int64_t i = readNumber<int64_t>(whole, text, &intOk, 10);
        if (intOk && static_cast<double>(i) <= -k2p48) return Var(i);
        return Var(d);
    }
    bool intOk = false;
    const uint64_t u = readNumber<uint64_t>(whole, text, &intOk, 10);
    if (intOk && static_cast<double>(u) >= k2p48) return Var(u);
    return Var(d);
}

// ---- variants --------------------------------------------------------------

vorn::Variant Var::toVariant() const {
    // Integers up to 4 bytes share the two 32-bit variant types, so the width is lost: a uint8
    // that passes through here and fromVariant comes back as a uint32, a cc16 likewise.
    switch (m_type) {
    case kTypeUInt8:
    case kTypeUInt16:
    case kTypeUInt24:
    case kTypeUInt32:
    case kTypeCc16:
    case kTypeCc24:
    case kTypeCc32: return vorn::Variant(static_cast<uint32_t>(m_payload));
    case kTypeUInt64: return vorn::Variant(m_payload);
    case kTypeBool: return vorn::Variant(m_payload != 0);
    case kTypeHalf:
    case kTypeFloat: return vorn::Variant(toFloat());
    case kTypeDouble: return vorn::Variant(doubleValue());
    case kTypeInt8:
    case kTypeInt16:
    case kTypeInt24:
    case kTypeInt32: return vorn::Variant(static_cast<int32_t>(static_cast<uint32_t>(m_payload)));
    case kTypeInt64: return vorn::Variant(signedPayload());
    default: return vorn::Variant();
    }
}

Var Var::fromVariant(const vorn::Variant& value) {
    switch (value.type()) {
    case vorn::Variant::Bool: return Var(value.toBool());
    case vorn::Variant::Int32: return Var(value.toInt());
    case vorn::Variant::UInt32: return Var(value.toUInt());
    case vorn::Variant::Int64: return Var(value.toInt64());
    case vorn::Variant::UInt64: return Var(value.toUInt64());
    case vorn::Variant::Double: return Var(value.toDouble());
    case vorn::Variant::Float: return Var(value.toFloat());
    default: return Var();
    }
}

// ---- archives --------------------------------------------------------------

namespace {

// Floating values are written so that they read back exactly and always
// with a decimal point, which is how a reader tells them from integers.
vorn::String floatingText(double d, bool single) {
    std::string text = single ? vorn::jsonFloatText(static_cast<float>(d)) : vorn::jsonDoubleText(d);
    const bool finite = std::isfinite(d);
    // Goes before an exponent if there is one: 1e+20 becomes 1.0e+20, and 5 becomes 5.0.
    // Infinities and NaN are left alone, as a decimal point would spoil their spelling.
    if (finite && text.find('.') == std::string::npos) {
        const std::size_t e = text.find_first_of("eE");
        text.insert(e == std::string::npos ? text.size() : e, ".0");
    }
    return vorn::String(text.c_str());
}

vorn::String valueText(const Var& v) {
    switch (v.type()) {
    case kTypeUndefined: return vorn::String(L"undefined");
    case kTypeFloat:
    case kTypeHalf: return floatingText(v.toFloat(), true);
    case kTypeDouble: return floatingText(v.doubleValue(), false);
    default:
        if (v.isSigned()) return vorn::String(std::to_wstring(v.signedPayload()));
        return vorn::String(std::to_wstring(v.payload()));
    }
}

bool hasDecimalSeparator(const vorn::String& text) {
    return text.find(L'.') != vorn::String::npos || text.find(L',') != vorn::String::npos;
}

double readDouble(vorn::String text, bool* ok) {
    // A comma is taken as the decimal separator, so 1,5 reads as 1.5. Text that also groups
    // thousands with commas does not fit this rule.
    text.Replace(L",", L".");
    return vorn::fromString<double>(text.trimmed(), ok);
}

// The untyped single-element reading: integers (kept exact from 2^48 - 1
// on) and decimals. Texts the C library spells for infinities and NaN read
// as doubles too.
Var readUntyped(const vorn::String& raw) {
    const vorn::String text = raw.trimmed();
    if (text == L"undefined" || text.isEmpty()) return Var();
    if (!hasDecimalSeparator(text)) {
        bool ok = false;
        Var v;
        if (text[0] == L'-')
            v = Var(vorn::fromString<int64_t>(text, &ok, 10));
        else
            v = Var::fromPayload(kTypeInt64, vorn::fromString<uint64_t>(text, &ok, 10));
        if (ok) {
            const double magnitude = std::fabs(v.isSigned() ? double(v.signedPayload()) : double(v.payload()));
            // Small whole numbers are returned as doubles, which hold them exactly: 5 becomes 5.0.
            // From 2^48 - 1 on, the integer itself is kept.
            if (magnitude < 281474976710655.0) return Var(v.isSigned() ? double(v.signedPayload()) : double(v.payload()));
            return v;
        }
        // Reached when the text has no decimal separator and is no whole number either, such as an
        // exponent form or a spelled infinity.
        const double d = vorn::parseCDouble(text.toAnsi(), &ok);
        return ok ? Var(d) : Var();
    }
    bool ok = false;
    const double d = readDouble(text, &ok);
    return ok ? Var(d) : Var();
}

// The text read as the type the code names.
Var readTyped(const vorn::String& raw, DataType type) {
    const vorn::String text = raw.trimmed();
    bool ok = false;
    if (type == kTypeUndefined) {
        int64_t i = vorn::fromString<int64_t>(text, &ok, 10);
        if (ok) return Var::fromPayload(kTypeUndefined, static_cast<uint64_t>(i));
        return Var::fromPayload(kTypeUndefined, vorn::fromString<uint64_t>(text, &ok, 10));
    }
    if (type == kTypeFloat || type == kTypeHalf || type == kTypeDouble) {
        double d = readDouble(text, &ok);
        if (!ok) d = vorn::parseCDouble(text.toAnsi(), &ok);
        if (type == kTypeDouble) return Var(d);
        Var f = Var(narrowToFloat(d));
        return Var::fromPayload(type, f.payload());
    }
    if (isSignedType(type)) {
        int64_t i = vorn::fromString<int64_t>(text, &ok, 10);
        // Text with a fraction is accepted for an integer type once the plain integer reading has
        // failed, and is truncated toward zero: -12.9 gives -12.
        if (!ok && hasDecimalSeparator(text)) i = truncToInt64(readDouble(text, &ok));
        return Var::fromPayload(type, static_cast<uint64_t>(i));
    }
    uint64_t u = vorn::fromString<uint64_t>(text, &ok, 10);
    if (!ok && hasDecimalSeparator(text)) u = truncToUInt64(readDouble(text, &ok));
    return Var::fromPayload(type, u);
}

}  // namespace

Var Var::fromXmlText(const vorn::String& text) { return readUntyped(text); }

Var Var::fromXmlText(const vorn::String& text, DataType type) { return readTyped(text, type); }

void Var::serializeXml(vorn::Archive& archive) {
    if (archive.isLoading()) {
        // This form stores no type, so the type does not survive: a uint8 of 5 is written as 5 and
        // read back as the double 5.0. serializeTypedPair keeps the type by writing its code as
        // well.
        vorn::String text;
        archive.readValue(text);
        *this = readUntyped(text);
        return;
    }
    vorn::String text = valueText(*this);
    archive.writeValue(text);
}

void Var::serializeTypedPair(vorn::Archive& archive, const wchar_t* name, Var& value, DataType legacyType) {
    const vorn::String typeName = vorn::String(name) + L"_t";
    if (!archive.isLoading()) {
        {
            // The inner block closes the type element before the value element opens, so the two
            // become neighbours and not nested. Loading uses the same order and scopes.
            vorn::ArchiveElement typeElement(archive, typeName);
            int code = value.type();
            archive.writeValue(code);
        }
        vorn::ArchiveElement valueElement(archive, name);
        vorn::String text = valueText(value);
        archive.writeValue(text);
        return;
    }
    bool typed = false;
    DataType type = legacyType;
    {
        vorn::ArchiveElement typeElement(archive, typeName);
        // Without a type element, typed stays false: the text is then read untyped and converted
        // to legacyType, which gives the caller the type it expects.
        if (typeElement.entered()) {
            int code = 0;
            archive.readValue(code);
            type = code;
            typed = true;
        }
    }
    vorn::ArchiveElement valueElement(archive, name);
    // A missing value element leaves the caller's value untouched, so a default set before the
    // call survives.
    if (!valueElement.entered()) return;
    vorn::String text;
    archive.readValue(text);
    if (typed) {
        value = readTyped(text, type);
    } else {
        Var v = readUntyped(text);
        v.convertTo(legacyType);
        value = v;
    }
}

Var Var::fromBinaryBytes(DataType type, const uint8_t* bytes, int count) {
    uint64_t payload = 0;
    // The first byte is the lowest, so big-endian data has to be reversed by the caller. Bytes
    // after the eighth are ignored, and missing high bytes count as 0.
    for (int i = 0; i < count && i < 8; ++i) payload |= uint64_t(bytes[i]) << (8 * i);
    const int sz = dataTypeSize(type);
    if (isSignedType(type) && !isFloatingType(type) && sz > 0 && sz < 8) {
        const uint64_t sign = uint64_t(1) << (8 * sz - 1);
        // Extends the sign to 64 bits, as the signed readers expect. Example: the int16 bytes FE
        // FF give 0xFFFE; the sign bit 0x8000 is set, so all bits above the low 16 are filled and
        // the value is -2.
        if (payload & sign) payload |= ~((sign << 1) - 1);
    }
    return fromPayload(type, payload);
}

}  // namespace vorncom
