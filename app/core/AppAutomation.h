#pragma once
// The application's side of the automation server: the host through which
// the automation objects reach the main frame, its mediator, the document
// area and the simulator windows, and the class factory start-up fills the
// slot "AutomationClassFactory" with: it serves on the user's private socket
// in every ordinary run and creates the application's own automation object
// in an interactive one.

#include <iosfwd>
#include <string>

// Fills the start-up slot; called once before the class factory registers.
void installAutomationServer(bool automationStarted);
// Stops serving and lets the application's own object go (at exit).
void shutdownAutomationServer();
// The "regserver" and "unregister" runs: their lines, and 0 or the failure.
int runAutomationRegistration(bool registering, std::ostream& out, std::ostream& err);
