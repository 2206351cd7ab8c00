/*
 * Publishes the settings of the pot and notes views as properties that a property model can list,
 * edit and save. Each definition pairs a key, label, help and default with one field of the view's
 * settings record, and reaches that field through the get and put lambdas over the view's
 * accessor. The record stays in the view; nothing is stored here. The pot's "value" is the
 * exception, as it goes to potValue and setPotValue and has no field in the record. The properties
 * live on after the call, so each is tied to the owner that guards the accessor.
 */
#include "app/base/instruments/ControlViewProperties.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/base/instruments/SettingProperty.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

using Flag = vorn::PropertyPolicyWithDefault<bool, vorn::BoolPropertyPolicy>;

// Settings are written whether or not they hold their defaults, so that a
// layout says what the view showed.
Flag flag(bool defaultValue) { return Flag(defaultValue, PropertyPolicy::SaveAlways); }
vorn::RealPropertyPolicy real(double defaultValue) {
    return vorn::RealPropertyPolicy(defaultValue, PropertyPolicy::SaveAlways);
}
// The default is the empty text, as PotSettings::userLabel starts out.
vorn::PropertyPolicyWithDefault<String, vorn::StringPropertyPolicy> text() {
    return vorn::PropertyPolicyWithDefault<String, vorn::StringPropertyPolicy>(String(), PropertyPolicy::SaveAlways);
}

}  // namespace

// The defaults given here repeat the initialisers of PotSettings, for example flag(true) for
// showLabel and real(1.0) for customMaximum. Change both together, or a fresh view and its
// property disagree about the default.
void definePotProperties(vorn::PropertyModel& model, PotPropertyAccess& access, vorn::GuardedObject* owner) {
    // The properties use these lambdas after this function has returned. Capturing the reference
    // parameter refers to the view's accessor itself, not to the parameter, so that works as long
    // as the accessor lives at least as long as owner.
    const auto get = [&access]() -> const PotSettings& { return access.potSettings(); };
    const auto put = [&access](const PotSettings& s) { access.setPotSettings(s); };
    // Categories are looked up by the untranslated key, so definitions that name "appearance"
    // share one category whatever language the label is in.
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    // Used only during this call, so it may capture model by reference. The order of the add calls
    // is the order in which the model receives the properties.
    const auto add = [&](vorn::RCPtr<vorn::Property> property, vorn::PropertyCategory* category) {
        model.addProperty(std::move(property), category);
    };
    add(makeSettingProperty("show_label", tr("Show Label"), tr("Show/hide the label"), flag(true),
                            &PotSettings::showLabel, get, put, owner),
        appearance);
    add(makeSettingProperty("show_value", tr("Show Value"), tr("Show/hide the value"), flag(true),
                            &PotSettings::showValue, get, put, owner),
        appearance);
    add(makeSettingProperty("show_selector", tr("Show Selector"), tr("Show/hide the object selector"), flag(true),
                            &PotSettings::showSelector, get, put, owner),
        appearance);
    add(makeSettingProperty("show_pgm_button", tr("Show Program Button"),
                            tr("Show/hide the program button for modifier channels."), flag(true),
                            &PotSettings::showProgramButton, get, put, owner),
        appearance);
    add(makeSettingProperty("user_label", tr("Label"), tr("Overrides the default label"), text(),
                            &PotSettings::userLabel, get, put, owner),
        appearance);

    vorn::PropertyCategory* edit = model.findOrAddCategory(String("edit"), tr("Edit"));
    // The value property does not go through makeSettingProperty, so it needs a guard of its own.
    // A null owner leaves the guard null from the start: the value then reads 0.0 and writes are
    // dropped.
    vorn::GuardedPtr<vorn::GuardedObject> alive(owner);
    // The ECU object's value: never kept in a layout, so that opening one
    // writes nothing to the ECU.
    add(vorn::makeFunctionProperty<double, vorn::RealPropertyPolicy>(
            "value", tr("Value"), tr("Sets the value."), vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveNever),
            [alive, &access] { return alive ? access.potValue() : 0.0; },
            [alive, &access](const double& v) {
                // Once the owner has gone, access may refer to a destroyed view, so the guard is
                // tested before the call, here as in the getter.
                if (alive) access.setPotValue(v);
            }),
        edit);
    add(makeSettingProperty("use_extended_limits", tr("Use Extended Limits"),
                            tr("Allow values to be set for extended limits."), flag(false),
                            &PotSettings::useExtendedLimits, get, put, owner),
        edit);
    add(makeSettingProperty("show_extended_limits", tr("Show Extended Limits"), tr("Display extended limit range(s)."),
                            flag(true), &PotSettings::showExtendedLimits, get, put, owner),
        edit);
    add(makeSettingProperty("use_custom_limits", tr("Use Custom Limits"),
                            tr("Use custom minimum / maximum for this control only."), flag(false),
                            &PotSettings::useCustomLimits, get, put, owner),
        edit);
    // The two custom limits are separate settings and are not compared here, so setPotSettings can
    // receive a minimum of 5 with a maximum of 1, for instance while one is edited before the
    // other.
    add(makeSettingProperty("custom_minimum", tr("Minimum"), tr("Custom minimum for this control only."), real(0.0),
                            &PotSettings::customMinimum, get, put, owner),
        edit);
    add(makeSettingProperty("custom_maximum", tr("Maximum"), tr("Custom maximum for this control only."), real(1.0),
                            &PotSettings::customMaximum, get, put, owner),
        edit);
    // The script owner is asked for once, here, and may be null.
    add(makeSettingProperty("script", tr("Script"), tr("Edit the button script."),
                            ScriptPropertyPolicy(tr("Script"), access.potScriptOwner()), &PotSettings::script, get,
                            put, owner),
        edit);
    add(makeSettingProperty("enable_script", tr("Enable Script"),
                            tr("Enable the script (prevents script overriding direct object connection)."),
                            flag(false), &PotSettings::enableScript, get, put, owner),
        edit);
    // The object lists are also taken once, at definition, so a list the view adds to
    // potObjectModels later is not offered by this property. The true is the policy's
    // pickerOption, which reaches the picker together with the models.
    add(makeSettingProperty("object", tr("Object"),
                            tr("Enable the script (prevents script overriding direct object connection)."),
                            MultiMetaObjectPropertyPolicy(access.potObjectModels(), true), &PotSettings::object, get,
                            put, owner),
        edit);
}

