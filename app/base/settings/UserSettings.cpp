#include "app/base/settings/UserSettings.h"
#include "framework/core/HookSlots.h"

#include "app/base/settings/ColourSettings.h"
#include "app/base/settings/GradientSettings.h"
#include "app/base/settings/PortSettings.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/EnumArchive.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FromString.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/crypto/Digests.h"

#include <algorithm>
#include <cmath>

using vorn::Archive;
using vorn::ArchiveElement;
using vorn::String;
using vorn::Variant;

namespace {

UserSettingsHooks g_hooks;
// Set while the store reads or writes its archive: a load broadcasts once,
// at its end, rather than once per value.
bool g_archivePass = false;

class ArchivePass {
public:
    ArchivePass() : m_previous(g_archivePass) { g_archivePass = true; }
    ~ArchivePass() { g_archivePass = m_previous; }
    ArchivePass(const ArchivePass&) = delete;
    ArchivePass& operator=(const ArchivePass&) = delete;

private:
    bool m_previous;
};

constexpr unsigned kStoreMaxUiFps = 1000;
// One folder for the DBC files and both kinds of telemetry set-up: the two
// spellings of the name meet in one folder only where case is ignored.
constexpr const char* kTelemetrySetupsFolder = "Telemetry setups";
constexpr unsigned kStoreMaxAutoHideFrames = 64;

template <class E>
void enumAttribute(Archive& archive, const wchar_t* name, E& value) {
    vorn::ArchiveAttribute attribute(archive, String(name));
    // Names in the user's file match in any case.
    if (attribute) vorn::archiveEnumByName(archive, value, vorn::EnumRegistry<E>::instance(), vorn::EnumNameMatch::IgnoreCase);
}

void sizeElement(Archive& archive, int32_t& width, int32_t& height) {
    ArchiveElement size(archive, L"size");
    if (!size) return;
    vorn::archiveIntAttribute(archive, L"width", width);
    vorn::archiveIntAttribute(archive, L"height", height);
}

String documentsFolder(const String& name) {
    const String folder = vorn::joinPath(vorn::appFolder(4, true), name);
    vorn::createDirectories(folder);  // a failure leaves the path to the caller
    return folder;
}

}  // namespace

void setUserSettingsHooks(const UserSettingsHooks& hooks) { g_hooks = hooks; }

namespace {
const vorn::HookSlot kHookSlotUserSettingsHooks("UserSettingsHooks", [] { return g_hooks.broadcast != nullptr; });
}  // namespace

const UserSettingsHooks& userSettingsHooks() { return g_hooks; }

// ---- construction -----------------------------------------------------------

UserSettings::UserSettings(bool darkTheme)
    : m_colours(std::make_unique<vorn::ColourSettings>(darkTheme)),
      m_gradients(std::make_unique<vorn::GradientSettings>()) {
    m_colours->setChangeBroadcast(&UserSettings::broadcastChange);
    m_gradients->setChangeBroadcast(&UserSettings::broadcastChange);
    scriptIncludes.push_back(documentsFolder(String("Script")));
}

UserSettings::~UserSettings() = default;

bool UserSettings::inArchivePass() { return g_archivePass; }

void UserSettings::broadcastChange() {
    if (g_archivePass) return;
    if (g_hooks.broadcast) g_hooks.broadcast();
}

int UserSettings::uiFramesPerSecond() const { return g_hooks.animationRate ? g_hooks.animationRate() : m_uiFps; }

// ---- files --------------------------------------------------------------------

String UserSettings::machineSettingsPath() { return vorn::joinPath(vorn::appFolder(3, true), String("settings.xml")); }

void UserSettings::load() {
    vorn::logging::info(String("UserSettings::load"));
    // What the machine file's pass writes (the port migration marks the
    // store) must not be saved over the user file before that is read: the
    // save waits for the end of the last read, whose map is the one kept.
    bool written = false;
    {
        const bool previous = m_deferLoadSave;
        m_deferLoadSave = true;
        struct Restore {
            bool& flag;
            bool previous;
            ~Restore() { flag = previous; }
        } restore{m_deferLoadSave, previous};
        for (const String& path : {machineSettingsPath(), defaultPath()}) {
            if (!vorn::fileExists(path)) continue;
            vorn::ArchiveXml archive(path, Archive::Load);
            serialize(archive);
            written = isModified();
            setModified(false);
        }
    }
    if (written) {
        setModified(true);
        saveIfModified();
    }
}

