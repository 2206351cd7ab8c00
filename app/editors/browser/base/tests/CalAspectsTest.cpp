// Building a calibration aspect over a definition built in code: moves with
// their undo steps and texts, the side models, and what a work page's
// objects bring in with their dependencies.

#include "app/editors/browser/base/CalAspects.h"
#include "app/editors/browser/base/tests/WalkDefinition.h"

#include "ecu/definition/UserScalar.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Command.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using browser_test::S;
using browser_test::WalkDefinition;
using vorncom::kObjMap;
using vorncom::kObjOption;
using vorncom::kObjTable;
using Indexes = std::vector<int32_t>;

// The fixture ties a definition, an undo history and a creator together. Member order matters: the
// creator takes pointers to the definition and the history, so both are declared, and therefore
// constructed, before it.
struct AspectWorld {
    // extend adds to the definition before the creator lists it.
    explicit AspectWorld(const std::function<void(WalkDefinition&)>& extend = {})
        : creator((extend ? extend(world) : void(), world.vyn.get()), &history) {
        // Each signal appends its kind, which lets a test check both how many moves were announced
        // and in what order.
        creator.kindChanged.connect([this](int kind) { kinds.push_back(kind); });
    }
    // Reads the last row of the history, so it names the newest step as long as nothing has been
    // undone.
    std::string lastStep() const {
        return vorn::toUtf8(history.text(vorn::ModelIndex(history.rowCount(vorn::rootIndex()) - 1, 0), vorn::DisplayRole));
    }
    // The history holds one row before any command is recorded, so a fresh one counts 0 steps and
    // one with two commands, three rows, counts 2.
    int steps() const { return history.rowCount(vorn::rootIndex()) - 1; }

    WalkDefinition world;
    vorn::CommandHistory history;
    CalAspectCreator creator;
    std::vector<int> kinds;
};

// Lists hold indexes within a kind, not objects. Channels are not a kind the creator handles:
// their list is empty and including index 0 has no effect.
TEST(CalAspectCreator, StartsWithEverythingLeftOutAndAnswersOnlyItsThreeKinds) {
    AspectWorld a;
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjOption), (Indexes{0, 1}));
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjTable), (Indexes{0}));
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjMap), (Indexes{0, 1}));
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap).empty());
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kNotIncluded, vorncom::kObjChannel).empty());
    a.creator.include(vorncom::kObjChannel, {0});
    EXPECT_FALSE(a.creator.isIncluded(vorncom::kObjChannel, 0));
}

TEST(CalAspectCreator, SelectionMovesRecordOnlyWhatMoves) {
    AspectWorld a;
    // Nothing on the other side: no command at all.
    EXPECT_FALSE(moveSelection(a.creator, kObjMap, {0, 1}, false));
    EXPECT_EQ(a.steps(), 0);

    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {1}, true));
    // Here "map" is the name of the second map, not a word for the kind; a step that moves a
    // single object is named after it.
    EXPECT_EQ(a.lastStep(), "Added map");
    // One of the two is in already: only the other moves, and the text names it.
    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {1, 0}, true));
    EXPECT_EQ(a.lastStep(), "Added Fuel Map");
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0, 1}));
    // Both maps are in by now, so nothing moves: the call returns false and the count stays at the
    // two steps recorded above.
    EXPECT_FALSE(moveSelection(a.creator, kObjMap, {0, 1}, true));
    EXPECT_EQ(a.steps(), 2);

    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {0, 1}, false));
    EXPECT_EQ(a.lastStep(), "Remove Multiple Items");
    EXPECT_TRUE(moveSelection(a.creator, kObjOption, {1, 0}, true));
    EXPECT_EQ(a.lastStep(), "Added Multiple Items");

    // Undo and redo move the indexes back and forth and name their kind.
    a.kinds.clear();
    // The newest step, adding both options, is undone first, then the removal of both maps; the
    // redo repeats that removal. This gives the kinds option, map, map.
    a.history.undo();
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjOption).empty());
    a.history.undo();
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0, 1}));
    a.history.redo();
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap).empty());
    EXPECT_EQ(a.kinds, (std::vector<int>{kObjOption, kObjMap, kObjMap}));
}

