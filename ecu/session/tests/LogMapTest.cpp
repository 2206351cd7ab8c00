// Log maps: copies keep uuid and settings, the XML archive form, and the
// filter-type names.

#include "ecu/session/LogMap.h"
#include "ecu/session/Calibration.h"
#include "ecu/testsupport/SessionFixture.h"
#include "ecu/definition/KindRegistry.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/Visitor.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorncom::test {
namespace {

TEST(LogMap, CloneKeepsUuidAndSettingsAndDropsTheCache) {
    Definition def;
    LogMap* map = def.logMap();
    // These fields are moved off their defaults so that the comparison with a fresh map further
    // down has something to differ in.
    map->logParam = 3;
    map->filterType = LogMap::kBellShaped;
    map->maxPercentChangeNeg = 12.5;
    // `clone` hands the copy to the caller as the base type. The pointer owns it, and `asLogMap`
    // only gives a typed view of the same object.
    std::unique_ptr<MetaObject> copy(map->clone());
    auto* clone = copy->asLogMap();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->objectId(), 17);
    EXPECT_EQ(clone->uuid(), map->uuid());
    // The usual text form of a UUID: 32 hexadecimal digits and 4 hyphens make 36 characters.
    EXPECT_EQ(clone->uuid().length(), 36);
    EXPECT_TRUE(clone->settingsEqual(*map));
    EXPECT_FALSE(clone->hasCache());
    // A new map, unlike a copy, gets an identity of its own. Code that needs a second independent
    // map must therefore construct one, not clone.
    LogMap fresh(def.get());
    EXPECT_NE(fresh.uuid(), map->uuid());
    EXPECT_FALSE(fresh.settingsEqual(*map));
    EXPECT_EQ(map->columns(), 4u);
    EXPECT_EQ(map->rows(), 3u);
    EXPECT_NE(map->baseMap(), nullptr);
}

TEST(LogMap, VisitorsSeeItAsALogMapOrAsAnItem) {
    // The two visitors return different numbers, and `accept` passes the number on, so the result
    // tells which `visit` was reached.
    struct LogMapVisitor : vorn::Visitor, vorn::VTarget<LogMap> {
        int visit(LogMap&) override { return 17; }
    } asLogMap;
    struct ItemVisitor : vorn::Visitor, vorn::VTarget<VynItem> {
        int visit(VynItem&) override { return 1; }
    } asItem;
    Definition def;
    EXPECT_EQ(def.logMap()->accept(asLogMap), 17);
    // This visitor has no target for log maps, so the call falls back to the base type instead of
    // being ignored.
    EXPECT_EQ(def.logMap()->accept(asItem), 1);
    std::unique_ptr<LogMap> made(newLogMap(def.get()));
    EXPECT_EQ(made->vyn(), def.get());
    EXPECT_EQ(made->accept(asLogMap), 17);
    // The factory returns the base type. Visiting the object shows that it really is a log map,
    // which the pointer type alone would not.
    std::unique_ptr<VynItem> byKind(createDefinitionObject(kObjLogMap, def.get()));
    ASSERT_NE(byKind, nullptr);
    EXPECT_EQ(byKind->accept(asLogMap), 17);
}

// Users see the kind by its name wherever objects are listed or picked.
TEST(LogMap, ItsKindIsShownAsLogMap) {
    Definition def;
    // The name can be asked for by type, by object or as the object's text in column 2, and the
    // three must agree.
    EXPECT_EQ(typeDisplayName(typeid(LogMap)).utf8_string(), "Log Map");
    EXPECT_EQ(typeDisplayName(*def.logMap()).utf8_string(), "Log Map");
    EXPECT_EQ(def.logMap()->text(2).utf8_string(), "Log Map");
}

