#pragma once
// What the GUI layer lends the settings store: the application's settings
// object behind the settings accessor, the call-after queue of the
// application object for the store's once-per-burst save, and the
// settings-changed event that windows receive after settings changed.

#include "framework/core/Settings.h"

#include <wx/event.h>

class wxWindow;

namespace vorn::gui::wx {

// The application's settings object, or null before one is set.
Settings* appSettingsObject();
// Not owned; the application keeps it for the whole run.
void setAppSettings(Settings* settings);

// Routes the store's deferred calls through App::callAfter (when the running
// application is a vorn::gui::wx::App), its settings-changed broadcast to
// the windows, and the settings accessor to appSettingsObject. Called once
// by the application's start-up.
void installSettingsServices();

// Sent to every window of the top window's tree after settings changed.
class SettingsChangedEvent : public wxEvent {
public:
    SettingsChangedEvent();
    wxEvent* Clone() const override { return new SettingsChangedEvent(*this); }

    // Later, on the GUI thread: the event goes to every window below the
    // application's top window, children before their parent.
    static void broadcastDeferred();
    // The same at once, below root.
    static void broadcast(wxWindow* root);
};

wxDECLARE_EVENT(VORN_EVT_SETTINGS_CHANGED, SettingsChangedEvent);

}  // namespace vorn::gui::wx
