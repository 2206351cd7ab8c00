#pragma once
// The command table: every command of the main frame is one action held
// here, bound to the help record of its help id (label, default shortcut,
// status text and tip come from there) and to its handler. Menus, tool
// bars and shortcuts are built from these members; scripts, automation and
// buttons find a command by its help id. Handlers are guarded by their
// receivers, so a command of a destroyed frame or mediator does nothing.
// GUI thread only; one instance, owned by the main frame.

#include "app/gui/wizards/model/ActionGroupModel.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ActionCatalogue;
class AppMainFrame;

class AppActions : public vorn::ShortcutCommands {
public:
    using Handler = std::function<void(bool checked, vorn::gui::wx::ActionEventArgs& event)>;
    // The rows come from registerRows (the frame's command classes), which
    // binds each command through setupAction.
    AppActions(AppMainFrame* frame, const std::function<void(AppActions&)>& registerRows);
    ~AppActions() override;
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
    // Rows bound once the code behind them exists; an action without an
    // owner declines to be added, so menus and the tool bar leave it out.
    // File
    vorn::gui::wx::Action openCalibrationDropdown;
    vorn::gui::wx::Action openAspect;
    vorn::gui::wx::Action createPackage;
    vorn::gui::wx::Action createBackupPackage;
    vorn::gui::wx::Action installPackage;
    vorn::gui::wx::Action resetCalStates;
    vorn::gui::wx::Action encryptCalibration;
    vorn::gui::wx::Action decryptCalibration;
    // Edit
    vorn::gui::wx::Action undoHistory;
    vorn::gui::wx::Action editCut;
    vorn::gui::wx::Action editCopy;
    vorn::gui::wx::Action editPaste;
    vorn::gui::wx::Action editDelete;
    vorn::gui::wx::Action selectAll;
    vorn::gui::wx::Action selectNone;
    vorn::gui::wx::Action selectRow;
    vorn::gui::wx::Action selectColumn;
    vorn::gui::wx::Action find;
    // ECU
    vorn::gui::wx::Action sendCalibrationDropdown;
    vorn::gui::wx::Action liveTrimContol;
    vorn::gui::wx::Action ecuSimulator;
    vorn::gui::wx::Action setPassword;
    vorn::gui::wx::Action clearPassword;
    vorn::gui::wx::Action resetDefaultPassword;
    vorn::gui::wx::Action manageEcudefExtensions;
    vorn::gui::wx::Action ecuInfo;
    // Telemetry
    vorn::gui::wx::Action setupInternalLogging;
    vorn::gui::wx::Action canTelemetrySetup;
    vorn::gui::wx::Action canRxSetup;
    // View
    vorn::gui::wx::Action viewSelector;
    vorn::gui::wx::Action viewProperties;
    vorn::gui::wx::Action descriptions;
    vorn::gui::wx::Action viewReset;
    vorn::gui::wx::Action viewNext;
    vorn::gui::wx::Action nextObject;
    vorn::gui::wx::Action prevObject;
    vorn::gui::wx::Action switchGraphGrid;
    vorn::gui::wx::Action addDropdown;
    vorn::gui::wx::Action addOptionsFull, addOptions, addChannelList, addBarGauge, addNumberGauge, addScope, addTacho;
    vorn::gui::wx::Action addTableGraph, addTableGrid, addMapGraph, addMapGrid, addMapSlice, addMapSiteTarget;
    vorn::gui::wx::Action addLogMapController, addLogMapGraph, addLogMapGrid, addLogMapSlice, addLogMapSiteTarget,
        addLogMapTargetGraph, addLogMapTargetGrid, addLogMapTargetSlice;
    vorn::gui::wx::Action addAspectSelector, addAuditView, addButton, addCanTelemetryView, addCanRxView, addCheckBox,
        addComboBox, addDial, addGridView, addGroup, addImage, addLabel, addNotes, addNumberEdit, addOptionEditor,
        addPinoutView, addRadioButton, addSequencer, addSigGen, addToggleButton, addWizardListView, addWizardView;
    // Wizards
    vorn::gui::wx::Action wizardsManage;
    // Tools
    vorn::gui::wx::Action resetChannelMinMax, mathsQuickKeys, optionsQuickKeys, selectionQuickKeys;
    // The fuel map's units and injectors, taken by the current map or table
    // view of a fuel map.
    vorn::gui::wx::Action fuelViewRaw, fuelViewDutyCycle, fuelChangeInjectors;
    // Layout
    vorn::gui::wx::Action layoutHierarchy, newTab, newNestedTab, openLayout, saveLayout, switchLayout;
    vorn::gui::wx::Action previewInUserMode, launchUserMode, layoutFileButtons, layoutClear, lock;
    vorn::gui::wx::Action saveWorkingLayout, revertToLastWorkingLayout, deleteWorkingLayout;
    vorn::gui::wx::Action autoSaveLayoutAlwaysAsk, autoSaveLayoutAlwaysSave, autoSaveLayoutAlwaysDiscard;
    // The commands of the focused view's context menu.
    vorn::gui::wx::Action contextConfigure, contextRename, contextFloatWindow, contextScreenshot, contextInterpolate, contextInterpolateRows, contextInterpolateCols, contextSiteLock, contextSiteUnlock, contextSortAscending, contextSortDescending, contextSortNone, contextPercentChange, contextAbsoluteChange, contextFunction, contextSmooth, contextCopyFill, contextFill, contextShowRawValues, contextDefaultsReset, contextApplyCorrections, contextImportLog, contextSetLimits, contextInsert, contextLockGrid, contextMaptableMenu, contextFollowHard, contextFollowSoft, contextResetTrails, contextConfigureTrails, contextSelectSiteAtCursor, contextZoomInFine, contextZoomInCoarse, contextZoomOutFine, contextZoomOutCoarse, contextRotationMode, contextSetStateUnchanged, contextSetStateCalibrated, contextSetStateChanged, contextSetStateCalculated, contextSetStatePasted, contextSetStateOptimized, contextSelectStateUnchanged, contextSelectStateCalibrated, contextSelectStateChanged, contextSelectStateCalculated, contextSelectStatePasted, contextSelectStateOptimized, contextColourModeDefault, contextColourModeNone, contextColourModeState, contextColourModeStateText, contextColourModeGradient, contextColourModeStateAndGradient, contextEditPalette, contextZoomToSelection, contextZoomToMainLayer, contextZoomToAll, contextVerticalExpandAll, contextVerticalUnExpandAll, contextCloseLog;
    // Configure
    vorn::gui::wx::Action actions, units, linkedControllers, darkMode, programSerial;

