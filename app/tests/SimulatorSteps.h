#pragma once
// What the scripts of the program's runs (ProgramRuns.h) do with the
// simulated ECU as the engineer does: its port chosen in the port settings,
// the installed definition picked in the simulator's window, the connect
// through the safety warning, and the boxes on the way answered.

#include "app/base/core/StartUpServices.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/tables/ChannelWaveform.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/core/AppMainFrame.h"
#include "app/core/StatusBar.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/conversion/CalScannerDialog.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/install/PortSettingsPanel.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/mediator/SafetyWarningDialog.h"
#include "app/gui/sequencer/SeqDialogs.h"
#include "app/gui/sequencer/SequencerTreeGrid.h"
#include "app/gui/sequencer/SequencerView.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/simulator/EcuSimFrame.h"
#include "app/gui/simulator/EcuSimPanel.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/workspace/AddButtonDialog.h"
#include "app/tests/ProgramSteps.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"

#include <wx/app.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace program_runs {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopUntil;

inline void clickAt(const wxPoint& p, bool twice = false) {
    wxUIActionSimulator sim;
    sim.MouseMove(p);
    if (twice)
        sim.MouseDblClick();
    else
        sim.MouseClick();
}

// The top-level dialog of that kind that is shown, or null.
template <class D>
D* openDialog() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<D*>(w); d && d->IsShown()) return d;
    return nullptr;
}

// Clicks the named row of a port list once the list is filled; false
// while it is still being filled or lacks the row.
inline bool clickRow(qvcore::PortSettingsBasic* ports, const char* name) {
    if (ports->isBusy()) return false;
    const qvcore::PortInfoModel& list = ports->visiblePortList();
    for (int row = 0; row < list.count(); ++row) {
        if (list.items[row]->name != String(name)) continue;
        const wxRect cell = ports->grid()->clientCellRect(row, 0);
        // Only once the list is where it stays on the screen.
        const std::optional<wxPoint> at =
            vorn::testing_support::screenPointNow(ports->grid()->viewport(), wxPoint(cell.x + 5, cell.y + cell.height / 2));
        if (!at) return false;
        clickAt(*at);
        return true;
    }
    return false;
}

// Every shown top-level window with its texts, for a step that failed.
inline void noteWindows() {
    for (wxWindow* w : wxTopLevelWindows) {
        if (!w->IsShown()) continue;
        std::string text = plain(w->GetLabel()) + ": ";
        collectTexts(w, text);
        RunChecks::instance().note("window " + text.substr(0, 2000));
    }
}

// The boxes a run answers as the engineer would: every modal dialog that
// no step drives itself ends with its OK, Yes or Save, each noted in the
// checks with its texts. A step that expects a box reads what it saw.
class PromptAnswers : public BoxAnswers {
public:
    PromptAnswers() : BoxAnswers(100) { current() = this; }
    ~PromptAnswers() override { current() = nullptr; }
    static PromptAnswers*& current() {
        static PromptAnswers* answers = nullptr;
        return answers;
    }
    static const std::vector<std::string>& seenSoFar() {
        static const std::vector<std::string> none;
        return current() ? current()->seen() : none;
    }
    // While set, a step answers the file browser itself; otherwise an
    // unexpected one is cancelled.
    static bool& browserDriven() {
        static bool driven = false;
        return driven;
    }
    // While set, a step chooses in "Select ECU" itself.
    static bool& ecuPickerDriven() {
        static bool driven = false;
        return driven;
    }
    // While set, a step picks in the object picker itself.
    static bool& objectPickerDriven() {
        static bool driven = false;
        return driven;
    }
    // While set, a step types into the prompt for a new view's label (and
    // the Add Button dialog) itself.
    static bool& labelPromptDriven() {
        static bool driven = false;
        return driven;
    }
    // While set, a step that looks at a box before it is answered says
    // whether it is still looking at that one.
    static std::function<bool(wxDialog*)>& looking() {
        static std::function<bool(wxDialog*)> step;
        return step;
    }
    // While set, a step drives the dialogs it says yes to itself, from
    // their first tick to their end.
    static std::function<bool(wxDialog*)>& drivenDialogs() {
        static std::function<bool(wxDialog*)> step;
        return step;
    }

protected:
    bool drivenByStep(wxDialog* dialog) override {
        return dynamic_cast<SafetyWarningDialog*>(dialog) || (drivenDialogs() && drivenDialogs()(dialog)) ||
               (dynamic_cast<vorn::layouts::CalBrowser*>(dialog) && browserDriven()) ||
               (dynamic_cast<qvcore::InstalledEcuPickerDlg*>(dialog) && ecuPickerDriven()) ||
               (dynamic_cast<VynObjectSelectDialog*>(dialog) && objectPickerDriven()) ||
               (labelPromptDriven() &&
                (dynamic_cast<vorn::gui::wx::CustomDialog*>(dialog) || dynamic_cast<vorn::AddButtonDialog*>(dialog)));
    }
    bool heldBack(wxDialog* dialog) override { return looking() && looking()(dialog); }
    // A new user has no layout file for the ECU yet: the views are added
    // by hand instead.
    std::vector<int> answerTo(wxDialog* dialog, const std::string& text) override {
        if (dynamic_cast<vorn::layouts::CalBrowser*>(dialog)) return {wxID_CANCEL};
        std::vector<int> buttons = newUserAnswer(text);
        if (buttons.front() != wxID_CANCEL) buttons.push_back(wxID_SAVE);
        return buttons;
    }
};