void UserSettings::reload() {
    vorn::logging::info(String("UserSettings::reload from ") + defaultPath());
    {
        // The defaults are those of a store just built; reading them must
        // not save them over the file about to be read.
        const bool previous = m_deferLoadSave;
        m_deferLoadSave = true;
        struct Restore {
            bool& flag;
            bool previous;
            ~Restore() { flag = previous; }
        } restore{m_deferLoadSave, previous};
        const UserSettingsHooks& hooks = userSettingsHooks();
        UserSettings defaults(hooks.isDarkTheme && hooks.isDarkTheme());
        String text;
        {
            vorn::ArchiveXml out(Archive::Save);
            defaults.serialize(out);
            out.toString(text, false);
        }
        vorn::ArchiveXml in(Archive::Load);
        in.fromString(text);
        serialize(in);
        setModified(false);
    }
    load();
}

void UserSettings::loadFromFile(const String& path) {
    vorn::ArchiveXml archive(path, Archive::Load);
    serialize(archive);
    setModified(false);
}

void UserSettings::save() {
    vorn::logging::info(String("UserSettings::save"));
    saveToFile(defaultPath());
}

void UserSettings::saveToFile(const String& path) {
    // Cleared first: a change made while the file is written queues its own
    // save. A failed write leaves the store modified, so that the next
    // deferred save tries again instead of the changes being lost.
    setModified(false);
    try {
        vorn::ArchiveXml archive(path, Archive::Save);
        archive.setPrettyPrint(true);
        serialize(archive);
        archive.finish();
    } catch (...) {  // rethrown, still marked modified
        setModified(true);
        throw;
    }
}

uint32_t UserSettings::stateColour(int code) const { return colours().stateColour(code); }
uint32_t UserSettings::stateTextColour(int code) const { return colours().stateTextColour(code); }

void UserSettings::serializeTables(Archive& archive) {
    {
        ArchiveElement colours(archive, L"colours");
        if (colours) m_colours->serialize(archive);
    }
    ArchiveElement gradients(archive, L"gradients");
    if (gradients) m_gradients->serialize(archive);
}

void UserSettings::serializeColourScheme(Archive& archive) {
    ArchiveElement root(archive, L"user_colours");
    if (root) serializeTables(archive);
}

void UserSettings::saveColourScheme(const String& path) {
    vorn::ArchiveXml archive(path, Archive::Save);
    archive.setPrettyPrint(true);
    serializeColourScheme(archive);
    archive.finish();
}

void UserSettings::loadColourScheme(const String& path) {
    {
        vorn::ArchiveXml archive(path, Archive::Load);
        serializeColourScheme(archive);
    }
    broadcastChange();
}

void UserSettings::serialize(Archive& archive) {
    const bool loading = archive.isLoading();
    {
        ArchivePass pass;
        ArchiveElement root(archive, L"user_settings");
        if (root) {
            serializeValues(archive);
            serializeFrame(archive);
            serializeOptions(archive);
            serializeTables(archive);
            serializeFolders(archive);
            serializeScript(archive);
            if (loading) vorn::migrateLegacyPortSettings(archive, *this);
        }
    }
    if (loading) {
        applyPortFlags();
        broadcastChange();
    }
    // Keyed values written while loading (the port migration) reach the
    // file at once.
    if (!m_deferLoadSave) saveIfModified();
}

void UserSettings::serializeFrame(Archive& archive) {
    {
        ArchiveElement frame(archive, L"frame");
        if (frame) {
            sizeElement(archive, frameWidth, frameHeight);
            {
                ArchiveElement pos(archive, L"pos");
                if (pos) {
                    vorn::archiveIntAttribute(archive, L"x", frameX);
                    vorn::archiveIntAttribute(archive, L"y", frameY);
                }
            }
            vorn::archiveBoolAttribute(archive, L"maximized", frameMaximized);
            vorn::archiveIntAttribute(archive, L"display_index", displayIndex);
        }
    }
    ArchiveElement controller(archive, L"controller");
    if (!controller) return;
    vorn::archiveBoolAttribute(archive, L"auto_detect", controllerAutoDetect);
    vorn::archiveBoolAttribute(archive, L"remove_conflicts", controllerRemoveConflicts);
}

