// The link dialogs over a manager with a small definition: auto-detection
// from a device's signals, the fields a link is made of, the device chosen
// again on reopening, the knob menu's seam reaching the dialog, and the
// linked-controllers window.

#include "app/gui/controllers/LinkToControllerDialog.h"
#include "app/gui/controllers/LinkedControllersDialog.h"

#include "app/base/controllers/MidiBackend.h"
#include "app/base/controllers/MidiController.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/HelpItems.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

using vorncom::Var;
using Type = ControllerSignalType;

// A device whose signals the test sends.
struct FakeDevice : ControllerDevice {
    ControllerDeviceInfo info;
    ControllerListenerList listeners;

    // Eight encoders with eight pushes: index 3 has a push to pair with, index 9 has none. The
    // auto-detect cases depend on both.
    explicit FakeDevice(const ControllerDeviceName& name) {
        info.name = name;
        info.encoders = 8;
        info.encoderButtons = 8;
    }
    // The fake counts as open from the start and never refuses, so no test here meets an open
    // failure.
    bool isOpen() const override { return true; }
    bool open() override { return true; }
    void close() override {}
    const ControllerDeviceInfo& deviceInfo() const override { return info; }
    void addListener(ControllerDeviceListener* l) override { listeners.add(l); }
    void removeListener(ControllerDeviceListener* l) override { listeners.remove(l); }
    void sendFeedback(const ControllerSignalID&, const ControllerFeedback&) override {}

    // Calls the listeners directly, without a queue or timer, so a test can check the dialog on
    // the very next line.
    void send(const ControllerSignalID& id) {
        ControllerSignal s;
        s.id = id;
        // Each signal goes out as a press. The fake never sends a release, so what a dialog does
        // in these tests follows from presses alone.
        s.pressed = true;
        listeners.notifySignal(this, s);
    }
};

// The arguments come in the order people read them, index before channel, while the struct wants
// channel first. sig(Type::CC, 5, 2) becomes {CC, 2, 5, 0}, which the dialog lists as "CC 5
// channel 2".
ControllerSignalID sig(Type type, uint16_t index, uint8_t channel = 0) { return {type, channel, index, 0}; }

