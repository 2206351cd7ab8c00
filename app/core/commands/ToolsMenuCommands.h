#pragma once
// The Tools menu's commands with the Wizards and Configure ones: the
// channels' freeze, the coarse edit, the quick keys and the fuel map's
// units (through the current view), the observed ranges' reset, the Wizard
// Manager, the keyboard shortcuts, the preferences, units and linked
// controllers. GUI thread only.

#include <wx/window.h>
#include <wx/weakref.h>

class AppActions;
class AppMainFrame;
namespace vorn {
class ActionConfigDialog;
}

class ToolsMenuCommands {
public:
    explicit ToolsMenuCommands(AppMainFrame& frame) : m_frame(frame) {}
    ToolsMenuCommands(const ToolsMenuCommands&) = delete;
    ToolsMenuCommands& operator=(const ToolsMenuCommands&) = delete;

    void registerRows(AppActions& table);

    // Opens the Wizard Manager, or brings the open one forward.
    void manageWizards();
    // Opens the keyboard shortcut dialog, or brings the open one forward.
    void configureShortcuts();
    // The open keyboard shortcut dialog, or null.
    vorn::ActionConfigDialog* shortcutDialog() const;

private:
    AppMainFrame& m_frame;
    wxWeakRef<wxWindow> m_shortcutDialog;
};
