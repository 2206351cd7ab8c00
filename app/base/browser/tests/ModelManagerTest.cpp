// The session's model manager: one model per object, stand-ins for objects
// that cannot be found, user log maps and their names, the archive of user
// objects and display ranges through a real layout file, object references
// by name and uuid, and the shared parameter policy data.

#include "app/base/browser/MetaObjectID.h"
#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/UserLogMap.h"
#include "app/base/browser/tests/BrowserFixture.h"
#include "ecu/definition/Region.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace browser_test {
namespace {

using vorn::ModelIndex;

// Drives a session's model manager from outside: objects go in, and models, signals and archive
// text come back to be compared. Each test builds its own BrowserWorld, so no manager or default
// name carries over to the next test. The layout tests run in a circle: addLogMap fills the
// manager, saveLayout writes it to a file, replaceManager gives the session a new manager, and
// loadLayout fills that one from the file. Without the replacement, checks could pass on objects
// still in memory. The reference and id tests use in-memory archives, whose elements are closed
// before the text is taken.
UserLogMap* addLogMap(BrowserWorld& world, const wchar_t* name = nullptr) {
    auto* map = new UserLogMap(world.session.get());
    if (name) map->setName(vorn::String(name));
    world.manager().addUserObject(map);
    return map;
}

// Keeps the manager's order and any duplicates, so comparing the whole vector also checks order
// and count.
std::vector<vorn::String> userNames(const ModelManager& manager) {
    std::vector<vorncom::MetaObject*> objects;
    manager.userObjects(objects);
    std::vector<vorn::String> names;
    for (vorncom::MetaObject* o : objects) names.push_back(o->name());
    return names;
}

// Saves the manager into a layout file and reads the file back as text.
std::string saveLayout(BrowserWorld& world, const std::string& file) {
    const std::string path = world.folder.str() + "/" + file;
    {
        // The surrounding block ends the archive's life before the file is opened again for
        // reading.
        vorn::ArchiveXml archive(pathText(path), vorn::Archive::Save);
        // Ties the session to the archive while the scope lives. An object reference read without
        // one throws "Bad Session", as a later test shows.
        ObjectModelArchiveScope scope(archive, world.session.get());
        {
            // Has a block of its own so that the element is closed before finish() is called.
            vorn::ArchiveElement models(archive, L"models_ex");
            world.manager().serialize(archive);
        }
        archive.finish();
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads a layout file into the manager; the warnings it raised.
std::vector<vorn::String> loadLayout(BrowserWorld& world, const std::string& file) {
    std::vector<vorn::String> warnings;
    vorn::ArchiveXml archive(pathText(world.folder.str() + "/" + file), vorn::Archive::Load);
    // Connected before serialize(), since the warnings are raised during the read. The connection
    // is a local, so listening stops when the function returns.
    vorn::SignalConnection heard = archive.warnings().connect([&](const vorn::String& w) { warnings.push_back(w); });
    ObjectModelArchiveScope scope(archive, world.session.get());
    // Must be the same element name that saveLayout writes.
    vorn::ArchiveElement models(archive, L"models_ex");
    world.manager().serialize(archive);
    return warnings;
}

// The manager makes a model on the first request and hands out the same one until removeObject,
// which signals once and destroys it.
TEST(ModelManager, OneModelPerObjectUntilTheObjectIsRemoved) {
    BrowserWorld world;
    IMetaObjectModel* first = world.model(world.fuel);
    EXPECT_EQ(world.model(world.fuel), first);
    EXPECT_EQ(world.model(nullptr), nullptr);
    std::vector<IMetaObjectModel*> removed;
    vorn::SignalConnection c = world.manager().modelRemoved.connect([&](IMetaObjectModel* m) { removed.push_back(m); });
    // The guarded pointer tells destruction apart from the manager merely forgetting the model.
    vorn::GuardedPtr<IMetaObjectModel> watch(first);
    world.manager().removeObject(world.fuel);
    world.manager().removeObject(world.fuel);  // no model any more: nothing
    // One entry for two removeObject calls. Only the address is compared, because the model behind
    // it is already gone.
    EXPECT_EQ(removed, (std::vector<IMetaObjectModel*>{first}));
    EXPECT_FALSE(watch.isAlive());
    // Checked against null and not against the old pointer, since a new model may be allocated at
    // the freed address.
    EXPECT_NE(world.model(world.fuel), nullptr);
}

TEST(ModelManager, PlaceholdersAreKeyedByTheFullDescription) {
    BrowserWorld world;
    const MetaObjectDescription gone(vorn::String(L"Gone"), vorn::String(L"Map"));
    IMetaObjectModel* a = world.manager().placeholderModel(gone);
    EXPECT_EQ(world.manager().placeholderModel(gone), a);
    const MetaObjectDescription withUuid(vorn::String(L"Gone"), vorn::String(L"Map"), vorn::String(L"u-1"));
    EXPECT_NE(world.manager().placeholderModel(withUuid), a);
    // The title is the name, a space and the type. With an empty type no space is left behind, as
    // "Bare" shows below.
    EXPECT_EQ(a->title(), vorn::String(L"Gone Map"));
    EXPECT_EQ(a->getModelID(), gone);
    EXPECT_EQ(a->rowCount(ModelIndex()), 0);
    EXPECT_EQ(a->scalingMode(), kScalingNormal);
    EXPECT_EQ(a->session(), world.session.get());
    EXPECT_EQ(world.manager().placeholderModel({vorn::String(L"Bare"), vorn::String()})->title(), vorn::String(L"Bare"));
}

TEST(ModelManager, FindObjectComparesNameAndTypeWithoutCase) {
    BrowserWorld world;
    // Column 2 holds the type text. It is upper-cased here so that both halves of the lookup
    // differ in case from the stored values.
    vorn::String type = world.fuel->text(2);
    type.MakeUpper();
    EXPECT_EQ(world.manager().findObject(vorn::String(L"FUEL"), type), world.fuel);
    // A matching name is not enough; the type has to match too.
    EXPECT_EQ(world.manager().findObject(vorn::String(L"fuel"), vorn::String(L"no such type")), nullptr);
    UserLogMap* user = addLogMap(world, L"Mine");
    // User objects are found by the same call as the definition's own objects.
    EXPECT_EQ(world.manager().findObject(vorn::String(L"MINE"), vorn::String(L"userlogmap")), user);
}

// An unnamed map gets the lowest number that no user object has taken, not a running count.
TEST(ModelManager, UserLogMapsTakeTheFirstFreeDefaultName) {
    BrowserWorld world;
    EXPECT_EQ(addLogMap(world)->name(), vorn::String(L"LogMap 1"));
    EXPECT_EQ(addLogMap(world)->name(), vorn::String(L"LogMap 2"));
    EXPECT_EQ(addLogMap(world)->name(), vorn::String(L"LogMap 3"));

    // A second world starts again at 1 although the first already holds 1 to 3, so numbering
    // belongs to the manager. With "logmap 2" present, the first unnamed map takes 1 and the next
    // skips 2 and takes 3.
    BrowserWorld other;
    addLogMap(other, L"logmap 2");  // names compare without case
    EXPECT_EQ(addLogMap(other)->name(), vorn::String(L"LogMap 1"));
    EXPECT_EQ(addLogMap(other)->name(), vorn::String(L"LogMap 3"));
}

TEST(ModelManager, RenamesReachTheListAndCopiesShareTheSignal) {
    BrowserWorld world;
    UserLogMap* map = addLogMap(world);
    int heard = 0, listChanges = 0;
    vorn::SignalConnection c = map->nameChanged().connect([&] { ++heard; });
    vorn::SignalConnection l = world.manager().userObjectList()->dataChanged->connect(
        [&](const vorn::ModelSelection&, const vorn::Model*) { ++listChanges; });
    // Setting the name it already has raises no signal.
    map->setName(map->name());
    EXPECT_EQ(heard, 0);
    map->setName(vorn::String(L"Renamed"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(listChanges, 1);
    // The copy is owned by the test and never added to the manager. Renaming it still raises the
    // original's count to 2, because clone() shares the signal; code listening to one map hears
    // its copies too.
    std::unique_ptr<UserLogMap> copy(static_cast<UserLogMap*>(map->clone()));
    copy->setName(vorn::String(L"Copy"));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(map->text(2), vorn::String(L"UserLogMap"));
}

// Removal signals with the object's address, takes its row out of the list and leaves the other
// maps as they were.
TEST(ModelManager, RemovingAUserObjectDropsItsRowAndTheObject) {
    BrowserWorld world;
    UserLogMap* a = addLogMap(world);
    addLogMap(world);
    std::vector<vorncom::MetaObject*> removed;
    vorn::SignalConnection c = world.manager().userObjectRemoved.connect([&](vorncom::MetaObject* o) { removed.push_back(o); });
    world.manager().removeObject(a);
    // Compares addresses only; the removed object must not be dereferenced here.
    EXPECT_EQ(removed, (std::vector<vorncom::MetaObject*>{a}));
    // The remaining map keeps "LogMap 2"; names are not renumbered to fill the gap.
    EXPECT_EQ(userNames(world.manager()), (std::vector<vorn::String>{vorn::String(L"LogMap 2")}));
    EXPECT_EQ(world.manager().userObjectList()->rowCount(ModelIndex()), 1);
}

TEST(ModelManager, ALayoutKeepsUserLogMapsAndTheDisplayRangesUsersSet) {
    BrowserWorld world;
    UserLogMap* first = addLogMap(world);
    // The base map is held as an index into the definition. After loading, baseMap() must lead
    // back to the same Fuel object.
    first->baseMapIndex = world.fuel->vynIndex();
    first->removeTimeMs = 350;
    addLogMap(world, L"Second");
    IMetaObjectModel* fuel = world.model(world.fuel);
    fuel->setDisplayRangeMode(kRangeUser);
    fuel->setDisplayMaximum(vorncom::Var(9.0));
    // The model has to exist, or the missing "Boost" in the file would prove nothing about default
    // ranges.
    world.model(world.boost);  // a model without a range of its own
    const std::string text = saveLayout(world, "layout.xml");
    EXPECT_NE(text.find("name=\"Fuel\""), std::string::npos) << text;
    EXPECT_EQ(text.find("name=\"Boost\""), std::string::npos) << "a default range is not written: " << text;
    EXPECT_NE(text.find("class=\"UserLogMap\""), std::string::npos) << text;

    // From here on, whatever the manager holds has come out of the file.
    world.session->replaceManager();
    EXPECT_TRUE(loadLayout(world, "layout.xml").empty());
    // The saved order is kept, which is why objects.front() below is "LogMap 1", the map with the
    // changed settings.
    EXPECT_EQ(userNames(world.manager()), (std::vector<vorn::String>{vorn::String(L"LogMap 1"), vorn::String(L"Second")}));
    std::vector<vorncom::MetaObject*> objects;
    world.manager().userObjects(objects);
    auto* loaded = dynamic_cast<UserLogMap*>(objects.front());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->removeTimeMs, 350);
    EXPECT_EQ(loaded->baseMap(), world.fuel);
    EXPECT_EQ(world.manager().userObjectList()->rowCount(ModelIndex()), 2);
    const DisplayRange& range = world.model(world.fuel)->displayRange();
    EXPECT_EQ(range.mode(), kRangeUser);
    EXPECT_DOUBLE_EQ(range.userMaximum(), 9.0);
    // Nothing was stored for Boost, so its new model starts with the default range.
    EXPECT_EQ(world.model(world.boost)->displayRange().mode(), kRangeDefault);
}

// Names given explicitly may repeat within a manager; it is loading that compares maps of the same
// name. Equal ones collapse into one without a warning.
TEST(ModelManager, DuplicateUserLogMapsAreMergedWhenEqualAndReportedWhenNot) {
    BrowserWorld world;
    addLogMap(world, L"Twin");
    addLogMap(world, L"Twin");
    saveLayout(world, "same.xml");
    world.session->replaceManager();
    EXPECT_TRUE(loadLayout(world, "same.xml").empty());
    EXPECT_EQ(userNames(world.manager()), (std::vector<vorn::String>{vorn::String(L"Twin")}));

    // Two log maps of one name whose settings differ: both stay, and the
    // user is told.
    BrowserWorld other;
    UserLogMap* a = addLogMap(other, L"Twin");
    UserLogMap* b = addLogMap(other, L"Twin");
    // A single differing setting is enough to make equals() false.
    b->removeTimeMs = 999;
    // Asserted first, because equal maps would be merged and the checks below would no longer
    // apply.
    ASSERT_FALSE(a->equals(*b));
    saveLayout(other, "differ.xml");
    other.session->replaceManager();
    const std::vector<vorn::String> warnings = loadLayout(other, "differ.xml");
    EXPECT_EQ(userNames(other.manager()), (std::vector<vorn::String>{vorn::String(L"Twin"), vorn::String(L"Twin")}));
    // One warning covers the pair, not one for each map.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front(),
              vorn::String(L"Duplicated UserLogMap, \"Twin\" has multiple (different) definitions.  Use \"View | User "
                           L"Objects | Manage User Objects...\" to resolve."));
}

TEST(ModelManager, ObjectReferencesResolveByUuidThenByName) {
    BrowserWorld world;
    UserLogMap* map = addLogMap(world, L"Ref");
    map->setUuid(vorn::String(L"uuid-1"));
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        ObjectModelArchiveScope scope(out, world.session.get());
        vorn::ArchiveElement root(out, L"refs");
        vorncom::MetaObject* refs[] = {map, world.fuel};
        // The loop variable is a reference to a pointer because archiveObjectReference uses the
        // same argument to write from and to read into.
        for (vorncom::MetaObject*& r : refs) {
            // Every reference gets its own element, which lets the reader step through them by the
            // name "ref".
            vorn::ArchiveElement holder(out, L"ref");
            archiveObjectReference(out, r);
        }
    }
    vorn::String text;
    out.toString(text, true);
    // The map has a uuid and writes it. Fuel has none, so its element ends after name and type.
    EXPECT_NE(text.Find(L"uuid=\"uuid-1\""), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"Fuel\" type=\"Map\" uuid"), wxNOT_FOUND) << "no uuid attribute for an empty uuid: " << text;

    // The uuid is gone, the name is still there.
    map->setUuid(vorn::String(L"uuid-2"));
    struct Read {
        vorncom::MetaObject* first = nullptr;
        vorncom::MetaObject* second = nullptr;
        std::vector<vorn::String> warnings;
    };
    // Each call parses the text afresh into a new archive, so one saved text can be read against
    // different states of the manager.
    auto read = [&](const vorn::String& xml) {
        Read r;
        vorn::ArchiveXml in(vorn::Archive::Load);
        in.fromString(xml);
        vorn::SignalConnection heard = in.warnings().connect([&](const vorn::String& w) { r.warnings.push_back(w); });
        ObjectModelArchiveScope scope(in, world.session.get());
        vorn::ArchiveElement root(in, L"refs");
        vorn::ArchiveElementIterator it(in, vorn::String(L"ref"));
        vorncom::MetaObject** slots[] = {&r.first, &r.second};
        // Stops at two slots or when the elements run out. A reference that was not reached would
        // leave its slot null.
        for (int i = 0; i < 2 && it.next(); ++i) archiveObjectReference(in, *slots[i]);
        return r;
    };
    // The text still says "uuid-1" while the map now has "uuid-2". The uuid finds nothing, name
    // and type find the map, and this fallback raises no warning.
    Read r = read(text);
    EXPECT_EQ(r.first, map);
    EXPECT_EQ(r.second, world.fuel);
    EXPECT_TRUE(r.warnings.empty());

    // With the map gone, both ways of finding it fail. The result is a null pointer and one
    // warning, not an exception.
    world.manager().removeObject(map);
    r = read(text);
    EXPECT_EQ(r.first, nullptr);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings.front(), vorn::String(L"Could not find object 'Ref' of type 'UserLogMap'"));

