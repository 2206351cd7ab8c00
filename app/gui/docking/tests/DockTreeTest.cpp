// The dock component tree without a display: states, parents, geometry,
// sides, activation, the class registry, the properties and the events'
// counted references.
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/tests/DockTestSupport.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

using docking_test::Leaf;
using docking_test::TestArea;

// ---- states ----

struct StateStep {
    // Selects the call a step makes. `state` is read only for Set and `visible` only for Visible;
    // the defaults fill the fields a step does not use.
    enum Kind { Set, Visible, Hide } kind;
    DockState state = DockState::Docked;
    bool visible = true;
};

// These three helpers let a case be written as a readable list of steps.
StateStep set(DockState s) { return {StateStep::Set, s}; }
StateStep visible(bool v) { return {StateStep::Visible, DockState::Docked, v}; }
StateStep hideIt() { return {StateStep::Hide}; }

struct StateCase {
    const char* name;
    std::vector<StateStep> steps;
    // `state` is the current one, `unhidden` the one that showing a hidden component returns to,
    // and `settled` the one a cancelled drag returns to. The last two can differ: after
    // auto-hiding, settled is AutoHide while unhidden stays Docked.
    DockState state, unhidden, settled;
    // Calls of `stateChanged`, which Leaf records one by one. A step that leaves the state as it
    // was adds none.
    size_t stateChangedCalls;
};

// A drag shows how the remembered states work. Floating, Dragging, Hidden, then visible again
// makes four changes and ends in Floating, because Dragging is never stored as a place to return
// to.
TEST(DockComponentState, SequencesMoveTheThreeStatesAsTheRulesSay) {
    using S = DockState;
    const StateCase cases[] = {
        {"an auto-hidden component comes back docked", {set(S::AutoHide), set(S::Hidden), visible(true)},
         S::Docked, S::Docked, S::Docked, 3},
        {"a drag from floating keeps floating as settled and unhidden", {set(S::Floating), set(S::Dragging)},
         S::Dragging, S::Floating, S::Floating, 2},
        {"setting the current state calls nothing", {set(S::Docked)}, S::Docked, S::Docked, S::Docked, 0},
        {"hiding remembers where it was shown", {set(S::Floating), hideIt(), visible(true)}, S::Floating,
         S::Floating, S::Floating, 3},
        {"a dragging state is never the place to return to",
         {set(S::Floating), set(S::Dragging), set(S::Hidden), visible(true)}, S::Floating, S::Floating,
         S::Floating, 4},
        {"a cancelled drag returns to the settled state", {set(S::AutoHide), set(S::Dragging), set(S::AutoHide)},
         S::AutoHide, S::Docked, S::AutoHide, 3},
        {"showing a docked component changes no state", {visible(false), visible(true)}, S::Docked, S::Docked,
         S::Docked, 0},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new leaf for each case, since the expected states and counts all start from a docked
        // component without history.
        RefCountedGuardedPtr<Leaf> leaf(new Leaf);
        for (const StateStep& step : c.steps) {
            switch (step.kind) {
            case StateStep::Set: leaf->setState(step.state); break;
            // Visibility is not a state of its own: switching a docked component off and on calls
            // nothing, while switching on a hidden one moves it back to its unhidden state.
            case StateStep::Visible: leaf->setVisible(step.visible); break;
            case StateStep::Hide: leaf->hide(); break;
            }
        }
        EXPECT_EQ(leaf->state(), c.state);
        EXPECT_EQ(leaf->unhiddenState(), c.unhidden);
        EXPECT_EQ(leaf->settledState(), c.settled);
        EXPECT_EQ(leaf->changes.size(), c.stateChangedCalls);
    }
}

// Unlike the splitter's orientation words, state names are matched with their case: "autohide" is
// as unknown as "Sideways", and both fall back to Docked instead of failing.
TEST(DockComponentState, StateNamesReadBackAndUnknownNamesReadDocked) {
    for (DockState s : {DockState::Docked, DockState::Dragging, DockState::Floating, DockState::Hidden,
                        DockState::AutoHide})
        EXPECT_EQ(dockStateFromName(dockStateName(s)), s);
    EXPECT_EQ(dockStateName(DockState::AutoHide), String("AutoHide"));
    EXPECT_EQ(dockStateFromName(String("autohide")), DockState::Docked);
    EXPECT_EQ(dockStateFromName(String("Sideways")), DockState::Docked);
}

// ---- parents ----

