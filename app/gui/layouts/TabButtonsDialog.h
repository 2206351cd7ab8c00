#pragma once
// The editor of the layout-file buttons of one ECU definition: the list with
// its icon, name and path columns, buttons to add, remove and move entries,
// the icon dialog on the icon column and the layout file browser for new
// entries. The dialog edits a copy; its caller takes `buttons` back after OK.

#include "app/gui/workspace/TabButtons.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>

namespace vorn::gui::wx {
class AbstractModelGrid;
class Button;
class GenericModelEditor;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class TabButtonsDialog : public gui::wx::Dialog {
public:
    TabButtonsDialog(wxWindow* parent, const TabButtons& buttons);
    ~TabButtonsDialog() override;

    // The edited copy.
    TabButtons buttons;

    // The icon dialog for a row's icon; only the icon column of a valid row
    // opens it. "[none]" leaves the icon as it was.
    void chooseIcon(const ModelIndex& index);
    // A layout file picked in the layout file browser becomes a new button.
    void addButton();

    gui::wx::GenericModelEditor& editor() const;
    gui::wx::AbstractModelGrid* grid() const;
    gui::wx::Button* okButton() const { return m_ok; }
    gui::wx::Button* cancelButton() const { return m_cancel; }

private:
    class Editor;
    std::unique_ptr<Editor> m_editor;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
};

}  // namespace vorn::layouts