void UserSettings::serializeOptions(Archive& archive) {
    using vorn::archiveBoolAttribute;
    using vorn::archiveStringAttribute;
    ArchiveElement options(archive, L"options");
    if (!options) return;
    archiveBoolAttribute(archive, L"safety_warning", safetyWarning);
    archiveBoolAttribute(archive, L"enable_grid_trails", enableGridTrails);
    archiveBoolAttribute(archive, L"enable_link_selection", enableLinkSelection);
    archiveBoolAttribute(archive, L"text_contrast_auto", textContrastAuto);
    enumAttribute(archive, L"grid_colour_mode", gridColourMode);
    vorn::archiveDoubleAttribute(archive, L"grid_selection_opacity", gridSelectionOpacity);
    archiveBoolAttribute(archive, L"balloon_tips_enabled", balloonTipsEnabled);
    archiveBoolAttribute(archive, L"logging_export_stf", loggingExportStf);
    archiveBoolAttribute(archive, L"logging_open_in_logger", loggingOpenInLogger);
    archiveStringAttribute(archive, L"logging_open_in_app", loggingOpenInApp);
    archiveBoolAttribute(archive, L"log_wizard_open_in_marv", logWizardOpenInViewer);
    archiveBoolAttribute(archive, L"log_wizard_open_in_log_playback", logWizardOpenInPlayback);
    archiveStringAttribute(archive, L"log_wizard_open_in_app", logWizardOpenInApp);
    archiveBoolAttribute(archive, L"log_wizard_auto_filename", logWizardAutoFilename);
    archiveBoolAttribute(archive, L"show_start_page", showStartPage);
    archiveBoolAttribute(archive, L"open_last_file_at_startup", openLastFileAtStartup);
    archiveBoolAttribute(archive, L"auto_store_warning", autoStoreWarning);
    archiveBoolAttribute(archive, L"lazy_tab_loading", lazyTabLoading);
    archiveBoolAttribute(archive, L"allow_tab_unloading", allowTabUnloading);
    archiveBoolAttribute(archive, L"match_calname_and_filename", matchCalNameAndFileName);
    {
        vorncom::EcuInstallHandler& handler = vorncom::EcuInstallHandler::instance();
        bool absolute = handler.installAbsolutePath();
        if (archiveBoolAttribute(archive, L"vyn_install_absolute_path", absolute) && archive.isLoading())
            handler.setInstallAbsolutePath(absolute);
    }
    enumAttribute(archive, L"percentage_change_mode", percentageChangeMode);
    enumAttribute(archive, L"canid_style", canIdStyle);
    archiveBoolAttribute(archive, L"keymode_enabled", keyModeEnabled);
    archiveBoolAttribute(archive, L"suppress_status_popup", suppressStatusPopup);
    archiveBoolAttribute(archive, L"show_status_in_default_workspace", showStatusInDefaultWorkspace);
    enumAttribute(archive, L"tabs_save_mode2", tabsSaveMode);

    serializePassword(archive);

    unsigned fps = static_cast<unsigned>(std::max(0, uiFramesPerSecond()));
    if (vorn::archiveUnsignedAttribute(archive, L"ui_fps", fps) && archive.isLoading() && fps != 0) {
        m_uiFps = static_cast<int>(std::min(fps, kStoreMaxUiFps));
        if (g_hooks.setAnimationRate) g_hooks.setAnimationRate(m_uiFps);
    }
    unsigned frames = autoHideFrames;
    if (vorn::archiveUnsignedAttribute(archive, L"autohide_frames", frames) && archive.isLoading())
        autoHideFrames = std::min(frames, kStoreMaxAutoHideFrames);
    enumAttribute(archive, L"object_select_sort", objectSelectSort);
    archiveBoolAttribute(archive, L"object_select_group", objectSelectGroup);
    {
        ArchiveElement objectSelect(archive, L"object_select");
        if (objectSelect) {
            sizeElement(archive, objectSelectWidth, objectSelectHeight);
            archiveBoolAttribute(archive, L"show_categories", objectSelectShowCategories);
            vorn::archiveIntAttribute(archive, L"categories_width", objectSelectCategoriesWidth);
        }
    }
    archiveBoolAttribute(archive, L"loading_overlay_enabled", loadingOverlayEnabled);
    enumAttribute(archive, L"range_mode", rangeMode);
    enumAttribute(archive, L"auto_size_grids", autoSizeGrids);
    enumAttribute(archive, L"auto_size_param_lists", autoSizeParamLists);
    enumAttribute(archive, L"auto_stretch_grid_axes", autoStretchGridAxes);
    archiveBoolAttribute(archive, L"aero_flicker_workaround", aeroFlickerWorkaround);
    archiveBoolAttribute(archive, L"display_modified_bold", displayModifiedBold);
    archiveBoolAttribute(archive, L"install_vyn_manual_default", installVynManualDefault);
    archiveBoolAttribute(archive, L"isp_reinstall_vyn", ispReinstallVyn);
    archiveStringAttribute(archive, L"telcom_vyn_name", telcomVynName);
    archiveStringAttribute(archive, L"telcom_vyn_version", telcomVynVersion);
    enumAttribute(archive, L"ethernet_toaster_mode", ethernetToasterMode);
    archiveBoolAttribute(archive, L"check_original_vyn_updates", checkOriginalVynUpdates);
    archiveBoolAttribute(archive, L"enable_ask_ecu_store_changes", enableAskEcuStoreChanges);
}

