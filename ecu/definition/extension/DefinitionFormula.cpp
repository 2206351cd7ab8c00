/*
 * Compiles formula text into a stack program, rewrites that into register steps and runs them to
 * give a double. The recursive-descent compiler appends to the machine's m_instructions; compile()
 * then calls lower(), which builds two variants of the steps, and evaluate() picks one by whether
 * the inputs used are numbers. Object lookups, exists and version tests are settled while
 * compiling, so a changed definition needs a new compile, while object values and inputs are read
 * at each evaluation. The numbers of the builtin functions tie the name table, lower() and
 * callFunction() together.
 */
#include "ecu/definition/extension/DefinitionFormula.h"

#include "ecu/definition/extension/ExtensionHooks.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/JsonNumber.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/ParseError.h"
#include "framework/services/parsers/ParserText.h"
#include "framework/services/parsers/SourceFiles.h"
#include "framework/services/parsers/VersionRange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace vorncom {

using namespace formula;
using vorn::parsers::ErrorRecord;
using vorn::parsers::FormulaLexer;
using vorn::parsers::Reporter;
using vorn::parsers::SourceFile;

namespace {

// The result when there is no program to run, as after a failed compilation.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What a call needs to know of a function. The number is the one callFunction() switches on, and
// lower() refuses numbers above 24, so a new function has to be added in all three places.
struct Builtin {
    int number;
    int arguments;  // -1: interp, 2 or more
};

// Built on first use. The keys are views of string literals, which live as long as the program.
// Here min and max take one argument: an object whose smallest or largest value is wanted.
const std::unordered_map<std::string_view, Builtin>& builtinTable() {
    static const std::unordered_map<std::string_view, Builtin> table{
        {"sin", {0, 1}},    {"cos", {1, 1}},    {"tan", {2, 1}},   {"asin", {3, 1}},   {"acos", {4, 1}},
        {"atan", {5, 1}},   {"atan2", {6, 2}},  {"sinh", {7, 1}},  {"cosh", {8, 1}},   {"tanh", {9, 1}},
        {"asinh", {10, 1}}, {"acosh", {11, 1}}, {"atanh", {12, 1}}, {"exp", {13, 1}},  {"log", {14, 1}},
        {"log10", {15, 1}}, {"sqrt", {16, 1}},  {"abs", {17, 1}},  {"pow", {18, 2}},   {"hex", {19, 1}},
        {"phy", {20, 1}},   {"min", {21, 1}},   {"max", {22, 1}},  {"arg", {23, 1}},   {"interp", {24, -1}}};
    return table;
}

// Truncation toward zero into 64 bits; outside the range (and NaN) the most
// negative value, as the conversion the formulas were written against does.
int64_t truncate64(double value) {
    // Written as a negated range test so that NaN, which fails both comparisons, also ends up
    // here. The upper bound is excluded because 2^63 itself does not fit. 2.9 gives 2 and -2.9
    // gives -2.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Nesting of brackets, prefix operators and system constants deeper than
// this ends the compilation: every level recurses in the compiler.
constexpr int kMaxNesting = 256;
// Bounds the inclusions of one compilation in total, repeated ones included. The nesting bound
// alone would not do: constants that each name the next one twice double the work at every level.
constexpr int kMaxSystemConstants = 4096;

}  // namespace

// Returns -1 for an unknown name and then leaves *arguments as it was; the pointer may be null.
int builtinFunction(std::string_view name, int* arguments) {
    const auto& table = builtinTable();
    const auto it = table.find(name);
    if (it == table.end()) return -1;
    if (arguments) *arguments = it->second.arguments;
    return it->second.number;
}

// ---- compiler ---------------------------------------------------------------

class FormulaA2LCompiler {
public:
    // The pointers are borrowed and must stay valid until run() returns. Without a context no
    // object or system constant is found and version tests give 0.
    FormulaA2LCompiler(FormulaA2LVM& program, ICalibration* context, Reporter* reporter,
                       FormulaReferenceListing* listing, const DefinitionVersionTexts* versions)
        : m_program(program), m_context(context), m_reporter(reporter), m_listing(listing), m_versions(versions) {}

    // Success is judged by m_failed and not by what conditional() returns, since a parsing method
    // can return true after the lexer failed on the token following its own.
    bool run(std::string_view text) {
        // The source points into the text without copying it; compile() passes its own m_text,
        // which outlives the run.
        SourceFile source("formula", text.data(), text.data() + text.size());
        FormulaLexer lexer(source, m_reporter);
        m_lexer = &lexer;
        next();
        // A plain false means that no expression starts here. If an error has already been
        // recorded, expected() does nothing.
        if (!conditional()) expected(Expression);
        m_lexer = nullptr;
        return !m_failed;
    }

private:
    // After a failure this is Undefined, which no grammar branch accepts, so the recursion unwinds
    // without reading on.
    int sym() const { return m_failed ? Undefined : m_lexer->symbol(); }
    // Belongs to the current token; callers that need the text after next() copy it first.
    std::string_view tokenText() const { return m_lexer->token().text(); }

    // Skips comments, so the grammar never meets one, and turns a lexer failure into m_failed.
    void next() {
        do {
            if (m_failed) return;
            m_lexer->next();
            if (m_lexer->failed()) m_failed = true;
        } while (!m_failed && m_lexer->symbol() == Comment);
    }

    // Reports through the current lexer; the first error ends the compilation.
    void error(int code, const std::string& message) {
        // Later errors are mostly consequences of the first one, so they are dropped.
        if (m_failed) return;
        m_failed = true;
        // When fail() returns false the error is raised as an exception, which passes through
        // compile().
        if (!m_lexer->fail(code, message)) vorn::parsers::throwErrorRecord(m_lexer->firstError());
    }
    // Whether the current symbol is the one the grammar needs here; if not,
    // the error says what was expected.
    bool expect(Symbol symbol) {
        if (sym() == symbol) return true;
        expected(symbol);
        return false;
    }
    // A whole expression, which must be there.
    bool expression() {
        if (conditional()) return true;
        expected(Expression);
        return false;
    }
    // Does nothing after an earlier error, so callers may use it on every false result without
    // asking whether the cause was already reported.
    void expected(Symbol symbol) {
        if (m_failed) return;
        m_failed = true;
        // Asks the lexer directly: with m_failed now set, sym() would name every found symbol as
        // Undefined.
        vorn::parsers::reportExpected(*m_lexer, symbol, symbolName(symbol), symbolName(m_lexer->symbol()));
    }

