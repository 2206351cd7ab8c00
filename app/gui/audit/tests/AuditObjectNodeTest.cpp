// Object nodes of the audit view over a small definition: junctions from the
// object's shape, rebinding that keeps the edges that still fit, the
// embedded gauge, and live values that repaint the view only when the
// node's own memory changes.

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/audit/AuditObjectNode.h"
#include "app/gui/audit/AuditView.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/ScopePanel.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/TableGraphView.h"
#include "app/gui/instruments/NumberView.h"
#include "app/gui/tables/GridViews.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/DocumentWorld.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>

#include <wx/display.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorn;
using testing_support::runLoopUntil;

// Direction and id go into one string, and the order is the node's own. One comparison against a
// list such as {"in:x", "in:y", "out:out"} therefore checks ids, directions and order together.
std::vector<std::string> junctionNames(const AuditNode& node) {
    std::vector<std::string> names;
    for (const std::unique_ptr<AuditJunction>& j : node.junctions())
        names.push_back((j->direction == AuditJunction::Output ? "out:" : "in:") + j->idName.utf8_string());
    return names;
}

// The world of the node tests: an audit view alone in a frame, outside any work page. The member
// order matters. The session points at world.ecu, so world comes first, and the frame comes after
// both so that it is destroyed before them. The view pointer owns nothing; the frame's window tree
// deletes the view.
struct ObjectWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"audit objects", wxSize(600, 450)};
    AuditView* view = nullptr;
    // Whether the first draw arrived before the constructor's wait ended. A constructor cannot use
    // ASSERT_TRUE, so each test asserts this flag before it relies on the view.
    bool painted = false;

    // calibrated: as a loaded calibration is, the definition's values read
    // and written through it (value editors need that); the live values
    // delivered below are laid out for the definition without it.
    explicit ObjectWorld(bool calibrated = false) {
        // The result is dropped; what counts is that the call comes before the view is made.
        vorn::appSettings();
        // The definition gets a plain pointer to the calibration, which the destructor takes back.
        if (calibrated) world.definition->setCalibration(world.calibration.get());
        wxWindow* made = ViewRegistry::instance().create(String("AuditView"), static_cast<wxWindow*>(frame.frame));
        view = dynamic_cast<AuditView*>(made);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // Being on screen is not enough: the tests compare render counts and read what was drawn,
        // so at least one draw must have happened.
        painted = runLoopUntil([this] { return view->viewport()->IsShownOnScreen() && view->renderCount() > 0; });
    }
    // This body runs before any member is destroyed, so the view goes while its session and the
    // ECU still exist. After that the definition lets go of the calibration; for a world built
    // without one the call changes nothing.
    ~ObjectWorld() {
        frame.frame->DestroyChildren();
        world.definition->setCalibration(nullptr);
    }
    // This is the graph on show, not necessarily the root: after showGraph() on a module it gives
    // the module's graph.
    AuditGraph& graph() { return *view->shownGraph(); }
    // Waits until the buffer was drawn again (embedded windows are placed
    // then).
    bool repainted() {
        // The count is taken before the refresh is asked for, so a draw counts however soon it
        // comes.
        const int before = view->renderCount();
        view->refresh();
        return runLoopUntil([&] { return view->renderCount() > before; });
    }
    // Adds the object the way the view does and returns the new node, relying on the view
    // appending it last. The graph holds its nodes by unique_ptr, so the reference stays good
    // while more are added, until that node itself is deleted.
    AuditNodeMetaObject& add(vorncom::MetaObject* object) {
        view->addObjectsOf({object});
        return static_cast<AuditNodeMetaObject&>(*graph().nodes().back());
    }
};

// A node starts on RPM and is then rebound, so each row also shows that nothing of RPM's shape is
// left over. For load, {"out:out"} has to become {"in:in", "out:out"}.
TEST(AuditObjectNode, JunctionsFollowTheObjectsShape) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    // One row per shape: the object to bind, the junctions expected in order, whether the node is
    // live and whether it shows units. The last row unbinds: no junctions, neither flag and an
    // empty name.
    const struct {
        vorncom::MetaObject* object;
        std::vector<std::string> junctions;
        bool live;
        bool units;
    } cases[] = {
        {w.world.fuel, {"in:x", "in:y", "out:out"}, false, false},
        {w.world.load, {"in:in", "out:out"}, true, false},
        // RPM is the channel that modifies the fuel map: no value input,
        // its units beside the view instead.
        {w.world.rpm, {"out:out"}, true, true},
        {w.world.idle, {"out:out"}, false, true},
        {nullptr, {}, false, false},
    };
    for (const auto& c : cases) {
        AuditNodeMetaObject& node = w.add(w.world.rpm);
        node.bindObject(c.object);
        EXPECT_EQ(junctionNames(node), c.junctions) << (c.object ? c.object->name().utf8_string() : "none");
        EXPECT_EQ(node.isLive(), c.live);
        EXPECT_EQ(node.showsUnits(), c.units);
        EXPECT_EQ(node.name(), c.object ? c.object->name() : String());
    }
}

