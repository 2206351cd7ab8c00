#pragma once
// Theme-aware colours. A SmartColour is fixed or follows a colour source (a
// system colour, a named colour, a preference, a tint of two sources or
// another smart colour) and tells its observers when the colour behind it
// changes; it is written to settings and archives as a short reference text
// ("System/ButtonFace", "Preferences/AuditBg", "#FF8000") and read back
// from it. The groups that name the sources are in ColourGroups.h.
//
// The colour model has no toolkit in it, so that properties, list models and
// gradients below the GUI layer can hold colours. What needs the toolkit's
// colours lives in the GUI controls: the platform's system colours reach the
// System entries through a reader that the controls install, and the
// conversions between a SmartColour and a wxColour are functions there
// (framework/gui/controls/Colours.h).
//
// Everything here belongs to the GUI thread; nothing is locked.

#include "framework/core/Exception.h"
#include "framework/core/ObserverList.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <vector>

namespace vorn {

class Archive;

inline constexpr ColourRgba kOpaqueBlack{0, 0, 0, 255};

// The colour word of the model interface (text and background colours):
// red in the low byte, then green, blue and alpha in the high byte.
constexpr uint32_t packRgba(const ColourRgba& c) {
    return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16 | uint32_t(c.alpha) << 24;
}
constexpr ColourRgba unpackRgba(uint32_t v) {
    return ColourRgba{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

class IColourSource;

class IColourObserver {
public:
    virtual ~IColourObserver() = default;
    // source may have a new colour.
    virtual void colourChanged(IColourSource* source) = 0;
    // old is being destroyed; follow replacement (may be null) instead.
    virtual void sourceReplaced(IColourSource* old, IColourSource* replacement) = 0;
};

class IColourSource {
public:
    virtual ~IColourSource() = default;
    // No duplicate check: an observer added twice is told twice.
    virtual void addObserver(IColourObserver* observer) = 0;
    // Removes every subscription of the observer.
    virtual void removeObserver(IColourObserver* observer) = 0;
    // The caller fills out with opaque black first.
    virtual void colour(ColourRgba& out) const = 0;
    // The short name shown to users (ButtonFace, Red).
    virtual void name(String& out) const = 0;
    // The text that persists and reads back to this source (System/ButtonFace).
    virtual void reference(String& out) const = 0;
    // This source is other, or takes its colour from other, however indirectly.
    virtual bool dependsOn(const IColourSource* other) const = 0;
    // The source this one follows; null for sources that follow nothing.
    virtual IColourSource* source() const = 0;
};

// The observable part of every source (see ObserverList).
class SmartColourBase : public IColourSource {
public:
    SmartColourBase() = default;
    // A copy has observers of its own.
    SmartColourBase(const SmartColourBase&) : IColourSource() {}
    SmartColourBase& operator=(const SmartColourBase&) { return *this; }
    // Tells nobody; derived destructors tell their observers first.
    ~SmartColourBase() override = default;

    void addObserver(IColourObserver* observer) override { m_observers.add(observer); }
    void removeObserver(IColourObserver* observer) override { m_observers.remove(observer); }
    int observerCount() const { return m_observers.count(); }

protected:
    void notifyColourChanged() {
        m_observers.forEach([this](IColourObserver* o) { o->colourChanged(this); });
    }
    void notifySourceReplaced(IColourSource* replacement) {
        m_observers.forEach([this, replacement](IColourObserver* o) { o->sourceReplaced(this, replacement); });
    }

private:
    ObserverList<IColourObserver> m_observers;
};

// A colour would follow itself.
class CircularReferenceError : public NonFatalException {
public:
    explicit CircularReferenceError(const String& message) : NonFatalException(message) {}
};

// A colour of the Named palette.
class ColourSourceStatic final : public SmartColourBase {
public:
    ColourSourceStatic(ColourRgba value, const wchar_t* name) : m_value(value), m_name(name) {}
    ~ColourSourceStatic() override;

    void colour(ColourRgba& out) const override { out = m_value; }
    void name(String& out) const override { out = m_name; }
    void reference(String& out) const override;
    bool dependsOn(const IColourSource* other) const override { return other == this; }
    IColourSource* source() const override { return nullptr; }

private:
    ColourRgba m_value;
    const wchar_t* m_name;
};

// A system colour of the platform, by the toolkit's system-colour index.
class ColourSourceSystem final : public SmartColourBase {
public:
    ColourSourceSystem(int index, const wchar_t* name) : m_index(index), m_name(name) {}
    ~ColourSourceSystem() override;

    // The override when its alpha is not 0, else the platform's colour.
    void colour(ColourRgba& out) const override;
    void name(String& out) const override { out = m_name; }
    void reference(String& out) const override;
    bool dependsOn(const IColourSource* other) const override { return other == this; }
    IColourSource* source() const override { return nullptr; }

    int index() const { return m_index; }
    const ColourRgba& override() const { return m_override; }
    // Tells nobody (see setSystemColourOverride).
    void setOverride(const ColourRgba& value) { m_override = value; }
    // Tells every observer that the colour may have changed.
    void announceChange() { notifyColourChanged(); }

private:
    int m_index;
    const wchar_t* m_name;
    ColourRgba m_override{0, 0, 0, 0};
};

// The one source of unset colours.
class InvalidColourSource final : public SmartColourBase {
public:
    ~InvalidColourSource() override;
    void colour(ColourRgba& out) const override { out = kOpaqueBlack; }
    void name(String& out) const override { out.clear(); }
    void reference(String& out) const override { out.clear(); }
    bool dependsOn(const IColourSource* other) const override { return other == this; }
    IColourSource* source() const override { return nullptr; }
};

// Created on first use, shared by the whole process.
IColourSource* invalidColourSource();

class SmartColour : public SmartColourBase, public IColourObserver {
public:
    // Unset: follows the invalid source, which is also its default.
    SmartColour();
    // Follows the System entry of that platform system-colour index (also its
    // default); an index outside the System table gives the unset colour.
    explicit SmartColour(int id);
    // Follows source, also as default; null gives the unset colour.
    explicit SmartColour(IColourSource* source);
    // Fixed; the default value is the same.
    explicit SmartColour(const ColourRgba& colour);
    // A numeric colour is fixed (value and default); any other text is read
    // as a reference, and a text that does not read gives the unset colour.
    explicit SmartColour(const String& text);
    explicit SmartColour(const char* text);
    SmartColour(const SmartColour& other);
    // Followers move to this colour's source.
    ~SmartColour() override;

    // Follows the other's source, then takes its value; the default stays.
    SmartColour& operator=(const SmartColour& other);
    void assign(const SmartColour& other);

    // Throws CircularReferenceError, changing nothing, when source follows
    // this colour.
    void setSource(IColourSource* source);
    // The default value becomes the source's colour; no circularity check.
    void setDefaultSource(IColourSource* source);
    void setColour(const ColourRgba& value);
    // The current source and value become the default; returns the value.
    ColourRgba makeDefault();
    // Back to the default source (or value); observers are told in any case.
    void reset();
    bool isDefault() const;
    void setSourceAsDefault(IColourSource* source);
    // Follows the Preferences entry that follows source, if any, else source;
    // then makes that the default.
    void adoptSource(IColourSource* source);

    // Not symmetric: a fixed colour never equals a following one.
    bool operator==(const SmartColour& other) const;
    bool operator!=(const SmartColour& other) const { return !(*this == other); }

    const ColourRgba& value() const { return m_value; }
    IColourSource* defaultSource() const { return m_defaultSource; }
    const ColourRgba& defaultValue() const { return m_defaultValue; }
    // Neither unset nor following the invalid source.
    bool isSet() const;
    bool isFixed() const { return m_source == nullptr; }
    // The reference text (see IColourSource::reference).
    String text() const;

    // One element "value" holding the reference text; reading also takes the
    // older attribute "value" of the current element. Loading returns false
    // when there is no text or it does not read (then the colour is unset).
    bool serialize(Archive& archive);

    // IColourSource
    void colour(ColourRgba& out) const override { out = m_value; }
    void name(String& out) const override;
    void reference(String& out) const override;
    bool dependsOn(const IColourSource* other) const override;
    IColourSource* source() const override { return m_source; }

    // IColourObserver
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

private:
    void subscribe(IColourSource* source);
    void unsubscribe(IColourSource* source);
    // Stores the value and tells the observers when it differs.
    void updateValue(const ColourRgba& value);
    void readSource();
    bool readText(const String& text);

    ColourRgba m_value = kOpaqueBlack;
    IColourSource* m_source = nullptr;
    ColourRgba m_defaultValue = kOpaqueBlack;
    IColourSource* m_defaultSource = nullptr;
};

// The mix of two sources at a fraction: A at 0, B at 1. It lives exactly as
// long as something follows it: made on the heap, it deletes itself when its
// last subscriber leaves.
class ColourSourceTint final : public SmartColourBase, public IColourObserver {
public:
    ColourSourceTint(double fraction, IColourSource* a, IColourSource* b);

    void addObserver(IColourObserver* observer) override;
    void removeObserver(IColourObserver* observer) override;

    void colour(ColourRgba& out) const override { out = m_value; }
    void name(String& out) const override { reference(out); }
    // "tint(A, B, 0.50)"
    void reference(String& out) const override;
    bool dependsOn(const IColourSource* other) const override;
    IColourSource* source() const override { return nullptr; }

    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

    IColourSource* sourceA() const { return m_a; }
    IColourSource* sourceB() const { return m_b; }
    float fraction() const { return m_fraction; }

private:
    ~ColourSourceTint() override;
    ColourRgba compute() const;

    ColourRgba m_value = kOpaqueBlack;
    IColourSource* m_a;
    IColourSource* m_b;
    float m_fraction;
    int32_t m_references = 0;
};

// A named entry that follows a colour through an embedded smart colour and
// passes on every change of it.
class ColourSourceCustomBase : public SmartColourBase, public IColourObserver {
public:
    ColourSourceCustomBase(IColourSource* source, const String& name);
    ~ColourSourceCustomBase() override;

    void colour(ColourRgba& out) const override { m_colour.colour(out); }
    void name(String& out) const override { out = m_name; }
    bool dependsOn(const IColourSource* other) const override;
    IColourSource* source() const override { return m_colour.source(); }

    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource*, IColourSource*) override {}

    const String& entryName() const { return m_name; }

private:
    SmartColour m_colour;
    String m_name;
};

class ColourSourcePreference final : public ColourSourceCustomBase {
public:
    using ColourSourceCustomBase::ColourSourceCustomBase;
    // "Preferences/<name>"
    void reference(String& out) const override;
};

// One observer's subscriptions to many sources, dropped together.
class ColourSubscriptions {
public:
    explicit ColourSubscriptions(IColourObserver* observer) : m_observer(observer) {}
    ColourSubscriptions(const ColourSubscriptions&) = delete;
    ColourSubscriptions& operator=(const ColourSubscriptions&) = delete;
    ~ColourSubscriptions() { clear(); }

    // A source may be added twice.
    void add(IColourSource* source);
    // Unsubscribes from every recorded source, in order.
    void clear();

private:
    IColourObserver* m_observer;
    std::vector<IColourSource*> m_sources;
};

// ---- text forms -------------------------------------------------------------

// "#RRGGBB" for opaque colours, else "#AARRGGBB", upper-case digits.
String colourHexText(const ColourRgba& value);
// The "#" form of a numeric colour: three pairs of hexadecimal digits (red,
// green, blue) or four (alpha first). Four pairs that only alpha last can
// have written ("#RRGGBBAA" with red FF and alpha not, as colour fields once
// showed it) read alpha last. False for anything else.
bool parseHexColour(const String& text, ColourRgba& out);
// A numeric colour: the "#" form, or three or four decimal numbers separated
// by commas (red, green, blue, alpha; each keeps its low eight bits).
bool parseNumericColour(const String& text, ColourRgba& out);
// Numeric colours become fixed; other texts are references ("Group/Entry",
// or a bare entry name searched in every group). On failure the colour is
// unset and the result false.
bool parseSmartColour(const String& text, SmartColour& colour);
SmartColour smartColourFromText(const String& text);

// ---- helpers -----------------------------------------------------------------

// Every channel int((b - a) * t + a), truncated toward zero.
ColourRgba blendColour(const ColourRgba& a, const ColourRgba& b, double t);
// A colour that follows a new tint of the System entries A and B.
SmartColour tintColour(int idA, double t, int idB);
SmartColour tintColour(IColourSource* a, double t, IColourSource* b);
// The first Named entry of that value, else the invalid source.
IColourSource* namedSourceForColour(const ColourRgba& value);
// A colour following the Preferences entry of that name, else unset.
SmartColour preferenceColour(const String& name);

}  // namespace vorn
