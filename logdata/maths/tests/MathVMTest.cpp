// The stack machine: values and kinds of operators and casts, variables,
// the stack bound, sub-programs, and reading channels at the time base's
// samples, in layers.

#include "logdata/maths/MathVM.h"

#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "logdata/maths/tests/MathTestLog.h"
#include "logdata/maths/tests/MathTestSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

// Runs maths expressions, and in places single VM methods, against small in-memory channels and
// compares the resulting lanes or the exact error text. The program helper compiles an expression
// and links it to its layers, then a MathVM runs it for a number of lanes, a lane standing for one
// sample of the time base where there is one. Tests that need a setting evaluate does not offer
// build, compile and link the MathProgram themselves, in that order. Variables live in the VM, so
// cases that must not influence one another get a fresh MathVM.
struct Outcome {
    MathValueBlock block;
    std::string error;
};

// Compiling, linking and running share one try block, so a bad layer number or a missing channel
// ends up in error whichever step reports it. On failure block keeps its default state, so error
// has to be checked before lanes are read. The VM is created per call, hence a variable set by one
// text is unknown to the next.
Outcome evaluate(const std::string& text, const std::vector<MathLayerContext>& layers = {}, uint32_t lanes = 1) {
    Outcome out;
    try {
        auto p = program(text, layers);
        MathVM vm;
        out.block = vm.run(*p, lanes);
    } catch (const MathVMException& e) {
        out.error = vorn::toUtf8(e.message());
    }
    return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// Integer results are compared after conversion to double, which is exact up to 2^53. Larger ones
// match after rounding: -8i >> 1i gives 2^63 - 4, and both it and the expected literal round to
// 2^63.
struct ValueCase {
    const char* text;
    MathValueKind kind;
    double value;  // compared as the lane's kind reads it
};

TEST(MathVM, OperatorsGiveTheirKindAndValue) {
    // Grouping shows in the numbers: 2 ** 3 ** 2 is (2 ** 3) ** 2 = 64, not 2 ** 9 = 512, and -2
    // ** 2 is 4 because the minus binds tighter than the power. In 0x1e+5 the e is a hex digit, so
    // the sum is 30 + 5. Logic treats 0.5 as false, as if its fraction were dropped, which makes
    // !0.5 true.
    const ValueCase cases[] = {
        // + - * / ** work in reals
        {"7 / 2", Real, 3.5},
        {"7i / 2i", Real, 3.5},
        {"1 / 0", Real, kInf},
        // Mended: the sign of a division by zero follows IEEE.
        {"-1 / 0", Real, -kInf},
        {"2 ** 3 ** 2", Real, 64},
        {"-2 ** 2", Real, 4},
        {"2 - 3 - 4", Real, -5},
        // % keeps integer kinds and promotes like C
        {"7i % 2i", Int, 1},
        {"-7i % 2i", Int, -1},
        {"7.5 % 2", Real, 1.5},
        {"7i % 2.0", Real, 1},
        {"5u % 0u", UInt, 0},
        {"5i % 0i", Int, -9223372036854775808.0},
        // bitwise and shifts read integers and give Int
        {"6i & 3u", Int, 2},
        {"6.9 | 1", Int, 7},
        {"6i ^ 3i", Int, 5},
        {"1i << 3i", Int, 8},
        {"1i << 64i", Int, 0},
        {"-8i >> 1i", Int, 9223372036854775804.0},
        {"~0u", UInt, 18446744073709551615.0},
        {"~0i", UInt, 18446744073709551615.0},
        // comparisons and logic give Int 0 or 1
        {"2 > 1", Int, 1},
        {"2 <= 1", Int, 0},
        {"1i == 1.0", Int, 1},
        {"0.5 && 1", Int, 0},
        {"0.5 || 1", Int, 1},
        {"!0.5", Int, 1},
        {"!2", Int, 0},
        // negation keeps the kind
        {"-3i", Int, -3},
        {"-(3u)", UInt, 18446744073709551613.0},
        {"-2.5", Real, -2.5},
        // literals and constants
        {"10", Real, 10},
        {"10i", Int, 10},
        {"true + 0", Real, 1},
        {"0x1e+5", Real, 35},
    };
    for (const ValueCase& c : cases) {
        const Outcome out = evaluate(c.text);
        ASSERT_EQ(out.error, "") << c.text;
        ASSERT_EQ(out.block.count, 1u) << c.text;
        const MathValue& v = out.block.lanes[0];
        EXPECT_EQ(v.kind, c.kind) << c.text;
        const double got = v.kind == Real ? v.real() : v.kind == Int ? double(v.integer()) : double(v.bits);
        EXPECT_EQ(got, c.value) << c.text;
    }
    // Mended: 0/0 is NaN.
    EXPECT_TRUE(std::isnan(evaluate("0 / 0").block.lanes[0].real()));
    EXPECT_TRUE(std::isnan(evaluate("1 / (0/0)").block.lanes[0].real()));
    EXPECT_EQ(evaluate("(0/0) == (0/0)").block.lanes[0].integer(), 0);
    EXPECT_EQ(evaluate("(0/0) != (0/0)").block.lanes[0].integer(), 1);
}

TEST(MathVM, CastsFollowTheirOwnRules) {
    MathVM vm;
    // Marking the block as not uniform makes the cast look at the kind of each lane. The blocks
    // built here mix kinds, so the kind of lane 0 says nothing about the rest.
    auto cast = [&](void (MathVM::*op)(MathValueBlock&), std::vector<MathValue> lanes) {
        MathValueBlock b;
        b.count = static_cast<uint32_t>(lanes.size());
        for (std::size_t i = 0; i < lanes.size(); ++i) b.lanes[i] = lanes[i];
        b.uniform = false;
        (vm.*op)(b);
        return b;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MathValueBlock b = cast(&MathVM::castBool, {MathValue::ofReal(0.5), MathValue::ofReal(1.0), MathValue::ofReal(nan),
                                               MathValue::ofReal(-1.5), MathValue::ofUInt(4)});
    // Truth is that of the value without its fraction: 0.5 becomes 0 and so false, -1.5 becomes -1
    // and so true. NaN counts as true.
    EXPECT_EQ(b.lanes[0].integer(), 0);
    EXPECT_EQ(b.lanes[1].integer(), 1);
    EXPECT_EQ(b.lanes[2].integer(), 1);
    EXPECT_EQ(b.lanes[3].integer(), 1);
    EXPECT_EQ(b.lanes[4].kind, Int);
    b = cast(&MathVM::castInt, {MathValue::ofReal(-3.7), MathValue::ofUInt(~0ull), MathValue::ofReal(1e300)});
    EXPECT_EQ(b.lanes[0].integer(), -3);
    EXPECT_EQ(b.lanes[1].integer(), -1);  // same bits
    EXPECT_EQ(b.lanes[2].integer(), std::numeric_limits<int64_t>::min());
    b = cast(&MathVM::castUInt, {MathValue::ofReal(3.7), MathValue::ofInt(-1)});
    EXPECT_EQ(b.lanes[0].bits, 3u);
    EXPECT_EQ(b.lanes[1].bits, ~0ull);
    EXPECT_EQ(b.lanes[1].kind, UInt);
    // A real lane after a uint lane is converted as a real.
    b = cast(&MathVM::castF64, {MathValue::ofUInt(3), MathValue::ofReal(2.5), MathValue::ofInt(-2)});
    EXPECT_EQ(b.lanes[0].real(), 3.0);
    EXPECT_EQ(b.lanes[1].real(), 2.5);
    EXPECT_EQ(b.lanes[2].real(), -2.0);
    EXPECT_TRUE(b.uniform);

    const struct {
        void (MathVM::*op)(MathValueBlock&);
        bool uniform;
        const char* message;
    } errors[] = {
        {&MathVM::castF64, true, "castF64: invalid argument type (a)."},
        {&MathVM::castF64, false, "castF64: invalid argument type."},
        {&MathVM::castInt, false, "castInt: invalid argument type."},
        // Mended: the unsigned cast names itself.
        {&MathVM::castUInt, false, "castUInt: invalid argument type."},
        {&MathVM::castBool, false, "castBool: invalid argument type."},
        {&MathVM::castRaw, false, "castRaw: invalid argument type."},
    };
    for (const auto& e : errors) {
        // The lanes are left unset, so their kind is Empty, which none of these casts accepts. The
        // count is set so that there are lanes to look at.
        MathValueBlock empty;
        empty.count = 2;
        empty.uniform = e.uniform;
        try {
            (vm.*e.op)(empty);
            ADD_FAILURE() << e.message;
        } catch (const MathVMException& x) {
            EXPECT_EQ(vorn::toUtf8(x.message()), e.message);
        }
    }
}

TEST(MathVM, VariablesPersistAndReportTheirName) {
    auto p = program("$v = 5; $v += 1");
    MathVM vm;
    MathValueBlock b = vm.run(*p, 1);
    EXPECT_EQ(b.lanes[0].kind, Real);
    EXPECT_EQ(b.lanes[0].real(), 6.0);
    // The next run sees the value left by this one.
    auto q = program("$v = 5; $v += 1");
    MathVM counter;
    auto step = program("$n += 1i; $n");
    auto init = program("$n = 0i");
    // $n belongs to counter, not to a program: init gives it its first value, and the two runs of
    // step raise it to 1 and then 2. Running step first would fail for want of a value. The lane
    // is read with real() since += works in reals even for Int operands.
    counter.run(*init, 1);
    EXPECT_EQ(counter.run(*step, 1).lanes[0].real(), 1.0);
    EXPECT_EQ(counter.run(*step, 1).lanes[0].real(), 2.0);

    // Kind and value are fillers in the rows with an error text. $b = $a copies the value, so
    // setting $a to 7 afterwards leaves $b at 2. Plain and compound assignment to a literal are
    // refused with different texts. Shifting by 70, more than the 64 bits of an Int, gives 0.
    const struct {
        const char* text;
        const char* error;
        MathValueKind kind;
        double value;
    } cases[] = {
        {"$w + 1", "Variable '$w' does not have a value", Empty, 0},
        {"$1 + 1", "Variable '$1' does not have a value", Empty, 0},
        {"3 = 4", "operator=: assignment to a non-variable is not allowed.", Empty, 0},
        {"3 += 4", "Internal error: assigning to non-variable.", Empty, 0},
        {"$a = 3i; $a %= 0i; $a", "", Int, -9223372036854775808.0},
        // Mended: >>= fills with zeros like >>.
        {"$a = -8i; $a >>= 1i; $a", "", Int, 9223372036854775804.0},
        {"$a = 1i; $a <<= 70i; $a", "", Int, 0},
        {"$a = 2; $b = $a; $a = 7; $b", "", Real, 2},
        {"$a = 1; $a /= 0; $a", "", Real, kInf},
    };
    for (const auto& c : cases) {
        const Outcome out = evaluate(c.text);
        EXPECT_EQ(out.error, c.error) << c.text;
        if (*c.error) continue;
        const MathValue& v = out.block.lanes[0];
        EXPECT_EQ(v.kind, c.kind) << c.text;
        EXPECT_EQ(v.kind == Real ? v.real() : double(v.integer()), c.value) << c.text;
    }
}

TEST(MathVM, AVariableHoldsAChannelReadWhenTheVariableIsRead) {
    const auto a = fixedChannel("a", 10 * kMs, {1, 2, 3, 4});
    auto p = program("$c = 'a'; $c * 10", {layerOf({a})});
    MathVM vm;
    for (uint64_t i = 0; i < 4; ++i) {
        // A run reads at the reader's position and leaves it there, so the test moves the time
        // base to sample i itself. For i = 2 the channel holds 3 and the result is 30; without the
        // move each run would give 10.
        p->timeBase()->reader->loadBlockFor(i);
        const MathValueBlock b = vm.run(*p, 1);
        EXPECT_EQ(b.lanes[0].real(), 10.0 * double(i + 1)) << i;
    }
}

TEST(MathVM, TheStackHoldsAtMost511Values) {
    // Right-nested sums of a variable keep every left operand on the
    // stack (constants would be folded into one).
    auto deep = [](int n) {
        std::string text = "$x = 1; ";
        for (int i = 1; i < n; ++i) text += "$x + (";
        text += "$x";
        for (int i = 1; i < n; ++i) text += ")";
        return text;
    };
    const Outcome fits = evaluate(deep(250));
    EXPECT_EQ(fits.error, "");
    EXPECT_EQ(fits.block.lanes[0].real(), 250.0);
    // Statements leave their values: 511 fit, 512 do not.
    std::string many = "1", more = "1";
    for (int i = 1; i < 511; ++i) many += "; 1";
    for (int i = 1; i < 512; ++i) more += "; 1";
    EXPECT_EQ(evaluate(many).error, "");
    EXPECT_EQ(evaluate(more).error, "Stack overflow error");
}

TEST(MathVM, EmptyProgramsAndSubPrograms) {
    MathProgram empty;
    MathVM vm;
    const MathValueBlock none = vm.run(empty, 64);
    EXPECT_EQ(none.count, 0u);
    auto p = program("1 + 2");
    vm.run(*p, 1);
    // A sub-program that runs into the end of the program.
    struct Probe {
        // Runs the rest of the program after the call, end included.
        static bool callSub(MathVM& vm) {
            // The index of the running call is the distance between its instruction and the start
            // of the code, which works because currentInstruction returns a reference into that
            // same array.
            const auto& code = vm.program()->code();
            const int32_t here = static_cast<int32_t>(&vm.currentInstruction() - code.data());
            // The range starts right after the call, since starting at the call itself would enter
            // callSub again. It stretches to the last instruction, the program's end, which a
            // sub-program must not reach.
            return vm.runSubProgram(here + 1, static_cast<int32_t>(code.size()) - 1, 1);
        }
    };
    auto q = program("sub()", {}, catalogueOf({function("sub", 0, 0, &Probe::callSub)}));
    try {
        vm.run(*q, 1);
        ADD_FAILURE() << "no error";
    } catch (const MathVMException& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "Unexpected program termination");
    }
}

TEST(MathVM, ReadsChannelsAtTheTimeBaseSamples) {
    // a: 10 ms, the time base; b: same period, read by index; c: 20 ms,
    // interpolated at a's times; d: stamps, interpolated.
    const auto a = fixedChannel("a", 10 * kMs, {1, 2, 3, 4, 5, 6});
    const auto b = fixedChannel("b", 10 * kMs, {10, 20, 30, 40, 50, 60});
    const auto c = fixedChannel("c", 20 * kMs, {0, 100, 200});
    const auto d = stampedChannel("d", {0, 50 * kMs}, {0, 5});
    const std::vector<MathLayerContext> layers = {layerOf({a, b, c, d})};
    // The rows with 'a' * 0 use a for its times alone, so the numbers are those of the other
    // channel. c has samples at 0, 20 and 40 ms: at 10 ms it reads 50, halfway between 0 and 100,
    // and at 50 ms, past its end, it stays at 200. d climbs from 0 to 5 in 50 ms, thus by 1 in 10
    // ms. The unit request [x] leaves the values of a as they are.
    const struct {
        const char* text;
        std::vector<double> expected;
    } cases[] = {
        {"'a'", {1, 2, 3, 4, 5, 6}},
        {"'a' + 'b'", {11, 22, 33, 44, 55, 66}},
        {"'a' * 0 + 'c'", {0, 50, 100, 150, 200, 200}},
        {"'a' * 0 + 'd'", {0, 1, 2, 3, 4, 5}},
        {"'a' [x] * 2", {2, 4, 6, 8, 10, 12}},
    };
    for (const auto& cs : cases) {
        auto p = program(cs.text, layers);
        MathVM vm;
        const MathValueBlock block = vm.run(*p, 64);
        ASSERT_GE(block.count, cs.expected.size()) << cs.text;
        for (std::size_t i = 0; i < cs.expected.size(); ++i) {
            EXPECT_EQ(block.lanes[i].kind, Real) << cs.text;
            EXPECT_DOUBLE_EQ(block.lanes[i].real(), cs.expected[i]) << cs.text << " lane " << i;
        }
        // A run reads the samples of its lanes without moving the time base, so the caller decides
        // where the next block starts.
        EXPECT_EQ(p->timeBase()->reader->position(), 0u) << cs.text;
    }
    // Without a time base every lane is read at time 0.
    auto constant = program("2 + 3", layers);
    EXPECT_EQ(MathVM().run(*constant, 3).lanes[2].real(), 5.0);
}

TEST(MathVM, LayerScopesReadTheirLayerShiftedByItsOffset) {
    const auto main = fixedChannel("v", 10 * kMs, {1, 2, 3, 4});
    const auto other = fixedChannel("v", 10 * kMs, {100, 200, 300, 400, 500});
    // The offset moves layer 2 by one sample: lane 0 at 0 ms reads it at 10 ms. Layer 2 has five
    // samples, so lane 3, which reads it at 40 ms, still falls on one.
    const std::vector<MathLayerContext> layers = {layerOf({main}), layerOf({other}, 10 * kMs)};
    auto p = program("layer(2) 'v' - 'v'", layers);
    MathVM vm;
    const MathValueBlock b = vm.run(*p, 4);
    ASSERT_EQ(b.count, 4u);
    // The scope reaches over the rest of the expression, so both reads come from layer 2 and
    // cancel out to 0. Had it ended after the first channel, lane 0 would be 200 - 1 = 199.
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(b.lanes[i].real(), 100.0 * (i + 2) - 100.0 * (i + 2)) << i;
    auto sum = program("layer(2) 'v' + layer(1) 'v'", layers);
    const MathValueBlock s = MathVM().run(*sum, 4);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(s.lanes[i].real(), 100.0 * (i + 2) + (i + 1)) << i;
    const struct {
        const char* text;
        const char* error;
    } errors[] = {
        {"layer(0) 'v'", "Invalid layer '0'."},
        {"layer(9) 'v'", "Invalid layer: '9'"},
        // Names are resolved in the main layer when the program is linked...
        {"layer(2) 'w'", "Layer '1' does not have a channel named 'w'"},
    };
    for (const auto& e : errors) EXPECT_EQ(evaluate(e.text, layers, 4).error, e.error) << e.text;
    // ...and in the scope's layer when it runs.
    const std::vector<MathLayerContext> partial = {layerOf({main, fixedChannel("w", 10 * kMs, {1})}), layerOf({other})};
    EXPECT_EQ(evaluate("layer(2) 'w'", partial, 4).error, "Layer '2' does not have a channel named 'w'");
}

TEST(MathVM, BitwiseOperatorsReadIntegersOfChannels) {
    const auto flags = fixedChannel("flags", 10 * kMs, {5, 6, 7.9});
    auto p = program("'flags' & 4", {layerOf({flags})});
    const MathValueBlock b = MathVM().run(*p, 3);
    ASSERT_EQ(b.count, 3u);
    EXPECT_EQ(b.lanes[0].kind, Int);
    EXPECT_EQ(b.lanes[0].integer(), 4);
    EXPECT_EQ(b.lanes[1].integer(), 4);
    EXPECT_EQ(b.lanes[2].integer(), 4);
    auto m = program("'flags' % 2", {layerOf({flags})});
    const MathValueBlock r = MathVM().run(*m, 3);
    EXPECT_EQ(r.lanes[0].kind, Real);
    // The remainder of a Real keeps its fraction, about 1.9 here. The expected value comes from
    // fmod on the same double, because 7.9 has no exact binary form.
    EXPECT_DOUBLE_EQ(r.lanes[2].real(), std::fmod(7.9, 2.0));
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

TEST(MathVM, LayersLineUpByDistance) {
    const auto v = fixedChannel("v", 10 * kMs, {1, 2, 3, 4, 5});
    const auto mainDistance = fixedChannel("dist", 10 * kMs, {0, 10, 20, 30, 40});
    const auto v2 = fixedChannel("v", 10 * kMs, {100, 200, 300, 400, 500});
    const auto secondDistance = fixedChannel("dist", 10 * kMs, {0, 20, 40, 60, 80});
    MathLayerContext main = layerOf({v, mainDistance});
    main.distance = mainDistance;
    MathLayerContext second = layerOf({v2, secondDistance});
    second.distance = secondDistance;
    MathLayerContext bare = layerOf({v2});

    // evaluate has no switch for distance alignment, so the steps are spelled out, with the flag
    // set before link brings in the layers. Errors of linking and running are gathered the same
    // way as there.
    auto run = [](const std::vector<MathLayerContext>& layers, uint32_t lanes) {
        Outcome out;
        try {
            auto p = std::make_unique<MathProgram>();
            p->setDistanceAligned(true);
            EXPECT_TRUE(compileMaths(vorn::String("layer(2) 'v'"), *p, nullptr, MathInfoPtr()).ok);
            p->link(layers);
            out.block = MathVM().run(*p, lanes);
        } catch (const MathVMException& e) {
            out.error = vorn::toUtf8(e.message());
        }
        return out;
    };
    // Layer 2 covers distance twice as fast: main's 10 m is its 5 ms.
    const Outcome aligned = run({main, second}, 4);
    ASSERT_EQ(aligned.error, "");
    // In lane 3 main stands at 30 m. Layer 2 gets there at 15 ms, halfway between its samples 200
    // and 300, hence 250.
    const double expected[] = {100, 150, 200, 250};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(aligned.block.lanes[i].real(), expected[i]) << i;
    EXPECT_EQ(run({main, bare}, 4).error, "Invalid distance channel on layer 2");
    // A missing distance on the first layer has a text of its own; its distance is what the other
    // layers are matched against.
    EXPECT_EQ(run({layerOf({v}), second}, 4).error, "Invalid distance channel on main layer");
    // By time, the same layers read layer 2 at main's times.
    const Outcome byTime = evaluate("layer(2) 'v'", {main, second}, 4);
    ASSERT_EQ(byTime.error, "");
    EXPECT_DOUBLE_EQ(byTime.block.lanes[2].real(), 300.0);
}

TEST(MathVM, ReadsMetresInKilometres) {
    MathInfoPtr c(new MathInfo());
    c->units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
    const MathInfoPtr info(c.get());
    auto p = program("'Dist' [km] * 2", {layerOf({fixedChannel("Dist", 10 * kMs, {0, 500, 1500}, "m")})}, info);
    const MathValueBlock b = MathVM().run(*p, 3);
    ASSERT_EQ(b.count, 3u);
    EXPECT_DOUBLE_EQ(b.lanes[0].real(), 0.0);
    EXPECT_DOUBLE_EQ(b.lanes[1].real(), 1.0);
    EXPECT_DOUBLE_EQ(b.lanes[2].real(), 3.0);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

// Functions that show one lane service per lane, as the lap and
// distance built-ins read them.
template <class Service>
bool showLanes(MathVM& vm, Service service) {
    // The block pushed on the stack is the function's result. Its count is already that of the
    // current run, so the loop fills exactly the lanes in use. They all become Real, which is what
    // permits the uniform mark.
    MathValueBlock& b = vm.pushEmpty();
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(service(vm, i));
    b.uniform = true;
    return true;
}
bool lapIndexOp(MathVM& vm) { return showLanes(vm, [](MathVM& m, uint32_t i) { return double(m.lapIndex(i)); }); }
bool lapStartOp(MathVM& vm) { return showLanes(vm, [](MathVM& m, uint32_t i) { return m.isLapStart(i) ? 1.0 : 0.0; }); }
bool lapDistanceOp(MathVM& vm) { return showLanes(vm, [](MathVM& m, uint32_t i) { return m.lapDistance(i); }); }
// Dividing the tick count by kMs shows milliseconds, in spite of the name, so 10 ms into a lap
// appears as 10.
bool lapSecondsOp(MathVM& vm) {
    return showLanes(vm, [](MathVM& m, uint32_t i) { return double(m.lapSeconds(i).count) / kMs; });
}

TEST(MathVM, LapAndDistanceServicesFollowTheLaneTimes) {
    const MathInfoPtr info = catalogueOf({function("lap_index", 0, UsesLaps, &lapIndexOp),
                                          function("is_lap_start", 0, UsesLaps, &lapStartOp),
                                          function("lap_distance", 0, UsesLaps | UsesDistance, &lapDistanceOp),
                                          function("lap_seconds", 0, UsesLaps, &lapSecondsOp)});
    const auto v = fixedChannel("v", 10 * kMs, std::vector<double>(10, 1.0));
    const auto dist = fixedChannel("dist", 10 * kMs, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90});
    MathLayerContext layer = layerOf({v, dist});
    layer.distance = dist;
    layer.hasLaps = true;
    // 35 ms falls between two samples. The sample at 40 ms is therefore the first of lap 1, and
    // its lap distance is 40 minus the interpolated 35, so 5. The sample at 70 ms sits on a
    // boundary and belongs to the lap that starts there, and the one at 90 ms, the end of the last
    // lap, still counts as lap 2.
    layer.laps = {LogDataLap{TimeValue(0), TimeValue(35 * kMs), {}}, LogDataLap{TimeValue(35 * kMs), TimeValue(70 * kMs), {}},
                  LogDataLap{TimeValue(70 * kMs), TimeValue(90 * kMs), {}}};
    const struct {
        const char* text;
        std::vector<double> expected;
    } cases[] = {
        {"'v' * 0 + lap_index()", {0, 0, 0, 0, 1, 1, 1, 2, 2, 2}},
        // The first sample at or after each lap's start.
        {"'v' * 0 + is_lap_start()", {1, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
        {"'v' * 0 + lap_distance()", {0, 10, 20, 30, 5, 15, 25, 0, 10, 20}},
        {"'v' * 0 + lap_seconds()", {0, 10, 20, 30, 5, 15, 25, 0, 10, 20}},
    };
    for (const auto& cs : cases) {
        auto p = program(cs.text, {layer}, info);
        const MathValueBlock b = MathVM().run(*p, 10);
        ASSERT_EQ(b.count, 10u) << cs.text;
        for (uint32_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(b.lanes[i].real(), cs.expected[i]) << cs.text << " lane " << i;
    }
    // A layer without a lap table has no lap.
    auto none = program("'v' * 0 + lap_index()", {layerOf({v})}, info);
    // -1 stands for no lap, as 0 is the index of the first one.
    EXPECT_EQ(MathVM().run(*none, 2).lanes[1].real(), -1.0);
}

}  // namespace
}  // namespace yev


namespace yev {
namespace {

using namespace mathtest;

TEST(MathVM, ReadsLayersThroughTheirDataSources) {
    const auto rpm = fixedChannel("RPM", 10 * kMs, {1000, 2000, 3000, 4000});
    const auto slow = fixedChannel("Temp", 20 * kMs, {10, 30});
    const auto dist = fixedChannel("Distance", 10 * kMs, {0, 10, 20, 30});
    const auto rpm2 = fixedChannel("RPM", 10 * kMs, {1, 2, 3, 4, 5, 6, 7});
    const auto dist2 = fixedChannel("Distance", 10 * kMs, {0, 5, 10, 15, 20, 25, 30});
    const auto main = openSource({rpm, slow, dist}, dist);
    const auto second = openSource({rpm2, dist2}, dist2);
    const auto bare = openSource({rpm2});
    main->setLaps({LogDataLap{TimeValue(0), TimeValue(15 * kMs), {}}, LogDataLap{TimeValue(15 * kMs), TimeValue(40 * kMs), {}}});
    // These contexts carry just the source. Channels, distance and laps are left unset, so linking
    // has to take them from the source, whereas layerOf is given the channels directly.
    auto contexts = [](std::vector<vorn::RCPtr<TestSource>> sources) {
        std::vector<MathLayerContext> layers;
        for (const auto& s : sources) {
            MathLayerContext c;
            c.source = vorn::RCPtr<LogDataSource>(s.get());
            layers.push_back(c);
        }
        return layers;
    };
    // Mixed rates in one log: the slow channel is interpolated at RPM's times.
    const Outcome mixed = evaluate("'RPM' / 1000 + 'Temp'", contexts({main}), 4);
    ASSERT_EQ(mixed.error, "");
    // Temp has samples at 0 and 20 ms and so gives 10, 20 by interpolation, 30, and 30 again, held
    // after its end. RPM / 1000 adds 1 to 4.
    const double expected[] = {11, 22, 33, 34};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(mixed.block.lanes[i].real(), expected[i]) << i;
    EXPECT_EQ(evaluate("'Speed'", contexts({main}), 4).error, "Layer '1' does not have a channel named 'Speed'");

    // By distance: the second log covers distance at half the speed.
    auto aligned = [&](std::vector<vorn::RCPtr<TestSource>> sources) {
        Outcome out;
        try {
            auto p = std::make_unique<MathProgram>();
            p->setDistanceAligned(true);
            EXPECT_TRUE(compileMaths(vorn::String("layer(2) 'RPM'"), *p, nullptr, MathInfoPtr()).ok);
            p->link(contexts(sources));
            out.block = MathVM().run(*p, 4);
        } catch (const MathVMException& e) {
            out.error = vorn::toUtf8(e.message());
        }
        return out;
    };
    const Outcome byDistance = aligned({main, second});
    ASSERT_EQ(byDistance.error, "");
    // The distances 0, 10, 20 and 30 of main are reached by second at 0, 20, 40 and 60 ms, which
    // is every other sample of its RPM.
    const double far[] = {1, 3, 5, 7};
    for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(byDistance.block.lanes[i].real(), far[i]) << i;
    EXPECT_EQ(aligned({main, bare}).error, "Invalid distance channel on layer 2");
    // The lap table is the source's.
    auto p = program("'RPM'", contexts({main}));
    EXPECT_TRUE(p->currentLayer()->hasLapTable);
    EXPECT_EQ(p->currentLayer()->laps.size(), 2u);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

TEST(MathVM, BitwiseOperatorsAndRawCastsReadTheStoredElements) {
    // Elements 5, 6, 7 shown doubled: 10, 12, 14.
    const auto scaled = rawChannel("scaled", 10 * kMs, {5, 6, 7}, 2.0);
    const auto other = fixedChannel("other", 10 * kMs, {0, 0, 0});
    const std::vector<MathLayerContext> layers = {layerOf({scaled, other})};
    // Working on the shown 10, 12, 14 would give other numbers in the bitwise rows: 10 >> 1 is 5,
    // while the stored 5 >> 1 is 2. In the last row the stored 5, 6, 7 become 4, 7, 6 through ^ 1,
    // and the addition to the zeros of other turns them into Real.
    const struct {
        const char* text;
        MathValueKind kind;
        std::vector<double> values;
    } cases[] = {
        {"'scaled' + 0", Real, {10, 12, 14}},
        {"'scaled' & 4", Int, {4, 4, 4}},    // raw 5, 6, 7; the shown 10 & 4 would be 0
        {"'scaled' | 8", Int, {13, 14, 15}},
        {"'scaled' >> 1i", Int, {2, 3, 3}},
        {"'scaled' % 4", Real, {2, 0, 2}},   // the remainder reads shown values
        // Not the time base: read at the time base's times, still raw.
        {"'other' + ('scaled' ^ 1)", Real, {4, 7, 6}},
    };
    for (const auto& c : cases) {
        const Outcome out = evaluate(c.text, layers, 3);
        ASSERT_EQ(out.error, "") << c.text;
        ASSERT_EQ(out.block.count, 3u) << c.text;
        for (uint32_t i = 0; i < 3; ++i) {
            const MathValue& v = out.block.lanes[i];
            EXPECT_EQ(v.kind, c.kind) << c.text;
            EXPECT_EQ(v.kind == Real ? v.real() : double(v.integer()), c.values[i]) << c.text << " lane " << i;
        }
    }
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

TEST(MathVM, ResultLanesBecomeStoredSamplesAndBack) {
    const struct {
        MathValue lane;
        uint8_t type;
    } forward[] = {{MathValue::ofReal(2.5), 72}, {MathValue::ofInt(-3), 136}, {MathValue::ofUInt(7), 8}, {MathValue(), 72}};
    for (const auto& c : forward) {
        const PackedSample s = sampleOfValue(c.lane);
        EXPECT_EQ(s.type, c.type);
        const MathValue back = valueOfSample(s);
        // Empty has no stored form of its own: it shares the type byte of a Real and comes back as
        // NaN, so the checks of kind and bits below cannot apply to it.
        if (c.lane.kind == Empty) {
            EXPECT_TRUE(std::isnan(back.real()));
            continue;
        }
        EXPECT_EQ(back.kind, c.lane.kind);
        EXPECT_EQ(back.bits, c.lane.bits);
    }
    float f = 1.5f;
    uint32_t fbits;
    // Copying the bytes yields the float's bit pattern, which is the payload of the first row
    // below; a numeric conversion would turn 1.5 into 1.
    std::memcpy(&fbits, &f, 4);
    const struct {
        PackedSample sample;
        MathValueKind kind;
        double value;
    } reverse[] = {
        {PackedSample{68, fbits}, Real, 1.5},
        {PackedSample{0x48 | 0x80, uint64_t(-4)}, Real, -4},  // another floating type: from its signed payload
        {PackedSample{0x82, uint64_t(-2)}, Int, -2},
        {PackedSample{0x02, 65535}, UInt, 65535},
    };
    for (const auto& c : reverse) {
        const MathValue v = valueOfSample(c.sample);
        EXPECT_EQ(v.kind, c.kind) << int(c.sample.type);
        EXPECT_EQ(v.kind == Real ? v.real() : v.kind == Int ? double(v.integer()) : double(v.bits), c.value);
    }
    EXPECT_EQ(lanesPerRun(*mathtest::program("1 + 2")), 64u);
    // An assignment limits a run to one lane, because the next sample must see the variable as the
    // previous one left it, as in $n += 1i. Without one, a run can take 64 samples at a time.
    EXPECT_EQ(lanesPerRun(*mathtest::program("$a = 1")), 1u);
}

}  // namespace
}  // namespace yev
