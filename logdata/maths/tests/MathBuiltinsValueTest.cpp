// The built-in forms as the compiler finds them, and the built-ins that work
// lane by lane: maths, conversions, lists, bits and raw values, CAN signals,
// noise, sensor correction and the distance between two points.

#include "logdata/maths/MathBuiltins.h"

#include "framework/core/TextConversion.h"
#include "logdata/maths/tests/BuiltinCatalogue.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

// Runs each expression through the real compiler and virtual machine over a small fixed log, and
// checks the kind of the result as well as its value. evaluate() returns either a block of lanes
// or an error text; expectValues() looks at the first lane of a table of texts, and tests about
// differences between lanes ask for four. Other tests read the descriptor table itself, since
// calls are matched to it by name and argument count.
struct Outcome {
    MathValueBlock block;
    std::string error;
};

// Runs the text over the small log of the tests: 'a' = 1, 2, 3, 4 and the
// raw channel 'r' = elements 10, 20, 30, 40 shown as a quarter of them, at
// 10 ms.
Outcome evaluate(const std::string& text, uint32_t lanes = 1) {
    Outcome out;
    // Compiling and running share the try block, so a text that does not compile and one that
    // fails while running both come back as an error string. An empty string means success.
    try {
        const MathInfoPtr c = builtinCatalogue();
        auto p = program(text,
                         {layerOf({fixedChannel("a", 10 * kMs, {1, 2, 3, 4}),
                                   rawChannel("r", 10 * kMs, {10, 20, 30, 40}, 0.25)})},
                         c);
        MathVM vm;
        // Runs one block from the start of the log, with one lane for each sample: with one lane
        // 'a' is 1 and raw('r') is 10, with four lanes the block covers the whole log.
        out.block = vm.run(*p, lanes);
    } catch (const MathVMException& e) {
        out.error = vorn::toUtf8(e.message());
    } catch (const std::runtime_error& e) {
        out.error = e.what();
    }
    return out;
}

// Reads the payload by its kind; what is neither real nor signed is taken as unsigned. Integers
// beyond 53 bits are rounded to the nearest double, so a comparison through this function is exact
// only below that.
double asDouble(const MathValue& v) {
    return v.kind == Real ? v.real() : v.kind == Int ? double(v.integer()) : double(v.bits);
}

struct ValueCase {
    const char* text;
    MathValueKind kind;
    double value;
};