// The rebound node sits in the middle of a chain, with one edge coming in and one going out, so
// the two ends can be seen to be kept or dropped independently.
TEST(AuditObjectNode, RebindingKeepsTheEdgesWhoseJunctionsRemain) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& source = w.add(w.world.rpm);
    AuditNodeMetaObject& node = w.add(w.world.load);
    AuditNodeMetaObject& sink = w.add(w.world.fuel);
    // The chain is rpm.out to load.in, then load.out to fuel.x. The edges are matched by junction
    // name when the middle node changes its object.
    w.graph().addEdge(source.findJunction(String(L"out")), node.findJunction(String(L"in")));
    w.graph().addEdge(node.findJunction(String(L"out")), sink.findJunction(String(L"x")));
    ASSERT_EQ(w.graph().edges().size(), 2u);

    // Same shape: both edges stay, on the new junctions.
    node.setObject(w.world.coolant);
    EXPECT_EQ(node.name(), w.world.coolant->name());
    ASSERT_EQ(w.graph().edges().size(), 2u);
    // Junctions are looked up by name again after a rebinding. The node has made new ones, so a
    // pointer taken before setObject() must not be used here.
    EXPECT_EQ(node.findJunction(String(L"in"))->edges().size(), 1u);
    // The sink was not rebound, yet its edge has to start at the middle node's new output;
    // otherwise it would still refer to a junction that is gone.
    EXPECT_EQ(sink.findJunction(String(L"x"))->edges().front()->from, node.findJunction(String(L"out")));

    // A map has no "in": that edge goes, the output's stays.
    node.setObject(w.world.fuel);
    ASSERT_EQ(w.graph().edges().size(), 1u);
    EXPECT_EQ(w.graph().edges().front()->from, node.findJunction(String(L"out")));
    // The dropped edge must also leave the list of the junction at its other end, on a node that
    // was not touched.
    EXPECT_TRUE(source.findJunction(String(L"out"))->edges().empty());
}

// The gauge exists as soon as the mode is set, but it becomes visible only after a paint has
// placed it over its node. The test checks these two stages separately.
TEST(AuditObjectNode, TheNumberModeEmbedsAGaugeBoundToTheObject) {
    // Calibrated, because the first check expects the in-place value editor.
    ObjectWorld w(true);
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.rpm);
    EXPECT_TRUE(node.showsEditor()) << "a writable value is edited in place by default";
    const std::vector<AuditDisplayMode> modes = node.displayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), AuditDisplayMode::Default);
    node.setDisplayMode(AuditDisplayMode::Number);
    auto* gauge = dynamic_cast<NumberView*>(node.embeddedWindow());
    ASSERT_NE(gauge, nullptr);
    // The parent is the viewport, not the view around it, so the window is positioned in the
    // coordinates the graph is drawn in.
    EXPECT_EQ(gauge->GetParent(), w.view->viewport());
    EXPECT_EQ(gauge->handler().object(), w.world.rpm);
    w.view->refresh();
    EXPECT_TRUE(runLoopUntil([&] { return gauge->IsShownOnScreen(); })) << "placed over the node once painted";

    // Hidden with the graph, back with it.
    w.graph().setWindowsShown(false);
    // IsShown() reads the window's own flag, which changes at once, so no event loop has to run
    // here as it does for IsShownOnScreen().
    EXPECT_FALSE(gauge->IsShown());
    w.graph().setWindowsShown(true);
    EXPECT_TRUE(gauge->IsShown());
}

// Three phases: a value of the node's own arrives and is drawn, a foreign value arrives and
// nothing is drawn, then an own value is drawn again. The last phase shows that the quiet in the
// middle was not a view that had stopped listening.
TEST(AuditObjectNode, ALiveValueRepaintsOnlyWhenItsOwnMemoryChanges) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.load);
    const int before = w.view->renderCount();
    w.world.deliver(0x8002, {9, 0});
    // Both conditions are needed: a draw alone could come before the new value, and the text alone
    // would not show that the view was repainted.
    ASSERT_TRUE(runLoopUntil([&] {
        return w.view->renderCount() > before && node.valueText().find(L"9") != std::wstring::npos;
    })) << node.valueText().utf8_string();
    // The base for the quiet phase, taken once the first value is on screen so that its own
    // repaint is not counted against the foreign one.
    const int settled = w.view->renderCount();
    // Memory that no node shows: several animation ticks pass (each would
    // hand a heard value on), nothing is drawn.
    w.world.deliver(0x8004, {40, 0});
    w.world.runDeferred();
    auto timer = gui::wx::AnimTimer::instance();
    ASSERT_TRUE(timer.get());
    int ticks = 0;
    SignalConnection counting = timer->tick.connect([&ticks] { ++ticks; });
    // That nothing happens cannot be waited for directly. Five ticks set the length of the wait,
    // and the render count is compared only afterwards.
    EXPECT_TRUE(runLoopUntil([&] { return ticks >= 5; }));
    // The slot writes to the local counter by reference, so it is disconnected before the counter
    // goes out of scope.
    counting.disconnect();
    EXPECT_EQ(w.view->renderCount(), settled) << "coolant is in no node";
    w.world.deliver(0x8002, {12, 0});
    EXPECT_TRUE(runLoopUntil([&] { return w.view->renderCount() > settled; })) << "load's own change repaints";
    EXPECT_NE(node.valueText().find(L"12"), std::wstring::npos) << node.valueText().utf8_string();
}

