// The channel and option grids on real windows under Xvfb: on a work page
// over a definition built in code, with comms that are never connected
// (the tests hand the listener list its data blocks), and at the end over
// the simulated ECU through the real comms engine.

#include "app/gui/docking/DockCaption.h"
#include "app/gui/tables/FunctionDialog.h"
#include "app/gui/tables/LimitsDialog.h"
#include "app/gui/tables/OptionCellRenderer.h"
#include "app/gui/tables/OptionGridPanels.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/tables/ValueEntryDialog.h"
#include "framework/core/Command.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/shell/Splitter.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/UserSettings.h"
#include "app/base/simulator/EcuSimulation.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "app/base/simulator/fixture/SimRig.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/tables/tests/ChoiceSelector.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/comms/engine/DataListenerHandler.h"
#include "ecu/comms/engine/VornComms.h"
#include "ecu/comms/ports/Port.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>

using namespace std::chrono_literals;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;

namespace {

// The Ecu takes ownership of the CommsApi through the unique_ptr, so the pointer that comms()
// gives out later stays good exactly as long as the Ecu lives.
std::unique_ptr<vorncom::Ecu> makeEcu() { return std::make_unique<vorncom::Ecu>(std::make_unique<vorncom::CommsApi>()); }

// Channels "RPM" (0x8000), "Load" (0x8002), "Coolant" (0x8004, x 0.5);
// options "Idle Control", "boost control", "Launch" (read-only) at 0x1010.
struct GridWorld {
    // Declaration order matters in this struct. Members are built top down, so the references ecu
    // and comms can bind into ecuObject, and they are torn down bottom up, so the frame goes
    // before the session, the session before the Ecu, and the definition last of these.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorncom::Option* idle = nullptr;
    vorncom::Option* boost = nullptr;
    vorncom::Option* launch = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<vorncom::Ecu> ecuObject = makeEcu();
    vorncom::Ecu& ecu = *ecuObject;
    // The cast result is dereferenced at once, which holds because makeEcu() builds the Ecu around
    // a CommsApi. The tests need this type for its listeners(), the list into which deliver()
    // feeds data blocks.
    vorncom::CommsApi& comms = *dynamic_cast<vorncom::CommsApi*>(ecuObject->comms());
    std::unique_ptr<Session> session;
    vorn::testing_support::TestFrame frame{"item grids", wxSize(900, 600)};
    vorn::WorkPage* page = nullptr;

    // Builds from the bottom up: first the definition with its objects, then a calibration made
    // from that definition, then the Ecu that is given both, then the session on the Ecu, and last
    // the page. The calibration is created after the options have been added, and the session gets
    // an Ecu that already knows its definition.
    GridWorld() {
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"ItemGrids"));
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        // append() hands the object back under a more general type, so the cast restores the type
        // that was created on the same line. The same pattern serves the three options below.
        coolant = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(L"Coolant"), {0x8004, 2, 0})));
        // With this factor the shown value differs from the raw one: a raw 200 reads as 100. That
        // lets a test tell whether the scaling was applied on the way to the cell.
        coolant->setMultiplier(vorncom::Var(0.5));
        idle = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String(L"Idle Control"), {0x1010, 1, 0})));
        boost = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String(L"boost control"), {0x1011, 1, 0})));
        launch = static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String(L"Launch"), {0x1012, 1, 0})));
        // The one option that refuses changes. Tests select it together with the two writable ones
        // to see that a change over several rows skips it and still reaches the others.
        launch->setReadOnly(true);
        calibration = vorncom::Calibration::create(d);
        std::vector<uint8_t> blank(1024, 0);
        // The block runs from 0x1000 up to 0x13ff, so the options at 0x1010 to 0x1012 lie inside
        // it and start with the value 0. An option added to this world needs an address in that
        // range to have stored data.
        calibration->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, blank.data(), nullptr, 1);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        // The definition now points at the Ecu, which this struct owns. The destructor takes that
        // pointer back, since the definition is reference counted and must not be left pointing at
        // an Ecu that has gone.
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        page = new vorn::WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        // Lays the page out at once instead of waiting for a size event, so that windows docked
        // next, and tests that work with page coordinates, find it at its real size.
        frame.frame->Layout();
    }
    ~GridWorld() {
        // The windows go first, while the session, the Ecu and the definition they were given
        // still exist. After that the links are undone one by one: the definition's pointer to the
        // Ecu, the session, and the Ecu's pointer to the calibration. Destroying the session
        // earlier would leave the panels with a dangling pointer during their own destruction.
        frame.frame->DestroyChildren();
        definition->setCalibration(nullptr);
        session.reset();
        ecu.setCalibration(nullptr);
    }

    template <class Panel>
    Panel* add(Panel* panel) {
        // The session is set before docking, so the panel already has its data source when it is
        // first shown. The wait at the end lasts at most 2 seconds and its result is not checked:
        // a test that depends on what showing brings about, such as the subscriptions, waits for
        // that itself.
        panel->setSession(session.get());
        vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
            new vorn::DockedWindow(panel, panel->title(), vorn::gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        frame.frame->Layout();
        runLoopUntil([&] { return panel->IsShownOnScreen(); }, 2s);
        return panel;
    }

    // A raw value of the channel as the ECU sends its bytes.
    void deliverRaw(vorncom::Parameter* channel, uint32_t raw) {
        // The bytes are produced by the channel's own conversion, so width and byte order are
        // those of the channel. The number is raw, before the multiplier: deliverRaw(coolant, 200)
        // ends up as 100 in the grid.
        const vorncom::EcuRaw bytes = channel->toEcuRaw(vorncom::Var(raw));
        deliver(channel->dataRef().address, std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
    }
    void deliver(uint32_t address, std::vector<uint8_t> bytes) {
        // The data travels as an address cast to an integer. It points into the by-value
        // parameter, which lives until this function returns, so the pointer is good only for the
        // duration of the call.
        comms.listeners().deliver(vorncom::EcuDataRef{address, uint32_t(bytes.size()), 0}, 0,
                                  reinterpret_cast<uintptr_t>(bytes.data()), 0);
    }
};

String cellOf(AbstractVynItemGrid* grid, int itemRow, int id) {
    // The arguments are an item row and a column id, not positions in the grid. Both are
    // translated here, so a test can name the same cell whatever the sort order or the order of
    // the columns.
    VynItemGridModel* m = grid->itemModel();
    return grid->cellText(grid->gridRowOfItemRow(itemRow), m->columnOfId(id));
}

// Collects the names in the order shown, not in model order, so it also serves to check sorting.
// Grid rows without an item row (negative) are left out, and so is the insertion row, whose item
// row is not below objectRowCount().
std::vector<String> names(AbstractVynItemGrid* grid) {
    std::vector<String> out;
    VynItemGridModel* m = grid->itemModel();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int row = grid->itemRowOfGridRow(r);
        if (row >= 0 && row < m->objectRowCount()) out.push_back(grid->cellText(r, m->columnOfId(kItemColumnName)));
    }
    return out;
}

// Focus somewhere inside the window (a grid hands it to its viewport, an
// editor to its text field).
bool focusInside(wxWindow* window) {
    // Focus changes arrive through events, so the call alone proves nothing. The loop below runs
    // for up to 5 seconds until the focused window, or one of its ancestors, is the wanted one.
    window->SetFocus();
    return runLoopUntil(
        [window] {
            for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                if (w == window) return true;
            return false;
        },
        5s);
}

// A key press as the toolkit hands it to the focused window: the hook event
// first, which climbs the parents. (Xvfb's keyboard does not reach a work
// page's docked windows here, so the event is dispatched in-process.)
void pressKey(int key, int modifiers = wxMOD_NONE) {
    wxWindow* focus = wxWindow::FindFocus();
    // An ASSERT in a helper ends only the helper: with no focused window the test is marked failed
    // and goes on, but nothing is dispatched through a null pointer.
    ASSERT_NE(focus, nullptr);
    wxKeyEvent hook(wxEVT_CHAR_HOOK);
    hook.m_keyCode = key;
    hook.m_altDown = (modifiers & wxMOD_ALT) != 0;
    hook.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    hook.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    hook.SetEventObject(focus);
    // Only the hook event is sent; no key-down, character or key-up event follows it. A key whose
    // handling sits in one of those other events therefore has no effect when pressed through this
    // helper.
    focus->HandleWindowEvent(hook);
}

// Tolerant of small differences in shade: pure red (255, 0, 0) passes, while orange (255, 128, 0)
// fails because its green is not below 60.
bool isRed(const wxColour& c) { return c.Red() > 200 && c.Green() < 60 && c.Blue() < 60; }

void saveScreenshot(wxWindow* window, const char* name) {
    const wxString folder(VORN_TABLES_SCREENSHOT_FOLDER);
    // Creates missing parent folders as well, and does not mind if the folder exists already. A
    // picture that can't be written counts as a failure of the calling test but does not end it.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(vorn::testing_support::ScreenPixels(window).image().SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG));
}

}  // namespace

