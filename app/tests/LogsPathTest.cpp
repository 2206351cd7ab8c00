// A calibration engineer's work with logs, end to end: the program's own
// start-up in processes of their own, on the test's X server and HOME,
// driven through the menus, the windows and real input, against the
// simulated ECU through the real comms engine. The simulator's wave
// generators drive three channels; the engineer logs them on the PC, opens
// the log in the playback panel, reads it at the cursor, and starts the
// program again to find the panel, its lanes and the log back.
//
// The values the path checks are read from the logs themselves through a
// log context of the test's own, beside the one the windows show, so that
// what the windows draw is compared with what the file holds.

// The X headers first: ScreenPixels.h removes their short macro names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "framework/testsupport/ScreenPixels.h"

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/automation/simulator/EcuSimulation.h"
#include "app/automation/simulator/gui/EcuSimFrame.h"
#include "app/automation/simulator/gui/EcuSimPanel.h"
#include "app/editors/tables/ParameterGridPanel.h"
#include "app/editors/tables/base/ChannelWaveform.h"
#include "app/editors/tables/base/ParameterGridModel.h"
#include "app/logging/pc/LogTransportPanel.h"
#include "app/logging/pc/LogViewPanel.h"
#include "app/logging/pc/PcLogging.h"
#include "app/logging/pc/PcLoggingCompleteDialog.h"
#include "app/logging/pc/PcLoggingControls.h"
#include "app/logging/pc/PcLoggingExportDialog.h"
#include "app/logging/pc/PcLoggingPanel.h"
#include "app/logging/pc/base/PcLoggingHandler.h"
#include "app/logging/pc/context/LogContextImpl.h"
#include "app/mediator/EcuMediator.h"
#include "app/tests/ProgramRuns.h"
#include "app/workspace/views/MainDocumentPanel.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/Palette.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/LogTrace.h"
#include "logdata/view/LogTraceInfo.h"
#include "logdata/view/RulerScale.h"
#include "logdata/view/gui/LogTracePanel.h"
#include "logdata/view/gui/LogViewImpl.h"
#include "logdata/view/gui/SegmentStrip.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace fs = std::filesystem;
namespace gw = vorn::gui::wx;

using Checks = program_runs::RunChecks;
using program_runs::chooseMenu;
using program_runs::clickAt;
using program_runs::clickCentre;
using program_runs::collectTexts;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::noteWindows;
using program_runs::PromptAnswers;

const std::string kExampleArchive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";

