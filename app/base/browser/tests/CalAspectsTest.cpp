// Building a calibration aspect over a definition built in code: moves with
// their undo steps and texts, the side models, and what a work page's
// objects bring in with their dependencies.

#include "app/base/browser/CalAspects.h"
#include "app/base/browser/tests/WalkDefinition.h"

#include "ecu/definition/UserScalar.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Command.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include <string>
#include <vector>

namespace {

using browser_test::S;
using browser_test::WalkDefinition;
using vorncom::kObjMap;
using vorncom::kObjOption;
using vorncom::kObjTable;
using Indexes = std::vector<int32_t>;

struct AspectWorld {
    // extend adds to the definition before the creator lists it.
    explicit AspectWorld(const std::function<void(WalkDefinition&)>& extend = {})
        : creator((extend ? extend(world) : void(), world.vyn.get()), &history) {
        // Connected after construction, so kinds records the moves a test makes and nothing from
        // the initial listing.
        creator.kindChanged.connect([this](int kind) { kinds.push_back(kind); });
    }
    std::string lastStep() const {
        // The newest command is the last row, hence row count minus one. Before the first command
        // that is row 0, which steps() does not count as a step.
        return vorn::toUtf8(history.text(vorn::ModelIndex(history.rowCount(vorn::rootIndex()) - 1, 0), vorn::DisplayRole));
    }
    int steps() const { return history.rowCount(vorn::rootIndex()) - 1; }

    // world and history must stay declared ahead of creator: its initialiser runs extend on world
    // and takes the address of history, so both have to be built by then.
    WalkDefinition world;
    vorn::CommandHistory history;
    CalAspectCreator creator;
    std::vector<int> kinds;
};

TEST(CalAspectCreator, StartsWithEverythingLeftOutAndAnswersOnlyItsThreeKinds) {
    AspectWorld a;
    // The walk definition brings two options, one table and two maps, and each starts on the
    // not-included side under its index in the definition.
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjOption), (Indexes{0, 1}));
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjTable), (Indexes{0}));
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kNotIncluded, kObjMap), (Indexes{0, 1}));
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap).empty());
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kNotIncluded, vorncom::kObjChannel).empty());
    // Channels have no list of their own, so including one is ignored instead of being stored or
    // failing.
    a.creator.include(vorncom::kObjChannel, {0});
    EXPECT_FALSE(a.creator.isIncluded(vorncom::kObjChannel, 0));
}

TEST(CalAspectCreator, SelectionMovesRecordOnlyWhatMoves) {
    AspectWorld a;
    // Nothing on the other side: no command at all.
    EXPECT_FALSE(moveSelection(a.creator, kObjMap, {0, 1}, false));
    // The last argument of moveSelection is the direction, true for into the aspect. Nothing was
    // included yet, so the removal found nothing to move, returned false and left the history
    // alone.
    EXPECT_EQ(a.steps(), 0);

    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {1}, true));
    EXPECT_EQ(a.lastStep(), "Added map");
    // One of the two is in already: only the other moves, and the text names it.
    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {1, 0}, true));
    // The step text follows what really moved, not what was selected: index 1 was in already, so
    // the single mover, index 0, is named. Two or more movers give the "Multiple Items" text.
    EXPECT_EQ(a.lastStep(), "Added Fuel Map");
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0, 1}));
    EXPECT_FALSE(moveSelection(a.creator, kObjMap, {0, 1}, true));
    EXPECT_EQ(a.steps(), 2);

    EXPECT_TRUE(moveSelection(a.creator, kObjMap, {0, 1}, false));
    EXPECT_EQ(a.lastStep(), "Remove Multiple Items");
    EXPECT_TRUE(moveSelection(a.creator, kObjOption, {1, 0}, true));
    EXPECT_EQ(a.lastStep(), "Added Multiple Items");

    // Undo and redo move the indexes back and forth and name their kind.
    a.kinds.clear();
    // This takes back the last step, the two options. The next undo takes back the removal of both
    // maps, so they are included again, and the redo removes them once more. That is why kinds
    // ends up as option, map, map.
    a.history.undo();
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjOption).empty());
    a.history.undo();
    EXPECT_EQ(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0, 1}));
    a.history.redo();
    EXPECT_TRUE(a.creator.indexList(CalAspectCreator::kIncluded, kObjMap).empty());
    EXPECT_EQ(a.kinds, (std::vector<int>{kObjOption, kObjMap, kObjMap}));
}

