#pragma once
// Properties whose value lives elsewhere: PropertyBase2 holds the
// description and the policy and does the text, variant, editor and archive
// work; Property2 reaches the value through an accessor (PropertyAccessor.h).
// MultiProperty edits the same property of several objects together, and
// PropertyFactory makes the common kinds.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <exception>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vorn {

template <int N>
struct IntToType {
    static constexpr int value = N;
};

template <class Tag, class T, class Policy>
class PropertyBase2;

template <class B>
class MultiProperty;

template <class T, class Policy>
class PropertyBase2<IntToType<1>, T, Policy> : public Property, public Policy {
public:
    using Value = std::remove_cvref_t<T>;
    using PolicyType = Policy;

    PropertyBase2(std::shared_ptr<PropertyDescription> description, const Policy& policy)
        : Policy(policy), m_description(std::move(description)) {}

    const String& name() const override { return m_description->name; }
    const String& label() const override { return m_description->label; }
    const String& helpText() const override { return m_description->help; }
    const std::shared_ptr<PropertyDescription>& description() const { return m_description; }
    const Policy& policy() const { return *this; }

    String valueText() const override { return Policy::toText(value()); }
    void setValue(const String& text) override {
        Value parsed{};
        if (Policy::parseText(text, parsed)) setTypedValue(parsed);
    }
    Variant valueVariant() const override { return Policy::toVariant(value()); }
    void setValueVariant(const Variant& variant) override {
        Value converted{};
        if (Policy::fromVariant(variant, converted)) setTypedValue(converted);
    }

    wxWindow* createEditor(Model* model, wxWindow* parent) override {
        return makeEditor(model, parent, Policy::editorStyle);
    }
    wxWindow* createEditorEx(const PropertyEditorOptions& options) override {
        return makeEditor(options.model, options.parent,
                          options.inCell ? kPropertyEditorBorderNone : kPropertyEditorBorderTheme);
    }

    // A policy that keeps its editor for later requests takes it back
    // instead of letting it be destroyed.
    void destroyEditor(Model* model, wxWindow* editor) override {
        if constexpr (requires(const Policy& p, wxWindow* w) { p.releaseEditor(w); }) {
            if (Policy::releaseEditor(editor)) return;
        }
        Property::destroyEditor(model, editor);
    }

    bool isDefault() const override { return Policy::isDefaultValue(value()); }
    bool givenRange(Variant& lowest, Variant& highest) const override {
        if constexpr (requires(const Policy& p) {
                          p.givenLowest;
                          p.givenHighest;
                      }) {
            using I = std::remove_cvref_t<decltype(Policy::givenLowest)>;
            if (Policy::givenLowest == std::numeric_limits<I>::min() &&
                Policy::givenHighest == std::numeric_limits<I>::max())
                return false;
            lowest = Variant(Policy::givenLowest);
            highest = Variant(Policy::givenHighest);
            return true;
        } else {
            return Property::givenRange(lowest, highest);
        }
    }
    bool needsSaving() const override {
        switch (Policy::saveMode) {
        case PropertyPolicy::SaveNever: return false;
        case PropertyPolicy::SaveAlways: return true;
        default: return !isDefault();
        }
    }
    void notifyChanged() override {
        GuardedPtr<Property> alive(this);
        valueChanged(value());
        if (alive) notifyListeners();
    }
    bool isExpired() const override { return m_expired; }
    void expire() override { m_expired = true; }
    void serialize(Archive& archive) override;

    bool hasSameValue(const Property& other) const override {
        const auto* same = dynamic_cast<const PropertyBase2*>(&other);
        return same && Policy::sameValue(Value(value()), Value(same->value()));
    }
    RCPtr<Property> createMulti(Property* const* properties, int count) override;

    // The typed store that accessors, editors and multi-properties use:
    // nothing for an expired property or an unchanged value.
    void setTypedValue(const Value& v) {
        if (isExpired()) return;
        // A multi-property whose members disagree stores even the first one's value.
        if (hasUniformValue() && Policy::sameValue(v, Value(value()))) return;
        storeAndNotify(v);
    }

    virtual void storeValue(T value) = 0;
    virtual T value() const = 0;

