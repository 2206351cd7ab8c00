#pragma once
// The Help menu's commands: help, the about box, the safety warning, the
// diagnostics window, the update checks and the update channel. GUI thread
// only.

class AppActions;
class AppMainFrame;

class HelpMenuCommands {
public:
    explicit HelpMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    HelpMenuCommands(const HelpMenuCommands&) = delete;
    HelpMenuCommands& operator=(const HelpMenuCommands&) = delete;

    // With the testing update check only when the run has a testing address.
    void registerRows(AppActions& table, bool updateTestAddress);

    // The update channel: turning the beta channel on after start-up asks
    // first (anything but Yes unchecks the command); a change is stored and
    // the update check started.
    void setUpdateBetaChannel(bool on);
    // The stored channel shown in the command; nothing is asked.
    void showStoredUpdateChannel(bool beta);

private:
    bool confirmBetaChannel();

    AppMainFrame& m_frame;
    bool m_showingStoredChannel = false;
};