vorncom::EcuIdentity exampleIdentity() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(String((std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.vyn").c_str()), *vyn, data);
    return vorncom::definitionIdentity(vyn.get());
}

// The channels the path logs, and the waves the simulator drives them with:
// slow enough that a frame's jitter moves no checked pixel.
struct Wave {
    const char* channel;
    int shape;
    double minimum, maximum, step, periodMs;
};
const Wave kWaves[] = {
    {"RPM", kWaveSawUp, 1000.0, 5000.0, 50.0, 50.0},
    {"Load", kWaveTriangle, 10.0, 90.0, 2.0, 50.0},
    {"Lambda", kWaveSine, 0.8, 1.2, 0.01, 50.0},
};
constexpr const char* kNote = "path note";

std::string utf8(const wxString& s) { return s.utf8_string(); }

void saveScreenshot(wxWindow* window, const std::string& name) {
    expect(program_runs::saveScreenshot(window, name), "screenshot " + name + " saved");
}

// One notch of the wheel at the pointer: X buttons 4 (up) and 5 (down).
void turnWheel(bool up) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    const unsigned button = up ? 4 : 5;
    XTestFakeButtonEvent(display, button, 1, 0);
    XTestFakeButtonEvent(display, button, 0, 0);
    XFlush(display);
    XCloseDisplay(display);
}

void pressKey(int key, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.Char(key, modifiers);
}

// The file dialogs of the run, answered with the paths the steps queue (GTK's
// chooser cannot be driven on the test's X server); the titles they showed.
struct FileAnswers {
    std::deque<std::string> paths;
    std::vector<std::string> titles;
    static FileAnswers& instance() {
        static FileAnswers answers;
        return answers;
    }
    void install() {
        gw::setFileDialogChooser([this](gw::FileDialog& dialog, gw::FileDialogChoice& choice) {
            titles.push_back(utf8(dialog.GetMessage()));
            if (paths.empty()) return int(wxID_CANCEL);
            const fs::path path = paths.front();
            paths.pop_front();
            choice.paths = {String::FromUTF8(path.string())};
            choice.directory = String::FromUTF8(path.parent_path().string());
            return int(wxID_OK);
        });
    }
};

// ---- the logs as their files hold them ----

// A log context of the test's own over a file, to read its samples.
class LogReference {
public:
    bool open(const std::string& path) {
        m_file = m_context.openFiles().openLogFile(String::FromUTF8(path));
        return m_file && runLoopUntil([&] { return m_file->isOpen(); }, 20s);
    }
    void close() {
        m_file.reset();
        m_context.openFiles().closeAll();
    }
    ~LogReference() { close(); }
    yev::LogFile* file() const { return m_file.get(); }
    // The channel's value at a time by its interpolation; NaN without it.
    double valueAt(const std::string& channel, yev::TimeValue time) const {
        yev::LogChannelPtr c = m_file ? m_file->findChannel(String::FromUTF8(channel)) : yev::LogChannelPtr();
        if (!c) return std::nan("");
        yev::ChannelSampleReader reader(c);
        reader.useChannelTransform();
        return reader.valueAt(time).toDouble();
    }
    // The smallest and largest sample of the channel.
    bool range(const std::string& channel, double& low, double& high) const {
        yev::LogChannelPtr c = m_file ? m_file->findChannel(String::FromUTF8(channel)) : yev::LogChannelPtr();
        if (!c) return false;
        yev::ChannelSampleReader reader(c);
        reader.useChannelTransform();
        reader.rewind();
        low = INFINITY;
        high = -INFINITY;
        for (; !reader.atEnd(); reader.next()) {
            const double v = reader.currentValue().toDouble();
            if (std::isnan(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return low <= high;
    }
    double durationSeconds() const {
        yev::LogChannelPtr c = m_file ? m_file->findChannel(String("RPM")) : yev::LogChannelPtr();
        return c ? double(c->duration().count) / 1e9 : 0.0;
    }

private:
    yev::LogContextImpl m_context;
    yev::LogFilePtr m_file;
};


// ---- the windows ----

vorn::PCLoggingFrame* shownLoggingFrame() {
    vorn::PCLoggingFrame* frame = vorn::pcLoggingFrame();
    return frame && frame->IsShownOnScreen() ? frame : nullptr;
}

vorn::PCLoggingCompleteDialog* completionDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<vorn::PCLoggingCompleteDialog*>(w); d && d->IsShown()) return d;
    return nullptr;
}

template <class D>
D* shownDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<D*>(w); d && d->IsShown()) return d;
    return nullptr;
}

vorn::LogTransportPanel* shownTransport() {
    vorn::LogTransportPanel* panel = vorn::LogTransportPanel::existing();
    return panel && panel->IsShownOnScreen() ? panel : nullptr;
}

int pcLoggingPaneState(AppMainFrame* frame) { return frame->statusBar()->pcLoggingStatePane()->state(); }