String UserSettings::passwordKey() const {
    const String key = value(String(kPasswordKeySetting), Variant(String(kDefaultPasswordKey))).toString();
    return key.empty() ? String(kDefaultPasswordKey) : key;
}

namespace {

// A keyed check value of the password, stored beside it: the enciphered
// bytes carry no check of their own, so a file read with another key would
// otherwise give a password of garbage now and then, which a save would
// then write over the real one.
String passwordCheck(const std::string& key, const String& password) {
    std::vector<unsigned char> text;
    vorn::toUtf8Bytes(String("default password:") + password, text);
    uint8_t digest[vorn::kSha256Size];
    vorn::hmacSha256(key.data(), key.size(), text.data(), text.size(), digest);
    String hex;
    for (int i = 0; i < 8; ++i) hex += String::Format("%02x", digest[i]);
    return hex;
}

// Without a check value (a file written before there was one) a password is
// taken only when it reads as text.
bool readsAsText(const String& password) {
    for (wxUniChar c : password)
        if (c.GetValue() < 0x20 || c.GetValue() == 0x7F || c.GetValue() == 0xFFFD) return false;
    return true;
}

}  // namespace

void UserSettings::serializePassword(Archive& archive) {
    ArchiveElement element(archive, L"default_password");
    if (!element) return;
    vorn::Blowfish cipher;
    const std::string key = passwordKey().utf8_string();
    const uint8_t zeroVector[8] = {};
    cipher.setKey(key.data(), key.size(), zeroVector);

    std::vector<unsigned int> items;
    if (!archive.isLoading()) {
        std::vector<uint8_t> bytes;
        String check;
        if (!defaultPassword.empty()) {
            cipher.encryptSalted(defaultPassword, bytes);
            check = passwordCheck(key, defaultPassword);
        } else {
            bytes = m_unreadablePassword;
            check = m_unreadableCheck;
        }
        items.assign(bytes.begin(), bytes.end());
        Archive::serializeList(archive, items);
        if (!check.empty()) vorn::archiveStringAttribute(archive, L"check", check);
        return;
    }
    Archive::serializeList(archive, items);
    String check;
    vorn::archiveStringAttribute(archive, L"check", check);
    m_unreadablePassword.clear();
    m_unreadableCheck = String();
    defaultPassword = String();
    if (items.empty()) return;
    const bool bytesFit = std::all_of(items.begin(), items.end(), [](unsigned int b) { return b <= 0xFF; });
    std::vector<uint8_t> bytes(items.begin(), items.end());
    if (bytesFit && bytes.size() % vorn::Blowfish::kBlockSize == 0) cipher.decryptSalted(bytes, defaultPassword);
    const bool trusted = check.empty() ? readsAsText(defaultPassword) : passwordCheck(key, defaultPassword) == check;
    if (defaultPassword.empty() || !trusted) {
        // Another key, or damaged: kept as read, so that saving keeps it.
        defaultPassword = String();
        if (bytesFit) {
            m_unreadablePassword = std::move(bytes);
            m_unreadableCheck = check;
        }
        vorn::logging::warning(String("User settings: the default ECU password cannot be read and is left unset"));
    }
}

