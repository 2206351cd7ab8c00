/*
 * Checks how stacked pages are shown, sized, enabled and released at three levels: a window
 * container, the sizer that gives all its pages the same area, and a tab control that couples such
 * a sizer to a tab bar. The container tests count forced size events on pages with fixed best
 * sizes, and the tab control tests write signals into one log so that their order can be compared.
 * Both fixtures make a new frame for each test and delete it at the end, which takes the remaining
 * child windows with it. Deferred work, such as fitting a page after a resize or destroying a
 * closed one, needs the event loop to run before it can be checked.
 */
#include "framework/gui/shell/PageContainer.h"

#include "framework/gui/grids/PageContainerSizer.h"
#include "framework/gui/shell/TabBar.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// A page that counts the size events the container forces on it.
class CountingPage : public wxPanel {
public:
    // Size events that a window gets for its own resize name that window as event object. An event
    // with another object was passed on by the container, and those are the ones counted. Skip
    // lets the normal size handling go on.
    CountingPage(wxWindow* parent, const wxSize& best) : wxPanel(parent), m_best(best) {
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            if (e.GetEventObject() != this) ++forced;
            e.Skip();
        });
    }
    // A fixed answer makes the container's best size computable by hand, whatever the page
    // contains.
    wxSize DoGetBestSize() const override { return m_best; }
    int forced = 0;

private:
    wxSize m_best;
};

// The pages start as children of the frame, not of the container, so adding them also tests the
// change of parent.
class PageContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "pages", wxPoint(20, 20), wxSize(300, 200));
        container = new PageContainer(frame);
        // The widest page (120) and the tallest (90) are different ones. The expected best size of
        // 120 x 90 therefore belongs to no single page and shows that each dimension is taken
        // separately.
        for (const wxSize& best : {wxSize(40, 90), wxSize(120, 30), wxSize(10, 10)})
            pages.push_back(new CountingPage(frame, best));
    }
    void TearDown() override { delete frame; }
    wxFrame* frame;
    PageContainer* container;
    std::vector<CountingPage*> pages;
};

TEST_F(PageContainerTest, OnePageShownTheRestHidden) {
    // Without pages there is nothing to measure, and the container reports a fixed 16 x 16.
    EXPECT_EQ(container->GetBestSize(), wxSize(16, 16));
    for (CountingPage* page : pages) container->addPage(page);
    EXPECT_EQ(pages[0]->GetParent(), container);
    EXPECT_EQ(container->currentPage(), pages[0]);
    EXPECT_TRUE(pages[0]->IsShown());
    EXPECT_FALSE(pages[1]->IsShown());
    // The largest page decides each dimension, hidden pages included.
    EXPECT_EQ(container->GetBestSize(), wxSize(120, 90));
    EXPECT_EQ(container->firstPage(), pages[0]);

    container->setCurrentIndex(2);
    EXPECT_EQ(container->currentPage(), pages[2]);
    EXPECT_FALSE(pages[0]->IsShown());
    // Page 2 has been hidden since it was added and starts with a count of 0, so the 1 is the
    // single fit made when it was selected.
    EXPECT_EQ(pages[2]->forced, 1);
    container->setCurrentIndex(3);  // the page count: nothing
    EXPECT_EQ(container->currentPage(), pages[2]);
    // A window that is no page keeps the current page and fits it again.
    container->setCurrentPage(frame);
    EXPECT_EQ(container->currentPage(), pages[2]);
    EXPECT_EQ(pages[2]->forced, 2);
    // Index -1 deselects: no page is current or shown, but the pages stay in the container and
    // keep their indexes, as the lookup of page 1 below confirms.
    container->setCurrentIndex(-1);
    EXPECT_EQ(container->currentPage(), nullptr);
    EXPECT_FALSE(pages[2]->IsShown());
    EXPECT_EQ(container->indexOf(pages[1]), 1);
    EXPECT_EQ(container->indexOf(frame), -1);
}

