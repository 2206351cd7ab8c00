#pragma once
// The combo box of action ids: every user wizard ("wizard/<id>") and every
// action of the application's action table. Both lists come from the user
// wizard and action code, which registers its sources here while it exists;
// without them the combo lists what is there.
#include "framework/gui/controls/ComboBox.h"

#include <functional>
#include <string>
#include <vector>

namespace vorn::gui::wx {

struct ActionIdSources {
    // The ids (UTF-8) of the user wizards; empty while no user-wizard model exists.
    std::function<std::vector<std::string>()> userWizardIds;
    // The ids (UTF-8) of the application's action table.
    std::function<std::vector<std::string>()> actionIds;
};

// Replaces the process-wide sources; an empty function stands for a missing
// source. GUI thread only.
void setActionIdSources(ActionIdSources sources);
const ActionIdSources& actionIdSources();

// A new combo with the wizard ids (sorted by bytes), then the action ids in
// the table's key order, showing value (UTF-8) even when no item has it.
ComboBox* createActionIdComboBox(wxWindow* parent, const std::string& value, long style = 0);

}  // namespace vorn::gui::wx
