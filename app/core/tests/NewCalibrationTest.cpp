// The new-calibration wizard on the main frame, driven with real clicks: its
// two pages, the fills it offers, the version of the open calibration
// preselected, Cancel; and the frame connecting through the real comms
// engine to the simulated ECU, its comms pane following.

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/PortSettings.h"
#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/FullScreenOptions.h"
#include "app/core/MeasurementRate.h"
#include "app/core/NewCalWizard.h"
#include "app/core/StartUpHooks.h"
#include "app/core/StatusBar.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/testsupport/frame/FrameTestSettings.h"

#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/display.h>

#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using vorn::String;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;
namespace fx = vorncom::simfixture;
namespace gw = vorn::gui::wx;

// Sends a real pointer move and click to the middle of the window's screen rectangle: x 100 and
// width 50 give 125. The window has to be on screen by then, or the click lands on whatever else
// is there. The effect shows once the event loop has run, so callers wait for it.
void clickCentre(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseClick();
}

// A failed ASSERT leaves this helper and not the test that called it, so a missing picture is
// reported and the test goes on.
void saveScreenshot(const wxRect& rect, const char* name) {
    vorn::testing_support::ScreenPixels pixels(rect);
    ASSERT_TRUE(pixels.ok());
    // The full flag makes missing parent folders too and accepts a folder that is already there.
    wxFileName::Mkdir(CALVIX_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxInitAllImageHandlers();
    EXPECT_TRUE(pixels.image().SaveFile(wxString(CALVIX_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG));
}

// Each test gets its own folder, settings, definition store and frame. SetUp builds them in that
// order because the frame takes the store, and TearDown takes the frame down before the opener and
// the settings it was made under.
class NewCalibration : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = std::make_unique<FrameTestSettings>(m_folder);
        // The fixture's definition, installed in a store of the test's own,
        // beside one of another ECU.
        m_store = std::make_unique<vorncom::EcuInstallHandler>(vorn::fromNativePath(m_folder.file("defs")),
                                                               vorn::fromNativePath(m_folder.file("user")));
        install(*fx::makeDefinition(), "sim.vyn");
        // The second ECU gives the wizard something to choose between, and openWizard counts on
        // there being two names.
        vorncom::Vyn other;
        other.setName(String("OTHERECU"));
        other.setVersion(String("1.00"));
        install(other, "other.vyn");
        // The opener is set for the whole process and ignores the identity it is asked for:
        // whatever is opened here is the fixture's definition. TearDown has to clear it again.
        vorncom::setVynOpener([](const vorncom::EcuIdentity&) { return fx::makeDefinition(); });
        m_frame = new AppMainFrame(App::mainFrameContext());
        m_frame->setDefinitionStore(m_store.get());
        m_frame->Show();
        // If the start-up does not finish, this fatal failure skips the test's body; TearDown
        // still runs, which is why it checks for a frame.
        ASSERT_TRUE(runLoopUntil([&] { return m_frame->startUpFinished(); }));
    }
    void TearDown() override {
        if (m_frame) {
            // The modified mark goes first so that closing finds no unsaved change. The connection
            // is then ended and waited for while the frame, through which the mediator is reached,
            // still exists.
            m_frame->ecuMediator()->setModified(false);
            m_frame->ecuMediator()->closeConnectionAndWait();
            m_frame->Destroy();
        }
        // Destroy on a top-level window only schedules the deletion, which needs the event loop.
        // The weak reference turns null when the frame is really gone; with no frame to begin
        // with, the wait ends at once.
        runLoopUntil([&] { return !m_frame; });
        vorncom::setVynOpener({});
        m_settings.reset();
    }
    // Takes the road of a user's file: the definition is serialised, written to the test's folder
    // and installed from there, so the store reads a real file.
    void install(vorncom::Vyn& vyn, const char* name) {
        vorncom::VynFileData data;
        const std::vector<uint8_t> bytes = vorncom::writeVyn(vyn, data);
        const std::string path = m_folder.file(name);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before installFile reads the file. A named stream would still be open then.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        m_store->installFile(vorn::fromNativePath(path));
    }
    // Fires the command directly with default arguments, without a menu or tool bar click, and
    // returns once its handlers have run.
    void trigger(gw::Action& action) {
        gw::ActionEventArgs event;
        action.trigger(event);
    }
    // Opens the wizard through its command, once its lists are on screen.
    NewCalWizard* openWizard() {
        // The wizard is fetched right after the trigger, so the command has to create it before it
        // returns and must not run it as a modal dialog, which would block here.
        trigger(m_frame->actions()->newCalibration);
        NewCalWizard* wizard = m_frame->newCalibrationWizard();
        EXPECT_NE(wizard, nullptr);
        if (!wizard) return nullptr;
        // EXPECT is used since ASSERT cannot return a value. The count is of ECU names and must be
        // exactly 2, the two installed in SetUp: another version of one of them keeps it, while a
        // third ECU name would let this wait run out.
        EXPECT_TRUE(runLoopUntil([&] {
            return wizard->IsShownOnScreen() && wizard->nextButton()->IsShownOnScreen() &&
                   wizard->selectEcuPage()->picker()->namesModel().count() == 2;
        }));
        return wizard;
    }
    // Waits for the button to be enabled, as a click on a disabled one is lost. The same button
    // finishes the wizard on its last page.
    void clickNext(NewCalWizard* wizard) {
        ASSERT_TRUE(runLoopUntil([&] { return wizard->nextButton()->IsEnabled(); }));
        clickCentre(wizard->nextButton());
    }
    // The bytes of both regions of the working calibration.
    std::vector<uint8_t> regionBytes() {
        // Joins the regions into one buffer, region 0 first, so that one check covers both. A
        // working calibration must exist, as the bytes are peeked through it.
        std::vector<uint8_t> all;
        for (auto [start, size] : {std::pair{fx::kRegion0, fx::kRegion0Size}, std::pair{fx::kRegion1, fx::kRegion1Size}}) {
            std::vector<uint8_t> bytes(size);
            m_frame->ecuMediator()->calibration()->peek(vorncom::EcuDataRef{start, size, 0}, bytes.data(), nullptr);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }
    // An empty buffer counts as a failure: all_of alone would be true for it and a check on no
    // bytes would pass.
    static bool allAre(const std::vector<uint8_t>& bytes, uint8_t value) {
        return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [value](uint8_t b) { return b == value; });
    }

    // Declared first and so destroyed last, after the settings and the store that keep their files
    // in it.
    vorn::testing_support::TempFolder m_folder;
    std::unique_ptr<FrameTestSettings> m_settings;
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    // Weak because wxWidgets deletes the frame itself after Destroy; the reference then reads as
    // null instead of dangling.
    wxWeakRef<AppMainFrame> m_frame;
    const vorncom::EcuIdentity m_simIdentity = vorncom::definitionIdentity(fx::makeDefinition().get());
};

