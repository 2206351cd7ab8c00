#pragma once
// The toolkit of a GUI test program, started once for the program with the
// framework's application object, the test guards and the program's
// pictures registered as start-up registers them. A test program's main file
// registers it with VORN_GUI_TEST_ENVIRONMENT("program name").

#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>

#include <string>

namespace vorn::testing_support {

class GuiTestEnvironment : public testing::Environment {
public:
    explicit GuiTestEnvironment(std::string name) : m_name(std::move(name)) {}
    void SetUp() override {
        ASSERT_TRUE(startGuiToolkit(m_name.c_str(), [] { return new gui::wx::App; })) << "no display: run under xvfb-run";
        installGuiTestGuards();
        gui::wx::registerGuiResources(gui::wx::resourceCollection());
    }
    void TearDown() override { wxEntryCleanup(); }

private:
    std::string m_name;
};

}  // namespace vorn::testing_support

// GTK keeps allocations until exit that the leak checker would report.
#define VORN_GUI_TEST_ENVIRONMENT(name)                                                              \
    extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }                     \
    [[maybe_unused]] static testing::Environment* const vornGuiTestEnvironment =                      \
        testing::AddGlobalTestEnvironment(new vorn::testing_support::GuiTestEnvironment(name))
