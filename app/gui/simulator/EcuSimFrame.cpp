#include "app/gui/simulator/EcuSimFrame.h"

#include "app/base/simulator/EcuSimPortFactory.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace vorncom {

namespace {

vorn::GuardedPtr<EcuSimFrameImpl>& serialFrame() {
    static vorn::GuardedPtr<EcuSimFrameImpl> frame;
    return frame;
}

vorn::GuardedPtr<EcuSimFrameImpl>& ethernetFrame() {
    static vorn::GuardedPtr<EcuSimFrameImpl> frame;
    return frame;
}

vorn::String titled(const char* text) {
    return vorn::tr(text).arg(vorn::String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString()));
}

template <class Frame>
EcuSimFrameImpl* showFrame(vorn::GuardedPtr<EcuSimFrameImpl>& slot) {
    EcuSimFrameImpl* frame = slot.get();
    if (!frame || frame->IsBeingDeleted()) {
        frame = new Frame;
        slot = frame;
        // Over the middle of the main window, clear of its menus and tool
        // bar, rather than where the window manager puts a new window.
        vorn::gui::wx::centreOn(frame, frame->GetParent());
    }
    frame->Show();
    return frame;
}

}  // namespace

EcuSimFrameImpl::EcuSimFrameImpl(int kind, const vorn::String& title)
    : wxFrame(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              // The main window's tool window: kept above it by the window
              // manager (a click into the main window or a box it opens
              // leaves the simulator in sight); it goes with its owner, so
              // it has no minimise button and no task-bar entry.
              (wxDEFAULT_FRAME_STYLE & ~wxMINIMIZE_BOX) | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW,
              wxT("frame")) {
    m_panel = new EcuSimPanel(this, kind);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &EcuSimFrameImpl::onClose, this);
}

void EcuSimFrameImpl::onClose(wxCloseEvent& event) {
    // The simulation and its channel waves keep running while the window is
    // hidden: what the ECU answers must not depend on whether it is in sight.
    if (!event.CanVeto()) {
        Destroy();
        return;
    }
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        if (top != this) top->Raise();
    Hide();
}

EcuSimFrame::EcuSimFrame() : EcuSimFrameImpl(0, titled("ECU Simulator - %1")) {}

EthernetEcuSimFrame::EthernetEcuSimFrame() : EcuSimFrameImpl(1, titled("ETHERNET ECU Simulator - %1")) {}

EcuSimFrameImpl* showEcuSimulator() { return showFrame<EcuSimFrame>(serialFrame()); }

EcuSimFrameImpl* showEthernetEcuSimulator() { return showFrame<EthernetEcuSimFrame>(ethernetFrame()); }

EcuSimFrameImpl* ecuSimFrame() {
    EcuSimFrameImpl* frame = serialFrame().get();
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

EcuSimFrameImpl* ethernetEcuSimFrame() {
    EcuSimFrameImpl* frame = ethernetFrame().get();
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

void registerEcuSimulatorWindow() {
    EcuSimPortFactory::setStarter([](EcuSimulation&) {
        EcuSimPanel* panel = showEcuSimulator()->panel();
        if (!panel->isRunning()) panel->toggleRunning();
    });
}

}  // namespace vorncom
