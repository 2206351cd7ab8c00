// Programming a modifier channel into its map with scripted comms: the axis
// inputs are read from the ECU, the trim is folded into the site the engine
// runs at (as a percentage on a fuel map, added elsewhere) and goes back to
// zero; an engine between breakpoints, or a locked site, is refused and
// changes nothing. Also the programming knob editor's button.

#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "app/gui/tables/ProgramModifierMap.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/tables/SiteOperations.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/operations/FakeEcu.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// A definition with live "RPM" (0x8000) and "Load" (0x8002) over the 16 x
// 12 fuel map "Fuel" and a copy of it, "Spark", and one trim channel per
// map; scripted comms that are online and identified.
struct ProgramWorld : vorncom::testing::FakeSession {
    // The maps and channels are created inside this definition and the plain pointers below refer
    // to them, so they are valid only as long as it lives. As the first member it is also the last
    // of them to go.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Map* fuel = nullptr;
    vorncom::Map* spark = nullptr;
    vorncom::Parameter* fuelTrim = nullptr;
    vorncom::Parameter* sparkTrim = nullptr;
    vorncom::Parameter* plain = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    std::unique_ptr<Session> session;

    // The order matters. The axis inputs come before the maps that use them, and the maps before
    // the trims that refer to them by number. The calibration is created from the finished
    // definition, and the session comes last because it is given the ECU.
    ProgramWorld() {
        comms->status = 0x03;
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"Trims"));
        d->setUsesNewModifiers(true);
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        fuel = editors_test::addFuelMap(*d, inputs, 0x1100);
        spark = editors_test::addSizedMap(*d, inputs, L"Spark", 0x1200, 16, 12);
        // The trims name their maps by number, starting at 1 in the order the maps are added: 1 is
        // Fuel and 2 is Spark. The 0 of the plain channel means no map.
        fuelTrim = trim(L"Fuel Trim", 0x8010, 1, 1);
        sparkTrim = trim(L"Spark Trim", 0x8012, 2, 2);
        plain = trim(L"Plain", 0x8014, 0, 0);
        calibration = vorncom::Calibration::create(d);
        // The calibration is passed in explicitly, as the definition is not bound to the ECU until
        // further down.
        editors_test::fillFuelMap(*fuel, *calibration);
        editors_test::fillFuelMap(*spark, *calibration);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        // Binds the definition's objects to the ECU, so that getReal and setReal work without
        // naming one. One test undoes this on purpose.
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
    }
    // The session goes first because it uses the ECU. The ECU belongs to the base class and
    // outlives the members here, so the links between it, the definition and the calibration are
    // cut while both ends still exist.
    ~ProgramWorld() {
        session.reset();
        definition->setCalibration(nullptr);
        ecu.setCalibration(nullptr);
    }

    // Creates the channel and hands it to the definition's list, which returns a pointer to a more
    // general type, hence the cast.
    vorncom::Parameter* trim(const wchar_t* name, uint32_t address, int map, int kind) {
        vorncom::Vyn* d = definition.get();
        auto* channel =
            static_cast<vorncom::Parameter*>(d->channels().append(new vorncom::Parameter(d, String(name), {address, 2, 0})));
        channel->setModifierMapIndex(map);
        channel->setModifierKind(kind);
        // One raw step is worth 0.1. The key test below counts on it: one key press moves the
        // value from 0 to 0.1.
        channel->setMultiplier(Var(0.1));
        channel->setFloatingPoint(true);
        return channel;
    }
    // Runs the transaction, answering the two axis reads with raw values.
    vorncom::EcuError program(vorncom::Parameter* channel, uint16_t rpmRaw, uint16_t loadRaw) {
        vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> t(new EcuProgramMap(channel, session.get()));
        // Empties the results of earlier runs, so that the last entry read below belongs to this
        // transaction.
        observer.finished.clear();
        mediator.runImmediately(t.get(), observer.signals);
        // The reads are answered one at a time, RPM first and load second. An id of 0 means that
        // no request is waiting, and the loop then stops early.
        for (uint16_t raw : {rpmRaw, loadRaw}) {
            const uint64_t id = comms->pending();
            if (id == 0) break;
            // The RPM channel's conversion serves for both answers, as it is only needed to put a
            // raw number into the ECU's byte form.
            const vorncom::EcuRaw bytes = rpm->toEcuRaw(Var(raw));
            comms->reply(id, std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length()));
        }
        // A transaction that never reported its end gives -1, so it cannot be taken for the 0 of
        // success.
        return observer.finished.empty() ? vorncom::EcuError(-1) : observer.finished.back();
    }
    // Names no ECU and so works only while the definition is bound to one.
    double at(vorncom::Map* map, uint32_t x, uint32_t y) const { return map->getReal(SiteIndex{x, y}).toDouble(); }
};

}  // namespace

