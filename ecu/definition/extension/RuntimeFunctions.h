#pragma once
// Runtime functions: the function descriptions of a definition's extension
// bound to a calibration. Each watches its enabling rule (a definition
// formula, or one option) against the calibration's values; update() then
// disables the definition objects of disabled functions, and of the
// functions they use, and enables again what no rule disables any more.

#include "ecu/definition/extension/DefinitionFormula.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/parsers/ListReporter.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorncom {

class ICalibration;
class MetaObject;
class RuntimeFunctions;

// Compiles an enabling rule against a calibration, evaluates it, and again
// whenever the calibration changes memory of an object the rule reads;
// tells its callback when the verdict (result not 0) changes. A rule whose
// evaluation fails keeps its last verdict.
class EnablerFormula : public vorn::GuardedObject {
public:
    explicit EnablerFormula(ICalibration* calibration);
    ~EnablerFormula() override;
    EnablerFormula(const EnablerFormula&) = delete;
    EnablerFormula& operator=(const EnablerFormula&) = delete;

    void setCallback(std::function<void(bool)> callback) { m_callback = std::move(callback); }
    // Compiles and evaluates once; false when the text did not compile. The
    // compile messages are kept in messages().
    bool setText(const std::string& text);
    bool verdict() const { return m_verdict; }
    const std::vector<vorn::parsers::ErrorRecord>& messages() const { return m_messages.records(); }
    // Evaluates again and reports a changed verdict.
    void reevaluate();

private:
    void onChanged(const std::vector<ChangeDetail>& changes);

    vorn::GuardedPtr<ICalibration> m_calibration;
    DefinitionFormula m_formula;
    vorn::parsers::ListReporter m_messages;
    std::function<void(bool)> m_callback;
    bool m_verdict = true;
};

class RuntimeFunction {
public:
    RuntimeFunction(RuntimeFunctions* owner, std::shared_ptr<const EcuDefExtension::Function> function,
                    ICalibration* calibration, vorn::parsers::Reporter* reporter);
    RuntimeFunction(const RuntimeFunction&) = delete;
    RuntimeFunction& operator=(const RuntimeFunction&) = delete;

    void setEnabled(bool value);

    const EcuDefExtension::Function& function() const { return *m_function; }
    bool hasEnabler() const { return m_enabler != nullptr; }

    std::vector<std::weak_ptr<RuntimeFunction>> calls;
    std::vector<std::weak_ptr<RuntimeFunction>> children;
    std::vector<vorn::GuardedPtr<MetaObject>> outputs, inputs, locals, channels;
    std::vector<vorn::GuardedPtr<MetaObject>> dependencies;
    std::vector<vorn::GuardedPtr<MetaObject>> controlledObjects;
    bool enabled = true;
    bool effectiveEnabled = true;
    bool controlled = false;

private:
    void resolve(ICalibration* calibration);

    RuntimeFunctions* m_owner;
    std::shared_ptr<const EcuDefExtension::Function> m_function;
    std::unique_ptr<EnablerFormula> m_enabler;
};

class RuntimeFunctions {
public:
    RuntimeFunctions(ICalibration* calibration, const EcuDefExtension& extension, vorn::parsers::Reporter* reporter);
    // Enables again every object this set disabled that still exists.
    ~RuntimeFunctions();
    RuntimeFunctions(const RuntimeFunctions&) = delete;
    RuntimeFunctions& operator=(const RuntimeFunctions&) = delete;

    // Applies the current verdicts; one record per object whose enabled
    // flag changed goes to changes. Whether any flag changed.
    bool update(std::vector<ChangeDetail>* changes = nullptr);
    void markDirty() { m_dirty = true; }
    bool isDirty() const { return m_dirty; }

    std::shared_ptr<RuntimeFunction> find(const std::string& id) const;
    const std::vector<std::shared_ptr<RuntimeFunction>>& roots() const { return m_roots; }
    std::size_t size() const { return m_functions.size(); }

private:
    void propagate();

    vorn::GuardedPtr<ICalibration> m_calibration;
    std::unordered_map<std::string, std::shared_ptr<RuntimeFunction>> m_functions;
    std::vector<std::string> m_order;  // ids in the order they were made
    std::vector<std::shared_ptr<RuntimeFunction>> m_roots;
    std::unordered_set<MetaObject*> m_toDisable, m_toEnable;
    std::vector<vorn::GuardedPtr<MetaObject>> m_disabledObjects;
    bool m_dirty = true;
};

}  // namespace vorncom
