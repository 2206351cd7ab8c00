#pragma once
// A document area with a calibration open in a frame, for the tests of the
// layout windows: pages with docked views that each show one ECU object.

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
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
    vorncom::MetaObject* shown = nullptr;
};

inline void settle() { testing_support::settleEvents(); }

inline String S(const char* text) { return String::FromUTF8(text); }
inline std::string u(const String& s) { return toUtf8(s); }

class LayoutWorld : public ::testing::Test, protected testing_support::DocumentWorld {
protected:
    LayoutWorld() : DocumentWorld("Boost Target") {}

    WorldView* addView(WorkPage* page, const char* title) {
        auto* view = new WorldView(page);
        view->setTitle(S(title));
        dock(page, view, title);
        return view;
    }

    vorncom::test::TestValue* boostTarget = option;
};

}  // namespace vorn::layout_test
