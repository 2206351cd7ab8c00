#pragma once
// The command table: every command of the main frame is one action held
// here, bound to the help record of its help id (label, default shortcut,
// status text and tip come from there) and to its handler. Menus, tool
// bars and shortcuts are built from these members; scripts, automation and
// buttons find a command by its help id. Handlers are guarded by their
// receivers, so a command of a destroyed frame or mediator does nothing.
// GUI thread only; one instance, owned by the main frame.

#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"

#include <functional>
#include <map>
#include <string>

class AppMainFrame;

class AppActions {
public:
    explicit AppActions(AppMainFrame* frame);
    ~AppActions();
    AppActions(const AppActions&) = delete;
    AppActions& operator=(const AppActions&) = delete;

    // File
    vorn::gui::wx::Action newCalibration;
    vorn::gui::wx::Action openCalibration;
    vorn::gui::wx::Action saveCalibration;
    vorn::gui::wx::Action saveCalibrationAs;
    vorn::gui::wx::Action saveCalibrationNewVersion;
    vorn::gui::wx::Action saveAspect;
    vorn::gui::wx::Action closeCalibration;
    vorn::gui::wx::Action compareCalibration;
    vorn::gui::wx::Action compareCalibrationDefaults;
    vorn::gui::wx::Action convertCalibration;
    vorn::gui::wx::Action editConversionTemplate;
    vorn::gui::wx::Action exit;
    // Edit
    vorn::gui::wx::Action undo;
    vorn::gui::wx::Action redo;
    // ECU
    vorn::gui::wx::Action connect;
    vorn::gui::wx::Action disconnect;
    vorn::gui::wx::Action sendCalibration;
    vorn::gui::wx::Action sendCurrentCalibration;
    vorn::gui::wx::Action receiveCalibration;
    vorn::gui::wx::Action clearCalibration;
    vorn::gui::wx::Action verifyCalibration;
    vorn::gui::wx::Action ecuStoreChanges;
    vorn::gui::wx::Action programFirmware;
    // Logging
    vorn::gui::wx::Action receiveInternalLog;
    // Layout: full screen and what stays in it
    vorn::gui::wx::Action fullscreen;
    vorn::gui::wx::Action fullscreenStatusBar;
    vorn::gui::wx::Action fullscreenMenuBar;
    vorn::gui::wx::Action fullscreenToolBar;
    vorn::gui::wx::Action fullscreenDockedWindows;
    // Tools
    vorn::gui::wx::Action toggleFreeze;
    vorn::gui::wx::Action toggleCoarseEdit;
    // Help
    vorn::gui::wx::Action safetyWarning;
    vorn::gui::wx::Action updateUseBetaChannel;
    vorn::gui::wx::Action help;
    vorn::gui::wx::Action about;
    vorn::gui::wx::Action helpDiagnostics;
    vorn::gui::wx::Action checkForUpdate;
    // In the table only while "QV_UPDATES_TESTING_URL" names an address.
    vorn::gui::wx::Action checkForUpdateTest;
    // Configure
    vorn::gui::wx::Action preferences;
    vorn::gui::wx::Action setupConnection;

    // The command bound to the full help id ("actions/connect"), or null.
    vorn::gui::wx::Action* findAction(const std::string& helpId) const;
    // The key under which shortcut files store the command: its own name,
    // or its help id for a command without one. Empty for an action that
    // is not in the table.
    vorn::String nameOf(const vorn::gui::wx::Action& action) const;
    std::size_t boundCount() const { return m_byHelpId.size(); }

    vorn::String schemeName;

private:
    using Handler = std::function<void(bool checked, vorn::gui::wx::ActionEventArgs& event)>;
    void setupAction(vorn::gui::wx::Action& action, const char* helpId, const char* label, const char* name,
                     const char* icon, Handler handler);

    AppMainFrame* m_frame;
    std::map<std::string, vorn::gui::wx::Action*> m_byHelpId;
    std::map<const vorn::gui::wx::Action*, vorn::String> m_names;
};

// The command table of the main frame; null without a main frame.
AppActions* appActions();