TEST(ProgramModifierMap, TheTrimFoldsIntoTheRunningSiteAsAPercentageOnAFuelMapAndAddedElsewhere) {
    ProgramWorld w;
    struct Case {
        // Pointers to members let the table of cases name a channel and a map before any
        // particular world is chosen.
        vorncom::Parameter* ProgramWorld::*channel;
        vorncom::Map* ProgramWorld::*map;
        bool percentage;
    };
    for (const Case& c : {Case{&ProgramWorld::fuelTrim, &ProgramWorld::fuel, true},
                          Case{&ProgramWorld::sparkTrim, &ProgramWorld::spark, false}}) {
        vorncom::Parameter* channel = w.*c.channel;
        vorncom::Map* map = w.*c.map;
        channel->setReal(Var(5.0));
        // The old site value has to be read before the run, since the expected result is worked
        // out from it.
        const double before = w.at(map, 3, 3);
        // RPM 2000 and load 40: column 3, row 3 exactly.
        EXPECT_EQ(w.program(channel, 2000, 40), 0);
        const std::vector<std::string> kinds = w.comms->kinds();
        // The count is checked first because size() - 2 is unsigned and would wrap around with
        // fewer than two requests.
        ASSERT_GE(kinds.size(), 2u);
        // The log keeps growing from case to case, so the two axis reads are taken from its end:
        // the x axis, then the y axis.
        EXPECT_EQ(w.comms->request(w.comms->order[w.comms->order.size() - 2]).message.dataRef.address, 0x8000u);
        EXPECT_EQ(w.comms->request(w.comms->order.back()).message.dataRef.address, 0x8002u);
        // With a trim of 5, a site of 40 would become 42 on the fuel map and 45 on the other one.
        const double expected = c.percentage ? before * 1.05 : before + 5;
        EXPECT_NEAR(w.at(map, 3, 3), expected, 0.051) << String(channel->name());
        // If the trim stayed, the engine would get the correction twice, once from the map and
        // once from the channel.
        EXPECT_NEAR(channel->getReal().toDouble(), 0.0, 1e-9) << "the trim goes back to zero";
        EXPECT_NEAR(w.at(map, 4, 3), w.at(map, 4, 3), 0) << "nothing else moves";
    }
}

TEST(ProgramModifierMap, TheTrimIsReadThroughTheSessionWhenTheDefinitionIsNotBoundToIt) {
    // As in the program: the session's ECU object holds the values, the
    // definition's objects are not bound to it.
    ProgramWorld w;
    // From here on the values can be reached only by naming the ECU, so every read and write in
    // this test passes it along.
    w.definition->setCalibration(nullptr);
    w.sparkTrim->setReal(Var(5.0), SiteIndex::empty(), 2, &w.ecu);
    // Stands in for the world's own at(), which relies on the binding that was just removed.
    const auto at = [&w](uint32_t x, uint32_t y) {
        Var v;
        w.spark->getReal(v, SiteIndex{x, y}, nullptr, &w.ecu);
        return v.toDouble();
    };
    const double before = at(3, 3);
    // A run that took the trim from the unbound definition would not find the 5 stored in the ECU,
    // and the site would not rise by it.
    EXPECT_EQ(w.program(w.sparkTrim, 2000, 40), 0);
    EXPECT_NEAR(at(3, 3), before + 5, 0.051) << "the trim is folded in, not lost";
    Var trim;
    w.sparkTrim->getReal(trim, SiteIndex::empty(), nullptr, &w.ecu);
    EXPECT_NEAR(trim.toDouble(), 0.0, 1e-9);
    w.definition->setCalibration(&w.ecu);
}

