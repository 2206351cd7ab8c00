#include "ecu/definition/AddressIndex.h"
#include "ecu/definition/EcuComCodeResolver.h"
#include "ecu/definition/MemoryRanges.h"
#include "ecu/definition/Parameter.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/core/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace vorncom;
using namespace vorncom::test;

namespace {

EcuObject* addValue(EcuItemCollection& list, Vyn* vyn, const wchar_t* name, EcuDataRef ref, int kind) {
    return list.append(std::make_unique<TestValue>(vyn, vorn::String(name), ref, kind))->asEcuObject();
}

Parameter* addChannel(Vyn& vyn, const wchar_t* name, EcuDataRef ref) {
    Parameter* channel = vyn.addChannel();
    channel->setName(vorn::String(name));
    channel->setDataRef(ref);
    return channel;
}

std::vector<std::string> names(const std::vector<EcuObject*>& objects) {
    std::vector<std::string> out;
    for (const EcuObject* o : objects) out.push_back(o->plainName().ToStdString());
    return out;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(MemoryRanges, IntersectionOrderingAndSpans) {
    struct Case {
        EcuDataRef a, b, expected;
    } cases[] = {
        {{0x1000, 0x10, 0}, {0x1008, 0x10, 0}, {0x1008, 0x8, 0}},
        {{0x1000, 0x10, 2}, {0x1008, 0x10, 2}, {0x1008, 0x8, 2}},
        {{0x1000, 0x10, 0}, {0x1000, 0x10, 1}, kNoMemoryRef},
        {{0x1000, 0x10, 0}, {0x1010, 0x4, 0}, kNoMemoryRef},
        {{0xFFFFFFF0, 0x20, 0}, {0xFFFFFFF8, 0x4, 0}, {0xFFFFFFF8, 0x4, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EcuDataRef::intersection(c.a, c.b), c.expected) << std::hex << c.a.address << " " << c.b.address;
        EXPECT_EQ(EcuDataRef::intersection(c.b, c.a), c.expected);
    }
    EXPECT_TRUE(dataRefLess({0x2000, 4, 0}, {0x1000, 4, 1}));
    EXPECT_FALSE(dataRefLess({0x1000, 8, 0}, {0x1000, 2, 0}));
    EXPECT_FALSE(dataRefLess({0x1000, 2, 0}, {0x1000, 8, 0}));
    EXPECT_EQ(spanBetween(0x1010, 0x1000), (EcuDataRef{0x1000, 0x10, 0}));
    EXPECT_EQ(spanBetween(0x1000, 0x1010), (EcuDataRef{0x1000, 0x10, 0}));
    const EcuDataRef high{0x10, 4, 3};
    EXPECT_EQ(spanBetween(startPosition(high), endPosition(high)), high);
    EXPECT_EQ(endPosition({0xFFFFFFFF, 2, 0}), 0x100000001u) << "the end carries, it does not wrap";
}

TEST(AddressIndex, OverlapsOfNeighbouringObjects) {
    Vyn vyn;
    addValue(vyn.options(), &vyn, L"first", {0x100, 4, 0}, kObjOption);
    addValue(vyn.options(), &vyn, L"second", {0x102, 4, 0}, kObjOption);
    struct Case {
        EcuDataRef range;
        Names expected;
    } cases[] = {
        {{0x102, 1, 0}, {"first", "second"}},
        {{0x104, 2, 0}, {"second"}},
        {{0x106, 2, 0}, {}},
        {{0x0FF, 1, 0}, {}},
        {{0x0FF, 2, 0}, {"first"}},
        {{0x100, 0, 0}, {}},
        {{0x100, 4, 1}, {}},
        {{kNoEcuAddress, 1, 0}, {}},
        {{0, 0xFFFFFFFF, 0}, {"first", "second"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(vyn.objectsOverlapping(c.range)), c.expected) << std::hex << c.range.address << "+" << c.range.size;
}

TEST(AddressIndex, AnswersInDefinitionOrderAndJoinsEqualSegments) {
    Vyn vyn;
    // Kinds out of list order and addresses against definition order: the
    // answer follows the kinds (options, channels, tables, maps), then the
    // indices.
    addValue(vyn.maps(), &vyn, L"map", {0x200, 8, 0}, kObjMap);
    addValue(vyn.tables(), &vyn, L"table", {0x202, 4, 0}, kObjTable);
    addChannel(vyn, L"chan b", {0x206, 1, 0});
    addChannel(vyn, L"chan a", {0x202, 2, 0});
    addValue(vyn.options(), &vyn, L"option", {0x207, 1, 0}, kObjOption);
    addValue(vyn.options(), &vyn, L"nowhere", {kNoEcuAddress, 4, 0}, kObjOption);
    EXPECT_EQ(names(vyn.objectsOverlapping({0x200, 0x100, 0})), (Names{"option", "chan b", "chan a", "table", "map"}));
    EXPECT_EQ(names(vyn.objectsOverlapping({0x204, 2, 0})), (Names{"table", "map"}));
    EXPECT_EQ(names(vyn.objectsOverlapping({0x203, 1, 0})), (Names{"chan a", "table", "map"}));
    EXPECT_EQ(names(vyn.objectsOverlapping({0x205, 2, 0})), (Names{"chan b", "table", "map"}));

    AddressIndex index;
    index.build(vyn);
    EXPECT_EQ(index.objectCount(), 5) << "an object without memory is not indexed";
    // [200,202) map; [202,204) chan a, table, map; [204,206) table, map;
    // [206,207) chan b, map; [207,208) option, map.
    EXPECT_EQ(index.segmentCount(), 5);
    AddressIndex joined;
    EcuObject* big = vyn.maps().at(0)->asEcuObject();
    EcuObject* small = vyn.tables().at(0)->asEcuObject();
    joined.addObject(big);
    joined.addObject(big);
    joined.addObject(small);
    joined.addObject(small);
    EXPECT_EQ(joined.segmentCount(), 3);
}

TEST(AddressIndex, FollowsListChanges) {
    Vyn vyn;
    for (int i = 0; i < 10; ++i) addChannel(vyn, L"c", {uint32_t(0x100 + 4 * i), 4, 0});
    EXPECT_EQ(vyn.objectsOverlapping({0x110, 4, 0}).size(), 1u);
    EXPECT_EQ(vyn.channelAt({0x110, 4, 0}), vyn.channel(4));
    ASSERT_TRUE(vyn.removeChannel(4));
    EXPECT_TRUE(vyn.objectsOverlapping({0x110, 4, 0}).empty()) << "a removed channel is never answered";
    EXPECT_EQ(vyn.channelAt({0x110, 4, 0}), nullptr);
    // Changes through the list itself are noticed too.
    addValue(vyn.tables(), &vyn, L"t", {0x110, 2, 0}, kObjTable);
    EXPECT_EQ(names(vyn.objectsOverlapping({0x110, 4, 0})), Names{"t"});
    vyn.tables().removeAt(0);
    EXPECT_TRUE(vyn.objectsOverlapping({0x110, 4, 0}).empty());
}

TEST(AddressIndex, ExactChannelAndObjectStart) {
    Vyn vyn;
    addValue(vyn.options(), &vyn, L"opt", {0x300, 2, 0}, kObjOption);
    Parameter* wide = addChannel(vyn, L"wide", {0x300, 4, 0});
    Parameter* narrow = addChannel(vyn, L"narrow", {0x300, 2, 0});
    Parameter* twin = addChannel(vyn, L"twin", {0x300, 2, 0});
    Parameter* other = addChannel(vyn, L"other space", {0x300, 2, 1});
    EXPECT_EQ(vyn.channelAt({0x300, 2, 0}), narrow) << "first in channel order; " << twin->plainName();
    EXPECT_EQ(vyn.channelAt({0x300, 4, 0}), wide);
    EXPECT_EQ(vyn.channelAt({0x300, 2, 1}), other);
    EXPECT_EQ(vyn.channelAt({0x300, 1, 0}), nullptr);
    EXPECT_EQ(vyn.channelAtComCode(EcuComCode(0x300, 2)), narrow);
    EXPECT_EQ(vyn.channelAtComCode(EcuComCode(0x300, 0)), nullptr);
    EXPECT_EQ(vyn.findObjectAtDataRef({0x300, 1, 0}), static_cast<MetaObject*>(vyn.options().at(0))) << "options come before channels";
    EXPECT_EQ(vyn.findObjectAtDataRef({0x301, 1, 0}), nullptr);
}

TEST(Vyn, InsertAndRemoveChannelsRenumberReferences) {
    Vyn vyn;
    for (int i = 0; i < 10; ++i) addChannel(vyn, L"c", {uint32_t(0x100 + i), 1, 0});
    auto* table = vyn.channelTables().append(std::make_unique<ParameterTable>(&vyn))->asParameterTable();
    const int16_t refs[] = {5, 2, 9, 4};
    table->setChannels(4, refs);
    Parameter* fifth = vyn.channel(5);

    auto inserted = std::make_unique<Parameter>(nullptr);
    Parameter* added = vyn.insertChannel(std::move(inserted), 3);
    ASSERT_EQ(vyn.channels().count(), 11);
    EXPECT_EQ(vyn.channel(3), added);
    EXPECT_EQ(added->vyn(), &vyn);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(vyn.channel(i)->vynIndex(), i);
    EXPECT_EQ(table->channelIndices(), (std::vector<int16_t>{6, 2, 10, 5}));
    EXPECT_EQ(table->channelAt(0), fifth) << "channel tables look their channels up again";

    ASSERT_TRUE(vyn.removeChannel(3));
    EXPECT_EQ(table->channelIndices(), (std::vector<int16_t>{5, 2, 9, 4}));
    ASSERT_TRUE(vyn.removeChannel(4));
    EXPECT_EQ(table->channelIndices(), (std::vector<int16_t>{4, 2, 8, -1}));
    EXPECT_EQ(table->channelAt(3), nullptr);
    EXPECT_EQ(table->channelAt(0), fifth);

    EXPECT_FALSE(vyn.removeChannel(-1));
    EXPECT_FALSE(vyn.removeChannel(vyn.channels().count()));
    Parameter stranger(&vyn);
    EXPECT_FALSE(vyn.removeChannel(&stranger));
    EXPECT_TRUE(vyn.removeChannel(fifth));
    EXPECT_EQ(table->channelIndices(), (std::vector<int16_t>{-1, 2, 7, -1}));
    // A position outside the list appends.
    Parameter* last = vyn.insertChannel(std::make_unique<Parameter>(&vyn), 99);
    EXPECT_EQ(last->vynIndex(), vyn.channels().count() - 1);
}

TEST(Vyn, MayStoreInCalibration) {
    Vyn vyn;
    for (int kind : {0, 5, 8, 6})
        vyn.regions().append(std::make_unique<Region>(&vyn, 0x100,
                                                      EcuDataRef{uint32_t(0x1000 * (vyn.regions().count() + 1)), 1, 0},
                                                      EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"r"), kind));
    EXPECT_TRUE(vyn.mayStoreInCalibration(0x50)) << "outside every region";
    EXPECT_FALSE(vyn.mayStoreInCalibration(0x1000));
    EXPECT_TRUE(vyn.mayStoreInCalibration(0x2000));
    EXPECT_TRUE(vyn.mayStoreInCalibration(0x3010));
    EXPECT_FALSE(vyn.mayStoreInCalibration(0x4010));
}

// ---- comm codes ----

TEST(EcuComCodeResolver, BytesOfEachObjectByByteOrder) {
    for (int endian : {1, 2}) {
        Vyn vyn;
        vyn.setEndianMode(endian);
        addValue(vyn.options(), &vyn, L"long", {0x400, 4, 0}, kObjOption);
        addValue(vyn.options(), &vyn, L"b1", {0x500, 1, 0}, kObjOption);
        addValue(vyn.options(), &vyn, L"b2", {0x501, 1, 0}, kObjOption);
        const auto first = EcuComCodeResolver::resolve(EcuComCode(0x400, 2), &vyn);
        ASSERT_EQ(first.matches.size(), 1u);
        EXPECT_EQ(first.matches[0].bytes.mask(), endian == 1 ? 0x03 : 0x0C);
        EXPECT_EQ(first.matches[0].bytes.size(), 4);
        EXPECT_EQ(first.commCode, EcuComCode(0x400, 2));
        const auto spanning = EcuComCodeResolver::resolve(EcuComCode(0x500, 2), &vyn);
        ASSERT_EQ(spanning.matches.size(), 2u);
        EXPECT_EQ(spanning.matches[0].object, static_cast<MetaObject*>(vyn.options().at(1)));
        EXPECT_EQ(spanning.matches[1].object, static_cast<MetaObject*>(vyn.options().at(2)));
        for (const auto& m : spanning.matches) {
            EXPECT_EQ(m.bytes.mask(), 0x01);
            EXPECT_EQ(m.bytes.size(), 1);
        }
    }
}

TEST(EcuComCodeResolver, ExactChannelFirstAndNothingForEmptyCodes) {
    Vyn vyn;
    addValue(vyn.options(), &vyn, L"opt", {0x600, 4, 0}, kObjOption);
    addChannel(vyn, L"before", {0x5FF, 2, 0});
    Parameter* exact = addChannel(vyn, L"exact", {0x600, 2, 0});
    auto result = EcuComCodeResolver::resolve(EcuComCode(0x600, 2), &vyn);
    ASSERT_EQ(result.matches.size(), 3u);
    EXPECT_EQ(result.matches[0].object, static_cast<MetaObject*>(exact));
    EXPECT_EQ(result.matches[1].object, static_cast<MetaObject*>(vyn.options().at(0)));
    EXPECT_EQ(result.matches[2].object, static_cast<MetaObject*>(vyn.channel(0)));

    result.moveToFront(vyn.channel(0));
    EXPECT_EQ(result.matches[0].object, static_cast<MetaObject*>(vyn.channel(0)));
    EXPECT_EQ(result.matches[1].object, static_cast<MetaObject*>(exact));
    EXPECT_EQ(result.matches[2].object, static_cast<MetaObject*>(vyn.options().at(0)));
    Parameter stranger(&vyn);
    result.moveToFront(&stranger);
    result.moveToFront(nullptr);
    EXPECT_EQ(result.matches[0].object, static_cast<MetaObject*>(vyn.channel(0)));

    EXPECT_TRUE(EcuComCodeResolver::resolve(EcuComCode(0x600, 0), &vyn).matches.empty());
    EXPECT_TRUE(EcuComCodeResolver::resolve(EcuComCode(0x600, EcuComCode::kLiteral | 2), &vyn).matches.empty());
    EXPECT_TRUE(EcuComCodeResolver::resolve(EcuComCode(0x600, 2), nullptr).matches.empty());
}

TEST(EcuComCodeResolver, UnsupportedByteOrderFails) {
    Vyn vyn;
    vyn.setEndianMode(3);
    addValue(vyn.options(), &vyn, L"opt", {0x600, 4, 0}, kObjOption);
    EXPECT_THROW(EcuComCodeResolver::resolve(EcuComCode(0x600, 1), &vyn), vorn::Exception);
    EXPECT_TRUE(EcuComCodeResolver::resolve(EcuComCode(0x700, 1), &vyn).matches.empty());
}

TEST(AddressIndex, AgreesWithAScanOverEveryObject) {
    // Random overlapping objects in two address spaces against a plain scan,
    // including ranges at the top of the address space.
    std::mt19937 random(7);
    Vyn vyn;
    for (int i = 0; i < 400; ++i) {
        const uint32_t base = i % 10 == 0 ? 0xFFFFFF00u : 0x1000u;
        const EcuDataRef ref{base + uint32_t(random() % 0xF0), uint32_t(1u << (random() % 4)), uint16_t(random() % 2)};
        if (i % 3 == 0)
            addChannel(vyn, L"c", ref);
        else
            addValue(i % 3 == 1 ? vyn.options() : vyn.maps(), &vyn, L"v", ref, i % 3 == 1 ? kObjOption : kObjMap);
    }
    std::vector<EcuObject*> all;
    vyn.forEachEcuObject([&](EcuObject& o) {
        if (o.baseDataRef().address != kNoEcuAddress) all.push_back(&o);
    });
    for (int q = 0; q < 2000; ++q) {
        const uint32_t base = q % 7 == 0 ? 0xFFFFFF00u : 0x1000u;
        const EcuDataRef range{base + uint32_t(random() % 0x100), uint32_t(random() % 12), uint16_t(random() % 2)};
        std::vector<EcuObject*> expected;
        for (EcuObject* o : all)
            if (o->fullDataRef().overlaps(range)) expected.push_back(o);
        ASSERT_EQ(vyn.objectsOverlapping(range), expected) << std::hex << range.address << "+" << range.size;
    }
}