    Signal<T> valueChanged;

protected:
    void storeAndNotify(const Value& v) {
        GuardedPtr<Property> alive(this);
        try {
            storeValue(v);
        } catch (const std::exception& error) {
            reportPropertyStoreError(error);
            // Editors show what the object really kept.
            if (alive) notifyChanged();
            return;
        }
        if (alive) notifyChanged();
    }

private:
    wxWindow* makeEditor(Model* model, wxWindow* parent, long style) {
        PropertyEditorRequest request;
        request.property = this;
        request.model = model;
        request.parent = parent;
        request.style = style;
        request.showValue = hasUniformValue();
        // A policy whose editor is a control of a higher layer makes it itself.
        if constexpr (requires(const Policy& p, const PropertyEditorRequest& r) { p.createEditor(r); })
            return Policy::createEditor(request);
        else {
            Policy::describeEditor(request);
            return createPropertyEditor(request);
        }
    }

    std::shared_ptr<PropertyDescription> m_description;
    bool m_expired = false;
};

template <class Accessor, class Policy>
class Property2 : public PropertyBase2<IntToType<1>, typename Accessor::ValueType, Policy> {
public:
    using Base = PropertyBase2<IntToType<1>, typename Accessor::ValueType, Policy>;
    using T = typename Accessor::ValueType;

    Property2(std::shared_ptr<PropertyDescription> description, const Policy& policy, Accessor accessor)
        : Base(std::move(description), policy), m_accessor(std::move(accessor)) {}

    void storeValue(T value) override { m_accessor.set(value); }
    T value() const override {
        if (this->isExpired()) throw ObjectExpiredException();
        return m_accessor.get();
    }

private:
    Accessor m_accessor;
};

struct PropertyFactory {
    template <class T, class Policy>
    static RCPtr<Property> createField(T& field, std::shared_ptr<PropertyDescription> description,
                                       const Policy& policy) {
        return RCPtr<Property>(new Property2<PropertyAccessor<FieldGetterObj<T>, FieldSetterObj<T>>, Policy>(
            std::move(description), policy, {FieldGetterObj<T>{&field}, FieldSetterObj<T>{&field}}));
    }
};

// Edits several properties of one class together.
template <class B>
class MultiProperty : public B {
public:
    using Value = typename B::Value;
    using T = decltype(std::declval<const B&>().value());

    explicit MultiProperty(std::vector<RCPtr<B>> members)
        : B(members.front()->description(), members.front()->policy()), m_members(std::move(members)) {}

    T value() const override { return m_members.front()->value(); }
    void storeValue(T v) override {
        if (this->isExpired()) return;
        const Value copy = v;
        for (const RCPtr<B>& member : m_members) member->setTypedValue(copy);
    }
    bool isEnabled() const override {
        for (const RCPtr<B>& member : m_members)
            if (!member->isEnabled()) return false;
        return true;
    }
    // Expired members no longer have a value to compare.
    bool hasUniformValue() const override {
        const Value first = m_members.front()->value();
        for (const RCPtr<B>& member : m_members)
            if (!member->isExpired() && !B::PolicyType::sameValue(Value(member->value()), first)) return false;
        return true;
    }
    bool isMulti() const override { return true; }
    const std::vector<RCPtr<B>>& members() const { return m_members; }

private:
    std::vector<RCPtr<B>> m_members;
};

template <class T, class Policy>
RCPtr<Property> PropertyBase2<IntToType<1>, T, Policy>::createMulti(Property* const* properties, int count) {
    if (m_description->noMultiEdit || count <= 0) return RCPtr<Property>();
    std::vector<RCPtr<PropertyBase2>> members;
    for (int i = 0; i < count; ++i) {
        auto* member = dynamic_cast<PropertyBase2*>(properties[i]);
        if (!member) return RCPtr<Property>();
        members.emplace_back(member);
    }
    return RCPtr<Property>(new MultiProperty<PropertyBase2>(std::move(members)));
}

template <class T, class Policy>
void PropertyBase2<IntToType<1>, T, Policy>::serialize(Archive& archive) {
    // A value that needs more than one text is archived by its policy.
    if constexpr (requires(const Policy& p, Archive& a, PropertyBase2& self) { p.serializeValue(a, self); })
        Policy::serializeValue(archive, *this);
    else
        serializePropertyValue(archive, *this, nullptr);
}

}  // namespace vorn
