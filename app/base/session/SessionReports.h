#pragma once
// Where a session's reports reach the user: the window-bound half of the
// session, apart so that Session.cpp stays free of windows.

#include "framework/core/String.h"

// An error box with an OK button over the top-level window of the focus,
// else the application's top window (activeTopWindow); during an automation call the text becomes the
// automation's last error instead.
void showSessionErrorBox(const vorn::String& text);