// Checks lane 0 only. The values are compared exactly, without a tolerance, and the kind
// separately, because 2 as an integer and 2 as a real would otherwise pass for each other. A zero
// passes with either sign; where the sign matters, the tests call signbit themselves.
void expectValues(const std::vector<ValueCase>& cases) {
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome out = evaluate(c.text);
        ASSERT_EQ(out.error, "");
        ASSERT_GE(out.block.count, 1u);
        const MathValue& v = out.block.lanes[0];
        EXPECT_EQ(v.kind, c.kind);
        // NaN differs from itself, so an equality check would fail even for the right answer.
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(asDouble(v)));
        else
            EXPECT_EQ(asDouble(v), c.value);
    }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(MathBuiltins, TheTableHoldsEveryFormInCatalogueOrder) {
    const std::vector<BuiltinDescriptor>& table = builtinDescriptors();
    // Signatures must be unique, because the lookups below take a form by its signature. Names
    // need not be: a function with an optional argument has one row for each count.
    std::set<std::string> signatures;
    for (const BuiltinDescriptor& d : table) {
        SCOPED_TRACE(d.signature);
        EXPECT_NE(d.operation, nullptr);
        EXPECT_TRUE(signatures.insert(d.signature).second);
        // The name is the call form up to its parenthesis.
        EXPECT_EQ(std::string(d.signature).substr(0, std::strlen(d.name) + 1), std::string(d.name) + "(");
        EXPECT_NE(std::string(d.help), "");
    }
    // A form added to the table or taken out has to be matched here, and in the set of names with
    // two forms further down if it gives a name a second form.
    EXPECT_EQ(table.size(), 122u);
    EXPECT_EQ(std::string(table.front().signature), "abs(x)");
    EXPECT_EQ(std::string(table.back().signature), "layer(expr1) expr2");
    // expr2 stands outside the parentheses and is not counted as an argument.
    EXPECT_EQ(table.back().argumentCount, 1);
    // The names with two forms, each pair in a row.
    std::map<std::string, int> forms;
    // When a name turns up again, the row just before must carry the same name. Two forms
    // separated by another function would fail here even though both are present.
    for (std::size_t i = 0; i < table.size(); ++i) {
        ++forms[table[i].name];
        if (i > 0 && forms[table[i].name] > 1) {
            EXPECT_EQ(std::string(table[i - 1].name), table[i].name);
        }
    }
    std::set<std::string> twice;
    // Takes exactly two, so a name that gained a third form would drop out of the set and fail the
    // comparison.
    for (const auto& [name, n] : forms)
        if (n == 2) twice.insert(name);
    EXPECT_EQ(twice, (std::set<std::string>{"mask", "sample_count", "rate_hz", "rate_seconds", "lap_duration_seconds",
                                             "integrate", "derivative", "prev", "filter_lp", "filter_hp", "filter_bs",
                                             "filter_bp", "filter_gaussian", "filter_avg"}));
    // What a call needs of the log, and the list forms.
    const struct {
        const char* signature;
        // -1 marks a list, which takes any number of arguments, none included.
        int32_t count;
        uint32_t flags;
    } rows[] = {
        {"max(x1 [, x2...,xN])", -1, 0},  {"avg_nonzero(value1 [,value2...,valueN])", -1, 0},
        {"usecs()", 0, 1},                {"rate_seconds(channel)", 1, 1},
        {"metres_abs()", 0, 9},           {"lap()", 0, 5},
        {"lap_metres()", 0, 13},          {"layer_seconds()", 0, 5},
        {"layer_metres()", 0, 13},        {"lap_duration_seconds(lap)", 1, 5},
        {"integrate(expr, reset)", 2, 2}, {"integrate_lap(expr)", 1, 6},
        {"prev()", 0, 2},                 {"declick(expr, threshold, max_width)", 3, 2},
        {"filter_bp(expr, a_hz, b_hz, taps)", 4, 18}, {"filter_avg(expr)", 1, 18},
        {"gps_haversine_delta(lon, lat, limit)", 3, 2}, {"g_correct_z(x, y, z, cx, cy, cz, r)", 7, 0},
        {"can_decode_be(offset, nbits, w1, w2, w3, w4, words_bigendian)", 7, 0},
    };
    for (const auto& r : rows) {
        // Without this flag, a signature that is missing from the table would skip both checks and
        // pass unnoticed.
        bool found = false;
        for (const BuiltinDescriptor& d : table)
            if (std::string(d.signature) == r.signature) {
                found = true;
                EXPECT_EQ(d.argumentCount, r.count) << r.signature;
                EXPECT_EQ(d.flags, r.flags) << r.signature;
            }
        EXPECT_TRUE(found) << r.signature;
    }
    // log and log10 share one operation; the two forms of a filter too.
    const auto operationOf = [&](const char* signature) {
        for (const BuiltinDescriptor& d : table)
            if (std::string(d.signature) == signature) return d.operation;
        return MathOperation(nullptr);
    };
    // log is the base 10 logarithm here, unlike the C function of that name; the natural one is
    // ln.
    EXPECT_EQ(operationOf("log(x)"), operationOf("log10(x)"));
    EXPECT_EQ(operationOf("filter_lp(expr, hz)"), operationOf("filter_lp(expr, hz, taps)"));
    // prev() reads the program's own previous result, while prev(expr) evaluates its argument one
    // sample earlier, so they cannot share an operation. In the same way rate_hz() describes the
    // time base and rate_hz(channel) the channel it is given.
    EXPECT_NE(operationOf("prev()"), operationOf("prev(expr)"));
    EXPECT_NE(operationOf("rate_hz()"), operationOf("rate_hz(channel)"));
}