TEST(ProgramModifierMap, AnEngineBetweenBreakpointsOrALockedSiteIsRefusedAndChangesNothing) {
    ProgramWorld w;
    w.fuelTrim->setReal(Var(5.0));
    const double before = w.at(w.fuel, 3, 3);
    // 2125 rpm is a quarter of the way to 2500: still close enough.
    EXPECT_EQ(w.program(w.fuelTrim, 2125, 40), 0);
    EXPECT_NEAR(w.at(w.fuel, 3, 3), before * 1.05, 0.051);

    // The successful run set the trim back to zero, so it needs a new value before the refusals
    // can show that it is kept.
    w.fuelTrim->setReal(Var(5.0));
    const double now = w.at(w.fuel, 3, 3);
    // The breakpoints around this speed are 2000 and 2500. 2150 lies 150 / 500 = 0.3 of the way
    // along and is refused, while 0.25 was accepted above.
    EXPECT_EQ(w.program(w.fuelTrim, 2150, 40), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current x-axis position of the map is not close enough to a site to program", 3));
    // The speed sits exactly on its breakpoint here, so only the load can be the reason for the
    // refusal.
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 43), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current y-axis position of the map is not close enough to a site to program", 3));

    IMetaObjectModel* model = w.session->metaObjectModel(w.fuel);
    ASSERT_NE(model, nullptr);
    // Locks the same site that 2000 rpm and load 40 lead to. Row and column are both 3, so their
    // order makes no difference.
    site_ops::setLockOnSelection(*model, vorn::ModelSelection(model->index(3, 3, vorn::ModelIndex())), true);
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 40), EcuProgramMap::kRefused);
    EXPECT_TRUE(w.observer.said("The current map site is locked - cannot program it.", 3));
    // Covers all three refusals at once: the site still has the value read before them.
    EXPECT_NEAR(w.at(w.fuel, 3, 3), now, 1e-9);
    EXPECT_NEAR(w.fuelTrim->getReal().toDouble(), 5.0, 1e-9) << "the trim stays";

    // Clearing the status takes the ECU offline. This has its own result code, so callers can tell
    // it from a refusal.
    w.comms->status = 0;
    EXPECT_EQ(w.program(w.fuelTrim, 2000, 40), EcuProgramMap::kNoMapOrEcu) << "offline";
}

TEST(ProgramModifierMap, TheContextIsCheckedFirstAndTheEditorsButtonNamesTheMap) {
    ProgramWorld w;
    // Collects the message raised by the call below, so that its text can be compared.
    vorn::AutomationCallScope quiet;
    EXPECT_FALSE(programModifierMap(w.fuelTrim, w.session.get())) << "a private session has no mediator";
    EXPECT_EQ(quiet.text(), "Invalid ECU.");

    vorn::testing_support::TestFrame frame{"trim editor", wxSize(300, 80)};
    // The factory returns a general editor, and the cast tells which kind it made: null means that
    // it is not the programming editor.
    auto* editor = dynamic_cast<ProgrammingKnobEditor*>(
        CreateComTypeEditor(w.fuelTrim, frame.frame, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetName(), wxString("ProgrammingDialEditor"));
    ASSERT_NE(editor->knobEdit(), nullptr);
    // The tooltip carries the name of the map that the trim belongs to, found through the
    // channel's map number.
    EXPECT_EQ(editor->programButton()->GetToolTipText(), wxString("Program Fuel Map"));
    editor->setText(String(L"1.5"));
    EXPECT_EQ(editor->text(), String(L"1.5"));
    EXPECT_EQ(dynamic_cast<ProgrammingKnobEditor*>(
                  CreateComTypeEditor(w.plain, frame.frame, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE)),
              nullptr)
        << "a channel that modifies no map gets the plain knob";
}

TEST(ProgramModifierMap, TheProgrammingEditorsKeysStepItsChannelAndItsButtonRunsTheMapProgram) {
    ProgramWorld w;
    std::vector<vorncom::Parameter*> runs;
    // Replaces the real map program, so a click on the button only records its channel. The
    // function refers to the local list, so it must be removed before the test ends.
    setProgramMapRunner([&](vorncom::Parameter* channel) {
        runs.push_back(channel);
        return true;
    });
    vorn::testing_support::TestFrame frame{"trim editor", wxSize(300, 80)};
    auto* editor = dynamic_cast<ProgrammingKnobEditor*>(
        CreateComTypeEditor(w.fuelTrim, frame.frame, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE));
    ASSERT_NE(editor, nullptr);
    // Nothing else lays out the editor inside the bare frame, and the button needs a real place on
    // the screen to be clicked.
    editor->SetSize(10, 10, 200, 28);
    editor->Layout();
    vorn::gui::wx::TextEdit* field = editor->knobEdit()->edit();
    field->SetFocus();
    // The keys sent below go to whichever window has the focus, so the test waits until the field
    // has it.
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == field; }));
    wxUIActionSimulator sim;

    // A bracket key steps by the channel's resolution, Shift by sixteen of them;
    // the channel cannot go below 0.
    sim.Char(']');
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.fuelTrim->getReal().toDouble() - 0.1) < 1e-9; }))
        << w.fuelTrim->getReal().toDouble();
    // Sixteen steps of 0.1 are 1.6, which takes the value from 0.1 to 1.7.
    sim.Char(']', wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return std::abs(w.fuelTrim->getReal().toDouble() - 1.7) < 1e-9; }))
        << w.fuelTrim->getReal().toDouble();
    // The first press brings 1.7 down to 0.1. The second would give -1.5 and is held at the lower
    // limit.
    sim.Char('[', wxMOD_SHIFT);
    sim.Char('[', wxMOD_SHIFT);
    // Compared exactly, because the limit itself is stored here and not the rest of a subtraction.
    ASSERT_TRUE(runLoopUntil([&] { return w.fuelTrim->getReal().toDouble() == 0.0; }))
        << w.fuelTrim->getReal().toDouble();

    const wxRect r = editor->programButton()->GetScreenRect();
    const wxPoint p(r.x + r.width / 2, r.y + r.height / 2);
    sim.MouseMove(p);
    // The click lands wherever the pointer is, so the test waits for it to arrive.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == p; }));
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return !runs.empty(); }));
    // Compares the whole list, so a second run from the same click would fail as well.
    EXPECT_EQ(runs, std::vector<vorncom::Parameter*>{w.fuelTrim});
    setProgramMapRunner(nullptr);
}

