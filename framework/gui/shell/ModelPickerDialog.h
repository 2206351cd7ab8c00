#pragma once
// A small modal dialog in which the user picks one item of a model shown in
// a grid: a line of explanation, the grid, then OK and Cancel. OK follows
// the selection once it first changes; activating an item (double click or
// Enter) accepts. The caller sets the grid's model and reads its selection
// after an accepted ShowModal.

#include "framework/gui/shell/Dialog.h"

#include <wx/string.h>

namespace vorn::gui::wx {

class Button;
class Label;
class ModelGrid;

class ModelPickerDialog : public Dialog {
public:
    ModelPickerDialog(wxWindow* parent, const wxString& explanation);

    ModelGrid* grid() const { return m_grid; }
    Label* label() const { return m_label; }
    Button* okButton() const { return m_okButton; }
    Button* cancelButton() const { return m_cancelButton; }

private:
    Label* m_label = nullptr;
    ModelGrid* m_grid = nullptr;
    Button* m_okButton = nullptr;
    Button* m_cancelButton = nullptr;
};

}  // namespace vorn::gui::wx
