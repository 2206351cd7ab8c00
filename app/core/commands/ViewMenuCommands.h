#pragma once
// The View menu's commands: the docked side panels, the workspace reset,
// the next view and the tab selections, the current view's object and
// graph/grid switches, and the rows that add views (with the focused
// view's context commands). GUI thread only.

class AppActions;
class AppMainFrame;

class ViewMenuCommands {
public:
    explicit ViewMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    ViewMenuCommands(const ViewMenuCommands&) = delete;
    ViewMenuCommands& operator=(const ViewMenuCommands&) = delete;

    void registerRows(AppActions& table);

    // The next view's chooser over the workspace.
    void nextView();
    // The tab at index of the document area, when there is one.
    void selectTab(int index);

private:
    AppMainFrame& m_frame;
};

// The docked side panels: made and docked the first time, brought forward
// after that.
void showUndoHistory(AppMainFrame& frame);
void showViewExplorer(AppMainFrame& frame);
void showProperties(AppMainFrame& frame);
void showDescriptions(AppMainFrame& frame);
void showLayoutHierarchy(AppMainFrame& frame);
