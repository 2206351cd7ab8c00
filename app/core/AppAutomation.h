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
// The server listens at socketPath, or at the user's usual socket when empty.
void installAutomationServer(bool automationStarted, const std::string& socketPath = std::string());
// Whether an automation client holds a connection to the server now.
bool automationClientConnected();
// Why the server does not serve (its socket's folder refused, another run
// serving there, ...); empty while it serves.
std::string automationServerRefusal();
// Stops serving and lets the application's own object go (at exit).
void shutdownAutomationServer();
// The "regserver" and "unregister" runs: their lines, and 0 or the failure.
int runAutomationRegistration(bool registering, std::ostream& out, std::ostream& err);
