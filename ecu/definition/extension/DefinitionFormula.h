#pragma once
// Definition formulas: short C-like expressions of definition texts and
// their extensions (conditions, enabling rules, system constants, pin
// formulas), compiled once against a calibration into a flat stack program
// and evaluated to a double as often as needed. Evaluation allocates only
// when the stack grows beyond its earlier size.

#include "framework/core/Exception.h"
#include "framework/services/parsers/ErrorRecord.h"
#include "framework/services/parsers/FormulaLexer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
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

    double valueOf(const FormulaValue& value) const;
    MetaObject* objectOf(const FormulaValue& value) const;
    const FormulaValue& resolveInput(const FormulaValue& value) const;
    FormulaValue& top();
    void pop();
    void push(const FormulaValue& value);
    void callFunction(int32_t function, int32_t argumentCount);
    void addReferenced(MetaObject* object);

    ICalibration* m_context = nullptr;
    std::vector<FormulaValue> m_instructions;
    std::vector<FormulaValue> m_stack;
    std::size_t m_depth = 0;  // the values in use at the bottom of m_stack
    std::vector<MetaObject*> m_referenced;
    std::size_t m_pc = 0;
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