// Unlike moveSelection, moveAll records a command even with nothing to move, and zero objects get
// the same "Multiple Items" text as several. The one table, "Boost", is named when it alone moves.
TEST(CalAspectCreator, MoveAllRecordsAStepEvenWhenTheSideIsEmpty) {
    AspectWorld a;
    moveAll(a.creator, kObjTable, false);
    EXPECT_EQ(a.steps(), 1);
    EXPECT_EQ(a.lastStep(), "Remove Multiple Items");
    moveAll(a.creator, kObjTable, true);
    EXPECT_EQ(a.lastStep(), "Added Boost");
    moveAll(a.creator, kObjTable, true);
    EXPECT_EQ(a.steps(), 3);
    EXPECT_EQ(a.lastStep(), "Added Multiple Items");
    EXPECT_TRUE(a.creator.isIncluded(kObjTable, 0));
    // The first undo takes back the empty third step and changes nothing; the second takes back
    // the step that added "Boost".
    a.history.undo();
    a.history.undo();
    EXPECT_FALSE(a.creator.isIncluded(kObjTable, 0));
}

// Two models over one creator and one kind show opposite sides, so a single move must shrink one
// list and grow the other.
TEST(CalAspectModel, EachSideListsItsKindsNamesAndFollowsEveryMove) {
    AspectWorld a;
    vorn::RefCountedGuardedPtr<CalAspectModel> left(new CalAspectModel(a.creator, kObjMap, CalAspectCreator::kNotIncluded));
    vorn::RefCountedGuardedPtr<CalAspectModel> right(new CalAspectModel(a.creator, kObjMap, CalAspectCreator::kIncluded));
    int resets = 0;
    right->layoutChanged->connect([&] { ++resets; });
    const auto names = [](const CalAspectModel& model) {
        std::vector<std::string> out;
        for (int row = 0; row < model.rowCount(vorn::rootIndex()); ++row)
            out.push_back(vorn::toUtf8(model.text(vorn::ModelIndex(row, 0), vorn::DisplayRole)));
        return out;
    };
    EXPECT_EQ(names(*left), (std::vector<std::string>{"Fuel Map", "map"}));
    EXPECT_EQ(vorn::toUtf8(left->columnHeaderText(0, vorn::rootIndex())), "Name");
    // Row 5 lies past the two listed maps, and such a row answers -1 rather than an index.
    EXPECT_EQ(left->objectIndexAt(5), -1);

    vorn::ModelSelection selection;
    selection.add(vorn::ModelIndex(1, 0));
    // Row 7 does not exist and is dropped from the result, while rows 1 and 0 keep the order in
    // which they were selected.
    selection.add(vorn::ModelIndex(7, 0));
    selection.add(vorn::ModelIndex(0, 0));
    Indexes picked;
    left->selectedObjectIndexes(selection, picked);
    EXPECT_EQ(picked, (Indexes{1, 0}));

    moveSelection(a.creator, kObjMap, {1}, true);
    EXPECT_EQ(names(*left), (std::vector<std::string>{"Fuel Map"}));
    EXPECT_EQ(names(*right), (std::vector<std::string>{"map"}));
    // One move gives one layout change on the right side, and the undo gives the second.
    EXPECT_EQ(resets, 1);
    a.history.undo();
    EXPECT_TRUE(names(*right).empty());
    EXPECT_EQ(resets, 2);
    // The right side is empty again, so row 0 is out of range and its text is an empty string.
    EXPECT_EQ(right->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), vorn::String());
}

// Options "Idle", "Mode" and "Scale"; the user scalar "Units" scaled by
// "Scale"; "Boost" whose axis is scaled by "Units" and takes its length
// from "Idle".
struct PageWorld : AspectWorld {
    // extend is static because it is handed to the base constructor, which runs it before this
    // struct's own members exist. The pointers are looked up afterwards: "Scale" is option 2,
    // behind "Idle" and "Mode".
    PageWorld() : AspectWorld(extend) {
        scale = world.vyn->option(2);
        units = world.vyn->userScalar(0);
    }
    static void extend(WalkDefinition& w) {
        vorncom::Vyn* d = w.vyn.get();
        auto* option = d->options().append(new vorncom::Option(d, S("Scale"), {0x1002, 1, 0}));
        auto* scalar = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
        scalar->setName(S("Units"));
        // Objects refer to each other by index, so the option and the scalar must be appended
        // before their vynIndex is used in a link.
        scalar->setScalarOptionIndex(option->vynIndex());
        w.boost->xAxis().setUserScalarIndex(scalar->vynIndex());
        w.boost->xAxis().setCountOption(w.idle->vynIndex());
        // The RPM channel takes its name from "Mode".
        w.rpm->setNameSource(w.mode->vynIndex());
    }
    vorncom::Option* scale = nullptr;
    vorncom::UserScalar* units = nullptr;
};

