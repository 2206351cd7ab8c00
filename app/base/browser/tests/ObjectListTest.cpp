// Lists of objects to pick from: rows of one kind with the no-object row,
// hidden objects, names and aliases without case, joined lists, and the
// manager's shared lists rebuilt when the definition changes.

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/browser/tests/BrowserFixture.h"

#include <gtest/gtest.h>

namespace browser_test {
namespace {

using vorn::ModelIndex;

// Checks the lists that object pickers show, from one list per kind up to the manager's shared
// lists. A list keeps two numberings apart: object indexes cover all its objects, hidden ones
// included, while rows cover the visible ones after an optional none row. A joined list places its
// sources' rows one after another and maps each row back to its source. The shared lists belong to
// a definition, so attaching one, even the same one again, destroys the old lists, and callers
// must ask the manager again instead of keeping a pointer.
TEST(ObjectLists, RowsListTheVisibleObjectsAfterTheNoneRow) {
    BrowserWorld world;
    VynObjectModel<vorncom::Map>& maps = *world.manager().vynObjectModelFor<vorncom::Map>();
    ASSERT_EQ(maps.rowCount(ModelIndex()), 2);  // none, Fuel; Secret is hidden
    EXPECT_EQ(maps.text(ModelIndex(0, 0), vorn::DisplayRole), vorn::String());
    EXPECT_EQ(maps.text(ModelIndex(1, 0), vorn::DisplayRole), vorn::String(L"Fuel"));
    EXPECT_EQ(maps.modelIndexOf(world.fuel).row(), 1);
    // While there is a none row, a hidden object answers 0, the same as no object. Without that
    // row it answers -1, as the last check shows.
    EXPECT_EQ(maps.modelIndexOf(world.secret).row(), 0) << "a hidden object answers the none row";
    EXPECT_EQ(maps.objectIndexOf(ModelIndex(0, 0)), -1);
    EXPECT_EQ(maps.objectFor(ModelIndex(1, 0)), world.fuel);
    // Equals the row count only by chance: this counts Fuel and the hidden Secret, while the two
    // rows are the none row and Fuel.
    EXPECT_EQ(maps.objectCount(), 2);
    EXPECT_EQ(maps.kindName(), vorn::String(L"Map"));
    // Taking the none row away moves every object up by one, so Fuel goes from row 1 to row 0. Row
    // numbers fetched earlier no longer hold.
    maps.setNoneRow(false);
    EXPECT_EQ(maps.rowCount(ModelIndex()), 1);
    EXPECT_EQ(maps.modelIndexOf(world.fuel).row(), 0);
    EXPECT_EQ(maps.modelIndexOf(world.secret).row(), -1);
}

TEST(ObjectLists, NamesAndAliasesMatchWithoutCase) {
    BrowserWorld world;
    VynObjectModel<vorncom::Map>& maps = *world.manager().vynObjectModelFor<vorncom::Map>();
    struct Case {
        const wchar_t* text;
        // A function, because the world with the expected object is only at hand inside the test;
        // null means that no match is expected.
        vorncom::MetaObject* (*found)(BrowserWorld&);
    };
    // Hidden objects are still found by name. "boost" exists in the definition, but as a table, so
    // the list of maps does not know it.
    const Case cases[] = {
        {L"fuel", [](BrowserWorld& w) -> vorncom::MetaObject* { return w.fuel; }},
        {L"fuel map", [](BrowserWorld& w) -> vorncom::MetaObject* { return w.fuel; }},
        {L"SECRET", [](BrowserWorld& w) -> vorncom::MetaObject* { return w.secret; }},
        {L"boost", nullptr},
    };
    for (const Case& c : cases) {
        vorncom::MetaObject* expected = c.found ? c.found(world) : nullptr;
        EXPECT_EQ(maps.objectByName(vorn::String(c.text)), expected) << c.text;
        // The index lookup has to agree with the object lookup, and gives -1 where that gives
        // null.
        EXPECT_EQ(maps.indexOfName(vorn::String(c.text)), expected ? maps.indexOf(expected) : -1) << c.text;
    }
}

TEST(ObjectLists, ObjectsOfAnotherDefinitionAreNotListed) {
    BrowserWorld world;
    BrowserWorld other;
    VynObjectModel<vorncom::Map>& maps = *world.manager().vynObjectModelFor<vorncom::Map>();
    // Both worlds have a Fuel, but objects are matched by identity and not by name.
    EXPECT_EQ(maps.indexOf(other.fuel), -1);
    EXPECT_EQ(maps.indexOf(world.boost), -1);
    // Unlike a hidden object of this list, a foreign one does not fall back to the none row.
    EXPECT_FALSE(maps.modelIndexOf(other.fuel).row() >= 0);
    // A list without a definition still offers its none row and finds no names.
    VynObjectModel<vorncom::Map> without(nullptr);
    EXPECT_EQ(without.rowCount(ModelIndex()), 1);
    EXPECT_EQ(without.objectByName(vorn::String(L"Fuel")), nullptr);
}

// No object sorts before any object, and names that differ only in case compare equal.
TEST(ObjectLists, RowsCompareByNameWithoutCaseAndTheNoneRowFirst) {
    BrowserWorld world;
    vorncom::Option lower(world.definition.get(), vorn::String(L"boost"), {0x1001, 1, 0});
    vorncom::Option upper(world.definition.get(), vorn::String(L"Boost"), {0x1002, 1, 0});
    EXPECT_EQ(compareListedObjects(&lower, &upper), 0);
    EXPECT_EQ(compareListedObjects(nullptr, &upper), -1);
    EXPECT_EQ(compareListedObjects(&upper, nullptr), 1);
    VynObjectModel<vorncom::Map>& maps = *world.manager().vynObjectModelFor<vorncom::Map>();
    EXPECT_EQ(maps.compare(ModelIndex(0, 0), ModelIndex(1, 0)), -1);
}

TEST(ObjectLists, AJoinedListMapsRowsToItsSources) {
    BrowserWorld world;
    MetaObjectSelectorModel joined;
    AbstractMetaObjectListModel* maps = world.manager().vynObjectModelFor<vorncom::Map>();
    AbstractMetaObjectListModel* tables = world.manager().vynObjectModelFor<vorncom::Table>();
    // The order given here sets the rows: 0 is the maps' none row, 1 is Fuel, 2 is the tables'
    // none row and 3 is Boost.
    joined.setModels({maps, tables});
    ASSERT_EQ(joined.rowCount(ModelIndex()), 4);
    ModelIndex inSource;
    // Row 3 less the two rows of the maps is row 1 of the tables.
    EXPECT_EQ(joined.mapToSourceModel(ModelIndex(3, 0), inSource), tables);
    EXPECT_EQ(inSource.row(), 1);
    EXPECT_EQ(joined.objectAt(ModelIndex(3, 0)), world.boost);
    // The tool tip puts the type text before the name, while the display text is the name alone.
    EXPECT_EQ(joined.text(ModelIndex(3, 0), vorn::ToolTipRole), world.boost->text(2) + L": Boost");
    EXPECT_EQ(joined.text(ModelIndex(3, 0), vorn::DisplayRole), vorn::String(L"Boost"));
    EXPECT_EQ(joined.text(ModelIndex(2, 0), vorn::ToolTipRole), vorn::String()) << "the tables' none row";
    EXPECT_EQ(joined.indexOf(world.boost).row(), 3);
    EXPECT_EQ(joined.indexOf(world.rpm).row(), -1);
    // Row 4 is one past the end and belongs to no source.
    EXPECT_EQ(joined.mapToSourceModel(ModelIndex(4, 0), inSource), nullptr);
    // The value carries the object together with its kind and key. For a none row the object is
    // null.
    const MetaObjectSelectorValue value = joined.valueAt(ModelIndex(1, 0));
    EXPECT_EQ(value.object, world.fuel);
    EXPECT_EQ(value.kindName, vorn::String(L"Map"));
    EXPECT_EQ(value.key.name, vorn::String(L"Fuel"));
    EXPECT_EQ(joined.valueAt(ModelIndex(0, 0)).object, nullptr);

    int changes = 0;
    vorn::SignalConnection c =
        joined.dataChanged->connect([&](const vorn::ModelSelection&, const vorn::Model*) { ++changes; });
    tables->notifyAllChanged();
    EXPECT_EQ(changes, 1) << "a source's change reaches the joined list";
}

TEST(ObjectLists, TheManagersListsAreSharedAndDroppedWithTheDefinition) {
    BrowserWorld world;
    vorn::GuardedPtr<VynObjectModel<vorncom::Map>> first(world.manager().vynObjectModelFor<vorncom::Map>());
    EXPECT_EQ(world.manager().vynObjectModelFor<vorncom::Map>(), first.get());
    // Even the same definition counts as a change, so the list is destroyed and built anew on the
    // next request.
    world.ecu.setVyn(world.definition.get(), false);  // attached again: the definition changed
    EXPECT_FALSE(first.isAlive());
    EXPECT_NE(world.manager().vynObjectModelFor<vorncom::Map>(), nullptr);

    vorncom::Ecu empty;
    TestSession bare(&empty);
    // The manager answers null without a definition and makes the list once one is set.
    EXPECT_EQ(bare.modelManager()->vynObjectModelFor<vorncom::Map>(), nullptr);
    empty.setVyn(world.definition.get());
    ASSERT_NE(bare.modelManager()->vynObjectModelFor<vorncom::Map>(), nullptr);
    EXPECT_EQ(bare.modelManager()->vynObjectModelFor<vorncom::Map>()->objectCount(), 2);
    empty.setVyn(nullptr);
}

TEST(ObjectLists, TheSharedParameterListFollowsTheLastDefinition) {
    BrowserWorld world;
    BrowserWorld other;
    auto a = sharedParameterModel(world.definition.get());
    EXPECT_EQ(sharedParameterModel(world.definition.get()).get(), a.get());
    auto b = sharedParameterModel(other.definition.get());
    EXPECT_NE(b.get(), a.get());
    // objectAt(0) counts objects and not rows, so no none row comes first.
    EXPECT_EQ(b->objectAt(0), other.rpm);
    EXPECT_EQ(b->objectByName(vorn::String(L"load")), other.load);
}

}  // namespace
}  // namespace browser_test
