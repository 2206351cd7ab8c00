// Group views with real windows under a virtual display: two views grouped
// on a page keep their place on the screen, ungrouping puts them back where
// they stood and selects them, an empty group just closes, a change inside
// the group marks the surrounding page, the group's menu offers "Ungroup"
// without the stretchable layout, and a copied group keeps its views.
#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/GroupPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TestFrame;

// A plain coloured view that a layout keeps.
class GroupTestView : public AppViewPanel {
public:
    // The name passed here is the same string the class is registered under below.
    explicit GroupTestView(wxWindow* parent) : AppViewPanel(parent, "GroupTestView") {}
    // One function serves saving and loading. The string starts as the current colour, such as
    // "#00FF00" for green; saving writes it, and loading replaces it with the stored text, which
    // is then applied. A layout without the attribute leaves the colour as it was.
    void serialize(Archive& ar) override {
        AppView::serialize(ar);
        String colour = GetBackgroundColour().GetAsString(wxC2S_HTML_SYNTAX);
        if (archiveStringAttribute(ar, L"colour", colour) && ar.isLoading()) SetBackgroundColour(wxColour(colour));
    }
};

// Lets a layout create the view from its name. The copied group at the end of the file depends on
// it to rebuild its two views.
CALVIX_REGISTER(registerView(typeid(GroupTestView), "GroupTestView", [](wxWindow* p) { return new GroupTestView(p); }))

