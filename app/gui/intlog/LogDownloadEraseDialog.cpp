/*
 * Asks whether the log just read should stay in the ECU, and turns the button that closed the
 * modal dialog into an answer for the download. The texts and buttons are assembled by a free
 * function because the base class needs them before this object exists. Only the exact erase id
 * leads to erasing.
 */
#include "app/gui/intlog/LogDownloadEraseDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/app.h>
#include <wx/window.h>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace {

gw::TaskDialogParams eraseParams() {
    gw::TaskDialogParams params;
    // Without an application object the title is left empty instead of dereferencing a null
    // pointer.
    params.title = String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
    params.icon = gw::findThemedPng("delete.48x48.png");
    params.mainInstruction = tr("Erase Log?");
    params.content = tr("Erase the logged data in the ECU?");
    const auto command = [](int id, const char* label, const char* icon, const char* note) {
        gw::TaskDialogButton b;
        b.id = id;
        b.label = tr(label);
        b.icon = gw::findThemedPng(icon);
        b.note = tr(note);
        return b;
    };
    params.commandButtons = {
        command(LogDownloadEraseDialog::kDontEraseId, "Don't Erase", "skip.png", "Log file will be retained by the ECU."),
        command(LogDownloadEraseDialog::kEraseId, "Erase ECU", "delete.png", "Log will erased from the ECU.")};
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    params.footerButtons = {cancel};
    return params;
}

}  // namespace

LogDownloadEraseDialog::LogDownloadEraseDialog(wxWindow* parent) : gw::TaskDialog(parent, eraseParams()) {
    SetName("LogDownloadEraseDialog");
    // Keeping the log is the safe answer, so a stray Enter does not erase.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        // Skip lets the default dialog initialisation run as well; without it this handler would
        // replace that step.
        event.Skip();
        if (wxWindow* keep = FindWindow(kDontEraseId)) keep->SetFocus();
    });
}

// Every result other than the two command ids counts as cancel: 5108 gives 0, 5038 gives 1, and
// wxID_CANCEL or an unexpected value gives 2.
LogEraseAnswer eraseAnswerOf(int result) {
    switch (result) {
    case LogDownloadEraseDialog::kDontEraseId: return kKeepLogInEcu;
    case LogDownloadEraseDialog::kEraseId: return kEraseLogInEcu;
    default: return kCancelLogDownload;
    }
}

LogEraseAnswer askEraseLog(wxWindow* parent) {
    LogDownloadEraseDialog dialog(parent);
    return eraseAnswerOf(dialog.ShowModal());
}
