/*
 * Fills the View menu's rows: side panels, workspace reset, object stepping, the graph/grid switch
 * and the ten numbered tab commands. Commands on a view find their target when they run, through
 * one shared lookup that gives null away from a work page. The numbered commands are built in a
 * loop and end in selectTab, which ignores a tab that is not there. The context and add-view rows
 * are left to the table itself, which gets the frame for them.
 */
#include "app/core/commands/ViewMenuCommands.h"

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/NavigationFrame.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/Translator.h"

#include <wx/window.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

void ViewMenuCommands::registerRows(AppActions& table) {
    AppMainFrame* frame = &m_frame;
    table.setupAction(table.viewNext, "actions/viewNext", "Ne&xt View\tCtrl+Tab", nullptr, nullptr,
                      [this](bool, gw::ActionEventArgs&) { nextView(); });
    table.setupAction(table.viewReset, "actions/viewReset", "&Reset Workspace", "view_reset_", nullptr,
                      [frame](bool, gw::ActionEventArgs&) { frame->askResetWorkspace(); });

    // The docked side panels.
    table.setupAction(table.viewSelector, "actions/viewSelector", "&View Explorer\tAlt-F7", "view_view_selector_",
                      "view-explorer.png", [frame](bool, gw::ActionEventArgs&) { showViewExplorer(*frame); });
    table.setupAction(table.viewProperties, "actions/viewProperties", "&Properties\tAlt-Enter", "view_properties_",
                      "properties.png", [frame](bool, gw::ActionEventArgs&) { showProperties(*frame); });
    table.setupAction(table.descriptions, "actions/descriptions", "&Descriptions\tCtrl-D", "view_descriptions_", nullptr,
                      [frame](bool, gw::ActionEventArgs&) { showDescriptions(*frame); });

    // The current view's object and graph/grid switches, on a work page.
    auto pageView = [frame]() -> vorn::AppView* {
        // Having a focused view is not enough: the document area must exist and its current tab
        // must be a work page. Otherwise the result is null and the three commands below do
        // nothing.
        vorn::MainDocumentPanel* area = frame->documentArea();
        return area && area->currentWorkPage() ? vorn::AppView::focusedView() : nullptr;
    };
    table.setupAction(table.nextObject, "actions/nextObject", "Change View to Next Object\tCtrl-Shift-PGDN",
                      "layout_next_object_", nullptr, [pageView](bool, gw::ActionEventArgs&) {
                          vorn::AppView* view = pageView();
                          // The view is asked first whether it can step, so a view that cannot is
                          // left alone. The argument is the direction: 1 for the next object here,
                          // -1 for the previous one below.
                          if (view && view->canStepObject()) view->stepObject(1);
                      });
    table.setupAction(table.prevObject, "actions/prevObject", "Change View to Previous Object\tCtrl-Shift-PGUP",
                      "layout_prev_object_", nullptr, [pageView](bool, gw::ActionEventArgs&) {
                          vorn::AppView* view = pageView();
                          if (view && view->canStepObject()) view->stepObject(-1);
                      });
    table.setupAction(table.switchGraphGrid, "actions/switchGraphGrid", "S&witch Graph/Grid\tCtrl-G",
                      "layout_switch_graph_grid_", "map-grid.png", [pageView](bool, gw::ActionEventArgs&) {
                          vorn::AppView* view = pageView();
                          if (view && view->canOpenGridView()) view->openGridView();
                      });

    // The tab arrays: Ctrl+1 to Ctrl+9 and Ctrl+0 select the first ten tabs;
    // Ctrl+Shift with the digits takes the tab groups, which do nothing yet.
    for (int n = 1; n <= 10; ++n) {
        // The remainder puts the tenth tab on the zero key: n = 3 gives '3', while n = 10 gives 10
        // % 10 = 0 and so '0'.
        const int key = '0' + (n % 10);
        // Numbers shown to the user start at 1 and the arrays at 0, so n = 10 uses element 9, the
        // last one this loop touches.
        gw::Action& tab = table.viewTabs[n - 1];
        tab.set(frame, String(tr("View Tab %0")).arg(n), String(), gw::Icon());
        // Set separately because this label, unlike those above, carries no shortcut after a tab
        // character.
        tab.setAccelerator(wxACCEL_CTRL, key);
        // The number is captured by value, as the loop variable is gone when the command runs.
        // Ctrl+1 thus selects index 0 and Ctrl+0 index 9.
        tab.triggered.connect([this, n](bool, gw::ActionEventArgs&) { selectTab(n - 1); }, frame);
        table.nameCommand(tab, String::Format("view_tab_%d", n));
        gw::Action& group = table.viewTabGroups[n - 1];
        group.set(frame, String(tr("View Tab Group %0")).arg(n), String(), gw::Icon());
        group.setAccelerator(wxACCEL_CTRL | wxACCEL_SHIFT, key);
        group.triggered.connect([](bool, gw::ActionEventArgs&) {}, frame);
        table.nameCommand(group, String::Format("layout_view_tabgroup_%d", n));
    }

    // The focused view's context commands and the rows that add views.
    table.setupViewContextRows(frame);
    table.setupAddViewRows(frame);
}

// The focused window is determined before the chooser opens, while the focus is still where the
// user was working.
void ViewMenuCommands::nextView() {
    NavigationFrame::open(&m_frame, m_frame.dockArea(), m_frame.documentArea(), wxWindow::FindFocus());
}

// Expects an index of 0 or more, which the tab commands keep to by passing 0 to 9.
void ViewMenuCommands::selectTab(int index) {
    vorn::MainDocumentPanel* area = m_frame.documentArea();
    // With three tabs open, Ctrl+4 passes index 3; 3 < 3 is false and the selection stays as it
    // is.
    if (area && index < area->tabCount()) area->selectTabIndex(index);
}
