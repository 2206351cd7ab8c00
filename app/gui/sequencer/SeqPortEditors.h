#pragma once
// The editor of the serial open step's "port_name" row: the device name as
// text with a "..." button that picks it among the machine's serial ports.
// The sequencer's windows install it into the engine's port-name policy.
// GUI thread only.

#include "framework/core/PropertyEditorHost.h"

#include <functional>

class SerialPortSelectDialog;
class wxWindow;

namespace vorn {

class Property;

namespace gui::wx {
class TextEdit;
}

// Makes the port dialog on a parent; tests list the ports of a tree of
// their own. Null restores the machine's ports.
using SerialPortDialogMaker = std::function<SerialPortSelectDialog*(wxWindow* parent)>;
void setSerialPortDialogMaker(SerialPortDialogMaker maker);

// The field and its "..." button over the request's property; a committed
// text is the property's new value.
wxWindow* createSerialPortEditor(const PropertyEditorRequest& request);

// Shows the port dialog on parent with the property's device chosen; after
// OK with a port chosen, the property and the field take its device name.
// Cancel, or OK without a port, keeps the text.
void chooseSerialPort(Property& property, gui::wx::TextEdit* field, wxWindow* parent);

}  // namespace vorn