    // Instructions are in postfix order, operands before their operator: "2 + 3" becomes 2, 3,
    // Plus.
    void emit(const FormulaValue& value) { m_program.m_instructions.push_back(value); }
    void emitOp(int kind) {
        FormulaValue v;
        v.kind = kind;
        emit(v);
    }

    // A higher level binds tighter, and 0 means no binary operator. As in C, the bit operators
    // bind looser than comparisons: "1 & 2 == 2" is read as 1 & (2 == 2).
    static int binaryLevel(int symbol) {
        switch (symbol) {
        case LogicalOr: return 2;
        case LogicalAnd: return 3;
        case BitOr: return 4;
        case Xor: return 5;
        case And: return 6;
        case EqOp: case NeOp: return 7;
        case LtOp: case LeOp: case GtOp: case GeOp: return 8;
        case ShiftLeft: case ShiftRight: return 9;
        case Plus: case Minus: return 10;
        case Star: case Slash: case Percent: return 11;
        default: return 0;
        }
    }

    // Lowers the depth again on every return path, of which the parsing methods have many.
    struct Nest {
        explicit Nest(FormulaA2LCompiler& c) : c(c) { ++c.m_depth; }
        ~Nest() { --c.m_depth; }
        FormulaA2LCompiler& c;
    };

    // Called after Nest has raised the depth. A bracket costs two levels, one in conditional() and
    // one in unary(), so 127 nested brackets pass and the 128th fails.
    bool tooDeep() {
        if (m_depth <= kMaxNesting) return false;
        error(vorn::parsers::kSyntaxError, "Expression nested too deeply");
        return true;
    }

    // Parses "c ? a : b", or a plain binary expression when no question mark follows. "X ? 5 : 6"
    // becomes 0: X, 1: JumpIfZero to 4, 2: the 5, 3: Jump to 5, 4: the 6. The second target is one
    // past the last instruction, which lower() accepts.
    bool conditional() {
        Nest nest(*this);
        if (tooDeep()) return false;
        if (!binary(2)) return false;
        if (sym() != Question) return true;
        next();
        // Kept as an index, because the instructions may move in memory as more are added.
        const std::size_t jumpIfZero = m_program.m_instructions.size();
        emitOp(JumpIfZero);
        if (!expression()) return false;
        const std::size_t jump = m_program.m_instructions.size();
        emitOp(Jump);
        if (!expect(Colon)) return false;
        next();
        const std::size_t elseStart = m_program.m_instructions.size();
        // Taking a whole expression here makes the operator group to the right: "a ? 1 : b ? 2 :
        // 3" needs no brackets.
        if (!expression()) return false;
        // The targets are known only now. Both lie ahead of their jumps, as lower() requires.
        m_program.m_instructions[jumpIfZero].index = elseStart;
        m_program.m_instructions[jump].index = m_program.m_instructions.size();
        return true;
    }

    // Precedence climbing: takes operators of at least minLevel and leaves looser ones to the
    // caller.
    bool binary(int minLevel) {
        if (!unary()) return false;
        for (;;) {
            const int op = sym();
            const int level = binaryLevel(op);
            if (level == 0 || level < minLevel) return true;
            next();
            // Asking for the next higher level on the right makes equal operators group to the
            // left: "8 - 3 - 2" gives 8, 3, Minus, 2, Minus, so 3 and not 7.
            if (!binary(level + 1)) {
                expected(Expression);
                return false;
            }
            // Logical operators are emitted like the rest, without jumps; evaluate() decides
            // whether the second operand is read.
            emitOp(op);
        }
    }

    bool unary() {
        Nest nest(*this);
        if (tooDeep()) return false;
        const int op = sym();
        if (op == Bang || op == Minus || op == Plus) {
            next();
            // Prefix operators recurse one by one, so a long row of them counts against the
            // nesting bound.
            if (!unary()) {
                expected(Expression);
                return false;
            }
            // A plus needs no instruction, since it leaves the value as it is.
            if (op == Bang) emitOp(LogicalNot);
            if (op == Minus) emitOp(Negate);
            return true;
        }
        if (op == LeftParen) {
            next();
            if (!expression()) return false;
            if (!expect(RightParen)) return false;
            next();
            return true;
        }
        return primary();
    }

    // Has to be called while the keyword is still the current token, since text and location come
    // from it. System constants are listed with kind 1, object references and version tests with
    // kind 0.
    void listReference(int kind) {
        if (m_listing) m_listing->push_back({kind, std::string(tokenText()), m_lexer->tokenLocation()});
    }

    // The -1 for other symbols is also how exists recognizes that no object reference follows.
    static int objectKind(int symbol) {
        switch (symbol) {
        case OptionReference: return kObjOption;
        case TableReference: return kObjTable;
        case MapReference: return kObjMap;
        case ChannelReference: return kObjChannel;
        default: return -1;
        }
    }

    // "option" ( 'name' ): the object, or null when the definition lacks it;
    // false after a syntax error.
    bool objectReference(MetaObject*& object, std::string& name) {
        const int kindSymbol = sym();
        // Listed before the lookup, so references to absent objects appear in the listing too.
        listReference(0);
        next();
        if (!expect(LeftParen)) return false;
        next();
        if (!expect(StringLiteral)) return false;
        name = std::string(tokenText());
        next();
        if (!expect(RightParen)) return false;
        next();
        object = nullptr;
        // Without a context or a definition the object stays null, the same outcome as an unknown
        // name.
        if (Vyn* vyn = m_context ? m_context->vyn() : nullptr)
            object = vyn->findObject(objectKind(kindSymbol), vorn::parsers::utf8ToString(name));
        return true;
    }

    bool number() {
        const std::string text(tokenText().substr(0, 63));
        bool valid = false;
        double value = 0.0;
        if (sym() == DoubleLiteral) {
            value = vorn::parseCDouble(text, &valid);
        } else {
            // Only a 0x prefix changes the base; a leading zero does not, so 010 is ten.
            const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
            // Integers become doubles here, so values above 2^53 may be rounded.
            value = static_cast<double>(vorn::parseCUnsigned(text, hex ? 16 : 10, &valid));
            // A bare "0x" has no digits and is refused whatever the parser said.
            if (hex && text.size() == 2) valid = false;
        }
        if (!valid) {
            error(vorn::parsers::kSyntaxError, "Invalid number: " + text);
            return false;
        }
        emit(FormulaValue::makeNumber(value));
        next();
        return true;
    }

