#include "app/gui/layouts/DefaultLayoutPanel.h"

#include "app/gui/layouts/LayoutHooks.h"
#include "app/gui/layouts/tests/LayoutGuiSupport.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>

#include <gtest/gtest.h>

namespace {

using namespace layout_gui_test;
using vorn::layouts::DefaultLayoutEnumeratorThread;
using vorn::layouts::DefaultLayoutPanel;

std::string g_activePath;
vorn::String activePath() { return S(g_activePath); }

class DefaultLayoutPanelTest : public LayoutGuiTest {
protected:
    DefaultLayoutPanelTest() {
        factory = u(vorn::appFolder(3, true)) + "/layouts/ECU1";
        user = u(vorn::appFolder(1, true)) + "/layouts/ECU1";
        templates = u(vorn::appFolder(1, true)) + "/templates";
    }
    ~DefaultLayoutPanelTest() override {
        vorn::layouts::setLayoutHooks({});
        g_activePath.clear();
    }
    static std::string layout(const std::string& path, const std::string& body = "<tabs/>") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "<template qvversion=\"3.1.0\">" << body << "</template>";
        return path;
    }
    DefaultLayoutPanel* makePanel(const char* version = "01B20") {
        auto* panel = new DefaultLayoutPanel(frame);
        show(panel);
        waitIdle(panel);
        panel->setIdentity(vorncom::EcuIdentity::fromNameAndVersion(S("ECU1"), S(version)));
        waitIdle(panel);
        return panel;
    }
    static void waitIdle(DefaultLayoutPanel* panel) {
        ASSERT_TRUE(runLoopUntil([&] { return !panel->isReading(); }));
        runLoopFor(30ms);
    }
    static void choose(DefaultLayoutPanel* panel, wxRadioButton* radio) {
        radio->SetValue(true);
        panel->refresh();
    }
    static std::vector<std::string> column(DefaultLayoutPanel* panel, int c) {
        std::vector<std::string> out;
        auto& m = panel->layouts();
        for (int row = 0; row < m.count(); ++row)
            out.push_back(u(m.text(m.index(row, c, vorn::invalidIndex()), vorn::DisplayRole)));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string factory, user, templates;
};

TEST_F(DefaultLayoutPanelTest, InstalledRowsPerVariantOrEveryInstallation) {
    layout(factory + "/Race/Race.ECU1.01B10.ZolLayout");
    layout(factory + "/Race/Race.ECU1.01B30.ZolLayout");
    layout(factory + "/Road/Road.ECU1.01B10.ZolLayout");
    const std::string broken = factory + "/Road/Road.ECU1.01B15.ZolLayout";
    std::ofstream(broken) << "<template><tabs>";
    layout(user + "/Race/Race.ECU1.01B12.ZolLayout");
    g_activePath = user + "/Race/Race.ECU1.01B12.ZolLayout";
    vorn::layouts::LayoutHooks hooks;
    hooks.activeLayoutPath = &activePath;
    vorn::layouts::setLayoutHooks(hooks);

    auto* panel = makePanel();
    // The ECU has no working layouts: back to the installed ones.
    EXPECT_TRUE(panel->installedRadio()->GetValue());
    EXPECT_TRUE(panel->ecuWorkingRadio()->IsShown());
    EXPECT_EQ(column(panel, 0), (std::vector<std::string>{"Race", "Road"}));

    panel->showAllBox()->SetValue(true);
    panel->refresh();
    waitIdle(panel);
    ASSERT_EQ(panel->layouts().count(), 5);
    for (const auto& info : panel->layouts().items) {
        if (u(info.path) == broken) {
            // Still listed, from its name, without a date.
            EXPECT_EQ(u(info.variant), "Road");
            EXPECT_EQ(u(info.version), "01B15");
            EXPECT_EQ(u(info.date), "");
        } else {
            EXPECT_FALSE(info.date.empty()) << u(info.path);
        }
        EXPECT_EQ(info.active, u(info.path) == g_activePath) << u(info.path);
    }
    // The active row's Variant cell carries its picture.
    auto& m = panel->layouts();
    for (int row = 0; row < m.count(); ++row) {
        const vorn::Variant icon = m.data(m.index(row, 0, vorn::invalidIndex()), vorn::IconRole);
        if (m.items[std::size_t(row)].active) {
            ASSERT_EQ(icon.type(), vorn::Variant::Icon);
            EXPECT_TRUE(icon.toIcon<vorn::gui::wx::Icon>() == vorn::gui::wx::findThemedPng(S("active-layout.png")));
        } else {
            EXPECT_NE(icon.type(), vorn::Variant::Icon);
        }
    }

    // Remove: off for factory rows and for no selection, on for user rows.
    auto selectPath = [&](const std::string& path) {
        for (int row = 0; row < m.count(); ++row) {
            if (u(m.items[std::size_t(row)].path) != path) continue;
            const vorn::ModelIndex shown = panel->sortProxy().mapFromModel(&m, m.index(row, 0, vorn::invalidIndex()));
            panel->list()->setSelection(vorn::ModelSelection(vorn::ModelIndex(shown.row(), INT_MAX)));
        }
        runLoopFor(20ms);
    };
    selectPath(factory + "/Race/Race.ECU1.01B10.ZolLayout");
    EXPECT_FALSE(panel->canRemove());
    EXPECT_FALSE(panel->removeButton()->IsEnabled());
    EXPECT_EQ(u(panel->selectedPath()), factory + "/Race/Race.ECU1.01B10.ZolLayout");
    selectPath(g_activePath);
    EXPECT_TRUE(panel->canRemove());
    EXPECT_TRUE(panel->removeButton()->IsEnabled());
    panel->list()->clearSelection();
    runLoopFor(20ms);
    EXPECT_FALSE(panel->canRemove());
    EXPECT_EQ(u(panel->selectedPath()), "");
}

TEST_F(DefaultLayoutPanelTest, QuickSwitchesShowTheLastChoiceOnly) {
    for (int i = 0; i < 30; ++i) layout(factory + "/V" + std::to_string(i) + "/V" + std::to_string(i) + ".ECU1.01B10.ZolLayout");
    layout(templates + "/Mine.ZolLayout");
    layout(templates + "/Work.ECU1.01B20.ZolLayout");
    layout(templates + "/Other.ECU2.01B20.ZolLayout");
    auto* panel = makePanel();
    // The ECU's working layouts exist: that radio stays chosen.
    EXPECT_TRUE(panel->ecuWorkingRadio()->GetValue());
    EXPECT_EQ(column(panel, 0), (std::vector<std::string>{"Work"}));

    const int before = panel->requestId();
    choose(panel, panel->installedRadio());
    choose(panel, panel->ecuWorkingRadio());
    choose(panel, panel->allWorkingRadio());
    EXPECT_EQ(panel->requestId(), before + 3);
    waitIdle(panel);
    ASSERT_TRUE(runLoopUntil([&] { return DefaultLayoutEnumeratorThread::liveCount() == 0; }));
    EXPECT_EQ(column(panel, 0), (std::vector<std::string>{"Mine", "Other", "Work"}));
    // A name with neither ECU nor version, and no identity: "Any".
    auto& m = panel->layouts();
    for (int row = 0; row < m.count(); ++row) {
        const std::string version = u(m.text(m.index(row, 1, vorn::invalidIndex()), vorn::DisplayRole));
        if (u(m.items[std::size_t(row)].variant) == "Mine")
            EXPECT_EQ(version, "Any");
        else
            EXPECT_NE(version, "Any");
    }

    // The working row of the ECU with the newest time is preferred.
    EXPECT_EQ(u(panel->selectedInfo().variant), "Work");

    // Without identity the ECU's radio goes.
    panel->setIdentity(vorncom::EcuIdentity());
    waitIdle(panel);
    EXPECT_FALSE(panel->ecuWorkingRadio()->IsShown());
}

}  // namespace