TEST(CalAspectCreator, MoveAllRecordsAStepEvenWhenTheSideIsEmpty) {
    AspectWorld a;
    // No table is included yet, so this command moves nothing, yet it is recorded. moveSelection
    // would have returned false without a step.
    moveAll(a.creator, kObjTable, false);
    EXPECT_EQ(a.steps(), 1);
    EXPECT_EQ(a.lastStep(), "Remove Multiple Items");
    moveAll(a.creator, kObjTable, true);
    EXPECT_EQ(a.lastStep(), "Added Boost");
    moveAll(a.creator, kObjTable, true);
    EXPECT_EQ(a.steps(), 3);
    // The name of an object appears for exactly one mover; an empty move gets the same text as
    // several.
    EXPECT_EQ(a.lastStep(), "Added Multiple Items");
    EXPECT_TRUE(a.creator.isIncluded(kObjTable, 0));
    // Two undos are needed: the first takes back the empty third step, the second the one that
    // added Boost.
    a.history.undo();
    a.history.undo();
    EXPECT_FALSE(a.creator.isIncluded(kObjTable, 0));
}

TEST(CalAspectModel, EachSideListsItsKindsNamesAndFollowsEveryMove) {
    AspectWorld a;
    vorn::RefCountedGuardedPtr<CalAspectModel> left(new CalAspectModel(a.creator, kObjMap, CalAspectCreator::kNotIncluded));
    vorn::RefCountedGuardedPtr<CalAspectModel> right(new CalAspectModel(a.creator, kObjMap, CalAspectCreator::kIncluded));
    int resets = 0;
    // The lambda refers to a local counter, so the model must not raise the signal after the
    // test's scope ends.
    right->layoutChanged->connect([&] { ++resets; });
    const auto names = [](const CalAspectModel& model) {
        std::vector<std::string> out;
        for (int row = 0; row < model.rowCount(vorn::rootIndex()); ++row)
            out.push_back(vorn::toUtf8(model.text(vorn::ModelIndex(row, 0), vorn::DisplayRole)));
        return out;
    };
    EXPECT_EQ(names(*left), (std::vector<std::string>{"Fuel Map", "map"}));
    EXPECT_EQ(vorn::toUtf8(left->columnHeaderText(0, vorn::rootIndex())), "Name");
    // A row past the end maps to -1, so callers must check before using the result as an index.
    EXPECT_EQ(left->objectIndexAt(5), -1);

    vorn::ModelSelection selection;
    selection.add(vorn::ModelIndex(1, 0));
    // Row 7 lies beyond the two listed maps and is dropped without an error. The remaining rows
    // keep the order of selection, so the result is 1, 0 and not sorted.
    selection.add(vorn::ModelIndex(7, 0));
    selection.add(vorn::ModelIndex(0, 0));
    Indexes picked;
    left->selectedObjectIndexes(selection, picked);
    EXPECT_EQ(picked, (Indexes{1, 0}));

    moveSelection(a.creator, kObjMap, {1}, true);
    EXPECT_EQ(names(*left), (std::vector<std::string>{"Fuel Map"}));
    EXPECT_EQ(names(*right), (std::vector<std::string>{"map"}));
    // A move touches both sides, but this model raises a single layout change for it; the undo
    // below adds the second.
    EXPECT_EQ(resets, 1);
    a.history.undo();
    EXPECT_TRUE(names(*right).empty());
    EXPECT_EQ(resets, 2);
    // The list is empty again, so row 0 no longer exists; asking for its text gives an empty
    // string.
    EXPECT_EQ(right->text(vorn::ModelIndex(0, 0), vorn::DisplayRole), vorn::String());
}

