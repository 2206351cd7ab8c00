// The check box view on the program's own start-up, end to end: the
// engineer installs the example definition, connects to the simulated ECU
// through the real comms engine, reads its calibration, and puts a check box
// on the work page through View > Other > Add Check Box..., naming it in the
// label prompt. Its value script reads the example's Lambda (a value the
// ECU takes writes of): the box follows a
// change of it made elsewhere in the session every time, and each such
// change reaches the simulated ECU; clicks on it write it through
// onSetValue, on to the simulated ECU; a change made in the ECU's memory
// alone comes back into the session, and the box follows that too.
//
// The option editor goes the same way: View > Other > Add Option Editor...,
// Lambda picked in "Select Object", the view bound to it, named
// "edit_lambda" and titled after it on the page, its editor editing; then
// one for the option Idle Mode, whose combo box takes a double-click's
// choice into the session and on to the simulated ECU, and follows a change
// made in the session. A
// third run puts two notes views there the same way: typed into, one edits
// the read calibration's notes and the other follows; a button's click
// script writes Lambda on to the simulated ECU.
//
// The test program runs the program's application object as a child of
// itself (app/tests/ProgramRuns.h), on the test's X server, with a HOME of
// the test's own.

#include "app/base/core/StartUpServices.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/controls/ButtonView.h"
#include "app/gui/controls/CheckableViews.h"
#include "app/gui/controls/ComboBoxView.h"
#include "app/gui/controls/NotesView.h"
#include "app/gui/controls/OptionEditorView.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/AddButtonDialog.h"
#include "app/tests/ProgramRuns.h"
#include "app/tests/ProgramSteps.h"
#include "app/tests/SimulatorSteps.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using program_runs::chooseMenu;
using program_runs::chooseSimulatorPort;
using program_runs::addButton;
using program_runs::addPrompted;
using program_runs::clickCentre;
using program_runs::clickOn;
using program_runs::collectChildren;
using program_runs::connectSimulator;
using program_runs::expect;
using program_runs::findChild;
using program_runs::mainFrame;
using program_runs::runTransaction;
using vorn::String;
using vorn::testing_support::runLoopUntil;

const std::string kExampleFolder = CALVIX_EXAMPLES_FOLDER;
const std::string kExampleArchive = kExampleFolder + "/Example.ZolEcudef";
// The raw values the check box writes for on and off.
constexpr double kHigh = 40;
constexpr double kLow = 12;

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    return program_runs::readDefinitionFile(kExampleFolder + "/Example.vyn");
}

// The object picker is answered by the run itself.
class CheckableAnswers : public program_runs::PromptAnswers {
public:
    static bool& pickerDriven() {
        static bool driven = false;
        return driven;
    }

protected:
    bool drivenByStep(wxDialog* dialog) override {
        return (pickerDriven() && dynamic_cast<VynObjectSelectDialog*>(dialog)) || PromptAnswers::drivenByStep(dialog);
    }
};

double sessionRaw(vorncom::Ecu* ecu, vorncom::MetaObject& value) {
    return value.getRaw(vorncom::SiteIndex::empty(), nullptr, ecu).toDouble();
}

void setSessionRaw(vorncom::Ecu* ecu, vorncom::MetaObject& value, double raw) {
    value.setRaw(vorncom::Var(raw), vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, ecu);
}

// The raw value the simulated ECU's memory holds for the object.
double simulatorRaw(vorncom::Ecu* ecu, const vorncom::MetaObject& value) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return -1;
    const std::vector<uint8_t> bytes = sim->image().readRange(value.fullDataRef(ecu));
    return value.fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes.data(), int(bytes.size()))).toDouble();
}

// Changes the object in the simulated ECU's memory alone, as the ECU's own
// software would.
void setSimulatorRaw(vorncom::Ecu* ecu, const vorncom::MetaObject& value, double raw) {
    vorncom::EcuSimulation* sim = vorncom::EcuSimulation::instance(0);
    if (!sim) return;
    // The raw value in the object's own size and byte order, as the
    // session would encode it.
    const vorncom::EcuDataRef ref = value.fullDataRef(ecu);
    const vorncom::EcuRaw bytes = value.toEcuRaw(
        vorncom::Var::fromPayload(vorncom::unsignedTypeOfSize(int(ref.size)), uint64_t(raw)));
    if (bytes.length() < int(ref.size)) return;
    sim->image().writeRange(ref, bytes.data());
}