// Follows a value from the listener list to the painted cell: subscribe, deliver raw bytes, read
// the cell text, set an alarm limit through the dialog, and finally look at the pixels. Load gets
// the same limit as RPM but never a value, so it is the counter-example for the red row.
TEST(ChannelGridWindow, ShowsLiveValuesAndPaintsAlarmsSetInTheLimitsDialog) {
    GridWorld w;
    auto* panel = w.add(new ParameterGridPanel(w.page));
    EXPECT_EQ(panel->title(), String(L"Channels"));
    panel->addChannels({w.rpm, w.load, w.coolant});
    ParameterGrid* grid = panel->parameterGrid();
    ASSERT_EQ(names(grid), (std::vector<String>{String(L"RPM"), String(L"Load"), String(L"Coolant")}));
    // The subscription has to be in place before anything is delivered, because a block handed to
    // the listener list earlier would find no listener for the channel.
    ASSERT_TRUE(runLoopUntil([&] { return panel->parameterModel()->entry(0)->subscribed; }, 30s))
        << "a shown view subscribes its entries";
    // One listener node for each of the three channels added.
    EXPECT_EQ(w.comms.listeners().nodeCount(), 3);

    w.deliverRaw(w.rpm, 1000);
    w.deliverRaw(w.coolant, 200);
    ASSERT_TRUE(runLoopUntil([&] { return cellOf(grid, 0, kItemColumnValue) == String(L"1000"); }, 30s))
        << cellOf(grid, 0, kItemColumnValue);
    EXPECT_EQ(cellOf(grid, 2, kItemColumnValue), String(L"100"));
    EXPECT_EQ(cellOf(grid, 1, kItemColumnValue), String(L"0")) << "nothing heard: the stored value";

    // Alt-L on two selected rows: an alarm maximum of 500 for both.
    grid->selectItemRows({0, 1});
    vorn::testing_support::PointerFocus pointer(w.frame.frame);
    ASSERT_TRUE(focusInside(grid));
    bool seenMixed = true;
    // The driver is set up before the key press, because a modal dialog keeps control until
    // something ends it. Its steps run in order on the same dialog: the first fills in the alarm
    // line, the second closes with OK so that the limits are taken over.
    ModalDriver<LimitsDialog> limits({[&](LimitsDialog* d) {
                                          seenMixed = d->line(kLimitsAlarmRange, true).setOnAll->IsEnabled();
                                          d->line(kLimitsAlarmRange, true).value->SetValue(wxT("500"));
                                          d->line(kLimitsAlarmRange, true).enabled->Set3StateValue(wxCHK_CHECKED);
                                      },
                                      [](LimitsDialog* d) { d->endDialog(wxID_OK); }});
    pressKey('L', wxMOD_ALT);
    // Entry 1 is the second of the two selected rows, so once its limit is on, the change has got
    // past the first row. Entry 0 is then checked for the value itself and entry 2 for having been
    // left alone.
    ASSERT_TRUE(runLoopUntil([&] { return panel->parameterModel()->entry(1)->limits.alarmMaximum.enabled; }, 30s));
    EXPECT_TRUE(seenMixed) << "two rows: Set on all is offered";
    EXPECT_DOUBLE_EQ(panel->parameterModel()->entry(0)->limits.alarmMaximum.value.toDouble(), 500.0);
    EXPECT_FALSE(panel->parameterModel()->entry(2)->limits.alarmMaximum.enabled) << "not selected";

    // RPM at 1000 is past the alarm: its row is red outside the bar cells.
    grid->clearSelection();
    // The selection was cleared first because the colour of selected rows would get in the way of
    // the alarm colour sampled below.
    grid->refresh();
    const int nameColumn = grid->itemModel()->columnOfId(kItemColumnName);
    const int unitsColumn = grid->itemModel()->columnOfId(kItemColumnUnits);
    const wxRect rpmName = grid->clientCellRect(grid->gridRowOfItemRow(0), nameColumn);
    const wxRect loadName = grid->clientCellRect(grid->gridRowOfItemRow(1), nameColumn);
    const wxRect rpmUnits = grid->clientCellRect(grid->gridRowOfItemRow(0), unitsColumn);
    // clientCellRect() counts from the grid's viewport, while the pixels are captured from the
    // whole grid window. This offset, which takes in whatever lies above or left of the viewport,
    // is added to each sampled point.
    const wxPoint origin = grid->viewport()->GetScreenPosition() - grid->GetScreenPosition();
    ASSERT_TRUE(runLoopUntil(
        [&] {
            // Painting reaches the screen some time after the refresh. Each round pauses briefly
            // and takes a new capture; looking again at an old one would never show the change.
            wxMilliSleep(50);
            vorn::testing_support::ScreenPixels pixels(grid);
            // The sample lies 3 pixels inside the right edge at half height, where a short name
            // such as RPM leaves the background free. The units cell below is sampled 2 pixels
            // under its top edge for the same reason, above the text.
            return isRed(pixels.at(origin.x + rpmName.GetRight() - 3, origin.y + rpmName.y + rpmName.height / 2));
        },
        5s));
    vorn::testing_support::ScreenPixels pixels(grid);
    EXPECT_TRUE(isRed(pixels.at(origin.x + rpmUnits.x + rpmUnits.width / 2, origin.y + rpmUnits.y + 2)));
    EXPECT_FALSE(isRed(pixels.at(origin.x + loadName.GetRight() - 3, origin.y + loadName.y + loadName.height / 2)))
        << "Load has no value, so no alarm";
    saveScreenshot(grid, "channel-grid-alarms.png");
}

// Goes through idle and busy twice. The first stop shows that the timer ends when nothing new
// arrives; the second delivery, after another stop, shows that the restart works again and not
// just once.
TEST(ChannelGridWindow, TheRefreshTimerRunsOnlyWhileThereIsAValueToShow) {
    GridWorld w;
    auto* panel = w.add(new ParameterGridPanel(w.page));
    panel->addChannels({w.rpm, w.load});
    ParameterGrid* grid = panel->parameterGrid();
    ASSERT_TRUE(runLoopUntil([&] { return panel->parameterModel()->entry(0)->subscribed; }, 30s));
    EXPECT_TRUE(runLoopUntil([&] { return !panel->refreshTimerRunning(); }, 30s)) << "nothing new: no timer";
    // The next value starts it again and is shown.
    w.deliverRaw(w.rpm, 1500);
    // Checked with no event loop run in between, so the delivery itself has to start the timer. A
    // restart that was only posted for later would fail here.
    EXPECT_TRUE(panel->refreshTimerRunning());
    EXPECT_TRUE(runLoopUntil([&] { return cellOf(grid, 0, kItemColumnValue) == String(L"1500"); }, 30s))
        << cellOf(grid, 0, kItemColumnValue);
    EXPECT_TRUE(runLoopUntil([&] { return !panel->refreshTimerRunning(); }, 30s));
    w.deliverRaw(w.rpm, 1700);
    EXPECT_TRUE(runLoopUntil([&] { return cellOf(grid, 0, kItemColumnValue) == String(L"1700"); }, 30s))
        << "a value after going idle is shown: " << cellOf(grid, 0, kItemColumnValue);
}

TEST(ChannelGridWindow, DeletingFromALockedListAsksFirst) {
    GridWorld w;
    auto* panel = w.add(new ParameterGridPanel(w.page));
    panel->addChannels({w.rpm, w.load, w.coolant});
    AbstractVynItemGrid* grid = panel->grid();
    // The lock also takes away the insertion row, which is why isInsertable() is checked both here
    // and after unlocking.
    grid->setLocked(true);
    EXPECT_FALSE(panel->itemModel()->isInsertable()) << "no insertion row while locked";
    grid->selectItemRows({1});

    String asked;
    ModalDriver<vorn::gui::wx::CustomDialog> no({[&](vorn::gui::wx::CustomDialog* d) {
                                                     asked = d->GetTitle();
                                                     d->EndModal(wxID_NO);
                                                 }});
    // Answering No has to leave all of it as it was: the call reports false, the three rows stay
    // and the list remains locked. The selection stays too, and the second attempt below relies on
    // it.
    EXPECT_FALSE(panel->deleteSelection());
    EXPECT_EQ(panel->parameterModel()->entryCount(), 3) << "No keeps the rows";
    EXPECT_TRUE(grid->isLocked());

    ModalDriver<vorn::gui::wx::CustomDialog> yes({[](vorn::gui::wx::CustomDialog* d) { d->EndModal(wxID_YES); }});
    // Works on the selection made before the first question. Yes unlocks the list and then deletes
    // item row 1, "Load", leaving RPM and Coolant.
    EXPECT_TRUE(panel->deleteSelection());
    EXPECT_FALSE(grid->isLocked()) << "Yes unlocks";
    EXPECT_EQ(names(grid), (std::vector<String>{String(L"RPM"), String(L"Coolant")}));
    EXPECT_TRUE(panel->itemModel()->isInsertable());
}

TEST(ChannelGridWindow, TheQuestionNamesTheLock) {
    // The question's text, read from the box itself.
    GridWorld w;
    auto* panel = w.add(new ParameterGridPanel(w.page));
    panel->addChannels({w.rpm});
    panel->grid()->setLocked(true);
    bool found = false;
    ModalDriver<vorn::gui::wx::CustomDialog> no({[&](vorn::gui::wx::CustomDialog* d) {
        for (wxWindow* child : d->GetChildren())
            if (child->GetLabel() == wxT("View is locked.  Unlock the view?")) found = true;
        // The second pass looks one level further down, for a box that keeps its text inside an
        // inner panel. Text nested deeper than that would not be found.
        if (!found)
            for (wxWindow* child : d->GetChildren())
                for (wxWindow* inner : child->GetChildren())
                    if (inner->GetLabel() == wxT("View is locked.  Unlock the view?")) found = true;
        d->EndModal(wxID_NO);
    }});
    EXPECT_TRUE(panel->confirmUnlock());
    EXPECT_TRUE(found);
}