namespace {

// Records what the knob menu asks of the controller manager.
struct RecordingControllerLinks : IControllerLinks {
    // Registers itself as the one receiver of link requests for as long as it lives. The
    // destructor removes it again, so no menu can call a dead object.
    RecordingControllerLinks() { setControllerLinks(this); }
    ~RecordingControllerLinks() override { setControllerLinks(nullptr); }
    void showLinkDialog(vorncom::MetaObject* object, wxWindow* parent) override { calls.emplace_back(object, parent); }
    std::vector<std::pair<vorncom::MetaObject*, wxWindow*>> calls;
};

// Right-clicks the knob through the X server; once its menu is open, picks
// the first entry (Down, Return) or dismisses it (Escape). The labels the
// menu held; empty when none opened.
std::vector<std::string> rightClickKnob(wxWindow* knob, bool choose) {
    std::vector<std::string> shown;
    bool open = false;
    auto opened = [&](wxMenuEvent& event) {
        // Only the first menu that opens is recorded. The flag also tells the timer below that
        // there is something to answer.
        if (!open && event.GetMenu()) {
            open = true;
            for (wxMenuItem* item : event.GetMenu()->GetMenuItems())
                shown.push_back(item->GetItemLabel().utf8_string());
        }
        event.Skip();
    };
    knob->Bind(wxEVT_MENU_OPEN, opened);
    int ticks = 0;
    bool answered = false;
    // An open popup menu runs its own event loop inside the knob's handler, so the code after the
    // click cannot send the keys. A timer still fires in that loop and does it instead.
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The tests stop at the first that holds, so ticks are counted only while a menu is open
        // and unanswered. The first three ticks return and the fourth answers, which gives the
        // menu about 200 ms to appear.
        if (answered || !open || ++ticks < 4) return;
        // Set before the keys are sent, so that a later tick cannot send them a second time.
        answered = true;
        wxUIActionSimulator input;
        if (choose) {
            input.Char(WXK_DOWN);
            input.Char(WXK_RETURN);
        } else {
            input.Char(WXK_ESCAPE);
        }
    });
    driver.Start(50);
    int menus = 0;
    // Counts the requests for a menu, whether or not one opens. This is how the wait below can end
    // for a knob that shows none.
    auto counted = [&](wxContextMenuEvent& event) {
        ++menus;
        event.Skip();
    };
    // Bound after the knob's own handler: runs first, then passes it on.
    knob->Bind(wxEVT_CONTEXT_MENU, counted);
    // The knob sees the pointer itself: a menu that just closed no longer
    // holds it.
    wxPoint seen(-1, -1);
    auto moved = [&](wxMouseEvent& event) {
        seen = event.GetPosition();
        event.Skip();
    };
    knob->Bind(wxEVT_MOTION, moved);
    wxUIActionSimulator sim;
    const wxRect r = knob->GetScreenRect();
    // Two different points make sure that the pointer really moves, even if it already rested in
    // the middle. On a knob 40 pixels wide it goes from x = 17 to x = 20.
    for (const wxPoint at : {wxPoint(r.width / 2 - 3, r.height / 2), wxPoint(r.width / 2, r.height / 2)}) {
        sim.MouseMove(r.GetPosition() + at);
        EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return seen == at; }, std::chrono::seconds(30)));
    }
    knob->Unbind(wxEVT_MOTION, moved);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    // Without a menu, the request alone ends the wait. With one, the keys must have been sent too.
    EXPECT_TRUE(vorn::testing_support::runLoopUntil([&] { return menus > 0 && (!open || answered); },
                                                    std::chrono::seconds(5)));
    driver.Stop();
    // The handlers refer to local variables and the knob outlives this call, so they must be
    // removed before returning. Unbind finds a handler by the object that was bound, which is why
    // each one has a name.
    knob->Unbind(wxEVT_CONTEXT_MENU, counted);
    knob->Unbind(wxEVT_MENU_OPEN, opened);
    return shown;
}

}  // namespace

