#pragma once
// Properties: named, typed, editable values that objects publish for users.
// A property has a key name (also its element name in archives), a label, a
// help text and a value, knows whether it is enabled, visible and at its
// default, and announces changes to its value-changed signal and to its
// listeners. Three families derive from Property:
//   - PropertyBase2 / Property2: the value lives elsewhere and is reached
//     through an accessor; a policy turns it into text, parses it, names its
//     editor and says what its default is.
//   - TPropertyBase / ValueProperty: the property holds the value and can
//     follow a master property of its type until it gets a value of its own.
//   - PropertyCategory: the heading rows of a property model.
//
// Properties belong to the GUI thread and take no locks. Listeners and slots
// may remove listeners, destroy editors or release the property while it
// notifies.

#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class wxWindow;

namespace vorn {

class Archive;
class Model;
class Property;
class PropertyCategory;

template <int N>
struct IntToType {
    static constexpr int value = N;
};

// What a model grid hands its cell renderers; defined by the grids.
struct GridCellRenderInfo;

// The grid cell renderer as far as a property needs it.
class IGridCellRenderer {
public:
    virtual ~IGridCellRenderer() = default;
    // Draws the cell as the renderer draws any cell.
    virtual void renderDefault(GridCellRenderInfo& cell) = 0;
};

class PropertyListener {
public:
    virtual ~PropertyListener() = default;
    virtual void propertyChanged(Property* property) = 0;
};

// The name, label and help of a property, shared by the properties that
// publish the same value of many objects.
struct PropertyDescription {
    String name;  // key in archives and look-ups
    String label;
    String help;
    bool noMultiEdit = false;

    PropertyDescription(const String& name, const String& label, const String& help)
        : name(name), label(label), help(help) {}
};

inline std::shared_ptr<PropertyDescription> makePropertyDescription(const String& name, const String& label,
                                                                    const String& help) {
    return std::make_shared<PropertyDescription>(name, label, help);
}

struct PropertyEditorOptions {
    Model* model = nullptr;  // the model that asks; may be null
    wxWindow* parent = nullptr;
    bool inCell = false;
};

// Window styles of the toolkit that property editors use.
inline constexpr long kPropertyEditorBorderNone = 0x00200000;
inline constexpr long kPropertyEditorBorderTheme = 0x10000000;

// The editor controls a policy asks for.
enum class PropertyEditorKind {
    Text,        // free text
    Real,        // numeric text with a double validator
    SpinKnob,    // a real value over [minimum, minimum + range]
    YesNoCombo,  // "No" and "Yes"
    CheckBox,    // three states
    EnumCombo,   // data-bound combo box over choices
    Folder,      // folder path with a "..." browse button
    File,        // file path with a browse button
    IntegerSpin,
};

// Everything the GUI controls need to build and bind a property's editor.
struct PropertyEditorRequest {
    Property* property = nullptr;
    Model* model = nullptr;
    wxWindow* parent = nullptr;
    long style = kPropertyEditorBorderNone;
    PropertyEditorKind kind = PropertyEditorKind::Text;
    bool showValue = true;  // false while a multi-property's members disagree
    double minimum = 0.0;
    double range = 0.0;
    int decimals = -1;
    std::vector<std::pair<String, int64_t>> choices;  // translated text, value
    String title;
    String startFolder;
    int flags = 0;
};

namespace gui::wx {

// What the GUI controls lend the properties: the core cannot link the
// toolkit's windows, so the controls install this at start-up. Without it no
// editor is created and store errors go to the diagnostic log.
class PropertyEditorHost {
public:
    virtual ~PropertyEditorHost() = default;
    // Creates the editor and binds it both ways to request.property.
    virtual wxWindow* createEditor(const PropertyEditorRequest& request) = 0;
    // Destroys the window later on the GUI thread, unless it is gone by then.
    virtual void destroyLater(wxWindow* editor) = 0;
    // Shows the text in an error message box; false when there is no main window.
    virtual bool showError(const String& text) = 0;
};

void setPropertyEditorHost(PropertyEditorHost* host);
PropertyEditorHost* propertyEditorHost();

}  // namespace gui::wx

// Asks the installed editor host; null without one.
wxWindow* createPropertyEditor(const PropertyEditorRequest& request);
// An exception from an object's setter: shown to the user, or logged.
void reportPropertyStoreError(const std::exception& error);

class Property : public RefCountedGuardedObject {
public:
    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() override;

