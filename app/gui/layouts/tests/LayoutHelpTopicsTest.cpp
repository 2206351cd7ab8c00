// The layout windows against the program's help table: every topic the
// table holds for them reaches a control, with its tip. A program of its
// own, because the table it loads is global and tool tips would then show
// in the other window tests.
#include "app/base/layouts/FileNaming.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/shell/HelpIds.h"

#include <gtest/gtest.h>

#include <wx/tooltip.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

namespace {

using namespace layout_gui_test;

class LayoutHelpTopicsTest : public LayoutGuiTest {};

// Each window below (and the window itself) with a help id: id to tool tip.
void collectTopics(wxWindow* window, std::map<std::string, std::string>& topics) {
    const std::string id = vorn::helpIdOf(window);
    if (!id.empty()) {
        const wxToolTip* tip = window->GetToolTip();
        topics[id] = tip ? u(vorn::String(tip->GetTip())) : std::string();
    }
    for (wxWindow* child : window->GetChildren()) collectTopics(child, topics);
}

TEST_F(LayoutHelpTopicsTest, EveryTopicOfTheTableReachesItsControl) {
    std::ifstream in(CALVIX_HELP_DEFAULT_XML, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty()) << CALVIX_HELP_DEFAULT_XML;
    vorn::HelpIds& table = vorn::HelpIds::instance();
    table.load(text.data(), text.data() + text.size());

    const auto ours = [](const std::string& id) {
        for (const char* window : {"CalBrowser/", "DefaultLayoutPanel/", "LayoutFileBrowser/"})
            if (id.rfind(window, 0) == 0) return true;
        return false;
    };
    std::map<std::string, std::string> expected;
    for (const auto& [id, record] : table.records())
        if (ours(id)) expected[id] = u(record.tip);
    ASSERT_FALSE(expected.empty());

    // Between them these show every control that has a topic.
    std::map<std::string, std::string> found;
    std::vector<wxWindow*> windows = {
        new vorn::layouts::CalBrowser(frame, S("Open Calibration"), vorn::layouts::CalBrowserCalibration, false,
                                      vorn::String()),
        new vorn::layouts::LayoutFileBrowser(frame, S("Open Layout"), false, vorn::String()),
        new vorn::layouts::LayoutFileBrowser(frame, S("Save Layout"), true, vorn::String()),
    };
    for (wxWindow* window : windows) collectTopics(window, found);
    std::erase_if(found, [&](const auto& entry) { return !ours(entry.first); });
    EXPECT_EQ(found, expected);
    for (const auto& [id, tip] : found) EXPECT_FALSE(tip.empty()) << id;
    for (wxWindow* window : windows) window->Destroy();
    runLoopFor(30ms);
}

}  // namespace
