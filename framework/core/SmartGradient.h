#pragma once
// Theme- and preference-aware gradients, made like smart colours: a
// SmartGradient holds a gradient of its own or follows a gradient source (a
// preference gradient, a predefined gradient) and tells its observers when
// the gradient behind it changes. References are "Group/Entry", as in
// "Predefined/Temperature". GUI thread only.

#include "framework/core/Gradient.h"
#include "framework/core/ObserverList.h"
#include "framework/core/SmartColour.h"

#include <memory>
#include <vector>

namespace vorn {

class IGradientSource;

class IGradientObserver {
public:
    virtual ~IGradientObserver() = default;
    virtual void gradientChanged(IGradientSource* source) = 0;
    virtual void sourceReplaced(IGradientSource* old, IGradientSource* replacement) = 0;
};

class IGradientSource {
public:
    virtual ~IGradientSource() = default;
    virtual void addObserver(IGradientObserver* observer) = 0;
    virtual void removeObserver(IGradientObserver* observer) = 0;
    virtual const Gradient& gradient() const = 0;
    virtual void name(String& out) const = 0;
    virtual void reference(String& out) const = 0;
    virtual bool dependsOn(const IGradientSource* other) const = 0;
};

class SmartGradientBase : public IGradientSource {
public:
    SmartGradientBase() = default;
    SmartGradientBase(const SmartGradientBase&) : IGradientSource() {}
    SmartGradientBase& operator=(const SmartGradientBase&) { return *this; }
    ~SmartGradientBase() override = default;

    void addObserver(IGradientObserver* observer) override { m_observers.add(observer); }
    void removeObserver(IGradientObserver* observer) override { m_observers.remove(observer); }
    int observerCount() const { return m_observers.count(); }

protected:
    void notifyGradientChanged() {
        m_observers.forEach([this](IGradientObserver* o) { o->gradientChanged(this); });
    }
    void notifySourceReplaced(IGradientSource* replacement) {
        m_observers.forEach([this, replacement](IGradientObserver* o) { o->sourceReplaced(this, replacement); });
    }

private:
    ObserverList<IGradientObserver> m_observers;
};

class InvalidGradientSource final : public SmartGradientBase {
public:
    ~InvalidGradientSource() override;
    const Gradient& gradient() const override;
    void name(String& out) const override { out.clear(); }
    void reference(String& out) const override { out.clear(); }
    bool dependsOn(const IGradientSource* other) const override { return other == this; }
};

// Created on first use, shared by the whole process.
IGradientSource* invalidGradientSource();

class SmartGradient : public SmartGradientBase, public IGradientObserver {
public:
    // Unset: follows the invalid source, which is also its default.
    SmartGradient();
    // Follows source, also as default; null gives the unset gradient.
    explicit SmartGradient(IGradientSource* source);
    // Fixed; the default value is the same.
    explicit SmartGradient(const Gradient& gradient);
    SmartGradient(const SmartGradient& other);
    ~SmartGradient() override;

    SmartGradient& operator=(const SmartGradient& other);
    void assign(const SmartGradient& other);

    // Throws CircularReferenceError, changing nothing, when source follows
    // this gradient.
    void setSource(IGradientSource* source);
    void setDefaultSource(IGradientSource* source);
    void setGradient(const Gradient& gradient);
    const Gradient& makeDefault();
    // Observers are told only when the gradient really changed.
    void reset();
    bool isDefault() const;
    bool operator==(const SmartGradient& other) const;
    bool operator!=(const SmartGradient& other) const { return !(*this == other); }

    IGradientSource* source() const { return m_source; }
    IGradientSource* defaultSource() const { return m_defaultSource; }
    const Gradient& defaultGradient() const { return m_defaultValue; }
    bool isSet() const;
    String text() const;

    // A following gradient writes its reference in the element "value"; a
    // fixed one writes its own form instead. Reading: a non-empty "value"
    // is followed (an unreadable one gives the unset gradient), else the
    // gradient's own form, when there is one, makes it fixed.
    void serialize(Archive& archive);

    // IGradientSource
    const Gradient& gradient() const override { return m_value; }
    // The source's name, or the translated "{Gradient}" for a fixed gradient.
    void name(String& out) const override;
    // The source's reference; empty for a fixed gradient.
    void reference(String& out) const override;
    bool dependsOn(const IGradientSource* other) const override;

    // IGradientObserver
    void gradientChanged(IGradientSource* source) override;
    void sourceReplaced(IGradientSource* old, IGradientSource* replacement) override;

private:
    void subscribe(IGradientSource* source);
    void unsubscribe(IGradientSource* source);
    void updateValue(const Gradient& value);

