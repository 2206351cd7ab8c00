// The toolkit for the script windows' tests, started once for the program,
// and V8, started once and stopped at the end.
#include "app/base/scripting/ScriptEngine.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/GuiTestGuards.h"

#include <gtest/gtest.h>

#include <wx/app.h>

// GTK keeps allocations until exit that the leak checker would report.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

class ScriptingGuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(vorn::testing_support::startGuiToolkit("scripting_gui_tests",
                                                           [] { return new vorn::gui::wx::App; }))
            << "no display: run under xvfb-run";
        vorn::testing_support::installGuiTestGuards();
        vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
        jscript::initScriptPlatform();
    }
    void TearDown() override {
        jscript::shutdownScriptPlatform();
        wxEntryCleanup();
    }
};

[[maybe_unused]] testing::Environment* const g_env = testing::AddGlobalTestEnvironment(new ScriptingGuiEnvironment);

}  // namespace
