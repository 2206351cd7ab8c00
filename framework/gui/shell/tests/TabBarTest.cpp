/*
 * Exercises a tab bar inside a real frame: layout, selection, scrolling, groups, menus, drawing
 * and dragging. A shared fixture turns the bar's signals into lines of text, so a test can compare
 * which signals fired and in what order. Animation time is mostly stepped by hand through
 * advance(), which makes half-finished states repeatable, and positions are read once the tabs
 * have stopped growing. The drawing tests paint a hand-made tab into a bitmap and read single
 * pixels back. The event loop runs only in tests that show the frame, for snapshots and simulated
 * input.
 */
#include "framework/gui/shell/TabBar.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPoints.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// Gives a test its own frame, bar and five named panels. The bar starts empty: a test decides
// through addAll how many of the panels become pages.
class TabBarTest : public ::testing::Test {
protected:
    // The signals are connected before any page exists, so the log covers the first addition too.
    // Tests that care only about later signals clear the log first.
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "tabs", wxPoint(30, 30), wxSize(700, 120));
        // The frame is the parent and therefore owns the bar; deleting the frame in TearDown
        // deletes the bar as well.
        bar = new TabBar(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Only the bar goes into the sizer. It keeps its minimum height (proportion 0) and takes
        // the full width of the frame, so resizing the frame resizes the bar.
        sizer->Add(bar, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"}) {
            // The last argument is the window name, which nameOf reads back. It identifies the
            // page in the log and in the expected lists.
            pages.push_back(new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, name));
            // The panels serve as page identities only. Hidden, they cannot cover the bar they
            // share the frame with.
            pages.back()->Hide();
        }
        bar->currentPageChanged.connect([this](TabPage p) { log.push_back("page " + nameOf(p)); });
        bar->currentWindowChanged.connect([this](wxWindow* w) { log.push_back("window " + nameOf(w)); });
        bar->pageAdded.connect([this](TabPage p) { log.push_back("added " + nameOf(p)); });
        bar->windowAdded.connect([this](wxWindow* w) { log.push_back("addedWindow " + nameOf(w)); });
        bar->pageRemoved.connect([this](TabPage p) { log.push_back("removed " + nameOf(p)); });
        bar->windowRemoved.connect([this](wxWindow* w) { log.push_back("removedWindow " + nameOf(w)); });
    }
    void TearDown() override {
        // Some tests make the frame the application's top window; the application lets go of it
        // here, before it is deleted.
        wxTheApp->SetTopWindow(nullptr);
        // A direct delete takes the bar and the panels along at once. Destroy() would leave a
        // top-level window to be deleted later from the event loop, which may not run before the
        // next test.
        delete frame;
    }
    // A null window becomes "null", which is how the log shows a page that has no window.
    static std::string nameOf(wxWindow* w) { return w ? w->GetName().ToStdString() : "null"; }
    // Checks the window first, then tells an empty page ("none") from one that holds a sizer
    // ("sizer"), as both have no window.
    static std::string nameOf(TabPage p) {
        if (p.window()) return nameOf(p.window());
        return p.isNull() ? "none" : "sizer";
    }
    // Adds the first n panels, labelled with their window names, and finishes the growth animation
    // so that widths and positions are final. n must not exceed the five panels. Nothing is
    // selected afterwards.
    void addAll(int n = 5) {
        for (int i = 0; i < n; ++i) bar->addPage(pages[size_t(i)], TabBarPage(pages[size_t(i)]->GetName(), Icon()));
        settle();
    }
    // Runs the animations to their end.
    void settle() {
        // At most 20 steps of 50 ms, one second in all. The limit keeps an animation that never
        // ends from hanging the test.
        for (int i = 0; i < 20 && bar->isAnimating(); ++i) bar->advance(50);
    }
    // Lists the tabs of the current group only, in display order, so the result changes when
    // another group is selected.
    std::vector<std::string> groupNames() {
        std::vector<std::string> names;
        for (TabBarItem* item : bar->groupItems()) names.push_back(nameOf(item->window));
        return names;
    }
    // The index counts within the current group and must be in range. The point is in the bar's
    // client coordinates; callers that drive the real pointer convert it with ClientToScreen.
    wxPoint centreOf(int index) {
        const TabBarItem& tab = *bar->groupItems()[size_t(index)];
        return bar->tabRect(tab).GetPosition() + wxPoint(bar->tabRect(tab).width / 2, bar->tabRect(tab).height / 2);
    }
    // Hands the event straight to the bar, so its effect is complete on return and no event loop
    // is needed. No release follows: after a press the bar still regards the button as held.
    void press(const wxPoint& client, wxEventType type = wxEVT_LEFT_DOWN) {
        wxMouseEvent event(type);
        event.SetPosition(client);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    TabBar* bar = nullptr;
    // Index 0 to 4 is Alpha to Epsilon. The frame owns the panels; these are plain pointers to
    // them.
    std::vector<wxWindow*> pages;
    // One line per signal, in the order of arrival, such as "page Beta" or "removedWindow Gamma".
    std::vector<std::string> log;
};

TEST_F(TabBarTest, ConstructionGivesButtonsGroupAndHeight) {
    EXPECT_EQ(bar->groupCount(), 1);
    EXPECT_EQ(bar->currentGroup(), &bar->ungrouped());
    EXPECT_EQ(bar->ungrouped().id.toStdString(), TabBar::kUngroupedId);
    EXPECT_EQ(bar->ungrouped().label, String("Ungrouped"));
    EXPECT_EQ(bar->button(TabBarButtonGroup).info.label, String("Group"));
    // Four pixels scaled to the display: 4 at 100 percent, 6 at 150 percent.
    const int u = 4 * dpiScalePercent(bar) / 100;
    // Two margins of 2, the scaled padding, and the taller of the text and a 16 pixel icon. At 100
    // percent with text up to 16 pixels high that is 2 + 4 + 16 + 2 = 24.
    const int height = 2 + u + std::max(bar->GetTextExtent("Ag").y, 16) + 2;
    EXPECT_EQ(bar->GetMinSize().y, height);
    EXPECT_EQ(bar->button(TabBarButtonClose).width, u + bar->button(TabBarButtonClose).info.icon.bitmap(bar).GetWidth());
    // Right to left: close, window list, scroll right; left to right: group, scroll left.
    const int width = bar->GetClientSize().x;
    // The buttons are checked as a chain, each one ending where its neighbour starts, so the
    // expectations hold for whatever widths the font and icons give.
    EXPECT_EQ(bar->button(TabBarButtonClose).x + bar->button(TabBarButtonClose).width, width - 2);
    EXPECT_EQ(bar->button(TabBarButtonWindowList).x + bar->button(TabBarButtonWindowList).width,
              bar->button(TabBarButtonClose).x);
    EXPECT_EQ(bar->tabsEnd(), bar->button(TabBarButtonScrollRight).x);
    EXPECT_EQ(bar->button(TabBarButtonScrollRight).x + bar->button(TabBarButtonScrollRight).width,
              bar->button(TabBarButtonWindowList).x);
    EXPECT_EQ(bar->button(TabBarButtonScrollLeft).x,
              bar->button(TabBarButtonGroup).x + bar->button(TabBarButtonGroup).width);
    EXPECT_EQ(bar->tabsStart(), bar->button(TabBarButtonScrollLeft).x + bar->button(TabBarButtonScrollLeft).width);

    bar->setShowScrollButtons(false);
    bar->setShowGroupButton(false);
    bar->setShowWindowListButton(false);
    // With the group and scroll buttons hidden, nothing but the left margin of 2 stands before the
    // first tab.
    EXPECT_EQ(bar->tabsStart(), 2);
    EXPECT_EQ(bar->tabsEnd(), width);
    // The flat look has no margins.
    bar->setFlat(true);
    EXPECT_EQ(bar->tabsStart(), 0);
    // The flat bar is 2 pixels lower, for example 22 instead of 24.
    EXPECT_EQ(bar->GetMinSize().y, height - 2);
}