// Options "Idle", "Mode" and "Scale"; the user scalar "Units" scaled by
// "Scale"; "Boost" whose axis is scaled by "Units" and takes its length
// from "Idle".
struct PageWorld : AspectWorld {
    // extend runs while the base class is being built, before scale and units exist. It is
    // therefore static, and the pointers are looked up here afterwards: "Scale" is option 2,
    // behind the two the walk definition already has.
    PageWorld() : AspectWorld(extend) {
        scale = world.vyn->option(2);
        units = world.vyn->userScalar(0);
    }
    static void extend(WalkDefinition& w) {
        vorncom::Vyn* d = w.vyn.get();
        auto* option = d->options().append(new vorncom::Option(d, S("Scale"), {0x1002, 1, 0}));
        auto* scalar = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
        scalar->setName(S("Units"));
        // The indexes used for linking are read after append, once the objects are in the
        // definition's lists.
        scalar->setScalarOptionIndex(option->vynIndex());
        w.boost->xAxis().setUserScalarIndex(scalar->vynIndex());
        w.boost->xAxis().setCountOption(w.idle->vynIndex());
        // The RPM channel takes its name from "Mode".
        w.rpm->setNameSource(w.mode->vynIndex());
    }
    vorncom::Option* scale = nullptr;
    vorncom::UserScalar* units = nullptr;
};

TEST(CalAspectGathering, PageObjectsBringTheirDependenciesAndOfferScalingOptions) {
    PageWorld p;
    std::vector<vorncom::MetaObject*> offered;
    // The callback gets the offered options as a list it may edit in place; returning true takes
    // whatever is left in it. This one keeps the list whole and copies it for the check below.
    const auto keepAll = [&](std::vector<vorncom::MetaObject*>& list) {
        offered = list;
        return true;
    };
    // Boost is listed twice and a null is mixed in, to show that duplicates collapse and nulls are
    // skipped.
    std::vector<vorncom::MetaObject*> page{p.world.boost, p.world.rpm, p.world.boost, nullptr, p.world.fuel};
    auto taken = gatherAspectObjects(page, keepAll);
    // "Scale" is reached indirectly, from Boost's axis through the scalar "Units", so it is
    // offered to the user. "Idle" and "Mode" are referenced directly and are taken without asking.
    EXPECT_EQ(offered, (std::vector<vorncom::MetaObject*>{p.scale}));
    for (vorncom::MetaObject* object : {static_cast<vorncom::MetaObject*>(p.world.boost), static_cast<vorncom::MetaObject*>(p.world.fuel),
                                        static_cast<vorncom::MetaObject*>(p.world.idle), static_cast<vorncom::MetaObject*>(p.world.mode),
                                        static_cast<vorncom::MetaObject*>(p.scale)})
        EXPECT_EQ(std::count(taken.begin(), taken.end(), object), 1) << vorn::toUtf8(object->name());
    // The user scalar is just the link to its option and is not gathered itself.
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.units), 0);
    // The order is by pointer value, which differs between runs, so the checks count objects
    // instead of comparing with a fixed list.
    EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));

    addAspectObjects(p.creator, taken);
    // Options, tables and maps go in as one command, so the single undo below takes them out
    // together. The RPM channel has no list to appear in.
    EXPECT_EQ(p.steps(), 1);
    EXPECT_EQ(p.lastStep(), "Add current tab items");
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{0, 1, 2}));
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjTable), (Indexes{0}));
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjMap), (Indexes{0}));
    p.history.undo();
    EXPECT_TRUE(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption).empty());
    EXPECT_TRUE(p.creator.indexList(CalAspectCreator::kIncluded, kObjTable).empty());
}

TEST(CalAspectGathering, DecliningTheScalingOptionsStillTakesThePageAndItsDirectDependencies) {
    PageWorld p;
    // Returning false refuses the scaling options but does not cancel the gathering.
    auto taken = gatherAspectObjects({p.world.boost}, [](std::vector<vorncom::MetaObject*>&) { return false; });
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.scale), 0);
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.world.idle), 1);
    // Unchecking one leaves it out.
    taken = gatherAspectObjects({p.world.boost}, [](std::vector<vorncom::MetaObject*>& list) {
        // Clearing the list and returning true leaves "Scale" out just as returning false does.
        list.clear();
        return true;
    });
    EXPECT_EQ(std::count(taken.begin(), taken.end(), p.scale), 0);

    // A channel alone adds only the option it depends on; nothing at all
    // records no object moves but one (empty) step.
    addAspectObjects(p.creator, gatherAspectObjects({p.world.rpm}, {}));
    // "Mode", option 1, came in because the RPM channel takes its name from it. The empty callback
    // passed above is accepted.
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{1}));
    // An object already in adds nothing.
    p.creator.addObject(p.world.mode);
    // The channel's dependency is already included and the channel itself has no list; the null
    // that follows is ignored too.
    p.creator.addObject(p.world.rpm);
    p.creator.addObject(nullptr);
    EXPECT_EQ(p.creator.indexList(CalAspectCreator::kIncluded, kObjOption), (Indexes{1}));
}

}  // namespace

