/*
 * Decides what to do with a file dropped on the main frame, and does it. The drop target lets
 * pending events run and passes the paths on; the frame opens only the first one. That file is
 * offered to the ECU definition import first, and if it is not taken, its extension selects the
 * action. Handlers set through setFileDropHandlers replace single steps and are looked up anew for
 * each file. The questions asked by the helpers here are answered with a refusal during automation
 * calls, as nobody is there to reply.
 */
#include "app/core/FileDrops.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/session/Session.h"
#include "app/core/AppMainFrame.h"
#include "app/core/EcuDefinitionDrop.h"
#include "app/core/EdxManagerDialog.h"
#include "app/core/LoggingCommands.h"
#include "app/gui/browser/CalAspectOpenDialog.h"
#include "app/gui/layouts/PackageInstall.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <utility>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// The one set of handlers, shared by the setter, the getter and the frame's methods. As a local
// static it is built on first use, whatever the order of initialisation across the program.
FileDropHandlers& handlers() {
    static FileDropHandlers installed;
    return installed;
}

bool oneOf(const String& extension, std::initializer_list<const char*> names) {
    // The comparison ignores case, so "CAL" matches "cal".
    for (const char* name : names)
        if (extension.IsSameAs(name, false)) return true;
    return false;
}

// "Import ECU Definition Extension" with Import (5118) and Cancel.
bool askImportExtension(wxWindow* parent, const String& path) {
    const String text =
        String(tr("Import ECU Definition Extension\n\nImport into current calibration file?\nFile: '%0'?"))
            .arg(vorn::fileName(path));
    // Under automation the question becomes the error text the calling side can read, and the
    // answer is no.
    if (gw::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
        return false;
    }
    gw::TaskDialogParams params;
    params.title = vorn::appDisplayName();
    params.content = text;
    gw::TaskDialogButton import, cancel;
    import.id = wxID_ADD;
    import.label = tr("&Import");
    import.flags = gw::TaskDialogButton::Default;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("&Cancel");
    params.footerButtons = {import, cancel};
    gw::TaskDialog dialog(parent, params);
    // Closing the dialog any other way counts as a refusal too.
    return dialog.ShowModal() == wxID_ADD;
}

// The install-or-open question of a dropped layout.
int askLayoutAction(wxWindow* parent, const String& ecuName) {
    // Cancel makes dropLayout return false with no tab touched; unlike the import question, this
    // one leaves no error text.
    if (gw::automationCallDepth() != 0) return wxID_CANCEL;
    gw::TaskDialogParams params;
    params.title = vorn::appDisplayName();
    params.mainInstruction = tr("Install Layout?");
    gw::TaskDialogButton install, open, cancel;
    install.id = wxID_OK;
    install.label = tr("Install");
    install.icon = gw::findThemedPng(String("tab.png"));
    install.note = String(tr("If this layout would be loaded by default for %0 then it will be opened.")).arg(ecuName);
    open.id = wxID_OPEN;
    open.label = tr("Open");
    open.icon = gw::findThemedPng(String("folder-open.png"));
    open.note = tr("Open the file for this session only.");
    cancel.id = wxID_CANCEL;
    params.commandButtons = {install, open};
    params.footerButtons = {cancel};
    gw::TaskDialog dialog(parent, params);
    return dialog.ShowModal();
}

// The conflict dialog of package installs: replace, keep both, or nothing.
String resolveConflict(wxWindow* parent, const String& destination) {
    if (gw::automationCallDepth() != 0) return String();
    qvcore::FileConflict conflict;
    conflict.destination = destination;
    conflict.relativeName = vorn::fileName(destination);
    conflict.newName = vorn::uniqueCopyName(destination);
    vorn::layouts::FileConflictDialog dialog(parent, conflict, 0);
    // The result is the path to copy to: the destination itself overwrites, the new name keeps
    // both, and an empty string tells the caller to stop.
    switch (dialog.ShowModal()) {
        case wxID_REPLACE: return destination;
        case wxID_NEW: return conflict.newName;
        default: return String();
    }
}

}  // namespace

