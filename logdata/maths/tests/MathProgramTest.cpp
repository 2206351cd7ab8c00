// The program builder: name tables, deferred errors, call look-up, the
// arity of instructions, linking of units and channels, and clones.

#include "logdata/maths/MathProgram.h"

#include "framework/core/TextConversion.h"
#include "framework/services/units/Units.h"
#include "logdata/maths/MathVM.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace mathtest;

// Flattens the program to bare opcode numbers, the terminating instruction (53) included, so that
// a whole sequence compares in one expectation. The expected lists below spell the numbers out, so
// renumbering the opcodes breaks them.
std::vector<int> opcodes(const MathProgram& p) {
    std::vector<int> ops;
    for (const MathInstruction& in : p.code()) ops.push_back(in.opcode);
    return ops;
}

// Hands the catalogue both to the program and to the compiler. A failed compile is recorded with
// EXPECT, so a program still comes back and the test carries on. Unknown names do not fail here:
// they are stored as deferred errors and surface in link().
std::unique_ptr<MathProgram> compiled(const char* text, const MathInfoPtr& info = MathInfoPtr()) {
    auto p = std::make_unique<MathProgram>(info);
    const MathCompileResult r = compileMaths(vorn::String(text), *p, nullptr, info);
    EXPECT_TRUE(r.ok) << text << ": " << vorn::toUtf8(r.message);
    return p;
}

// Returns the message link() throws, or an empty string when it throws nothing. The result of
// link() is dropped, so a link that merely returns false also reads as empty here. Exceptions
// outside MathVMException pass through to the test.
std::string linkError(MathProgram& p, const std::vector<MathLayerContext>& layers) {
    try {
        p.link(layers);
    } catch (const MathVMException& e) {
        return vorn::toUtf8(e.message());
    }
    return "";
}

// Stands in for each catalogue function, since these tests check look-up and argument counts, not
// results.
bool noOp(MathVM&) { return true; }

// Each entry serves a case of the look-up test: f exists for 1 and for 2 arguments, which gives
// the "Between 1 and 2" message; g's 5-argument form is disabled, so its message offers only 2; h
// is declared with -1 and takes any number.
MathInfoPtr catalogue() {
    MathInfoPtr c = catalogueOf({function("f", 1, 0, noOp), function("f", 2, 0, noOp), function("g", 2, 0, noOp),
                                 function("g", 5, 0, noOp, false), function("h", -1, 0, noOp)});
    // 25 is the kind and 4 the value: the look-up test expects gear to compile to an
    // IntegerLiteral holding 4.
    c->constants.push_back(MathConstant{vorn::String("gear"), 25, 4, vorn::String()});
    c->units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
    return c;
}

// Repeated channel names share a slot, while each use of an input variable gets a new one. 'RPM'
// takes slot 0 once, the two $2 take slots 1 and 2, and x takes slot 3. Input variables are
// numbered from zero internally, so $2 is listed as "$1" and x as "$0".
TEST(MathProgram, SharesNamesAndGivesEachInputVariableItsOwnSlot) {
    auto p = compiled("'RPM' + 'RPM' * $2 + $2 + x + $v + $v");
    ASSERT_EQ(p->channelNames().size(), 4u);
    EXPECT_EQ(vorn::toUtf8(p->channelNames()[0]), "RPM");
    EXPECT_EQ(vorn::toUtf8(p->channelNames()[1]), "$1");
    EXPECT_EQ(vorn::toUtf8(p->channelNames()[2]), "$1");
    EXPECT_EQ(vorn::toUtf8(p->channelNames()[3]), "$0");
    // Key 1 is $2. Of its two slots, 1 and 2, the map holds the later one.
    EXPECT_EQ(p->inputVariableSlots().at(1), 2);
    EXPECT_EQ(vorn::toUtf8(p->inputVariableTexts().at(0)), "x");
    // Both uses of $v share one entry, unlike the input variables.
    EXPECT_EQ(p->variableNames().size(), 1u);
    EXPECT_EQ(p->channelSlot(vorn::String("RPM")), 0);
    // The look-up is case-sensitive and answers -1 for a name that is not there.
    EXPECT_EQ(p->channelSlot(vorn::String("rpm")), -1);
}

