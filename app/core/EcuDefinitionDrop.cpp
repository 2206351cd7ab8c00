/*
 * Recognises packed ECU definitions by extension, asks whether to install one and hands it to the
 * current store. A yes in the prompt leads to the installer, which can also be called directly and
 * turns what the store throws into an error box and a false result. The store is a process-wide
 * pointer that can be redirected.
 */
#include "app/core/EcuDefinitionDrop.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/filename.h>
#include <wx/weakref.h>

#include <atomic>
#include <exception>

namespace qvcore {

namespace {

// Null stands for the standard store. The pointer does not own its target, so a store set here
// must live until it is replaced.
std::atomic<vorncom::EcuInstallHandler*> g_store{nullptr};

}  // namespace

bool isEcuDefinitionPackage(const vorn::String& path) {
    // Only the last extension counts, in lower case: "a.EcuDef" passes, "a.ecudef.zip" does not.
    const wxString extension = wxFileName(path).GetExt().Lower();
    return extension == "ecudef" || extension == "wuxecudef" || extension == "zolecudef";
}

void setEcuDefinitionStore(vorncom::EcuInstallHandler* store) { g_store = store; }

vorncom::EcuInstallHandler& ecuDefinitionStore() {
    // The pointer is read once, so the test and the dereference see the same value even if another
    // store is set in between.
    vorncom::EcuInstallHandler* store = g_store.load();
    return store ? *store : vorncom::EcuInstallHandler::instance();
}

bool installEcuDefinitionPackage(const vorn::String& path, wxWindow* parent, bool, bool reportSuccess) {
    using namespace vorn::gui::wx;
    vorn::logging::info(vorn::String("Installing ECU definition: ") + path);
    try {
        // The store reports failure by throwing; a normal return counts as installed.
        ecuDefinitionStore().installFile(path);
    } catch (const std::exception& e) {
        vorn::logging::error(vorn::String("Installation Failed: ") + vorn::exceptionText(e));
        TaskDialogButton ok;
        ok.id = wxID_OK;
        ok.flags = TaskDialogButton::Default;
        vorn::appErrorBox(vorn::tr("Installation Failed"), vorn::exceptionText(e), {ok});
        return false;
    }
    if (reportSuccess) {
        // The text is written for the notification's rich text; a message
        // box shows plain text, so its line break becomes a plain one.
        vorn::String pattern(vorn::tr("Installed ECU Definition<br/>%0"));
        // The break is replaced before the file name is filled in, so the name itself is never
        // altered.
        pattern.Replace("<br/>", "\n");
        const vorn::String text = pattern.arg(vorn::String(wxFileName(path).GetFullName()));
        AppCustomMessageBox(text, findThemedPng(vorn::String("tick.png")), messageBoxButtons(wxOK), parent);
    }
    return true;
}

void promptEcuDefinitionInstall(const vorn::String& path, wxWindow* parent) {
    using namespace vorn::gui::wx;
    const vorn::String fileName(wxFileName(path).GetFullName());
    TaskDialogParams params;
    params.title = vorn::appDisplayName();
    params.icon = findThemedPng(vorn::String("question.48x48.png"));
    params.mainInstruction = vorn::tr("Install ECU definition file?");
    params.content = path;
    TaskDialogButton install;
    install.id = wxID_OK;
    install.label = vorn::String(vorn::tr("Install %0")).arg(fileName);
    install.note = vorn::tr("File will be archived in the ECU definition store.");
    install.icon = findThemedPng(vorn::String("tick.png"));
    params.commandButtons.push_back(install);
    TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.flags = 0x900;
    params.footerButtons.push_back(cancel);

    // Like every box, the prompt closes the splash first.
    if (vorn::gui::wx::App* app = vorn::gui::wx::App::instancePointer()) app->closeSplash();
    // ShowModal runs its own event loop, during which the parent may go away and take the dialog
    // with it. The weak reference then reads null and the Destroy below is skipped.
    wxWeakRef<TaskDialog> dialog(new TaskDialog(parent, params));
    const int answer = dialog->ShowModal();
    // The result can be ignored because the installer tells the user about both success and
    // failure.
    if (answer == wxID_OK) installEcuDefinitionPackage(path, parent, false, true);
    if (dialog) dialog->Destroy();
}

}  // namespace qvcore
