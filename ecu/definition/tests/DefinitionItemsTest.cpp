#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <utility>

using namespace vorncom;
using namespace vorncom::test;

namespace {

std::string text(const vorn::String& s) { return s.ToStdString(); }

// An item that counts how often its calibration-dependent caches were
// dropped.
struct CountingItem : TestValue {
    using TestValue::TestValue;
    mutable int invalidations = 0;
    MetaObject* clone() const override { return new CountingItem(*this); }
    void invalidateCache() const override {
        ++invalidations;
        TestValue::invalidateCache();
    }
};

}  // namespace

TEST(VynItem, NameTakenFromAnOption) {
    TestDefinition def;
    def.add(new TestEnumeration(def.vyn.get(), {{vorn::String(L"-"), Var(uint8_t(0))},
                                                 {vorn::String(L"Boost"), Var(uint8_t(1))},
                                                 {vorn::String(L"Fuel"), Var(uint8_t(2))}}));
    auto* option = def.add(new TestValue(def.vyn.get(), vorn::String(L"selector"), {0x1000, 1, 0}, kObjOption));
    option->setEnumerationIndex(0);
    auto* item = def.add(new TestValue(def.vyn.get(), vorn::String(L"Table 1"), {0x1010, 1, 0}, kObjTable));
    item->setNameSource(option->vynIndex());
    def.attach();

    EXPECT_EQ(text(item->name()), "Table 1") << "the option's text \"-\" shows the stored name";
    option->setRaw(Var(uint8_t(1)));
    EXPECT_EQ(text(item->name()), "Boost");
    EXPECT_EQ(text(item->name()), "Boost") << "the same value reuses the cache";
    EXPECT_EQ(text(item->text(4)), "Table 1");
    EXPECT_EQ(text(item->plainName()), "Table 1");
    option->setRaw(Var(uint8_t(7)));
    EXPECT_EQ(text(item->name()), "Table 1") << "an unlisted value gives the invalid text";
    option->setRaw(Var(uint8_t(2)));
    {
        Vyn::DynamicNamesOff off(*def.vyn);
        EXPECT_EQ(text(item->name()), "Table 1");
    }
    EXPECT_EQ(text(item->name()), "Fuel");
    EXPECT_EQ(item->dependency(0), option);
    EXPECT_EQ(item->dependency(1), nullptr);
    EXPECT_EQ(item->dependencyCount(), 1);

    // The name index finds the item by its current name first.
    EXPECT_EQ(def.vyn->findObject(kObjTable, vorn::String(L"fuel")), item);
    EXPECT_EQ(def.vyn->findObject(kObjTable, vorn::String(L"Table 1")), item);
    item->replaceNameSource(5, 9);
    EXPECT_EQ(item->nameSourceIndex(), option->vynIndex());
    item->replaceNameSource(option->vynIndex(), -1);
    EXPECT_EQ(text(item->name()), "Table 1");
}

TEST(VynItem, TextsAttributesAndSourceLocation) {
    TestDefinition def;
    auto* item = def.add(new TestValue(def.vyn.get(), vorn::String(L"boost"), {0x1000, 1, 0}));
    item->setDescription(vorn::String(L"Boost target"));
    item->setAttribute(vorn::String(L"_v"), vorn::String(L"boost_tgt"));
    EXPECT_EQ(text(item->text(0)), "boost");
    EXPECT_EQ(text(item->text(1)), "Boost target");
    EXPECT_EQ(text(item->text(3)), "");
    EXPECT_EQ(text(item->text(5)), "boost_tgt");
    EXPECT_TRUE(item->hasAttribute(vorn::String(L"_v")));
    EXPECT_FALSE(item->hasAttribute(vorn::String(L"_x")));
    EXPECT_EQ(text(item->getAttribute(vorn::String(L"_x"))), "");

    def.vyn->setStringList(vorn::String(L"_srcfiles"), {vorn::String(L"main.c"), vorn::String(L"io.c")});
    struct Case {
        const wchar_t* location;
        bool found;
        const char* file;
        int line;
    } cases[] = {
        {L"0,120", true, "main.c", 120}, {L"1,x", true, "io.c", -1}, {L"2,5", false, "", 0},
        {L"7", false, "", 0},             {L"-1,3", false, "", 0},   {L"", false, "", 0},
    };
    for (const Case& c : cases) {
        item->setAttribute(vorn::String(L"_f"), vorn::String(c.location));
        vorn::String file;
        int line = 0;
        EXPECT_EQ(item->sourceLocation(file, line), c.found) << text(vorn::String(c.location));
        if (c.found) {
            EXPECT_EQ(text(file), c.file);
            EXPECT_EQ(line, c.line);
        }
    }
}