// Each list knows whether the properties panel shows it and refreshes when
// that changes, so a list switching in or out never keeps a stale look.
TEST(ItemGridWindow, AListRefreshesWhenThePropertiesPanelTurnsToItOrAway) {
    GridWorld w;
    auto* first = w.add(new ParameterGridPanel(w.page));
    auto* second = w.add(new ParameterGridPanel(w.page));
    first->addChannels({w.rpm});
    second->addChannels({w.load});
    vorn::PropertiesPanel* properties = vorn::PropertiesPanel::instance(w.frame.frame);
    ASSERT_NE(properties, nullptr);

    // The dirty flag serves as a probe: a list that refreshes clears it, so a flag still set after
    // a call proves that this list did not refresh.
    first->itemModel()->setDirty(true);
    second->itemModel()->setDirty(true);
    properties->showPropertiesFor(first, true);
    EXPECT_TRUE(first->shownInProperties());
    EXPECT_FALSE(second->shownInProperties());
    EXPECT_FALSE(first->itemModel()->isDirty()) << "the list turned to refreshed itself";
    EXPECT_TRUE(second->itemModel()->isDirty()) << "an unaffected list is left alone";

    first->itemModel()->setDirty(true);
    // Here both answers change at once: the first list is no longer shown and the second one now
    // is, so both flags have to be cleared.
    properties->showPropertiesFor(second, true);
    EXPECT_FALSE(first->shownInProperties());
    EXPECT_TRUE(second->shownInProperties());
    EXPECT_FALSE(first->itemModel()->isDirty()) << "the list turned away from refreshed too";
    EXPECT_FALSE(second->itemModel()->isDirty());

    first->itemModel()->setDirty(true);
    // The panel already shows the second list, so for neither list does the answer change, and the
    // flag set just before has to survive.
    properties->showPropertiesFor(second, true);
    EXPECT_TRUE(first->itemModel()->isDirty()) << "no change of answer, no refresh";

    properties->clear();
    EXPECT_FALSE(second->shownInProperties());
    EXPECT_FALSE(first->shownInProperties());
    // The properties panel is taken down, and its destruction waited for, while the lists it has
    // shown still exist; the world destroys those afterwards.
    EXPECT_TRUE(vorn::testing_support::destroyAndWait(properties));
}

TEST(ItemGridWindow, CopiedNamesPasteIntoAnotherList) {
    GridWorld w;
    auto* from = w.add(new ParameterGridPanel(w.page));
    auto* to = w.add(new ParameterGridPanel(w.page));
    from->addChannels({w.rpm, w.load, w.coolant});
    to->addChannels({w.load});
    // Selected in reverse on purpose. The clipboard and the pasted rows have to come out as
    // Coolant, RPM, which shows that the order of selection counts and not the order of the rows.
    from->grid()->selectItemRows({2, 0});
    from->copy();
    {
        // Reads the clipboard directly to see what copy() left there. It has to be closed again
        // before paste() below, since the clipboard can't be opened twice at the same time.
        vorn::gui::wx::NameListClipboardData data;
        ASSERT_TRUE(wxTheClipboard->Open());
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        wxTheClipboard->Close();
        EXPECT_EQ(data.names(), (std::vector<String>{String(L"Coolant"), String(L"RPM")})) << "in selection order";
    }
    to->grid()->clearSelection();
    // Nothing is selected in the target list, so the names land behind the row that is there:
    // Load, then Coolant and RPM.
    to->paste();
    EXPECT_EQ(names(to->grid()), (std::vector<String>{String(L"Load"), String(L"Coolant"), String(L"RPM")}));
    // Cut takes them out of the first list.
    from->grid()->selectItemRows({0});
    // Item row 0 is RPM. Cutting it leaves Load and Coolant in the source list, while the target
    // list has its own RPM already.
    from->cut();
    EXPECT_EQ(names(from->grid()), (std::vector<String>{String(L"Load"), String(L"Coolant")}));
}

TEST(ItemGridWindow, EditorMovesWithTabShiftTabAndPageKeys) {
    GridWorld w;
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    // The same two options are added twice, which the selection list accepts. That gives four
    // rows, enough to move up and down from row 2 without reaching either end.
    panel->optionModel()->addOptions({w.idle, w.boost, w.idle, w.boost});
    AbstractVynItemGrid* grid = panel->grid();
    const int value = grid->itemModel()->columnOfId(kItemColumnValue);
    // The moves below count on this layout: the name in column 0 and the value in column 1, so
    // that Shift+Tab has exactly one column to go to.
    ASSERT_EQ(value, 1);
    // Selects the cell first and then starts the edit, as the keys move on from the current cell.
    // It answers false if no editor appears within 2 seconds or if the editor does not get the
    // focus, because a key would then go to some other window.
    const auto openAt = [&](int row) {
        grid->setSelection(vorn::ModelSelection(grid->index(row, value)));
        grid->beginEdit(row, value, 0);
        if (!runLoopUntil([&] { return grid->editor() != nullptr; }, 2s)) return false;
        return focusInside(grid->editor());
    };
    vorn::testing_support::PointerFocus pointer(w.frame.frame);
    ASSERT_TRUE(openAt(2));
    pressKey(WXK_PAGEDOWN);
    // The edit row is part of the condition, since an editor exists before the key press as well.
    // Waiting for an editor alone would be satisfied by the old one in row 2.
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() && grid->editRow() == 3; }, 30s)) << "Page Down reopens below";
    EXPECT_EQ(grid->editColumn(), value);
    pressKey(WXK_PAGEUP);
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() && grid->editRow() == 2; }, 30s));
    pressKey(WXK_TAB, wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return !grid->editor(); }, 30s));
    EXPECT_EQ(grid->selection().current().row(), 2);
    EXPECT_EQ(grid->selection().current().column(), 0) << "one column to the left";
    ASSERT_TRUE(openAt(2));
    pressKey(WXK_TAB);
    ASSERT_TRUE(runLoopUntil([&] { return !grid->editor(); }, 30s));
    // From row 2, column 1, Tab does not go on to column 2 but to row 3, column 0, and the editor
    // stays closed.
    EXPECT_EQ(grid->selection().current().row(), 3) << "a later column: the first column of the next row";
    EXPECT_EQ(grid->selection().current().column(), 0);
}

TEST(OptionGridWindows, SetStateSkipsTheReadOnlyOptionAndTheFullListSortsByName) {
    GridWorld w;
    // Made through the registry by its registered name, which differs from the C++ class name.
    // Renaming the class must therefore leave this string as it is.
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"OptionsGridPanel"), w.page);
    auto* full = dynamic_cast<OptionsFullGridPanel*>(made);
    ASSERT_NE(full, nullptr) << "the full list keeps its old name";
    w.add(full);
    EXPECT_FALSE(full->itemModel()->isInsertable());
    // The order ignores case: "boost control" comes before "Idle Control", although a comparison
    // by character code would put all capitals ahead of small letters. Without sorting, the order
    // of the definition returns, with "Idle Control" first.
    EXPECT_EQ(names(full->grid()),
              (std::vector<String>{String(L"boost control"), String(L"Idle Control"), String(L"Launch")}));
    full->sortCommand(vorn::SortNone);
    EXPECT_EQ(names(full->grid()),
              (std::vector<String>{String(L"Idle Control"), String(L"boost control"), String(L"Launch")}));
    full->grid()->selectItemRows({0, 1, 2});
    // Only the state is wanted here, so the raw value that getRaw() returns is dropped. The status
    // comes back through the pointer, and the mask keeps its lowest five bits.
    const auto state = [&](vorncom::MetaObject* o) {
        uint8_t status = 0;
        o->getRaw(vorncom::SiteIndex::empty(), &status, &w.ecu);
        return status & 0x1f;
    };
    const int launchBefore = state(w.launch);
    // The two 2s mean different things: the argument is the state to set, the result is the number
    // of options changed. Three rows are selected, and the read-only "Launch" is not counted and
    // keeps the state read beforehand.
    EXPECT_EQ(full->setSelectedState(2), 2);
    EXPECT_EQ(state(w.idle), 2);
    EXPECT_EQ(state(w.boost), 2);
    EXPECT_EQ(state(w.launch), launchBefore);
    saveScreenshot(full->grid(), "option-grid-states.png");
}

// Renders single cells into a bitmap without going through the screen, so that the colours at the
// edges can be compared exactly. The state of one option is varied while its value stays the same,
// so every difference seen comes from the state or from the bold setting.
TEST(OptionGridWindows, ValueCellsShowTheStateInTwoBarsAndModifiedOptionsBoldByTheSetting) {
    GridWorld w;
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    panel->optionModel()->addOptions({w.idle, w.boost});
    AbstractVynItemGrid* grid = panel->grid();
    auto* renderer = dynamic_cast<OptionCellRenderer*>(grid->defaultRenderer());
    ASSERT_NE(renderer, nullptr);
    const auto colourOf = [](int code) {
        // The settings pack a colour with red in the highest byte, then green, then blue; the
        // lowest byte is dropped. 0xff800040, for example, gives red 255, green 128 and blue 0.
        const uint32_t rgba = appSettings().user.stateColour(code);
        return wxColour(uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8));
    };
    const wxRect cell(0, 0, 120, 20);
    struct Drawn {
        // The value -1 means not drawn yet, so it can't be taken for plain (0) or bold (1).
        int bold = -1;
        wxColour left, right, background;
    };
    // Draws one cell of 120 x 20 and samples it at half height, 1 pixel in from the left edge and
    // at x = 118 near the right one, where the bars are expected. The inner block ends the device
    // context before the bitmap is converted, because a bitmap should not be read while it is
    // still selected into a context.
    const auto draw = [&](int row, int column) {
        wxBitmap bitmap(cell.width, cell.height, 24);
        Drawn out;
        {
            wxMemoryDC dc(bitmap);
            vorn::gui::wx::GridCellRenderInfo info(grid, &dc, cell, row, column, 0);
            renderer->render(info);
            out.bold = info.bold;
            out.background = info.backgroundColour;
        }
        const wxImage image = bitmap.ConvertToImage();
        const auto at = [&](int x) { return wxColour(image.GetRed(x, 10), image.GetGreen(x, 10), image.GetBlue(x, 10)); };
        out.left = at(1);
        out.right = at(cell.width - 2);
        return out;
    };
    // The setting belongs to the whole program and not to this test, so its value is kept here and
    // put back after the loop.
    const bool boldBefore = appSettings().user.displayModifiedBold;
    // State 0 is the only one here that stays plain with the setting on. State 2 comes twice: with
    // the setting off it loses the bold text but keeps its bars. State 9 has no colour of its own
    // in this table; it is drawn with the colour of code 0 and is bold all the same.
    const struct {
        int state;
        int colourCode;
        bool bold;
        bool boldSetting;
    } cases[] = {
        {0, 0, false, true}, {2, 2, true, true}, {2, 2, false, false},
        {9, 0, true, true},  {7, 7, true, true}, {5, 5, true, true},
    };
    for (const auto& c : cases) {
        appSettings().user.displayModifiedBold = c.boldSetting;
        // Writes the same raw 1 in every round, so only the state changes from case to case.
        w.idle->setRaw(vorncom::Var(uint8_t(1)), vorncom::SiteIndex::empty(), c.state, &w.ecu);
        const Drawn value = draw(0, 1);
        EXPECT_EQ(value.left, colourOf(c.colourCode)) << c.state;
        EXPECT_EQ(value.right, colourOf(c.colourCode)) << c.state;
        EXPECT_EQ(value.bold, c.bold ? 1 : 0) << c.state << (c.boldSetting ? "" : " with the setting off");
        // The name beside it: no bars, plain.
        const Drawn name = draw(0, 0);
        EXPECT_EQ(name.left, name.background) << c.state;
        EXPECT_EQ(name.bold, 0);
    }
    appSettings().user.displayModifiedBold = boldBefore;
    // Guards the comparisons above: if the colour of state 2 were equal to the background, a cell
    // without bars would have passed as well.
    ASSERT_NE(colourOf(2), draw(0, 0).background) << "the changed colour shows against the background";

    // Only the Value cell is wider, and its editor leaves both bars free.
    wxBitmap scratch(cell.width, cell.height, 24);
    wxMemoryDC dc(scratch);
    vorn::gui::wx::BasicGridCellRenderer plain;
    for (int column : {0, 1, 2}) {
        vorn::gui::wx::GridCellRenderInfo info(grid, &dc, cell, 0, column, 0);
        renderer->prepare(info);
        // A copy of the prepared info, so that the plain renderer measures the same cell and
        // whatever one measurement changes in its info can't affect the other.
        vorn::gui::wx::GridCellRenderInfo same = info;
        EXPECT_EQ(renderer->preferredWidth(info), plain.preferredWidth(same) + (column == 1 ? 8 : 0)) << column;
        // Each bar takes 4 pixels. For the value column that makes the preferred width 8 larger
        // and leaves a content area that starts at 4 and is 120 - 4 - 4 = 112 wide; the name
        // column and column 2 keep the full cell.
        EXPECT_EQ(renderer->contentRect(info), column == 1 ? wxRect(4, 0, 112, 20) : cell) << column;
    }
}

