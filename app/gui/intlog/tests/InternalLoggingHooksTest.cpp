// What internal logging lends the program through its hook slots: the
// session's log list check, the internal logging capability (beside the
// answers of the query it replaces) and the window Read Internal Log opens.
#include "app/gui/intlog/InternalLoggingHooks.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/intlog/InternalLoggingChannel.h"
#include "app/base/session/CalibrationTools.h"
#include "app/base/session/IspHooks.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/intlog/InternalLoggingGrid.h"
#include "app/gui/intlog/InternalLoggingSetupDialog.h"
#include "app/gui/intlog/LogDownloadDialog.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <vector>

using vorn::String;
using vorn::gui::wx::AbstractGrid;

namespace {

// One table row: the option names the definition gets, whether slot 0 is bound to a channel before
// the check, and the answers expected from the list check and the capability. In the rows below, a
// check of -1 goes with no internal logging, while 0 and 1 both go with having it.
struct Case {
    const char* what;
    std::vector<const char*> options;
    bool bindFirstSlot;
    int check;
    bool internalLogging;
};

}  // namespace

// Each row builds its own definition on the one ECU the mediator supplies, then asks the list
// check, the capability set and hasInternalLogging about the same state, so the three answers
// can't drift apart unnoticed.
TEST(InternalLoggingHooks, TheListCheckAndTheCapabilityFollowTheSessionsSetup) {
    EcuMediator mediator(nullptr);
    vorncom::Ecu& ecu = *mediator.calibration();
    // The query slot outlives this test, so its present content is kept and put back at the end.
    const EcuCapabilityQuery before = ecuCapabilityQuery();
    // This query must be in place before the hooks are installed: the installed one answers beside
    // the query it finds there, and canTelemetry is the mark that shows this one was still asked.
    setEcuCapabilityQuery([](vorncom::Ecu&) {
        EcuCapabilitySet can;
        can.canTelemetry = true;
        return can;
    });
    installInternalLoggingHooks();
    ASSERT_TRUE(bool(isp::internalLogListCheck()));

    // The last row's names differ only in case, so both claim slot 1's code. That is expected to
    // read like a definition with no log codes at all: -1 and no capability.
    const std::vector<Case> cases{
        {"no log code options", {"Idle Speed"}, false, -1, false},
        {"a slot logging nothing", {"log code 1"}, false, 0, true},
        {"a slot logging a channel", {"log code 1"}, true, 1, true},
        {"two options for one slot", {"log code 1", "LOG CODE 1"}, false, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
        definition->setName(String("Bench ECU"));
        auto* rpm = static_cast<vorncom::Parameter*>(definition->channels().append(
            new vorncom::Parameter(definition.get(), String("RPM"), vorncom::EcuDataRef{0x100, 2, 0})));
        // The options are laid 8 apart: two names land at 0x4000 and 0x4008. In the row with two
        // options for one slot, the clash therefore comes from the names and not from a shared
        // address.
        uint32_t address = 0x4000;
        for (const char* name : c.options) {
            definition->options().append(
                new vorncom::Option(definition.get(), String(name), vorncom::EcuDataRef{address, 4, 0}));
            address += 8;
        }
        ecu.setVyn(definition.get());
        // Nothing reads this pointer; it holds a reference to the new calibration until the row is
        // done.
        vorn::RefCountedGuardedPtr<vorncom::Calibration> values = ecu.newCalibration();
        // The code is written through a channel object on the ECU itself, and that object is gone
        // before the check runs. An answer of 1 therefore comes from what the ECU holds, not from
        // the object that wrote it.
        if (c.bindFirstSlot) {
            InternalLoggingChannel channel(0, definition.get(), &ecu);
            ASSERT_TRUE(channel.setSlotCode(0, vorncom::EcuComCode::fromDataRef(rpm->dataRef())));
        }
        EXPECT_EQ(isp::internalLogListCheck()(ecu), c.check);
        const EcuCapabilitySet capabilities = ecuCapabilities(&ecu);
        EXPECT_EQ(capabilities.internalLogging, c.internalLogging);
        EXPECT_EQ(hasInternalLogging(&ecu), c.internalLogging);
        EXPECT_TRUE(capabilities.canTelemetry) << "the earlier query's answers stay";
        // Detached before the row's definition pointer goes out of scope. After the last row this
        // also leaves the ECU without a definition, which the next expectation needs.
        ecu.setVyn(nullptr);
    }
    EXPECT_FALSE(ecuCapabilities(&ecu).internalLogging) << "no definition";
    EXPECT_FALSE(hasInternalLogging(nullptr)) << "no session";
    setEcuCapabilityQuery(before);
    isp::setInternalLogListCheck({});
}

// Asks the mediator twice and compares the pointers: the window is kept and shown again, unlike
// the setup window, where a second command replaces the first.
TEST(InternalLoggingHooks, ReadInternalLogOpensTheDownloadWindowOnce) {
    vorn::testing_support::TestFrame frame("read log", wxSize(400, 300));
    EcuMediator mediator(nullptr);
    installInternalLoggingHooks();
    // No ECU here: a download that starts anyway is refused at once, quietly.
    setLogDownloadTransactionMaker([](const String&) { return vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>(); });
    vorn::AutomationCallScope boxes;
    mediator.readDataLog();
    // The cast gives null both when no window was made and when it is of another type, so the
    // assertion below covers both.
    auto* dialog = dynamic_cast<LogDownloadDialog*>(mediator.logDownloadDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(dialog->GetTitle(), "Log Download");
    mediator.readDataLog();
    EXPECT_EQ(mediator.logDownloadDialog(), dialog) << "a second request shows the same window";
    // Destroy only schedules a top-level window for deletion. The loop runs until the weak
    // reference empties, so the window is gone while the mediator and the hooks still exist.
    wxWeakRef<wxWindow> alive(dialog);
    dialog->Destroy();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return alive.get() == nullptr; }));
    setLogDownloadTransactionMaker({});
    isp::setLogDownloadDialogMaker({});
    isp::setInternalLogListCheck({});
    setEcuCapabilityQuery({});
}