void settle() {
    // Handling one event can queue another or leave work for idle time, so a single pass may not
    // be enough. A fixed number of rounds cannot hang the way waiting for an empty queue could.
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

// Reads the docking layout's record, not the window's geometry on screen. The position is relative
// to the page that holds the component, so rectangles can be compared only if both belong to the
// same kind of page.
wxRect rectOf(const DockComponent* c) {
    const DockLayoutRecord& r = c->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// Answers the windows directly on this page. A group counts as one: with A and B grouped beside a
// third window, the result has 2 entries.
std::vector<DockComponent*> windowsOf(WorkPage& page) {
    std::vector<DockComponent*> out;
    page.dockArea().getChildren(out);
    return out;
}

// Null when the component shows some other view, which lets group() use it as a test while
// searching.
GroupPanel* groupOf(DockComponent* c) { return dynamic_cast<GroupPanel*>(AppView::viewOfComponent(c)); }

struct GroupFixture {
    GroupFixture() : frame("group panel", wxSize(800, 600)) {
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        // The sizer was set after the frame got its size, so the page is laid out by hand here.
        // Without that, docking rectangles and screen checks could meet a page that has no proper
        // size yet.
        frame.frame->Layout();
        settle();
    }

    DockedWindow* add(WorkPage& on, const char* title, const wxColour& colour, const wxRect& rect) {
        auto* view = new GroupTestView(&on);
        view->SetBackgroundColour(colour);
        // The local pointer keeps the docked window alive while it is handed to the page. The
        // plain pointer returned stays valid as long as the page, or a group that took the window
        // over, still holds it.
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        on.addWindowAt(docked.get(), rect);
        return docked.get();
    }

    // Groups a and b and answers the group's docked window.
    DockComponent* group(DockedWindow* a, DockedWindow* b) {
        // groupSelection works on what is selected, so the selection has to come first. Afterwards
        // the first group found on the page is returned, so a test should have no other group
        // there; null means that none was made.
        page->dockArea().selectComponents({a, b});
        page->groupSelection();
        settle();
        for (DockComponent* c : windowsOf(*page))
            if (groupOf(c)) return c;
        return nullptr;
    }

    TestFrame frame;
    // Owned by the frame as its child window, so the fixture does not delete it.
    WorkPage* page;
};

// The colour the screen shows at the centre of a window's rectangle on the
// page, waiting for the paint.
bool screenShowsAt(WorkPage& page, const wxRect& rect, const wxColour& colour) {
    // The rectangle is in page coordinates and the pixel is read in screen coordinates. For (100,
    // 120, 150, 100) the point tested is (175, 170) on the page.
    const wxPoint centre = page.ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    // Screen reads at most every 50 ms, so that the toolkit gets to paint.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    bool seen = false;
    return runLoopUntil([&] {
        // The last read is dated a second back at the start, so the first pass reads at once.
        // Passes that come too early answer false and let the loop go on; once the colour was
        // seen, the screen is not read again.
        if (seen || std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return seen;
        last = std::chrono::steady_clock::now();
        testing_support::ScreenPixels pixels(wxRect(centre, wxSize(1, 1)));
        seen = pixels.at(0, 0) == colour;
        return seen;
    });
}

void saveScreenshot(wxWindow* window, const char* name) {
    testing_support::ScreenPixels pixels(window);
    const wxImage image = pixels.image();
    std::filesystem::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);
    image.SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}

TEST(GroupPanel, GroupedViewsKeepTheirScreenPlaceAndUngroupingPutsThemBackSelected) {
    GroupFixture f;
    // The rectangles do not overlap: A ends at x = 250 and B starts at 300. The centre of each
    // therefore shows its own colour and cannot be covered by the other.
    const wxRect ra(100, 120, 150, 100), rb(300, 160, 120, 90);
    DockedWindow* a = f.add(*f.page, "A", *wxRED, ra);
    DockedWindow* b = f.add(*f.page, "B", *wxGREEN, rb);
    // Stays out of the group to show that ungrouping selects just the windows it releases.
    DockedWindow* left = f.add(*f.page, "Left alone", *wxBLUE, wxRect(500, 400, 100, 80));

    DockComponent* group = f.group(a, b);
    ASSERT_NE(group, nullptr) << "the group view is registered under its class name";
    GroupPanel* panel = groupOf(group);
    ASSERT_EQ(panel->childCount(), 2);
    EXPECT_EQ(panel->childAt(0), a);
    EXPECT_EQ(panel->childAt(1), b);
    EXPECT_EQ(windowsOf(*f.page).size(), 2u) << "the left-alone window and the group";
    EXPECT_TRUE(screenShowsAt(*f.page, ra, *wxRED)) << "A still shows where it stood";
    EXPECT_TRUE(screenShowsAt(*f.page, rb, *wxGREEN)) << "B still shows where it stood";
    saveScreenshot(f.page, "group-panel.png");

    panel->ungroup();
    settle();
    const std::vector<DockComponent*> after = windowsOf(*f.page);
    ASSERT_EQ(after.size(), 3u) << "the group is closed";
    // The closed group may already be destroyed, so its pointer is compared here but must not be
    // dereferenced.
    EXPECT_EQ(std::count(after.begin(), after.end(), group), 0);
    // Inside the group the windows lived on the inner page. Ungrouping has to turn their places
    // back into coordinates of the outer page, which must match the originals exactly.
    EXPECT_EQ(rectOf(a), ra);
    EXPECT_EQ(rectOf(b), rb);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(left->isSelected());
    EXPECT_TRUE(screenShowsAt(*f.page, ra, *wxRED));
}

TEST(GroupPanel, AnEmptyGroupClosesAndAGroupOffAPageDoesNothing) {
    GroupFixture f;
    // Created through the registry by name, the way a layout would do it, which also proves that
    // the group view is registered.
    wxWindow* window = ViewRegistry::instance().create(String("GroupPanel"), f.page);
    auto* panel = dynamic_cast<GroupPanel*>(window);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->icon().hasSource());
    EXPECT_EQ(panel->icon().name(), String("gauge-group.png"));
    f.page->addWindow(new DockedWindow(window, String("Group"), gui::wx::Icon(), 0));
    settle();
    ASSERT_EQ(windowsOf(*f.page).size(), 1u);
    panel->ungroup();
    settle();
    EXPECT_TRUE(windowsOf(*f.page).empty());

    // Not on a work page, without a docked window: ungrouping leaves it.
    auto* loose = new GroupPanel(f.frame.frame);
    // The inner window makes the group non-empty, so the check after ungroup() can tell "left
    // alone" from "emptied".
    f.add(*loose->innerPage(), "Inner", *wxRED, wxRect(10, 10, 80, 60));
    loose->ungroup();
    EXPECT_EQ(loose->childCount(), 1);
    loose->Destroy();
}

TEST(GroupPanel, AChangeInsideTheGroupMarksTheSurroundingPage) {
    GroupFixture f;
    DockedWindow* a = f.add(*f.page, "A", *wxRED, wxRect(20, 20, 150, 100));
    DockedWindow* b = f.add(*f.page, "B", *wxGREEN, wxRect(200, 20, 150, 100));
    DockComponent* group = f.group(a, b);
    ASSERT_NE(group, nullptr);
    GroupPanel* panel = groupOf(group);
    int outerChanges = 0;
    // Connected after the grouping, so the changes made by grouping itself are not counted.
    f.page->dockArea().changed.connect([&outerChanges] { ++outerChanges; });
    panel->addWindow(new DockedWindow(new GroupTestView(panel->innerPage()), String("C"), gui::wx::Icon(), 0),
                     wxRect(0, 150, 80, 60));
    EXPECT_EQ(panel->childCount(), 3);
    EXPECT_GT(outerChanges, 0);
    outerChanges = 0;
    // The temporary pointer holds a reference, which keeps the window alive during the call even
    // though the page gives it up.
    panel->innerPage()->dockArea().closeComponent(RefCountedGuardedPtr<DockComponent>(a));
    EXPECT_GT(outerChanges, 0) << "closing a window inside the group";
}

// Turns a menu into plain strings: "-" for a separator and " (off)" after a disabled entry. A
// search for the exact label "Ungroup" thus finds it only while it is enabled.
std::vector<std::string> labelsOf(wxMenu& menu) {
    std::vector<std::string> out;
    for (wxMenuItem* item : menu.GetMenuItems()) {
        std::string label = item->IsSeparator() ? "-" : std::string(item->GetItemLabelText().utf8_str());
        if (!item->IsSeparator() && !item->IsEnabled()) label += " (off)";
        out.push_back(label);
    }
    return out;
}

TEST(GroupPanel, TheMenuOffersTheInnerPageAndUngroupButNoStretchableLayout) {
    GroupFixture f;
    DockedWindow* a = f.add(*f.page, "A", *wxRED, wxRect(20, 20, 150, 100));
    DockedWindow* b = f.add(*f.page, "B", *wxGREEN, wxRect(200, 20, 150, 100));
    GroupPanel* panel = groupOf(f.group(a, b));
    ASSERT_NE(panel, nullptr);
    {
        gui::wx::MenuPopup menu;
        panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
        const std::vector<std::string> labels = labelsOf(menu);
        for (const std::string& label : labels) EXPECT_EQ(label.find("stretchable"), std::string::npos) << label;
        const auto ungroup = std::find(labels.begin(), labels.end(), "Ungroup");
        // Must stop the test when the entry is missing, because the next two lines read its
        // neighbours in the list.
        ASSERT_NE(ungroup, labels.end());
        EXPECT_EQ(*(ungroup - 1), "-");
        EXPECT_EQ(*(ungroup + 1), "-");
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Lock layout (this tab)"), labels.end())
            << "the inner page's own entries come first";
        EXPECT_NE(std::find(labels.begin(), labels.end(), "Window"), labels.end()) << "then the view's own entries";
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "Paste"), 1) << "the page's entries once";
    }
    // The lock is set on the outer page, since that is where ungrouping would put the windows. A
    // new menu is filled afterwards because an entry's enabled state is decided when it is added.
    f.page->setLayoutLocked(true);
    gui::wx::MenuPopup menu;
    panel->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    const std::vector<std::string> labels = labelsOf(menu);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "Ungroup (off)"), labels.end())
        << "a locked page cannot be ungrouped into";
}

