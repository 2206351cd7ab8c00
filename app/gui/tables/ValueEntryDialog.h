#pragma once
// The value-entry dialog the item grids ask an amount with (a knob field
// over a range, with OK and Cancel). The dialog class stands with the user
// settings' windows, above these views, so the program installs it; until
// it does, asking answers false and the command changes nothing.
//
// GUI thread only.

#include "framework/core/String.h"

#include <functional>

class wxWindow;

struct ValueEntryRequest {
    vorn::String title;
    vorn::String prompt;
    double minimum = 0.0;
    double maximum = 0.0;
    double value = 0.0;
};

// Shows the request modally; true with the entered value on OK.
using ValueEntryDialog = std::function<bool(wxWindow* parent, const ValueEntryRequest& request, double& value)>;
void setValueEntryDialog(ValueEntryDialog dialog);
bool askValue(wxWindow* parent, const ValueEntryRequest& request, double& value);