TEST(ChannelGridWindow, LayoutKeepsEntriesAndUpgradesTheOldTitleOnce) {
    GridWorld w;
    auto* panel = w.add(new ParameterGridPanel(w.page));
    // A layout with values at and beyond the edges: decimal places outside the range, a name the
    // definition does not have, a column stretch of 0 and no mark for the title upgrade.
    const String xml(
        L"<view><objects><entry name=\"RPM\" rate=\"2\" dp=\"12\"/><entry name=\"Gone\" dp=\"-5\"/></objects>"
        L"<column_stretch><col id=\"1\" v=\"0\"/><col id=\"0\" v=\"4.0\"/></column_stretch><locked>1</locked></view>");
    {
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(xml);
        // The scope ties the session to the reader for as long as the panel reads. It is opened
        // before serialize(), and like the element it ends with the block.
        vorn::SessionArchiveScope scope(reader, w.session.get());
        vorn::ArchiveElement root(reader, L"view");
        panel->setTitle(String(L"Parameters"));
        panel->serialize(reader);
    }
    EXPECT_EQ(panel->title(), String(L"Channels")) << "an old layout's title";
    // The upgrade has been used up by this one load. From now on "Parameters" counts as a title
    // the user has chosen.
    EXPECT_FALSE(panel->needsNameUpgrade());
    EXPECT_TRUE(panel->grid()->isLocked());
    // Decimal places are held to a range on loading: 12 becomes 8, and -5 becomes -1.
    EXPECT_EQ(panel->parameterModel()->entry(0)->decimalPlaces, 8);
    EXPECT_EQ(panel->parameterModel()->entry(1)->decimalPlaces, -1);
    // "Gone" has no channel in the definition, yet its entry stays in the list, so that loading a
    // layout over another definition does not lose rows.
    EXPECT_EQ(names(panel->grid()), (std::vector<String>{String(L"RPM"), String(L"Gone")}));
    EXPECT_DOUBLE_EQ(panel->grid()->columnStretch(kItemColumnValue), 1.8) << "a saved 0 keeps the default";
    EXPECT_DOUBLE_EQ(panel->grid()->columnStretch(kItemColumnName), 4.0);

    // Saved and read again: the title stays as the user has it.
    panel->setTitle(String(L"Parameters"));
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        panel->serialize(writer);
    }
    String saved;
    writer.toString(saved, false);
    // This mark is what tells the next load that the title has been dealt with. The second panel
    // below reads it and keeps "Parameters", whereas the first layout, which had no mark, had its
    // title changed to "Channels".
    EXPECT_NE(saved.Find(L"need_name_upgrade"), wxNOT_FOUND);
    EXPECT_EQ(saved.Find(L"value_bars"), wxNOT_FOUND) << "a property at its default is not written";
    auto* again = w.add(new ParameterGridPanel(w.page));
    again->setTitle(String(L"Parameters"));
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(saved);
    vorn::SessionArchiveScope scope(reader, w.session.get());
    vorn::ArchiveElement root(reader, L"view");
    again->serialize(reader);
    EXPECT_EQ(again->title(), String(L"Parameters"));

    // The view's own properties go with the layout.
    again->parameterGrid()->setValueBars(false);
    again->parameterModel()->setExpandableMinMax(true);
    vorn::ArchiveXml second(vorn::Archive::Save);
    {
        vorn::ArchiveElement view(second, L"view");
        again->serialize(second);
    }
    String withProperties;
    second.toString(withProperties, false);
    EXPECT_NE(withProperties.Find(L"value_bars"), wxNOT_FOUND);
    auto* third = w.add(new ParameterGridPanel(w.page));
    vorn::ArchiveXml thirdReader(vorn::Archive::Load);
    thirdReader.fromString(withProperties);
    vorn::SessionArchiveScope thirdScope(thirdReader, w.session.get());
    vorn::ArchiveElement thirdRoot(thirdReader, L"view");
    third->serialize(thirdReader);
    EXPECT_FALSE(third->parameterGrid()->valueBars());
    EXPECT_TRUE(third->parameterModel()->isExpandableMinMax());
    // This one was not changed before saving and comes back switched on.
    EXPECT_TRUE(third->parameterGrid()->minMaxTicks());
}

// ---- end to end over the simulated ECU ---------------------------------------------------------------------------

namespace fx = vorncom::simfixture;

// Runs the whole way from the simulated ECU to the cell. The nested blocks fix the order of
// teardown: windows first, then frame and session, then the connection, then the simulator, and
// the definition last because all of them work with it.
TEST(ChannelGridEndToEnd, ShowsTheSimulatorsLiveValuesAndSubscribesOncePerShowing) {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    {
        fx::SimEcu sim(definition);
        ASSERT_EQ(sim.open(), 0u);
        vorncom::Ecu& ecu = sim.ecu();
        vorncom::CommsApi& api = sim.api();
        {
            Session session(&ecu, nullptr, Session::kPrivate);
            vorn::testing_support::TestFrame frame{"channels end to end", wxSize(500, 300)};
            auto* panel = new ParameterGridPanel(frame.frame);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            frame.frame->SetSizer(sizer);
            frame.frame->Layout();
            panel->setSession(&session);
            vorncom::Parameter* mapValue = definition->findChannelByName(String(L"Map Value"));
            vorncom::Parameter* runTime = definition->findChannelByName(String(L"Run Time"));
            ASSERT_NE(mapValue, nullptr);
            panel->addChannels({mapValue, runTime});
            // Row 1 is "Run Time", set to rate 0, which is checked further down once data has been
            // coming in.
            panel->parameterModel()->setRowRate(1, 0);
            AbstractVynItemGrid* grid = panel->grid();
            // The expected value is built from the simulator's two pattern bytes for that address,
            // through the channel's own conversions, and then formatted by the entry itself. The
            // texts can therefore be compared as they are, with no rounding rule repeated in the
            // test.
            vorncom::Var expected = mapValue->realFromRaw(
                mapValue->fromEcuRaw(vorncom::EcuRaw::fromBytes(std::vector<uint8_t>{fx::patternByte(fx::kMapValue),
                                                                                     fx::patternByte(fx::kMapValue + 1)}
                                                                    .data(),
                                                                2)),
                vorncom::SiteIndex::empty(), &ecu);
            const String expectedText = panel->parameterModel()->entry(0)->format(expected, &ecu);
            ASSERT_TRUE(runLoopUntil([&] { return cellOf(grid, 0, kItemColumnValue) == expectedText; }, 10s))
                << "heard: " << cellOf(grid, 0, kItemColumnValue) << " expected " << expectedText;
            EXPECT_EQ(panel->parameterModel()->entry(1)->rate, 0);
            saveScreenshot(grid, "channel-grid-live.png");

            const int listening = api.listeners().nodeCount();
            EXPECT_EQ(listening, 2);
            // Hiding has to drop both listeners at once, with no event loop in between. The second
            // Show(true) in a row must not subscribe again, which the count of subscriptions after
            // the loop brings to light: 1 at the start plus 2 rounds makes 3.
            for (int round = 0; round < 2; ++round) {
                panel->Show(false);
                EXPECT_EQ(api.listeners().nodeCount(), 0) << "a hidden view listens to nothing";
                panel->Show(true);
                panel->Show(true);
                EXPECT_EQ(api.listeners().nodeCount(), listening);
            }
            EXPECT_EQ(panel->parameterModel()->entry(0)->subscriptions, 3) << "once at the start, once per showing";

            // A value the ECU changes reaches the grid.
            const uint8_t bytes[] = {0x12, 0x34};
            // Changes the memory of the simulated ECU and not the grid, so the new text can appear
            // only if the channel is still being read after the two rounds of hiding and showing.
            sim.queueWrite(fx::kMapValue, bytes, 2);
            const vorncom::Var changed = mapValue->realFromRaw(
                mapValue->fromEcuRaw(vorncom::EcuRaw::fromBytes(bytes, 2)), vorncom::SiteIndex::empty(), &ecu);
            const String changedText = panel->parameterModel()->entry(0)->format(changed, &ecu);
            ASSERT_TRUE(runLoopUntil([&] { return cellOf(grid, 0, kItemColumnValue) == changedText; }, 10s));
            // The panel goes while the session it was given still exists. Disconnecting follows
            // once the block has ended and the frame and the session are gone too.
            frame.frame->DestroyChildren();
        }
        api.disconnect(true);
    }
}

