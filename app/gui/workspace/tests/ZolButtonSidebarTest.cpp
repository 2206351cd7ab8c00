// The tab button sidebar with real windows under a virtual display, over
// fake button and label views registered under the real class names: the
// column's buttons in order with their titles, commands and heights, the gap
// that keeps the last two buttons at the bottom, one rebuild for a burst of
// changes that reuses every button window, wizards leaving and coming back,
// and a layout that stays locked without a page menu.
#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/ZolButtonSidebar.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/StyleSheet.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TestFrame;

// Counts only views made by the "ButtonView" factory, so the gap's label view never adds to it. It
// isn't reset between tests; a test has to save the value first and compare with that.
int g_buttonsMade = 0;

// A button or label view that records what the sidebar hands it. As a
// button view does, it shows its caption, else its title, on a button at a
// margin, at the button's best size.
class FakeControl : public AppViewPanel, public ICreatedView {
public:
    // The button starts out with a placeholder text. Its width already follows its best size here,
    // because the width test compares the two.
    explicit FakeControl(wxWindow* parent)
        : AppViewPanel(parent, "FakeControl"),
          button(new wxButton(this, wxID_ANY, wxT("Button"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT)) {
        button->Move(5, 5);
        button->SetSize(button->GetBestSize());
        titleChanged.connect(
            [this](const String& text) {
                // Once a caption has been handed over, later title changes no longer reach the
                // button. A view without a caption, such as a wizard's, keeps following its title.
                if (!captionSet) show(text);
            },
            static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    }
    void setCaption(const String& text) override {
        caption = text;
        captionSet = true;
        show(text);
    }
    // The label is set first because the best size depends on it. With the order turned round, the
    // button would keep the width of the previous text.
    void show(const String& text) {
        button->SetLabel(text);
        button->SetSize(button->GetBestSize());
    }
    void setCommandName(const String& name) override { command = name; }

    wxButton* button;
    String caption;
    // Kept apart from the caption text because an empty caption and no caption are different
    // results: the gap is given an empty one, a wizard button none at all.
    bool captionSet = false;
    String command;
};

// Builds titles straight from the id, so the wizard "idle" gets the title "Wizard idle", which the
// tests expect on its button.
class FakeWizardTree : public IWizardTree {
public:
    String pickWizard(wxWindow*) override { return String(); }
    String wizardTitle(const String& path) const override { return String("Wizard ") + path; }
};

// Tests edit the list directly and then fire changed(). Editing alone tells the sidebar nothing.
class FakeWizards : public ISidebarWizards {
public:
    std::vector<String> sidebarWizardIds() const override { return ids; }
    std::vector<String> ids;
};

// Runs a fixed number of rounds, since handling one event can queue another. It waits for no
// particular result; where a test needs one, it calls runLoopUntil first.
void settle() {
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxYield();
    }
}

// Reads the rectangle from the layout record, not from a window, so the layout must have been
// applied before the numbers mean anything.
wxRect rectOf(const DockComponent* c) {
    const DockLayoutRecord& r = c->layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// Gives null for a component without a view and for a view whose window is not a FakeControl, so
// callers assert on the result before using it.
FakeControl* controlOf(DockComponent* c) {
    AppView* view = AppView::viewOfComponent(c);
    return view ? dynamic_cast<FakeControl*>(view->viewWindow()) : nullptr;
}

// A style that isn't set gives an empty string, so a missing value fails the comparison in the
// test instead of dereferencing null.
std::string ownStyle(const DockComponent* c, const char* name) {
    const gui::wx::StyleValue* value = c->styleSheet().lookupOwn(name);
    return value ? value->text : std::string();
}

// Registers the fake views, installs the hooks and fills the wizard list before it creates the
// sidebar, so that the first build already finds them all. Each test then starts from
// rebuildCount() == 1, which is why their later waits count from 2.
struct SidebarFixture {
    SidebarFixture() : frame("sidebar", wxSize(400, 900)) {
        ViewRegistry::instance().registerClass(typeid(FakeControl), String("ButtonView"), [](wxWindow* p) {
            ++g_buttonsMade;
            return new FakeControl(p);
        });
        // The same class serves both names, so this entry is registered under typeid(void) rather
        // than a second time under FakeControl.
        ViewRegistry::instance().registerClass(typeid(void), String("LabelView"),
                                               [](wxWindow* p) { return new FakeControl(p); });
        ViewCreationHooks creation;
        creation.commandLabel = [](const String& name) { return String("Label of ") + name; };
        // Both hooks hold a pointer to this fixture, so they must not outlive it; the destructor
        // replaces them with empty ones.
        creation.wizardTree = [this]() -> IWizardTree* { return &tree; };
        setViewCreationHooks(creation);
        ButtonSidebarHooks hooks;
        hooks.wizards = [this]() -> ISidebarWizards* { return &wizards; };
        setButtonSidebarHooks(hooks);
        wizards.ids = {String("idle"), String("boost")};
        sidebar = new ZolButtonSidebar(frame.frame);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // Proportion 0 gives the sidebar just its own width, while wxEXPAND gives it the frame's
        // full height.
        sizer->Add(sidebar, 0, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        EXPECT_TRUE(runLoopUntil([this] { return sidebar->rebuildCount() == 1; }));
        settle();
    }
    // Runs before the members are destroyed, so no hook is left pointing at a dead tree or wizard
    // list. The view factories capture nothing and can stay registered.
    ~SidebarFixture() {
        setButtonSidebarHooks(ButtonSidebarHooks());
        setViewCreationHooks(ViewCreationHooks());
    }

    // Turns buttonFor() round, from key to component, and then walks the column in its real order.
    // The gap reads as "(gap)", and a component that none of the listed keys leads to reads as
    // "?", so an unexpected button shows up in the comparison.
    std::vector<std::string> keys() const {
        std::map<DockComponent*, std::string> byWindow;
        for (const char* key : allKeys)
            if (DockComponent* c = sidebar->buttonFor(String(key))) byWindow[c] = key;
        std::vector<std::string> out;
        for (DockComponent* c : sidebar->currentButtons())
            out.push_back(c == sidebar->spacer() ? "(gap)" : byWindow.count(c) ? byWindow[c] : "?");
        return out;
    }

    // Holds more keys than the first build has buttons: "wizard/lambda" appears only once a test
    // adds it, and keys() skips keys without a button. A new key used in a test must be added
    // here, or its button reads as "?".
    static constexpr const char* allKeys[] = {
        "actions/openCalibration", "actions/saveCalibration", "actions/setupConnection", "actions/helpDiagnostics",
        "actions/setupInternalLogging", "actions/pcLogging", "actions/playbackLog", "wizard/idle", "wizard/boost",
        "wizard/lambda", "actions/ecuInfo", "actions/help"};

    TestFrame frame;
    FakeWizardTree tree;
    FakeWizards wizards;
    // Owned by the frame as its child window, so the fixture never deletes it.
    ZolButtonSidebar* sidebar;
};

TEST(ZolButtonSidebar, TheColumnHoldsTheButtonsInOrderWithTheGapBeforeTheLastTwo) {
    SidebarFixture f;
    EXPECT_EQ(f.keys(), (std::vector<std::string>{"actions/openCalibration", "actions/saveCalibration",
                                                  "actions/setupConnection", "actions/helpDiagnostics",
                                                  "actions/setupInternalLogging", "actions/pcLogging",
                                                  "actions/playbackLog", "wizard/idle", "wizard/boost", "(gap)",
                                                  "actions/ecuInfo", "actions/help"}))
        << "no session is open: the buttons are built all the same";
    const DockVBoxSizer* column = f.sidebar->column();
    ASSERT_NE(column, nullptr);
    // Seven fixed buttons, two wizards, the gap and the last two buttons make 12 children; the gap
    // counts as one.
    EXPECT_EQ(column->childCount(), 12);

    struct Expected {
        const char* key;
        const char* title;
        const char* caption;  // null: none handed over
        // In these rows the id follows the title, not the command key: "ECU Logging" gives
        // button_ecu_logging although its key is actions/setupInternalLogging.
        const char* scriptId;
    };
    const Expected expected[] = {
        {"actions/openCalibration", "Open", "Open", "button_open"},
        {"actions/setupInternalLogging", "ECU Logging", "ECU Logging", "button_ecu_logging"},
        {"wizard/idle", "Wizard idle", nullptr, "button_wizard_idle"},
        {"actions/help", "Help", "Help", "button_help"},
    };
    // The pixel values below, 48, 10 and 160, hold only at 100 percent scaling, so the test stops
    // here on any other.
    ASSERT_EQ(gui::wx::dpiScalePercent(f.sidebar), 100) << "the virtual display runs at 96 DPI";
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.key);
        DockComponent* button = f.sidebar->buttonFor(String(e.key));
        ASSERT_NE(button, nullptr);
        FakeControl* control = controlOf(button);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(button->title(), String(e.title));
        EXPECT_EQ(control->command, String(e.key));
        EXPECT_EQ(control->captionSet, e.caption != nullptr);
        if (e.caption) {
            EXPECT_EQ(control->caption, String(e.caption));
        }
        EXPECT_EQ(control->scriptId(), e.scriptId);
        EXPECT_EQ(ownStyle(button, "min_height"), "48px");
        EXPECT_FALSE(button->showTitleBar());
        EXPECT_FALSE(button->showBorder());
    }
    DockComponent* gap = f.sidebar->spacer();
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(ownStyle(gap, "layout_grow_y"), "1");
    // The caption has to be handed over even though it is empty; otherwise the label would show
    // its title in the gap.
    EXPECT_TRUE(controlOf(gap)->captionSet);
    EXPECT_TRUE(controlOf(gap)->caption.empty());
    EXPECT_FALSE(gap->showTitleBar());
    EXPECT_FALSE(gap->showBorder());

    // The gap takes the free height, so the last two buttons sit at the
    // bottom, inside the column's padding, whatever the page's height.
    for (const wxSize size : {wxSize(400, 900), wxSize(400, 1000)}) {
        SCOPED_TRACE(size.y);
        f.frame.frame->SetSize(size);
        f.frame.frame->Layout();
        settle();
        // Brings the layout records up to date with the new frame size before rectOf reads them.
        f.sidebar->dockArea().applyGeometry();
        const int bottom = f.sidebar->GetClientSize().y;
        const wxRect help = rectOf(f.sidebar->buttonFor(String("actions/help")));
        const wxRect info = rectOf(f.sidebar->buttonFor(String("actions/ecuInfo")));
        // GetBottom() is the last row inside the rectangle, so adding 1 gives its lower edge. With
        // a client height of 900, Help ends at 890; if it is 48 high it starts at 842, and the
        // button above it must end at 832.
        EXPECT_EQ(help.GetBottom() + 1, bottom - 10);
        EXPECT_EQ(help.y, info.GetBottom() + 1 + 10) << "the column's spacing";
        EXPECT_GE(help.height, 48);
        EXPECT_GT(rectOf(gap).height, 0);
    }
    // Equal least and greatest widths pin the sidebar, so the frame's sizer can neither squeeze
    // nor stretch it.
    EXPECT_EQ(f.sidebar->GetMinSize().x, 160);
    EXPECT_EQ(f.sidebar->GetMaxSize().x, 160);
}

// Every button's label shows whole: a label wider than the sidebar's least
// width widens it, and it narrows again when the label goes.
TEST(ZolButtonSidebar, TheSidebarIsAsWideAsItsWidestButtonsLabel) {
    SidebarFixture f;
    // Room beside the sidebar for a long label.
    f.frame.frame->SetSize(1000, 900);
    // Settles, applies the geometry and settles again, so that events raised by moving the views
    // are handled before anything is measured. An ASSERT in here leaves only the lambda, not the
    // test.
    const auto everyLabelShows = [&f](const char* when) {
        SCOPED_TRACE(when);
        f.frame.frame->Layout();
        settle();
        f.sidebar->dockArea().applyGeometry();
        settle();
        // Buttons, views and page have different parents, so all of them are compared in screen
        // coordinates.
        const wxRect page(f.sidebar->ClientToScreen(wxPoint(0, 0)), f.sidebar->GetClientSize());
        for (DockComponent* c : f.sidebar->currentButtons()) {
            if (c == f.sidebar->spacer()) continue;
            FakeControl* control = controlOf(c);
            ASSERT_NE(control, nullptr);
            SCOPED_TRACE(control->button->GetLabel().ToStdString());
            const wxRect button = control->button->GetScreenRect();
            EXPECT_GE(button.width, control->button->GetBestSize().x);
            // A label can be cut off by its own view or by the sidebar's edge. Both are checked,
            // and the sizes in the messages tell which one happened.
            EXPECT_LE(button.GetRight(), control->GetScreenRect().GetRight())
                << "view " << control->GetSize().x << " wide, button " << button.width;
            EXPECT_GE(button.x, page.x);
            EXPECT_LE(button.GetRight(), page.GetRight())
                << "sidebar " << page.width << " wide, button at " << button.x - page.x << " and " << button.width
                << " wide";
        }
    };
    everyLabelShows("the usual labels");
    const int usual = f.sidebar->GetMinSize().x;
    EXPECT_EQ(usual, ZolButtonSidebar::sidebarWidth(gui::wx::dpiScalePercent(f.sidebar))) << "they fit the least width";

    // FakeWizardTree puts "Wizard " in front, which makes this title far longer than the others
    // and the one that sets the width.
    f.wizards.ids = {String("idle"), String("boost pressure against the wastegate duty")};
    f.wizards.changed();
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() >= 2; }));
    everyLabelShows("a long wizard title");
    EXPECT_GT(f.sidebar->GetMinSize().x, usual);
    // The greatest width has to grow along with the least one, or the old limit would hold the
    // sidebar at its former size.
    EXPECT_EQ(f.sidebar->GetMaxSize().x, f.sidebar->GetMinSize().x);

    f.wizards.ids = {String("idle")};
    f.wizards.changed();
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() >= 3; }));
    everyLabelShows("the long title gone");
    EXPECT_EQ(f.sidebar->GetMinSize().x, usual);
    EXPECT_EQ(f.sidebar->GetMaxSize().x, usual);
}

