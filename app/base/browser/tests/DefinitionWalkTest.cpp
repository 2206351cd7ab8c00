// Walking every object of a definition, the modifier-channel list, and the
// find criteria searching one definition built in code.

#include "app/base/browser/EcuObjectIterator.h"
#include "app/base/browser/FindInDefinitions.h"
#include "app/base/browser/ModifierParameterModel.h"
#include "app/base/browser/tests/WalkDefinition.h"

#include "app/base/browser/ModelManager.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorncom::EcuDataRef;
using vorncom::Vyn;

using browser_test::S;
using browser_test::WalkDefinition;

// ---- iteration ----------------------------------------------------------------

TEST(EcuObjectIterator, VisitsRegistersThenSingleObjectsThenTheListsInOrder) {
    // The world owns the definition, and the raw pointers it offers, such as idle or mapA, point
    // into that definition. It has to outlive every iterator and record taken from it.
    WalkDefinition world;
    Vyn& d = *world.vyn;
    std::vector<std::pair<int, vorncom::MetaObject*>> seen;
    for (auto it = EcuObjectIterator::begin(&d); !(it == EcuObjectIterator::end()); ++it)
        seen.emplace_back(it.kind(), it.current());
    // Stops the test here when the walk came up short, because the loop below indexes the first
    // six entries without a check.
    ASSERT_GE(seen.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen[i].first, vorncom::kObjEcuRegister);
        EXPECT_EQ(seen[i].second, d.ecuRegister(i));
    }
    // Kinds never go back, and every list entry comes in its list order.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].first, seen[i].first);
    // Only the four list kinds are collected. The single objects between the registers and the
    // options, such as the log buffer, are left out, so this compares list order alone.
    std::vector<vorncom::MetaObject*> lists;
    for (const auto& [kind, object] : seen)
        if (kind == vorncom::kObjOption || kind == vorncom::kObjChannel || kind == vorncom::kObjTable ||
            kind == vorncom::kObjMap)
            lists.push_back(object);
    // Compared by pointer, so a walk that gave the right kinds but exchanged two entries of one
    // list, say mode before idle, fails here.
    EXPECT_EQ(lists, (std::vector<vorncom::MetaObject*>{world.idle, world.mode, world.rpm, world.mapA, world.boost,
                                                         world.fuel, world.small}));
    // The registers take positions 0 to 5, so position 6 is the first single object of the walk.
    EXPECT_EQ(seen[6].first, vorncom::kObjLogBuffer);
    EXPECT_EQ(seen[6].second, d.logBuffer());
}

TEST(EcuObjectIterator, AKindSetRestrictsTheWalkAndItsCounts) {
    WalkDefinition world;
    // With a kind set, begin() already stands on the first object of a wanted kind. It does not
    // start at the registers and leave the skipping to the first increment.
    auto it = EcuObjectIterator::begin(world.vyn.get(), {vorncom::kObjTable});
    EXPECT_EQ(it.kind(), vorncom::kObjTable);
    EXPECT_EQ(it.current(), world.boost);
    EXPECT_EQ(it.count(vorncom::kObjTable), 1);
    // Kinds outside the set count as 0 even though the definition holds two maps.
    EXPECT_EQ(it.count(vorncom::kObjMap), 0);
    // The definition has one table, so a single step leaves the only wanted kind and reaches the
    // end.
    ++it;
    EXPECT_TRUE(it.atEnd());
    EXPECT_TRUE(it == EcuObjectIterator::end());

    // A move hands the set over; a copy keeps it.
    EcuObjectIterator source(world.vyn.get(), vorncom::kObjMap, 0, {vorncom::kObjMap});
    // The copy has to be made and compared before the move below, which empties the source's set.
    EcuObjectIterator copy(source);
    EXPECT_EQ(copy.kinds(), source.kinds());
    EcuObjectIterator moved(std::move(source));
    EXPECT_EQ(moved.kinds(), (std::set<int>{vorncom::kObjMap}));
    // The standard only promises that a moved-from set is valid, not that it is empty. The
    // iterator is held to the stronger rule here.
    EXPECT_TRUE(source.kinds().empty());
}

