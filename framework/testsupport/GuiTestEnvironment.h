#pragma once
// The toolkit of a GUI test program, started once for the program with the
// framework's application object, the test guards and the program's
// pictures registered as start-up registers them. A test program's main file
// registers it with VORN_GUI_TEST_ENVIRONMENT("program name"), or with
// VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("program name") to give the whole
// program a temporary home (HOME and the XDG data and config folders) so
// that saved settings land there, and to load the image handlers that saving
// screenshots as PNG needs.

#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vorn::testing_support {

class GuiTestEnvironment : public testing::Environment {
public:
    GuiTestEnvironment(std::string name, bool temporaryHome) : m_name(std::move(name)), m_temporaryHome(temporaryHome) {}
    void SetUp() override {
        if (m_temporaryHome) {
            m_home = std::make_unique<TempFolder>(m_name + "-home");
            ::setenv("HOME", m_home->str().c_str(), 1);
            ::setenv("XDG_DATA_HOME", (m_home->str() + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (m_home->str() + "/config").c_str(), 1);
        }
        ASSERT_TRUE(startGuiToolkit(m_name.c_str(), [] { return new gui::wx::App; })) << "no display: run under xvfb-run";
        installGuiTestGuards();
        gui::wx::registerGuiResources(gui::wx::resourceCollection());
        if (m_temporaryHome) wxInitAllImageHandlers();
    }
    void TearDown() override {
        wxEntryCleanup();
        m_home.reset();
    }

private:
    std::string m_name;
    bool m_temporaryHome;
    std::unique_ptr<TempFolder> m_home;
};

}  // namespace vorn::testing_support

// GTK keeps allocations until exit that the leak checker would report.
#define VORN_GUI_TEST_ENVIRONMENT_IMPL(name, home)                                                   \
    extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }                     \
    [[maybe_unused]] static testing::Environment* const vornGuiTestEnvironment =                      \
        testing::AddGlobalTestEnvironment(new vorn::testing_support::GuiTestEnvironment(name, home))
#define VORN_GUI_TEST_ENVIRONMENT(name) VORN_GUI_TEST_ENVIRONMENT_IMPL(name, false)
#define VORN_GUI_TEST_ENVIRONMENT_WITH_HOME(name) VORN_GUI_TEST_ENVIRONMENT_IMPL(name, true)