TEST(MathBuiltins, TheQuotedHelpTextsStandAsTheyAre) {
    // Looks up by the full signature, since a name alone can stand for two forms. A form that is
    // not found gives a text that no help text equals, so the failure says what is wrong.
    const auto help = [](const char* signature) {
        for (const BuiltinDescriptor& d : builtinDescriptors())
            if (std::string(d.signature) == signature) return std::string(d.help);
        return std::string("(missing)");
    };
    EXPECT_EQ(help("log(x)"), "Returns the common (base 10) logarithm of 'x'.");
    EXPECT_EQ(help("log10(x)"), help("log(x)"));
    EXPECT_EQ(help("ln(x)"), "Returns the natural logarithm of 'x'.");
    EXPECT_EQ(help("log2(x)"),
              "Returns the binary (base 2) logarithm of the raw value of 'x'.  Gives the bit position of the most "
              "significant bit that is set.");
    // Mended: "evaulated" is spelt right.
    EXPECT_EQ(help("if(x, true_expr, false_expr)"),
              "Returns the value of 'true_expr' if 'x' is true, otherwise returns 'false_expr'.\n"
              "Note that both 'true_expr' and 'false_expr' expressions will be evaluated,\n"
              "regardless of the value of 'x'.");
    // The two decoders differ only in their first sentence; the rest must be the same to the
    // letter.
    const std::string canTail =
        "\nIf 'words_bigendian' is nonzero then each word is byte swapped before decoding.\n"
        "MW47 is big endian, QF7 and QF8 can have the word endian-ness selected in the setup.\n"
        "Results in a 64bit integer.";
    EXPECT_EQ(help("can_decode_le(offset, nbits, w1, w2, w3, w4, words_bigendian)"),
              "Decode little endian (Intel) CAN signal from CAN message 16bit words (w1...w4)." + canTail);
    EXPECT_EQ(help("can_decode_be(offset, nbits, w1, w2, w3, w4, words_bigendian)"),
              "Decode big endian (Motorola) CAN signal from CAN message 16bit words (w1...w4)." + canTail);
    EXPECT_EQ(help("layer(expr1) expr2"),
              "Sets the layer scope to <expr1> for the expression <expr2>.  Allows calculation of differences "
              "between layers.  See the help for more info.  Layer indices are 1-based; layer(1) refers to the "
              "main layer.");
    EXPECT_EQ(help("filter_gaussian(expr)"), "Gaussian (bell shaped) smoothing filter.  Defaults to 5 taps.");
    EXPECT_EQ(help("filter_avg(expr)"), "Averaging filter.  Defaults to 5 taps.");
    EXPECT_EQ(help("gps_haversine_metres(lon1, lat1, lon2, lat2)"),
              "Distance between two geodetic points, using the Haversine formula (spherical model).\n"
              "Expects latitudes and longitudes in radians.\n"
              "Uses the Authalic radius of the earth (6371072 metres).");
}

TEST(MathBuiltins, CallsFindTheirFormByNameAndCount) {
    // Names are matched with their case, so Sin is unknown although sin exists. The message about
    // the count depends on the forms: sqrt has one and names its count, mask has two and names the
    // range from the smaller to the larger.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Sin(1)", "Undefined function: 'Sin'."},
        {"sqrt(1, 2)", "Invalid number of arguments for function: 'sqrt'. 1 expected."},
        {"mask(1, 2, 3)", "Invalid number of arguments for function: 'mask'. Between 1 and 2 arguments expected."},
    };
    for (const auto& c : cases) {
        const Outcome out = evaluate(c.text);
        EXPECT_EQ(out.error, c.error) << c.text;
    }
    // Lists take any count, none included: real 0 then.
    expectValues({{"max()", Real, 0}, {"min()", Real, 0}, {"avg()", Real, 0}, {"avg_nonzero()", Real, 0}});
}

