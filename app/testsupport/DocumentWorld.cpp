/*
 * Builds a private session over a one-option definition, then a shown frame whose document panel
 * has that session open. The session belongs to the base class, so it exists before the frame is
 * made and is destroyed after it. Pages are added through the panel, and views are docked on those
 * pages.
 */
#include "app/testsupport/DocumentWorld.h"

#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

namespace vorn::testing_support {

OptionSession::OptionSession(const char* optionName, std::optional<double> value) {
    option = definition.add(new vorncom::test::TestValue(definition.vyn.get(), String::FromUTF8(optionName),
                                                         {0x1000, 2, 0}, vorncom::kObjOption));
    definition.attach();
    if (value)
        option->setReal(vorncom::Var(*value));
    ecu.setVyn(definition.vyn.get());
    ecu.setCalibration(definition.calibration.get());
    session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
}

DocumentWorld::DocumentWorld(const char* optionName, const char* frameTitle) : OptionSession(optionName) {
    WorkPageHooks hooks;
    // The hook captures this world and asks for the session on each call, so it must not stay
    // installed once the world is gone.
    hooks.currentSession = [this] { return session.get(); };
    setWorkPageHooks(hooks);
    frame = new wxFrame(nullptr, wxID_ANY, frameTitle, wxPoint(40, 40), wxSize(900, 640));
    panel = new MainDocumentPanel(frame);
    auto* fill = new wxBoxSizer(wxVERTICAL);
    fill->Add(panel, 1, wxEXPAND);
    frame->SetSizer(fill);
    panel->setSession(session.get());
    frame->Show();
    frame->Layout();
    settleEvents();
}

DocumentWorld::~DocumentWorld() {
    // The frame goes first, while the session and the hook that answers it are still there.
    destroyAndWait(frame);
    setWorkPageHooks(WorkPageHooks());
}

WorkPage* DocumentWorld::addPage(const char* title) { return panel->addWorkPage(String::FromUTF8(title)); }

DockedWindow* DocumentWorld::dock(WorkPage* page, AppViewPanel* view, const char* title) {
    // The guard holds a reference while the page takes the window. The caller gets a plain pointer
    // that holds none.
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String::FromUTF8(title), gui::wx::Icon(), 0));
    page->addWindow(docked.get());
    return docked.get();
}

void settleEvents() {
    // Handling one round can queue further events, hence several rounds; a longer chain may still
    // be unfinished afterwards.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

}  // namespace vorn::testing_support
