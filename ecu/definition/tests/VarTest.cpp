/*
 * Checks the tagged number type that carries calibration values: a type code plus a 64-bit
 * payload. The payload is compared as well as the value, because integers are kept sign-extended
 * or zero-extended in 64 bits and may exceed the width their type names. The tests go from type
 * properties through conversion, arithmetic, comparison and interpolation to text, and then to the
 * stored forms: store codes, variants, comm codes, XML and binary. The helpers between the tests
 * build values with a chosen payload and run the archives in both directions.
 */
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Var.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/Variant.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

using namespace vorncom;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

// Builds a value from its raw payload, with no conversion or range check. A negative number
// becomes its 64-bit pattern, so -5 is stored as 2^64 - 5, and 0x12345 can sit in a uint16_t.
Var typed(DataType type, int64_t value) { return Var::fromPayload(type, static_cast<uint64_t>(value)); }

}  // namespace

TEST(Var, DataTypeNamesAndCodes) {
    EXPECT_STREQ(dataTypeName(kTypeUInt24), "uint24_t");
    EXPECT_STREQ(dataTypeName(kTypeCc32), "cc32");
    EXPECT_STREQ(dataTypeName(kTypeHalf), "half");
    EXPECT_STREQ(dataTypeName(kTypeInt64), "int64_t");
    EXPECT_STREQ(dataTypeName(5), "error");
    EXPECT_EQ(Var(uint16_t(1)).type(), kTypeUInt16);
    EXPECT_EQ(Var(int8_t(-1)).type(), kTypeInt8);
    EXPECT_EQ(Var(int64_t(1)).type(), kTypeInt64);
    EXPECT_EQ(Var(true).type(), kTypeBool);
    EXPECT_EQ(Var(1.0f).type(), kTypeFloat);
    EXPECT_EQ(Var().type(), kTypeUndefined);
    EXPECT_EQ(signedTypeOf(kTypeUInt24), kTypeInt24);
}

TEST(Var, EveryTypeCode) {
    struct Case {
        DataType type;
        const char* name;
        int size;
        // Null for the floating types, whose limits are not compared as text.
        const char* maxText;
        const char* minText;
        // The code for the default byte order; uint16_t, for example, has 7 here and 6 for
        // big-endian.
        uint8_t storeCode;
        vorn::Variant::Type variant;
    } cases[] = {
        {kTypeUInt8, "uint8_t", 1, "@1u:255", "@1u:0", 11, vorn::Variant::UInt32},
        {kTypeUInt16, "uint16_t", 2, "@2u:65535", "@2u:0", 7, vorn::Variant::UInt32},
        {kTypeUInt24, "uint24_t", 3, "@3u:16777215", "@3u:0", 24, vorn::Variant::UInt32},
        {kTypeUInt32, "uint32_t", 4, "@4u:4294967295", "@4u:0", 3, vorn::Variant::UInt32},
        {kTypeUInt64, "uint64_t", 8, "@8u:18446744073709551615", "@8u:0", 20, vorn::Variant::UInt64},
        {kTypeInt8, "int8_t", 1, "@1i:127", "@1i:-128", 10, vorn::Variant::Int32},
        {kTypeInt16, "int16_t", 2, "@2i:32767", "@2i:-32768", 9, vorn::Variant::Int32},
        {kTypeInt24, "int24_t", 3, "@3i:8388607", "@3i:-8388608", 26, vorn::Variant::Int32},
        {kTypeInt32, "int32_t", 4, "@4i:2147483647", "@4i:-2147483648", 5, vorn::Variant::Int32},
        {kTypeInt64, "int64_t", 8, "@8i:9223372036854775807", "@8i:-9223372036854775808", 22, vorn::Variant::Int64},
        {kTypeFloat, "float", 4, nullptr, nullptr, 1, vorn::Variant::Float},
        {kTypeDouble, "double", 8, nullptr, nullptr, 0, vorn::Variant::Double},
        {kTypeBool, "bool", 1, "@1u:1", "@1u:0", 35, vorn::Variant::Bool},
        {kTypeCc16, "cc16", 2, "@2u:65535", "@2u:0", 27, vorn::Variant::UInt32},
        {kTypeCc24, "cc24", 3, "@3u:16777215", "@3u:0", 28, vorn::Variant::UInt32},
        {kTypeCc32, "cc32", 4, "@4u:4294967295", "@4u:0", 29, vorn::Variant::UInt32},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(dataTypeName(c.type), c.name);
        const Var top = Var::maxOf(c.type), bottom = Var::minOf(c.type);
        EXPECT_EQ(top.type(), c.type) << c.name;
        EXPECT_EQ(top.size(), c.size) << c.name;
        // For bool a payload of 0 at the lower end is enough, whatever the comparison says.
        EXPECT_TRUE(bottom < top || (c.type == kTypeBool && bottom.payload() == 0)) << c.name;
        if (c.maxText) {
            // The typed text is the width in bytes, a letter for the kind, and the number:
            // "@3i:-8388608" is the lowest int24_t.
            EXPECT_EQ(text(top.toTypedText()), c.maxText);
            EXPECT_EQ(text(bottom.toTypedText()), c.minText);
        }
        EXPECT_EQ(toStoreValueType(c.type), c.storeCode) << c.name;
        EXPECT_EQ(top.toVariant().type(), c.variant) << c.name;
        // Stepping past either end saturates; comm codes do not step.
        if (!isCommCodeType(c.type) && !isFloatingType(c.type)) {
            EXPECT_EQ(top.step(1), top) << c.name;
            EXPECT_EQ(bottom.step(-1), bottom) << c.name;
        }
        // The typed text of an integer type reads back as that type.
        if (c.maxText && !isCommCodeType(c.type) && c.type != kTypeBool) {
            // Comm codes and bool are left out because their text shows a plain unsigned integer:
            // a cc16 prints as "@2u:..." and would come back as uint16_t.
            EXPECT_EQ(Var::parse(top.toTypedText()).type(), c.type) << c.name;
            EXPECT_EQ(Var::parse(bottom.toTypedText()).payload(), bottom.payload()) << c.name;
        }
        // Every type converts to double and back without loss for a small value.
        Var small = Var::fromPayload(c.type, 1);
        // For floating types the payload holds the bit pattern, so a payload of 1 would be a tiny
        // denormal number; a real 1.0 is used instead.
        if (c.type == kTypeFloat) small = Var(1.0f);
        if (c.type == kTypeDouble) small = Var(1.0);
        if (isCommCodeType(c.type)) continue;
        EXPECT_EQ(small.convertedTo(kTypeDouble).convertedTo(c.type), small) << c.name;
        // Interpolation halfway between 0 and the value.
        const Var zero = Var::fromPayload(c.type, 0).convertedTo(c.type);
        // A fraction of 0 must return the first end exactly. Doubles are compared because narrow
        // integers interpolate in double.
        EXPECT_DOUBLE_EQ(Var::interpolate(zero, top, 0.0).toDouble(), zero.toDouble()) << c.name;
    }
}

