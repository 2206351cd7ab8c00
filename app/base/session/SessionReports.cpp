/*
 * Hands the text to the application's error box, over the window active at the call.
 */
#include "app/base/session/SessionReports.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/GuardedCall.h"

#include <wx/defs.h>

void showSessionErrorBox(const vorn::String& text) { vorn::appErrorBox(text, wxOK, vorn::activeTopWindow()); }
