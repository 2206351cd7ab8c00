#pragma once
// The default layout of an ECU being opened: the remembered variant's
// layout, else the only variant's, else the variant the user picks in
// "Select default layout", else a layout the user installs from the
// "No default layout found" dialog. GUI thread; the dialogs are modal.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

class wxWindow;

namespace vorn::layouts {

// The path of the layout to load, or empty. A failed installation from the
// "No default layout found" dialog throws to the caller.
String defaultLayoutFor(wxWindow* parent, const vorncom::EcuIdentity& identity);
// The variant the user chose among the installed ones (the chosen layout is
// installed on the way), or empty when cancelled or on an error, which is
// shown.
String selectDefaultLayout(wxWindow* parent, const vorncom::EcuIdentity& identity);
// The path of a layout the user installed, or empty.
String promptForDefaultLayout(wxWindow* parent, const vorncom::EcuIdentity& identity);

}  // namespace vorn::layouts
