#pragma once
// The toolkit of the layout bench's window rows, started once by the first
// of them with the framework's application object, which the program's main
// frame asks for. The layout-file rows run without it, so without a display.

#include "bench/BenchToolkit.h"
#include "framework/gui/shell/App.h"

#include <wx/app.h>

namespace layout_bench {

inline bool toolkitStarted() {
    static const bool started = [] {
        if (!bench::startToolkit(new vorn::gui::wx::App, "layout_bench", ": the toolkit did not start (no display?)"))
            return false;
        wxTheApp->CallOnInit();
        return true;
    }();
    return started;
}

// Removes the folders of the shortcut-file rows, if they ran; their main
// frame stays to the process's end.
void removeShortcutFiles();

}  // namespace layout_bench