TEST(EcuObjectIterator, AdvancingByManyStepsWithinAKindOrAcrossKinds) {
    WalkDefinition world;
    Vyn* d = world.vyn.get();
    // Idle and Mode are options 0 and 1, so the three extra ones become 2, 3 and 4. That leaves
    // room on both sides of the start position below.
    for (int i = 0; i < 3; ++i) d->options().append(new vorncom::Option(d, S("Extra"), {0x1002u + i, 1, 0}));
    ASSERT_EQ(d->options().count(), 5);
    // The iterator is const because every case starts from it again: advancedBy returns a moved
    // iterator and leaves this one where it is.
    const EcuObjectIterator atTwo(d, vorncom::kObjOption, 2);

    struct Case {
        // With five options and a start at 2, the target index is 2 + n. For n = 2 that is 4,
        // still an option. For n = 3 it is 5, equal to the count, so the first channel follows.
        // For n = -3 it would be -1, and the iterator stays put.
        int n;
        int kind;
        int index;
    } cases[] = {
        {2, vorncom::kObjOption, 4},   // stays within the options
        {3, vorncom::kObjChannel, 0},  // lands on the first of the next kind
        {-2, vorncom::kObjOption, 0},  // back within the kind
        {-3, vorncom::kObjOption, 2},  // too far back: no steps
        {5, vorncom::kObjTable, 0},    // past the kind: one step at a time
        {0, vorncom::kObjOption, 2},
    };
    for (const Case& c : cases) {
        const EcuObjectIterator moved = atTwo.advancedBy(c.n);
        EXPECT_EQ(moved.kind(), c.kind) << "n " << c.n;
        EXPECT_EQ(moved.index(), c.index) << "n " << c.n;
    }
    // Traced one step at a time from option 2: option 3, option 4, the channel rpm, the channel
    // mapA, then the table boost.
    EXPECT_EQ(atTwo.advancedBy(5).current(), world.boost);

    // The end stays the end; a kind outside the set does not move.
    EXPECT_TRUE(EcuObjectIterator::end().advancedBy(4).atEnd());
    // The iterator stands on an option while its set holds only maps. Since its own kind is not
    // part of the walk, asking for one step leaves the index at 1.
    const EcuObjectIterator outside(d, vorncom::kObjOption, 1, {vorncom::kObjMap});
    EXPECT_EQ(outside.advancedBy(1).index(), 1);
    // The same rule for the form that changes the iterator in place: 0 + 5 equals the option
    // count, so it lands on the first channel.
    EcuObjectIterator stepping(d, vorncom::kObjOption, 0);
    stepping.advanceBy(5);
    EXPECT_EQ(stepping.kind(), vorncom::kObjChannel);
    EXPECT_EQ(stepping.current(), world.rpm);
}

// ---- modifier channels --------------------------------------------------------

TEST(ModifierParameterModel, ListsModifierChannelsByNameOrAliasUntilTheDefinitionGoes) {
    // Held by pointer so that the test can destroy the definition near the end while the model
    // lives on.
    auto world = std::make_unique<WalkDefinition>();
    vorn::RefCountedGuardedPtr<ModifierParameterModel> model(new ModifierParameterModel(world->vyn.get()));
    EXPECT_EQ(model->typeName(), S("Modifiers"));
    EXPECT_EQ(model->kindName(), S("Modifier Channels"));
    // mapA alone has a modifier map index other than 0. The other channel, rpm, is part of the
    // definition but not of this list.
    ASSERT_EQ(model->objectCount(), 1);
    EXPECT_EQ(model->objectAt(0), world->mapA);
    // An index past the end or below 0 gives a null pointer, so callers can pass a row without
    // checking it first.
    EXPECT_EQ(model->objectAt(1), nullptr);
    EXPECT_EQ(model->objectAt(-1), nullptr);
    // The word is an alias, the channel itself being called MAP_A. The lookup ignores case, as
    // this line and the next use different spellings for the same entry.
    EXPECT_EQ(model->objectByName(S("manifold")), world->mapA);
    EXPECT_EQ(model->indexOfName(S("Manifold")), 0);
    // A channel that exists but is no modifier is reported like an unknown one, by name as well as
    // by pointer.
    EXPECT_EQ(model->indexOfName(S("RPM")), -1);
    EXPECT_EQ(model->indexOf(world->rpm), -1);
    EXPECT_EQ(model->indexOf(world->mapA), 0);

    // A definition without modifier channels gives an empty list.
    world->mapA->setModifierMapIndex(0);
    // The index was changed on the channel directly, so the model is told by hand. This goes
    // through the change notification and the second change through rebuild, which covers both
    // ways to refresh the list.
    model->definitionChanged(world->vyn.get());
    EXPECT_EQ(model->objectCount(), 0);
    world->mapA->setModifierMapIndex(2);
    model->rebuild(world->vyn.get());
    EXPECT_EQ(model->objectCount(), 1);

    // Destroys the definition under the living model. The model must notice and become empty,
    // since its entries would otherwise point at freed channels.
    world.reset();
    EXPECT_EQ(model->objectCount(), 0);
    EXPECT_EQ(model->objectAt(0), nullptr);
}