// True while the question for the calibration file matching the ECU's
// calibration, which a connect or a read asks once it has read a
// calibration that no file holds, waits for its answer. The run's answers
// close it; a path's next step waits for that, as a user answers it before
// going on (the main window takes no input meanwhile).
inline bool matchingCalibrationAsked() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<vorncom::CalScannerDialog*>(w); d && d->IsModal()) return true;
    return false;
}

// Once the boxes are answered: the click that answered one that closed by
// itself meanwhile (the matching calibration's, as its scan ends) has landed
// on the window under it, so that the steps after it are not undone by it.
// A click that landed outside the program is never seen: the wait ends at
// its bound then, which is no failure.
inline void answeringClicksLanded() {
    using namespace std::chrono_literals;
    if (PromptAnswers* answers = PromptAnswers::current())
        runLoopUntil([answers] { return !answers->clickInFlight(); }, 10s);
}

// Runs the mediator's next transaction, started by the menu command, to its
// end; its result, or -1 when none started or it did not end in time.
inline long runTransaction(AppMainFrame* frame, const std::vector<std::string>& menu, std::chrono::seconds limit) {
    EcuMediator* mediator = frame->ecuMediator();
    if (!chooseMenu(frame, menu)) return -2;
    long result = -1;
    std::vector<vorn::SignalConnection> watched;
    const auto watch = [&] {
        for (const EcuMediator::TransactionPtr& t : mediator->transactions())
            if (watched.empty() && t.get())
                watched.push_back(t->completed.connect([&](vorncom::EcuError code, vorncom::EcuTransaction*) {
                    result = long(code);
                }));
        return !watched.empty();
    };
    if (!runLoopUntil(watch, 20s)) return -1;
    runLoopUntil([&] { return result >= 0 && mediator->transactions().empty() && !matchingCalibrationAsked(); }, limit);
    return result;
}

// How many boxes with that text the run has answered.
inline int boxesSaying(const std::string& text) {
    int n = 0;
    for (const std::string& seen : PromptAnswers::seenSoFar()) n += seen.find(text) != std::string::npos;
    return n;
}

