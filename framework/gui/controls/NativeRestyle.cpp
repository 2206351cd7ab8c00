/*
 * Hooks a callback to the style-updated signal of a window's native widget and, recursively, of
 * the widgets inside it. connectRestyled gives each connection its own heap copy of the callback,
 * which forgetCallback deletes when GTK drops that connection.
 */
#include "framework/gui/controls/NativeRestyle.h"

#include <wx/window.h>

#include <gtk/gtk.h>

namespace vorn::gui::wx {

namespace {

using Callback = std::function<void()>;

void restyled(GtkWidget*, gpointer data) { (*static_cast<Callback*>(data))(); }

void forgetCallback(gpointer data, GClosure*) { delete static_cast<Callback*>(data); }

// After GTK's own handler, so the widget has its new style.
void connectRestyled(GtkWidget* widget, const Callback& callback) {
    g_signal_connect_data(widget, "style-updated", G_CALLBACK(restyled), new Callback(callback), forgetCallback,
                          G_CONNECT_AFTER);
    if (!GTK_IS_CONTAINER(widget)) return;
    // Reaches internal children too, but just those present now; a child added later is not
    // connected.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { connectRestyled(child, *static_cast<const Callback*>(data)); },
        const_cast<Callback*>(&callback));
}

}  // namespace

void whenRestyled(wxWindow* window, std::function<void()> callback) {
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || !callback) return;
    connectRestyled(widget, callback);
}

}  // namespace vorn::gui::wx
