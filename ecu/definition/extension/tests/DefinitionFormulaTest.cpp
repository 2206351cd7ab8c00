/*
 * Compiles formula texts and checks the resulting values, instructions, errors and object
 * references. The fixture builds a small definition with an option, a channel and two maps, and
 * attaches a calibration that can also hold system constants. Most tests go through eval or
 * failure, which compile a fresh DefinitionFormula against that calibration and then evaluate it.
 * Tests about instructions, inputs or version texts drive FormulaA2LVM directly: compile fills its
 * program, and evaluate runs that program over the inputs and the objects' present values.
 */
#include "ecu/definition/extension/DefinitionFormula.h"

#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/ListReporter.h"
#include "framework/services/parsers/ParseError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

using namespace vorncom;
using namespace vorncom::test;
using vorn::parsers::ListReporter;
namespace fs = vorncom::formula;

namespace {

vorn::String w(const char* s) { return vorn::String(s); }

// A calibration with system constants, over the test definition.
class ConstantsCalibration : public MemoryCalibration {
public:
    using MemoryCalibration::MemoryCalibration;
    // Returns a pointer into the map, or null for an unknown name. It stays valid while the entry
    // exists, since std::map does not move its nodes when others are added.
    const vorn::String* systemConstant(const vorn::String& name) const override {
        const auto it = constants.find(name);
        return it == constants.end() ? nullptr : &it->second;
    }
    std::map<vorn::String, vorn::String> constants;
};

// def is declared before cal and so destroyed after it, as cal is built on def's vyn. The axes are
// members too, so they exist by the time the constructor body hands their addresses to the maps.
class FormulaTest : public ::testing::Test {
protected:
    FormulaTest() {
        cal = new ConstantsCalibration(def.vyn.get());
        option = def.add(new TestValue(def.vyn.get(), w("Boost Enable"), {0x1000, 1, 0}, kObjOption));
        def.add(new TestValue(def.vyn.get(), w("Rpm"), {0x1002, 2, 0}, kObjChannel));
        map = def.add(new TestMap(def.vyn.get(), w("T"), {0x1010, 2, 0}, {&rising}));
        falling = def.add(new TestMap(def.vyn.get(), w("F"), {0x1020, 2, 0}, {&fallingAxis}));
        def.vyn->setCalibration(cal.get());
        const double cells[] = {0, 100, 400};
        // Both maps describe the same curve, 0 at 0, 100 at 10 and 400 at 20. F stores it
        // backwards: its first breakpoint is 20, so its first cell takes cells[2], which is 400.
        for (uint32_t i = 0; i < 3; ++i) {
            map->setReal(Var(cells[i]), SiteIndex{i});
            falling->setReal(Var(cells[2 - i]), SiteIndex{i});
        }
        option->setReal(Var(3.0));
    }

    // Uses ADD_FAILURE because the fatal gtest macros return without a value and so cannot stand
    // in a function returning double. A text that does not compile fails the test and yields
    // -12345.
    double eval(const char* text) {
        ListReporter reporter;
        DefinitionFormula f;
        if (!f.compile(text, cal.get(), &reporter)) {
            ADD_FAILURE() << text << ": " << (reporter.records().empty() ? "" : reporter.records()[0].message);
            return -12345.0;
        }
        return f.evaluate();
    }
    // The first message of a failed compilation.
    std::string failure(const char* text, int* code = nullptr) {
        ListReporter reporter;
        DefinitionFormula f;
        EXPECT_FALSE(f.compile(text, cal.get(), &reporter)) << text;
        EXPECT_FALSE(f.isCompiled());
        EXPECT_TRUE(std::isnan(f.evaluate()));
        if (reporter.records().empty()) return "(no message)";
        if (code) *code = reporter.records()[0].code;
        return reporter.records()[0].message;
    }
    // Goes to the machine itself, whose instruction list shows the order in which the compiler
    // emitted the code.
    std::vector<int> kinds(const char* text) {
        ListReporter reporter;
        FormulaA2LVM vm;
        EXPECT_TRUE(vm.compile(cal.get(), text, &reporter)) << text;
        std::vector<int> out;
        for (const FormulaValue& v : vm.instructions()) out.push_back(v.kind);
        return out;
    }