TEST(Var, ConvertsEveryTargetAsTheTableSays) {
    const double inf = std::numeric_limits<double>::infinity();
    // Expected payloads are full 64-bit patterns. 300.7 is cut to 300 = 0x12C, whose low byte 0x2C
    // is 44. A uint32_t of 8388608 put into int24_t stays 8388608 instead of turning into
    // -8388608. Bool looks at the bits and not the value, so -0.0 counts as set. Out-of-range
    // doubles have fixed results, because a plain C++ cast would be undefined there.
    struct Case {
        Var from;
        DataType to;
        uint64_t payload;
        const char* what;
    } cases[] = {
        {Var(300.7), kTypeUInt8, 44, "truncated, low byte"},
        {Var(300.7), kTypeInt8, 44, "truncated to 32 bits, low byte sign-extended"},
        {Var(-1.0), kTypeUInt16, 65535, "negative double to unsigned wraps through int64"},
        {Var(uint32_t(8388608)), kTypeInt24, 8388608, "int24 keeps the top byte clear, no wrap"},
        {Var(int32_t(-1)), kTypeInt24, ~uint64_t(0), "negative int24"},
        {Var(-0.0), kTypeBool, 1, "bits of -0.0 are set"},
        {Var(0.0), kTypeBool, 0, "zero"},
        {Var(1e20), kTypeInt32, static_cast<uint64_t>(int64_t(INT32_MIN)), "out of range: lowest int32"},
        {Var(1e20), kTypeInt64, static_cast<uint64_t>(INT64_MIN), "out of range: lowest int64"},
        {Var(1e20), kTypeUInt32, 0, "int64 indefinite, low 4 bytes"},
        {Var(std::nan("")), kTypeInt16, 0, "NaN: int32 indefinite, low 2 bytes"},
        {Var(inf), kTypeUInt64, 0x8000000000000000ull, "beyond uint64"},
        {Var(-2.0), kTypeUInt64, ~uint64_t(0) - 1, "negative double to uint64 wraps"},
        {Var(int16_t(-2)), kTypeUInt16, 65534, "signed to unsigned keeps low bytes"},
        {Var(uint16_t(65535)), kTypeInt16, ~uint64_t(0), "sign-extended"},
        {Var(uint16_t(0x2123)), kTypeCc32, 0x02000123, "2-byte source read as the 16-bit form"},
        {typed(kTypeCc16, 0x7F2A), kTypeUInt16, 0x7F2A, "comm code to integer keeps the payload"},
        {Var(int32_t(-5)), kTypeUInt64, static_cast<uint64_t>(int64_t(-5)), "payload unchanged"},
    };
    for (const Case& c : cases) {
        // convertTo changes the value in place, so a copy is converted and the table row stays
        // intact.
        Var v = c.from;
        v.convertTo(c.to);
        EXPECT_EQ(v.type(), c.to) << c.what;
        EXPECT_EQ(v.payload(), c.payload) << c.what;
    }

    Var big(1e300);
    big.convertTo(kTypeFloat);
    EXPECT_TRUE(std::isinf(big.floatValue()));
    // The excess is far below half a float step, so the value rounds to FLT_MAX; only numbers
    // clearly beyond that become infinite.
    Var justAbove(double(FLT_MAX) * (1 + 1e-12));
    justAbove.convertTo(kTypeFloat);
    EXPECT_EQ(justAbove.floatValue(), FLT_MAX);

    // Half has a type code and a name, but it is not a conversion target: type and payload stay as
    // they were.
    Var half(uint16_t(5));
    half.convertTo(kTypeHalf);
    EXPECT_EQ(half.type(), kTypeUInt16) << "converting to half changes nothing";

    // The payload must be read as unsigned here; read as signed, the same bits would give -1.
    EXPECT_DOUBLE_EQ(Var(~uint64_t(0)).convertedTo(kTypeDouble).doubleValue(), 18446744073709551615.0);
    EXPECT_EQ(Var(int8_t(-3)).convertedTo(kTypeFloat).floatValue(), -3.0f);
}

