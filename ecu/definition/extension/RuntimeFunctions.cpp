#include "ecu/definition/extension/RuntimeFunctions.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/services/parsers/ParserText.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace vorncom {

// ---- enabler ----------------------------------------------------------------------

EnablerFormula::EnablerFormula(ICalibration* calibration) : m_calibration(calibration) {
    if (calibration)
        calibration->dataChanged.connect([this](const std::vector<ChangeDetail>& c) { onChanged(c); }, this);
}

EnablerFormula::~EnablerFormula() {
    if (ICalibration* cal = m_calibration.get()) cal->dataChanged.disconnect(this);
}

bool EnablerFormula::setText(const std::string& text) {
    m_messages.clear();
    if (!m_formula.compile(text, m_calibration.get(), &m_messages)) return false;
    reevaluate();
    return true;
}

void EnablerFormula::reevaluate() {
    if (!m_formula.isCompiled()) return;
    bool verdict = m_verdict;
    try {
        verdict = m_formula.evaluate() != 0.0;  // not-a-number counts as true
    } catch (const std::exception&) {
        return;
    }
    if (verdict == m_verdict) return;
    m_verdict = verdict;
    if (m_callback) m_callback(verdict);
}

void EnablerFormula::onChanged(const std::vector<ChangeDetail>& changes) {
    for (unsigned i = 0; i < m_formula.referencedObjectCount(); ++i) {
        const MetaObject* object = m_formula.referencedObject(i);
        if (object && (changes.empty() || dataRefOverlapsAny(*object, changes))) {
            reevaluate();
            return;
        }
    }
}

// ---- one function -----------------------------------------------------------------

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

RuntimeFunction::RuntimeFunction(RuntimeFunctions* owner, std::shared_ptr<const EcuDefExtension::Function> function,
                                 ICalibration* calibration, vorn::parsers::Reporter* reporter)
    : m_owner(owner), m_function(std::move(function)) {
    const EcuDefExtension::EnableIf& rule = m_function->enableIf;
    std::string text;
    bool fromOption = false;
    if (!rule.expr.text.empty()) {
        text = rule.expr.text;
    } else if (!rule.option.empty()) {
        text = "option('" + rule.option + "')";
        fromOption = true;
    }
    if (!text.empty()) {
        m_enabler = std::make_unique<EnablerFormula>(calibration);
        m_enabler->setCallback([this](bool value) { setEnabled(value); });
        m_enabler->setText(text);
        if (reporter) {
            // Messages move to where the rule stands in its extension file.
            const vorn::parsers::SourceLocation& at = rule.expr.location;
            for (vorn::parsers::ErrorRecord record : m_enabler->messages()) {
                if (fromOption) {
                    record.location = at;
                } else {
                    vorn::parsers::SourceLocation moved = record.location;
                    moved.name = at.name;
                    if (record.location.line <= 1) {
                        moved.line = at.line;
                        moved.column = record.location.column + at.column;
                    } else {
                        moved.line = record.location.line + at.line - 1;
                    }
                    moved.offset = record.location.offset + at.offset;
                    record.location = moved;
                }
                reporter->report(record);
            }
        }
    }
    resolve(calibration);
}

void RuntimeFunction::setEnabled(bool value) {
    if (value == enabled) return;
    enabled = value;
    if (m_owner) m_owner->markDirty();
}

void RuntimeFunction::resolve(ICalibration* calibration) {
    Vyn* vyn = calibration ? calibration->vyn() : nullptr;
    if (!vyn) return;
    auto find = [&](int kind, const std::string& name) -> MetaObject* {
        return vyn->findObject(kind, vorn::parsers::utf8ToString(name));
    };
    const EcuDefExtension::Function& f = *m_function;
    for (const std::string& n : f.outputs)
        if (MetaObject* o = find(kObjChannel, n)) outputs.emplace_back(o);
    for (const std::string& n : f.inputs)
        if (MetaObject* o = find(kObjChannel, n)) inputs.emplace_back(o);
    for (const std::string& n : f.locals)
        if (MetaObject* o = find(kObjChannel, n)) {
            locals.emplace_back(o);
            channels.emplace_back(o);
            dependencies.emplace_back(o);
        }
    for (const std::string& n : f.channels)
        if (MetaObject* o = find(kObjChannel, n)) {
            channels.emplace_back(o);
            dependencies.emplace_back(o);
        }
    for (const std::string& n : f.options)
        if (MetaObject* o = find(kObjOption, n)) dependencies.emplace_back(o);
    for (const std::string& n : f.maps)
        if (MetaObject* o = find(kObjMap, n)) dependencies.emplace_back(o);
    for (const std::string& n : f.tables)
        if (MetaObject* o = find(kObjTable, n)) dependencies.emplace_back(o);
    for (const std::string& n : f.objects) {
        if (MetaObject* o = find(kObjChannel, n)) {
            channels.emplace_back(o);
            dependencies.emplace_back(o);
        }
        for (int kind : {kObjOption, kObjMap, kObjTable})
            if (MetaObject* o = find(kind, n)) dependencies.emplace_back(o);
    }
    std::set<const MetaObject*> excluded;
    const EcuDefExtension::ExcludeLists& ex = f.enableIf.exclude;
    auto exclude = [&](const std::vector<std::string>& names, std::initializer_list<int> kinds) {
        for (const std::string& n : names)
            for (int kind : kinds)
                if (MetaObject* o = find(kind, n)) excluded.insert(o);
    };
    exclude(ex.options, {kObjOption});
    exclude(ex.channels, {kObjChannel});
    exclude(ex.tables, {kObjTable});
    exclude(ex.maps, {kObjMap});
    exclude(ex.objects, {kObjChannel, kObjOption, kObjMap, kObjTable});
    for (const vorn::GuardedPtr<MetaObject>& d : dependencies)
        if (!excluded.count(d.get())) controlledObjects.push_back(d);
}