// Goes through both pages with real clicks and checks the result, then opens the wizard a second
// time over that calibration and cancels it.
TEST_F(NewCalibration, FinishMakesAnUntitledCalibrationOfThePickedVersionFilledAsAsked) {
    NewCalWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(String(wizard->GetTitle()), String("Create New Calibration"));
    // Every finished signal is collected, so comparing with a list of one value also proves that
    // it was sent exactly once.
    std::vector<bool> results;
    wizard->finished.connect([&](NewCalWizard*, bool success) { results.push_back(success); });
    ASSERT_TRUE(wizard->selectEcuPage()->picker()->select(m_simIdentity));
    EXPECT_TRUE(wizard->selectEcuPage()->validate());
    clickNext(wizard);
    ASSERT_TRUE(runLoopUntil([&] { return wizard->currentPage() == wizard->optionsPage(); }));
    NewCalPageOptions* options = wizard->optionsPage();
    EXPECT_TRUE(options->initDefaultsCheck()->GetValue());
    EXPECT_FALSE(options->initErasedCheck()->GetValue());
    // On the last page the Next button carries the finishing label; the ampersand marks its
    // keyboard mnemonic.
    EXPECT_EQ(String(wizard->nextButton()->GetLabel()), String("Fi&nish"));
    ASSERT_TRUE(runLoopUntil([&] { return options->initErasedCheck()->IsShownOnScreen(); }));
    clickCentre(options->initErasedCheck());
    // The simulated click arrives through the event loop, so the box changes some time after
    // clickCentre has returned.
    ASSERT_TRUE(runLoopUntil([&] { return options->initErasedCheck()->GetValue(); }));
    // Gives the ticked box time to be painted, since the screenshot is read from the screen
    // itself.
    runLoopFor(100ms);
    saveScreenshot(wizard->GetScreenRect(), "new-calibration-options.png");

    clickNext(wizard);
    // The wizard is gone from here on and the local pointer must not be used until openWizard sets
    // it again.
    ASSERT_TRUE(runLoopUntil([&] { return !m_frame->newCalibrationWizard(); }));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(String(m_frame->GetTitle()).StartsWith(String("Untitled ") + fx::kDefinitionName + " - "))
        << m_frame->GetTitle();
    // An untitled calibration has no file name, and its initial fill does not count as an edit.
    EXPECT_TRUE(m_frame->ecuMediator()->calibrationFileName().empty());
    EXPECT_FALSE(m_frame->ecuMediator()->isModified());
    EXPECT_TRUE(allAre(regionBytes(), 0xFF)) << "erased in every region";

    // Again: the open calibration's version is preselected; Cancel makes
    // nothing and keeps the working calibration.
    wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    const vorncom::EcuInstallation* preselected = wizard->selectEcuPage()->picker()->selectedEcu();
    ASSERT_NE(preselected, nullptr);
    EXPECT_TRUE(preselected->identity.matches(m_simIdentity));
    // The list is emptied and connected anew because the second wizard is another object with its
    // own signal.
    results.clear();
    wizard->finished.connect([&](NewCalWizard*, bool success) { results.push_back(success); });
    clickCentre(wizard->cancelButton());
    ASSERT_TRUE(runLoopUntil([&] { return !m_frame->newCalibrationWizard(); }));
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(allAre(regionBytes(), 0xFF)) << "the working calibration stays";
}

