/*
 * Runs notifications on real windows: a controller lists them, gives them pop-ups and stacks these
 * upwards from the main window's bottom-right corner. The fixture makes a fresh main window and
 * controller for each test; the last test uses the shared instance and the free functions instead.
 * Placement after a change and the destruction of pop-ups are deferred, so those checks turn the
 * event loop until the result shows. Fades and auto-close are driven by calling tick with a time
 * in milliseconds, which spares the waiting.
 */
#include "framework/gui/controls/Notification.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

NotificationPtr makeNotification(const char* message, int level = Notification::Information) {
    auto notification = std::make_shared<Notification>();
    notification->message = String(message);
    notification->level = level;
    return notification;
}

struct Notifications : testing::Test {
    static void SetUpTestSuite() { registerGuiResources(resourceCollection()); }
    void SetUp() override {
        main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(40, 30), wxSize(900, 700));
        main->Show();
        // Lets the window system show and place the frame before its coordinates are read.
        runLoopFor(100ms);
        // A new controller for each test, since setMainWindow throws when a window is already set.
        controller = std::make_unique<NotificationController>();
        controller->setMainWindow(main);
    }
    void TearDown() override {
        // The controller goes first, while the main window it was given still exists. Destroy only
        // queues a top-level window for deletion, which the loop run then carries out.
        controller.reset();
        main->Destroy();
        runLoopFor(30ms);
    }
    wxWindow* popupOf(const NotificationPtr& notification) const {
        return notification->panel() ? notification->panel()->GetParent() : nullptr;
    }
    // Where the lowest pop-up's bottom-right corner belongs.
    wxPoint corner() const {
        const wxRect client = main->GetClientRect();
        // The margin is 10 pixels at 100 percent and 15 at 150. GetRight is the last pixel inside,
        // so with a client right edge of 899 the corner is at 889 and a pop-up's GetRight is 888,
        // hence the "+ 1" in the comparisons.
        const int m = dpiScalePercent(main) * 10 / 100;
        return main->ClientToScreen(wxPoint(client.GetRight(), client.GetBottom())) - wxPoint(m, m);
    }
    int gap() const { return dpiScalePercent(main) * 10 / 100; }

    wxFrame* main = nullptr;
    std::unique_ptr<NotificationController> controller;
};

TEST_F(Notifications, StackUpwardsFromTheCornerAndCloseDownwards) {
    std::vector<NotificationPtr> shown;
    for (const char* text : {"first", "second <b>bold</b> and more words to wrap onto a further line", "third"}) {
        shown.push_back(makeNotification(text));
        controller->add(shown.back());
    }
    runLoopFor(50ms);
    wxPoint at = corner();
    for (const NotificationPtr& n : shown) {
        wxWindow* popup = popupOf(n);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->GetName(), "NotificationPanel");
        const wxRect rect = popup->GetScreenRect();
        EXPECT_EQ(rect.GetRight() + 1, at.x);
        EXPECT_EQ(rect.GetBottom() + 1, at.y);
        // The next pop-up's bottom edge lies one gap above this one's top: from 600, a height of
        // 50 and a gap of 10 lead to 540.
        at.y -= rect.height + gap();
    }
    // Closing the lowest moves the others down, on the next placement.
    const wxRect secondBefore = popupOf(shown[1])->GetScreenRect();
    controller->remove(shown[0]);
    // The notification loses its panel at once; the other pop-ups move only when the pending
    // placement runs in the event loop.
    EXPECT_EQ(shown[0]->panel(), nullptr);
    EXPECT_EQ(controller->notifications().size(), 2u);
    EXPECT_TRUE(controller->updatePending());
    runLoopUntil([&] { return !controller->updatePending(); }, 1000ms);
    const wxRect secondAfter = popupOf(shown[1])->GetScreenRect();
    EXPECT_EQ(secondAfter.GetBottom() + 1, corner().y);
    EXPECT_GT(secondAfter.y, secondBefore.y);

    // A burst of size changes gives one deferred placement.
    main->SetSize(main->GetSize() + wxSize(60, 40));
    main->SetSize(main->GetSize() + wxSize(1, 1));
    runLoopUntil([&] { return popupOf(shown[1])->GetScreenRect().GetBottom() + 1 == corner().y; }, 1000ms);
    EXPECT_FALSE(controller->updatePending());
    EXPECT_EQ(popupOf(shown[1])->GetScreenRect().GetRight() + 1, corner().x);

    // Moving the main window re-places them at once.
    main->Move(main->GetPosition() + wxPoint(17, 9));
    runLoopUntil([&] { return popupOf(shown[1])->GetScreenRect().GetRight() + 1 == corner().x; }, 1000ms);
    EXPECT_EQ(popupOf(shown[1])->GetScreenRect().GetBottom() + 1, corner().y);
}

