#include "app/base/instruments/ViewPropertySets.h"

#include "app/base/instruments/ScriptProperty.h"
#include "app/base/instruments/SettingProperty.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

using Flag = vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>;
using Text = vorn::PropertyPolicyWithDefault<String, vorn::StringPropertyPolicy>;

// As the pot's settings: written whether or not they hold their defaults,
// so that a layout says what the view showed.
Flag flag(bool defaultValue) { return Flag(defaultValue, PropertyPolicy::SaveAlways); }
Text text() { return Text(String(), PropertyPolicy::SaveAlways); }

}  // namespace

BoundedRealPolicy::BoundedRealPolicy(double defaultValue, double low, double high, int saveMode)
    : vorn::RealPropertyPolicy(defaultValue, saveMode) {
    minimum = low;
    range = high - low;
}

bool BoundedRealPolicy::parseText(const String& text, double& out) const {
    double value = 0.0;
    if (!vorn::RealPropertyPolicy::parseText(text, value)) return false;
    if (!(value >= minimum && value <= minimum + range)) return false;
    out = value;
    return true;
}

bool BoundedRealPolicy::fromVariant(const vorn::Variant& variant, double& out) const {
    double value = 0.0;
    if (!vorn::RealPropertyPolicy::fromVariant(variant, value)) return false;
    if (!(value >= minimum && value <= minimum + range)) return false;
    out = value;
    return true;
}

OptionEditorObjectTraits optionEditorObjectTraits(vorncom::MetaObject* object, vorncom::ICalibration* calibration) {
    OptionEditorObjectTraits traits;
    if (!object) return traits;
    vorncom::ComType* value = object->asComType();
    traits.suitedToCheckBox = value && value->suitsCheckBox(calibration);
    traits.inDefinitionItem = object->asVynItem() != nullptr;
    traits.readOnly = object->isReadOnly(calibration);
    return traits;
}

OptionEditorChoice chooseOptionEditor(const OptionEditorSettings& settings, const OptionEditorObjectTraits& object) {
    if (object.suitedToCheckBox && settings.showCheckbox)
        return object.inDefinitionItem && !object.readOnly ? OptionEditorChoice::CheckBox
                                                           : OptionEditorChoice::ReadOnlyText;
    return OptionEditorChoice::FactoryEditor;
}

String optionCheckBoxLabel(const OptionEditorSettings& settings, const String& objectName) {
    return settings.checkboxLabel.IsEmpty() ? objectName : settings.checkboxLabel;
}

void defineOptionEditorProperties(vorn::PropertyModel& model, OptionEditorPropertyAccess& access,
                                  vorn::GuardedObject* owner, double guiFontSize,
                                  const std::function<void()>& baseDefinitions) {
    const auto get = [&access]() -> const OptionEditorSettings& { return access.optionEditorSettings(); };
    const auto put = [&access](const OptionEditorSettings& s) { access.setOptionEditorSettings(s); };
    vorn::PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    model.addProperty(makeSettingProperty("object", tr("Object"),
                                          tr("Enable the script (prevents script overriding direct object connection)."),
                                          MultiMetaObjectPropertyPolicy(access.optionEditorObjectModels(), true),
                                          &OptionEditorSettings::object, get, put, owner),
                      edit);
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    if (baseDefinitions) baseDefinitions();
    const auto add = [&](vorn::RCPtr<vorn::Property> property) { model.addProperty(std::move(property), appearance); };
    add(makeSettingProperty("font_size", tr("Font Size"), tr("Size of the text."),
                            BoundedRealPolicy(guiFontSize, kViewFontSizeMinimum, kViewFontSizeMaximum,
                                              PropertyPolicy::SaveAlways),
                            &OptionEditorSettings::fontSize, get, put, owner));
    add(makeSettingProperty("stretch", tr("Stretch"), tr("Stretch to fill view"), flag(false),
                            &OptionEditorSettings::stretch, get, put, owner));
    add(makeSettingProperty("show_dial", tr("Show Dial"), tr("Show dial control on applicable views"), flag(true),
                            &OptionEditorSettings::showDial, get, put, owner));
    add(makeSettingProperty("show_spin_buttons", tr("Show Spin Buttons"), tr("Show spin buttons on applicable views"),
                            flag(true), &OptionEditorSettings::showSpinButtons, get, put, owner));
    add(makeSettingProperty("show_checkbox", tr("Show Checkbox"),
                            tr("Makes the control a checkbox instead of a drop-down for appropriate objects"),
                            flag(false), &OptionEditorSettings::showCheckbox, get, put, owner));
    add(makeSettingProperty("checkbox_label", tr("Checkbox Label"),
                            tr("Override the checkbox label.  Uses the object name if blank."), text(),
                            &OptionEditorSettings::checkboxLabel, get, put, owner));
    add(makeSettingProperty("show_units", tr("Show Units"), tr("Display units next to the editor"), flag(true),
                            &OptionEditorSettings::showUnits, get, put, owner));
}