    // The ten demo calibrations, the ten tab selections (Ctrl+1 to Ctrl+0)
    // and the ten tab groups (Ctrl+Shift+1 to Ctrl+Shift+0); no help id.
    vorn::gui::wx::Action demoCalibrations[10];
    vorn::gui::wx::Action viewTabs[10];
    vorn::gui::wx::Action viewTabGroups[10];
    // The ten recent calibrations of the File menu; labelled by
    // updateRecentFiles, opened by the main frame.
    vorn::gui::wx::Action recentFiles[10];
    // Labels the recent-file commands from the recent calibrations ("&k "
    // and the path; empty beyond the list): how many were labelled.
    int updateRecentFiles();
    // Logging: bound only when PC logging offers its services.
    vorn::gui::wx::Action pcLogging, pcLoggingStart, pcLoggingStop, pcLoggingAddMarker, exportPcLogZOL;
    vorn::gui::wx::Action playbackLog, playbackLogStartStop, playbackLogRewind;
    // Makes "actions/addDropdown" repeat the source (its icon, label and
    // command id); null changes nothing.
    void setAddDropdownDefault(vorn::gui::wx::Action* source);
    // The labels of the demo commands from the demo calibrations list
    // (filled from "demo.*.ZolTune" in the calibrations folder's "demo"
    // while empty): how many were labelled, at most 10.
    int updateDemoCalibrations();
    // The demo calibrations, newest first, at most ten.
    static vorn::RecentFiles& demoCalibrationList();