// Follows two sorts of dependency: "Idle" and "Mode" are used directly and come along unasked,
// while "Scale" is reached through "Units" and is offered to the callback first.
TEST(CalAspectGathering, PageObjectsBringTheirDependenciesAndOfferScalingOptions) {
    PageWorld p;
    std::vector<vorncom::MetaObject*> offered;
    const auto keepAll = [&](std::vector<vorncom::MetaObject*>& list) {
        offered = list;
        return true;
    };
    // The repeated "Boost" and the null entry check that duplicates collapse to one and that null
    // is skipped.
    std::vector<vorncom::MetaObject*> page{p.world.boost, p.world.rpm, p.world.boost, nullptr, p.world.fuel};
    auto taken = gatherAspectObjects(page, keepAll);
    EXPECT_EQ(offered, (std::vector<vorncom::MetaObject*>{p.scale}));
    for (vorncom::MetaObject* object : {static_cast<vorncom::MetaObject*>(p.world.boost), static_cast<vorncom::MetaObject*>(p.world.fuel),
                                        static_cast<vorncom::MetaObject*>(p.world.idle), static_cast<vorncom::MetaObject*>(p.world.mode),
                                        static_cast<vorncom::MetaObject*>(p.scale)})
        EXPECT_EQ(std::count(taken.begin(), taken.end(), object), 1) << vorn::toUtf8(object->name());
    // The user scalar links "Boost" to "Scale" but is not itself taken.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.units), 0);
    // The order is by pointer address, which can differ between runs, so the test counts objects
    // instead of comparing with a fixed list.
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));

    addAspectObjects(p.creator, taken);
    // Objects of three kinds go in as one command, so the single undo below empties the option and
    // table lists together.
    EXPECT_EQ(p.steps(), 1);
    EXPECT_EQ(p.lastStep(), "Add current tab items");
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{0, 1, 2}));
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjTable), (Indexes{0}));
    // Map 0 is "Fuel Map", the one on the page; the other map stays out.
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0}));
    p.history.undo();
    EXPECT_TRUE(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption).empty());
    EXPECT_TRUE(p.creator.indexList(CalAspectCreator::kIncluded, kObjTable).empty());
}

// The callback's result and the list it leaves behind both decide about "Scale": returning false
// drops it, and so does returning true with an emptied list. "Idle", which gives the axis its
// length, is taken even when the callback declines.
TEST(CalAspectGathering, DecliningTheScalingOptionsStillTakesThePageAndItsDirectDependencies) {
    PageWorld p;
    auto taken = gatherAspectObjects({p.world.boost}, [](std::vector<vorncom::MetaObject*>&) { return false; });
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.scale), 0);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.world.idle), 1);
    // Unchecking one leaves it out.
    taken = gatherAspectObjects({p.world.boost}, [](std::vector<vorncom::MetaObject*>& list) {
        list.clear();
        return true;
    });
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.scale), 0);

    // A channel alone adds only the option it depends on; nothing at all
    // records no object moves but one (empty) step.
    addAspectObjects(p.creator, gatherAspectObjects({p.world.rpm}, {}));
    // Index 1 is "Mode", the source of the channel's name. The channel itself appears in no list,
    // as its kind is not one the creator keeps.
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{1}));
    // An object already in adds nothing.
    p.creator.addObject(p.world.mode);
    // The channel leads to "Mode" again, which is already in, and null is ignored, so the list
    // still holds index 1 once.
    p.creator.addObject(p.world.rpm);
    p.creator.addObject(nullptr);
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{1}));
}

}  // namespace