// Opens the window through its hook slot, then follows one rate step through undo, redo and apply,
// comparing the window's state with the session's stored value at each stage.
TEST(InternalLoggingHooks, TheSetupWindowEditsAWorkingCopyWithItsOwnHistoryUntilApplied) {
    vorn::testing_support::TestFrame frame("setup", wxSize(400, 300));
    vorncom::Ecu ecu;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    definition->setName(String("Bench ECU"));
    // The set-up lies in the calibration's region, as on a real ECU.
    auto* region = new vorncom::Region(definition.get(), 0x200, {0x4000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                       String("CAL"), 0);
    region->setLayout(vorncom::Region::kLayoutNoChecksum);
    definition->regions().append(region);
    definition->channels().append(new vorncom::Parameter(definition.get(), String("RPM"), {0x100, 2, 0}));
    // The count is read before the new option is appended, so the addresses come out as 0x4000 + 0
    // = 0x4000 and 0x4000 + 8 = 0x4008. The rate at 0x4100 lies clear of both.
    for (const char* name : {"log code 1", "log code 2"})
        definition->options().append(new vorncom::Option(definition.get(), String(name),
                                                         {0x4000u + 8u * uint32_t(definition->options().count()), 4, 0}));
    auto* rate = new vorncom::Option(definition.get(), String("log rate"), {0x4100, 1, 0});
    definition->options().append(rate);
    ecu.setVyn(definition.get());
    vorn::RefCountedGuardedPtr<vorncom::Calibration> values = ecu.newCalibration();
    Session session(&ecu, nullptr, Session::kPrivate);
    // Reads the option's raw value from the session's ECU afresh at each call, so it shows what
    // has been applied and never what the window merely holds.
    const auto sessionRate = [&] { return rate->getRaw(vorncom::SiteIndex::empty(), nullptr, &ecu).payload(); };

    installInternalLoggingHooks();
    const InternalLoggingSetupWindow& open = internalLoggingSetupWindow();
    ASSERT_TRUE(bool(open));
    open(frame.frame, &session);
    open(frame.frame, &session);
    InternalLoggingSetupDialog* window = nullptr;
    // A replaced window can stay in the toolkit's list until its deferred deletion, so windows
    // already scheduled for destruction are not counted. With exactly one left, the pointer set in
    // the loop is the live window.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] {
        int shown = 0;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<InternalLoggingSetupDialog*>(w); d && !wxTheApp->IsScheduledForDestruction(w)) {
                ++shown;
                window = d;
            }
        return shown == 1;
    })) << "the second command replaced the first window";
    EXPECT_EQ(window->GetParent(), frame.frame);
    // One row for each log code option; the rate option adds none.
    EXPECT_EQ(window->grid()->rowCount(), 2);

    // An edit changes the working copy only, and is the window's to undo.
    window->stepRate(+1);
    EXPECT_EQ(sessionRate(), 0u);
    EXPECT_TRUE(window->hasUnappliedChanges());
    EXPECT_TRUE(window->history().canUndo());
    // Undo brings the copy back to the session's values, so nothing is left to apply; redo makes
    // the two differ again.
    window->undo();
    EXPECT_FALSE(window->hasUnappliedChanges());
    window->redo();
    EXPECT_TRUE(window->hasUnappliedChanges());
    // Apply writes it to the session.
    window->applyChanges();
    EXPECT_EQ(sessionRate(), 1u);
    EXPECT_FALSE(window->hasUnappliedChanges());

    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !alive; }));
    // Locals are destroyed in reverse order, so the definition's pointer goes before the ECU does.
    // The ECU lets go of it first.
    ecu.setVyn(nullptr);
}

