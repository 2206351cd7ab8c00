#pragma once
// Options objects as a client passes them: a map of named values, and the
// target window named by its name or its window id.

#include "app/gui/automation/ComOptionsMap.h"
#include "app/gui/automation/tests/LateBound.h"

#include <wx/window.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace vorn::automation::testing {

inline com::AutomationValue options(std::initializer_list<std::pair<const char*, com::AutomationValue>> properties) {
    auto* map = new ComOptionsMap;
    for (const auto& [name, value] : properties) map->SetProperty(String(name), value);
    return com::AutomationValue::adoptObject(map);
}

inline com::AutomationValue named(const char* window,
                                  std::initializer_list<std::pair<const char*, com::AutomationValue>> more = {}) {
    auto* map = new ComOptionsMap;
    map->SetProperty(String("name"), text(window));
    for (const auto& [name, value] : more) map->SetProperty(String(name), value);
    return com::AutomationValue::adoptObject(map);
}

// "id" is the window id in decimal, as a client that listed the windows
// has it.
inline com::AutomationValue byId(const wxWindow* window) {
    return options({{"id", text(std::to_string(window->GetId()).c_str())}});
}

}  // namespace vorn::automation::testing
