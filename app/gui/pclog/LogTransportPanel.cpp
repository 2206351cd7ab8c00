/*
 * Plays a recorded log into the open ECU session and shows it in an embedded log view. A chosen
 * path goes to chooseLog, which opens the new file beside the current one; pendingLoaded then
 * clears away the old logs, and the LogLoaded event ends in handle, which merges the mappings and
 * rewinds. From there play or a moved cursor goes through startPlayback, which checks the
 * mappings, opens the handler on the log and registers it with the session's comms. The handler
 * answers by signals that drive the buttons, the position label and the view's cursor. Code that
 * depends on a log asks isLogLoaded, which compares the context's first file with m_fileName, a
 * name set only when a load has succeeded.
 */
#include "app/gui/pclog/LogTransportPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/pclog/LogTraceModel.h"
#include "app/gui/pclog/LogTransportConfigDialog.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/AppSettings.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/LogFile.h"
#include "logdata/formats/LogFileTypes.h"

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Set by the constructor and cleared by the destructor. It does not own the panel: the wx parent
// window does.
LogTransportPanel* g_transport = nullptr;

// Null when there is no settings object or it is of another type, so callers test it before use.
UserSettings* transportUserSettings() { return dynamic_cast<UserSettings*>(gw::appSettingsObject()); }

// Compares position by position: the same mappings in another order count as different, so {A, B}
// against {B, A} gives false.
bool sameMappings(const LogChannelMappings& a, const LogChannelMappings& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

// Minimum and maximum are the same size, so the sizer can neither stretch nor squeeze the button.
// The 16 is in DIPs: where wx scales them, a 150% display gives 24 pixels. An empty tip leaves the
// button without a tooltip.
gw::BitmapButton* toolButton(wxWindow* parent, const char* icon, const String& tip) {
    auto* button = new gw::BitmapButton(parent, gw::findThemedPng(String(icon)), wxBORDER_NONE);
    const wxSize size = parent->FromDIP(wxSize(16, 16));
    button->SetMinSize(size);
    button->SetMaxSize(size);
    if (!tip.empty()) button->SetToolTip(tip);
    return button;
}

}  // namespace

// The constructor stores itself in g_transport, so the new panel needs no assignment here. A later
// call with another parent moves the same panel, with its log and playback state, instead of
// making a second one.
LogTransportPanel* LogTransportPanel::instance(wxWindow* parent) {
    if (!g_transport) return new LogTransportPanel(parent);
    adoptView(g_transport, parent);
    return g_transport;
}

LogTransportPanel* LogTransportPanel::existing() { return g_transport; }

// One panel per process: the view registry's creator hands out the one.
CALVIX_REGISTER(vorn::registerView(typeid(LogTransportPanel), String("LogTransportPanel"),
                                   [](wxWindow* parent) -> wxWindow* { return LogTransportPanel::instance(parent); }));

String LogTransportPanel::settingsFilePath() { return appDataPath(String("log_playback_settings.xml")); }
String LogTransportPanel::mappingsFilePath() { return appDataPath(String("log_playback_channels.vxcs")); }

String LogTransportPanel::positionText(yev::TimeValue time) { return yev::timeText(time, 3); }

