/*
 * Loads a recorded log, matches its channels to the map's inputs, and bins the samples into cell
 * means and weights through a LogMapAccumulator. The dialog hands itself to m_steps as log, plot
 * and builder, so the steps call back into the overrides at the end for traces, plot and binning.
 * Choosing a file runs openLog(), and the outcome arrives as a LogLoaded event, where empty
 * channel options are filled. Option edits and channel changes go through refresh() to the steps.
 * The log view window works on the same m_context, so it has to be destroyed before that context.
 */
#include "app/gui/pclog/LogMapBuilderDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/gui/shell/Throbber.h"
#include "logdata/config/LogMapAccumulator.h"
#include "logdata/config/gui/LogMapBuilderProperties.h"
#include "logdata/config/gui/XYPlotPanel.h"
#include "logdata/files/TimeValue.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/view/LogLane.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>

namespace vorn {

namespace gw = gui::wx;

namespace {

constexpr const char* kSplitterKey = "LogMapBuilderDialog/splitter";

// Null when there is no settings object or it is of another type; the callers then go without a
// remembered folder.
UserSettings* builderUserSettings() { return dynamic_cast<UserSettings*>(gw::appSettingsObject()); }

}  // namespace

// A range that holds no time range, or one whose end lies before its start, reads as a span of
// zero.
String logViewSpanText(const LogViewPanel& view) {
    int64_t span = 0;
    const yev::RangeVariant range = view.range();
    if (const yev::TimeRange* t = range.time()) span = std::max<int64_t>(0, (t->end - t->start).count);
    // Integer division drops the part below a millisecond: 12,345,678 ns becomes 12,000,000 ns,
    // not rounded up.
    span = span / 1000000 * 1000000;
    return String(L"\u0394T ") + yev::timeText(yev::TimeValue(span), -1);
}

// ---- LogViewDialog ----

LogViewDialog::LogViewDialog(wxWindow* parent, yev::LogContext* context)
    : gw::Dialog(parent, tr("Log View"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_view = new LogViewPanel(this);
    m_span = new gw::Label(this, wxString());
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_view, 1, wxEXPAND | wxALL, FromDIP(5));
    column->Add(m_span, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(5));
    SetSizer(column);
    m_view->setContext(context);
    if (context) context->addListener(static_cast<GuardedObject*>(static_cast<gw::Dialog*>(this)));
    SetSize(FromDIP(wxSize(800, 400)));
    Centre(wxBOTH);
    // Read after the context is set, so the first text comes from the range the view has by then.
    updateSpanLabel();
}

void LogViewDialog::updateSpanLabel() { m_span->SetLabel(logViewSpanText(*m_view)); }

void LogViewDialog::showAndRaise() {
    Show(true);
    // Raising alone does not bring back a minimised window, so it is restored first.
    if (IsIconized()) Iconize(false);
    Raise();
}

void LogViewDialog::setChannels(const std::vector<String>& channels) {
    // An unchanged list leaves the lanes as they are. The flag tells "nothing given yet" from
    // "given an empty list": without it a first empty list would equal the empty m_channels and
    // the lanes would not be cleared. Order counts, so the same names in another order rebuild the
    // lanes.
    if (m_channelsGiven && channels == m_channels) return;
    m_channelsGiven = true;
    m_channels = channels;
    m_view->removeAllLanes();
    for (const String& channel : m_channels)
        if (yev::LogLane* lane = m_view->addLane()) lane->addChannel(channel);
    m_view->refreshLanes();
}

// ---- LogMapBuilderDialog ----

LogMapBuilderContext LogMapBuilderDialog::stepsContext() {
    // Runs while m_steps is being constructed, before the controls exist. It may therefore just
    // store pointers and callbacks; the callbacks read the members when they are called later.
    LogMapBuilderContext c;
    c.log = this;
    c.plot = this;
    c.builder = this;
    // The window is a child of this dialog and is destroyed with it; it shares m_context instead
    // of opening the log again.
    c.makeLogView = [this]() -> ILogViewWindow* { return new LogViewDialog(this, &m_context); };
    c.showError = [this](const String& text) { showError(text); };
    c.whileBusy = [](const std::function<void()>& run) {
        // Restores the cursor when the scope ends, also when run() throws.
        wxBusyCursor busy;
        run();
    };
    c.timeValueText = [](int64_t ns) { return yev::timeText(yev::TimeValue(ns), -1); };
    return c;
}

LogMapBuilderDialog::LogMapBuilderDialog(wxWindow* parent, vorncom::LogMap* logMap, vorncom::ICalibration* calibration)
    : gw::Dialog(parent, tr("Log Map Builder"),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_logMap(logMap),
      m_calibration(calibration),
      m_steps(stepsContext(), logMap, calibration) {
    m_optionsModel = yev::makeLogMapBuilderProperties(m_steps.options, &m_context);
    m_context.addListener(static_cast<GuardedObject*>(this));

    m_chooser = new gw::FileBrowseLabel(this, tr("Select Log..."), gw::findThemedPng(String("folder-open.png")));
    m_chooser->browseSettings().message = tr("Select log file");
    m_chooser->browseSettings().wildcard = yev::logFilesFilter(yev::kLogFilterAllFiles);
    m_chooser->browseSettings().style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    m_throbber = new gw::Throbber(this);
    m_viewLog = new gw::Button(this, gw::findThemedPng(String("line-chart.png")), tr("View Log"));
    m_view = new LogViewPanel(this);
    m_view->setContext(&m_context);
    m_span = new gw::Label(this, wxString());
    m_plot = new yev::XYPlotPanel(this);
    m_plot->setLogContext(&m_context);
    m_form = new gw::PropertyForm(this);
    // The form gets a guarded pointer; m_optionsModel keeps the ownership.
    m_form->setModel(GuardedPtr<PropertyModel>(m_optionsModel.get()));
    m_apply = new gw::Button(this, tr("Apply"));

    m_optionsModel->propertyChanged.connect([this](Property*) { refresh(); }, this);
    m_chooser->pathChanged.connect([this](const String& path) { openLog(path); }, this);
    m_apply->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { apply(); });
    m_viewLog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showLogView(); });

    // The start folder is set on the click, and Skip() then passes the event on to the button's
    // other handling. Without Skip() the click would end here.
    m_chooser->browseButton()->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        onBrowseClicked();
        event.Skip();
    });

    const int gap = FromDIP(5);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_chooser, 1, wxEXPAND);
    top->Add(m_throbber, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    top->Add(m_viewLog, 0, wxLEFT, gap);
    auto* first = new wxBoxSizer(wxVERTICAL);
    first->Add(top, 0, wxEXPAND | wxALL, gap);
    first->Add(m_view, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    first->Add(m_span, 0, wxEXPAND | wxALL, gap);
    auto* second = new wxBoxSizer(wxHORIZONTAL);
    second->Add(m_plot, 1, wxEXPAND | wxALL, gap);
    second->Add(m_form, 0, wxEXPAND | wxALL, gap);
    m_splitter = new gw::SplitterLayout(this);
    m_splitter->split(first, second, 0);
    m_splitter->setSashPosition(FromDIP(200), -1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_apply, 0, wxALL, gap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_splitter, 1, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);

    AssignHelpId(HelpIds::instance().ensure("LogMapBuilderDialog/logFile"), m_chooser);
    AssignHelpId(HelpIds::instance().ensure("LogMapBuilderDialog/throbber"), m_throbber);
    AssignHelpId(HelpIds::instance().ensure("LogMapBuilderDialog/viewLog"), m_viewLog);
    AssignHelpId(HelpIds::instance().ensure("LogMapBuilderDialog/apply"), m_apply);

    SetSize(FromDIP(wxSize(800, 600)));
    Centre(wxBOTH);
    // The splitter's saved position is for the restored size.
    setGeometryKey(String("LogMapBuilderDialog/geometry"));
    restoreGeometry();
    // Without settings the sash keeps the default position set above.
    if (Settings* settings = gw::appSettingsObject()) m_splitter->stateSetting(String(kSplitterKey))->load(*settings);
    Layout();
    refresh();

    m_timer = gw::AnimTimer::instance();
    // The connection is kept so that the destructor can cut it before the controls that the tick
    // reads are gone.
    if (m_timer) m_tick = m_timer->tick.connect([this] { updateThrobber(); }, this);
}

void LogMapBuilderDialog::updateThrobber() {
    m_throbber->setRunning(m_plot->isBusy() || m_loading);
}

LogMapBuilderDialog::~LogMapBuilderDialog() {
    // From here refresh() returns at once, so a change signalled during the teardown does not
    // reach the steps.
    m_refreshing = true;
    // The tick uses m_plot and m_throbber, which are destroyed below.
    m_tick.disconnect();
    if (Settings* settings = gw::appSettingsObject()) m_splitter->stateSetting(String(kSplitterKey))->save(*settings);
    m_steps.closing = true;
    // Unregistered before the logs close, so that events from the closing do not reach a dialog
    // that is being taken down.
    m_context.removeListener(static_cast<GuardedObject*>(this));
    m_file.reset();
    m_context.openFiles().closeAll();
    // The windows over the context go before the context does.
    m_view->setContext(nullptr);
    m_plot->setLogContext(nullptr);
    // The base class would destroy the child windows only after this class's members are gone, and
    // the log view window and the form use m_context and m_optionsModel.
    DestroyChildren();
}

yev::LogFile* LogMapBuilderDialog::currentLogFile() const { return m_file.get(); }

LogViewDialog* LogMapBuilderDialog::logViewWindow() const { return dynamic_cast<LogViewDialog*>(m_steps.logView()); }

void LogMapBuilderDialog::browseLogFile() {
    onBrowseClicked();
    m_chooser->browse();
}

void LogMapBuilderDialog::onBrowseClicked() {
    UserSettings* settings = builderUserSettings();
    if (!settings) return;
    const String folder = settings->lastLogFolder();
    // A folder that no longer exists is passed over, and the chooser keeps the directory it has.
    if (wxDirExists(wxString(folder))) m_chooser->browseSettings().directory = folder;
}

void LogMapBuilderDialog::openLog(const String& path) {
    // The folder of the chosen log is where the next choice starts.
    if (UserSettings* settings = builderUserSettings(); settings && !path.IsEmpty()) {
        const String folder = String(wxFileName(wxString(path)).GetPath());
        // Settings are written when the folder changes: opening two logs in a row from one folder
        // saves at most once.
        if (!folder.IsEmpty() && folder != settings->lastLog) {
            settings->lastLog = folder;
            try {
                settings->save();
            } catch (const std::exception&) {
                // Only a convenience: the log loads all the same.
            }
        }
    }
    wxBusyCursor busy;
    // The dialog's own reference goes first, then the open files, so the previous log is let go
    // before the next one opens.
    m_file.reset();
    m_context.openFiles().closeAll();
    m_file = m_context.openFiles().openLogFile(path);
    // A null result means no load is under way, so the throbber stays still.
    m_loading = bool(m_file);
    m_throbber->setRunning(m_loading);
}

void LogMapBuilderDialog::showError(const String& text) { vorn::appErrorBox(text, wxOK, this); }

void LogMapBuilderDialog::handle(const yev::events::LogLoaded& e) {
    // A load that ends after another log was chosen does not match m_file and is ignored.
    if (e.logFile.get() != m_file.get()) return;
    m_loading = false;
    m_throbber->setRunning(m_plot->isBusy());
    if (!e.success) {
        showError(tr("Failed to load log file: ") + e.message);
        return;
    }
    yev::LogFile& file = *m_file;
    // A chosen channel stays; only empty ones take a matching name.
    const auto take = [&](String& target, const vorncom::MetaObject* object) {
        // Returns true just when the target was filled, which tells the caller whether the form
        // must be rebuilt.
        if (!target.IsEmpty() || !object || !file.hasChannel(object->name())) return false;
        target = object->name();
        return true;
    };
    bool taken = false;
    yev::LogMapBuilderOptions& o = m_steps.options;
    if (m_logMap) {
        const vorncom::MetaObject* base = m_logMap->baseMap();
        const vorncom::MetaObject* in0 = base ? base->axisChannel(0, m_calibration) : nullptr;
        const vorncom::MetaObject* in1 = base ? base->axisChannel(1, m_calibration) : nullptr;
        // With swapped axes the channel of axis 1 goes to x and that of axis 0 to y.
        if (m_steps.axesSwapped) std::swap(in0, in1);
        // The |= runs every take(); a short-circuiting || would skip the y and value channels once
        // x was filled.
        taken |= take(o.xChannel, in0);
        taken |= take(o.yChannel, in1);
        taken |= take(o.valueChannel, m_logMap->logParameter());
        vorncom::Vyn* vyn = m_logMap->vyn();
        // The limits are copied along with the channel. If the user has already chosen a filter
        // channel, its minimum and maximum stay too.
        if (vyn && take(o.filters[0].channel, vyn->channel(m_logMap->secondaryParam))) {
            o.filters[0].minimum = m_logMap->secondaryMin;
            o.filters[0].maximum = m_logMap->secondaryMax;
            taken = true;
        }
        if (vyn && take(o.filters[1].channel, vyn->channel(m_logMap->tertiaryParam))) {
            o.filters[1].minimum = m_logMap->tertiaryMin;
            o.filters[1].maximum = m_logMap->tertiaryMax;
            taken = true;
        }
    }
    if (taken) {
        // Holds back refresh() while the form is rebuilt; the call below then does it once, with
        // all the options in place.
        m_refreshing = true;
        m_form->rebuild();
        m_refreshing = false;
    }
    refresh();
}

void LogMapBuilderDialog::refresh() {
    if (m_refreshing) return;
    m_steps.updateOptions();
    updateSpanLabel();
    if (LogViewDialog* window = logViewWindow()) window->updateSpanLabel();
}

// The flag is read after onApply() returns, so a failure that accumulate() recorded during the
// call turns the result to false.
bool LogMapBuilderDialog::apply() { return m_steps.onApply() && !m_buildFailed; }

void LogMapBuilderDialog::showLogView() { m_steps.onViewLog(); }

void LogMapBuilderDialog::updateSpanLabel() { m_span->SetLabel(logViewSpanText(*m_view)); }

// ---- the loaded log ----

bool LogMapBuilderDialog::isLoaded() const { return m_file && m_file->isOpen(); }

std::pair<int64_t, int64_t> LogMapBuilderDialog::timeRange() const {
    // Without an open log the range is empty, {0, 0}.
    if (!isLoaded()) return {0, 0};
    const yev::TRange d = m_file->duration();
    return {int64_t(d.low), int64_t(d.high)};
}

void LogMapBuilderDialog::clearFirstLayer() {
    m_view->removeAllLanes();
    // Leaves one empty lane for addToFirstLayer() to fill.
    m_view->addLane();
}

void LogMapBuilderDialog::addToFirstLayer(const String& channel) {
    // Names that the log does not have are dropped without a message.
    if (!m_file || !m_file->hasChannel(channel)) return;
    // Repeated calls put their traces into the same lane, unlike LogViewDialog, which gives each
    // channel its own.
    yev::LogLane* lane = m_view->firstLane();
    if (!lane) lane = m_view->addLane();
    if (lane) lane->addChannel(channel);
    m_view->refreshLanes();
}

// ---- the XY plot ----

void LogMapBuilderDialog::setOptions(std::shared_ptr<const yev::LogMapBuilderOptions> options) {
    m_plot->setOptions(std::move(options));
}

void LogMapBuilderDialog::setChannels(const String& x, const String& y, const String& value) {
    m_plot->setXChannel(x);
    m_plot->setYChannel(y);
    m_plot->setValueChannel(value);
}

void LogMapBuilderDialog::setPointSize(int pixels) { m_plot->setMarkerSize(double(pixels)); }

void LogMapBuilderDialog::setGradientPreference(const String& key) { m_plot->setPointGradientPreference(key); }

void LogMapBuilderDialog::setTimeRange(int64_t start, int64_t end) {
    yev::DataRangeSpec spec;
    // The plot is held to the two given times, in nanoseconds, rather than following another
    // source.
    spec.source = yev::DataRangeSpec::FixedRange;
    spec.custom.start = yev::TimeValue(start);
    spec.custom.end = yev::TimeValue(end);
    m_plot->setRange(spec);
}

// ---- the binning ----

void LogMapBuilderDialog::setup(const yev::LogMapBuilderOptions& options, ILogMapBuilderLog&) {
    // A new accumulator for each build, so no samples carry over from the last one. It has to
    // exist before setAxes() and accumulate(), which do nothing without it.
    m_accumulator = std::make_unique<yev::LogMapAccumulator>();
    m_buildFailed = false;
    if (m_file) m_accumulator->configure(options, *m_file);
}

void LogMapBuilderDialog::setAxes(const std::vector<double>& first, const std::vector<double>& second) {
    if (m_accumulator) m_accumulator->setSites(first, second);
}

void LogMapBuilderDialog::accumulate(int64_t start, int64_t end) {
    // Cleared first, so that after a failed build entry() gives zeros and not the previous build's
    // cells.
    m_means.clear();
    m_weights.clear();
    if (!m_accumulator) return;
    m_accumulator->setTimeRange(yev::TimeValue(start), yev::TimeValue(end));
    try {
        m_accumulator->initialise();
        m_accumulator->processAll();
        m_means = m_accumulator->cellMeans();
        m_weights = m_accumulator->cellWeights();
    } catch (const Exception& e) {
        // Recorded for apply(), since this method returns nothing. Exceptions of other types pass
        // on to the caller.
        m_buildFailed = true;
        showError(vorn::exceptionText(e));
    }
}

std::pair<double, double> LogMapBuilderDialog::entry(std::size_t k) const {
    // Both lists are checked, so an index past either end, or any index before a build, gives mean
    // 0 and weight 0.
    if (k >= m_means.size() || k >= m_weights.size()) return {0.0, 0.0};
    return {m_means[k], m_weights[k]};
}

}  // namespace vorn
