// The calvix executable: the toolkit's entry with the application object of
// app/core.

#include "app/base/core/StartUpServices.h"
#include "app/core/App.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(App);

int main(int argc, char** argv) {
    wxSetAssertHandler(nullptr);
    // A start that only packs a definition needs no display: it ends here,
    // before the toolkit opens one.
    if (const std::optional<int> status = App::runWithoutToolkit(argc, argv)) return *status;
    App::keepCommandLine(argc, argv);
    wxLog::SetLogLevel(wxLOG_Info);
    // The program's scripts run on V8; test programs that make the
    // application object leave it out.
    setScriptPlatform(&engineScriptPlatform());
    return wxEntry(argc, argv);
}
