/*
 * Builds a wx frame whose document area is bound to a session on a small test definition, and
 * takes it down again after each test. A test adds pages with addPage, docks views on them with
 * addView and sets the object that a view reports. The work page hooks are installed from outside
 * the fixture's own members, so the destructor has to put empty ones back.
 */
#pragma once
// A document area with a calibration open in a frame, for the tests of the
// layout windows: pages with docked views that each show one ECU object.

#include "app/core/base/ClassRegistries.h"
#include "app/mediator/Session.h"
#include "app/workspace/docking/DockedWindow.h"
#include "app/workspace/views/AppViewPanel.h"
#include "app/workspace/views/MainDocumentPanel.h"
#include "app/workspace/views/WorkPage.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>

namespace vorn::layout_test {

// A view that shows one ECU object.
class WorldView : public AppViewPanel {
public:
    explicit WorldView(wxWindow* parent) : AppViewPanel(parent, "WorldView") {}
    vorncom::MetaObject* currentObject() override { return shown; }
    // Null until a test sets it, as addView leaves it unset. The view does not own the object.
    vorncom::MetaObject* shown = nullptr;
};

// Handling one event can post others or leave idle work, hence several rounds. The number is
// fixed: this does not wait for a condition.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

inline String S(const char* text) { return String::FromUTF8(text); }
inline std::string u(const String& s) { return toUtf8(s); }

class LayoutWorld : public ::testing::Test {
protected:
    LayoutWorld() {
        boostTarget = definition.add(new vorncom::test::TestValue(definition.vyn.get(), S("Boost Target"),
                                                                  {0x1000, 2, 0}, vorncom::kObjOption));
        definition.attach();
        ecu.setVyn(definition.vyn.get());
        ecu.setCalibration(definition.calibration.get());
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        WorkPageHooks hooks;
        // Captures this and looks up the session at each call, so the hook must not outlive the
        // fixture.
        hooks.currentSession = [this] { return session.get(); };
        setWorkPageHooks(hooks);
        frame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(40, 40), wxSize(900, 640));
        panel = new MainDocumentPanel(frame);
        auto* fill = new wxBoxSizer(wxVERTICAL);
        fill->Add(panel, 1, wxEXPAND);
        frame->SetSizer(fill);
        panel->setSession(session.get());
        frame->Show();
        frame->Layout();
        settle();
    }
    ~LayoutWorld() override {
        // The frame goes first, while the hooks are still installed and the session is alive:
        // members are destroyed only after this body ends.
        testing_support::destroyAndWait(frame);
        setWorkPageHooks(WorkPageHooks());
    }

    WorkPage* addPage(const char* title) { return panel->addWorkPage(S(title)); }
    WorldView* addView(WorkPage* page, const char* title) {
        auto* view = new WorldView(page);
        view->setTitle(S(title));
        // The local reference holds the docked window while the page takes it in, and is released
        // on return.
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, S(title), gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        return view;
    }

    // Members are destroyed in reverse order, so the session goes before the ECU it points to, and
    // the ECU before the definition.
    vorncom::test::TestDefinition definition;
    vorncom::test::TestValue* boostTarget = nullptr;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    wxFrame* frame = nullptr;
    MainDocumentPanel* panel = nullptr;
};

}  // namespace vorn::layout_test
