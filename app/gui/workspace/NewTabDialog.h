#pragma once
// The dialog that asks for the name and icon of a new work-page tab and
// whether it goes before the selected tab, and the icon picker it shares
// with the commands that change an existing tab's icon. The caller shows the
// dialog modally, reads its values after OK and makes the tab (trimming the
// name and putting "Untitled" for an empty one is the caller's).

#include "framework/gui/controls/Icon.h"
#include "framework/gui/shell/Dialog.h"

namespace vorn::gui::wx {
class Button;
class CheckBox;
class IconLabel;
class ImageWidget;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorn {

class NewTabDialog : public gui::wx::Dialog {
public:
    explicit NewTabDialog(wxWindow* parent);

    String name() const;
    gui::wx::Icon icon() const;
    bool insertBefore() const;

    // The icon button's command: the picked icon replaces the one shown;
    // a cancelled pick keeps it.
    void pickIcon();

    gui::wx::IconLabel* label = nullptr;
    gui::wx::TextEdit* nameEdit = nullptr;
    gui::wx::ImageWidget* iconWidget = nullptr;
    gui::wx::Button* pickIconButton = nullptr;
    gui::wx::CheckBox* insertBeforeCheck = nullptr;
    gui::wx::Button* okButton = nullptr;
    gui::wx::Button* cancelButton = nullptr;
};

// Lets the user choose a tab icon in the icon dialog ("Select Tab Icon"),
// preselecting current when it is not empty; out is the chosen icon, or the
// empty icon when the user cancels.
void pickTabIcon(const gui::wx::Icon& current, gui::wx::Icon& out, wxWindow* parent);

}  // namespace vorn
