#pragma once
// The Layout menu's commands: full screen and what stays in it, the layout
// hierarchy, new tabs, the layout files and the working layout, the
// auto-save modes, the layout lock and the layout file buttons. GUI thread
// only.

class AppActions;
class AppMainFrame;

class LayoutMenuCommands {
public:
    explicit LayoutMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    LayoutMenuCommands(const LayoutMenuCommands&) = delete;
    LayoutMenuCommands& operator=(const LayoutMenuCommands&) = delete;

    void registerRows(AppActions& table);

    void toggleFullScreen();
    // "actions/layoutFileButtons": the tab-buttons dialog over the set of
    // the current definition (a new one without a set).
    void editTabButtons();

private:
    AppMainFrame& m_frame;
};