// The channel names of a view's lanes, lane by lane.
std::vector<std::string> laneChannels(vorn::LogViewPanel* view) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < view->laneCount(); ++i) {
        yev::LogLane* lane = view->view().lane(i);
        std::string text;
        for (const yev::LogTracePtr& trace : lane->traces()) text += (text.empty() ? "" : "+") + utf8(trace->config().channel);
        names.push_back(text);
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Packed red-in-the-low-byte colour of a screen pixel.
uint32_t packed(const wxColour& c) { return uint32_t(c.Red()) | uint32_t(c.Green()) << 8 | uint32_t(c.Blue()) << 16; }

bool near(uint32_t a, uint32_t b, int tolerance = 48) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// The time under a column of the lane canvas, in the visible range.
yev::TimeValue timeAtColumn(vorn::LogViewPanel* view, const yev::LogLane& lane, int x) {
    const yev::RangeVariant r = view->range();
    if (!r.time()) return yev::TimeValue(0);
    const yev::LaneRect& plot = lane.plotRect();
    const double f = (double(x - plot.x) + 0.5) / double(plot.width);
    const double start = double(r.time()->start.count), end = double(r.time()->end.count);
    return yev::TimeValue(int64_t(start + f * (end - start)));
}

// The rows of a canvas column that show the colour, within a lane's plot.
std::vector<int> rowsOfColour(vorn::testing_support::ScreenPixels& shot, const yev::LaneRect& plot, int x,
                              uint32_t colour) {
    std::vector<int> rows;
    for (int y = plot.y; y < plot.y + plot.height; ++y)
        if (near(packed(shot.at(x, y)), colour)) rows.push_back(y);
    return rows;
}

// Whether a trace's line crosses a column at the height of the value the
// log holds there, within one pixel; what was seen goes into what.
bool traceAtValue(vorn::LogViewPanel* view, vorn::testing_support::ScreenPixels& shot, std::size_t laneIndex, int x,
                  const LogReference& log, std::string& what) {
    yev::LogLane* lane = view->view().lane(laneIndex);
    if (!lane || lane->traces().empty()) return false;
    yev::LogTrace& trace = *lane->traces().front();
    const std::string channel = utf8(trace.config().channel);
    double low = 0, high = 1;
    lane->traceDrawRange(trace, low, high);
    const yev::LaneRect& plot = lane->plotRect();
    // The samples that fall in the column: the line spans them.
    const yev::TimeValue t0 = timeAtColumn(view, *lane, x - 1), t1 = timeAtColumn(view, *lane, x + 1);
    double v0 = log.valueAt(channel, t0), v1 = log.valueAt(channel, t1);
    const double y0 = plot.y + yev::valueToPixel(v0, low, high, plot.height);
    const double y1 = plot.y + yev::valueToPixel(v1, low, high, plot.height);
    const std::vector<int> rows = rowsOfColour(shot, plot, x, trace.layerColour(0));
    what = channel + " at column " + std::to_string(x) + ": value " + std::to_string(v0) + ".." + std::to_string(v1) +
           " expects rows " + std::to_string(y0) + ".." + std::to_string(y1) + ", the trace's colour shows at";
    for (int r : rows) what += " " + std::to_string(r);
    what += "; plot " + std::to_string(plot.x) + "," + std::to_string(plot.y) + " " + std::to_string(plot.width) + "x" +
            std::to_string(plot.height) + " range " + std::to_string(low) + ".." + std::to_string(high);
    what += "; colour " + std::to_string(trace.layerColour(0) & 0xFFFFFF) + ", column:";
    for (int y = int(std::min(y0, y1)) - 4; y <= int(std::max(y0, y1)) + 4; ++y)
        what += " " + std::to_string(y) + "=" + std::to_string(packed(shot.at(x, y)));
    if (rows.empty() || std::isnan(v0) || std::isnan(v1)) return false;
    const double top = std::min(y0, y1) - 1.5, bottom = std::max(y0, y1) + 1.5;
    for (int r : rows)
        if (r >= top && r <= bottom) return true;
    return false;
}

// ---- the steps ----

const auto kRunStart = std::chrono::steady_clock::now();

// A step begins; the note says when, against the path's time budget.
void beginStep(int n) {
    Checks::instance().step(n);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kRunStart);
    Checks::instance().note("step " + std::to_string(n) + " at " + std::to_string(ms.count()) + " ms");
}

// Step 1: the example definition installed from the command line, the
// simulator's port chosen, connected, its waves set going, and the
// calibration read.
void connectAndRead(AppMainFrame* frame) {
    beginStep(1);
    frame->Hide();
    frame->Maximize(false);
    frame->Show();
    runLoopUntil([&] { return frame->IsShownOnScreen() && !frame->IsMaximized(); }, 10s);
    frame->SetSize(wxRect(0, 0, 1240, 960));
    runLoopUntil([&] { return frame->GetSize() == wxSize(1240, 960); }, 10s);
    const vorncom::EcuIdentity identity = exampleIdentity();
    if (!expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
                "the definition is installed"))
        return;
    if (!program_runs::chooseSimulatorPort(frame)) return;
    if (!program_runs::connectSimulator(frame, identity)) return;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");

    // The simulator's wave generators, as its channel list's wave columns
    // set them.
    vorncom::EcuSimPanel* simulator = vorncom::ecuSimFrame()->panel();
    ParameterGridPanel* channels = simulator->channelsList();
    // The rows a drop from the simulator's definition makes.
    std::vector<vorncom::Parameter*> simulated;
    for (const Wave& w : kWaves)
        if (vorncom::Parameter* p = simulator->definition() ? simulator->definition()->findChannelByName(String(w.channel))
                                                            : nullptr)
            simulated.push_back(p);
    if (channels) channels->addChannels(simulated);
    for (const Wave& w : kWaves) {
        bool set = false;
        for (int row = 0; channels && row < channels->parameterModel()->entryCount(); ++row) {
            vorncom::Parameter* channel = channels->channelOfRow(row);
            ChannelWaveform* wave = channels->waveformOfRow(row);
            if (!channel || !wave || channel->name() != String(w.channel)) continue;
            wave->shape = w.shape;
            wave->minimum = w.minimum;
            wave->maximum = w.maximum;
            wave->step = w.step;
            wave->periodMs = w.periodMs;
            wave->phase = w.minimum;
            set = true;
        }
        expect(set, std::string("the simulator drives ") + w.channel + " with a wave");
    }

    expect(chooseMenu(frame, "ECU", "Read Calibration"), "ECU > Read Calibration is there");
    if (!expect(runLoopUntil([&] { return mediator->transactions().empty() && mediator->calibration()->calibration().get(); },
                             90s),
                "the read ends with a calibration"))
        noteWindows();
}

