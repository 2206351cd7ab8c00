// The toolkit for the layout and file browser windows' tests, started once
// for the program.
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class LayoutGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("layout_files_gui_tests",
                                                           [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        // The program's pictures, as start-up registers them.
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new LayoutGuiEnvironment);

}  // namespace