// The page's own horizontal scroll bar, when it shows.
bool horizontalBarShows(WorkPage* page) {
    // A page without such a bar counts as not showing it. IsShownOnScreen also takes hidden
    // parents into account, so the caller first waits until the sidebar itself is visible.
    wxWindow* bar = page->scrollBar(wxHORIZONTAL);
    return bar && bar->IsShownOnScreen();
}

// Every button fits the sidebar's width, so it shows no horizontal scroll
// bar, on a main window's height and on a low one that needs the vertical
// bar.
TEST(ZolButtonSidebar, WhenEveryButtonFitsNoHorizontalScrollBarShows) {
    SidebarFixture f;
    auto* beside = new wxPanel(f.frame.frame);
    // The panel takes the remaining width, so the sidebar is tested at its own width beside other
    // content.
    f.frame.frame->GetSizer()->Add(beside, 1, wxEXPAND);
    // Eleven buttons of at least 48 pixels need 528 or more, which a frame 300 high cannot hold,
    // so the second size is the one that has to scroll vertically.
    for (const wxSize size : {wxSize(1400, 1000), wxSize(1400, 300), wxSize(900, 700)}) {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        f.frame.frame->SetSize(size);
        f.frame.frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return f.sidebar->GetSize().y > 0 && f.sidebar->IsShownOnScreen(); }));
        settle();
        for (DockComponent* c : f.sidebar->currentButtons()) {
            if (c == f.sidebar->spacer()) continue;
            FakeControl* control = controlOf(c);
            ASSERT_NE(control, nullptr);
            EXPECT_LE(control->button->GetScreenRect().GetRight(),
                      f.sidebar->ClientToScreen(wxPoint(f.sidebar->GetClientSize().x, 0)).x);
        }
        // Checks the cause as well as the bar: content no wider than the client area leaves
        // nothing to scroll sideways.
        EXPECT_LE(f.sidebar->GetVirtualSize().x, f.sidebar->GetClientSize().x)
            << "client " << f.sidebar->GetClientSize().x << " wide";
        EXPECT_FALSE(horizontalBarShows(f.sidebar));
    }
}

