#include "app/base/intlog/CanDatabaseRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvcore {
namespace {

TEST(CanDatabaseRecordsTest, AttributeListSetsInPlaceAndFindsTheFirstName) {
    CanDbAttributeDefinition cycle(1, "GenMsgCycleTime", CanDbAttributeValue::Integer);
    CanDbAttributeDefinition cycleAgain(2, "GenMsgCycleTime", CanDbAttributeValue::Integer);
    CanDbAttributeDefinition send(1, "GenMsgSendType", CanDbAttributeValue::Text);
    CanDbAttributeList list;
    list.set(&cycle, CanDbAttributeValue(int64_t{100}));
    list.set(&send, CanDbAttributeValue(std::string("Cyclic")));
    list.set(&cycleAgain, CanDbAttributeValue(int64_t{5}));
    list.set(&cycle, CanDbAttributeValue(int64_t{20}));  // replaces, keeps its place
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0].definition, &cycle);
    EXPECT_EQ(list.entries()[0].value.integer(), 20);
    EXPECT_EQ(list.find("GenMsgCycleTime")->integer(), 20);  // the earlier of two
    EXPECT_EQ(list.find("GenMsgSendType")->text, "Cyclic");
    EXPECT_FALSE(list.find("genmsgcycletime").has_value());

    CanDbAttributeValue real(CanDbAttributeValue::Float);
    real.setReal(2.5);
    EXPECT_EQ(real.real(), 2.5);
    EXPECT_EQ(CanDbAttributeDefinition(0, "x", CanDbAttributeValue::Float).defaultValue.kind, CanDbAttributeValue::Float);
}

// A list grown one entry at a time or given room first, past the few
// entries any object usually has: the entries keep their order and values
// through the growth, a later set still replaces in place, and a copy
// holds the same entries as values of its own.
TEST(CanDatabaseRecordsTest, AttributeListKeepsOrderAndValuesAsItGrows) {
    std::vector<CanDbAttributeDefinition> definitions;
    for (int i = 0; i < 13; ++i) definitions.emplace_back(3, "a" + std::to_string(i), CanDbAttributeValue::Text);
    struct Case {
        std::size_t count;
        std::size_t reserved;  // 0: no reserve
    };
    for (const Case& c : {Case{1, 0}, Case{5, 0}, Case{6, 0}, Case{12, 0}, Case{3, 9}, Case{9, 2}, Case{12, 12}}) {
        SCOPED_TRACE(testing::Message() << c.count << " entries, room for " << c.reserved);
        CanDbAttributeList list;
        if (c.reserved) list.reserve(c.reserved);
        // Texts too long to sit inside a string, so that a lost move shows.
        auto text = [](std::size_t i, const char* round) {
            return std::string(round) + " value of attribute number " + std::to_string(i);
        };
        for (std::size_t i = 0; i < c.count; ++i) list.set(&definitions[i], CanDbAttributeValue(text(i, "first")));
        for (std::size_t i = 0; i < c.count; i += 2) list.set(&definitions[i], CanDbAttributeValue(text(i, "second")));
        const CanDbAttributeList copy = list;
        list.set(&definitions[0], CanDbAttributeValue(int64_t{7}));
        ASSERT_EQ(list.entries().size(), c.count);
        ASSERT_EQ(copy.entries().size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            const std::string expected = text(i, i % 2 == 0 ? "second" : "first");
            EXPECT_EQ(copy.entries()[i].definition, &definitions[i]);
            EXPECT_EQ(copy.entries()[i].value.text, expected);
            EXPECT_EQ(list.entries()[i].definition, &definitions[i]);
            if (i != 0) {
                EXPECT_EQ(list.entries()[i].value.text, expected);
            }
            EXPECT_EQ(list.find("a" + std::to_string(i))->text, i == 0 ? "" : expected);
        }
        EXPECT_EQ(list.entries()[0].value.kind, CanDbAttributeValue::Integer);
        EXPECT_EQ(list.find("a0")->integer(), 7);
        EXPECT_FALSE(list.find("a" + std::to_string(c.count)).has_value());
        // Filled in place: an entry there is given back, a missing one is
        // appended as an integer 0.
        EXPECT_EQ(&list.valueFor(&definitions[c.count - 1]), &list.entries()[c.count - 1].value);
        CanDbAttributeValue& added = list.valueFor(&definitions[c.count]);
        ASSERT_EQ(list.entries().size(), c.count + 1);
        EXPECT_EQ(list.entries()[c.count].definition, &definitions[c.count]);
        EXPECT_EQ(added.kind, CanDbAttributeValue::Integer);
        EXPECT_EQ(added.integer(), 0);
        added = CanDbAttributeValue(std::string("filled"));
        EXPECT_EQ(list.find("a" + std::to_string(c.count))->text, "filled");
    }
}

TEST(CanDatabaseRecordsTest, ANewSignalIsAnUnscaledUnsignedLittleEndianInteger) {
    CanDbSignal s;
    EXPECT_EQ(s.factor, 1.0);
    EXPECT_EQ(s.offset, 0.0);
    EXPECT_FALSE(s.isBigEndian());
    EXPECT_FALSE(s.isSigned());
    EXPECT_EQ(s.valueType, CanDbSignal::IntegerValue);
    s.flags = 0xF;
    s.valueDescriptions[3] = "Three";
    s.receivers.push_back("ECU1");
    CanDbSignal copy = s;
    EXPECT_EQ(copy.flags, 0xF);  // the kept bits travel too
    EXPECT_TRUE(copy.isBigEndian() && copy.isSigned());
    EXPECT_EQ(copy.valueDescriptions.at(3), "Three");
    copy = copy;
    EXPECT_EQ(copy.receivers.size(), 1u);
}

}  // namespace
}  // namespace qvcore