TEST(Var, ArithmeticKeepsTheLeftTypeAndPromotesFloatingRightOperands) {
    // Integer results keep the left operand's type but not its width: 200 + 100 stays 300 in a
    // uint8_t. One unsigned operand makes the division unsigned, so -3 / 2 becomes (2^64 - 3) / 2
    // = 0x7FFFFFFFFFFFFFFE, while two signed operands cut toward zero: -7 / 2 = -3. The lowest
    // int64 divided by -1 has no 64-bit result and must wrap, since the plain C++ division is
    // undefined.
    struct Case {
        Var result;
        DataType type;
        uint64_t payload;
        const char* what;
    } cases[] = {
        {Var(uint8_t(200)) + Var(uint8_t(100)), kTypeUInt8, 300, "not wrapped to the width"},
        {Var(int16_t(-3)) / Var(uint16_t(2)), kTypeInt16, 0x7FFFFFFFFFFFFFFEull, "unsigned division of payloads"},
        {Var(int32_t(-7)) / Var(int32_t(2)), kTypeInt32, static_cast<uint64_t>(int64_t(-3)), "signed division"},
        {Var(int32_t(5)) / Var(int32_t(0)), kTypeUndefined, 0, "integer division by zero is undefined"},
        {Var(INT64_MIN) / Var(int64_t(-1)), kTypeInt64, static_cast<uint64_t>(INT64_MIN), "overflow wraps"},
        {Var(INT64_MAX) + Var(int64_t(1)), kTypeInt64, static_cast<uint64_t>(INT64_MIN), "overflow wraps"},
        {typed(kTypeCc16, 0x2123) + Var(uint8_t(1)), kTypeUInt16, 0x2124, "comm code becomes its integer"},
        {Var(int32_t(2)) - Var(int32_t(5)), kTypeInt32, static_cast<uint64_t>(int64_t(-3)), "subtraction"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.type(), c.type) << c.what;
        EXPECT_EQ(c.result.payload(), c.payload) << c.what;
    }
    // A floating operand on either side makes the result floating, so the integer's type is not
    // kept. When both are floating, the left type holds: double plus float is double.
    const Var product = Var(int32_t(3)) * Var(1.5);
    EXPECT_EQ(product.type(), kTypeDouble);
    EXPECT_DOUBLE_EQ(product.doubleValue(), 4.5);
    const Var floatSum = Var(1.5f) + Var(int32_t(2));
    EXPECT_EQ(floatSum.type(), kTypeFloat);
    EXPECT_FLOAT_EQ(floatSum.floatValue(), 3.5f);
    const Var intPlusFloat = Var(int32_t(2)) + Var(1.5f);
    EXPECT_EQ(intPlusFloat.type(), kTypeFloat);
    const Var doublePlusFloat = Var(1.0) + Var(0.5f);
    EXPECT_EQ(doublePlusFloat.type(), kTypeDouble);
    EXPECT_DOUBLE_EQ(doublePlusFloat.doubleValue(), 1.5);
    // Floating division by zero follows IEEE and gives infinity, unlike the integer case, which
    // gives an undefined value.
    EXPECT_TRUE(std::isinf((Var(1.0) / Var(0.0)).doubleValue()));
}

