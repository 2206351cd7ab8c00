/*
 * Finds the local help pages and hands them to the desktop, and runs the about box, the
 * diagnostics window and the update checks. Both help entry points start from the same folder
 * search and end in the same asynchronous opener, so a missing page is reported at once and a
 * failed launch only later, through a callback. The diagnostics window lives in one process-wide
 * guarded slot.
 */
#include "app/core/HelpCommands.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/core/AboutBox.h"
#include "app/core/App.h"
#include "app/core/DiagnosticsFrame.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/shell/Frame.h"

#include <wx/app.h>
#include <wx/weakref.h>

#include <initializer_list>

using vorn::String;

namespace {

const char* const kHelpIndex = "help/index.html";

// A function-local static, built on first use. The guarded pointer reads null once the window is
// destroyed, which is how callers learn that a new one is needed.
vorn::GuardedPtr<DiagnosticsFrame>& diagnosticsSlot() {
    static vorn::GuardedPtr<DiagnosticsFrame> slot;
    return slot;
}

// The desktop opener is asked to show the page; when it cannot (no opener,
// nothing it could open the page with) the user is told, with the file to
// open by hand.
void openHelpFile(const String& path, wxWindow* parent) {
    // The answer may come after the parent has been destroyed, so the callback holds a weak
    // reference and the error box then simply has no parent. The path is captured by value for the
    // same reason.
    wxWeakRef<wxWindow> owner(parent);
    vorn::gui::wx::LinkLauncher::current().openWithDesktop(path, [owner, path](bool opened) {
        if (opened) return;
        vorn::appErrorBox(vorn::tr("Could not open help file.") + String("\n\n") + path, wxOK, owner.get());
    });
}

}  // namespace

String helpIndexPath() {
    const String index(kHelpIndex);
    const String installed = vorn::specialFolder(8);
    // The first folder that holds the index wins, so the order of this list is the order of
    // preference. An empty special folder stays empty here instead of being joined into a relative
    // path, and the loop skips it.
    for (const String& folder : {vorn::applicationFolder(),
                                 installed.empty() ? String() : vorn::joinPath(installed, String("calvix")),
                                 vorn::appDataFolder()}) {
        if (folder.empty()) continue;
        const String path = vorn::joinPath(folder, index);
        if (vorn::fileExists(path)) return path;
    }
    return String();
}

// Each page starts with a slash because showHelpTopic appends it directly to the directory of the
// index.
String helpTopicPage(int topic) {
    switch (topic) {
    case 1: return String("/ecu/connection.html");
    case 2: return String("/calibrations/calibration-aspects.html");
    case 3: return String("/calibrations/virtual-potbox.html");
    case 1500: return String("/functions/function-editor.html");
    case 1760: return String("/workspace/units.html");
    case 1861: return String("/scripting/function-objects.html");
    default: return String("/index.html");
    }
}

bool openHelp(wxWindow* parent) {
    const String path = helpIndexPath();
    if (path.empty()) {
        vorn::appErrorBox(vorn::tr("Help file not found."), wxOK, parent);
        return false;
    }
    // True means that the index was found and handed to the opener, not that it was shown; a
    // launch failure is reported by the callback.
    openHelpFile(path, parent);
    return true;
}

void showHelpTopic(int topic, wxWindow* parent) {
    const String index = helpIndexPath();
    // Topic pages are looked up beside the index that was found: with "/x/help/index.html", topic
    // 1 becomes "/x/help/ecu/connection.html". Without an index the page stays empty and the error
    // below covers both cases.
    const String page = index.empty() ? String() : vorn::directoryOf(index) + helpTopicPage(topic);
    if (page.empty() || !vorn::fileExists(page)) {
        vorn::appErrorBox(vorn::tr("Help file not found."), wxOK, parent);
        return;
    }
    openHelpFile(page, parent);
}

void showAboutBox(wxWindow* parent) {
    wxWeakRef<AboutBox> box(new AboutBox(parent));
    box->ShowModal();
    // A box destroyed while it was shown is not destroyed twice.
    if (box) box->Destroy();
}

DiagnosticsFrame* showDiagnostics(wxWindow* mainFrame) {
    vorn::GuardedPtr<DiagnosticsFrame>& slot = diagnosticsSlot();
    // The parent passed in counts only when a window is made; a live window keeps the one it was
    // created with.
    if (!slot.get()) slot = new DiagnosticsFrame(mainFrame);
    DiagnosticsFrame* frame = slot.get();
    vorn::gui::wx::showWithFocus(frame);
    return frame;
}

DiagnosticsFrame* diagnosticsWindow() { return diagnosticsSlot().get(); }

void checkForUpdateCommand() {
    vorn::logging::info(String("AppMainFrame::onCheckForUpdate"));
    // Asked for by the user, so never silent: a build that names no update
    // service says why nothing is checked.
    if (App::updateCheckUrl().isEmpty()) {
        vorn::logging::info(String("No update address in this build: no update check"));
        vorn::appBox(vorn::tr("This build names no update service, so it cannot check for updates."),
                     wxOK | wxICON_INFORMATION, wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                     vorn::tr("Check for Updates"));
        return;
    }
    if (App* app = App::instance()) app->checkForUpdatesNotify();
}

void checkForUpdateTestCommand() {
    vorn::logging::info(String("AppMainFrame::onCheckForUpdateTest"));
    // Unlike the user's check, this one puts up no box of its own here; without an application
    // object it only writes the log line.
    if (App* app = App::instance()) app->checkForUpdatesSilently();
}
