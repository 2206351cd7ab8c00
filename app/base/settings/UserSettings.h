#pragma once
// The program's store of user settings: the typed options of the
// application (main window, grids, tabs, logging, remembered folders), the
// free key/value map every subsystem reads through vorn::ISettings, the
// colour and gradient tables and the user's script include folders.
//
// Files: "settings.xml" in the machine's common data folder (read first,
// never written) and "user_settings.xml" in the user's data folder. Keyed
// changes save the user file once per burst through the framework's
// deferred call; the typed members are saved by whoever changed them
// (AppSettings::saveAll). Nothing is written at exit.
//
// The store opens no window: what it needs of the GUI (the settings-changed
// broadcast, the dark-theme flag, the animation timer) reaches it through
// the hooks below, which the application sets at start-up. Everything runs
// on the GUI thread.

#include "framework/core/EnumPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {
class Archive;
class ColourSettings;
class GradientSettings;
class PropertyModel;
}  // namespace vorn

// What the GUI lends the store; every hook may stay unset (then the store
// does without: no broadcast, the light theme, its own frame-rate value).
struct UserSettingsHooks {
    // The immediate settings-changed broadcast to every window of the
    // application (SettingsChangedEvent::broadcast of the top window).
    void (*broadcast)() = nullptr;
    // Whether the application shows the dark theme; read when the store is
    // built, for the colour and gradient defaults.
    bool (*isDarkTheme)() = nullptr;
    // Freezes (true) and thaws (false) the main window's drawing while a
    // snapshot is restored.
    void (*freezeMainWindow)(bool freeze) = nullptr;
    // The animation timer's frame rate ("ui_fps"): read when the file is
    // written, set when it is read.
    int (*animationRate)() = nullptr;
    void (*setAnimationRate)(int framesPerSecond) = nullptr;
};
void setUserSettingsHooks(const UserSettingsHooks& hooks);
const UserSettingsHooks& userSettingsHooks();

// The key text of the default ECU password's obfuscation. It only keeps the
// password from being read off the file at a glance: it is no secret.
inline constexpr const wchar_t* kDefaultPasswordKey = L"{5D29E0F7-31A8-4c6b-9E52-17B3A6C40D8E}";
// The keyed value that replaces that key text; absent, the default holds.
inline constexpr const wchar_t* kPasswordKeySetting = L"options/default_password_key";

class UserSettings : public vorn::Settings {
public:
    // The colour and gradient tables take their defaults from the theme.
    explicit UserSettings(bool darkTheme);
    ~UserSettings() override;

    // ---- files --------------------------------------------------------
    // Reads the file; the modified flag is cleared; the path is not kept.
    void loadFromFile(const vorn::String& path) override;
    // "settings.xml" of the common data folder, then the default user path,
    // each when it exists.
    void load() override;
    // Every value back to its default, then load(): what a start with the
    // current default path reads. Nothing is written meanwhile.
    void reload();
    // Writes whether or not saving is enabled. A failed write throws the
    // archive's error and leaves the store modified.
    void saveToFile(const vorn::String& path) override;
    // The default user path (vorn::Settings::defaultPath).
    void save() override;
    void serialize(vorn::Archive& archive) override;
    static vorn::String machineSettingsPath();

    // ---- last folders -------------------------------------------------
    // Keys "vyn", "ehl", "a2l", "conv", "aspect", "wizards",
    // "working_layouts", "sim", "edx"; any other throws vorn::Exception.
    vorn::String getLastFolder(const vorn::String& key) override;
    void setLastFolder(const vorn::String& key, const vorn::String& folder) override;

    // ---- base folders: the member, filled first when empty --------------
    vorn::String baseCalibrationFolder();
    vorn::String baseProfileFolder();
    vorn::String baseLayoutsFolder();
    vorn::String baseAspectsFolder();
    vorn::String lastAspectFolder();
    vorn::String dbcFolder();
    vorn::String lastLogFolder();
    // The user's documents tree at start-up.
    void ensureUserFolders();

    // ---- keyed accessors ----------------------------------------------
    bool workingLayoutPerVersion() const;
    void setWorkingLayoutPerVersion(bool on);
    vorn::String workingLayoutsFolder();
    bool defaultShowTitle() const;
    void setDefaultShowTitle(bool on);
    bool defaultShowBorder() const;
    void setDefaultShowBorder(bool on);
    // 0 when unset.
    double minFontPointSize() const;
    // A value that is not a number removes the minimum. Broadcasts.
    void setMinFontPointSize(double size);
    // The larger of the size and the minimum.
    double applyMinFontSize(double size) const;
    bool canHexIds() const;
    // Broadcasts when the value changes.
    void setCanHexIds(bool on);
    // Kinds 0 (serial), 1 (VSB) and 4 (FTDI) keep their detected rate; then
    // the store is saved if modified.
    void storeDetectedBaud(int portKind, std::optional<uint32_t> baud);
    // The comms layer's process-wide port flags from the port keys.
    void applyPortFlags();