// What the logging run left for the later steps.
struct Logged {
    std::string path;
    double markerSeconds = 0;
};

// Step 2: three channels logged on the PC for about five seconds, with a
// marker after about two, and the completion dialog's note.
Logged logOnPc(AppMainFrame* frame) {
    beginStep(2);
    Logged logged;
    expect(pcLoggingPaneState(frame) == 0, "the PC-logging pane starts off: " + std::to_string(pcLoggingPaneState(frame)));
    if (!expect(chooseMenu(frame, {"Logging", "PC Logging", "Configure PC Logging"}),
                "Logging > PC Logging > Configure PC Logging is there"))
        return logged;
    vorn::PCLoggingFrame* logging = nullptr;
    if (!expect(runLoopUntil([&] { return (logging = shownLoggingFrame()) != nullptr; }, 20s),
                "the PC-logging panel shows"))
        return logged;
    vorn::PCLoggingPanel* panel = logging->panel();

    // Two channels from a channel grid on the work page.
    expect(chooseMenu(frame, {"View", "Channels", "Add Channel List"}), "View > Channels > Add Channel List is there");
    ParameterGridPanel* list = nullptr;
    if (!expect(runLoopUntil([&] {
                    list = findChild<ParameterGridPanel>(frame->documentArea());
                    return list && list->IsShownOnScreen();
                }, 20s),
                "the channel list shows on the work page"))
        return logged;
    vorncom::Vyn* vyn = frame->ecuMediator()->calibration()->vyn();
    vorncom::Parameter* rpm = vyn->findChannelByName(String("RPM"));
    vorncom::Parameter* load = vyn->findChannelByName(String("Load"));
    if (!expect(rpm && load, "the definition has RPM and Load")) return logged;
    // The channels a drag from the object browser drops on the list.
    list->addChannels({rpm, load});
    {
        gw::MenuPopup menu;
        list->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        wxMenuItem* add = nullptr;
        for (wxMenuItem* item : menu.GetMenuItems())
            if (item->GetItemLabelText() == "Add to PC Logging") add = item;
        if (!expect(add != nullptr, "the channel list's menu has \"Add to PC Logging\"")) return logged;
        wxCommandEvent chosen(wxEVT_MENU, add->GetId());
        chosen.SetEventObject(&menu);
        menu.ProcessEvent(chosen);
    }
    // The third in the panel itself.
    expect(panel->addChannel(String("Lambda")), "the panel takes Lambda");
    std::vector<std::string> names;
    for (unsigned i = 0; i < panel->channelCount(); ++i) names.push_back(utf8(panel->channelName(int(i))));
    expect(names == std::vector<std::string>{"RPM", "Load", "Lambda"}, "the panel logs the three channels: " + joined(names));

    vorn::PCLoggingControls* controls = panel->controls();
    if (!expect(runLoopUntil([&] { return controls->startEnabled(); }, 20s), "PC logging may start")) return logged;
    expect(chooseMenu(frame, {"Logging", "PC Logging", "Start PC Logging"}), "Start PC Logging is there");
    if (!expect(runLoopUntil([&] { return controls->state() == vorn::PCLoggingState::Started; }, 20s), "logging starts"))
        return logged;
    expect(runLoopUntil([&] { return pcLoggingPaneState(frame) == 2; }, 10s), "the PC-logging pane says ON");
    logged.path = utf8(controls->lastPreparedLog());
    const auto elapsed = [&] { return double(panel->handler().status().elapsedUs) / 1e6; };
    expect(runLoopUntil([&] { return elapsed() >= 2.0; }, 20s), "logging runs for two seconds");
    logged.markerSeconds = elapsed();
    expect(chooseMenu(frame, {"Logging", "PC Logging", "Add Marker to PC Log"}), "Add Marker to PC Log is there");
    expect(runLoopUntil([&] { return elapsed() >= 5.0; }, 20s), "logging runs for five seconds");
    expect(chooseMenu(frame, {"Logging", "PC Logging", "Stop PC Logging"}), "Stop PC Logging is there");
    vorn::PCLoggingCompleteDialog* done = nullptr;
    if (!expect(runLoopUntil([&] { return (done = completionDialog()) != nullptr && done->IsShownOnScreen(); }, 20s),
                "the completion dialog shows"))
        return logged;
    expect(pcLoggingPaneState(frame) != 2, "the PC-logging pane no longer says ON");
    done->Raise();
    clickCentre(done->notesEdit());
    expect(runLoopUntil([&] { return done->notesEdit()->HasFocus() || done->notesEdit()->IsDescendant(wxWindow::FindFocus()); },
                        10s),
           "a click puts the cursor in the notes");
    wxUIActionSimulator keys;
    keys.Text(kNote);
    expect(runLoopUntil([&] { return utf8(done->notesEdit()->GetValue()).find(kNote) != std::string::npos; }, 10s),
           "the note is typed");
    vorn::GuardedPtr<vorn::PCLoggingCompleteDialog> guard(done);
    clickCentre(done->okButton());
    expect(runLoopUntil([&] { return !guard || !guard->IsShown(); }, 20s), "OK closes the completion dialog");
    expect(runLoopUntil([&] { return pcLoggingPaneState(frame) == 0; }, 10s), "the PC-logging pane says off again");

    // The file where the folder and the name template put it.
    const fs::path folder = utf8(controls->folder());
    expect(!logged.path.empty() && fs::exists(logged.path) && fs::file_size(logged.path) > 0,
           "the log is written: " + logged.path);
    expect(fs::path(logged.path).string().rfind(folder.string(), 0) == 0,
           "the log lies in the chosen folder " + folder.string() + ": " + logged.path);
    // The template's fields give digits: the name has the shape of the one
    // the template gives now.
    const auto shape = [](std::string name) {
        for (char& c : name)
            if (c >= '0' && c <= '9') c = '9';
        return name;
    };
    const std::string formatted = utf8(controls->formatFileName());
    expect(!formatted.empty() && shape(fs::path(logged.path).filename().string()) == shape(formatted),
           "the log's name follows the template (" + utf8(panel->filenameFormat()) + " gives " + formatted + "): " +
               logged.path);
    return logged;
}