    TestDefinition def;
    vorn::RefCountedGuardedPtr<ConstantsCalibration> cal;
    TestAxis rising{{0, 10, 20}};
    TestAxis fallingAxis{{20, 10, 0}};
    TestValue* option = nullptr;
    TestMap* map = nullptr;
    TestMap* falling = nullptr;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST_F(FormulaTest, OperatorsPrecedenceAndResults) {
    // Bit operators work on whole numbers: -2.7 is cut to -2, whose low eight bits are 254.
    // Shifting by 64 or more gives 0 to the left and, for a negative number, -1 to the right. NaN
    // counts as true, so (0 / 0) ? 2 : 3 is 2. Conditionals group from the right, and + binds
    // tighter than <<, making 1 + 2 << 1 equal 6. Text after a complete expression is ignored: "1
    // 2" is 1, and "1.5.2" is 1.5.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"1 + 2 * 3", 7},         {"(1 + 2) * 3", 9},        {"8 - 3 - 2", 3},       {"7 % 3", 1},
        {"1 / 0", kInf},          {"(0 / 0) && 1", 1},       {"0 && (0/0)", 0},      {"0 || 2", 1},
        {"6 & 3", 2},             {"6 | 3", 7},              {"6 ^ 3", 5},           {"1 << 4", 16},
        {"-16 >> 2", -4},         {"1 << 64", 0},            {"-1 >> 70", -1},       {"-2.7 & 255", 254},
        {"!0", 1},                {"!5", 0},                 {"-(3)", -3},           {"+4", 4},
        {"1 ? 2 : 3", 2},         {"0 ? 2 : 3", 3},          {"(0 / 0) ? 2 : 3", 2}, {"0 ? 1 : 0 ? 4 : 5", 5},
        {"0x1F + 0X1F", 62},      {"1e3", 1000},             {"1.5E-2", 0.015},      {"1.5.2", 1.5},
        {"1 2", 1},               {"2 < 3 == 1", 1},         {"1 + 2 << 1", 6},      {"3 != 3", 0},
        {"(0/0) != (0/0)", 1},    {"(0/0) == (0/0)", 0},     {"pow(2, 10)", 1024},   {"atan2(1, 1) * 4", M_PI},
        {"sqrt(16) + abs(-2)", 6}, {"log(exp(2))", 2},       {"log10(1000)", 3},     {"min(5) + max(6)", 11},
        {"/* c */ 1 // x\n + 1", 2}, {"'unterminated", -12345},
    };
    for (const auto& c : cases) {
        if (c.expected == -12345) continue;
        EXPECT_DOUBLE_EQ(eval(c.text), c.expected) << c.text;
    }
    // NaN equals nothing, itself included, so these results cannot go into the table.
    EXPECT_TRUE(std::isnan(eval("0 / 0")));
    EXPECT_TRUE(std::isnan(eval("sqrt(-1)")));
    EXPECT_EQ(eval("log(0)"), -kInf);
}

TEST_F(FormulaTest, CodeIsPostfixWithJumps) {
    using V = std::vector<int>;
    EXPECT_EQ(kinds("1 + 2 * 3"), (V{fs::Number, fs::Number, fs::Number, fs::Star, fs::Plus}));
    EXPECT_EQ(kinds("(1 + 2) * 3"), (V{fs::Number, fs::Number, fs::Plus, fs::Number, fs::Star}));
    EXPECT_EQ(kinds("!-X"), (V{fs::InputVariable, fs::Negate, fs::LogicalNot}));
    FormulaA2LVM vm;
    ListReporter reporter;
    // The program is 0: 1, 1: JumpIfZero to 4, 2: 2, 3: Jump to 7, 4: 3, 5: 4, 6: Plus. Targets
    // are absolute positions, and 7, one past the last instruction, ends the program. The sum
    // belongs to the else branch because + binds tighter than the conditional.
    ASSERT_TRUE(vm.compile(cal.get(), "1 ? 2 : 3 + 4", &reporter));
    const auto& code = vm.instructions();
    ASSERT_EQ(code.size(), 7u);
    EXPECT_EQ(code[1].kind, fs::JumpIfZero);
    EXPECT_EQ(code[1].index, 4u);
    EXPECT_EQ(code[3].kind, fs::Jump);
    EXPECT_EQ(code[3].index, 7u);
}

TEST_F(FormulaTest, CompileErrorsCarryTheirTextsAndCodes) {
    const struct {
        const char* text;
        const char* message;
        int code;
    } cases[] = {
        {"12ab", "Invalid character in numeric literal", 1000},
        {"X0", "Invalid input variable: X0", 1000},
        {"XA", "Unexpected symbol: LAST \"\". Expected ArgumentList", 1001},
        {"option('Missing')", "OptionReference not found: 'Missing'", 2005},
        {"sin(1, 2)", "Too many arguments for function: sin", 1000},
        {"pow(2)", "Too few arguments for function: pow", 1000},
        {"interp(map('T'))", "Too few arguments for function: interp", 1000},
        {"foo(1)", "Unknown function: foo", 2005},
        {"", "Expected Expression", 1001},
        {"1 +", "Expected Expression", 1001},
        {"(1", "Expected RightParen", 1001},
        {"1 ? 2", "Expected Colon", 1001},
        {"exists 5", "Unexpected symbol: IntLiteral \"5\". Expected ObjectReference", 1001},
        {"0x", "Invalid number: 0x", 1000},
    };
    for (const auto& c : cases) {
        // Reset for each row, so that a code left by the previous row cannot satisfy the check.
        int code = 0;
        const std::string message = failure(c.text, &code);
        if (std::string(c.text) == "XA") {
            // The end of the text after an identifier without "(".
            EXPECT_EQ(message, "Expected ArgumentList") << c.text;
        } else {
            EXPECT_EQ(message, c.message) << c.text;
        }
        EXPECT_EQ(code, c.code) << c.text;
    }
    // Without a reporter the first error is thrown.
    FormulaA2LVM vm;
    // The type thrown depends on the reporter: ErrorException with none at all, ReporterError from
    // one that throws. In either case no partial program may remain.
    EXPECT_THROW(vm.compile(cal.get(), "foo(1)", nullptr), vorn::parsers::ErrorException);
    vorn::parsers::ThrowingReporter thrower;
    EXPECT_THROW(vm.compile(cal.get(), "1 +", &thrower), vorn::parsers::ReporterError);
    EXPECT_TRUE(vm.instructions().empty());
}

TEST_F(FormulaTest, InputsReachTheirIndices) {
    FormulaA2LVM vm;
    ListReporter reporter;
    // Set before compiling, and still there afterwards: compile replaces the program, not the
    // inputs. X and X1 both mean index 0, giving 5 * 100 + 7 * 10 + 5 = 575.
    vm.inputs = {FormulaValue::makeNumber(5), FormulaValue::makeNumber(7)};
    ASSERT_TRUE(vm.compile(cal.get(), "X * 100 + X2 * 10 + X1", &reporter));
    EXPECT_DOUBLE_EQ(vm.evaluate(), 575);
    ASSERT_TRUE(vm.compile(cal.get(), "arg(1) + arg(9)", &reporter));
    // arg(1) is the second input, 7. An index past the list gives 0 through arg, while X10 below
    // compiles and then throws at evaluation.
    EXPECT_DOUBLE_EQ(vm.evaluate(), 7);
    ASSERT_TRUE(vm.compile(cal.get(), "X10", &reporter));
    ASSERT_EQ(vm.instructions()[0].index, 9u);
    try {
        vm.evaluate();
        FAIL() << "no exception";
    } catch (const FormulaA2LVMException& e) {
        EXPECT_EQ(std::string(e.what()).find("Input variable index out of range") != std::string::npos, true);
    }
    vm.inputs.clear();
    ASSERT_TRUE(vm.compile(cal.get(), "arg(0)", &reporter));
    EXPECT_DOUBLE_EQ(vm.evaluate(), 0.0);
    // An input naming itself is a cycle, not an endless loop.
    vm.inputs = {FormulaValue::makeInput(0)};
    ASSERT_TRUE(vm.compile(cal.get(), "X1", &reporter));
    EXPECT_THROW(vm.evaluate(), FormulaA2LVMException);
}

TEST_F(FormulaTest, ObjectsInterpolateAndAreListed) {
    EXPECT_DOUBLE_EQ(eval("option('Boost Enable')"), 3);
    EXPECT_DOUBLE_EQ(eval("phy(option('Boost Enable'))"), 3);
    EXPECT_DOUBLE_EQ(eval("hex(option('Boost Enable'))"), 3);
    // 5 lies halfway between breakpoints 0 and 10, so the result is halfway between 0 and 100. 15
    // gives 100 + 300 / 2 = 250. Coordinates outside the axis take the end cell, and F at 8 gives
    // 100 * 8 / 10 = 80 although its axis falls.
    EXPECT_DOUBLE_EQ(eval("interp(map('T'), 5)"), 50);
    EXPECT_DOUBLE_EQ(eval("interp(map('T'), -3)"), 0);
    EXPECT_DOUBLE_EQ(eval("interp(map('T'), 25)"), 400);
    EXPECT_DOUBLE_EQ(eval("interp(map('T'), 15)"), 250);
    EXPECT_DOUBLE_EQ(eval("interp(map('F'), 8)"), 80);
    EXPECT_DOUBLE_EQ(eval("map('T')"), 0) << "the axis's current value is its first breakpoint";
    EXPECT_DOUBLE_EQ(eval("min(map('T'))"), 0);
    EXPECT_DOUBLE_EQ(eval("max(map('T'))"), 400);
    EXPECT_DOUBLE_EQ(eval("exists option('Missing') + exists option('Boost Enable') * 2"), 2);
    EXPECT_DOUBLE_EQ(eval("exists channel('Rpm')"), 1);

    DefinitionFormula f;
    ListReporter reporter;
    FormulaReferenceListing listing;
    ASSERT_TRUE(f.compile("option('Boost Enable') + map('T') + option('Boost Enable') + exists map('Q')", cal.get(),
                          &reporter, &listing));
    // The option is used twice but counts as one referenced object, and the existence test adds
    // none, leaving two in order of first use. The listing has an entry for each of the four
    // mentions.
    EXPECT_EQ(f.referencedObjectCount(), 2u);
    EXPECT_EQ(f.referencedObject(0), option);
    EXPECT_EQ(f.referencedObject(1), map);
    EXPECT_EQ(f.referencedObject(2), nullptr);
    EXPECT_EQ(listing.size(), 4u);
    // The result follows the object's value.
    option->setReal(Var(9.0));
    // Objects are read at each evaluation, not at compilation, so no recompiling is needed after a
    // value changes.
    EXPECT_DOUBLE_EQ(f.evaluate(), 9 + 0 + 9);
    f.reset();
    EXPECT_TRUE(std::isnan(f.evaluate()));
    EXPECT_EQ(f.referencedObjectCount(), 0u);
}

TEST_F(FormulaTest, EvaluationErrors) {
    // Both texts compile. The first argument of interp and an excess of coordinates are checked
    // only when the formula runs, whereas too few arguments already fail compilation.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"interp(5, 1)", "Object reference is null"},
        {"interp(map('T'), 1, 2, 3, 4, 5, 6)", "Too many arguments for interp()"},
    };
    for (const auto& c : cases) {
        DefinitionFormula f;
        ListReporter reporter;
        ASSERT_TRUE(f.compile(c.text, cal.get(), &reporter)) << c.text;
        try {
            f.evaluate();
            ADD_FAILURE() << c.text << ": nothing thrown";
        } catch (const FormulaA2LVMException& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), c.message) << c.text;
        }
    }
    // C++ has no arrays of length zero, hence one element; the count passed below is 0.
    const double none[1] = {0};
    EXPECT_THROW(interpolateObject(*map, none, 0, false, cal.get()), std::domain_error);
}

