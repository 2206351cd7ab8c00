#pragma once
// Small helpers the layout windows share.

#include "framework/core/FromString.h"
#include "framework/core/String.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <map>

namespace vorn::layouts::detail {

// Freezes a window for the scope.
class FreezeScope {
public:
    explicit FreezeScope(wxWindow* window) : m_window(window) { m_window->Freeze(); }
    ~FreezeScope() {
        if (m_window->IsFrozen()) m_window->Thaw();
    }
    FreezeScope(const FreezeScope&) = delete;
    FreezeScope& operator=(const FreezeScope&) = delete;

private:
    wxWindow* m_window;
};

// A flag of a browser's state file; the fallback when absent or unreadable.
inline bool stateBool(const std::map<String, String>& values, const char* key, bool fallback) {
    const auto found = values.find(String(key));
    if (found == values.end()) return fallback;
    bool ok = false;
    const bool value = toBool(found->second, &ok);
    return ok ? value : fallback;
}

// Gives the window its help topic when the program's help table has it (a
// test program has none).
inline void assignHelpTopic(const char* topic, wxWindow* window) {
    if (!window) return;
    if (const HelpIdData* record = HelpIds::instance().find(topic)) AssignHelpId(*record, window);
}

inline String flagText(bool on) { return String(on ? "1" : "0"); }

// The package dialogs' window style: resizable, with a close box.
inline constexpr long kPackageDialogStyle = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER;

}  // namespace vorn::layouts::detail