    virtual PropertyCategory* asCategory() { return nullptr; }
    virtual const String& name() const = 0;
    virtual const String& label() const = 0;
    virtual const String& helpText() const = 0;
    // For display and for the archive.
    virtual String valueText() const = 0;
    // Parses through the policy; text that does not parse changes nothing.
    virtual void setValue(const String& text) = 0;
    virtual Variant valueVariant() const = 0;
    virtual void setValueVariant(const Variant& value) = 0;
    virtual wxWindow* createEditor(Model* model, wxWindow* parent) = 0;
    virtual wxWindow* createEditorEx(const PropertyEditorOptions& options) {
        return createEditor(options.model, options.parent);
    }
    virtual void destroyEditor(Model* model, wxWindow* editor);
    virtual void renderCell(IGridCellRenderer& renderer, GridCellRenderInfo& cell) { renderer.renderDefault(cell); }
    virtual bool isDefault() const = 0;
    // Whether a property model writes the property when it saves.
    virtual bool needsSaving() const { return !isDefault(); }
    virtual bool isEditable() const { return true; }
    virtual bool isEnabled() const { return m_enabled; }
    // Notifies nobody.
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool isExpanded() const { return false; }
    virtual void setExpanded(bool) {}
    virtual bool isCategory() const { return false; }
    // The value is taken from a master property.
    virtual bool isInherited() const { return false; }
    virtual bool isValueGreyed() const { return false; }
    virtual void setInherited(bool) {}
    virtual bool hasMaster() const { return false; }
    virtual bool resetToDefault() {
        setInherited(true);
        return isInherited();
    }
    virtual void notifyChanged() {}
    // The object the property reaches is gone.
    virtual bool isExpired() const { return false; }
    virtual void expire() = 0;
    // The element named after the property is entered; the value is its
    // String attribute "value".
    virtual void serialize(Archive& archive);
    virtual bool isMulti() const { return false; }
    virtual bool hasUniformValue() const { return true; }
    virtual bool hasSameValue(const Property& other) const { return valueText() == other.valueText(); }
    virtual RCPtr<Property> createMulti(Property* const* properties, int count);
    virtual bool isVisible() const { return m_visible; }
    virtual void setVisible(bool visible);
    // Re-evaluates the enabled predicate; true when the state changed.
    virtual bool updateEnabled();

    void notifyListeners();
    // Appends unless present.
    void addListener(PropertyListener* listener);
    void removeListener(PropertyListener* listener);
    bool hasListener(const PropertyListener* listener) const;
    // Entries, including the emptied ones of a running notification.
    std::size_t listenerSlots() const { return m_listeners.size(); }

    // Installed by the owner; updateEnabled only reads it.
    std::function<bool()> enabledPredicate;

private:
    bool m_notifying = false;
    // Removal during a notification empties an entry; the outermost
    // notification drops the empty entries.
    std::vector<PropertyListener*> m_listeners;
    bool m_visible = true;
    bool m_enabled = true;
};

// ---- policies ------------------------------------------------------------

struct PropertyPolicy {
    enum SaveMode : int { SaveNever = 0, SaveAlways = 1, SaveIfChanged = 2 };

    int saveMode = SaveIfChanged;
    long editorStyle = kPropertyEditorBorderNone;

    PropertyPolicy() = default;
    explicit PropertyPolicy(int saveMode) : saveMode(saveMode) {}

