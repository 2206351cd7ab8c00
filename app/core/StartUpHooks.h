#pragma once
// What the lower layers leave for the program to connect: the hooks through
// which they call upward (property editors, a calibration's extension, the
// internal-log converters, pin resolution, calibrations inside engine
// history files), the message boxes of escaping exceptions and the flush
// slot of the script-error statics. The application object calls it once at
// start-up; a second call changes nothing.

#include "framework/core/String.h"

void installStartUpHooks();

// Registers the embedded resources (the framework's pictures, the program's
// help texts), declares the program's help keys and loads the help texts
// (loadHelpResources with the program's folder).
void loadStartUpResources();

// Loads the built-in "help-default.xml" into the help table, then the file
// "help.xml" in programFolder when it exists and is not empty: its items
// replace the built-in texts of their ids and add new ids. A missing
// built-in resource throws ResourceNotFoundException "Could not load help
// resource"; a malformed text throws with the help reader's message.
void loadHelpResources(const vorn::String& programFolder);
