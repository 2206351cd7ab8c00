#pragma once
// PC logging's place in the program: the PC logging view in the view
// registry, the Logging menu's services, and the work pages' "Add to PC
// Logging". The program calls registerPcLogging once at start.
//
// GUI thread only.

#include <memory>

class PcLoggingServices;

namespace vorn {

class PCLoggingFrame;

void registerPcLogging();
// The services registerPcLogging installs, for tests that drive them.
std::shared_ptr<PcLoggingServices> makePcLoggingServices();
// The floating frame, null while there is none.
PCLoggingFrame* pcLoggingFrame();

}  // namespace vorn