    template <class V>
    static bool sameValue(const V& a, const V& b) {
        return a == b;
    }
    // Policies without a default never hold it.
    template <class V>
    static bool isDefaultValue(const V&) {
        return false;
    }
};

struct RealPropertyPolicy : PropertyPolicy {
    double defaultValue = 0.0;
    double minimum = 0.0;
    double range = 0.0;
    int maxDecimals = -1;
    int minDecimals = -1;
    bool allowEmpty = false;

    RealPropertyPolicy() = default;
    RealPropertyPolicy(double defaultValue, int saveMode) : PropertyPolicy(saveMode), defaultValue(defaultValue) {}

    String toText(double value) const;
    bool parseText(const String& text, double& out) const;
    Variant toVariant(double value) const { return Variant(value); }
    bool fromVariant(const Variant& value, double& out) const;
    static bool sameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
    bool isDefaultValue(double value) const { return sameValue(value, defaultValue); }
    void describeEditor(PropertyEditorRequest& request) const;

    // Rounds half away from zero to maxDecimals when that is set.
    double rounded(double value) const;
    // Fractional digits of the value, at most 15; 0 for whole numbers.
    static int decimalDigits(double value);
};

struct YesNoPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(bool value) const;
    bool parseText(const String& text, bool& out) const;
    Variant toVariant(bool value) const { return Variant(value); }
    bool fromVariant(const Variant& value, bool& out) const;
    void describeEditor(PropertyEditorRequest& request) const;
};

struct BoolPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(bool value) const { return String(value ? L"1" : L"0"); }
    bool parseText(const String& text, bool& out) const;
    Variant toVariant(bool value) const { return Variant(value); }
    bool fromVariant(const Variant& value, bool& out) const;
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::CheckBox; }
};

struct StringPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(const String& value) const { return value; }
    bool parseText(const String& text, String& out) const {
        out = text;
        return true;
    }
    Variant toVariant(const String& value) const { return Variant(value); }
    bool fromVariant(const Variant& value, String& out) const {
        bool ok = false;
        out = value.toString(&ok);
        return ok;
    }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }
};

struct DirPolicy : StringPropertyPolicy {
    String title;
    String startFolder;
    int flags = 0;

    DirPolicy() = default;
    DirPolicy(const String& title, const String& startFolder, int flags = 0)
        : title(title), startFolder(startFolder), flags(flags) {}
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::Folder;
        request.title = title;
        request.startFolder = startFolder;
        request.flags = flags;
    }
};

struct FilenamePolicy : StringPropertyPolicy {
    String title;
    int flags = 0;
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::File;
        request.title = title;
        request.flags = flags;
    }
};

// Integers in a spin edit.
template <class I>
struct IntegerPropertyPolicy : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(I value) const { return Variant(value).toString(); }
    bool parseText(const String& text, I& out) const {
        bool ok = false;
        const I v = fromString<I>(text, &ok);
        if (ok) out = v;
        return ok;
    }
    Variant toVariant(I value) const { return Variant(value); }
    bool fromVariant(const Variant& value, I& out) const {
        if constexpr (std::is_signed_v<I>)
            out = static_cast<I>(value.toInt64());
        else
            out = static_cast<I>(value.toUInt64());
        return value.type() != Variant::Null && value.type() != Variant::Empty;
    }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::IntegerSpin; }
};

using IntPolicy = IntegerPropertyPolicy<int>;
using SignedIntPolicy = IntegerPropertyPolicy<int>;
using UnsignedIntPolicy = IntegerPropertyPolicy<unsigned int>;

// Adds a default value to another policy.
template <class T, class Policy>
struct PropertyPolicyWithDefault : Policy {
    T defaultValue{};

    PropertyPolicyWithDefault() = default;
    PropertyPolicyWithDefault(const T& defaultValue, int saveMode, const Policy& policy = Policy())
        : Policy(policy), defaultValue(defaultValue) {
        this->saveMode = saveMode;
    }
    bool isDefaultValue(const T& value) const { return Policy::sameValue(value, defaultValue); }
};

