#pragma once
// In-place cell editors that models offer to the model grids. The interface
// itself (gui::wx::ModelEditorFactory) is declared with the list-model
// templates, which implement it.

#include "framework/core/ListModel.h"

class wxWindow;

namespace vorn::gui::wx {

// Destroys the window later on the GUI thread, once the event that closed
// the editor has been handled.
void destroyLater(wxWindow* window);

}  // namespace vorn::gui::wx