void defineSignalGenProperties(vorn::PropertyModel& model, SignalGenPropertyAccess& access,
                               vorn::GuardedObject* owner) {
    model.findOrAddCategory(String("appearance"), tr("Appearance"));
    vorn::PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    vorn::GuardedPtr<vorn::GuardedObject> alive(owner);
    model.addProperty(vorn::makeFunctionProperty<String, ScriptPropertyPolicy>(
                          "script", tr("Script"), tr("Edit the signal generator script."),
                          ScriptPropertyPolicy(tr("Script"), access.signalGenScriptOwner()),
                          [alive, &access] { return alive ? access.signalGenScript() : String(); },
                          [alive, &access](const String& script) {
                              if (alive) access.setSignalGenScript(script);
                          }),
                      edit);
}

void defineNumberEditProperties(vorn::PropertyModel& model, NumberEditPropertyAccess& access,
                                vorn::GuardedObject* owner) {
    vorn::PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    vorn::GuardedPtr<vorn::GuardedObject> alive(owner);
    model.addProperty(vorn::makeFunctionProperty<double, vorn::RealPropertyPolicy>(
                          "value", tr("Value"), tr("Sets the value."),
                          vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveAlways),
                          [alive, &access] { return alive ? access.numberEditValue() : 0.0; },
                          [alive, &access](const double& value) {
                              if (alive) access.setNumberEditValue(value);
                          }),
                      edit);
}

void defineGridViewProperties(vorn::PropertyModel& model, GridViewPropertyAccess& access, vorn::GuardedObject* owner) {
    const auto get = [&access]() -> const GridViewSettings& { return access.gridViewSettings(); };
    const auto put = [&access](const GridViewSettings& s) { access.setGridViewSettings(s); };
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    model.addProperty(makeSettingProperty("show_header", tr("Show Header"),
                                          tr("Controls whether the column header is displayed."),
                                          flag(GridViewSettings().showHeader), &GridViewSettings::showHeader, get,
                                          put, owner),
                      appearance);
    model.addProperty(
        makeSettingProperty("column_widths_settings_key", tr("Column Widths Settings Key"),
                            tr("If set, user-configured column widths are stored in the application settings for the "
                               "given key"),
                            text(), &GridViewSettings::columnWidthsSettingsKey, get, put, owner),
        appearance);
}

namespace {

void addUnits(vorn::PropertyModel& model, vorn::PropertyCategory* edit, UnitViewPropertyAccess& access,
              vorn::GuardedObject* owner) {
    const auto get = [&access]() -> const UnitViewSettings& { return access.unitViewSettings(); };
    const auto put = [&access](const UnitViewSettings& s) { access.setUnitViewSettings(s); };
    model.addProperty(makeSettingProperty("units", tr("Units"), tr("Sets the units script name."), text(),
                                          &UnitViewSettings::units, get, put, owner),
                      edit);
}

}  // namespace

void defineUnitSelectorProperties(vorn::PropertyModel& model, UnitViewPropertyAccess& access,
                                  vorn::GuardedObject* owner) {
    addUnits(model, model.findOrAddCategory(String("edit"), tr("Edit")), access, owner);
}

void defineUnitPreferenceProperties(vorn::PropertyModel& model, UnitViewPropertyAccess& access,
                                    vorn::GuardedObject* owner, MetaObjectIDPolicyData* userScalars) {
    const auto get = [&access]() -> const UnitViewSettings& { return access.unitViewSettings(); };
    const auto put = [&access](const UnitViewSettings& s) { access.setUnitViewSettings(s); };
    vorn::PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    if (userScalars)
        model.addProperty(makeSettingProperty("unit_preference", tr("Unit Preference"),
                                              tr("Selects which unit preference (User Scalar) this view controls."),
                                              MetaObjectIDPropertyPolicy<vorncom::UserScalar>(userScalars),
                                              &UnitViewSettings::unitPreference, get, put, owner),
                          edit);
    model.addProperty(
        makeSettingProperty("unit_preference_name", tr("Unit Preference Name"),
                            tr("Selects which unit preference (User Scalar) this view controls.  This is the name and "
                               "may refer to a user scalar that does not exist so that the layout can be used for "
                               "multiple ECU types that may differ in terms of names"),
                            text(), &UnitViewSettings::unitPreferenceName, get, put, owner),
        edit);
    addUnits(model, edit, access, owner);
}
