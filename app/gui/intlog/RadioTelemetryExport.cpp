/*
 * Leads the user from picking a receiver definition, through two save paths, to a modeless result
 * dialog whose links act on the written files. Each stage of the command returns null when it is
 * cancelled or fails, so the dialog appears only after the model reports success. Pickers, message
 * boxes and desktop actions first consult one shared set of hooks and otherwise use the program's
 * own services. The receiver and the package folder are remembered along the way, before the
 * export itself has run.
 */
#include "app/gui/intlog/RadioTelemetryExport.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/DefinitionArchives.h"
#include "app/base/install/DesktopActions.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/install/InstalledEcuPicker.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <exception>
#include <string>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::escapeHtml;
using vorn::tr;

namespace {

// The one set of hooks, created empty on first use. It is returned by reference so that
// setRadioTelExportHooks can replace it in place.
RadioTelExportHooks& hooks() {
    static RadioTelExportHooks h;
    return h;
}

// Looks the topic up without creating it; a window whose topic has no record is left without a
// help id.
void assignRadioTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

// A hook sees the kind as well as the text and takes over completely. Otherwise Note leaves the
// switch and gets the plain application box, while the other two kinds have boxes of their own.
int box(RadioTelBox kind, const String& text, long style, wxWindow* parent) {
    if (hooks().box) return hooks().box(kind, text, style, parent);
    switch (kind) {
        case RadioTelBox::Warning: return vorn::appMessageBox(text, style, parent);
        case RadioTelBox::Error: return vorn::appErrorBox(text, style, parent);
        case RadioTelBox::Note: break;
    }
    return vorn::appBox(text, style, parent);
}

// Returns an unconfirmed choice on cancel. A confirmed choice can still lack a definition or an
// installation record, so callers must test each part separately.
ReceiverChoice pickInstalledReceiver(wxWindow* parent, const String& title, const qvcore::EcuNameAndVersion& last) {
    if (hooks().pickReceiver) return hooks().pickReceiver(parent, title, last);
    ReceiverChoice choice;
    // The picker may be destroyed while it runs (its parent closing).
    wxWeakRef<qvcore::InstalledEcuPickerDlg> picker(new qvcore::InstalledEcuPickerDlg(parent, title));
    // An empty name means no receiver was remembered, so the picker keeps its own initial
    // selection.
    if (!last.first.isEmpty()) picker->select(last);
    if (picker->ShowModal() == wxID_OK && picker) {
        choice.confirmed = true;
        // Installing comes before reading the definition. The weak reference is tested again after
        // each step because it turns null if the window is destroyed meanwhile.
        picker->installSelectedIfNeeded();
        if (picker) choice.definition = picker->selectedVyn().vyn;
        if (picker)
            if (const vorncom::EcuInstallation* record = picker->selectedEcu()) choice.installed = record->identity;
    }
    // A dialog made with new is not freed by ShowModal ending, so it is destroyed here unless its
    // parent already did so.
    if (picker) picker->Destroy();
    return choice;
}

String fileNameOf(const String& path) { return String(wxFileName(path).GetFullName()); }

void saveUserSettings() {
    try {
        ::appSettings().user.save();
    } catch (const std::exception&) {
        // What is remembered is a convenience; the export goes on.
    }
}

// The remembered folder is used only while it still exists; a deleted or unplugged one falls back
// to the Packages folder.
String packageStartFolder() {
    const String stored = ::appSettings().user.lastPackageFolder;
    if (!stored.isEmpty() && wxFileName::DirExists(stored)) return stored;
    return vorn::appFolderPath(tr("Packages"), true);
}

// The chosen path, or empty when the user cancelled.
String askSavePath(wxWindow* parent, const String& title, const String& wildcard, const String& folder,
                   const String& file, String* chosenFolder = nullptr) {
    // The overwrite prompt belongs to the file dialog, so a path returned from here has already
    // been confirmed if the file existed.
    gw::FileDialog dialog(parent, title, folder, file, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                          wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return String();
    // The folder is written only on success; after a cancel the caller's string is untouched. When
    // the dialog reports no directory, it is derived from the chosen path.
    if (chosenFolder)
        *chosenFolder = choice.directory.isEmpty() ? String(wxFileName(choice.paths.front()).GetPath())
                                                   : choice.directory;
    return choice.paths.front();
}

}  // namespace

// Replaces the whole set, so members left empty in the new one return to the program's own
// services. Passing the result back later restores the earlier state.
RadioTelExportHooks setRadioTelExportHooks(RadioTelExportHooks h) {
    RadioTelExportHooks previous = std::move(hooks());
    hooks() = std::move(h);
    return previous;
}

// ---- the result panel and dialog ------------------------------------------------------------------------------

RadioTelExportedPanel::RadioTelExportedPanel(wxWindow* parent)
    : gw::Panel(parent, wxString("RadioTelExportedPanel"), wxTAB_TRAVERSAL) {
    m_html = new gw::HtmlView(this, wxHW_SCROLLBAR_AUTO, wxString("htmlWindow"));
    m_html->linkClicked.connect([this](const String& target) { onLinkClicked(target); }, this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_html, 1, wxEXPAND);
    SetSizer(sizer);
}

void RadioTelExportedPanel::setSession(Session* session) { m_session = session; }

// Rebuilds the page from scratch, and the stored paths are the ones the links act on afterwards.
// The href words are a private vocabulary that onLinkClicked compares exactly, so a change in one
// place needs the same change in the other.
void RadioTelExportedPanel::setFiles(const String& definitionPath, const String& aspectPath) {
    m_definitionPath = definitionPath;
    m_aspectPath = aspectPath;
    String page("<html><body>");
    page += tr("<p><b>Radio Telemetry was exported successfully.</b></p>");
    page += tr("<p>Installing the ECU definition file on the computer that will connect to the Base Station Receiver "
               "Module will mean that the exported channels will be available.</p>");
    page += tr("<p>The Aspect file can also be applied to the calibration of the Base Station Receiver Module in "
               "order to configure the CAN ID codes.</p>");
    // Paths can contain characters that HTML treats as markup: a folder named R&D must reach the
    // page as R&amp;D to be displayed correctly.
    page += String("<p><b>ECU definition file:</b><br /><i>") + escapeHtml(definitionPath) + String("</i></p>");
    page += String("<p><b>Aspect file:</b><br /><i>") + escapeHtml(aspectPath) + String("</i></p>");
    page += String("<p>");
    page += String("<a href=\"install_vyn\">") + tr("Install ECU definition on this computer</a><br />");
    page += String("<a href=\"explore_vyn\">") + tr("Open ECU definition in Explorer</a><br />");
    page += String("<a href=\"explore_aspect\">") + tr("Open Aspect in Explorer</a><br />");
    page += String("<a href=\"apply_aspect\">") + tr("Apply Aspect to current calibration.</a><br />");
    page += String("</p>");
    page += String("</html></body>");
    // The source is kept for pageText.
    m_page = page;
    m_html->setPage(page);
}

// Targets other than the four known words are ignored.
void RadioTelExportedPanel::onLinkClicked(const String& target) {
    if (target == String("explore_vyn")) {
        if (hooks().showInFileManager)
            hooks().showInFileManager(m_definitionPath);
        else
            qvcore::showInFileManager(m_definitionPath);
    } else if (target == String("install_vyn")) {
        install();
    } else if (target == String("explore_aspect")) {
        if (hooks().showInFileManager)
            hooks().showInFileManager(m_aspectPath);
        else
            qvcore::showInFileManager(m_aspectPath);
    } else if (target == String("apply_aspect")) {
        // The hook runs even when there is no session and then receives null. Without a hook, the
        // session's mediator is preferred, its ECU is used directly if there is no mediator, and
        // with neither the click does nothing.
        if (hooks().applyAspect) {
            hooks().applyAspect(this, m_session.get(), m_aspectPath);
        } else if (Session* session = m_session.get()) {
            if (EcuMediator* mediator = session->mediator())
                applyCalibrationAspect(this, mediator, m_aspectPath);
            else if (vorncom::Ecu* ecu = session->ecu())
                applyCalibrationAspect(this, ecu, ecu->definition().get(), m_aspectPath);
        }
    }
}

// Installs only after a yes, which must arrive as wxID_YES rather than the wxYES style flag; a box
// hook has to answer the same way. A vorn::Exception ends in the error box and skips the success
// message.
void RadioTelExportedPanel::install() {
    const String name = fileNameOf(m_definitionPath);
    if (box(RadioTelBox::Note, tr("Install \"%1\"?").arg(name), wxYES_NO | wxICON_QUESTION, this) != wxID_YES)
        return;
    try {
        if (hooks().installDefinition)
            hooks().installDefinition(m_definitionPath);
        else
            vorncom::EcuInstallHandler::instance().installFile(m_definitionPath);
    } catch (const vorn::Exception& e) {
        box(RadioTelBox::Error, tr("Failed to install Vyn file '%0':\n%1").arg(name).arg(e.message()), wxOK, this);
        return;
    }
    box(RadioTelBox::Note, tr("Successfully installed Vyn file '%0'").arg(name), wxOK | wxICON_INFORMATION, this);
}

RadioTelExportedDialog::RadioTelExportedDialog(wxWindow* parent)
    : gw::Dialog(parent, wxString(tr("Exported Radio Telemetry")), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // The dialog is created with new and shown modeless, so no caller deletes it; closing it has
    // to.
    setDestroyOnClose(true);
    m_panel = new RadioTelExportedPanel(this);
    m_ok = gw::createOkButton(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    sizer->Add(m_ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, gw::defaultSpacing());
    SetSizer(sizer);
    SetSize(gw::scaleSize(this, 480, 480));
    assignRadioTopic("RadioTelExportedDialog/panel", m_panel);
    assignRadioTopic("RadioTelExportedDialog/ok", m_ok);
    assignRadioTopic("RadioTelExportedDialog/html", m_panel->htmlView());
    m_ok->clicked.connect([this] { endDialog(wxID_OK); }, this);
}

// ---- the command ------------------------------------------------------------------------------------------------

RadioTelExportedDialog* runRadioTelemetryExport(wxWindow* view, Session* session, vorncom::Ecu* vehicle,
                                                const RadioTelemetryModel& model) {
    UserSettings& settings = ::appSettings().user;
    const qvcore::EcuNameAndVersion last{
        settings.value(String(kLastReceiverNameSetting), vorn::Variant(String())).toString(),
        settings.value(String(kLastReceiverVersionSetting), vorn::Variant(String())).toString()};
    const ReceiverChoice choice = pickInstalledReceiver(view, tr("Pick Base Station Receiver ECU Definition"), last);
    // A definition that could not be loaded was explained by the picker.
    if (!choice.confirmed || !choice.definition) return nullptr;
    vorncom::Vyn& receiver = *choice.definition;
    // A model without this callback is treated like a receiver without the channels: the user is
    // warned and nothing is remembered.
    if (!model.hasCanDataChannels || !model.hasCanDataChannels(receiver)) {
        box(RadioTelBox::Warning, tr("VYN file does not have CANDATA channels."), wxOK, view);
        return nullptr;
    }
    // Remembered only after the channel check, so an unsuitable receiver is not preselected next
    // time. A definition without an installation record leaves the previous memory alone.
    if (choice.installed) {
        settings.setValue(String(kLastReceiverNameSetting), vorn::Variant(String(String::FromUTF8(choice.installed->name()))));
        settings.setValue(String(kLastReceiverVersionSetting),
                          vorn::Variant(String(String::FromUTF8(choice.installed->versionKey()))));
        saveUserSettings();
    }

    String folder;
    const String definitionPath = askSavePath(view, tr("Save ECU Definition File"),
                                              qvcore::definitionFileFilter(qvcore::kDefinitionVyn),
                                              packageStartFolder(), String(), &folder);
    if (definitionPath.isEmpty()) return nullptr;
    // Stored before the aspect path is asked for, so the folder is kept even if the user cancels
    // the second dialog.
    settings.lastPackageFolder = folder;
    saveUserSettings();

    const wxFileName definitionFile(definitionPath);
    // Suggests the definition's own folder and base name: base.vyn leads to base.ZolAspectx beside
    // it. The user can still choose another name or the legacy format.
    const wxFileName defaultAspect(definitionFile.GetPath(), definitionFile.GetName() + ".ZolAspectx");
    const String aspectPath =
        askSavePath(view, tr("Save Aspect File"),
                    tr("XML Aspect Files *.ZolAspectx|*.ZolAspectx|Legacy Aspect Files *.ZolAspect|*.ZolAspect"),
                    String(defaultAspect.GetPath()), String(defaultAspect.GetFullName()));
    if (aspectPath.isEmpty()) return nullptr;

    // A missing exporter counts as a failure. Both paths are known by now, so cancelling either
    // save dialog means the model was never called.
    if (!model.exportRadioTelemetry || !model.exportRadioTelemetry(receiver, vehicle, definitionPath, aspectPath)) {
        box(RadioTelBox::Warning, tr("Failed to create package."), wxOK, view);
        return nullptr;
    }
    // Parented to the top window instead of view, so the result dialog does not depend on view
    // staying open. Without an application object it has no parent.
    auto* dialog = new RadioTelExportedDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    dialog->panel()->setSession(session);
    dialog->panel()->setFiles(definitionPath, aspectPath);
    dialog->Show();
    if (view) {
        const wxRect area = view->GetScreenRect();
        const wxSize size = dialog->GetSize();
        // Centres the dialog over view in screen coordinates: with view at x 100 and 800 wide, a
        // dialog 480 wide goes to 100 + (800 - 480) / 2 = 260. A dialog larger than view gets a
        // negative offset and overlaps it on both sides.
        dialog->Move(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
    }
    return dialog;
}
