/*
 * Sends the settings store's outgoing work into the GUI. installSettingsServices hands the store
 * three functions: one queues a deferred call, one tells the windows of a change, one finds the
 * settings object held here. Both kinds of notice are posted rather than run in the caller's
 * stack.
 */
#include "framework/gui/shell/AppSettings.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/shell/App.h"

#include <wx/window.h>

#include <atomic>

namespace vorn::gui::wx {

wxDEFINE_EVENT(VORN_EVT_SETTINGS_CHANGED, SettingsChangedEvent);

namespace {

// A function-local static is built on the first call, so start-up order between source files does
// not matter.
GuardedPtr<Settings>& appSettingsPointer() {
    static GuardedPtr<Settings> settings;
    return settings;
}

void appCallAfter(const Signal<>& signal) {
    // The cast gives null both without an application and for another application class; either
    // way the call is posted below.
    if (auto* app = dynamic_cast<App*>(wxTheApp)) {
        app->callAfter(signal);
        return;
    }
    // The delegate captures a proxy, not the reference, which may no longer be valid when it runs.
    postDelegate([proxy = SignalProxy<>(signal)] { proxy(); });
}

ISettings* appSettingsAccessor() { return appSettingsObject(); }

// Children first, in the toolkit's order; the window itself last.
void visit(wxWindow* window, SettingsChangedEvent& event) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->GetChildren().empty()) {
            visit(child, event);
        } else {
            event.SetEventObject(child);
            child->GetEventHandler()->ProcessEvent(event);
        }
    }
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

Settings* appSettingsObject() { return appSettingsPointer().get(); }

void setAppSettings(Settings* settings) { appSettingsPointer() = settings; }

void installSettingsServices() {
    setDeferredCallHandler(&appCallAfter);
    setSettingsChangedBroadcast(&SettingsChangedEvent::broadcastDeferred);
    setAppSettingsAccessor(&appSettingsAccessor);
}

SettingsChangedEvent::SettingsChangedEvent() : wxEvent(0, VORN_EVT_SETTINGS_CHANGED) {}

void SettingsChangedEvent::broadcast(wxWindow* root) {
    if (!root) return;
    SettingsChangedEvent event;
    visit(root, event);
}

void SettingsChangedEvent::broadcastDeferred() {
    postDelegate([] {
        // Tested when the delegate runs, since the application may have gone since it was posted.
        if (wxTheApp) broadcast(static_cast<wxApp*>(wxTheApp)->GetTopWindow());
    });
}

}  // namespace vorn::gui::wx
