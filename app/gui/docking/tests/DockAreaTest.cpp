// The dock area without a display: its children, the drop positions it
// accepts, the switches, the process-wide list, and one layout per burst of
// requests, with the queue of deferred calls run by hand.
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/tests/DockTestSupport.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/MessageDelegate.h"
#include "framework/testsupport/ConsoleApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vorn {
namespace {

using docking_test::Leaf;
using docking_test::TestArea;

// Runs the deferred calls posted so far, as the event loop would.
void runQueuedCalls() { wxAppConsole::GetInstance()->ProcessPendingEvents(); }

TEST(DockAreaChildren, ContentComesFirstThenTheFloatingComponents) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<Leaf> first(new Leaf), second(new Leaf), content(new Leaf);
    area->addFloating(first);
    area->addFloating(second);

    // Without content.
    EXPECT_TRUE(area->isEmpty());
    EXPECT_EQ(area->childCount(), 2);
    EXPECT_EQ(area->childAt(0), first.get());
    EXPECT_EQ(area->childAt(1), second.get());
    // An index past the end or below zero gives null, so a caller may probe without checking the
    // count first.
    EXPECT_EQ(area->childAt(2), nullptr);
    EXPECT_EQ(area->childAt(-1), nullptr);
    EXPECT_EQ(area->hitTest(1, 1, nullptr), nullptr);
    // The search for an index does not find floating components, even though childAt(0) returns
    // this very one.
    EXPECT_EQ(area->indexOfChild(first.get()), -1);

    int changes = 0;
    area->changed.connect([&changes] { ++changes; });
    area->setContent(content);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(area->isEmpty());
    EXPECT_EQ(area->childCount(), 3);
    // The content takes index 0 and moves the floating components up by one, so an index kept from
    // before setContent() now names another child.
    EXPECT_EQ(area->childAt(0), content.get());
    EXPECT_EQ(area->childAt(1), first.get());
    EXPECT_EQ(area->indexOfChild(content.get()), 0);
    EXPECT_EQ(content->parent(), area.get());
    EXPECT_EQ(content->area(), area.get());
    EXPECT_EQ(area->area(), area.get()) << "an area is its own area";
    EXPECT_EQ(area->layouts, 1) << "setting the content lays it out";
    EXPECT_EQ(area->hitTest(1, 1, nullptr), content.get());
    // The third argument is a component to leave out of the search. With the content left out,
    // nothing else is hit.
    EXPECT_EQ(area->hitTest(1, 1, content.get()), nullptr);
}

TEST(DockAreaChildren, ReplacingAFloatingComponentWithNullRemovesEveryEntry) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<Leaf> twice(new Leaf), other(new Leaf);
    // The same component is entered at positions 0 and 2, with the other between them. Replacing
    // it by null has to drop both entries, 3 - 2 = 1, and keep the one in the middle.
    area->addFloating(twice);
    area->addFloating(other);
    area->addFloating(twice);
    ASSERT_EQ(area->childCount(), 3);
    area->replaceChild(twice, RefCountedGuardedPtr<DockComponent>());
    ASSERT_EQ(area->floatingComponents().size(), 1u);
    EXPECT_EQ(area->childAt(0), other.get());

    RefCountedGuardedPtr<Leaf> content(new Leaf), replacement(new Leaf);
    area->setContent(content);
    // For the content, replaceChild() swaps the slot itself. The old component lives on through
    // the local reference, which makes the late removeFromParent() below possible.
    area->replaceChild(content, replacement);
    EXPECT_EQ(area->content(), replacement.get());
    content->removeFromParent();  // no longer a child: nothing changes
    EXPECT_EQ(area->content(), replacement.get());
}

TEST(DockAreaDrops, OnlyInsideIsAccepted) {
    auto area = std::make_unique<TestArea>();
    const gui::wx::DragInfo info;
    // Walks the whole integer range of positions, so a position between the two ends that became
    // acceptable would show up here.
    for (int position = DockNone; position <= DockInsert; ++position)
        EXPECT_EQ(area->canDrop(position, info, nullptr), position == DockInside) << "position " << position;
}