// An undefined name compiles to a placeholder instruction (opcode 1), so the rest of the
// expression keeps its shape and the failure waits for link().
TEST(MathProgram, KeepsUnresolvedNamesForLinking) {
    auto p = compiled("b + a + 1");
    EXPECT_EQ(opcodes(*p), (std::vector<int>{1, 1, 6, 27, 6, 53}));
    ASSERT_EQ(p->deferredErrors().size(), 2u);
    EXPECT_EQ(vorn::toUtf8(p->deferredErrors()[1].message), "Undefined constant: 'a'.");
    // Offsets count characters from the start of the text: in "b + a + 1" the a stands at 4.
    EXPECT_EQ(p->deferredErrors()[1].errorOffset, 4);
    EXPECT_EQ(p->deferredErrors()[1].errorLength, 1);
    // The placeholder's operand is the index of its entry in deferredErrors(), here 1 for a.
    EXPECT_EQ(p->code()[1].operand.index, 1u);
    // With several deferred errors, the one that comes first in the text is thrown.
    EXPECT_EQ(linkError(*p, {}), "Undefined constant: 'b'.");
}

// Wrong argument counts and unknown functions, constants and units all compile, and are reported
// only by link(). Function names are case-sensitive, so F is undefined although f exists.
TEST(MathProgram, LooksUpCallsConstantsAndUnitsInTheCatalogue) {
    // The pointer returned by catalogue() is a temporary that dies at the end of this statement,
    // so info must hold its own reference by then.
    const MathInfoPtr info(catalogue().get());
    const struct {
        const char* text;
        const char* error;  // of linking; empty when it links
    } cases[] = {
        {"f(1)", ""},
        {"f(1, 2)", ""},
        {"f()", "Invalid number of arguments for function: 'f'. Between 1 and 2 arguments expected."},
        {"g(1)", "Invalid number of arguments for function: 'g'. 2 expected."},
        {"g(1, 2, 3, 4, 5)", "Invalid number of arguments for function: 'g'. 2 expected."},
        {"h()", ""},
        {"h(1, 2, 3)", ""},
        {"F(1)", "Undefined function: 'F'."},
        {"gear * PI + E + PHI + true + false", ""},
        {"2 [km]", ""},
        // The units instruction comes before its deferred error.
        {"2 [furlongs]", "Invalid Unit Reference [furlongs]"},
        {"nothing", "Undefined constant: 'nothing'."},
    };
    for (const auto& c : cases) {
        auto p = compiled(c.text, info);
        EXPECT_EQ(linkError(*p, {}), c.error) << c.text;
    }
    // The catalogue's constant keeps its own kind and value.
    auto p = compiled("gear", info);
    EXPECT_EQ(p->code()[0].opcode, IntegerLiteral);
    EXPECT_EQ(p->code()[0].operand.integer, 4);
    // A constant is not a call, even though its name is in the catalogue.
    EXPECT_TRUE(p->callsFunction(vorn::String("gear")) == false);
    // A call counts by the name written in the text, even when no such function exists. The
    // program is only compiled here, as linking would throw for F.
    EXPECT_TRUE(compiled("f(1) + F(2)", info)->callsFunction(vorn::String("F")));
}

// Without a catalogue no function is known, but PI, PHI, E, true and false still resolve. An
// unknown unit such as [nonsense] raises no error in this case, whereas [furlongs] does once a
// units model is present.
TEST(MathProgram, WithoutCatalogueOnlyBuiltInConstantsResolve) {
    auto calls = compiled("max(1)");
    EXPECT_EQ(linkError(*calls, {}), "Undefined function: 'max'.");
    // The error covers the name alone, three characters for max, without the bracketed arguments.
    EXPECT_EQ(calls->deferredErrors()[0].errorLength, 3);
    auto constants = compiled("PI + PHI + E + true + false + 2 [nonsense]");
    EXPECT_TRUE(constants->deferredErrors().empty());
    EXPECT_EQ(linkError(*constants, {}), "");
}