// Goes by the name alone and never opens the file: "tune.CAL" is a calibration whatever it holds.
DropKind dropKindOfName(const String& path) {
    const String extension = vorn::fileExtensionNoDot(path);
    // None and Other differ for the caller: a name without an extension is turned down silently,
    // while an unknown extension is still tried as a log file and then gets a message.
    if (extension.empty()) return DropKind::None;
    if (oneOf(extension, {"ZolTune", "cal"})) return DropKind::Calibration;
    if (oneOf(extension, {"CalvixPkg", "qvpkg"})) return DropKind::Package;
    if (oneOf(extension, {"ZolAspect", "ZolAspectx", "aspect", "aspectx"})) return DropKind::Aspect;
    if (oneOf(extension, {"vornedx", "zoledx", "velkedx", "tarvoedx", "wuxedx", "breledx"}))
        return DropKind::DefinitionExtension;
    if (oneOf(extension, {"ZolLayout", "vxt"})) return DropKind::Layout;
    if (oneOf(extension, {"cvt"})) return DropKind::ConversionTemplate;
    if (oneOf(extension, {"fin"})) return DropKind::Firmware;
    return DropKind::Other;
}

// Returns the handlers that were in place, so a caller can put them back later.
FileDropHandlers setFileDropHandlers(FileDropHandlers replacement) {
    return std::exchange(handlers(), std::move(replacement));
}

const FileDropHandlers& fileDropHandlers() { return handlers(); }

String conversionTemplateFolder() {
    const String folder = vorn::joinPath(vorn::appFolder(1, true), String("conversion templates"));
    if (!wxFileName::DirExists(folder)) wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

// ---- the frame's dispatch --------------------------------------------------------

AppMainFrameFileDropTarget::AppMainFrameFileDropTarget(AppMainFrame* frame) : m_frame(frame) {}

wxDragResult AppMainFrameFileDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult defaultResult) {
    // Shows the link cursor while the frame lives; after that the system's own proposal stands.
    return m_frame.get() ? wxDragLink : defaultResult;
}

bool AppMainFrameFileDropTarget::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) {
    if (!m_frame.get()) return false;
    // Lets pending events run with user input blocked; the second argument makes a yield inside
    // another yield return quietly. Those events may destroy the frame, so it is checked again
    // before the files are passed on.
    wxSafeYield(nullptr, true);
    if (!m_frame.get()) return false;
    filesDropped(x, y, files);
    return true;
}

bool AppMainFrame::isPackageFile(const String& path) { return dropKindOfName(path) == DropKind::Package; }

void AppMainFrame::openFiles(int, int, const wxArrayString& paths) {
    if (paths.empty()) return;
    // Presenting the window has the window manager activate and focus it.
    Raise();
    // Only the first of several dropped files is opened, and the drop position plays no part.
    openFile(String(paths[0]));
}

// True means the file was taken on, not that it was opened successfully: a package is merely
// queued, and aspects and firmware report nothing back.
bool AppMainFrame::openFile(const String& path) {
    const FileDropHandlers& owners = handlers();
    // Comes before the switch, so a definition file never reaches the choice by extension. An
    // installed handler replaces the built-in import, and a false from either lets the switch go
    // on.
    if (owners.installDefinition ? owners.installDefinition(path) : qvcore::HandleDropEcuDefinition(this, path))
        return true;
    switch (dropKindOfName(path)) {
        case DropKind::None:
            return false;
        case DropKind::Calibration:
            if (owners.openCalibration) return owners.openCalibration(path);
            return m_ecuMediator && m_ecuMediator->open(path, false);
        case DropKind::Package: {
            // The dropped file may go as soon as the drop is over: the package
            // installs from a copy of its own.
            auto* app = gw::App::instancePointer();
            const String copy =
                app ? app->temporaryFileName(String("pkg")) : vorn::GenerateTemporaryFileName(String("pkg"), String());
            // Overwriting is allowed, as a file may already exist under the temporary name.
            if (!wxCopyFile(path, copy, true)) {
                vorn::logging::error(String("Could not copy the package %0 to %1").arg(path).arg(copy));
                return false;
            }
            // Runs from the event loop after the drop has returned. The delegate holds a proxy of
            // the signal and the copy's path by value, not the frame itself.
            vorn::postDelegate([proxy = vorn::SignalProxy<String>(packageOpenSignal), copy] { proxy(copy); });
            return true;
        }
        case DropKind::Aspect:
            if (owners.openAspect)
                owners.openAspect(path);
            else
                applyCalibrationAspect(this, m_ecuMediator.get(), path);
            return true;
        case DropKind::DefinitionExtension: {
            // The question comes before the handler, so a replaced import sees only files the user
            // agreed to.
            if (!askImportExtension(this, path)) return false;
            if (owners.importExtension) {
                owners.importExtension(path);
                return true;
            }
            vorncom::Ecu* ecu = m_session ? m_session->ecu() : nullptr;
            vorncom::ICalibration* open = ecu ? ecu->calibration().get() : nullptr;
            // Any missing link, from the session to the calibration, ends in null here;
            // addExtensionFile then does nothing, and the drop still counts as handled.
            vorncom::Calibration* calibration = open ? open->asCalibration() : nullptr;
            qvcore::addExtensionFile(this, calibration, path);
            return true;
        }
        case DropKind::Layout:
            return dropLayout(path);
        case DropKind::ConversionTemplate:
            return installConversionTemplate(path);
        case DropKind::Firmware:
            if (owners.uploadFirmware)
                owners.uploadFirmware(path);
            else if (m_ecuMediator)
                m_ecuMediator->uploadFirmwareFile(path);
            return true;
        case DropKind::Other: {
            PcLoggingServices* logging = pcLoggingServices();
            // The handler's answer wins over the logging services; with neither, the kind is 0 and
            // the file is refused below.
            const int kind = owners.logFileKind ? owners.logFileKind(path) : logging ? logging->logFileKind(path) : 0;
            // Kinds 2 to 12 are played. Kinds 0 and 1, or 13 and above, fall through to the
            // message.
            if (kind >= 2 && kind <= 12) {
                if (owners.playLogFile)
                    owners.playLogFile(path);
                else
                    playLogFile(*this, path);
                return true;
            }
            break;
        }
    }
    vorn::appMessageBox(String(tr("You cannot drop files of type '%1' onto %2"))
                            .arg(vorn::fileExtension(path))
                            .arg(vorn::appDisplayName()),
                        wxOK | wxICON_WARNING, this);
    return false;
}