    // "X" alone means X1. The stored index counts from 0, so X9 becomes 8, and X0 is refused.
    // Whether such an input exists is checked only when it is read, because the inputs may change
    // after compiling.
    bool inputVariable() {
        const std::string text(tokenText());
        uint64_t n = 1;
        if (text.size() > 1) {
            bool valid = false;
            n = vorn::parseCUnsigned(std::string_view(text).substr(1), 10, &valid);
            if (!valid || n == 0) {
                error(vorn::parsers::kSyntaxError, "Invalid input variable: " + text);
                return false;
            }
        }
        emit(FormulaValue::makeInput(n - 1));
        next();
        return true;
    }

    // Compiles the constant's text in place as an expression of its own, so it acts as if
    // bracketed: with the text "1 + 2", twice the constant is 6.
    bool systemConstant() {
        listReference(1);
        next();
        if (!expect(LeftParen)) return false;
        next();
        if (!expect(Identifier)) return false;
        const std::string name(tokenText());
        // At most 64 constants may be open inside one another; the running total catches those
        // that spread out instead of nesting.
        if (++m_inclusions > kMaxSystemConstants || m_includeDepth >= kMaxNesting / 4) {
            error(vorn::parsers::kExecutionError, "Too many system constants included, possible infinite recursion");
            return false;
        }
        // The text of a constant used before is taken from m_sources and not converted again.
        std::shared_ptr<SourceFile> source = m_sources.findByName(name);
        if (!source) {
            const vorn::String* text = m_context ? m_context->systemConstant(vorn::parsers::utf8ToString(name)) : nullptr;
            if (!text) {
                // Constants come from the calibration only: nothing is read from disk.
                error(vorn::parsers::kFailedToOpenFile, vorn::parsers::IncludeError::messageFor(name));
                return false;
            }
            source = m_sources.add(vorn::toUtf8(*text), name);
        }
        {
            FormulaLexer included(*source, m_reporter);
            FormulaLexer* outer = m_lexer;
            // From here every method reads the included text, while the outer lexer waits at the
            // constant's name.
            m_lexer = &included;
            ++m_includeDepth;
            next();
            const bool ok = conditional();
            // Must come before m_lexer goes back, so that the error names the constant's text and
            // the place in it.
            if (!ok) expected(Expression);
            --m_includeDepth;
            m_lexer = outer;
            // m_failed is tested as well, because conditional() may return true although the token
            // after the expression failed.
            if (!ok || m_failed) return false;
        }
        next();  // past the constant's name
        if (!expect(RightParen)) return false;
        next();
        return true;
    }

    // The test is decided now and compiled to a plain 1 or 0, so another version needs a new
    // compilation.
    bool versionTest(const std::string& which) {
        listReference(0);
        next();
        if (!expect(LeftParen)) return false;
        next();
        if (!expect(StringLiteral)) return false;
        const std::string pattern(tokenText());
        next();
        if (!expect(RightParen)) return false;
        next();
        // Checked after the syntax, so a malformed test is an error even without a definition.
        if (!m_context || !m_context->vyn()) {
            emit(FormulaValue::makeNumber(0.0));
            return true;
        }
        // The pattern's own syntax errors go to the reporter without failing
        // the formula; a throwing reporter raises them.
        std::unique_ptr<vorn::VersionRangeExpr> expr;
        if (m_reporter) {
            expr = std::make_unique<vorn::VersionRangeExpr>(pattern, m_reporter);
        } else {
            vorn::parsers::ThrowingReporter thrower;
            expr = std::make_unique<vorn::VersionRangeExpr>(pattern, &thrower);
        }
        // Without texts from the caller, those recorded for the definition.
        const DefinitionVersionTexts recorded = m_versions ? DefinitionVersionTexts() : definitionVersionTexts(m_context->vyn());
        // The caller's texts are used without a copy; the local object exists only to give the
        // reference something to bind to otherwise.
        const DefinitionVersionTexts& v = m_versions ? *m_versions : recorded;
        // The third case is version_extension, the only other name primary() sends here.
        std::string text = which == "version" ? v.version : which == "version_raw" ? v.versionRaw : v.versionExtension();
        emit(FormulaValue::makeNumber(expr->match(text) ? 1.0 : 0.0));
        return true;
    }

    bool functionCall() {
        const std::string name(tokenText());
        next();
        if (sym() != LeftParen) {
            expected(ArgumentList);
            return false;
        }
        next();
        int count = 0;
        if (sym() != RightParen) {
            for (;;) {
                if (!expression()) return false;
                ++count;
                // After a comma another expression must follow, so "max(1,)" is an error.
                if (sym() == Comma) {
                    next();
                    continue;
                }
                break;
            }
            if (!expect(RightParen)) return false;
        }
        int arguments = 0;
        // The name is looked up after the arguments are parsed, so an error inside them is
        // reported first.
        const int number = builtinFunction(name, &arguments);
        if (number < 0) {
            error(vorn::parsers::kUndeclaredIdentifier, "Unknown function: " + name);
            return false;
        }
        // For interp only the lower bound is checked here; more than six arguments are refused by
        // callFunction() at evaluation.
        const int needed = arguments < 0 ? 2 : arguments;
        if (arguments >= 0 && count > arguments) {
            error(vorn::parsers::kSyntaxError, "Too many arguments for function: " + name);
            return false;
        }
        if (count < needed) {
            error(vorn::parsers::kSyntaxError, "Too few arguments for function: " + name);
            return false;
        }
        // Passed only after the checks, so their errors are raised while the lexer still stands at
        // the closing bracket.
        next();
        FormulaValue call;
        call.kind = FunctionCall;
        call.call.function = number;
        call.call.argumentCount = count;
        emit(call);
        return true;
    }