// A call's arity comes from the arguments actually written, not from the declaration: h is
// declared with -1, yet its call here reports 3.
TEST(MathProgram, CountsTheValuesEachInstructionTakes) {
    const MathInfoPtr info(catalogue().get());
    auto p = compiled("h(1, 2, 3) + -'a' [km] + layer(1) $v", info);
    EXPECT_EQ(opcodes(*p), (std::vector<int>{27, 27, 27, 33, 28, 30, 3, 6, 27, 51, 31, 52, 6, 53}));
    std::vector<int> arity;
    // The end instruction is skipped because getArity() throws for it, as checked below.
    for (const MathInstruction& in : p->code())
        if (in.opcode != EndOfProgram) arity.push_back(MathProgram::getArity(in));
    // 1 2 3 h - ... : literals 0, call 3, channel 0, negate 1, units 1, add 2, layer 1, var 0, leave 0, add 2
    EXPECT_EQ(arity, (std::vector<int>{0, 0, 0, 3, 0, 1, 1, 2, 0, 1, 0, 0, 2}));
    MathInstruction end;
    end.opcode = EndOfProgram;
    EXPECT_THROW(MathProgram::getArity(end), MathVMException);
    auto q = compiled("('a'+'b')*'c'");
    // operandStart() gives the index of the first instruction that contributes to a value. The
    // code is a, b, add, c, multiply at 0 to 4: the multiply takes c (3) and the add (2), and the
    // add takes a and b, so its run begins at 0.
    EXPECT_EQ(q->operandStart(4), 0);  // the multiply
    EXPECT_EQ(q->operandStart(2), 0);  // the add
    EXPECT_EQ(q->operandStart(3), 3);  // c alone
}

// Linking replaces a units instruction with a UnitConversion that points to a factor and an
// offset, worked out from the channel's file units. From m to km the factor is 0.001.
TEST(MathProgram, LinksUnitsToConversions) {
    const MathInfoPtr info(catalogue().get());
    const std::vector<MathLayerContext> layers = {
        layerOf({fixedChannel("Dist", 10 * kMs, {0, 1000, 2000}, "m"), fixedChannel("RPM", 10 * kMs, {1, 2, 3}, "rpm")})};
    auto metres = compiled("'Dist' [km]", info);
    ASSERT_TRUE(metres->link(layers));
    // The opcode is asserted before the cast below, because the operand's pointer carries no type
    // that could be checked.
    ASSERT_EQ(metres->code()[1].opcode, UnitConversion);
    const auto* conversion = static_cast<const MathConversion*>(metres->code()[1].operand.pointer);
    ASSERT_NE(conversion, nullptr);
    EXPECT_DOUBLE_EQ(conversion->factor, 0.001);
    EXPECT_DOUBLE_EQ(conversion->offset, 0.0);
    auto literal = compiled("2 [km]", info);
    ASSERT_TRUE(literal->link(layers));
    // A literal has no units to convert from: its conversion does nothing
    // and the folder drops it.
    EXPECT_EQ(literal->code().size(), 2u);
    EXPECT_EQ(literal->code()[0].opcode, RealLiteral);
    EXPECT_EQ(linkError(*compiled("'RPM' [km]", info), layers), "Cannot convert between quantities: [rpm] and [km]");
}

// Having no layers at all makes link() return false when the program reads a channel, but a layer
// that lacks the channel or has no source makes it throw. Messages number layers from 1.
TEST(MathProgram, NamesTheLayerAndChannelThatAreMissing) {
    EXPECT_FALSE(compiled("'RPM' * 2")->link({}));
    // Nothing here reads a channel, so no layer is needed.
    EXPECT_TRUE(compiled("2 * 3")->link({}));
    EXPECT_EQ(linkError(*compiled("'RPM' * 2"), {layerOf({fixedChannel("Speed", kMs, {1})})}),
              "Layer '1' does not have a channel named 'RPM'");
    EXPECT_EQ(linkError(*compiled("'RPM' * 2"), {MathLayerContext()}), "Layer '1' has no source");
}