    // ---- preferences pages ------------------------------------------------
    // The General page's options and the Folders page's remembered folders,
    // at the root of the model, bound to this store so that an edit in the
    // grid changes it at once (Preferences.cpp). The properties hold the
    // store through a guarded pointer: once it is gone reading throws
    // vorn::ObjectExpiredException and writing does nothing.
    void defineGeneralProperties(vorn::PropertyModel& model);
    void defineFolderProperties(vorn::PropertyModel& model);

    // ---- tables ---------------------------------------------------------
    vorn::ColourSettings& colours() { return *m_colours; }
    vorn::GradientSettings& gradients() { return *m_gradients; }
    const vorn::ColourSettings& colours() const { return *m_colours; }
    const vorn::GradientSettings& gradients() const { return *m_gradients; }

    // The cell-state background and text colours of a state code.
    uint32_t stateColour(int code) const;
    uint32_t stateTextColour(int code) const;
    // A colour scheme file: root "user_colours" holding the colour and the
    // gradient tables. Loading ends with the settings-changed broadcast;
    // an unreadable file throws the archive's exception.
    void saveColourScheme(const vorn::String& path);
    void loadColourScheme(const vorn::String& path);
    void serializeColourScheme(vorn::Archive& archive);

    // The settings-changed broadcast, unless an archive pass of the store is
    // running.
    static void broadcastChange();
    static bool inArchivePass();

    // ---- typed members (the file's attribute names in the comments) ------
    // Changing them does not mark the store; AppSettings::saveAll writes them.
    // element "frame"
    int32_t frameWidth = -1;    // "size" "width"; -1: not set
    int32_t frameHeight = -1;   // "size" "height"
    int32_t frameX = 0;         // "pos" "x"
    int32_t frameY = 0;         // "pos" "y"
    bool frameMaximized = true; // "maximized"
    int32_t displayIndex = 0;   // "display_index"
    // element "controller"
    bool controllerAutoDetect = true;      // "auto_detect"
    bool controllerRemoveConflicts = true; // "remove_conflicts"
    // element "options"
    bool safetyWarning = true;                   // "safety_warning"
    bool enableGridTrails = false;               // "enable_grid_trails"
    bool enableLinkSelection = true;             // "enable_link_selection"
    bool textContrastAuto = true;                // "text_contrast_auto"
    vorn::ColourMode gridColourMode = vorn::ColourModeGradient;  // "grid_colour_mode"
    double gridSelectionOpacity = 0.75;          // "grid_selection_opacity"
    bool balloonTipsEnabled = true;              // "balloon_tips_enabled"
    bool loggingExportStf = true;                // "logging_export_stf"
    bool loggingOpenInLogger = true;             // "logging_open_in_logger"
    vorn::String loggingOpenInApp;               // "logging_open_in_app"
    bool logWizardOpenInViewer = true;           // "log_wizard_open_in_marv"
    bool logWizardOpenInPlayback = false;        // "log_wizard_open_in_log_playback"
    vorn::String logWizardOpenInApp;             // "log_wizard_open_in_app"
    bool logWizardAutoFilename = true;           // "log_wizard_auto_filename"
    bool showStartPage = true;                   // "show_start_page"
    bool openLastFileAtStartup = true;           // "open_last_file_at_startup"
    bool autoStoreWarning = true;                // "auto_store_warning"
    bool lazyTabLoading = true;                  // "lazy_tab_loading"
    bool allowTabUnloading = true;               // "allow_tab_unloading"
    bool matchCalNameAndFileName = false;        // "match_calname_and_filename"
    // "vyn_install_absolute_path" belongs to the installed-definition handler.
    vorn::PercentageChangeMode percentageChangeMode = vorn::PercentageChangeAdditive;  // "percentage_change_mode"
    vorn::CanIdStyle canIdStyle = vorn::CanIdStyle11And29Bit;  // "canid_style"
    bool keyModeEnabled = false;                 // "keymode_enabled"
    bool suppressStatusPopup = false;            // "suppress_status_popup"
    bool showStatusInDefaultWorkspace = true;    // "show_status_in_default_workspace"
    vorn::TabsSaveMode tabsSaveMode = vorn::TabsSaveAlwaysSave;  // "tabs_save_mode2"
    // element "default_password", obfuscated; never logged.
    vorn::String defaultPassword;
    uint32_t autoHideFrames = 1;                 // "autohide_frames", at most 64
    vorn::ModelSortMode objectSelectSort = static_cast<vorn::ModelSortMode>(1);  // "object_select_sort": Ascending
    bool objectSelectGroup = false;              // "object_select_group"
    // element "object_select"
    int32_t objectSelectWidth = 0;               // "size" "width"
    int32_t objectSelectHeight = 0;              // "size" "height"
    bool objectSelectShowCategories = true;      // "show_categories"
    int32_t objectSelectCategoriesWidth = -1;    // "categories_width"
    bool loadingOverlayEnabled = true;           // "loading_overlay_enabled"
    vorn::RangeMode rangeMode = vorn::RangeModeDefault;  // "range_mode"
    vorn::YesNoDefault autoSizeGrids = vorn::YesNoDefaultYes;       // "auto_size_grids"
    vorn::YesNoDefault autoSizeParamLists = vorn::YesNoDefaultNo;   // "auto_size_param_lists"
    vorn::YesNoDefault autoStretchGridAxes = vorn::YesNoDefaultYes; // "auto_stretch_grid_axes"
    bool aeroFlickerWorkaround = true;           // "aero_flicker_workaround" (no effect here)
    bool displayModifiedBold = true;             // "display_modified_bold"
    bool installVynManualDefault = false;        // "install_vyn_manual_default"
    bool ispReinstallVyn = true;                 // "isp_reinstall_vyn"
    vorn::String telcomVynName;                  // "telcom_vyn_name"
    vorn::String telcomVynVersion;               // "telcom_vyn_version"
    vorn::EthernetToasterMode ethernetToasterMode = vorn::EthernetToasterLinkLocalOnly;  // "ethernet_toaster_mode"
    bool checkOriginalVynUpdates = true;         // "check_original_vyn_updates"
    bool enableAskEcuStoreChanges = true;        // "enable_ask_ecu_store_changes"

