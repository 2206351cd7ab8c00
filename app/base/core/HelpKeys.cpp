/*
 * Builds the context-help ids of the program's script names, commands, context items and window
 * controls, and hands them out in groups under a common prefix. registerAll lists the names,
 * addGroup turns each list into a HelpKeyGroup in the table behind groups(), and each group enters
 * its ids in HelpIds and keeps pointers to the entries. Registration runs once through
 * registerHelpKeys, which the lookup functions call first, so a caller in another static
 * initialiser also finds the table filled. After that the table is only read, and callers borrow
 * pointers to groups it owns.
 */
#include "app/base/core/HelpKeys.h"

#include "framework/core/StaticRegistration.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace vorn {

namespace {

// The one table of groups, keyed by prefix such as "actions" or "scripting/type/Ecu". It is filled
// only by addGroup, from registerAll, and read by helpKeyGroup and helpKeyGroups. There is no lock
// here: code that reads it must call registerHelpKeys first, which makes the filling finish before
// the reading begins.
std::map<std::string, std::unique_ptr<HelpKeyGroup>, std::less<>>& groups() {
    // Built on the first call, so the table exists even when registration starts from another
    // object's static initialiser. std::less<> lets find() take a std::string_view without making
    // a std::string. The unique_ptr gives a group its own fixed address, which is what the lookup
    // functions return.
    static std::map<std::string, std::unique_ptr<HelpKeyGroup>, std::less<>> table;
    return table;
}

// Adds one group under prefix, with an id for each member. prefix is taken by value because it is
// needed twice, first as the group's own prefix and then as the key of the map. The member views
// are read only during the call, so the lists they come from may go away afterwards.
void addGroup(std::string prefix, const std::vector<std::string_view>& members) {
    auto& table = groups();
    // A prefix that is already there keeps its first group, and the new member list is dropped
    // whole, not merged. Two lists meant for one prefix must therefore be joined before the call.
    // The test also lets registerAll run again after an exception: groups finished in the first
    // attempt are passed over and the missing ones are added.
    if (table.count(prefix)) return;
    // Made before the table is touched: if the constructor throws, no empty slot is left behind
    // that the test above would take for a finished group. prefix is copied here, not moved, as
    // the next step still needs it.
    auto group = std::make_unique<HelpKeyGroup>(prefix, members);
    // The last use of prefix, so it can be moved. Moving it any earlier would build the group, and
    // with it the ids, from a moved-from string.
    table.emplace(std::move(prefix), std::move(group));
}

// The tables live in the function, so that a registration asked for while
// other objects are still being initialised never meets them unbuilt.
void registerAll() {
    // These become ids such as "scripting/global/print". The strings are literals, so the views in
    // this and the following lists stay valid although the vectors end with this function. Case
    // counts: "RunWizard" and "runWizard" would be two different ids.
    const std::vector<std::string_view> kScriptGlobals = {
        "IncludeWizardScript", "InvokeAction", "RunWizard", "print", "sleep", "trace", "traceDetail", "traceError"};

    // Each name here is used as part of a prefix and not as a member: "Ecu" gives the group
    // "scripting/type/Ecu", whose members come from kScriptTypeMembers below. A new script type
    // therefore needs only its name in this list to get a group with those shared ids. The name
    // has to match the text that callers put after "scripting/type/" exactly, since the table
    // compares whole prefixes.
    const std::vector<std::string_view> kScriptTypes = {"App",
                                                        "Button",
                                                        "CheckBox",
                                                        "CheckableView",
                                                        "ComboBox",
                                                        "Dial",
                                                        "Ecu",
                                                        "EcuCategory",
                                                        "EcuChannel",
                                                        "EcuChannelTable",
                                                        "EcuDefinition",
                                                        "EcuItem",
                                                        "EcuItemCollection",
                                                        "EcuItemIndexed",
                                                        "EcuLogMap",
                                                        "EcuLogMapTarget",
                                                        "EcuMap",
                                                        "EcuObject",
                                                        "EcuObjectScaled",
                                                        "EcuOption",
                                                        "EcuRegion",
                                                        "EcuString",
                                                        "EcuTable",
                                                        "EcuUserScalar",
                                                        "GridView",
                                                        "Label",
                                                        "MetaModelView",
                                                        "MultiSiteView",
                                                        "Notes",
                                                        "NumberEdit",
                                                        "OptionEditor",
                                                        "RadioButton",
                                                        "Scope",
                                                        "SensorCalibrationView",
                                                        "Sequencer",
                                                        "SequencerItem",
                                                        "SignalGenerator",
                                                        "ToggleButton",
                                                        "UnitPreferenceView",
                                                        "UnitSelector",
                                                        "View",
                                                        "Window",
                                                        "Wizard",
                                                        "WizardListView"};

    // Members of the group "actions", so "undo" becomes "actions/undo". The spelling of an entry
    // is part of its id: after a change here, operator[] throws for the old name, so whatever uses
    // the id has to change with it. The order of the list only decides the order of the group's
    // entries. A lookup compares the names one after another, so the list need not stay sorted,
    // but a name near the end costs more comparisons.
    const std::vector<std::string_view> kCommands = {"about",
                                                     "actions",
                                                     "addAspectSelector",
                                                     "addAuditView",
                                                     "addBarGauge",
                                                     "addButton",
                                                     "addCanRxView",
                                                     "addCanTelemetryView",
                                                     "addChannelList",
                                                     "addChannelTableGraph",
                                                     "addChannelTableGrid",
                                                     "addCheckBox",
                                                     "addComboBox",
                                                     "addDial",
                                                     "addDropdown",
                                                     "addGridView",
                                                     "addGroup",
                                                     "addImage",
                                                     "addLabel",
                                                     "addLogMapController",
                                                     "addLogMapGraph",
                                                     "addLogMapGrid",
                                                     "addLogMapSiteTarget",
                                                     "addLogMapSlice",
                                                     "addLogMapTargetGraph",
                                                     "addLogMapTargetGrid",
                                                     "addLogMapTargetSlice",
                                                     "addMapGraph",
                                                     "addMapGrid",
                                                     "addMapSiteTarget",
                                                     "addMapSlice",
                                                     "addNotes",
                                                     "addNumberEdit",
                                                     "addNumberGauge",
                                                     "addOptionEditor",
                                                     "addOptions",
                                                     "addOptionsFull",
                                                     "addPinoutView",
                                                     "addRadioButton",
                                                     "addScope",
                                                     "addSequencer",
                                                     "addSigGen",
                                                     "addTableGraph",
                                                     "addTableGrid",
                                                     "addTacho",
                                                     "addToggleButton",
                                                     "addVerticalTabView",
                                                     "addWizardListView",
                                                     "addWizardView",
                                                     "autoSaveLayoutAlwaysAsk",
                                                     "autoSaveLayoutAlwaysDiscard",
                                                     "autoSaveLayoutAlwaysSave",
                                                     "autoStore",
                                                     "calibrationChecker",
                                                     "calibrationName",
                                                     "calibrationNotes",
                                                     "canRxSetup",
                                                     "canTelemetrySetup",
                                                     "checkForUpdate",
                                                     "clearCalibration",
                                                     "clearPassword",
                                                     "closeCalibration",
                                                     "commsMonitor",
                                                     "commsPerformance",
                                                     "compareCalibration",
                                                     "compareCalibrationDefaults",
                                                     "configureOutputs",
                                                     "connect",
                                                     "convertCalibration",
                                                     "createBackupPackage",
                                                     "createFunctionObject",
                                                     "createPackage",
                                                     "createUserLogMap",
                                                     "darkMode",
                                                     "decryptCalibration",
                                                     "deleteWorkingLayout",
                                                     "descriptions",
                                                     "disconnect",
                                                     "ecuInfo",
                                                     "ecuSimulator",
                                                     "ecuStatus",
                                                     "ecuStoreChanges",
                                                     "editConversionTemplate",
                                                     "editCopy",
                                                     "editCut",
                                                     "editDelete",
                                                     "editVyn",
                                                     "editPaste",
                                                     "encryptCalibration",
                                                     "engineHistoryLog",
                                                     "ethernetDiagnostics",
                                                     "ethernetEcuSimulator",
                                                     "exit",
                                                     "exportPcLog",
                                                     "exportPcLogWux",
                                                     "exportPcLogZOL",
                                                     "extendedLimitsMode",
                                                     "fileCompare",
                                                     "find",
                                                     "findInFiles",
                                                     "fullscreen",
                                                     "fullscreenDockedWindows",
                                                     "fullscreenMenuBar",
                                                     "fullscreenStatusBar",
                                                     "fullscreenToolBar",
                                                     "help",
                                                     "helpDiagnostics",
                                                     "holdMode",
                                                     "importV3Setup",
                                                     "importV3Templates",
                                                     "installEcu",
                                                     "installPackage",
                                                     "keymode",
                                                     "keymodeEnable",
                                                     "launchUserMode",
                                                     "layoutClear",
                                                     "layoutFileButtons",
                                                     "layoutHierarchy",
                                                     "linkedControllers",
                                                     "liveTrimContol",
                                                     "lock",
                                                     "manageEcudefExtensions",
                                                     "manageUserObjects",
                                                     "mathsQuickKeys",
                                                     "newCalibration",
                                                     "newNestedTab",
                                                     "newTab",
                                                     "nextObject",
                                                     "nextTabGroup",
                                                     "openAspect",
                                                     "openCalibration",
                                                     "openCalibrationDropdown",
                                                     "openLayout",
                                                     "openMatchingCalibration",
                                                     "optionsQuickKeys",
                                                     "pcLogging",
                                                     "pcLoggingAddMarker",
                                                     "pcLoggingStart",
                                                     "pcLoggingStop",
                                                     "tesselTelemetry",
                                                     "playbackLog",
                                                     "playbackLogRewind",
                                                     "playbackLogStartStop",
                                                     "potBox",
                                                     "preferences",
                                                     "prevObject",
                                                     "prevTabGroup",
                                                     "previewInUserMode",
                                                     "processRawLog",
                                                     "programCoProcessorFirmware",
                                                     "programFirmware",
                                                     "programFirmwareRecover",
                                                     "programSerial",
                                                     "receiveCalibration",
                                                     "receiveInternalLog",
                                                     "redo",
                                                     "remoteUpgrade",
                                                     "resetCalStates",
                                                     "resetChannelMinMax",
                                                     "resetDefaultPassword",
                                                     "resetRTC",
                                                     "revertToLastWorkingLayout",
                                                     "safetyWarning",
                                                     "saveAspect",
                                                     "saveCalibration",
                                                     "saveCalibrationAs",
                                                     "saveCalibrationNewVersion",
                                                     "saveLayout",
                                                     "saveWorkingLayout",
                                                     "selectAll",
                                                     "selectColumn",
                                                     "selectNone",
                                                     "selectRow",
                                                     "selectionQuickKeys",
                                                     "sendCalibration",
                                                     "sendCalibrationDropdown",
                                                     "sendCurrentCalibration",
                                                     "serialTelemetryLogging",
                                                     "serialTelemetrySetup",
                                                     "setPassword",
                                                     "setupConnection",
                                                     "setupInternalLogging",
                                                     "startPage",
                                                     "switchGraphGrid",
                                                     "switchLayout",
                                                     "tabGroupPopup",
                                                     "toggleCoarseEdit",
                                                     "toggleFreeze",
                                                     "undo",
                                                     "undoHistory",
                                                     "units",
                                                     "updateUseBetaChannel",
                                                     "verifyCalibration",
                                                     "viewNext",
                                                     "viewProperties",
                                                     "viewReset",
                                                     "viewSelector",
                                                     "wizardsManage",
                                                     "writeTest"};

    // Members of "actions/context". A member may itself hold a slash: "fuel/rescale" gives the id
    // "actions/context/fuel/rescale" and is looked up in this group as "fuel/rescale". That does
    // not create a group for the part in between, so helpKeyGroup("actions/context/fuel") returns
    // null. Code that wants the fuel items has to go through this group with the longer member
    // names.
    const std::vector<std::string_view> kContextItems = {"absoluteChange",
                                                         "applyCorrections",
                                                         "closeLog",
                                                         "colourModeDefault",
                                                         "colourModeGradient",
                                                         "colourModeNone",
                                                         "colourModeState",
                                                         "colourModeStateAndGradient",
                                                         "colourModeStateText",
                                                         "configure",
                                                         "configureTrails",
                                                         "copyFill",
                                                         "defaultsCompare",
                                                         "defaultsReset",
                                                         "editPalette",
                                                         "fill",
                                                         "floatWindow",
                                                         "followHard",
                                                         "followSoft",
                                                         "fuel/changeInjectors",
                                                         "fuel/optimize",
                                                         "fuel/rescale",
                                                         "fuel/unoptimize",
                                                         "fuel/viewDutyCycle",
                                                         "fuel/viewPulseWidth",
                                                         "fuel/viewRaw",
                                                         "function",
                                                         "importLog",
                                                         "insert",
                                                         "interpolate",
                                                         "interpolateCols",
                                                         "interpolateRows",
                                                         "lockGrid",
                                                         "maptableMenu",
                                                         "percentChange",
                                                         "rename",
                                                         "resetTrails",
                                                         "rotationMode",
                                                         "screenshot",
                                                         "selectSiteAtCursor",
                                                         "selectStateCalculated",
                                                         "selectStateCalibrated",
                                                         "selectStateChanged",
                                                         "selectStateOptimized",
                                                         "selectStatePasted",
                                                         "selectStateUnchanged",
                                                         "setLimits",
                                                         "setStateCalculated",
                                                         "setStateCalibrated",
                                                         "setStateChanged",
                                                         "setStateOptimized",
                                                         "setStatePasted",
                                                         "setStateUnchanged",
                                                         "showRawValues",
                                                         "siteLock",
                                                         "siteUnlock",
                                                         "smooth",
                                                         "sortAscending",
                                                         "sortDescending",
                                                         "sortNone",
                                                         "verticalExpandAll",
                                                         "verticalUnExpandAll",
                                                         "zoomInCoarse",
                                                         "zoomInFine",
                                                         "zoomOutCoarse",
                                                         "zoomOutFine",
                                                         "zoomToAll",
                                                         "zoomToMainLayer",
                                                         "zoomToSelection"};

    // These become ids such as "actions/developer/forceCrash". The list is registered like the
    // others, with no condition, so the ids are there whether or not the items themselves are
    // offered.
    const std::vector<std::string_view> kDeveloperItems = {"checkForUpdateTest",
                                                           "encryptTabsBrelLite",
                                                           "encryptTabsBrelPro",
                                                           "encryptTabsQuorraTuner",
                                                           "encryptTabsQuorraView",
                                                           "forceCrash",
                                                           "readBlob",
                                                           "unitTest",
                                                           "writeBlob"};

    // The controls of the program's windows that carry context help.
    const std::vector<std::pair<const char*, std::vector<std::string_view>>> kWindowGroups = {
        {"AspectSelectorItemDialog",
         {"grid", "add", "addFile", "remove", "up", "down", "rename", "requirementsButton", "validateButton", "ok"}},
        {"CalBrowser", {"acceptButton", "cancelButton", "fileBrowser", "notes", "osFileDialogButton", "toolbar"}},
        {"CanTelemetrySetupView", {"channelTabs", "closeButton", "hexIdsCheck"}},
        {"ColourPropertyPanel",
         {"addSchemeButton", "exportButton", "importButton", "properties", "removeSchemeButton", "schemeSelect"}},
        {"DefaultLayoutPanel",
         {"factoryTabs", "installButton", "list", "removeButton", "showAllInstallations", "workingLayoutAll",
          "workingLayoutCurrentEcu"}},
        {"DiagnosticsFrame",
         {"reportDivider", "checkApplicationLog", "checkStatusLog", "checkCommsLog", "checkCalibration",
          "checkApplicationScreenshot", "saveButton", "emailLink", "diagnosticsDivider", "statusLabel", "status",
          "commsLabel", "comms"}},
        {"EcuBaudRateControls", {"detectRateButton", "helpButton", "setRateButton"}},
        {"EcuBaudRateDialog", {"cancel", "customRateEdit", "customRateLabel", "mainLabel", "ok", "rateGrid"}},
        {"FileConflictDialog", {"doForAllCheck", "dontCopyButton", "renameCopy", "replaceButton"}},
        {"IconDialog", {"cancelButton", "deleteButton", "grid", "installButton", "installButtonTheme", "okButton"}},
        {"InstalledEcuPanel", {"namesGrid", "versionsGrid"}},
        {"LayoutFileBrowser",
         {"acceptButton", "cancelButton", "fileBrowser", "notesEdit", "pageBrowse", "pageDefaultTabs", "replaceTabs",
          "saveCurrentTabOnly", "tabs", "toolbar"}},
        {"MeasurementRateDialog", {"label", "ok"}},
        {"NewTabDialog", {"Cancel", "IconWidget", "InsertBefore", "Label", "NameEdit", "Ok", "PickIcon"}},
        {"PercentChangeDialog", {"absolute", "additive", "cancelButton", "okButton", "value"}},
        {"PinoutView", {"NoPinoutLabel"}},
        {"PinSelectorDialog",
         {"cancel", "clearSearch", "grid", "invert", "ok", "pinCode", "pinCodeLabel", "search", "searchIcon",
          "valueDisplay", "valueLabel"}},
        {"PreferencesDialog",
         {"applyButton", "cancelButton", "okButton", "pageColour", "pageFolderProperties", "pageGeneral",
          "pagePortSettings", "pageSelect", "pages"}},
        {"QvBackupPackageDialog", {"backupIncludeEcuDefs", "cancelButton", "createButton"}},
        {"QvPackageDialog",
         {"calibrationFile",
          "cancelButton",
          "colourConfig",
          "currentCalCheck",
          "currentEcuDef",
          "ecuDefs",
          "fin1",
          "fin2",
          "firmwareFile",
          "firmwareFile2",
          "firmwareFileCheck",
          "firmwareFileCheck2",
          "forceVerifyEcuInfo",
          "layoutFileButtons",
          "okButton",
          "passwords",
          "tabs",
          "uploadCal",
          "uploadConvert",
          "uploadErase"}},
        {"QvPackageInstallDialog",
         {"cancelButton", "convertTabs", "information", "installButton", "installColourSettings",
          "installConversionTemplates", "installDefaultTabs", "installEcuDefinitions", "installTabButtons",
          "pageDetails", "pageOptions", "pages", "promptOverwrites", "tabButtonsInstallFolder",
          "upgradeFirmwareCheck"}},
        {"SensorCalibrationView",
         {"presetLabel", "presetSelector", "typeLabel", "typeSelector", "showTableButton", "inputUnitLabel",
          "inputUnitSelector", "convertResistance", "pullupLabel", "pullupResistance", "pullupOhms", "outputUnitLabel",
          "outputUnitSelector", "tableEditor", "inputMinLabel", "inputMin", "inputMaxLabel", "inputMax",
          "multiplierLabel", "multiplier", "offsetLabel", "offset", "codeLabel", "codeEditor", "codeErrorLabel", "chart",
          "reloadButton", "inputValueLabel", "inputValue", "outputValueLabel", "outputValue", "applyButton"}},
        {"SerialPortSelectDialog", {"cancelButton", "list", "okButton"}},
        {"TabSidebar", {"expand", "lock"}},
        {"TrailConfigDialog", {"closeButton", "infiniteCheck", "resetButton", "timeEdit", "trailMode"}},
        {"ViewsPanel", {"grid"}},
        {"ViewsPanelConfigDialog", {"okButton", "splitView"}},
        {"VynObjectSelectDialog", {"clearSearch", "search", "searchIcon"}}};

    // Members every script type documents; the type's own properties,
    // methods and events join them when the script classes register.
    const std::vector<std::string_view> kScriptTypeMembers = {"definition", "parent", "extends"};

    HelpIds& table = HelpIds::instance();
    // The application's own entries come first.
    table.ensure("App");
    // Like "App", this is an id without a group. helpKeyGroup("App") therefore returns null,
    // although "scripting/type/App" is a group: the first is a bare entry in HelpIds, the second
    // comes from the list of script types.
    table.ensure("ComApplication");
    addGroup("scripting/global", kScriptGlobals);
    // One group for each type, each with the same shared members. "Ecu" gives
    // "scripting/type/Ecu/definition", "scripting/type/Ecu/parent" and
    // "scripting/type/Ecu/extends". The view is turned into a std::string first so that + has two
    // strings to join.
    for (std::string_view type : kScriptTypes) addGroup("scripting/type/" + std::string(type), kScriptTypeMembers);
    // Groups do not nest. "actions" and the two longer prefixes after it are separate keys in the
    // table, and none holds the members of another. The group "actions" asked for "context/fill"
    // builds the key "actions/context/fill", an id that exists, but throws all the same because it
    // searches only its own entries.
    addGroup("actions", kCommands);
    addGroup("actions/context", kContextItems);
    addGroup("actions/developer", kDeveloperItems);
    // Windows use their bare name as the prefix, with no path in front, as in
    // "PreferencesDialog/okButton". "SensorCalibrationView" is listed both here and among the
    // script types without a clash, because the groups are "SensorCalibrationView" and
    // "scripting/type/SensorCalibrationView". As these groups come last, a window whose name
    // equalled an earlier prefix would be passed over by addGroup with no message.
    for (const auto& [name, members] : kWindowGroups) addGroup(name, members);
}

// Built while static objects are initialised, before the application
// object exists and before any help text is read.
CALVIX_REGISTER(registerHelpKeys());

}  // namespace

