/*
 * Puts the decision whether a file's scripts may run to the user, and supplies the folders that
 * need no such question. The installed gate holds the settings and the folder list, and calls back
 * into the question box with a file's path when it has to ask. One gate is in force at a time,
 * owned here and reached elsewhere through the pointer given to setScriptTrust.
 */
#include "app/gui/scripting/ScriptTrustBox.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/defs.h>

#include <memory>

namespace jscript {

bool askToRunScripts(const vorn::String& path, wxWindow* parent) {
    namespace gw = vorn::gui::wx;
    gw::CustomDialogButton run;
    run.id = wxID_YES;
    run.label = vorn::String(L"Run Scripts");
    run.alignment = wxALIGN_RIGHT;
    gw::CustomDialogButton dontRun;
    dontRun.id = wxID_NO;
    dontRun.label = vorn::String(L"Don't Run");
    dontRun.flags = gw::CustomDialogButton::Default;
    dontRun.alignment = wxALIGN_RIGHT;
    const vorn::String text = vorn::String(ScriptTrust::questionText()) + vorn::String(L"\n\n") + path;
    // Any result other than wxID_YES counts as a refusal, so scripts run only on the explicit
    // button.
    return gw::AppCustomMessageBox(text, gw::messageBoxArt(wxICON_WARNING), {run, dontRun}, parent) == wxID_YES;
}

std::vector<vorn::String> programTrustedFolders() {
    std::vector<vorn::String> folders;
    // The user's layouts folder in the documents is where Save Layout...
    // puts them: the user's own too.
    const vorn::String documents = vorn::appFolder(4, false);
    // An empty documents folder is passed on empty, not joined into a bare "Layouts" path, so the
    // check below drops it with the other empty ones.
    for (const vorn::String& folder :
         {vorn::applicationFolder(), vorn::appFolder(3, false), vorn::appFolder(1, false), vorn::appFolder(2, false),
          documents.isEmpty() ? documents : vorn::joinPath(documents, vorn::String(L"Layouts"))})
        if (!folder.isEmpty()) folders.push_back(folder);
    return folders;
}

void installScriptTrust(vorn::ISettings& settings, std::vector<vorn::String> trustedFolders) {
    static std::unique_ptr<ScriptTrust> gate;
    // The old gate is taken out of force before the assignment destroys it; otherwise the pointer
    // in force would dangle until the new one is set.
    setScriptTrust(nullptr);
    gate = std::make_unique<ScriptTrust>(settings, std::move(trustedFolders),
                                         [](const vorn::String& path) { return askToRunScripts(path); });
    setScriptTrust(gate.get());
}

}  // namespace jscript