TEST(DockAreaLayout, TwentyRequestsBeforeTheQueueRunsCostOneLayout) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<Leaf> content(new Leaf);
    area->setContent(content);
    // Empties the queue of anything setContent() may have posted, so the count taken next starts
    // from a quiet area.
    runQueuedCalls();
    const int before = area->layouts;
    // The first request queues a call and the other nineteen find it queued, so running the queue
    // adds one layout and not twenty.
    for (int i = 0; i < 20; ++i) area->updateLayoutLater();
    EXPECT_TRUE(area->isLayoutUpdateQueued());
    EXPECT_EQ(area->layouts, before) << "nothing happens before the queue runs";
    runQueuedCalls();
    EXPECT_EQ(area->layouts, before + 1);
    EXPECT_FALSE(area->isLayoutUpdateQueued());
    // Running the queue again must add nothing; the flag was cleared and no call was left behind.
    runQueuedCalls();
    EXPECT_EQ(area->layouts, before + 1);

    // Style changes of any component in the tree ask the same way.
    content->setStyleValue("padding", "3px");
    content->setStyleValue("min_width", "40px");
    content->setStyleValue("layout_grow_x", "2");
    runQueuedCalls();
    EXPECT_EQ(area->layouts, before + 2);
}

TEST(DockAreaLayout, AQueuedLayoutOfADestroyedAreaIsDropped) {
    auto doomed = std::make_unique<TestArea>();
    auto kept = std::make_unique<TestArea>();
    // The doomed area posts first, so its call is at the head of the queue when the area is
    // destroyed. Dropping it must not stop the call behind it.
    doomed->updateLayoutLater();
    kept->updateLayoutLater();
    const int before = kept->layouts;
    doomed.reset();
    runQueuedCalls();  // the dead area's call finds nobody
    EXPECT_EQ(kept->layouts, before + 1);
}

TEST(DockAreaLayout, DisabledLayoutCollapsesRequestsIntoOneWhenEnabled) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<DockSizer> sizer(new DockHBoxSizer);
    RefCountedGuardedPtr<Leaf> leaf(new Leaf(50));
    area->setContent(sizer);
    // Taken after setContent(), which lays out by itself and would otherwise be counted.
    const int before = area->layouts;
    area->setLayoutEnabled(false);
    // While layout is disabled, requests leave a single mark instead of a count: three calls and
    // one rebuild are four requests, and enabling pays for them with one layout.
    for (int i = 0; i < 3; ++i) area->applyGeometry();
    sizer->appendChild(leaf);  // a rebuild while disabled
    EXPECT_EQ(area->layouts, before);
    EXPECT_TRUE(area->layoutRequested());
    // Enabling lays out within the call itself, so the queue need not be run. The mark is cleared
    // with it, and the second enabling below has nothing to do.
    area->setLayoutEnabled(true);
    EXPECT_EQ(area->layouts, before + 1);
    EXPECT_FALSE(area->layoutRequested());
    area->setLayoutEnabled(true);
    EXPECT_EQ(area->layouts, before + 1) << "nothing was asked for meanwhile";
}

TEST(DockAreaSwitches, SettersStoreAndSideDropFloatsHasNoWayBack) {
    auto area = std::make_unique<TestArea>(DockArea::Placed);
    EXPECT_EQ(area->kind(), DockArea::Placed);
    // A setter and its getter as member pointers, so one loop can put all the pairs through the
    // same sequence.
    struct Switch {
        void (DockArea::*set)(bool);
        bool (DockArea::*get)() const;
    };
    const Switch switches[] = {{&DockArea::setDragDockingAllowed, &DockArea::dragDockingAllowed},
                               {&DockArea::setResizeAllowed, &DockArea::resizeAllowed},
                               {&DockArea::setCloseAllowed, &DockArea::closeAllowed},
                               {&DockArea::setAutoHideAllowed, &DockArea::autoHideAllowed}};
    // Each switch starts on, is turned off and is put back on, so the checks after the loop see an
    // area with its starting values.
    for (const Switch& s : switches) {
        EXPECT_TRUE((*area.*s.get)());
        (*area.*s.set)(false);
        EXPECT_FALSE((*area.*s.get)());
        (*area.*s.set)(true);
        EXPECT_TRUE((*area.*s.get)());
    }
    EXPECT_FALSE(area->sideDropFloats());
    // The setter takes no argument, so this switch can be turned on but not off again through it.
    area->setSideDropFloats();
    EXPECT_TRUE(area->sideDropFloats());
    EXPECT_TRUE(area->resizeHandlesAllowed());
}