// The linked program steps through the samples of one of its input channels, the time base. The
// first two cases swap the operands to show that their order in the text does not decide.
TEST(MathProgram, ChoosesTheTimeBaseByRateAndCount) {
    const auto fast = fixedChannel("Fast", 10 * kMs, std::vector<double>(100, 1.0));
    const auto slow = fixedChannel("Slow", 50 * kMs, std::vector<double>(20, 2.0));
    const auto stamped = stampedChannel("Stamped", {0, 7 * kMs, 9 * kMs}, {1, 2, 3});
    // 23 stamps against the 20 samples of Slow: Many wins on that margin, so keep its count above
    // Slow's when editing either channel.
    const auto many = stampedChannel("Many", std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
                                     std::vector<double>(23, 1.0));
    const std::vector<MathLayerContext> layers = {layerOf({fast, slow, stamped, many})};
    const struct {
        const char* text;
        const char* timeBase;
    } cases[] = {
        {"'Slow' + 'Fast'", "Fast"},
        {"'Fast' + 'Slow'", "Fast"},
        {"'Stamped' + 'Slow'", "Slow"},   // fixed beats variable with fewer samples
        {"'Slow' + 'Many'", "Many"},      // more samples win
    };
    for (const auto& c : cases) {
        auto p = compiled(c.text);
        ASSERT_TRUE(p->link(layers)) << c.text;
        // Asserted, because the next line reads through the pointer.
        ASSERT_NE(p->timeBase(), nullptr) << c.text;
        EXPECT_EQ(vorn::toUtf8(p->timeBase()->channel->name()), c.timeBase) << c.text;
    }
    auto constant = compiled("1 + 2");
    ASSERT_TRUE(constant->link(layers));
    EXPECT_EQ(constant->timeBase(), nullptr);
    // With no channel there is no time base to take a period from, and -1 marks that.
    EXPECT_EQ(constant->outputPeriod(), -1.0);
}

// A program becomes ordered by using layers or by its length. Here 'a' + 1, four instructions with
// the end, is not ordered, while one of 33 is, and so is a short one with layer().
TEST(MathProgram, IsOrderedForLayersAndLongPrograms) {
    const std::vector<MathLayerContext> layers = {layerOf({fixedChannel("a", kMs, {1, 2})})};
    auto shortOne = compiled("'a' + 1");
    ASSERT_TRUE(shortOne->link(layers));
    EXPECT_FALSE(shortOne->ordered());
    std::string text = "-1";
    // The leading -1 gives two instructions, each " + 1" adds a literal and an add, and the end
    // makes 2 + 15 * 2 + 1 = 33.
    for (int i = 0; i < 15; ++i) text += " + 1";  // 33 instructions with the end
    auto longOne = compiled(text.c_str());
    // The length is checked before link(), since linking folds constants and can shorten the code.
    ASSERT_EQ(longOne->code().size(), 33u);
    ASSERT_TRUE(longOne->link(layers));
    EXPECT_TRUE(longOne->ordered());
    auto layered = compiled("layer(1) 'a'");
    ASSERT_TRUE(layered->link(layers));
    EXPECT_TRUE(layered->ordered());
    EXPECT_TRUE(layered->usesLayers());
}

// A clone must have its own time base and reader, as a reader carries a position: sharing one
// would let one program's evaluation disturb the other's.
TEST(MathProgram, CloneEvaluatesLikeItsSourceWithItsOwnReaders) {
    const std::vector<MathLayerContext> layers = {
        layerOf({fixedChannel("a", 10 * kMs, {1, 2, 3, 4}), fixedChannel("b", 20 * kMs, {10, 20})})};
    auto p = compiled("'a' * 2 + 'b'");
    ASSERT_TRUE(p->link(layers));
    auto copy = p->clone();
    ASSERT_NE(copy->timeBase(), nullptr);
    EXPECT_NE(copy->timeBase(), p->timeBase());
    EXPECT_NE(copy->timeBase()->reader.get(), p->timeBase()->reader.get());
    // Each program gets a machine of its own, so neither result can depend on state left by the
    // other run.
    MathVM first, second;
    const MathValueBlock a = first.run(*p, 4);
    // Moving the clone's readers leaves the source's alone.
    copy->timeBase()->reader->loadBlockFor(3);
    EXPECT_EQ(p->timeBase()->reader->position(), 0u);
    // Puts the clone back at its first sample, so that both runs cover the same four.
    copy->timeBase()->reader->loadBlockFor(0);
    const MathValueBlock b = second.run(*copy, 4);
    ASSERT_EQ(a.count, 4u);
    ASSERT_EQ(b.count, 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a.lanes[i].kind, Real);
        EXPECT_DOUBLE_EQ(a.lanes[i].real(), b.lanes[i].real()) << i;
    }
    // The second sample of a is at 10 ms with the value 2. Channel b has 10 at 0 ms and 20 at 20
    // ms, so linear interpolation gives 15 and the sum is 19.
    EXPECT_DOUBLE_EQ(a.lanes[1].real(), 2 * 2 + 15.0);  // b interpolated half-way
    EXPECT_EQ(p->timeBase()->reader->position(), 0u);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