vorn::CheckBoxView* addCheckBox(AppMainFrame* frame) {
    return addPrompted<vorn::CheckBoxView>(frame, "Add Check Box...", "Boost");
}

// The example installed, the simulated ECU connected and its calibration
// read: the session's ECU object, null when a step failed.
vorncom::Ecu* connectAndRead(AppMainFrame* frame) {
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(exampleDefinition().get());
    expect(runLoopUntil([&] { return vorncom::EcuInstallHandler::instance().findByIdentity(identity); }, 60s),
           "the definition is installed");
    if (!chooseSimulatorPort(frame) || !connectSimulator(frame, identity)) return nullptr;
    EcuMediator* mediator = frame->ecuMediator();
    expect(runLoopUntil([&] { return mediator->transactions().empty(); }, 60s), "the connection's work ends");
    if (!expect(runTransaction(frame, {"ECU", "Read Calibration"}, 90s) == 0, "the calibration is read"))
        return nullptr;
    return mediator->calibration();
}

vorncom::MetaObject* exampleLambda(vorncom::Ecu* ecu) {
    vorncom::MetaObject* lambda = ecu && ecu->vyn() ? ecu->vyn()->findObjectByName(String(L"Lambda")) : nullptr;
    expect(lambda != nullptr, "the example has Lambda");
    return lambda;
}

// Two notes views added from the View menu edit the calibration's notes:
// typing into one changes them and marks the calibration modified, the
// other follows. A button named in its dialog writes Lambda from its click
// script, on to the ECU. The combo box comes from its own entry, named as
// typed.
void notesRun(AppMainFrame* frame) {
    vorncom::Ecu* ecu = connectAndRead(frame);
    if (!ecu || !expect(ecu->currentCalibration().get() != nullptr, "a calibration is open")) return;
    EcuMediator* mediator = frame->ecuMediator();

    std::vector<vorn::NotesView*> notes;
    for (int i = 0; i < 2; ++i) {
        const size_t before = notes.size();
        expect(chooseMenu(frame, {"View", "Other", "Add Notes..."}), "View > Other > Add Notes... is there");
        expect(runLoopUntil([&] {
                   notes.clear();
                   collectChildren(frame, notes);
                   return notes.size() == before + 1 && notes.back()->IsShownOnScreen();
               }, 20s),
               "a notes view shows on the work page");
    }
    if (!expect(notes.size() == 2, "two notes views")) return;
    ecu->currentCalibration()->setNotes(String(L"Cold start"));
    for (vorn::NotesView* view : notes)
        view->propertyModel()->findProperty(String(L"edit_calibration_notes"))->setValue(String(L"1"));
    expect(notes[0]->text() == String(L"Cold start") && notes[1]->text() == String(L"Cold start"),
           "both show the calibration's notes");

    mediator->setModified(false);
    // The click has to reach the editor through the X server, not a window
    // stacked over it: the focus starts in the other view and moves only
    // with a click that arrives; a lost click is given again.
    frame->Raise();
    bool clicked = false;
    for (int i = 0; i < 3 && !clicked; ++i) {
        notes[1]->editor()->SetFocus();
        runLoopUntil([&] { return notes[1]->editor()->HasFocus(); }, 5s);
        expect(program_runs::scrollBackTo(notes[0]), "the page scrolls back to the first notes view");
        clickOn(notes[0]->editor());
        clicked = runLoopUntil([&] { return notes[0]->editor()->HasFocus(); }, 5s);
    }
    expect(clicked, "a click puts the cursor in the first notes view");
    notes[0]->editor()->SetInsertionPointEnd();
    // A window that had the X server's focus and closed (the connect's
    // dialogs) can leave it on no window: the keys would reach nobody.
    vorn::testing_support::keyboardToPointerIfLost();
    wxUIActionSimulator keys;
    keys.Text(" rich");
    const String typed(L"Cold start rich");
    expect(runLoopUntil([&] { return ecu->currentCalibration()->notes() == typed; }, 20s),
           "typing changes the calibration's notes: " + ecu->currentCalibration()->notes().utf8_string() +
               "; the focus in " + (wxWindow::FindFocus() ? wxString(wxWindow::FindFocus()->GetClassInfo()->GetClassName()) : wxString("none")).utf8_string() +
               ", the editor holds " + notes[0]->editor()->GetValue().utf8_string());
    expect(mediator->isModified(), "the calibration is marked modified");
    expect(runLoopUntil([&] { return notes[1]->text() == typed; }, 10s),
           "the second notes view follows: " + notes[1]->text().utf8_string());
    program_runs::saveScreenshot(frame, "notes-views.png");

    // A button named in the Add Button dialog; its click script writes Lambda.
    vorncom::MetaObject* lambda = ecu->vyn() ? ecu->vyn()->findObjectByName(String(L"Lambda")) : nullptr;
    if (!expect(lambda != nullptr, "the example has Lambda")) return;
    setSessionRaw(ecu, *lambda, kLow);
    vorn::ButtonView* button = addButton<vorn::ButtonView>(frame, "Go");
    if (!button) return;
    expect(String(button->button()->GetLabel()) == String(L"Go"),
           "the button shows its title: " + String(button->button()->GetLabel()).utf8_string());
    button->setScript(String::FromUTF8("function onClick() { ecu.channel('Lambda').setRaw(33); }\n"));
    clickOn(button->button());
    expect(runLoopUntil([&] { return sessionRaw(ecu, *lambda) == 33; }, 20s),
           "the button's click script sets Lambda: raw " + std::to_string(sessionRaw(ecu, *lambda)) +
               ", script error: " + button->button()->scriptErrorText().utf8_string());
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *lambda) == 33; }, 30s),
           "the click's value reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *lambda)));

    auto* combo = addPrompted<vorn::ComboBoxView>(frame, "Add ComboBox...", "Mode");
    if (combo) expect(combo->scriptId() == "cbox_mode", "the combo box's script ID is the typed name: " + combo->scriptId());
    program_runs::note("the notes run reached its end");
    mediator->setModified(false);
}