LogTransportPanel::LogTransportPanel(wxWindow* parent)
    : AppViewPanel(parent, wxTAB_TRAVERSAL, wxString("LogTransportPanel")),
      m_context(std::make_unique<yev::LogContextImpl>()) {
    g_transport = this;
    SetSize(FromDIP(wxSize(300, 300)));
    // Brings the context's LogLoaded events to handle. The destructor takes the listener off again
    // before the context goes.
    m_context->addListener(static_cast<GuardedObject*>(this));

    m_chooser = new gw::FileBrowseLabel(this, tr("Select Log..."), gw::findThemedPng(String("folder-open.png")));
    // A reference into the chooser: the lines below change its own settings, and the click handler
    // further down changes the folder in the same place.
    gw::FileBrowseSettings& browse = m_chooser->browseSettings();
    browse.message = tr("Select log file");
    browse.wildcard = yev::logFilesFilter(yev::kLogFilterAllFiles);
    browse.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    // The dialog starts where the last log was chosen.
    m_chooser->browseButton()->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (UserSettings* settings = transportUserSettings()) m_chooser->browseSettings().directory = settings->lastLogFolder();
        // Passes the click on to the chooser's own handling, which would otherwise not see it. The
        // folder has to be set before that.
        event.Skip();
    });
    m_connections.push_back(m_chooser->pathChanged.connect(
        [this](const String& path) {
            // The setting names the folder the next choice starts in.
            if (UserSettings* settings = transportUserSettings(); settings && !path.IsEmpty()) {
                // Only the folder is kept: choosing "/logs/run1.csv" stores "/logs".
                settings->lastLog = String(wxFileName(wxString(path)).GetPath());
                try {
                    settings->save();
                } catch (const std::exception&) {
                    // The folder is a convenience; the log loads all the same.
                }
            }
            // Reached whether or not the setting was saved, and for an empty path too, which
            // chooseLog treats like a file that does not exist.
            chooseLog(path);
        },
        static_cast<GuardedObject*>(this)));

    m_configureButton = toolButton(this, "dock_config.png", tr("Configure"));
    m_rewindButton = toolButton(this, "skip_previous.png", String());
    m_playButton = toolButton(this, "play.png", String());
    m_stopButton = toolButton(this, "stop.png", tr("Stop Playback"));
    m_loopButton = toolButton(this, "loop.png", tr("Loop Playback"));
    m_positionLabel = new gw::Label(this, positionText(yev::TimeValue(0)), wxALIGN_RIGHT);
    wxFont bold = m_positionLabel->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_positionLabel->SetFont(bold);
    m_logView = new LogViewPanel(this);
    // The view gets a plain pointer to a context the panel owns, so it has to be taken back before
    // m_context is destroyed.
    m_logView->setContext(m_context.get());

    m_configureButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { openConfiguration(); });
    m_rewindButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { rewind(); });
    m_playButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { play(); });
    m_stopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { stop(); });
    m_loopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { toggleLoop(); });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_configureButton, m_rewindButton, m_playButton, m_stopButton,
                                                        m_loopButton, m_positionLabel})
        row->Add(w, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, FromDIP(4));
    // The chooser alone has a proportion in this row and so takes all the spare width; the log
    // view does the same for the height below.
    row->Add(m_chooser, 1, wxALIGN_CENTRE_VERTICAL);
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(row, 0, wxEXPAND | wxALL, FromDIP(2));
    main->Add(m_logView, 1, wxEXPAND);
    SetSizer(main);

    // Passed as the guard object with each connection; the destructor still disconnects them
    // itself, before it closes the handler.
    GuardedObject* self = static_cast<GuardedObject*>(this);
    m_connections.push_back(m_handler.started.connect(
        [this] {
            // A start need not mean playing: cursorMoved starts playback only to hold it at a
            // point. The handler's pause state decides which button is enabled.
            m_playing = !m_handler.isPaused();
            updateButtons();
        },
        self));
    m_connections.push_back(m_handler.stopped.connect(
        [this](const String& error) {
            // State and buttons are put right before the message box, which blocks until the user
            // answers it. An empty error is an ordinary end and shows nothing.
            m_playing = false;
            updateButtons();
            if (error.empty()) return;
            String text = tr("Log playback stopped with error:\n%1");
            text.replaceAll(String("%1"), error);
            appMessageBox(text, wxOK, this);
        },
        self));
    m_connections.push_back(m_handler.positionChanged.connect(
        [this](yev::TimeValue t) {
            showPosition(t);
            m_logView->setCursor(t);
        },
        self));
    // Only the user's moves of the view's cursor are signalled: placing it
    // from playback does not come back here.
    m_connections.push_back(
        m_logView->cursorChanged().connect([this](const yev::LogCursor& c) { cursorMoved(c.time); }, self));

    // Looping is on by default here; telling the handler keeps its setting and the icon in
    // agreement from the start.
    m_handler.setLoop(m_loop);
    showLoopIcon();
    updateButtons();
}