TEST(GroupPanel, ACopiedGroupPastesWithItsViewsInTheirPlaces) {
    GroupFixture f;
    DockedWindow* a = f.add(*f.page, "A", *wxRED, wxRect(40, 60, 150, 100));
    DockedWindow* b = f.add(*f.page, "B", *wxGREEN, wxRect(260, 90, 120, 90));
    DockComponent* group = f.group(a, b);
    ASSERT_NE(group, nullptr);
    f.page->dockArea().clearSelection();
    // Just the group is selected, so the text describes one component, and pasting it must give
    // exactly one.
    f.page->dockArea().selectComponents({group});
    const String text = f.page->selectionAsXml();
    EXPECT_NE(text.find("panel"), wxString::npos);

    TestFrame second("second page", wxSize(800, 600), true, wxPoint(60, 60));
    auto* other = new WorkPage(second.frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(other, 1, wxEXPAND);
    second.frame->SetSizer(sizer);
    second.frame->Layout();
    settle();
    const std::vector<DockComponent*> pasted = other->pasteXml(text);
    settle();
    ASSERT_EQ(pasted.size(), 1u);
    GroupPanel* copy = groupOf(pasted[0]);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->childCount(), 2);
    EXPECT_EQ(copy->childAt(0)->title(), String("A"));
    EXPECT_EQ(copy->childAt(1)->title(), String("B"));
    // Both windows are inside a group at this point, so the two rectangles are in inner page
    // coordinates and can be compared directly.
    EXPECT_EQ(rectOf(copy->childAt(0)), rectOf(a));
    EXPECT_EQ(rectOf(copy->childAt(1)), rectOf(b));
    auto* view = dynamic_cast<GroupTestView*>(AppView::viewOfComponent(copy->childAt(1)));
    ASSERT_NE(view, nullptr);
    // The colour can reach the copy only through GroupTestView::serialize, so this shows that the
    // views' own settings travel with the group, not merely their titles and places.
    EXPECT_EQ(view->GetBackgroundColour(), *wxGREEN);
}

}  // namespace
}  // namespace vorn