// The test links and clones the program but never evaluates it, so the operation has nothing to
// do.
bool keepArgument(MathVM&) { return true; }

// When the output needs a fixed rate that no input provides, link() makes a synthetic channel and
// uses it as the time base. Two triggers are covered: a flag on the channel being compiled, and a
// function marked NeedsFixedRate.
TEST(MathProgram, BuildsASyntheticTimeBaseWhenAFixedRateIsNeeded) {
    // The channel being compiled asks for a 10 ms rate of its own.
    const auto a = fixedChannel("a", 2 * kMs, std::vector<double>(51, 1.0));
    LogChannelInfoPtr ownInfo = channelInfo("own", SampleRate::fromNanoseconds(10 * kMs), 0, nullptr);
    ownInfo->setFlag(MathProgram::kOwnFixedRateFlag, true);
    TestChannel own(ownInfo, {}, {}, 10 * kMs);
    auto p = std::make_unique<MathProgram>();
    ASSERT_TRUE(compileMaths(vorn::String("'a' + 1"), *p, nullptr, MathInfoPtr()).ok);
    // The second argument is the channel being compiled, from which link() takes the flag and the
    // 10 ms rate.
    ASSERT_TRUE(p->link({layerOf({a})}, &own));
    ASSERT_NE(p->timeBase(), nullptr);
    EXPECT_EQ(p->timeBase()->channel.get(), p->syntheticTimeBase().get());
    EXPECT_EQ(vorn::toUtf8(p->timeBase()->channel->name()), MathProgram::kSyntheticTimeBaseName);
    EXPECT_EQ(p->timeBase()->channel->sampleRate().period().count, 10 * kMs);
    // The 51 samples of a, 2 ms apart, run from 0 to 100 ms, which gives 10 periods of 10 ms.
    EXPECT_EQ(p->timeBase()->channel->sampleCount(), 10u);  // 100 ms of input
    EXPECT_EQ(p->outputPeriod(), double(10 * kMs));

    // A function that needs a fixed rate over a stamped input, without a
    // rate of its own: the inputs' smallest interval rounded to a power of
    // ten, at most 0.1 ms.
    const MathInfoPtr info = catalogueOf({function("steady", 1, NeedsFixedRate, &keepArgument)});
    // A variable rate without the flag: this channel offers no rate of its own, so the period must
    // come from the inputs.
    LogChannelInfoPtr plainInfo = channelInfo("plain", SampleRate(SampleRate::Variable), 0, nullptr);
    TestChannel plain(plainInfo, {}, {}, 0);
    auto q = std::make_unique<MathProgram>(info);
    ASSERT_TRUE(compileMaths(vorn::String("steady('d')"), *q, nullptr, info).ok);
    const auto d = stampedChannel("d", {0, 2 * kMs, 4 * kMs, 6 * kMs}, {1, 2, 3, 4});
    ASSERT_TRUE(q->link({layerOf({d})}, &plain));
    ASSERT_TRUE(q->syntheticTimeBase());
    // The stamps lie 2 ms apart, which rounds to a power of ten above the limit, so the limit of
    // 0.1 ms, 100000 ns, applies.
    EXPECT_EQ(q->timeBase()->channel->sampleRate().period().count, 100000);
    // The clone reads its own synthetic channel.
    auto copy = q->clone();
    ASSERT_TRUE(copy->syntheticTimeBase());
    EXPECT_NE(copy->syntheticTimeBase().get(), q->syntheticTimeBase().get());
    // The clone's time base must point at the clone's synthetic channel, not at the one of its
    // source.
    EXPECT_EQ(copy->timeBase()->channel.get(), copy->syntheticTimeBase().get());
}

