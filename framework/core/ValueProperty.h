#pragma once
// Properties that hold their value: TPropertyBase keeps the name, label and
// help and can follow a master property of its type until it gets a value of
// its own; ValueProperty stores the value and uses a policy
// (PropertyPolicy.h) for its text and editor.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <vector>

namespace vorn {

template <class T>
class TPropertyBase : public Property {
public:
    TPropertyBase(const String& name, const String& label, const String& help)
        : m_name(name), m_label(label), m_help(help.isEmpty() ? label : help) {}
    ~TPropertyBase() override {
        // Neither side may keep pointing at a property that is gone.
        setMaster(nullptr);
        for (TPropertyBase* slave : m_slaves) {
            valueChanged.disconnect(slave);
            slave->m_master = nullptr;
        }
    }

    const String& name() const override { return m_name; }
    const String& label() const override { return m_label; }
    const String& helpText() const override { return m_help; }

    bool isDefault() const override { return m_inherited; }
    bool isInherited() const override { return m_master && m_inherited; }
    bool hasMaster() const override { return m_master != nullptr; }
    void setInherited(bool inherited) override {
        if (inherited == m_inherited) return;
        m_inherited = inherited;
        notifyChanged();
    }
    void notifyChanged() override {
        GuardedPtr<Property> alive(this);
        valueChanged(value());
        if (alive) notifyListeners();
    }
    bool isExpired() const override { return m_expired; }
    void expire() override { m_expired = true; }

    // The master's value while inheriting, else the own value.
    virtual const T& value() const { return isInherited() ? m_master->value() : ownValue(); }
    virtual const T& ownValue() const = 0;
    virtual void setOwnValue(const T& value) = 0;
    // Does not announce the new effective value.
    virtual void setMaster(TPropertyBase* master) {
        if (master == m_master) return;
        if (m_master) {
            auto& slaves = m_master->m_slaves;
            slaves.erase(std::remove(slaves.begin(), slaves.end(), this), slaves.end());
            m_master->valueChanged.disconnect(this);
        }
        m_master = master;
        if (master) {
            master->m_slaves.push_back(this);
            m_inherited = true;
            // A change cascades down a chain of masters.
            master->valueChanged.connect(
                [this] {
                    if (isInherited()) notifyChanged();
                },
                this);
        }
    }
    TPropertyBase* master() const { return m_master; }
    const std::vector<TPropertyBase*>& slaves() const { return m_slaves; }

    Signal<const T&> valueChanged;

private:
    String m_name;
    String m_label;
    String m_help;
    TPropertyBase* m_master = nullptr;
    bool m_inherited = false;
    std::vector<TPropertyBase*> m_slaves;
    bool m_expired = false;
};

// Holds its value; T is what it stores, U what it publishes (usually the same).
template <class T, class U, class Policy>
class ValueProperty : public TPropertyBase<U>, public Policy {
public:
    ValueProperty(const String& name, const String& label, const String& help, const Policy& policy = Policy(),
                  const T& value = T{})
        : TPropertyBase<U>(name, label, help), Policy(policy), m_value(value) {}

    String valueText() const override { return Policy::toText(this->value()); }
    void setValue(const String& text) override {
        U parsed{};
        if (Policy::parseText(text, parsed)) setOwnValue(parsed);
    }
    Variant valueVariant() const override { return Policy::toVariant(this->value()); }
    void setValueVariant(const Variant& variant) override {
        U converted{};
        if (Policy::fromVariant(variant, converted)) setOwnValue(converted);
    }
    wxWindow* createEditor(Model* model, wxWindow* parent) override {
        PropertyEditorRequest request;
        request.property = this;
        request.model = model;
        request.parent = parent;
        request.style = Policy::editorStyle;
        Policy::describeEditor(request);
        return createPropertyEditor(request);
    }
    const U& ownValue() const override { return m_value; }
    void setOwnValue(const U& value) override {
        if (this->isExpired() || Policy::sameValue(value, U(m_value))) return;
        m_value = value;
        if (!this->isInherited()) this->notifyChanged();
    }

private:
    T m_value;
};

}  // namespace vorn
