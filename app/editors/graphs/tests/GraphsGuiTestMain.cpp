// The toolkit for the graph windows' tests, started once for the program,
// with the user's folders in a temporary home so that saved settings land
// there.
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class GraphsGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        m_home = std::make_unique<vorn::testing_support::TempFolder>("graphs-gui-home");
        ::setenv("HOME", m_home->str().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_home->str() + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_home->str() + "/config").c_str(), 1);
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("graphs_gui_tests", [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
        wxInitAllImageHandlers();  // screenshots are saved as PNG
    }
    void TearDown() override {
        wxEntryCleanup();
        m_home.reset();
    }

private:
    std::unique_ptr<vorn::testing_support::TempFolder> m_home;
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new GraphsGuiEnvironment);

}  // namespace
