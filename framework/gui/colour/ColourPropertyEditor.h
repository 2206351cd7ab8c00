#pragma once
// The editors of smart colour and gradient properties: a picker of each kind
// shared by the process, lent to one property editor at a time (a second
// editor at the same time gets a picker of its own) and given back when the
// editor closes.
#include "framework/core/PropertyEditorHost.h"

class wxWindow;

namespace vorn::gui::wx {

class ColourPicker;
class GradientPicker;

// Builds the picker for request.property (a SmartColourProperty) and binds
// it: every change is written to the property's colour, which then inherits
// again when it is back at its default.
wxWindow* createColourPropertyEditor(const PropertyEditorRequest& request);
// The same for a SmartGradientProperty.
wxWindow* createGradientPropertyEditor(const PropertyEditorRequest& request);
// A shared picker is hidden, moved to the top window and freed; true when
// editor was one.
bool releaseSharedColourPicker(wxWindow* editor);
// The shared pickers, null before first use.
ColourPicker* sharedColourPicker();
GradientPicker* sharedGradientPicker();

}  // namespace vorn::gui::wx