// Chooses a log in the transport panel through its browse button and the
// file dialog.
void chooseInTransport(vorn::LogTransportPanel* transport, const std::string& path) {
    FileAnswers::instance().paths.push_back(path);
    transport->GetParent()->Raise();
    clickCentre(transport->chooser()->browseButton());
    runLoopUntil([&] { return FileAnswers::instance().paths.empty(); }, 10s);
    // The pointer leaves the panel, so that no tool tip covers the view.
    const wxRect away = mainFrame()->statusBar()->GetScreenRect();
    wxUIActionSimulator mouse;
    mouse.MouseMove(away.x + 4, away.y + away.height / 2);
}

// Step 3: the PC log in the playback panel's view, one lane per channel,
// each trace at the height the log's values give.
vorn::LogTransportPanel* openInPlayback(AppMainFrame* frame, const Logged& logged, LogReference& reference) {
    beginStep(3);
    if (!expect(chooseMenu(frame, {"Logging", "Log Playback", "Log Playback"}),
                "Logging > Log Playback > Log Playback is there"))
        return nullptr;
    vorn::LogTransportPanel* transport = nullptr;
    if (!expect(runLoopUntil([&] { return (transport = shownTransport()) != nullptr; }, 20s),
                "the log transport panel docks"))
        return nullptr;
    chooseInTransport(transport, logged.path);
    if (!expect(runLoopUntil([&] { return transport->isLogLoaded() && utf8(transport->fileName()) == logged.path; }, 20s),
                "the PC log loads in the panel: " + utf8(transport->fileName())))
        return nullptr;
    if (!expect(reference.open(logged.path), "the test reads the log")) return nullptr;
    vorn::LogViewPanel* view = transport->logView();
    expect(runLoopUntil([&] {
               const yev::RangeVariant r = view->range();
               return r.time() && r.time()->end.count > 4500000000;
           }, 20s),
           "the view spans the log's five seconds");
    // The channels as a drop from the channel list puts them: one lane each.
    for (std::size_t i = 0; i < std::size(kWaves); ++i) {
        yev::LogLane* lane = i == 0 ? view->firstLane() : view->addLane();
        expect(lane && lane->addChannel(String(kWaves[i].channel)), std::string("a lane takes ") + kWaves[i].channel);
    }
    view->refreshLanes();
    expect(laneChannels(view) == std::vector<std::string>{"RPM", "Load", "Lambda"},
           "one lane per channel: " + joined(laneChannels(view)));
    yev::LogTracePanel* canvas = view->view().lanePanel();
    expect(runLoopUntil([&] {
               for (std::size_t i = 0; i < view->laneCount(); ++i)
                   if (view->view().lane(i)->isPlotting()) return false;
               return true;
           }, 20s),
           "the traces are plotted");
    // The logged values follow the waves: each spans most of its range.
    for (const Wave& w : kWaves) {
        double low = 0, high = 0;
        expect(reference.range(w.channel, low, high) && low >= w.minimum - 1e-6 && high <= w.maximum + 1e-6 &&
                   high - low > (w.maximum - w.minimum) / 2,
               std::string("the log's ") + w.channel + " follows its wave: " + std::to_string(low) + ".." +
                   std::to_string(high));
    }
    // Each trace in the palette's colour, at three columns at the log's value.
    const yev::Palette* palette = view->view().palette();
    bool placed = false;
    std::string seen;
    runLoopFor(300ms);
    int attempts = 0;
    placed = runLoopUntil([&] {
        if (++attempts == 20) {
            Checks::instance().note("forced repaint");
            view->refreshLanes();
        }
        vorn::testing_support::ScreenPixels shot(canvas);
        if (!shot.ok()) return false;
        seen.clear();
        bool all = true;
        for (std::size_t i = 0; i < view->laneCount(); ++i) {
            yev::LogLane* lane = view->view().lane(i);
            const yev::LaneRect& plot = lane->plotRect();
            for (double f : {0.2, 0.5, 0.8}) {
                std::string what;
                if (!traceAtValue(view, shot, i, plot.x + int(f * plot.width), reference, what)) {
                    all = false;
                    seen += what + "; ";
                }
            }
        }
        return all;
    }, 10s);
    Checks::instance().note("attempts " + std::to_string(attempts));
    if (!placed) saveScreenshot(frame, "logs-3-traces.png");
    expect(placed, "each trace crosses the columns at the log's values: " + seen);
    for (std::size_t i = 0; i < view->laneCount(); ++i) {
        yev::LogLane* lane = view->view().lane(i);
        yev::LogTrace& trace = *lane->traces().front();
        const uint32_t expected = palette && lane->layers() ? palette->layerColourValue(0, 0, *lane->layers()) : 0;
        expect((trace.layerColour(0) & 0xFFFFFF) == (expected & 0xFFFFFF),
               "the trace of " + utf8(trace.config().channel) + " has the palette's colour");
    }
    // The marker where it was set, drawn down the lanes in its colour.
    {
        std::vector<yev::MarkerEntry> markers;
        view->view().markersIn(view->range(), markers);
        const bool one = markers.size() == 1 && markers[0].position.isTime();
        expect(one, "the log holds the one marker: " + std::to_string(markers.size()));
        if (one) {
            const double at = markers[0].position.asDouble();
            expect(std::abs(at - logged.markerSeconds) < 0.3,
                   "the marker lies where it was set: " + std::to_string(at) + " s for " +
                       std::to_string(logged.markerSeconds));
            const yev::LaneRect& plot = view->view().lane(1)->plotRect();
            const int x = plot.x + int(std::lround(view->view().xOf(markers[0].position)));
            const uint32_t colour = markers[0].colour;
            std::string column;
            const bool drawn = runLoopUntil([&] {
                vorn::testing_support::ScreenPixels shot(canvas);
                column.clear();
                int n = 0;
                for (int dx = -1; dx <= 1; ++dx)
                    for (int y = plot.y; y < plot.y + plot.height; ++y) {
                        n += near(packed(shot.at(x + dx, y)), colour, 40);
                        if (dx == 0) column += " " + std::to_string(packed(shot.at(x, y)));
                    }
                return n >= 4;
            }, 10s);
            expect(drawn, "the marker's line is drawn at column " + std::to_string(x) + " in " +
                              std::to_string(colour & 0xFFFFFF) + ":" + column);
        }
    }
    saveScreenshot(frame, "logs-3-opened.png");
    return transport;
}

}  // namespace

