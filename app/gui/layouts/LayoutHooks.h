#pragma once
// What the layout windows need of the application core above them, lent at
// start-up: whether an automated help-generation run is going on, the path
// of the layout the main frame has loaded, and the update check. Every hook
// may stay unset: then no run, no layout loaded, no check.

#include "framework/core/String.h"

namespace vorn::layouts {

struct LayoutHooks {
    bool (*isHelpGenerationRun)() = nullptr;
    String (*activeLayoutPath)() = nullptr;
    void (*checkForUpdates)() = nullptr;
};
void setLayoutHooks(const LayoutHooks& hooks);
const LayoutHooks& layoutHooks();

bool isHelpGenerationRun();
String activeLayoutPath();

}  // namespace vorn::layouts