// Builds a two-channel definition, the Ecu and session around it and a manager over that session.
// Several globals are pointed at members of the fixture, so whatever SetUp installs must be taken
// out again in TearDown.
class LinkDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        gui::wx::setAppSettings(&settings);
        setMidiBackend(&backend);
        // Time stands still at the member now unless a test changes it. The lambda captures this,
        // so the clock must not outlive the fixture.
        MidiControllerTimer::instance().setClock([this] { return now; });
        // The order matters: "Desk B" gets port number 1, the one that queue(1, ...) feeds, and it
        // comes second in the dialog's device combo.
        backend.addPort("Desk A", true);
        backend.addPort("Desk B", true);
        backend.addPort("Desk B", false);

        vorncom::Vyn* d = vyn.get();
        d->setName(String(L"Bench"));
        d->regions().append(new vorncom::Region(d, 256, vorncom::EcuDataRef{0x1000, 1, 0},
                                                vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
        // The cast is sound because the appended object is the Parameter created in the same
        // expression. The fixture keeps the pointer only to name the channel and never deletes it.
        idle = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(L"Idle"), vorncom::EcuDataRef{0x1000, 2, 0})));
        idle->setLimits(Var(uint16_t(0)), Var(uint16_t(2000)));
        gain = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(L"Gain"), vorncom::EcuDataRef{0x1010, 2, 0})));
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        // The definition is given the Ecu as its calibration, and the Ecu in turn holds the
        // Calibration object. Since vyn is declared before ecu and so is destroyed after it,
        // TearDown has to cut this link.
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        manager.setSession(session.get());
        frame = new wxFrame(nullptr, wxID_ANY, wxT("owner"));
        frame->Show();
    }
    // Takes things down from the outside in: windows, then devices, then the session, then the
    // links between Ecu and definition, and last the globals.
    void TearDown() override {
        if (LinkedControllersDialog* open = openLinkedControllersDialog()) open->Destroy();
        if (LinkToControllerDialog* open = openLinkToControllerDialog()) open->Destroy();
        frame->Destroy();
        // Destroy() on a top-level window only schedules the deletion, so the loop has to run
        // until both dialogs are gone. Otherwise they would still be there while the manager loses
        // its devices and session.
        runLoopUntil([] { return !openLinkToControllerDialog() && !openLinkedControllersDialog(); });
        manager.closeAll();
        manager.setSession(nullptr);
        // The session was made over &ecu, so it goes before the Ecu is emptied.
        session.reset();
        vyn->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
        ecu.setVyn(nullptr);
        // From here on the globals let go of fixture members: the clock's captured this, the
        // backend and the settings.
        MidiControllerTimer::instance().setClock(nullptr);
        setMidiBackend(nullptr);
        gui::wx::setAppSettings(nullptr);
    }
    // Devices are fakes the test drives, named as the backend lists them.
    void useFakes() {
        // Call this before the first dialog or device is asked for, as the tests do. Without it
        // the manager makes its own devices over the replay backend, which the replayed MIDI test
        // wants.
        manager.setDeviceMaker([this](const ControllerDeviceName& name) -> ControllerManager::DevicePtr {
            auto made = std::make_shared<FakeDevice>(name);
            // The second shared pointer keeps each fake alive until the fixture ends, even after
            // the manager has closed it.
            fakes.push_back(made);
            return made;
        });
    }
    // Targets compare by content: a freshly built one finds the entry that an earlier one made in
    // manager.targets(), so tests need not keep the target they linked with.
    ControllerTarget targetOf(vorncom::MetaObject* object) {
        ControllerTarget t;
        t.setObject(object);
        return t;
    }
    // Goes the program's way, through the manager and the opener installed on it, and returns null
    // if no dialog came up. It expects a device to turn up, so it does not suit a test without
    // controllers.
    LinkToControllerDialog* openFor(vorncom::MetaObject* object) {
        manager.linkObjectToController(targetOf(object), frame);
        LinkToControllerDialog* dialog = openLinkToControllerDialog();
        // The last device comes back once the dialog is built.
        if (dialog) {
            // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot
            // stand in a function that returns a pointer.
            EXPECT_TRUE(runLoopUntil([dialog] { return bool(dialog->device()); }));
        }
        return dialog;
    }

    Settings settings;
    ReplayMidiBackend backend;
    double now = 50.0;
    RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn()};
    vorncom::Parameter* idle = nullptr;
    vorncom::Parameter* gain = nullptr;
    RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
    ControllerManager manager;
    std::vector<std::shared_ptr<FakeDevice>> fakes;
    wxFrame* frame = nullptr;
    // Installs the manager's opener for each test.
    struct Opener {
        // The opener is the last member, so it is constructed after the manager it refers to and
        // destroyed before it. Its destructor clears the global links while the manager still
        // exists.
        explicit Opener(ControllerManager& m) { installControllerLinkDialogs(m); }
        ~Opener() { setControllerLinks(nullptr); }
    } opener{manager};
};

