/*
 * Gets a missing definition step by step: the accepted base first, then the automatic search, then
 * a prompt that repeats until something loads or the user cancels. Each installation goes through
 * installEcuWithProgress, which test-loads the file, runs the store on a worker thread and keeps
 * the GUI alive in a nested event loop. Loading afterwards uses loadInstalled, so the prompt is
 * not entered a second time from inside itself. The two search flows are process-wide slots that
 * other code fills, and installDefinitionWindows ties the whole to a set of options.
 */
#include "app/gui/install/DefinitionPrompts.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/DefinitionArchives.h"
#include "app/base/install/InstallRequests.h"
#include "app/base/settings/AppSettings.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/popup/Toaster.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/gui/shell/TextHelpers.h"
#include "framework/services/threads/FunctionThread.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <exception>
#include <memory>
#include <utility>

namespace qvcore {

namespace gw = vorn::gui::wx;
using vorn::String;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;

namespace {

// A function-local static is built on first use, so a flow can be set from another file's static
// initializer. Setter, getter and hook slot all go through this one reference.
DefinitionSearchFlow& searchFlow() {
    static DefinitionSearchFlow flow;
    return flow;
}

DefinitionSearchFlow& automaticSearch() {
    static DefinitionSearchFlow flow;
    return flow;
}

// Options without a store fall back to the shared handler, so checks, loads and installations with
// the same options agree on where they look.
vorncom::EcuInstallHandler& storeOf(const VynOpenOptions& options) {
    return options.store ? *options.store : vorncom::EcuInstallHandler::instance();
}

bool isInstalled(const VynOpenOptions& options, const EcuIdentity& identity) {
    return storeOf(options).findByIdentity(identity);
}

// The loading rules without the prompt: what is installed, or nothing.
LoadedVyn loadInstalled(const VynOpenOptions& options, const EcuIdentity& identity) {
    // The copy leaves the caller's options untouched; only the callable that would prompt is
    // removed, while store, parent and the other windows stay.
    VynOpenOptions quiet = options;
    quiet.obtainDefinition = nullptr;
    return loadVynForIdentity(quiet, identity);
}

// The text is translated with its %0 still in place and the value goes in afterwards, since a
// lookup with the value inserted would find no entry.
String arg(const char* text, const String& value) { return String(vorn::tr(text).arg(value)); }

// The label arrives translated, often with a value already inserted; the note is still a source
// text and is translated here.
gw::TaskDialogButton commandLink(int id, const String& label, const char* note, const char* icon) {
    gw::TaskDialogButton button;
    button.id = id;
    button.label = label;
    button.note = vorn::tr(note);
    button.icon = gw::findThemedPng(icon);
    return button;
}

void reportException(wxWindow* parent, const vorn::Exception& e) {
    if (e.detail().isEmpty()) {
        vorn::appErrorBox(e.message(), wxOK, parent);
        return;
    }
    gw::AppDetailedMessageBox(e.message(), e.detail(), wxICON_ERROR, gw::messageBoxButtons(wxOK));
}

// Uses the notification list when it is ready and a self-closing toaster otherwise. The name is
// escaped only for the notification, whose text is markup with a line break.
void announceInstallation(const String& displayName, const String& successLine) {
    if (gw::notificationsReady()) {
        const gw::NotificationPtr shown =
            gw::notifyInformation(arg("Installed ECU Definition<br/>%0", vorn::htmlEscape(displayName)));
        gw::setNotificationAutoClose(shown, 5000);
        return;
    }
    auto* toaster = new gw::SimpleToaster(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    toaster->setText(vorn::tr("Installed ECU Definition"), successLine);
    toaster->setIcon(gw::findThemedPng("tick"));
    toaster->updateLayout();
    // The toaster deletes itself once hidden, so no pointer to it is kept after this function.
    toaster->setDestroyOnHide();
    toaster->setAutoHide();
    toaster->showToaster(250, gw::AbstractToaster::TransitionFade);
}

// What the installing thread hands back; touched by the GUI thread only once
// the thread posted its end.
struct InstallWork {
    EcuInstallation record;
    String error;
    // Set on the GUI thread by the posted delegate, not by the worker, so the timer can read it
    // without a lock.
    bool done = false;
    // Points at a loop on the stack of installEcuWithProgress and is cleared before that function
    // returns.
    wxEventLoopBase* loop = nullptr;
};

}  // namespace

void setDefinitionSearchFlow(DefinitionSearchFlow flow) { searchFlow() = std::move(flow); }

namespace {
// The lambda is evaluated at each query, so the slot reports the flow as it is then, not as it was
// at start-up.
const vorn::HookSlot kHookSlotDefinitionSearchFlow("DefinitionSearchFlow", [] { return bool(searchFlow()); });
}  // namespace

void setAutomaticDefinitionSearch(DefinitionSearchFlow flow) { automaticSearch() = std::move(flow); }

namespace {
const vorn::HookSlot kHookSlotAutomaticDefinitionSearch("AutomaticDefinitionSearch", [] {
    return bool(automaticSearch());
});
}  // namespace

bool hasDefinitionSearchFlow() { return static_cast<bool>(searchFlow()); }

// Builds the parameters without showing anything. The file link is always there; search and base
// links are added after it on request, so with both flags false the user sees one link and Cancel.
gw::TaskDialogParams definitionPromptParams(const EcuIdentity& identity, bool useBase, bool offerSearch) {
    gw::TaskDialogParams params;
    params.title = gw::messageBoxTitle(String());
    params.icon = gw::findThemedPng(String("cog.48x48.png"));
    params.mainInstruction = vorn::tr("Install ECU Definition File");
    params.content = definitionPromptText(identity, useBase);
    params.commandButtons.push_back(commandLink(wxID_OPEN, vorn::tr("Choose file"),
                                                "Select an ECU definition file from a folder", "folder-open"));
    if (offerSearch)
        params.commandButtons.push_back(commandLink(wxID_FIND,
                                                    arg("Search for %0 definitions", identity.displayNameOrUnknown()),
                                                    "Search for compatible ECU definition file", "search"));
    if (useBase)
        params.commandButtons.push_back(
            commandLink(wxID_IGNORE, arg("Use base ECU definition file (%0)", identity.baseIdentity().displayNameOrUnknown()),
                        "Extended model signals/data will not be available", "arrow-forward"));
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.footerButtons.push_back(cancel);
    return params;
}

LoadedVyn obtainEcuDefinition(const VynOpenOptions& options, const EcuIdentity& identity) {
    try {
        const EcuIdentity base = identity.baseIdentity();
        // Only an identity with a model has a separate base to fall back on. The base is taken
        // without asking only if it is installed and was accepted for this identity; if its load
        // gives nothing, the search and the prompt still follow.
        if (identity.hasModel() && isInstalled(options, base) && isBaseAccepted(identity)) {
            LoadedVyn loaded = loadInstalled(options, base);
            if (loaded) return loaded;
        }
        // Runs a copy, so the callable stays alive even if the slot is replaced while the search
        // is running.
        if (const DefinitionSearchFlow automatic = automaticSearch()) {
            LoadedVyn found = automatic(options, identity);
            if (found) return found;
        }
        return promptForEcuDefinition(options, identity, 0);
    } catch (const vorncom::EcuInstallationCancelledException&) {
        // These two handlers stand before the general one so that cancellation and an installation
        // in progress reach the caller instead of ending in an error box.
        throw;
    } catch (const vorncom::EcuInstallationInProgress&) {
        throw;
    } catch (const vorn::Exception& e) {
        reportException(options.parent, e);
    }
    return {};
}

LoadedVyn promptForEcuDefinition(const VynOpenOptions& options, const EcuIdentity& identity, unsigned flags) {
    if (identity.empty()) return chooseAndLoadDefinition(options);
    const EcuIdentity base = identity.baseIdentity();
    bool useBase = false;
    LoadedVyn result;
    try {
        while (!result) {
            // Looked up again on each pass, because the file installed in the previous pass may
            // have been the base. With kPromptWithoutBase it stays false, which also removes the
            // link from the dialog.
            if (!(flags & kPromptWithoutBase) && identity.hasModel()) useBase = isInstalled(options, base);
            if (useBase && isBaseAccepted(identity)) {
                result = loadInstalled(options, base);
                if (result) break;
            }
            int answer = wxID_CANCEL;
            {
                // The inner scope destroys the dialog before the answer is handled, so the file
                // dialog or the search does not open on top of it.
                gw::TaskDialog dialog(options.parent, definitionPromptParams(identity, useBase, hasDefinitionSearchFlow()));
                answer = dialog.ShowModal();
            }
            switch (answer) {
            case wxID_IGNORE:
                acceptBaseIdentity(identity);
                result = loadInstalled(options, base);
                break;
            case wxID_OPEN:
                // A successful installation is not enough: the file may belong to another ECU. If
                // the user is asked for X and installs Y, the second test fails, result stays
                // empty and the prompt comes back.
                if (chooseAndInstallDefinition(options, identity, nullptr, InstallEcuAccept::Notify) &&
                    isInstalled(options, identity))
                    result = loadInstalled(options, identity);
                break;
            case wxID_FIND:
                // A search that finds nothing leaves result empty, which leads to another prompt
                // rather than to a cancellation.
                if (DefinitionSearchFlow flow = searchFlow()) result = flow(options, identity);
                break;
            // Cancel and the close box both land here. The throw leaves the loop and passes
            // through the first handler below unchanged.
            default: throw vorncom::EcuInstallationCancelledException(identity);
            }
        }
    } catch (const vorncom::EcuInstallationCancelledException&) {
        throw;
    } catch (const vorn::Exception& e) {
        reportException(options.parent, e);
    }
    return result;
}

bool chooseAndInstallDefinition(const VynOpenOptions& options, const EcuIdentity& identity,
                                EcuInstallation* installed, InstallEcuAccept accept) {
    UserSettings& settings = ::appSettings().user;
    gw::FileDialogParams file;
    file.message = identity.empty() ? String(vorn::tr("Install ECU Definition"))
                                    : arg("Install ECU Definition for %0", identity.displayNameOrUnknown());
    file.directory = settings.getLastFolder(String("vyn"));
    file.wildcard = definitionFileFilter(kDefinitionArchive);
    file.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (!file.run(options.parent) || file.path.isEmpty()) return false;
    if (!file.directory.isEmpty()) {
        // Saved before the installation is tried, so the folder is remembered even if the chosen
        // file turns out to be unusable.
        settings.setLastFolder(String("vyn"), file.directory);
        settings.save();
    }
    // A local record keeps the caller's one unchanged when the installation fails.
    EcuInstallation record;
    if (!installEcuWithProgress(options, file.path, &record, accept)) return false;
    if (installed) *installed = record;
    return true;
}

LoadedVyn chooseAndLoadDefinition(const VynOpenOptions& options) {
    EcuInstallation record;
    if (!chooseAndInstallDefinition(options, EcuIdentity(), &record, InstallEcuAccept::Notify)) return {};
    // No identity was asked for, so the one the store wrote into the record decides what is
    // loaded.
    return loadInstalled(options, record.identity);
}

bool installEcuWithProgress(const VynOpenOptions& options, const String& path, EcuInstallation* installed,
                            InstallEcuAccept accept) {
    wxWindow* parent = options.parent;
    LoadedVyn opened;
    EcuIdentity pathIdentity;
    pathIdentity.set("Path", path);
    try {
        // A trial load on the calling thread: a file that cannot be opened ends here, before a
        // progress dialog or a thread exists.
        opened = loadDefinitionFile(options, path, pathIdentity);
        // A file of no definition kind throws nothing; it still gets its box.
        if (!opened) showDefinitionError(parent, arg("'%0' is not an ECU definition file.", path));
    } catch (...) {  // any failure becomes the false result, told in the box
        showDefinitionError(parent, vorn::exceptionText(std::current_exception()));
    }
    if (!opened) return false;

    // On the heap because a failed installation leaves it open after this function returns. The
    // weak reference turns null if the window is destroyed while the loop below runs.
    auto* dialog = new gw::ProgressDialog(parent, gw::messageBoxTitle(String()), gw::LogText);
    wxWeakRef<gw::ProgressDialog> alive(dialog);
    dialog->addMessage(arg("Installing %0...", vorn::fileName(path)), 0, true);

    // Shared by the worker, the posted delegate and the timer handler, so the state lives until
    // the last of them lets go.
    auto work = std::make_shared<InstallWork>();
    work->record.originalPath = path;
    // Resolved before the thread starts, so the worker never touches the options.
    vorncom::EcuInstallHandler* store = &storeOf(options);
    wxGUIEventLoop loop;
    work->loop = &loop;
    // The posted end stops the wait at once while no other loop runs inside
    // it; the timer catches an end that came while one did.
    wxTimer watch;
    watch.Bind(wxEVT_TIMER, [work](wxTimerEvent&) {
        // IsRunning is false while a nested loop, such as a modal dialog's, is the active one. The
        // exit is then skipped and tried again at the next tick, 100 ms later.
        if (work->done && work->loop->IsRunning()) work->loop->ScheduleExit();
    });
    watch.Start(100);
    dialog->Show();
    vorn::FunctionThread worker(String("Install Thread"), [work, store] {
        // The record belongs to this thread until the end is posted.
        String error;
        try {
            store->install(vorncom::InstallRequest{&work->record, false, {}});
        } catch (const vorn::Exception& e) {
            error = e.message();
            // An empty error is read as success below, so an exception without a message takes its
            // what() text instead.
            if (error.isEmpty()) error = String(e.what());
        } catch (const std::exception& e) {
            error = vorn::exceptionText(e);
        }
        // The error is copied into the delegate, which runs on the GUI thread; the worker itself
        // writes neither done nor the shared error.
        vorn::postDelegate([work, error] {
            work->error = error;
            work->done = true;
            if (work->loop->IsRunning()) work->loop->ScheduleExit();
        });
    });
    worker.start();
    // The loop is entered only if the end has not been delivered yet.
    if (!work->done) loop.Run();
    watch.Stop();
    // The worker is finished from here on, so its record can be read and the loop pointer cleared.
    worker.join();
    work->loop = nullptr;

    const bool succeeded = work->error.isEmpty();
    // If the dialog is gone, only the display is skipped; the record and the return value still
    // tell the outcome.
    if (gw::ProgressDialog* shown = alive.get()) {
        shown->setDetail(arg("Source: %0", path));
        if (succeeded) {
            const String name = work->record.identity.displayNameOrUnknown();
            const String line = arg("Successfully installed %0.", name);
            shown->addMessage(line, 0, true);
            shown->setProgress(1.0);
            shown->Refresh();
            // Paints the full bar at once, since no event loop runs here before the dialog is
            // destroyed.
            shown->Update();
            shown->finish();
            shown->Destroy();
            if (accept == InstallEcuAccept::Notify) announceInstallation(name, line);
        } else {
            shown->addMessage(vorn::tr("Installation Failed"), 1, true);
            shown->setDetail(work->error);
            // No Destroy on this path: the window stays so that the user can read the error.
            shown->finish();
        }
    }
    if (succeeded && installed) *installed = work->record;
    return succeeded;
}

int askReinstallDefinition(wxWindow* parent, const EcuInstallation& record) {
    gw::TaskDialogParams params;
    params.title = vorn::tr("Update Installed ECU Definition");
    params.icon = gw::findThemedPng(String("question.48x48.png"));
    params.mainInstruction = vorn::tr("Re-install ECU definition file?");
    params.content = arg("Original file:\n%0\nhas been modified since it was installed.", record.originalPath);
    params.commandButtons = {
        commandLink(kReinstall, vorn::tr("Re-install"), "The original file will be installed over the top\nof the old one.",
                    "tick"),
        commandLink(kReinstallNotNow, vorn::tr("Do not install this time"),
                    "The file will not be re-installed but you will be asked again\nnext time it is loaded.", "cross"),
        commandLink(kReinstallNever, vorn::tr("Do not install or ask again."),
                    "The file will not be installed and you will never be asked\nagain unless you re-install the file "
                    "manually.",
                    "delete")};
    params.showFooter = false;
    gw::TaskDialog dialog(parent, params);
    const int answer = dialog.ShowModal();
    // Whatever is not one of the two explicit answers becomes "not now", so closing the window
    // does not silence later questions.
    return answer == kReinstall || answer == kReinstallNever ? answer : int(kReinstallNotNow);
}

void showDefinitionError(wxWindow* parent, const String& text) { vorn::appErrorBox(text, wxOK, parent); }

// The order matters: askReinstall and showError are filled first so that the copy taken for
// obtainDefinition contains them. That copy still has an empty obtainDefinition, so it does not
// contain itself.
void installDefinitionWindows(VynOpenOptions& options) {
    wxWindow* parent = options.parent;
    if (!options.askReinstall)
        options.askReinstall = [parent](const EcuInstallation& record) { return askReinstallDefinition(parent, record); };
    if (!options.showError) options.showError = [parent](const String& text) { showDefinitionError(parent, text); };
    if (!options.obtainDefinition) {
        // A copy: the prompt loads with the rules and windows the caller set.
        options.obtainDefinition = [copy = options](const EcuIdentity& identity) {
            return obtainEcuDefinition(copy, identity);
        };
    }
}

}  // namespace qvcore