TEST(MathBuiltins, RealFunctionsFollowTheCLibrary) {
    // Results outside a function's domain follow the C library where it has an answer: sqrt(-1) is
    // NaN and ln(0) is minus infinity, with no error. Halves round away from zero, so -2.5 gives
    // -3 and 2.5 gives 3. frac keeps the sign: -1.25 gives -0.25. mod of two integers stays an
    // integer, 7 mod 2 is 1, while one real argument makes it real. Division is real even for
    // whole operands, so true / 2 is 0.5.
    expectValues({
        {"sin(0)", Real, 0},
        {"cos(0)", Real, 1},
        {"atan2(1, -1)", Real, std::atan2(1.0, -1.0)},
        {"atan2(-0.0, -1)", Real, std::atan2(-0.0, -1.0)},
        {"log(1000)", Real, 3},
        {"log10(100)", Real, 2},
        {"log(100)", Real, 2},
        {"ln(E)", Real, 1},
        {"exp(0)", Real, 1},
        {"sqrt(-1)", Real, kNaN},
        {"ln(0)", Real, -kInf},
        {"sqr(-3)", Real, 9},
        {"floor(-1.5)", Real, -2},
        {"ceil(-1.5)", Real, -1},
        {"frac(-1.25)", Real, -0.25},
        {"round(-2.5)", Real, -3},
        {"round(2.5)", Real, 3},
        {"round(-0.2)", Real, 0},
        {"degtorad(180)", Real, 3.141592653589793},
        {"radtodeg(PI)", Real, 180},
        {"asinh(0)", Real, 0},
        {"acosh(1)", Real, 0},
        {"atanh(0)", Real, 0},
        // Decided: atanh at exactly 1 is infinity, not an error.
        {"atanh(1)", Real, kInf},
        {"pow(2, 10)", Real, 1024},
        {"mod(7i, 2i)", Int, 1},
        {"mod(7.5, 2)", Real, 1.5},
        {"true / 2", Real, 0.5},
    });
    // round(-0.2) is +0, not -0.
    EXPECT_FALSE(std::signbit(evaluate("round(-0.2)").block.lanes[0].real()));
    // Only the inverse hyperbolic functions stop with an error: asinh for NaN or infinity, acosh
    // below 1 or for NaN, atanh beyond 1 or for NaN. The texts make a NaN with 0/0 and an infinity
    // with 1/0.
    const struct {
        const char* text;
        const char* error;
    } failures[] = {
        {"asinh(0/0)", "Invalid value passed to asinh function"},
        {"asinh(1/0)", "Invalid value passed to asinh function"},
        {"acosh(0.5)", "Invalid value passed to acosh function"},
        {"acosh(0/0)", "Invalid value passed to acosh function"},
        {"atanh(1.5)", "Invalid value passed to atanh function"},
        {"atanh(0/0)", "Invalid value passed to atanh function"},
    };
    for (const auto& c : failures) EXPECT_EQ(evaluate(c.text).error, c.error) << c.text;
}