// The order matters. The layout is written while the log view still has its context. The signals
// are cut before the handler closes, so that a stop reported by the close does not reach the
// buttons. The handler leaves the comms and closes before the log files it reads from are closed.
LogTransportPanel::~LogTransportPanel() {
    try {
        saveSettings();
    } catch (const std::exception&) {
        // A layout that cannot be written is not worth a prompt on the way out.
    }
    // The view window outlives this body; it lets go of the context now.
    m_logView->setContext(nullptr);
    for (SignalConnection& c : m_connections) c.disconnect();
    for (SignalConnection& c : m_sessionConnections) c.disconnect();
    if (vorncom::CommsApi* api = commsApi(m_attached.get())) api->removeCommsHandler(&m_handler);
    m_handler.close();
    // The dialog was given a pointer to this panel, so it must not stay open after it.
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->Destroy();
    m_pendingConnection.disconnect();
    m_context->removeListener(static_cast<GuardedObject*>(this));
    m_context->openFiles().closeAll();
    // The test matters when a second panel was constructed directly: it has taken over the
    // pointer, and the first one's end must not clear it.
    if (g_transport == this) g_transport = nullptr;
}

wxWindow* LogTransportPanel::logViewArea() const { return m_logView; }

String LogTransportPanel::defaultTitle() { return tr("Log Transport"); }

