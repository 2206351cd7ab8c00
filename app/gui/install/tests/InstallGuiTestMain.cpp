// One toolkit for the whole program, with the application object the page
// and its dialogs look up.

#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

namespace {

class InstallGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("install_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
    }
    void TearDown() override { wxEntryCleanup(); }
};

[[maybe_unused]] testing::Environment* const g_gui = testing::AddGlobalTestEnvironment(new InstallGuiEnvironment);

}  // namespace
