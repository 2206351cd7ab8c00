#include "framework/gui/shell/Frame.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/DialogRules.h"

#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/weakref.h>
#include <wx/toplevel.h>

#include <algorithm>

namespace vorn::gui::wx {

namespace {

struct FocusAtMap {
    wxWeakRef<wxTopLevelWindow> window;
    gulong handler = 0;
};

gboolean presentAtMap(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* pending = static_cast<FocusAtMap*>(data);
    wxTopLevelWindow* window = pending->window.get();
    g_signal_handler_disconnect(widget, pending->handler);  // frees pending
    if (window && window->IsShown() && !window->IsActive()) window->Raise();
    return FALSE;
}

}  // namespace

void showWithFocus(wxTopLevelWindow* window) {
    if (!window) return;
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (widget && !gtk_widget_get_mapped(widget)) {
        auto* pending = new FocusAtMap{window, 0};
        pending->handler = g_signal_connect_data(
            widget, "map-event", G_CALLBACK(presentAtMap), pending,
            [](gpointer data, GClosure*) { delete static_cast<FocusAtMap*>(data); }, GConnectFlags(0));
    }
    window->Show();
    window->Raise();
}

Frame::Frame(wxWindow* parent, const wxString& title, long style, wxWindowID id)
    : wxFrame(parent, id, title, wxDefaultPosition, wxDefaultSize, style, "frame") {
    setUp();
}

Frame::Frame(wxWindow* parent, const wxString& title, long style, const wxString& name, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, style, name) {
    setUp();
}

Frame::Frame(wxWindow* parent, const wxString& title, const wxString& name, const wxPoint& position,
             const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, position, size,
              wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE, name) {
    setUp();
}

void Frame::setUp() {
    // The dialogs the program's windows open keep the dialogs' rules,
    // whichever class builds them.
    installDialogRules();
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
    m_normalRect.attach(this);
    m_closeRetry.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onCloseRetry(); }, m_closeRetry.GetId());
}

namespace {
constexpr int kCloseRetryMs = 50;
constexpr int kCloseRetriesAtMost = 100;  // 5 s for a dialog kept after its loop
}  // namespace

bool Frame::putOffCloseWhileModal(bool force) {
    std::vector<wxDialog*> running;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) running.push_back(dialog);
    if (running.empty() && !m_closeRetry.IsRunning()) return false;
    for (wxDialog* dialog : running) {
        m_cancelledDialogs.emplace_back(dialog);
        dialog->EndModal(wxID_CANCEL);
    }
    m_forceClose = m_forceClose || force;
    if (!m_closeRetry.IsRunning()) {
        m_closeRetries = 0;
        m_closeRetry.Start(kCloseRetryMs);
    }
    return true;
}

void Frame::onCloseRetry() {
    const bool waiting = std::any_of(m_cancelledDialogs.begin(), m_cancelledDialogs.end(),
                                     [](const wxWeakRef<wxDialog>& d) { return d.get() != nullptr; });
    if (waiting && ++m_closeRetries < kCloseRetriesAtMost) return;
    m_closeRetry.Stop();
    m_cancelledDialogs.clear();
    const bool force = m_forceClose;
    m_forceClose = false;
    Close(force);
}

String Frame::geometrySettingKey() const {
    if (m_settingsKey.empty())
        throw InternalException("geometrySettingKey: Must set a default via setSettingsKey first");
    return String(m_settingsKey + "/geometry");
}

std::shared_ptr<SettingsProperty> Frame::geometrySetting(const String& key) {
    return GeometrySetting(key.empty() ? geometrySettingKey() : key, this);
}

}  // namespace vorn::gui::wx
