// The view creators' failures: a view of an object that cannot be built is
// one warning and nothing made, a plain view's failure reaches its caller,
// and a host window frozen by the caller stays frozen.
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

namespace vorn {
namespace {

using testing_support::TestFrame;

// Fails as a view that cannot read its object would.
class BrokenView : public AppViewPanel {
public:
    // The throw comes from the constructor body, when the base panel is already complete and a
    // child of its parent. The language then runs the base destructor, so no half-made child
    // should remain.
    explicit BrokenView(wxWindow* parent) : AppViewPanel(parent, "BrokenView") {
        throw Exception(String("The log map has no target"));
    }
};

// Takes the class name of a plain view, one not made for an object, whose errors are handled
// differently.
class BrokenImage : public AppViewPanel {
public:
    explicit BrokenImage(wxWindow* parent) : AppViewPanel(parent, "BrokenImage") {
        throw Exception(String("No image"));
    }
};

class QuietView : public AppViewPanel {
public:
    explicit QuietView(wxWindow* parent) : AppViewPanel(parent, "QuietView") {}
};

// Registered under the class names that the creators look up, so calling the ordinary creators
// builds these views.
CALVIX_REGISTER(registerView(typeid(BrokenView), "LogMapControlView", [](wxWindow* p) { return new BrokenView(p); }))
CALVIX_REGISTER(registerView(typeid(BrokenImage), "BitmapView", [](wxWindow* p) { return new BrokenImage(p); }))
CALVIX_REGISTER(registerView(typeid(QuietView), "NotesView", [](wxWindow* p) { return new QuietView(p); }))

struct Fixture {
    // The session is given the address of ecu, which therefore has to be declared before it. The
    // definition and calibration are set afterwards in the body.
    Fixture() : frame("creators", wxSize(600, 400)), session(&ecu, nullptr, Session::kPrivate) {
        calibration = vorncom::Calibration::create(definition.get());
        ecu.setVyn(definition.get());
        ecu.setCalibration(calibration.get());
        // The tests create views under this panel but check freezing on the frame above it.
        host = new wxPanel(frame.frame);
    }
    std::size_t children() const { return host->GetChildren().size(); }

    TestFrame frame;
    vorncom::test::Definition definition;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    Session session;
    wxPanel* host;
};

TEST(ViewCreators, AnObjectViewThatThrowsIsOneWarningAndNothingMade) {
    Fixture f;
    // Without a log map the call below could return empty for another reason and the test would
    // prove nothing.
    ASSERT_NE(f.definition.logMap(), nullptr);
    AutomationCallScope scope;  // the box is kept as text, not shown
    EXPECT_FALSE(createLogMapControlView(&f.session, f.host, f.definition.logMap()));
    EXPECT_EQ(scope.text(), "The log map has no target");
    EXPECT_EQ(f.children(), 0u);
    EXPECT_FALSE(f.frame.frame->IsFrozen()) << "the freeze ends on the failing path too";
}

TEST(ViewCreators, APlainViewThatThrowsReachesTheCaller) {
    Fixture f;
    AutomationCallScope scope;
    // The scope is open here as well, so a box would leave its text there and be noticed.
    EXPECT_THROW(createViewOfKind("createImageView", &f.session, f.host), Exception);
    EXPECT_TRUE(scope.text().empty()) << "no box for a plain view";
    EXPECT_FALSE(f.frame.frame->IsFrozen());
}

TEST(ViewCreators, AWindowFrozenByTheCallerStaysFrozen) {
    Fixture f;
    // wxWidgets counts nested freezes, so a creator that freezes and thaws in pairs leaves this
    // one standing. The single Thaw() below must then be enough to release the frame; an unmatched
    // freeze would show there.
    f.frame.frame->Freeze();
    DockedViewPtr notes = createViewOfKind("createNotesView", &f.session, f.host);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->title(), "Notes");
    EXPECT_TRUE(f.frame.frame->IsFrozen());
    f.frame.frame->Thaw();
    EXPECT_FALSE(f.frame.frame->IsFrozen());
    destroyDockedWindow(notes.get());
}

}  // namespace
}  // namespace vorn
