#pragma once
// The settings of one main-frame test: the start-up resources loaded once
// for the program, the user settings and the recent files in the test's
// folder, and no file of an earlier test opened at start-up. Undone when it
// goes, which is after the test's frame.

#include "app/base/settings/AppSettings.h"
#include "app/core/StartUpHooks.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/testsupport/TempFolder.h"

#include <memory>

class FrameTestSettings {
public:
    explicit FrameTestSettings(const vorn::testing_support::TempFolder& folder);
    ~FrameTestSettings();
    FrameTestSettings(const FrameTestSettings&) = delete;
    FrameTestSettings& operator=(const FrameTestSettings&) = delete;

    vorn::Settings& settings() { return *m_settings; }

private:
    std::unique_ptr<vorn::Settings> m_settings;
};