    // This archive has no ObjectModelArchiveScope, so there is no session to look the object up
    // in, and that does throw.
    vorn::ArchiveXml bare(vorn::Archive::Load);
    bare.fromString(text);
    vorncom::MetaObject* none = nullptr;
    try {
        archiveObjectReference(bare, none);
        FAIL() << "read without a session";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), vorn::String(L"Bad Session"));
    }
}

// The manager accepts any object in addUserObject here; an object whose type is not registered is
// only refused when it is written.
TEST(ModelManager, AUserObjectWithoutAKindCannotBeWritten) {
    BrowserWorld world;
    auto* region = new vorncom::Region(world.definition.get(), 4, {0x9000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                       vorn::String(L"Odd"), 0);
    world.manager().addUserObject(region);
    vorn::ArchiveXml out(vorn::Archive::Save);
    ObjectModelArchiveScope scope(out, world.session.get());
    try {
        world.manager().serialize(out);
        FAIL() << "an object of no kind was written";
    } catch (const vorn::ArchiveException& e) {
        // Only the start of the message is compared; the text after the quote is left open.
        EXPECT_TRUE(e.message().StartsWith(L"Unrecognized type when writing, '")) << e.message();
    }
}

TEST(ModelManager, ObjectIdsNeedAResolveBeforeTheyTellMissing) {
    BrowserWorld world;
    // An id that was never given an object or a key is not missing, and may be asked without a
    // resolve.
    TMetaObjectID<vorncom::Map> none;
    EXPECT_FALSE(none.isMissing());

    // Building the id from an object fills its key, including the type name.
    TMetaObjectID<vorncom::Map> fuel(world.fuel);
    EXPECT_EQ(fuel.key().type, vorn::String(L"Map"));
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement e(out, L"id");
        fuel.serialize(out);
    }
    vorn::String text;
    out.toString(text, true);
    EXPECT_EQ(text.Find(L"uuid"), wxNOT_FOUND) << text;

    struct Case {
        const wchar_t* name;
        bool missing;
    };
    // The second text matches Fuel through an alias and without case; the third matches nothing.
    const Case cases[] = {{L"Fuel", false}, {L"fuel map", false}, {L"Gone", true}};
    for (const Case& c : cases) {
        vorn::ArchiveXml in(vorn::Archive::Load);
        // Gives, for example, <id name="Fuel"/>: a name with neither type nor uuid.
        in.fromString(vorn::String(L"<id name=\"") + c.name + L"\"/>");
        TMetaObjectID<vorncom::Map> read;
        {
            vorn::ArchiveElement e(in, L"id");
            read.serialize(in);
        }
        // Reading only fills the key. Until resolve() has looked it up, the id cannot tell missing
        // from present and throws.
        EXPECT_THROW(read.isMissing(), std::runtime_error) << c.name;
        // EXPECT_THROW does not hand over the exception, so the call is repeated to compare its
        // text.
        try {
            (void)read.isMissing();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "TMetaObjectID::isMissing() called before resolve()") << c.name;
        }
        read.resolve(world.definition.get());
        EXPECT_EQ(read.isMissing(), c.missing) << c.name;
    }
    MetaObjectDescription a(vorn::String(L"X"), vorn::String(L"Map"), vorn::String(L"1"));
    MetaObjectDescription b(vorn::String(L"X"), vorn::String(L"Map"), vorn::String(L"2"));
    // Name and type agree, but differing uuids make the descriptions unequal.
    EXPECT_FALSE(a == b);
    MetaObjectDescription unregistered;
    vorncom::Region region(world.definition.get(), 4, {0x9000, 1, 0}, {vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"R"), 0);
    // A region has no registered type name, so assign() leaves the type empty.
    unregistered.assign(&region);
    EXPECT_EQ(unregistered.type, vorn::String());
}

TEST(ModelManager, ParameterPolicyDataIsSharedAndNeedsADefinition) {
    BrowserWorld world;
    MetaObjectIDPolicyData* data = world.manager().parameterIdPolicyData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(world.manager().parameterIdPolicyData(), data);
    // The data points at the manager's own shared parameter list, not at a second list.
    EXPECT_EQ(data->list.get(), world.manager().vynObjectModelFor<vorncom::Parameter>());
    EXPECT_EQ(data->context.get(), static_cast<vorn::GuardedObject*>(world.session.get()));

    vorncom::Ecu empty;
    TestSession bare(&empty);
    // Without a definition there is nothing to list and the answer is null. That answer is not
    // remembered: the same manager gives data once a definition is set.
    EXPECT_EQ(bare.modelManager()->parameterIdPolicyData(), nullptr);
    empty.setVyn(world.definition.get());
    EXPECT_NE(bare.modelManager()->parameterIdPolicyData(), nullptr);
    // The definition belongs to world, so it is taken out of the empty Ecu again before the test
    // ends.
    empty.setVyn(nullptr);
}

}  // namespace
}  // namespace browser_test