TEST(DockComponentParent, RefusesItselfAndItsDescendantsAndKeepsTheParent) {
    // Builds a chain of three, top over middle over leaf, so that both a direct child and a
    // grandchild can be offered as a parent. The insertions are asserted because the cases mean
    // nothing without the chain.
    RefCountedGuardedPtr<DockSizer> top(new DockHBoxSizer);
    RefCountedGuardedPtr<DockSizer> middle(new DockVBoxSizer);
    RefCountedGuardedPtr<Leaf> leaf(new Leaf);
    ASSERT_TRUE(top->insertChild(middle, 0));
    ASSERT_TRUE(middle->insertChild(leaf, 0));

    struct Case {
        const char* name;
        DockComponent* child;
        DockComponent* parent;
        const char* message;  // null: accepted
    };
    const Case cases[] = {
        {"itself", top.get(), top.get(), "Can't set parent to self"},
        {"its grandchild", top.get(), leaf.get(), "Can't set parent to a child"},
        {"its child", middle.get(), leaf.get(), "Can't set parent to a child"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The parent is noted first because a refusal must change nothing. For `top` it is null,
        // for `middle` it is `top`.
        DockComponent* before = c.child->parent();
        try {
            c.child->setParent(c.parent);
            // Reached only if `setParent` did not throw, so a parent that is wrongly accepted
            // fails the test instead of passing unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), String(c.message));
        }
        EXPECT_EQ(c.child->parent(), before);
    }
    // A root may always be made, and a sibling branch is no descendant.
    leaf->setParent(nullptr);
    EXPECT_EQ(leaf->parent(), nullptr);
    EXPECT_NO_THROW(leaf->setParent(top.get()));
    EXPECT_TRUE(top->isAncestorOf(leaf.get()));
    // A component does not count as its own ancestor, so being its own parent is a separate case,
    // with a message of its own above.
    EXPECT_FALSE(leaf->isAncestorOf(leaf.get()));
}

// `takeChildren` passes the area's references on to the caller: the components must survive
// leaving the area, and must die once the caller drops them.
TEST(DockComponentParent, TakingChildrenHandsThemOverDetachedAndAlive) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<Leaf> content(new Leaf), floating(new Leaf);
    area->setContent(content);
    area->addFloating(floating);
    // These pointers do not keep the components alive; they turn null when a component is
    // destroyed, which is how the end of the test sees it.
    GuardedPtr<Leaf> watchContent(content.get()), watchFloating(floating.get());
    // With the test's own references gone, only the area holds the two components, so nothing else
    // could keep them alive during the handover.
    content.reset();
    floating.reset();

    std::vector<RefCountedGuardedPtr<DockComponent>> taken = area->takeChildren();
    ASSERT_EQ(taken.size(), 2u);
    // The content comes before the floating components.
    EXPECT_EQ(taken[0].get(), watchContent.get());
    EXPECT_EQ(taken[1].get(), watchFloating.get());
    EXPECT_EQ(area->childCount(), 0);
    EXPECT_TRUE(area->isEmpty());
    // The returned vector held the last references.
    taken.clear();
    EXPECT_FALSE(watchContent);
    EXPECT_FALSE(watchFloating);
}

// ---- geometry ----