namespace {

// Step 4: the cursor placed by a click and the arrow keys, the legend's
// values at it, the wheel's zoom around it and the zoom bar's way back.
void readAtCursor(AppMainFrame* frame, vorn::LogTransportPanel* transport, const LogReference& reference) {
    beginStep(4);
    vorn::LogViewPanel* view = transport->logView();
    yev::LogTracePanel* canvas = view->view().lanePanel();
    yev::LogLane* first = view->view().lane(0);
    const int x = first->plotRect().x + first->plotRect().width * 2 / 5;
    const wxPoint at = canvas->ClientToScreen(wxPoint(x, first->plotRect().y + first->plotRect().height / 2));
    clickAt(at);
    const double duration = reference.durationSeconds();
    expect(runLoopUntil([&] { return view->view().cursor().time.count > 0; }, 10s), "a click places the cursor");
    const double clicked = double(view->view().cursor().time.count) / 1e9;
    expect(std::abs(clicked - 0.4 * duration) < 0.05 * duration,
           "the cursor is where the click was: " + std::to_string(clicked) + " s of " + std::to_string(duration));
    expect(runLoopUntil([&] { return canvas->HasFocus(); }, 10s), "the click focuses the plot");
    const int64_t before = view->view().cursor().time.count;
    pressKey(WXK_RIGHT);
    expect(runLoopUntil([&] { return view->view().cursor().time.count > before; }, 10s), "the right arrow moves the cursor on");
    const int64_t right = view->view().cursor().time.count;
    pressKey(WXK_LEFT);
    pressKey(WXK_LEFT);
    expect(runLoopUntil([&] { return view->view().cursor().time.count < right && view->view().cursor().time.count < before; },
                        10s),
           "the left arrow moves it back");
    expect(runLoopUntil([&] { return canvas->cursorLineX() >= 0; }, 10s), "the cursor line shows");
    // The cursor line on the screen.
    {
        const int line = canvas->cursorLineX();
        const uint32_t colour = canvas->cursorColour();
        expect(runLoopUntil([&] {
                   vorn::testing_support::ScreenPixels shot(canvas);
                   return near(packed(shot.at(line, first->plotRect().y + 2)), colour, 40);
               }, 10s),
               "the cursor line is drawn at column " + std::to_string(line));
    }
    // The legend's values are the log's at the cursor.
    canvas->Refresh();
    const yev::TimeValue cursor = view->view().cursor().time;
    std::string shown;
    const bool legendRight = runLoopUntil([&] {
        shown.clear();
        bool all = true;
        for (std::size_t i = 0; i < view->laneCount(); ++i) {
            yev::LogLane* lane = view->view().lane(i);
            if (lane->legendRows().empty()) return false;
            const yev::LaneLegendRow& row = lane->legendRows().front();
            const std::string text = utf8(row.value);
            const double expected = reference.valueAt(utf8(row.trace ? row.trace->config().channel : String()), cursor);
            double value = 0;
            const bool parsed = wxString::FromUTF8(text).ToCDouble(&value);
            const std::size_t dot = text.find('.');
            const double places = dot == std::string::npos ? 0.0 : double(text.size() - dot - 1);
            const bool same = parsed && std::abs(value - expected) <= 0.51 * std::pow(10.0, -places) + 1e-9;
            all = all && same;
            shown += utf8(row.name) + "=" + text + " (log " + std::to_string(expected) + ") ";
        }
        return all;
    }, 10s);
    expect(legendRight, "the legends show the log's values at the cursor: " + shown);
    saveScreenshot(frame, "logs-4-cursor.png");

    // The wheel zooms around the cursor.
    const yev::RangeVariant all = view->range();
    const int lineBefore = canvas->cursorLineX();
    wxUIActionSimulator mouse;
    mouse.MouseMove(canvas->ClientToScreen(wxPoint(lineBefore, first->plotRect().y + 4)));
    runLoopUntil([&] { return wxGetMousePosition() == canvas->ClientToScreen(wxPoint(lineBefore, first->plotRect().y + 4)); },
                 5s);
    turnWheel(true);
    const auto span = [](const yev::RangeVariant& r) { return r.time() ? r.time()->end.count - r.time()->start.count : 0; };
    expect(runLoopUntil([&] { return span(view->range()) > 0 && span(view->range()) < span(all); }, 10s),
           "a wheel turn zooms in");
    const yev::RangeVariant zoomed = view->range();
    expect(zoomed.time() && zoomed.time()->start.count <= cursor.count && zoomed.time()->end.count >= cursor.count,
           "the zoomed range holds the cursor");
    expect(std::abs(canvas->cursorLineX() - lineBefore) <= 3,
           "the zoom keeps the cursor where it was: " + std::to_string(canvas->cursorLineX()) + " for " +
               std::to_string(lineBefore));
    // The zoom bar's double click shows everything again.
    gw::ZoomScrollBar2* bar = view->view().zoomBar();
    if (expect(bar && bar->IsShownOnScreen(), "the zoom bar shows")) {
        // On the thumb, which lies around the zoomed part.
        const wxRect r = bar->GetScreenRect();
        const double fraction = all.time() ? double(cursor.count) / double(all.time()->end.count) : 0.5;
        clickAt(wxPoint(r.x + int(fraction * r.width), r.y + r.height / 2), true);
        const bool back = runLoopUntil([&] { return span(view->range()) == span(all); }, 10s);
        expect(back, "the zoom bar's double click shows all of the log again: " + std::to_string(span(view->range())) +
                         " of " + std::to_string(span(all)));
    }
}

// Step 10, second run: the playback panel, its settings and its view's
// lanes come back with the log.
void startAgain(AppMainFrame* frame) {
    beginStep(10);
    const std::string pcLog = program_runs::environment("CALVIX_LOGS_PC_LOG");
    vorn::LogTransportPanel* transport = nullptr;
    if (!expect(runLoopUntil([&] { return (transport = shownTransport()) != nullptr; }, 30s),
                "the log transport panel is back"))
        return;
    expect(fs::exists(utf8(vorn::LogTransportPanel::settingsFilePath())) &&
               fs::path(utf8(vorn::LogTransportPanel::settingsFilePath())).filename() == "log_playback_settings.xml",
           "the panel's settings are kept in " + utf8(vorn::LogTransportPanel::settingsFilePath()));
    expect(runLoopUntil([&] { return transport->isLogLoaded() && utf8(transport->fileName()) == pcLog; }, 30s),
           "the PC log opens again: " + utf8(transport->fileName()) + " for " + pcLog);
    expect(runLoopUntil([&] {
               return laneChannels(transport->logView()) == std::vector<std::string>{"RPM", "Load", "Lambda"};
           }, 20s),
           "the view's lanes are back: " + joined(laneChannels(transport->logView())));
}

// The program's own application object with the path's script.
class LogsPathApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        FileAnswers::instance().install();
        AppMainFrame* frame = mainFrame();
        if (!expect(frame && frame->IsShownOnScreen() && frame->startUpFinished(), "the main frame shows")) {
            if (wxWindow* top = GetTopWindow()) top->Destroy();
            ExitMainLoop();
            return;
        }
        const auto ok = [] { return Checks::instance().failures() == 0; };
        if (run() == "first") {
            connectAndRead(frame);
            Logged logged;
            if (ok()) logged = logOnPc(frame);
            LogReference reference;
            vorn::LogTransportPanel* transport = nullptr;
            if (ok()) transport = openInPlayback(frame, logged, reference);
            if (ok() && transport) readAtCursor(frame, transport, reference);
            Checks::instance().note("pclog " + logged.path);
        } else if (run() == "again") {
            startAgain(frame);
        }
        if (Checks::instance().failures() > 0) noteWindows();
        beginStep(0);
        if (frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

int runPath(const std::string& run, int argc, char** argv) {
    wxApp::SetInstance(new LogsPathApp(run));
    const int status = wxEntry(argc, argv);
    return Checks::instance().failures() == 0 ? status : 100 + Checks::instance().failures();
}

class LogsPath : public ::testing::Test {
protected:
    int run(const std::string& name, const std::vector<std::string>& files, const std::vector<std::string>& variables = {}) {
        const program_runs::RunResult result = program_runs::runChild(m_home, name, files, variables);
        m_checks = result.checks;
        return result.status;
    }
    vorn::testing_support::TempFolder m_home{"logs-path"};
    std::string m_checks;
};

TEST_F(LogsPath, TheSimulatorsValuesLoggedOpenedReadAtTheCursorAndBackAfterARestart) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run("first", {kExampleArchive}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    // 10. The same HOME again, after File > Exit.
    const std::size_t at = m_checks.find("NOTE pclog ");
    ASSERT_NE(at, std::string::npos) << m_checks;
    const std::string pcLog = m_checks.substr(at + 11, m_checks.find('\n', at) - at - 11);
    EXPECT_EQ(run("again", {}, {"CALVIX_LOGS_PC_LOG=" + pcLog}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(seconds.count(), 90) << "the whole path";
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runPath(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
