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

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/pclog/PcLogExportChannels.h"
#include "app/base/pclog/PcLogStfExport.h"
#include "app/base/pclog/PcLoggingHandler.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/ChannelWaveform.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/ParameterGridModel.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/pclog/LogMapBuilderDialog.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "app/gui/pclog/PcLogging.h"
#include "app/gui/pclog/PcLoggingCompleteDialog.h"
#include "app/gui/pclog/PcLoggingControls.h"
#include "app/gui/pclog/PcLoggingExportDialog.h"
#include "app/gui/pclog/PcLoggingPanel.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/ApplyCorrectionsDialog.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/tables/MetaGrid2.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/FsPath.h"
#include "framework/gui/chart/ZoomScrollBar.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/FileBrowseLabel.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/ProgressDialog.h"
#include "framework/gui/shell/Throbber.h"
#include "framework/services/system/Uuid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Palette.h"
#include "logdata/config/XYPlotRender.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/config/gui/XYPlotPanel.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogFile.h"
#include "logdata/maths/MathChannel.h"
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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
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
using program_runs::boxesSaying;
using program_runs::runTransaction;

const std::string kExampleArchive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";

vorncom::EcuIdentity exampleIdentity() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(vorn::fromNativePath(std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.vyn"), *vyn, data);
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
    // The times of the channel's samples.
    std::vector<yev::TimeValue> sampleTimes(const std::string& channel) const {
        std::vector<yev::TimeValue> times;
        yev::LogChannelPtr c = m_file ? m_file->findChannel(String::FromUTF8(channel)) : yev::LogChannelPtr();
        if (!c) return times;
        yev::ChannelSampleReader reader(c);
        reader.rewind();
        for (; !reader.atEnd(); reader.next()) times.push_back(reader.currentTime());
        return times;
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
    const wxRect away = vorn::testing_support::screenRect(mainFrame()->statusBar());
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
    const wxPoint at = vorn::testing_support::screenPoint(canvas, wxPoint(x, first->plotRect().y + first->plotRect().height / 2));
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
    vorn::testing_support::pointerTo(canvas, wxPoint(lineBefore, first->plotRect().y + 4));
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
        const wxRect r = vorn::testing_support::screenRect(bar);
        const double fraction = all.time() ? double(cursor.count) / double(all.time()->end.count) : 0.5;
        clickAt(wxPoint(r.x + int(fraction * r.width), r.y + r.height / 2), true);
        const bool back = runLoopUntil([&] { return span(view->range()) == span(all); }, 10s);
        expect(back, "the zoom bar's double click shows all of the log again: " + std::to_string(span(view->range())) +
                         " of " + std::to_string(span(all)));
    }
}

// ---- step 5 ----

// The math channel the path defines: the sum of two logged channels times a
// constant, which a redefinition changes.
constexpr const char* kMathsChannel = "RPM and Load";
constexpr double kMathsFactor = 0.5;
constexpr double kRedefinedFactor = 0.25;

std::string mathsScript(double factor) { return "('RPM' + 'Load') * " + std::to_string(factor); }

// The times of a channel's samples in the log.
std::vector<yev::TimeValue> sampleTimes(const LogReference& log, const char* channel) {
    std::vector<yev::TimeValue> times;
    yev::LogChannelPtr c = log.file() ? log.file()->findChannel(String(channel)) : yev::LogChannelPtr();
    if (!c) return times;
    yev::ChannelSampleReader reader(c);
    reader.rewind();
    // The reader's NaN before a channel that starts after time 0 is none of
    // the log's samples.
    if (reader.hasLeadingSample()) reader.next();
    for (; !reader.atEnd(); reader.next()) times.push_back(reader.currentTime());
    return times;
}

// The value the test computes for it from the log's own samples. A math
// channel has the samples of its time base, the input with the most
// samples (the first on a tie), and holds each until the next: at a time it
// is the sum of both inputs at the time base's last sample before.
double mathsValueAt(const LogReference& log, double factor, yev::TimeValue time) {
    static const std::vector<yev::TimeValue> rpm = sampleTimes(log, "RPM"), load = sampleTimes(log, "Load");
    const std::vector<yev::TimeValue>& base = load.size() > rpm.size() ? load : rpm;
    const auto after = std::upper_bound(base.begin(), base.end(), time,
                                        [](yev::TimeValue t, yev::TimeValue s) { return t.count < s.count; });
    const yev::TimeValue at = after == base.begin() ? time : *(after - 1);
    return (log.valueAt("RPM", at) + log.valueAt("Load", at)) * factor;
}

// No window of the program defines a math channel in a log context (the
// context answers no to editing maths), so the path hands the definition to
// the log's data source as the user's maths list, reached through the
// view's log context. The same key redefines it. Whether the source took it
// without a compile error; what it said goes into what.
bool defineMaths(vorn::LogViewPanel* view, const std::string& path, const vorn::Uuid& key, double factor,
                 std::string& what) {
    yev::LogContext* context = view->context();
    yev::LogFile* file = context ? context->lookupLogFile(String::FromUTF8(path)) : nullptr;
    yev::LogDataSource* source = file ? file->dataSource() : nullptr;
    if (!source) {
        what = "the context has no open log " + path;
        return false;
    }
    const yev::LogChannelPtr rpm = file->findChannel(String("RPM"));
    expect(rpm && !context->mayEditMaths(*rpm), "the log context offers no maths editing");
    yev::LogChannelInfoPtr definition(new yev::LogChannelInfo());
    yev::prepareForMaths(*definition, String(kMathsChannel));
    definition->script = String::FromUTF8(mathsScript(factor));
    definition->channelId = key;
    String message;
    const bool changed = source->setMathsChannelsC({definition}, &message);
    what = (changed ? "taken" : "not taken") + std::string(message.empty() ? "" : ": ") + utf8(message);
    return changed && message.empty();
}

// Whether the lane's first trace crosses a column at the height of the
// value the test computes there, within one pixel; what was seen goes into
// what.
bool traceAtComputed(vorn::LogViewPanel* view, vorn::testing_support::ScreenPixels& shot, yev::LogLane& lane, int x,
                     const std::function<double(yev::TimeValue)>& value, std::string& what) {
    if (lane.traces().empty()) return false;
    yev::LogTrace& trace = *lane.traces().front();
    double low = 0, high = 1;
    lane.traceDrawRange(trace, low, high);
    const yev::LaneRect& plot = lane.plotRect();
    const double v0 = value(timeAtColumn(view, lane, x - 1)), v1 = value(timeAtColumn(view, lane, x + 1));
    const double y0 = plot.y + yev::valueToPixel(v0, low, high, plot.height);
    const double y1 = plot.y + yev::valueToPixel(v1, low, high, plot.height);
    const std::vector<int> rows = rowsOfColour(shot, plot, x, trace.layerColour(0));
    what = utf8(trace.config().channel) + " at column " + std::to_string(x) + ": value " + std::to_string(v0) + ".." +
           std::to_string(v1) + " expects rows " + std::to_string(y0) + ".." + std::to_string(y1) +
           ", the trace's colour shows at";
    for (int r : rows) what += " " + std::to_string(r);
    what += "; plot " + std::to_string(plot.y) + "+" + std::to_string(plot.height) + " range " + std::to_string(low) +
            ".." + std::to_string(high);
    if (rows.empty() || std::isnan(v0) || std::isnan(v1)) return false;
    const double top = std::min(y0, y1) - 1.5, bottom = std::max(y0, y1) + 1.5;
    for (int r : rows)
        if (r >= top && r <= bottom) return true;
    return false;
}

// Whether the lane's legend shows the value the test computes at the
// cursor, to the legend's decimals.
bool legendAtComputed(yev::LogLane& lane, double expected, std::string& what) {
    if (lane.legendRows().empty()) {
        what = "no legend row";
        return false;
    }
    const std::string text = utf8(lane.legendRows().front().value);
    double shown = 0;
    const bool parsed = wxString::FromUTF8(text).ToCDouble(&shown);
    const std::size_t dot = text.find('.');
    const double places = dot == std::string::npos ? 0.0 : double(text.size() - dot - 1);
    what = "the legend shows " + text + " for " + std::to_string(expected);
    return parsed && std::abs(shown - expected) <= 0.51 * std::pow(10.0, -places) + 1e-9;
}

// The lane's trace at three columns and its legend at the cursor, as the
// test computes them with the factor; once the lane has plotted them.
bool mathsLaneShows(vorn::LogViewPanel* view, yev::LogLane& lane, const LogReference& reference, double factor,
                    std::string& seen) {
    const auto value = [&](yev::TimeValue t) { return mathsValueAt(reference, factor, t); };
    yev::LogTracePanel* canvas = view->view().lanePanel();
    seen.clear();
    if (lane.isPlotting()) {
        seen = "still plotting";
        return false;
    }
    vorn::testing_support::ScreenPixels shot(canvas);
    if (!shot.ok()) return false;
    bool all = true;
    const yev::LaneRect& plot = lane.plotRect();
    for (double f : {0.2, 0.5, 0.8}) {
        std::string what;
        if (!traceAtComputed(view, shot, lane, plot.x + int(f * plot.width), value, what)) {
            all = false;
            seen += what + "; ";
        }
    }
    std::string legend;
    const yev::TimeValue cursor = view->view().cursor().time;
    if (!legendAtComputed(lane, value(cursor), legend)) {
        all = false;
        seen += legend + " at " + std::to_string(cursor.count) + " ns;";
        // The samples around the cursor, as each channel holds them.
        yev::LogContext* context = view->context();
        yev::LogFile* file = context ? context->logFileAt(0) : nullptr;
        for (const char* name : {"RPM", "Load", kMathsChannel}) {
            yev::LogChannelPtr c = file ? file->findChannel(String(name)) : yev::LogChannelPtr();
            if (!c) continue;
            yev::ChannelSampleReader reader(c);
            reader.useChannelTransform();
            seen += std::string(" ") + name + " interpolation " + std::to_string(reader.interpolation()) + " value " +
                    std::to_string(reader.valueAt(cursor).toDouble()) + " samples";
            for (reader.rewind(); !reader.atEnd(); reader.next())
                if (std::abs(reader.currentTime().count - cursor.count) < 200000000)
                    seen += " " + std::to_string(reader.currentTime().count) + "=" +
                            std::to_string(reader.currentValue().toDouble());
            seen += ";";
        }
    }
    return all;
}

// Step 5: a math channel over RPM and Load plots in a lane of its own, its
// legend at the cursor shows the value the test computes, and a
// redefinition replots it.
void mathsChannel(AppMainFrame* frame, vorn::LogTransportPanel* transport, const LogReference& reference) {
    beginStep(5);
    vorn::LogViewPanel* view = transport->logView();
    const std::string path = utf8(transport->fileName());
    const vorn::Uuid key(vorn::Uuid::Create);
    std::string what;
    if (!expect(defineMaths(view, path, key, kMathsFactor, what), "the math channel is defined: " + what)) return;
    yev::ChannelsModel* channels = view->view().channelsModel();
    if (!expect(runLoopUntil([&] { return channels && channels->findRow(String(kMathsChannel)); }, 10s),
                "the context's channels list the math channel"))
        return;
    const std::size_t lanesBefore = view->laneCount();
    yev::LogLane* lane = view->addLane();
    if (!expect(lane && lane->addChannel(String(kMathsChannel)), "a new lane takes the math channel")) return;
    view->refreshLanes();
    expect(view->laneCount() == lanesBefore + 1 && laneChannels(view).back() == kMathsChannel,
           "the math channel has a lane of its own: " + joined(laneChannels(view)));
    vorn::RefCountedGuardedPtr<yev::LogLane> guard(lane);
    std::string seen;
    const bool shown = runLoopUntil([&] { return guard && mathsLaneShows(view, *guard, reference, kMathsFactor, seen); },
                                    15s);
    expect(shown, "the math channel's trace and legend show the computed values: " + seen);
    if (guard && !guard->legendRows().empty())
        Checks::instance().note("maths legend " + utf8(guard->legendRows().front().value) + " for " +
                                std::to_string(mathsValueAt(reference, kMathsFactor, view->view().cursor().time)));
    if (guard && !guard->traces().empty()) {
        const yev::Palette* palette = view->view().palette();
        const uint32_t expected = palette && guard->layers() ? palette->layerColourValue(0, 0, *guard->layers()) : 0;
        expect((guard->traces().front()->layerColour(0) & 0xFFFFFF) == (expected & 0xFFFFFF),
               "the math channel's trace has the palette's colour");
    }
    saveScreenshot(frame, "logs-5-maths.png");

    // The same key with another constant: the lane follows the new values.
    if (!expect(defineMaths(view, path, key, kRedefinedFactor, what), "the math channel is redefined: " + what)) return;
    const bool replotted = runLoopUntil(
        [&] { return guard && mathsLaneShows(view, *guard, reference, kRedefinedFactor, seen); }, 15s);
    expect(replotted, "the redefined math channel replots with the new values: " + seen);

    // The lane and the definition go again, so that the later steps find
    // the log as it was written.
    if (guard) view->view().removeLane(guard.get());
    yev::LogFile* file = view->context() ? view->context()->lookupLogFile(String::FromUTF8(path)) : nullptr;
    if (yev::LogDataSource* source = file ? file->dataSource() : nullptr) source->setMathsChannelsC({}, nullptr);
    expect(runLoopUntil([&] { return channels && !channels->findRow(String(kMathsChannel)); }, 10s) &&
               view->laneCount() == lanesBefore,
           "the math channel and its lane are gone again: " + joined(laneChannels(view)));
}

// ---- playing the log into the session and exporting it ----

// The channel list on the work page, and the value it shows for a channel.
ParameterGridPanel* workPageChannels(AppMainFrame* frame) { return findChild<ParameterGridPanel>(frame->documentArea()); }

std::optional<double> shownValue(ParameterGridPanel* list, const char* channel) {
    ParameterGridModel* model = list ? list->parameterModel() : nullptr;
    for (int row = 0; model && row < model->entryCount(); ++row) {
        ParamEntry* entry = model->entry(row);
        vorncom::Parameter* p = entry ? entry->parameter() : nullptr;
        if (p && p->name() == String(channel) && entry->value.isDefined()) return entry->value.toDouble();
    }
    return std::nullopt;
}

// The samples of a channel from one time up to another, both included.
std::vector<double> samplesBetween(const LogReference& log, const char* channel, yev::TimeValue from, yev::TimeValue to) {
    std::vector<double> values;
    yev::LogChannelPtr c = log.file() ? log.file()->findChannel(String(channel)) : yev::LogChannelPtr();
    if (!c) return values;
    yev::ChannelSampleReader reader(c);
    reader.useChannelTransform();
    for (reader.seek(from); !reader.atEnd() && reader.currentTime() <= to; reader.next())
        if (reader.currentTime() >= from) values.push_back(reader.currentValue().toDouble());
    return values;
}

bool among(double value, const std::vector<double>& values) {
    for (double v : values)
        if (std::abs(v - value) <= 1e-6 * std::max(1.0, std::abs(v))) return true;
    return false;
}

// Step 6: offline, Play in the transport panel: the work page's channel
// list, mapped through the playback's channel mappings, shows the log's
// values as it plays; Stop holds the position; Rewind shows the log's first
// values. Connected again for the steps that follow.
void playIntoSession(AppMainFrame* frame, vorn::LogTransportPanel* transport, const LogReference& reference) {
    beginStep(6);
    ParameterGridPanel* list = workPageChannels(frame);
    if (!expect(list && list->IsShownOnScreen(), "the channel list shows on the work page")) return;
    CommsStatePane* comms = frame->statusBar()->commsStatePane();
    expect(chooseMenu(frame, "ECU", "Disconnect"), "ECU > Disconnect is there");
    if (!expect(runLoopUntil([&] { return comms->state() != CommsStatePane::Online && !frame->ecuMediator()->isClosing(); },
                             30s),
                "the comms pane no longer says Online"))
        return;
    const char* const played[] = {"RPM", "Load"};
    for (const char* name : played) {
        bool linked = false;
        for (const vorn::LogChannelMapping& m : transport->mappings())
            linked = linked || (m.source == String(name) && m.linked && m.linked->name() == String(name));
        expect(linked, std::string("the playback maps the log's ") + name + " to the session's");
    }

    transport->GetParent()->Raise();
    clickCentre(transport->playButton());
    if (!expect(runLoopUntil([&] { return transport->playing() && transport->handler().isActive(); }, 10s),
                "Play starts the playback"))
        return;
    // As it plays, the list shows the log's samples of the last moments
    // before the playback's position, one after another.
    std::vector<double> distinct;
    std::string seen;
    const bool followed = runLoopUntil([&] {
        const yev::TimeValue at = transport->handler().position();
        bool all = true;
        for (const char* name : played) {
            const std::optional<double> v = shownValue(list, name);
            const std::vector<double> recent = samplesBetween(reference, name, yev::TimeValue(at.count - 400000000), at);
            const bool ok = v && among(*v, recent);
            all = all && ok;
            if (!ok) {
                seen = std::string(name) + " shows " + (v ? std::to_string(*v) : std::string("nothing")) + " at " +
                       std::to_string(double(at.count) / 1e9) + " s, the log has";
                for (double r : recent) seen += " " + std::to_string(r);
            }
        }
        const std::optional<double> rpm = shownValue(list, "RPM");
        if (all && rpm && !among(*rpm, distinct)) distinct.push_back(*rpm);
        return distinct.size() >= 4;
    }, 10s);
    expect(followed, "the channel list follows the played log: " + std::to_string(distinct.size()) +
                         " values of RPM seen; " + seen);

    clickCentre(transport->stopButton());
    if (!expect(runLoopUntil([&] { return !transport->playing() && transport->handler().isPaused(); }, 10s),
                "Stop pauses the playback"))
        return;
    // The thread's last round before the pause may still be on its way.
    runLoopFor(150ms);
    const yev::TimeValue held = transport->handler().position();
    const std::optional<double> heldRpm = shownValue(list, "RPM");
    runLoopFor(300ms);
    expect(transport->handler().position() == held && shownValue(list, "RPM") == heldRpm,
           "stopped, the position and the values hold: " + std::to_string(double(held.count) / 1e9) + " s");

    clickCentre(transport->rewindButton());
    const double firstRpm = reference.valueAt("RPM", yev::TimeValue(0));
    expect(runLoopUntil([&] {
               const std::optional<double> v = shownValue(list, "RPM");
               return transport->handler().position().count == 0 && transport->logView()->view().cursor().time.count == 0 &&
                      utf8(transport->positionLabel()->GetLabel()) == utf8(vorn::LogTransportPanel::positionText(yev::TimeValue(0))) && v &&
                      std::abs(*v - firstRpm) < 1e-6;
           }, 10s),
           "Rewind goes back to the start and shows the log's first RPM " + std::to_string(firstRpm) + ": the list shows " +
               std::to_string(shownValue(list, "RPM").value_or(-1)) + " at " +
               std::to_string(double(transport->handler().position().count) / 1e9) + " s");

    expect(program_runs::connectThroughWarning(frame), "connected again");
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
}

// The sample of a channel at or after a time: its time and value.
std::optional<std::pair<yev::TimeValue, double>> sampleFrom(const LogReference& log, const char* channel, yev::TimeValue t) {
    yev::LogChannelPtr c = log.file() ? log.file()->findChannel(String(channel)) : yev::LogChannelPtr();
    if (!c) return std::nullopt;
    yev::ChannelSampleReader reader(c);
    reader.useChannelTransform();
    reader.seek(t);
    for (int i = 0; i < 100000 && !reader.atEnd() && reader.currentTime() < t; ++i) reader.next();
    if (reader.atEnd() || reader.currentTime() < t) return std::nullopt;
    return std::make_pair(reader.currentTime(), reader.currentValue().toDouble());
}

// The last sample of a channel strictly before a time: what an export tick
// at that time holds.
std::optional<double> sampleBefore(const LogReference& log, const char* channel, yev::TimeValue t) {
    yev::LogChannelPtr c = log.file() ? log.file()->findChannel(String(channel)) : yev::LogChannelPtr();
    if (!c) return std::nullopt;
    yev::ChannelSampleReader reader(c);
    reader.useChannelTransform();
    std::optional<double> last;
    for (reader.rewind(); !reader.atEnd() && reader.currentTime() < t; reader.next()) last = reader.currentValue().toDouble();
    return last;
}

// Step 7: Logging > Export PC Log..., "Select PC Log File" takes the PC log,
// the export dialog's OK writes the STF log; chosen in the transport panel
// it shows the same channels, and the samples at the cursor are the PC
// log's at the export rate. The PC log is chosen again for the later steps.
std::string exportToStf(AppMainFrame* frame, vorn::LogTransportPanel* transport, const Logged& logged,
                        const LogReference& reference) {
    beginStep(7);
    FileAnswers::instance().paths.push_back(logged.path);
    const std::size_t asked = FileAnswers::instance().titles.size();
    if (!expect(chooseMenu(frame, {"Logging", "Export PC Log to ZolLog format..."}),
                "Logging > Export PC Log to ZolLog format... is there"))
        return {};
    expect(FileAnswers::instance().titles.size() == asked + 1 && FileAnswers::instance().titles.back() == "Select PC Log File",
           "\"Select PC Log File\" asks for the log");
    vorn::PCLoggingExportDialog* dialog = nullptr;
    if (!expect(runLoopUntil([&] { return (dialog = shownDialog<vorn::PCLoggingExportDialog>()) && dialog->IsShownOnScreen(); },
                             20s),
                "the export dialog shows"))
        return {};
    std::vector<std::string> rows;
    std::vector<int> rates;
    for (vorn::PCLoggingExportChannel* row : dialog->rows()) {
        rows.push_back(utf8(row->description()));
        rates.push_back(row->rateIndex());
    }
    expect(rows == std::vector<std::string>{"RPM", "Load", "Lambda"}, "the dialog lists the log's channels: " + joined(rows));
    const std::string proposed = utf8(dialog->outputEdit()->textField()->text());
    expect(!proposed.empty(), "the dialog proposes an output name");
    dialog->Raise();
    clickCentre(dialog->okButton());
    vorn::PCLoggingExportProgressDialog* progress = nullptr;
    if (!expect(runLoopUntil([&] {
                    progress = vorn::PCLoggingExportDialog::lastProgressDialog();
                    return progress && progress->exporter() && progress->exporter()->isFinished() && progress->isFinished();
                }, 30s),
                "OK runs the export to its end"))
        return {};
    const std::string stf = utf8(progress->settings().outputPath);
    expect(progress->exporter()->succeeded() && utf8(progress->message()->GetLabel()) == "Exported successfully.",
           "the export succeeds: " + utf8(progress->message()->GetLabel()) + " " + utf8(progress->exporter()->errorText()));
    expect(fs::exists(stf) && fs::file_size(stf) > 0 && fs::path(stf).filename() == fs::path(proposed).filename(),
           "the STF log is written under the proposed name " + proposed + ": " + stf);
    vorn::GuardedPtr<vorn::PCLoggingExportProgressDialog> guard(progress);
    clickCentre(progress->abortButton());
    expect(runLoopUntil([&] { return !guard || !guard->IsShown(); }, 10s), "OK closes the progress dialog");

    chooseInTransport(transport, stf);
    if (!expect(runLoopUntil([&] { return transport->isLogLoaded() && utf8(transport->fileName()) == stf; }, 20s),
                "the STF log loads in the transport panel: " + utf8(transport->fileName())))
        return stf;
    std::vector<std::string> channels;
    for (const String& name : transport->channelNames()) channels.push_back(utf8(name));
    expect(channels == std::vector<std::string>{"RPM", "Load", "Lambda"}, "the STF log has the same channels: " + joined(channels));
    vorn::LogViewPanel* view = transport->logView();
    expect(runLoopUntil([&] { return laneChannels(view) == std::vector<std::string>{"RPM", "Load", "Lambda"}; }, 10s),
           "its lanes show them: " + joined(laneChannels(view)));

    LogReference exported;
    if (!expect(exported.open(stf), "the test reads the STF log")) return stf;
    yev::LogTracePanel* canvas = view->view().lanePanel();
    yev::LogLane* first = view->view().lane(0);
    if (!expect(first != nullptr, "the STF log's view has a lane")) return stf;
    const int64_t before = view->view().cursor().time.count;
    clickAt(vorn::testing_support::screenPoint(canvas,
        wxPoint(first->plotRect().x + first->plotRect().width * 3 / 5, first->plotRect().y + first->plotRect().height / 2)));
    expect(runLoopUntil([&] { return view->view().cursor().time.count != before; }, 10s), "a click places the cursor");
    const yev::TimeValue cursor = view->view().cursor().time;
    for (std::size_t i = 0; i < std::size(kWaves); ++i) {
        const char* name = kWaves[i].channel;
        const int64_t period = int64_t(vorn::kPcLogExportPeriodsMs[std::size_t(rates[i])]) * 1000000;
        const auto tick = sampleFrom(exported, name, cursor);
        const auto next = tick ? sampleFrom(exported, name, yev::TimeValue(tick->first.count + 1)) : std::nullopt;
        const std::optional<double> pc = tick ? sampleBefore(reference, name, tick->first) : std::nullopt;
        // Read out once: the optimiser's flow check sees through neither
        // the optional nor the short circuit.
        const double pcValue = pc.value_or(std::nan(""));
        const double stfValue = tick ? tick->second : std::nan("");
        expect(tick && next && tick->first.count % period == 0 && next->first.count - tick->first.count == period && pc &&
                   std::abs(stfValue - pcValue) <= 1e-6 * std::max(1.0, std::abs(pcValue)),
               std::string("the STF log's ") + name + " at the cursor is the PC log's at " +
                   utf8(vorn::pcLogExportRateText(rates[i])) + ": " +
                   (tick ? std::to_string(tick->second) + " at " + std::to_string(tick->first.count) : std::string("none")) +
                   " for " + (pc ? std::to_string(*pc) : std::string("none")));
    }
    saveScreenshot(frame, "logs-7-stf.png");

    chooseInTransport(transport, logged.path);
    expect(runLoopUntil([&] { return transport->isLogLoaded() && utf8(transport->fileName()) == logged.path; }, 20s),
           "the PC log loads in the transport panel again");
    return stf;
}

// ---- step 8: the XY plot and the correction from the log ----

// The shown map grid of the object, or null.
MapGridPanel* gridOf(wxWindow* root, const vorncom::MetaObject* object) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* grid = dynamic_cast<MapGridPanel*>(child);
            grid && grid->IsShownOnScreen() && grid->model() && grid->model()->object() == object)
            return grid;
        if (MapGridPanel* inner = gridOf(child, object)) return inner;
    }
    return nullptr;
}

