// The toolkit for the file browser's tests, started once for the program.
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class FilesGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("framework_gui_files_tests",
                                                           [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new FilesGuiEnvironment);

}  // namespace