TEST(ModifierParameterModel, TheModelManagerSharesOneListPerDefinition) {
    WalkDefinition world;
    vorncom::Ecu ecu;
    ecu.setVyn(world.vyn.get());
    editors_test::TestSession session(&ecu);
    ModifierParameterModel* list = session.modelManager()->modifierModel();
    ASSERT_TRUE(list);
    // The second request has to return the same object, so that views of one definition share
    // their list instead of each building one.
    EXPECT_EQ(list, session.modelManager()->modifierModel());
    EXPECT_EQ(list->objectAt(0), world.mapA);
    // An Ecu without a definition has nothing to list, and the manager answers with null rather
    // than with an empty model.
    vorncom::Ecu empty;
    editors_test::TestSession without(&empty);
    EXPECT_EQ(without.modelManager()->modifierModel(), nullptr);
}

// ---- criteria ------------------------------------------------------------------

TEST(FindCriteria, RangeBoundsAreReadSwappedAndWidenedToOneByte) {
    // The expected start, end and length for two texts typed as bounds; -1 stands for a bound that
    // was not given. The end is exclusive in the length: 0x1000 to 0x1010 gives 0x10, and 4096 to
    // 2048 is first swapped and then gives 2048. Equal bounds would give 0 and are widened to 1.
    struct Case {
        const char* from;
        const char* to;
        int64_t start;
        int64_t end;
        int64_t length;
    } cases[] = {
        {"", "", -1, -1, 0},
        {"4096", "2048", 2048, 4096, 2048},
        {"0x1000", "0x1010", 0x1000, 0x1010, 0x10},
        {"0x1040", "", 0x1040, -1, 1},        // one address: what lies there
        {"", "0x1040", 0x1040, 0x1040, 1},    // a lone to bound is also the from bound
        {"0x1040", "0x1040", 0x1040, 0x1040, 1},
    };
    for (const Case& c : cases) {
        FindCriteria criteria;
        // The arguments are name, from, to, list dependencies, use wildcards, definition condition
        // and object condition. The two flags and the two conditions have the same types, so an
        // exchange would compile unnoticed.
        criteria.set(vorn::String(), S(c.from), S(c.to), false, false, vorn::String(), vorn::String());
        EXPECT_EQ(criteria.rangeStart, c.start) << c.from << " " << c.to;
        EXPECT_EQ(criteria.rangeEnd, c.end) << c.from << " " << c.to;
        EXPECT_EQ(criteria.searchLength(), c.length) << c.from << " " << c.to;
    }
    // Text that is no number is rejected by set() itself, before a search starts.
    FindCriteria criteria;
    EXPECT_THROW(criteria.set(vorn::String(), S("lots"), vorn::String(), false, false, vorn::String(), vorn::String()),
                 vorn::Exception);
}