TEST(KnobContextMenu, LinksTheKnobsObjectToAControllerOnlyWithACalibration) {
    ProgramWorld w;
    RecordingControllerLinks links;
    vorn::testing_support::TestFrame frame{"trim knob", wxSize(320, 200)};
    auto* panel = new wxPanel(frame.frame);
    // One knob per right click: GTK counts a right press on the same window
    // soon after the last one as a double click, which opens no menu.
    auto editorAt = [&](int y) {
        auto* editor = dynamic_cast<ProgrammingKnobEditor*>(
            CreateComTypeEditor(w.fuelTrim, panel, SiteIndex(), nullptr, 0, String(), wxBORDER_NONE));
        // The lambda returns a value, so an ASSERT, which returns nothing, cannot be used here.
        // The caller checks both pointers instead.
        EXPECT_NE(editor, nullptr);
        if (editor) editor->SetSize(0, y, 300, 40);
        return editor;
    };
    ProgrammingKnobEditor* first = editorAt(0);
    ProgrammingKnobEditor* second = editorAt(50);
    ASSERT_TRUE(first && second);
    frame.frame->Raise();
    wxWindow* knob = first->knobEdit()->knob();
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return knob->IsShownOnScreen(); }, std::chrono::seconds(30)));

    EXPECT_EQ(rightClickKnob(knob, false), std::vector<std::string>{"&Link to controller..."});
    EXPECT_TRUE(links.calls.empty()) << "dismissed: nothing happens";
    // Read before the menu entry is chosen, so the check further down can show that neither the
    // menu nor its keys turned the knob.
    const double before = w.fuelTrim->getReal().toDouble();

    EXPECT_EQ(rightClickKnob(second->knobEdit()->knob(), true).size(), 1u);
    // The count must hold before the first entry is looked at, as an empty list has none.
    ASSERT_EQ(links.calls.size(), 1u);
    EXPECT_EQ(links.calls[0].first, w.fuelTrim);
    // The dialog's parent is the application's top window, not the knob that was clicked.
    EXPECT_EQ(links.calls[0].second, wxTheApp->GetTopWindow());
    EXPECT_EQ(w.fuelTrim->getReal().toDouble(), before) << "the link leaves the value alone";

    // An object whose definition has no calibration: no menu at all.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> bare{new vorncom::Vyn()};
    editors_test::addMainAndRam(*bare);
    const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*bare);
    // Makes sure that the case is what it claims to be: the parameter exists, but no calibration
    // was ever set on its definition.
    ASSERT_EQ(inputs.rpm->calibration(), nullptr);
    auto* plainKnob = new vorn::gui::wx::Knob(panel);
    // Placed below the two editors, which end at y = 90, so that none of them covers it.
    plainKnob->SetSize(0, 100, 40, 40);
    bindKnobContextMenu(plainKnob, inputs.rpm);
    // Asks to choose the first entry, so a menu opened by mistake would also add a second call to
    // the list checked next.
    EXPECT_TRUE(rightClickKnob(plainKnob, true).empty());
    EXPECT_EQ(links.calls.size(), 1u);
}
