// The Navigate window over a real main frame: stepping with Tab and
// Shift+Tab in a page's column, the arrows between the lists, the preferred
// row across columns of different lengths, the jump made when Ctrl is
// released, a page whose layout was never loaded, closing without a jump,
// and the page list's width rule.
#include "app/base/core/ClassRegistries.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/NavigationFrame.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/WorkspaceDockArea.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

class NavTestView : public vorn::AppViewPanel {
public:
    explicit NavTestView(wxWindow* parent) : vorn::AppViewPanel(parent, "NavTestView") {}
};

CALVIX_REGISTER(vorn::registerView(typeid(NavTestView), "NavTestView",
                                   [](wxWindow* p) { return new NavTestView(p); }))

wxKeyEvent key(wxEventType type, int code, bool shift = false, bool alt = false) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_shiftDown = shift;
    event.m_altDown = alt;
    return event;
}

class NavigationFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->SetSize(900, 600);
        m_frame->Show();
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsShownOnScreen(); }));
        // The window is active, as when the user works in it, before a view
        // docked on a page takes the focus. Focusing a window inside an
        // inactive frame presents the frame, and the X server's answer to
        // that comes late, once the pop-up is open: it takes the focus back
        // into the frame and closes the pop-up as a focus moving elsewhere.
        // Without a window manager the keyboard focus follows the pointer,
        // which an earlier test of this program may have left outside the
        // frame: the frame would never become active.
        const wxRect screen = m_frame->GetScreenRect();
        wxUIActionSimulator().MouseMove(screen.x + screen.width / 2, screen.y + screen.height / 2);
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->IsActive(); }));
        documents()->clearTabs();
        // Pages are added only with a calibration open.
        m_definition = new vorncom::Vyn();
        m_definition->setName(String("NAVTEST"));
        m_calibration = vorncom::Calibration::create(m_definition.get());
        vorncom::Ecu* ecu = m_frame->ecuMediator()->calibration();
        ecu->setVyn(m_definition.get());
        ecu->setCalibration(m_calibration.get());
        ASSERT_TRUE(documents()->hasCalibration());
    }
    void TearDown() override {
        if (m_nav) m_nav->Destroy();
        if (m_frame) {
            m_frame->ecuMediator()->setModified(false);
            m_frame->Destroy();
        }
        runLoopUntil([&] { return !m_frame && !m_nav; });
        m_settings.reset();
    }
    vorn::MainDocumentPanel* documents() { return m_frame->documentArea(); }
    // A page of views, each in a docked window of its own.
    vorn::WorkPage* page(const char* title, std::vector<const char*> views) {
        vorn::WorkPage* page = documents()->addWorkPage(String(title));
        EXPECT_NE(page, nullptr);
        for (const char* view : views) {
            auto* window = new vorn::DockedWindow(new NavTestView(page), String(view), vorn::gui::wx::Icon(), 0);
            page->addWindow(window);
            m_views.push_back(window->windows().infos().front()->window());
        }
        return page;
    }
    NavigationFrame* openOver(wxWindow* focus) {
        // As when the user asks for it: the window has the focus, and the
        // focus events of the set-up have arrived (a late one would close
        // the pop-up as a focus moving elsewhere).
        focus->SetFocus();
        EXPECT_TRUE(runLoopUntil([&] {
            return vorn::windowIsOrIsIn(vorn::gui::wx::App::instance().focusWindow(), focus);
        }));
        m_nav = new NavigationFrame(m_frame, m_frame->dockArea(), documents(), focus);
        m_nav->Show();
        EXPECT_TRUE(runLoopUntil([&] { return m_nav && m_nav->IsShownOnScreen(); }));
        return m_nav;
    }
    int filter(wxEventType type, int code, bool shift = false, bool alt = false) {
        wxKeyEvent event = key(type, code, shift, alt);
        return m_nav->filterEvent(event);
    }
    std::pair<int, int> pageCurrent() { return NavigationFrame::currentCell(m_nav->pageList()); }
    bool focusIn(wxWindow* list) { return vorn::windowIsOrIsIn(wxWindow::FindFocus(), list); }
    // A loaded X server can take its time with a focus change.
    bool waitForFocusIn(wxWindow* list) {
        return runLoopUntil([&] { return focusIn(list); }, std::chrono::seconds(15));
    }
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (int r = 0; r < m_nav->pageModel().itemCount(c); ++r)
            out.push_back(m_nav->pageModel().text(vorn::ModelIndex(r, c), vorn::DisplayRole).ToStdString());
        return out;
    }

    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    wxWeakRef<AppMainFrame> m_frame;
    wxWeakRef<NavigationFrame> m_nav;
    std::vector<wxWindow*> m_views;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
};