TEST_F(PageContainerTest, TheDeferredCheckFitsAgainOnlyAfterASizeChange) {
    // A page in another sizer leaves it when it joins the container.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(pages[0]);
    frame->SetSizer(sizer);
    container->addPage(pages[0]);
    EXPECT_EQ(pages[0]->GetContainingSizer(), nullptr);
    // Replacing a window's sizer deletes the old one by default, so the box sizer needs no cleanup
    // of its own.
    frame->SetSizer(nullptr);
    frame->Show();
    runLoopFor(50ms);

    container->SetSize(200, 100);
    wxSizeEvent size(wxSize(200, 100));
    size.SetEventObject(container);
    // Taken just before the event is sent, as earlier layout may already have forced sizes on the
    // page. The wait below then looks for an increase and not for a fixed number.
    const int before = pages[0]->forced;
    container->GetEventHandler()->ProcessEvent(size);
    ASSERT_TRUE(runLoopUntil([&] { return pages[0]->forced > before; }, 30s));
    EXPECT_EQ(pages[0]->GetSize(), container->GetClientSize());
    // Same size again: the check finds nothing to correct.
    const int after = pages[0]->forced;
    container->GetEventHandler()->ProcessEvent(size);
    runLoopFor(100ms);
    EXPECT_EQ(pages[0]->forced, after);
    // A container destroyed before its check runs is skipped.
    container->GetEventHandler()->ProcessEvent(size);
    // The page is a child of the container by now and is deleted with it, so neither pointer may
    // be used after this. The loop then runs with the check still pending.
    delete container;
    runLoopFor(50ms);
}

// Uses the sizer without a container window. One page is itself a sizer, so showing, enabling and
// measuring have to reach through it to the button inside. All windows are children of the frame,
// and the sizers merely arrange them.
TEST(PageContainerSizerTest, PagesShowOnlyWhenSelectedAndFollowTheEnableState) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sizer");
    auto* sizer = new PageContainerSizer;
    frame->SetSizer(sizer);
    auto* a = new wxPanel(frame);
    auto* b = new wxPanel(frame);
    auto* nested = new PageContainerSizer;
    auto* inner = new wxButton(frame, wxID_ANY, "inner");
    nested->addPage(inner);
    sizer->addPage(a);
    sizer->addPage(b);
    sizer->addPage(nested);
    EXPECT_FALSE(a->IsShown());
    EXPECT_FALSE(b->IsShown());
    EXPECT_FALSE(sizer->AreAnyItemsShown());
    sizer->setCurrent(a);
    EXPECT_TRUE(a->IsShown());
    sizer->setCurrent(a);
    EXPECT_TRUE(a->IsShown());
    sizer->setCurrent(b);
    EXPECT_FALSE(a->IsShown());
    EXPECT_TRUE(b->IsShown());
    // Not a child: no page shown.
    sizer->setCurrent(inner);
    EXPECT_EQ(sizer->current(), nullptr);
    EXPECT_FALSE(b->IsShown());

    // A hidden sizer remembers a selection without showing it: page a is chosen here but appears
    // once the items are shown again.
    sizer->ShowItems(false);
    sizer->setCurrent(a);
    EXPECT_FALSE(a->IsShown());
    sizer->ShowItems(true);
    EXPECT_TRUE(a->IsShown());

    // Disabling reaches pages that are not selected as well, and passes through the nested sizer
    // to its button.
    sizer->setEnabled(false);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(inner->IsEnabled());
    EXPECT_FALSE(nested->isEnabled());
    // A page added while the sizer is disabled takes over that state; otherwise it would be the
    // one enabled page in a disabled group.
    auto* late = new wxPanel(frame);
    sizer->addPage(late);
    EXPECT_FALSE(late->IsEnabled());
    sizer->setEnabled(true);
    EXPECT_TRUE(inner->IsEnabled());

    // Every page gets the whole area; the minimum is the largest minimum.
    a->SetMinSize(wxSize(50, 20));
    b->SetMinSize(wxSize(30, 70));
    inner->SetMinSize(wxSize(40, 10));
    // The width 50 comes from a and the height 70 from b, although b is hidden. The button's 40 x
    // 10, passed up by the nested sizer, changes neither.
    EXPECT_EQ(sizer->CalcMin(), wxSize(50, 70));
    // Hidden pages are placed too, so b already has its final rectangle when it is selected later.
    sizer->SetDimension(wxPoint(3, 4), wxSize(100, 80));
    EXPECT_EQ(a->GetRect(), wxRect(3, 4, 100, 80));
    EXPECT_EQ(b->GetRect(), wxRect(3, 4, 100, 80));

    // Detaching the current page clears the selection. It does not destroy the window, so the test
    // deletes it itself.
    sizer->Detach(a);
    EXPECT_EQ(sizer->current(), nullptr);
    delete a;
    delete frame;
}