TEST_F(LinkDialogTest, AutoDetectFillsTheGroupsBySignalKind) {
    struct Case {
        const char* what;
        bool autoDetect;
        ControllerSignalID signal;
        ControllerSignalID value;   // expected, with both groups checked
        ControllerSignalID button;
        const char* line;
    };
    // No case sends either of these signals, so a group that still shows its start value was not
    // touched.
    const ControllerSignalID startValue = sig(Type::CC, 9, 1);
    const ControllerSignalID startButton = sig(Type::Button, 9, 1);
    // Encoder 3 is within the eight pushes and fills the button group with EncoderButton 3 as
    // well; Encoder 9 leaves the button group alone. The message line is expected even with
    // auto-detection off, since listing a signal does not depend on the box.
    const Case cases[] = {
        {"an encoder fills both", true, sig(Type::Encoder, 3), sig(Type::Encoder, 3), sig(Type::EncoderButton, 3),
         "Encoder 3 channel 0\n"},
        {"an encoder past the pushes fills the value", true, sig(Type::Encoder, 9, 2), sig(Type::Encoder, 9, 2),
         startButton, "Encoder 9 channel 2\n"},
        {"a CC fills the value", true, sig(Type::CC, 5, 2), sig(Type::CC, 5, 2), startButton, "CC 5 channel 2\n"},
        {"a jog wheel fills the value", true, sig(Type::JogWheel, 0), sig(Type::JogWheel, 0), startButton,
         "JogWheel 0 channel 0\n"},
        {"a note fills the button", true, sig(Type::Button, 6, 3), startValue, sig(Type::Button, 6, 3),
         "Button 6 channel 3\n"},
        {"off: nothing changes", false, sig(Type::Encoder, 3), startValue, startButton, "Encoder 3 channel 0\n"},
        {"off: a CC changes nothing", false, sig(Type::CC, 5, 2), startValue, startButton, "CC 5 channel 2\n"},
    };
    useFakes();
    LinkToControllerDialog* dialog = openFor(idle);
    ASSERT_TRUE(dialog);
    // Valid only because useFakes() ran first, so every device the manager makes is a FakeDevice.
    auto* fake = static_cast<FakeDevice*>(dialog->device().get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both groups, the messages and the box are set again for each case. Otherwise a value
        // left by the case before could pass for a detected one.
        dialog->setValueSignal(startValue);
        dialog->setButtonSignal(startButton);
        dialog->messages()->Clear();
        dialog->autoDetectBox()->SetValue(c.autoDetect);
        fake->send(c.signal);
        EXPECT_EQ(dialog->valueSignal(), c.value);
        EXPECT_EQ(dialog->buttonSignal(), c.button);
        EXPECT_EQ(dialog->messages()->GetValue(), wxString(c.line));
        // None of these signals may close the dialog; only an encoder push does that, as the next
        // test shows.
        EXPECT_TRUE(dialog->IsShown());
    }
    // A signal of a device that is not selected is not listed.
    FakeDevice other({"Other", ControllerDeviceType::Midi, "Other"});
    // Registered by hand so that the signal really reaches the dialog, which then has to drop it
    // because the sender is not the selected device.
    other.listeners.add(dialog);
    dialog->messages()->Clear();
    other.send(sig(Type::CC, 1));
    EXPECT_TRUE(dialog->messages()->GetValue().IsEmpty());
    // The fake is a local while the dialog lives on until TearDown, so the two are separated
    // before the function ends.
    other.listeners.remove(dialog);
}

TEST_F(LinkDialogTest, AnEncoderPushLinksBothSignalsAndClosesAsOk) {
    useFakes();
    LinkToControllerDialog* dialog = openFor(idle);
    ASSERT_TRUE(dialog);
    // Set before the push, because the push accepts the dialog at once with whatever the fields
    // hold then.
    dialog->setMultiplier(2.5);
    dialog->autoDetectBox()->SetValue(true);
    // This copy of the shared pointer keeps the device alive through send(), although the dialog
    // it came from closes as a result.
    ControllerManager::DevicePtr device = dialog->device();
    // Only the push is sent, yet two links must come out of it: the value on Encoder 3, derived
    // from the push's index, and the button on EncoderButton 3.
    static_cast<FakeDevice*>(device.get())->send(sig(Type::EncoderButton, 3));
    ASSERT_TRUE(runLoopUntil([] { return !openLinkToControllerDialog(); }));
    const auto it = manager.targets().find(targetOf(idle));
    ASSERT_NE(it, manager.targets().end());
    // The target's entry holds weak pointers. lock() gives null where a group has no link, and the
    // local copies keep the links alive for the checks below.
    const ControllerManager::LinkPtr value = it->second.value.lock();
    const ControllerManager::LinkPtr button = it->second.button.lock();
    ASSERT_TRUE(value && button);
    EXPECT_EQ(value->id, sig(Type::Encoder, 3));
    EXPECT_EQ(button->id, sig(Type::EncoderButton, 3));
    EXPECT_DOUBLE_EQ(value->scale.multiplier, 2.5);
    // Accepting also stores the state of the auto-detect box in the user settings; the second
    // round below stores it as off.
    EXPECT_TRUE(::appSettings().user.controllerAutoDetect);

    // Opened again, the link fills the fields; an unchecked group links nothing.
    dialog = openFor(idle);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->targetLabel()->GetLabel(), wxString("Idle"));
    EXPECT_EQ(dialog->valueSignal(), sig(Type::Encoder, 3));
    EXPECT_EQ(dialog->buttonSignal(), sig(Type::EncoderButton, 3));
    dialog->buttonBox()->SetValue(false);
    dialog->autoDetectBox()->SetValue(false);
    // An unchecked group reads as a default signal id, whatever its fields still show.
    EXPECT_EQ(dialog->buttonSignal(), ControllerSignalID{});
    dialog->accept();
    ASSERT_TRUE(runLoopUntil([] { return !openLinkToControllerDialog(); }));
    const auto again = manager.targets().find(targetOf(idle));
    ASSERT_NE(again, manager.targets().end());
    // Accepting again replaces the target's links and does not add to them: the value link is
    // still there, the button link from the first round is gone.
    EXPECT_TRUE(again->second.value.lock());
    EXPECT_FALSE(again->second.button.lock());
    EXPECT_FALSE(::appSettings().user.controllerAutoDetect);
}

