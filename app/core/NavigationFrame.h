#pragma once
// The Navigate window: a borderless pop-up over the main frame with which
// the user jumps by keyboard to a tool window or to a view of an open work
// page, as a window switcher does. Ctrl held, Tab and Shift+Tab step, the
// arrows move between the lists, and releasing Ctrl (or Enter) brings the
// chosen window forward. A click outside, a focus moving elsewhere,
// deactivation or Esc close it without a jump. One window per use; it
// destroys itself when it closes. GUI thread only.

#include "app/gui/workspace/NavigationModel.h"
#include "framework/gui/grids/GridCellRenderer.h"
#include "framework/gui/shell/Frame.h"

class wxEvent;
class wxWindow;

namespace vorn {
class ModelSelection;
class WorkspaceDockArea;
class MainDocumentPanel;
}  // namespace vorn

namespace vorn::gui::wx {
class ModelGrid;
}

class NavigationFrame : public vorn::gui::wx::Frame, public vorn::gui::wx::BasicGridCellRenderer {
public:
    // Built over the main frame's dock area and document area; not shown.
    NavigationFrame(wxWindow* mainFrame, vorn::WorkspaceDockArea* dockArea, vorn::MainDocumentPanel* documentArea,
                    wxWindow* focus);
    ~NavigationFrame() override;

    // What the next-view command does: a new window, shown, its selection
    // one step on.
    static NavigationFrame* open(wxWindow* mainFrame, vorn::WorkspaceDockArea* dockArea,
                                 vorn::MainDocumentPanel* documentArea, wxWindow* focus);

    // The narrowest the page list may be: whole columns of 120 pixels that
    // fit the display's work area less 30, no more than the tabs need, at
    // least one.
    static int pageListMinimumWidth(int workAreaWidth, int columns);

    // Moves the current item of the list with the keyboard focus (+1 or -1).
    void step(int delta);
    // The keyboard focus to the other list.
    void switchList();
    // Brings the current item's window forward and closes.
    void activateAndClose();
    // The application-wide event filter: 1 consumed, -1 let it go on.
    int filterEvent(wxEvent& event);
    void onPageListCurrentChanged(const vorn::ModelSelection& selection);
    void onFocusChanged(wxWindow* previous, wxWindow* current);

    // The page list's cells: the tab titles of row 0 in bold.
    void render(vorn::gui::wx::GridCellRenderInfo& info) override;
    // Shown, the list chosen at construction takes the keyboard focus: a
    // window that is not yet shown may not keep a focus given to it.
    bool Show(bool show = true) override;

    vorn::NavigationToolModel& toolModel() { return m_toolModel; }
    vorn::NavigationModel& pageModel() { return m_pageModel; }
    vorn::gui::wx::ModelGrid* toolList() const { return m_toolList; }
    vorn::gui::wx::ModelGrid* pageList() const { return m_pageList; }
    // (row, column) of the list's current cell, or (-1, -1).
    static std::pair<int, int> currentCell(vorn::gui::wx::ModelGrid* list);

private:
    static int filterThunk(void* context, wxEvent& event);
    bool focusInToolList() const;
    bool focusInside() const;
    void setCurrent(vorn::gui::wx::ModelGrid* list, int row, int column);
    void closeOnce();

    vorn::NavigationToolModel m_toolModel;
    vorn::NavigationModel m_pageModel;
    vorn::gui::wx::ModelGrid* m_toolList = nullptr;
    vorn::gui::wx::ModelGrid* m_pageList = nullptr;
    int m_lastRow = 0;
    int m_preferredRow = 0;
    wxWindow* m_initialFocus = nullptr;
    bool m_closing = false;
    bool m_followFocus = false;
};