// The first half drives a read-only bit through 0, 1 and 0 and reads the lever as drawn. The
// second half uses a writable bit, where symbol and editor have to share the node's content
// without overlapping.
TEST(AuditObjectNode, AOneBitChannelIsASwitchWhoseLeverFollowsItsValue) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    vorncom::Vyn& d = *w.world.definition;
    // append() takes the new channel and gives back a less specific type, hence the cast. The
    // address 0x8010 is the one the deliveries below write to.
    auto* fan = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, String(L"Fan"), {0x8010, 1, 0})));
    // A mask with a single bit set makes the channel a bit, and so its node a switch. This has to
    // be done before the node is made, since its junctions are built from the object's shape.
    fan->setMask(0x01);
    // A measured state: its lever shows it, no editor.
    fan->setReadOnly(true);
    ASSERT_TRUE(fan->isBit());
    AuditNodeMetaObject& node = w.add(fan);
    // A switch has two value inputs, one for each contact, and a control input. This differs from
    // load, which has a single "in".
    EXPECT_EQ(junctionNames(node), (std::vector<std::string>{"in:off", "in:on", "in:ctrl", "out:out"}));
    EXPECT_TRUE(node.isSwitch());
    EXPECT_TRUE(node.isLive());
    EXPECT_EQ(node.displayModes(), std::vector<AuditDisplayMode>{AuditDisplayMode::Default});
    EXPECT_EQ(node.embeddedWindow(), nullptr);

    const int before = w.view->renderCount();
    w.world.deliver(0x8010, {0});
    // The rectangle and the lever below describe the last drawing, so a draw has to happen before
    // they are read.
    ASSERT_TRUE(runLoopUntil([&] { return w.view->renderCount() > before; }));
    // The smaller side is tested, so a rectangle collapsed in just one direction fails as well.
    EXPECT_GT(std::min(node.switchRect().w, node.switchRect().h), 5) << "the symbol is drawn";
    EXPECT_FALSE(node.drawnLeverOn()) << "zero: the upper contact";
    w.world.deliver(0x8010, {1});
    EXPECT_TRUE(runLoopUntil([&] { return node.drawnLeverOn(); })) << "non-zero: the lower contact";
    w.world.deliver(0x8010, {0});
    EXPECT_TRUE(runLoopUntil([&] { return !node.drawnLeverOn(); })) << "and back";

    // A writable switch is edited below its symbol once the node has room.
    auto* pump = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, String(L"Pump"), {0x8011, 1, 0})));
    // Pump is left writable, unlike Fan, and this alone is why its node shows an editor.
    pump->setMask(0x01);
    AuditNodeMetaObject& writable = w.add(pump);
    ASSERT_TRUE(writable.isSwitch());
    ASSERT_TRUE(writable.showsEditor());
    w.graph().resizeNodeTo(&writable, 200, 160);
    // The resize alone does not settle the layout that is measured below: the editor is placed by
    // a paint, so one must follow.
    ASSERT_TRUE(w.repainted());
    wxWindow* editor = writable.embeddedWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return editor->IsShown(); }));
    const AuditRect content = writable.contentRectPx();
    const AuditRect symbol = writable.switchRect();
    EXPECT_GT(std::min(symbol.w, symbol.h), 5) << "the symbol keeps its place above the editor";
    const wxRect placed = editor->GetRect();
    // The view is not scrolled: graph pixels are the viewport's.
    EXPECT_EQ(placed.GetBottom() + 1, content.y + content.h) << "the editor sits at the bottom";
    // The symbol's rectangle is kept relative to the node.
    const auto [nx, ny] = writable.positionPx();
    // The node's position is added to bring the symbol into the editor's coordinates: a node at
    // 40,30 with its symbol at 10,5 gives 50,35.
    const wxRect drawn(nx + symbol.x, ny + symbol.y, symbol.w, symbol.h);
    EXPECT_LE(drawn.GetBottom(), placed.GetTop()) << "no overlap: symbol bottom " << drawn.GetBottom()
                                                  << ", editor top " << placed.GetTop();
}

// The dialog has two ways of working: the display mode waits for apply(), while a newly picked
// object is bound straight away. The edge is there to show that rebinding through the dialog keeps
// it, as setObject() does.
TEST(AuditObjectNode, TheDialogChoosesTheDisplayModeAndRebindsAtOnce) {
    ObjectWorld w(true);
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.load);
    AuditNodeMetaObject& sink = w.add(w.world.fuel);
    w.graph().addEdge(node.findJunction(String(L"out")), sink.findJunction(String(L"y")));
    node.configure();
    auto* dialog = dynamic_cast<AuditObjectNodeDialog*>(node.dialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->modeChoice(), nullptr);
    ASSERT_NE(dialog->selectObjectButton(), nullptr);
    std::vector<std::string> entries;
    for (unsigned i = 0; i < dialog->modeChoice()->GetCount(); ++i)
        entries.push_back(dialog->modeChoice()->GetString(i).utf8_string());
    // The entries follow the node's displayModes() for load, with Pot shown as "Dial". Index 3 is
    // therefore "Number", which is the one selected below.
    EXPECT_EQ(entries,
              (std::vector<std::string>{"Default", "Control", "Dial", "Number", "Bar", "Tacho", "Scope"}));
    EXPECT_EQ(dialog->modeChoice()->GetSelection(), 0);
    // The name is for display only; the object is changed by selectObject().
    EXPECT_FALSE(dialog->nameField()->IsEditable());

    wxWindow* const editor = node.embeddedWindow();
    ASSERT_NE(editor, nullptr);
    dialog->modeChoice()->SetSelection(3);
    // SetSelection() of a wxChoice sends no event, so the node has heard nothing yet. Comparing
    // the pointers shows that the editor was not even rebuilt.
    EXPECT_EQ(node.embeddedWindow(), editor) << "nothing changes before Apply";
    dialog->apply();
    EXPECT_EQ(node.mode(), AuditDisplayMode::Number);
    EXPECT_NE(dynamic_cast<NumberView*>(node.embeddedWindow()), nullptr);

    // Picking the same object changes nothing; another rebinds at once,
    // the edge kept.
    dialog->selectObject(w.world.load);
    EXPECT_EQ(node.metaObject(), w.world.load);
    dialog->selectObject(w.world.coolant);
    EXPECT_EQ(node.metaObject(), w.world.coolant);
    EXPECT_EQ(dialog->nameText(), w.world.coolant->name());
    ASSERT_EQ(w.graph().edges().size(), 1u);
    EXPECT_EQ(w.graph().edges().front()->from, node.findJunction(String(L"out")));
    // Destroy() instead of delete, as wx wants for top-level windows, which may still have events
    // pending.
    dialog->Destroy();
}