TEST(VynItem, CategoriesProfilesAndUnits) {
    TestDefinition def;
    auto* item = def.add(new TestValue(def.vyn.get(), vorn::String(L"v"), {0x1000, 1, 0}));
    item->addCategory(2);
    item->addCategory(-1);
    item->addCategory(2);
    item->addCategory(0);
    EXPECT_EQ(item->categories(), (std::vector<int32_t>{2, 0}));
    item->replaceCategory(2, 5);
    EXPECT_EQ(item->categories(), (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(item->categoryCount(), 2);
    EXPECT_EQ(item->category(0), nullptr) << "no category objects in this definition";
    TestValue category(def.vyn.get(), vorn::String(L"c"), {0, 1, 0}, kObjCategory);
    category.setVynIndex(5);
    EXPECT_TRUE(item->isInCategory(&category));
    category.setVynIndex(-1);
    EXPECT_FALSE(item->isInCategory(&category));

    Region plain;  // a plain item's profile test
    EXPECT_TRUE(plain.isInProfiles({}));
    EXPECT_TRUE(plain.isInProfiles({3, -1}));
    EXPECT_FALSE(plain.isInProfiles({3, 4}));
    EXPECT_TRUE(item->isInProfiles({}));
    EXPECT_FALSE(item->isInProfiles({-3}));
    EXPECT_TRUE(item->isInProfiles({-1})) << "an object without profiles";
    item->profileList() = {4};
    EXPECT_FALSE(item->isInProfiles({-1}));
    EXPECT_TRUE(item->isInProfiles({-2}));
    EXPECT_TRUE(item->isInProfiles({7, 4}));

    item->setUnits(vorn::units::UnitID(vorn::String(L"kPa"), vorn::String(L"Pressure")));
    EXPECT_EQ(text(item->units()), "kPa");
    def.vyn->setUnitsText(item->unit(), vorn::String(L"kPa abs"));
    EXPECT_EQ(text(item->units()), "kPa") << "kept until the unit changes";
    item->setUnits(vorn::units::UnitID(vorn::String(L"psi"), vorn::String(L"Pressure")));
    def.vyn->setUnitsText(item->unit(), vorn::String(L"psi g"));
    EXPECT_EQ(text(item->units()), "psi g");
}

TEST(ComType, UnitsHandedOverAreKeptWhole) {
    using vorn::units::UnitID;
    UnitID withVariant(vorn::String(L"kPa"), vorn::String(L"Pressure"));
    withVariant.variant = vorn::String(L"gauge");
    const UnitID cases[] = {UnitID(), UnitID(vorn::String(L"\u00b0C"), vorn::String(L"Temperature")), withVariant};
    for (const UnitID& units : cases) {
        TestValue copied(nullptr, vorn::String(L"a"), {0x1000, 2, 0}), taken(nullptr, vorn::String(L"b"), {0x1000, 2, 0});
        const UnitID before(vorn::String(L"rpm"), vorn::String(L"Speed"));
        copied.setUnits(before);
        taken.setUnits(before);
        copied.setUnits(units);
        UnitID handed = units;
        taken.setUnits(std::move(handed));
        EXPECT_EQ(taken.storedUnits(), units) << text(units.toString());
        EXPECT_EQ(taken.nativeUnit(), copied.nativeUnit());
        EXPECT_EQ(handed, before) << "the argument holds the former units";
    }
}

TEST(VynItem, NoticesAChangedCalibration) {
    TestDefinition def;
    auto* item = def.add(new CountingItem(def.vyn.get(), vorn::String(L"v"), {0x1000, 1, 0}));
    def.attach();
    item->syncCalibration(nullptr);
    const int first = item->invalidations;
    EXPECT_GE(first, 1);
    item->syncCalibration(nullptr);
    EXPECT_EQ(item->invalidations, first) << "nothing changed";
    item->setRaw(Var(uint8_t(1)));
    item->syncCalibration(nullptr);
    EXPECT_EQ(item->invalidations, first + 1) << "the generation moved";
    def.vyn->bumpRevision();
    item->syncCalibration(nullptr);
    EXPECT_EQ(item->invalidations, first + 2) << "the definition's revision moved";
    MemoryCalibration other(def.vyn.get());
    item->syncCalibration(&other);
    EXPECT_EQ(item->invalidations, first + 3) << "another calibration";
    TestValue loose(nullptr, vorn::String(L"loose"), {0, 1, 0});
    loose.syncCalibration(nullptr);
}

TEST(Region, RangeChecksumAndByteOrder) {
    TestDefinition def(kByteOrderBig);
    Region region(def.vyn.get(), 0x100, EcuDataRef{0x4000, 4, 2}, EcuDataRef{0x10, 1, 0}, vorn::String(L"r"), 3);
    EXPECT_EQ(region.start(), (EcuDataRef{0x4000, 1, 2})) << "the element size is 1";
    EXPECT_EQ(region.checksumRef(), (EcuDataRef{0x40FF, 1, 2}));
    EXPECT_TRUE(region.contains(0x4000));
    EXPECT_TRUE(region.contains(0x40FF));
    EXPECT_FALSE(region.contains(0x4100));
    EXPECT_FALSE(region.contains(0x3FFF));
    region.setLength(0x80);
    EXPECT_EQ(region.checksumRef().address, 0x407Fu);
    EXPECT_FALSE(region.contains(0x4080));
    EXPECT_EQ(region.fullRef(), (EcuDataRef{0x4000, 0x80, 2}));
    EXPECT_EQ(region.elementRef(5), (EcuDataRef{0x4005, 1, 2}));
    EXPECT_EQ(region.dataRef(SiteIndex{7}), (EcuDataRef{0x4007, 1, 2}));
    EXPECT_EQ(region.objectId(), 23);
    EXPECT_EQ(region.dataType(), kTypeUndefined);

    EXPECT_EQ(region.effectiveByteOrder(), kByteOrderBig) << "the definition's order";
    region.setByteOrder(kByteOrderLittle);
    EXPECT_EQ(region.effectiveByteOrder(), kByteOrderLittle);

    EXPECT_TRUE(region.hasChecksum());
    for (int layout : {2, 3}) {
        region.setLayout(layout);
        EXPECT_FALSE(region.hasChecksum());
    }
    region.setLayout(0);
    region.setChecksumRef({0x407C, 0, 2});
    EXPECT_FALSE(region.hasChecksum()) << "a checksum of no bytes";

    struct KindCase {
        int kind;
        bool stored;
    } kinds[] = {{0, true}, {4, true}, {5, false}, {6, true}, {7, true}, {8, false}};
    for (const KindCase& k : kinds) {
        region.setKind(k.kind);
        EXPECT_EQ(region.isStoredInCalibration(), k.stored) << k.kind;
    }
    region.setKind(0);
    region.setEnabled(false);
    EXPECT_FALSE(region.isStoredInCalibration());
    Region empty;
    EXPECT_FALSE(empty.contains(0));
    std::unique_ptr<MetaObject> copy(region.clone());
    EXPECT_EQ(copy->asRegion()->fullRef(), region.fullRef());
}

TEST(Region, ChecksumValueThroughTheCalibration) {
    for (int order : {kByteOrderLittle, kByteOrderBig}) {
        TestDefinition def(order);
        Region* region = def.vyn->region(0);
        region->setChecksumRef({0x10FE, 2, 0});
        def.attach();
        EXPECT_TRUE(region->writeValue(Var(uint16_t(0x1234))));
        const uint8_t hi = def.bytes()[0xFE], lo = def.bytes()[0xFF];
        if (order == kByteOrderBig) {
            EXPECT_EQ(hi, 0x12);
            EXPECT_EQ(lo, 0x34);
        } else {
            EXPECT_EQ(hi, 0x34);
            EXPECT_EQ(lo, 0x12);
        }
        const Var back = region->readValue();
        EXPECT_EQ(back.type(), kTypeUInt16);
        EXPECT_EQ(back.payload(), 0x1234u);
        EXPECT_EQ(def.calibration->state(0)[0xFE], 0) << "flags 31 keep the state";
    }
}

TEST(EcuObject, ByteOrderComesFromObjectRegionOrDefinition) {
    TestDefinition def(kByteOrderBig);
    auto* inRegion = def.add(new TestValue(def.vyn.get(), vorn::String(L"a"), {0x1000, 2, 0}));
    auto* outside = def.add(new TestValue(def.vyn.get(), vorn::String(L"b"), {0x2000, 2, 0}));
    auto* own = def.add(new TestValue(def.vyn.get(), vorn::String(L"c"), {0x1002, 2, 0}));
    own->setByteOrder(kByteOrderWordSwapped);
    def.vyn->region(0)->setByteOrder(kByteOrderLittle);
    EXPECT_EQ(inRegion->effectiveByteOrder(), kByteOrderLittle);
    EXPECT_EQ(outside->effectiveByteOrder(), kByteOrderBig);
    EXPECT_EQ(own->effectiveByteOrder(), kByteOrderWordSwapped);
    EXPECT_EQ(inRegion->region(), def.vyn->region(0));
    EXPECT_EQ(outside->region(), nullptr);
    TestValue loose(nullptr, vorn::String(L"d"), {0x1000, 2, 0});
    EXPECT_EQ(loose.effectiveByteOrder(), 0);
    EXPECT_TRUE(inRegion->isInRegion());
    EXPECT_FALSE(outside->isInRegion());
    def.vyn->unsecurePages().push_back({0x2000, 256, 0});
    EXPECT_TRUE(outside->isInUnsecurePage());
    EXPECT_FALSE(inRegion->isInUnsecurePage());
}