// ---- the set --------------------------------------------------------------------------

RuntimeFunctions::RuntimeFunctions(ICalibration* calibration, const EcuDefExtension& extension,
                                   vorn::parsers::Reporter* reporter)
    : m_calibration(calibration) {
    for (const std::shared_ptr<EcuDefExtension::Function>& f : extension.allFunctions) {
        auto made = std::make_shared<RuntimeFunction>(this, f, calibration, reporter);
        auto [it, inserted] = m_functions.try_emplace(f->id, made);
        if (inserted)
            m_order.push_back(f->id);
        else
            it->second = made;  // a later function of the same id replaces the earlier one
    }
    std::unordered_set<const RuntimeFunction*> called;
    for (const std::string& id : m_order) {
        RuntimeFunction& r = *m_functions[id];
        const EcuDefExtension::Function& f = r.function();
        for (const std::string& name : f.functions) {
            const auto it = m_functions.find(name);
            if (it == m_functions.end()) continue;
            r.calls.push_back(it->second);
            if (!contains(f.enableIf.exclude.functions, name)) r.children.push_back(it->second);
            called.insert(it->second.get());
        }
    }
    for (const std::string& id : m_order)
        if (!called.count(m_functions[id].get())) m_roots.push_back(m_functions[id]);
}

RuntimeFunctions::~RuntimeFunctions() {
    m_roots.clear();
    m_functions.clear();
    for (const vorn::GuardedPtr<MetaObject>& o : m_disabledObjects)
        if (MetaObject* object = o.get()) object->setEnabled(true);
}

std::shared_ptr<RuntimeFunction> RuntimeFunctions::find(const std::string& id) const {
    const auto it = m_functions.find(id);
    return it == m_functions.end() ? nullptr : it->second;
}

void RuntimeFunctions::propagate() {
    for (const auto& [id, f] : m_functions) f->effectiveEnabled = true;
    // Explicit stack: a chain of functions in a file may be long. A function
    // on the current path is not entered again (cycles end), and one already
    // walked with the same inherited values is not walked again (shared
    // sub-functions stay linear instead of exponential).
    struct Frame {
        RuntimeFunction* function;
        std::size_t child;
    };
    std::set<std::tuple<const RuntimeFunction*, bool, bool>> walked;
    std::unordered_set<const RuntimeFunction*> onPath;
    for (const std::shared_ptr<RuntimeFunction>& root : m_roots) {
        std::vector<Frame> stack;
        auto enter = [&](RuntimeFunction* f, bool parentEnabled, bool parentControlled) {
            if (onPath.count(f) || !walked.emplace(f, parentEnabled, parentControlled).second) return;
            f->effectiveEnabled = parentEnabled && f->enabled;
            f->controlled = f->hasEnabler() || parentControlled;
            onPath.insert(f);
            stack.push_back({f, 0});
        };
        enter(root.get(), true, false);
        while (!stack.empty()) {
            Frame& top = stack.back();
            RuntimeFunction* f = top.function;
            if (top.child >= f->children.size()) {
                onPath.erase(f);
                stack.pop_back();
                continue;
            }
            std::shared_ptr<RuntimeFunction> child = f->children[top.child++].lock();
            if (child) enter(child.get(), f->effectiveEnabled, f->controlled);
        }
    }
}

bool RuntimeFunctions::update(std::vector<ChangeDetail>* changes) {
    if (!m_dirty) return false;
    propagate();
    m_dirty = false;
    m_toDisable.clear();
    m_toEnable.clear();
    for (const std::string& id : m_order) {
        const RuntimeFunction& f = *m_functions[id];
        if (!f.controlled) continue;
        for (const vorn::GuardedPtr<MetaObject>& o : f.controlledObjects) {
            MetaObject* object = o.get();
            if (!object) continue;
            if (f.effectiveEnabled) {
                m_toDisable.erase(object);
                m_toEnable.insert(object);
            } else if (!m_toEnable.count(object)) {
                m_toDisable.insert(object);
            }
        }
    }
    for (const vorn::GuardedPtr<MetaObject>& o : m_disabledObjects)
        if (MetaObject* object = o.get())
            if (!m_toDisable.count(object) && !m_toEnable.count(object)) m_toEnable.insert(object);
    m_disabledObjects.clear();
    for (MetaObject* object : m_toDisable) m_disabledObjects.emplace_back(object);
    bool changed = false;
    auto apply = [&](MetaObject* object, bool value) {
        object->setEnabled(value);
        changed = true;
        if (changes) changes->emplace_back(object->dataRef());
    };
    for (const vorn::GuardedPtr<MetaObject>& o : m_disabledObjects)
        if (MetaObject* object = o.get(); object && object->isEnabled()) apply(object, false);
    for (MetaObject* object : m_toEnable)
        if (!object->isEnabled()) apply(object, true);
    return changed;
}

}  // namespace vorncom