// Enters one id for each member in HelpIds and remembers where the entries are. The prefix
// parameter has been moved from before the body starts, so the body has to read m_prefix. The
// entries keep the order of the list. A name listed twice would get two places in m_entries, and a
// lookup would stop at the first.
HelpKeyGroup::HelpKeyGroup(std::string prefix, const std::vector<std::string_view>& members)
    : m_prefix(std::move(prefix)) {
    HelpIds& table = HelpIds::instance();
    m_entries.reserve(members.size());
    // The group stores the address of the entry that ensure() returns, not a copy. HelpIds has to
    // keep each entry alive and in place for as long as the group is used; a container there that
    // moved its elements when it grew would leave these pointers dangling. With the prefix
    // "actions/context" and the member "fill", the id is "actions/context/fill".
    for (std::string_view member : members) m_entries.push_back(&table.ensure(m_prefix + "/" + std::string(member)));
}

// Finds the entry for a member name given without the prefix. The full id is built and compared
// with the group's entries in turn. The match is exact, including case: in the group "actions",
// "undo" finds "actions/undo", while "Undo", an empty name or "actions/undo" itself ends in the
// exception. The reference points to the entry in HelpIds, not to anything stored in the group.
const HelpIdData& HelpKeyGroup::operator[](std::string_view member) const {
    // This has to join the parts in the same way as the constructor does. If one of the two
    // changed its separator, no entry would match any more and each lookup would throw.
    const std::string key = m_prefix + "/" + std::string(member);
    for (const HelpIdData* entry : m_entries)
        if (entry->id == key) return *entry;
    // A missing name cannot give an empty answer, because the return type is a reference and there
    // is no entry to refer to. The exception is given the full key, which names the group as well
    // as the member. helpKeyGroup differs here: it answers an unknown prefix with null.
    throw HelpIdNotFoundException(key);
}

