// The main frame's start and its place on the screen: the window geometry
// kept in the user settings, the deferred start-up once the main loop runs
// (command-line files, crash recovery, the last calibration) and the
// question of the crash recovery.

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/commands/FrameCommands.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <functional>
#include <utility>
#include <vector>

using namespace vorn;

// ---- window state ---------------------------------------------------------------

void AppMainFrame::reportSettingsFailure(const char* logPattern, const char* message, const String& detail) {
    logging::error(String(logPattern).arg(detail));
    if (m_context.automationMode || !IsShown()) return;
    vorn::gui::wx::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = vorn::gui::wx::TaskDialogButton::Default;
    vorn::appErrorBox(tr(message), detail, {ok});
}

// The frame's place is kept in the user settings' own "frame" element, and
// only where those are the application's settings (not beside a bare store).
void AppMainFrame::saveWindowState() {
    auto* user = dynamic_cast<UserSettings*>(vorn::gui::wx::appSettingsObject());
    if (!user) return;
    try {
        user->frameMaximized = IsMaximized();
        const int display = wxDisplay::GetFromWindow(this);
        user->displayIndex = display < 0 ? 0 : display;
        if (!IsMaximized() && !IsIconized()) {
            const wxRect rect = GetRect();
            user->frameWidth = rect.width;
            user->frameHeight = rect.height;
            user->frameX = rect.x;
            user->frameY = rect.y;
        }
        user->save();
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not save settings file: %0", "Could not save settings file.",
                              vorn::exceptionText(e));
    }
}

void AppMainFrame::restoreWindowState() {
    Settings* settings = vorn::gui::wx::appSettingsObject();
    if (!settings) return;
    Freeze();
    try {
        // Read once per start: a second read would run the port migration
        // again and drop what the start-up set since (the user folders).
        if (!m_context.userSettingsLoaded || !m_context.userSettingsLoaded()) settings->load();
        m_commands->help().showStoredUpdateChannel(
            settings->value(String("update_use_beta_channel"), Variant(false)).toBool());
        if (auto* user = dynamic_cast<UserSettings*>(settings)) {
            const int x = user->frameX, y = user->frameY;
            if (user->frameWidth >= 0 && user->frameHeight >= 0) SetSize(x, y, user->frameWidth, user->frameHeight);
            const int display = user->displayIndex;
            if (display >= 0 && static_cast<unsigned>(display) < wxDisplay::GetCount()) {
                const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
                if (area.Contains(wxPoint(x, y)))
                    Move(x, y);
                else
                    Move(area.GetTopLeft());
            }
            if (GetSize().x <= 0 || GetSize().y <= 0) Move(0, 0);
            if (user->frameMaximized) Maximize();
        }
    } catch (const std::exception& e) {
        reportSettingsFailure("Could not load settings file: %0", "Could not load settings file.",
                              vorn::exceptionText(e));
    }
    Thaw();
}

// ---- deferred start-up ---------------------------------------------------------

void AppMainFrame::sortArguments(const std::vector<String>& arguments, std::vector<String>& files, String& layout) {
    for (const String& argument : arguments) {
        // Switches begin with "-", or with "/" when no further "/" follows
        // (an absolute path here begins with "/" too).
        if (argument.empty() || argument[0] == '-') continue;
        if (argument[0] == '/' && argument.find('/', 1) == String::npos) continue;
        const wxString extension = wxFileName(argument).GetExt();
        if (extension.empty()) continue;
        logging::info(String("Command line file: ") + argument);
        if (extension.IsSameAs("vxt", false) || extension.IsSameAs("ZolLayout", false)) {
            if (layout.empty()) layout = argument;
        } else {
            files.push_back(argument);
        }
    }
}

String AppMainFrame::crashRecoveryQuestion() {
    return String(tr("It looks like %0 crashed when you were last using it.\n\nWould you like to try and recover your "
                     "calibration and template?"))
        .arg(vorn::appDisplayName());
}

bool AppMainFrame::recoverBackups(const String& folder) {
    const String calibration = joinPath(folder, String("backup.ZolTune"));
    const String layout = joinPath(folder, String("backup.ZolLayout"));
    if (!fileExists(calibration)) return false;
    bool recovered = false;
    const vorn::GuardedPtr<AppMainFrame> self(this);
    if (askCrashRecovery() && self.get() && m_backupRestorer)
        recovered = m_backupRestorer(calibration, fileExists(layout) ? layout : String());
    if (!self.get()) return recovered;
    // Whatever the answer: the question comes once per crash.
    const auto keepAside = [&folder](const String& backup, const char* copyName) {
        if (!fileExists(backup)) return;
        const String copy = joinPath(folder, String(copyName));
        if (!wxCopyFile(backup, copy, true) || !wxRemoveFile(backup))
            logging::error(String("Could not move the backup %0 to %1").arg(backup).arg(copy));
    };
    keepAside(calibration, "backup_copy.ZolTune");
    keepAside(layout, "backup_copy.ZolLayout");
    return recovered;
}