namespace {

// The property of a model by its label, at any depth.
vorn::Property* propertyLabelled(vorn::PropertyModel& model, const String& label,
                                 const ModelIndex& parent = ModelIndex()) {
    // Searches depth first and gives back the first match, or null if there is none. A category is
    // never the result, even if its label matches, but its children are searched; starting with an
    // empty index means starting at the root.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const ModelIndex index = model.index(r, 0, parent);
        vorn::Property* p = model.propertyAt(index);
        if (p && !p->isCategory() && p->label() == label) return p;
        if (vorn::Property* inner = propertyLabelled(model, label, index)) return inner;
    }
    return nullptr;
}

}  // namespace

// Rates chosen in the grid pace the reads the simulated ECU serves: the
// channel at rate 0 is asked for many times as often as the one at rate 5
// (the engine's 10 ms doubled five times), and swapping the rates from the
// grid swaps the paces; over single reads and over the ECU's stream table.
TEST(ChannelGridEndToEnd, RatesChosenInTheGridPaceTheReadsTheEcuServes) {
    // The whole scenario runs once with the definition for single reads and once with the one for
    // stream reads. A fresh definition, simulator and window are made for each pass, so no rate or
    // queue carries over; the trace names the pass in a failure message.
    for (const bool withStream : {false, true}) {
        SCOPED_TRACE(withStream ? "stream reads" : "single reads");
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition(withStream);
        fx::SimEcu sim(definition);
        ASSERT_EQ(sim.open(), 0u);
        vorncom::EcuSimulation* ecuSide = sim.simulation();
        ASSERT_NE(ecuSide, nullptr);
        {
            Session session(&sim.ecu(), nullptr, Session::kPrivate);
            vorn::testing_support::TestFrame frame{"channel rates end to end", wxSize(500, 300)};
            auto* panel = new ParameterGridPanel(frame.frame);
            auto* sizer = new wxBoxSizer(wxVERTICAL);
            sizer->Add(panel, 1, wxEXPAND);
            frame.frame->SetSizer(sizer);
            frame.frame->Layout();
            panel->setSession(&session);
            vorncom::Parameter* mapValue = definition->findChannelByName(String(L"Map Value"));
            vorncom::Parameter* runTime = definition->findChannelByName(String(L"Run Time"));
            ASSERT_NE(mapValue, nullptr);
            ASSERT_NE(runTime, nullptr);
            panel->addChannels({mapValue, runTime});
            AbstractVynItemGrid* grid = panel->grid();
            ASSERT_TRUE(runLoopUntil([&] { return !cellOf(grid, 0, kItemColumnValue).empty(); }, 10s));

            // The reads served at each channel's address while the rates
            // stand: at least six of the slower one. The engine's queue of
            // polled reads still holds up to 16 picked at the old rates, and
            // they go out first: the pace is counted only once more reads
            // than that have been served since the change (a stream read
            // counts under both channels).
            struct Paces {
                vorncom::SimServedReads map, run;
            };
            constexpr uint64_t kQueuedReads = 16;
            auto servedSinceRecording = [&] {
                return ecuSide->servedReads(fx::kMapValue).count + ecuSide->servedReads(fx::kRunTime).count;
            };
            auto measure = [&] {
                ecuSide->recordServedReads(true);
                // More than 32 reads, twice the queue's 16, have to go by before the measuring
                // starts. Reads chosen at the old rates would otherwise be counted as if they
                // belonged to the new ones.
                EXPECT_TRUE(runLoopUntil([&] { return servedSinceRecording() > 2 * kQueuedReads; }, 15s))
                    << "the reads picked before the change are served";
                // Starts the stretch that counts, now that the old reads have gone out. It ends
                // when both channels have been served six times, or after 15 seconds; the checks
                // on the counts then catch a channel that fell short.
                ecuSide->recordServedReads(true);
                runLoopUntil(
                    [&] {
                        return ecuSide->servedReads(fx::kMapValue).count >= 6 &&
                               ecuSide->servedReads(fx::kRunTime).count >= 6;
                    },
                    15s);
                // The results are copied before recording is switched off, so both channels are
                // taken from the same stretch of time.
                Paces paces{ecuSide->servedReads(fx::kMapValue), ecuSide->servedReads(fx::kRunTime)};
                ecuSide->recordServedReads(false);
                return paces;
            };
            // The rate doubles the 10 ms five times: 10 x 32 = 320 ms. The test asks for only 240
            // ms, three quarters of that.
            constexpr auto kSlowest = std::chrono::milliseconds(240);  // 320 ms, less the clock's slack

            // "Map Value" at 0 through the menu entry's operation, "Run Time"
            // at 5 through the "Update Rate" property.
            grid->selectItemRows({0});
            panel->chooseRateFromMenu(0);
            grid->selectItemRows({1});
            {
                // A model filled by the panel just as a properties view would get it. The value
                // goes in as text, and the two checks that follow show that it reached the
                // selected row 1 and left row 0 alone.
                vorn::PropertyModel properties;
                panel->defineProperties(properties);
                vorn::Property* rate = propertyLabelled(properties, String(L"Update Rate"));
                ASSERT_NE(rate, nullptr);
                rate->setValue(String(L"5"));
            }
            ASSERT_EQ(panel->parameterModel()->entry(0)->rate, 0);
            ASSERT_EQ(panel->parameterModel()->entry(1)->rate, 5);
            const Paces first = measure();
            ASSERT_GE(first.run.count, 6u);
            EXPECT_GE(first.run.meanInterval(), kSlowest);
            // By the rates the faster channel could be read up to 32 times as often. Asking for
            // only four times as often leaves room for a busy machine and for the time the reads
            // themselves take.
            EXPECT_GE(first.map.count, 4 * first.run.count);
            EXPECT_LT(first.map.meanInterval() * 4, first.run.meanInterval());

            // One choice for both rows, then "Run Time" alone back to 0.
            grid->selectItemRows({0, 1});
            // Sets both rows to 5, and then only "Run Time" goes back to 0. The roles are now
            // swapped against the first measurement, so a difference that came from the channels
            // rather than from their rates would fail below.
            panel->chooseRateFromMenu(5);
            grid->selectItemRows({1});
            panel->chooseRateFromMenu(0);
            const Paces swapped = measure();
            ASSERT_GE(swapped.map.count, 6u);
            EXPECT_GE(swapped.map.meanInterval(), kSlowest);
            EXPECT_GE(swapped.run.count, 4 * swapped.map.count);
            EXPECT_LT(swapped.run.meanInterval() * 4, swapped.map.meanInterval());
            if (withStream) {
                auto* engine = dynamic_cast<vorncom::comms::VornComms*>(sim.api().engine());
                ASSERT_NE(engine, nullptr);
                vorncom::comms::DataListenerHandler* handler = engine->listenerHandler();
                ASSERT_NE(handler, nullptr);
                // One entry for each of the two channels. Without this check the pass could
                // succeed on single reads alone and say nothing about the stream.
                EXPECT_EQ(handler->streamEntries().size(), 2u) << "both came through the stream";
            }
            frame.frame->DestroyChildren();
        }
        sim.api().disconnect(true);
    }
}