    // A command that did not do what it was asked (a question kept the
    // calibration as it was, no file was chosen) refuses, with the reason a
    // box or question kept for a client's call.
    static void reportOutcome(bool done, vorn::gui::wx::ActionEventArgs& event);
    // The auto-save radio items follow "tabs_save_mode2".
    void checkAutoSaveMode(int mode);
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
    // Every bound help id, in key order.
    std::vector<std::string> helpIds() const;
    // A script's InvokeAction: with a toggle, a checkable command is set to
    // it and raised only when that changes its state; otherwise the command
    // runs as the user's choice (a checkable one flips first). An unknown id
    // does nothing.
    void invokeFromScript(const vorn::String& helpId, bool hasToggle, bool toggle);
    // The key under which shortcut files store the command: its own name,
    // or its help id for a command without one. Empty for an action that
    // is not in the table.
    vorn::String nameOf(const vorn::gui::wx::Action& action) const override;
    const vorn::String* heldNameOf(const vorn::gui::wx::Action& action) const override;
    // The bound command stored under the name, or null.
    vorn::gui::wx::Action* commandNamed(const vorn::String& name) const override;
    vorn::String& appliedSchemeName() override { return schemeName; }
    // The user's shortcuts from "actions.xml", applied to the commands and
    // the accelerator tables. Without the file the commands keep their
    // defaults; a file that cannot be read is logged as a warning and the
    // defaults stay: a broken file never stops the program.
    void loadShortcuts();
    std::size_t boundCount() const { return m_byHelpId.size(); }
    // The bound command that owns the menu or tool id, or null.
    vorn::gui::wx::Action* findActionById(int id) const;

    // The process-wide hook slot (by its registered name) through which the
    // command reaches the code that does its work. While such a slot is
    // empty the command would do nothing: menus and the tool bar leave it
    // out, though scripts still find it.
    void requireSlot(vorn::gui::wx::Action& action, const char* slotName);
    // The same, and the filled slot must also pass the check (the hook says
    // which of its members it implements).
    void requireSlot(vorn::gui::wx::Action& action, const char* slotName, std::function<bool()> implemented);
    // The slots the command needs that are empty now (a slot no library
    // registered counts as empty), in the order they were required.
    std::vector<vorn::String> emptySlotsOf(const vorn::gui::wx::Action& action) const;
    // Bound, and no slot it needs is empty: menus and the tool bar show it.
    bool offered(const vorn::gui::wx::Action& action) const;

    vorn::String schemeName;

    // Binds the command to its help id (label, shortcut and texts from the
    // help record, else the given label), its icon and its handler, guarded
    // by the frame; it is found by the help id and stored under name (the
    // help id without one).
    void setupAction(vorn::gui::wx::Action& action, const char* helpId, const char* label, const char* name,
                     const char* icon, Handler handler);
    // The name a command without a help id is stored under.
    void nameCommand(const vorn::gui::wx::Action& action, const vorn::String& name);
    // The quick-key dialogs and the fuel-map commands of the current view.
    void setupViewToolRows(AppMainFrame* frame);
    // The commands that add a view to the current work page, each set up
    // once its view classes are registered, and the Add drop-down, which
    // repeats the one last chosen from its list.
    void setupAddViewRows(AppMainFrame* frame);
    // The focused view's context commands.
    void setupViewContextRows(AppMainFrame* frame);
    // The reset of the channels' observed ranges.
    void setupChannelRows(AppMainFrame* frame);

private:
    AppMainFrame* m_frame;
    // What the views' action properties read; installed while this table
    // is the newest.
    std::unique_ptr<ActionCatalogue> m_catalogue;
    std::map<std::string, vorn::gui::wx::Action*> m_byHelpId;
    // Written through nameCommand() only, which keeps m_byName true.
    std::map<const vorn::gui::wx::Action*, vorn::String> m_names;
    // The first command (in m_names' order) of each name, made when first
    // asked for: a shortcut file's model looks up some 200 names at once,
    // each by its hash.
    struct NamedCommand {
        std::size_t hash = 0;
        const wchar_t* name = nullptr;  // the characters of the name m_names keeps
        std::size_t length = 0;
        vorn::gui::wx::Action* action = nullptr;
    };
    mutable std::vector<NamedCommand> m_byName;
    struct RequiredSlot {
        std::string name;
        std::function<bool()> implemented;
    };
    std::multimap<const vorn::gui::wx::Action*, RequiredSlot> m_slots;
    // The command id the add drop-down repeats.
    int m_addDropdownTarget = 0;
};

// The command table of the main frame; null without a main frame.
AppActions* appActions();