// Null at any gap in the chain: no session, no ECU, or comms that are not a CommsApi. Callers
// treat null as nothing to register with.
vorncom::CommsApi* LogTransportPanel::commsApi(Session* session) const {
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

vorncom::Vyn* LogTransportPanel::definition() const {
    Session* s = session();
    return s ? s->vyn() : nullptr;
}

// The played log is the context's first file. pendingLoaded closes the files before a new one so
// that the new one takes that place.
yev::LogFile* LogTransportPanel::currentLog() const {
    return m_context->logFileCount() > 0 ? m_context->logFileAt(0) : nullptr;
}

bool LogTransportPanel::isLogLoaded() const {
    yev::LogFile* log = currentLog();
    // While another log loads the last one is not loaded any more.
    return log && log->dataSource() && !m_fileName.empty() && log->fileName() == m_fileName;
}

// In the order of the source's channel list; empty when there is no log or it has no data source
// yet.
std::vector<String> LogTransportPanel::channelNames() const {
    std::vector<String> names;
    yev::LogFile* log = currentLog();
    yev::LogDataSource* source = log ? log->dataSource() : nullptr;
    if (!source) return names;
    const yev::LogDataSource::ChannelsState state = source->channels();
    for (const yev::LogChannelPtr& c : state->data) names.push_back(c->name());
    return names;
}

LogChannelMappings LogTransportPanel::defaultMappings() const {
    if (!currentLog()) return {};
    // The qualified name reaches the free function. Unqualified, the name would find this member,
    // which takes no arguments.
    return vorn::defaultMappings(channelNames(), definition());
}

void LogTransportPanel::setMappings(const LogChannelMappings& mappings) {
    m_handler.setMappings(mappings);
    // An acknowledgement belongs to the mappings it was given for, so a replaced set is checked
    // afresh before the next play.
    m_duplicatesAcknowledged = false;
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->setMappings(mappings);
}

// There are three outcomes. An error with nothing read shows the error and keeps the current
// mappings. An error with some mappings read shows it as a message and still uses what was read.
// Without an error, the file's content replaces the mappings, even when it is empty.
void LogTransportPanel::loadMappingsFile(const String& path) {
    String error;
    LogChannelMappings read = loadMappings(path, definition(), &error);
    if (!error.empty()) {
        // What could not be read is not worth the user's own mappings.
        if (read.empty()) {
            appErrorBox(error, wxOK, this);
            return;
        }
        appMessageBox(error, wxOK, this);
    }
    // Without this test the empty result for a file that does not exist would wipe the current
    // mappings.
    if (!wxFileName::FileExists(path)) return;
    setMappings(read);
}

void LogTransportPanel::saveMappingsFile(const String& path) { saveMappings(path, m_handler.mappings()); }

// Ends in one of four ways: the log is loaded already, it is being loaded already, a new load
// begins, or the path names no file and playback is closed. The mappings are dealt with here only
// when no load is under way; otherwise pendingLoaded and handle do it.
void LogTransportPanel::chooseLog(const String& path) {
    // A path from the chooser's own signal is normally there already; one from the log_file_name
    // property is not.
    if (m_chooser->path() != path) m_chooser->setPath(path);
    const bool loaded = isLogLoaded();
    // The handler still holds the old log's mappings at this point, and a new load will replace
    // them, so this is the moment to write them. Without a definition the file is left as it was.
    // A failed write is reported but does not stop the new choice.
    if (loaded && definition()) {
        try {
            saveMappingsFile(mappingsFilePath());
        } catch (const std::exception& e) {
            appErrorBox(tr("Could not save the channel mappings '%0': %1").arg(mappingsFilePath()).arg(vorn::exceptionText(e)),
                        wxOK, this);
        }
    }
    // Choosing the loaded log again therefore saves its mappings and does nothing more.
    if (loaded && m_chooser->path() == m_fileName) return;
    bool loading = false;
    {
        // The inner block ends the busy cursor before the message boxes that may follow it.
        wxBusyCursor busy;
        yev::LogFile* log = currentLog();
        yev::LogFile* pending = m_pending.get();
        if (pending && pending->fileName() == m_chooser->path()) {
            loading = true;
        } else if (!log || log->fileName() != m_chooser->path()) {
            // Has to come before the new load is set up, because it clears m_pending, the
            // connection and m_askDefaults, which are filled again below.
            dropPendingLog();
            if (wxFileName::FileExists(m_chooser->path())) {
                // The log shown now stays until the new one has loaded: a
                // damaged file must not cost the user the log they had.
                yev::LogFilePtr opening = m_context->openFiles().createLogFile(m_chooser->path());
                m_pending = opening.get();
                m_pendingConnection = opening->loadFinished.connect(
                    [this](const yev::LogFileError& result, const yev::LogFilePtr& file) { pendingLoaded(result, file.get()); },
                    static_cast<GuardedObject*>(this));
                m_askDefaults = true;
                loading = true;
                // Called last: m_pending, the connection and the flag are in place by then, so
                // even a result reported from within open finds them.
                opening->open();
            } else {
                closePlayback();
                m_context->openFiles().closeAll();
            }
        }
    }
    // The channels are not known yet, so neither mappings nor defaults can be settled now.
    if (loading) return;
    loadMappingsFile(mappingsFilePath());
    askForDefaultMappings();
}

// Gives up a load that is still running. m_pending is cleared before the file is closed, so
// anything the close sets off finds no pending log and does not take the file for the chosen one.
void LogTransportPanel::dropPendingLog() {
    m_pendingConnection.disconnect();
    m_askDefaults = false;
    yev::LogFile* pending = m_pending.get();
    m_pending = nullptr;
    if (pending) m_context->openFiles().closeFile(pending);
}

void LogTransportPanel::pendingLoaded(const yev::LogFileError& result, yev::LogFile* file) {
    // A file that is no longer the pending one belongs to an abandoned choice. A failed load is
    // left to handle, which removes the file and keeps the old log; nothing of the old log has
    // been touched by then.
    if (!file || file != m_pending.get() || !result.ok) return;
    // Told before the context hears of the load: with the logs before gone
    // it shows the new one whole, as it shows a first log.
    m_pendingConnection.disconnect();
    // The handler was opened on the old log's data source, so it lets go before that file is
    // closed below.
    m_handler.close();
    // Collected first, because closing files while walking the context by index could shift the
    // entries still to be visited.
    std::vector<yev::LogFile*> before;
    for (uint32_t i = 0; i < m_context->logFileCount(); ++i)
        if (yev::LogFile* other = m_context->logFileAt(i); other && other != file) before.push_back(other);
    for (yev::LogFile* other : before) {
        m_context->layers().removeFile(other);
        m_context->openFiles().closeFile(other);
    }
    m_duplicatesAcknowledged = false;
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->refresh();
    // Cleared first because loadMappingsFile changes nothing when there is no file. The old log's
    // mappings would then stay and be merged into the new log's by handle.
    setMappings({});
    loadMappingsFile(mappingsFilePath());
    updateButtons();
}

// Asks only when the defaults differ from the mappings in use. The comparison heeds order, so
// reordered mappings are also a reason to ask.
void LogTransportPanel::askForDefaultMappings() {
    if (!isLogLoaded() || !wxFileName::FileExists(m_fileName)) return;
    const LogChannelMappings defaults = defaultMappings();
    if (!sameMappings(defaults, m_handler.mappings()) &&
        appBox(tr("Set log playback channel mappings to defaults?"), wxYES_NO | wxICON_QUESTION, this) == wxID_YES)
        setMappings(defaults);
}

// Second step of a load, after pendingLoaded. On success it records the file name, which makes
// isLogLoaded true, then settles the mappings, refreshes the dialog and rewinds. On failure it
// removes the failed file and restores the chooser's path if an earlier log is still loaded.
void LogTransportPanel::handle(const yev::events::LogLoaded& event) {
    yev::LogFile* loadedFile = event.logFile.get();
    const bool chosen = loadedFile && loadedFile == m_pending.get();
    if (chosen) {
        m_pending = nullptr;
        m_pendingConnection.disconnect();
    }
    // The flag is taken only for the chosen log: for any other file the right side is not
    // evaluated, and the question stays open for the load still pending.
    const bool ask = chosen && std::exchange(m_askDefaults, false);
    if (!event.success) {
        // Only the file that failed goes; a log loaded before stays as it was.
        if (loadedFile) {
            m_context->layers().removeFile(loadedFile);
            m_context->openFiles().closeFile(loadedFile);
        } else {
            m_context->openFiles().closeAll();
        }
        if (isLogLoaded()) {
            // The chooser still shows the failed path. Should this change come back through its
            // signal, chooseLog stops early, because the path equals m_fileName.
            m_chooser->setPath(m_fileName);
        } else {
            m_context->openFiles().closeAll();
            m_fileName.clear();
            m_duplicatesAcknowledged = false;
        }
        appErrorBox(tr("Log Playback Error: ") + event.message, wxOK, this);
        updateButtons();
        return;
    }
    m_duplicatesAcknowledged = false;
    if (loadedFile) m_fileName = loadedFile->fileName();
    // The result has exactly the entries of the new log's defaults; the current mappings only fill
    // in their targets. With defaults for channels A and B and current mappings for B and C, A
    // keeps its default, B takes over the user's target and C is dropped.
    LogChannelMappings defaults = defaultMappings();
    const LogChannelMappings& current = m_handler.mappings();
    if (!current.empty()) {
        for (LogChannelMapping& d : defaults)
            for (const LogChannelMapping& m : current) {
                // Matched by source name. The first current mapping with that name wins, because
                // the loop breaks after it.
                if (m.source != d.source) continue;
                d.linked = m.linked;
                // A linked parameter's own name takes precedence over the stored text, so the two
                // agree; without a link the text is kept for a later bind.
                d.parameter = m.linked ? m.linked->name() : m.parameter;
                break;
            }
    }
    // Ends the use of the reference to the handler's mappings above: this call replaces them.
    setMappings(defaults);
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->reloadPages();
    rewind();
    updateButtons();
    // Asked of the log just loaded, once its channels are known.
    if (ask) askForDefaultMappings();
}

void LogTransportPanel::closePlayback() {
    // The handler closes before the files, since it reads from one of them. m_fileName keeps its
    // text, but with no file left isLogLoaded is false.
    m_handler.close();
    m_context->openFiles().closeAll();
    m_duplicatesAcknowledged = false;
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->refresh();
    updateButtons();
}

// A pass raises the flag that the next check receives, so resuming does not start over with the
// same question. setMappings lowers it again.
bool LogTransportPanel::checkMappingsBeforePlay() {
    const bool passed = checkMappings(m_handler.mappings(), m_duplicatesAcknowledged,
                                      [this](const String& warning) { appMessageBox(warning, wxOK, this); });
    if (passed) m_duplicatesAcknowledged = true;
    return passed;
}

// Every precondition is tested before the mappings, so no warning appears for a playback that
// could not start anyway. A false return leaves the handler as it was.
bool LogTransportPanel::startPlayback() {
    yev::LogFile* log = currentLog();
    yev::LogDataSource* source = log ? log->dataSource() : nullptr;
    Session* s = session();
    vorncom::CommsApi* api = commsApi(s);
    // The handler plays nothing into a session without a definition.
    if (!source || !s || !s->ecu() || !s->ecu()->vyn() || !api) return false;
    if (!checkMappingsBeforePlay()) return false;
    m_handler.setStatusSession(s);
    m_handler.open(source, s->ecu());
    // setSession may have registered the handler already; removing it first keeps it from being
    // registered twice.
    api->removeCommsHandler(&m_handler);
    api->addCommsHandler(&m_handler);
    return true;
}

// Resumes when the handler is paused in an open log, which keeps its place, and otherwise opens
// the log anew. If the check or the start fails, m_playing stays false and play stays enabled.
void LogTransportPanel::play() {
    if (!m_playing) {
        if (m_handler.isPaused() && m_handler.isRunning()) {
            if (checkMappingsBeforePlay()) {
                m_handler.setPaused(false);
                m_playing = true;
            }
        } else if (startPlayback()) {
            m_playing = true;
        }
    }
    updateButtons();
}

void LogTransportPanel::stop() {
    // The handler is paused and not closed, so it still counts as running and play can take the
    // resuming branch.
    m_handler.setPaused(true);
    m_playing = false;
    updateButtons();
}

void LogTransportPanel::togglePlayback() {
    if (m_playing)
        stop();
    else
        play();
}

// Works while playing, paused or closed and does not change which of these it is. Label and cursor
// are set here as well, so they show the start without waiting for a position signal.
void LogTransportPanel::rewind() {
    m_handler.seek(yev::TimeValue(0));
    showPosition(yev::TimeValue(0));
    m_logView->setCursor(yev::TimeValue(0));
}

void LogTransportPanel::toggleLoop() {
    m_loop = !m_loop;
    m_handler.setLoop(m_loop);
    showLoopIcon();
}

void LogTransportPanel::showLoopIcon() {
    const gw::Icon icon = gw::findThemedPng(String("loop.png"));
    // The highlighted form while looping: the icon on the highlight colour.
    const gw::Icon shown = m_loop && icon.hasSource() ? gw::makeBackgroundIcon(icon) : icon;
    // The pointer is often still on the button after the click that toggled it.
    m_loopButton->setNormalIcon(shown);
    m_loopButton->setHoverIcon(shown);
    const wxBitmap bitmap = shown.bitmap(static_cast<wxWindow*>(m_loopButton));
    // Pressed and focused states take bitmaps instead of icons and are kept in step for the same
    // reason: a click leaves the focus on the button.
    m_loopButton->SetBitmapPressed(bitmap);
    m_loopButton->SetBitmapFocus(bitmap);
    m_loopButton->Refresh();
}

// Exactly one of the two is enabled, following m_playing alone, so whoever changes that flag calls
// this afterwards.
void LogTransportPanel::updateButtons() {
    m_playButton->Enable(!m_playing);
    m_stopButton->Enable(m_playing);
}

void LogTransportPanel::showPosition(yev::TimeValue time) { m_positionLabel->SetLabel(positionText(time)); }

// With the handler already running this is a plain seek, and playback goes on from there if it was
// playing. If it cannot be started, for lack of a session for example, the seek and the label
// still follow the cursor.
void LogTransportPanel::cursorMoved(yev::TimeValue time) {
    if (!m_handler.isRunning()) {
        m_handler.seek(time);
        if (startPlayback()) {
            m_handler.setPaused(true);
            // The start may have been signalled before the pause was set, which turns m_playing
            // on; it is put back here.
            m_playing = false;
            updateButtons();
        }
    }
    m_handler.seek(time);
    showPosition(time);
}

// The pending load is dropped as well, so that a log still being read does not appear after the
// close. Clearing m_fileName makes the next choice of the same file a fresh load.
void LogTransportPanel::closeLog() {
    stop();
    dropPendingLog();
    m_handler.close();
    m_context->openFiles().closeAll();
    m_chooser->setPath(String());
    m_fileName.clear();
    m_duplicatesAcknowledged = false;
    updateButtons();
    showLoopIcon();
    // The traces belong to the closed log, so the view gets an empty configuration instead of
    // keeping them.
    m_logView->setTraceConfiguration(*yev::makeEmptyTraceConfiguration());
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) dialog->refresh();
}