// Installs the layout for good or opens it for this session, as the user answers. Without an open
// calibration there is nothing to show it for, so that is checked before asking.
bool AppMainFrame::dropLayout(const String& path) {
    vorncom::Ecu* ecu = m_session ? m_session->ecu() : nullptr;
    if (!ecu || !ecu->calibration().get()) {
        vorn::appMessageBox(tr("Could not load layout - you do not have an open calibration."), wxOK | wxICON_WARNING,
                            this);
        return false;
    }
    vorncom::Vyn* definition = ecu->vyn();
    // Without a definition an empty identity stands in, for the question as well as for the lookup
    // of the default layout.
    const vorncom::EcuIdentity identity = definition ? definition->identity() : vorncom::EcuIdentity();
    const FileDropHandlers& owners = handlers();
    const int answer =
        owners.askLayoutAction ? owners.askLayoutAction(path) : askLayoutAction(this, identity.displayName());
    if (answer == wxID_OK) {
        String installed;
        try {
            installed = vorn::layouts::installLayout(path);
        } catch (const vorn::Exception& e) {
            vorn::appMessageBox(e.message(), wxOK | wxICON_ERROR, this);
            return false;
        }
        // Looked up after the install, so the new file can itself turn out to be the default.
        const String byDefault =
            vorn::layouts::findVariantLayout(identity, vorn::layouts::rememberedLayoutVariant(identity));
        // The layout is opened only if it is now the default for this ECU; otherwise it is just
        // installed and the current tabs stay. SameAs compares the files the names refer to, so
        // different spellings of one path still match.
        if (!byDefault.empty() && wxFileName(byDefault).SameAs(wxFileName(installed))) {
            if (m_documentArea) m_documentArea->clearTabs();
            loadTabs({installed}, false);
        }
        return true;
    }
    if (answer == wxID_OPEN) {
        // The file is loaded from where it lies, and nothing is copied to the layout folder.
        if (m_documentArea) m_documentArea->clearTabs();
        return loadTabs({path}, false);
    }
    return false;
}

bool AppMainFrame::installConversionTemplate(const String& path) {
    String target = vorn::joinPath(conversionTemplateFolder(), vorn::fileName(path));
    if (vorn::fileExists(target)) {
        const FileDropHandlers& owners = handlers();
        // Asked only when the name is taken. The answer becomes the new target, and an empty one
        // ends the install without a message.
        target = owners.resolveConflict ? owners.resolveConflict(target) : resolveConflict(this, target);
        if (target.empty()) return false;
    }
    // Overwriting has to be allowed, because after Replace the target is the existing file.
    if (wxCopyFile(path, target, true)) {
        vorn::appMessageBox(tr("Installed conversion template"), wxOK | wxICON_INFORMATION, this);
        return true;
    }
    vorn::appMessageBox(tr("Failed to install conversion template"), wxOK | wxICON_ERROR, this);
    return false;
}