TEST(FunctionDialogWindow, RemembersItsChoicesAndHandsTheTextOn) {
    vorn::testing_support::TestFrame frame{"function dialog", wxSize(400, 300)};
    // The remembered choices are shared by all dialogs and handed out by reference, so the test
    // sets them itself at the start and puts the same values back at the end. Neither an earlier
    // nor a later test then depends on the order of running.
    FunctionDialog::rememberedApplyToSelection() = true;
    FunctionDialog::rememberedAdvancedView() = false;
    std::vector<std::pair<String, bool>> applied;
    {
        auto* dialog = new FunctionDialog(frame.frame, String(L"Fuel: Apply Function"));
        EXPECT_TRUE(dialog->applySelectionCheck()->GetValue()) << "checked at first";
        EXPECT_FALSE(dialog->isAdvanced());
        EXPECT_EQ(dialog->codeEditor(), nullptr) << "the advanced panel is built on first use";
        // Records each request with its text and its choice of selection, so the test can tell
        // what the dialog hands on without any grid behind it.
        vorn::SignalConnection c =
            dialog->applyRequested.connect([&](const String& text, bool selection) { applied.emplace_back(text, selection); });
        dialog->setScript(String(L"v * 2"));
        dialog->applySelectionCheck()->SetValue(false);
        // Applying does two things, both checked below: it sends the text with the state of the
        // check box, and it stores that state for the next dialog.
        dialog->apply();
        ASSERT_EQ(applied.size(), 1u);
        EXPECT_EQ(applied[0].first, String(L"v * 2"));
        EXPECT_FALSE(applied[0].second);
        EXPECT_FALSE(FunctionDialog::rememberedApplyToSelection());

        dialog->setAdvanced(true);
        ASSERT_NE(dialog->codeEditor(), nullptr);
        EXPECT_EQ(String(dialog->codeEditor()->GetText()), String(L"v * 2")) << "the text goes along";
        ASSERT_EQ(dialog->variables()->count(), 16);
        int first = 0;
        int second = 0;
        dialog->splitter()->getSashPosition(&first, &second);
        EXPECT_EQ(first, dialog->FromDIP(220)) << "the variables pane keeps its width from the start";
        EXPECT_EQ(second, -1);
        dialog->codeEditor()->SetText(wxT("result = "));
        // "result = " is 9 characters long, so the caret stands at its end. Row 2 puts in "v",
        // which moves it to 10.
        dialog->codeEditor()->GotoPos(9);
        dialog->activateVariable(2);
        EXPECT_EQ(dialog->scriptText(), String(L"result = v"));
        EXPECT_EQ(dialog->codeEditor()->GetCurrentPos(), 10) << "the caret goes after the name";
        // Back to 9, in front of the "v" just inserted. Row 5 puts in the 6 characters of
        // "xcount", which gives "result = xcountv" with the caret at 15; appending would have
        // given "result = vxcount".
        dialog->codeEditor()->GotoPos(9);
        dialog->activateVariable(5);
        EXPECT_EQ(dialog->scriptText(), String(L"result = xcountv")) << "at the caret, not at the end";
        EXPECT_EQ(dialog->codeEditor()->GetCurrentPos(), 15);
        // There are 16 rows, 0 to 15, so 16 and -1 are the nearest values outside on either side.
        dialog->activateVariable(16);
        dialog->activateVariable(-1);
        EXPECT_EQ(dialog->scriptText(), String(L"result = xcountv")) << "outside the rows: nothing";
        dialog->codeEditor()->SetText(wxT("result = v"));
        // Going back to the simple view has to carry the edited text into the plain field, just as
        // the way to the advanced view carried it into the code editor.
        dialog->setAdvanced(false);
        EXPECT_EQ(String(dialog->edit()->GetValue()), String(L"result = v"));
        dialog->setAdvanced(true);
        dialog->Show();
        // OK applies once more, with the text of the view in use, and remembers which view that
        // was. The next dialog opens in the same view because of it.
        dialog->onOk();
        EXPECT_EQ(applied.back().first, String(L"result = v"));
        EXPECT_TRUE(FunctionDialog::rememberedAdvancedView());
        dialog->Destroy();
    }
    auto* second = new FunctionDialog(frame.frame, String(L"again"));
    EXPECT_TRUE(second->isAdvanced()) << "the advanced view was in use at the last OK";
    EXPECT_TRUE(second->advancedCheck()->GetValue());
    // Still off from the first dialog, where the box was cleared before applying.
    EXPECT_FALSE(second->applySelectionCheck()->GetValue());
    second->Show();
    second->onCancel();
    EXPECT_TRUE(FunctionDialog::rememberedAdvancedView()) << "Cancel leaves the memory";
    second->Destroy();
    FunctionDialog::rememberedApplyToSelection() = true;
    FunctionDialog::rememberedAdvancedView() = false;
}

TEST(ItemGridWindow, FontSortAndSelectionPropertiesReachTheGrid) {
    GridWorld w;
    auto* chosen = w.add(new OptionSelectGridPanel(w.page));
    chosen->optionModel()->addOptions({w.idle, w.boost, w.launch});
    AbstractVynItemGrid* grid = chosen->grid();
    std::shared_ptr<vorn::PropertyModel> properties = chosen->propertyModel();
    EXPECT_EQ(properties->findProperty(String("sort_mode")), nullptr) << "only a live-sorting list has it";

    // A size asked for shows while the automatic size is off.
    grid->setAutoFontSize(vorn::YesNoDefaultNo);
    // The automatic size was switched off just above; while it is on, the shown size comes from
    // the automatic and not from this property.
    vorn::Property* size = properties->findProperty(String("font_size2"));
    ASSERT_NE(size, nullptr);
    size->setValue(String("13"));
    EXPECT_DOUBLE_EQ(grid->shownFontSize(), 13.0);
    EXPECT_DOUBLE_EQ(grid->fontSize(), 13.0);
    // Out of range on purpose: 40 is cut to 24, and that 24 becomes the size asked for, to which
    // the list returns further down.
    properties->findProperty(String("font_size2"))->setValue(String("40"));
    EXPECT_DOUBLE_EQ(grid->fontSize(), 24.0) << "held to 7 .. 24";

    // The automatic size stays within the limits, whatever the width says.
    properties->findProperty(String("min_font_size"))->setValue(String("11"));
    // With the lower and upper limit both at 11, the automatic has only one size left, so the
    // result does not depend on the width of the window.
    properties->findProperty(String("max_font_size"))->setValue(String("11"));
    grid->setAutoFontSize(vorn::YesNoDefaultYes);
    EXPECT_TRUE(grid->isAutoFontSizeActive());
    EXPECT_DOUBLE_EQ(grid->shownFontSize(), 11.0);
    grid->setMaxFontSize(24.0);
    grid->setMinFontSize(7.0);
    const double roomy = grid->shownFontSize();
    chosen->GetParent()->SetSize(wxSize(160, 300));
    chosen->SetSize(wxSize(140, 300));
    grid->SetSize(wxSize(140, 300));
    // Called directly, so that the new size does not depend on when the size events arrive. The
    // check allows an equal size as well, since the wide list may already have been at a limit.
    grid->applyAutoFontSize();
    EXPECT_LE(grid->shownFontSize(), roomy) << "a narrow list takes a smaller font";
    // Off again: the size asked for comes back.
    grid->setAutoFontSize(vorn::YesNoDefaultNo);
    EXPECT_DOUBLE_EQ(grid->shownFontSize(), 24.0);

    // The selection as text, and back.
    grid->selectItemRows({1});
    vorn::Property* selected = properties->findProperty(String("selected"));
    ASSERT_NE(selected, nullptr);
    // The text is taken from the property and later handed back to it, so the test holds whatever
    // the format looks like. All it needs is that the text is not empty and restores row 1 after
    // the selection has been cleared.
    const String text = selected->valueText();
    EXPECT_FALSE(text.IsEmpty());
    grid->clearSelection();
    EXPECT_TRUE(grid->selectedItemRows().empty());
    selected->setValue(text);
    EXPECT_EQ(grid->selectedItemRows(), std::vector<int>{1});
    selected->setValue(String("not a selection"));
    EXPECT_EQ(grid->selectedItemRows(), std::vector<int>{1}) << "unreadable text changes nothing";

    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"OptionsGridPanel"), w.page);
    auto* full = w.add(dynamic_cast<OptionsFullGridPanel*>(made));
    vorn::Property* sort = full->propertyModel()->findProperty(String("sort_mode"));
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->label(), String("Alpha Sort"));
    // Reads the wording for ascending from the property while the list is still in its initial
    // order, instead of spelling it out, and uses it below to switch back.
    const String ascending = sort->valueText();
    full->sortCommand(vorn::SortNone);
    EXPECT_EQ(full->grid()->sortMode(), vorn::SortNone);
    EXPECT_NE(sort->valueText(), ascending);
    sort->setValue(ascending);
    EXPECT_EQ(full->grid()->sortMode(), vorn::SortAscending);
}

TEST(ItemGridWindow, AbsoluteChangeAsksOverTheLargestRangeAddsInOneStepAndRemembers) {
    GridWorld w;
    vorn::CommandHistory history;
    // The Ecu keeps a plain pointer to the history, which is declared after the world and so is
    // destroyed before it. The handler is therefore cleared at the end of the test.
    w.ecu.setUndoHandler(&history);
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    panel->optionModel()->addOptions({w.idle, w.boost, w.launch});
    const auto real = [&](vorncom::MetaObject* o) {
        vorncom::Var value;
        o->getReal(value, vorncom::SiteIndex::empty(), nullptr, &w.ecu);
        return value.toDouble();
    };
    const double idle = real(w.idle);
    const double boost = real(w.boost);
    const double launch = real(w.launch);
    // The last accepted amount is shared by all lists. It is set to 0 here, so the first request
    // has a known starting value, and again at the end for the tests that follow.
    VynItemGridPanel::rememberedAbsoluteChange() = 0.0;

    std::vector<ValueEntryRequest> asked;
    double answer = 3.0;
    bool accept = true;
    // Stands in for the entry dialog: it records the request, writes the answer and reports OK or
    // Cancel. It captures local variables by reference, so it has to be taken out again before the
    // test returns.
    setValueEntryDialog([&](wxWindow*, const ValueEntryRequest& request, double& value) {
        asked.push_back(request);
        value = answer;
        return accept;
    });
    panel->grid()->selectItemRows({0, 1, 2});
    panel->absoluteChangeCommand();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, String("Absolute Change"));
    EXPECT_EQ(asked[0].prompt, String("Enter a value to change the selected value(s) by:"));
    EXPECT_GT(asked[0].maximum, 0.0);
    // The range is symmetrical, so the same amount can be taken away as can be added.
    EXPECT_DOUBLE_EQ(asked[0].minimum, -asked[0].maximum);
    EXPECT_DOUBLE_EQ(asked[0].value, 0.0);
    EXPECT_DOUBLE_EQ(real(w.idle), idle + 3.0);
    EXPECT_DOUBLE_EQ(real(w.boost), boost + 3.0);
    EXPECT_DOUBLE_EQ(real(w.launch), launch) << "read-only";

    // One undo step takes both back.
    history.undo();
    // A single undo() has to bring both options back; had each been its own step, one of them
    // would still be 3 too high.
    EXPECT_DOUBLE_EQ(real(w.idle), idle);
    EXPECT_DOUBLE_EQ(real(w.boost), boost);

    // The next time starts at the accepted value; Cancel changes nothing.
    accept = false;
    answer = 9.0;
    panel->absoluteChangeCommand();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_DOUBLE_EQ(asked[1].value, 3.0);
    EXPECT_DOUBLE_EQ(real(w.idle), idle);
    EXPECT_DOUBLE_EQ(VynItemGridPanel::rememberedAbsoluteChange(), 3.0);

    // Nothing writable selected: nothing is asked.
    panel->grid()->selectItemRows({2});
    // Item row 2 is the read-only "Launch" on its own. The number of requests stays at 2, so the
    // command ends before asking.
    panel->absoluteChangeCommand();
    EXPECT_EQ(asked.size(), 2u);
    setValueEntryDialog(nullptr);
    VynItemGridPanel::rememberedAbsoluteChange() = 0.0;
    w.ecu.setUndoHandler(nullptr);
}