// ---- the view's own listeners --------------------------------------------------------------------

std::vector<vorncom::EcuDataRef> listenedRanges(const AuditView& view) {
    // The ranges keep the order of the view's list, so comparing the result checks the order of
    // the listeners too.
    std::vector<vorncom::EcuDataRef> out;
    for (const vorncom::DataListener& l : view.dataListeners()) out.push_back(l.range);
    return out;
}

// The levels the ECU's set holds for listeners starting at the range.
std::pair<int32_t, int32_t> setLevels(ObjectWorld& w, const vorncom::EcuDataRef& range) {
    // The tests read {0, 0} as no listener on the range, so both start at zero. A range heard by
    // the view alone gives {3, 3}, its one level being both the lowest and the highest.
    int32_t low = 0, high = 0;
    w.world.comms.listeners().levels(range, &low, &high);
    return {low, high};
}

// Follows the view's listener list and the ECU's listener set side by side through adding, moving
// and deleting nodes and finally the end of the view. The two have to agree after each step.
TEST(AuditViewListeners, TheShownObjectsAreListenedAtRateClassThreeTaggedInOrder) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    const vorncom::EcuDataRef fuel = w.world.fuel->fullDataRef(&w.world.ecu);
    const vorncom::EcuDataRef rpm = w.world.rpm->fullDataRef(&w.world.ecu);
    const vorncom::EcuDataRef load = w.world.load->fullDataRef(&w.world.ecu);
    w.add(w.world.fuel);
    // A node without an object gets no listener and leaves no gap in the tags. Load ends up as the
    // fifth node of the graph but has tag 2, after fuel with 0 and RPM with 1.
    w.graph().addNode(std::make_unique<AuditNodeOperator>());
    w.add(w.world.rpm);
    // An object inside a module is not shown with the root.
    auto& module = static_cast<AuditNodeSubmodule&>(w.graph().addNode(std::make_unique<AuditNodeSubmodule>()));
    auto& inner = static_cast<AuditNodeMetaObject&>(
        module.subGraph()->addNode(std::make_unique<AuditNodeMetaObject>()));
    inner.bindObject(w.world.coolant);
    w.add(w.world.load);

    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{fuel, rpm, load}));
    for (size_t i = 0; i < w.view->dataListeners().size(); ++i) {
        const vorncom::DataListener& l = w.view->dataListeners()[i];
        EXPECT_EQ(l.tag, int32_t(i));
        EXPECT_EQ(l.level, 3);
        // The listener holds its callback weakly, so it works only while the owner of the callback
        // is alive.
        EXPECT_FALSE(l.callback.expired());
    }
    // The map has no other listener: the set holds the view's alone.
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(3, 3));
    const vorncom::EcuDataRef coolant = w.world.coolant->fullDataRef(&w.world.ecu);
    // Coolant is bound in the module's graph alone, so the ECU's set must not cover its memory
    // while the root is shown.
    EXPECT_FALSE(w.world.comms.listeners().covers(coolant.address, coolant.extension, coolant.size));

    // A move tells the graph changed; the set stays as it is.
    w.graph().nodes().front()->setPositionPx(40, 40);
    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{fuel, rpm, load}));
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(3, 3));

    // Deleting a node drops its range; the others are tagged afresh.
    w.graph().selectOnly(w.graph().nodes().front().get());
    // Deletes what is selected, hence selectOnly() just before. Fuel was the first node, so RPM
    // moves from tag 1 to 0 and load from 2 to 1.
    w.view->deleteSelection();
    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{rpm, load}));
    EXPECT_EQ(w.view->dataListeners().back().tag, 1);
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(0, 0));

    // The view's end takes its listeners with it.
    w.add(w.world.fuel);
    // Fuel is listened to again at this point. Without it the zeros after the view's end would
    // prove nothing, since the deletion above had already given them.
    ASSERT_EQ(setLevels(w, fuel), std::make_pair(3, 3));
    // Deletes the view at once, so the pointer is cleared next. The fixture's destructor calls
    // this again and then finds no children.
    w.frame.frame->DestroyChildren();
    w.view = nullptr;
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(0, 0));
}

