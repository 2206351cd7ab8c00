#pragma once
// The File menu's commands: the calibration files (new, open, save, close,
// the recent and demo calibrations, the open drop-down), calibration
// aspects, the comparison and conversion tools, encrypted calibrations,
// packages, the reset of the calibration's states and Exit. Bound to the
// main frame they work on; GUI thread only.

#include "framework/core/String.h"

class AppActions;
class AppMainFrame;

class FileMenuCommands {
public:
    explicit FileMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    FileMenuCommands(const FileMenuCommands&) = delete;
    FileMenuCommands& operator=(const FileMenuCommands&) = delete;

    void registerRows(AppActions& table);

    // The new-calibration wizard (the mediator closes the connection first).
    void newCalibration();
    // These say whether they did what they were asked.
    bool openCalibration();
    // The current file name (the mediator asks when it is empty).
    bool saveCalibration();
    // Always an empty name: the mediator asks for one.
    bool saveCalibrationAs();
    bool saveCalibrationNewVersion();
    void saveAspect();
    // An aspect file chosen in the aspect browser, its items picked and
    // applied to the calibration.
    void openAspect();
    bool closeCalibration();
    // A file chosen in the calibration browser compared with the current
    // calibration; nothing without an ECU session object.
    void compareCalibration();
    void compareCalibrationDefaults();
    void convertCalibration();
    void editConversionTemplate();
    // Entry k of the recent list, opened by the mediator; nothing for k of 10
    // or more or an empty entry.
    void openRecentFile(int index);
    // "actions/resetCalStates": asks first (not in an automation call), then
    // every site of the calibration is unchanged; the values stay.
    void resetCalibrationStates();
    // A package file chosen in the file dialog, installed; the folder is kept.
    void installPackage();
    void createPackage();
    void createBackupPackage();

    // Save, Save As, Save New Version and the reset of the calibration's
    // states follow the open calibration (Save its unsaved changes, a new
    // version its file name); the comparison and the layout commands too.
    void updateStates(AppActions& table);

private:
    AppMainFrame& m_frame;
};