TEST_F(TabBarTest, NewTabsStartNarrowAtTheEndAndGrowOverTheAnimation) {
    addAll(2);
    EXPECT_EQ(log, (std::vector<std::string>{"added Alpha", "addedWindow Alpha", "added Beta", "addedWindow Beta"}));
    EXPECT_EQ(bar->currentIndex(), -1);  // not selected by adding
    // The reference is used again after the next addPage, so the test relies on an item keeping
    // its address when tabs are added.
    const TabBarItem& beta = *bar->groupItems()[1];
    EXPECT_EQ(beta.x, bar->tabsStart() + bar->measure(*bar->groupItems()[0]));

    // Added directly and without settle(), so that the starting state of the animation can be
    // seen.
    bar->addPage(pages[2], TabBarPage("Gamma", Icon()));
    const TabBarItem& gamma = *bar->groupItems()[2];
    EXPECT_EQ(gamma.x, beta.x + beta.width);
    // The tab takes its place behind Beta at once, but only with the minimum width; the growth
    // happens in advance().
    EXPECT_EQ(gamma.width, bar->minTabWidth());
    EXPECT_TRUE(bar->isTimerConnected());
    // The growth takes 200 ms. After 100 the width lies strictly between the minimum and the
    // measured one, after another 100 it is final and the timer is released.
    bar->advance(100);
    EXPECT_GT(gamma.width, bar->minTabWidth());
    EXPECT_LT(gamma.width, bar->measure(gamma));
    bar->advance(100);
    EXPECT_EQ(gamma.width, bar->measure(gamma));
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_FALSE(bar->isTimerConnected());

    // A size change lays the tabs out at once.
    bar->insertPage(TabBarPage("Delta", Icon()), 0, TabPage::ofWindow(pages[3]));
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Delta", "Alpha", "Beta", "Gamma"}));
    // advance() is not called after the insertion, so only the layout caused by the new size can
    // have ended the animation.
    frame->SetSize(wxSize(650, 120));
    frame->Layout();
    EXPECT_FALSE(bar->isAnimating());
    EXPECT_EQ(bar->groupItems()[0]->width, bar->measure(*bar->groupItems()[0]));
}

TEST_F(TabBarTest, SelectionClampsAndSignalsPageThenWindow) {
    // On an empty bar there is nothing to clamp to: the current page stays empty and no signal is
    // sent.
    bar->select(-1);
    EXPECT_EQ(bar->currentPage(), TabPage());
    EXPECT_TRUE(log.empty());
    addAll();
    log.clear();
    // Three calls give two changes. -1 is clamped to 0 (Alpha) and 99 to 4 (Epsilon); select(4)
    // then names the tab that is already current and stays silent.
    bar->select(-1);
    bar->select(99);
    bar->select(4);
    EXPECT_EQ(log, (std::vector<std::string>{"page Alpha", "window Alpha", "page Epsilon", "window Epsilon"}));
    EXPECT_TRUE(bar->selectPage(TabPage::ofWindow(pages[1])));
    EXPECT_EQ(bar->currentIndex(), 1);
    // The frame was never added as a page, so the call reports false.
    EXPECT_FALSE(bar->selectPage(TabPage::ofWindow(frame)));

    // A sizer page reports no window.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    bar->insertPage(TabBarPage("Sizer", Icon()), -1, TabPage::ofSizer(sizer));
    log.clear();
    bar->selectPage(TabPage::ofSizer(sizer));
    EXPECT_EQ(log, (std::vector<std::string>{"page sizer", "window null"}));
    // The sizer belongs to the test, not to the bar. Its page is removed before the delete, so the
    // bar does not keep a page whose sizer is gone.
    bar->removePage(TabPage::ofSizer(sizer));
    delete sizer;
}

TEST_F(TabBarTest, RemovingTheCurrentTabSelectsTheOneTakingItsPlaceThenSignalsTheRemoval) {
    addAll();
    bar->select(2);
    log.clear();
    // Gamma leaves index 2 and Delta moves into it, so Delta becomes current. The selection
    // signals come before the removal signals, which means a slot for the removal already sees the
    // new current page.
    bar->removePage(TabPage::ofWindow(pages[2]));
    EXPECT_EQ(log, (std::vector<std::string>{"page Delta", "window Delta", "removed Gamma", "removedWindow Gamma"}));
    // Alpha, Beta, Delta and Epsilon are left, so index 3 is the last. Nothing follows Epsilon to
    // take its place, and the selection falls back to Delta before it.
    bar->select(3);  // Epsilon, the last
    log.clear();
    bar->removePage(TabPage::ofWindow(pages[4]));
    EXPECT_EQ(log, (std::vector<std::string>{"page Delta", "window Delta", "removed Epsilon", "removedWindow Epsilon"}));
    // Removing another tab keeps the current one.
    log.clear();
    bar->removePage(TabPage::ofWindow(pages[0]));
    EXPECT_EQ(log, (std::vector<std::string>{"removed Alpha", "removedWindow Alpha"}));
    // Delta's index drops by one when Alpha goes, but the page is the same, and so no selection
    // signal was logged.
    EXPECT_EQ(bar->currentPage(), TabPage::ofWindow(pages[3]));
    EXPECT_EQ(bar->pageCount(), 2);
    bar->removeAllPages();
    EXPECT_EQ(bar->pageCount(), 0);
    EXPECT_EQ(bar->currentPage(), TabPage());
    // Compares addresses: a page the bar does not know gets the same fallback object as the empty
    // page, so pageInfo has something to refer to in either case.
    EXPECT_EQ(&bar->pageInfo(TabPage::ofWindow(pages[1])), &bar->pageInfo(TabPage()));
}

