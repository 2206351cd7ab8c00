#pragma once
// The property sets of the option editor, signal generator, number edit,
// grid, unit selector and unit preference views of a work page: each
// view's settings as a record with their defaults, and the definitions that
// publish them (key, label, help, category) over a small accessor the view
// implements, as the pot's (ControlViewProperties.h). A setter hands the
// view the whole record with the one field changed; the view updates its
// window. Where a set straddles the view base's definitions, the caller
// passes those as baseDefinitions and they run at their place.
//
// GUI thread only.

#include "app/base/instruments/ObjectProperty.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

class AbstractMetaObjectListModel;

namespace vorncom {
class ICalibration;
class MetaObject;
}  // namespace vorncom

namespace vorn {
class IScriptable;
class PropertyModel;
}

// The icons under which the views catalogue lists the views.
inline constexpr const char* kOptionEditorViewIcon = "option.png";
inline constexpr const char* kSignalGenViewIcon = "generator.png";
inline constexpr const char* kNumberEditViewIcon = "numberedit.png";
inline constexpr const char* kGridViewIcon = "grid.png";
inline constexpr const char* kUnitViewIcon = "units.png";
inline constexpr const char* kWizardViewIcon = "wizard.png";

// Shown in place of an option editor that cannot edit its object.
inline constexpr const wchar_t* kOptionEditorReadOnlyText = L"{ Read Only }";

// The font sizes a view's "font_size" accepts, in points.
inline constexpr double kViewFontSizeMinimum = 8.0;
inline constexpr double kViewFontSizeMaximum = 24.0;

// A real number limited to [minimum, minimum + range]: text or a variant
// outside it is refused and the value stays, as the spin editor shows.
struct BoundedRealPolicy : vorn::RealPropertyPolicy {
    BoundedRealPolicy() = default;
    BoundedRealPolicy(double defaultValue, double low, double high, int saveMode);
    bool parseText(const vorn::String& text, double& out) const;
    bool fromVariant(const vorn::Variant& value, double& out) const;
};

struct OptionEditorSettings {
    ModelIdMetaObject object;
    // The point size of the view's font; 0 until the view sets its own.
    double fontSize = 0.0;
    bool stretch = false;
    bool showDial = true;
    bool showSpinButtons = true;
    bool showCheckbox = false;
    vorn::String checkboxLabel;
    bool showUnits = true;
};

class OptionEditorPropertyAccess {
public:
    virtual ~OptionEditorPropertyAccess() = default;
    virtual const OptionEditorSettings& optionEditorSettings() const = 0;
    virtual void setOptionEditorSettings(const OptionEditorSettings& settings) = 0;
    // The lists the "object" property picks from, in the view's order.
    virtual std::vector<AbstractMetaObjectListModel*> optionEditorObjectModels() const = 0;
};

// What the option editor view puts in its row for its object.
enum class OptionEditorChoice { CheckBox, FactoryEditor, ReadOnlyText };

struct OptionEditorObjectTraits {
    bool suitedToCheckBox = false;  // a two-state object
    bool inDefinitionItem = false;  // it belongs to an item of a definition
    bool readOnly = false;
};

// What the object model says of the object: suited when it is a two-state
// ECU value, in a definition item, read-only in the calibration.
OptionEditorObjectTraits optionEditorObjectTraits(vorncom::MetaObject* object, vorncom::ICalibration* calibration);

// A check box for a suited object when the view asks for one, and only
// when it can be written; an unwritable suited object shows the read-only
// text. Everything else goes to the object editor factory (which may still
// make nothing, and then the read-only text shows too).
OptionEditorChoice chooseOptionEditor(const OptionEditorSettings& settings, const OptionEditorObjectTraits& object);
// The check box's label: the view's own, else the object's name.
vorn::String optionCheckBoxLabel(const OptionEditorSettings& settings, const vorn::String& objectName);

// The object editor (edit) first with "object", then "appearance", then
// the base definitions, then the appearance settings. guiFontSize is the
// system's default GUI font size, the font size's default.
void defineOptionEditorProperties(vorn::PropertyModel& model, OptionEditorPropertyAccess& access,
                                  vorn::GuardedObject* owner, double guiFontSize,
                                  const std::function<void()>& baseDefinitions);

class SignalGenPropertyAccess {
public:
    virtual ~SignalGenPropertyAccess() = default;
    virtual vorn::String signalGenScript() const = 0;
    virtual void setSignalGenScript(const vorn::String& script) = 0;
    // The script editor's owner; may be null.
    virtual vorn::IScriptable* signalGenScriptOwner() = 0;
};

// After the view base's definitions: "appearance", then "edit" with "script".
void defineSignalGenProperties(vorn::PropertyModel& model, SignalGenPropertyAccess& access,
                               vorn::GuardedObject* owner);

class NumberEditPropertyAccess {
public:
    virtual ~NumberEditPropertyAccess() = default;
    // The number in the view's edit, not a copy kept beside it.
    virtual double numberEditValue() const = 0;
    virtual void setNumberEditValue(double value) = 0;
};

// Before the view base's definitions: "edit" with "value".
void defineNumberEditProperties(vorn::PropertyModel& model, NumberEditPropertyAccess& access,
                                vorn::GuardedObject* owner);

struct GridViewSettings {
    bool showHeader = true;
    vorn::String columnWidthsSettingsKey;
};

class GridViewPropertyAccess {
public:
    virtual ~GridViewPropertyAccess() = default;
    virtual const GridViewSettings& gridViewSettings() const = 0;
    virtual void setGridViewSettings(const GridViewSettings& settings) = 0;
};

// After the view base's definitions: "appearance" with its two settings.
void defineGridViewProperties(vorn::PropertyModel& model, GridViewPropertyAccess& access, vorn::GuardedObject* owner);

struct UnitViewSettings {
    // The unit preference's user scalar: its key and, once looked up in the
    // definition, the object.
    TMetaObjectID<vorncom::UserScalar> unitPreference;
    // The unit preference (user scalar) by name: it may name one that the
    // loaded definition lacks, so that a layout serves several ECU types.
    vorn::String unitPreferenceName;
    vorn::String units;
};

class UnitViewPropertyAccess {
public:
    virtual ~UnitViewPropertyAccess() = default;
    virtual const UnitViewSettings& unitViewSettings() const = 0;
    virtual void setUnitViewSettings(const UnitViewSettings& settings) = 0;
};

// Before the view base's definitions: "edit" with "units".
void defineUnitSelectorProperties(vorn::PropertyModel& model, UnitViewPropertyAccess& access,
                                  vorn::GuardedObject* owner);
// Before the view base's definitions: "edit" with "unit_preference" (only
// given the user scalars' data block, that is while a definition is
// loaded), "unit_preference_name" and "units".
void defineUnitPreferenceProperties(vorn::PropertyModel& model, UnitViewPropertyAccess& access,
                                    vorn::GuardedObject* owner, MetaObjectIDPolicyData* userScalars);