void checkBoxRun(AppMainFrame* frame) {
    vorncom::Ecu* ecu = connectAndRead(frame);
    EcuMediator* mediator = frame->ecuMediator();
    vorncom::MetaObject* lambda = exampleLambda(ecu);
    if (!lambda) return;
    setSessionRaw(ecu, *lambda, kLow);

    vorn::CheckBoxView* box = addCheckBox(frame);
    if (!box) return;
    expect(box->label() == String(L"Boost"), "the check box is labelled as typed: " + box->label().utf8_string());
    // Lambda above its middle counts as on; the box writes one end or the other.
    box->setScript(String::FromUTF8("function onGetValue(checked) { return ecu.channel('Lambda').getRaw() > 26; }\n"
                                    "function onSetValue(checked) { ecu.channel('Lambda').setRaw(checked ? 40 : 12); }\n"));
    expect(runLoopUntil([&] { return !box->isChecked(); }, 10s), "the script shows Lambda low as off");

    // Changed elsewhere in the session: the box follows, and the edit goes
    // on to the ECU.
    setSessionRaw(ecu, *lambda, kHigh);
    expect(runLoopUntil([&] { return box->isChecked(); }, 20s),
           "the check box follows Lambda set high elsewhere, session raw " + std::to_string(sessionRaw(ecu, *lambda)) +
               ", script error: " + box->control()->scriptErrorText().utf8_string());
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *lambda) == kHigh; }, 30s),
           "the session's edit reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *lambda)));
    // And back again: the script runs on every change, not only the first.
    setSessionRaw(ecu, *lambda, kLow);
    expect(runLoopUntil([&] { return !box->isChecked(); }, 20s),
           "the check box follows Lambda set back low, session raw " + std::to_string(sessionRaw(ecu, *lambda)));
    setSessionRaw(ecu, *lambda, kHigh);
    expect(runLoopUntil([&] { return box->isChecked(); }, 20s),
           "the check box follows Lambda set high once more, session raw " + std::to_string(sessionRaw(ecu, *lambda)));

    // The user's clicks write Lambda through onSetValue.
    clickOn(box->control());
    expect(runLoopUntil([&] { return !box->isChecked() && sessionRaw(ecu, *lambda) == kLow; }, 20s),
           "a click clears the box and sets Lambda low: raw " + std::to_string(sessionRaw(ecu, *lambda)));
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *lambda) == kLow; }, 30s),
           "the click's value reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *lambda)));
    clickOn(box->control());
    expect(runLoopUntil([&] { return box->isChecked() && sessionRaw(ecu, *lambda) == kHigh; }, 20s),
           "a second click checks the box and sets Lambda high: raw " + std::to_string(sessionRaw(ecu, *lambda)));
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *lambda) == kHigh; }, 30s),
           "the second click's value reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *lambda)));
    // Changed in the ECU alone: the watched read brings it into the
    // session, and the box follows it there.
    setSimulatorRaw(ecu, *lambda, kLow);
    expect(simulatorRaw(ecu, *lambda) == kLow, "the ECU's memory holds Lambda low");
    expect(runLoopUntil([&] { return !box->isChecked() && sessionRaw(ecu, *lambda) == kLow; }, 30s),
           "the box follows Lambda set low in the ECU: session raw " + std::to_string(sessionRaw(ecu, *lambda)) +
               ", ECU raw " + std::to_string(simulatorRaw(ecu, *lambda)));
    setSimulatorRaw(ecu, *lambda, kHigh);
    expect(runLoopUntil([&] { return box->isChecked() && sessionRaw(ecu, *lambda) == kHigh; }, 30s),
           "the box follows Lambda set high in the ECU: session raw " + std::to_string(sessionRaw(ecu, *lambda)) +
               ", ECU raw " + std::to_string(simulatorRaw(ecu, *lambda)) +
               ", box checked: " + std::to_string(box->isChecked()));
    program_runs::saveScreenshot(frame, "check-box-on.png");
    expect(box->control()->scriptErrorText().empty(),
           "the script ran without error: " + box->control()->scriptErrorText().utf8_string());
    program_runs::note("the check box run reached its end");
    mediator->setModified(false);
}

