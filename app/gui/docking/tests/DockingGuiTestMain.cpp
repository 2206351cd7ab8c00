// The toolkit for the docking tests that open windows, started once for the
// program with the application object whose focus signal docking follows.
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>

namespace {

class DockingGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("docking_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        wxInitAllImageHandlers();  // screenshots are saved as PNG
        // The pictures of the caption buttons, as the program registers them.
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new DockingGuiEnvironment);

}  // namespace