TEST_F(Notifications, LevelIconsAndTheOwnIcon) {
    struct Case {
        int level;
        const char* png;
    };
    for (const Case& c : {Case{1, "error.png"}, Case{2, "warning.png"}, Case{3, "info.png"}, Case{7, "info.png"}}) {
        NotificationPtr n = makeNotification("level", c.level);
        controller->add(n);
        ASSERT_NE(n->panel()->iconWindow(), nullptr);
        EXPECT_TRUE(n->panel()->iconWindow()->icon() == FindPng(String(c.png))) << c.level;
        controller->remove(n);
    }
    NotificationPtr own = makeNotification("own");
    own->icon = FindPng(String("tick.png"));
    // Error alone would give error.png, so the check below shows that an icon set on the
    // notification goes before its level's.
    own->level = Notification::Error;
    controller->add(own);
    EXPECT_TRUE(own->panel()->iconWindow()->icon() == own->icon);
}

TEST_F(Notifications, ActionsCloseFirstThenCallBackAndLinksReachTheirCallback) {
    NotificationPtr n = makeNotification("<a href=\"target\">link</a>");
    std::vector<std::string> log;
    // The last member says whether a click closes the notification: "Later" leaves it listed,
    // "Install" takes it off the list before its callback runs.
    n->actions.push_back({String("Later"), String("tip"), [&] { log.push_back("later"); }, false});
    // raw serves only for comparison. A NotificationPtr held by the callback would make the
    // notification own itself through its actions and never be freed.
    n->actions.push_back({String("Install"), String(), [&, raw = n.get()] {
                              const auto& list = controller->notifications();
                              const bool listed = std::any_of(list.begin(), list.end(),
                                                              [&](const NotificationPtr& p) { return p.get() == raw; });
                              log.push_back(listed ? "install while listed" : "install after removal");
                          },
                          true});
    n->linkCallback = [&](const String& target) { log.push_back("link " + target.ToStdString()); };
    controller->add(n);
    // Kept in a variable because n->panel() turns null with the closing click, while the panel
    // itself is still there fading out.
    NotificationPanel* panel = n->panel();
    ASSERT_EQ(panel->actionButtons().size(), 2u);
    EXPECT_EQ(panel->actionButtons()[0]->GetToolTipText(), "tip");
    panel->htmlView()->linkClicked(String("target"));
    panel->actionButtons()[0]->click();
    EXPECT_EQ(controller->notifications().size(), 1u);
    panel->actionButtons()[1]->click();
    EXPECT_EQ(log, (std::vector<std::string>{"link target", "later", "install after removal"}));
    EXPECT_TRUE(controller->notifications().empty());
    EXPECT_EQ(n->panel(), nullptr);
    // The panel fades out and goes.
    EXPECT_TRUE(panel->isFading());
    EXPECT_FALSE(panel->isFadingIn());
}

TEST_F(Notifications, FadeAlphasFollowTheTimingFunction) {
    NotificationPtr n = makeNotification("fade");
    controller->add(n);
    NotificationPanel* panel = n->panel();
    ASSERT_TRUE(panel->isFading());
    ASSERT_TRUE(panel->isFadingIn());
    EXPECT_TRUE(panel->isTimerRunning());
    // Alpha runs linearly between 0 and 248 over 300 ms, is rounded down and holds its end value
    // afterwards. At 30 ms fading in gives 248 * 30 / 300 = 24.8, so 24; fading out gives 248 *
    // 270 / 300 = 223.2, so 223, which is not 248 less 24.
    struct Step {
        long t;
        int in;
        int out;
    };
    const std::vector<Step> steps = {{0, 0, 248}, {30, 24, 223}, {150, 124, 124}, {299, 247, 0}, {300, 248, 0},
                                     {1000, 248, 0}};
    for (const Step& s : steps) EXPECT_EQ(panel->alphaAt(s.t), s.in) << s.t;
    panel->tick(150);
    EXPECT_EQ(panel->appliedAlpha(), 124);
    panel->tick(300);
    EXPECT_FALSE(panel->isFading());
    EXPECT_FALSE(panel->isTimerRunning()) << "no auto-close: the timer stops after the fade";
    EXPECT_EQ(panel->currentAlpha(), 248);

    panel->fadeOut();
    for (const Step& s : steps) EXPECT_EQ(panel->alphaAt(s.t), s.out) << s.t;
    panel->tick(300);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(panel->GetParent()->IsShown());
    EXPECT_EQ(panel->currentAlpha(), 0);
}