// The ECU page opens wide enough for its versions' texts: each column of the
// versions list (Version and File too) is as wide as the longest text in it.
TEST_F(NewCalibration, TheEcuPageShowsTheVersionsTextsWhole) {
    // A second version of an ECU that is already installed: the name count stays at 2, as
    // openWizard needs, while that ECU's versions list grows to two rows with long texts.
    vorncom::Vyn longer;
    longer.setName(String("OTHERECU"));
    longer.setVersion(String("OTHERECU.02.00 long version"));
    install(longer, "other-engine-calibration.vyn");
    NewCalWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    qvcore::InstalledEcuPanel* panel = wizard->selectEcuPage()->picker();
    // The versions of the chosen ECU, the long one among them.
    ASSERT_TRUE(panel->select(vorncom::EcuIdentity::fromNameAndVersion(String("OTHERECU"), String("1.00"))));
    auto* grid = panel->versionsGrid();
    ASSERT_TRUE(runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() > 0; }));
    // Brings the column widths up to date before they are measured.
    grid->relayout();
    const qvcore::EcuVersionTraits traits;
    // The two rows are version 1.00 from SetUp and the long one installed above; with fewer, the
    // loop below would not reach the long texts.
    ASSERT_EQ(panel->versionsModel().items.size(), 2u);
    for (int c = 0; c < int(traits.columns.size()); ++c)
        for (const qvcore::InstalledEcuRow& row : panel->versionsModel().items) {
            const wxString text = traits.getDisplayText(row, c);
            SCOPED_TRACE(testing::Message() << "column " << c << ": " << text.utf8_string());
            // One character's width is asked for beyond the text as margin: a text of 180 pixels
            // with characters of 8 needs a column of at least 188.
            EXPECT_GE(grid->columnAxis()->size(c), float(grid->GetTextExtent(text).x + grid->GetCharWidth()));
        }
    // Growing with the texts has a limit: the wizard must still fit the display's work area.
    EXPECT_LE(wizard->GetSize().x, wxDisplay(wizard).GetClientArea().width);
    clickCentre(wizard->cancelButton());
    ASSERT_TRUE(runLoopUntil([&] { return !m_frame->newCalibrationWizard(); }));
}

