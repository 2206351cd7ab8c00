// Object nodes of the audit view over a small definition: junctions from the
// object's shape, rebinding that keeps the edges that still fit, the
// embedded gauge, and live values that repaint the view only when the
// node's own memory changes.

#include "app/automation/audit/gui/AuditObjectNode.h"
#include "app/automation/audit/gui/AuditView.h"
#include "app/core/base/ClassRegistries.h"
#include "app/editors/testsupport/tables/ItemGridWorld.h"
#include "app/mediator/Session.h"
#include "app/settings/user/AppSettings.h"
#include "app/views/instruments/NumberView.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorn;
using testing_support::runLoopUntil;

// Shows the audit view in a window and checks its object nodes from outside. Each test starts with
// an ObjectWorld, which puts a view on a session over the small ecu and waits for its first paint.
// It then adds nodes through the view, changes them or delivers memory, and reads back junctions,
// edges, embedded windows or the render count. What depends on painting or on delivered values is
// awaited through the event loop, while changes to the graph are checked straight after the call.
std::vector<std::string> junctionNames(const AuditNode& node) {
    std::vector<std::string> names;
    for (const std::unique_ptr<AuditJunction>& j : node.junctions())
        names.push_back((j->direction == AuditJunction::Output ? "out:" : "in:") + j->idName.utf8_string());
    return names;
}

// Declaration order matters: the session takes the address of world.ecu, so world must be built
// before it, and reverse destruction takes down the frame first, then the session, then the world.
struct ObjectWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"audit objects", wxSize(600, 450)};
    AuditView* view = nullptr;
    bool painted = false;

    ObjectWorld() {
        vorn::appSettings();
        wxWindow* made = ViewRegistry::instance().create(String("AuditView"), static_cast<wxWindow*>(frame.frame));
        view = dynamic_cast<AuditView*>(made);
        view->setSession(&session);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // GoogleTest's ASSERT macros cannot be used in a constructor, so the outcome is kept in
        // painted and every test asserts it before doing anything else.
        painted = runLoopUntil([this] { return view->viewport()->IsShownOnScreen() && view->renderCount() > 0; });
    }
    // The view goes while session and world still exist, because a destructor's body runs before
    // any member is destroyed.
    ~ObjectWorld() { frame.frame->DestroyChildren(); }
    AuditGraph& graph() { return *view->shownGraph(); }
    // Takes the last node of the graph to be the new one and casts it unchecked, so the object
    // must be one that gives an AuditNodeMetaObject at the end of the list.
    AuditNodeMetaObject& add(vorncom::MetaObject* object) {
        view->addObjectsOf({object});
        return static_cast<AuditNodeMetaObject&>(*graph().nodes().back());
    }
};

TEST(AuditObjectNode, JunctionsFollowTheObjectsShape) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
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
        // Every case starts from a node already shaped for RPM, so bindObject has to remove old
        // junctions as well as make new ones: the null case must end with none, and with an empty
        // name.
        AuditNodeMetaObject& node = w.add(w.world.rpm);
        node.bindObject(c.object);
        EXPECT_EQ(junctionNames(node), c.junctions) << (c.object ? c.object->name().utf8_string() : "none");
        EXPECT_EQ(node.isLive(), c.live);
        EXPECT_EQ(node.showsUnits(), c.units);
        EXPECT_EQ(node.name(), c.object ? c.object->name() : String());
    }
}

TEST(AuditObjectNode, RebindingKeepsTheEdgesWhoseJunctionsRemain) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& source = w.add(w.world.rpm);
    AuditNodeMetaObject& node = w.add(w.world.load);
    AuditNodeMetaObject& sink = w.add(w.world.fuel);
    // The node under test sits in the middle of a chain, so an incoming and an outgoing edge are
    // both at stake when it is rebound.
    w.graph().addEdge(source.findJunction(String(L"out")), node.findJunction(String(L"in")));
    w.graph().addEdge(node.findJunction(String(L"out")), sink.findJunction(String(L"x")));
    ASSERT_EQ(w.graph().edges().size(), 2u);

    // Same shape: both edges stay, on the new junctions.
    node.setObject(w.world.coolant);
    EXPECT_EQ(node.name(), w.world.coolant->name());
    ASSERT_EQ(w.graph().edges().size(), 2u);
    EXPECT_EQ(node.findJunction(String(L"in"))->edges().size(), 1u);
    // Junctions are looked up again by name, since the rebind replaces them. Going through the
    // sink proves that the edge's own from pointer was moved over.
    EXPECT_EQ(sink.findJunction(String(L"x"))->edges().front()->from, node.findJunction(String(L"out")));

    // A map has no "in": that edge goes, the output's stays.
    node.setObject(w.world.fuel);
    ASSERT_EQ(w.graph().edges().size(), 1u);
    EXPECT_EQ(w.graph().edges().front()->from, node.findJunction(String(L"out")));
    // The dropped edge has to leave the list of the junction at its far end too, or RPM would
    // still list an edge the graph no longer has.
    EXPECT_TRUE(source.findJunction(String(L"out"))->edges().empty());
}

