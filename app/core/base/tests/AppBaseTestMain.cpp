// The toolkit for the tests of the application's base layer (views, the
// clipboard, theme colours), started once for the program.
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>

namespace {

class AppBaseGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("app_base_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new AppBaseGuiEnvironment);

}  // namespace
