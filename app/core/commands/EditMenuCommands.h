#pragma once
// The Edit menu's commands: undo and redo over the frame's command
// history, the clipboard and selection commands of the current view, the
// undo history panel and the view search. GUI thread only.

class AppActions;
class AppMainFrame;

class EditMenuCommands {
public:
    explicit EditMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    EditMenuCommands(const EditMenuCommands&) = delete;
    EditMenuCommands& operator=(const EditMenuCommands&) = delete;

    void registerRows(AppActions& table);

    // The history's step inside a freeze of the frame and a change batch of
    // the current calibration.
    void undo();
    void redo();
    // Undo and redo follow the history.
    void updateStates(AppActions& table);

private:
    void runHistoryStep(bool undoStep);

    AppMainFrame& m_frame;
};