TEST(MathBuiltins, ConversionsSignsListsAndChoice) {
    // bool() cuts to a whole number first, so bool(0.5) is 0, while if() tests the real itself and
    // takes 0.5, and even NaN, as true. max and min keep the value they have unless the next one
    // compares as better; nothing compares with NaN, so max(0/0, 1) stays NaN and max(1, 0/0)
    // stays 1. avg_nonzero(0, 2, 4) divides 6 by 2, not by 3. rational1(2, 3, 1, 1, 1) is (3 * 2 +
    // 1) / (1 * 2 + 1), or 7/3; a zero denominator gives infinity.
    expectValues({
        {"int(2.9)", Int, 2},
        {"int(-2.9)", Int, -2},
        {"uint(7i)", UInt, 7},
        {"bool(0.5)", Int, 0},
        {"bool(-1.5)", Int, 1},
        {"real(3i)", Real, 3},
        {"raw('r')", Int, 10},
        {"'r'", Real, 2.5},
        {"abs(-3i)", Int, 3},
        {"abs(-2.5)", Real, 2.5},
        {"abs(-9223372036854775807i - 1i)", Real, 9223372036854775808.0},
        {"abs(5u)", UInt, 5},
        {"abs('a' - 3)", Real, 2},
        {"sgn(-0.5)", Int, -1},
        {"sgn(0.0)", Int, 0},
        {"sgn(0/0)", Int, 0},
        {"sgn(4i)", Int, 1},
        {"sgn(-4i)", Int, -1},
        // Decided: an unsigned lane stays unsigned with the value 0.
        {"sgn(4u)", UInt, 0},
        {"max(1, 3, 2)", Real, 3},
        {"min(1, 3, 2)", Real, 1},
        {"max(0/0, 1)", Real, kNaN},
        {"max(1, 0/0)", Real, 1},
        {"min(0/0, 1)", Real, kNaN},
        {"avg(1, 2, 6)", Real, 3},
        {"avg_nonzero(0, 2, 4)", Real, 3},
        {"avg_nonzero(0, 0)", Real, 0},
        {"avg_nonzero(0, 0/0)", Real, kNaN},
        {"if(0.0, 1, 2i)", Int, 2},
        {"if(0/0, 1, 2i)", Real, 1},
        {"if(0i, 1, 2i)", Int, 2},
        {"if(0u, 1, 2i)", Int, 2},
        {"if(0.5, 1i, 2)", Int, 1},
        {"if('a' > 1, 10, 'a')", Real, 1},
        {"invalid()", Real, kNaN},
        {"is_valid(invalid())", Int, 0},
        {"is_valid(2)", Int, 1},
        {"rational1(2, 3, 1, 1, 1)", Real, 7.0 / 3.0},
        {"rational1(1, 1, 1, 1, -1)", Real, kInf},
    });
    // The abs of the most negative integer stays as it is.
    const Outcome most = evaluate("abs(bitrev64(1))");
    // bitrev64(1) moves the lowest bit to the top, which is the smallest 64-bit integer. The
    // subtraction in the table above comes out as a real and so does not reach this case.
    ASSERT_EQ(most.error, "");
    EXPECT_EQ(most.block.lanes[0].kind, Int);
    // Its positive counterpart, 2^63, does not fit in 64 signed bits, so the result is still
    // negative. Code that relies on abs() being at least 0 must allow for this one value.
    EXPECT_EQ(most.block.lanes[0].integer(), std::numeric_limits<int64_t>::min());
    // The exact bits are compared, since isnan would accept other NaN patterns as well.
    EXPECT_EQ(evaluate("invalid()").block.lanes[0].bits, 0x7FF8000000000000ull);
    // -0.0 equals 0.0 in a comparison, so only the sign bit shows that abs cleared it.
    EXPECT_FALSE(std::signbit(evaluate("abs(-0.0)").block.lanes[0].real()));
}

TEST(MathBuiltins, AChoiceOverLanesOfDifferentKindsIsNotUniform) {
    // 'a' = 1, 2, 3, 4: lanes 0 and 1 take the int, 2 and 3 the real.
    const Outcome out = evaluate("if('a' < 2.5, 7i, 0.5)", 4);
    ASSERT_EQ(out.error, "");
    // Checked before the lanes are read by index up to 3.
    ASSERT_EQ(out.block.count, 4u);
    EXPECT_EQ(out.block.lanes[0].kind, Int);
    EXPECT_EQ(out.block.lanes[1].integer(), 7);
    EXPECT_EQ(out.block.lanes[2].kind, Real);
    EXPECT_EQ(out.block.lanes[3].real(), 0.5);
    // Code that treats a uniform block as one kind would read the integer lanes as reals, or the
    // reverse, if this were true.
    EXPECT_FALSE(out.block.uniform);
    const Outcome same = evaluate("if('a' < 2.5, 7i, 8i)", 4);
    // Uniform is about the kinds and not the values: lanes 0 and 1 hold 7, lanes 2 and 3 hold 8,
    // and all four are integers.
    EXPECT_TRUE(same.block.uniform);
}

