/*
 * Records the listed ECU channels from one process-wide panel and keeps its set-up on disk. A
 * start runs from the controls through startLogging(), which gives the handler the ECU, the
 * channels and a file path; the handler answers through starting(), started(), stopped() and
 * message(), which set the state and text the controls show. Edits to the channels or controls
 * only mark the set-up as changed, and an animation tick writes it once the edits have paused.
 * m_loadingConfig holds such saves back while a session or the stored file is being applied. The
 * frame at the end hosts the panel and hides instead of closing, so a recording outlives its
 * window.
 */
#include "app/gui/pclog/PcLoggingPanel.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/core/PcLoggingServices.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/session/Session.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/EventProxy.h"
#include "logdata/formats/vlo/VloChannelDescription.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <wx/filename.h>
#include <wx/sizer.h>

#include <exception>
#include <typeinfo>

namespace vorn {

namespace {

// Not an owner: the constructor sets it and the destructor clears it, while the parent window
// deletes the panel as wx does with its children.
PCLoggingPanel* g_panel = nullptr;

}  // namespace

// The constructor stores the new panel in g_panel itself, so nothing is assigned here. A later
// call finds that panel and only moves it, with its recording and channel list intact.
PCLoggingPanel* PCLoggingPanel::instance(wxWindow* parent) {
    if (!g_panel) return new PCLoggingPanel(parent);
    adoptView(g_panel, parent);
    return g_panel;
}

PCLoggingPanel* PCLoggingPanel::existing() { return g_panel; }

// One panel per process: the view registry's creator hands out the one.
CALVIX_REGISTER(vorn::registerView(typeid(PCLoggingPanel), String("PCLoggingPanel"),
                                   [](wxWindow* parent) -> wxWindow* { return PCLoggingPanel::instance(parent); }));

PCLoggingPanel::PCLoggingPanel(wxWindow* parent)
    : AppViewPanel(parent, wxString("PCLoggingPanel")), m_handler(std::make_unique<PCLoggingHandler>()) {
    g_panel = this;
    if (ISettings* settings = appSettings()) {
        // Only a positive number replaces the handler's own limit. The test comes before the cast
        // because -1 as uint64_t would be 18446744073709551615, in effect no limit.
        const int64_t value = settings->value(String(kQueueLimitSetting), Variant()).toInt64();
        if (value > 0) m_handler->setQueueLimit(uint64_t(value));
    }
    m_controls = new PCLoggingControls(this);
    m_controls->setHandler(m_handler.get());

    auto* channels = new gui::wx::DivBoxSizer(this, tr("Channels"));
    m_grid = new ParameterGridPanel(this);
    m_grid->SetWindowStyleFlag(m_grid->GetWindowStyleFlag() | wxBORDER_THEME | wxTAB_TRAVERSAL);
    channels->Add(m_grid, 1, wxEXPAND);
    auto* main = new wxBoxSizer(wxVERTICAL);
    // Proportion 0 keeps the controls at their own height; the channel box below has proportion 1
    // and takes the rest.
    main->Add(m_controls, 0, wxEXPAND | wxALL, 5);
    main->Add(channels, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(main);

    // The connections are collected so that the destructor can cut them before the members their
    // lambdas use are gone.
    m_connections.push_back(m_controls->startClicked.connect([this] { startLogging(); }, this));
    // The button passes true and so asks for the completion dialog; requestStop() passes false.
    m_connections.push_back(m_controls->stopClicked.connect([this] { stopLogging(true); }, this));
    m_controls->setCanStart([this] { return canStart(); });
    m_controls->setStatusPrefix(tr("PC Logging"));
    m_connections.push_back(
        m_controls->stateChanged.connect([](PCLoggingState state) { pcLoggingStateSignal()(int(state)); }, this));
    m_connections.push_back(m_controls->configurationChanged.connect([this] { scheduleConfigSave(); }, this));
    if (ParameterGridModel* model = m_grid->parameterModel()) {
        m_connections.push_back(model->listChanged.connect([this] { onChannelsChanged(); }, this));
        // layoutModified is a single callback, not a signal, so the one already set is kept and
        // called first. It cannot be disconnected like the others and may outlive the panel, hence
        // the guarded pointer in place of a bare this.
        auto previous = model->layoutModified;
        GuardedPtr<PCLoggingPanel> self(this);
        model->layoutModified = [previous, self] {
            if (previous) previous();
            if (self) self->onChannelsChanged();
        };
    }
    // Needed from the start: the ticks refresh the status and carry out delayed saves.
    followTimer();
    m_controls->updateStartEnabled();
}

// A change still waiting is written first, while the grid and controls it is read from exist,
// because no later tick will do it. The recording thread is then waited for before the source is
// taken away and the handler freed.
PCLoggingPanel::~PCLoggingPanel() {
    if (m_savePending) {
        // An exception leaving a destructor would end the program, so a failed write is swallowed
        // here.
        try {
            saveConfig();
        } catch (const std::exception&) {
            // The panel goes either way; the file keeps what it held.
        }
    }
    m_handler->thread().stopAndWait();
    m_handler->setSource(nullptr);
    // Set before the connections are cut, so that the change to Stopped can still travel through
    // stateChanged to the process-wide signal.
    if (m_controls) m_controls->setState(PCLoggingState::Stopped);
    m_animConnection.disconnect();
    m_commsConnection.disconnect();
    for (SignalConnection& c : m_connections) c.disconnect();
    m_handler.reset();
    // The constructor is public, and a panel made directly takes g_panel over; the older one must
    // not clear the newer one's entry.
    if (g_panel == this) g_panel = nullptr;
}

// The steady clock is used because only differences count: setting the system time neither delays
// a save nor brings it forward.
int64_t PCLoggingPanel::now() const {
    if (m_nowMs) return m_nowMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

String PCLoggingPanel::defaultTitle() { return tr("PC Logging"); }

// The grid follows the panel's visibility. The result is the base's, which in wx tells whether the
// panel's own state changed.
bool PCLoggingPanel::Show(bool show) {
    const bool result = AppViewPanel::Show(show);
    if (m_grid) m_grid->Show(show);
    return result;
}

// Asked by the controls for the start button. An empty list or a lost connection is enough to
// refuse, so updateStartEnabled() has to be called whenever one of these conditions may have
// changed.
bool PCLoggingPanel::canStart() const {
    Session* s = session();
    return s && s->ecu() && s->isConnected() && channelCount() > 0;
}

// Goes by the button's enabled state, so a request from outside is refused with false whenever the
// user could not start either.
bool PCLoggingPanel::requestStart() { return m_controls->startEnabled() ? startLogging() : false; }

void PCLoggingPanel::requestStop() {
    if (m_controls->stopEnabled()) stopLogging(false);
}

int PCLoggingPanel::loggingState() const { return int(m_controls->state()); }

String PCLoggingPanel::logFileName() const { return m_controls->lastPreparedLog(); }

void PCLoggingPanel::addMarker() {
    // A marker queued between logs would land in the next one.
    if (m_controls->stopEnabled()) m_handler->addMarker();
}

// Gives the handler one channel for each row that has a parameter; empty rows are skipped. It only
// adds, so callers clear the handler's channels first, or the old ones would stay beside the new.
// Channels refused as too wide do not stop the others: their names are gathered and shown in one
// status text.
void PCLoggingPanel::handChannels() {
    Session* s = session();
    vorncom::Ecu* ecu = s ? s->ecu() : nullptr;
    ParameterGridModel* model = m_grid->parameterModel();
    if (!model) return;
    std::vector<String> tooWide;
    for (ParamEntry* entry : model->entries()) {
        vorncom::Parameter* parameter = entry ? entry->parameter() : nullptr;
        if (!parameter) continue;
        const vorncom::EcuDataRef key = parameter->dataRef(vorncom::SiteIndex::empty(), ecu);
        String description;
        try {
            description = VloSourceChannel::fromEcuObject(*parameter).toXml();
        } catch (const std::exception&) {
            // An object the description cannot hold is logged without one.
        }
        const int type = int(parameter->dataType(ecu));
        if (m_handler->addChannel(key, entry->rate, type, description) == PCLoggingHandler::kTooWide)
            tooWide.push_back(parameter->name());
    }
    if (!tooWide.empty()) {
        String names;
        // The separator goes before each name but the first: "A" and "B" give "A", then "A, B".
        for (const String& n : tooWide) names += (names.isEmpty() ? String() : String(", ")) + n;
        m_controls->setStatus(tr("Not logged, wider than 8 bytes: %0").arg(names));
    }
}

// Checks only for a session with an ECU; the connection and the channel count are canStart()'s
// part. Returns false with nothing started when no log path could be prepared, otherwise what the
// handler's start reports.
bool PCLoggingPanel::startLogging() {
    Session* s = session();
    if (!s || !s->ecu()) return false;
    m_handler->clearChannels();
    m_handler->setEcu(s->ecu());
    // Set before start() so that the handler has the panel to report to from its first call on.
    m_handler->setDelegate(this);
    handChannels();
    const String path = m_controls->prepareLogPath();
    if (path.isEmpty()) return false;
    return m_handler->start(path);
}

void PCLoggingPanel::stopLogging(bool showCompletion) {
    // Stored first because stopped() reads it later to choose between the completion dialog and
    // simply closing the file.
    m_controls->setShowCompletion(showCompletion);
    m_handler->setSource(nullptr);
    m_handler->stop();
}

// Follows every edit of the list. During a recording the handler's channels are replaced as a
// whole, so added, removed and reordered rows need no separate handling.
void PCLoggingPanel::onChannelsChanged() {
    if (m_handler->isLogging()) {
        m_handler->clearChannels();
        handChannels();
    }
    m_controls->updateStartEnabled();
    scheduleConfigSave();
}

void PCLoggingPanel::starting() {
    m_controls->setStarting();
    m_controls->setStatus(tr("Starting..."));
    m_controls->setState(PCLoggingState::Starting);
}

void PCLoggingPanel::started() {
    m_controls->setStarted();
    m_controls->setStatus(tr("Started."));
    m_controls->setState(PCLoggingState::Started);
    // A hidden panel may have dropped the timer. With the state now Started, onAnimTimer() keeps
    // the connection even while nothing is on screen.
    followTimer();
}

// Called at the end of a recording, with an empty error for a normal stop. The writer is taken out
// of the handler and goes either to the completion dialog, which then owns it, or is closed here.
// If any of this throws, the handler is aborted and the controls are reset before the exception
// goes on, so the panel is not left half stopped.
void PCLoggingPanel::stopped(const String& error) {
    m_controls->setState(PCLoggingState::Stopped);
    m_controls->setStatus(error.isEmpty() ? tr("Stopped.") : tr("Stopped with error: ") + error);
    try {
        std::unique_ptr<VloWriter> writer = m_handler->takeWriter();
        if (writer && m_controls->showCompletion()) {
            // Shown without blocking, so it outlives this call; as a child window it is deleted by
            // wx and not here.
            auto* dialog = new PCLoggingCompleteDialog(m_controls, std::move(writer));
            dialog->Show();
        } else if (writer) {
            writer->close();
        }
        m_controls->setStopped();
    } catch (...) {
        m_handler->abort();
        m_controls->setStopped();
        throw;
    }
}

void PCLoggingPanel::message(const String& text) { m_controls->setStatus(text); }

String PCLoggingPanel::folder() const { return m_controls->folder(); }
String PCLoggingPanel::filenameFormat() const { return m_controls->fileNameFormat(); }

bool PCLoggingPanel::setFolder(const String& folder) { return m_controls->setFolder(folder); }

bool PCLoggingPanel::setFilenameFormat(const String& text) {
    m_controls->setFileNameFormat(text);
    return true;
}

// Counts rows, with or without a parameter. Zero when there is no grid or model, which also makes
// canStart() refuse.
unsigned PCLoggingPanel::channelCount() const {
    ParameterGridModel* model = m_grid ? m_grid->parameterModel() : nullptr;
    return model ? unsigned(model->entryCount()) : 0;
}

String PCLoggingPanel::channelName(int index) const {
    ParameterGridModel* model = m_grid->parameterModel();
    ParamEntry* entry = model ? model->entry(index) : nullptr;
    vorncom::Parameter* parameter = entry ? entry->parameter() : nullptr;
    return parameter ? parameter->name() : String();
}

// Looks the name up in the session's calibration; null without a session or calibration, or when
// the name is unknown.
vorncom::MetaObject* PCLoggingPanel::findObject(const String& name) const {
    Session* s = session();
    vorncom::Vyn* definition = s ? s->calibration() : nullptr;
    return definition ? definition->findChannelByName(name) : nullptr;
}

bool PCLoggingPanel::setChannel(unsigned index, const String& name) {
    vorncom::MetaObject* object = findObject(name);
    vorncom::Parameter* parameter = object ? object->asParameter() : nullptr;
    ParameterGridModel* model = m_grid->parameterModel();
    if (!parameter || !model) return false;
    // -1 makes the model append. With three rows, index 1 replaces the second row, while 3 or 7
    // adds a fourth, which is how addChannel() works by passing the current count.
    model->setChannelAt(index < unsigned(model->entryCount()) ? int(index) : -1, parameter);
    onChannelsChanged();
    return true;
}

bool PCLoggingPanel::addChannel(const String& name) { return setChannel(channelCount(), name); }

bool PCLoggingPanel::removeChannel(unsigned index) {
    ParameterGridModel* model = m_grid->parameterModel();
    if (!model || index >= unsigned(model->entryCount())) return false;
    // A null parameter takes the row out. The index was checked above because, unlike in
    // setChannel(), one past the end must not turn into an append.
    model->setChannelAt(int(index), nullptr);
    onChannelsChanged();
    return true;
}

int PCLoggingPanel::channelRate(int index) const {
    ParameterGridModel* model = m_grid->parameterModel();
    ParamEntry* entry = model ? model->entry(index) : nullptr;
    return entry ? entry->rate : kDefaultChannelRate;
}

void PCLoggingPanel::setChannelRate(int index, int rate) {
    if (ParameterGridModel* model = m_grid->parameterModel()) model->setRowRate(index, rate);
}

void PCLoggingPanel::clearChannels() {
    ParameterGridModel* model = m_grid->parameterModel();
    // An already empty list returns early, so no save is scheduled for a change that did not
    // happen.
    if (!model || model->entryCount() == 0) return;
    model->setChannels({});
    onChannelsChanged();
}

void PCLoggingPanel::addObjects(const std::vector<vorncom::MetaObject*>& objects) {
    if (objects.empty()) return;
    m_grid->appendObjects(objects);
    onChannelsChanged();
}

// ---------------------------------------------------------------- settings

String PCLoggingPanel::configFilePath() {
    return String(wxFileName(appFolder(1, true), "pc_logging_config.xml").GetFullPath());
}

// Every change restarts the delay, so a run of edits ends in one write: changes at 0 and 600 ms
// are written at the first tick after 1600 ms. The timer is joined again because a hidden panel
// may have left it, and without ticks the save would never happen.
void PCLoggingPanel::scheduleConfigSave() {
    if (m_loadingConfig) return;
    m_savePending = true;
    m_lastChange = now();
    followTimer();
}

void PCLoggingPanel::followTimer() {
    // At most one connection, so this may be called freely; a second one would run the tick's work
    // twice.
    if (m_animConnection.isConnected()) return;
    if (RefCountedGuardedPtr<gui::wx::AnimTimer> timer = gui::wx::AnimTimer::instance())
        m_animConnection = timer->tick.connect([this] { onAnimTimer(); }, this);
}

void PCLoggingPanel::onAnimTimer() {
    // Hidden (its window closed) with nothing to save, the panel shows
    // nothing: no tick until it is shown, a change waits to be saved or a
    // recording starts.
    if (!IsShownOnScreen() && !m_savePending && m_controls->state() != PCLoggingState::Started) {
        m_animConnection.disconnect();
        return;
    }
    m_controls->updateStatus();
    // The delay must be exceeded, not just reached: a change at 5000 is left alone at 6000 and
    // saved from 6001 on. m_saveQueued keeps later ticks from posting a second save while the
    // first is still waiting to run.
    if (!m_savePending || m_saveQueued || now() - m_lastChange <= kSaveDelayMs) return;
    m_saveQueued = true;
    GuardedPtr<PCLoggingPanel> self(this);
    // The write is posted so that it runs outside the tick. The panel may be gone by then, hence
    // the guard.
    postDelegate([self] {
        if (!self) return;
        self->m_saveQueued = false;
        // Cleared before the write, so a failing save is reported once and tried again after the
        // next change, not on every tick.
        self->m_savePending = false;
        try {
            self->saveConfig();
        } catch (const Exception& e) {
            self->m_controls->setStatus(e.message());
        }
    });
}

// Serves both directions. When saving, the strings carry the controls' values out; when loading,
// the archive overwrites them and they are put back, except that an empty one leaves the control
// as it is.
void PCLoggingPanel::archiveConfig(Archive& archive) {
    m_grid->serialize(archive);
    String format = m_controls->fileNameFormat();
    String dir = m_controls->folder();
    archiveStringAttribute(archive, L"filename_format", format);
    archiveStringAttribute(archive, L"folder", dir);
    if (archive.isLoading()) {
        if (!format.isEmpty()) m_controls->setFileNameFormat(format);
        if (!dir.isEmpty()) m_controls->setFolder(dir);
    }
}

void PCLoggingPanel::saveConfig() {
    if (m_loadingConfig) return;
    ArchiveXml archive(configFilePath(), Archive::Save);
    {
        // The inner scope closes the root element before finish() completes the file.
        ArchiveElement root(archive, L"pc_logging_config");
        archiveConfig(archive);
    }
    archive.finish();
}

void PCLoggingPanel::loadConfig() {
    const String path = configFilePath();
    if (!wxFileName::FileExists(path)) return;
    // The earlier value is put back at the end instead of false, so a load inside another guarded
    // section does not lift that section's guard.
    const bool wasLoading = m_loadingConfig;
    m_loadingConfig = true;
    try {
        ArchiveXml archive(path, Archive::Load);
        SessionArchiveScope sessionScope(archive, session());
        WindowArchiveScope panelScope(archive, this);
        // A file without this root element is passed over quietly and the current set-up stays.
        if (ArchiveElement root{archive, L"pc_logging_config"}) archiveConfig(archive);
    } catch (const std::exception& e) {
        // A damaged file keeps the defaults and stays as it is until the
        // user changes something; it is reported once.
        if (!m_badConfigReported) {
            m_badConfigReported = true;
            const auto* ours = dynamic_cast<const Exception*>(&e);
            m_controls->setStatus(tr("The PC logging configuration \"%0\" could not be read (%1); the defaults are "
                                     "used.")
                                      .arg(path)
                                      .arg(ours ? ours->message() : vorn::exceptionText(e)));
        }
    }
    m_loadingConfig = wasLoading;
}

// The order matters. The old session's connection is cut first, then saves are held back while the
// grid and controls change over, since an emptied list would otherwise be scheduled to overwrite
// the stored one. Only then is the stored set-up read against the new session.
void PCLoggingPanel::setSession(Session* session) {
    m_commsConnection.disconnect();
    const bool wasLoading = m_loadingConfig;
    m_loadingConfig = true;
    // A running recording keeps the ECU it was started with.
    if (!m_handler->isLogging()) m_handler->setEcu(session ? session->ecu() : nullptr);
    AppViewPanel::setSession(session);
    if (m_grid && m_grid->session() != session) m_grid->setSession(session);
    m_controls->setSession(session);
    m_loadingConfig = wasLoading;
    loadConfig();
    if (session)
        m_commsConnection =
            session->commsStatusChanged.connect([this](const vorncom::CommsStatus&) { m_controls->updateStartEnabled(); },
                                                this);
    m_controls->updateStartEnabled();
}

void PCLoggingPanel::serialize(Archive& archive) {
    if (archive.isLoading())
        if (Session* s = findContext<Session>(archive); s && s != session()) setSession(s);
    AppViewPanel::serialize(archive);
}

// ------------------------------------------------------------------- frame

PCLoggingFrame::PCLoggingFrame(wxWindow* parent)
    : gui::wx::Frame(parent, tr("PC Logging"), wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
    setSettingsKey(String("PCLoggingFrame"));
    // Moves the panel here if it already sits on a work page.
    m_panel = PCLoggingPanel::instance(this);
    m_panel->SetMinSize(gui::wx::scaleSize(this, 400, 300));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    SetSize(gui::wx::scaleSize(this, 700, 500));
    Centre(wxBOTH);
    // Loaded after the default size and centring above, so that a stored geometry wins over them.
    if (Settings* settings = gui::wx::appSettingsObject()) geometrySetting()->load(*settings);
    // The frame is made once and kept: closing it only hides it, so a
    // recording goes on (the status bar shows it, Logging > Stop PC Logging
    // ends it) and the set-up stays ready for Start PC Logging.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be refused, as when the program ends, is passed on so that wx
        // destroys the frame.
        if (!event.CanVeto()) {
            event.Skip();
            return;
        }
        event.Veto();
        Hide();
    });
    Bind(wxEVT_SHOW, [](wxShowEvent& event) {
        // The one panel may have moved elsewhere or gone since.
        if (event.IsShown())
            if (PCLoggingPanel* panel = PCLoggingPanel::existing()) panel->followTimer();
        event.Skip();
    });
}

PCLoggingFrame::~PCLoggingFrame() {
    if (Settings* settings = gui::wx::appSettingsObject()) geometrySetting()->save(*settings);
}

}  // namespace vorn