// The order is the point: showGraph() replaces the listeners before it returns, and the refreshes
// come later from the event loop. Whoever handles a refresh already finds the new graph's
// listeners.
TEST(AuditViewListeners, SwitchingTheGraphReplacesThemBeforeTwoQueuedRefreshes) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    const vorncom::EcuDataRef fuel = w.world.fuel->fullDataRef(&w.world.ecu);
    const vorncom::EcuDataRef coolant = w.world.coolant->fullDataRef(&w.world.ecu);
    w.add(w.world.fuel);
    auto& module = static_cast<AuditNodeSubmodule&>(w.graph().addNode(std::make_unique<AuditNodeSubmodule>()));
    auto& inner = static_cast<AuditNodeMetaObject&>(
        module.subGraph()->addNode(std::make_unique<AuditNodeMetaObject>()));
    inner.bindObject(w.world.coolant);
    ASSERT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{fuel}));

    // One copy of the listened ranges per refresh, taken while the signal is being sent, so it
    // shows the state a handler would meet and not the state at the end.
    std::vector<std::vector<vorncom::EcuDataRef>> atRefresh;
    SignalConnection counting =
        w.view->refreshSignal().connect([&] { atRefresh.push_back(listenedRanges(*w.view)); });
    w.view->showGraph(*module.subGraph());
    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{coolant}));
    EXPECT_EQ(w.view->dataListeners().front().tag, 0);
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(0, 0)) << "the root's map is no longer shown";
    EXPECT_TRUE(atRefresh.empty()) << "the refreshes are queued";
    ASSERT_TRUE(runLoopUntil([&] { return atRefresh.size() >= 2; }));
    // Exactly two refreshes are expected, both finding coolant alone. A refresh sent before the
    // listeners were replaced would have recorded fuel.
    EXPECT_EQ(atRefresh, (std::vector<std::vector<vorncom::EcuDataRef>>(2, {coolant})));

    // And back.
    w.view->showGraph(w.view->rootGraph());
    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{fuel}));
    EXPECT_FALSE(w.world.comms.listeners().covers(coolant.address, coolant.extension, coolant.size));
    // The switch back queues two more, 2 + 2 = 4. They are waited for before the disconnect, so
    // that they are received as well.
    ASSERT_TRUE(runLoopUntil([&] { return atRefresh.size() >= 4; }));
    // The list is destroyed before the fixture, and the view with its signal lives on until then,
    // so the slot that fills the list must be cut off here.
    counting.disconnect();
}

// Goes through a session without an ECU, then no session at all, then the first session again. The
// nodes stay in the graph throughout; only the listening stops and resumes.
TEST(AuditViewListeners, WithoutAnEcuNothingIsListenedAndTheOldEcuIsLetGo) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    const vorncom::EcuDataRef fuel = w.world.fuel->fullDataRef(&w.world.ecu);
    w.add(w.world.fuel);
    ASSERT_EQ(setLevels(w, fuel), std::make_pair(3, 3));

    // A layout context without an ECU object: no listener anywhere.
    Session bare(nullptr, nullptr, Session::kPrivate);
    // The bare session is declared after the fixture and so destroyed before it. The view has to
    // be given another session before the test ends, which happens below.
    w.view->setSession(&bare);
    EXPECT_TRUE(w.view->dataListeners().empty());
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(0, 0)) << "the previous ECU's listeners went with it";
    w.add(w.world.rpm);
    // The node is added all the same, just without a listener.
    EXPECT_TRUE(w.view->dataListeners().empty());
    w.view->setSession(nullptr);
    EXPECT_TRUE(w.view->dataListeners().empty());

    // The ECU back: the shown objects are listened again.
    w.view->setSession(&w.session);
    const vorncom::EcuDataRef rpm = w.world.rpm->fullDataRef(&w.world.ecu);
    // RPM was added while there was no ECU and is listened to now, so the list is built from the
    // shown graph and not restored from the one dropped earlier.
    EXPECT_EQ(listenedRanges(*w.view), (std::vector<vorncom::EcuDataRef>{fuel, rpm}));
    EXPECT_EQ(setLevels(w, fuel), std::make_pair(3, 3));
}

