// The toolkit for the view tests, started once for the program with the
// application object whose focus signal views and docking follow.
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>

namespace {

class ViewsGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("views_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        wxInitAllImageHandlers();  // screenshots are saved as PNG
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new ViewsGuiEnvironment);

}  // namespace
