/*
 * Holds one command table and one wizard list as bare pointers and answers lookups by action id
 * from them. The id's prefix picks the catalogue: label, tooltip and icon share one lookup that
 * fills a local entry, while running an id repeats the prefix test and calls the catalogue
 * directly. Nothing is cached, so each call sees what is installed at that moment, and an
 * installed catalogue has to be taken out of its slot before it is destroyed.
 */
#include "app/gui/instruments/ViewCatalogues.h"

#include "framework/core/HookSlots.h"
#include "framework/core/Translator.h"

using vorn::String;

namespace {

ActionCatalogue*& installedActions() {
    static ActionCatalogue* catalogue = nullptr;
    return catalogue;
}

UserWizardCatalogue*& installedWizards() {
    static UserWizardCatalogue* catalogue = nullptr;
    return catalogue;
}

const vorn::HookSlot kHookSlotActionCatalogue("ActionCatalogue", [] { return installedActions() != nullptr; });
const vorn::HookSlot kHookSlotUserWizardCatalogue("UserWizardCatalogue",
                                                  [] { return installedWizards() != nullptr; });

const std::string kWizardPrefix = "wizard/";

// The entry the id names and whether it is a wizard; false when no
// catalogue holds it.
bool findEntry(const std::string& actionId, CatalogueEntry& entry, bool& wizard) {
    // compare() clamps the length, so an id shorter than the prefix, even an empty one, simply
    // fails to match. The flag is set even when the lookup then fails.
    wizard = actionId.compare(0, kWizardPrefix.size(), kWizardPrefix) == 0;
    if (wizard) {
        UserWizardCatalogue* wizards = installedWizards();
        return wizards && wizards->findWizard(actionId.substr(kWizardPrefix.size()), entry);
    }
    ActionCatalogue* actions = installedActions();
    // An empty id is refused before the table is asked; "wizard/" alone, by contrast, reaches the
    // wizard list as an empty id.
    return !actionId.empty() && actions && actions->findAction(actionId, entry);
}

}  // namespace

void setActionCatalogue(ActionCatalogue* catalogue) { installedActions() = catalogue; }
ActionCatalogue* actionCatalogue() { return installedActions(); }
void setUserWizardCatalogue(UserWizardCatalogue* catalogue) { installedWizards() = catalogue; }
UserWizardCatalogue* userWizardCatalogue() { return installedWizards(); }

String actionLabel(const std::string& actionId) {
    CatalogueEntry entry;
    bool wizard = false;
    if (!findEntry(actionId, entry, wizard)) return String();
    if (wizard || entry.accelerator.IsEmpty()) return entry.label;
    // %1 first: a label could hold "%1" itself.
    String text = vorn::tr("%0 (%1)");
    // With the label "Load %1" and F5 this gives "%0 (F5)", then "Load %1 (F5)"; the other order
    // would put F5 into the label too.
    text.Replace(L"%1", entry.accelerator);
    text.Replace(L"%0", entry.label);
    return text;
}

String actionToolTip(const std::string& actionId) {
    CatalogueEntry entry;
    bool wizard = false;
    if (!findEntry(actionId, entry, wizard)) return String();
    if (wizard) return entry.help;
    // The line feeds stay when there is no shortcut, leaving an empty second line.
    return entry.label + String(L"\n") + entry.accelerator + String(L"\n\n") + entry.help;
}

vorn::gui::wx::Icon actionIcon(const std::string& actionId) {
    CatalogueEntry entry;
    bool wizard = false;
    if (!findEntry(actionId, entry, wizard)) return vorn::gui::wx::Icon();
    return entry.icon;
}

bool runCatalogueAction(const std::string& actionId) {
    if (actionId.compare(0, kWizardPrefix.size(), kWizardPrefix) == 0) {
        UserWizardCatalogue* wizards = installedWizards();
        return wizards && wizards->runWizard(actionId.substr(kWizardPrefix.size()));
    }
    ActionCatalogue* actions = installedActions();
    return !actionId.empty() && actions && actions->runAction(actionId);
}