// Makes sure the groups are there; calls after the first successful one change nothing.
// registerAll and what it calls must use groups() directly and not helpKeyGroup or helpKeyGroups:
// those come back to this function, and entering call_once on the same flag from inside its own
// call can block for ever.
void registerHelpKeys() {
    // once_flag has a constexpr constructor, so the flag is ready before any static initialiser
    // runs code, whatever the order of the object files.
    static std::once_flag once;
    // Threads that arrive while registerAll is running wait until it is done, so none sees a
    // half-filled table. If registerAll throws, the exception goes to the caller, the flag stays
    // unset, and the next call runs it again.
    std::call_once(once, registerAll);
}

// The group with exactly this prefix, or null when there is none. Case and slashes count:
// "actions/context" is found, "Actions" and "actions/" are not. Callers have to test the result
// before they apply operator[] to it.
const HelpKeyGroup* helpKeyGroup(std::string_view prefix) {
    // Needed before the table is read: when another static initialiser asks for a group before
    // this object's own registration has run, the table would still be empty and a valid prefix
    // would come back as null.
    registerHelpKeys();
    // Read without a lock. registerHelpKeys has returned, so the filling is complete and visible
    // to this thread, and nothing changes the table later. A function that added groups after this
    // point would need a lock shared with this lookup and with helpKeyGroups.
    const auto& table = groups();
    const auto found = table.find(prefix);
    // The table keeps ownership, so the caller must not delete the group. As no group is removed
    // or replaced, the pointer can be kept until static objects are destroyed at exit.
    return found == table.end() ? nullptr : found->second.get();
}

// Lists the groups in the order of the map, that is, by prefix with character codes compared, not
// in the order of registration. In ASCII the capital letters come first, so the window groups
// stand before "actions" and "scripting/global", and "PinSelectorDialog" stands before
// "PinoutView" because "S" is lower than "o". The single ids "App" and "ComApplication" belong to
// no group and are not reached this way.
std::vector<const HelpKeyGroup*> helpKeyGroups() {
    registerHelpKeys();
    std::vector<const HelpKeyGroup*> out;
    // get() lends the pointer and leaves the group with the table. None of the pointers is null,
    // as addGroup puts in only groups that were made successfully.
    for (const auto& [prefix, group] : groups()) out.push_back(group.get());
    return out;
}

}  // namespace vorn