TEST(AuditObjectNode, TheNumberModeEmbedsAGaugeBoundToTheObject) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.rpm);
    EXPECT_EQ(node.embeddedWindow(), nullptr) << "a writable value shows no gauge by default";
    const std::vector<AuditDisplayMode> modes = node.displayModes();
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes.front(), AuditDisplayMode::Default);
    node.setDisplayMode(AuditDisplayMode::Number);
    auto* gauge = dynamic_cast<NumberView*>(node.embeddedWindow());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetParent(), w.view->viewport());
    EXPECT_EQ(gauge->handler().object(), w.world.rpm);
    // Painting is what places the gauge, so a fresh paint is asked for before the wait.
    w.view->refresh();
    EXPECT_TRUE(runLoopUntil([&] { return gauge->IsShownOnScreen(); })) << "placed over the node once painted";

    // Hidden with the graph, back with it.
    w.graph().setWindowsShown(false);
    // IsShown reads the window's own flag, so the effect can be checked without running the event
    // loop.
    EXPECT_FALSE(gauge->IsShown());
    w.graph().setWindowsShown(true);
    EXPECT_TRUE(gauge->IsShown());
}

TEST(AuditObjectNode, ALiveValueRepaintsOnlyWhenItsOwnMemoryChanges) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& node = w.add(w.world.load);
    const int before = w.view->renderCount();
    w.world.deliver(0x8002, {9, 0});
    // Both halves are needed: the count alone could rise from an unrelated repaint, and the text
    // alone would not show that the view was drawn again.
    ASSERT_TRUE(runLoopUntil([&] {
        return w.view->renderCount() > before && node.valueText().find(L"9") != std::wstring::npos;
    })) << node.valueText().utf8_string();
    const int settled = w.view->renderCount();
    // Memory that no node shows: several animation ticks pass (each would
    // hand a heard value on), nothing is drawn.
    w.world.deliver(0x8004, {40, 0});
    w.world.runDeferred();
    auto timer = gui::wx::AnimTimer::instance();
    ASSERT_TRUE(timer.get());
    int ticks = 0;
    // The lambda refers to the local ticks, so the connection is cut before the function ends.
    // Waiting for five ticks gives an unwanted repaint time to happen; comparing the count at once
    // would prove nothing.
    SignalConnection counting = timer->tick.connect([&ticks] { ++ticks; });
    EXPECT_TRUE(runLoopUntil([&] { return ticks >= 5; }));
    counting.disconnect();
    EXPECT_EQ(w.view->renderCount(), settled) << "coolant is in no node";
    // Shows that the quiet before was not a node that had stopped listening.
    w.world.deliver(0x8002, {12, 0});
    EXPECT_TRUE(runLoopUntil([&] { return w.view->renderCount() > settled; })) << "load's own change repaints";
    EXPECT_NE(node.valueText().find(L"12"), std::wstring::npos) << node.valueText().utf8_string();
}

TEST(AuditObjectNode, AOneBitChannelIsASwitchWhoseLeverFollowsItsValue) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    vorncom::Vyn& d = *w.world.definition;
    auto* fan = static_cast<vorncom::Parameter*>(
        d.channels().append(new vorncom::Parameter(&d, String(L"Fan"), {0x8010, 1, 0})));
    // With a single bit in the mask the channel counts as a bit. The mask is set before the node
    // is added, because the node takes its junctions from the object's shape when it is bound.
    fan->setMask(0x01);
    ASSERT_TRUE(fan->isBit());
    AuditNodeMetaObject& node = w.add(fan);
    EXPECT_EQ(junctionNames(node), (std::vector<std::string>{"in:off", "in:on", "in:ctrl", "out:out"}));
    EXPECT_TRUE(node.isSwitch());
    EXPECT_TRUE(node.isLive());
    EXPECT_EQ(node.displayModes(), std::vector<AuditDisplayMode>{AuditDisplayMode::Default});
    EXPECT_EQ(node.embeddedWindow(), nullptr);

    const int before = w.view->renderCount();
    w.world.deliver(0x8010, {0});
    ASSERT_TRUE(runLoopUntil([&] { return w.view->renderCount() > before; }));
    EXPECT_GT(std::min(node.switchRect().w, node.switchRect().h), 5) << "the symbol is drawn";
    EXPECT_FALSE(node.drawnLeverOn()) << "zero: the upper contact";
    w.world.deliver(0x8010, {1});
    // drawnLeverOn tells what was painted, hence the wait. The false seen before could be a mere
    // starting value; going to 1 and back to 0 proves that the lever follows.
    EXPECT_TRUE(runLoopUntil([&] { return node.drawnLeverOn(); })) << "non-zero: the lower contact";
    w.world.deliver(0x8010, {0});
    EXPECT_TRUE(runLoopUntil([&] { return !node.drawnLeverOn(); })) << "and back";
}

