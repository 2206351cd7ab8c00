// The toolkit for the object browser windows' tests, started once for the
// program, with the user's folders in a temporary home so that saved
// settings land there. A run started by another test with
// VORN_BROWSER_GUI_HOME set takes that home instead (the "next start of
// the program" of the settings tests) and leaves it in place.
#include "app/base/settings/AppSettings.h"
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

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class BrowserGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        std::string home;
        if (const char* given = std::getenv("VORN_BROWSER_GUI_HOME"); given && *given) {
            home = given;
        } else {
            m_home = std::make_unique<vorn::testing_support::TempFolder>("browser-gui-home");
            home = m_home->str();
        }
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("browser_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
        wxInitAllImageHandlers();  // screenshots are saved as PNG
        ::appSettings().user.load();
    }
    void TearDown() override {
        wxEntryCleanup();
        m_home.reset();
    }

private:
    std::unique_ptr<vorn::testing_support::TempFolder> m_home;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new BrowserGuiEnvironment);

}  // namespace