bool AppMainFrame::askCrashRecovery() {
    const String text = crashRecoveryQuestion();
    // An automation call answers as a box would there: not Yes.
    if (vorn::gui::wx::automationCallDepth() != 0) {
        vorn::lastAutomationError() = text;
        return false;
    }
    namespace gw = vorn::gui::wx;
    gw::CustomDialog dialog(this, vorn::appDisplayName(), text);
    dialog.SetName("CrashRecoveryQuestion");
    dialog.addImage(gw::messageBoxArt(wxICON_QUESTION));
    gw::CustomDialogButton yes, no;
    yes.id = wxID_YES;
    yes.flags = gw::CustomDialogButton::Default;
    yes.alignment = wxALIGN_RIGHT;
    no.id = wxID_NO;
    no.alignment = wxALIGN_RIGHT;
    dialog.addButtons({yes, no});
    return dialog.ShowModal() == wxID_YES;
}

namespace {
class StartUpBoxWatch;
StartUpBoxWatch& startUpBoxes();
}  // namespace

void AppMainFrame::recoverAfterCrash() {
    wxBusyCursor busy;
    // Watches from the start, so that a box up before a call comes is known.
    startUpBoxes();
    // The pending events (and the boxes below) may close the frame.
    const vorn::GuardedPtr<AppMainFrame> self(this);
    try {
        wxSafeYield(this, true);
        if (!self.get() || m_closing) return;
        if (m_workspaceFiles) loadWorkspace();
        if (!self.get()) return;
        vorn::RecentFiles& recent = ::appSettings().recentCalibrations;
        const String recentPath = recent.filePath.empty() ? appDataPath(String("recent_files.xml")) : recent.filePath;
        if (fileExists(recentPath)) recent.loadFromFile(recentPath);

        std::vector<String> files;
        String layout;
        sortArguments(m_arguments, files, layout);
        if (!files.empty()) {
            wxArrayString paths;
            for (const String& file : files) paths.Add(file);
            openFiles(0, 0, paths);
            if (!self.get()) return;
        }

        bool recovered = false;
        if (!m_context.automationMode) recovered = recoverBackups(appDataFolder());
        if (!self.get()) return;

        if (!recovered && m_ecuMediator && m_ecuMediator->calibrationFileName().empty() &&
            ::appSettings().user.openLastFileAtStartup && m_lastFileOpener) {
            const String last = recent.lastFile;
            if (!last.empty()) {
                // A file that fails to open is no longer the last one.
                recent.lastFile.clear();
                recent.modified = true;
                recent.saveToFile(recentPath);
                if (m_lastFileOpener(last)) {
                    recent.lastFile = last;
                    recent.modified = true;
                    recent.saveToFile(recentPath);
                }
            }
        }
        if (!layout.empty() && self.get()) openFile(layout);
    } catch (...) {
        // Whatever stopped it, the program goes on without the rest.
        const String text = String(tr("An error occured during startup:\n%1")).arg(exceptionText(std::current_exception()));
        logging::error(text);
        if (self.get()) vorn::appMessageBox(text, wxOK | wxICON_ERROR, this);
    }
    if (self.get()) {
        m_startUpFinished = true;
        releaseAfterStartUp();
    }
}

namespace {

// Tells the frame when a window of the start-up opens, so that the calls
// held for its end do not wait on a box that waits for the user; and knows
// which modal windows are open.
class StartUpBoxWatch final : public wxModalDialogHook {
public:
    StartUpBoxWatch() { Register(); }

    // A modal window is open and its loop runs (the start-up itself runs
    // from the main loop; a test's own loop is no box).
    bool boxUp() {
        std::erase_if(m_open, [](const wxWeakRef<wxDialog>& d) { return !d; });
        const wxEventLoopBase* active = wxEventLoopBase::GetActive();
        return !m_open.empty() && active && (!wxTheApp || active != wxTheApp->GetMainLoop());
    }

protected:
    int Enter(wxDialog* dialog) override {
        // A window another hook refuses gets no Exit: the weak reference
        // lets it go when it is destroyed, and it runs no loop meanwhile.
        m_open.emplace_back(dialog);
        // Posted: it runs from the box's own loop once the box shows (a box
        // refused before it shows runs none, and the post finds no box).
        postDelegate([] {
            if (AppMainFrame* frame = AppMainFrame::instance()) frame->serveHeldCallsInStartUpBox();
        });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        std::erase_if(m_open, [dialog](const wxWeakRef<wxDialog>& d) { return !d || d.get() == dialog; });
    }

private:
    std::vector<wxWeakRef<wxDialog>> m_open;
};

StartUpBoxWatch& startUpBoxes() {
    static StartUpBoxWatch watch;
    return watch;
}

bool startUpBoxUp() { return startUpBoxes().boxUp(); }

}  // namespace

void AppMainFrame::afterStartUp(std::function<void()> call) {
    AppMainFrame* frame = instance();
    // A call that comes while a start-up box waits for the user is served
    // in that box's loop, as the user would be, rather than wait for the
    // user's answer; what the rest of the start-up opens may follow it.
    if (!frame || frame->m_startUpFinished || startUpBoxUp()) {
        call();
        return;
    }
    frame->m_afterStartUp.push_back(std::move(call));
}

void AppMainFrame::serveHeldCallsInStartUpBox() {
    if (m_startUpFinished || !startUpBoxUp()) return;
    for (std::function<void()>& call : std::exchange(m_afterStartUp, {})) call();
}

void AppMainFrame::releaseAfterStartUp() {
    // Posted rather than run here: each runs as a call from the delegate
    // queue does, after what the start-up itself posted.
    for (std::function<void()>& call : std::exchange(m_afterStartUp, {})) postDelegate(std::move(call));
}