    // element "folders": one child per key with the attribute "path"; empty
    // folders are not written.
    vorn::String baseCal;                        // "base_cal"
    vorn::String baseProfile;                    // "base_profile"
    vorn::String baseTabs;                       // "base_tabs"
    vorn::String baseAspects;                    // "base_aspects"
    vorn::String lastVyn;                        // "last_vyn"
    vorn::String lastCal;                        // "last_cal"
    vorn::String lastAspect;                     // "last_aspect"
    vorn::String lastLsf;                        // "last_lsf"
    vorn::String lastCts;                        // "last_cts"
    vorn::String lastDbc;                        // "last_dbc"
    vorn::String lastSts;                        // "last_sts"
    vorn::String lastFin;                        // "last_fin"
    vorn::String lastCoprobin;                   // "last_coprobin"
    vorn::String lastLog;                        // "last_log"
    vorn::String lastTabs;                       // "last_tabs"
    vorn::String lastProfile;                    // "last_profile"
    vorn::String lastSettings;                   // "last_settings"
    vorn::String lastExport;                     // "last_export"
    vorn::String lastRawLog;                     // "last_raw_log"
    vorn::String lastCommsTraceFolder;           // "last_comms_trace_folder"
    vorn::String lastIconsFolder;                // "last_icons_folder"
    vorn::String lastPackageFolder;              // "last_package_folder"
    vorn::String lastConvFolder;                 // "last_conv_folder"
    vorn::String lastEngineHistoryLogFolder;     // "last_engine_history_log_folder"
    vorn::String lastA2lFolder;                  // "last_a2l_folder"

    // element "script" attribute "include", joined by ";".
    std::vector<vorn::String> scriptIncludes;

    // The folder members in file order, by key.
    struct FolderEntry {
        const wchar_t* key;
        vorn::String UserSettings::*member;
    };
    static const std::vector<FolderEntry>& folderTable();

    // The animation timer's rate as last set or read ("ui_fps").
    int uiFramesPerSecond() const;

private:
    // The elements "colours" and "gradients" with their tables.
    void serializeTables(vorn::Archive& archive);
    void serializeFrame(vorn::Archive& archive);
    void serializeOptions(vorn::Archive& archive);
    void serializePassword(vorn::Archive& archive);
    void serializeFolders(vorn::Archive& archive);
    void serializeScript(vorn::Archive& archive);
    vorn::String passwordKey() const;
    vorn::String keyedFolder(const vorn::String& name, const vorn::String& defaultName);
    // Fills an empty member from the fallback, else the documents folder
    // of that name (created).
    vorn::String fillFolder(vorn::String& member, const vorn::String& fallback, const char* documentsName,
                            bool mark);

    std::unique_ptr<vorn::ColourSettings> m_colours;
    std::unique_ptr<vorn::GradientSettings> m_gradients;
    int m_uiFps = 24;
    bool m_deferLoadSave = false;
    // A password whose bytes could not be deciphered is kept as it was read,
    // so that a save does not lose it.
    std::vector<uint8_t> m_unreadablePassword;
    // The check value read with an unreadable password, kept with it.
    vorn::String m_unreadableCheck;
};