TEST(DockComponentGeometry, ClampSizeNeverGoesBelowTwoAndSmallLimitsNeverCap) {
    // The limits work in order: the minimum raises, then the maximum caps, which is why a maximum
    // of 20 beats a minimum of 30. A maximum below 3 is taken as no limit, and the result is never
    // less than 2 either way.
    struct Case {
        const char* name;
        int min, max;
        wxSize in, out;
    };
    const Case cases[] = {
        {"all limits 0", 0, 0, {0, 0}, {2, 2}},
        {"a max of 2 does not cap", 0, 2, {50, 40}, {50, 40}},
        {"a max of 3 caps", 0, 3, {50, 40}, {3, 3}},
        {"the min raises", 30, kDockUnbounded, {10, 5}, {30, 30}},
        {"a max below the min wins", 30, 20, {10, 5}, {20, 20}},
        {"a negative min counts as none", -1, -1, {1, 1}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leaf leaf;
        leaf.layout().horz.min = leaf.layout().vert.min = c.min;
        leaf.layout().horz.max = leaf.layout().vert.max = c.max;
        const wxRect out = leaf.clampSize(wxRect(wxPoint(7, 9), c.in));
        // Only the size is limited; the corner stays where it was.
        EXPECT_EQ(out.GetPosition(), wxPoint(7, 9));
        EXPECT_EQ(out.GetSize(), c.out);
    }
}

// Fractions are measured between the first and last pixel, so an area 401 wide divides by 400. A
// leaf at 100 with width 101 ends on pixel 200, which gives 100 / 400 = 0.25 and 200 / 400 = 0.5.
TEST(DockComponentGeometry, FlagsThreeRecomputesFractionsOfTheAreaOnly) {
    auto area = std::make_unique<TestArea>(DockArea::Workspace, wxRect(0, 0, 401, 101));
    RefCountedGuardedPtr<Leaf> leaf(new Leaf);
    // The fractions are relative to the area, so the leaf must belong to one before the geometry
    // is set.
    leaf->setArea(area.get());

    leaf->setGeometry(0, 0, 401, 101, 3);
    EXPECT_DOUBLE_EQ(leaf->layout().horz.frac1, 0.0);
    EXPECT_DOUBLE_EQ(leaf->layout().horz.frac2, 1.0);
    EXPECT_DOUBLE_EQ(leaf->layout().vert.frac1, 0.0);
    EXPECT_DOUBLE_EQ(leaf->layout().vert.frac2, 1.0);

    // Positions are cut down to whole pixels before the fractions are taken: 100.9 becomes 100, so
    // the result is exactly 0.25.
    leaf->setGeometry(100.9, 50.2, 101, 26, 3);
    EXPECT_EQ(leaf->rect(), wxRect(100, 50, 101, 26));
    EXPECT_DOUBLE_EQ(leaf->layout().horz.frac1, 0.25);
    EXPECT_DOUBLE_EQ(leaf->layout().horz.frac2, 0.5);
    EXPECT_DOUBLE_EQ(leaf->layout().vert.frac1, 0.5);
    EXPECT_DOUBLE_EQ(leaf->layout().vert.frac2, 0.75);

    // Other flags, or no area, store the rectangle only.
    leaf->setGeometry(0, 0, 10, 10, 0);
    EXPECT_DOUBLE_EQ(leaf->layout().horz.frac1, 0.25);
    RefCountedGuardedPtr<Leaf> loose(new Leaf);
    loose->setGeometry(0, 0, 10, 10, 3);
    EXPECT_DOUBLE_EQ(loose->layout().horz.frac2, 0.0);
}

// The right and bottom edges belong to the neighbour. A leaf at x 10 with width 30 covers 10 to
// 39, so 40 misses, and adjacent components never both claim a pixel.
TEST(DockComponentGeometry, HitTestTakesLeftAndTopEdgesOnly) {
    Leaf leaf;
    leaf.setGeometry(10, 20, 30, 40, 0);
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {{10, 20, true}, {39, 59, true}, {40, 20, false}, {10, 60, false}, {9, 30, false}};
    for (const Case& c : cases) EXPECT_EQ(leaf.hitTest(c.x, c.y, nullptr) == &leaf, c.hit) << c.x << "," << c.y;
    // The third argument names a component to leave out, so a point inside the leaf finds nothing
    // when the leaf itself is excluded.
    EXPECT_EQ(leaf.hitTest(15, 25, &leaf), nullptr);
}

// A container whose orientation a test chooses, standing in for a splitter.
class Split : public DockHBoxSizer {
public:
    // Takes the splitter's orientation values: 1 for rows, 2 for columns, and 0 for no split.
    explicit Split(int o) : m_orientation(o) {}
    int orientation() const override { return m_orientation; }

private:
    int m_orientation;
};

// The document is added first and the other leaf after it, so the other lies below it in rows and
// to its right in columns. With orientation 0 there is no side to name.
TEST(DockComponentGeometry, DockSideFollowsTheSplitThatHoldsTheDocument) {
    struct Case {
        int orientation;
        bool nested;
        int side;
    };
    const Case cases[] = {{1, false, DockBottom}, {2, false, DockRight}, {2, true, DockRight}, {0, false, DockNone}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << (c.nested ? " nested" : ""));
        auto area = std::make_unique<TestArea>();
        RefCountedGuardedPtr<Split> split(new Split(c.orientation));
        RefCountedGuardedPtr<Leaf> document(new Leaf), other(new Leaf);
        area->setContent(split);
        split->appendChild(document);
        if (c.nested) {
            // The extra box puts the leaf one level further from the split. The answer must still
            // be right, from the split that holds the document, and not from the box directly
            // around the leaf.
            RefCountedGuardedPtr<DockSizer> box(new DockVBoxSizer);
            split->appendChild(box);
            box->appendChild(other);
        } else {
            split->appendChild(other);
        }
        // A side is relative to the document, so the same tree has none until the area is told
        // which component that is.
        EXPECT_EQ(other->dockSide(), DockNone) << "no document yet";
        area->setDocument(document.get());
        EXPECT_EQ(other->dockSide(), c.side);
    }
    // Without a parent and an area there is nothing to measure a side from.
    RefCountedGuardedPtr<Leaf> alone(new Leaf);
    EXPECT_EQ(alone->dockSide(), DockNone);
}

