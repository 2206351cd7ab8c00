#pragma once
// Whether the X server's map of a top-level window has reached the toolkit.
// The toolkit reports a shown window as shown at once, but the map event
// comes from the server later (the application undoes the show the toolkit
// then takes a hidden window for). A test that must know the map has come
// waits for this. Watch from before the event loop first runs after the
// Show(), or the event may be missed.
// Test programs that link GTK only.

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace vorn::testing_support {

class TopLevelMapWatch {
public:
    explicit TopLevelMapWatch(wxTopLevelWindow* window)
        : m_window(window),
          m_widget(window->GetHandle()),
          m_handler(g_signal_connect(m_widget, "map-event", G_CALLBACK(&TopLevelMapWatch::onMap), this)) {}
    ~TopLevelMapWatch() {
        if (GTK_IS_WIDGET(m_widget) && g_signal_handler_is_connected(m_widget, m_handler))
            g_signal_handler_disconnect(m_widget, m_handler);
    }
    TopLevelMapWatch(const TopLevelMapWatch&) = delete;
    TopLevelMapWatch& operator=(const TopLevelMapWatch&) = delete;

    bool mapped() const { return m_mapped; }

    // Mapped, and where a window manager runs, framed by it: the toolkit
    // takes the frame's decorations off the window's client size once the
    // manager has told it of them. Until then the window's sizes are not the
    // ones it keeps, and for a moment as the manager maps it, it is a few
    // pixels wide: a caller waits for the size it asked for as well.
    bool framed(bool managed) const {
        return m_mapped && (!managed || m_window->GetSize() != m_window->GetClientSize());
    }

private:
    static gboolean onMap(GtkWidget*, GdkEvent*, TopLevelMapWatch* self) {
        self->m_mapped = true;
        return FALSE;
    }

    wxTopLevelWindow* m_window;
    GtkWidget* m_widget;
    gulong m_handler;
    bool m_mapped = false;
};

}  // namespace vorn::testing_support