    // Returns false without reporting anything when the symbol cannot start an expression; the
    // callers then report what was expected.
    bool primary() {
        switch (sym()) {
        case IntLiteral:
        case DoubleLiteral: return number();
        case InputVariable: return inputVariable();
        case OptionReference:
        case TableReference:
        case MapReference:
        case ChannelReference: {
            const int kindSymbol = sym();
            MetaObject* object = nullptr;
            std::string name;
            if (!objectReference(object, name)) return false;
            // Using an absent object is an error, unlike in exists, which turns the same null into
            // 0.
            if (!object) {
                error(vorn::parsers::kUndeclaredIdentifier,
                      std::string(symbolName(kindSymbol)) + " not found: '" + name + "'");
                return false;
            }
            emit(FormulaValue::makeObject(object));
            m_program.addReferenced(object);
            return true;
        }
        case Exists: {
            next();
            if (objectKind(sym()) < 0) {
                expected(ObjectReference);
                return false;
            }
            MetaObject* object = nullptr;
            std::string name;
            if (!objectReference(object, name)) return false;
            // The object is not added to the referenced ones, since the formula does not read its
            // value.
            emit(FormulaValue::makeNumber(object ? 1.0 : 0.0));
            return true;
        }
        case Sysc: return systemConstant();
        case Identifier: {
            const std::string_view text = tokenText();
            // Tested before the function table, so these three names cannot be used for functions.
            if (text == "version" || text == "version_raw" || text == "version_extension")
                return versionTest(std::string(text));
            return functionCall();
        }
        default: return false;
        }
    }

    FormulaA2LVM& m_program;
    ICalibration* m_context;
    Reporter* m_reporter;
    FormulaReferenceListing* m_listing;
    const DefinitionVersionTexts* m_versions;
    // The lexer now being read: that of the formula or of the innermost open system constant. Null
    // outside run().
    FormulaLexer* m_lexer = nullptr;
    vorn::parsers::SourceFiles m_sources;
    // Only ever grows during a compilation, whereas m_includeDepth falls again when a constant
    // ends.
    int m_inclusions = 0;
    int m_includeDepth = 0;
    int m_depth = 0;
    // Once set it stays set, and no further token is read.
    bool m_failed = false;
};

// ---- machine ----------------------------------------------------------------

void FormulaA2LVM::addReferenced(MetaObject* object) {
    // Keeps the order of first mention and lists an object once, however often the formula names
    // it.
    if (!object) return;
    for (MetaObject* o : m_referenced)
        if (o == object) return;
    m_referenced.push_back(object);
}

bool FormulaA2LVM::compile(ICalibration* context, std::string_view text, vorn::parsers::Reporter* reporter,
                           FormulaReferenceListing* listing, const DefinitionVersionTexts* versions) {
    m_context = context;
    m_instructions.clear();
    m_steps.clear();
    m_referenced.clear();
    // Objects among the inputs come first in the list. Those set after compiling are not added.
    for (const FormulaValue& input : inputs)
        if (input.kind == ObjectReference) addReferenced(input.object);
    m_text = std::string(text);
    if (listing) listing->clear();
    bool ok = false;
    try {
        FormulaA2LCompiler compiler(*this, context, reporter, listing, versions);
        ok = compiler.run(m_text);
    } catch (...) {  // rethrown without a half-compiled program
        // The steps were already cleared above, so evaluate() gives NaN after an exception.
        m_instructions.clear();
        throw;
    }
    // A failed formula may have left part of a program; with the list emptied, lower() makes no
    // steps.
    if (!ok) m_instructions.clear();
    lower();
    return ok;
}

// Returns a reference to the value itself or into inputs, so it holds only until either is
// changed.
const FormulaValue& FormulaA2LVM::resolveInput(const FormulaValue& value) const {
    const FormulaValue* v = &value;
    // Inputs may name inputs; a chain longer than the list is a cycle.
    for (std::size_t hops = 0; v->kind == InputVariable; ++hops) {
        // With two inputs naming each other the limit is passed after three hops and the exception
        // ends the loop.
        if (v->index >= inputs.size() || hops > inputs.size())
            throw FormulaA2LVMException("Input variable index out of range");
        v = &inputs[static_cast<std::size_t>(v->index)];
    }
    return *v;
}

// Gives the physical value, not the raw one. A value that is neither number nor object counts as
// 0, such as what arg() leaves for an index out of range.
double FormulaA2LVM::valueOf(const FormulaValue& value) const {
    const FormulaValue& v = resolveInput(value);
    if (v.kind == Number) return v.number;
    if (v.kind == ObjectReference) {
        if (!v.object) throw FormulaA2LVMException("Object reference is null");
        return currentObjectValue(*v.object, false, m_context);
    }
    return 0.0;
}

// For functions that need the object itself; a number in its place is an error and not converted.
MetaObject* FormulaA2LVM::objectOf(const FormulaValue& value) const {
    const FormulaValue& v = resolveInput(value);
    if (v.kind != ObjectReference || !v.object) throw FormulaA2LVMException("Object reference is null");
    return v.object;
}

FormulaValue& FormulaA2LVM::top() {
    // Only the lower end is checked; m_depth is set by the Call step before each function.
    if (m_depth == 0) throw FormulaA2LVMException("Expected value");
    return m_stack[m_depth - 1];
}

void FormulaA2LVM::pop() {
    if (m_depth == 0) throw FormulaA2LVMException("Expected value");
    --m_depth;
}

namespace {

// The operators other than the logical ones, on their operands' numbers.
double binaryResult(int kind, double a, double b) {
    switch (kind) {
    case Plus: return a + b;
    case Minus: return a - b;
    case Star: return a * b;
    case Slash: return a / b;
    // The result has the sign of the first operand: -7 % 3 is -1.
    case Percent: return std::fmod(a, b);
    case LtOp: return a < b;
    case LeOp: return a <= b;
    case GtOp: return a > b;
    case GeOp: return a >= b;
    case EqOp: return a == b;
    case NeOp: return a != b;
    case And: return static_cast<double>(truncate64(a) & truncate64(b));
    case Xor: return static_cast<double>(truncate64(a) ^ truncate64(b));
    case BitOr: return static_cast<double>(truncate64(a) | truncate64(b));
    case ShiftLeft:
    case ShiftRight: {
        const int64_t value = truncate64(a);
        // Only the low eight bits count: a shift by 256 moves nothing, and one by -1 becomes 255.
        const unsigned shift = static_cast<unsigned>(truncate64(b)) & 0xFFu;
        // Shifted as unsigned, because the overflow of a signed left shift is undefined in older
        // standards. A shift of 64 or more would be undefined too, so it is answered separately.
        if (kind == ShiftLeft)
            return shift >= 64 ? 0.0 : static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(value) << shift));
        // Keeps the sign: -8 >> 1 is -4, and a shift of 64 or more gives -1 for negative values
        // and 0 for others.
        return static_cast<double>(shift >= 64 ? (value < 0 ? -1 : 0) : value >> shift);
    }
    default: return 0.0;
    }
}

