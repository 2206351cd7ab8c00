#pragma once
// The dialog that asks what kind of button to put on a work page: a button
// with a label of the user's own (for scripts), or one that runs a command
// key ("actions/help", or "wizard/" and a wizard's script id). The work
// page's add-button command shows it modally and makes the button from the
// answer after OK.

#include "framework/gui/shell/Dialog.h"

#include <string>
#include <vector>

namespace vorn::gui::wx {
class Button;
class ComboBox;
class RadioButton;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorn {

// The command keys the dialog offers, as the caller gathers them: the script
// ids of the user wizards (any order; they are sorted and listed first) and
// the keys of the command table in its order. UTF-8.
struct AddButtonCommands {
    std::vector<std::string> wizardScriptIds;
    std::vector<std::string> commandKeys;
};

class AddButtonDialog : public gui::wx::Dialog {
public:
    AddButtonDialog(wxWindow* parent, const AddButtonCommands& commands);

    // After an affirmative end: a labelled button when the label choice is
    // selected, else a button bound to the combo's command key, passed on as
    // typed even when no command has that key.
    bool labelChosen() const;
    String label() const;
    String commandKey() const;

    // The combo's list, in order.
    static std::vector<String> commandList(const AddButtonCommands& commands);

    gui::wx::RadioButton* labelChoice = nullptr;
    gui::wx::TextEdit* labelEdit = nullptr;
    gui::wx::RadioButton* actionChoice = nullptr;
    gui::wx::ComboBox* actionCombo = nullptr;
    gui::wx::Button* okButton = nullptr;
    gui::wx::Button* cancelButton = nullptr;

private:
    void updateOk();
};

}  // namespace vorn
