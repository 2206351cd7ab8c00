#pragma once
// The editors that properties are edited with: the host that the properties
// ask for an editor, which builds the control for the editor kind and binds it
// both ways (the property's changes are shown, the user's changes written
// back), with the several-values display for a multi-property whose members
// disagree.
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/String.h"

namespace vorn::gui::wx {

class PropertyEditorHostGui : public PropertyEditorHost {
public:
    wxWindow* createEditor(const PropertyEditorRequest& request) override;
    void destroyLater(wxWindow* editor) override;
    // A message box on the top window; false without one.
    bool showError(const String& text) override;
};

// Installs one host for the process (idempotent).
void installPropertyEditorHost();

}  // namespace vorn::gui::wx
