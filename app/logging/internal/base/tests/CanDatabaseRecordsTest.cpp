/*
 * Checks the records that hold CAN database attributes and signals as plain values in memory, with
 * no file or parser involved. One test fills an attribute list and reads it back by position and
 * by name, which shows that entries are told apart by definition but looked up by name. The other
 * starts from a default signal, changes it and checks what a copy carries.
 */
#include "app/logging/internal/base/CanDatabaseRecords.h"

#include <gtest/gtest.h>

namespace qvcore {
namespace {

TEST(CanDatabaseRecordsTest, AttributeListSetsInPlaceAndFindsTheFirstName) {
    CanDbAttributeDefinition cycle(1, "GenMsgCycleTime", CanDbAttributeValue::Integer);
    CanDbAttributeDefinition cycleAgain(2, "GenMsgCycleTime", CanDbAttributeValue::Integer);
    CanDbAttributeDefinition send(1, "GenMsgSendType", CanDbAttributeValue::Text);
    CanDbAttributeList list;
    list.set(&cycle, CanDbAttributeValue(int64_t{100}));
    list.set(&send, CanDbAttributeValue(std::string("Cyclic")));
    // Same name as the first entry but another definition object, so it is appended instead of
    // replacing. That is why four calls leave three entries.
    list.set(&cycleAgain, CanDbAttributeValue(int64_t{5}));
    list.set(&cycle, CanDbAttributeValue(int64_t{20}));  // replaces, keeps its place
    ASSERT_EQ(list.entries().size(), 3u);
    EXPECT_EQ(list.entries()[0].definition, &cycle);
    EXPECT_EQ(list.entries()[0].value.integer(), 20);
    EXPECT_EQ(list.find("GenMsgCycleTime")->integer(), 20);  // the earlier of two
    EXPECT_EQ(list.find("GenMsgSendType")->text, "Cyclic");
    // Lookup respects case, and a name that is not found gives an empty optional.
    EXPECT_FALSE(list.find("genmsgcycletime").has_value());

    CanDbAttributeValue real(CanDbAttributeValue::Float);
    real.setReal(2.5);
    EXPECT_EQ(real.real(), 2.5);
    EXPECT_EQ(CanDbAttributeDefinition(0, "x", CanDbAttributeValue::Float).defaultValue.kind, CanDbAttributeValue::Float);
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
    // Self-assignment must leave the signal's containers as they were.
    copy = copy;
    EXPECT_EQ(copy.receivers.size(), 1u);
}

}  // namespace
}  // namespace qvcore
