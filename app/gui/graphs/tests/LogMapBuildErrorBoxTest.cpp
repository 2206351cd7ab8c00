// A failed log-map build tells its user what went wrong: the text of each
// kind of failure in the error box, kept as the automation's last error
// instead while an automation call runs; a build that runs through says
// nothing.
#include "app/gui/graphs/LogMapBuildErrorBox.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Exception.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

using vorn::String;
using BoxDriver = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;

TEST(LogMapBuildErrorBox, EachKindOfFailureIsToldDuringAnAutomationCallWithoutABox) {
    const struct {
        const char* name;
        std::function<void()> build;
        const wchar_t* text;
    } cases[] = {
        {"program", [] { throw vorn::Exception(String(L"The log file is empty")); }, L"The log file is empty"},
        {"standard", [] { throw std::runtime_error("Gr\xc3\xb6\xc3\x9f" "e"); }, L"Gr\u00f6\u00dfe"},
        {"unknown", [] { throw 42; }, L"Unspecified Exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn::AutomationCallScope call;
        EXPECT_FALSE(runLogMapBuild(nullptr, c.build));
        EXPECT_EQ(vorn::lastAutomationError(), String(c.text));
        EXPECT_EQ(BoxDriver::running(), nullptr);
    }
    vorn::AutomationCallScope call;
    int ran = 0;
    EXPECT_TRUE(runLogMapBuild(nullptr, [&] { ++ran; }));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(call.text().empty()) << "a build that runs through tells nothing";
}

TEST(LogMapBuildErrorBoxInput, OutsideAnAutomationCallTheFailureIsShown) {
    vorn::testing_support::ColourThemeMode dark(vorn::gui::wx::App::DarkColourTheme);
    String shown;
    BoxDriver driver({[&](vorn::gui::wx::CustomDialog* box) {
        if (box->bodyLabel()) shown = box->bodyLabel()->unwrappedText();
        box->EndModal(wxID_OK);
    }});
    EXPECT_FALSE(runLogMapBuild(nullptr, [] { throw std::runtime_error("No channel \"Lambda\""); }));
    EXPECT_EQ(shown, String("No channel \"Lambda\""));
}

}  // namespace