// ECU > Connect through the safety warning; false when the ECU does not
// come online.
inline bool connectThroughWarning(AppMainFrame* frame) {
    frame->Raise();
    // A connection that has just ended (opening a file ends it) may still
    // show as Online for a moment: the wait for Online below must not take
    // that for the new connection.
    expect(runLoopUntil([&] { return frame->statusBar()->commsStatePane()->state() != CommsStatePane::Online; }, 30s),
           "the comms pane no longer says Online before connecting");
    {
        using Warning = vorn::testing_support::ModalDriver<SafetyWarningDialog>;
        Warning driver({[](SafetyWarningDialog* d) {
                            if (!d->acknowledgeCheck()->IsChecked()) clickCentre(d->acknowledgeCheck());
                        },
                        [](SafetyWarningDialog* d) {
                            if (!d->acknowledgeCheck()->IsChecked()) return Warning::stayOnThisStep();
                            clickCentre(d->okButton());
                        }});
        expect(chooseMenu(frame, "ECU", "Connect"), "ECU > Connect is there");
        CommsStatePane* pane = frame->statusBar()->commsStatePane();
        expect(runLoopUntil([&] { return pane->state() == CommsStatePane::Online; }, 90s), "the comms pane says Online");
    }
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty() && !matchingCalibrationAsked(); }, 90s),
           "the connect's work ends and its questions are answered");
    answeringClicksLanded();
    return frame->statusBar()->commsStatePane()->state() == CommsStatePane::Online;
}

// Clicks (or double-clicks) the first column of a grid's row.
inline void clickGridRow(vorn::gui::wx::AbstractModelGrid* grid, int row, bool twice = false) {
    const wxRect cell = grid->clientCellRect(row, 0);
    clickAt(vorn::testing_support::screenPoint(grid->viewport(), wxPoint(cell.x + 5, cell.y + cell.height / 2)), twice);
}

// The simulator's ECU chosen as the engineer chooses it: the "..." beside
// its field, the definition's name in "Select ECU", a double-click on its
// version. False when the field does not name the definition then.
inline bool chooseSimulatorEcu(vorncom::EcuSimFrameImpl* simulator, const vorncom::EcuIdentity& identity) {
    using Picker = vorn::testing_support::ModalDriver<qvcore::InstalledEcuPickerDlg>;
    qvcore::InstalledEcuPicker* picker = simulator->panel()->ecuPicker();
    const String name(identity.name().c_str());
    PromptAnswers::ecuPickerDriven() = true;
    bool chosen = false;
    // The simulator's window may lie under the main window, and the main
    // window can come back over it just after a raise: a click sent then
    // lands on the main window's menu bar. So the raise is waited for, the
    // dialog's opening is checked soon after the click, and a menu that a
    // stray click opened is closed with Escape before the next try. Each
    // dialog has a driver of its own, which ends it when its steps do not.
    for (int attempt = 0; attempt < 5 && !chosen; ++attempt) {
        bool opened = false;
        Picker driver({[&](qvcore::InstalledEcuPickerDlg* d) {
                           opened = true;
                           const auto& names = d->panel()->namesModel();
                           for (int row = 0; row < names.count(); ++row)
                               if (names.items[size_t(row)] == name) return clickGridRow(d->panel()->namesGrid(), row);
                           Picker::stayOnThisStep();
                       },
                       [](qvcore::InstalledEcuPickerDlg* d) {
                           if (d->panel()->versionsModel().count() != 1) return Picker::stayOnThisStep();
                           clickGridRow(d->panel()->versionsGrid(), 0, true);
                       }});
        simulator->Raise();
        const wxRect button = vorn::testing_support::screenRect(picker->button());
        const wxPoint centre = button.GetPosition() + wxPoint(button.width / 2, button.height / 2);
        runLoopUntil([&] { return vorn::testing_support::topWindowRectAt(centre).Contains(simulator->GetScreenRect()); },
                     5s);
        clickCentre(picker->button());
        if (!runLoopUntil([&] { return opened; }, 3s)) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
            continue;
        }
        chosen = runLoopUntil([&] { return !Picker::running() && picker->value().matches(identity); }, 10s);
        // A dialog its driver gave up on is closed before the next try.
        runLoopUntil([] { return !Picker::running(); }, 10s);
    }
    PromptAnswers::ecuPickerDriven() = false;
    return chosen;
}

