// The toolkit for the gauge view tests, started once for the program with the
// application object whose focus signal views and docking follow, and the
// framework's pictures (the caption buttons and the menus' icons) registered
// as the program registers them.
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>

namespace {

class InstrumentsGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(
            vorn::testing_support::startGuiToolkit("instruments_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        wxInitAllImageHandlers();  // screenshots are saved as PNG
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new InstrumentsGuiEnvironment);

}  // namespace