TEST(Var, ComparesAcrossTypesExactly) {
    // Both hold the same 64 one bits. Equality looks at the payload and finds them equal, while
    // ordering respects the sign and finds -1 smaller. So a == b does not rule out a < b for mixed
    // signed and unsigned operands.
    const Var minusOne(int64_t(-1)), allOnes(~uint64_t(0));
    EXPECT_TRUE(minusOne == allOnes);
    EXPECT_TRUE(minusOne < allOnes);
    EXPECT_TRUE(allOnes > minusOne);
    EXPECT_FALSE(allOnes < minusOne);
    const Var nan = Var::nan();
    // NaN is unordered: it is not equal to itself, and neither less nor greater than a number.
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < Var(1.0));
    EXPECT_FALSE(nan > Var(1.0));
    EXPECT_TRUE(Var(int32_t(1)) == Var(1.0));
    EXPECT_TRUE(Var(1.0) == Var(int32_t(1)));
    EXPECT_TRUE(Var(1.5f) == Var(1.5));
    // Plain C++ would turn -1 into 4294967295 here and call 5 the smaller one; Var compares the
    // true values.
    EXPECT_FALSE(Var(uint32_t(5)) < Var(int32_t(-1)));
    EXPECT_TRUE(Var(int32_t(-1)) < Var(uint32_t(5)));
    // 2^63 has the bit pattern of the lowest int64, so comparing payloads as signed would wrongly
    // put it below 0.
    EXPECT_FALSE(Var(uint64_t(1) << 63) < Var(int64_t(0)));
    EXPECT_TRUE(Var(int64_t(0)) < Var(uint64_t(1) << 63));
    EXPECT_TRUE(Var(-0.5) < Var(int32_t(0)));
    EXPECT_TRUE(Var(int32_t(3)) <= Var(int32_t(3)));
    EXPECT_TRUE(Var(int32_t(4)) >= Var(int32_t(3)));
    // A comm code on the left compares comm codes: the 16-bit and 32-bit
    // forms of one code are equal.
    EXPECT_TRUE(typed(kTypeCc16, 0x2123) == typed(kTypeCc32, 0x02000123));
    // The leading part differs, 2 against 1, so the codes differ although the address 0x123 is the
    // same.
    EXPECT_FALSE(typed(kTypeCc16, 0x2123) == typed(kTypeCc32, 0x01000123));
}

TEST(Var, InterpolatesExactlyForWideIntegers) {
    // The exact result is 10 - 10 * 0.25 = 7.5, and a 64-bit result is cut to 7. The ends descend,
    // so an unsigned b - a would wrap and must be avoided.
    const Var down = Var::interpolate(Var(uint64_t(10)), Var(uint64_t(0)), 0.25);
    EXPECT_EQ(down.type(), kTypeUInt64);
    EXPECT_EQ(down.payload(), 7u);
    // Narrow integers fit exactly in a double, so the fraction is kept and the type becomes
    // double.
    const Var narrow = Var::interpolate(Var(int16_t(0)), Var(int16_t(10)), 0.25);
    EXPECT_EQ(narrow.type(), kTypeDouble);
    EXPECT_DOUBLE_EQ(narrow.doubleValue(), 2.5);
    // One 64-bit operand is enough to choose integer interpolation: -10 + 20 * 0.5 = 0, in the
    // type of the wide end.
    const Var signedWide = Var::interpolate(Var(int64_t(-10)), Var(uint8_t(10)), 0.5);
    EXPECT_EQ(signedWide.type(), kTypeInt64);
    EXPECT_EQ(signedWide.signedPayload(), 0);
    // Values beyond the double's 53 bits stay exact.
    const Var top = Var::interpolate(Var(uint64_t(0)), Var(~uint64_t(0)), 1.0);
    EXPECT_EQ(top.payload(), ~uint64_t(0));
    // Ends this large do not fit in 64-bit integers, so the calculation has to stay in floating
    // point.
    EXPECT_DOUBLE_EQ(Var::interpolate(Var(1e25), Var(3e25), 0.5).doubleValue(), 2e25);

    // The fraction is (x - a) / (b - a) and is not limited to 0 to 1: 15 between 0 and 10 gives
    // 1.5. Equal ends give 0 instead of dividing by zero. The last row spans 2^64 - 1, more than
    // an int64_t can hold, so the differences need unsigned or floating arithmetic.
    struct Fraction {
        Var x, a, b;
        double t;
    } fractions[] = {
        {Var(int32_t(15)), Var(int32_t(0)), Var(int32_t(10)), 1.5},
        {Var(uint64_t(15)), Var(uint64_t(0)), Var(uint64_t(10)), 1.5},
        {Var(15.0), Var(0.0), Var(10.0), 1.5},
        {Var(uint64_t(0)), Var(uint64_t(10)), Var(uint64_t(0)), 1.0},
        {Var(int32_t(7)), Var(int32_t(3)), Var(int32_t(3)), 0.0},
        {Var(int64_t(0)), Var(INT64_MIN), Var(INT64_MAX), 0.5},
    };
    for (const Fraction& f : fractions) EXPECT_NEAR(Var::interpolationFraction(f.x, f.a, f.b), f.t, 1e-12);
}