TEST_F(LinkDialogTest, ATypeNoComboOffersKeepsTheSelectionWhileTheSpinsChange) {
    useFakes();
    LinkToControllerDialog* dialog = openFor(idle);
    ASSERT_TRUE(dialog);
    dialog->setValueSignal(sig(Type::JogWheel, 1));
    // The value group's combo has no Button type, so JogWheel stays selected while index and
    // channel are taken over: JogWheel 1 followed by Button 7 channel 4 reads as JogWheel 7
    // channel 4.
    dialog->setValueSignal(sig(Type::Button, 7, 4));
    EXPECT_EQ(dialog->valueSignal(), sig(Type::JogWheel, 7, 4));
    dialog->setButtonSignal(sig(Type::Button, 1));
    // The same on the button side: CC is not offered there, so Button stays and only the numbers 2
    // and 5 change.
    dialog->setButtonSignal(sig(Type::CC, 2, 5));
    EXPECT_EQ(dialog->buttonSignal(), sig(Type::Button, 2, 5));
}

TEST_F(LinkDialogTest, ReopeningChoosesTheLastDeviceByTypeAndDevElseTheFirst) {
    struct Case {
        const char* dev;
        const char* type;
        const char* chosen;
    };
    // Name and type must both match. "Desk B" stored with another type falls back to the first
    // device just as an unknown name or an empty setting does.
    const Case cases[] = {
        {"Desk B", "Midi", "Desk B"},
        {"Desk B", "ShuttleXpress", "Desk A"},
        {"Gone", "Midi", "Desk A"},
        {"", "", "Desk A"},
    };
    useFakes();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dev) + "/" + c.type);
        settings.setValue(String(LinkToControllerDialog::kLastDeviceKey), Variant(String(c.dev)));
        settings.setValue(String(LinkToControllerDialog::kLastDeviceTypeKey), Variant(String(c.type)));
        LinkToControllerDialog* dialog = openFor(gain);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->device()->deviceInfo().name.dev, String(c.chosen));
        EXPECT_EQ(dialog->deviceCombo()->GetStringSelection(), wxString(c.chosen));
        // The chosen device is written back, so after a fallback the settings hold "Desk A" and
        // "Midi" in place of the entry that did not match.
        EXPECT_EQ(settings.value(String(LinkToControllerDialog::kLastDeviceKey)).toString(), String(c.chosen));
        EXPECT_EQ(settings.value(String(LinkToControllerDialog::kLastDeviceTypeKey)).toString(), String("Midi"));
    }
    // Choosing in the combo selects that device and drops the messages.
    LinkToControllerDialog* dialog = openLinkToControllerDialog();
    dialog->messages()->AppendText("old\n");
    // The last case left "Desk A" selected, so entry 1 is a real change. SetSelection() sends no
    // event in wxWidgets, which is why the choice event is built and processed by hand.
    dialog->deviceCombo()->SetSelection(1);
    wxCommandEvent choose(wxEVT_CHOICE, dialog->deviceCombo()->GetId());
    choose.SetEventObject(dialog->deviceCombo());
    dialog->deviceCombo()->GetEventHandler()->ProcessEvent(choose);
    EXPECT_EQ(dialog->device()->deviceInfo().name.dev, String("Desk B"));
    EXPECT_TRUE(dialog->messages()->GetValue().IsEmpty());
}