// The number a map grid's cell shows at a site; NaN when it shows none.
// The map grid shows the map's X axis down its rows.
double shownAt(MapGridPanel* view, int column, int row) {
    AbstractMetaObjectModelProxy* proxy = view->grid()->proxy(meta_grid::BlockKind::Cells);
    if (!proxy) return std::nan("");
    String text;
    proxy->cellText(text, proxy->index(column, row, vorn::ModelIndex()));
    double value = 0;
    return wxString(text).ToCDouble(&value) ? value : std::nan("");
}

// The base map's real values, site by site (column major).
std::vector<double> mapValues(const vorncom::MetaObject& map, vorncom::Ecu* ecu, int columns, int rows) {
    std::vector<double> values;
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            vorncom::Var v;
            map.getReal(v, vorncom::SiteIndex{uint32_t(c), uint32_t(r)}, nullptr, ecu);
            values.push_back(v.isDefined() ? v.toDouble() : std::nan(""));
        }
    return values;
}

std::vector<uint8_t> simulatorBytes(const vorncom::EcuDataRef& ref) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    return sim ? sim->image().readRange(ref) : std::vector<uint8_t>();
}

// Step 8: the log map's grid from the object browser, the Log Map Builder
// over the PC log with its XY plot, Apply into the log map's cells, the
// corrections into the base map, written to the ECU and verified, undone.
void correctFromLog(AppMainFrame* frame, const Logged& logged, const LogReference& reference) {
    beginStep(8);
    EcuMediator* mediator = frame->ecuMediator();
    vorncom::Ecu* ecu = mediator->calibration();
    vorncom::Vyn* vyn = ecu ? ecu->vyn() : nullptr;
    vorncom::LogMap* trim = nullptr;
    for (int i = 0; vyn && i < vyn->logMaps().count(); ++i)
        if (vorncom::LogMap* m = vyn->logMaps().at(i)->asLogMap(); m && m->baseMap() && m->logParameter()) trim = m;
    if (!expect(trim != nullptr, "the definition has a log map over a base map")) return;
    vorncom::MetaObject* base = trim->baseMap();
    const int columns = int(trim->columns()), rows = int(trim->rows());
    const vorncom::EcuDataRef baseRef = base->fullDataRef(ecu);

    // The ECU's base map starts from values of its own (an empty simulator
    // holds zeros, which a percentage correction keeps): put there and read.
    {
        std::vector<uint8_t> bytes(baseRef.size);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned raw = 500 + 3 * unsigned(i / 2);
            bytes[i] = uint8_t(raw >> 8);
            bytes[i + 1] = uint8_t(raw & 0xFF);
        }
        vorncom::EcuSimulation::instance(0)->image().writeRange(baseRef, bytes.data());
    }
    const long read = runTransaction(frame, {"ECU", "Read Calibration"}, 60s);
    ecu = mediator->calibration();
    if (!expect(read == 0 && ecu && ecu->calibration().get(), "the calibration is read again: " + std::to_string(read)))
        return;
    const std::vector<double> before = mapValues(*base, ecu, columns, rows);
    expect(runLoopUntil([&] { return frame->GetTitle().utf8_string().rfind("[Modified] ", 0) != 0; }, 10s),
           "the title starts unmodified: " + frame->GetTitle().utf8_string());
    expect(std::abs(before[1] - 50.3) < 1e-6, "the base map holds the ECU's values: " + std::to_string(before[1]));
    // No window sets a log map's targets yet: the run sets them through the
    // calibration, the wanted Lambda 1.0 at every site.
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r) ecu->setLogMapTarget(trim, c, r, vorncom::Var(1.0));
    Checks::instance().note("the log map's targets are set through the calibration");

    // The log map's grid from the object browser.
    {
        using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
        PromptAnswers::objectPickerDriven() = true;
        bool picked = false;
        Picker driver({[&](VynObjectSelectDialog* d) {
                           d->selectObject(trim);
                           if (!d->hasSelection()) return Picker::stayOnThisStep();
                           picked = true;
                           clickCentre(d->okButton());
                       }});
        expect(chooseMenu(frame, {"View", "Log Maps (Automapping)", "Add Log Map Grid..."}),
               "View > Log Maps (Automapping) > Add Log Map Grid... is there");
        runLoopUntil([] { return !Picker::running(); }, 10s);
        PromptAnswers::objectPickerDriven() = false;
        expect(picked, "the object browser picks the log map");
    }
    MapGridPanel* trimGrid = nullptr;
    if (!expect(runLoopUntil([&] { return (trimGrid = gridOf(frame, trim)) != nullptr; }, 20s),
                "the log map's grid shows"))
        return;

    // "Import Log" opens the builder, whose "Select Log..." takes the PC log.
    FileAnswers::instance().paths.push_back(logged.path);
    if (!expect(program_runs::chooseInContextMenu(trimGrid, {"Import Log"}), "the log map grid's menu has \"Import Log\""))
        return;
    vorn::LogMapBuilderDialog* builder = nullptr;
    if (!expect(runLoopUntil([&] { return (builder = shownDialog<vorn::LogMapBuilderDialog>()) != nullptr; }, 20s),
                "the Log Map Builder opens"))
        return;
    expect(utf8(builder->GetTitle()) == "Log Map Builder", "the builder's title: " + utf8(builder->GetTitle()));
    const bool loaded = runLoopUntil([&] {
        yev::LogFile* f = builder->currentLogFile();
        return f && f->isOpen() && !builder->throbber()->isRunning() && !builder->options().xChannel.IsEmpty();
    }, 20s);
    if (!expect(loaded && FileAnswers::instance().paths.empty(), "\"Select Log...\" loads the PC log")) return;
    const std::string xName = utf8(builder->options().xChannel), yName = utf8(builder->options().yChannel);
    expect(xName == "Load" && yName == "RPM" && utf8(builder->options().valueChannel) == "Lambda",
           "the map's inputs match the log's channels as the grid shows them: " + xName + ", " + yName + ", " +
               utf8(builder->options().valueChannel));

    // The scatter: a point where the log's samples lie, none far from them.
    yev::XYPlotPanel* plot = builder->xyPlot();
    builder->Raise();
    expect(runLoopUntil([&] {
               return !plot->isBusy() && plot->xAxis().channel == builder->options().xChannel &&
                      plot->xAxis().minimum < plot->xAxis().maximum && plot->yAxis().minimum < plot->yAxis().maximum;
           }, 20s),
           "the XY plot computes over the log's channels");
    yev::XYRenderSettings axes = plot->settings();
    const wxRect area = plot->plotRect();
    axes.width = area.width;
    axes.height = area.height;
    axes.xMinimum = plot->xAxis().minimum;
    axes.xMaximum = plot->xAxis().maximum;
    axes.yMinimum = plot->yAxis().minimum;
    axes.yMaximum = plot->yAxis().maximum;
    const auto pixelOf = [&](double vx, double vy) {
        return wxPoint(area.x + yev::xyPixelIndex(yev::xyPixelX(axes, vx)), area.y + yev::xyPixelIndex(yev::xyPixelY(axes, vy)));
    };
    std::vector<wxPoint> samples;
    // Each of the x channel's samples with the y channel's value then, as
    // the plot pairs them.
    for (const yev::TimeValue at : reference.sampleTimes(xName)) {
        const double vx = reference.valueAt(xName, at), vy = reference.valueAt(yName, at);
        if (std::isfinite(vx) && std::isfinite(vy)) samples.push_back(pixelOf(vx, vy));
    }
    // The empty place of the plot: farthest from every sample.
    wxPoint empty;
    double farthest = 0;
    for (int gx = 1; gx < 10; ++gx)
        for (int gy = 1; gy < 10; ++gy) {
            const wxPoint p(area.x + area.width * gx / 10, area.y + area.height * gy / 10);
            double nearest = INFINITY;
            for (const wxPoint& s : samples) nearest = std::min(nearest, std::hypot(double(s.x - p.x), double(s.y - p.y)));
            if (nearest > farthest) {
                farthest = nearest;
                empty = p;
            }
        }
    const std::size_t checked[] = {samples.size() / 4, samples.size() / 2, samples.size() * 3 / 4};
    std::string seen;
    const bool drawn = !samples.empty() && farthest > 12 && runLoopUntil([&] {
        vorn::testing_support::ScreenPixels shot(plot);
        if (!shot.ok()) return false;
        const uint32_t ground = packed(shot.at(empty.x, empty.y));
        seen = "ground " + std::to_string(ground) + " at " + std::to_string(empty.x) + "," + std::to_string(empty.y);
        bool all = true;
        for (std::size_t k : checked) {
            const wxPoint p = samples[k];
            const uint32_t colour = packed(shot.at(p.x, p.y));
            seen += "; point " + std::to_string(p.x) + "," + std::to_string(p.y) + " = " + std::to_string(colour);
            all = all && !near(colour, ground, 24);
        }
        return all;
    }, 10s);
    expect(drawn, "the XY plot draws a point where the log's samples lie (farthest empty place " +
                      std::to_string(farthest) + " px): " + seen);
    // The density bar above the plot shows the map grid's gradient, end to end.
    const vorn::Gradient& gradient = plot->pointGradient();
    const auto gradientAt = [&](double position) {
        const vorn::ColourRgba c = gradient.colourAt(position);
        return packed(wxColour(c.red, c.green, c.blue));
    };
    std::string barSeen;
    const bool barDrawn = runLoopUntil([&] {
        const wxRect bar = plot->colourBarRect();
        vorn::testing_support::ScreenPixels shot(plot);
        if (!shot.ok() || bar.width < 16) return false;
        const int y = bar.y + bar.height / 2, left = bar.x + 3, right = bar.GetRight() - 3;
        const uint32_t a = packed(shot.at(left, y)), b = packed(shot.at(right, y));
        barSeen = std::to_string(a) + " .. " + std::to_string(b);
        return !near(a, b, 24) && near(a, gradientAt(3.0 / (bar.width - 1)), 24) &&
               near(b, gradientAt(double(bar.width - 4) / (bar.width - 1)), 24);
    }, 10s);
    expect(barDrawn, "the density bar shows the map grid's gradient: " + barSeen);
    saveScreenshot(builder, "logs-8-xy.png");

    // "Apply" fills the log map's cells where the log went.
    clickCentre(builder->applyButton());
    const vorncom::LogMapCells* cells = nullptr;
    expect(runLoopUntil([&] {
               cells = ecu->storage() ? ecu->storage()->logMapCells(trim, false) : nullptr;
               return cells && std::count(cells->state.begin(), cells->state.end(), uint8_t(3)) > 0;
           }, 20s),
           "\"Apply\" fills the log map's cells");
    double rpmLow = 0, rpmHigh = 0, loadLow = 0, loadHigh = 0;
    reference.range("RPM", rpmLow, rpmHigh);
    reference.range("Load", loadLow, loadHigh);
    struct Reading {
        int column, row;
        double value;
    };
    std::vector<Reading> readings;
    std::string outside;
    for (int c = 0; cells && c < columns; ++c)
        for (int r = 0; r < rows; ++r) {
            const std::size_t k = cells->index(c, r);
            if (cells->state[k] != 3 || cells->weight[k] <= 0) continue;
            const double real = trim->realFromRaw(vorncom::Var(double(cells->value[k])), vorncom::SiteIndex::empty(), ecu).toDouble();
            readings.push_back({c, r, real});
            // The Fuel map's sites lie 500 RPM and 10 Load apart from 500 and 10.
            const double rpm = 500.0 + 500.0 * c, load = 10.0 + 10.0 * r;
            if (rpm < rpmLow - 500 || rpm > rpmHigh + 500 || load < loadLow - 10 || load > loadHigh + 10 || real < 0.8 - 1e-3 ||
                real > 1.2 + 1e-3)
                outside += " " + std::to_string(c) + "," + std::to_string(r) + "=" + std::to_string(real);
        }
    expect(readings.size() >= 4 && outside.empty(),
           "the cells read Lambda where the log's RPM and Load went: " + std::to_string(readings.size()) + " cells," +
               (outside.empty() ? std::string(" none elsewhere") : " outside:" + outside));

    // "Apply Correction(s)" over the whole log map writes into the base map.
    expect(chooseMenu(frame, {"View", "Maps", "Fuel", "Grid"}), "View > Maps > Fuel > Grid is there");
    MapGridPanel* baseGrid = nullptr;
    expect(runLoopUntil([&] {
               baseGrid = gridOf(frame, base);
               return baseGrid && baseGrid->grid()->proxy(meta_grid::BlockKind::Cells);
           }, 20s),
           "the base map's grid shows");
    expect(program_runs::chooseInContextMenu(trimGrid, {"Select", "Select All"}), "the log map grid's menu has Select > \"Select All\"");
    if (!expect(program_runs::chooseInContextMenu(trimGrid, {"Apply Correction(s)"}), "the log map grid's menu has \"Apply Correction(s)\""))
        return;
    ApplyCorrectionsDialog* corrections = nullptr;
    if (!expect(runLoopUntil([&] { return (corrections = shownDialog<ApplyCorrectionsDialog>()) != nullptr; }, 20s),
                "the Apply Corrections dialog shows"))
        return;
    corrections->Raise();
    // The readings the correction is made from, taken as the click reaches
    // Apply: the live log map goes on averaging the simulator's samples into
    // the sites the engine runs on, so the cells read after the build may
    // have moved since. The watch's handler runs before the dialog's (the
    // one bound last runs first) and goes with the watch.
    struct ApplyWatch : wxEvtHandler {
        std::function<void()> atApply;
        void onApply(wxCommandEvent& event) {
            if (atApply) atApply();
            event.Skip();
        }
    } watch;
    std::vector<Reading> used;
    bool applied = false;
    watch.atApply = [&] {
        applied = true;
        used.clear();
        const vorncom::LogMapCells* now = ecu->storage() ? ecu->storage()->logMapCells(trim, false) : nullptr;
        for (int c = 0; now && c < columns; ++c)
            for (int r = 0; r < rows; ++r)
                if (const std::size_t k = now->index(c, r); now->weight[k] > 0) {
                    const vorncom::Var raw(double(now->value[k]));
                    used.push_back({c, r, trim->realFromRaw(raw, vorncom::SiteIndex::empty(), ecu).toDouble()});
                }
    };
    corrections->applyButton()->Bind(wxEVT_BUTTON, &ApplyWatch::onApply, &watch);
    clickCentre(corrections->applyButton());
    // With the target 1.0, a multiplier of -1 and the correction a
    // percentage of the base value, a read site's new value is its old one
    // times the reading.
    const auto corrected = [&] {
        if (!applied || used.size() < readings.size()) return false;
        const std::vector<double> now = mapValues(*base, ecu, columns, rows);
        for (const Reading& s : used) {
            const std::size_t k = std::size_t(s.column * rows + s.row);
            if (std::abs(now[k] - before[k] * s.value) > 0.051) return false;
        }
        return true;
    };
    std::string values;
    const bool changed = runLoopUntil(corrected, 20s);
    {
        const std::vector<double> now = mapValues(*base, ecu, columns, rows);
        for (const Reading& s : used) {
            const std::size_t k = std::size_t(s.column * rows + s.row);
            values += " " + std::to_string(s.column) + "," + std::to_string(s.row) + ": " + std::to_string(before[k]) +
                      " x " + std::to_string(s.value) + " -> " + std::to_string(now[k]);
            // What the log map's cell holds now (a written site loses its
            // reading): raw value, weight and state.
            if (const vorncom::LogMapCells* held = ecu->storage() ? ecu->storage()->logMapCells(trim, false) : nullptr;
                held && held->contains(s.column, s.row)) {
                const std::size_t at = held->index(s.column, s.row);
                values += " [" + std::to_string(held->value[at]) + " w" + std::to_string(held->weight[at]) + " s" +
                          std::to_string(int(held->state[at])) + "]";
            }
        }
        values += " result: " + utf8(corrections->resultLabel()->GetLabel());
    }
    expect(changed, "the corrections write the base map's read sites (" + std::to_string(used.size()) +
                        " read at Apply):" + values);
    std::string shown;
    const bool gridShows = runLoopUntil([&] {
        const std::vector<double> now = mapValues(*base, ecu, columns, rows);
        shown.clear();
        bool all = true;
        for (const Reading& s : used) {
            const double cell = shownAt(baseGrid, s.column, s.row);
            all = all && std::abs(cell - now[std::size_t(s.column * rows + s.row)]) < 0.051;
            shown += " " + std::to_string(cell);
        }
        return all;
    }, 10s);
    expect(gridShows, "the base map's grid shows the new values:" + shown);
    expect(runLoopUntil([&] { return frame->GetTitle().utf8_string().rfind("[Modified] ", 0) == 0; }, 10s),
           "the title says modified: " + frame->GetTitle().utf8_string());
    // Closed, so that the screenshot shows the grids.
    corrections->Close();
    expect(runLoopUntil([&] { return !corrections->IsShown(); }, 10s), "the Apply Corrections dialog closes");
    runLoopFor(300ms);
    saveScreenshot(frame, "logs-8-corrected.png");

    // Written to the ECU and verified there.
    const std::vector<double> after = mapValues(*base, ecu, columns, rows);
    const long written = runTransaction(frame, {"ECU", "Send Current Calibration"}, 60s);
    expect(written == 0, "the write ends in success: " + std::to_string(written));
    std::vector<uint8_t> held(baseRef.size);
    ecu->peek(baseRef, held.data(), nullptr);
    expect(simulatorBytes(baseRef) == held && held != std::vector<uint8_t>(held.size(), 0),
           "the simulator's memory holds the corrected base map");
    const int noDifferences = boxesSaying("No Differences");
    const long verified = runTransaction(frame, {"ECU", "Verify Calibration..."}, 60s);
    expect(verified == 0, "the verification ends in success: " + std::to_string(verified));
    expect(runLoopUntil([&] { return boxesSaying("No Differences") > noDifferences; }, 20s),
           "the verification finds no differences");

    // Undo gives the old base map back.
    expect(chooseMenu(frame, "Edit", "Undo"), "Edit > Undo is there and enabled");
    expect(runLoopUntil([&] { return mapValues(*base, ecu, columns, rows) == before; }, 10s),
           "Undo gives back the old base map");
    expect(after != before, "the corrected map differed from the old one");
}

