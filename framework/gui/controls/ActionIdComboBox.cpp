#include "framework/gui/controls/ActionIdComboBox.h"

#include "framework/core/TextConversion.h"

#include <algorithm>
#include <utility>

namespace vorn::gui::wx {

namespace {

ActionIdSources& sources() {
    static ActionIdSources current;
    return current;
}

String fromUtf8Text(const std::string& text) { return DecodeString(text, 65001); }

}  // namespace

void setActionIdSources(ActionIdSources replacement) { sources() = std::move(replacement); }

const ActionIdSources& actionIdSources() { return sources(); }

ComboBox* createActionIdComboBox(wxWindow* parent, const std::string& value, long style) {
    auto* combo = new ComboBox(parent, style);
    const ActionIdSources& from = sources();
    if (from.userWizardIds) {
        std::vector<std::string> wizards;
        for (const std::string& id : from.userWizardIds()) wizards.push_back("wizard/" + id);
        std::sort(wizards.begin(), wizards.end());
        for (const std::string& id : wizards) combo->Append(fromUtf8Text(id));
    }
    if (from.actionIds) {
        // The table is keyed in byte order; a source handing them over in
        // another order still lists them that way.
        std::vector<std::string> actions = from.actionIds();
        std::sort(actions.begin(), actions.end());
        for (const std::string& id : actions) combo->Append(fromUtf8Text(id));
    }
    combo->selectString(fromUtf8Text(value));
    return combo;
}

}  // namespace vorn::gui::wx