// Several of these results need more than 53 bits, such as -1 seen as unsigned. Both sides are
// then rounded to the same double, so such a row shows the size and kind of the result but not its
// last bits.
TEST(MathBuiltins, BitAndRawValueFunctions) {
    // mask works in 32 bits and takes both arguments modulo 32: 33 bits act as 1, a shift of 36
    // acts as 4, and 15 shifted by 30 keeps only its two lowest bits. combine(1, 255, 4) shifts 1
    // up by 4 and fills in the low 4 bits of 255: 16 + 15 = 31. complement extends the sign from
    // the top bit of the width, so 0xF in 4 bits is -1 and 0x7 stays 7; widths 0 and 65 leave the
    // value alone. log2 gives the highest set bit, so 1023 gives 9, and 0 gives 0.
    expectValues({
        {"mask(4)", UInt, 15},
        {"mask(32)", UInt, 4294967295.0},
        {"mask(0)", UInt, 4294967295.0},
        {"mask(33)", UInt, 1},
        {"mask(4, 4)", UInt, 240},
        {"mask(4, 30)", UInt, 3221225472.0},
        {"mask(4, 36)", UInt, 240},
        {"combine(1, 255, 4)", UInt, 31},
        {"combine(1, 0x1FFFFFFFF, 0)", UInt, 4294967295.0},
        {"combine(1, 0, 64)", UInt, 0},
        {"combine8(0x12, 0x345)", UInt, 0x1245},
        {"combine16(0x12, 0x345678)", UInt, 0x125678},
        {"combine16(raw('r'), 1)", UInt, 0xA0001},
        {"combine16_float32(0x3F80, 0)", Real, 1.0},
        {"reinterpret_float64(4607182418800017408i)", Real, 1.0},
        {"reinterpret_float32(1078530011i)", Real, double(3.14159274101257324f)},
        {"reinterpret_int(18446744073709551615u)", Int, -1},
        {"reinterpret_uint(-1i)", UInt, 18446744073709551615.0},
        {"complement(0xF, 4)", Int, -1},
        {"complement(0x7, 4)", Int, 7},
        {"complement(0x80, 8)", Int, -128},
        {"complement(0x80000000, 32)", Int, -2147483648.0},
        {"complement(0x8000000000, 40)", Int, -549755813888.0},
        {"complement(0x1F0, 4)", Int, 0x1F0},
        {"complement(0xF, 0)", Int, 15},
        {"complement(0xF, 65)", Int, 15},
        {"eswap16(0x1234)", Int, 0x3412},
        {"eswap16(0xAB1234)", Int, 0x3412},
        {"eswap32(0x12345678)", Int, 0x78563412},
        {"eswap64(72623859790382856i)", Int, double(0x0807060504030201ll)},
        {"eswap16(0x1234u)", UInt, 0x3412},
        {"bitrev8(1)", Int, 128},
        {"bitrev16(1)", Int, 32768},
        {"bitrev32(1)", Int, 2147483648.0},
        {"bitrev64(1)", Int, -9223372036854775808.0},
        {"log2(1024)", Int, 10},
        {"log2(1023)", Int, 9},
        {"log2(0)", Int, 0},
        {"log2(1)", Int, 0},
        {"log2(-1i)", Int, 63},
        {"log2(raw('r'))", Int, 3},
        {"raw('r') & 4", Int, 0},
    });
}