TEST(Var, RangesStepsAndSmallOperations) {
    // The bit pattern of the largest finite float, not a number to be read as an integer.
    EXPECT_EQ(Var::maxOf(kTypeFloat).payload(), 0x7F7FFFFFu);
    EXPECT_EQ(Var::maxOf(kTypeInt24).signedPayload(), 8388607);
    EXPECT_EQ(Var::minOf(kTypeInt24).signedPayload(), -8388608);
    EXPECT_EQ(Var::minOf(kTypeCc32).payload(), 0u);
    EXPECT_EQ(Var::maxOf(kTypeBool).payload(), 1u);
    // Code 77 names no type, and the limit then has payload 0.
    EXPECT_EQ(Var::maxOf(77).payload(), 0u);

    // Five steps take 200.0 to 210.0, so a floating step is not simply 1.
    EXPECT_DOUBLE_EQ(Var(200.0).step(5).doubleValue(), 210.0);
    // Integer steps stop at the type's limit: 250 + 5 is exactly 255, 0 - 300 stops at -128 and 3
    // - 5 stops at 0.
    EXPECT_EQ(Var(uint8_t(250)).step(5).payload(), 255u);
    EXPECT_EQ(Var(int8_t(0)).step(-300).signedPayload(), -128);
    EXPECT_EQ(Var(uint8_t(3)).step(-5).payload(), 0u);
    // The sum would overflow int64, so the limit has to be checked before adding.
    EXPECT_EQ(Var(INT64_MAX).step(INT64_MAX).signedPayload(), INT64_MAX);
    // A comm code is not a quantity, so stepping leaves it alone.
    EXPECT_EQ(typed(kTypeCc16, 0x2123).step(3).payload(), 0x2123u);

    EXPECT_DOUBLE_EQ(Var(-2.5).abs().doubleValue(), 2.5);
    EXPECT_EQ(Var(int16_t(-7)).abs().signedPayload(), 7);
    // An unsigned type cannot hold -5, so the result moves to the signed type of the same width.
    const Var negated = Var(uint16_t(5)).negate();
    EXPECT_EQ(negated.type(), kTypeInt16);
    EXPECT_EQ(negated.signedPayload(), -5);
    // Right shifts of signed values copy the sign bit: -8 >> 2 = -2. A negative count given to
    // shift turns it to the right.
    EXPECT_EQ(Var(int32_t(-8)).shiftRight(2).signedPayload(), -2);
    EXPECT_EQ(Var(uint32_t(8)).shift(-2).payload(), 2u);
    // C++ leaves shifts by 64 or more undefined, so such counts have fixed results here: a left
    // shift yields 0, and a right shift of a negative value leaves only sign bits, -1.
    EXPECT_EQ(Var(uint32_t(1)).shiftLeft(70).payload(), 0u);
    EXPECT_EQ(Var(int32_t(-1)).shiftRight(80).signedPayload(), -1);

    // The distance is 200, which int8_t could not hold, so the wider operand's type is used.
    const Var diff = Var::absDiff(Var(int8_t(-100)), Var(uint64_t(100)));
    EXPECT_EQ(diff.type(), kTypeUInt64);
    EXPECT_EQ(diff.payload(), 200u);
    // The left operand is smaller, and 3 - 10 in unsigned arithmetic would wrap; the smaller must
    // be taken from the larger.
    EXPECT_EQ(Var::absDiff(Var(uint8_t(3)), Var(uint8_t(10))).payload(), 7u);
    EXPECT_DOUBLE_EQ(Var::absDiff(Var(1.0), Var(int32_t(4))).doubleValue(), 3.0);

    Var whole(3.0);
    // Changes the value in place when it is whole and tries the smaller type first: 3.0 becomes
    // int32_t, while 2^32 no longer fits and becomes int64_t. A value with a fraction is left as
    // it was, and false is returned.
    EXPECT_TRUE(whole.narrowToInteger());
    EXPECT_EQ(whole.type(), kTypeInt32);
    Var big(4294967296.0);
    EXPECT_TRUE(big.narrowToInteger());
    EXPECT_EQ(big.type(), kTypeInt64);
    Var fraction(3.5);
    EXPECT_FALSE(fraction.narrowToInteger());
    EXPECT_EQ(fraction.type(), kTypeDouble);

    EXPECT_FALSE(Var(std::numeric_limits<double>::infinity()).isFinite());
    EXPECT_TRUE(Var(int32_t(1)).isFinite());
    // An undefined value counts as NaN, so one check catches both missing and invalid numbers.
    EXPECT_TRUE(Var().isNaN());
    EXPECT_TRUE(Var::nan().isNaN());
    EXPECT_EQ(Var::nan().payload(), 0x7FF8000000000000ull);
    // Doubles are cut toward zero. A wider integer gives its low 32 bits, without a range check,
    // and a double far out of range gives 0.
    EXPECT_EQ(Var(-3.9).toInt(), -3);
    EXPECT_EQ(Var(uint64_t(0x1234567890ull)).toInt(), 0x34567890);
    EXPECT_EQ(Var(1e30).toInt(), 0);

    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(Var(2.5)).doubleValue(), 3.0);
    EXPECT_DOUBLE_EQ(roundHalfAwayFromZero(Var(-2.5)).doubleValue(), -3.0);
    // -0.4 rounds to plain 0; a negative zero would otherwise show up as "-0" in text and as true
    // when converted to bool.
    EXPECT_FALSE(std::signbit(roundHalfAwayFromZero(Var(-0.4)).doubleValue()));
    // The floating type is kept, and an integer passes through untouched.
    EXPECT_EQ(roundHalfAwayFromZero(Var(2.5f)).type(), kTypeFloat);
    EXPECT_EQ(roundHalfAwayFromZero(Var(int32_t(7))).payload(), 7u);
}

