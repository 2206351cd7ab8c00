#pragma once
// Counts GTK's critical messages (a widget sized negative, a call on a
// widget in the wrong state) while a counter lives. GTK logs through GLib's
// structured log, which the handlers of g_log_set_handler never see, so the
// first counter of a test program installs a log writer for the process
// (GLib takes one writer only, once) that counts and then writes every
// message as GLib's default writer does. Test programs only.

#include <glib.h>

#include <atomic>
#include <cstring>

namespace vorn::testing_support {

namespace gtk_criticals_detail {

inline std::atomic<int>& seen() {
    static std::atomic<int> count{0};
    return count;
}

inline GLogWriterOutput countingWriter(GLogLevelFlags level, const GLogField* fields, gsize fieldCount,
                                       gpointer data) {
    if (level & G_LOG_LEVEL_CRITICAL)
        for (gsize i = 0; i < fieldCount; ++i)
            if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0 &&
                std::strcmp(static_cast<const char*>(fields[i].value), "Gtk") == 0)
                ++seen();
    return g_log_writer_default(level, fields, fieldCount, data);
}

inline void installWriter() {
    static const bool installed = [] {
        g_log_set_writer_func(countingWriter, nullptr, nullptr);
        return true;
    }();
    (void)installed;
}

}  // namespace gtk_criticals_detail

class GtkCriticalCount {
public:
    GtkCriticalCount() {
        gtk_criticals_detail::installWriter();
        m_start = gtk_criticals_detail::seen().load();
    }
    GtkCriticalCount(const GtkCriticalCount&) = delete;
    GtkCriticalCount& operator=(const GtkCriticalCount&) = delete;

    // The criticals GTK logged since the counter was made.
    int count() const { return gtk_criticals_detail::seen().load() - m_start; }

private:
    int m_start = 0;
};

}  // namespace vorn::testing_support
