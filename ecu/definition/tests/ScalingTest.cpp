/*
 * Checks the conversions between raw ECU numbers and real values, and the packed forms that say
 * where those numbers lie. RationalFunction computes (A * x + B) / (C * x + D), FunctionTable
 * looks values up between listed points, EcuComCode packs address, size and flags into one number,
 * and ByteCodec handles byte order, shift, mask and sign. Operands are Var objects that carry
 * their own type, so several tests compare the type as well as the number. The store and XML tests
 * write a form, read it back and look for leftovers of earlier contents.
 */
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace vorncom;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

// Integer coefficients on purpose: the type of the operands decides whether a division truncates.
// The order is A, B for the numerator, then C, D for the denominator.
RationalFunction ints(int a, int b, int c, int d) {
    return RationalFunction(Var(int32_t(a)), Var(int32_t(b)), Var(int32_t(c)), Var(int32_t(d)));
}

}  // namespace

TEST(RationalFunction, EvaluatesWithVarArithmetic) {
    // At x = 3 the denominator is 3 - 3 = 0. The payload is compared bit by bit, so the sign of
    // the infinity is checked too.
    const Var pole = ints(1, 0, 1, -3).evaluate(Var(int32_t(3)));
    EXPECT_EQ(pole.type(), kTypeDouble);
    EXPECT_EQ(pole.payload(), 0x7FF0000000000000ull) << "a zero denominator gives +infinity";
    EXPECT_EQ(ints(1, 0, -1, 3).evaluate(Var(int32_t(3))).payload(), 0x7FF0000000000000ull) << "whatever the signs";

    // 2 * 5 + 1 = 11. The result stays an int32 because no real division takes place.
    const Var linear = ints(2, 1, 0, 1).evaluate(Var(int32_t(5)));
    EXPECT_EQ(linear.type(), kTypeInt32) << "a denominator of 1 keeps the numerator's type";
    EXPECT_EQ(linear.signedPayload(), 11);

    const Var integerDivision = ints(6, 0, 0, 4).evaluate(Var(int32_t(3)));
    EXPECT_EQ(integerDivision.type(), kTypeInt32);
    EXPECT_EQ(integerDivision.signedPayload(), 4) << "18 / 4 truncated";

    // Two arguments mean A and B with a denominator of 1: 0.5 * 4 + 10 = 12. The reciprocal takes
    // B and D, here 1000 / (20 - 10) = 100.
    EXPECT_DOUBLE_EQ(RationalFunction(0.5, 10.0).evaluate(Var(int32_t(4))).doubleValue(), 12.0);
    EXPECT_DOUBLE_EQ(RationalFunction::reciprocal(Var(1000.0), Var(-10.0)).evaluate(Var(20.0)).doubleValue(), 100.0);
}

TEST(RationalFunction, InverseRoundTripsAtTheLimits) {
    EXPECT_TRUE(RationalFunction().inverse().isIdentity());
    // The raw values sit at the ends of 8, 16 and 32-bit ranges, where rounding errors are
    // largest. Raw 11 is right beside the pole at 10, where the function gives 1000 / 1.
    struct Case {
        RationalFunction f;
        double x;
    } cases[] = {
        {RationalFunction(0.05, -40.0), 0.0},
        {RationalFunction(0.05, -40.0), 65535.0},
        {RationalFunction(-2.5, 100.0), 255.0},
        {RationalFunction(1e-6, 0.0), 4294967295.0},
        {RationalFunction(1e6, -1e3), -2147483648.0},
        {RationalFunction::reciprocal(Var(1000.0), Var(-10.0)), 255.0},
        {RationalFunction::reciprocal(Var(1000.0), Var(-10.0)), 11.0},
    };
    for (const Case& c : cases) {
        const Var y = c.f.evaluate(Var(c.x));
        const Var back = c.f.evaluateInverse(y);
        // The tolerance grows with x, to about 0.004 at 4294967295; the fixed part is needed for x
        // = 0, where the relative part vanishes.
        EXPECT_NEAR(back.toDouble(), c.x, std::fabs(c.x) * 1e-12 + 1e-9) << text(c.f.toText());
    }
    // The inverse of a reciprocal at its pole: real infinity maps back to
    // the pole's raw value.
    const RationalFunction r = RationalFunction::reciprocal(Var(1000.0), Var(-10.0));
    // Solved for x, y = 1000 / (x - 10) becomes (10 * y + 1000) / y, whose denominator is 0 at y =
    // 0.
    EXPECT_TRUE(std::isinf(r.evaluate(Var(10.0)).doubleValue()));
    EXPECT_TRUE(std::isinf(r.inverse().evaluate(Var(0.0)).doubleValue())) << "real 0 has no raw value";
    // The inverse swaps A with D and negates B and C, so 2 * x + 3 turns into (x - 3) / 2 without
    // dividing the coefficients. Integer coefficients therefore lose nothing.
    const RationalFunction inv = ints(2, 3, 0, 1).inverse();
    EXPECT_EQ(inv, ints(1, -3, 0, 2));
}