// Runs a search over one definition and flattens the result to names. With a header the single
// root stands for the file and the matches are its children; without one the matches are the roots
// themselves.
std::vector<std::string> namesFound(FindCriteria& criteria, Vyn& definition, bool header = false) {
    // The search wants a calibration, and this one only wraps the definition, so the tests need no
    // calibration data.
    vorncom::NullCalibration calibration(&definition);
    FindRecords records;
    criteria.search(records, calibration, header ? S("/defs/walk.vyn") : vorn::String());
    std::vector<std::string> names;
    for (const auto& root : records.roots) {
        if (root->isHeader()) {
            // The header's name and its size, which is the number of matches, are packed into one
            // bracketed string. A test can then compare header and matches in a single list.
            names.push_back("[" + vorn::toUtf8(root->name) + " " + std::to_string(root->size) + "]");
            for (const auto& child : root->children) names.push_back(vorn::toUtf8(child->name));
        } else {
            names.push_back(vorn::toUtf8(root->name));
        }
    }
    return names;
}

TEST(FindCriteria, NamesAndRangesSelectObjectsInWalkOrder) {
    WalkDefinition world;
    using Names = std::vector<std::string>;
    // A row gives the name text, the range, the wildcard switch and the names expected in walk
    // order. When name and range are both set, an object must satisfy both: "e" within 0x1000 to
    // 0x1100 finds Idle, Mode and Fuel Map, but not the other objects in that range.
    struct Case {
        // Without wildcards the text may stand anywhere in a name and case is ignored, so "map"
        // finds MAP_A, Fuel Map and map. An entirely empty search finds nothing, not everything.
        const char* name;
        // An object is found when the range touches it, not only when its start address lies
        // inside: the single address 0x1044 finds Fuel Map.
        const char* from;
        const char* to;
        // With wildcards a pattern must cover the whole name, still ignoring case, so "MAP" finds
        // map but not MAP_A. A semicolon separates alternatives, and the matches keep walk order
        // whichever pattern hit them.
        bool wildcards;
        Names expected;
    } cases[] = {
        {"", "", "", false, {}},
        {"map", "", "", false, {"MAP_A", "Fuel Map", "map"}},
        {"map", "", "", true, {"map"}},
        {"MAP", "", "", true, {"map"}},
        {"*map*;boo*", "", "", true, {"MAP_A", "Boost", "Fuel Map", "map"}},
        {"", "0x1044", "", false, {"Fuel Map"}},
        {"", "0x1058", "0x1040", false, {"Fuel Map"}},
        {"", "0x1000", "0x1002", false, {"Idle", "Mode"}},
        {"e", "0x1000", "0x1100", false, {"Idle", "Mode", "Fuel Map"}},
    };
    for (const Case& c : cases) {
        FindCriteria criteria;
        criteria.set(S(c.name), S(c.from), S(c.to), false, c.wildcards, vorn::String(), vorn::String());
        EXPECT_EQ(namesFound(criteria, *world.vyn), c.expected) << c.name << " " << c.from << " " << c.to;
    }
}

TEST(FindCriteria, AHeaderCountsTheMatchesAndIsLeftOutWithoutAny) {
    WalkDefinition world;
    FindCriteria criteria;
    criteria.set(S("e"), S("0x1000"), S("0x1100"), false, false, vorn::String(), vorn::String());
    EXPECT_EQ(namesFound(criteria, *world.vyn, true),
              (std::vector<std::string>{"[/defs/walk.vyn 3]", "Idle", "Mode", "Fuel Map"}));
    criteria.set(S("nothing like it"), vorn::String(), vorn::String(), false, false, vorn::String(), vorn::String());
    // No matches means no root at all, even though a header was asked for, so a file without hits
    // leaves no trace in the records.
    EXPECT_TRUE(namesFound(criteria, *world.vyn, true).empty());
}

