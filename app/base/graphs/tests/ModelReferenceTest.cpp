#include "app/base/graphs/ModelReference.h"

#include "app/base/browser/ObjectKinds.h"
#include "app/base/browser/UserLogMap.h"
#include "app/base/graphs/tests/ReferenceWorld.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using graphs_test::ReferenceWorld;
using vorn::String;

String written(ReferenceWorld& world, IMetaObjectModel* model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        ObjectModelArchiveScope scope(out, world.session.get());
        vorn::ArchiveElement root(out, L"view");
        archiveModelReference(out, L"model", model);
    }
    String text;
    out.toString(text, true);
    return text;
}

// The model read back from the element "model", or the exception's text.
struct ReadBack {
    IMetaObjectModel* model = nullptr;
    bool present = false;
    String error;
};
ReadBack readBack(ReferenceWorld* world, const String& text, IMetaObjectModel* start = nullptr) {
    ReadBack r;
    r.model = start;
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(text);
    std::optional<ObjectModelArchiveScope> scope;
    if (world) scope.emplace(in, world->session.get());
    vorn::ArchiveElement root(in, L"view");
    try {
        r.present = archiveModelReference(in, L"model", r.model);
    } catch (const ArchiveMissingObjectException& e) {
        r.error = String(L"missing: ") + e.message();
    } catch (const vorn::Exception& e) {
        r.error = e.message();
    }
    return r;
}

TEST(ModelReference, AMapIsFoundAgainByItsName) {
    ReferenceWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    const String text = written(world, fuel);
    const int object = text.Find(L"<object>"), data = text.Find(L"<data");
    ASSERT_NE(object, wxNOT_FOUND) << text;
    ASSERT_NE(data, wxNOT_FOUND) << text;
    EXPECT_LT(object, data) << "object before data: " << text;
    EXPECT_NE(text.Find(L"<name>Fuel</name>"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"<type>Map</type>"), wxNOT_FOUND) << text;
    EXPECT_EQ(text.Find(L"uuid"), wxNOT_FOUND) << "no uuid element for an empty uuid: " << text;

    const ReadBack r = readBack(&world, text);
    EXPECT_TRUE(r.present);
    EXPECT_TRUE(r.error.empty()) << r.error;
    EXPECT_EQ(r.model, fuel) << "the object's shared model";
}

TEST(ModelReference, TheUuidFindsARenamedObjectAndAMissingOneFailsByName) {
    ReferenceWorld world;
    auto* map = new UserLogMap(world.session.get());
    map->setName(String(L"Ref"));
    map->setUuid(String(L"uuid-1"));
    world.manager().addUserObject(map);
    IMetaObjectModel* model = world.model(map);
    const String text = written(world, model);
    EXPECT_NE(text.Find(L"<uuid>uuid-1</uuid>"), wxNOT_FOUND) << text;

    map->setName(String(L"Renamed"));
    EXPECT_EQ(readBack(&world, text).model, model) << "found by the uuid";

    map->setUuid(String(L"uuid-2"));
    IMetaObjectModel* before = world.model(world.fuel);
    const ReadBack r = readBack(&world, text, before);
    EXPECT_EQ(r.error, String(L"missing: Could not find specified object 'Ref' of type '") + model->getModelID().type + L"'");
    EXPECT_EQ(r.model, nullptr);
}

TEST(ModelReference, ReadingNeedsASessionAndAbsentElementsChangeNothing) {
    ReferenceWorld world;
    IMetaObjectModel* fuel = world.model(world.fuel);
    const String text = written(world, fuel);
    EXPECT_EQ(readBack(nullptr, text, fuel).error, String(L"Bad Session"));
    EXPECT_EQ(readBack(nullptr, String(L"<view><model/></view>")).error, String(L"Bad Session"))
        << "checked before anything is read";

    const ReadBack absent = readBack(&world, String(L"<view><other/></view>"), fuel);
    EXPECT_FALSE(absent.present);
    EXPECT_EQ(absent.model, fuel);

    vorn::ArchiveXml out(vorn::Archive::Save);
    IMetaObjectModel* none = nullptr;
    try {
        archiveModelReference(out, L"model", none);
        FAIL() << "a null model was written";
    } catch (const vorn::Exception& e) {
        EXPECT_EQ(e.message(), String(L"nullptr Model"));
    }
}

}  // namespace
