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
//
// This header holds the base class and what every property shares. The
// families live beside it: Property2.h (with PropertyAccessor.h),
// ValueProperty.h and PropertyModel.h; their policies are in
// PropertyPolicy.h and EnumPolicy.h, what the editors need in
// PropertyEditorHost.h and RealPropertyEditorTarget.h.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class wxWindow;

namespace vorn {

class Archive;
class Model;
class Property;
class PropertyCategory;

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
    // For an integer property whose owner keeps fewer numbers than its type
    // holds: the lowest and highest a script or a client may give. False
    // when the type's whole range is taken.
    virtual bool givenRange(Variant& lowest, Variant& highest) const {
        (void)lowest;
        (void)highest;
        return false;
    }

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

// Reads the attribute "value" when loading (absent: the empty text), writes
// valueText() when saving.
void serializePropertyValue(Archive& archive, Property& property, bool* present);

// A value given by a script or a client for property, as the property
// takes it: a text for a number or a truth value must be wholly one ("12abc"
// and "1,5" are none, where the variant's conversion would read their
// start), and a text or a number for an integer property must be a whole
// number within the property's type ("1e3", "1.5", 2.5e9 for 32 bits and -1
// for an unsigned one are refused rather than cut, wrapped or read by
// prefix). True with value, what to write: an integer property's as an
// integer, a number's text as the number. False with reason, the given text
// and why it is refused ("\"1.5\" is not a whole number from 0 to
// 4294967295"). A truth value is no number: true for an integer property is
// refused as a type mismatch, not taken as 1. A number beyond the property's
// givenRange is refused naming that range.
bool givenValueFor(const Property& property, const Variant& given, Variant& value, String& reason);

// A whole number of T from lowest to highest that a script or a client gives
// (a property's, a window's, a simulator field's): as
// Variant::toExactInteger takes it, within the bounds. False with reason, the
// given text and the range it is not in, or the type mismatch of a truth
// value.
template <class T>
bool givenWholeNumber(const Variant& given, T& out, String& reason, T lowest = std::numeric_limits<T>::min(),
                      T highest = std::numeric_limits<T>::max());

}  // namespace vorn
