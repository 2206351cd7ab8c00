#pragma once
// What the lower layers leave for the program to connect: the hooks through
// which they call upward (property editors, a calibration's extension, the
// internal-log converters, pin resolution, calibrations inside engine
// history files), the message boxes of escaping exceptions and the flush
// slot of the script-error statics. The application object calls it once at
// start-up; a second call changes nothing.

void installStartUpHooks();

// Registers the embedded resources (the framework's pictures, the program's
// help texts), declares the program's help keys and loads "help-default.xml"
// then "help.xml" into the help table. A help resource that is missing
// throws ResourceNotFoundException "Could not load help resource"; a
// malformed one throws with the help reader's message.
void loadStartUpResources();