// Frames packed apart from this code (python3 struct, see data/can_frames.py):
// the message bytes, the words as the logger stores them, and each signal.
TEST(MathBuiltins, CanSignalsComeOutOfPackedFrames) {
    // Little endian counts bits up from the lowest bit of the first byte: a start of 12 with 12
    // bits drops three hex digits of 0x56781234 and keeps 0x781. Big endian starts at the top bit
    // of the signal and goes down, then on into the next byte: a start of 3 with 12 bits takes the
    // 4 of byte 34 and then all of 12, giving 0x412. A signal that runs past the end keeps the
    // bits that exist, so 8 bits from bit 60 give 0xD.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        // bytes 34 12 00 00 00 00 00 00
        {"can_decode_le(0, 16, 0x1234, 0, 0, 0, 0)", 0x1234},
        {"can_decode_le(0, 16, 0x1234, 0, 0, 0, 1)", 0x3412},
        {"can_decode_be(7, 8, 0x1234, 0, 0, 0, 0)", 0x34},
        // struct.pack('<HHHH', 0x1234, 0x5678, 0x9ABC, 0xDEF0):
        // bytes 34 12 78 56 bc 9a f0 de
        {"can_decode_le(0, 64, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", double(int64_t(0xDEF09ABC56781234ull))},
        {"can_decode_le(12, 12, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 0x781},
        {"can_decode_le(20, 3, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 7},
        {"can_decode_le(60, 8, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 0xD},
        // Motorola: the start bit names the signal's most significant bit.
        {"can_decode_be(7, 16, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 0x3412},
        {"can_decode_be(3, 12, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 0x412},
        {"can_decode_be(23, 24, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", 0x7856BC},
        {"can_decode_be(7, 64, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 0)", double(int64_t(0x34127856BC9AF0DEull))},
        // words swapped first: bytes 12 34 56 78 9a bc de f0
        {"can_decode_be(7, 32, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 1)", 0x12345678},
        {"can_decode_le(8, 16, 0x1234, 0x5678, 0x9ABC, 0xDEF0, 1)", 0x5634},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome out = evaluate(c.text);
        ASSERT_EQ(out.error, "");
        EXPECT_EQ(out.block.lanes[0].kind, Int);
        // Compared as doubles because the table holds doubles. For the 64-bit signals both sides
        // are rounded alike.
        EXPECT_EQ(double(out.block.lanes[0].integer()), c.value);
    }
    // A count must be from 1 to 64; one below and one above are refused, and the message repeats
    // the count.
    EXPECT_EQ(evaluate("can_decode_le(0, 0, 1, 2, 3, 4, 0)").error, "Invalid CAN bit count (0)");
    EXPECT_EQ(evaluate("can_decode_be(0, 65, 1, 2, 3, 4, 0)").error, "Invalid CAN bit count (65)");
    // Only the low bits of the count are used: 0x10010 acts as 0x10, so 16 bits are read and the
    // first word comes back as 1.
    EXPECT_EQ(evaluate("can_decode_le(0, 0x10010, 1, 0, 0, 0, 0)").block.lanes[0].integer(), 1);
    // A signal past the message gives 0, not a fault.
    EXPECT_EQ(evaluate("can_decode_le(100, 8, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0)").block.lanes[0].integer(), 0);
    EXPECT_EQ(evaluate("can_decode_be(200, 8, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0)").error, "");
}

TEST(MathBuiltins, NoiseDependsOnTheWholeNumberOnly) {
    // The hash worked by hand for n = 0: 1 - 1376312589 / 2^30.
    expectValues({{"noise(0)", Real, 1.0 - 1376312589.0 / 1073741824.0}});
    // The value for 5 serves as the reference: 5.7 is cut to 5 and must give the same, while 6
    // must differ.
    const double a = evaluate("noise(5)").block.lanes[0].real();
    EXPECT_EQ(evaluate("noise(5.7)").block.lanes[0].real(), a);
    EXPECT_NE(evaluate("noise(6)").block.lanes[0].real(), a);
    double sum = 0, squares = 0;
    for (int n = 0; n < 200; ++n) {
        const double v = evaluate("noise(" + std::to_string(n) + ")").block.lanes[0].real();
        // A value of the form 1 - h / 2^30 with h from 0 up to just below 2^31 can reach 1 but not
        // -1, hence the open lower and closed upper bound.
        EXPECT_GT(v, -1.0);
        EXPECT_LE(v, 1.0);
        const double g = evaluate("noise_gaussian(" + std::to_string(n) + ")").block.lanes[0].real();
        // The same number as an integer and as a real must give the same noise, so the kind of the
        // argument does not matter.
        EXPECT_EQ(evaluate("noise_gaussian(" + std::to_string(n) + "i)").block.lanes[0].real(), g);
        sum += g;
        squares += g * g;
    }
    // A standard normal spread, roughly.
    EXPECT_NEAR(sum / 200, 0.0, 0.3);
    // The mean of 200 normal values scatters by about 0.07 and the mean of their squares by about
    // 0.1, so both limits lie some four deviations out. The noise is a fixed function of n, so the
    // outcome does not change from run to run.
    EXPECT_NEAR(squares / 200, 1.0, 0.4);
}

TEST(MathBuiltins, TiltedSensorReadingsTurnUpright) {
    // The first three arguments are the reading, the next three the reading at rest and the last a
    // turn about the vertical. The rotation takes the rest reading to the vertical axis, so (0, 0,
    // 1) changes nothing. Only the direction of the rest reading matters: (0, 0, 5) leaves X at 2
    // and not at some scaled value, before the quarter turn moves it to Y.
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"g_correct_z(0.1, 0.2, 0.9, 0, 0, 1, 0)", 0.9},
        {"g_correct_x(0.1, 0.2, 0.9, 0, 0, 1, 0)", 0.1},
        // A sensor upside down: half a turn about Y.
        {"g_correct_x(0.1, 0.2, 0.9, 0, 0, -1, 0)", -0.1},
        {"g_correct_y(0.1, 0.2, 0.9, 0, 0, -1, 0)", 0.2},
        {"g_correct_z(0.1, 0.2, 0.9, 0, 0, -1, 0)", -0.9},
        // Lying on its X axis: the rest reading (1, 0, 0) becomes vertical.
        {"g_correct_z(1, 0, 0, 1, 0, 0, 0)", 1},
        {"g_correct_x(0, 0, 1, 1, 0, 0, 0)", -1},
        // Then a quarter turn about the vertical takes X to Y.
        {"g_correct_y(2, 0, 0, 0, 0, 5, PI / 2)", 2},
        {"g_correct_x(2, 0, 0, 0, 0, 5, PI / 2)", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome out = evaluate(c.text);
        ASSERT_EQ(out.error, "");
        // A tolerance, since the angles go through sines and cosines: PI / 2 is not exact in a
        // double and leaves a tiny remainder where 0 is expected.
        EXPECT_NEAR(out.block.lanes[0].real(), c.value, 1e-12);
    }
    // A lane's rotation follows its own rest reading.
    const Outcome lanes = evaluate("g_correct_z(1, 0, 0, if('a' > 2, 1, 0), 0, if('a' > 2, 0, 1), 0)", 4);
    ASSERT_EQ(lanes.error, "");
    // In lane 0 'a' is 1, the rest reading is (0, 0, 1) and nothing turns, so the Z of (1, 0, 0)
    // stays 0. In lane 3 'a' is 4, the rest reading is (1, 0, 0) and the same reading becomes
    // vertical. One rotation worked out for the whole block would give both lanes the same value.
    EXPECT_NEAR(lanes.block.lanes[0].real(), 0.0, 1e-12);
    EXPECT_NEAR(lanes.block.lanes[3].real(), 1.0, 1e-12);
}

// Distances of geographiclib's spherical great circle on the authalic
// radius (python3-geographiclib, see data/haversine.py).
TEST(MathBuiltins, HaversineDistancesMatchTheGreatCircle) {
    const struct {
        // Positions in degrees, longitude first, in the order the function takes its arguments.
        double lon1, lat1, lon2, lat2, metres;
    } cases[] = {
#include "data/haversine_cases.inc"
    };
    for (const auto& c : cases) {
        char text[256];
        // 17 significant digits bring a double back unchanged, so the text adds no error of its
        // own. degtorad is part of the expression because the function takes radians. The fixed
        // text and four such numbers stay well below 256 characters.
        std::snprintf(text, sizeof text, "gps_haversine_metres(degtorad(%.17g), degtorad(%.17g), degtorad(%.17g), degtorad(%.17g))",
                      c.lon1, c.lat1, c.lon2, c.lat2);
        SCOPED_TRACE(text);
        const Outcome out = evaluate(text);
        ASSERT_EQ(out.error, "");
        // The relative part allows for rounding over long distances; the extra micrometre keeps
        // the limit from shrinking to nothing where the points are close or the same.
        EXPECT_NEAR(out.block.lanes[0].real(), c.metres, 1e-9 * c.metres + 1e-6);
    }
    // One degree of latitude, given directly in radians: 6371072 * 0.0174532925 is 111196.18 m.
    // Only the last argument differs from 0, which also shows that it is the second latitude.
    EXPECT_NEAR(evaluate("gps_haversine_metres(0, 0, 0, 0.017453292519943295)").block.lanes[0].real(), 111196.18, 0.01);
}

}  // namespace
}  // namespace yev