// Thrown when lower() meets a program that does not fit together; a faulty formula is reported by
// the compiler instead.
[[noreturn]] void malformedProgram() { throw std::logic_error("Malformed formula program"); }

}  // namespace

// The register form: the stack program's places become registers, and a
// pushed constant, input or object becomes a register of its own that the
// step popping it reads, exactly where the stack program read it: inputs and
// objects give their number only when an operator needs it ("0 && X9" never
// reads X9). Before a jump, and where paths meet, every place is stored in
// its register, so that all paths into a step leave the same layout.
void FormulaA2LVM::lower() {
    m_steps.clear();
    m_numberSteps.clear();
    m_stack.clear();
    m_inputRegisters.clear();
    const std::size_t count = m_instructions.size();
    if (count == 0) return;
    // The registers past the places, numbered from kPool until the places
    // are counted.
    constexpr uint32_t kPool = 0x80000000u;
    // Whether a register surely holds a number where it is read.
    enum Sure : uint8_t { Never, WhenInputsAreNumbers, Always };
    // Where a value lies and how sure it is to be a number. The register is either the entry's own
    // place or one in the pool, never the place of another entry.
    struct Entry {
        uint32_t reg;
        Sure sure;
    };
    std::vector<FormulaValue> pool;
    std::vector<Entry> stack;  // the register of each place's value
    std::size_t deepest = 0;
    // One entry more than there are instructions, for jumps to the end of the program.
    std::vector<std::size_t> stepOf(count + 1, 0);
    std::unordered_map<std::size_t, std::vector<Entry>> entries;  // the layout at a jump's target
    std::vector<std::pair<std::size_t, std::size_t>> jumps;      // step, target instruction
    // Per arithmetic step: how sure each operand is.
    std::vector<std::pair<std::size_t, std::pair<Sure, Sure>>> arithmetic;
    // The returned reference holds only until the next emit(), which may move the steps.
    auto emit = [this](Step::Code code, int32_t kind, std::size_t slot) -> Step& {
        Step& step = m_steps.emplace_back();
        step.code = code;
        step.kind = kind;
        step.slot = static_cast<uint32_t>(slot);
        return step;
    };
    // Copies pool values into their places from the given place up. No store can destroy the
    // source of a later one, since an entry outside its own place lies in the pool.
    auto settle = [&](std::size_t from) {
        for (std::size_t place = from; place < stack.size(); ++place) {
            if (stack[place].reg == place) continue;
            emit(Step::Store, 0, place).a = stack[place].reg;
            stack[place].reg = static_cast<uint32_t>(place);
        }
    };
    // Both layouts have every place in its register.
    auto merge = [](std::vector<Entry>& into, const std::vector<Entry>& other) {
        // A value is only as sure as on its least sure path, hence the minimum.
        if (into.size() != other.size()) malformedProgram();
        for (std::size_t i = 0; i < into.size(); ++i) into[i].sure = std::min(into[i].sure, other[i].sure);
    };
    auto pop = [&] {
        if (stack.empty()) malformedProgram();
        const Entry e = stack.back();
        stack.pop_back();
        return e;
    };
    // The place the next pushed value will take, so operators ask for it after popping their
    // operands.
    auto place = [&] { return static_cast<uint32_t>(stack.size()); };
    // Whether the instruction can be reached from the one before it; false after a Jump until a
    // target is met.
    bool live = true;
    for (std::size_t pc = 0; pc <= count; ++pc) {
        if (const auto it = entries.find(pc); it != entries.end()) {
            if (live) {
                // These stores belong to the path that falls in from above. They are written
                // before stepOf is taken below, so paths that jump here skip them.
                settle(0);
                merge(it->second, stack);
            }
            // After a Jump, stack still describes the branch just ended; the layout saved at the
            // jump replaces it.
            stack = std::move(it->second);
            entries.erase(it);
            live = true;
        }
        stepOf[pc] = m_steps.size();
        if (pc == count || !live) continue;  // past the end, or after a jump and no target
        const FormulaValue& in = m_instructions[pc];
        auto jumpTo = [&](Step& step) {
            // Only forward jumps are allowed. That makes every evaluation end, and it ensures that
            // the target's layout is stored before the loop gets there.
            if (in.index <= pc || in.index > count) malformedProgram();
            jumps.emplace_back(static_cast<std::size_t>(&step - m_steps.data()), static_cast<std::size_t>(in.index));
            // Several jumps may share a target, as both Jumps of "a ? 1 : b ? 2 : 3" do; their
            // layouts are then merged.
            const auto [it, added] = entries.try_emplace(static_cast<std::size_t>(in.index), stack);
            if (!added) merge(it->second, stack);
        };
        switch (in.kind) {
        case Number:
        case InputVariable:
        case ObjectReference: {
            Entry e{kPool + static_cast<uint32_t>(pool.size()),
                    in.kind == Number ? Always : in.kind == InputVariable ? WhenInputsAreNumbers : Never};
            bool known = false;
            // All mentions of an input share one register, so "X * X" has evaluate() fill it only
            // once.
            if (in.kind == InputVariable) {
                for (const auto& [slot, index] : m_inputRegisters)
                    if (index == in.index) {
                        e.reg = slot;
                        known = true;
                    }
                if (!known) m_inputRegisters.emplace_back(e.reg, in.index);
            }
            if (!known) pool.push_back(in);
            stack.push_back(e);
            deepest = std::max(deepest, stack.size());
            break;
        }
        case Negate:
        case LogicalNot: {
            const Entry a = pop();
            emit(Step::Unary, in.kind, place()).a = a.reg;
            stack.push_back({place(), Always});
            break;
        }
        case FunctionCall: {
            const int32_t n = in.call.argumentCount;
            if (n < 1 || static_cast<std::size_t>(n) > stack.size() || in.call.function < 0 || in.call.function > 24)
                malformedProgram();
            // The function reads its arguments from the places, as the stack
            // program's did.
            const std::size_t first = stack.size() - static_cast<std::size_t>(n);
            // Functions overwrite their first argument with the result. Were it still in the pool,
            // a constant would be lost for the next evaluation.
            settle(first);
            // The target field carries the argument count here, and the result ends up in the
            // first argument's place.
            emit(Step::Call, in.call.function, first).target = static_cast<uint32_t>(n);
            stack.resize(first);
            stack.push_back({place(), in.call.function == 23 ? Never : Always});  // arg() gives the input as it is
            break;
        }
        case JumpIfZero: {
            // The condition is popped before settling and needs no store: its register is in the
            // pool or above the places being written.
            const Entry condition = pop();
            settle(0);
            Step& step = emit(Step::JumpIfZero, 0, 0);
            step.a = condition.reg;
            jumpTo(step);
            break;
        }
        case Jump: {
            settle(0);
            jumpTo(emit(Step::Jump, 0, 0));
            live = false;
            break;
        }
        default: {
            // The binary operators are the kinds from ShiftRight to BitOr; any other kind gets no
            // step.
            if (in.kind < ShiftRight || in.kind > BitOr) break;
            // The second operand was pushed last, so it comes off first.
            const Entry b = pop();
            const Entry a = pop();
            const Step::Code code = in.kind == Plus    ? Step::Add
                                    : in.kind == Minus ? Step::Subtract
                                    : in.kind == Star  ? Step::Multiply
                                    : in.kind == Slash ? Step::Divide
                                                       : Step::Binary;
            // Has to precede the emit() below, because the current size is then the index of the
            // step.
            if (code != Step::Binary) arithmetic.push_back({m_steps.size(), {a.sure, b.sure}});
            Step& step = emit(code, in.kind, place());
            step.a = a.reg;
            step.b = b.reg;
            stack.push_back({place(), Always});
            break;
        }
        }
    }
    // Every target lies between its jump and the end, so all layouts must have been used by now.
    if (!entries.empty()) malformedProgram();
    Step& result = emit(Step::Result, 0, 0);
    if (stack.empty()) {
        result.a = kPool + static_cast<uint32_t>(pool.size());
        pool.push_back(FormulaValue::makeNumber(kNaN));
    } else {
        result.a = stack.back().reg;
    }
    // The pool follows the places.
    const auto registerOf = [&](uint32_t r) { return r >= kPool ? r - kPool + static_cast<uint32_t>(deepest) : r; };
    for (Step& step : m_steps) {
        step.a = registerOf(step.a);
        step.b = registerOf(step.b);
    }
    for (auto& input : m_inputRegisters) input.first = registerOf(input.first);
    // Done last because a forward jump is written before its target has a step. For "X ? 5 : 6"
    // the steps are 0: JumpIfZero to 3, 1: Store 5, 2: Jump to 4, 3: Store 6, 4: Result.
    for (const auto& [step, target] : jumps) m_steps[step].target = static_cast<uint32_t>(stepOf[target]);
    // Copied once registers and targets are final; from here the two lists differ only in the
    // codes of their arithmetic steps.
    m_numberSteps = m_steps;
    for (const auto& [step, sure] : arithmetic) {
        // Named in the capture: clang before 16 cannot capture a structured binding.
        const auto flags = [&s = sure](Sure least) { return (s.first >= least ? 1 : 0) + (s.second >= least ? 2 : 0); };
        // The code grows by 1 if the first operand is surely a number and by 2 if the second is.
        // "X + 2" becomes Add + 2 here and Add + 3 in m_numberSteps. The three codes after each
        // arithmetic one must stay free for this.
        m_steps[step].code = static_cast<Step::Code>(m_steps[step].code + flags(Always));
        m_numberSteps[step].code = static_cast<Step::Code>(m_numberSteps[step].code + flags(WhenInputsAreNumbers));
    }
    // Places first, then the pool, matching registerOf(). Steps write only to places, so constants
    // last from one evaluation to the next.
    m_stack.assign(deepest, FormulaValue());
    m_stack.insert(m_stack.end(), pool.begin(), pool.end());
}