// The same channel object is passed as an input of the layer and as the channel being compiled, so
// evaluating it would need its own result. Linking throws instead.
TEST(MathProgram, RefusesAChannelThatReadsItself) {
    const auto a = fixedChannel("self", kMs, {1, 2});
    auto p = std::make_unique<MathProgram>();
    ASSERT_TRUE(compileMaths(vorn::String("'self' + 1"), *p, nullptr, MathInfoPtr()).ok);
    try {
        p->link({layerOf({a})}, a.get());
        // Reached only when link() returns normally, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const MathVMException& e) {
        EXPECT_EQ(vorn::toUtf8(e.message()), "Recursive channel reference [self]");
    }
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

// link() may be called again with other layers and must start from the compiled code. Were the
// first link's conversion kept, the second run would scale 3 by 0.001 and give 0.003.
TEST(MathProgram, RelinksFromTheCompiledCode) {
    MathInfoPtr c(new MathInfo());
    c->units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
    const MathInfoPtr info(c.get());
    auto p = std::make_unique<MathProgram>(info);
    ASSERT_TRUE(compileMaths(vorn::String("'d' [km]"), *p, nullptr, info).ok);
    // The layer list is a temporary that is gone before the run below, so the program itself must
    // keep the channel alive.
    ASSERT_TRUE(p->link({layerOf({fixedChannel("d", kMs, {1000, 2000}, "m")})}));
    EXPECT_DOUBLE_EQ(MathVM().run(*p, 2).lanes[1].real(), 2.0);
    // Other layers: the channel and its units are looked up again.
    ASSERT_TRUE(p->link({layerOf({fixedChannel("d", kMs, {3, 4}, "km")})}));
    const MathValueBlock b = MathVM().run(*p, 2);
    EXPECT_DOUBLE_EQ(b.lanes[0].real(), 3.0);
    EXPECT_DOUBLE_EQ(b.lanes[1].real(), 4.0);
}

// The same channel name has different units in the two layers, so one shared factor cannot serve
// both: layer 1 needs 0.001 and layer 2 needs 1.
TEST(MathProgram, ConvertsUnitsPerLayerInPerLayerMode) {
    MathInfoPtr c(new MathInfo());
    c->units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
    const MathInfoPtr info(c.get());
    const std::vector<MathLayerContext> layers = {layerOf({fixedChannel("d", kMs, {1000, 2000}, "m")}),
                                                  layerOf({fixedChannel("d", kMs, {5, 6}, "km")})};
    auto p = std::make_unique<MathProgram>(info);
    ASSERT_TRUE(compileMaths(vorn::String("layer(2) 'd' [km] + layer(1) 'd' [km]"), *p, nullptr, info).ok);
    // The third argument, 1, selects the per-layer mode, in which units instructions become
    // LayerUnitConversion.
    ASSERT_TRUE(p->link(layers, nullptr, 1));
    int perLayer = 0;
    for (const MathInstruction& in : p->code()) perLayer += in.opcode == LayerUnitConversion;
    EXPECT_EQ(perLayer, 2);
    const MathValueBlock b = MathVM().run(*p, 2);
    // Layer 2 gives 5 km as it is, and layer 1 gives 1000 m as 1 km.
    EXPECT_DOUBLE_EQ(b.lanes[0].real(), 5.0 + 1.0);
    EXPECT_DOUBLE_EQ(b.lanes[1].real(), 6.0 + 2.0);
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

using namespace mathtest;

// Linking computes constant parts in advance and merges a literal operand into the instruction
// that uses it. Dividing by 4 becomes multiplying by 0.25 and subtracting 2 becomes adding -2. A
// leading literal swaps sides for * and +, but 2 - 'a' and 2 / 'a' have opcodes of their own (36
// and 37), as their order matters.
TEST(MathProgram, FoldsConstantsWhenLinked) {
    const std::vector<MathLayerContext> layers = {layerOf({fixedChannel("a", kMs, {1, 2, 4})})};
    const struct {
        const char* text;
        std::vector<int> code;
        // For a program that folds away entirely this is the literal itself, such as 7 for 1 + 2 *
        // 3.
        double operand;  // of the instruction before the end
        std::vector<double> values;
    } cases[] = {
        {"'a' * 2", {29, 34, 53}, 2, {2, 4, 8}},
        {"'a' / 4", {29, 34, 53}, 0.25, {0.25, 0.5, 1}},
        {"'a' + 2", {29, 35, 53}, 2, {3, 4, 6}},
        {"'a' - 2", {29, 35, 53}, -2, {-1, 0, 2}},
        {"2 * 'a'", {29, 34, 53}, 2, {2, 4, 8}},
        {"2 + 'a'", {29, 35, 53}, 2, {3, 4, 6}},
        {"2 - 'a'", {29, 36, 53}, 2, {1, 0, -2}},
        {"2 / 'a'", {29, 37, 53}, 2, {2, 1, 0.5}},
        {"1 + 2 * 3", {27, 53}, 7, {7, 7, 7}},
        {"-(2) * 'a' + 1 / 4", {29, 34, 35, 53}, 0.25, {-1.75, -3.75, -7.75}},
    };
    for (const auto& c : cases) {
        auto p = program(c.text, layers);
        EXPECT_EQ(opcodes(*p), c.code) << c.text;
        // Keeps the index size() - 2 below from wrapping round in unsigned arithmetic.
        ASSERT_GE(p->code().size(), 2u);
        EXPECT_DOUBLE_EQ(p->code()[p->code().size() - 2].operand.real, c.operand) << c.text;
        // Asks for three values even from a program without channels, which repeats its constant
        // in each lane.
        const MathValueBlock b = MathVM().run(*p, 3);
        for (uint32_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(b.lanes[i].real(), c.values[i]) << c.text << " lane " << i;
    }
    // Integer constants keep their kind; an integer operand of a
    // multiplication becomes its immediate as a double, as the machine
    // multiplies in doubles.
    auto integer = program("7i % 2i");
    EXPECT_EQ(opcodes(*integer), (std::vector<int>{25, 53}));
    EXPECT_EQ(integer->code()[0].operand.integer, 1);
    EXPECT_EQ(opcodes(*program("'a' * 2i", layers)), (std::vector<int>{29, 34, 53}));
    // Assignments and layer scopes are left to run.
    EXPECT_EQ(opcodes(*program("$v = 1 + 1")), (std::vector<int>{31, 27, 38, 53}));
    // Both the layer number and the multiplication by 2 fold, but the scope's instructions 51 and
    // 52 remain. The channel read inside keeps its compiled opcode 28, where reads outside a scope
    // become 29.
    EXPECT_EQ(opcodes(*program("layer(1 + 0) 'a' * 2", layers)), (std::vector<int>{27, 51, 28, 34, 52, 53}));
}

}  // namespace
}  // namespace yev

namespace yev {
namespace {

// The waiting exception is deliberately no MathVMException, so a handler for maths errors, such as
// the one in linkError(), does not catch it.
TEST(MathProgram, MathsErrorsCarryTheirMessages) {
    const MathVMInvalidArgument invalid(vorn::String("max"));
    EXPECT_EQ(vorn::toUtf8(invalid.message()), "Invalid argument passed to max");
    EXPECT_NE(dynamic_cast<const MathVMException*>(&invalid), nullptr);
    const MathVMWaitingForContextException waiting;
    EXPECT_EQ(vorn::toUtf8(waiting.message()), "Waiting for maths context...");
    EXPECT_EQ(dynamic_cast<const MathVMException*>(static_cast<const vorn::Exception*>(&waiting)), nullptr);
}

}  // namespace
}  // namespace yev