// The counterpart of the erased fill: with both boxes off, the regions hold 0x00 and not 0xFF.
TEST_F(NewCalibration, WithNeitherOptionEveryItemKeepsTheRawValueZero) {
    NewCalWizard* wizard = openWizard();
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(wizard->selectEcuPage()->picker()->select(m_simIdentity));
    clickNext(wizard);
    ASSERT_TRUE(runLoopUntil([&] { return wizard->currentPage() == wizard->optionsPage(); }));
    gw::CheckBox* defaults = wizard->optionsPage()->initDefaultsCheck();
    ASSERT_TRUE(runLoopUntil([&] { return defaults->IsShownOnScreen(); }));
    // The defaults box starts ticked and the erased one does not, so this single click leaves
    // neither set.
    clickCentre(defaults);
    ASSERT_TRUE(runLoopUntil([&] { return !defaults->GetValue(); }));
    clickNext(wizard);
    ASSERT_TRUE(runLoopUntil([&] { return !m_frame->newCalibrationWizard(); }));
    // regionBytes starts from zeroed buffers, so zeros say something only once a calibration is
    // known to be there.
    ASSERT_NE(m_frame->ecuMediator()->calibration()->calibration().get(), nullptr);
    EXPECT_TRUE(allAre(regionBytes(), 0x00));
}

// ---- the frame online through the simulated ECU ----

class FrameConnect : public NewCalibration {
protected:
    // The base fixture comes first, as it makes the settings and the frame. What follows matters
    // when a test connects: the simulator port is selected, and its factory and the protocol are
    // supplied by the fixture.
    void SetUp() override {
        NewCalibration::SetUp();
        // The warning would ask a question that nobody here answers.
        appSettings().user.safetyWarning = false;
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindSimulator));
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator,
                                          [](const vorncom::EcuPortDescription&) {
                                              return std::make_shared<fx::SimCommsFactory>();
                                          });
        vorncom::CommsApi::setProtocolLookup([](const vorncom::Vyn&, const std::string&) { return fx::protocol(); });
    }
    // Undoes SetUp in reverse. The connection ends before the factory and the lookup it was made
    // with are withdrawn, and the base runs last because it destroys the frame. Factory, lookup
    // and settings outlive one test object, so leaving them set would reach later tests.
    void TearDown() override {
        if (m_frame) m_frame->ecuMediator()->closeConnectionAndWait();
        vorncom::CommsApi::setPortFactory(vorncom::comms::port_type::kSimulator, {});
        vorncom::CommsApi::setProtocolLookup({});
        vorn::setPortSetting(appSettings().user, vorn::port_keys::kSelectedType, int(vorn::PortKindNone));
        appSettings().user.safetyWarning = true;
        NewCalibration::TearDown();
    }
    CommsStatePane* pane() { return m_frame->statusBar()->commsStatePane(); }

    // Declared before the starter, whose callback uses it, so it is also destroyed after it.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_simDefinition = fx::makeDefinition();
    fx::SimStarter m_starter{[this](vorncom::EcuSimulation& started) { fx::prepareSimulation(started, m_simDefinition.get()); }};
};

TEST_F(FrameConnect, ConnectGoesOnlineInTheCommsPaneAndDisconnectEndsIt) {
    EXPECT_EQ(pane()->state(), CommsStatePane::Disconnected);
    EXPECT_FALSE(m_frame->actions()->disconnect.isEnabled());
    trigger(m_frame->actions()->connect);
    // Online is reached while the connect's transactions may still be running, so the wait also
    // asks for none to be left before the calibration is looked at.
    ASSERT_TRUE(runLoopUntil(
        [&] { return pane()->state() == CommsStatePane::Online && m_frame->ecuMediator()->transactions().empty(); },
        60s));
    EXPECT_EQ(CommsStatePane::shortLabel(pane()->state()), String("Online"));
    EXPECT_EQ(String(m_frame->ecuMediator()->calibration()->vyn()->name()), String(fx::kDefinitionName));
    EXPECT_TRUE(m_frame->actions()->disconnect.isEnabled()) << "a connection can be ended from the menu";

    trigger(m_frame->actions()->disconnect);
    // The pane's state alone does not end the wait: the mediator must have finished closing too,
    // before the command's state is checked.
    ASSERT_TRUE(runLoopUntil(
        [&] { return pane()->state() == CommsStatePane::Disconnected && !m_frame->ecuMediator()->isClosing(); }, 30s));
    EXPECT_FALSE(m_frame->actions()->disconnect.isEnabled()) << "nothing is left to disconnect";
}