double FormulaA2LVM::evaluate() {
    if (m_steps.empty()) return kNaN;
    // Holds for the whole run because nothing resizes m_stack during it.
    FormulaValue* const registers = m_stack.data();
    // An input that is a number is read once; any other stays the reference
    // the stack program pushed, resolved where a step needs it.
    bool numbers = true;
    for (const auto& [slot, index] : m_inputRegisters) {
        // An index out of range is no error yet; it throws only if a step reads the input.
        if (index < inputs.size() && inputs[static_cast<std::size_t>(index)].kind == Number) {
            registers[slot] = inputs[static_cast<std::size_t>(index)];
        } else {
            registers[slot] = FormulaValue::makeInput(index);
            numbers = false;
        }
    }
    auto number = [this, registers](uint32_t slot) {
        const FormulaValue& v = registers[slot];
        return v.kind == Number ? v.number : valueOf(v);
    };
    auto write = [registers](uint32_t slot, double value) {
        registers[slot].kind = Number;
        registers[slot].number = value;
    };
    // The number steps skip the kind check on inputs, so a single input that is not a number rules
    // them out.
    const Step* const steps = numbers ? m_numberSteps.data() : m_steps.data();
    // An arithmetic step in its four forms: the first operand read first, as
    // the stack program did.
#define CALVIX_FORMULA_ARITHMETIC(code, op)                                  \
    case code: {                                                             \
        const double a = number(step.a);                                     \
        write(step.slot, a op number(step.b));                               \
        break;                                                               \
    }                                                                        \
    case code + 1: {                                                         \
        const double a = registers[step.a].number;                           \
        write(step.slot, a op number(step.b));                               \
        break;                                                               \
    }                                                                        \
    case code + 2: write(step.slot, number(step.a) op registers[step.b].number); break; \
    case code + 3: write(step.slot, registers[step.a].number op registers[step.b].number); break;
    // Has no end test of its own: lower() closes every program with a Result step, which returns.
    for (std::size_t pc = 0;; ++pc) {
        const Step& step = steps[pc];
        switch (static_cast<int32_t>(step.code)) {
        CALVIX_FORMULA_ARITHMETIC(Step::Add, +)
        CALVIX_FORMULA_ARITHMETIC(Step::Subtract, -)
        CALVIX_FORMULA_ARITHMETIC(Step::Multiply, *)
        CALVIX_FORMULA_ARITHMETIC(Step::Divide, /)
        case Step::Binary: {
            double result = 0.0;
            if (step.kind == LogicalAnd) {
                // The second operand is not read when the first decides. Only that read is
                // skipped: a function call inside the second operand has run in an earlier step.
                // NaN differs from 0 and so counts as true.
                result = number(step.a) != 0.0 && number(step.b) != 0.0 ? 1.0 : 0.0;
            } else if (step.kind == LogicalOr) {
                result = number(step.a) != 0.0 || number(step.b) != 0.0 ? 1.0 : 0.0;
            } else {
                // Read in a statement of its own, because the order in which function arguments
                // are evaluated is not fixed and either read may throw.
                const double a = number(step.a);
                result = binaryResult(step.kind, a, number(step.b));
            }
            write(step.slot, result);
            break;
        }
        case Step::Unary: {
            const double a = number(step.a);
            write(step.slot, step.kind == Negate ? -a : a == 0.0 ? 1.0 : 0.0);
            break;
        }
        // Copies the value as it is, so an input or object stays unresolved until something reads
        // it.
        case Step::Store: registers[step.slot] = registers[step.a]; break;
        case Step::Call:
            // Makes the last argument the top of the stack for callFunction().
            m_depth = step.slot + step.target;
            callFunction(step.kind, static_cast<int32_t>(step.target));
            break;
        case Step::JumpIfZero:
            // One less than the target, because the loop adds one. A NaN condition does not equal
            // 0 and takes the first branch.
            if (number(step.a) == 0.0) pc = step.target - 1;
            break;
        case Step::Jump: pc = step.target - 1; break;
        case Step::Result: return number(step.a);
        default: __builtin_unreachable();  // lower() writes no other code
        }
    }
#undef CALVIX_FORMULA_ARITHMETIC
}