TEST_F(TabBarTest, OverflowScrollsAndEnsuresVisible) {
    // Too narrow for five tabs. The assertion on maxFirstVisible below guards this assumption, as
    // without overflow the scrolling checks would mean nothing.
    frame->SetSize(wxSize(330, 120));
    frame->Layout();
    addAll();
    ASSERT_GT(bar->maxFirstVisible(), 0);
    const int max = bar->maxFirstVisible();
    // More steps than there are tabs, so the position has to stop at its upper limit; the loop to
    // the left does the same for 0.
    for (int i = 0; i < 10; ++i) bar->scrollRight();
    settle();
    EXPECT_EQ(bar->currentGroup()->firstVisible, max);
    // The last tab then ends inside the tab area.
    const TabBarItem& last = *bar->groupItems().back();
    EXPECT_LE(last.x + last.width, bar->tabsEnd());
    for (int i = 0; i < 10; ++i) bar->scrollLeft();
    EXPECT_EQ(bar->currentGroup()->firstVisible, 0);
    // Epsilon is out of view at position 0, so selecting it must scroll the group until the tab
    // fits.
    bar->select(4);
    settle();
    EXPECT_GT(bar->currentGroup()->firstVisible, 0);
    EXPECT_LE(last.x + last.width, bar->tabsEnd());
    bar->select(0);
    EXPECT_EQ(bar->currentGroup()->firstVisible, 0);

    // Holding the scroll-right button scrolls again every 400 ms.
    const TabBarItem& right = bar->button(TabBarButtonScrollRight);
    // The press scrolls one step by itself, from 0 to 1, before any time passes.
    press(bar->tabRect(right).GetPosition() + wxPoint(2, 4), wxEVT_RIGHT_DOWN);
    EXPECT_EQ(bar->autoScrollDirection(), 1);
    EXPECT_EQ(bar->currentGroup()->firstVisible, 1);
    bar->advance(250);
    // Together 500 ms, which passes the 400 ms mark once: the position goes from 1 to 2, or stays
    // at 1 if that is already the limit. The timer stays connected because the button is still
    // held.
    bar->advance(250);
    EXPECT_EQ(bar->currentGroup()->firstVisible, std::min(2, max));
    EXPECT_TRUE(bar->isTimerConnected());
}

TEST_F(TabBarTest, HoverHighlightsOtherTabsAndButtonsWithToolTips) {
    addAll();
    bar->select(0);
    // A tool tip on the page's own window must not show up in the bar, which takes the text from
    // the page info.
    pages[1]->SetToolTip("unused");
    // The lambda is called on the spot; it only serves to fill in the tool tip before the info is
    // passed on.
    bar->setPageInfo(TabPage::ofWindow(pages[1]), [] {
        TabBarPage info("Beta", Icon());
        info.toolTip = "Beta's tip";
        return info;
    }());
    settle();
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(centreOf(1));
    bar->GetEventHandler()->ProcessEvent(motion);
    EXPECT_TRUE(bar->groupItems()[1]->hovered);
    EXPECT_EQ(bar->currentToolTip(), String("Beta's tip"));
    // Hovering fades in over 200 ms: 100 gives 0.5, and the further 150 would give 1.25 but stops
    // at 1.0.
    bar->advance(100);
    EXPECT_FLOAT_EQ(bar->groupItems()[1]->hoverAmount, 0.5f);
    bar->advance(150);
    EXPECT_FLOAT_EQ(bar->groupItems()[1]->hoverAmount, 1.0f);
    // The current tab never lights up.
    motion.SetPosition(centreOf(0));
    bar->GetEventHandler()->ProcessEvent(motion);
    EXPECT_FALSE(bar->groupItems()[0]->hovered);
    // The same move ends the hover on Beta, so a highlight does not stay behind on the tab the
    // pointer has left.
    EXPECT_FALSE(bar->groupItems()[1]->hovered);
    struct Case {
        int button;
        const char* tip;
    };
    // The group button has an empty tip and comes after "Scroll Right", so a text left over from
    // the previous button would be noticed.
    for (const Case& c : {Case{TabBarButtonWindowList, "Tabs..."}, Case{TabBarButtonClose, "Close Selected Tab"},
                          Case{TabBarButtonScrollLeft, "Scroll Left"}, Case{TabBarButtonScrollRight, "Scroll Right"},
                          Case{TabBarButtonGroup, ""}}) {
        motion.SetPosition(bar->tabRect(bar->button(c.button)).GetPosition() + wxPoint(3, 5));
        bar->GetEventHandler()->ProcessEvent(motion);
        EXPECT_TRUE(bar->button(c.button).hovered) << c.tip;
        EXPECT_EQ(bar->currentToolTip(), String(c.tip));
    }
}