TEST_F(Notifications, AutoCloseFadesOutAfterItsTimeAndZeroStays) {
    NotificationPtr stays = makeNotification("stays");
    controller->add(stays);
    NotificationPanel* panel = stays->panel();
    panel->tick(300);
    panel->setAutoClose(0);
    panel->tick(100000);
    EXPECT_FALSE(panel->isFading());
    EXPECT_TRUE(panel->GetParent()->IsShown());

    NotificationPtr goes = makeNotification("goes");
    controller->add(goes);
    NotificationPanel* second = goes->panel();
    second->tick(300);
    setNotificationAutoClose(goes, 1000);
    EXPECT_EQ(second->autoCloseTime(), 1000);
    // Setting a time starts the timer again, which had stopped at the end of the fade.
    EXPECT_TRUE(second->isTimerRunning());
    second->tick(900);
    EXPECT_FALSE(second->isFading());
    second->tick(1001);
    EXPECT_TRUE(second->isFading());
    EXPECT_FALSE(second->isFadingIn());
    // The time given to tick counts from the start of the current phase, so the fade that began at
    // 1001 is over at 300, not at 1301.
    second->tick(300);
    EXPECT_FALSE(second->GetParent()->IsShown());
    // The hidden pop-up is destroyed later; the placement skips it.
    wxWeakRef<wxWindow> frame = second->GetParent();
    // The weak reference turns null when the window is destroyed, which happens here only in the
    // event loop.
    runLoopUntil([&] { return !frame; }, 1000ms);
    EXPECT_FALSE(frame);
    EXPECT_EQ(goes->panel(), nullptr);
    controller->placePopups();
    EXPECT_EQ(popupOf(stays)->GetScreenRect().GetBottom() + 1, corner().y);
}

TEST_F(Notifications, AddedTwiceListedTwiceWithOnePanel) {
    NotificationPtr n = makeNotification("twice");
    NotificationPtr other = makeNotification("other");
    controller->add(n);
    NotificationPanel* panel = n->panel();
    controller->add(n);
    controller->add(other);
    EXPECT_EQ(controller->notifications().size(), 3u);
    EXPECT_EQ(n->panel(), panel);
    // One pop-up takes one place.
    controller->placePopups();
    // If the second entry took a place of its own, "other" would stand one height and one gap
    // further up.
    EXPECT_EQ(popupOf(other)->GetScreenRect().GetBottom() + 1,
              popupOf(n)->GetScreenRect().y - gap());
    // Closing through the panel's close button removes every entry.
    panel->closeButton()->click();
    EXPECT_EQ(controller->notifications().size(), 1u);
    EXPECT_EQ(n->panel(), nullptr);
}

TEST_F(Notifications, ASecondMainWindowIsRefusedAndEarlyNotificationsWait) {
    try {
        // Even the same window is refused a second time.
        controller->setMainWindow(main);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "NotificationController: main window already set");
    }
    NotificationController early;
    NotificationPtr n = makeNotification("early");
    // Without a main window the notification is listed but gets no panel, so placing and removing
    // have to cope with a null one.
    early.add(n);
    EXPECT_EQ(early.notifications().size(), 1u);
    EXPECT_EQ(n->panel(), nullptr);
    early.placePopups();
    early.remove(n);
    EXPECT_TRUE(early.notifications().empty());
}

TEST(NotificationService, FreeFunctionsFillAndCloseByHandleAndId) {
    auto* main = new wxFrame(nullptr, wxID_ANY, "main", wxPoint(10, 10), wxSize(600, 500));
    main->Show();
    // The instance outlives this test and keeps its main window, so a further setMainWindow on it
    // in the same process would throw.
    NotificationController::instance().setMainWindow(main);
    EXPECT_TRUE(notificationsReady());
    NotificationPtr a = notifyWarning(String("careful"));
    EXPECT_EQ(a->level, Notification::Warning);
    EXPECT_EQ(a->id().size(), 36u);
    NotificationPtr b = notifyError(String("broken"));
    EXPECT_NE(a->id(), b->id());
    // Handing over an existing notification refills it and lists it again, so the list holds a, b
    // and a.
    NotificationPtr again = notifyInformation(String("now fine"), {}, a);
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->level, Notification::Information);
    EXPECT_EQ(a->message.ToStdString(), "now fine");
    EXPECT_EQ(NotificationController::instance().notifications().size(), 3u);

    closeNotification(b->id());
    closeNotification(NotificationWeakPtr(a));
    EXPECT_TRUE(NotificationController::instance().notifications().empty());
    NotificationWeakPtr gone;
    {
        auto temporary = std::make_shared<Notification>();
        gone = temporary;
    }
    // The handle expired with the block above, and closing it must do nothing.
    closeNotification(gone);
    main->Destroy();
    runLoopFor(50ms);
}

}  // namespace
}  // namespace vorn::gui::wx