void FormulaA2LVM::callFunction(int32_t function, int32_t argumentCount) {
    // interp(object, x, ...): the coordinates lie above the object and come off last to first, so
    // the loop fills the array backwards. The count is at most six, one object and five
    // coordinates.
    if (function == 24) {
        if (argumentCount < 2) throw FormulaA2LVMException("Too few arguments for interp()");
        if (argumentCount > 6) throw FormulaA2LVMException("Too many arguments for interp()");
        double coordinates[5];
        const int n = argumentCount - 1;
        for (int i = n - 1; i >= 0; --i) {
            coordinates[i] = valueOf(top());
            pop();
        }
        FormulaValue& t = top();
        MetaObject* object = objectOf(t);
        t = FormulaValue::makeNumber(interpolateObject(*object, coordinates, n, false, m_context));
        return;
    }
    if (function == 6 || function == 18) {
        // The second argument is on top: for pow(2, 3) b is 3 and a is 2, which gives 8.
        const double b = valueOf(top());
        pop();
        FormulaValue& t = top();
        const double a = valueOf(t);
        t = FormulaValue::makeNumber(function == 6 ? std::atan2(a, b) : std::pow(a, b));
        return;
    }
    // All functions from here on take one argument, which the result replaces.
    if (function < 0 || function > 23) return;
    FormulaValue& t = top();
    switch (function) {
    // hex() reads the raw value of an object; a plain number passes unchanged.
    case 19: {
        const FormulaValue& v = resolveInput(t);
        double result = 0.0;
        if (v.kind == ObjectReference) {
            if (!v.object) throw FormulaA2LVMException("Object reference is null");
            result = currentObjectValue(*v.object, true, m_context);
        } else if (v.kind == Number) {
            result = v.number;
        }
        t = FormulaValue::makeNumber(result);
        return;
    }
    case 20: t = FormulaValue::makeNumber(valueOf(t)); return;
    case 21:
    // min() and max() walk all sites of an object; a plain number passes unchanged.
    case 22: {
        const FormulaValue& v = resolveInput(t);
        double result = 0.0;
        if (v.kind == ObjectReference) {
            if (!v.object) throw FormulaA2LVMException("Object reference is null");
            const MetaObject& object = *v.object;
            const bool wantMax = function == 22;
            vorncom::Var real;
            object.getReal(real, SiteIndex::empty(), nullptr, m_context);
            // The value at the empty site starts the search and is the result when there is
            // nothing to walk.
            result = real.toDouble();
            const int axes = std::min(object.axisCount(m_context), SiteIndex::kMaxAxes);
            int sizes[SiteIndex::kMaxAxes] = {};
            bool walk = axes > 0;
            for (int i = 0; i < axes; ++i) {
                const MetaObject* axis = object.axis(i, m_context);
                sizes[i] = axis ? vorncom::intSites(axis->siteCount(m_context)) : 0;
                // A missing axis or one without sites rules the walk out, since even the first
                // site would not exist.
                if (sizes[i] <= 0) walk = false;
            }
            if (walk) {
                SiteIndex site;
                site.setCount(axes);
                for (int i = 0; i < axes; ++i) site[i] = 0;
                for (;;) {
                    object.getReal(real, site, nullptr, m_context);
                    const double d = real.toDouble();
                    if (wantMax ? d > result : d < result) result = d;
                    // Counts like an odometer with the last axis fastest: sizes 2 and 3 give
                    // (0,0), (0,1), (0,2), (1,0) and so on, six sites in all. The walk ends when
                    // the first axis overflows and i falls below 0.
                    int i = axes - 1;  // the first axis outermost
                    while (i >= 0 && ++site[i] >= static_cast<uint32_t>(sizes[i])) site[i--] = 0;
                    if (i < 0) break;
                }
            }
        } else if (v.kind == Number) {
            result = v.number;
        }
        t = FormulaValue::makeNumber(result);
        return;
    }
    case 23: {
        // arg() counts from 0, so arg(0) is X1. NaN truncates to a negative number and falls into
        // the out-of-range case.
        const int64_t n = truncate64(valueOf(t));
        if (n >= 0 && static_cast<uint64_t>(n) < inputs.size()) {
            // Handed on as it is, so an object remains usable for interp() or max(); this is why
            // lower() does not treat the result as a number.
            t = inputs[static_cast<std::size_t>(n)];
        } else {
            t = FormulaValue();
        }
        return;
    }
    default: break;
    }
    // Plain mathematical functions, with angles in radians. Arguments outside a function's domain,
    // as in sqrt(-1), give NaN and no error.
    const double x = valueOf(t);
    double r = 0.0;
    switch (function) {
    case 0: r = std::sin(x); break;
    case 1: r = std::cos(x); break;
    case 2: r = std::tan(x); break;
    case 3: r = std::asin(x); break;
    case 4: r = std::acos(x); break;
    case 5: r = std::atan(x); break;
    case 7: r = std::sinh(x); break;
    case 8: r = std::cosh(x); break;
    case 9: r = std::tanh(x); break;
    case 10: r = std::asinh(x); break;
    case 11: r = std::acosh(x); break;
    case 12: r = std::atanh(x); break;
    case 13: r = std::exp(x); break;
    case 14: r = std::log(x); break;
    case 15: r = std::log10(x); break;
    case 16: r = std::sqrt(x); break;
    case 17: r = std::fabs(x); break;
    default: break;
    }
    t = FormulaValue::makeNumber(r);
}

