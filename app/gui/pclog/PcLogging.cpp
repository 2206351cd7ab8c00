/*
 * Connects PC logging to the rest of the program through a services object and a work page hook,
 * both installed by registerPcLogging. The logging panel may sit in its floating frame or
 * elsewhere, so the services look it up afresh on each call instead of keeping a pointer.
 * showPanel is the one place here that creates the frame; it remembers it in a guarded slot that
 * pcLoggingFrame reads. Playback calls take the transport panel as a plain window and cast it back
 * before use.
 */
#include "app/gui/pclog/PcLogging.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLogExportJobs.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/Frame.h"

#include <wx/app.h>

#include <vector>

namespace vorn {

namespace {

// The slot is guarded because the frame belongs to wx and is destroyed there; the pointer then
// reads null instead of dangling.
GuardedPtr<PCLoggingFrame>& frameSlot() {
    static GuardedPtr<PCLoggingFrame> frame;
    return frame;
}

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// Three cases lead to a panel. With none, a frame is made and its panel used; with a frame, that
// frame is restored and raised; with a panel but no frame, the panel is returned where it is and
// no frame is made.
PCLoggingPanel* showPanel(wxWindow* parent) {
    PCLoggingFrame* frame = pcLoggingFrame();
    PCLoggingPanel* panel = PCLoggingPanel::existing();
    if (!panel || frame) {
        if (!frame) {
            frame = new PCLoggingFrame(parent ? parent : topWindow());
            frameSlot() = frame;
        }
        panel = frame->panel();
        // An iconized frame is restored first, so that the focus goes to a visible window.
        if (frame->IsIconized()) frame->Iconize(false);
        gui::wx::showWithFocus(frame);
    }
    // A view made after the frame raised its session takes the current one.
    if (!panel->session())
        if (const WorkPageHooks& hooks = workPageHooks(); hooks.currentSession) panel->setSession(hooks.currentSession());
    return panel;
}

// The window the main frame hands back is the one it was given.
LogTransportPanel* transport(wxWindow* panel) { return dynamic_cast<LogTransportPanel*>(panel); }

class Services : public PcLoggingServices {
public:
    // This asks for the panel, not the frame, so it is also true for a panel outside the floating
    // frame.
    bool frameExists() override { return PCLoggingPanel::existing() != nullptr; }
    void showFrame(wxWindow* mainFrame) override { showPanel(mainFrame); }
    void startRecording() override {
        if (PCLoggingPanel* panel = PCLoggingPanel::existing()) panel->requestStart();
    }
    bool stopEnabled() override {
        PCLoggingPanel* panel = PCLoggingPanel::existing();
        return panel && panel->controls()->stopEnabled();
    }
    void stopRecording() override {
        // The Stop button's state serves as the test for a run that can be stopped, the same one
        // stopEnabled reports, so a call while idle does nothing.
        if (PCLoggingPanel* panel = PCLoggingPanel::existing(); panel && panel->controls()->stopEnabled())
            panel->stopLogging(true);
    }
    void addMarker() override {
        if (PCLoggingPanel* panel = PCLoggingPanel::existing()) panel->addMarker();
    }
    PcLoggingView* view() override { return PCLoggingPanel::existing(); }
    // The panel's parent decides the way out: inside the frame the frame is closed, anywhere else
    // the panel closes itself.
    void closeView() override {
        PCLoggingPanel* panel = PCLoggingPanel::existing();
        if (!panel) return;
        // The frame only hides on a close, so a recording goes on.
        if (PCLoggingFrame* frame = pcLoggingFrame(); frame && panel->GetParent() == frame)
            frame->Close();
        else
            panel->closeInDock();
    }
    bool offersExport() override { return true; }
    String choosePcLogFile(wxWindow*) override { return PCLoggingExportDialog::chooseLogFile(); }
    void openExport(wxWindow*, const String& path) override { PCLoggingExportDialog::showFor(path); }
    bool offersPlayback() override { return true; }
    wxWindow* createTransportPanel(wxWindow* parent, Session* session) override {
        LogTransportPanel* panel = LogTransportPanel::instance(parent);
        // A null session leaves the panel's present one in place, and setting the same one again
        // is avoided.
        if (session && panel->session() != session) panel->setSession(session);
        return panel;
    }
    wxWindow* existingTransportPanel() override { return LogTransportPanel::existing(); }
    void togglePlayback(wxWindow* panel) override {
        // The cast gives null for a null window or one of another type, and the call is then
        // ignored. The playback calls below follow the same rule.
        if (LogTransportPanel* p = transport(panel)) p->togglePlayback();
    }
    void rewind(wxWindow* panel) override {
        if (LogTransportPanel* p = transport(panel)) p->rewind();
    }
    void seek(wxWindow* panel, int64_t milliseconds) override {
        if (LogTransportPanel* p = transport(panel)) p->seekMilliseconds(milliseconds);
    }
    void setRunning(wxWindow* panel, bool running) override {
        LogTransportPanel* p = transport(panel);
        if (!p) return;
        if (running)
            p->play();
        else
            p->stop();
    }
    void loadFile(wxWindow* panel, const String& path) override {
        if (LogTransportPanel* p = transport(panel)) p->chooseLog(path);
    }
    int logFileKind(const String&) override { return 0; }
};

}  // namespace

PCLoggingFrame* pcLoggingFrame() {
    // wx puts off deleting a destroyed frame, so for a while the slot still points at it. Such a
    // frame counts as gone, and showPanel makes a new one.
    PCLoggingFrame* frame = frameSlot().get();
    return frame && !frame->IsBeingDeleted() ? frame : nullptr;
}

std::shared_ptr<PcLoggingServices> makePcLoggingServices() { return std::make_shared<Services>(); }

void registerPcLogging() {
    setPcLogOverwriteQuestion([](const String& question) {
        return appBox(question, wxYES_NO | wxICON_QUESTION) == wxID_YES;
    });
    std::shared_ptr<PcLoggingServices> services = makePcLoggingServices();
    setPcLoggingServices(services);
    if (services->offersExport())
        PCLoggingCompleteDialog::setExportOpener([](const String& path) {
            // The services are looked up when a log is exported rather than captured, so the
            // opener follows whichever are installed then and does nothing without any.
            if (PcLoggingServices* s = pcLoggingServices()) s->openExport(topWindow(), path);
        });
    // The hooks are copied, changed in one field and set again, so those installed by others stay
    // in force.
    WorkPageHooks hooks = workPageHooks();
    hooks.addLoggingChannels = [](const std::vector<vorncom::MetaObject*>& objects) {
        // An empty selection returns before showPanel, so it does not bring up the logging window.
        if (objects.empty()) return;
        showPanel(topWindow())->addObjects(objects);
    };
    setWorkPageHooks(std::move(hooks));
}

}  // namespace vorn
