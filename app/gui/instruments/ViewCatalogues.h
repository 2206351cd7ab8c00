#pragma once
// What the views' action and wizard properties read of the program: the
// application's command table and the user wizards, each through a narrow
// catalogue that a higher layer installs (the main frame's commands, the
// user wizard list). Each is a hook slot ("ActionCatalogue",
// "UserWizardCatalogue"); while one is empty its list is empty and its ids
// give no texts. Also the label, tooltip and icon that an action id
// derives: "wizard/<id>" names a user wizard, any other id a command.
//
// GUI thread only.

#include "framework/core/Model.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <string>
#include <vector>

// One command or wizard as a view shows it.
struct CatalogueEntry {
    vorn::String label;
    // A command's shortcut text ("Ctrl+S"); empty without one.
    vorn::String accelerator;
    // A command's menu help text; a wizard's description.
    vorn::String help;
    vorn::gui::wx::Icon icon;
};

class ActionCatalogue {
public:
    virtual ~ActionCatalogue() = default;
    // Every command id, in the table's key order.
    virtual std::vector<std::string> actionIds() const = 0;
    virtual bool findAction(const std::string& id, CatalogueEntry& out) const = 0;
    // Runs the command; false when the table lacks it or it is disabled.
    virtual bool runAction(const std::string& id) { return false; }
};

class UserWizardCatalogue {
public:
    virtual ~UserWizardCatalogue() = default;
    // The wizard tree the wizard picker shows.
    virtual vorn::Model* model() = 0;
    virtual std::vector<std::string> topLevelIds() const = 0;
    virtual bool findWizard(const std::string& id, CatalogueEntry& out) const = 0;
    // The invalid index for an id the tree lacks.
    virtual vorn::ModelIndex indexOf(const std::string& id) const = 0;
    // Empty for an index that holds no wizard.
    virtual std::string idAt(const vorn::ModelIndex& index) const = 0;
    // Starts the wizard; false when this catalogue cannot run wizards or
    // has none with the id.
    virtual bool runWizard(const std::string& id) { return false; }
};

// The catalogues stay the caller's; null empties the slot.
void setActionCatalogue(ActionCatalogue* catalogue);
ActionCatalogue* actionCatalogue();
void setUserWizardCatalogue(UserWizardCatalogue* catalogue);
UserWizardCatalogue* userWizardCatalogue();

// "wizard/<id>": the wizard's name; a command: its label, with "label
// (shortcut)" when it has a shortcut. Empty for an id neither holds.
vorn::String actionLabel(const std::string& actionId);
// A wizard's description; a command's label, a line feed, its shortcut,
// two line feeds and its menu help.
vorn::String actionToolTip(const std::string& actionId);
vorn::gui::wx::Icon actionIcon(const std::string& actionId);
// Runs the wizard or the command the id names; false, with nothing run,
// for an id neither catalogue holds.
bool runCatalogueAction(const std::string& actionId);