TEST(ItemGridWindow, TheCaptionLockButtonShowsAndSetsTheLock) {
    GridWorld w;
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    vorn::DockButton* button = panel->lockButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), String("Lock / Unlock the list"));
    EXPECT_FALSE(button->isChecked());
    // Goes through the grid and not through the button, which shows that the button follows the
    // lock wherever it is set from. toggleLock() then covers the other direction.
    panel->grid()->setLocked(true);
    EXPECT_TRUE(button->isChecked());
    panel->toggleLock();
    EXPECT_FALSE(button->isChecked());
    EXPECT_FALSE(panel->grid()->isLocked());
}

TEST(ItemGridWindow, TheNameColumnPicksObjectsInPlaceWhileRowsMayBeAdded) {
    GridWorld w;
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    panel->optionModel()->addOptions({w.idle});
    AbstractVynItemGrid* grid = panel->grid();
    const int name = grid->itemModel()->columnOfId(kItemColumnName);
    // Tries to start the name editor on an item row and gives back the editor, or null if none
    // came up within a second. In the cases where null is expected, that second is always waited
    // out.
    const auto open = [&](int itemRow) {
        const int row = grid->gridRowOfItemRow(itemRow);
        grid->setSelection(vorn::ModelSelection(grid->index(row, name)));
        grid->beginEdit(row, name, 0);
        runLoopUntil([&] { return grid->editor() != nullptr; }, 1s);
        return grid->editor();
    };
    EXPECT_EQ(open(0), nullptr) << "no picker without the program's selector";

    // From here to the end of the test the lists have a selector to put into the cell. Before this
    // line the same call to open(0) gave no editor.
    tables_gui_test::ScopedSelector installed;
    wxWindow* editor = open(0);
    ASSERT_NE(editor, nullptr);
    auto* picker = dynamic_cast<tables_gui_test::ChoiceSelector*>(grid->namePicker());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->window(), editor);
    EXPECT_EQ(picker->currentObject(), w.idle) << "it shows the row's object";
    // Choosing in an existing row replaces its object instead of adding one: the list still has
    // one row, now "boost control".
    picker->pick(String(L"boost control"));
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() == nullptr; }, 30s)) << "a choice ends the edit";
    EXPECT_EQ(names(grid), (std::vector<String>{String(L"boost control")}));

    // Several objects from the insertion row on are appended.
    ASSERT_NE(open(1), nullptr);
    ASSERT_NE(grid->namePicker(), nullptr);
    // Item row 1 is the insertion row, as the list holds one object. Both picked options are added
    // from there, in the order in which they were picked.
    static_cast<tables_gui_test::ChoiceSelector*>(grid->namePicker())->pickSeveral({w.idle, w.launch});
    ASSERT_TRUE(runLoopUntil([&] { return grid->editor() == nullptr; }, 30s));
    EXPECT_EQ(names(grid), (std::vector<String>{String(L"boost control"), String(L"Idle Control"), String(L"Launch")}));

    // Locked, the names stay as they are.
    grid->setLocked(true);
    EXPECT_EQ(open(0), nullptr);
}

TEST(ItemGridWindow, AListMadeBeforeItsDefinitionWasLoadedPicksNamesOnceItIs) {
    GridWorld w;
    tables_gui_test::ScopedSelector installed;
    // Takes the definition away before the two lists are made and puts it back afterwards, so they
    // are created with nothing to choose from and have to find the definition later by themselves.
    w.ecu.setVyn(nullptr, false);
    auto* channels = w.add(new ParameterGridPanel(w.page));
    auto* options = w.add(new OptionSelectGridPanel(w.page));
    w.ecu.setVyn(w.definition.get(), false);
    for (AbstractVynItemGrid* grid : {channels->grid(), options->grid()}) {
        const int name = grid->itemModel()->columnOfId(kItemColumnName);
        // Both lists are empty, so item row 0 is the insertion row.
        const int row = grid->gridRowOfItemRow(0);
        grid->setSelection(vorn::ModelSelection(grid->index(row, name)));
        grid->beginEdit(row, name, 0);
        ASSERT_TRUE(runLoopUntil([&] { return grid->editor() != nullptr; }, 30s)) << "the Name editor starts";
        EXPECT_NE(grid->namePicker(), nullptr);
        EXPECT_NE(grid->sourceList(), nullptr);
        grid->closeEditor(false);
    }
}

TEST(ItemGridWindow, ResetToDefaultsRestoresTheSelectedObjectsThatHaveDefaultsInOneStep) {
    GridWorld w;
    vorn::CommandHistory history;
    w.ecu.setUndoHandler(&history);
    auto* panel = w.add(new OptionSelectGridPanel(w.page));
    panel->optionModel()->addOptions({w.idle, w.boost});
    // Only "Idle Control" gets a default. "boost control" stays without one and shows what happens
    // to such objects, both in a mixed selection and alone.
    w.idle->setDefaults({7});
    const auto raw = [&](vorncom::Option* o) { return int(o->getRaw(vorncom::SiteIndex::empty(), nullptr, &w.ecu).toInt()); };
    w.idle->setRaw(vorncom::Var(uint8_t(3)), vorncom::SiteIndex::empty(), 1, &w.ecu);
    w.boost->setRaw(vorncom::Var(uint8_t(5)), vorncom::SiteIndex::empty(), 1, &w.ecu);
    ASSERT_EQ(raw(w.idle), 3);
    panel->grid()->selectItemRows({0, 1});
    vorn::gui::wx::ActionEventArgs args;
    // Goes in by the name of the menu action, so the link from the name to the command is covered
    // along with the command.
    EXPECT_TRUE(panel->onContextAction("actions/context/defaultsReset", false, args));
    EXPECT_EQ(raw(w.idle), 7);
    EXPECT_EQ(raw(w.boost), 5) << "no defaults: left as it is";
    history.undo();
    EXPECT_EQ(raw(w.idle), 3);
    panel->grid()->selectItemRows({1});
    // With nothing to restore the command reports false, but the context action still answers
    // true: true there means that the action was recognised, not that something changed.
    EXPECT_FALSE(panel->resetToDefaultsCommand());
    EXPECT_TRUE(panel->onContextAction("actions/context/defaultsReset", false, args)) << "the hook answers handled";
    w.ecu.setUndoHandler(nullptr);
}

namespace {

// The lists of that kind anywhere under the window.
template <class Panel>
std::vector<Panel*> panelsIn(wxWindow* root) {
    std::vector<Panel*> out;
    // A std::function and not a plain lambda, because it has to call itself. The root is tested as
    // well, and parents come before their children in the result.
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
        if (auto* panel = dynamic_cast<Panel*>(w)) out.push_back(panel);
        for (wxWindow* child : w->GetChildren()) walk(child);
    };
    walk(root);
    return out;
}

// A list docked in a rectangle of the page, so that the rest stays free.
template <class Panel>
Panel* addAt(GridWorld& w, Panel* panel, const wxRect& rect) {
    // Works like GridWorld::add(), except that the list gets a fixed rectangle. The drag tests
    // need to know which part of the page stays empty, so that they can drop there.
    panel->setSession(w.session.get());
    vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(new vorn::DockedWindow(panel, panel->title(), vorn::gui::wx::Icon(), 0));
    w.page->addWindowAt(docked.get(), rect);
    w.frame.frame->Layout();
    runLoopUntil([&] { return panel->IsShownOnScreen(); }, 2s);
    return panel;
}

// The screen point in the middle of an item row's first cell (its lower
// half with below).
wxPoint rowPoint(VynItemGridPanel* panel, int itemRow, bool below = false) {
    AbstractVynItemGrid* g = panel->grid();
    const wxRect cell = g->clientCellRect(g->gridRowOfItemRow(itemRow), 0);
    // A quarter or three quarters of the way down the cell, since the half decides where a drop
    // goes: the upper half puts the rows before this one, the lower half after it. In a cell 20
    // high that is y = 5 or y = 15.
    return g->viewport()->ClientToScreen(cell.GetPosition() + wxPoint(12, below ? cell.height * 3 / 4 : cell.height / 4));
}

// Drags the rows of the list with the system's pointer to the screen point
// and lets go; whether the drag started.
// The title of the frame that followed the pointer over free space goes to
// frameTitle.
bool dragRows(VynItemGridPanel* from, const std::vector<int>& rows, const wxPoint& target,
              String* frameTitle = nullptr) {
    from->grid()->selectItemRows(rows);
    const wxPoint start = rowPoint(from, rows.front());
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    vorn::testing_support::runLoopFor(50ms);
    // Starts the drag through the panel and not by the mouse, so a refusal by the list can be told
    // from a pointer movement that failed to start one. The button goes down only afterwards, for
    // the moves and the drop.
    if (!from->startRowDrag(1, start)) return false;
    sim.MouseDown();
    for (int step = 1; step <= 10; ++step) {
        // Ten steps with the event loop running in between, so that windows along the way see the
        // pointer pass. Multiplying before dividing keeps the whole numbers exact at the end: step
        // 10 lands on the target itself.
        sim.MouseMove(start + (target - start) * step / 10);
        vorn::testing_support::runLoopFor(40ms);
        // A drag frame is not there at every step, so both it and its caption are tested. The
        // title is written anew each time, and the last one seen is what the caller gets.
        if (auto* frame = dynamic_cast<vorn::DragFrame*>(vorn::currentDragFrame()); frame && frameTitle)
            if (frame->caption()) *frameTitle = frame->caption()->title();
    }
    sim.MouseUp();
    // The drop is complete only when no drag handler is left. Returning earlier would let the
    // caller compare the lists before the rows have arrived.
    runLoopUntil([&] { return !vorn::gui::wx::DragEventHandler::instance().handler(); }, 5s);
    return true;
}

}  // namespace