TEST_F(TabBarTest, GroupsKeepTheirTabsAndTheirSelection) {
    addAll();
    bar->select(1);
    TabBarGroup* work = bar->addGroup("Work");
    // The ungrouped tabs count as a group of their own, at index 0, which puts Work at index 1.
    EXPECT_EQ(bar->groupCount(), 2);
    std::vector<std::string> moved;
    bar->pageMovedToGroup.connect([&](TabPage p) { moved.push_back(nameOf(p)); });
    // Index -1 appends and 0 inserts at the front: Work holds Delta after the first call, then
    // Epsilon, Delta after the second.
    bar->movePageToGroup(work->id, -1, TabPage::ofWindow(pages[3]));
    bar->movePageToGroup(work->id, 0, TabPage::ofWindow(pages[4]));
    EXPECT_EQ(moved, (std::vector<std::string>{"Delta", "Epsilon"}));
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    // Bar-wide order: ungrouped tabs, then each group's.
    std::vector<std::string> all;
    for (TabBarItem* item : bar->allItems()) all.push_back(nameOf(item->window));
    EXPECT_EQ(all, (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Epsilon", "Delta"}));

    // Moving the current tab takes its group along.
    log.clear();
    bar->movePageToGroup(work->id, -1, TabPage::ofWindow(pages[1]));
    EXPECT_EQ(bar->currentGroup(), work);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Epsilon", "Delta", "Beta"}));
    EXPECT_EQ(bar->currentPage(), TabPage::ofWindow(pages[1]));
    EXPECT_EQ(bar->button(TabBarButtonGroup).info.label, String("Work"));

    // Beta, the tab selected here before, has moved to Work; going back to the ungrouped tabs
    // therefore selects Alpha.
    bar->selectGroupAt(0);
    EXPECT_EQ(bar->currentPage(), TabPage::ofWindow(pages[0]));
    bar->selectGroup(work->id);
    EXPECT_EQ(bar->currentPage(), TabPage::ofWindow(pages[1]));  // the group's selected tab
    // An index past the last group is ignored rather than clamped: Work stays current.
    bar->selectGroupAt(7);
    EXPECT_EQ(bar->currentGroup(), work);
    EXPECT_EQ(bar->groupIndex(work->id), 1);
    EXPECT_EQ(bar->groupIndex(Uuid(Uuid::Create)), -1);

    int requested = 0;
    bar->newGroupRequested.connect([&] { ++requested; });
    // newGroupId() is a marker, not the id of an existing group. Selecting it emits
    // newGroupRequested and leaves the current group alone.
    bar->selectGroup(bar->newGroupId());
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(bar->currentGroup(), work);

    bar->setGroupLabel(work->id, "Jobs");
    EXPECT_EQ(bar->button(TabBarButtonGroup).info.label, String("Jobs"));
    // The id is copied out because work is not to be used once its group has been removed.
    const Uuid id = work->id;
    // The tabs survive their group. Epsilon, Delta and Beta are appended to the ungrouped Alpha
    // and Gamma in the order they had.
    bar->removeGroup(id);
    EXPECT_EQ(bar->groupCount(), 1);
    EXPECT_EQ(bar->currentGroup(), &bar->ungrouped());
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Alpha", "Gamma", "Epsilon", "Delta", "Beta"}));

    // movePages puts the pages in front of another, in the given order.
    int reordered = 0;
    bar->pagesReordered.connect([&] { ++reordered; });
    // Epsilon and Beta land before Alpha in the order of the argument, although Beta stood last
    // before. Moving two pages sends one pagesReordered, not two.
    bar->movePages({TabPage::ofWindow(pages[4]), TabPage::ofWindow(pages[1])}, TabPage::ofWindow(pages[0]));
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Epsilon", "Beta", "Alpha", "Gamma", "Delta"}));
    EXPECT_EQ(reordered, 1);
}

TEST_F(TabBarTest, MenusListTabsAndGroups) {
    addAll(3);
    bar->select(1);
    // The caller owns the menu that is built, hence the unique_ptr. It is inspected here without
    // being opened.
    std::unique_ptr<MenuPopup> list(bar->buildWindowList());
    // Title, separator, one item per tab.
    ASSERT_EQ(list->GetMenuItemCount(), 5u);
    EXPECT_EQ(list->FindItemByPosition(0)->GetItemLabelText(), "Ungrouped");
    // Tab entries start at position 2, after the title and the separator, so the tab at index 1 is
    // found at 3.
    EXPECT_EQ(list->FindItemByPosition(3)->GetItemLabelText(), "Beta");
    auto* gamma = dynamic_cast<MenuItem*>(list->FindItemByPosition(4));
    ASSERT_TRUE(gamma && gamma->callback());
    // Runs what picking the entry would run, which selects Gamma.
    gamma->callback()();
    EXPECT_EQ(bar->currentIndex(), 2);
    // The current tab's icon is framed in blue.
    const wxImage framed = dynamic_cast<MenuItem*>(list->FindItemByPosition(4))->icon().bitmap(100).ConvertToImage();
    EXPECT_EQ(framed.GetAlpha(0, 0), 0);

    TabBarGroup* work = bar->addGroup("Work");
    list.reset(bar->buildWindowList());
    // The five entries from before, then the separator at position 5 and the sub-menus at 6 and 7.
    EXPECT_EQ(list->GetMenuItemCount(), 8u);  // then a separator and two sub-menus
    EXPECT_TRUE(list->FindItemByPosition(6)->IsSubMenu());

    std::unique_ptr<MenuPopup> groups(bar->buildGroupMenu());
    // "New Group...", "Manage...", a separator, then one entry per group: Ungrouped at 3 and Work
    // at 4. The check mark is on the current group.
    ASSERT_EQ(groups->GetMenuItemCount(), 5u);
    EXPECT_EQ(groups->FindItemByPosition(0)->GetItemLabelText(), "New Group...");
    EXPECT_EQ(groups->FindItemByPosition(1)->GetItemLabelText(), "Manage...");
    EXPECT_TRUE(groups->FindItemByPosition(3)->IsChecked());
    EXPECT_FALSE(groups->FindItemByPosition(4)->IsChecked());
    dynamic_cast<MenuItem*>(groups->FindItemByPosition(4))->callback()();
    EXPECT_EQ(bar->currentGroup(), work);
    bar->setShowNewGroupItem(false);
    bar->setShowManageGroupsItem(false);
    groups.reset(bar->buildGroupMenu());
    // With both commands hidden the separator goes too, and only the two groups remain.
    EXPECT_EQ(groups->GetMenuItemCount(), 2u);
}

TEST_F(TabBarTest, CloseButtonAsksThroughTheFirstSignalWithASlot) {
    addAll(2);
    bar->closeCurrentPage();  // no current tab: nothing
    bar->select(1);
    std::vector<std::string> asked;
    {
        SignalConnection windowSlot = bar->closeWindowRequested.connect([&](wxWindow* w) { asked.push_back("window " + nameOf(w)); });
        // No slot for the page signal exists yet, so the request goes out through the window
        // signal. Asking does not remove the tab: Beta is still current for the next call.
        bar->closeCurrentPage();
        SignalConnection pageSlot = bar->closePageRequested.connect([&](TabPage p) { asked.push_back("page " + nameOf(p)); });
        // With slots on both signals only the page signal is sent, so one request is not handled
        // twice.
        bar->closeCurrentPage();
    }
    // The slots went away with their connections, so this call adds nothing to the list.
    bar->closeCurrentPage();
    EXPECT_EQ(asked, (std::vector<std::string>{"window Beta", "page Beta"}));
}

TEST_F(TabBarTest, DrawingPrimitivesAndColourSets) {
    const TabBar::GradientColours g = TabBar::buildGradientColours();
    EXPECT_EQ(g.palette[0].hoverUpper, wxColour(238, 238, 238));
    // Palette 0 holds the plain colours, palette 1 those a fifth toward black. The lower normal
    // colour of 204 thus becomes 204 * 0.8 = 163.2, stored as 163.
    EXPECT_EQ(g.palette[1].selected, blendColours(wxColour(255, 255, 255), *wxBLACK, 0.2));
    EXPECT_EQ(g.palette[1].normalLower.Red(), 163);
    const TabBar::FlatColours f = TabBar::buildFlatColours(bar);
    EXPECT_EQ(f.palette[0].normal, bar->GetBackgroundColour());
    EXPECT_EQ(f.palette[0].selected, themeColour(13));
    EXPECT_EQ(f.palette[0].hover, blendColours(f.palette[0].normal, themeColour(13), 0.5));

    // Shadow slices: the left one darkens towards the tab, the right one fades away from it.
    const TabBar::ShadowCache shadows = TabBar::buildShadows(30, 26);
    ASSERT_EQ(shadows.left.GetHeight(), 30);
    ASSERT_EQ(shadows.left.GetWidth(), 6);
    const wxImage left = shadows.left.ConvertToImage(), right = shadows.right.ConvertToImage();
    // Column 5 of the left slice is next to the tab and column 0 of the right one is, so the
    // stronger alpha is expected there.
    EXPECT_LT(left.GetAlpha(0, 20), left.GetAlpha(5, 20));
    EXPECT_GT(right.GetAlpha(0, 20), right.GetAlpha(5, 20));
    EXPECT_LT(left.GetAlpha(5, 0), left.GetAlpha(5, 20));  // the top stays lighter

    // Rotation inside a group's list.
    TabBarItem items[4];
    struct Case {
        int tab, target;
        std::vector<int> order;
    };
    // The target is an index in the list before the move, and the tab goes in front of the one
    // standing there: tab 0 to target 2 gives 1, 0, 2, 3. Targets outside the list (-1, and 4 for
    // four tabs) and the tab's own place change nothing.
    for (const Case& c : {Case{3, 1, {0, 3, 1, 2}}, Case{0, 2, {1, 0, 2, 3}}, Case{1, -1, {0, 1, 2, 3}},
                          Case{1, 4, {0, 1, 2, 3}}, Case{2, 2, {0, 1, 2, 3}}, Case{0, 3, {1, 2, 0, 3}}}) {
        std::vector<TabBarItem*> list{&items[0], &items[1], &items[2], &items[3]};
        TabBar::moveInList(list, &items[size_t(c.tab)], c.target);
        std::vector<int> order;
        // The pointers all lead into the items array, so the difference gives back each tab's
        // original index.
        for (TabBarItem* item : list) order.push_back(int(item - items));
        EXPECT_EQ(order, c.order) << c.tab << " to " << c.target;
    }
}

// One tab drawn by the primitives into a bitmap of the bar's size.
class TabBarDrawTest : public TabBarTest {
protected:
    // Magenta, which none of the expected tab colours is. A pixel that still has it was not
    // painted.
    static inline const wxColour kPaper{255, 0, 255};

    // Runs draw on a fresh bitmap filled with kPaper and returns the pixels. The bar need not be
    // visible, since nothing is read from the screen.
    template <class Draw>
    wxImage paint(Draw draw) {
        const wxSize client = bar->GetClientSize();
        wxBitmap bitmap(client.x, client.y, 24);
        {
            // The inner block ends the life of the device context, which releases the bitmap
            // before it is converted.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(kPaper));
            dc.Clear();
            // A memory context starts with a font of its own; the bar's font makes labels come out
            // in the size the layout was measured with.
            dc.SetFont(bar->GetFont());
            draw(dc);
        }
        return bitmap.ConvertToImage();
    }
    static wxColour at(const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // Allows a difference of 2 per channel for rounding in gradients and blends: an expected 229
    // accepts 227 to 231. On failure both colours are printed.
    static ::testing::AssertionResult near(const wxColour& actual, const wxColour& expected) {
        if (std::abs(actual.Red() - expected.Red()) <= 2 && std::abs(actual.Green() - expected.Green()) <= 2 &&
            std::abs(actual.Blue() - expected.Blue()) <= 2)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << actual.GetAsString(wxC2S_CSS_SYNTAX) << " is not "
                                             << expected.GetAsString(wxC2S_CSS_SYNTAX);
    }
    // The first and last columns in [from, to) holding dark (text) pixels;
    // -1 when none.
    static std::pair<int, int> inkColumns(const wxImage& image, int from, int to, int top, int bottom) {
        // Only red and green are tested, so the magenta paper and the red icon, both with red at
        // 255, do not count as text. The rows are clamped to the image; the columns are not and
        // must lie inside it.
        int first = -1, last = -1;
        for (int x = from; x < to; ++x)
            for (int y = std::max(top, 0); y < std::min(bottom, image.GetHeight()); ++y)
                if (image.GetRed(x, y) < 120 && image.GetGreen(x, y) < 120) {
                    if (first < 0) first = x;
                    last = x;
                    // One dark pixel is enough for a column, so the rest of it is skipped.
                    break;
                }
        return {first, last};
    }
    // A solid, opaque red square of 16 pixels, so that a single pixel tells whether the icon
    // covers a point.
    static Icon redIcon() {
        wxImage image(16, 16);
        image.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
        image.InitAlpha();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) image.SetAlpha(x, y, 255);
        return Icon(wxBitmap(image, 32));
    }
};

TEST_F(TabBarDrawTest, GradientBodiesPerHoverShadeAndSelection) {
    addAll(1);
    const TabBar::GradientColours g = TabBar::buildGradientColours();
    const wxRect clip(bar->GetClientSize());
    // A free-standing item that is not in the bar. Its position, width and state are set by hand,
    // so the layout has no influence on the result.
    TabBarItem tab;
    tab.x = 20;
    tab.width = 120;
    const wxColour shadedLower = blendColours(wxColour(204, 204, 204), *wxBLACK, 0.2);
    const wxColour shadedUpper = blendColours(wxColour(221, 221, 221), *wxBLACK, 0.2);
    struct Case {
        bool shaded, selected;
        float hover;
        wxColour upper, lower;
    };
    // Half hover lies midway between the normal and hover colours: 221 and 238 give 229.5, 204 and
    // 221 give 212.5, both rounded down here. The last case shows that selection outranks hover,
    // while the shade still applies to it.
    for (const Case& c : {Case{false, false, 0.0f, wxColour(221, 221, 221), wxColour(204, 204, 204)},
                          Case{false, false, 1.0f, wxColour(238, 238, 238), wxColour(221, 221, 221)},
                          Case{false, false, 0.5f, wxColour(229, 229, 229), wxColour(212, 212, 212)},
                          Case{true, false, 0.0f, shadedUpper, shadedLower},
                          Case{false, true, 0.0f, wxColour(255, 255, 255), wxColour(255, 255, 255)},
                          Case{true, true, 1.0f, blendColours(*wxWHITE, *wxBLACK, 0.2),
                               blendColours(*wxWHITE, *wxBLACK, 0.2)}}) {
        tab.shaded = c.shaded;
        tab.hoverAmount = c.hover;
        const wxImage image = paint([&](wxDC& dc) { bar->drawGradientTab(dc, tab, c.selected, clip, g); });
        const wxRect r = bar->tabRect(tab);
        // GetRight() is the last column inside the rectangle, 139 for x 20 and width 120. Three
        // columns further in is clear of the corner and the side column.
        const int x = r.GetRight() - 3;
        SCOPED_TRACE(::testing::Message() << "shaded " << c.shaded << " hover " << c.hover << " selected "
                                          << c.selected);
        EXPECT_TRUE(near(at(image, x, r.y), c.upper));
        EXPECT_TRUE(near(at(image, x, r.GetBottom()), c.lower));
        // The two upper corners stay unpainted, the side columns start one lower.
        EXPECT_EQ(at(image, r.x, r.y), kPaper);
        EXPECT_EQ(at(image, r.GetRight(), r.y), kPaper);
        EXPECT_NE(at(image, r.x, r.y + 1), kPaper);
        EXPECT_NE(at(image, r.GetRight(), r.y + 1), kPaper);
        EXPECT_EQ(at(image, r.GetRight() + 1, r.y + 2), kPaper);
    }
}

TEST_F(TabBarDrawTest, IconsAndLabelsInTheContentRectangle) {
    addAll(1);
    // The offsets below are plain pixel counts, which hold only without scaling.
    ASSERT_EQ(dpiScalePercent(bar), 100);
    const TabBar::GradientColours g = TabBar::buildGradientColours();
    const wxRect clip(bar->GetClientSize());
    TabBarItem tab;
    tab.x = 20;
    tab.width = 120;
    tab.info.label = "WWW";
    const wxRect r = bar->tabRect(tab);
    // The middle row of an icon centred in the tab: for a height of 20 that is 2 pixels above the
    // icon plus 8, row 10.
    const int iconY = r.y + (r.height - 16) / 2 + 8;
    // The tab is captured by reference, so each call draws whatever the test has changed since the
    // last one.
    auto draw = [&] { return paint([&](wxDC& dc) { bar->drawGradientTab(dc, tab, false, clip, g); }); };

    // No icon: the label starts at the content's left edge, 4 pixels in.
    wxImage image = draw();
    auto ink = inkColumns(image, r.x, r.GetRight(), r.y, r.GetBottom());
    EXPECT_GE(ink.first, r.x + 4);
    // Two pixels of play, because the first column dark enough to count may lie slightly inside
    // the letter.
    EXPECT_LE(ink.first, r.x + 6);

    // An icon at the left: drawn 2 pixels in, the label moves by its width + 4.
    tab.info.icon = redIcon();
    image = draw();
    EXPECT_EQ(at(image, r.x + 2, iconY), *wxRED);
    // The 16 columns of the icon are 2 to 17, so 18 is the first one without it.
    EXPECT_EQ(at(image, r.x + 17, iconY), *wxRED);
    EXPECT_NE(at(image, r.x + 18, iconY), *wxRED);
    ink = inkColumns(image, r.x + 18, r.GetRight(), r.y, r.GetBottom());
    // 4 for the edge, 16 for the icon and 4 more: the label now starts at 24 instead of 4.
    EXPECT_GE(ink.first, r.x + 24);
    EXPECT_LE(ink.first, r.x + 26);

    // At the right: it ends 5 pixels before the right edge; the label keeps the left.
    tab.info.iconOnRight = true;
    image = draw();
    // With a width of 120 the icon covers columns 99 to 114, which leaves 115 to 119 free. The
    // label is looked for only to the left of it.
    const int iconX = r.x + r.width - 16 - 5;
    EXPECT_EQ(at(image, iconX, iconY), *wxRED);
    EXPECT_EQ(at(image, iconX + 15, iconY), *wxRED);
    EXPECT_NE(at(image, iconX + 16, iconY), *wxRED);
    ink = inkColumns(image, r.x, iconX, r.y, r.GetBottom());
    EXPECT_GE(ink.first, r.x + 4);
    EXPECT_LE(ink.first, r.x + 6);

    // A hidden icon still takes its place.
    tab.info.iconOnRight = false;
    tab.iconShown = false;
    image = draw();
    EXPECT_NE(at(image, r.x + 8, iconY), *wxRED);
    ink = inkColumns(image, r.x, r.GetRight(), r.y, r.GetBottom());
    EXPECT_GE(ink.first, r.x + 24);

    // Narrower than icon and margins: body and icon, no label.
    tab.iconShown = true;
    tab.width = 24;
    // Read again, since r still describes the tab at its former width. At a width of 24 the last
    // column is 23, while a label behind the icon would start at 24.
    const wxRect narrow = bar->tabRect(tab);
    image = draw();
    EXPECT_EQ(at(image, narrow.x + 2, iconY), *wxRED);
    EXPECT_EQ(inkColumns(image, narrow.x, narrow.GetRight() + 1, narrow.y, narrow.GetBottom()).first, -1);

    // A long label is cut at the content's right edge, and nothing is drawn
    // outside the clip rectangle.
    tab.info.icon = Icon();
    tab.width = 60;
    tab.info.label = "WWWWWWWWWWWWWWWWWWWWWWWW";
    const wxRect shortTab = bar->tabRect(tab);
    image = draw();
    ink = inkColumns(image, shortTab.x, shortTab.GetRight() + 1, shortTab.y, shortTab.GetBottom());
    // The label must be cut, not dropped: text reaches past column 30 but ends before column 56 of
    // the 60.
    EXPECT_GT(ink.second, shortTab.x + 30);
    EXPECT_LT(ink.second, shortTab.x + shortTab.width - 4);
    // The clip ends 20 columns into the tab, so column 15 is painted and column 25 is still paper.
    // Both are read in the bottom row, away from the label.
    const wxRect narrowClip(0, 0, shortTab.x + 20, bar->GetClientSize().y);
    image = paint([&](wxDC& dc) { bar->drawGradientTab(dc, tab, false, narrowClip, g); });
    EXPECT_EQ(at(image, shortTab.x + 25, shortTab.GetBottom()), kPaper);
    EXPECT_NE(at(image, shortTab.x + 15, shortTab.GetBottom()), kPaper);
}

TEST_F(TabBarDrawTest, FlatFillsAndDisabledTabs) {
    addAll(1);
    // Must come before tabRect() is asked, because the flat look changes the bar's margins and
    // with them the rectangle.
    bar->setFlat(true);
    const TabBar::FlatColours f = TabBar::buildFlatColours(bar);
    const wxRect clip(bar->GetClientSize());
    TabBarItem tab;
    tab.x = 20;
    tab.width = 120;
    tab.info.icon = redIcon();
    const wxRect r = bar->tabRect(tab);
    const int midY = r.y + r.height / 2;
    const int iconY = r.y + (r.height - 16) / 2 + 8;
    struct Case {
        bool enabled, selected;
        float hover;
        wxColour fill;
    };
    const wxColour normal = f.palette[0].normal, hover = f.palette[0].hover;
    // A disabled tab goes halfway back to the normal fill, whatever state it is in: a hovered one
    // gets the mean of hover and normal, a selected one the mean of selected and normal.
    for (const Case& c : {Case{true, false, 0.0f, normal}, Case{true, false, 1.0f, hover},
                          Case{true, true, 0.0f, f.palette[0].selected},
                          Case{false, false, 1.0f, blendColours(hover, normal, 0.5)},
                          Case{false, true, 0.0f, blendColours(f.palette[0].selected, normal, 0.5)}}) {
        tab.enabled = c.enabled;
        tab.hoverAmount = c.hover;
        const wxImage image = paint([&](wxDC& dc) { bar->drawFlatTab(dc, tab, c.selected, clip, f); });
        SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " hover " << c.hover);
        EXPECT_EQ(at(image, r.GetRight() - 2, midY), c.fill);
        EXPECT_EQ(at(image, r.x, midY), c.fill);  // flat: square corners, full width
        // A disabled tab shows its icon in the disabled text colour.
        EXPECT_TRUE(near(at(image, r.x + 8, iconY), c.enabled ? *wxRED : themeColour(17)));
    }
    // The shaded half is the normal fill a fifth toward black.
    tab.enabled = true;
    tab.shaded = true;
    tab.hoverAmount = 0;
    const wxImage image = paint([&](wxDC& dc) { bar->drawFlatTab(dc, tab, false, clip, f); });
    EXPECT_EQ(at(image, r.GetRight() - 2, midY), blendColours(normal, *wxBLACK, 0.2));
}

// Captures the bar as it really paints itself on screen, including the parts around the tabs that
// the drawing primitives do not cover.
class TabBarPaintTest : public TabBarTest {
protected:
    // Shows the frame, brings the bar to rest, stores a picture under the given name and returns
    // the same pixels for checking.
    wxImage shoot(const char* name) {
        frame->Show();
        runLoopUntil([&] { return bar->IsShownOnScreen(); });
        settle();
        bar->Refresh();
        // Refresh() only marks the bar as outdated; Update() paints it right away, so the snapshot
        // does not catch an older state.
        bar->Update();
        wxBitmap shot;
        snapshotWindow(bar, shot, 24);
        wxFileName::Mkdir(VORN_GUI_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        shot.SaveFile(wxString(VORN_GUI_SCREENSHOT_FOLDER) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
        return shot.ConvertToImage();
    }
};

TEST_F(TabBarPaintTest, BothLooksAtRest) {
    addAll();
    bar->select(1);
    const wxImage gradient = shoot("tab-bar-gradient");
    const int h = gradient.GetHeight();
    ASSERT_GT(h, 10);
    // A white line along the bottom, the current tab white inside.
    EXPECT_EQ(wxColour(gradient.GetRed(5, h - 1), gradient.GetGreen(5, h - 1), gradient.GetBlue(5, h - 1)),
              wxColour(255, 255, 255));
    const TabBarItem& beta = *bar->groupItems()[1];
    // Near the tab's right edge, so that the pixel at half height shows the fill rather than the
    // label.
    const int x = beta.x + beta.width - 3;
    EXPECT_EQ(wxColour(gradient.GetRed(x, h / 2), gradient.GetGreen(x, h / 2), gradient.GetBlue(x, h / 2)),
              wxColour(255, 255, 255));
    // The row above the bottom line leaves a gap under the current tab only.
    EXPECT_EQ(gradient.GetRed(x, h - 2), 255);
    EXPECT_EQ(gradient.GetRed(2, h - 2), 170);

    bar->setFlat(true);
    const wxImage flat = shoot("tab-bar-flat");
    const wxColour highlight = themeColour(13);
    // The height is taken from the new picture, as the flat bar is lower than the gradient one.
    const int fh = flat.GetHeight();
    EXPECT_EQ(wxColour(flat.GetRed(3, fh - 1), flat.GetGreen(3, fh - 1), flat.GetBlue(3, fh - 1)), highlight);
    const TabBarItem& current = *bar->groupItems()[1];
    const int cx = current.x + current.width - 2;
    EXPECT_EQ(wxColour(flat.GetRed(cx, fh / 2), flat.GetGreen(cx, fh / 2), flat.GetBlue(cx, fh / 2)), highlight);
}

// Through the X server: click each tab, then drag one over half of its
// neighbour.
class TabBarInput : public TabBarTest {};

TEST_F(TabBarInput, ClickEachTabThenDragOneOverItsNeighbour) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    addAll();
    runLoopUntil([&] { return bar->IsShownOnScreen(); });
    runLoopFor(100ms);
    wxUIActionSimulator sim;
    for (int i = 0; i < 5; ++i) {
        // The simulator moves the real pointer and expects screen coordinates.
        sim.MouseMove(bar->ClientToScreen(centreOf(i)));
        sim.MouseClick();
        // The click arrives through the event loop, so the test waits for its effect before aiming
        // at the next tab.
        ASSERT_TRUE(runLoopUntil([&] { return bar->currentIndex() == i; }, 30s)) << "tab " << i;
        // A press makes the bar the handler of the drag tracker. The next click waits until the
        // tracker has let go, so it does not fall into the previous press.
        runLoopUntil([&] { return !DragEventHandler::instance().handler(); }, 2s);
    }
    settle();
    int reorders = 0;
    // rfind with position 0 tests for a prefix. Lines beginning with "page " are page changes, and
    // five clicks starting from no selection must give exactly five.
    for (const std::string& line : log) reorders += line.rfind("page ", 0) == 0;
    EXPECT_EQ(reorders, 5);

    // Drag Beta right, its centre past the middle of Gamma.
    log.clear();
    const TabBarItem& gamma = *bar->groupItems()[2];
    const wxPoint from = bar->ClientToScreen(centreOf(1));
    sim.MouseMove(from);
    runLoopFor(50ms);
    sim.MouseDown();
    // The press alone selects the tab; the button is still down here.
    ASSERT_TRUE(runLoopUntil([&] { return bar->currentIndex() == 1; }, 30s));
    // Half of each width leads from Beta's centre to Gamma's, and 2 more pixels pass it. Widths of
    // 60 and 80 give 30 + 40 + 2 = 72.
    const int distance = gamma.width / 2 + bar->groupItems()[1]->width / 2 + 2;
    for (int step = 1; step <= 8; ++step) {
        // Multiplying before dividing makes the eighth step land exactly on the full distance; 72
        // gives 9, 18 and so on up to 72.
        sim.MouseMove(from + wxPoint(distance * step / 8, 0));
        runLoopFor(40ms);
    }
    runLoopFor(250ms);
    // One pixel lower at the same x, which makes a further motion event without changing the
    // horizontal place.
    sim.MouseMove(from + wxPoint(distance, 1));
    // The swap takes place while the button is still down, so it is awaited before the release.
    runLoopUntil([&] { return groupNames()[2] == "Beta"; }, 2s);
    sim.MouseUp();
    runLoopUntil([&] { return !DragEventHandler::instance().handler(); }, 2s);
    settle();
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Alpha", "Gamma", "Beta", "Delta", "Epsilon"}));
    EXPECT_EQ(bar->currentPage(), TabPage::ofWindow(pages[1]));
    EXPECT_FALSE(bar->groupItems()[2]->dragging);
    // Reordering by drag changes neither the current tab nor the set of tabs.
    for (const std::string& line : log) EXPECT_TRUE(line.rfind("added", 0) != 0 && line.rfind("removed", 0) != 0);
}

// Through the X server: the window-list button opens the list below the
// bar; picking an entry selects its tab.
TEST_F(TabBarInput, WindowListPicksATab) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    addAll();
    bar->select(0);
    // The keys are sent from a timer while the menu's own loop runs, and only
    // once the menu is open: it holds the keyboard from then on.
    bool opened = false, closed = false;
    bar->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        opened = true;
        // Skip() passes the event on, so watching it does not keep other handlers from getting it.
        event.Skip();
    });
    bar->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        closed = true;
        event.Skip();
    });
    // Sends one key per tick. It reads the two flags through pointers, so both variables must
    // outlive the timer.
    struct Keys : wxTimer {
        const bool* opened = nullptr;
        const bool* closed = nullptr;
        size_t sent = 0;
        int ticksAfter = 0;
        void Notify() override {
            // Before the menu opens and after it closes the keys would go to some other window, so
            // nothing is sent then.
            if (!*opened || *closed) return;
            // Title and separator come first: three steps down land on the
            // second tab.
            static const int keys[] = {WXK_DOWN, WXK_DOWN, WXK_DOWN, WXK_RETURN};
            wxUIActionSimulator sim;
            if (sent < std::size(keys))
                sim.Char(keys[sent++]);
            else if (++ticksAfter % 500 == 0)
                sim.Char(WXK_ESCAPE);  // a menu the keys missed is closed all the same, so the test cannot hang
        }
    } keys;
    keys.opened = &opened;
    keys.closed = &closed;
    // Started before the click, because the menu's own loop may be running before the code after
    // the click gets its turn.
    keys.Start(20);
    const wxRect list = bar->tabRect(bar->button(TabBarButtonWindowList));
    ASSERT_TRUE(testing_support::clickAt(bar, list.GetPosition() + wxPoint(list.width / 2, list.height / 2)));
    EXPECT_TRUE(runLoopUntil([&] { return closed; }, 60s)) << "the menu opened and closed";
    keys.Stop();
    // Fewer than four would mean that the menu closed before Return was sent.
    EXPECT_EQ(keys.sent, 4u) << "every key went to the open menu";
    EXPECT_TRUE(runLoopUntil([&] { return bar->currentIndex() == 1; }, 30s)) << bar->currentIndex();
}

