#pragma once
// Definition formulas: short C-like expressions of definition texts and
// their extensions (conditions, enabling rules, system constants, pin
// formulas), compiled once against a calibration into a flat stack program
// and evaluated to a double as often as needed. Evaluation runs a register
// form of that program and allocates nothing of its own.

#include "framework/core/Exception.h"
#include "framework/services/parsers/ErrorRecord.h"
#include "framework/services/parsers/FormulaLexer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorncom {

class ICalibration;
class MetaObject;

namespace formula = vorn::parsers::lang_formula_a2l;

// A stack value, an input value and an instruction alike: a kind (a symbol
// of the formula language) and an 8-byte payload.
struct FormulaValue {
    int32_t kind = formula::Undefined;
    union {
        double number;
        uint64_t index;  // InputVariable: the input; JumpIfZero, Jump: the target
        MetaObject* object;
        struct {
            int32_t function;
            int32_t argumentCount;
        } call;
    };

    FormulaValue() : index(0) {}
    static FormulaValue makeNumber(double value) {
        FormulaValue v;
        v.kind = formula::Number;
        v.number = value;
        return v;
    }
    static FormulaValue makeInput(uint64_t index) {
        FormulaValue v;
        v.kind = formula::InputVariable;
        v.index = index;
        return v;
    }
    static FormulaValue makeObject(MetaObject* object) {
        FormulaValue v;
        v.kind = formula::ObjectReference;
        v.object = object;
        return v;
    }
};

// One entry of a compilation's reference listing: kind 0 for an object
// reference, an existence test or a version test, 1 for a system constant.
struct FormulaReference {
    int kind = 0;
    std::string text;
    vorn::parsers::SourceLocation location;
};
using FormulaReferenceListing = std::deque<FormulaReference>;

// The version texts of a definition's identity that version tests read:
// "version" (the identity's version with its fallbacks), "version_raw" (the
// definition's own version text) and the "EPK" key ("version_extension"
// is "." and the raw version, or empty).
struct DefinitionVersionTexts {
    std::string version;
    std::string versionRaw;
    std::string epk;
    std::string versionExtension() const { return versionRaw.empty() ? std::string() : "." + versionRaw; }
};

// Raised by evaluation: "Input variable index out of range", "Object
// reference is null", "Expected value", "Too few arguments for interp()",
// "Too many arguments for interp()".
class FormulaA2LVMException : public vorn::Exception {
public:
    explicit FormulaA2LVMException(const char* text) : vorn::Exception(vorn::String(text)) {}
};

// The built-in function number of a name, or -1; *arguments gets its
// argument count (-1 for interp, which takes 2 to 6).
int builtinFunction(std::string_view name, int* arguments = nullptr);

class FormulaA2LVM {
public:
    // Compiles text against the context; false, with an empty program, when
    // it does not compile. Messages go to the reporter; without one the
    // first error is thrown. Version tests read versions when given (else
    // the empty texts when the context has a definition).
    bool compile(ICalibration* context, std::string_view text, vorn::parsers::Reporter* reporter,
                 FormulaReferenceListing* listing = nullptr, const DefinitionVersionTexts* versions = nullptr);
    // Not-a-number for an empty program.
    double evaluate();

    std::vector<FormulaValue> inputs;

    const std::vector<FormulaValue>& instructions() const { return m_instructions; }
    const std::vector<MetaObject*>& referencedObjects() const { return m_referenced; }
    const std::string& text() const { return m_text; }
    ICalibration* context() const { return m_context; }

private:
    friend class FormulaA2LCompiler;

    // One step of the register form: an operator or function of the stack
    // program with the registers of its operands and the register it writes,
    // or a jump. The registers are the program's stack places, then its
    // constants, inputs and objects, one register each. The four arithmetic
    // codes take four values each: plus 1 when a's register surely holds a
    // number there, plus 2 for b's, so that such a read checks nothing.
    struct Step {
        enum Code : int32_t {
            Add = 0, Subtract = 4, Multiply = 8, Divide = 12,
            Binary = 16, Unary, Store, Call, JumpIfZero, Jump, Result
        };
        Code code = Result;
        int32_t kind = 0;  // Binary, Unary: the operator; Call: the function
        uint32_t slot = 0;  // the register written; Call: the first argument's
        uint32_t target = 0;  // JumpIfZero, Jump: the step; Call: the argument count
        uint32_t a = 0, b = 0;
    };

    // Builds the register form of m_instructions.
    void lower();
    double valueOf(const FormulaValue& value) const;
    MetaObject* objectOf(const FormulaValue& value) const;
    const FormulaValue& resolveInput(const FormulaValue& value) const;
    FormulaValue& top();
    void pop();
    void callFunction(int32_t function, int32_t argumentCount);
    void addReferenced(MetaObject* object);

    ICalibration* m_context = nullptr;
    std::vector<FormulaValue> m_instructions;
    std::vector<Step> m_steps;
    // The same program for when every input it reads is a number.
    std::vector<Step> m_numberSteps;
    // The registers, sized by compilation.
    std::vector<FormulaValue> m_stack;
    // The register of each input the program reads: set from the inputs as
    // each evaluation starts.
    std::vector<std::pair<uint32_t, uint64_t>> m_inputRegisters;
    std::size_t m_depth = 0;  // the places a function call sees in use
    std::vector<MetaObject*> m_referenced;
    std::string m_text;
};

// The current real (or raw) value of an object: interpolated at the current
// values of its axes when it has any.
double currentObjectValue(const MetaObject& object, bool raw, ICalibration* cal);
// The object's value interpolated at the coordinates, one per axis; a
// std::domain_error for no coordinate or more than five.
double interpolateObject(const MetaObject& object, const double* coordinates, int count, bool raw,
                         ICalibration* cal);
// The fractional position of x on the axis object's breakpoints.
double axisPositionOf(const MetaObject* axis, double x, ICalibration* cal);

class DefinitionFormula {
public:
    bool compile(std::string_view text, ICalibration* context, vorn::parsers::Reporter* reporter,
                 FormulaReferenceListing* listing = nullptr, const DefinitionVersionTexts* versions = nullptr);
    double evaluate();
    bool isCompiled() const { return m_machine && !m_machine->instructions().empty(); }
    unsigned referencedObjectCount() const;
    MetaObject* referencedObject(unsigned index) const;
    void reset() { m_machine.reset(); }
    FormulaA2LVM* machine() const { return m_machine.get(); }

private:
    std::unique_ptr<FormulaA2LVM> m_machine;
};

}  // namespace vorncom