// All four signals write to one log, so a comparison checks their order relative to each other and
// not just that they came.
class TabControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "tab control", wxPoint(20, 20), wxSize(400, 300));
        control = new TabControl(frame);
        control->currentPageChanged.connect([this](TabPage) { log.push_back("page"); });
        // The text tells a page with a window from one without, because a sizer page reports a
        // null window.
        control->currentWindowChanged.connect([this](wxWindow* w) { log.push_back(w ? "window" : "null"); });
        control->pageRemoved.connect([this](TabPage) { log.push_back("removed"); });
        control->windowRemoved.connect([this](wxWindow*) { log.push_back("removedWindow"); });
    }
    void TearDown() override { delete frame; }
    wxFrame* frame;
    TabControl* control;
    std::vector<std::string> log;
};

TEST_F(TabControlTest, PagesSwitchWithTheirTabs) {
    EXPECT_TRUE(control->tabBar()->isFlat());
    EXPECT_FALSE(control->tabBar()->isButtonShown(TabBarButtonClose));
    auto* first = new wxPanel(frame);
    auto* second = new wxPanel(frame);
    control->addPage(first, TabBarPage("First", Icon()));
    EXPECT_EQ(first->GetParent(), control->pagePanel());
    EXPECT_EQ(control->currentPage(), TabPage::ofWindow(first));  // the first page is selected
    EXPECT_TRUE(first->IsShown());
    control->addPage(second, TabBarPage("Second", Icon()));
    EXPECT_FALSE(second->IsShown());
    // Both entries come from the first page, which was selected on being added. Adding the second
    // left the selection alone and logged nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"page", "window"}));

    // A sizer page: its windows move into the page panel.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* button = new wxButton(control, wxID_ANY, "in sizer");
    sizer->Add(button);
    // Position -1 appends: the sizer page ends up at index 2, where windowAt returns null below.
    control->insertPage(TabBarPage("Sizer", Icon()), -1, TabPage::ofSizer(sizer));
    EXPECT_EQ(button->GetParent(), control->pagePanel());
    EXPECT_FALSE(button->IsShown());
    log.clear();
    EXPECT_TRUE(control->selectPage(TabPage::ofSizer(sizer)));
    EXPECT_TRUE(button->IsShown());
    EXPECT_FALSE(first->IsShown());
    EXPECT_EQ(log, (std::vector<std::string>{"page", "null"}));
    control->select(1);
    EXPECT_TRUE(second->IsShown());
    EXPECT_FALSE(button->IsShown());
    EXPECT_EQ(control->windowAt(1), second);
    EXPECT_EQ(control->windowAt(2), nullptr);

    // Removing keeps the window; detaching keeps the sizer.
    control->removePage(TabPage::ofWindow(second));
    EXPECT_EQ(control->pageSizer()->GetItem(second), nullptr);
    EXPECT_EQ(second->GetParent(), control->pagePanel());
    // Detaching hands the sizer back to the caller, who deletes it. The button stays a child of
    // the page panel and goes with the frame.
    control->detachPage(TabPage::ofSizer(sizer));
    EXPECT_EQ(control->tabBar()->pageCount(), 1);
    delete sizer;
    control->setFlat(false);
    EXPECT_EQ(control->pagePanel()->GetSizer()->GetItem(control->pageSizer())->GetBorder(), 0);
    control->setFlat(true);
    EXPECT_EQ(control->pagePanel()->GetSizer()->GetItem(control->pageSizer())->GetBorder(), 1);
}