// The (value, text) table of one enumeration and its default value.
template <class E>
class EnumTable {
public:
    void add(E value, const String& text) { m_entries.emplace_back(value, text); }
    void setDefault(E value) { m_default = value; }
    E defaultValue() const { return m_default; }
    const std::vector<std::pair<E, String>>& entries() const { return m_entries; }

    // The empty text when unregistered.
    String text(E value) const {
        for (const auto& entry : m_entries)
            if (entry.first == value) return entry.second;
        return String();
    }
    // The default value for an unknown text.
    E parse(const String& text) const {
        for (const auto& entry : m_entries)
            if (entry.second == text) return entry.first;
        return m_default;
    }
    // Translated texts with their values, in the order of the untranslated texts.
    std::vector<std::pair<String, int64_t>> choices() const;

private:
    std::vector<std::pair<E, String>> m_entries;
    E m_default{};
};

String translatePropertyText(const String& text);

template <class E>
std::vector<std::pair<String, int64_t>> EnumTable<E>::choices() const {
    std::vector<std::pair<E, String>> sorted = m_entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<String, int64_t>> out;
    for (const auto& entry : sorted) out.emplace_back(translatePropertyText(entry.second), static_cast<int64_t>(entry.first));
    return out;
}

// One process-wide table per enumeration, created on first use. An
// enumeration registers its texts by specialising instance().
template <class E>
class EnumRegistry {
public:
    static EnumTable<E>& instance() {
        static EnumTable<E> table;
        return table;
    }
};

enum YesNoDefault : int { YesNoDefaultNo = 0, YesNoDefaultYes = 1, YesNoDefaultDefault = 2 };

template <>
EnumTable<YesNoDefault>& EnumRegistry<YesNoDefault>::instance();

template <class E, class Table>
struct EnumPolicyBase : PropertyPolicy {
    using PropertyPolicy::PropertyPolicy;
    String toText(E value) const { return table().text(value); }
    bool parseText(const String& text, E& out) const {
        out = table().parse(text);
        return true;
    }
    Variant toVariant(E value) const { return Variant(static_cast<int64_t>(value)); }
    bool fromVariant(const Variant& value, E& out) const {
        if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
        out = static_cast<E>(value.toInt64());
        return true;
    }
    void describeEditor(PropertyEditorRequest& request) const {
        request.kind = PropertyEditorKind::EnumCombo;
        request.choices = table().choices();
    }

private:
    const EnumTable<E>& table() const { return static_cast<const Table&>(*this).enumTable(); }
};

template <class E>
struct EnumPolicy : EnumPolicyBase<E, EnumPolicy<E>> {
    using EnumPolicyBase<E, EnumPolicy<E>>::EnumPolicyBase;
    const EnumTable<E>& enumTable() const { return EnumRegistry<E>::instance(); }
};

template <class E>
struct EnumLocalPolicy : EnumPolicyBase<E, EnumLocalPolicy<E>> {
    EnumTable<E> localTable;

    EnumLocalPolicy() = default;
    explicit EnumLocalPolicy(EnumTable<E> table, int saveMode = PropertyPolicy::SaveIfChanged)
        : localTable(std::move(table)) {
        this->saveMode = saveMode;
    }
    const EnumTable<E>& enumTable() const { return localTable; }
};

// ---- PropertyBase2 and Property2 --------------------------------------------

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

    bool isDefault() const override { return Policy::isDefaultValue(value()); }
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
        Policy::describeEditor(request);
        return createPropertyEditor(request);
    }

    std::shared_ptr<PropertyDescription> m_description;
    bool m_expired = false;
};

// Reads and writes a field.
template <class T>
struct FieldGetterObj {
    T* field;
    const T& operator()() const { return *field; }
};

template <class T>
struct FieldSetterObj {
    T* field;
    void operator()(const T& value) const { *field = value; }
};