    Gradient m_value;
    IGradientSource* m_source = nullptr;
    Gradient m_defaultValue;
    IGradientSource* m_defaultSource = nullptr;
};

class GradientGroupCustom;

// A named entry that follows an embedded smart gradient.
class GradientSourceCustomBase : public SmartGradientBase, public IGradientObserver {
public:
    // Holds the gradient fixed.
    GradientSourceCustomBase(const Gradient& gradient, const String& name);
    // Follows source, which must outlive the entry or hand it over.
    GradientSourceCustomBase(IGradientSource* source, const String& name);
    ~GradientSourceCustomBase() override;

    const Gradient& gradient() const override { return m_gradient.gradient(); }
    void name(String& out) const override { out = m_name; }
    bool dependsOn(const IGradientSource* other) const override;

    void gradientChanged(IGradientSource* source) override;
    void sourceReplaced(IGradientSource*, IGradientSource*) override {}

    const String& entryName() const { return m_name; }
    SmartGradient& embedded() { return m_gradient; }

private:
    SmartGradient m_gradient;
    String m_name;
};

class GradientSourcePreference final : public GradientSourceCustomBase {
public:
    using GradientSourceCustomBase::GradientSourceCustomBase;
    void reference(String& out) const override;
};

class GradientSourceCustom final : public GradientSourceCustomBase {
public:
    GradientSourceCustom(const Gradient& gradient, const String& name, GradientGroupCustom* group)
        : GradientSourceCustomBase(gradient, name), m_group(group) {}
    void reference(String& out) const override;

private:
    GradientGroupCustom* m_group;
};

class GradientGroup {
public:
    explicit GradientGroup(const String& name) : m_name(name) {}
    virtual ~GradientGroup() = default;

    const String& name() const { return m_name; }
    virtual void qualifiedName(IGradientSource* entry, String& out) const;
    virtual int count() const = 0;
    virtual IGradientSource* entry(int index) const = 0;
    // The first entry whose gradient equals the value, else -1.
    virtual int indexOfGradient(const Gradient& gradient) const;
    // Case-insensitive, first match; -1 when none.
    virtual int indexOfName(const String& name) const;

    IGradientSource* findEntry(const String& name) const;

private:
    String m_name;
};

class GradientGroupCustomBase : public GradientGroup {
public:
    using GradientGroup::GradientGroup;
    ~GradientGroupCustomBase() override;
    int count() const override { return int(m_entries.size()); }
    IGradientSource* entry(int index) const override { return m_entries[std::size_t(index)].get(); }
    // Takes ownership; a null entry throws "Null pointer in 'push_back()'".
    void add(GradientSourceCustomBase* entry);
    // Destroys the entry; false when it is not in the group.
    bool remove(GradientSourceCustomBase* entry);

private:
    std::vector<std::unique_ptr<GradientSourceCustomBase>> m_entries;
};

class GradientGroupPreferences final : public GradientGroupCustomBase {
public:
    GradientGroupPreferences() : GradientGroupCustomBase(String(L"Preferences")) {}
};

class GradientGroupCustom final : public GradientGroupCustomBase {
public:
    using GradientGroupCustomBase::GradientGroupCustomBase;
};

// The registry: the Preferences group (0), then the added groups in order.
GradientGroupPreferences& preferencesGradientGroup();
int gradientGroupCount();
GradientGroup* gradientGroup(int index);
// Case-insensitive; -1 when none.
int findGradientGroup(const String& name);
// Returns the new group's position among the added groups (0 for the first,
// which is registry index 1), or -1 when the name is taken.
int addGradientGroup(const String& name);

// A reference "Group/Entry" (pieces after the second are ignored). A bare
// name is not searched. False, with the gradient unset, when nothing matches.
bool parseSmartGradient(const String& text, SmartGradient& gradient);

struct GradientDefinitionStop {
    SmartColour colour;
    double bias = 0.5;
    double k = -1.0;  // 1 - 1 / bias

    GradientDefinitionStop(const SmartColour& colour, double bias = 0.5)
        : colour(colour), bias(bias), k(1.0 - 1.0 / bias) {}
};

struct GradientDefinition {
    String name;
    std::vector<GradientDefinitionStop> stops;
    SmartColour invalidColour;
};

// Builds the gradient (the first and last stops at 0 and 1, the others
// evenly between them) and appends it to the group as a fixed entry.
void defineGradient(const GradientDefinition& definition, GradientGroupCustom* group);
// A Preferences entry named name that follows gradient, which must outlive
// it; a null name gives an empty name.
void definePreferenceGradient(SmartGradient& gradient, const wchar_t* name);
// Adds the group "Predefined" and, when it is new, its gradients.
void definePredefinedGradients();

}  // namespace vorn
