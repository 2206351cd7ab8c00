#include "app/mediator/SessionReports.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/core/base/GuardedCall.h"

#include <wx/defs.h>

void showSessionErrorBox(const vorn::String& text) { vorn::appErrorBox(text, wxOK, vorn::activeTopWindow()); }
