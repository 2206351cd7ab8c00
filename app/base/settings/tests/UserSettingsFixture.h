/*
 * Points the environment and the default settings path at a temporary folder before each test, and
 * puts the hooks and the default path back after it. The constructor sets the environment first
 * because userFile() builds its path from the folders named there. Tests then write and read
 * settings files as raw text through the static helpers.
 */
#pragma once
// A fresh home for each test: HOME and the XDG folders point into a
// temporary folder, so the store's files and the documents tree are the
// test's own; the hooks count broadcasts.

#include "app/base/settings/UserSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/core/String.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace user_settings_test {

// Inline, so all sources that include this header share one counter.
inline int g_broadcasts = 0;
inline void countBroadcast() { ++g_broadcasts; }

class UserSettingsTest : public ::testing::Test {
protected:
    UserSettingsTest() {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
        m_env.set("XDG_DOCUMENTS_DIR", m_home.file("Documents"));
        vorn::Settings::setDefaultPath(userFile());
        g_broadcasts = 0;
        UserSettingsHooks hooks;
        hooks.broadcast = &countBroadcast;
        setUserSettingsHooks(hooks);
    }
    // This body runs before the members are destroyed, so the hooks and path are reset while the
    // redirected environment still stands.
    ~UserSettingsTest() override {
        setUserSettingsHooks(UserSettingsHooks());
        vorn::Settings::setDefaultPath(vorn::String());
    }

    static vorn::String userFile() { return vorn::joinPath(vorn::appFolder(1, true), vorn::String("user_settings.xml")); }
    static vorn::String machineFile() { return vorn::joinPath(vorn::appFolder(3, true), vorn::String("settings.xml")); }
    static std::string documents(const std::string& name) {
        return (std::filesystem::path(vorn::appFolder(4, false).utf8_string()) / name).string();
    }

    // The stream is a temporary, closed at the end of its statement, so the text is on disk on
    // return.
    static void write(const vorn::String& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path.utf8_string()).parent_path());
        std::ofstream(path.utf8_string(), std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string read(const vorn::String& path) {
        std::ifstream in(path.utf8_string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A settings file whose root holds the given elements.
    static std::string settingsXml(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<user_settings>" + body +
               "</user_settings>\n";
    }

    // Declared before m_env, so the folder outlives the environment that names it.
    vorn::testing_support::TempFolder m_home{"user-settings"};
    vorn::testing_support::ScopedEnvironment m_env;
};

}  // namespace user_settings_test