TEST_F(NavigationFrameTest, TabStepsRoundAPagesColumnAndShiftTabFromTheTitleGoesToTheEnd) {
    page("Alpha", {"A1", "A2"});
    page("Lonely", {});
    NavigationFrame* nav = openOver(m_views[0]);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    // The title first, then the views (in the order of their activation).
    const std::vector<std::string> rows = column(0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Alpha");
    const int a1 = int(std::find(rows.begin(), rows.end(), "A1") - rows.begin());
    ASSERT_LT(a1, 3);
    EXPECT_EQ(pageCurrent(), std::make_pair(a1, 0)) << "the focus window's view is current";

    for (int i = 0; i < 3; ++i) EXPECT_EQ(filter(wxEVT_KEY_DOWN, WXK_TAB), 1);
    EXPECT_EQ(pageCurrent(), std::make_pair(a1, 0)) << "three steps in three rows come back";
    while (pageCurrent().first != 2) filter(wxEVT_KEY_DOWN, WXK_TAB);
    filter(wxEVT_KEY_DOWN, WXK_TAB);
    EXPECT_EQ(pageCurrent(), std::make_pair(0, 0)) << "from the last row to the title";
    filter(wxEVT_KEY_DOWN, WXK_TAB, true);
    EXPECT_EQ(pageCurrent(), std::make_pair(2, 0)) << "Shift+Tab on the title goes to the last view";

    // A column of its title alone stays on it.
    filter(wxEVT_KEY_DOWN, WXK_RIGHT);  // the grid moves by itself: not the window's key
    nav->pageList()->moveCurrent(1, 0);
    EXPECT_EQ(pageCurrent(), std::make_pair(0, 1)) << "a short column lands on its last row";
    nav->step(1);
    EXPECT_EQ(pageCurrent(), std::make_pair(0, 1));
    nav->step(-1);
    EXPECT_EQ(pageCurrent(), std::make_pair(0, 1));
}

TEST_F(NavigationFrameTest, ArrowsMoveBetweenTheListsAndTheRowIsPreferredAcrossShortColumns) {
    page("Long", {"L1", "L2", "L3"});
    page("Short", {"S1"});
    auto* toolView = new wxPanel(m_frame->dockArea());
    auto* tool = new vorn::DockedWindow(toolView, String("Tool One"), vorn::gui::wx::Icon(), 0);
    ASSERT_TRUE(m_frame->dockArea()->dockComponent(
        tool, vorn::DockLeft, m_frame->dockArea()->findComponentOfWindow(documents())));
    NavigationFrame* nav = openOver(toolView);
    ASSERT_TRUE(waitForFocusIn(nav->toolList())) << "a tool's window had the focus";
    const auto& tools = nav->toolModel().entries();
    const auto named = std::find_if(tools.begin(), tools.end(), [](const auto& info) { return info->title == String("Tool One"); });
    ASSERT_NE(named, tools.end());
    EXPECT_EQ(NavigationFrame::currentCell(nav->toolList()).first, int(named - tools.begin()));

    EXPECT_EQ(filter(wxEVT_KEY_DOWN, WXK_RIGHT), 1);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    // The way back is the same switch; an X server without a window manager
    // may keep a focus change back into a list waiting, so only the keys'
    // answers are checked from here on.
    EXPECT_EQ(filter(wxEVT_KEY_DOWN, WXK_LEFT), 1) << "left on the first column goes back to the tools";
    EXPECT_EQ(filter(wxEVT_KEY_DOWN, WXK_TAB, false, true), 1) << "Alt+Tab switches lists too";

    // Row 3 of the long column, then into the short one and back.
    nav->pageList()->moveCurrent(0, 3 - pageCurrent().first);
    ASSERT_EQ(pageCurrent(), std::make_pair(3, 0));
    nav->pageList()->moveCurrent(1, 0);
    EXPECT_EQ(pageCurrent(), std::make_pair(1, 1)) << "the short column's last row";
    EXPECT_EQ(filter(wxEVT_KEY_DOWN, WXK_LEFT), -1) << "left in a later column is the grid's own move";
    nav->pageList()->moveCurrent(-1, 0);
    EXPECT_EQ(pageCurrent(), std::make_pair(3, 0)) << "back on the preferred row";
}

TEST_F(NavigationFrameTest, ReleasingCtrlJumpsToTheChosenViewOrTabAndEscapeOrAClickOutsideDoNot) {
    vorn::WorkPage* first = page("First", {"F1", "F2"});
    page("Second", {"S1"});
    documents()->selectTabIndex(0);

    // The title row of a tab selects that tab and nothing else.
    NavigationFrame* nav = openOver(m_views[0]);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    nav->pageList()->moveCurrent(1, 0);
    nav->step(-1);
    ASSERT_EQ(pageCurrent(), std::make_pair(0, 1));
    EXPECT_EQ(filter(wxEVT_KEY_UP, WXK_CONTROL), 1);
    EXPECT_EQ(documents()->currentTabIndex(), 1);
    ASSERT_TRUE(runLoopUntil([&] { return !m_nav; })) << "it closes and goes";

    // A view: its tab, its window in front.
    documents()->selectTabIndex(0);
    nav = openOver(m_views[0]);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    const std::vector<std::string> rows = column(0);
    const int f2 = int(std::find(rows.begin(), rows.end(), "F2") - rows.begin());
    nav->pageList()->moveCurrent(0, f2 - pageCurrent().first);
    filter(wxEVT_KEY_DOWN, WXK_RETURN);
    EXPECT_EQ(documents()->currentTabIndex(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return !m_nav; }));
    ASSERT_TRUE(runLoopUntil([&] { return vorn::windowIsOrIsIn(wxWindow::FindFocus(), m_views[1]); }))
        << "F2 came forward";
    (void)first;

    // Esc, and a click on the main frame, close without a jump.
    nav = openOver(m_views[0]);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    nav->pageList()->moveCurrent(1, 0);
    filter(wxEVT_KEY_DOWN, WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return !m_nav; }));
    EXPECT_EQ(documents()->currentTabIndex(), 0);

    nav = openOver(m_views[0]);
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    wxMouseEvent inside(wxEVT_LEFT_DOWN);
    inside.SetEventObject(nav->pageList());
    inside.SetPosition(wxPoint(5, 5));
    nav->filterEvent(inside);
    runLoopFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(m_nav) << "a click inside keeps it";
    nav->pageList()->moveCurrent(1, 0);
    const wxRect frame = m_frame->GetScreenRect(), popup = nav->GetScreenRect();
    wxPoint outside(frame.GetRight() - 10, frame.GetBottom() - 10);
    ASSERT_FALSE(popup.Contains(outside));
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(m_frame.get());
    click.SetPosition(m_frame->ScreenToClient(outside));
    nav->filterEvent(click);
    ASSERT_TRUE(runLoopUntil([&] { return !m_nav; }));
    EXPECT_EQ(documents()->currentTabIndex(), 0);
}