TEST(ItemGridDrag, ChannelRowsCopyToAnotherListMoveInTheirOwnAndMakeAListOnFreeSpace) {
    GridWorld w;
    auto* from = addAt(w, new ParameterGridPanel(w.page), wxRect(0, 0, 280, 240));
    auto* to = addAt(w, new ParameterGridPanel(w.page), wxRect(300, 0, 280, 240));
    from->setTitle(String(L"Engine"));
    from->addChannels({w.rpm, w.load, w.coolant});
    to->addChannels({w.load});
    // Marks the Coolant row with a rate of its own. When the row moves to the top, the 5 has to
    // turn up there, which shows that the entry itself was moved and not made anew from its name.
    from->parameterModel()->setRowRate(2, 5);

    // Onto another list: appended there, the source keeps its rows.
    ASSERT_TRUE(dragRows(from, {0}, rowPoint(to, 0)));
    EXPECT_EQ(names(to->grid()), (std::vector<String>{String(L"Load"), String(L"RPM")}));
    EXPECT_EQ(names(from->grid()), (std::vector<String>{String(L"RPM"), String(L"Load"), String(L"Coolant")}));

    // Within the list: the row moves, with its own settings.
    ASSERT_TRUE(dragRows(from, {2}, rowPoint(from, 0)));
    EXPECT_EQ(names(from->grid()), (std::vector<String>{String(L"Coolant"), String(L"RPM"), String(L"Load")}));
    EXPECT_EQ(from->parameterModel()->entry(0)->rate, 5);
    // Takes Coolant from the top back to the end. Without the lower half of row 2 as target it
    // would land before Load instead of after it.
    ASSERT_TRUE(dragRows(from, {0}, rowPoint(from, 2, true)));
    EXPECT_EQ(names(from->grid()), (std::vector<String>{String(L"RPM"), String(L"Load"), String(L"Coolant")}))
        << "the lower half of the last row drops after it";

    // Onto free space of the page: a new list titled as the source.
    ASSERT_EQ(panelsIn<ParameterGridPanel>(w.page).size(), 2u);
    String frameTitle;
    // The point (700, 450) lies outside both lists, which end at x = 580 and y = 240. Two rows
    // that are not neighbours are dragged, and the new list has to hold just these, in their
    // order.
    ASSERT_TRUE(dragRows(from, {0, 2}, w.page->ClientToScreen(wxPoint(700, 450)), &frameTitle));
    EXPECT_EQ(frameTitle, String(L"Multiple Items"));
    std::vector<ParameterGridPanel*> lists = panelsIn<ParameterGridPanel>(w.page);
    ASSERT_EQ(lists.size(), 3u);
    ParameterGridPanel* made = nullptr;
    // The new list is recognised by being neither of the two known ones, so the test does not
    // depend on where it stands among the page's windows.
    for (ParameterGridPanel* list : lists)
        if (list != from && list != to) made = list;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->title(), String(L"Engine"));
    EXPECT_EQ(names(made->grid()), (std::vector<String>{String(L"RPM"), String(L"Coolant")}));
    EXPECT_EQ(names(from->grid()).size(), 3u);

    // A locked list drags nothing.
    from->grid()->setLocked(true);
    from->grid()->selectItemRows({0});
    EXPECT_FALSE(from->startRowDrag(1, rowPoint(from, 0)));
}

TEST(ItemGridDrag, OptionsDropOnlyOnAnotherSelectionListAndTheFullListMakesOne) {
    GridWorld w;
    wxWindow* made = vorn::ViewRegistry::instance().create(String(L"OptionsGridPanel"), w.page);
    auto* full = addAt(w, dynamic_cast<OptionsFullGridPanel*>(made), wxRect(0, 0, 280, 240));
    ASSERT_NE(full, nullptr);
    auto* chosen = addAt(w, new OptionSelectGridPanel(w.page), wxRect(300, 0, 280, 240));
    chosen->optionModel()->addOptions({w.idle});
    ASSERT_EQ(names(full->grid()).front(), String(L"boost control")) << "sorted A to Z";

    // The numbers are item rows in the order of the definition, not positions on the screen: item
    // row 1 is "boost control", although sorting shows it first. rowPoint() translates in the same
    // way, so the drag starts on the right cell.
    ASSERT_TRUE(dragRows(full, {1}, rowPoint(chosen, 0)));  // "boost control"
    EXPECT_EQ(names(chosen->grid()), (std::vector<String>{String(L"Idle Control"), String(L"boost control")}));
    EXPECT_EQ(chosen->grid()->selectedItemRows(), (std::vector<int>{1})) << "the dropped rows are selected";

    // The drag itself starts, so dragRows() answers true; it is the drop on its own list that has
    // no effect. In a channel list the same gesture would have moved the row.
    ASSERT_TRUE(dragRows(chosen, {0}, rowPoint(chosen, 1, true)));
    EXPECT_EQ(names(chosen->grid()), (std::vector<String>{String(L"Idle Control"), String(L"boost control")}))
        << "a selection list takes no drop of its own rows";
    ASSERT_TRUE(dragRows(chosen, {0}, rowPoint(full, 0)));
    EXPECT_EQ(full->itemModel()->objectRowCount(), 3) << "the full list is the definition's";

    String frameTitle;
    ASSERT_TRUE(dragRows(full, {2}, w.page->ClientToScreen(wxPoint(700, 450)), &frameTitle));  // "Launch"
    EXPECT_EQ(frameTitle, String(L"Launch")) << "one row: its name";
    std::vector<OptionSelectGridPanel*> lists = panelsIn<OptionSelectGridPanel>(w.page);
    ASSERT_EQ(lists.size(), 2u);
    // Two selection lists are on the page now, and the one that is not the known list is the new
    // one.
    OptionSelectGridPanel* fresh = lists[0] == chosen ? lists[1] : lists[0];
    EXPECT_EQ(fresh->title(), String(L"Option Selection List"));
    EXPECT_EQ(names(fresh->grid()), (std::vector<String>{String(L"Launch")}));
}

// Unlike dragRows(), this test never calls startRowDrag(): the press and the movement alone have
// to start the drag, as they do for a user. The row is selected beforehand because the drag starts
// from selected rows.
TEST(ItemGridDrag, PressingOnSelectedRowsAndMovingStartsTheDrag) {
    GridWorld w;
    auto* from = addAt(w, new ParameterGridPanel(w.page), wxRect(0, 0, 280, 240));
    from->addChannels({w.rpm, w.load});
    from->grid()->selectItemRows({0});
    const wxPoint start = rowPoint(from, 0);
    wxUIActionSimulator sim;
    sim.MouseMove(start);
    vorn::testing_support::runLoopFor(50ms);
    sim.MouseDown();
    vorn::testing_support::runLoopFor(50ms);
    for (int step = 1; step <= 6; ++step) {
        // Moves down 6 pixels at a time, 36 in all, with the event loop running in between, so the
        // movement arrives as several events and gets past a small movement made while clicking.
        sim.MouseMove(start + wxPoint(0, 6 * step));
        vorn::testing_support::runLoopFor(30ms);
    }
    // The list itself has to be the registered drag handler, which shows that it was this press
    // that started the drag. After the release both the handler and the list's own flag have to be
    // cleared.
    EXPECT_TRUE(runLoopUntil([&] { return vorn::gui::wx::DragEventHandler::instance().handler() == from; }, 30s));
    EXPECT_TRUE(from->isDraggingRows());
    sim.MouseUp();
    EXPECT_TRUE(runLoopUntil([&] { return !vorn::gui::wx::DragEventHandler::instance().handler(); }, 30s));
    EXPECT_FALSE(from->isDraggingRows());
    EXPECT_EQ(names(from->grid()), (std::vector<String>{String(L"RPM"), String(L"Load")}));
}

TEST(ItemGridWindow, ListsMadeByTheViewCreationFunctionsTakeTheObjectsHandedToThem) {
    GridWorld w;
    vorn::AppView* view = nullptr;
    vorn::DockedViewPtr channels = vorn::createChannelListView(w.session.get(), w.page, String(), &view);
    ASSERT_TRUE(channels);
    // The creation function returns the docked view and hands out the inner view through its last
    // argument. The objects are then passed in through the general interface, without the caller
    // knowing which kind of list it has.
    auto* created = view ? dynamic_cast<vorn::ICreatedView*>(view->viewWindow()) : nullptr;
    ASSERT_NE(created, nullptr);
    created->setChannel(w.rpm);
    // An option offered to a channel list is passed over without stopping the ones after it:
    // Coolant, handed over next, still arrives.
    created->setChannel(w.idle);
    created->setChannel(w.coolant);
    auto* list = dynamic_cast<ParameterGridPanel*>(view->viewWindow());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(names(list->grid()), (std::vector<String>{String(L"RPM"), String(L"Coolant")})) << "channels only";

    vorn::AppView* optionView = nullptr;
    vorn::DockedViewPtr options = vorn::createOptionSelectionListView(w.session.get(), w.page, String(), &optionView);
    ASSERT_TRUE(options);
    auto* createdOptions = dynamic_cast<vorn::ICreatedView*>(optionView->viewWindow());
    ASSERT_NE(createdOptions, nullptr);
    createdOptions->setChannel(w.boost);
    // The opposite case: here the channel is the one left out, and the list keeps only the option.
    createdOptions->setChannel(w.rpm);
    auto* optionList = dynamic_cast<OptionSelectGridPanel*>(optionView->viewWindow());
    ASSERT_NE(optionList, nullptr);
    EXPECT_EQ(names(optionList->grid()), (std::vector<String>{String(L"boost control")})) << "options only";
}