// Goes through the ways a page can close: unowned with no listener, unowned with a listener,
// owned, and destroyed by a slot during the removal. The weak references show whether a window
// still exists without touching a freed pointer.
TEST_F(TabControlTest, ClosingDestroysOwnedPagesOnceAndAsksWhenSomeoneListens) {
    auto* owned = new wxPanel(frame);
    auto* kept = new wxPanel(frame);
    TabBarPage keptInfo("Kept", Icon());
    keptInfo.ownedFlag = false;
    control->addPage(owned, TabBarPage("Owned", Icon()));
    control->addPage(kept, keptInfo);
    wxWeakRef<wxWindow> ownedRef(owned), keptRef(kept);

    // No listener, not owned: the close button does nothing.
    control->select(1);
    control->tabBar()->closeCurrentPage();
    EXPECT_EQ(control->tabBar()->pageCount(), 2);

    // A listener on the control's close signal is asked instead.
    {
        // Declared before the connection, so the list outlives the connection object whose slot
        // writes to it.
        std::vector<wxWindow*> asked;
        SignalConnection slot = control->closeWindowRequested.connect([&](wxWindow* w) { asked.push_back(w); });
        control->tabBar()->closeCurrentPage();
        EXPECT_EQ(asked, std::vector<wxWindow*>{kept});
    }

    control->select(0);
    log.clear();
    control->tabBar()->closeCurrentPage();
    // The selection moves to the remaining page before the removal is announced, so listeners to
    // the removal already see a valid current page.
    EXPECT_EQ(log, (std::vector<std::string>{"page", "window", "removed", "removedWindow"}));
    // The window may be destroyed later from the event loop, so the weak reference is polled for
    // up to 2 seconds.
    runLoopUntil([&] { return !ownedRef; }, 2s);
    EXPECT_FALSE(ownedRef);

    // A slot that destroys the window itself: no second destruction.
    SignalConnection destroyer = control->pageRemoved.connect([](TabPage p) { delete p.window(); });
    // Called directly, closePage removes even the unowned page, unlike the tab bar's close button
    // above, which left it in place.
    control->closePage(TabPage::ofWindow(kept));
    EXPECT_FALSE(keptRef);
    EXPECT_EQ(control->tabBar()->pageCount(), 0);
}

TEST_F(TabControlTest, GroupForwardersSignal) {
    int groups = 0, pagesChanged = 0;
    control->groupsChanged.connect([&] { ++groups; });
    control->pagesChanged.connect([&] { ++pagesChanged; });
    auto* page = new wxPanel(frame);
    control->addPage(page, TabBarPage("Page", Icon()));
    TabBarGroup* group = control->tabBar()->addGroup("G");
    control->setGroupLabel(group->id, "H");
    EXPECT_EQ(control->groupLabel(group->id), String("H"));
    std::vector<wxWindow*> moved;
    control->windowMovedToGroup.connect([&](wxWindow* w) { moved.push_back(w); });
    control->movePageToGroup(group->id, -1, TabPage::ofWindow(page));
    EXPECT_EQ(moved, std::vector<wxWindow*>{page});
    control->removeGroup(group->id);
    // The signal comes twice over adding, relabelling, filling and removing the group.
    EXPECT_EQ(groups, 2);
    // A newly made id belongs to no group and yields an empty label.
    EXPECT_EQ(control->groupLabel(Uuid(Uuid::Create)), String());
    control->setPageLabel(page, "Renamed");
    EXPECT_EQ(control->pageInfo(TabPage::ofWindow(page)).label, String("Renamed"));
    // The slot was connected before the page was added, so this single signal covers the adding,
    // the move to the group and the renaming.
    EXPECT_EQ(pagesChanged, 1);
    control->removeAllPages();
    EXPECT_EQ(control->pageSizer()->GetItemCount(), 0u);
}

}  // namespace
}  // namespace vorn::gui::wx