TEST_F(NavigationFrameTest, AViewTitleOfAPageNeverLoadedLoadsItAndActivatesThatView) {
    vorn::WorkPage* source = page("Kept", {"K1", "K2", "K3"});
    // The page's layout goes into its archive and its windows away, as a
    // hidden page is unloaded.
    source->unload();
    ASSERT_TRUE(source->isUnloaded());
    page("Other", {"O1"});
    documents()->selectTabIndex(1);

    NavigationFrame* nav = openOver(m_views.back());
    ASSERT_TRUE(waitForFocusIn(nav->pageList()));
    EXPECT_EQ(column(0), (std::vector<std::string>{"Kept", "K1", "K2", "K3"})) << "titles listed without loading";
    EXPECT_TRUE(source->isUnloaded());
    nav->pageList()->moveCurrent(-1, 0);
    nav->pageList()->moveCurrent(0, 2 - pageCurrent().first);
    ASSERT_EQ(pageCurrent(), std::make_pair(2, 0));
    filter(wxEVT_KEY_UP, WXK_CONTROL);
    EXPECT_FALSE(source->isUnloaded()) << "the jump loaded the page";
    EXPECT_EQ(documents()->currentTabIndex(), 0);
    ASSERT_TRUE(runLoopUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (auto* view = dynamic_cast<vorn::AppViewPanel*>(w)) return vorn::windowIsOrIsIn(view, source);
        return false;
    }));
    vorn::DockComponent* holder = source->dockArea().findComponentOfWindow(wxWindow::FindFocus());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->title(), String("K2"));
}