// Step 9: a copy of the PC log cut in the middle and a file of random
// bytes chosen in the playback panel: each gives a clear error box, and the
// log before stays loaded with its lanes as they were.

// The error box runs a loop of its own, in which the step's wait does not
// come back: a timer of the step's looks at the box there, once the box is
// mapped and has the focus, and keeps its text, its picture and what a few
// of its pixels show; the run's answers press its OK only after that.
class ErrorBoxWatch : public wxTimer {
public:
    ErrorBoxWatch() {
        PromptAnswers::looking() = [this](wxDialog* dialog) { return !painted() && isErrorBox(dialog); };
        Start(30);
    }
    ~ErrorBoxWatch() override { PromptAnswers::looking() = nullptr; }
    static bool isErrorBox(wxWindow* w) {
        auto* box = dynamic_cast<gw::CustomDialog*>(w);
        return box && box->bodyLabel() && utf8(box->bodyLabel()->GetLabel()).find("Log Playback Error") != std::string::npos;
    }
    void Notify() override {
        if (painted()) return;
        for (wxWindow* w : wxTopLevelWindows) {
            auto* box = dynamic_cast<gw::CustomDialog*>(w);
            if (!box || !box->IsModal() || !box->IsShownOnScreen() || !isErrorBox(box)) continue;
            // The text as given, not as the label wraps it (a long path
            // breaks at its slashes).
            text = utf8(box->bodyLabel()->unwrappedText());
            seen = true;
            // Its pixels are read once the X server has it up.
            if (!program_runs::holdsFocus(box)) return;
            box->Update();
            const wxRect whole = box->GetScreenRect();
            vorn::testing_support::ScreenPixels pixels(whole);
            if (!pixels.ok()) return;
            // The text is drawn in the label's colour; the error icon, left
            // of it, is red. A box shown but not yet drawn by the X server
            // is looked at again on the next tick, while it is still up.
            const wxRect body = box->bodyLabel()->GetScreenRect();
            const uint32_t ink = packed(box->bodyLabel()->GetForegroundColour());
            int ofText = 0, red = 0;
            for (int y = body.y; y < body.GetBottom(); ++y)
                for (int x = body.x; x < body.GetRight(); ++x)
                    ofText += near(packed(pixels.at(x - whole.x, y - whole.y)), ink, 60);
            for (int y = body.y - 8; y < body.GetBottom() + 8; ++y)
                for (int x = whole.x; x < body.x; ++x) {
                    const wxColour c = pixels.at(x - whole.x, y - whole.y);
                    red += c.IsOk() && c.Red() > 150 && c.Green() < 90 && c.Blue() < 90;
                }
            if (ofText + red >= textPixels + redPixels) {
                shot = pixels.image();
                textPixels = ofText;
                redPixels = red;
            }
            return;
        }
    }
    bool painted() const { return textPixels >= 200 && redPixels >= 200; }
    bool seen = false;
    std::string text;
    wxImage shot;
    int textPixels = 0;
    int redPixels = 0;
};