TEST(ZolButtonSidebar, ABurstOfChangesRebuildsOnceAndKeepsEveryButtonWindow) {
    SidebarFixture f;
    std::map<std::string, wxWindow*> windows;
    // Remembers each button's window by key, so that the same keys can be looked up again after
    // the rebuild and compared window by window.
    for (const char* key : SidebarFixture::allKeys)
        if (DockComponent* c = f.sidebar->buttonFor(String(key))) windows[key] = controlOf(c);
    const int made = g_buttonsMade;

    f.wizards.ids = {String("idle"), String("boost"), String("lambda")};
    // Three triggers from two sources, the wizard list twice and the session signal without a
    // session, have to end up in a single pending rebuild.
    f.wizards.changed();
    f.wizards.changed();
    viewSessionSignal()(nullptr);
    EXPECT_TRUE(f.sidebar->isRebuildPending());
    EXPECT_EQ(f.sidebar->rebuildCount(), 1) << "nothing is rebuilt inside the event";
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() >= 2; }));
    // Gives a wrongly queued second rebuild the chance to run before the count is checked; the
    // wait above would already be content with 2.
    settle();
    EXPECT_EQ(f.sidebar->rebuildCount(), 2) << "one rebuild for the whole burst";
    EXPECT_EQ(g_buttonsMade, made + 1) << "only the new wizard's button is made";
    for (const auto& [key, window] : windows) {
        SCOPED_TRACE(key);
        DockComponent* c = f.sidebar->buttonFor(String::FromUTF8(key));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(controlOf(c), window) << "the same button window";
        EXPECT_EQ(ownStyle(c, "min_height"), "48px");
    }
    // Indices 0 to 6 are the fixed buttons and 7 to 9 the wizards in list order, so the new one
    // lands at 9 and pushes the gap to 10.
    EXPECT_EQ(f.keys()[9], "wizard/lambda");
    EXPECT_EQ(f.keys()[10], "(gap)");

    // A wizard that leaves the sidebar loses its button; coming back makes
    // a new one.
    f.wizards.ids = {String("boost"), String("lambda")};
    f.wizards.changed();
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() == 3; }));
    settle();
    EXPECT_EQ(f.sidebar->buttonFor(String("wizard/idle")), nullptr);
    // Still 12: one wizard was added and another has left since the first build.
    EXPECT_EQ(f.sidebar->column()->childCount(), 12);
    f.wizards.ids = {String("idle"), String("boost"), String("lambda")};
    f.wizards.changed();
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() == 4; }));
    // One button for lambda and one for idle's return. The earlier idle button was not kept for
    // reuse.
    EXPECT_EQ(g_buttonsMade, made + 2);
    ASSERT_NE(f.sidebar->buttonFor(String("wizard/idle")), nullptr);
    // The returning wizard takes its place from the order of the id list and isn't appended behind
    // the others.
    EXPECT_EQ(f.keys()[7], "wizard/idle");
}

