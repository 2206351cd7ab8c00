/*
 * Publishes the settings of the button and combo box views as properties and works out what the
 * views show when a setting is left empty. Each property names one field of a settings record and
 * reaches it through the view's accessor, so the view receives changes through a single setter.
 * Labels fall back to the action, and icons to the wizard catalogue and then to a stock picture.
 */
#include "app/gui/instruments/ControlViewIconProperties.h"

#include "app/base/instruments/ScriptProperty.h"
#include "app/base/instruments/SettingProperty.h"
#include "app/gui/instruments/ActionProperties.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/window.h>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

using Flag = vorn::PropertyPolicyWithDefault<bool, vorn::BoolPropertyPolicy>;
using Text = vorn::PropertyPolicyWithDefault<String, vorn::StringPropertyPolicy>;

// As the pot's settings: written whether or not they hold their defaults.
Flag flag(bool defaultValue) { return Flag(defaultValue, PropertyPolicy::SaveAlways); }
Text text() { return Text(String(), PropertyPolicy::SaveAlways); }

}  // namespace

// Whether the label is shown at all is not decided here: showLabel is ignored, and the caller has
// to test it.
String buttonShownLabel(const ButtonSettings& settings) {
    return settings.label.IsEmpty() ? actionLabel(settings.action) : settings.label;
}

void defineButtonProperties(vorn::PropertyModel& model, ButtonPropertyAccess& access, vorn::GuardedObject* owner) {
    // The closures refer to the accessor, not to a copy of the settings, so they read the current
    // record at each call. They are valid only while the accessor lives, which is why every
    // property also gets the owner.
    const auto get = [&access]() -> const ButtonSettings& { return access.buttonSettings(); };
    // Takes a complete record, so changing one field hands the view all the others along with it.
    const auto put = [&access](const ButtonSettings& s) { access.setButtonSettings(s); };
    vorn::PropertyCategory* button = model.findOrAddCategory(String("button1"), tr("Button"));
    const auto add = [&](vorn::RCPtr<vorn::Property> property) { model.addProperty(std::move(property), button); };
    add(makeSettingProperty("label", tr("Label"),
                            tr("Sets the button label.  Set this to nothing to get action/wizard text, if defined"),
                            text(), &ButtonSettings::label, get, put, owner));
    add(makeSettingProperty("show_label", tr("Show Label"), tr("Show the label on the button or just the icon."),
                            flag(true), &ButtonSettings::showLabel, get, put, owner));
    add(makeSettingProperty("icon", tr("Icon"), tr("Button Icon"), IconPropertyPolicy(), &ButtonSettings::icon, get,
                            put, owner));
    add(makeSettingProperty("stretch", tr("Stretch"), tr("Stretch the button to fill the view contents."),
                            flag(true), &ButtonSettings::stretch, get, put, owner));
    // The policy receives the script owner once, when the properties are defined; a later change
    // of owner does not reach it.
    add(makeSettingProperty("script", tr("Script"), tr("Edit the button script."),
                            ScriptPropertyPolicy(tr("Script"), access.buttonScriptOwner()), &ButtonSettings::script,
                            get, put, owner));
    add(makeSettingProperty(
        "action", tr("Action"),
        tr("Action to invoke when clicked.  This is more efficient than using a script for the same puropse."),
        ActionPropertyPolicy(), &ButtonSettings::action, get, put, owner));
}

void defineComboBoxProperties(vorn::PropertyModel& model, ComboBoxPropertyAccess& access,
                              vorn::GuardedObject* owner) {
    const auto get = [&access]() -> const ComboBoxSettings& { return access.comboBoxSettings(); };
    const auto put = [&access](const ComboBoxSettings& s) { access.setComboBoxSettings(s); };
    // One help text serves all three customize properties.
    const String wizardHelp = tr("Wizard to display if customize button is clicked.");
    model.addProperty(makeSettingProperty("no_match_text", tr("No Match Text"),
                                          tr("Text to display if no match is found."), text(),
                                          &ComboBoxSettings::noMatchText, get, put, owner));
    model.addProperty(makeSettingProperty("show_customize_button", tr("Show Customize Button"), wizardHelp,
                                          flag(false), &ComboBoxSettings::showCustomizeButton, get, put, owner));
    model.addProperty(makeSettingProperty("customize_button_icon", tr("Customize Icon"), wizardHelp,
                                          IconPropertyPolicy(), &ComboBoxSettings::customizeButtonIcon, get, put,
                                          owner));
    model.addProperty(makeSettingProperty("customize_wizard", tr("Customize Wizard"), wizardHelp,
                                          UserWizardIdPropertyPolicy(), &ComboBoxSettings::customizeWizard, get, put,
                                          owner));
}

// The fallbacks go from the most specific to the most general, and a step without a usable icon
// passes on to the next. A wizard id that the catalogue does not find, or a wizard without an
// icon, still ends with the pencil, as does a missing catalogue.
vorn::gui::wx::Icon customizeButtonIcon(const ComboBoxSettings& settings) {
    if (settings.customizeButtonIcon.hasSource()) return settings.customizeButtonIcon;
    if (!settings.customizeWizard.empty()) {
        CatalogueEntry entry;
        UserWizardCatalogue* wizards = userWizardCatalogue();
        if (wizards && wizards->findWizard(settings.customizeWizard, entry) && entry.icon.hasSource())
            return entry.icon;
    }
    return vorn::gui::wx::findThemedPng("pencil.png");
}

// Running the wizard at once would start it inside the button's own event handler, where anything
// it does to the view would happen under a handler still in progress.
void runCustomizeWizardLater(wxWindow* window, const std::string& wizardId) {
    if (!window || wizardId.empty()) return;
    // Queued on the window: a window destroyed before then runs nothing.
    window->CallAfter([wizardId] {
        // The id is captured by value, because the caller's string may be gone or changed by the
        // time this runs. The catalogue is looked up only now, so one that is no longer there is
        // simply skipped.
        if (UserWizardCatalogue* wizards = userWizardCatalogue()) wizards->runWizard(wizardId);
    });
}