void chooseBadLogs(vorn::LogTransportPanel* transport, const Logged& logged) {
    beginStep(9);
    const fs::path folder = fs::path(logged.path).parent_path();
    const fs::path cut = folder / "cut in the middle.ZolPcLog";
    const fs::path noise = folder / "random bytes.ZolPcLog";
    {
        std::error_code error;
        const auto size = fs::file_size(logged.path, error);
        if (!error) fs::copy_file(logged.path, cut, fs::copy_options::overwrite_existing, error);
        if (!error) fs::resize_file(cut, size / 2, error);
        if (!expect(!error && size > 0 && fs::file_size(cut) == size / 2, "the cut copy is written: " + cut.string()))
            return;
        std::ofstream out(noise, std::ios::binary);
        uint32_t state = 0x2545F491u;
        for (int i = 0; i < 64 * 1024; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            out.put(char(state & 0xFF));
        }
    }
    vorn::LogViewPanel* view = transport->logView();
    const std::vector<std::string> lanes = laneChannels(view);
    yev::LogFile* before = transport->currentLog();
    const yev::RangeVariant range = view->range();
    for (const fs::path& bad : {cut, noise}) {
        const std::string name = bad.filename().string();
        const std::size_t boxes = PromptAnswers::seenSoFar().size();
        ErrorBoxWatch watch;
        chooseInTransport(transport, bad.string());
        std::string answered;
        const bool boxSeen = runLoopUntil([&] {
            const std::vector<std::string>& seen = PromptAnswers::seenSoFar();
            for (std::size_t i = boxes; i < seen.size(); ++i)
                if (seen[i].find("Log Playback Error: ") != std::string::npos) answered = seen[i];
            if (answered.empty()) return false;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog->IsModal()) return false;
            return true;
        }, 20s);
        if (!expect(boxSeen, "choosing " + name + " gives an error box that the run answers")) continue;
        expect(watch.seen && watch.text.rfind("Log Playback Error: ", 0) == 0 &&
                   watch.text.find(bad.string()) != std::string::npos &&
                   watch.text.find("damaged") != std::string::npos,
               "the box says the log cannot be opened, which file and why: " + watch.text);
        expect(watch.textPixels >= 200 && watch.redPixels >= 200,
               "the box shows its text and the error icon: " + std::to_string(watch.textPixels) + " text and " +
                   std::to_string(watch.redPixels) + " red pixels");
        expect(transport->isLogLoaded() && transport->currentLog() == before && utf8(transport->fileName()) == logged.path,
               "the log before stays loaded after " + name + ": " + utf8(transport->fileName()));
        expect(transport->context().logFileCount() == 1 && utf8(transport->chooser()->path()) == logged.path,
               "only the log before is open and chosen after " + name + ": " +
                   std::to_string(transport->context().logFileCount()) + " open, " + utf8(transport->chooser()->path()));
        expect(laneChannels(view) == lanes && view->range() == range,
               "the lanes and the view stay after " + name + ": " + joined(laneChannels(view)));
        if (bad == noise && watch.shot.IsOk())
            expect(watch.shot.SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/logs-9-bad-input.png", wxBITMAP_TYPE_PNG),
                   "screenshot logs-9-bad-input.png saved");
    }
    // The program goes on: a click in the plot still positions playback.
    yev::LogLane* first = view->view().lane(0);
    if (!expect(first != nullptr, "the view still has its lanes")) return;
    const std::string position = utf8(transport->positionLabel()->GetLabel());
    transport->GetParent()->Raise();
    clickAt(vorn::testing_support::screenPoint(view->view().lanePanel(),
        wxPoint(first->plotRect().x + first->plotRect().width * 3 / 5, first->plotRect().y + first->plotRect().height / 2)));
    expect(runLoopUntil([&] { return utf8(transport->positionLabel()->GetLabel()) != position; }, 10s),
           "a click in the plot still moves the playback position from " + position + ": " +
               utf8(transport->positionLabel()->GetLabel()));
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
    // The STF log the export wrote opens too, with its channels.
    const std::string stfLog = program_runs::environment("CALVIX_LOGS_STF_LOG");
    if (!expect(!stfLog.empty() && fs::exists(stfLog), "the STF log is still there: " + stfLog)) return;
    chooseInTransport(transport, stfLog);
    expect(runLoopUntil([&] { return transport->isLogLoaded() && utf8(transport->fileName()) == stfLog; }, 20s),
           "the STF log opens again: " + utf8(transport->fileName()));
    std::vector<std::string> channels;
    for (const String& name : transport->channelNames()) channels.push_back(utf8(name));
    expect(channels == std::vector<std::string>{"RPM", "Load", "Lambda"}, "the STF log has its channels: " + joined(channels));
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
            if (ok() && transport) mathsChannel(frame, transport, reference);
            if (ok() && transport) playIntoSession(frame, transport, reference);
            std::string stfLog;
            if (ok() && transport) stfLog = exportToStf(frame, transport, logged, reference);
            if (ok() && transport) correctFromLog(frame, logged, reference);
            if (ok() && transport) chooseBadLogs(transport, logged);
            Checks::instance().note("pclog " + logged.path);
            Checks::instance().note("stflog " + stfLog);
        } else if (run() == "again") {
            startAgain(frame);
        } else if (run() == "assertion") {
            wxFAIL_MSG("the run's own assertion");
        } else if (run() == "hang") {
            for (;;) pause();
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

// Each run is bounded on its own: one that hangs is stopped with its
// threads' stacks shown.
TEST_F(LogsPath, TheSimulatorsValuesLoggedOpenedReadAtTheCursorAndBackAfterARestart) {
    EXPECT_EQ(run("first", {kExampleArchive}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
    // 10. The same HOME again, after File > Exit.
    const std::size_t at = m_checks.find("NOTE pclog ");
    ASSERT_NE(at, std::string::npos) << m_checks;
    const std::string pcLog = m_checks.substr(at + 11, m_checks.find('\n', at) - at - 11);
    const std::size_t stfAt = m_checks.find("NOTE stflog ");
    ASSERT_NE(stfAt, std::string::npos) << m_checks;
    const std::string stfLog = m_checks.substr(stfAt + 12, m_checks.find('\n', stfAt) - stfAt - 12);
    EXPECT_EQ(run("again", {}, {"CALVIX_LOGS_PC_LOG=" + pcLog, "CALVIX_LOGS_STF_LOG=" + stfLog}), 0) << m_checks;
    EXPECT_EQ(m_checks.find("FAIL"), std::string::npos) << m_checks;
}

// A failed toolkit assertion in a run (one in the start-up's event tables
// hung a run in its box before) is written out and fails the run, which
// ends.
TEST_F(LogsPath, AFailedToolkitAssertionInARunIsReportedAndTheRunEnds) {
    EXPECT_NE(run("assertion", {}), 0) << m_checks;
    EXPECT_NE(m_checks.find("FAIL 0: wx assertion failed: "), std::string::npos) << m_checks;
    EXPECT_NE(m_checks.find("the run's own assertion"), std::string::npos) << m_checks;
}

// A run that never ends is stopped past its bound, with its threads'
// stacks, and fails; the test goes on.
TEST_F(LogsPath, ARunThatHangsIsStoppedPastItsBoundAndFails) {
    const program_runs::RunResult result = program_runs::runChild(m_home, "hang", {}, {}, {}, std::chrono::seconds(5));
    EXPECT_EQ(result.status, 1000 + SIGKILL) << result.checks;
    EXPECT_NE(result.checks.find("FAIL: the run \"hang\" still ran after 5 s"), std::string::npos) << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* run = program_runs::currentRun()) return runPath(run, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