// The same frame, for the properties panel the views show their objects in.
using MainFramePanels = NavigationFrameTest;

TEST_F(MainFramePanels, ThePropertiesPanelIsMadeAndDockedOnlyWhenAViewIsShownInIt) {
    page("Props", {"P1"});
    auto* view = dynamic_cast<vorn::AppView*>(m_views[0]);
    ASSERT_NE(view, nullptr);
    vorn::refreshPropertiesPanelFor(*view);
    vorn::forgetPropertiesPanelProvider(*view);
    EXPECT_EQ(vorn::PropertiesPanel::existing(), nullptr) << "refresh and clear make no panel";

    vorn::showPropertiesPanelFor(*view);
    vorn::PropertiesPanel* panel = vorn::PropertiesPanel::existing();
    ASSERT_NE(panel, nullptr);
    vorn::DockComponent* docked = m_frame->dockArea()->findComponentOfWindow(panel);
    ASSERT_NE(docked, nullptr) << "docked in the workspace";
    EXPECT_EQ(docked->title(), String("Properties"));
    EXPECT_EQ(panel->currentProvider(), static_cast<vorn::IPropertyProvider*>(view));
    ASSERT_TRUE(runLoopUntil([&] { return panel->IsShownOnScreen(); }));

    // Shown again, the same panel in the same place.
    vorn::showPropertiesPanelFor(*view);
    EXPECT_EQ(vorn::PropertiesPanel::existing(), panel);
    EXPECT_EQ(m_frame->dockArea()->findComponentOfWindow(panel), docked);
    vorn::forgetPropertiesPanelProvider(*view);
    EXPECT_EQ(panel->currentProvider(), nullptr);
}

TEST(NavigationFrameWidth, WholeColumnsOfTheWorkAreaNoMoreThanTheTabsNeed) {
    struct Case {
        int width, columns, expected;
    };
    for (const Case& c : {Case{1920, 20, 1800}, Case{1920, 1, 120}, Case{1920, 0, 120}, Case{1024, 5, 600},
                          Case{1024, 9, 960}, Case{100, 3, 120}}) {
        SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.columns) + " tabs");
        EXPECT_EQ(NavigationFrame::pageListMinimumWidth(c.width, c.columns), c.expected);
    }
}

}  // namespace
