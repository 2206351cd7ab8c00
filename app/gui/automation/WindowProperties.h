#pragma once
// The properties SetProperty writes on a window: a view's own property
// (named on the view's window or on the docked window that shows it), the
// pin state of a view's docked window, and the names that act on one kind
// of window (grids, combo boxes, text entries, check boxes, docked windows,
// the calibration browser, file fields, installed-ECU pickers, tab controls
// and page containers, the preferences dialog, spin boxes and the knob
// dialog) or on the program whatever the window (the user settings, the
// mediator's reset question). GUI thread only.

#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/com/ComInterfaces.h"

#include <functional>

class wxWindow;

namespace vorn {
class Property;
class PropertyNode;
}  // namespace vorn

namespace vorn::automation {

class AutomationHost;

// Every property of the model below node, categories walked into, in model
// order.
void forEachProperty(const PropertyNode& node, const std::function<void(Property&)>& visit);

// S_OK when the name was taken; E_INVALIDARG for a name no window knows, a
// name that does not fit the window's kind, or a value it cannot take.
HRESULT setWindowProperty(AutomationHost& host, wxWindow* target, const String& name, const Variant& value);

}  // namespace vorn::automation