// ---- object values ------------------------------------------------------------

double axisPositionOf(const MetaObject* axis, double x, ICalibration* cal) {
    // Finds the fractional index of x among the axis's breakpoints: with 10, 20, 40 and x = 25 it
    // is 1 + 5/20 = 1.25. A missing axis or one with a single breakpoint gives 0.
    if (!axis) return 0.0;
    const int m = vorncom::intSites(axis->siteCount(cal));
    if (m <= 1) return 0.0;
    auto breakpoint = [&](int i) {
        Var v;
        axis->getReal(v, SiteIndex{static_cast<uint32_t>(i)}, nullptr, cal);
        return v.toDouble();
    };
    // The steps up and down are counted to learn the axis's direction, which is needed only when x
    // lies outside all intervals.
    int rising = 0, falling = 0;
    const double b0 = breakpoint(0);
    double c = b0;
    for (int i = 1; i < m; ++i) {
        const double g = breakpoint(i);
        if (g > c) ++rising;
        if (g < c) ++falling;
        // Exact hits come first, so x at repeated breakpoints gives the first of them.
        if (x == c) return i - 1;
        if (x == g) return i;
        // The strict comparisons rule out equal neighbours, so neither division below has a zero
        // divisor.
        if (c < x && x < g) return (i - 1) + (x - c) / (g - c);
        // The same for a falling axis: with 40, 20, 10 and x = 25 the position is 0 + 15/20 =
        // 0.75.
        if (g < x && x < c) return (i - 1) + (c - x) / (c - g);
        c = g;
    }
    // Values outside are held at the nearer end, with no extrapolation. A flat axis counts as
    // rising. NaN fails every comparison and gives the last breakpoint.
    if (falling > rising) return x > b0 ? 0.0 : m - 1;
    return x < b0 ? 0.0 : m - 1;
}

double interpolateObject(const MetaObject& object, const double* coordinates, int count, bool raw,
                         ICalibration* cal) {
    // Multilinear interpolation: each coordinate becomes a position on its axis, and the values at
    // the surrounding corners are added up by weight.
    if (count <= 0) throw std::domain_error("Too few arguments for interp");
    if (count > 5) throw std::domain_error("Too many arguments for interp");
    double position[5] = {};
    uint32_t base[5] = {};
    double fraction[5] = {};
    const int axes = object.axisCount(cal);
    for (int i = 0; i < count; ++i) {
        // A coordinate beyond the object's axes gets no axis, hence position 0.
        const MetaObject* axis = i < axes ? object.axis(i, cal) : nullptr;
        position[i] = axisPositionOf(axis, coordinates[i], cal);
        const double whole = std::trunc(position[i]);
        base[i] = whole > 0 ? static_cast<uint32_t>(whole) : 0;
        fraction[i] = position[i] - whole;
    }
    const int sited = std::min(count, SiteIndex::kMaxAxes);
    double sum = 0.0;
    // Each bit of corner chooses the lower or upper neighbour on one axis, so two coordinates give
    // four corners. At positions 1.25 and 0.5 the site (1, 0) weighs 0.75 * 0.5 = 0.375, and the
    // four weights add up to 1.
    for (uint32_t corner = 0; corner < (1u << count); ++corner) {
        double weight = 1.0;
        for (int i = 0; i < count; ++i) weight *= (corner >> i & 1u) ? fraction[i] : 1.0 - fraction[i];
        // Needed for more than speed: at the last breakpoint the fraction is 0, and the upper
        // neighbour would be a site that does not exist.
        if (weight == 0.0) continue;  // includes corners past the last breakpoint
        SiteIndex site;
        site.setCount(sited);
        for (int i = 0; i < sited; ++i) site[i] = base[i] + ((corner >> i) & 1u);
        double value = 0.0;
        // Raw values are weighted as they are, not converted after the sum; the two differ when
        // the conversion is not linear.
        if (raw) {
            value = object.getRaw(site, nullptr, cal).toDouble();
        } else {
            Var real;
            object.getReal(real, site, nullptr, cal);
            value = real.toDouble();
        }
        sum += weight * value;
    }
    return sum;
}

double currentObjectValue(const MetaObject& object, bool raw, ICalibration* cal) {
    // The working value of an object: a plain value is read directly, while a table or map is
    // interpolated at the current values of its axes.
    const int axes = object.axisCount(cal);
    if (axes <= 0) {
        if (raw) return object.getRaw(SiteIndex::empty(), nullptr, cal).toDouble();
        Var real;
        object.getReal(real, SiteIndex::empty(), nullptr, cal);
        return real.toDouble();
    }
    if (axes > 5) throw std::domain_error("Too many arguments for interp");
    double coordinates[5] = {};
    for (int i = 0; i < axes; ++i) {
        if (const MetaObject* axis = object.axis(i, cal)) {
            Var v;
            // Axis values are physical even when the result is raw, because axisPositionOf()
            // compares them with physical breakpoints.
            axis->getReal(v, SiteIndex::empty(), nullptr, cal);
            coordinates[i] = v.toDouble();
        }
    }
    return interpolateObject(object, coordinates, axes, raw, cal);
}

// ---- holder -------------------------------------------------------------------

bool DefinitionFormula::compile(std::string_view text, ICalibration* context, vorn::parsers::Reporter* reporter,
                                FormulaReferenceListing* listing, const DefinitionVersionTexts* versions) {
    // Created on first use and then kept, so compiling again replaces the program in the same
    // machine.
    if (!m_machine) m_machine = std::make_unique<FormulaA2LVM>();
    return m_machine->compile(context, text, reporter, listing, versions);
}

// Without an earlier compile() the result is NaN, the same as for a machine without steps.
double DefinitionFormula::evaluate() { return m_machine ? m_machine->evaluate() : kNaN; }

unsigned DefinitionFormula::referencedObjectCount() const {
    return m_machine ? static_cast<unsigned>(m_machine->referencedObjects().size()) : 0u;
}

MetaObject* DefinitionFormula::referencedObject(unsigned index) const {
    // An index past the end gives null, as does a formula that was never compiled.
    if (!m_machine || index >= m_machine->referencedObjects().size()) return nullptr;
    return m_machine->referencedObjects()[index];
}

}  // namespace vorncom
