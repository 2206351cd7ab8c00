// Results of a large generated corpus of definition formulas, each evaluated
// over several input lists, against the results the stack machine gave
// before its evaluation was rewritten: data/formula_corpus.txt holds, per
// formula, a hash of its outcomes (the exact bits of each result, or the
// type and text of what evaluation threw, in order).

#include "ecu/definition/extension/DefinitionFormula.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/ListReporter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorncom;

namespace {

// Stands in for options, maps, channels and tables alike: the kind passed in comes back from
// objectId, so one class can fill all four lists of the test's definition.
class CorpusValue : public ComType {
public:
    CorpusValue(Vyn* vyn, const wchar_t* name, int kind) : ComType(vyn, vorn::String(name), {0x1000, 1, 0}), m_kind(kind) {}
    MetaObject* clone() const override { return new CorpusValue(*this); }
    int objectId() const override { return m_kind; }

private:
    int m_kind;
};

// Random formulas over the whole language: literals of every form, inputs
// (some past the list), objects and existence tests, every operator and
// built-in function, conditionals, and calls with objects where numbers go.
class Generator {
public:
    // The formulas follow from the seed and the sequence of draws alone. An added or dropped draw
    // shifts the choices after it, and a changed table entry alters the texts that use it; either
    // way the recorded hashes no longer fit.
    explicit Generator(uint32_t seed) : m_random(seed) {}

    std::string formula() { return expression(0); }

private:
    // Plain modulo instead of a standard distribution: the C++ standard fixes the output of
    // mt19937 but not that of std::uniform_int_distribution, so another library could draw other
    // formulas. n must not be zero.
    unsigned pick(unsigned n) { return static_cast<unsigned>(m_random() % n); }

    std::string literal() {
        // Several values sit at edges: 1e308 times 10 overflows to infinity, 1e-320 is a subnormal
        // double, and 4294967296 is the first whole number that 32 unsigned bits cannot hold.
        static const char* const kLiterals[] = {"0", "1", "2", "3", "7", "10", "255", "0x1F", "0X80", "1e3", "1.5",
                                                "0.25", "2.5E-1", "1e308", "65535", "4294967296", "0.0", "1e-320"};
        return kLiterals[pick(sizeof kLiterals / sizeof *kLiterals)];
    }

    std::string leaf() {
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: return literal();
        // The numbers after X start at 1, because X0 does not compile, while arg below counts from
        // 0. The longest input list has five entries, so X6 and arg(5) lie past the end of every
        // list.
        case 3: return pick(2) ? "X" : "X" + std::to_string(1 + pick(6));
        case 4: {
            static const char* const kObjects[] = {"option('O')", "map('M')", "channel('C')", "table('T')"};
            return kObjects[pick(4)];
        }
        case 5: return pick(2) ? "exists option('O')" : "exists map('Missing')";
        case 6: return "arg(" + std::to_string(pick(6)) + ")";
        default: return "X" + std::to_string(1 + pick(3));
        }
    }

    std::string expression(int depth) {
        // Bounds the recursion: one call in four ends in a leaf at once, and at depth 6 all of
        // them do.
        if (depth > 5 || pick(4) == 0) return leaf();
        static const char* const kBinary[] = {"+", "-", "*", "/", "%", "<<", ">>", "&", "|", "^",
                                              "&&", "||", "<", "<=", ">", ">=", "==", "!="};
        static const char* const kUnary[] = {"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh",
                                             "asinh", "acosh", "atanh", "exp", "log", "log10", "sqrt", "abs", "hex",
                                             "phy", "min", "max", "arg"};
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
            // Binary and conditional texts bring their own parentheses, so the drawn tree sets the
            // grouping. Precedence is checked in DefinitionFormulaTest instead.
            return "(" + expression(depth + 1) + " " + kBinary[pick(sizeof kBinary / sizeof *kBinary)] + " " +
                   expression(depth + 1) + ")";
        case 4: {
            static const char* const kPrefix[] = {"-", "!", "+"};
            return std::string(kPrefix[pick(3)]) + "(" + expression(depth + 1) + ")";
        }
        case 5:
            // The argument can be any expression, so min, max, hex and phy also meet plain
            // numbers, and arg meets computed indices that may be negative or fractional.
            return std::string(kUnary[pick(sizeof kUnary / sizeof *kUnary)]) + "(" + expression(depth + 1) + ")";
        case 6:
            return std::string(pick(2) ? "pow" : "atan2") + "(" + expression(depth + 1) + ", " +
                   expression(depth + 1) + ")";
        case 7: {
            // interp with 1 to 6 coordinates, over an object or not.
            std::string text = "interp(" + (pick(4) ? std::string(pick(2) ? "map('M')" : "option('O')") : expression(depth + 1));
            // Six coordinates compile but are refused at evaluation, as is a first argument that
            // is no object, so thrown errors enter the hashes as well as numbers.
            const unsigned coordinates = 1 + pick(6);
            for (unsigned i = 0; i < coordinates; ++i) text += ", " + expression(depth + 1);
            return text + ")";
        }
        default:
            return "(" + expression(depth + 1) + " ? " + expression(depth + 1) + " : " + expression(depth + 1) + ")";
        }
    }

    std::mt19937 m_random;
};