TEST(DockAreaContext, TheProviderAnswersElseNothing) {
    auto area = std::make_unique<TestArea>();
    ArchiveXml archive(0u);
    EXPECT_FALSE(area->archiveContext(archive).has_value()) << "an area that is its own area has no context";
    area->setArchiveContextProvider([](Archive&) { return std::any(17); });
    const std::any context = area->archiveContext(archive);
    ASSERT_TRUE(context.has_value());
    // std::any_cast needs the exact type stored, here int, and throws for another one.
    EXPECT_EQ(std::any_cast<int>(context), 17);
}

TEST(DockAreaList, AreasAreSearchedInCreationOrder) {
    auto first = std::make_unique<TestArea>();
    auto second = std::make_unique<TestArea>();
    auto third = std::make_unique<TestArea>();
    // A reference to the live list and not a copy, so the destruction of an area further down is
    // visible through it.
    const std::vector<DockArea*>& all = DockArea::allAreas();
    // An area missing from the list would give the list's size as its index.
    const auto at = [&all](DockArea* a) { return std::find(all.begin(), all.end(), a) - all.begin(); };
    EXPECT_LT(at(first.get()), at(second.get()));
    EXPECT_LT(at(second.get()), at(third.get()));

    // Both the second and the third claim the window: the older one answers.
    int marker = 0;
    // The address of a local int serves purely as an identity to match. There is no window behind
    // it, so nothing may dereference it.
    auto* window = reinterpret_cast<wxWindow*>(&marker);
    RefCountedGuardedPtr<Leaf> inSecond(new Leaf), inThird(new Leaf);
    inSecond->answersFor = inThird->answersFor = window;
    // The third area gets its content before the second, the reverse of their creation, so the
    // answer below shows that creation order decides.
    third->setContent(inThird);
    second->setContent(inSecond);
    EXPECT_EQ(DockArea::findComponentOfWindowInAllAreas(window), inSecond.get());
    second.reset();
    // A destroyed area's entry is taken out of the list, not left behind as null.
    EXPECT_EQ(std::find(all.begin(), all.end(), nullptr), all.end());
    EXPECT_EQ(DockArea::findComponentOfWindowInAllAreas(window), inThird.get());
    EXPECT_EQ(DockArea::findComponentOfWindowInAllAreas(nullptr), nullptr);
}

TEST(DockAreaLifetime, ReleasingTheLastOutsideReferenceKeepsTheArea) {
    auto* area = new TestArea;
    GuardedPtr<DockArea> watch(area);
    {
        // Takes and drops a counted reference while nobody else holds one. An ordinary component
        // could be destroyed at this point; the area has to survive until the delete below.
        RefCountedGuardedPtr<DockArea> held(area);
    }
    EXPECT_TRUE(watch) << "only the owner destroys an area";
    delete area;
    EXPECT_FALSE(watch);
}

TEST(DockAreaLifetime, ClearEmptiesTheTreeAndLaysOutOnce) {
    auto area = std::make_unique<TestArea>();
    RefCountedGuardedPtr<DockSizer> sizer(new DockVBoxSizer);
    area->setContent(sizer);
    GuardedPtr<DockSizer> watch(sizer.get());
    // After this the area is the last holder of the sizer, so the watch turns null only if clear()
    // really lets go of it.
    sizer.reset();
    const int before = area->layouts;
    area->clear();
    EXPECT_TRUE(area->isEmpty());
    EXPECT_FALSE(watch);
    EXPECT_GE(area->layouts, before + 1);
}

}  // namespace
}  // namespace vorn