// Pastes one text twice: first unchanged, where both objects are found again, then edited so that
// one of them cannot be found.
TEST(AuditObjectNode, APasteBindsItsObjectsAndDropsAMissingOneWithItsEdges) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& load = w.add(w.world.load);
    AuditNodeMetaObject& fuel = w.add(w.world.fuel);
    // A mode other than the default, so that finding it on the pasted node shows that it travelled
    // with the text.
    load.setDisplayMode(AuditDisplayMode::Bar);
    w.graph().addEdge(load.findJunction(String(L"out")), fuel.findJunction(String(L"x")));
    load.setSelected(true);
    fuel.setSelected(true);
    const String text = w.graph().copyText(w.graph());

    ASSERT_TRUE(w.graph().pasteText(text, w.graph()));
    ASSERT_EQ(w.graph().nodes().size(), 4u);
    // Pasted nodes are appended in the order they were copied: the originals stay at 0 and 1, the
    // copies follow at 2 and 3.
    auto& pastedLoad = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[2]);
    auto& pastedFuel = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[3]);
    EXPECT_EQ(pastedLoad.metaObject(), w.world.load);
    EXPECT_EQ(pastedFuel.metaObject(), w.world.fuel);
    EXPECT_EQ(pastedLoad.mode(), AuditDisplayMode::Bar);
    EXPECT_EQ(junctionNames(pastedFuel), junctionNames(fuel));
    EXPECT_EQ(w.graph().edges().size(), 2u);
    // The copied edge must join the two copies, not lead back to the original load.
    EXPECT_EQ(pastedFuel.findJunction(String(L"x"))->edges().front()->from, pastedLoad.findJunction(String(L"out")));

    // The same text once the definition has lost Load: only the map comes,
    // without the edge.
    std::wstring changed = text.ToStdWstring();
    // The quotes are part of the search, so longer names that contain Load are left alone. Both
    // strings have six characters, and the replacement never matches again, so searching on from
    // the same position comes to an end.
    for (size_t at = changed.find(L"\"Load\""); at != std::wstring::npos; at = changed.find(L"\"Load\"", at))
        changed.replace(at, 6, L"\"Lost\"");
    // The uuids are taken out as well, so that the changed name is what the paste has to go by.
    std::wstring uuidFree;
    for (size_t at = 0; at < changed.size();) {
        const size_t u = changed.find(L" uuid=\"", at);
        if (u == std::wstring::npos) {
            uuidFree += changed.substr(at);
            break;
        }
        // Copies up to the attribute and goes on behind its closing quote; the searched text has 7
        // characters, so u + 7 is where the value starts. In a uuid="12" b, u is 1, the value
        // starts at 8, the quote is at 10 and copying resumes at 11, which leaves a b.
        uuidFree += changed.substr(at, u - at);
        at = changed.find(L'"', u + 7) + 1;
    }
    // Still a success although one object is missing: the paste brings what it can.
    ASSERT_TRUE(w.graph().pasteText(String(uuidFree), w.graph())) << String(uuidFree).utf8_string();
    ASSERT_EQ(w.graph().nodes().size(), 5u);
    auto& third = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[4]);
    EXPECT_EQ(third.metaObject(), w.world.fuel);
    // The count stays at two, the original edge and the first copy. The new map's x is left
    // unconnected and is not joined to an older load.
    EXPECT_EQ(w.graph().edges().size(), 2u);
    EXPECT_TRUE(third.findJunction(String(L"x"))->edges().empty());
}

// Which embedded window a check wants: its kind, and what it is bound to.
using WindowCheck = std::function<bool(wxWindow*, std::string&)>;

// Builds a check that the window is a View and, if a predicate is given, that it is bound as
// asked. The predicate is captured by value because the check outlives this call. A null window
// fails the cast and counts as another kind. The reason is set on success too, but is printed only
// on failure.
template <class View>
WindowCheck isA(std::function<bool(View&)> bound = {}) {
    return [bound](wxWindow* window, std::string& why) {
        auto* view = dynamic_cast<View*>(window);
        why = view ? "not bound as asked" : "another kind of window";
        return view && (!bound || bound(*view));
    };
}

