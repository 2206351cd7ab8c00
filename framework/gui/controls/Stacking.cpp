#include "framework/gui/controls/Stacking.h"

#include <gtk/gtk.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <vector>

namespace vorn::gui::wx {

namespace {

// GtkFixed keeps its children in a list it owns and draws them in that
// order; the toolkit has no call to reorder it. Its private part has held
// only that list for all of GTK 3. The list is checked against the
// container's children before it is touched, so a toolkit laid out
// otherwise falls back to moving the window out and back.
struct FixedPrivateLayout {
    GList* children;
};

GList** fixedChildList(GtkWidget* container) {
    if (!container || !GTK_IS_FIXED(container)) return nullptr;
    auto* privateLayout = reinterpret_cast<FixedPrivateLayout*>(GTK_FIXED(container)->priv);
    if (!privateLayout) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    bool agrees = g_list_length(children) == g_list_length(privateLayout->children);
    for (GList *ours = privateLayout->children, *theirs = children; agrees && ours;
         ours = ours->next, theirs = theirs->next) {
        auto* child = static_cast<GtkFixedChild*>(ours->data);
        agrees = child && child->widget == theirs->data;
    }
    g_list_free(children);
    return agrees ? &privateLayout->children : nullptr;
}

// Moves the widget to the end of its container's drawing order and raises
// its native window, which is what the pointer's hit test follows. Nothing
// is removed from the container, so the keyboard focus, a mouse capture
// and the realised windows inside stay as they are.
bool raiseInContainer(wxWindow* window) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    GtkWidget* container = widget ? gtk_widget_get_parent(widget) : nullptr;
    GList** children = fixedChildList(container);
    if (!children) return false;
    for (GList* node = *children; node; node = node->next) {
        if (static_cast<GtkFixedChild*>(node->data)->widget != widget) continue;
        gpointer child = node->data;
        *children = g_list_delete_link(*children, node);
        *children = g_list_append(*children, child);
        if (gtk_widget_get_has_window(widget) && gtk_widget_get_realized(widget))
            gdk_window_raise(gtk_widget_get_window(widget));
        gtk_widget_queue_draw(container);
        return true;
    }
    return false;
}

// Without a container to reorder, the window is moved into a hidden holder
// and back, which appends it to its parent's children. The toolkit forgets
// the keyboard focus of a widget taken out of its window this way.
void restackByReparenting(wxWindow* window, wxWindow* parent) {
    wxWindowUpdateLocker freeze(parent);
    const wxRect rect = window->GetRect();
    const bool shown = window->IsShown();
    auto* holder = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0));
    holder->Hide();
    window->Reparent(holder);
    window->Reparent(parent);
    holder->Destroy();
    window->SetSize(rect);
    window->Show(shown);
}

bool holdsNativeWindow(GdkWindow* window) {
    if (gdk_window_has_native(window)) return true;
    for (GList* child = gdk_window_peek_children(window); child; child = child->next)
        if (holdsNativeWindow(static_cast<GdkWindow*>(child->data))) return true;
    return false;
}

// The children of the window's drawing window, bottom to top.
void keepLevelInOrder(GdkWindow* area) {
    std::vector<GdkWindow*> bottomUp;
    // The toolkit keeps the topmost child first.
    for (GList* child = gdk_window_peek_children(area); child; child = child->next)
        bottomUp.insert(bottomUp.begin(), static_cast<GdkWindow*>(child->data));
    bool aboveNative = false;
    for (GdkWindow* child : bottomUp) {
        if (gdk_window_get_window_type(child) != GDK_WINDOW_CHILD || gdk_window_is_input_only(child)) continue;
        if (aboveNative && !gdk_window_has_native(child))
            gdk_window_ensure_native(child);
        else if (!aboveNative && holdsNativeWindow(child))
            aboveNative = true;
    }
}

}  // namespace

void keepNativeWindowsInOrder(wxWindow* window) {
    for (wxWindow* w = window; w && !w->IsTopLevel() && w->GetParent(); w = w->GetParent())
        if (GdkWindow* area = w->GetParent()->GTKGetDrawingWindow()) keepLevelInOrder(area);
}

void restackOnTop(wxWindow* window) {
    wxWindow* parent = window ? window->GetParent() : nullptr;
    if (!parent || window->IsTopLevel()) {
        if (window) window->Raise();
        return;
    }
    wxWindowList& siblings = parent->GetChildren();
    if (siblings.empty() || siblings.GetLast()->GetData() != window) {
        if (raiseInContainer(window)) {
            siblings.DeleteObject(window);
            siblings.Append(window);
        } else {
            restackByReparenting(window, parent);
        }
    }
    keepNativeWindowsInOrder(window);
}

int stackingIndex(const wxWindow* window) {
    const wxWindow* parent = window ? window->GetParent() : nullptr;
    return parent ? parent->GetChildren().IndexOf(const_cast<wxWindow*>(window)) : -1;
}

void keepFromWindowManager(wxWindow* topLevel) {
    GtkWidget* widget = topLevel ? topLevel->GetHandle() : nullptr;
    if (!widget || !GTK_IS_WINDOW(widget)) return;
    if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_set_override_redirect(window, TRUE);
}

}  // namespace vorn::gui::wx
