#pragma once
// Runs a log-map build and tells its user when it fails: whatever escapes
// the build is shown in an error box over the parent (during an automation
// call the text becomes the automation's last error instead). GUI thread
// only.

#include <functional>

class wxWindow;

// True when the build ran through.
bool runLogMapBuild(wxWindow* parent, const std::function<void()>& build);