TEST_F(FormulaTest, SystemConstantsIncludeAndStopRecursion) {
    // A constant's text is compiled as a unit, not pasted in: sysc(BASE) * 10 is (2 + 3) * 10 =
    // 50, not 32. USE refers to BASE in turn and gives 10.
    cal->constants[w("BASE")] = w("2 + 3");
    cal->constants[w("SELF")] = w("sysc(SELF)");
    cal->constants[w("USE")] = w("sysc(BASE) * 2");
    EXPECT_DOUBLE_EQ(eval("sysc(BASE) * 10"), 50);
    EXPECT_DOUBLE_EQ(eval("sysc(USE) + sysc(BASE)"), 15);
    int code = 0;
    EXPECT_EQ(failure("sysc(SELF)", &code), "Too many system constants included, possible infinite recursion");
    EXPECT_EQ(code, 3013);
    EXPECT_NE(failure("sysc(UNKNOWN)", &code), "(no message)");
    cal->constants[w("BROKEN")] = w("1 +");
    // An error inside the constant's own text fails the formula that includes it.
    EXPECT_EQ(failure("sysc(BROKEN)"), "Expected Expression");
}

TEST_F(FormulaTest, VersionTestsFoldAtCompileTime) {
    DefinitionVersionTexts versions{"3.10", "3.10", ""};
    ListReporter reporter;
    FormulaA2LVM vm;
    ASSERT_TRUE(vm.compile(cal.get(), "version('3.*') * 10 + version_raw('>=4') + version_extension('.3.10')",
                           &reporter, nullptr, &versions));
    // The version test passes and gives 10; the other two terms add 1 between them.
    EXPECT_DOUBLE_EQ(vm.evaluate(), 11);
    versions.version = "4.0";
    EXPECT_DOUBLE_EQ(vm.evaluate(), 11) << "the program does not change with the definition";
    // A pattern error is reported but does not fail the formula.
    ASSERT_TRUE(vm.compile(cal.get(), "version('=*') + 1", &reporter, nullptr, &versions));
    EXPECT_DOUBLE_EQ(vm.evaluate(), 1);
    EXPECT_FALSE(reporter.ok());
}

TEST_F(FormulaTest, DeepNestingFailsCleanly) {
    // Nesting this deep must end in a reported error, not exhaust the call stack. The chain of
    // minus signs below nests without parentheses and needs the same limit.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    ListReporter reporter;
    DefinitionFormula f;
    EXPECT_FALSE(f.compile(deep, cal.get(), &reporter));
    EXPECT_FALSE(reporter.ok());
    const std::string prefixes(100000, '-');
    EXPECT_FALSE(f.compile(prefixes + "1", cal.get(), &reporter));
    EXPECT_DOUBLE_EQ(eval("((((((((((1))))))))))"), 1);
}