// An open dialog is given the current mappings and brought to the front. m_configDialog is weak:
// once the dialog is destroyed it reads as null and the next call makes a new one.
void LogTransportPanel::openConfiguration() {
    if (!isLogLoaded()) return;
    if (LogTransportConfigDialog* dialog = m_configDialog.get()) {
        dialog->setMappings(m_handler.mappings());
        dialog->Show();
        dialog->Raise();
        return;
    }
    auto* dialog = new LogTransportConfigDialog(this);
    dialog->setMappings(m_handler.mappings());
    dialog->Show();
    m_configDialog = dialog;
}

// The links point to parameters of a definition, so they are resolved again for the session's ECU,
// or for none. Passing the result through setMappings also updates the dialog and calls for a new
// check.
void LogTransportPanel::rebind() {
    m_handler.bindMappings(session() ? session()->ecu() : nullptr);
    setMappings(m_handler.mappings());
}

void LogTransportPanel::onDefinitionReset() {
    // Playback pauses before the links change under it.
    stop();
    rebind();
}

// Moves the handler's registration and the session's signals from the old session to the new one.
// m_attached remembers the session this was done for, and the destructor uses it to unregister.
void LogTransportPanel::setSession(Session* newSession) {
    // The settings file names no session: reading it keeps the one there is.
    if (m_loadingSettings) return;
    Session* previous = m_attached.get();
    const bool hadSession = previous != nullptr;
    if (previous && previous != newSession) {
        if (vorncom::CommsApi* api = commsApi(previous)) api->removeCommsHandler(&m_handler);
        for (SignalConnection& c : m_sessionConnections) c.disconnect();
        m_sessionConnections.clear();
    }
    // Playback pauses before the base class switches sessions, also when the same session is set
    // again.
    stop();
    AppViewPanel::setSession(newSession);
    m_attached = newSession;
    // The layout file is read when no session was attached before. While the panel itself is being
    // serialized it is not, since the archive then supplies the layout.
    if (!hadSession && !m_serializing) loadSettings();
    if (isLogLoaded() && !hadSession) {
        stop();
        rebind();
    }
    // The same session set again is skipped; its handler and signals are still connected.
    if (newSession && newSession != previous && newSession->ecu()) {
        if (vorncom::CommsApi* api = commsApi(newSession)) api->addCommsHandler(&m_handler);
        vorncom::Ecu* ecu = newSession->ecu();
        GuardedObject* self = static_cast<GuardedObject*>(this);
        m_sessionConnections.push_back(ecu->definitionReset.connect([this] { onDefinitionReset(); }, self));
        m_sessionConnections.push_back(ecu->definitionAboutToReset.connect([] {}, self));
    }
}