// ---- activation ----

TEST(DockComponentActivation, OneDeactivatedPerChangeOfTheActiveComponent) {
    RefCountedGuardedPtr<Leaf> a(new Leaf), b(new Leaf);
    a->activate();
    EXPECT_EQ(DockComponent::activeComponent(), a.get());
    b->activate();
    EXPECT_EQ(a->deactivations, 1);
    b->activate();
    EXPECT_EQ(a->deactivations, 1);
    EXPECT_EQ(b->deactivations, 0);
    a->activate();
    EXPECT_EQ(b->deactivations, 1);
    // An active component that died is nobody to tell.
    a.reset();
    EXPECT_EQ(DockComponent::activeComponent(), nullptr);
    b->activate();
    EXPECT_EQ(DockComponent::activeComponent(), b.get());
}

// ---- registry ----

TEST(DockClassRegistry, ExactlyTheRegisteredNamesCreateComponents) {
    struct Case {
        const char* name;
        bool created;
        int orientation;  // of a box sizer, else 0
    };
    const Case cases[] = {
        {"DockedWindow", true, 0},   {"DockHBoxSizer", true, 4}, {"DockVBoxSizer", true, 8},
        {"DockArea", false, 0},      {"dockedwindow", false, 0}, {"DOCKHBOXSIZER", false, 0},
        {"DockedWindow ", false, 0}, {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefCountedGuardedPtr<DockComponent> component(createDockComponent(String(c.name)));
        ASSERT_EQ(bool(component), c.created);
        // A refused name yields a null pointer, and the checks below would dereference it.
        if (!component) continue;
        // The single reference is the one held by `component`, so letting go of it would destroy
        // the new object.
        EXPECT_EQ(component->refCount(), 1) << "a new component has no owner";
        EXPECT_EQ(component->parent(), nullptr);
        EXPECT_EQ(component->area(), nullptr);
        // The name is looked up from the object's own type, so creating and naming have to be each
        // other's inverse for a saved layout to load.
        EXPECT_EQ(dockClassName(*component), String(c.name));
        if (c.orientation) {
            auto* box = dynamic_cast<DockBoxSizer*>(component.get());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->boxOrientation(), c.orientation);
        } else {
            DockedWindow* window = component->asDockedWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->windows().empty());
            EXPECT_EQ(window->panel(), nullptr);
        }
    }
    // A type that was never registered gives an empty name instead of its base class's name.
    Leaf unregistered;
    EXPECT_EQ(dockClassName(unregistered), String());
}

// ---- properties ----

std::vector<std::string> childNames(const PropertyModel& model, const String& category) {
    std::vector<std::string> names;
    for (const RCPtr<PropertyNode>& top : model.rootNode().children) {
        if (top->property->name() != category) continue;
        for (const RCPtr<PropertyNode>& child : top->children)
            names.push_back(std::string(child->property->name().utf8_str()));
    }
    return names;
}

// The comparison covers the order of the names as well as the names, so adding or moving a layout
// property means changing this list too.
TEST(DockComponentProperties, LayoutCategoryEditsTheStyleSheet) {
    RefCountedGuardedPtr<Leaf> leaf(new Leaf);
    std::shared_ptr<PropertyModel> model = leaf->propertyModel();
    EXPECT_EQ(leaf->propertyModel(), model) << "made once";
    const std::vector<std::string> expected = {"best_width",      "best_height",     "min_width",     "max_width",
                                               "min_height",      "max_height",      "layout_grow_x", "layout_shrink_x",
                                               "layout_grow_y",   "layout_shrink_y", "layout_spacing", "padding"};
    EXPECT_EQ(childNames(*model, String("layout")), expected);
    PropertyCategory* layout = model->findOrAddCategory(String("layout"), String("Layout"));
    EXPECT_EQ(layout->label(), String("Layout"));
    Property* padding = model->findProperty(String("padding"));
    ASSERT_NE(padding, nullptr);
    EXPECT_EQ(padding->label(), String("Padding"));
    // The edit goes through to the component's own style sheet, where the value keeps its text
    // with the unit.
    padding->setValue(String("6px"));
    const gui::wx::StyleValue* value = leaf->styleSheet().lookupOwn("padding");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text, "6px");
}

