#pragma once
// The two simulator windows: tool windows of the main window (kept above
// it, with no minimise button and no task-bar entry), one per simulator kind,
// each holding one EcuSimPanel. Made on first demand, shown again on later
// ones and hidden, not destroyed, when the user closes them, so the panel's
// state, the running simulation and its channel waves survive a close. GUI
// thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/frame.h>

namespace vorncom {

class EcuSimPanel;

class EcuSimFrameImpl : public wxFrame, public vorn::GuardedObject {
public:
    EcuSimFrameImpl(int kind, const vorn::String& title);

    EcuSimPanel* panel() const { return m_panel; }

private:
    void onClose(wxCloseEvent& event);

    EcuSimPanel* m_panel = nullptr;
};

// The serial simulator's frame (kind 0).
class EcuSimFrame : public EcuSimFrameImpl {
public:
    EcuSimFrame();
};

// The Ethernet simulator's frame (kind 1).
class EthernetEcuSimFrame : public EcuSimFrameImpl {
public:
    EthernetEcuSimFrame();
};

// The frame of the kind, made when there is none (or it was destroyed),
// shown.
EcuSimFrameImpl* showEcuSimulator();
EcuSimFrameImpl* showEthernetEcuSimulator();
// The live frame of the kind; null when none exists.
EcuSimFrameImpl* ecuSimFrame();
EcuSimFrameImpl* ethernetEcuSimFrame();

// Makes the simulator port's start open the serial simulator's window and
// start the simulation from its panel; the program calls it once at start.
void registerEcuSimulatorWindow();

}  // namespace vorncom
