#pragma once
// The program's hardware controllers: the controller manager registered for
// exit, following the main frame's session, noticing devices that come and
// go, and programming maps from linked buttons.

class AppMainFrame;

// Once, before the main frame is made. Test builds take MIDI from the file
// that CALVIX_MIDI_REPLAY names instead of the MIDI library.
void installHardwareControllers();
// The manager follows the frame's session from now on.
void followSessionWithControllers(AppMainFrame& frame);