TEST(RationalFunction, ComposesRightToLeft) {
    const RationalFunction f = ints(2, 1, 0, 1), g = ints(3, 0, 0, 1);
    // f.compose(g) is f(g(x)): 2 * (3 * x) + 1 = 6 * x + 1. The other order would give 6 * x + 3.
    // The identity on either side changes nothing.
    EXPECT_EQ(f.compose(g), ints(6, 1, 0, 1));
    EXPECT_EQ(f.compose(RationalFunction()), f);
    EXPECT_EQ(RationalFunction().compose(g), g);
    // 10 / (2 * x) at x = 5 is 1.
    const RationalFunction h = RationalFunction::reciprocal(Var(10.0), Var(0.0)).compose(RationalFunction(2.0, 0.0));
    EXPECT_DOUBLE_EQ(h.evaluate(Var(5.0)).doubleValue(), 1.0);
}

TEST(RationalFunction, ShapesAndText) {
    // The shape test goes by value, not type: int32, float, double and uint8 coefficients still
    // make an identity.
    EXPECT_TRUE(RationalFunction(Var(int32_t(1)), Var(0.0f), Var(0.0), Var(uint8_t(1))).isIdentity());
    EXPECT_TRUE(RationalFunction::reciprocal(Var(5.0), Var(0.0)).isReciprocal());
    EXPECT_TRUE(RationalFunction(2.0, 1.0).isLinear());
    // x / 2 counts as neither shape. Coefficients are not normalised, so a denominator of 2 is not
    // folded into A.
    EXPECT_FALSE(ints(1, 0, 0, 2).isLinearOrReciprocal());
    // Zero terms and a denominator of 1 are left out, and a negative constant is written as a
    // subtraction. Nothing is reduced or computed: 7 / 5 stays a fraction and "1 * x" keeps its
    // factor.
    struct Case {
        RationalFunction f;
        const char* text;
    } cases[] = {
        {ints(2, 0, 0, 1), "2 * x"},       {ints(0, 5, 0, 1), "5"},
        {ints(2, -3, 0, 1), "2 * x - 3"},  {ints(2, 3, 0, 1), "2 * x + 3"},
        {ints(0, 7, 0, 5), "7 / 5"},       {ints(1, 0, 0, 2), "(1 * x) / 2"},
        {ints(2, 3, 1, 5), "(2 * x + 3) / (1 * x + 5)"},
        {RationalFunction(0.5, -1.5), "0.5 * x - 1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(text(c.f.toText()), c.text);
}

TEST(RationalFunction, StoreForms) {
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(20);
    RationalFunction f;
    f.readCorvaneLinear(item);
    EXPECT_TRUE(f.isIdentity()) << "missing values take the defaults";

    // Value 1142 marks the reciprocal shape. The two coefficients are still missing and default to
    // 1 and 0, which gives 1 / (x + 0).
    item.setValue<uint8_t>(1142, 1);
    f.readCorvaneLinear(item);
    EXPECT_EQ(f, RationalFunction(Var(0.0), Var(1.0), Var(1.0), Var(0.0))) << "1/x";

    // Writing a linear function must also remove the reciprocal mark left in the item, or the next
    // read would take 3 * x + 2.5 for a reciprocal.
    RationalFunction(Var(int32_t(3)), Var(2.5f)).writeCorvaneLinear(item);
    EXPECT_FALSE(item.hasValue(1142));
    EXPECT_EQ(item.getValue<double>(1011, 0.0), 3.0);
    EXPECT_EQ(item.getValue<double>(1012, 0.0), 2.5);

    // The reciprocal shape (C = 1, D = 0) has a linear form too.
    RationalFunction::reciprocal(Var(1000.0), Var(0.0)).writeCorvane(item);
    uint8_t flag = 0;
    EXPECT_TRUE(item.getByte(1142, &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_FALSE(item.hasValue(12012));
    RationalFunction back;
    back.readCorvaneLinear(item);
    EXPECT_EQ(back, RationalFunction::reciprocal(Var(1000.0), Var(0.0)));

    // Neither shape: the item stays as it was.
    EXPECT_THROW(ints(2, 3, 1, 5).writeCorvaneLinear(item), vorn::Exception);
    // The refused write left the coefficient of the earlier reciprocal in place. writeCorvane()
    // accepts the same function, because it can fall back to the full form.
    EXPECT_EQ(item.getValue<double>(1011, 0.0), 1000.0);
    ints(2, 3, 1, 5).writeCorvane(item);
    RationalFunction full;
    EXPECT_TRUE(full.readCorvaneRational(item));
    EXPECT_EQ(full, RationalFunction(Var(2.0), Var(3.0), Var(1.0), Var(5.0)));

    Corvane5::Item typed288 = session.root().appendChild(288);
    RationalFunction(2.0, 1.0).writeCorvane(typed288);
    EXPECT_TRUE(typed288.hasValue(12012)) << "type 288 always takes the full form";
    EXPECT_FALSE(typed288.hasValue(1011));
    RationalFunction missingD;
    Corvane5::Item empty = session.root().appendChild(21);
    // Without stored coefficients the full form reports false, whereas the linear form takes its
    // defaults, so a caller has to look at this result.
    EXPECT_FALSE(missingD.readCorvaneRational(empty));
}

TEST(EcuComCode, EncodedForms) {
    // A high byte of 0x7F marks a literal whose value, 0x2A, is the low byte. In 0x2123 the bit
    // 0x2000 means two bytes and the lower 13 bits hold the address 0x123.
    const EcuComCode literal = EcuComCode::fromCc16(0x7F2A);
    EXPECT_TRUE(literal.isLiteral());
    EXPECT_EQ(literal.address(), 0x2Au);
    EXPECT_EQ(literal.size(), 1);
    const EcuComCode word = EcuComCode::fromCc16(0x2123);
    EXPECT_EQ(word.address(), 0x123u);
    EXPECT_EQ(word.size(), 2);
    const EcuComCode zero = EcuComCode::fromCc16(0);
    EXPECT_EQ(zero.size(), 0);
    bool ok = true;
    EXPECT_EQ(literal.toCc16(&ok), 0x7F2A);
    EXPECT_EQ(word.toCc16(&ok), 0x2123);
    EXPECT_TRUE(ok);
    EXPECT_EQ(zero.toCc16(), 0);

    // The address needs 17 bits, so the 16 and 24-bit forms cut it and report that through ok; the
    // number they return is still filled in. Size 4 does not fit the 16-bit form either, which has
    // just the one size bit.
    EcuComCode four(0x10123, 4);
    EXPECT_EQ(four.toCc16(&ok), 0x2123) << "13-bit address with the size bit";
    EXPECT_FALSE(ok);
    EXPECT_EQ(four.toCc24(&ok), 0x040123u);
    EXPECT_FALSE(ok) << "the address exceeds 16 bits";
    four.setFlag(EcuComCode::kSigned, true);
    four.setFlag(EcuComCode::kSwapped, true);
    // The 32-bit form has room for the address 0x010123. Its top byte 0xC4 is the size code 4 plus
    // the two flags, which together make 0xC0.
    EXPECT_EQ(four.toCc32(&ok), 0xC4010123u);
    EXPECT_TRUE(ok);
    const EcuComCode decoded = EcuComCode::fromCc32(0xC4010123u);
    EXPECT_EQ(decoded, four);
    EXPECT_EQ(EcuComCode::fromForm(0x2123, 2), word);
    EXPECT_EQ(EcuComCode::fromForm(0x240123, 3).kind(), 0x0C) << "size code 4 with the float flag";

    EcuComCode sized(0x100, 0);
    // 24 bytes has no size code: the call clears ok and leaves the size at 0. Codes and sizes part
    // ways above 4, with 8 bytes as code 5 and 16 as code 6.
    sized.setSize(24, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(sized.size(), 0);
    sized.setSize(16, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(sized.sizeCode(), 6);
    EXPECT_EQ(sized.size(), 16);
}

TEST(EcuComCode, DataReferences) {
    // A reference without an address gives the default code rather than an error, but a size that
    // has no code, such as 5, throws.
    EXPECT_EQ(EcuComCode::fromDataRef({kNoEcuAddress, 4, 0}), EcuComCode());
    EXPECT_THROW(EcuComCode::fromDataRef({0x100, 5, 0}), std::domain_error);
    const EcuComCode code = EcuComCode::fromDataRef({0x100, 8, 3});
    EXPECT_EQ(code.sizeCode(), 5);
    EXPECT_EQ(code.toDataRef(), (EcuDataRef{0x100, 8, 0})) << "the extension is dropped";
    // A literal has no place in ECU memory, so its reference carries kNoEcuAddress and keeps only
    // the size of 1.
    EXPECT_EQ(EcuComCode::fromCc16(0x7F01).toDataRef(), (EcuDataRef{kNoEcuAddress, 1, 0}));

    EcuRaw out;
    // The 16-bit code 0x2123 with 0xC000 added is 0xE123, and the codec then puts it into memory
    // order.
    EXPECT_TRUE(EcuComCode::listenerCode({0x123, 2, 0}, 2, ByteCodec(kByteOrderBig, 2), out));
    EXPECT_EQ(out.length(), 2);
    EXPECT_EQ(out[0], 0xE1);  // 0xE123 big-endian
    EXPECT_EQ(out[1], 0x23);
    EXPECT_FALSE(EcuComCode::listenerCode({0x0, 0, 0}, 2, ByteCodec(kByteOrderLittle, 2), out))
        << "a zero-size code reports false";
    // Nine bytes do not fit the 64-bit value of an EcuRaw, so the length is refused.
    EXPECT_THROW(EcuComCode::listenerCode({0x123, 2, 0}, 9, ByteCodec(), out), std::domain_error);
}

TEST(ByteCodec, ByteOrdersShiftsAndMasks) {
    const uint64_t memory = 0x44332211;  // bytes 11 22 33 44 in memory
    // Seen from the big-endian 0x11223344, the word-swapped order exchanges the 16-bit halves, and
    // the words-reversed order exchanges the bytes within each half. encode() has to undo decode()
    // for all four.
    struct Case {
        int order;
        uint64_t decoded;
    } cases[] = {{kByteOrderLittle, 0x44332211}, {kByteOrderBig, 0x11223344},
                 {kByteOrderWordSwapped, 0x33441122}, {kByteOrderWordsReversed, 0x22114433}};
    for (const Case& c : cases) {
        const ByteCodec codec(c.order, 4);
        EXPECT_EQ(codec.decode(memory), c.decoded) << c.order;
        EXPECT_EQ(codec.encode(c.decoded), memory) << c.order;
    }
    const ByteCodec big2(kByteOrderBig, 2);
    EXPECT_EQ(big2.decode(0x3412), 0x1234u);
    EXPECT_EQ(big2.encode(0x1234), 0x3412u);

    // The highest bit of the mask is the sign bit, not bit 15. Raw 0x0800 has that bit set and is
    // extended upwards to 0xF800, which is -2048.
    const ByteCodec signedMasked(kByteOrderLittle, 2, 0x0FF0, true);
    EXPECT_EQ(static_cast<int64_t>(signedMasked.decode(0x0800)), -2048);

    // A positive shift moves left when decoding and right when encoding; a negative one does the
    // reverse.
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 2, 0, false, 4).decode(0x12), 0x120u);
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 2, 0, false, 4).encode(0x120), 0x12u);
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 2, 0, false, -4).decode(0x120), 0x12u);
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 2, 0, false, -4).encode(0x12), 0x120u);
    // The shift comes before the cut to the data size: 0x12 becomes 0x120, and one byte keeps
    // 0x20.
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 1, 0, false, 4).decode(0x12), 0x20u) << "the mask covers 8 bits";
    // C++ leaves a shift by 64 or more on a 64-bit value undefined, so the result of 0 needs a
    // case of its own.
    EXPECT_EQ(ByteCodec(kByteOrderLittle, 2, 0, false, 70).decode(0x12), 0u) << "shifts of 64 or more give 0";

    EXPECT_THROW(EcuRaw(0, 9), std::domain_error);
    // Excess high bytes are dropped: three bytes keep 0x030405.
    const EcuRaw raw(0x0102030405ull, 3);
    EXPECT_EQ(raw.value(), 0x030405u);
}