// A table of objects and modes. It covers modes that give a window, modes that give none, and
// modes the object does not offer, where the node falls back to a gauge.
TEST(AuditObjectNode, EachDisplayModeEmbedsTheViewItNames) {
    ObjectWorld w(true);
    ASSERT_TRUE(w.painted);
    vorncom::Vyn& d = *w.world.definition;
    auto* sensor = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, String(L"Sensor"), {0x8012, 2, 0})));
    sensor->setReadOnly(true);
    vorncom::Table* curve =
        editors_test::addCurveTable(d, {w.world.rpm, w.world.load}, L"Curve", 0x1400, {0.0, 10.0, 40.0});
    using M = AuditDisplayMode;
    vorncom::MetaObject* load = w.world.load;
    vorncom::MetaObject* rpm = w.world.rpm;
    vorncom::MetaObject* idle = w.world.idle;
    // The checks compare model pointers, so they rely on the session handing out the same model
    // for an object each time it is asked.
    auto model = [&](vorncom::MetaObject* object) { return w.session.metaObjectModel(object); };
    auto gaugeOf = [](vorncom::MetaObject* object) {
        return isA<NumberView>([object](NumberView& v) { return v.handler().object() == object; });
    };
    // Inside a node the dial comes bare, without selector and label; opened in a window of its own
    // it has the selector.
    auto potOf = [](vorncom::MetaObject* object) {
        return isA<PotView>(
            [object](PotView& v) { return v.object() == object && !v.showSelector() && !v.showLabel(); });
    };
    // An editor is recognised by what it is not: the gauges, dials, grids and graphs embedded here
    // are AppViews, a value editor is a plain window.
    const WindowCheck editor = [](wxWindow* window, std::string& why) {
        why = "no value editor";
        return window && !dynamic_cast<AppView*>(window);
    };
    const WindowCheck none = [](wxWindow* window, std::string& why) {
        why = "a window where none belongs";
        return window == nullptr;
    };
    // An empty list of offered modes means it is not checked in that row. The list belongs to the
    // object and not to the mode, so the object's first row carries it.
    const struct {
        vorncom::MetaObject* object;
        std::vector<M> offered;
        M mode;
        WindowCheck check;
    } cases[] = {
        {load, {M::Default, M::Control, M::Pot, M::Number, M::Bar, M::Tacho, M::Scope}, M::Default, editor},
        {load, {}, M::Control, editor},
        {load, {}, M::Pot, potOf(load)},
        {load, {}, M::Scope,
         isA<ScopePanel>([load](ScopePanel& v) { return v.currentObject() == load; })},
        // A value that cannot be written shows its number instead of a
        // control.
        {sensor, {M::Default, M::Number, M::Bar, M::Tacho, M::Scope}, M::Control, gaugeOf(sensor)},
        {sensor, {}, M::Pot, gaugeOf(sensor)},
        // The channel modifying the fuel map.
        {rpm, {M::Default, M::Number, M::Control, M::Pot}, M::Default, editor},
        {rpm, {}, M::Pot, potOf(rpm)},
        {rpm, {}, M::Number, gaugeOf(rpm)},
        {idle, {M::Default, M::Control, M::Pot}, M::Default, editor},
        {idle, {}, M::Pot, potOf(idle)},
        {w.world.fuel, {M::Default, M::Icon, M::Grid, M::Graph}, M::Icon, none},
        {w.world.fuel, {}, M::Grid,
         isA<MapGridPanel>([&](MapGridPanel& v) { return v.model() && v.model() == model(w.world.fuel); })},
        {w.world.fuel, {}, M::Graph, isA<MapGraphWin>([&](MapGraphWin& v) {
             const MapGraphSettings& s = v.settings();
             return v.model() == model(w.world.fuel) && !v.showToolbar() && v.rotationMode() &&
                    !s.showGradientBar && !s.showAxisLegend && !s.showAxisLabels && !s.showValueLabels;
         })},
        {curve, {M::Default, M::Icon, M::Grid, M::Graph}, M::Default, none},
        {curve, {}, M::Grid,
         isA<TableGridPanel>([&](TableGridPanel& v) { return v.model() && v.model() == model(curve); })},
        {curve, {}, M::Graph,
         isA<TableGraphView>([&](TableGraphView& v) { return v.model() && v.model() == model(curve); })},
    };
    for (const auto& c : cases) {
        AuditNodeMetaObject& node = w.add(c.object);
        const std::string label = c.object->name().utf8_string() + " as " + auditDisplayModeName(c.mode).utf8_string();
        if (!c.offered.empty()) {
            EXPECT_EQ(node.displayModes(), c.offered) << label;
        }
        // The mode is set without asking whether it is offered. For the read-only sensor, Control
        // and Pot are not, and both have to end in a number gauge.
        node.setDisplayMode(c.mode);
        wxWindow* window = node.embeddedWindow();
        std::string why;
        // The check runs before the message is put together, so the reason it fills in is there to
        // be printed.
        EXPECT_TRUE(c.check(window, why)) << label << ": " << why;
        if (window) {
            EXPECT_EQ(window->GetParent(), w.view->viewport()) << label;
        }
        // The node's own answer must match the window found: true for load as Default, false for
        // load as Pot, and false for a map as Icon, which has no window.
        EXPECT_EQ(node.showsEditor(), window && !dynamic_cast<AppView*>(window)) << label;
    }
}

// An editor takes the full width but just its best height, and follows when that height changes
// without a paint; a gauge takes the whole content. The checks poll, because the node catches up
// from the event loop.
TEST(AuditObjectNode, AValueEditorKeepsItsOwnHeightAtTheTopOfTheNode) {
    ObjectWorld w(true);
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.load);
    // High enough to leave space below the editor; otherwise its own height could not be told from
    // filling the node.
    node.setSizePx(160, 120);
    wxWindow* editor = node.embeddedWindow();
    ASSERT_TRUE(node.showsEditor());
    w.view->refresh();
    ASSERT_TRUE(runLoopUntil([&] { return editor->IsShownOnScreen(); }));
    ASSERT_TRUE(w.repainted());
    // The editor's best height is known for sure only once the toolkit has
    // shown it, which may be after the paint that placed it: the node
    // follows without anything else being drawn.
    const auto placedAtItsBest = [&](std::string& seen) {
        // The best height is asked for afresh on each poll, since it may change between two of
        // them.
        const int best = editor->GetBestSize().y;
        const AuditRect content = node.contentRectPx();
        const wxPoint offset = w.view->scrollOffset();
        const wxRect placed = editor->GetRect();
        seen = "placed at " + std::to_string(placed.x) + "," + std::to_string(placed.y) + " " +
               std::to_string(placed.width) + "x" + std::to_string(placed.height) + "; content " +
               std::to_string(content.x) + "," + std::to_string(content.y) + " " + std::to_string(content.w) + "x" +
               std::to_string(content.h) + ", scrolled by " + std::to_string(offset.x) + "," +
               std::to_string(offset.y) + ", best height " + std::to_string(best);
        // The content is in graph pixels and the window in viewport pixels, so the scroll offset
        // is subtracted. With content at 10,20 of 150x90, no scrolling and a best height of 24,
        // the editor must be at 10,20 with 150x24.
        return best < content.h && placed == wxRect(content.x - offset.x, content.y - offset.y, content.w, best);
    };
    std::string seen;
    EXPECT_TRUE(runLoopUntil([&] { return placedAtItsBest(seen); })) << seen;
    // A best height that changes later, as the toolkit's does, without
    // anything being drawn: the editor's parts ask for more room.
    const int before = editor->GetBestSize().y;
    ASSERT_FALSE(editor->GetChildren().empty());
    wxWindow* part = editor->GetChildren().front();
    // The width of -1 sets no limit. A part that needs 6 pixels more than the whole editor did
    // must raise the editor's best height, and no refresh is requested after it.
    part->SetMinSize(wxSize(-1, before + 6));
    ASSERT_GT(editor->GetBestSize().y, before) << "the parts make the editor higher";
    EXPECT_TRUE(runLoopUntil([&] { return placedAtItsBest(seen); })) << seen;

    // A gauge fills the content.
    node.setDisplayMode(AuditDisplayMode::Bar);
    wxWindow* gauge = node.embeddedWindow();
    w.view->refresh();
    ASSERT_TRUE(runLoopUntil([&] { return gauge->IsShownOnScreen(); }));
    EXPECT_EQ(gauge->GetSize().y, node.contentRectPx().h);
}

