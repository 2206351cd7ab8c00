/*
 * Exercises TabPage, a handle that refers to either a window or a sizer, and TabBarPage, the
 * record that carries one. A fixture builds a frame whose children form one window page and one
 * sizer page, and the tests query equality, containment, visibility and tooltips against that
 * tree. The frame is never shown and no event loop runs, so visibility is read from each window's
 * own flag. TabBarPage is checked without the fixture.
 */
#include "framework/gui/shell/TabPage.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>

namespace vorn::gui::wx {
namespace {

class TabPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "pages");
        panel = new wxPanel(frame);
        // The button sits two windows below panel, and panelInner is reached only through
        // panelSizer, so both the window tree and the sizer tree have a deeper level to search.
        child = new wxPanel(panel);
        grandChild = new wxButton(child, wxID_ANY, "b");
        panelSizer = new wxBoxSizer(wxVERTICAL);
        panelInner = new wxBoxSizer(wxHORIZONTAL);
        panelSizer->Add(panelInner);
        panelInner->Add(child);
        panel->SetSizer(panelSizer);

        // A sizer page of the frame: one window item and a nested sizer
        // holding another window.
        other = new wxPanel(frame);
        // Its parent is the frame, not other, so only the chain pageSizer, nested links it to the
        // sizer page.
        nestedWindow = new wxPanel(frame);
        nestedChild = new wxButton(nestedWindow, wxID_ANY, "n");
        pageSizer = new wxBoxSizer(wxVERTICAL);
        nested = new wxBoxSizer(wxVERTICAL);
        pageSizer->Add(other);
        pageSizer->Add(nested);
        nested->Add(nestedWindow);
        frameSizer = new wxBoxSizer(wxVERTICAL);
        frameSizer->Add(panel);
        frameSizer->Add(pageSizer);
        frame->SetSizer(frameSizer);
    }
    // Deleting the frame also destroys its child windows and the sizers set on them, so tests free
    // nothing themselves.
    void TearDown() override { delete frame; }

    wxFrame* frame;
    wxPanel *panel, *child, *other, *nestedWindow;
    wxButton *grandChild, *nestedChild;
    wxBoxSizer *panelSizer, *panelInner, *pageSizer, *nested, *frameSizer;
};

TEST_F(TabPageTest, EqualityAndTheTwoEmptyPages) {
    const TabPage empty;
    // Both pages hold a null window, yet they must differ: the flag takes part in equality.
    const TabPage button(true, nullptr);
    EXPECT_NE(empty, button);
    EXPECT_EQ(empty.window(), nullptr);
    EXPECT_EQ(button.window(), nullptr);
    EXPECT_EQ(TabPage::ofWindow(panel), TabPage(true, panel));
    EXPECT_NE(TabPage::ofWindow(panel), TabPage(false, panel));
    EXPECT_EQ(TabPage::ofWindow(panel).sizer(), nullptr);
    EXPECT_EQ(TabPage::ofSizer(pageSizer).sizer(), pageSizer);
    EXPECT_EQ(TabPage::ofSizer(pageSizer).window(), nullptr);
    EXPECT_FALSE(empty.show(true));
    EXPECT_FALSE(button.show(true));
    EXPECT_EQ(empty.toolTip(), nullptr);
}

TEST_F(TabPageTest, ContainsLooksThroughWindowsAndNestedSizers) {
    const TabPage windowPage = TabPage::ofWindow(panel);
    const TabPage sizerPage = TabPage::ofSizer(pageSizer);
    struct Case {
        TabPage page, other;
        bool contained;
    };
    // Containment includes the page itself but runs one way, from outer to inner. For example,
    // pageSizer reaches nestedChild through nested and then nestedWindow. An empty page contains
    // nothing, not even another empty page.
    const Case cases[] = {
        {windowPage, windowPage, true},
        {windowPage, TabPage::ofWindow(child), true},
        {windowPage, TabPage::ofWindow(grandChild), true},
        {windowPage, TabPage::ofSizer(panelInner), true},
        {windowPage, TabPage::ofWindow(other), false},
        {windowPage, TabPage::ofSizer(pageSizer), false},
        {TabPage::ofWindow(child), windowPage, false},
        {sizerPage, TabPage::ofWindow(other), true},
        {sizerPage, TabPage::ofWindow(nestedWindow), true},
        {sizerPage, TabPage::ofWindow(nestedChild), true},
        {sizerPage, TabPage::ofSizer(nested), true},
        {sizerPage, TabPage::ofWindow(panel), false},
        {sizerPage, TabPage::ofWindow(grandChild), false},
        {TabPage::ofSizer(nested), sizerPage, false},
        {sizerPage, TabPage(), false},
        {TabPage(), TabPage(), false},
        {TabPage(true, nullptr), TabPage::ofWindow(panel), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].page.contains(cases[i].other), cases[i].contained) << "case " << i;
}

TEST_F(TabPageTest, ShowAndToolTip) {
    const TabPage sizerPage = TabPage::ofSizer(pageSizer);
    EXPECT_TRUE(sizerPage.show(false));
    EXPECT_FALSE(other->IsShown());
    EXPECT_FALSE(nestedWindow->IsShown());
    EXPECT_TRUE(sizerPage.show(true));
    EXPECT_TRUE(nestedWindow->IsShown());
    // The result tells whether visibility changed: panel starts shown, so the first hide returns
    // true.
    EXPECT_TRUE(TabPage::ofWindow(panel).show(false));
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(TabPage::ofWindow(panel).show(false));  // already hidden

    EXPECT_EQ(TabPage::ofWindow(panel).toolTip(), nullptr);
    panel->SetToolTip("tip");
    // A fatal check, because the next line dereferences the pointer.
    ASSERT_NE(TabPage::ofWindow(panel).toolTip(), nullptr);
    EXPECT_EQ(TabPage::ofWindow(panel).toolTip()->GetTip(), "tip");
    EXPECT_EQ(sizerPage.toolTip(), nullptr);
}

TEST(TabBarPageTest, DefaultsAndCopies) {
    struct Info : ClientTabInfo {
        int value = 7;
    };
    TabBarPage page("Label", Icon());
    EXPECT_EQ(page.label, String("Label"));
    EXPECT_FALSE(page.iconOnRight);
    EXPECT_TRUE(page.ownedFlag);
    EXPECT_TRUE(page.visible);
    EXPECT_FALSE(page.warning);
    EXPECT_EQ(page.tag, 0);
    EXPECT_EQ(page.page, TabPage());
    EXPECT_FALSE(page.pageFactory);
    page.clientInfo = std::make_shared<Info>();
    int made = 0;
    // The counter is captured by reference, so a copied factory still increments this same
    // variable.
    page.pageFactory = [&made] {
        ++made;
        return TabPage();
    };
    TabBarPage copy = page;
    // Equal pointers mean the copy shares the Info object instead of cloning it.
    EXPECT_EQ(copy.clientInfo, page.clientInfo);
    copy.pageFactory();
    // Exactly one call: neither storing the factory nor copying the page runs it.
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace vorn::gui::wx