const std::vector<UserSettings::FolderEntry>& UserSettings::folderTable() {
    static const std::vector<FolderEntry> table = {
        {L"base_cal", &UserSettings::baseCal},
        {L"base_profile", &UserSettings::baseProfile},
        {L"base_tabs", &UserSettings::baseTabs},
        {L"base_aspects", &UserSettings::baseAspects},
        {L"last_vyn", &UserSettings::lastVyn},
        {L"last_cal", &UserSettings::lastCal},
        {L"last_aspect", &UserSettings::lastAspect},
        {L"last_lsf", &UserSettings::lastLsf},
        {L"last_cts", &UserSettings::lastCts},
        {L"last_dbc", &UserSettings::lastDbc},
        {L"last_sts", &UserSettings::lastSts},
        {L"last_fin", &UserSettings::lastFin},
        {L"last_coprobin", &UserSettings::lastCoprobin},
        {L"last_log", &UserSettings::lastLog},
        {L"last_tabs", &UserSettings::lastTabs},
        {L"last_profile", &UserSettings::lastProfile},
        {L"last_settings", &UserSettings::lastSettings},
        {L"last_export", &UserSettings::lastExport},
        {L"last_raw_log", &UserSettings::lastRawLog},
        {L"last_comms_trace_folder", &UserSettings::lastCommsTraceFolder},
        {L"last_icons_folder", &UserSettings::lastIconsFolder},
        {L"last_package_folder", &UserSettings::lastPackageFolder},
        {L"last_conv_folder", &UserSettings::lastConvFolder},
        {L"last_engine_history_log_folder", &UserSettings::lastEngineHistoryLogFolder},
        {L"last_a2l_folder", &UserSettings::lastA2lFolder},
    };
    return table;
}

void UserSettings::serializeFolders(Archive& archive) {
    ArchiveElement folders(archive, L"folders");
    if (!folders) return;
    for (const FolderEntry& entry : folderTable()) {
        String& member = this->*entry.member;
        if (!archive.isLoading() && member.empty()) continue;
        ArchiveElement child(archive, entry.key);
        if (child) vorn::archiveStringAttribute(archive, L"path", member);
    }
}

void UserSettings::serializeScript(Archive& archive) {
    ArchiveElement script(archive, L"script");
    if (!script) return;
    String text;
    if (!archive.isLoading()) {
        for (const String& folder : scriptIncludes) {
            if (!text.empty()) text += L";";
            text += folder;
        }
    }
    if (vorn::archiveStringAttribute(archive, L"include", text) && archive.isLoading()) {
        vorn::StringList parts;
        String::split(parts, text, L';', false);
        scriptIncludes.assign(parts.begin(), parts.end());
    }
}

// ---- last folders --------------------------------------------------------------

namespace {

struct KeyedFolder {
    const wchar_t* key;
    const char* defaultName;
};
constexpr KeyedFolder kKeyedFolders[] = {
    {L"wizards", "Wizards"},
    {L"working_layouts", "Working Layouts"},
    {L"sim", "Simulator"},
    {L"edx", "ECU Definition Extensions"},
};

const KeyedFolder* findKeyedFolder(const String& key) {
    for (const KeyedFolder& entry : kKeyedFolders)
        if (key == String(entry.key)) return &entry;
    return nullptr;
}

}  // namespace

String UserSettings::keyedFolder(const String& name, const String& defaultName) {
    const String stored = value(String("folders/") + name, Variant(String())).toString().trimmed();
    if (!stored.empty() && vorn::directoryExists(stored)) return stored;
    return documentsFolder(defaultName);
}

String UserSettings::getLastFolder(const String& key) {
    if (key == String("vyn")) return lastVyn;
    if (key == String("ehl")) return lastEngineHistoryLogFolder;
    if (key == String("a2l")) return lastA2lFolder;
    if (key == String("conv")) return lastConvFolder;
    if (key == String("aspect")) return lastAspectFolder();
    if (const KeyedFolder* entry = findKeyedFolder(key))
        return keyedFolder(key, vorn::tr(entry->defaultName));
    throw vorn::Exception(String("UserSettings::getLastFolder: unhandled key"));
}

void UserSettings::setLastFolder(const String& key, const String& folder) {
    String* member = nullptr;
    if (key == String("vyn"))
        member = &lastVyn;
    else if (key == String("ehl"))
        member = &lastEngineHistoryLogFolder;
    else if (key == String("a2l"))
        member = &lastA2lFolder;
    else if (key == String("conv"))
        member = &lastConvFolder;
    else if (key == String("aspect"))
        member = &lastAspect;
    if (member) {
        if (*member == folder) return;
        *member = folder;
        markModified();
        return;
    }
    if (findKeyedFolder(key)) {
        // Marks the store itself when the value changes.
        setValue(String("folders/") + key, Variant(folder));
        return;
    }
    throw vorn::Exception(String("UserSettings::setLastFolder: unhandled key"));
}

// ---- base folders ----------------------------------------------------------------

String UserSettings::fillFolder(String& member, const String& fallback, const char* documentsName, bool mark) {
    if (!member.empty()) return member;
    member = !fallback.empty() ? fallback : documentsFolder(String(documentsName));
    if (mark) markModified();
    return member;
}