// ---- the tool bar ----

using FrameToolBar = NewCalibration;

// Compares the whole bar in order, then follows the measurement rate between its button, its
// dialog and the setting.
TEST_F(FrameToolBar, TheCommandsGroupsAndTheMeasurementRateButtonAtTheEnd) {
    gw::AuiToolBar* bar = m_frame->toolBar();
    ASSERT_NE(bar, nullptr);
    AppActions& a = *m_frame->actions();
    const int sep = -1;
    std::vector<int> shape;
    for (size_t i = 0; i < bar->GetToolCount(); ++i) {
        wxAuiToolBarItem* item = bar->FindToolByIndex(int(i));
        // Reduces each tool to one number so that the bar compares as a plain list: -1 for a
        // separator, -2 for the measurement rate button, otherwise the command's id.
        shape.push_back(item->GetKind() == wxITEM_SEPARATOR                         ? sep
                        : item->GetWindow() == m_frame->measurementRateButton() ? -2
                                                                                : item->GetId());
    }
    // The groups with the commands bound so far; the last group has no
    // separator after it.
    std::vector<int> expected = {a.newCalibration.id(), a.openCalibrationDropdown.id(), a.saveCalibration.id(),
                                 a.saveCalibrationAs.id(), a.saveCalibrationNewVersion.id(), sep,
                                 a.editCut.id(), a.editCopy.id(), a.editPaste.id(), sep,
                                 a.undo.id(), a.redo.id(), a.undoHistory.id(), sep,
                                 a.connect.id(), a.disconnect.id(), a.sendCalibrationDropdown.id(),
                                 a.sendCurrentCalibration.id()};
    // The command is expected only if it exists and has an owner, so the list follows what has
    // been bound.
    if (gw::Action* firmware = a.findAction("actions/programFirmware"); firmware && firmware->owner())
        expected.push_back(firmware->id());
    expected.push_back(sep);
    for (gw::Action* action :
         {&a.viewProperties, &a.viewSelector, &a.addDropdown, &a.lock, &a.layoutHierarchy, &a.switchLayout})
        if (action->owner()) expected.push_back(action->id());
    // The help group is gathered first, because its separator is expected only when the group has
    // at least one command.
    std::vector<int> help;
    for (const char* id : {"actions/about", "actions/help", "actions/helpDiagnostics", "actions/find"})
        if (gw::Action* action = a.findAction(id); action && action->owner()) help.push_back(action->id());
    if (!help.empty()) expected.push_back(sep);
    expected.insert(expected.end(), help.begin(), help.end());
    expected.push_back(-2);
    EXPECT_EQ(shape, expected);

    MeasurementRateButton* button = m_frame->measurementRateButton();
    ASSERT_NE(button, nullptr);
    // The setting is a period in milliseconds and the label a frequency: 1000 / 10 gives 100 Hz.
    EXPECT_EQ(String(button->GetLabel()), String("100 Hz")) << "the default of 10 ms";
    EXPECT_EQ(String(button->GetToolTipText()), String("Select Fastest Measurement Rate"));
    ASSERT_TRUE(runLoopUntil([&] { return button->IsShownOnScreen(); }));
    clickCentre(button);
    ASSERT_TRUE(runLoopUntil([&] { return button->dialog() && button->dialog()->IsShownOnScreen(); }));
    MeasurementRateDialog* dialog = button->dialog();
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->spinBox()->doubleValue(), 10.0);

    // A change made elsewhere reaches the button and the open dialog
    // without being written back.
    m_settings->settings().setValue(String(MeasurementRateDialog::kSettingKey), vorn::Variant(0.0));
    // The new value is announced by this broadcast. A period of 0 has no frequency, so it is shown
    // as the maximum rate.
    gw::SettingsChangedEvent::broadcast(m_frame);
    EXPECT_EQ(String(button->GetLabel()), String("Max Rate"));
    EXPECT_EQ(dialog->spinBox()->doubleValue(), 0.0);
    EXPECT_EQ(String(dialog->rateLabel()->GetLabel()), String("Max Rate"));

    // The dialog's own change is in effect at once; negative ones are not.
    dialog->applyRate(30.0);
    // 1000 / 30 is 33.33, shown with one decimal as 33.3 Hz. The -5 that follows is refused and
    // the stored 30 stays.
    EXPECT_EQ(m_settings->settings().value(String(MeasurementRateDialog::kSettingKey)).toDouble(), 30.0);
    EXPECT_EQ(String(dialog->rateLabel()->GetLabel()), String("33.3 Hz"));
    dialog->applyRate(-5.0);
    EXPECT_EQ(m_settings->settings().value(String(MeasurementRateDialog::kSettingKey)).toDouble(), 30.0);
    // The dialog is deleted some time after Close, so its end is watched through a weak reference;
    // the plain pointer is not to be used after that.
    wxWeakRef<MeasurementRateDialog> closing(dialog);
    dialog->Close();
    ASSERT_TRUE(runLoopUntil([&] { return !closing; }));
}