TEST(Var, TextForms) {
    struct Case {
        Var value;
        int base;
        const char* text;
    } cases[] = {
        {Var(uint16_t(31)), 16, "0x001F"},
        {Var(uint8_t(5)), 2, "0b00000101"},
        {typed(kTypeUInt16, 0x12345), 16, "0x1234"},
        {Var(int8_t(-3)), 10, "-3"},
        {Var(~uint64_t(0)), 10, "18446744073709551615"},
        {Var(int16_t(-1)), 16, "0xFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.value.toString(c.base)), c.text);
    EXPECT_EQ(text(Var(2.5).toString()), "2.5");
    EXPECT_EQ(text(Var(3.0).toString()), "3");
    // Ten significant digits are printed, enough to show that 0.1f is not exactly 0.1.
    EXPECT_EQ(text(Var(0.1f).toString()), "0.1000000015");
    EXPECT_EQ(text(Var(2.5).toTypedText()), "@8f:2.5");
    EXPECT_EQ(text(Var(uint16_t(5)).toTypedText()), "@2u:5");
    EXPECT_EQ(text(Var(int32_t(-4)).toTypedText()), "@4i:-4");
    EXPECT_EQ(text(Var().toTypedText()), "undefined");
    // 2.25 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ(text(Var(2.25).format('f', 1)), "2.2");
}

TEST(Var, ParsesTextIntoTheTypeItShows) {
    // Prefixes decide first: "@" with width and letter, then "0x" or "$" for hex and "b" for
    // binary, where values beyond 32 bits widen to uint64_t. An unknown letter, or a width the
    // kind lacks such as a 3-byte float, gives an undefined value. Large plain integers become
    // 64-bit, signed only when they carry a minus.
    struct Case {
        const wchar_t* text;
        DataType type;
        uint64_t payload;
    } cases[] = {
        {L"@2u:7", kTypeUInt16, 7},
        {L"@8i:-2", kTypeInt64, static_cast<uint64_t>(int64_t(-2))},
        {L"@2x:7", kTypeUndefined, 0},
        {L"@3f:1", kTypeUndefined, 0},
        {L"0x10", kTypeUInt32, 16},
        {L"$1F", kTypeUInt32, 31},
        {L"b101", kTypeUInt32, 5},
        {L"0x1FFFFFFFF", kTypeUInt64, 0x1FFFFFFFFull},
        {L"300000000000000", kTypeUInt64, 300000000000000ull},
        {L"-300000000000000", kTypeInt64, static_cast<uint64_t>(int64_t(-300000000000000))},
        {L"", kTypeUndefined, 0},
        {L"abc", kTypeUndefined, 0},
    };
    for (const Case& c : cases) {
        const Var v = Var::parse(vorn::String(c.text));
        EXPECT_EQ(v.type(), c.type) << text(vorn::String(c.text));
        EXPECT_EQ(v.payload(), c.payload) << text(vorn::String(c.text));
    }
    EXPECT_EQ(Var::parse(vorn::String(L"1.5")), Var(1.5));
    EXPECT_EQ(Var::parse(vorn::String(L"1.5")).type(), kTypeDouble);
    // A short whole number without a prefix is still a double; a caller that needs an integer uses
    // parseAs or the typed form.
    EXPECT_EQ(Var::parse(vorn::String(L"12")).type(), kTypeDouble);
    EXPECT_EQ(Var::parse(vorn::String(L"@8f:2.5")), Var(2.5));

    bool ok = false;
    // The payload may exceed the named type: 300 stays 300 in a uint8_t, so range limits are the
    // caller's task.
    const Var wide = Var::parseAs(vorn::String(L"300"), kTypeUInt8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(wide.type(), kTypeUInt8);
    EXPECT_EQ(wide.payload(), 300u) << "stored without a range check";
    const Var f = Var::parseAs(vorn::String(L"0.5"), kTypeFloat, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(f.floatValue(), 0.5f);
    // Only the flag reports the failure, so a caller must look at ok before using the result.
    Var::parseAs(vorn::String(L"x"), kTypeInt32, &ok);
    EXPECT_FALSE(ok);

    // Round trip of every typed text.
    for (const Var& v : {Var(uint8_t(200)), typed(kTypeInt24, -5), Var(1.25f), Var(-2.5), Var(uint64_t(7))})
        EXPECT_EQ(Var::parse(v.toTypedText()), v) << text(v.toTypedText());
}

TEST(Var, StoreTypeCodesRoundTrip) {
    const DataType types[] = {kTypeDouble, kTypeFloat,  kTypeUInt32, kTypeInt32, kTypeUInt16, kTypeInt16,
                              kTypeInt8,   kTypeUInt8,  kTypeUInt64, kTypeInt64, kTypeUInt24, kTypeInt24,
                              kTypeCc16,   kTypeCc24,   kTypeCc32,   kTypeBool};
    for (DataType type : types) {
        for (bool big : {false, true}) {
            // Starts as the opposite of the expected order, so the test fails if the call forgets
            // to set it.
            bool readBig = !big;
            EXPECT_EQ(fromStoreValueType(toStoreValueType(type, big), &readBig), type) << dataTypeName(type);
            // Some types have one code for both byte orders. The order is then lost, and reading
            // reports little-endian even if big-endian was asked for.
            const bool sameCode = toStoreValueType(type, false) == toStoreValueType(type, true);
            EXPECT_EQ(readBig, big && !sameCode) << dataTypeName(type);
        }
    }
    EXPECT_EQ(toStoreValueType(kTypeUInt16, true), 6);
    bool big = false;
    EXPECT_EQ(fromStoreValueType(6, &big), kTypeUInt16);
    EXPECT_TRUE(big);
    // Codes 15 and 36 belong to no type here, so reading them gives undefined and not a
    // neighbouring type.
    EXPECT_EQ(fromStoreValueType(15), kTypeUndefined);
    EXPECT_EQ(fromStoreValueType(36), kTypeUndefined);
    // 255 marks a type that has no store code.
    EXPECT_EQ(toStoreValueType(kTypeHalf), 255);
    // The second argument is the 64-bit payload as stored; code 22 makes it signed, so -9 comes
    // back as -9.
    const Var stored = Var::fromStore(22, static_cast<uint64_t>(int64_t(-9)));
    EXPECT_EQ(stored.type(), kTypeInt64);
    EXPECT_EQ(stored.signedPayload(), -9);
}

TEST(Var, VariantForms) {
    // Variants have no narrow integers, so a uint16_t widens to UInt32 and its width is lost on
    // the way.
    EXPECT_EQ(Var(uint16_t(7)).toVariant().type(), vorn::Variant::UInt32);
    EXPECT_EQ(typed(kTypeCc24, 0x123456).toVariant().toUInt(), 0x123456u);
    EXPECT_EQ(Var(int8_t(-2)).toVariant().toInt(), -2);
    EXPECT_EQ(Var(true).toVariant().type(), vorn::Variant::Bool);
    EXPECT_EQ(typed(kTypeHalf, 3).toVariant().type(), vorn::Variant::Float);
    EXPECT_EQ(Var().toVariant().type(), vorn::Variant::Null);
    // Equality compares values across types, so this loop proves that the number survives, not
    // that its type does.
    for (const Var& v : {Var(true), Var(int32_t(-3)), Var(uint32_t(3)), Var(int64_t(-1) << 40), Var(~uint64_t(0)),
                         Var(2.5), Var(0.25f)})
        EXPECT_EQ(Var::fromVariant(v.toVariant()), v);
    EXPECT_EQ(Var::fromVariant(vorn::Variant(vorn::String(L"x"))).type(), kTypeUndefined);
}

TEST(Var, CommCodeConversions) {
    // The width of the source picks the layout. In the 16-bit form 0x2123 the top digit 2 is the
    // size and the rest is the address 0x123; the 32-bit form keeps the size in the top byte,
    // 0x02000123.
    EcuComCode code = Var(uint16_t(0x2123)).toEcuComCode();
    EXPECT_EQ(code.address(), 0x123u);
    EXPECT_EQ(code.size(), 2);
    code = Var(uint32_t(0x02000123)).toEcuComCode();
    EXPECT_EQ(code.address(), 0x123u);
    code = Var(33554723.9).toEcuComCode();  // 0x02000123 truncated, read in the 32-bit form
    EXPECT_EQ(code.address(), 0x123u);
    EXPECT_EQ(code.size(), 2);
    // One code written in two widths: 0x2123 in two bytes, 0x020123 in three.
    EXPECT_EQ(Var::fromComCode(code, 2).payload(), 0x2123u);
    EXPECT_EQ(Var::fromComCode(code, 3).type(), kTypeCc24);
    EXPECT_EQ(Var::fromComCode(code, 3).payload(), 0x020123u);

    Var v = typed(kTypeCc16, 0x2123);
    // A value that already is a comm code gets rearranged into the other layout, so size and
    // address survive.
    v.toCommCode(4);
    EXPECT_EQ(v.type(), kTypeCc32);
    EXPECT_EQ(v.payload(), 0x02000123u);
    Var plain(uint32_t(0x12345678));
    // A plain integer is not decoded: its low three bytes are taken as they are, 0x12345678
    // becoming 0x345678, and only the type changes.
    plain.toCommCode(3);
    EXPECT_EQ(plain.type(), kTypeCc24);
    EXPECT_EQ(plain.payload(), 0x345678u);
    plain.toCommCode(5);
    EXPECT_EQ(plain.type(), kTypeCc24) << "other widths change nothing";
}

namespace {

// Writes the value under a root element and returns the XML text. The value is a copy because the
// one serialize call serves both directions and takes it by reference.
vorn::String saveTyped(Var value, DataType legacy) {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        // The inner block closes the root element before the text is taken; otherwise the XML
        // would lack its end tag.
        vorn::ArchiveElement root(archive, L"root");
        Var::serializeTypedPair(archive, L"lowraw", value, legacy);
    }
    vorn::String xml;
    archive.toString(xml, false);
    return xml;
}

// Reads the pair back. The legacy type applies when the XML names none.
Var loadTyped(const vorn::String& xml, DataType legacy) {
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(xml);
    vorn::ArchiveElement root(archive, L"root");
    // Starts with a value that no test expects, so a load that writes nothing is noticed.
    Var value(int32_t(99));
    Var::serializeTypedPair(archive, L"lowraw", value, legacy);
    return value;
}

}  // namespace

TEST(Var, XmlTypedPairsRoundTripEveryType) {
    // Holds the awkward cases: 0.1 needs enough digits to return bit for bit, 2^50 is whole but
    // must stay a double, and an undefined value must not turn into a number.
    const Var values[] = {Var(0.1),          Var(-1e300),     Var(1.5f),           Var(uint8_t(255)),
                          Var(int64_t(-5)),  Var(~uint64_t(0)), typed(kTypeCc16, 0x2123), Var(true),
                          typed(kTypeInt24, -7), Var(1125899906842624.0), Var()};
    for (const Var& v : values) {
        const Var back = loadTyped(saveTyped(v, kTypeDouble), kTypeDouble);
        EXPECT_EQ(back.type(), v.type()) << text(v.toTypedText());
        // Payloads are compared instead of values, so a change in the last bit of a double would
        // fail.
        EXPECT_EQ(back.payload(), v.payload()) << text(v.toTypedText());
    }
}

TEST(Var, XmlWithoutTypeReadsTheLegacyType) {
    const vorn::String legacyInt(L"<root><lowraw>42</lowraw></root>");
    const Var asInt = loadTyped(legacyInt, kTypeInt64);
    EXPECT_EQ(asInt.type(), kTypeInt64);
    EXPECT_EQ(asInt.signedPayload(), 42);
    // A decimal comma is accepted as well as a point.
    const Var asDouble = loadTyped(vorn::String(L"<root><lowraw>2,5</lowraw></root>"), kTypeDouble);
    EXPECT_EQ(asDouble, Var(2.5));
    // The text is read as a decimal number first and then cut toward zero for the integer type.
    EXPECT_EQ(loadTyped(vorn::String(L"<root><lowraw>-3.75</lowraw></root>"), kTypeInt64).signedPayload(), -3);
}

TEST(Var, XmlSingleElementReadsIntegersAndDecimals) {
    // Loads a single element whose content is the number alone, with no type beside it, so the
    // type has to follow from the text.
    auto read = [](const wchar_t* content) {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(vorn::String(L"<v>") + vorn::String(content) + L"</v>");
        vorn::ArchiveElement root(archive, L"v");
        Var v;
        v.serializeXml(archive);
        return v;
    };
    EXPECT_EQ(read(L"12").type(), kTypeDouble);
    // A large whole number becomes int64_t here, while Var::parse makes the same text uint64_t.
    EXPECT_EQ(read(L"300000000000000").type(), kTypeInt64);
    EXPECT_EQ(read(L"-300000000000000").signedPayload(), -300000000000000);
    EXPECT_EQ(read(L"1.5"), Var(1.5));
    EXPECT_EQ(read(L"undefined").type(), kTypeUndefined);
}

namespace {

// A byte archive over a buffer, as the definition files use.
struct ByteArchive {
    // Tells the transfer methods which way to go, since the same call both saves and loads.
    bool loading = false;
    std::vector<uint8_t> bytes;
    // Position of the next read. Writing appends at the end and does not move it.
    std::size_t cursor = 0;
    bool isLoading() const { return loading; }
    // Appends the bytes as they lie in memory, so a buffer is meant to be read on a machine with
    // the same byte order.
    void writeBytes(const void* data, int n) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void readBytes(void* data, int n) {
        // Stops before reading past the end. The assertion returns from this function only, so the
        // caller goes on with its data unfilled.
        ASSERT_LE(cursor + std::size_t(n), bytes.size());
        std::copy_n(bytes.begin() + std::ptrdiff_t(cursor), n, static_cast<uint8_t*>(data));
        cursor += std::size_t(n);
    }
};

}  // namespace

TEST(Var, BinaryFormsRoundTrip) {
    for (Var v : {Var(int16_t(-2)), typed(kTypeInt24, -3), Var(uint8_t(7)), Var(2.5), Var(0.5f), Var(),
                  Var(~uint64_t(0))}) {
        ByteArchive out;
        v.transferBinary(out);
        // Two bytes come on top of the value's own: an int24_t takes 2 + 3 = 5.
        EXPECT_EQ(out.bytes.size(), 2u + std::size_t(v.size())) << text(v.toTypedText());
        ByteArchive in{true, out.bytes};
        // Begins as a different type, so loading has to replace the type as well as the payload.
        Var back(int32_t(1));
        back.transferBinary(in);
        EXPECT_EQ(back.type(), v.type());
        EXPECT_EQ(back.payload(), v.payload()) << text(v.toTypedText());
    }
    ByteArchive out;
    // These two forms have a fixed type, so the value is converted while saving: the int32_t -3
    // comes back as the double -3.0.
    Var(int32_t(-3)).transferBinaryDouble(out);
    // 1e12 does not fit in 32 bits and becomes the lowest int32, the same result convertTo gives
    // for such doubles.
    Var(1e12).transferBinaryInt32(out);
    ByteArchive in{true, out.bytes};
    Var d, i;
    // The two values share one buffer, and the cursor only moves forward, so they must be read in
    // the order they were written.
    d.transferBinaryDouble(in);
    i.transferBinaryInt32(in);
    EXPECT_EQ(d, Var(-3.0));
    EXPECT_EQ(d.type(), kTypeDouble);
    EXPECT_EQ(i.type(), kTypeInt32);
    EXPECT_EQ(i.signedPayload(), INT32_MIN) << "out of the 32-bit range";
}