// Used for both reading and writing, so the element names and their nesting are the file format:
// renaming one makes existing files lose that part.
void LogTransportPanel::serializeState(Archive& archive) {
    if (ArchiveElement playback{archive, L"log_playback"}) {
        if (ArchiveElement view{archive, L"log_view"}) m_logView->serialize(archive);
    }
}

// The flag tells setSession, which the base class may call while reading, not to load the settings
// file over the archive's layout. It is lowered on an exception too; left up, it would block that
// loading for good.
void LogTransportPanel::serialize(Archive& archive) {
    m_serializing = true;
    try {
        AppViewPanel::serialize(archive);
        serializeState(archive);
        // A copy to read into: the handler gets it only after a load has gone through, and a save
        // leaves the handler alone.
        LogChannelMappings mappings = m_handler.mappings();
        serializeMappings(archive, mappings, definition());
        if (archive.isLoading()) setMappings(mappings);
    } catch (...) {
        m_serializing = false;
        throw;
    }
    m_serializing = false;
}

// Writes the layout without the channel mappings, which have a file of their own. The cast is
// needed because the serialize functions serve both directions and so are not const; this archive
// is opened for saving.
void LogTransportPanel::saveSettings() const {
    ArchiveXml archive(settingsFilePath(), Archive::Save);
    auto* self = const_cast<LogTransportPanel*>(this);
    if (ArchiveElement root{archive, L"log_transport_setup"}) {
        self->AppViewPanel::serialize(archive);
        self->serializeState(archive);
    }
}