TEST_F(LinkDialogTest, AReplayedMidiControlFillsTheDialog) {
    // No fakes here: the stored device makes the dialog open on "Desk B", whose input the backend
    // replays.
    settings.setValue(String(LinkToControllerDialog::kLastDeviceKey), Variant(String("Desk B")));
    settings.setValue(String(LinkToControllerDialog::kLastDeviceTypeKey), Variant(String("Midi")));
    LinkToControllerDialog* dialog = openFor(idle);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->device()->deviceInfo().name.dev, String("Desk B"));
    dialog->autoDetectBox()->SetValue(true);
    // Status 0xB2 is a control change on channel 2, counted from zero; 7 is the controller and 50
    // its value. That gives CC 7 channel 2.
    backend.queue(1, {midiWord(0xB2, 7, 50)});
    // Queued messages are delivered when the timer polls. Polling by hand makes that happen now,
    // without waiting for a tick.
    MidiControllerTimer::instance().pollAll();
    EXPECT_EQ(dialog->valueSignal(), sig(Type::CC, 7, 2));
    // Status 0x91 is a note-on for channel 1 with note 12 and velocity 100, so it goes to the
    // button group as Button 12 channel 1. The value group keeps its CC, and the list grows by a
    // second line.
    backend.queue(1, {midiWord(0x91, 12, 100)});
    MidiControllerTimer::instance().pollAll();
    EXPECT_EQ(dialog->buttonSignal(), sig(Type::Button, 12, 1));
    EXPECT_EQ(dialog->messages()->GetValue(), wxString("CC 7 channel 2\nButton 12 channel 1\n"));
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(LinkDialogTest, TheKnobMenuSeamOpensTheDialogForItsObjectOnly) {
    useFakes();
    ASSERT_TRUE(controllerLinks());
    // Enters through the global interface the knob menu uses, not through the manager, so this
    // also covers what the opener installed.
    controllerLinks()->showLinkDialog(gain, frame);
    LinkToControllerDialog* dialog = openLinkToControllerDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->GetParent(), frame);
    EXPECT_EQ(dialog->target(), targetOf(gain));
    EXPECT_EQ(dialog->targetLabel()->GetLabel(), wxString("Gain"));
    // One link dialog at a time.
    controllerLinks()->showLinkDialog(idle, frame);
    ASSERT_TRUE(runLoopUntil([dialog] { return openLinkToControllerDialog() != dialog; }));
    EXPECT_EQ(openLinkToControllerDialog()->targetLabel()->GetLabel(), wxString("Idle"));
    // An object of another definition is no target.
    vorncom::Vyn foreign;
    vorncom::Parameter* stray = static_cast<vorncom::Parameter*>(
        foreign.channels().append(new vorncom::Parameter(&foreign, String(L"Stray"), vorncom::EcuDataRef{0x10, 2, 0})));
    openLinkToControllerDialog()->setTarget(stray);
    EXPECT_TRUE(openLinkToControllerDialog()->targetLabel()->GetLabel().IsEmpty());
    EXPECT_TRUE(openLinkToControllerDialog()->target().name.IsEmpty());
}