// An audit view docked on a work page of the document area, over the
// definition of ObjectWorld.
struct PageWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    testing_support::DocumentWorld document;
    WorkPage* page = nullptr;
    AuditView* view = nullptr;
    DockedWindow* docked = nullptr;

    PageWorld() {
        vorn::appSettings();
        world.definition->setCalibration(world.calibration.get());
        page = document.addPage("objects");
        view = dynamic_cast<AuditView*>(ViewRegistry::instance().create(String("AuditView"), page));
        // The title given here is also expected as the name of the view's root graph.
        docked = document.dock(page, view, "Fuel audit");
        view->setSession(&session);
    }
    // Runs before the members are destroyed, so the definition drops its pointer while the
    // calibration still exists.
    ~PageWorld() { world.definition->setCalibration(nullptr); }
};

// Opens one object of each kind and checks the kind of view, where its floating window is put, and
// that asking again reuses that window.
TEST(AuditObjectNode, DisplayViewOpensTheObjectFloatingBesideTheView) {
    PageWorld w;
    ASSERT_NE(w.view, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return w.view->viewport()->IsShownOnScreen() && w.view->renderCount() > 0; }));
    EXPECT_EQ(w.view->rootGraph().name().utf8_string(), "Fuel audit") << "the window's caption names the root";

    const struct {
        vorncom::MetaObject* object;
        std::function<bool(AppView*)> opened;
        const char* what;
    } cases[] = {
        {w.world.idle,
         [&](AppView* v) {
             auto* pot = dynamic_cast<PotView*>(v);
             return pot && pot->object() == w.world.idle && pot->showSelector() && !pot->showLabel();
         },
         "a dial with its selector and no label"},
        {w.world.load,
         [&](AppView* v) {
             auto* gauge = dynamic_cast<NumberView*>(v);
             return gauge && gauge->handler().object() == w.world.load;
         },
         "a number gauge"},
        {w.world.fuel,
         [&](AppView* v) {
             auto* grid = dynamic_cast<MapGridPanel*>(v);
             return grid && grid->model() == w.session.metaObjectModel(w.world.fuel);
         },
         "the map's grid"},
    };
    // Locking changes what activate() does with a node: here it opens the object's view. Adding
    // nodes from code still works.
    w.view->setLocked(true);
    for (const auto& c : cases) {
        w.view->addObjectsOf({c.object});
        auto& node = static_cast<AuditNodeMetaObject&>(*w.view->shownGraph()->nodes().back());
        ASSERT_TRUE(node.canNavigate());
        // Taken after the node was added, because adding may itself construct an embedded view,
        // which must not be mistaken for the opened one.
        AppView* before = AppView::lastConstructedView();
        node.activate();  // a double click on a locked view
        AppView* opened = AppView::lastConstructedView();
        ASSERT_NE(opened, before) << c.what << ": nothing opened";
        EXPECT_TRUE(c.opened(opened)) << c.what;
        ASSERT_NE(opened->dockedWindow(), nullptr) << c.what;
        EXPECT_EQ(opened->dockedWindow()->state(), DockState::Floating) << c.what;
        FloatFrame* frame = opened->dockedWindow()->floatFrame();
        ASSERT_NE(frame, nullptr) << c.what;
        const wxRect viewRect = w.view->viewport()->GetScreenRect();
        const wxRect area = wxDisplay(0u).GetClientArea();
        // Beside the view is demanded only where the frame fits. With the display ending at 1919
        // and the view at 1200 there are 719 pixels, so a frame of 600 must stand to the right,
        // while one of 800 may go elsewhere as long as it stays on the display.
        if (area.GetRight() - viewRect.GetRight() >= frame->GetSize().x) {
            EXPECT_GT(frame->GetPosition().x, viewRect.GetRight()) << c.what << ": beside the view";
        }
        EXPECT_TRUE(area.Contains(frame->GetRect())) << c.what << ": on the display";

        // Displayed again, the window already open comes to the front.
        node.activate();
        EXPECT_EQ(AppView::lastConstructedView(), opened) << c.what << ": a second window opened";
    }
}

// ObjectWorld puts the view straight into a frame, so there is no page a new window could belong
// to. navigate() must then return without constructing any view.
TEST(AuditObjectNode, DisplayViewNeedsAPageForItsWindow) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.load);
    AppView* before = AppView::lastConstructedView();
    node.navigate();
    EXPECT_EQ(AppView::lastConstructedView(), before) << "a view outside any page opens nothing";
}

}  // namespace