// The result is an error text, empty both on success and when there is no file yet.
// m_loadingSettings makes setSession return at once during the read, and both flags come down
// after the catches, so an error leaves neither up.
String LogTransportPanel::loadSettings() {
    const String path = settingsFilePath();
    if (!wxFileName::FileExists(path)) return String();
    m_serializing = true;
    m_loadingSettings = true;
    String error;
    try {
        ArchiveXml archive(path, Archive::Load);
        if (ArchiveElement root{archive, L"log_transport_setup"}) {
            AppViewPanel::serialize(archive);
            serializeState(archive);
        }
    } catch (const Exception& e) {
        error = tr("Could not read the log playback settings '%0': %1").arg(path).arg(e.message());
    } catch (const std::exception& e) {
        error = tr("Could not read the log playback settings '%0': %1").arg(path).arg(vorn::exceptionText(e));
    }
    m_loadingSettings = false;
    m_serializing = false;
    return error;
}

void LogTransportPanel::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    // The properties can be kept longer than the panel. Each accessor tests this guard before
    // touching the captured this; a dead panel reads as an empty path or a rate of 1.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    using TextAccessor = PropertyAccessor<std::function<String()>, std::function<void(const String&)>>;
    model.addProperty(RCPtr<Property>(new Property2<TextAccessor, StringPropertyPolicy>(
        makePropertyDescription(String("log_file_name"), tr("Log File Name"), tr("Sets the log file name.")),
        StringPropertyPolicy(PropertyPolicy::SaveIfChanged),
        TextAccessor{[this, alive] { return alive ? m_chooser->path() : String(); },
                     [this, alive](const String& path) {
                         // Setting the property is a full choice by the user's route, with its
                         // loading and its message boxes.
                         if (alive) chooseLog(path);
                     }})));
    using RealAccessor = PropertyAccessor<std::function<double()>, std::function<void(const double&)>>;
    RealPropertyPolicy rate(1.0, PropertyPolicy::SaveIfChanged);
    rate.maxDecimals = 2;
    model.addProperty(RCPtr<Property>(new Property2<RealAccessor, RealPropertyPolicy>(
        makePropertyDescription(String("playback_rate"), tr("Playback Rate"), tr("Sets the playback rate.")), rate,
        RealAccessor{[this, alive] { return alive ? m_handler.rate() : 1.0; },
                     [this, alive](const double& value) {
                         if (alive) m_handler.setRate(value);
                     }})));
}

