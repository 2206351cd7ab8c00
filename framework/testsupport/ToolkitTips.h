#pragma once
// Whether GTK shows a tooltip window of its own: the program draws its own
// tips, and the toolkit's must never show beside them.

#include <gtk/gtk.h>

#include <string>

namespace vorn::testing_support {

inline bool toolkitTipMapped() {
    bool mapped = false;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        auto* widget = static_cast<GtkWidget*>(w->data);
        if (gtk_widget_get_mapped(widget) && std::string(G_OBJECT_TYPE_NAME(widget)) == "GtkTooltipWindow")
            mapped = true;
    }
    g_list_free(windows);
    return mapped;
}

}  // namespace vorn::testing_support