// Opens the simulator, chooses the installed definition in it and connects
// to it through the safety warning; false when it does not come online.
inline bool connectSimulator(AppMainFrame* frame, const vorncom::EcuIdentity& identity) {
    expect(chooseMenu(frame, "ECU", "ECU Simulator"), "ECU > ECU Simulator is there");
    vorncom::EcuSimFrameImpl* simulator = vorncom::ecuSimFrame();
    if (!expect(simulator != nullptr && runLoopUntil([&] { return simulator->IsShownOnScreen(); }),
                "the simulator window shows"))
        return false;
    if (!expect(chooseSimulatorEcu(simulator, identity),
                "\"Select ECU\" chooses the definition for the simulator: " +
                    simulator->panel()->ecuPicker()->textField()->GetValue().utf8_string()))
        return false;
    return connectThroughWarning(frame);
}

// The simulated ECU's port chosen in the port settings as the engineer
// chooses it: ECU > Connection Setup..., its row clicked, OK. False when the
// port page is not there.
inline bool chooseSimulatorPort(AppMainFrame* frame) {
    expect(chooseMenu(frame, "ECU", "Connection Setup..."), "ECU > Connection Setup... is there");
    vorn::PreferencesDialog* preferences = nullptr;
    expect(runLoopUntil([&] { return (preferences = openDialog<vorn::PreferencesDialog>()) &&
                                     preferences->IsShownOnScreen(); }, 20s),
           "the preferences open on their port page");
    qvcore::PortSettingsBasic* ports = preferences ? findChild<qvcore::PortSettingsBasic>(preferences) : nullptr;
    if (!expect(ports != nullptr, "the port page is there")) return false;
    expect(runLoopUntil([&] { return ports->IsShownOnScreen() && clickRow(ports, "ECU Simulator"); }, 20s),
           "the simulator's port is listed and clicked");
    expect(runLoopUntil([&] { return ports->selectedPort() && ports->selectedPort()->name == String("ECU Simulator"); },
                        10s),
           "the simulator's port is selected");
    if (wxWindow* ok = preferences->FindWindow(wxID_OK)) clickCentre(ok);
    expect(runLoopUntil([] { return !openDialog<vorn::PreferencesDialog>(); }, 20s), "OK closes the preferences");
    return expect(vorn::portSetting(appSettings().user, vorn::port_keys::kSelectedType) == int(vorn::PortKindSimulator),
                  "the simulator's port is the selected one");
}

// The simulated ECU's channel set to a raw value (big-endian, as the
// definition's bytes are); nothing without the simulation or a session.
inline void setSimulatedRaw(AppMainFrame* frame, vorncom::Parameter& channel, uint32_t raw) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return;
    const vorncom::EcuDataRef ref = channel.fullDataRef(ecu);
    std::vector<uint8_t> bytes(ref.size);
    for (uint32_t i = 0; i < ref.size; ++i) bytes[ref.size - 1 - i] = uint8_t(raw >> (8 * i));
    sim->image().writeRange(ref, bytes.data());
}

// The channel's value as the simulated ECU holds it, in the channel's text;
// empty without the simulation or a session.
inline String simulatedText(AppMainFrame* frame, vorncom::Parameter& channel) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return {};
    const std::vector<uint8_t> bytes = sim->image().readRange(channel.fullDataRef(ecu));
    if (bytes.empty()) return {};
    String text;
    channel.realToText(text, decodeLiveValue(channel, bytes.data(), uint32_t(bytes.size()), ecu),
                       vorncom::SiteIndex::empty(), -1, ecu);
    return text;
}

// The channel's value as the simulated ECU holds it now; undefined without
// the simulation or a session.
inline vorncom::Var simulatedValue(AppMainFrame* frame, vorncom::Parameter& channel) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    vorncom::Ecu* ecu = frame->ecuMediator()->calibration();
    if (!sim || !ecu) return vorncom::Var();
    const std::vector<uint8_t> bytes = sim->image().readRange(channel.fullDataRef(ecu));
    return bytes.empty() ? vorncom::Var() : decodeLiveValue(channel, bytes.data(), uint32_t(bytes.size()), ecu);
}