// Writes a field, then calls the delegate.
template <class T, class Delegate>
struct FieldSetterNotifyObj {
    T* field;
    Delegate notify;
    void operator()(const T& value) const {
        *field = value;
        notify();
    }
};

template <class Getter, class Setter>
struct PropertyAccessor {
    using ValueType = std::invoke_result_t<const Getter&>;
    Getter getter;
    Setter setter;
    ValueType get() const { return getter(); }
    template <class V>
    void set(V&& value) const {
        setter(std::forward<V>(value));
    }
};

template <class Getter, class Setter>
PropertyAccessor<Getter, Setter> makePropertyAccessor(Getter getter, Setter setter) {
    return {std::move(getter), std::move(setter)};
}

// A guarded object with a getter and a setter member function.
template <class Object, class T>
struct PropertyAccessorMfn {
    using ValueType = T;
    GuardedPtr<Object> object;
    T (Object::*getter)() const;
    void (Object::*setter)(T);

    T get() const {
        Object* target = object.get();
        if (!target) throw ObjectExpiredException();
        return (target->*getter)();
    }
    template <class V>
    void set(V&& value) const {
        if (Object* target = object.get()) (target->*setter)(std::forward<V>(value));
    }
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

// Reads the attribute "value" when loading (absent: the empty text), writes
// valueText() when saving.
void serializePropertyValue(Archive& archive, Property& property, bool* present);

template <class T, class Policy>
void PropertyBase2<IntToType<1>, T, Policy>::serialize(Archive& archive) {
    serializePropertyValue(archive, *this, nullptr);
}

// ---- TPropertyBase and ValueProperty ---------------------------------------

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

// ---- editors of real values --------------------------------------------------

// How a spin-knob editor reads and drives a real property (P has a double
// value). Every operation does nothing once the property is gone.
template <class P>
class RealPropertyEditorTarget {
public:
    RealPropertyEditorTarget(P* property, double minimum, double range, int decimals)
        : m_property(property), m_minimum(minimum), m_range(range), m_decimals(decimals) {}
    virtual ~RealPropertyEditorTarget() = default;

    virtual void setText(const String& text) {
        if (P* p = m_property.get()) p->setValue(text);
    }
    virtual void setPosition(double position) {
        m_position = position;
        store(m_minimum + m_range * position);
    }
    virtual void setValue(double value) { store(value); }
    virtual String text() const {
        P* p = m_property.get();
        return p ? p->valueText() : String();
    }
    virtual double position() const {
        P* p = m_property.get();
        if (!p || m_range == 0.0) return 0.0;
        const double value = p->value();
        if (m_position >= 0.0 && std::fabs(limited(m_minimum + m_range * m_position) - value) <= 1e-6)
            return m_position;
        m_position = (value - m_minimum) / m_range;
        return m_position;
    }
    virtual double value() const {
        P* p = m_property.get();
        return p ? p->value() : 0.0;
    }
    virtual void step(int n) {
        // A step is a tenth of the range's leading digit, whatever the range.
        if (!m_property || !(m_range > 0.0) || !std::isfinite(m_range)) return;
        double s = m_range;
        while (s < 10.0) s *= 10.0;
        setPosition(position() + n / s);
    }

private:
    double limited(double value) const {
        if (m_decimals >= 0) {
            const double scale = std::pow(10.0, m_decimals);
            value = std::round(value * scale) / scale;
        }
        const double low = std::min(m_minimum, m_minimum + m_range);
        const double high = std::max(m_minimum, m_minimum + m_range);
        return std::clamp(value, low, high);
    }
    void store(double value) {
        P* p = m_property.get();
        if (!p) return;
        const double v = limited(value);
        if (v != p->value()) p->setTypedValue(v);
    }

    GuardedPtr<P> m_property;
    double m_minimum;
    double m_range;
    int m_decimals;
    mutable double m_position = -1.0;
};

}  // namespace vorn