// The title property reads and writes the sizer itself, but must not keep it alive. Once the sizer
// is gone the property stays usable, reading as empty and ignoring writes.
TEST(DockComponentProperties, SizerTitleComesFirstAndGoesQuietWithTheSizer) {
    RefCountedGuardedPtr<DockSizer> sizer(new DockVBoxSizer);
    std::shared_ptr<PropertyModel> model = sizer->propertyModel();
    EXPECT_EQ(childNames(*model, String("appearance")), std::vector<std::string>{"title"});
    EXPECT_EQ(model->rootNode().children.front()->property->name(), String("appearance"));
    Property* title = model->findProperty(String("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->label(), String("Title"));
    EXPECT_EQ(title->helpText(), String("Name of the sizer"));
    EXPECT_EQ(title->valueText(), String("VBox")) << "the kind name while no title is set";
    title->setValue(String("Gauges"));
    EXPECT_EQ(sizer->title(), String("Gauges"));
    EXPECT_EQ(sizer->titleText(), String("Gauges"));

    // Takes a reference of its own, so that the property outlives both the sizer and the model,
    // which are released next.
    RCPtr<Property> kept(title);
    sizer.reset();
    model.reset();
    EXPECT_EQ(kept->valueText(), String());
    kept->setValue(String("Gone"));  // reaches nothing
}

// ---- events ----

TEST(DockEvents, ANotifyEventAndItsCloneEachHoldOneReference) {
    RCPtr<DockedWindowInfo> info(new DockedWindowInfo(nullptr, String("Map"), gui::wx::Icon(), 0));
    ASSERT_EQ(info->refCount(), 1);
    {
        NotifyDockedWindowEvent event(nullptr, info);
        EXPECT_EQ(info->refCount(), 2);
        std::unique_ptr<wxEvent> clone(event.Clone());
        EXPECT_EQ(info->refCount(), 3);
        auto* copy = dynamic_cast<NotifyDockedWindowEvent*>(clone.get());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->info.get(), info.get());
        EXPECT_EQ(copy->GetEventType(), EVT_NOTIFY_DOCKED_WINDOW);
        EXPECT_EQ(copy->GetId(), 0);
        clone.reset();
        EXPECT_EQ(info->refCount(), 2);
    }
    EXPECT_EQ(info->refCount(), 1);

    // An event without an info: this half checks that the plain fields and the callback survive
    // the cloning as well.
    DockSourceQueryEvent query(nullptr);
    query.dropped = true;
    query.position = DockInsert;
    query.callback = [](void* object) { return *static_cast<int32_t*>(object); };
    std::unique_ptr<wxEvent> copy(query.Clone());
    auto* q = static_cast<DockSourceQueryEvent*>(copy.get());
    int32_t payload = 42;
    EXPECT_TRUE(q->dropped);
    EXPECT_EQ(q->position, DockInsert);
    // The copied callback works on the caller's own object, through the pointer it is given.
    EXPECT_EQ(q->callback(&payload), 42);
}

// A rank is a place in one list shared by all infos, 0 being the latest. After touching a, b and c
// the ranks are 2, 1 and 0; touching `a` again puts it at 0 and pushes c to 1 and b to 2.
TEST(DockedWindowInfoMru, TouchMovesToTheFrontAndRanksRenumber) {
    RCPtr<DockedWindowInfo> a(new DockedWindowInfo(nullptr, String("a"), gui::wx::Icon(), 0));
    RCPtr<DockedWindowInfo> b(new DockedWindowInfo(nullptr, String("b"), gui::wx::Icon(), 0));
    RCPtr<DockedWindowInfo> c(new DockedWindowInfo(nullptr, String("c"), gui::wx::Icon(), 0));
    EXPECT_EQ(a->mruRank(), INT_MAX) << "never touched";
    a->touch();
    b->touch();
    c->touch();
    EXPECT_EQ(c->mruRank(), 0);
    EXPECT_EQ(b->mruRank(), 1);
    EXPECT_EQ(a->mruRank(), 2);
    a->touch();
    EXPECT_EQ(a->mruRank(), 0);
    EXPECT_EQ(b->mruRank(), 2);
    // The list does not keep an info alive. Destroying `c` takes it out, and `b`, which was behind
    // it, moves up from 2 to 1.
    c.reset();
    EXPECT_EQ(b->mruRank(), 1);
    EXPECT_EQ(a->mruRank(), 0);
}

}  // namespace
}  // namespace vorn
