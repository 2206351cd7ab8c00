#pragma once
// The user settings of the graph tests, made once with HOME in a
// temporary folder so that no test reads or writes the real user's files.

#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

namespace graphs_test {

inline UserSettings& testUserSettings() {
    static vorn::testing_support::TempFolder home("graphs-home");
    static vorn::testing_support::ScopedEnvironment environment;
    static UserSettings& user = [] () -> UserSettings& {
        environment.set("HOME", home.path().string());
        environment.unset("XDG_CONFIG_HOME");
        return appSettings().user;
    }();
    return user;
}

}  // namespace graphs_test
