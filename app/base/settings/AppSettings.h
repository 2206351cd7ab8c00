#pragma once
// The process-wide settings object: the machine-wide script include
// folders ("common_settings.xml"), the user settings store and the list of
// recently used calibrations ("recent_files.xml"). Built on the first call
// of appSettings() and destroyed at exit without writing anything.
//
// Start-up (the application, before the first window):
//   1. a vorn::Settings on themeSettingsPath(), applyThemeSetting on it
//      with the application's theme switch, then its saveIfModified;
//   2. setUserSettingsHooks (the dark flag among them), then appSettings();
//   3. appSettings().user.load() and appSettings().user.ensureUserFolders(),
//      each group catching and ignoring std::runtime_error.

#include "app/base/settings/UserSettings.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <vector>

namespace vorn {
class Archive;
class RecentFiles;
}  // namespace vorn

// A snapshot for the preferences dialog: both documents' XML text.
class SettingsMemento : public vorn::RCObject {
public:
    vorn::String common;
    vorn::String user;
};

class AppSettings {
public:
    AppSettings();
    ~AppSettings();
    AppSettings(const AppSettings&) = delete;
    AppSettings& operator=(const AppSettings&) = delete;

    std::vector<vorn::String> commonIncludes;
    UserSettings user;
    vorn::RecentFiles& recentCalibrations;

    // The recent list (when its file exists), the common file, the user
    // files.
    void loadAll();
    // The recent list when modified, the common file, the user file.
    void saveAll();

    static vorn::String commonSettingsPath();
    void loadCommonSettings();
    void saveCommonSettings();
    // Element "common_settings", element "script", attribute "include".
    void serializeCommon(vorn::Archive& archive);
    // The machine-wide include folders, then the user's.
    std::vector<vorn::String> scriptIncludeFolders() const;

    vorn::RCPtr<SettingsMemento> createMemento();
    // Reads both documents back with the main window frozen; the user part
    // ends with one settings-changed broadcast.
    void restoreMemento(const SettingsMemento& memento);
};

// The one object, built on the first call from any thread.
AppSettings& appSettings();

// "theme.xml" in the user's data folder.
vorn::String themeSettingsPath();
// Reads "theme/dark" (default true) from the theme file's store and hands it
// to applyDark, which the application sets to record the flag and colour
// the windows (the framework's applyDarkThemeColours). Returns the flag.
bool applyThemeSetting(vorn::Settings& theme, void (*applyDark)(bool dark));

// Splits at ";", dropping empty parts; joins with ";".
std::vector<vorn::String> splitIncludeFolders(const vorn::String& text);
vorn::String joinIncludeFolders(const std::vector<vorn::String>& folders);
