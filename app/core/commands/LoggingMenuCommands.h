#pragma once
// The Logging menu's commands: the ECU's internal log (set-up and read),
// PC logging, its export and log playback. The PC-logging rows are there
// only while the logging subsystem offers its services. GUI thread only.

class AppActions;
class AppMainFrame;

class LoggingMenuCommands {
public:
    explicit LoggingMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    LoggingMenuCommands(const LoggingMenuCommands&) = delete;
    LoggingMenuCommands& operator=(const LoggingMenuCommands&) = delete;

    void registerRows(AppActions& table);

private:
    void registerPcLoggingRows(AppActions& table);

    AppMainFrame& m_frame;
};
