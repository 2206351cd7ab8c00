/*
 * Points the program-wide settings at files in one test's folder, and clears those paths again at
 * the end.
 */
#include "app/testsupport/frame/FrameTestSettings.h"

#include "app/base/settings/AppSettings.h"
#include "app/core/StartUpHooks.h"
#include "framework/core/FsPath.h"
#include "framework/core/String.h"
#include "framework/gui/shell/AppSettings.h"

FrameTestSettings::FrameTestSettings(const vorn::testing_support::TempFolder& folder) {
    // The initializer of a local static runs on the first construction only, so later tests skip
    // the load.
    static const bool loaded = [] {
        loadStartUpResources();
        return true;
    }();
    (void)loaded;
    vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
    m_settings = std::make_unique<vorn::Settings>();
    vorn::gui::wx::setAppSettings(m_settings.get());
    appSettings().recentCalibrations.filePath = vorn::fromNativePath(folder.file("recent_files.xml"));
    appSettings().recentCalibrations.lastFile = vorn::String();
    appSettings().user.openLastFileAtStartup = false;
}

FrameTestSettings::~FrameTestSettings() {
    appSettings().recentCalibrations.filePath = vorn::String();
    appSettings().recentCalibrations.lastFile = vorn::String();
    // The application holds a plain pointer to m_settings, so it is withdrawn here, before the
    // member is freed after this body.
    vorn::gui::wx::setAppSettings(nullptr);
    // The folder goes with the test.
    vorn::Settings::setDefaultPath(vorn::String());
}