TEST_F(LinkDialogTest, TheLinkedControllersWindowIsOneAndEditsTheLinks) {
    useFakes();
    ControllerManager::DevicePtr desk = manager.device({"Desk A", ControllerDeviceType::Midi, "Desk A"});
    // Two targets on one device, each with a signal of its own, so that removing one link can be
    // told apart from removing all of the device's links.
    manager.link(desk, sig(Type::CC, 1), {}, targetOf(idle), {});
    manager.link(desk, sig(Type::CC, 2), {}, targetOf(gain), {});
    const ControllerTarget gainTarget = targetOf(gain);
    showLinkedControllers(frame, &gainTarget, manager);
    LinkedControllersDialog* window = openLinkedControllersDialog();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->IsShown());
    // The target passed on opening decides the selected row; the check goes through the model, so
    // it holds whatever order the rows are in.
    const ModelSelection selected = window->editor().rootSelection();
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(manager.linkedModel().items[size_t((*selected.begin()).row())], gainTarget);
    // A second call brings back the same window, and a null target is allowed when no particular
    // row is wanted.
    showLinkedControllers(frame, nullptr, manager);
    EXPECT_EQ(openLinkedControllersDialog(), window);

    // Activating a row opens the link dialog for its target.
    window->onActivated(0);
    ASSERT_TRUE(openLinkToControllerDialog());
    EXPECT_EQ(openLinkToControllerDialog()->target(), manager.linkedModel().items[0]);

    // Removes the selected row, which is still the one for gain from the opening call; activating
    // row 0 did not move the selection. The link for idle must survive.
    window->onRemove();
    EXPECT_EQ(manager.targets().count(gainTarget), 0u);
    EXPECT_EQ(manager.targets().count(targetOf(idle)), 1u);
    window->Close();
    EXPECT_TRUE(runLoopUntil([] { return !openLinkedControllersDialog(); }));
}

// A click on the button as a user makes it, once its window is the top one
// under the pointer.
void clickButton(wxWindow* button) {
    // The button must not be null. An ASSERT failing in here leaves only this helper, so the
    // calling test carries on and has to check the click's effect itself.
    wxWindow* top = wxGetTopLevelParent(button);
    top->Raise();
    const wxRect r = button->GetScreenRect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    // A real click lands on whatever window is on top at that point, so wait until the window
    // found there has the same rectangle as the button's own top-level window.
    ASSERT_TRUE(runLoopUntil([&] { return testing_support::topWindowRectAt(centre) == top->GetScreenRect(); }));
    testing_support::movePointerTo(centre);
    wxUIActionSimulator().MouseClick();
}

// Looks at direct children only and needs the exact label; the result is null if no button has it.
wxWindow* buttonLabelled(wxWindow* parent, const wxString& label) {
    for (wxWindow* child : parent->GetChildren())
        if (auto* button = dynamic_cast<gui::wx::Button*>(child); button && button->GetLabel() == label) return button;
    return nullptr;
}