TEST(ZolButtonSidebar, TheLayoutStaysLockedWithoutAPageMenuAndIsNeverUnloaded) {
    SidebarFixture f;
    // Asking for an unlocked layout must have no effect; the area's flags below show that closing,
    // dragging, resizing and hiding stay off too.
    f.sidebar->setLayoutLocked(false);
    EXPECT_TRUE(f.sidebar->isLayoutLocked());
    const PlacedDockArea& area = f.sidebar->dockArea();
    EXPECT_FALSE(area.closeAllowed());
    EXPECT_FALSE(area.dragDockingAllowed());
    EXPECT_FALSE(area.resizeAllowed());
    EXPECT_FALSE(area.autoHideAllowed());
    EXPECT_FALSE(area.isStretchMode());
    gui::wx::MenuPopup menu;
    f.sidebar->addPageMenuItems(menu, MenuStyleOwn, nullptr);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);

    // A column taken off the page is made again around the same buttons.
    DockComponent* help = f.sidebar->buttonFor(String("actions/help"));
    wxWindow* helpWindow = controlOf(help);
    // Closes the column while the sidebar still has its buttons. The rebuild must put a column
    // back as the area's only child, with the same Help component and the same window in it.
    f.sidebar->dockArea().closeComponent(RefCountedGuardedPtr<DockComponent>(f.sidebar->column()));
    EXPECT_EQ(f.sidebar->dockArea().childCount(), 0);
    f.sidebar->scheduleRebuild();
    ASSERT_TRUE(runLoopUntil([&f] { return f.sidebar->rebuildCount() >= 2; }));
    settle();
    // Stops the test unless there is exactly one child, since the next line reads child 0.
    ASSERT_EQ(f.sidebar->dockArea().childCount(), 1);
    EXPECT_EQ(f.sidebar->dockArea().childAt(0), f.sidebar->column());
    EXPECT_EQ(f.sidebar->column()->childCount(), 12);
    EXPECT_EQ(f.sidebar->buttonFor(String("actions/help")), help);
    EXPECT_EQ(controlOf(help), helpWindow);

    // Its buttons are rebuilt, never read back, so hiding it keeps them.
    f.sidebar->Hide();
    // A page in this list would be a candidate for unloading, so the hidden sidebar must not turn
    // up in it.
    for (WorkPage* page : WorkPage::hiddenLoadedPages()) EXPECT_NE(page, f.sidebar);
    f.sidebar->Show();
}

}  // namespace
}  // namespace vorn
