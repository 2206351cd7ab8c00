#pragma once
// The ECU menu's commands, with the telemetry set-up: the connection and
// its set-up, sending, reading, clearing and verifying the calibration,
// storing changes, firmware, passwords, live trim, the definition
// extensions, the ECU information window, the simulator and the CAN
// set-up dialogs. GUI thread only.

class AppActions;
class AppMainFrame;

class EcuMenuCommands {
public:
    explicit EcuMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    EcuMenuCommands(const EcuMenuCommands&) = delete;
    EcuMenuCommands& operator=(const EcuMenuCommands&) = delete;

    void registerRows(AppActions& table);

    // Connect (the mediator asks to save first) and disconnect. A failure
    // is shown as an error box.
    // False when the connect did not start (the save question kept the
    // calibration as it was, say).
    bool connect();
    void disconnect();
    void sendCalibration();
    void receiveCalibration();
    // Without setting defaults (mode 0).
    void clearCalibration();
    void verifyCalibration();
    // The commands that follow the definition and the port, enabled by
    // their rules; commands not in the table yet are skipped.
    void updateDefinitionStates(AppActions& table);

private:
    AppMainFrame& m_frame;
};
