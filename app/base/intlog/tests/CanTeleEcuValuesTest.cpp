/*
 * Tests the helpers that telemetry code uses to write ECU values, find channels by address, name
 * items and bind a CAN message to its objects. Writes are observed through a value that counts the
 * calls reaching it and through the definition's memory bytes. For address lookup, the plain walk
 * over the channels is the reference that the prebuilt index must reproduce, including the order
 * of results.
 */
#include "app/base/intlog/CanTeleEcuValues.h"

#include "app/base/intlog/DbcDatabase.h"

#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace qvcore;
using namespace vorncom;
using vorncom::test::TestDefinition;
using vorncom::test::TestValue;

namespace {

// A value that counts the writes that reach it.
class CountingValue : public TestValue {
public:
    using TestValue::TestValue;
    // A copy stays a counting value and takes over the counts reached so far.
    MetaObject* clone() const override { return new CountingValue(*this); }
    using TestValue::setRaw;
    // The count goes up before the base class runs, so a write that it rejects is counted as well.
    // The using-declaration above keeps the other setRaw overloads visible, which this override
    // would otherwise hide.
    bool setRaw(const Var& raw, const SiteIndex& site, int mode, ICalibration* cal) const override {
        ++writes;
        lastMode = mode;
        return TestValue::setRaw(raw, site, mode, cal);
    }
    // Mutable because setRaw is const.
    mutable int writes = 0;
    // -1 means that no write has arrived yet.
    mutable int lastMode = -1;
};

TEST(CanTeleEcuValues, WritesOnlyChangedValues) {
    TestDefinition def;
    auto* rate = def.add(new CountingValue(def.vyn.get(), vorn::String(L"rate"), {0x1004, 1, 0}));
    def.attach();
    const SiteIndex site = SiteIndex::empty();

    EXPECT_TRUE(setRawIfChanged(*rate, site, Var(uint8_t(20))));
    EXPECT_EQ(rate->writes, 1);
    // The helper itself chooses mode 2; the test passes no mode.
    EXPECT_EQ(rate->lastMode, 2);
    // The value already holds 20, so the helper returns false and setRaw is not called again.
    EXPECT_FALSE(setRawIfChanged(*rate, site, Var(uint8_t(20))));
    EXPECT_EQ(rate->writes, 1);
    // The test memory starts at 0x1000, so the value at 0x1004 is byte 4.
    EXPECT_EQ(def.bytes()[4], 20);

    // Text is compared with what the value shows now: "20" equals the stored 20 and causes no
    // write, while "33" does.
    EXPECT_FALSE(setTextIfChanged(*rate, site, vorn::String(L"20")));
    EXPECT_TRUE(setTextIfChanged(*rate, site, vorn::String(L"33")));
    EXPECT_EQ(rate->writes, 2);
    EXPECT_EQ(def.bytes()[4], 33);
    // Unreadable text gives the same false as an unchanged value, and nothing is written, so a
    // caller cannot tell the two apart from the result.
    EXPECT_FALSE(setTextIfChanged(*rate, site, vorn::String(L"not a number")));
    EXPECT_EQ(rate->writes, 2);
    EXPECT_EQ(def.bytes()[4], 33);
}

TEST(CanTeleEcuValues, ChannelsAtAnAddressInDefinitionOrder) {
    TestDefinition def;
    auto* a = def.add(new TestValue(def.vyn.get(), vorn::String(L"a"), {0x1010, 2, 0}));
    def.add(new TestValue(def.vyn.get(), vorn::String(L"b"), {0x1012, 1, 0}));
    auto* c = def.add(new TestValue(def.vyn.get(), vorn::String(L"c"), {0x1010, 1, 0}));
    std::vector<MetaObject*> found = {nullptr};  // appended to, not replaced
    // Only the start address has to match. The request covers 0x1010 to 0x1013, yet b at 0x1012 is
    // not found, while c is found although its size differs from the request.
    channelsAtAddress(*def.vyn, EcuDataRef{0x1010, 4, 0}, found);
    EXPECT_EQ(found, (std::vector<MetaObject*>{nullptr, a, c}));
    std::vector<MetaObject*> none;
    channelsAtAddress(*def.vyn, EcuDataRef{0x2000, 1, 0}, none);
    EXPECT_TRUE(none.empty());
}

TEST(CanTeleEcuValues, TheAddressIndexAnswersAsTheWalkOfTheChannels) {
    // Addresses out of order, shared by several channels, and repeated after
    // others, so that the index must keep the definition's order.
    TestDefinition def;
    // Three channels share 0x3000 and two share 0x1010. The values 0 and 0xFFFF0000 cover both
    // ends of the unsigned range, where a signed comparison would sort wrongly.
    const uint32_t addresses[] = {0x3000, 0x1010, 0x3000, 0x0, 0x2000, 0x1010, 0xFFFF0000, 0x3000, 0x1011};
    for (std::size_t i = 0; i < std::size(addresses); ++i)
        def.add(new TestValue(def.vyn.get(), vorn::String(L"c%1").arg(int(i)), {addresses[i], 1, 0}));
    // Built once all channels are in place.
    const ChannelAddressIndex index(*def.vyn);
    // Besides the used addresses, this asks for gaps (0x0FFF, 0x1012) and for 0xFFFFFFFF, past the
    // highest channel, where the walk finds nothing.
    const uint32_t asked[] = {0x3000, 0x1010, 0x0, 0x2000, 0xFFFF0000, 0x1011, 0x1012, 0x0FFF, 0xFFFFFFFF, kNoEcuAddress};
    for (uint32_t address : asked) {
        std::vector<MetaObject*> walked, indexed, chosen;
        channelsAtAddress(*def.vyn, EcuDataRef{address, 2, 0}, walked);
        index.channelsAt(EcuDataRef{address, 2, 0}, indexed);
        // The overload taking an index pointer must give the same answer as the index asked
        // directly.
        channelsAtAddress(*def.vyn, &index, EcuDataRef{address, 2, 0}, chosen);
        EXPECT_EQ(indexed, walked) << std::hex << address;
        EXPECT_EQ(chosen, walked) << std::hex << address;
    }
    std::vector<MetaObject*> shared;
    index.channelsAt(EcuDataRef{0x3000, 1, 0}, shared);
    ASSERT_EQ(shared.size(), 3u);
    // The digits are positions in the address list: 0x3000 stands at 0, 2 and 7.
    EXPECT_EQ(shared[0]->name(), vorn::String(L"c0"));
    EXPECT_EQ(shared[1]->name(), vorn::String(L"c2"));
    EXPECT_EQ(shared[2]->name(), vorn::String(L"c7"));
}

TEST(CanTeleEcuValues, TheShownNameIsTheNameTheItemGives) {
    TestDefinition def;
    auto* plain = def.add(new TestValue(def.vyn.get(), vorn::String(L"ctele1 m01b1"), {0x1000, 1, 0}));
    auto* aliased = def.add(new TestValue(def.vyn.get(), vorn::String(L"Renamed"), {0x1001, 1, 0}));
    aliased->addAlias(vorn::String(L"ctele1 m01b2"));
    auto* sourced = def.add(new TestValue(def.vyn.get(), vorn::String(L"Sourced"), {0x1002, 1, 0}));
    def.attach();
    sourced->setNameSource(0);
    // The name an item gives may depend on this switch, so all three items are compared in both
    // states, with item->name() as the reference.
    for (bool dynamic : {true, false}) {
        def.vyn->setDynamicNames(dynamic);
        for (const vorncom::VynItem* item : {static_cast<vorncom::VynItem*>(plain), static_cast<vorncom::VynItem*>(aliased),
                                             static_cast<vorncom::VynItem*>(sourced)}) {
            // Declared outside the comparison so that it outlives whatever shownName returns.
            vorn::String scratch;
            EXPECT_EQ(shownName(*item, scratch), item->name()) << item->plainName() << " " << dynamic;
        }
    }
}

TEST(CanTeleEcuValues, MessageBindingTakesEveryOtherObject) {
    TestDefinition def;
    std::vector<MetaObject*> objects;
    for (uint32_t i = 0; i < 5; ++i)
        objects.push_back(def.add(new TestValue(def.vyn.get(), vorn::String(L"w%1").arg(i), {0x1020 + 2 * i, 2, 1})));
    // Only the list entry is cleared; the object itself stays in the definition.
    objects[2] = nullptr;  // an empty place stays absent
    qvcore::DbcDatabase db;
    DbcMessage* message = db.addBus()->addMessage();
    CanDataMessageBinding binding = makeCanDataMessageBinding(message, objects);
    EXPECT_EQ(binding.message, message);
    // The four places take entries 0, 2, 4 and 6 of the list. Entry 2 was cleared and entry 6 lies
    // past the five objects, and both come out as null.
    EXPECT_EQ(binding.objects, (std::array<MetaObject*, 4>{objects[0], nullptr, objects[4], nullptr}));
    // An absent object still gets a well-defined reference: kNoEcuAddress with size 1 and
    // extension 0. Entry 4 sits at 0x1020 + 2 * 4 = 0x1028.
    const std::pair<uint32_t, uint32_t> expected[4] = {{0x1020, 2}, {kNoEcuAddress, 1}, {0x1028, 2}, {kNoEcuAddress, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(binding.references[i].address, expected[i].first) << i;
        EXPECT_EQ(binding.references[i].size, expected[i].second) << i;
        EXPECT_EQ(binding.references[i].extension, expected[i].first == kNoEcuAddress ? 0 : 1) << i;
    }
    EXPECT_EQ(binding.first, 0u);
    EXPECT_EQ(binding.second, 0u);
}

}  // namespace