// The option editor of the page bound to the object, once one shows.
vorn::OptionEditorView* shownEditorOf(wxWindow* root, const vorncom::MetaObject* object) {
    for (wxWindow* child : root->GetChildren()) {
        if (auto* view = dynamic_cast<vorn::OptionEditorView*>(child);
            view && view->object() == object && view->IsShownOnScreen())
            return view;
        if (vorn::OptionEditorView* inner = shownEditorOf(child, object)) return inner;
    }
    return nullptr;
}

// View > Other > Add Option Editor..., the object picked in "Select Object".
vorn::OptionEditorView* addOptionEditor(AppMainFrame* frame, vorncom::MetaObject* object) {
    using Picker = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    CheckableAnswers::pickerDriven() = true;
    bool picked = false;
    {
        Picker driver({[&](VynObjectSelectDialog* d) {
            d->selectObject(object);
            picked = d->selectedObject() == object;
            d->EndModal(wxID_OK);
        }});
        expect(chooseMenu(frame, {"View", "Other", "Add Option Editor..."}), "View > Other > Add Option Editor... is there");
        runLoopUntil([] { return !Picker::running(); }, 20s);
    }
    CheckableAnswers::pickerDriven() = false;
    const std::string name = object->name().utf8_string();
    expect(picked, "Select Object offers " + name);
    vorn::OptionEditorView* view = nullptr;
    expect(runLoopUntil([&] { return (view = shownEditorOf(frame, object)) != nullptr; }, 20s),
           "the option editor of " + name + " shows on the work page");
    return view;
}

// The editor is the read-only text, not a control that edits.
bool showsReadOnly(vorn::OptionEditorView* view) {
    auto* label = dynamic_cast<vorn::gui::wx::Label*>(view->editor());
    return label && String(label->GetLabel()) == String(L"{ Read Only }");
}

