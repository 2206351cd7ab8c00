/*
 * Shows the settings and buttons of PC logging and works out the path of the next log. The
 * constructor fills the fields first and connects the signals after that; from then on edits
 * refresh the derived texts and call configurationChanged. prepareLogPath turns format and folder
 * into a path, asks before overwriting and advances the counter used in names. updateStatus is
 * meant to be called repeatedly and limits its own work by time stamps. The Stop button's enabled
 * state doubles as the record of whether a run is on.
 */
#include "app/gui/pclog/PcLoggingControls.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/pclog/LogFileNameFormatter.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/session/Session.h"
#include "app/gui/pclog/LogFileNameFormatDialog.h"
#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/EventProxy.h"
#include "framework/platform/MountTable.h"
#include "framework/services/shell/ShellOperations.h"
#include "framework/services/system/DateTime.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>

namespace vorn {

namespace {

// One counter serves all panels in the process. It starts at 0 with each start of the program and
// rises by one for each path prepared.
uint32_t g_logCounter = 0;

wxStaticText* label(wxWindow* parent, const String& text, const char* name) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

}  // namespace

uint32_t PCLoggingControls::logCounter() { return g_logCounter; }

PCLoggingControls::PCLoggingControls(wxWindow* parent) : gui::wx::Panel(parent, wxString("PCLoggingControls"), wxTAB_TRAVERSAL) {
    auto* formatLabel = label(this, tr("File Name Format"), "PCLoggingControls/formatLabel");
    m_format = new gui::wx::ButtonEdit(this, String("%datetime%"), "...");
    m_format->SetName("PCLoggingControls/fileFormat");
    auto* dirLabel = label(this, tr("Folder"), "PCLoggingControls/dirLabel");
    m_folder = new gui::wx::DirBrowseEdit(this, "...");
    m_folder->SetName("PCLoggingControls/dirPicker");
    m_folder->setPrompt(tr("Select a base folder in which PC Logging subfolders will be created."));
    const wxFileName logs(appDocumentsFolder(false), wxString());
    wxFileName folder = logs;
    // For a documents folder /docs this gives /docs/Logs. The folder need not exist yet;
    // prepareLogPath creates what is missing.
    folder.AppendDir("Logs");
    m_folder->textField()->setText(String(folder.GetPath()));
    m_freeSpaceLabel = label(this, String(), "PCLoggingControls/freeSpaceLabel");
    m_start = new gui::wx::Button(this, tr("S&tart"));
    m_start->SetName("PCLoggingControls/startButton");
    m_stop = new gui::wx::Button(this, tr("St&op"));
    m_stop->SetName("PCLoggingControls/stopButton");
    m_marker = new gui::wx::Button(this, tr("Add &Marker"));
    m_marker->SetName("PCLoggingControls/addMarkerButton");
    m_timeLabel = label(this, String(), "PCLoggingControls/timeLabel");
    m_queueLabel = label(this, String(), "PCLoggingControls/performanceLabel");

    // The width is measured from a ten-digit sample, so the labels do not resize the row as the
    // numbers grow.
    const wxSize extent = GetTextExtent(tr("Queue: 9999999999"));
    m_timeLabel->SetMinSize(wxSize(extent.x, -1));
    m_queueLabel->SetMinSize(wxSize(extent.x, -1));
    // The height follows the font: a character height of 15 gives 2 * 15 + 16 = 46 pixels.
    const int buttonHeight = 2 * GetCharHeight() + 16;
    for (gui::wx::Button* b : {m_start, m_stop, m_marker}) b->SetMinSize(wxSize(-1, buttonHeight));

    auto* config = new gui::wx::DivBoxSizer(this, tr("Logging Configuration"));
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Columns count from 0, so the edit fields take the spare width and the labels keep theirs.
    grid->AddGrowableCol(1, 1);
    grid->Add(formatLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_format, 1, wxEXPAND);
    grid->Add(dirLabel, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_folder, 1, wxEXPAND);
    config->Add(grid, 0, wxEXPAND | wxALL, 4);
    config->Add(m_freeSpaceLabel, 0, wxEXPAND | wxALL, 4);
    auto* control = new gui::wx::DivBoxSizer(this, tr("Logging Control"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : {static_cast<wxWindow*>(m_start), static_cast<wxWindow*>(m_stop),
                        static_cast<wxWindow*>(m_marker)})
        row->Add(w, 1, wxEXPAND | wxALL, 4);
    auto* labels = new wxBoxSizer(wxVERTICAL);
    labels->Add(m_timeLabel, 0, wxEXPAND | wxALL, 2);
    labels->Add(m_queueLabel, 0, wxEXPAND | wxALL, 2);
    row->Add(labels, 0, wxEXPAND | wxALL, 4);
    control->Add(row, 0, wxEXPAND);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(config, 0, wxEXPAND | wxALL, 4);
    top->Add(control, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    // The labels and buttons get their first state before anything is connected, so building the
    // panel does not report a configuration change.
    updateFreeSpace();
    updateStatusLabels();
    setStopped();

    // A new format changes the example name, a new folder the free space; either one counts as a
    // change of configuration.
    m_connections.push_back(m_format->textField()->textChanged.connect([this](const String&) {
        updateExample();
        configurationChanged();
    }, this));
    m_connections.push_back(m_folder->textField()->textChanged.connect([this](const String&) {
        updateFreeSpace();
        configurationChanged();
    }, this));
    m_connections.push_back(m_format->button()->clicked.connect([this] { editFileNameFormat(); }, this));
    m_connections.push_back(m_marker->clicked.connect([this] {
        // The handler is tested at the click, since the button's connection does not depend on one
        // being set.
        if (m_handler) m_handler->addMarker();
    }, this));
    m_connections.push_back(m_start->clicked.connect([this] { startClicked(); }, this));
    m_connections.push_back(m_stop->clicked.connect([this] { stopClicked(); }, this));
    updateExample();
}

PCLoggingControls::~PCLoggingControls() {
    // The child widgets outlive this body, as the wx base class destroys them later. Disconnecting
    // here keeps their signals from calling into a panel whose members are already gone.
    for (SignalConnection& c : m_connections) c.disconnect();
}

void PCLoggingControls::setSession(Session* session) {
    m_session = session;
    // File names are formatted with the session, so the example has to follow it.
    updateExample();
}

String PCLoggingControls::fileNameFormat() const { return String(m_format->textField()->GetValue()); }

void PCLoggingControls::setFileNameFormat(const String& text) { m_format->textField()->setText(text); }

String PCLoggingControls::folder() const { return String(m_folder->textField()->GetValue()); }

// An exception raised while the text is set is turned into false, so callers need no handler of
// their own.
bool PCLoggingControls::setFolder(const String& text) {
    try {
        m_folder->textField()->setText(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool PCLoggingControls::startEnabled() const { return m_start->IsEnabled(); }
bool PCLoggingControls::stopEnabled() const { return m_stop->IsEnabled(); }

void PCLoggingControls::setStatus(const String& text) {
    // The message goes to the session's status line with the prefix in brackets; without a session
    // it is dropped.
    if (Session* session = m_session.get())
        session->postStatusMessage(String("[") + m_statusPrefix + String("]: ") + text);
}

String PCLoggingControls::formatFileName() const {
    return vorn::formatFileName(m_session.get(), g_logCounter, String(kExtension), fileNameFormat());
}

// An absolute name from the format wins over the folder. Otherwise the two are joined: folder
// /data and name a/run1 give /data/a/run1. An empty result means there is no usable path, either
// because the name is empty or because a relative name has no folder.
String PCLoggingControls::logFilePath() const {
    const String name = formatFileName();
    if (name.isEmpty()) return String();
    if (wxFileName(name).IsAbsolute()) return name;
    const String dir = folder();
    if (dir.isEmpty()) return String();
    return String(wxFileName(dir, name).GetFullPath());
}

// An empty return means do not start: there is no path, or the user declined to overwrite. In both
// cases the counter and m_lastLog keep their values, so the next try gives the same number.
String PCLoggingControls::prepareLogPath() {
    const String path = logFilePath();
    if (path.isEmpty()) return String();
    if (wxFileName::FileExists(path) &&
        appBox(tr("Overwrite \"%1\"?").arg(path), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxID_YES)
        return String();
    std::error_code ignored;
    // The format may contain subfolders, so the whole parent chain is created. Folders already
    // there are no error, and the error code overload does not throw.
    std::filesystem::create_directories(toFsPath(path).parent_path(), ignored);
    setStatus(tr("Preparing to log to %1").arg(path));
    m_lastLog = path;
    // The counter rises after the path is fixed: with a counter of 3 the returned path is built
    // with 3, and the next one uses 4.
    ++g_logCounter;
    return path;
}

int64_t PCLoggingControls::now() const {
    // A clock set from outside takes precedence. The default is a steady clock, which changes to
    // the system time do not move; its values are good for differences, not for dates.
    if (m_nowMs) return m_nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PCLoggingControls::setLabel(wxStaticText* label, const String& text) {
    // An unchanged text is not set again, which spares a repaint on each of the frequent updates.
    if (String(label->GetLabel()) != text) label->SetLabel(text);
}

void PCLoggingControls::updateStatus() {
    const int64_t t = now();
    // Each part has its own stamp and interval. With a stamp of 1000 and an interval of 500, calls
    // up to 1499 do nothing and the one at 1500 refreshes. The shown flags force the first
    // refresh, when the stamp means nothing yet.
    if (!m_freeSpaceShown || t - m_freeSpaceStamp >= kFreeSpaceIntervalMs) updateFreeSpace();
    if (!m_statusShown || t - m_statusStamp >= kStatusIntervalMs) updateStatusLabels();
}

void PCLoggingControls::updateStatusLabels() {
    // Without a handler a default status is shown in place of a real one.
    const PCLoggingStatus status = m_handler ? m_handler->status() : PCLoggingStatus{};
    setLabel(m_queueLabel, tr("Queue: %0").arg(status.queuedSamples));
    setLabel(m_timeLabel, durationText(int64_t(status.elapsedUs)));
    m_statusStamp = now();
    m_statusShown = true;
}

void PCLoggingControls::updateFreeSpace() {
    const String dir = folder();
    String text;
    // A folder not made yet reads the space of the nearest one that is.
    std::filesystem::path probe = toFsPath(dir);
    // With the error code, exists returns false for a folder that cannot be read instead of
    // throwing, so the search moves on to its parent. For /data/logs/run with just /data present,
    // the loop ends at /data. Comparing with the parent stops it at the root, which is its own
    // parent.
    std::error_code error;
    while (!probe.empty() && !std::filesystem::exists(probe, error) && probe.has_parent_path() &&
           probe.parent_path() != probe)
        probe = probe.parent_path();
    const std::string absolute = std::filesystem::absolute(probe, error).string();
    if (!platform::isOnLocalDisk(absolute)) text = tr("Not a fixed or removable disk");
    else text = tr("Free disk space for selected folder: %1").arg(diskSpaceText(fromNativePath(absolute)));
    setLabel(m_freeSpaceLabel, text);
    // The stamp is set here, so a refresh caused by an edited folder also restarts the interval of
    // updateStatus.
    m_freeSpaceStamp = now();
    m_freeSpaceShown = true;
}

void PCLoggingControls::updateExample() {
    m_format->textField()->SetToolTip(tr("Example: %1").arg(formatFileName()));
}

void PCLoggingControls::editFileNameFormat() {
    LogFileNameFormatDialog dialog(this, m_session.get());
    dialog.setExtension(String(kExtension));
    dialog.setFormat(fileNameFormat());
    // The dialog works on its own copy of the format; the field changes only when it is confirmed.
    if (dialog.ShowModal() == wxID_OK) setFileNameFormat(dialog.getFormat());
}

void PCLoggingControls::setStopped() {
    // Stop has to be disabled before updateStartEnabled runs, because that method returns at once
    // while Stop is enabled and Start would stay grey.
    m_stop->Enable(false);
    m_marker->Enable(false);
    updateStartEnabled();
}

// Stop and the marker are available from the start of the attempt, so a run can be stopped before
// it is fully under way.
void PCLoggingControls::setStarting() {
    m_start->Enable(false);
    m_stop->Enable(true);
    m_marker->Enable(true);
}

// The buttons look the same while starting and once started, so calling both in turn changes
// nothing more.
void PCLoggingControls::setStarted() { setStarting(); }

void PCLoggingControls::updateStartEnabled() {
    if (m_stop->IsEnabled()) return;
    // Without an m_canStart check, starting is allowed; with one, its answer decides.
    m_start->Enable(!m_canStart || m_canStart());
}

void PCLoggingControls::setState(PCLoggingState state) {
    // The state is stored before the signal goes out, so listeners that read it back see the new
    // value.
    m_state = state;
    stateChanged(state);
}

}  // namespace vorn
