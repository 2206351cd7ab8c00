#pragma once
// Points the window library's settings at the program's user settings while
// it lives, and puts the remembered log folder back afterwards, so that a
// test of the log windows reads and writes what the program would.

#include "app/base/settings/AppSettings.h"
#include "framework/gui/shell/AppSettings.h"

namespace vorn::pclogtest {

struct UserSettingsScope {
    UserSettingsScope() : before(gui::wx::appSettingsObject()), lastLog(::appSettings().user.lastLog) {
        gui::wx::setAppSettings(&::appSettings().user);
    }
    ~UserSettingsScope() {
        ::appSettings().user.lastLog = lastLog;
        gui::wx::setAppSettings(before);
    }
    UserSettingsScope(const UserSettingsScope&) = delete;
    UserSettingsScope& operator=(const UserSettingsScope&) = delete;

    Settings* before;
    String lastLog;
};

}  // namespace vorn::pclogtest