namespace {

// A loader over aspects held in memory by path.
CalAspectLoader loaderOf(std::map<std::string, vorncom::CalibrationAspect> files,
                         std::vector<vorn::String> warnings = {}) {
    // Files and warnings are moved into the closure, so the loader does not depend on the caller's
    // arguments staying alive.
    return [files = std::move(files), warnings = std::move(warnings)](
               const vorn::String& path, vorncom::CalibrationAspect& out, std::vector<vorn::String>& said) {
        // Warnings are handed over before the lookup, so a missing path reports them as well; out
        // is left as it was in that case.
        said = warnings;
        auto it = files.find(vorn::toUtf8(path));
        if (it == files.end()) return false;
        out = it->second;
        return true;
    };
}

}  // namespace

TEST(CalAspectItemLists, ListsAreBuiltByModeAndIncludedInAscendingOrder) {
    AspectWorld a([](WalkDefinition& w) {
        w.vyn->options().append(new vorncom::Option(w.vyn.get(), S("Launch"), {0x1002, 1, 0}));
        // Clearing happens before the creator reads the definition, so its table list starts
        // empty.
        w.vyn->tables().clear();
    });
    EXPECT_TRUE(a.creator.isAllObjectsMode());
    EXPECT_EQ(a.creator.notIncluded(kObjOption), (Indexes{0, 1, 2}));
    EXPECT_TRUE(a.creator.notIncluded(kObjTable).empty());
    EXPECT_EQ(a.creator.notIncluded(kObjMap), (Indexes{0, 1}));
    for (int kind : {int(kObjOption), int(kObjTable), int(kObjMap)}) EXPECT_TRUE(a.creator.included(kind).empty());
    EXPECT_TRUE(a.creator.included(vorncom::kObjChannel).empty());
    EXPECT_TRUE(a.creator.notIncluded(vorncom::kObjChannel).empty());
    EXPECT_FALSE(CalAspectCreator::isListKind(vorncom::kObjChannel));
    EXPECT_TRUE(CalAspectCreator::isListKind(kObjMap));

    a.creator.include(kObjOption, {2, 0});
    // The indexes went in as 2, 0 and come back ascending, so the order of inclusion is not kept.
    EXPECT_EQ(a.creator.included(kObjOption), (Indexes{0, 2}));
    EXPECT_EQ(a.creator.notIncluded(kObjOption), (Indexes{1}));

    // The other mode lists the aspect's objects, included.
    vorncom::CalibrationAspect shown;
    shown.add(kObjOption, S("Launch"));
    shown.add(kObjMap, S("Fuel Map"));
    a.creator.setAspect(&shown);
    EXPECT_FALSE(a.creator.isAllObjectsMode());
    // An aspect stores names, which are resolved to indexes in the definition: "Launch" is option
    // 2 and "Fuel Map" is map 0.
    EXPECT_EQ(a.creator.included(kObjOption), (Indexes{2}));
    EXPECT_EQ(a.creator.included(kObjMap), (Indexes{0}));
    EXPECT_TRUE(a.creator.notIncluded(kObjOption).empty());
    a.creator.setAspect(nullptr);
    // Going back to the mode for all objects rebuilds the lists from scratch: options 0 and 2,
    // included before the aspect was set, are left out again.
    EXPECT_EQ(a.creator.notIncluded(kObjOption), (Indexes{0, 1, 2}));
}