// The simulator's wave generator drives the channel: a sine between the
// ends, one step per step period. False when the simulator's window or its
// definition's channel is not there.
inline bool driveSine(const vorncom::Parameter& channel, double minimum, double maximum, double step, double stepMs) {
    vorncom::EcuSimFrameImpl* simFrame = vorncom::ecuSimFrame();
    vorncom::EcuSimPanel* simulator = simFrame ? simFrame->panel() : nullptr;
    ParameterGridPanel* rows = simulator ? simulator->channelsList() : nullptr;
    vorncom::Vyn* simulated = simulator ? simulator->definition() : nullptr;
    vorncom::Parameter* own = simulated ? simulated->findChannelByName(channel.name()) : nullptr;
    if (!rows || !own) return false;
    rows->addChannels({own});
    for (int row = 0; row < rows->parameterModel()->entryCount(); ++row) {
        ChannelWaveform* wave = rows->waveformOfRow(row);
        vorncom::Parameter* driven = rows->channelOfRow(row);
        if (!wave || !driven || driven->name() != channel.name()) continue;
        wave->minimum = minimum;
        wave->maximum = maximum;
        wave->step = step;
        wave->periodMs = stepMs;
        wave->phase = minimum;
        wave->shape = kWaveSine;
        return true;
    }
    return false;
}

// The view a menu entry adds once the object is picked for it in the object
// picker ("Select Object"), as shown on the work page; null when it does
// not show.
template <class View>
View* addPickedView(AppMainFrame* frame, vorncom::MetaObject* object, const std::vector<std::string>& entry) {
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    std::string named;
    for (const std::string& level : entry) named += (named.empty() ? "" : " > ") + level;
    PromptAnswers::objectPickerDriven() = true;
    bool picked = false;
    std::vector<View*> before;
    collectChildren(frame, before);
    {
        Picker driver({[&](VynObjectSelectDialog* d) {
            d->selectObject(object);
            if (!d->hasSelection()) return Picker::stayOnThisStep();
            picked = true;
            clickCentre(d->okButton());
        }});
        expect(chooseMenu(frame, entry), named + " is there");
        runLoopUntil([] { return !Picker::running(); }, 10s);
    }
    PromptAnswers::objectPickerDriven() = false;
    expect(picked, "the object picker picks " + object->name().utf8_string() + " for " + named);
    View* view = nullptr;
    expect(runLoopUntil([&] {
               std::vector<View*> now;
               collectChildren(frame, now);
               for (View* v : now)
                   if (std::find(before.begin(), before.end(), v) == before.end()) view = v;
               return view && view->IsShownOnScreen();
           }, 20s),
           "the view of " + named + " shows on the work page");
    return view;
}

// A view added through its View > Other entry, the prompt for its label
// answered with the text typed; null when it does not show.
template <class View>
View* addPrompted(AppMainFrame* frame, const std::string& entry, const char* typedText) {
    using Prompt = vorn::testing_support::ModalDriver<vorn::gui::wx::CustomDialog>;
    PromptAnswers::labelPromptDriven() = true;
    bool typed = false;
    {
        Prompt driver({[&](vorn::gui::wx::CustomDialog* d) {
            auto* edit = findChild<vorn::gui::wx::TextEdit>(d);
            if (!edit) return Prompt::stayOnThisStep();
            edit->ChangeValue(typedText);
            typed = true;
            if (wxWindow* ok = d->FindWindow(wxID_OK)) clickCentre(ok);
        }});
        expect(chooseMenu(frame, {"View", "Other", entry}), "View > Other > " + entry + " is there");
        runLoopUntil([] { return !Prompt::running(); }, 20s);
    }
    PromptAnswers::labelPromptDriven() = false;
    expect(typed, entry + ": the prompt takes \"" + typedText + "\"");
    View* view = nullptr;
    expect(runLoopUntil([&] { return (view = findChild<View>(frame)) && view->IsShownOnScreen(); }, 20s),
           entry + ": the view shows on the work page");
    return view;
}