TEST(AuditObjectNode, TheDialogChoosesTheDisplayModeAndRebindsAtOnce) {
    ObjectWorld w;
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
    EXPECT_EQ(entries, (std::vector<std::string>{"Default", "Number", "Bar", "Tacho"}));
    EXPECT_EQ(dialog->modeChoice()->GetSelection(), 0);
    EXPECT_FALSE(dialog->nameField()->IsEditable());

    // Entry 1 is Number. SetSelection sends no event in wxWidgets, so the choice reaches the node
    // through apply() alone.
    dialog->modeChoice()->SetSelection(1);
    EXPECT_EQ(node.embeddedWindow(), nullptr) << "nothing changes before Apply";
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
    dialog->Destroy();
}

TEST(AuditObjectNode, APasteBindsItsObjectsAndDropsAMissingOneWithItsEdges) {
    ObjectWorld w;
    ASSERT_TRUE(w.painted);
    AuditNodeMetaObject& load = w.add(w.world.load);
    AuditNodeMetaObject& fuel = w.add(w.world.fuel);
    load.setDisplayMode(AuditDisplayMode::Bar);
    w.graph().addEdge(load.findJunction(String(L"out")), fuel.findJunction(String(L"x")));
    load.setSelected(true);
    fuel.setSelected(true);
    const String text = w.graph().copyText(w.graph());

    ASSERT_TRUE(w.graph().pasteText(text, w.graph()));
    // Two originals plus two copies; the copies come after them in the same order, so index 2 is
    // Load and index 3 the map.
    ASSERT_EQ(w.graph().nodes().size(), 4u);
    auto& pastedLoad = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[2]);
    auto& pastedFuel = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[3]);
    EXPECT_EQ(pastedLoad.metaObject(), w.world.load);
    EXPECT_EQ(pastedFuel.metaObject(), w.world.fuel);
    EXPECT_EQ(pastedLoad.mode(), AuditDisplayMode::Bar);
    EXPECT_EQ(junctionNames(pastedFuel), junctionNames(fuel));
    EXPECT_EQ(w.graph().edges().size(), 2u);
    EXPECT_EQ(pastedFuel.findJunction(String(L"x"))->edges().front()->from, pastedLoad.findJunction(String(L"out")));

    // The same text once the definition has lost Load: only the map comes,
    // without the edge.
    std::wstring changed = text.ToStdWstring();
    // The quotes belong to the match, so longer names that contain Load are left alone. Both texts
    // are 6 characters long, and the replacement does not contain the search text, so going on
    // from the same position comes to an end.
    for (size_t at = changed.find(L"\"Load\""); at != std::wstring::npos; at = changed.find(L"\"Load\"", at))
        changed.replace(at, 6, L"\"Lost\"");
    std::wstring uuidFree;
    // Cuts out each uuid attribute, so that the changed name cannot be bypassed by a uuid. The 7
    // is the length of the search text with its opening quote. In 'n uuid="ab" x' the match is at
    // 1, the closing quote at 10, copying goes on at 11 and 'n x' remains.
    for (size_t at = 0; at < changed.size();) {
        const size_t u = changed.find(L" uuid=\"", at);
        if (u == std::wstring::npos) {
            uuidFree += changed.substr(at);
            break;
        }
        uuidFree += changed.substr(at, u - at);
        at = changed.find(L'"', u + 7) + 1;
    }
    ASSERT_TRUE(w.graph().pasteText(String(uuidFree), w.graph())) << String(uuidFree).utf8_string();
    // One node more than the four before. The edge count below stays at 2, since an edge that has
    // lost one end is not made.
    ASSERT_EQ(w.graph().nodes().size(), 5u);
    auto& third = static_cast<AuditNodeMetaObject&>(*w.graph().nodes()[4]);
    EXPECT_EQ(third.metaObject(), w.world.fuel);
    EXPECT_EQ(w.graph().edges().size(), 2u);
    EXPECT_TRUE(third.findJunction(String(L"x"))->edges().empty());
}

}  // namespace
