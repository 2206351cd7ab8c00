/*
 * Checks the constant folder in two ways: hand-written programs must fold to an exact list of
 * instructions, and random programs must give the same results folded and unfolded. Small helpers
 * build linked instructions directly, without the compiler, and optimised() folds a copy of them.
 * Many instructions point at channel inputs, functions or conversion tables instead of owning
 * them, so those objects have to outlive the code that uses them. Folded code is compared as text
 * from listing(), and executed code as the stored samples or errors collected by run().
 */
#include "logdata/maths/MathFolding.h"

#include "framework/core/TextConversion.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

// Copying the bytes keeps the exact pattern, so -0.0 stays distinct from 0, and avoids reading a
// double through an integer pointer.
uint64_t bitsOf(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Taking the opcode as a plain integer lets a test form numbers such as 60 that the folder must
// refuse. The operand is filled as raw bits, whatever type the instruction later reads it as.
MathInstruction make(int32_t op, uint64_t bits = 0, int32_t count = 0) {
    MathInstruction in;
    in.opcode = static_cast<MathOp>(op);
    in.operand.unsignedValue = bits;
    in.count = count;
    return in;
}
MathInstruction real(double d) { return make(RealLiteral, bitsOf(d)); }
// The cast wraps a negative value to its two's complement bits, which read back as the same signed
// number.
MathInstruction integer(int64_t i) { return make(IntegerLiteral, static_cast<uint64_t>(i)); }
MathInstruction op(int32_t code) { return make(code); }
// Builds an instruction that carries its constant operand itself, as MultiplyByConstant does.
MathInstruction immediate(int32_t code, double d) { return make(code, bitsOf(d)); }
MathInstruction end() { return make(EndOfProgram); }

// 2a + b in doubles: reads nothing but its arguments.
bool twicePlus(MathVM& vm) {
    // The last argument pushed is on top, so b is the top block and a lies below it. The result
    // overwrites a.
    MathValueBlock& b = vm.top();
    MathValueBlock& a = vm.below(1);
    // Arguments may arrive as integers, so both blocks are converted before real() reads their
    // lanes.
    vm.castF64(a);
    vm.castF64(b);
    for (uint32_t i = 0; i < a.count; ++i) a.lanes[i] = MathValue::ofReal(2.0 * a.lanes[i].real() + b.lanes[i].real());
    // Dropping b leaves one value in place of two, as a call must: 2 and 3 become 7.
    vm.pop();
    return true;
}

// x plus the sample's time in seconds.
bool plusTime(MathVM& vm) {
    MathValueBlock& x = vm.top();
    vm.castF64(x);
    for (uint32_t i = 0; i < x.count; ++i)
        x.lanes[i] = MathValue::ofReal(x.lanes[i].real() + double(vm.laneTime(i).count) * 1e-9);
    return true;
}

// With no flag set, the folder may run this function itself when the arguments are constants. The
// functions live at namespace scope because instructions keep their address.
const MathFunction kTwicePlus(&twicePlus, 2, vorn::String("twice_plus"), vorn::String("twice_plus(a, b)"), vorn::String());
const MathFunction kPlusTime(&plusTime, 1, vorn::String("plus_time"), vorn::String("plus_time(x)"), vorn::String(),
                             NeedsTimeBase);
// Shares the body of plus_time and differs in its flag, so it shows that UsesLaps alone is enough
// to keep a call from being folded.
const MathFunction kLapValue(&plusTime, 1, vorn::String("lap_value"), vorn::String("lap_value(x)"), vorn::String(), UsesLaps);

MathInstruction call(const MathFunction& f, int32_t count) {
    MathInstruction in = make(FunctionCall, 0, count);
    in.operand.pointer = &f;
    in.handler = f.operation;
    return in;
}

// One sample at the Constant rate: the folder can treat such a channel as a literal, so negating a
// channel of 2.5 becomes the real -2.5.
LogChannelPtr singleValued(const char* name, double value) {
    return LogChannelPtr(new TestChannel(channelInfo(name, SampleRate(SampleRate::Constant), 1, nullptr), {0}, {value}, 0));
}

struct Input {
    MathChannelInput input;
    explicit Input(LogChannelPtr channel) {
        input.channel = channel;
        input.reader = std::make_unique<ChannelSampleReader>(channel);
    }
    // The instruction holds the address of this object's input, so the Input must stay in place
    // while the code is in use.
    MathInstruction push() const {
        MathInstruction in = make(BoundChannel);
        in.operand.pointer = &input;
        return in;
    }
};

// Folding works in place on the by-value copy and returns the new length; resizing cuts off the
// leftover tail.
std::vector<MathInstruction> optimised(std::vector<MathInstruction> code) {
    MathOptimiser optimiser;
    code.resize(static_cast<std::size_t>(optimiser.optimise(code.data(), static_cast<int32_t>(code.size()))));
    return code;
}

// An empty result means nothing was thrown, so a program that is wrongly accepted shows up as a
// mismatch with the expected message.
std::string foldError(std::vector<MathInstruction> code) {
    try {
        optimised(std::move(code));
    } catch (const MathVMException& e) {
        return vorn::toUtf8(e.message());
    }
    return "";
}

std::string listing(const std::vector<MathInstruction>& code) {
    std::string out;
    for (const MathInstruction& in : code) {
        if (!out.empty()) out += ' ';
        out += std::to_string(in.opcode);
        // These operands are addresses, which differ from run to run, so the opcode alone is
        // printed.
        if (in.opcode == BoundChannel || in.opcode == FunctionCall || in.opcode == UnitConversion) continue;
        if (in.opcode == IntegerLiteral || in.opcode == UnsignedLiteral) {
            // Unsigned literals print through the signed member too, so 0x8000000000000000 reads
            // as -9223372036854775808.
            out += '(' + std::to_string(in.operand.integer) + ')';
        } else if (in.opcode == RealLiteral || (in.opcode >= MultiplyByConstant && in.opcode <= ConstantDivide)) {
            char text[64];
            std::snprintf(text, sizeof text, "(%g)", in.operand.real);
            out += text;
        }
    }
    return out;
}

TEST(MathFoldingTest, FoldsToTheseInstructions) {
    const Input x(fixedChannel("x", kMs, {1, 2, 3}));
    const Input y(fixedChannel("y", kMs, {4, 5, 6}));
    const Input single(singleValued("s", 2.5));
    // Scale first, then offset: {0.001, 0} turns 2 into 0.002, and {2, 1} turns 2 into 2 * 2 + 1 =
    // 5.
    const MathConversion kilometres{0.001, 0.0};
    MathInstruction toKm = make(UnitConversion);
    toKm.operand.pointer = &kilometres;
    // Equal entries for every layer can be folded into one value. Once the entries differ, the
    // result depends on the layer and the conversion has to stay.
    const std::vector<MathConversion> sameEverywhere{{2.0, 1.0}, {2.0, 1.0}};
    const std::vector<MathConversion> perLayer{{2.0, 1.0}, {3.0, 0.0}};
    MathInstruction tableSame = make(LayerUnitConversion), tablePerLayer = make(LayerUnitConversion);
    tableSame.operand.pointer = &sameEverywhere;
    tablePerLayer.operand.pointer = &perLayer;

    // A constant operand moves into the operator: x * 3 becomes "29 34(3)", and 10 - x becomes "29
    // 36(10)" with the constant kept as the left side. Dividing by 4 turns into multiplying by
    // 0.25, which is exact; 1/3 has no exact double, so division by 3 stays. Comparisons have no
    // form with a built-in constant, so both operands remain. A conversion with a null operand
    // vanishes, and whatever stands behind the end instruction is dropped.
    const struct {
        const char* what;
        std::vector<MathInstruction> code;
        const char* folded;
    } cases[] = {
        {"constant sum", {real(2), real(3), op(Add), end()}, "27(5) 53"},
        {"the machine adds integers as doubles", {integer(2), integer(3), op(Add), end()}, "27(5) 53"},
        {"integer remainder stays integer", {integer(7), integer(2), op(Modulo), end()}, "25(1) 53"},
        {"signed remainder by zero", {integer(7), integer(0), op(Modulo), end()},
         "25(-9223372036854775808) 53"},
        {"signed division by zero divides as doubles", {integer(7), integer(0), op(Divide), end()}, "27(inf) 53"},
        {"known right operand", {x.push(), real(3), op(Multiply), end()}, "29 34(3) 53"},
        {"integer right operand as a double", {x.push(), integer(3), op(Multiply), end()}, "29 34(3) 53"},
        {"subtraction adds the negation", {x.push(), real(3), op(Subtract), end()}, "29 35(-3) 53"},
        {"known left of a subtraction", {real(10), x.push(), op(Subtract), end()}, "29 36(10) 53"},
        {"known left of a division", {real(10), x.push(), op(Divide), end()}, "29 37(10) 53"},
        {"known left over a compound right", {real(2), x.push(), y.push(), op(Multiply), op(Subtract), end()},
         "29 29 8 36(2) 53"},
        {"division by a power of two", {x.push(), real(4), op(Divide), end()}, "29 34(0.25) 53"},
        {"division by zero", {x.push(), real(0), op(Divide), end()}, "29 34(inf) 53"},
        {"division by three would round differently", {x.push(), real(3), op(Divide), end()}, "29 27(3) 9 53"},
        {"comparison with a constant runs", {x.push(), real(3), op(Greater), real(1), op(Add), end()},
         "29 27(3) 21 35(1) 53"},
        {"single-valued channel", {single.push(), op(Negate), end()}, "27(-2.5) 53"},
        {"single-valued channel in a sum", {single.push(), real(1), op(Add), x.push(), op(Multiply), end()},
         "29 34(3.5) 53"},
        {"pure call with constant arguments", {real(2), real(3), call(kTwicePlus, 2), end()}, "27(7) 53"},
        {"pure call with an unknown argument",
         {x.push(), real(3), call(kTwicePlus, 2), real(2), real(3), op(Add), op(Multiply), end()},
         "29 27(3) 33 34(5) 53"},
        {"a call that reads the time runs", {real(2), call(kPlusTime, 1), end()}, "27(2) 33 53"},
        {"a call that reads laps runs", {real(2), call(kLapValue, 1), end()}, "27(2) 33 53"},
        {"a channel argument stays a channel", {single.push(), real(1), call(kTwicePlus, 2), end()}, "29 27(1) 33 53"},
        {"assignment runs", {make(VariableRef), real(1), real(1), op(Add), op(Assign), end()}, "31 27(2) 38 53"},
        {"constant unit conversion", {real(2), toKm, end()}, "27(0.002) 53"},
        {"conversion with nothing to do", {x.push(), make(UnitConversion), end()}, "29 53"},
        {"the same scaling on every layer", {real(2), tableSame, end()}, "27(5) 53"},
        {"scaling that differs by layer leaves the value unknown",
         {real(2), tablePerLayer, real(1), op(Add), end()}, "27(2) 50 35(1) 53"},
        {"a layer scope's value is not folded on",
         {real(1), op(Layer), real(2), op(LayerEnd), real(3), op(Add), end()}, "27(1) 51 27(2) 52 35(3) 53"},
        {"folding stops at the end", {real(1), end(), real(2)}, "27(1) 53"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listing(optimised(c.code)), c.folded) << c.what;
    }
}

// MultiplyByConstant is something the folder produces but does not accept, so a program that
// contains it cannot be folded a second time. An operator with no operands ends in an error
// instead of reading below the start of the program.
TEST(MathFoldingTest, RefusesWhatCannotStandInALinkedProgram) {
    const struct {
        std::vector<MathInstruction> code;
        const char* error;
    } cases[] = {
        {{real(1), op(UnitsRequest), end()}, "Unresolved Units."},
        {{real(1), immediate(MultiplyByConstant, 2), end()}, "Unhandled Instruction."},
        {{op(Undefined), end()}, "Unhandled Instruction."},
        {{make(60), end()}, "Unhandled Instruction."},
        {{op(Add), end()}, "Optimizer internal error"},  // nothing to add
    };
    for (const auto& c : cases) EXPECT_EQ(foldError(c.code), c.error) << listing(c.code);
}

// ---- folded and unfolded programs agree bit for bit ----

class MathFoldingDifferential : public ::testing::TestWithParam<int> {};

// The values are picked for edge cases: zeros of both signs, negative numbers and 1e300, which
// overflows when squared.
struct Corpus {
    std::vector<LogChannelPtr> channels{
        fixedChannel("a", 10 * kMs, {0, 1.5, -2, 3, 1e300, -0.0, 7, 0.1, -8, 2}),
        fixedChannel("b", 10 * kMs, {3, 0, 0.5, -1, 2, 4, -0.25, 9, 0, 1}),
        singleValued("s1", 2.5),
        singleValued("s2", -4),
    };
    // Compiled so that the four channels get bound inputs; run() replaces its code. The channels
    // must be declared first, because this initializer reads them.
    std::unique_ptr<MathProgram> program = mathtest::program("'a' + 'b' + 's1' + 's2'", {layerOf(channels)});
    std::vector<const MathChannelInput*> inputs;

    Corpus() {
        // Takes the address of the program's own input, hence the loop by reference; a copy would
        // be gone after the step.
        for (const MathChannelInput& input : program->channelInputs()) inputs.push_back(&input);
    }
};

// A random expression in postfix form over the operators, constants,
// channels and calls the folder meets.
void generate(std::mt19937& random, const Corpus& corpus, int depth, std::vector<MathInstruction>& out) {
    // The generator's sequence is fixed by the C++ standard while the library distributions are
    // not, so a plain remainder gives the same programs for a seed on any platform.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
    // Depth 0 forces an operand, which ends the recursion. Starting at depth 4 an expression has
    // at most 31 instructions, and each branch leaves exactly one value on the stack.
    if (depth == 0 || pick(4) == 0) {
        switch (pick(4)) {
        case 0: {
            // 4 and 0.25 have exact reciprocals, 3 and 0.1 do not, so both division rules are met;
            // 1e308 soon overflows to infinity.
            const double reals[] = {0, 1, -2.5, 3, 0.25, 4, -0.0, 1e308, 0.1};
            out.push_back(real(reals[pick(9)]));
            break;
        }
        case 1: {
            const int64_t ints[] = {0, 7, -3, 2, std::numeric_limits<int64_t>::min()};
            out.push_back(integer(ints[pick(5)]));
            break;
        }
        // The larger value is 2 to the power 63, one more than an int64 can hold.
        case 2: out.push_back(make(UnsignedLiteral, pick(2) ? 5u : 0x8000000000000000u)); break;
        default: {
            MathInstruction in = make(BoundChannel);
            in.operand.pointer = corpus.inputs[static_cast<std::size_t>(pick(int(corpus.inputs.size())))];
            out.push_back(in);
        }
        }
        return;
    }
    switch (pick(6)) {
    case 0:
        generate(random, corpus, depth - 1, out);
        // Relies on Negate and the two opcodes after it being the unary operators.
        out.push_back(op(Negate + pick(3)));
        return;
    case 1:
        generate(random, corpus, depth - 1, out);
        generate(random, corpus, depth - 1, out);
        out.push_back(call(kTwicePlus, 2));
        return;
    case 2:
        generate(random, corpus, depth - 1, out);
        out.push_back(call(pick(2) ? kPlusTime : kLapValue, 1));
        return;
    default:
        generate(random, corpus, depth - 1, out);
        generate(random, corpus, depth - 1, out);
        // Picks from Add through LessEqual, both included, so each opcode between them in the enum
        // must be a binary operator.
        out.push_back(op(Add + pick(LessEqual - Add + 1)));
    }
}

// The program's value at each sample of its time base, as stored samples,
// or the error that stopped it.
std::vector<std::string> run(MathProgram& program, const std::vector<MathInstruction>& code) {
    // Replaces the program's code but keeps its inputs, which the instructions point at.
    program.code() = code;
    std::vector<std::string> results;
    // Needs a program with a time base; the test asserts that before it calls this.
    ChannelSampleReader& timeBase = *program.timeBase()->reader;
    MathVM vm;
    for (uint64_t i = 0; i < 10; ++i) {
        // The time base has to stand at sample i before the machine runs, and a count of 1
        // evaluates just that sample.
        timeBase.loadBlockFor(i);
        try {
            // Comparing type and payload catches what a numeric comparison misses, such as an
            // integer turned real or 0 turned -0.0.
            const PackedSample s = sampleOfValue(vm.run(program, 1).lanes[0]);
            results.push_back(std::to_string(s.type) + ":" + std::to_string(s.payload));
        } catch (const MathVMException& e) {
            // An error counts as a result and the loop goes on, so folded code must fail at the
            // same samples with the same words.
            results.push_back("error " + vorn::toUtf8(e.message()));
        }
    }
    return results;
}

TEST_P(MathFoldingDifferential, FoldedProgramsGiveTheSameBits) {
    Corpus corpus;
    ASSERT_NE(corpus.program->timeBase(), nullptr);
    // The seed is the test parameter, so a failing case can be repeated alone.
    std::mt19937 random(static_cast<uint32_t>(GetParam()));
    int shortened = 0;
    for (int n = 0; n < 60; ++n) {
        std::vector<MathInstruction> code;
        generate(random, corpus, 4, code);
        code.push_back(end());
        const std::vector<MathInstruction> folded = optimised(code);
        ASSERT_LE(folded.size(), code.size());
        shortened += folded.size() < code.size();
        EXPECT_EQ(run(*corpus.program, folded), run(*corpus.program, code))
            << "program " << n << ": " << listing(code) << " -> " << listing(folded);
    }
    // Without this a folder that returned its input unchanged would pass every comparison above.
    EXPECT_GT(shortened, 0);  // the corpus does fold
}

// The upper end of the range is excluded: seeds 1 to 8, with 60 programs each.
INSTANTIATE_TEST_SUITE_P(Corpus, MathFoldingDifferential, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) { return "Seed" + std::to_string(info.param); });

}  // namespace
}  // namespace yev