// The same working copy rule as above, but reached through the grid's cell editor with real keys
// instead of a call on the window.
TEST(InternalLoggingHooks, ARateTypedIntoItsCellChangesTheWorkingCopyAsAnEditOfTheWindow) {
    vorn::gui::wx::installPropertyEditorHost();
    vorn::testing_support::TestFrame frame("setup", wxSize(400, 300));
    vorncom::Ecu ecu;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    definition->setName(String("Bench ECU"));
    auto* region = new vorncom::Region(definition.get(), 0x200, {0x4000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                       String("CAL"), 0);
    region->setLayout(vorncom::Region::kLayoutNoChecksum);
    definition->regions().append(region);
    definition->channels().append(new vorncom::Parameter(definition.get(), String("RPM"), {0x100, 2, 0}));
    definition->options().append(new vorncom::Option(definition.get(), String("log code 1"), {0x4000, 4, 0}));
    auto* rate = new vorncom::Option(definition.get(), String("lograte1"), {0x4100, 1, 0});
    definition->options().append(rate);
    ecu.setVyn(definition.get());
    vorn::RefCountedGuardedPtr<vorncom::Calibration> values = ecu.newCalibration();
    // Gives the definition's objects the ECU as their calibration, and is undone at the end before
    // the ECU drops the definition.
    definition->setCalibration(&ecu);
    Session session(&ecu, nullptr, Session::kPrivate);

    // Opened directly instead of through the hook slot, so the window comes back as the result and
    // needn't be searched for.
    InternalLoggingSetupDialog* window = openInternalLoggingSetup(frame.frame, &session);
    InternalLoggingGrid* grid = window->grid();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return grid->IsShownOnScreen() && grid->rowCount() == 1; }));
    wxWindow* editor = grid->beginEdit(0, 0, 1);
    ASSERT_NE(editor, nullptr) << "the working copy's rate object has a calibration to edit";
    editor->SetFocus();
    // Focus may land on a child inside the editor, so the walk goes up from the focused window
    // until it meets the editor. Keys sent earlier could go to another window.
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == editor) return true;
        return false;
    }));
    // Ctrl+A selects the present text so that the 5 replaces it; typed beside an existing 0 it
    // could read as 50. Return then commits the cell.
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("5");
    keys.Char(WXK_RETURN);
    // Waits for both effects of Return, the value in the copy and the closed editor, since the
    // simulated keys are handled only as the loop runs.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return grid->setup()->rateRaw(0) == 5u && !grid->editor(); }));
    EXPECT_EQ(rate->getRaw(vorncom::SiteIndex::empty(), nullptr, &ecu).payload(), 0u) << "the session waits for Apply";
    EXPECT_TRUE(window->hasUnappliedChanges());
    EXPECT_TRUE(window->history().canUndo());
    window->undo();
    EXPECT_EQ(grid->setup()->rateRaw(0), 0u);

    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !alive; }));
    definition->setCalibration(nullptr);
    ecu.setVyn(nullptr);
}