// FNV-1a takes each byte by xor first and multiplication second, wrapping modulo 2 to the 64th.
// Passing the previous result back in as hash chains the pieces, so their order counts.
uint64_t fnv(uint64_t hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

constexpr int kFormulas = 4000;
constexpr uint32_t kSeed = 20261219;

}  // namespace

TEST(DefinitionFormulaCorpus, ResultsMatchTheRecordedOnes) {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn);
    vyn->listOfKind(kObjOption)->append(new CorpusValue(vyn.get(), L"O", kObjOption));
    vyn->listOfKind(kObjMap)->append(new CorpusValue(vyn.get(), L"M", kObjMap));
    vyn->listOfKind(kObjChannel)->append(new CorpusValue(vyn.get(), L"C", kObjChannel));
    vyn->listOfKind(kObjTable)->append(new CorpusValue(vyn.get(), L"T", kObjTable));
    vorn::RefCountedGuardedPtr<NullCalibration> cal(new NullCalibration(vyn.get()));
    MetaObject* option = vyn->findObject(kObjOption, vorn::String("O"));
    ASSERT_NE(option, nullptr);

    // Numbers of every sign and size, inputs naming inputs (and a cycle),
    // objects, and an undefined value.
    const std::vector<std::vector<FormulaValue>> inputLists = {
        {FormulaValue::makeNumber(2.5), FormulaValue::makeNumber(-3), FormulaValue::makeNumber(0)},
        {FormulaValue::makeNumber(1e20), FormulaValue::makeInput(0), FormulaValue::makeNumber(-0.5),
         FormulaValue::makeObject(option)},
        {FormulaValue::makeInput(2), FormulaValue(), FormulaValue::makeNumber(7), FormulaValue::makeInput(1),
         FormulaValue::makeInput(5)},
        {},
        {FormulaValue::makeObject(option), FormulaValue::makeInput(1), FormulaValue::makeNumber(4294967295.0)},
    };

    std::ifstream recorded("data/formula_corpus.txt");
    ASSERT_TRUE(recorded) << "data/formula_corpus.txt";
    // One generator serves the whole run: formula n depends on all draws before it and cannot be
    // produced alone.
    Generator generator(kSeed);
    int compiled = 0, differing = 0;
    for (int n = 0; n < kFormulas; ++n) {
        const std::string text = generator.formula();
        vorn::parsers::ListReporter reporter;
        DefinitionFormula formula;
        uint64_t hash = 14695981039346656037ull;
        const bool ok = formula.compile(text, cal.get(), &reporter);
        // A formula that does not compile adds just this byte, so all such formulas share one hash
        // and their compile errors are not compared.
        hash = fnv(hash, &ok, 1);
        if (ok) {
            ++compiled;
            // In the third list X1 names index 2 and so leads to 7, X4 leads to the undefined
            // value, and X5 names index 5, one past the end. In the fifth, X2 names itself.
            for (const auto& inputs : inputLists) {
                formula.machine()->inputs = inputs;
                // Twice: a second evaluation of the same program must not
                // see anything the first one left.
                for (int round = 0; round < 2; ++round) {
                    std::string outcome;
                    try {
                        const double value = formula.evaluate();
                        // The bits tell apart what == does not, such as 0.0 from -0.0. A result of
                        // 1.0 becomes "=4607182418800017408".
                        uint64_t bits = 0;
                        std::memcpy(&bits, &value, sizeof bits);
                        outcome = "=" + std::to_string(bits);
                    } catch (const FormulaA2LVMException& e) {
                        // Each handler has its own prefix, so the same text thrown as another type
                        // still changes the hash.
                        outcome = "!vm " + vorn::toUtf8(e.message());
                    } catch (const vorn::Exception& e) {
                        outcome = "!exception " + vorn::toUtf8(e.message());
                    } catch (const std::exception& e) {
                        outcome = std::string("!std ") + e.what();
                    }
                    // The extra byte is the string's terminating zero. It separates the outcomes:
                    // without it "=1" then "2=3" would hash like "=12" then "=3".
                    hash = fnv(hash, outcome.data(), outcome.size() + 1);
                }
            }
        }
        std::string expected;
        // The file has one line per formula, compiled or not, of 16 lowercase hex digits. The
        // comparison is exact, so a stray carriage return or space makes a line differ.
        ASSERT_TRUE(std::getline(recorded, expected)) << "fewer recorded results than formulas";
        char actual[32];
        std::snprintf(actual, sizeof actual, "%016llx", static_cast<unsigned long long>(hash));
        // The counter rises only on a mismatch, and the first ten are shown with their text; the
        // check after the loop gives the full count.
        if (expected != actual && ++differing <= 10) ADD_FAILURE() << "formula " << n << ": " << text;
    }
    EXPECT_EQ(differing, 0);
    // The corpus is worth its name only if most of it compiles.
    EXPECT_GT(compiled, kFormulas / 2);
}
