#pragma once
// Switches the running application's colour theme for one test and back to
// none when the test ends, so theme-dependent drawing can be checked under
// each mode without leaking the mode into later tests.

#include "framework/gui/shell/App.h"

#include <wx/app.h>

namespace vorn::testing_support {

class ColourThemeMode {
public:
    explicit ColourThemeMode(int mode) { app().setColourThemeMode(mode); }
    ~ColourThemeMode() { app().setColourThemeMode(vorn::gui::wx::App::NoColourTheme); }
    ColourThemeMode(const ColourThemeMode&) = delete;
    ColourThemeMode& operator=(const ColourThemeMode&) = delete;

private:
    static vorn::gui::wx::App& app() { return *static_cast<vorn::gui::wx::App*>(wxTheApp); }
};

}  // namespace vorn::testing_support