// Asks the frame's sizer whether the bar takes part in the layout, which is settled when
// setFullScreenMode returns, so no event loop has to run.
TEST_F(FrameToolBar, FullScreenHidesTheToolBarUnlessItIsKept) {
    gw::AuiToolBar* bar = m_frame->toolBar();
    ASSERT_NE(bar, nullptr);
    m_frame->setFullScreenMode(true);
    EXPECT_FALSE(m_frame->GetSizer()->IsShown(bar));
    m_frame->setFullScreenMode(false);
    EXPECT_TRUE(m_frame->GetSizer()->IsShown(bar));
    // Setting the option to true keeps the bar, so the same switch to full screen now leaves it
    // shown.
    m_frame->setFullScreenOption(full_screen::ToolBar, true);
    m_frame->setFullScreenMode(true);
    EXPECT_TRUE(m_frame->GetSizer()->IsShown(bar));
    m_frame->setFullScreenMode(false);
}

// ---- the update channel ----

using FrameUpdateChannel = NewCalibration;

TEST_F(FrameUpdateChannel, TheBetaChannelNeedsAYesAndTheCommandFollowsTheSetting) {
    gw::Action& beta = m_frame->actions()->updateUseBetaChannel;
    const String key("update_use_beta_channel");
    EXPECT_TRUE(beta.isCheckable());
    EXPECT_FALSE(beta.isChecked());
    {
        // Answered as an automation call answers the question: not Yes.
        vorn::AutomationCallScope automation;
        // Inside the scope the question is answered without a window, and its text can be read
        // back from the scope.
        trigger(beta);
        EXPECT_TRUE(String(vorn::String::FromUTF8(automation.text().c_str())).StartsWith("Warning: The Beta channel"));
    }
    EXPECT_FALSE(beta.isChecked()) << "not confirmed";
    // The default is false here, so a key that was not written and a stored false both pass:
    // either way nothing was switched on.
    EXPECT_FALSE(m_settings->settings().value(key, vorn::Variant(false)).toBool());

    // The stored choice checks the command when the frame's state is read;
    // turning it off asks nothing and is stored.
    m_settings->settings().setValue(key, vorn::Variant(true));
    m_settings->settings().save();
    m_frame->restoreWindowState();
    EXPECT_TRUE(beta.isChecked());
    trigger(beta);
    EXPECT_FALSE(beta.isChecked());
    // The default is true this time, so only a false that was really stored passes; a missing key
    // would read as true and fail.
    EXPECT_FALSE(m_settings->settings().value(key, vorn::Variant(true)).toBool());
}

}  // namespace
