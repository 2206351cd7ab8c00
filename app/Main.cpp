// The calvix executable: the toolkit's entry with the application object of
// app/core.

#include "app/core/App.h"

#include <wx/log.h>

wxIMPLEMENT_APP_NO_MAIN(App);

int main(int argc, char** argv) {
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