TEST(CalAspectItemLists, AMoveBuiltForIndexesAlreadyThereDoesNothingAndUndoRestores) {
    AspectWorld a;
    // include works directly on the lists without recording a step, so no undo can take index 1
    // out again.
    a.creator.include(kObjMap, {1});
    int changes = 0;
    a.creator.changed.connect([&] { ++changes; });
    CalAspectCreator::MoveCommand<1> again(a.creator, kObjMap, {1});
    // Map 1 is already on the target side, so the command drops it when built and its redo has
    // nothing to do.
    EXPECT_TRUE(again.isEmpty());
    again.redo();
    EXPECT_EQ(a.creator.included(kObjMap), (Indexes{1}));
    EXPECT_EQ(a.creator.notIncluded(kObjMap), (Indexes{0}));
    ASSERT_TRUE(moveSelection(a.creator, kObjMap, {0}, true));
    EXPECT_EQ(a.creator.included(kObjMap), (Indexes{0, 1}));
    a.history.undo();
    // Undo takes back index 0 alone, because that is what the recorded step moved; index 1 stays
    // included.
    EXPECT_EQ(a.creator.included(kObjMap), (Indexes{1}));
    EXPECT_EQ(a.creator.notIncluded(kObjMap), (Indexes{0}));
}

TEST(CalAspectItemLists, ATemplateIncludesWhatTheDefinitionHasAndAnEmptyOneChangesNothing) {
    AspectWorld a;
    // Puts one step into the history, so that keeping it after a failed load can be told from
    // clearing it after a good one. It includes option 1, which the template does not name.
    ASSERT_TRUE(moveSelection(a.creator, kObjOption, {1}, true));
    const int stepsBefore = a.steps();
    ASSERT_GT(stepsBefore, 0);

    vorncom::CalibrationAspect empty;
    vorncom::CalibrationAspect named;
    named.add(kObjMap, S("map"));
    named.add(kObjOption, S("Idle"));
    named.add(kObjOption, S("Not In This Definition"));
    named.add(kObjTable, S("Boost"));
    std::vector<std::pair<vorn::String, vorn::String>> boxes;
    const auto show = [&](const vorn::String& text, const vorn::String& detail) { boxes.emplace_back(text, detail); };
    const CalAspectLoader loader =
        loaderOf({{"empty.qasp", empty}, {"named.qasp", named}}, {S("Item 'x' skipped"), S("Old format")});

    // An aspect without entries counts as a failed load, just like the missing path below, and
    // leaves lists and history untouched.
    EXPECT_FALSE(a.creator.loadTemplate(S("empty.qasp"), loader, show));
    EXPECT_EQ(a.creator.included(kObjOption), (Indexes{1})) << "nothing changed";
    EXPECT_EQ(a.steps(), stepsBefore) << "the history is kept";
    EXPECT_FALSE(a.creator.loadTemplate(S("missing.qasp"), loader, show));
    EXPECT_EQ(a.steps(), stepsBefore);

    ASSERT_TRUE(a.creator.loadTemplate(S("named.qasp"), loader, show));
    // The template replaces the selection rather than adding to it: option 1, included earlier, is
    // out.
    EXPECT_EQ(a.creator.included(kObjOption), (Indexes{0})) << "Idle; the unknown option is left out";
    EXPECT_EQ(a.creator.included(kObjTable), (Indexes{0}));
    EXPECT_EQ(a.creator.included(kObjMap), (Indexes{1}));
    EXPECT_EQ(a.steps(), 0) << "loading a template clears the history";
    ASSERT_FALSE(boxes.empty());
    // The last box is checked because the failed loads above may have shown boxes of their own.
    EXPECT_EQ(boxes.back().first, S("There were some potential problems when loading."));
    EXPECT_EQ(boxes.back().second, S("Item 'x' skipped\nOld format"));

    a.creator.setTabFile(S("/layouts/engine.qtab"));
    std::unique_ptr<CreatedCalibrationAspect> made = a.creator.createAspect();
    ASSERT_TRUE(made);
    std::vector<std::pair<int, std::string>> items;
    for (const auto& entry : made->aspect.entries()) items.emplace_back(entry.kind, vorn::toUtf8(entry.name));
    // The template named its map first, yet the created aspect starts with the option: the order
    // comes from the creator's lists, not from the loaded file.
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{
                         {kObjOption, "Idle"}, {kObjTable, "Boost"}, {kObjMap, "map"}}))
        << "options, tables, maps, each in index order";
    // The new aspect carries the identity of the definition it was made from, and the tab file set
    // above is passed along unchanged.
    EXPECT_TRUE(made->identity == a.world.vyn->identity());
    EXPECT_EQ(made->tabFile, S("/layouts/engine.qtab"));
}
