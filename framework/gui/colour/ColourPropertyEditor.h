#pragma once
// The editor of smart colour properties: a colour picker shared by the
// process, lent to one property editor at a time (a second editor at the
// same time gets a picker of its own) and given back when the editor closes.
#include "framework/core/PropertyEditorHost.h"

class wxWindow;

namespace vorn::gui::wx {

class ColourPicker;

// Builds the picker for request.property (a SmartColourProperty) and binds
// it: every change is written to the property's colour, which then inherits
// again when it is back at its default.
wxWindow* createColourPropertyEditor(const PropertyEditorRequest& request);
// The shared picker is hidden, moved to the top window and freed; true when
// editor was it.
bool releaseSharedColourPicker(wxWindow* editor);
// The shared picker, null before first use.
ColourPicker* sharedColourPicker();

}  // namespace vorn::gui::wx