TEST(FunctionTable, LookupInsideAndOutside) {
    FunctionTable table;
    // Between the two points the value is interpolated, so key 5 gives 50. With no error value
    // set, keys outside take the value of the nearer end.
    table.entries = {{Var(int32_t(0)), Var(0.0)}, {Var(int32_t(10)), Var(100.0)}};
    struct Case {
        double key;
        double value;
    } interpolated[] = {{5, 50}, {10, 100}, {0, 0}, {12, 100}, {-3, 0}};
    for (const Case& c : interpolated) EXPECT_DOUBLE_EQ(table.lookup(Var(c.key)).toDouble(), c.value) << c.key;

    // Without interpolation the nearest entry wins: 5 is equally far from both, while 5.1 is
    // closer to 10.
    table.interpolate = false;
    EXPECT_DOUBLE_EQ(table.lookup(Var(5.0)).toDouble(), 0.0) << "a tie goes to the lower entry";
    EXPECT_DOUBLE_EQ(table.lookup(Var(5.1)).toDouble(), 100.0);
    table.interpolate = true;

    // An error value replaces the end values for keys outside the table and leaves keys inside
    // alone. Once an error text is set as well, it takes precedence and the result is undefined.
    table.error = Var(-1.0);
    EXPECT_DOUBLE_EQ(table.lookup(Var(-3.0)).toDouble(), -1.0);
    EXPECT_DOUBLE_EQ(table.lookup(Var(12.0)).toDouble(), -1.0);
    EXPECT_DOUBLE_EQ(table.lookup(Var(5.0)).toDouble(), 50.0);
    table.errorText = L"out of range";
    EXPECT_TRUE(table.lookup(Var(-3.0)).isUndefined());
    EXPECT_TRUE(table.lookup(Var(12.0)).isUndefined());

    // With no entries the order is error value first, then highraw, then undefined.
    FunctionTable empty;
    EXPECT_TRUE(empty.lookup(Var(1.0)).isUndefined());
    empty.highraw = Var(7.0);
    EXPECT_EQ(empty.lookup(Var(1.0)), Var(7.0));
    empty.error = Var(2.0);
    EXPECT_EQ(empty.lookup(Var(1.0)), Var(2.0));

    FunctionTable inverse;
    inverse.entries = {{Var(int32_t(0)), Var(100.0)}, {Var(int32_t(10)), Var(0.0)}};
    // 25 lies three quarters of the way from 100 down to 0, hence key 7.5. Values beyond either
    // end give the key of that end, which for falling values means 150 maps to the first key.
    EXPECT_DOUBLE_EQ(inverse.lookupInverse(Var(25.0)).toDouble(), 7.5) << "decreasing values";
    EXPECT_DOUBLE_EQ(inverse.lookupInverse(Var(150.0)).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(inverse.lookupInverse(Var(-5.0)).toDouble(), 10.0);
}

TEST(FunctionTable, SimplifyRangesAndIndexes) {
    auto table = [](std::initializer_list<std::pair<int, double>> points) {
        FunctionTable t;
        for (auto [k, v] : points) t.entries.push_back({Var(int32_t(k)), Var(v)});
        return t;
    };
    // Points on the straight line between their neighbours add nothing to an interpolated lookup
    // and are dropped; the ends must stay. The next table shows that a deviation of 0.0005 still
    // counts as on the line.
    FunctionTable line = table({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    line.simplify();
    ASSERT_EQ(line.entries.size(), 2u);
    EXPECT_EQ(line.entries[1].key, Var(int32_t(3)));
    FunctionTable near = table({{0, 0}, {1, 1.0005}, {2, 2}});
    near.simplify();
    EXPECT_EQ(near.entries.size(), 2u);
    FunctionTable flat = table({{0, 5}, {1, 5}, {2, 5}});
    flat.simplify();
    EXPECT_EQ(flat.entries.size(), 3u) << "a run of equal values is not thinned";
    // After sorting and dropping the repeated pair, 0, 9, 4 do not lie on one line, so the three
    // points stay.
    FunctionTable unsorted = table({{2, 4}, {0, 0}, {2, 4}, {1, 9}});
    unsorted.simplify();
    ASSERT_EQ(unsorted.entries.size(), 3u) << "sorted, the repeat dropped";
    EXPECT_EQ(unsorted.entries[0].key, Var(int32_t(0)));

    // lowreal and highreal come from the keys, lowraw and highraw from the values, each found by
    // comparison and not by position in the list.
    FunctionTable ranges = table({{3, 9}, {-1, 4}, {7, 2}});
    ranges.updateRanges();
    EXPECT_EQ(ranges.lowreal, Var(int32_t(-1)));
    EXPECT_EQ(ranges.highreal, Var(int32_t(7)));
    EXPECT_EQ(ranges.lowraw, Var(2.0));
    EXPECT_EQ(ranges.highraw, Var(9.0));
    // An index past the last entry is allowed and answers with the upper limit.
    EXPECT_EQ(ranges.keyAt(9), ranges.highreal);
    EXPECT_EQ(ranges.valueAt(9), ranges.highraw);
    EXPECT_EQ(ranges.maxKey(), Var(int32_t(7)));
    EXPECT_EQ(ranges.minValue(), Var(2.0));
    FunctionTable none;
    none.updateRanges();
    EXPECT_TRUE(none.lowreal.isUndefined());

    const int32_t numbers[] = {0, 20, 0, 20};
    const float floats[] = {-1.5f, 3.0f, -1.5f, 3.0f};
    const FunctionTable old(2, numbers, floats);
    ASSERT_EQ(old.entries.size(), 2u);
    // Entries keep the types of the arrays, int32 and float, while the limits are held as double.
    // Key 10 is halfway between 0 and 20, so the lookup gives the mean of -1.5 and 3.0.
    EXPECT_EQ(old.entries[1].key.type(), kTypeInt32);
    EXPECT_EQ(old.entries[1].value.type(), kTypeFloat);
    EXPECT_EQ(old.lowraw.type(), kTypeDouble);
    EXPECT_DOUBLE_EQ(old.lookup(Var(int32_t(10))).toDouble(), 0.75);
}

TEST(FunctionTable, XmlFormRoundTrips) {
    FunctionTable table;
    table.entries = {{Var(int32_t(-5)), Var(1.25)}, {Var(uint16_t(9)), Var(0.5f)}};
    table.updateRanges();
    table.interpolate = false;
    table.isSigned = true;
    table.errorText = L"none";
    vorn::String xml;
    {
        vorn::ArchiveXml archive(vorn::Archive::Save);
        {
            // The inner scope closes the root element before toString() turns the archive into
            // text.
            vorn::ArchiveElement root(archive, L"table");
            table.serializeXml(archive);
        }
        archive.toString(xml, false);
    }
    FunctionTable back;
    // This entry has to be gone after loading: the table must end up with two entries, not three.
    back.entries = {{Var(int32_t(1)), Var(1.0)}};
    {
        vorn::ArchiveXml archive(vorn::Archive::Load);
        archive.fromString(xml);
        vorn::ArchiveElement root(archive, L"table");
        back.serializeXml(archive);
    }
    ASSERT_EQ(back.entries.size(), 2u);
    // The type of each key and value survives the text form, so a uint16 does not come back as an
    // int32.
    EXPECT_EQ(back.entries[0].key.type(), kTypeInt32);
    EXPECT_EQ(back.entries[1].key.type(), kTypeUInt16);
    EXPECT_EQ(back.entries[1].value.type(), kTypeFloat);
    EXPECT_EQ(back.entries[0].value, Var(1.25));
    EXPECT_FALSE(back.interpolate);
    EXPECT_TRUE(back.isSigned);
    EXPECT_EQ(text(back.errorText), "none");
    EXPECT_EQ(back.lowreal, Var(int32_t(-5)));
    EXPECT_TRUE(back.error.isUndefined());
}

TEST(FunctionTable, StoreForm) {
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(30);
    FunctionTable table;
    // A 16-bit field cannot hold 0x12345, nor tell -1 from 65535. The exact key is therefore
    // stored a second time, as a type in 6056 and a payload in 13502, from which Var::fromStore()
    // rebuilds it.
    table.entries = {{Var(int32_t(1)), Var(10.0)}, {Var(int32_t(0x12345)), Var(20.0)}, {Var(int16_t(-1)), Var(5.0)}};
    table.error = Var(-1.0);
    table.storeInto(item);
    EXPECT_EQ(item.childCount(108), 3);
    EXPECT_EQ(item.getValue<double>(1031, 0.0), -1.0);
    const Corvane5::Item second = item.child(108, 1);
    EXPECT_EQ(second.getValue<uint16_t>(1025, uint16_t(0)), 0x2345) << "the key's 32-bit form cut to 16 bits";
    EXPECT_EQ(second.getValue<double>(1031, 0.0), 20.0);
    EXPECT_EQ(second.getValue<uint8_t>(6056, uint8_t(0)), 5) << "int32 key";
    EXPECT_EQ(Var::fromStore(item.child(108, 2).getValue<uint8_t>(6056, uint8_t(0)), item.child(108, 2).getValue<uint64_t>(13502, uint64_t(0))),
              Var(int16_t(-1)));

    table.entries.resize(1);
    table.error = Var();
    table.storeInto(item);
    EXPECT_EQ(item.childCount(108), 1) << "old entries are replaced";
    EXPECT_FALSE(item.hasValue(1031)) << "an undefined error removes the value";

    // 65536 is one more than a 16-bit number can hold. The range check fails before the item is
    // touched, so the single entry from the previous call is still there.
    table.entries.resize(65536);
    EXPECT_THROW(table.storeInto(item), vorn::narrow_cast_error);
    EXPECT_EQ(item.childCount(108), 1) << "nothing changed";
}