String UserSettings::baseCalibrationFolder() { return fillFolder(baseCal, lastCal, "Calibrations", true); }
String UserSettings::baseProfileFolder() { return fillFolder(baseProfile, lastProfile, "Profiles", true); }
String UserSettings::baseLayoutsFolder() { return fillFolder(baseTabs, lastTabs, "Layouts", true); }
String UserSettings::baseAspectsFolder() { return fillFolder(baseAspects, lastAspect, "Aspects", true); }

String UserSettings::lastAspectFolder() {
    if (lastAspect.empty()) {
        lastAspect = baseAspectsFolder();
        markModified();
    }
    return lastAspect;
}

String UserSettings::dbcFolder() {
    if (lastDbc.empty()) lastDbc = lastCts;
    if (lastDbc.empty() || !vorn::directoryExists(lastDbc)) lastDbc = documentsFolder(String(kTelemetrySetupsFolder));
    return lastDbc;
}

String UserSettings::lastLogFolder() { return fillFolder(lastLog, String(), "Logs", false); }

void UserSettings::ensureUserFolders() {
    if (lastCal.empty()) lastCal = baseCalibrationFolder();
    baseAspectsFolder();
    lastAspectFolder();
    if (lastTabs.empty()) lastTabs = baseLayoutsFolder();
    dbcFolder();
    getLastFolder(String("wizards"));
    getLastFolder(String("working_layouts"));
    if (lastCts.empty()) lastCts = documentsFolder(String(kTelemetrySetupsFolder));
    if (lastSts.empty()) lastSts = documentsFolder(String(kTelemetrySetupsFolder));
    if (lastLsf.empty()) lastLsf = documentsFolder(String("Logging Setups"));
    if (lastLog.empty()) lastLog = documentsFolder(String("Logs"));
}

// ---- keyed accessors -----------------------------------------------------------------

bool UserSettings::workingLayoutPerVersion() const {
    const Variant stored = value(String("working_layout_per_version"));
    if (stored.type() != Variant::Empty && stored.type() != Variant::Null) return stored.toBool();
    const String path = vorn::joinPath(vorn::appFolder(3, true), String("working_layout_per_version.txt"));
    if (!vorn::fileExists(path)) return true;
    bool ok = false;
    const bool fromFile = vorn::toBool(vorn::readTextFileUtf8(path), &ok);
    return ok ? fromFile : true;
}

void UserSettings::setWorkingLayoutPerVersion(bool on) { setValue(String("working_layout_per_version"), Variant(on)); }

String UserSettings::workingLayoutsFolder() { return getLastFolder(String("working_layouts")); }

bool UserSettings::defaultShowTitle() const { return value(String("font/default_show_title"), Variant(true)).toBool(); }
void UserSettings::setDefaultShowTitle(bool on) { setValue(String("font/default_show_title"), Variant(on)); }
bool UserSettings::defaultShowBorder() const {
    return value(String("font/default_show_border"), Variant(true)).toBool();
}
void UserSettings::setDefaultShowBorder(bool on) { setValue(String("font/default_show_border"), Variant(on)); }

double UserSettings::minFontPointSize() const { return value(String("font/min_pt_size"), Variant(0.0)).toDouble(); }

void UserSettings::setMinFontPointSize(double size) {
    if (std::isnan(size))
        remove(String("font/min_pt_size"));
    else
        setValue(String("font/min_pt_size"), Variant(size));
    broadcastChange();
}

double UserSettings::applyMinFontSize(double size) const {
    const double minimum = minFontPointSize();
    if (std::isnan(minimum)) return size;
    return std::max(size, minimum);
}

bool UserSettings::canHexIds() const { return value(String("Preferences/Can/HexIDs"), Variant(true)).toBool(); }

void UserSettings::setCanHexIds(bool on) {
    // Storing the default over an absent key is no change the windows see.
    const bool changed = on != canHexIds();
    setValue(String("Preferences/Can/HexIDs"), Variant(on));
    if (changed) broadcastChange();
}

void UserSettings::storeDetectedBaud(int portKind, std::optional<uint32_t> baud) {
    if (baud) {
        const String key = vorn::portBaudKey(portKind);
        if (!key.empty()) {
            setValue(key, Variant(*baud));
            markModified();
        }
    }
    saveIfModified();
}

void UserSettings::applyPortFlags() { vorn::applyPortFlags(*this); }