// The button is made once and shared by the windows the panel docks in. The same info can arrive
// more than once, so the caption is searched before the button is added.
void LogTransportPanel::dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(dockedWindow, info);
    if (!info) return;
    if (!m_configureCaptionButton) {
        GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
        m_configureCaptionButton = RCPtr<DockButton>(new DockButton(gw::findThemedPng(String("dock_config.png")), [this, alive] {
            if (alive) openConfiguration();
        }));
        m_configureCaptionButton->setToolTip(tr("Configure..."));
    }
    for (const RCPtr<DockButton>& button : info->captionButtons)
        if (button.get() == m_configureCaptionButton.get()) return;
    info->captionButtons.push_back(m_configureCaptionButton);
}

// Both entries are disabled without a loaded log. Their actions test the guard, because the panel
// may be gone by the time the menu's choice runs.
void LogTransportPanel::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    const bool loaded = isLogLoaded();
    menu.append(tr("Configure..."), gw::findThemedPng(String("settings.png")), [this, alive] {
            if (alive) openConfiguration();
        })->Enable(loaded);
    // The application's close command, as its page names it.
    gw::appendCommandEntry(menu, "actions/context/closeLog", {"Close Log", "Close the played log.", "", "close.png"},
                           [this, alive] {
                               if (alive) closeLog();
                           })
            ->Enable(loaded);
}

// Returns true for the actions handled here, whether or not a log is loaded; the rest go to the
// base class, whose answer is passed on.
bool LogTransportPanel::onContextAction(const std::string& actionId, bool checked, gw::ActionEventArgs& args) {
    if (actionId == "actions/context/editPalette")
        m_logView->showPaletteDialog();
    else if (actionId == "actions/context/zoomToAll")
        m_logView->zoomToAll();
    else if (actionId == "actions/context/zoomToMainLayer")
        m_logView->zoomToMainLayer();
    else if (actionId == "actions/context/zoomToSelection")
        m_logView->zoom();
    else if (actionId == "actions/context/verticalExpandAll")
        m_logView->verticalExpandAll();
    else if (actionId == "actions/context/verticalUnExpandAll")
        m_logView->unExpandAll();
    else if (actionId == "actions/context/closeLog")
        closeLog();
    else
        return AppViewPanel::onContextAction(actionId, checked, args);
    return true;
}

}  // namespace vorn
