#pragma once
// The recently used calibration files as the main frame offers them: the
// File menu's "Recent Calibrations" entries and the drop-downs of the "Open
// Calibration" and "Send Calibration to ECU" tools. One list feeds all
// three (the user settings' recent calibrations, newest first).

#include "framework/core/String.h"

#include <wx/gdicmn.h>

#include <functional>

class wxWindow;
namespace vorn::gui::wx {
struct ActionEventArgs;
class MenuPopup;
}

// The drop-down item of entry i (from 0): "&" + (i + 1) + ": " + the file's
// name without folder, so the tenth reads "&10: " and takes 1 as mnemonic.
vorn::String recentCalibrationLabel(int index, const vorn::String& path);
// The menu command of entry k (from 0): "&" + (k + 1) + " " + the path.
vorn::String recentFileCommandLabel(int index, const vorn::String& path);
// Where a drop-down opens: the bottom-left corner of the pressed tool, in
// client coordinates of frame when the tool is on one of frame's tool bars.
// wxDefaultPosition without a tool-bar event.
wxPoint dropDownPosition(wxWindow* frame, const vorn::gui::wx::ActionEventArgs& event);
// The drop-down's items: the command itself, a separator, then the recent
// calibrations up to the first empty entry, each with its full path as help;
// a chosen entry's path goes to open.
void fillRecentCalibrationsPopup(vorn::gui::wx::MenuPopup& menu, const vorn::String& first,
                                 std::function<void()> command, std::function<void(const vorn::String&)> open);
