// Compiles arbitrary bytes as a definition formula against a small
// definition with system constants, and evaluates it twice. A failed
// compilation must leave no program (evaluation gives not-a-number); a
// compiled one must give the same result twice; evaluation may throw only
// the machine's own errors and domain errors.

#include "ecu/definition/extension/DefinitionFormula.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/services/parsers/ListReporter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Compiles each input against one definition and one calibration, which are built on the first
// call and kept for later ones. The definition holds an option, a map and a channel, and the
// calibration answers system constants from a map of formula texts. Compiling and evaluating share
// one formula object, whose machine gets its input value between the two steps. A broken
// expectation traps through check, which libFuzzer reports as a crash.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

class FuzzValue : public vorncom::ComType {
public:
    FuzzValue(vorncom::Vyn* vyn, const wchar_t* name, int kind) : ComType(vyn, vorn::String(name), {0x1000, 1, 0}), m_kind(kind) {}
    MetaObject* clone() const override { return new FuzzValue(*this); }
    int objectId() const override { return m_kind; }

private:
    int m_kind;
};

class ConstantsCalibration : public vorncom::NullCalibration {
public:
    using NullCalibration::NullCalibration;
    // Gives a pointer into the map, or null for an unknown name. The pointer holds as long as the
    // entry exists, since std::map does not move its nodes.
    const vorn::String* systemConstant(const vorn::String& name) const override {
        const auto it = constants.find(name);
        return it == constants.end() ? nullptr : &it->second;
    }
    std::map<vorn::String, vorn::String> constants;
};

// NaN differs from itself under ==, so two NaN results need the extra test to count as equal.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn = [] {
        auto* v = new vorncom::Vyn;
        v->listOfKind(vorncom::kObjOption)->append(new FuzzValue(v, L"O", vorncom::kObjOption));
        v->listOfKind(vorncom::kObjMap)->append(new FuzzValue(v, L"M", vorncom::kObjMap));
        v->listOfKind(vorncom::kObjChannel)->append(new FuzzValue(v, L"C", vorncom::kObjChannel));
        return v;
    }();
    static vorn::RefCountedGuardedPtr<ConstantsCalibration> cal = [] {
        auto* c = new ConstantsCalibration(vyn.get());
        // A names B, which reads option O: were O 3, B would be 6 and A 7. S names itself, so a
        // formula that uses it confronts the compiler with a cycle.
        c->constants[vorn::String("A")] = vorn::String("1 + sysc(B)");
        c->constants[vorn::String("B")] = vorn::String("option('O') * 2");
        c->constants[vorn::String("S")] = vorn::String("sysc(S)");
        return c;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    vorn::parsers::ListReporter reporter;
    vorncom::DefinitionFormula formula;
    vorncom::FormulaReferenceListing listing;
    const vorncom::DefinitionVersionTexts versions{"3.10", "3.10", "E"};
    const bool ok = formula.compile(text, cal.get(), &reporter, &listing, &versions);
    check(ok == formula.isCompiled());
    if (!ok) {
        // A refusal must also have reached the reporter as an error.
        check(!reporter.ok());
        check(std::isnan(formula.evaluate()));
        return 0;
    }
    // Set once, before the first evaluation; the second one runs on whatever the first left in the
    // machine.
    formula.machine()->inputs = {vorncom::FormulaValue::makeNumber(2.5)};
    double first = 0, second = 0;
    bool threw = false;
    try {
        first = formula.evaluate();
    } catch (const vorncom::FormulaA2LVMException&) {
        threw = true;
    } catch (const std::domain_error&) {
        threw = true;
    }
    if (threw) return 0;
    // Runs outside the try: once the first evaluation has passed without throwing, an exception
    // here escapes and counts as a failure.
    second = formula.evaluate();
    check(same(first, second));
    return 0;
}
