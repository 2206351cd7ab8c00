// What the application stops when the toolkit cleans up. A program of its
// own: it ends the toolkit that the other GUI tests share.
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <optional>

namespace vorn::gui::wx {
namespace {

GuardedPtr<AnimTimer> g_timer;
std::optional<bool> g_timerAliveAtDestruction;

// The toolkit clears its application pointer before it deletes the object:
// what still runs when the destructor starts may post to no application.
class WatchedApp : public App {
public:
    ~WatchedApp() override { g_timerAliveAtDestruction = g_timer.isAlive(); }
};

TEST(AppShutdown, AnimationTimersStopWhileTheApplicationCanStillTakeTheirPosts) {
    ASSERT_TRUE(vorn::testing_support::startGuiToolkit("framework_gui_shutdown_tests", [] { return new WatchedApp; }))
        << "no display";
    g_timer = AnimTimer::instance().get();
    AnimTimer::fastInstance();
    ASSERT_TRUE(g_timer.isAlive());
    wxEntryCleanup();
    ASSERT_TRUE(g_timerAliveAtDestruction.has_value());
    EXPECT_FALSE(*g_timerAliveAtDestruction);
}

}  // namespace
}  // namespace vorn::gui::wx
