/*
 * Holds the application's settings in one object built on first use and moves them between memory
 * and XML files. There are three stores: recent calibrations, settings common to all users, and
 * the user's own. The same serialising code serves the files and the in-memory memento, from which
 * edits can be rolled back. Nothing is saved on destruction, so saveAll() has to be called before
 * the program ends.
 */
#include "app/base/settings/AppSettings.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"

#include <exception>

using vorn::Archive;
using vorn::ArchiveElement;
using vorn::String;

namespace {

String recentFilesPath() { return vorn::joinPath(vorn::appFolder(1, true), String("recent_files.xml")); }

// The first request throws if the list can't be read, but leaves the store registered, so asking
// again returns it empty. This runs while AppSettings is being constructed, where an escaping
// exception would leave the settings unbuilt.
vorn::RecentFiles& recentCalibrationList(UserSettings& user) {
    const String name("calibration");
    try {
        return user.recentFiles(name, recentFilesPath());
    } catch (const std::exception& e) {
        // An unreadable list starts empty; the store itself is still made.
        vorn::logging::warning(String("Recent calibrations: ") + vorn::exceptionText(e));
        return user.recentFiles(name, recentFilesPath());
    }
}

// The hook is optional; without one the theme counts as light.
bool darkThemeNow() {
    const UserSettingsHooks& hooks = userSettingsHooks();
    return hooks.isDarkTheme && hooks.isDarkTheme();
}

// Thaws the window in its destructor, so the freeze ends even if restoring throws.
class FrozenMainWindow {
public:
    FrozenMainWindow() {
        if (auto freeze = userSettingsHooks().freezeMainWindow) freeze(true);
    }
    ~FrozenMainWindow() {
        if (auto freeze = userSettingsHooks().freezeMainWindow) freeze(false);
    }
    FrozenMainWindow(const FrozenMainWindow&) = delete;
    FrozenMainWindow& operator=(const FrozenMainWindow&) = delete;
};

}  // namespace

std::vector<String> splitIncludeFolders(const String& text) {
    vorn::StringList parts;
    String::split(parts, text, L';', false);
    return std::vector<String>(parts.begin(), parts.end());
}

String joinIncludeFolders(const std::vector<String>& folders) {
    String text;
    for (const String& folder : folders) {
        if (!text.empty()) text += L";";
        text += folder;
    }
    return text;
}

// The recent list is taken from user, which must therefore be constructed first. The common script
// folder is the starting value until a settings file replaces it.
AppSettings::AppSettings()
    : commonIncludes(splitIncludeFolders(vorn::commonAppDataPath(String("script"), true))),
      user(darkThemeNow()),
      recentCalibrations(recentCalibrationList(user)) {}

AppSettings::~AppSettings() = default;

// The constructor asks the theme hook just once, so hooks have to be in place before the first
// call.
AppSettings& appSettings() {
    static AppSettings settings;
    return settings;
}

String AppSettings::commonSettingsPath() {
    return vorn::joinPath(vorn::appFolder(3, true), String("common_settings.xml"));
}

void AppSettings::loadAll() {
    const String recent = recentFilesPath();
    if (vorn::fileExists(recent)) recentCalibrations.loadFromFile(recent);
    loadCommonSettings();
    user.load();
}

void AppSettings::saveAll() {
    recentCalibrations.saveToFile(recentFilesPath());  // only when modified
    saveCommonSettings();
    user.save();
}

// A missing file is normal and keeps the values already held.
void AppSettings::loadCommonSettings() {
    const String path = commonSettingsPath();
    if (!vorn::fileExists(path)) return;
    vorn::ArchiveXml archive(path, Archive::Load);
    serializeCommon(archive);
}

void AppSettings::saveCommonSettings() {
    vorn::ArchiveXml archive(commonSettingsPath(), Archive::Save);
    serializeCommon(archive);
    archive.finish();
}

// Works in both directions. The text is filled before the attribute is visited: saving writes it,
// while loading replaces the folders only if the attribute was found. Folders "a" and "b" are
// stored as "a;b".
void AppSettings::serializeCommon(Archive& archive) {
    ArchiveElement root(archive, L"common_settings");
    if (!root) return;
    ArchiveElement script(archive, L"script");
    if (!script) return;
    String text = joinIncludeFolders(commonIncludes);
    if (vorn::archiveStringAttribute(archive, L"include", text) && archive.isLoading())
        commonIncludes = splitIncludeFolders(text);
}

// Common folders come before the user's own in the returned copy.
std::vector<String> AppSettings::scriptIncludeFolders() const {
    std::vector<String> folders = commonIncludes;
    folders.insert(folders.end(), user.scriptIncludes.begin(), user.scriptIncludes.end());
    return folders;
}

vorn::RCPtr<SettingsMemento> AppSettings::createMemento() {
    vorn::RCPtr<SettingsMemento> memento(new SettingsMemento);
    {
        vorn::ArchiveXml archive(Archive::Save);
        serializeCommon(archive);
        archive.toString(memento->common, false);
    }
    {
        vorn::ArchiveXml archive(Archive::Save);
        user.serialize(archive);
        archive.toString(memento->user, false);
    }
    return memento;
}

// The freeze is declared first and so released last, after both parts have been read back.
void AppSettings::restoreMemento(const SettingsMemento& memento) {
    FrozenMainWindow frozen;
    {
        vorn::ArchiveXml archive(Archive::Load);
        archive.fromString(memento.common);
        serializeCommon(archive);
    }
    vorn::ArchiveXml archive(Archive::Load);
    archive.fromString(memento.user);
    user.serialize(archive);
}

String themeSettingsPath() { return vorn::joinPath(vorn::appFolder(1, true), String("theme.xml")); }

// Dark is the default when no choice is stored. The callback may be null, in which case the choice
// is only returned.
bool applyThemeSetting(vorn::Settings& theme, void (*applyDark)(bool dark)) {
    const bool dark = theme.value(String("theme/dark"), vorn::Variant(true)).toBool();
    if (applyDark) applyDark(dark);
    return dark;
}