TEST(LogMap, ItsTargetIsMadeOnceWithItsNameAndIndexAndHoldsTheCalibrationsTargets) {
    Definition def;
    LogMap* map = def.logMap();
    // The first call makes the target and the map keeps it. The test never deletes it, and later
    // calls must return the same pointer.
    LogMapTarget* target = map->target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(map->target(), target) << "kept from the first call";
    EXPECT_EQ(target->logMap(), map);
    EXPECT_EQ(target->asLogMapTarget(), target);
    EXPECT_EQ(target->objectId(), 19);
    EXPECT_EQ(target->name(), map->name());
    EXPECT_EQ(target->vynIndex(), map->vynIndex());
    EXPECT_EQ(target->text(2).utf8_string(), "Log Map Target");
    EXPECT_EQ(target->axisCount(), 2);
    // The map has 4 columns and 3 rows, hence 12 sites. A site index gives the column first and
    // the row second.
    EXPECT_EQ(target->siteCount(), 12);
    std::unique_ptr<MetaObject> copy(map->clone());
    EXPECT_NE(copy->asLogMap()->target(), target) << "a copy makes its own";

    // Without a calibration nothing reads and nothing is written.
    uint8_t status = 0;
    EXPECT_FALSE(target->getRaw(SiteIndex{2, 1}, &status, nullptr).isDefined());
    EXPECT_EQ(status, kStateNoCalibration);
    EXPECT_FALSE(target->setReal(Var(1.0), SiteIndex{2, 1}, 2, nullptr));

    vorn::RefCountedGuardedPtr<Calibration> cal = Calibration::create(def.get());
    // The target stores no values itself; they live in the calibration under the map and the site.
    // A value set on the calibration is therefore read through the target, and the one written at
    // {3, 2} through the target is read from the calibration.
    ASSERT_TRUE(cal->setLogMapTarget(map, 2, 1, Var(14.5)));
    Var real;
    target->getReal(real, SiteIndex{2, 1}, nullptr, cal.get());
    EXPECT_DOUBLE_EQ(real.toDouble(), 14.5);
    EXPECT_TRUE(target->setReal(Var(13.0), SiteIndex{3, 2}, 2, cal.get()));
    Var written;
    ASSERT_TRUE(cal->getLogMapTarget(map, 3, 2, &written));
    EXPECT_DOUBLE_EQ(written.toDouble(), 13.0);
    // Each site is one past the end in one direction: columns run from 0 to 3 and rows from 0 to
    // 2. The last valid site, {3, 2}, was written above. Out of range reads give an undefined
    // value and writes return false.
    const SiteIndex outside[] = {SiteIndex{4, 0}, SiteIndex{0, 3}};
    for (const SiteIndex& site : outside) {
        EXPECT_FALSE(target->getRaw(site, nullptr, cal.get()).isDefined()) << site[0] << "," << site[1];
        EXPECT_FALSE(target->setRaw(Var(1.0), site, 2, cal.get())) << site[0] << "," << site[1];
    }
}

TEST(LogMap, ArchiveRoundTripAndFilterNames) {
    Definition def;
    LogMap* map = def.logMap();
    map->removeTimeMs = 150;
    map->secondaryMin = -2.5;
    map->siteAccuracyPercent = 60;
    map->filterType = LogMap::kBellShaped;
    map->useModMap = true;
    vorn::String xml;
    {
        // Saving and loading go through the same function; the flags given to the archive decide
        // the direction.
        vorn::ArchiveXml out(vorn::Archive::Save | vorn::Archive::Text);
        EXPECT_TRUE(archiveLogMap(out, vorn::String(L"logmap"), map));
        out.toString(xml, true);
    }
    // The filter type and the base map are stored as names, not as numbers, so renaming a filter
    // type would change what existing archives load as.
    EXPECT_NE(xml.find(L"Bell Shaped"), std::wstring::npos);
    EXPECT_NE(xml.find(L"<map_base>Fuel</map_base>"), std::wstring::npos);

    // This map starts with a uuid of its own. The comparison below passes only if loading replaces
    // it with the stored one.
    LogMap back(def.get());
    vorn::ArchiveXml in(vorn::Archive::Load | vorn::Archive::Text);
    in.fromString(xml);
    EXPECT_TRUE(archiveLogMap(in, vorn::String(L"logmap"), &back));
    EXPECT_TRUE(back.settingsEqual(*map));
    EXPECT_EQ(back.uuid(), map->uuid());
    EXPECT_EQ(back.plainName(), vorn::String(L"Lambda"));
    // A missing element is reported as false.
    EXPECT_FALSE(archiveLogMap(in, vorn::String(L"other"), &back));

    struct Case {
        const wchar_t* text;
        int expected;
    };
    // Names are matched exactly, including case, and whatever is not recognised becomes 0 instead
    // of failing.
    for (const Case& c : {Case{L"Bell Shaped", 1}, Case{L"bell shaped", 0}, Case{L"Proportional", 0}, Case{L"x", 0}}) {
        vorn::ArchiveXml text(vorn::Archive::Load | vorn::Archive::Text);
        text.fromString(vorn::String(L"<filter_type>") + vorn::String(c.text) + vorn::String(L"</filter_type>"));
        // Starts at a value that no case expects, so a 0 afterwards was assigned and not merely
        // left over.
        int type = 5;
        // `archiveFilterType` is given only the archive and no element, so the element must be
        // entered first and stay in scope during the call.
        vorn::ArchiveElement element(text, L"filter_type");
        ASSERT_TRUE(element);
        archiveFilterType(text, type);
        EXPECT_EQ(type, c.expected) << vorn::String(c.text).ToStdString();
    }
}

}  // namespace
}  // namespace vorncom::test