void defineNotesBaseProperties(vorn::PropertyModel& model, NotesPropertyAccess& access, vorn::GuardedObject* owner) {
    const auto get = [&access]() -> const NotesSettings& { return access.notesSettings(); };
    const auto put = [&access](const NotesSettings& s) { access.setNotesSettings(s); };
    // The default comes from a fresh NotesSettings (10.0), so the record's initialiser is the one
    // place to change it.
    model.addProperty(makeSettingProperty("font_size", tr("Font Size"), tr("Size of the text."),
                                          real(NotesSettings().fontSize), &NotesSettings::fontSize, get, put, owner),
                      model.findOrAddCategory(String("appearance"), tr("Appearance")));
}

// Shares the record with defineNotesBaseProperties: a change to either setting hands the view a
// whole record, which carries the other one's current value along.
void defineNotesProperties(vorn::PropertyModel& model, NotesPropertyAccess& access, vorn::GuardedObject* owner) {
    const auto get = [&access]() -> const NotesSettings& { return access.notesSettings(); };
    const auto put = [&access](const NotesSettings& s) { access.setNotesSettings(s); };
    model.addProperty(makeSettingProperty("edit_calibration_notes", tr("Edit Calibration Notes"),
                                          tr("If enabled then the view edits the notes of the Calibration file."),
                                          flag(NotesSettings().editCalibrationNotes),
                                          &NotesSettings::editCalibrationNotes, get, put, owner),
                      model.findOrAddCategory(String("edit"), tr("Edit")));
}