// Runs the picker twice, first cancelled and then accepted, and checks the working copy, the
// history and the session's stored value after each stage that should or shouldn't change them.
TEST(InternalLoggingHooks, InsertChannelsPicksFromTheProgramsChannelPickerIntoTheWorkingCopy) {
    using Driver = vorn::testing_support::ModalDriver<VynObjectSelectDialog>;
    vorn::testing_support::TestFrame frame("setup", wxSize(400, 300));
    vorncom::Ecu ecu;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    definition->setName(String("Bench ECU"));
    auto* region = new vorncom::Region(definition.get(), 0x200, {0x4000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                       String("CAL"), 0);
    region->setLayout(vorncom::Region::kLayoutNoChecksum);
    definition->regions().append(region);
    definition->channels().append(new vorncom::Parameter(definition.get(), String("RPM"), {0x100, 2, 0}));
    definition->channels().append(new vorncom::Parameter(definition.get(), String("Load"), {0x104, 1, 0}));
    auto* first = new vorncom::Option(definition.get(), String("log code 1"), {0x4000, 4, 0});
    definition->options().append(first);
    definition->options().append(new vorncom::Option(definition.get(), String("log code 2"), {0x4008, 4, 0}));
    ecu.setVyn(definition.get());
    vorn::RefCountedGuardedPtr<vorncom::Calibration> values = ecu.newCalibration();
    definition->setCalibration(&ecu);
    Session session(&ecu, nullptr, Session::kPrivate);

    InternalLoggingSetupDialog* window = openInternalLoggingSetup(frame.frame, &session);
    IInternalLoggingChannel* setup = window->grid()->setup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return window->IsShownOnScreen(); }));

    // Cancelled: nothing changes.
    {
        // The driver has to exist before insertChannels, which doesn't return until the modal
        // picker ends. The braces end this driver before the next one is made.
        Driver driver({[](VynObjectSelectDialog* d) { d->EndModal(wxID_CANCEL); }});
        window->insertChannels();
    }
    // A size code of 0 marks a slot that logs nothing.
    EXPECT_EQ(setup->slot(0)->sizeCode(), 0);
    EXPECT_FALSE(window->history().canUndo());

    // The user clicks "Load" in the program's picker and accepts it.
    std::string title;
    bool listed = false;
    {
        // Pointer move, click and key are separate steps, so the picker can handle each event
        // before the next is sent. Title and row count are copied out here because they are
        // checked after the picker has closed.
        Driver driver({[&](VynObjectSelectDialog* d) {
                           title = d->GetTitle().utf8_string();
                           listed = d->views()[0]->grid()->rowCount() > 0;
                           AbstractGrid* grid = d->views()[0]->grid();
                           int row = -1;
                           // The row is looked up by its text, so the test doesn't depend on the
                           // order in which the picker lists RPM and Load.
                           for (int r = 0; r < grid->rowCount(); ++r)
                               if (grid->cellText(r, 0) == String("Load")) row = r;
                           ASSERT_GE(row, 0);
                           const wxRect cell = grid->cellRect(row, 0);
                           // Cell rectangles are taken relative to the viewport where the grid has
                           // one, otherwise to the grid itself.
                           wxWindow* input = grid->viewport() ? static_cast<wxWindow*>(grid->viewport()) : grid;
                           // Aims at the cell's middle but at most 40 pixels in: a cell 60 wide is
                           // clicked at 30, one 200 wide at 40.
                           wxUIActionSimulator().MouseMove(input->ClientToScreen(
                               wxPoint(cell.x + std::min(cell.width / 2, 40), cell.y + cell.height / 2)));
                       },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().MouseClick(); },
                       [](VynObjectSelectDialog*) { wxUIActionSimulator().Char(WXK_NUMPAD_ENTER); }});
        window->insertChannels();
    }
    EXPECT_EQ(title, "Add Existing Object");
    EXPECT_TRUE(listed);
    EXPECT_EQ(setup->referencedName(0), "Load");
    // The code carries Load's own address and size, 0x104 and 1; picking RPM would have given
    // 0x100 and 2.
    EXPECT_EQ(*setup->slot(0), vorncom::EcuComCode(0x104, 1));
    EXPECT_EQ(first->getRaw(vorncom::SiteIndex::empty(), nullptr, &ecu).payload(), 0u) << "the session waits for Apply";
    EXPECT_TRUE(window->history().canUndo());
    window->applyChanges();
    // Only a change from zero is checked here, not how the code is packed into the stored value.
    EXPECT_NE(first->getRaw(vorncom::SiteIndex::empty(), nullptr, &ecu).payload(), 0u);

    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return !alive; }));
    // The window is already gone, so nothing on screen still uses the definition when its links to
    // the ECU are cut.
    definition->setCalibration(nullptr);
    ecu.setVyn(nullptr);
}