// Without a controller: the dialog says none was found and what a link
// needs, Ok says it again and links nothing, and Manage... brings up the
// list, also when the dialog was opened over it.
TEST_F(LinkDialogTest, WithoutAControllerTheDialogSaysWhatIsNeededAndManageShowsTheList) {
    // A backend without ports leaves the device list empty. It is local to this test, so the
    // fixture's backend is put back at the end.
    ReplayMidiBackend none;
    setMidiBackend(&none);
    // The program's own message box, which the driver answers.
    testing_support::ColourThemeMode dark{gui::wx::App::DarkColourTheme};
    showLinkedControllers(frame, nullptr, manager);
    LinkedControllersDialog* list = openLinkedControllersDialog();
    ASSERT_TRUE(list);
    // The list is passed as the parent, which is what later makes Manage... close the dialog
    // instead of opening a second window.
    manager.linkObjectToController(targetOf(idle), list);
    LinkToControllerDialog* dialog = openLinkToControllerDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    auto* device = dynamic_cast<wxChoice*>(dialog->FindWindow(wxT("device")));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->GetCount(), 0u);
    auto* messages = dynamic_cast<gui::wx::RichTextEdit*>(dialog->FindWindow(wxT("messages")));
    ASSERT_TRUE(messages);
    EXPECT_TRUE(messages->GetValue().StartsWith("No controller was found.")) << messages->GetValue();
    EXPECT_TRUE(messages->GetValue().Contains("MIDI controller")) << messages->GetValue();

    String said;
    bool answered = false;
    // This step runs before the click on Ok, while the box and its labels still exist, and
    // collects the heading and body text for the check afterwards.
    std::vector<testing_support::ModalDriver<gui::wx::CustomDialog>::Step> steps{[&](gui::wx::CustomDialog* box) {
        if (box->headingLabel()) said += box->headingLabel()->unwrappedText();
        if (box->bodyLabel()) said += box->bodyLabel()->unwrappedText();
    }};
    for (auto& step : testing_support::ModalDriver<gui::wx::CustomDialog>::clickId(wxID_OK)) steps.push_back(step);
    steps.push_back([&](gui::wx::CustomDialog*) { answered = true; });
    // The driver has to be in place before the click: the box is modal, so its steps must run
    // while the box holds the event loop.
    testing_support::ModalDriver<gui::wx::CustomDialog> driver(steps);
    clickButton(dialog->FindWindow(wxID_OK));
    // Waits for the last step and also for the driver to finish, so the modal box is out of the
    // way before the dialog is used again.
    EXPECT_TRUE(runLoopUntil([&] { return answered && !testing_support::ModalDriver<gui::wx::CustomDialog>::running(); }));
    // Line breaks become spaces, so the sentence is found even if the text is split in the middle
    // of it.
    said.Replace("\n", " ");
    EXPECT_TRUE(said.Contains("No controller was found.")) << said;
    EXPECT_EQ(openLinkToControllerDialog(), dialog) << "still open";
    EXPECT_TRUE(manager.targets().empty()) << "nothing linked";

    wxWindow* manage = buttonLabelled(dialog, "Manage...");
    ASSERT_TRUE(manage);
    clickButton(manage);
    EXPECT_TRUE(runLoopUntil([] { return !openLinkToControllerDialog(); })) << "makes way for the list below it";
    EXPECT_EQ(openLinkedControllersDialog(), list);
    EXPECT_TRUE(list->IsShownOnScreen());

    // Opened from elsewhere, Manage... opens the list beside it.
    list->Destroy();
    // The old list must really be gone; otherwise the check after the next click could be met by
    // it and not by a newly opened one.
    ASSERT_TRUE(runLoopUntil([] { return !openLinkedControllersDialog(); }));
    manager.linkObjectToController(targetOf(gain), frame);
    dialog = openLinkToControllerDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    clickButton(buttonLabelled(dialog, "Manage..."));
    EXPECT_TRUE(runLoopUntil([] { return openLinkedControllersDialog() && openLinkedControllersDialog()->IsShownOnScreen(); }));
    EXPECT_EQ(openLinkToControllerDialog(), dialog);
    setMidiBackend(&backend);
}

// Every help id the two windows give their controls has its item in the
// installed help, so F1 on any of them finds a page with text.
TEST_F(LinkDialogTest, EveryHelpIdOfTheWindowsHasItsItemInTheInstalledHelp) {
    useFakes();
    const std::set<std::string> items = testing_support::helpItemIds(CALVIX_HELP_DEFAULT_FILE);
    // With an unreadable or empty help file every id would be reported as missing, so stop here
    // and name the file instead.
    ASSERT_FALSE(items.empty()) << CALVIX_HELP_DEFAULT_FILE;
    ControllerManager::DevicePtr desk = manager.device({"Desk A", ControllerDeviceType::Midi, "Desk A"});
    // Gives the list one linked row, so the window is checked with content in it.
    manager.link(desk, sig(Type::CC, 1), {}, targetOf(idle), {});
    showLinkedControllers(frame, nullptr, manager);
    LinkedControllersDialog* list = openLinkedControllersDialog();
    ASSERT_TRUE(list);
    manager.linkObjectToController(targetOf(gain), frame);
    LinkToControllerDialog* link = openLinkToControllerDialog();
    ASSERT_TRUE(link);
    std::set<std::string> found;
    std::vector<std::string> missing;
    // Both calls add to the same two sets of results, so the final check covers both windows
    // together.
    testing_support::collectHelpIds(list, items, found, missing);
    testing_support::collectHelpIds(link, items, found, missing);
    // Guards against a hollow pass: if the walk over the controls had collected nothing, missing
    // would be empty too.
    for (const char* id : {"LinkedControllersDialog/grid", "LinkedControllersDialog/clearAll",
                           "LinkedControllersDialog/close"})
        EXPECT_TRUE(found.count(id)) << id << " is given";
    EXPECT_TRUE(missing.empty()) << missing.size() << " of " << found.size() << " help ids have no item:"
                                 << testing_support::listed(missing);
}

}  // namespace
}  // namespace vorn