// The dragged tab cannot leave the tab area.
TEST_F(TabBarInput, ADraggedTabStopsAtTheEndOfTheTabArea) {
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    addAll(3);
    runLoopUntil([&] { return bar->IsShownOnScreen(); });
    runLoopFor(50ms);
    // Sent directly to the bar, but it still registers the bar with the drag tracker, which the
    // motions below are fed to.
    press(centreOf(2));
    DragEventHandler& tracker = DragEventHandler::instance();
    ASSERT_EQ(tracker.handler(), bar);
    // Adds 300 to the time the tracker has counted, so the test does not have to wait it out.
    tracker.addElapsedForTest(300);
    const wxPoint start = tracker.info().startPosition;
    wxMouseEvent motion(wxEVT_MOTION);
    // 2000 pixels is far beyond the frame's width of 700, so only a limit in the bar can hold the
    // tab back.
    motion.SetPosition(frame->ScreenToClient(start + wxPoint(2000, 0)));
    tracker.ProcessEvent(motion);
    ASSERT_TRUE(tracker.info().started);
    // The first motion starts the drag; this second one, a pixel further, moves the tab.
    motion.SetPosition(frame->ScreenToClient(start + wxPoint(2001, 0)));
    tracker.ProcessEvent(motion);
    // The reference stays in use while the tabs change places, so reordering must move pointers in
    // the list and not the items themselves.
    const TabBarItem& dragged = *bar->currentItem();
    EXPECT_TRUE(dragged.dragging);
    // The right edge of the tab stops at the end of the tab area; to the left, its x stops at the
    // start.
    EXPECT_EQ(dragged.x, bar->tabsEnd() - dragged.width);
    motion.SetPosition(frame->ScreenToClient(start + wxPoint(-2000, 0)));
    tracker.ProcessEvent(motion);
    EXPECT_EQ(dragged.x, bar->tabsStart());
    // Gamma started at index 2 and passed both Beta and Alpha in a single motion. It is still the
    // current tab, only its index has changed.
    EXPECT_EQ(bar->currentIndex(), 0);  // swapped its way to the front
    // Releasing over a different button than the pressed one does nothing.
    tracker.finishDrag(true);
    EXPECT_FALSE(dragged.dragging);
}

}  // namespace
}  // namespace vorn::gui::wx
