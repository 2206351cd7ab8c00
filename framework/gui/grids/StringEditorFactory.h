#pragma once
// The stock in-place editor factory: an item's display text in a borderless
// text edit. Enter, or leaving the edit after a change, writes the text back
// to the model and asks for the edit to be closed.

#include "framework/core/ListModel.h"

namespace vorn::gui::wx {

class AbstractStringEditorFactory : public ModelEditorFactory {
public:
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index, const ModelEditorStyle& style,
                           ModelEditorHost* host) override;
};

class StringEditorFactory : public AbstractStringEditorFactory {};

}  // namespace vorn::gui::wx