TEST(FindCriteria, DependenciesAreListedBelowEachFoundObject) {
    WalkDefinition world;
    FindCriteria criteria;
    // The first flag asks for dependencies. Wildcards are off, yet one root comes back because no
    // other name contains this text.
    criteria.set(S("MAP_A"), vorn::String(), vorn::String(), true, false, vorn::String(), vorn::String());
    vorncom::NullCalibration calibration(world.vyn.get());
    FindRecords records;
    criteria.search(records, calibration, vorn::String());
    ASSERT_EQ(records.roots.size(), 1u);
    const FindRecord& found = *records.roots.front();
    EXPECT_EQ(found.address, 0x8002);
    EXPECT_EQ(found.addressKnown, 0);
    EXPECT_EQ(found.size, 2);
    // classId points at type information, so this compares addresses and not names.
    EXPECT_EQ(found.classId, &typeid(vorncom::Parameter));
    std::vector<vorncom::MetaObject*> expected;
    // A dependency slot can be null. Such slots are skipped here, so the expected number of
    // children may be smaller than dependencyCount().
    for (int i = 0; i < world.mapA->dependencyCount(); ++i)
        if (world.mapA->dependency(i)) expected.push_back(world.mapA->dependency(i));
    ASSERT_EQ(found.children.size(), expected.size());
    bool sawFuel = false;
    for (const auto& child : found.children) {
        // Each child points back at its root record, so that record has to stay at the same
        // address while the tree is in use.
        EXPECT_EQ(child->parent, &found);
        sawFuel = sawFuel || child->name == S("Fuel Map");
    }
    EXPECT_TRUE(sawFuel);
}

// Conditions written as the fake understands them: "false" for a
// definition, a kind number for an object.
class FakeConditions : public FindConditionEngine {
public:
    // Keeps both texts for the two checks below, so it has to run before them. One fixed text
    // throws and plays the part of a condition that does not compile.
    void compile(const vorn::String& definitionCondition, const vorn::String& objectCondition) override {
        if (definitionCondition == S("syntax error")) throw vorn::Exception(S("SyntaxError: unexpected token"));
        m_definition = definitionCondition;
        m_object = objectCondition;
    }
    // An empty condition holds as well; only the two named texts refuse the definition.
    bool definitionHolds(Vyn&) override { return m_definition != S("false") && m_definition != S("throw"); }
    // Compares the object's kind number, written in decimal, with the condition text. An object
    // that is no Vyn item never matches.
    bool objectHolds(Vyn&, vorncom::MetaObject& object) override {
        auto* item = object.asVynItem();
        return item && vorn::String::number(unsigned(item->objectId())) == m_object;
    }

private:
    vorn::String m_definition, m_object;
};

// Installs the fake engine for the lifetime of a scope. The factory is shared by the whole
// program, so the destructor clears it again, also when an ASSERT leaves the test early. Otherwise
// later tests would search with the fake.
struct FakeEngineScope {
    FakeEngineScope() {
        setFindConditionEngineFactory([] { return std::make_unique<FakeConditions>(); });
    }
    ~FakeEngineScope() { setFindConditionEngineFactory({}); }
};

TEST(FindCriteria, ConditionsSelectDefinitionsAndObjects) {
    WalkDefinition world;
    FindCriteria criteria;
    {
        // Without an engine a condition cannot hold.
        criteria.set(vorn::String(), vorn::String(), vorn::String(), false, false, vorn::String(), S("10"));
        EXPECT_TRUE(namesFound(criteria, *world.vyn).empty());
    }
    // Created only after the first check, which depends on no factory being installed.
    FakeEngineScope engine;
    criteria.set(vorn::String(), vorn::String(), vorn::String(), false, false, vorn::String(), S("10"));
    // Kind number 10 belongs to the maps here, so the condition alone selects both of them. The
    // next search adds a name and narrows the result to one.
    EXPECT_EQ(namesFound(criteria, *world.vyn), (std::vector<std::string>{"Fuel Map", "map"}));
    criteria.set(S("fuel"), vorn::String(), vorn::String(), false, false, S("true"), S("10"));
    EXPECT_EQ(namesFound(criteria, *world.vyn), (std::vector<std::string>{"Fuel Map"}));
    criteria.set(S("fuel"), vorn::String(), vorn::String(), false, false, S("false"), vorn::String());
    // A header is requested, and still nothing comes back: a definition whose condition is false
    // is not listed with 0 matches.
    EXPECT_TRUE(namesFound(criteria, *world.vyn, true).empty());
    criteria.set(vorn::String(), vorn::String(), vorn::String(), false, false, S("syntax error"), vorn::String());
    // The call to set() above is outside the expectation and accepts the text. The condition is
    // compiled during the search, and the exception passes through to the caller.
    EXPECT_THROW(namesFound(criteria, *world.vyn), vorn::Exception);
}

}  // namespace