void optionEditorRun(AppMainFrame* frame) {
    vorncom::Ecu* ecu = connectAndRead(frame);
    vorncom::MetaObject* lambda = exampleLambda(ecu);
    if (!lambda) return;

    vorn::OptionEditorView* view = addOptionEditor(frame, lambda);
    if (!view) return;
    expect(view->object() == lambda, "the option editor edits Lambda");
    expect(view->scriptId() == "edit_lambda", "the view is named edit_lambda: " + view->scriptId());
    expect(view->title() == lambda->name(), "the view is titled Lambda: " + view->title().utf8_string());
    expect(view->editor() != nullptr && view->editor()->IsShownOnScreen(), "the view shows its editor");
    expect(!showsReadOnly(view), "Lambda's editor edits: the definition reads and writes through the session");
    program_runs::saveScreenshot(frame, "option-editor.png");

    // An enumeration option: its choices in a combo box, a double-click
    // taking the next one into the session and on to the ECU.
    vorncom::MetaObject* idleMode = ecu->vyn() ? ecu->vyn()->findObjectByName(String(L"Idle Mode")) : nullptr;
    if (!expect(idleMode != nullptr, "the example has the option Idle Mode")) return;
    vorn::OptionEditorView* modeView = addOptionEditor(frame, idleMode);
    if (!modeView) return;
    expect(modeView->scriptId() == "edit_idle_mode", "the view is named edit_idle_mode: " + modeView->scriptId());
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(modeView->editor());
    if (!expect(combo != nullptr, "Idle Mode is edited in a combo box, not shown read only")) return;
    expect(runLoopUntil([&] { return combo->IsShownOnScreen() && combo->getValueString() == String(L"Off"); }, 20s),
           "the combo box shows the read value Off: " + combo->getValueString().utf8_string());
    const wxRect r = vorn::testing_support::screenRect(combo);
    const wxPoint at(r.x + r.width / 3, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    runLoopUntil([&] { return wxGetMousePosition() == at; }, 5s);
    mouse.MouseDblClick();
    expect(runLoopUntil([&] { return sessionRaw(ecu, *idleMode) == 1; }, 20s),
           "a double-click chooses Closed Loop in the session: raw " + std::to_string(sessionRaw(ecu, *idleMode)));
    expect(combo->getValueString() == String(L"Closed Loop"),
           "the combo box shows Closed Loop: " + combo->getValueString().utf8_string());
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *idleMode) == 1; }, 30s),
           "the choice reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *idleMode)));
    // A change made elsewhere in the session shows.
    setSessionRaw(ecu, *idleMode, 2);
    expect(runLoopUntil([&] { return combo->getValueString() == String(L"Open Loop"); }, 20s),
           "the combo box follows the session to Open Loop: " + combo->getValueString().utf8_string());
    expect(runLoopUntil([&] { return simulatorRaw(ecu, *idleMode) == 2; }, 30s),
           "the session's change reaches the ECU: raw " + std::to_string(simulatorRaw(ecu, *idleMode)));
    program_runs::saveScreenshot(frame, "option-editor-enumeration.png");
    program_runs::note("the option editor run reached its end");
    frame->ecuMediator()->setModified(false);
}

class CheckableApp : public program_runs::ScriptedApp {
public:
    using ScriptedApp::ScriptedApp;

protected:
    std::unique_ptr<wxTimer> makeAnswers() override { return std::make_unique<CheckableAnswers>(); }

private:
    void script() override {
        AppMainFrame* frame = mainFrame();
        if (expect(frame != nullptr && frame->IsShownOnScreen(), "the main frame shows")) {
            if (run() == "option-editor")
                optionEditorRun(frame);
            else if (run() == "notes")
                notesRun(frame);
            else
                checkBoxRun(frame);
        }
        if (frame && frame->ecuMediator()) frame->ecuMediator()->setModified(false);
        if (frame) expect(chooseMenu(frame, "File", "Exit"), "File > Exit is there");
    }
};

TEST(CheckableViewsPath, ACheckBoxFollowsAnEcuValueAndAClickWritesIt) {
    vorn::testing_support::TempFolder home{"checkable-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "checkbox", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the check box run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

TEST(CheckableViewsPath, AnOptionEditorAddedFromTheViewMenuIsBoundToThePickedValue) {
    vorn::testing_support::TempFolder home{"option-editor-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "option-editor", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the option editor run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

TEST(ControlViewsPath, NotesViewsEditTheCalibrationsNotesAndAButtonsScriptWritesTheEcu) {
    vorn::testing_support::TempFolder home{"notes-path"};
    const program_runs::RunResult result = program_runs::runChild(home, "notes", {kExampleArchive});
    EXPECT_EQ(result.status, 0) << result.checks;
    EXPECT_EQ(result.checks.find("FAIL"), std::string::npos) << result.checks;
    EXPECT_NE(result.checks.find("NOTE the notes run reached its end"), std::string::npos)
        << "the run reached its end\n"
        << result.checks;
}

}  // namespace

int main(int argc, char** argv) {
    if (program_runs::currentRun()) {
        // The program's scripts run on V8, as the calvix executable has them.
        setScriptPlatform(&engineScriptPlatform());
        wxApp::SetInstance(new CheckableApp(program_runs::currentRun()));
        const int status = wxEntry(argc, argv);
        return program_runs::RunChecks::instance().failures() == 0 ? status
                                                                    : 100 + program_runs::RunChecks::instance().failures();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
