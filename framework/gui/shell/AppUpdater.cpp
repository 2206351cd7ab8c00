/*
 * Carries an update from the check to the start of the installer. The engine's answer arrives in
 * onCheckResult, which chooses what the user sees; a yes there, or in the notification, leads to
 * downloadAndInstall. The download dialog follows the shared progress object in two ways: a timer
 * polls byte counts and a finished signal delivers the result. Accepting the dialog posts the
 * installer's start, which checks the file's digest once more and then asks the top window to
 * close.
 */
#include "framework/gui/shell/AppUpdater.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/services/shell/ShellOperations.h"
#include "framework/services/system/Process.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwctype>
#include <utility>

namespace vorn::gui::wx {

namespace {

const wchar_t* const kEnabledKey = L"updates/enabled";

// Scanning stops at the first part that does not fit, and the numbers not reached keep their 0:
// "2.5" gives 2, 5, 0, 0, and so does "2.5b.7".
std::array<int, 4> versionNumbers(const String& text) {
    std::array<int, 4> n{0, 0, 0, 0};
    std::swscanf(text.ToStdWstring().c_str(), L"%d.%d.%d.%d", &n[0], &n[1], &n[2], &n[3]);
    return n;
}

// Characters that could split a path, such as slashes and colons, are dropped, so the result stays
// one file name: "Foo/Bar: 2.1" becomes "FooBar 2.1".
String cleanForFileName(const String& text) {
    std::wstring out;
    wchar_t previous = 0;
    for (const wchar_t c : text.ToStdWstring()) {
        if (std::iswalnum(c) || c == L'.' || (c == L' ' && previous != L' ')) out += c;
        previous = c;
    }
    return String(out);
}

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

String productName() { return wxTheApp ? String(wxTheApp->GetAppDisplayName()) : String(); }

// Returned by reference so that installInstallerStarter can swap the stored function in place.
AppUpdaterProgressDialog::InstallerStarter& installerStarter() {
    static AppUpdaterProgressDialog::InstallerStarter starter = [](const std::vector<String>& arguments) {
        startDetachedProcess(arguments);
    };
    return starter;
}

}  // namespace

// ---- AppUpdater ---------------------------------------------------------------

AppUpdater::AppUpdater(const String& programVersion)
    : m_programVersion(programVersion), m_checker(std::make_shared<AppUpdateCheckerPrivate>()) {
    m_resultConnection = m_checker->updateInfoReady.connect([this](const AppUpdateInfo& info) { onCheckResult(info); });
}

AppUpdater::~AppUpdater() { dismissNotification(); }

bool AppUpdater::updatesEnabled() {
    ISettings* settings = appSettings();
    // Checks count as enabled both when nothing is stored and when there is no settings object.
    return settings ? settings->value(String(kEnabledKey), Variant(true)).toBool() : true;
}

void AppUpdater::setUpdatesEnabled(bool enabled) {
    // Without a settings object the choice is not kept.
    if (ISettings* settings = appSettings()) settings->setValue(String(kEnabledKey), Variant(enabled));
}

void AppUpdater::checkAuto(const String& address) {
    if (!updatesEnabled()) {
        logging::info(String(L"Check for updates is disabled"));
        return;
    }
    logging::info(String(L"Checking for updates (auto): ") + address);
    m_checker->check(address, false);
}

void AppUpdater::checkNow(const String& address) {
    logging::info(String(L"Checking for updates: ") + address);
    m_checker->check(address, true);
}

bool AppUpdater::isNewerVersion(const String& offered, const String& program) {
    const std::array<int, 4> a = versionNumbers(offered);
    const std::array<int, 4> b = versionNumbers(program);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return false;
}

bool AppUpdater::isNewer(const AppUpdateItem& item) const { return isNewerVersion(item.version, m_programVersion); }

String AppUpdater::installerFileName(const String& name, const String& version) {
    return String(L"Setup ") + cleanForFileName(name) + L" " + cleanForFileName(version) + L" Update.exe";
}

// An error in any item comes before an offer: the first one found is logged and ends the handling.
// Without errors only the first item is judged, so the order of the list matters. Results that are
// not interactive never open a box for an error or for being up to date; those go to the log or
// pass silently. An empty list is ignored.
void AppUpdater::onCheckResult(const AppUpdateInfo& info) {
    if (info.items.empty()) return;
    // The try also covers what the prompt starts, including downloadAndInstall, so a framework
    // exception from there is reported as a failed check instead of leaving through the signal.
    try {
        for (const AppUpdateItem& item : info.items) {
            if (item.error.isEmpty()) continue;
            logging::error(String(L"Update check fail: ") + item.error);
            if (info.interactive) showError(item.error);
            return;
        }
        const AppUpdateItem& item = info.items.front();
        if (isNewer(item)) {
            if (info.interactive)
                promptUpdate(item);
            else
                showUpdateNotification(item);
        } else if (info.interactive) {
            showNoUpdates();
        }
    } catch (const Exception& e) {
        logging::error(String(L"Update check exception: ") + e.message());
        if (info.interactive) showError(e.message());
    }
}

void AppUpdater::promptUpdate(const AppUpdateItem& item) {
    TaskDialogParams params;
    params.title = productName();
    params.mainInstruction = String(tr("Update %0?")).arg(productName());
    params.content = tr("An newer version is available to download.");
    params.icon = findThemedPng(String(L"app-update.48x48.png"));
    TaskDialogButton update;
    update.id = wxID_YES;
    update.label = String(tr("Update to version %0")).arg(item.version);
    const std::array<int, 4> v = versionNumbers(m_programVersion);
    update.note = String(tr("You are currently running version %0")).arg(String(String::Format("%d.%d.%d", v[0], v[1], v[2])));
    update.icon = findThemedPng(String(L"go.png"));
    params.commandButtons.push_back(update);
    TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    cancel.label = tr("Cancel");
    cancel.unused = 0x900;
    params.footerButtons.push_back(cancel);
    params.checkBoxText = tr("Check for updates automatically");
    params.checkBoxChecked = updatesEnabled();
    // ShowModal keeps handling events, so this updater may be destroyed while the box is open. The
    // guard is tested before the member call below.
    GuardedPtr<AppUpdater> self(this);
    auto* dialog = new TaskDialog(topWindow(), params);
    const int answer = dialog->ShowModal();
    // The check box is stored whatever the answer, so cancelling the update can still turn
    // automatic checks off. It has to be read before the dialog is destroyed.
    setUpdatesEnabled(dialog->isChecked());
    dialog->Destroy();
    if (answer == wxID_YES && self) downloadAndInstall(item);
}

void AppUpdater::showUpdateNotification(const AppUpdateItem& item) {
    // The previous notice is closed first, so the updater keeps at most one on screen.
    dismissNotification();
    const String text = String(tr("<b>Update Available</b><br/>%0 version %1 is available to download."))
                            .arg(productName())
                            .arg(item.version);
    if (!notificationsReady()) {
        // No host for notifications and no toaster here: the log keeps it.
        logging::info(String(L"Update available: ") + item.name + L" " + item.version);
        return;
    }
    // The download action can run long after this method has returned. It therefore holds a guard
    // instead of a bare this, and its own copy of the item, as the reference would no longer be
    // valid.
    GuardedPtr<AppUpdater> self(this);
    NotificationAction download;
    download.label = tr("Download & Install Update...");
    download.closesNotification = true;
    download.callback = [self, item] {
        if (self) self->downloadAndInstall(item);
    };
    NotificationAction later;
    later.label = tr("Remind Me Later");
    later.closesNotification = true;
    // Nothing is scheduled here; the button only closes the notice.
    later.callback = [] {};
    m_notification = showNotification(text, {download, later}, Notification::Information, nullptr,
                                      findThemedPng(String(L"app-update.png")));
}

void AppUpdater::showNoUpdates() {
    dismissNotification();
    const String version = m_programVersion;
    // The notification text is markup with line-break tags, while the message box takes plain text
    // with newlines, so the two wordings must be changed together.
    if (notificationsReady()) {
        m_notification = notifyInformation(
            String(tr("<b>No Updates Available</b><br/>You are already up to date.<br/>%0 %1")).arg(productName()).arg(version));
        return;
    }
    AppMessageBox(String(tr("You are already up to date.\n\n%0 %1")).arg(productName()).arg(version),
                  wxOK | wxICON_INFORMATION, topWindow());
}

void AppUpdater::showError(const String& text) {
    dismissNotification();
    if (notificationsReady()) {
        m_notification = notifyError(
            String(tr("<b>Update Check Error</b><br/>An error occurred whilst checking for updates:<br/>%0")).arg(text));
        return;
    }
    AppMessageBox(String(tr("An error occurred whilst checking for updates:\n\n%0")).arg(text), wxOK | wxICON_ERROR,
                  topWindow());
}

// The pointer is cleared after closing, which makes repeated calls harmless; the destructor and
// each new notice rely on that.
void AppUpdater::dismissNotification() {
    if (m_notification) closeNotification(m_notification);
    m_notification.reset();
}

// The dialog is shown modeless, so this returns while the download is still running. The result is
// a plain pointer to a window that the user can close at any time.
AppUpdaterProgressDialog* AppUpdater::downloadAndInstall(const AppUpdateItem& item) {
    dismissNotification();
    wxBusyCursor busy;
    // The target path is filled in on a copy, and the engine and the dialog both get that copy, so
    // they agree on the file.
    AppUpdateItem copy = item;
    const String folder = downloadsFolder();
    // The full flag also creates missing parent folders and accepts a folder that already exists.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    copy.file_path = folder + L"/" + installerFileName(item.name, item.version);
    std::shared_ptr<AppUpdateProgressShared> progress = m_checker->downloadAndCheckUpdate(copy);
    auto* dialog = new AppUpdaterProgressDialog(topWindow(), copy, progress);
    dialog->Show();
    return dialog;
}

// ---- AppUpdaterProgressDialog -------------------------------------------------

AppUpdaterProgressDialog::InstallerStarter AppUpdaterProgressDialog::installInstallerStarter(InstallerStarter starter) {
    // Hands back the previous starter, so that a caller can restore it afterwards.
    return std::exchange(installerStarter(), std::move(starter));
}

AppUpdaterProgressDialog::AppUpdaterProgressDialog(wxWindow* parent, const AppUpdateItem& item,
                                                   const std::shared_ptr<AppUpdateProgressShared>& progress)
    : Dialog(parent, String(tr("Update %0")).arg(productName()), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_item(item),
      m_progress(progress) {
    // A complete, verified file found on disk is reported before any byte
    // moves.
    m_alreadyDownloaded = progress && progress->status.flag != 0;
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_whatsNew = new wxStaticText(this, wxID_ANY, String(tr("Whats new in %0")).arg(item.version));
    m_html = new HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, wxS("htmlWindow"));
    // The colours are written into the page's body tag, so the release notes match the window. A
    // dark theme gets a fixed light grey text instead of the dialog's foreground colour.
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = App::isDarkTheme() ? wxColour(200, 200, 200) : GetForegroundColour();
    m_html->setPage(String(L"<html><body bgcolor=\"") + background.GetAsString(wxC2S_HTML_SYNTAX) + L"\" text=\"" +
                    text.GetAsString(wxC2S_HTML_SYNTAX) + L"\">" + item.whats_new + L"</body></html>");
    m_updatingTo = new wxStaticText(this, wxID_ANY, String(tr("Updating to %0")).arg(item.version));
    m_bar = new wxGauge(this, wxID_ANY, 1000);
    m_status = new wxStaticText(this, wxID_ANY, tr("Connecting..."));
    m_install = new wxButton(this, wxID_OK, tr("Install"));
    // Install stays hidden and disabled until onDone reports success, and is enabled only for a
    // verified file.
    m_install->Disable();
    m_install->Hide();
    m_cancel = new wxButton(this, wxID_CANCEL, tr("Cancel"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_install, 0, wxRIGHT, FromDIP(8));
    buttons->Add(m_cancel);
    const int gap = FromDIP(8);
    column->Add(m_whatsNew, 0, wxALL, gap);
    column->Add(m_html, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    column->Add(m_updatingTo, 0, wxALL, gap);
    column->Add(m_bar, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    column->Add(m_status, 0, wxALL, gap);
    column->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(column);
    SetMinSize(FromDIP(wxSize(480, 480)));
    Layout();
    Centre();
    m_install->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { reject(); });

    // The dialog also works without a progress object: it then receives no messages and no result,
    // and each timer tick returns at once.
    if (m_progress) {
        m_messageConnection = m_progress->message.connect([this](const String& message) { m_updatingTo->SetLabel(message); });
        m_doneConnection = m_progress->finished.connect([this](const AppUpdateItem& result) { onDone(result); });
    }
    // The engine reports byte counts by polling; a tenth of a second is smooth enough.
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onProgress(); });
    m_timer.Start(100);
}

// This body runs before the members are destroyed, so no tick reaches a dialog that is half gone.
AppUpdaterProgressDialog::~AppUpdaterProgressDialog() { m_timer.Stop(); }

// Called by the timer and once more by onDone. The error it tests is the one onDone stored, so a
// failed download shows an empty bar only after its result has arrived.
void AppUpdaterProgressDialog::onProgress() {
    if (!m_progress) return;
    const AppUpdateStatus status = m_progress->currentStatus();
    // Only the low eight bits of the state tell whether the work has ended.
    const bool finished = (status.state & 0xFF) != 0;
    if (finished && !m_item.error.isEmpty()) {
        m_bar->SetValue(0);  // the toolkit's bar has no error state
    } else if (finished) {
        m_bar->SetValue(m_bar->GetRange());
    } else if (status.total != 0) {
        // The count is capped at the total, so the bar cannot pass its range. Multiplying before
        // dividing keeps the fraction: 300 of 1200 bytes gives 300 * 1000 / 1200 = 250, whereas
        // 300 / 1200 alone would be 0.
        m_bar->SetValue(static_cast<int>(std::min<uint64_t>(status.transferred, status.total) * m_bar->GetRange() / status.total));
        const String text = String(tr("%0 of %1")).arg(sizeText(status.transferred)).arg(sizeText(status.total));
        // The label is touched only when its text changes, which saves repainting it ten times a
        // second.
        if (m_status->GetLabel() != static_cast<const wxString&>(text)) m_status->SetLabel(text);
    } else {
        // With no total known there is no fraction to show, so the bar only signals activity.
        m_bar->Pulse();
    }
    // The finished state alone does not stop the timer; it runs until onDone has set this flag.
    if (m_done) m_timer.Stop();
}

// Settles the dialog in its final state. The done flag is set first because the onProgress call at
// the end uses it to stop the timer.
void AppUpdaterProgressDialog::onDone(const AppUpdateItem& result) {
    m_done = true;
    if (!result.error.isEmpty()) {
        // Keeping the error in the item makes onProgress empty the bar and makes accept start
        // nothing.
        m_item.error = result.error;
        m_verified = false;
        m_updatingTo->SetLabel(tr("Download Failed"));
        m_status->SetLabel(result.error);
        // The tooltip carries the whole message in case the label is too narrow for it.
        m_status->SetToolTip(result.error);
        m_cancel->SetLabel(tr("Close"));
        m_install->Disable();
    } else {
        m_item = result;
        // A result without an error is not enough: the shared status must also carry its flag,
        // otherwise Install appears but stays disabled.
        m_verified = m_progress && m_progress->currentStatus().flag != 0;
        m_updatingTo->SetLabel(m_alreadyDownloaded ? tr("Installer was already downloaded") : tr("Download completed"));
        m_status->SetLabel(String(tr("%0 %1 is ready to install")).arg(m_item.name).arg(m_item.version));
        m_install->Enable(m_verified);
        m_install->Show();
        // A sizer leaves no room for hidden windows, so the button needs a new layout once it is
        // shown.
        Layout();
        RequestUserAttention();
    }
    onProgress();
}

bool AppUpdaterProgressDialog::startVerifiedInstaller(const AppUpdateItem& item) {
    // The file sat in a folder others can write to since it was checked:
    // it must still be the announced one when it is started.
    const std::string digest = fileSha256Hex(item.file_path);
    // The empty digest is tested by itself, because it would otherwise match an item that
    // announces no checksum. Hexadecimal digits may come in either case, so the comparison ignores
    // it.
    if (digest.empty() || String(digest.c_str()).CmpNoCase(item.sha256) != 0) {
        logging::error(String(L"Update install refused: the installer changed since it was verified: ") +
                       item.file_path);
        return false;
    }
    wxFileName file(item.file_path);
    // A downloaded file usually lacks the execute permission on POSIX systems. These bits give the
    // owner read, write and execute and leave nothing to the group or others.
    file.SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE | wxPOSIX_USER_EXECUTE);
    try {
        // The path is passed as one argument, so the spaces in the installer's name need no
        // quoting.
        installerStarter()({item.file_path});
    } catch (const Exception& e) {
        logging::error(String(L"Update install failed: ") + e.message());
        return false;
    }
    return true;
}

void AppUpdaterProgressDialog::accept() {
    // If any of these conditions fails, accepting merely ends the dialog.
    if (!m_item.file_path.isEmpty() && m_verified && m_item.error.isEmpty()) {
        // The posted delegate runs later, when the dialog may be gone, so it captures a copy of
        // the item and not this.
        const AppUpdateItem item = m_item;
        postDelegate([item] {
            // A refused or failed start leaves the program running.
            if (!startVerifiedInstaller(item)) return;
            // The close is not forced, so the top window may still veto it, for instance over
            // unsaved work; the installer has already been started by then.
            if (wxWindow* top = topWindow()) top->Close(false);
        });
    }
    Dialog::accept();
}

}  // namespace vorn::gui::wx