// A button added through View > Other > Add Button..., a label typed; null
// when it does not show. The side bar's buttons are button views too: the
// new one is the one that was not there before.
template <class ButtonView>
ButtonView* addButton(AppMainFrame* frame, const char* label) {
    std::vector<ButtonView*> before;
    collectChildren(frame, before);
    using Driver = vorn::testing_support::ModalDriver<vorn::AddButtonDialog>;
    PromptAnswers::labelPromptDriven() = true;
    bool typed = false;
    {
        Driver driver({[&](vorn::AddButtonDialog* d) {
            d->labelEdit->SetValue(label);
            typed = d->labelChosen() && d->okButton->IsEnabled();
            clickCentre(d->okButton);
        }});
        expect(chooseMenu(frame, {"View", "Other", "Add Button..."}), "View > Other > Add Button... is there");
        runLoopUntil([] { return !Driver::running(); }, 20s);
    }
    PromptAnswers::labelPromptDriven() = false;
    expect(typed, std::string("the Add Button dialog takes the label ") + label);
    ButtonView* button = nullptr;
    expect(runLoopUntil([&] {
               std::vector<ButtonView*> now;
               collectChildren(frame, now);
               for (ButtonView* b : now)
                   if (std::find(before.begin(), before.end(), b) == before.end()) button = b;
               return button && button->IsShownOnScreen();
           }, 20s),
           "the button shows on the work page");
    return button;
}

// A step of the kind added to the sequence through the sequencer's
// step-kind picker, as the engineer picks it. The run's answers leave the
// picker to it (a PromptAnswers whose drivenByStep names SeqItemTypeDialog).
inline void addSequencerStep(vorn::SequencerView& view, const char* kind) {
    using Picker = vorn::testing_support::ModalDriver<vorn::SeqItemTypeDialog>;
    bool picked = false;
    Picker driver({[&](vorn::SeqItemTypeDialog* d) {
        picked = d->selectClass(String(kind));
        if (wxWindow* ok = d->FindWindow(wxID_OK)) clickCentre(ok);
    }});
    view.addItem();
    expect(picked, std::string("the picker offers ") + kind);
}

// The colour the screen shows at the right end of a step's Status cell.
inline wxColour sequencerStatusColour(vorn::SequencerView& view, const vorn::SeqItem* step) {
    vorn::SequencerTreeGrid* grid = view.grid();
    const vorn::ModelIndex shown = grid->fromRoot(view.stepModel().indexOf(step));
    const wxRect cell = grid->clientCellRect(shown.row(), 2);
    const wxPoint screen = grid->viewport()->ClientToScreen(cell.GetTopLeft());
    vorn::testing_support::ScreenPixels pixels(wxRect(screen, cell.GetSize()));
    return pixels.at(cell.width - 3, cell.height / 2);
}

// A definition read from its ".vyn" file.
inline vorn::RefCountedGuardedPtr<vorncom::Vyn> readDefinitionFile(const std::string& path) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vorncom::VynFileData data;
    vorncom::readVynFile(String::FromUTF8(path.c_str()), *vyn, data);
    return vyn;
}

// A path's run of the program: once the main frame shows, the path runs on
// it; then the calibration is left unmodified and the program ends through
// File > Exit. Its prompts are answered as PromptAnswers answers them.
class PathRunApp : public ScriptedApp {
public:
    PathRunApp(std::string run, std::function<void(AppMainFrame*)> path)
        : ScriptedApp(std::move(run)), m_path(std::move(path)) {}

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<PromptAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) m_path(frame);
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }

    std::function<void(AppMainFrame*)> m_path;
};

// What a path test asks of its run: it ended with status 0, no check
// failed and the path noted its end ("<what> reached its end").
inline void expectRunReachedItsEnd(const RunResult& result, const std::string& what) {
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE " + what + " reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

// main() of a path test program: started as a run, the program with its
// scripts on V8 (as the calvix executable has them) and the path as its
// script; otherwise the tests, which start such runs.
inline int runPathTestsOrProgram(int argc, char** argv, std::function<void(AppMainFrame*)> path) {
    if (const char* run = currentRun()) {
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new PathRunApp(run, std::move(path)));
        const int status = wxEntry(argc, argv);
        return RunChecks::instance().failures() == 0 ? status : 100 + RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace program_runs
